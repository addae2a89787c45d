// The core library's own result codes and the texts that explain them, so that errors can be reported in
// words without string resources.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text/text_source.h"

namespace ringwell {

// Result codes: the system's general ones and the core library's object-state and file facilities.
inline constexpr std::uint32_t kVsInvalidArgument = 0x80070057;
inline constexpr std::uint32_t kVsFailure = 0x80004005;
inline constexpr std::uint32_t kVsInvalidObjectState = 0x83980001;
inline constexpr std::uint32_t kVsObjectNotReady = 0x83980002;
inline constexpr std::uint32_t kVsObjectDejaVu = 0x83980003;
inline constexpr std::uint32_t kVsUnableToExpand = 0x830A0001;
inline constexpr std::uint32_t kVsUnableToLookupFile = 0x830A0003;
inline constexpr std::uint32_t kVsCannotObtainFileTimes = 0x830A0004;

struct VsMessageCode {
    std::uint32_t code;
    std::uint32_t id;
};

// The tables in their fixed order; neither holds an ending entry.
[[nodiscard]] std::span<const VsMessageText> VsGetMessageTextTable();
[[nodiscard]] std::span<const VsMessageCode> VsGetMessageCodeTable();

// The first entry that matches; nothing when none does.
[[nodiscard]] std::optional<std::string_view> VsFindMessageText(std::span<const VsMessageText> table,
                                                                std::uint32_t id);
[[nodiscard]] std::optional<std::uint32_t> VsFindMessageId(std::span<const VsMessageCode> table,
                                                           std::uint32_t code);

}  // namespace ringwell
