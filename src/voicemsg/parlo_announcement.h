// What the voice-message client keeps and shows of an announcement: the stored record of its quotas left,
// and the one-message list that the message window takes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/guid.h"

namespace ringwell {

using ParloQuotas = std::array<std::uint32_t, 3>;

// "parlo-announce:" and the id's 32 hexadecimal digits, upper case.
[[nodiscard]] std::string QuotaRecordKey(const Guid& itemId);
// "3,0,12".
[[nodiscard]] std::string FormatQuotaRecord(const ParloQuotas& quotas);
// Nothing for an empty record; a part missing or not a number counts as 0.
[[nodiscard]] std::optional<ParloQuotas> ParseQuotaRecord(std::string_view record);

// The message list of one announcement, or nothing when the link is not one the message window may open.
// Text and link are escaped, so a server's text cannot end its value and add keys of its own.
[[nodiscard]] std::optional<std::string> AnnouncementMessageList(std::string_view text, std::string_view link,
                                                                 std::uint32_t displaySeconds);

// An absolute http or https link with a host, without blanks or control characters, and without the
// macros that would hand the provider a password or a cookie.
[[nodiscard]] bool IsAnnouncementLink(std::string_view link);

}  // namespace ringwell
