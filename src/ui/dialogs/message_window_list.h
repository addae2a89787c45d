// The provider's pushed messages: reading the message list, the conditions that select the messages meant
// for this build and platform, and the queue of messages waiting for the message window.
#pragma once

#include <compare>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/vs_string.h"
#include "settings/settings_map.h"
#include "settings/settings_store.h"

namespace ringwell {

// This program's build designation and platform, as message lists name them.
inline constexpr std::string_view kThisBuildDesignation = "1103v";
inline constexpr std::string_view kThisMessagePlatform = "PPC";

// Centred both ways, word-wrapped, no prefix processing.
inline constexpr std::uint32_t kDefaultMessageDrawStyle = 0x815;
inline constexpr std::uint32_t kDefaultMessageDisplaySeconds = 10;

// A build designation: four decimal digits, then letters. Designations order by the number, then by the
// letters.
struct BuildDesignation {
    std::uint32_t number = 0;
    std::string letters;
    // NOLINTNEXTLINE(modernize-use-nullptr): the check mistakes the defaulted comparison's zero
    auto operator<=>(const BuildDesignation&) const = default;
};

// Nothing when the text does not begin with a decimal number.
[[nodiscard]] std::optional<BuildDesignation> ParseBuildDesignation(std::string_view text);

struct MessageRecord {
    // 0 until first shown.
    std::uint64_t shownAt = 0;
    std::uint32_t displaySeconds = kDefaultMessageDisplaySeconds;
    CVsString id;
    CVsString text;
    CVsString link;
    std::uint32_t drawStyle = kDefaultMessageDrawStyle;
    // Added to the message area's x, y, width and height.
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t offsetWidth = 0;
    std::int32_t offsetHeight = 0;
    CVsString questionTitle;
    CVsString questionText;
    CVsString category;
    bool force = false;
};

using MessageQueue = std::list<MessageRecord>;

// Whether message n of the parsed list is meant for the given build: no version keys, or one step of
// them that matches.
[[nodiscard]] bool MessageMatchesBuild(const SettingsMap& list, std::uint32_t n,
                                       const BuildDesignation& build);
// Empty and "All" match every platform; otherwise only our own.
[[nodiscard]] bool MessageMatchesPlatform(std::string_view platform);

// The key that records a message as shown, and the key of a category's answer.
[[nodiscard]] std::string DisplayedMessageKey(std::string_view id);
[[nodiscard]] std::string CategoryIgnoreKey(std::string_view category);

// What the user answered for a category.
enum class CategoryAnswer { NeverAsked, Accepted, Declined };
[[nodiscard]] CategoryAnswer ReadCategoryAnswer(const CSettingsStore& store, std::string_view category);

// Reads the list text and queues the messages that apply and were not shown before. With toFront, the new
// messages go, in their order, ahead of those already queued.
void ReadMessageList(CSettingsStore& store, std::string_view listText, bool toFront, MessageQueue& queue);

}  // namespace ringwell
