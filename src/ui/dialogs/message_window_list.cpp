#include "ui/dialogs/message_window_list.h"

#include <limits>

#include "core/text/text_utilities.h"
#include "settings/settings_text_loader.h"

namespace ringwell {
namespace {

constexpr std::string_view kOlderThan = "_no_section:MessageAllVersionsOlderThanPrivateBuild";
constexpr std::string_view kNewerThan = "_no_section:MessageAllVersionsNewerThanPrivateBuild";
constexpr std::string_view kEqualTo = "_no_section:MessageAllVersionsEqualToPrivateBuild";
// Stored by the category question; a read with this default tells "never asked" from an answer.
constexpr std::uint32_t kNeverAsked = std::numeric_limits<std::uint32_t>::max();

std::string Numbered(std::string_view key, std::uint32_t n) { return std::string(key) + std::to_string(n); }

CVsString Text(const SettingsMap& list, const std::string& key) {
    const auto* found = list.Lookup(key);
    return found ? found->value : CVsString();
}

// The signed decimal number at the start of the text, 0 when there is none; clamped to 32 bits.

std::int32_t SignedValue(const SettingsMap& list, const std::string& key, std::int32_t fallback) {
    const auto* found = list.Lookup(key);
    if (!found || found->value.IsEmpty()) return fallback;
    const auto value = VsLeadingInteger(found->value.view());
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return fallback;
    return static_cast<std::int32_t>(value);
}

std::uint32_t UnsignedValue(const SettingsMap& list, const std::string& key, std::uint32_t fallback) {
    const auto* found = list.Lookup(key);
    if (!found || found->value.IsEmpty()) return fallback;
    const auto value = VsLeadingInteger(found->value.view());
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return fallback;
    return static_cast<std::uint32_t>(value);
}

// One step of version conditions: set when any of its three keys holds a value.
struct VersionStep {
    CVsString olderThan;
    CVsString newerThan;
    CVsString equalTo;
    [[nodiscard]] bool IsSet() const {
        return !olderThan.IsEmpty() || !newerThan.IsEmpty() || !equalTo.IsEmpty();
    }
};

VersionStep ReadStep(const SettingsMap& list, const std::string& suffix) {
    return {Text(list, std::string(kOlderThan) + suffix), Text(list, std::string(kNewerThan) + suffix),
            Text(list, std::string(kEqualTo) + suffix)};
}

// A designation that does not parse matches nothing.
bool StepMatches(const VersionStep& step, const BuildDesignation& build) {
    if (const auto older = ParseBuildDesignation(step.olderThan.view()); older && build < *older) return true;
    if (const auto newer = ParseBuildDesignation(step.newerThan.view()); newer && *newer < build) return true;
    if (const auto equal = ParseBuildDesignation(step.equalTo.view()); equal && *equal == build) return true;
    return false;
}

MessageRecord BuildRecord(const SettingsMap& list, std::uint32_t n) {
    MessageRecord record;
    record.id = Text(list, Numbered("_no_section:MessageID", n));
    record.text = Text(list, Numbered("_no_section:MessageText", n));
    record.link = Text(list, Numbered("_no_section:MessageURL", n));
    record.displaySeconds = UnsignedValue(list, Numbered("_no_section:MessageDisplayInSeconds", n),
                                          kDefaultMessageDisplaySeconds);
    // The provider's lists spell the key this way.
    record.drawStyle =
        UnsignedValue(list, Numbered("_no_section:MessageDrawStlye", n), kDefaultMessageDrawStyle);
    record.offsetX = SignedValue(list, Numbered("_no_section:MessageOverrideX", n), 0);
    record.offsetY = SignedValue(list, Numbered("_no_section:MessageOverrideY", n), 0);
    record.offsetWidth = SignedValue(list, Numbered("_no_section:MessageOverrideWidth", n), 0);
    record.offsetHeight = SignedValue(list, Numbered("_no_section:MessageOverrideHeight", n), 0);
    record.questionTitle = Text(list, Numbered("_no_section:MessageShowAgainQuestionTitle", n));
    record.questionText = Text(list, Numbered("_no_section:MessageShowAgainQuestionText", n));
    record.category = Text(list, Numbered("_no_section:MessageShowAgainQuestionCategory", n));
    record.force = UnsignedValue(list, Numbered("_no_section:MessageShowAgainForce", n), 0) != 0;
    return record;
}

}  // namespace

std::optional<BuildDesignation> ParseBuildDesignation(std::string_view text) {
    std::size_t at = 0;
    BuildDesignation build;
    for (; at < text.size() && IsDigitAscii(text[at]); ++at) {
        if (build.number > (std::numeric_limits<std::uint32_t>::max() - 9) / 10) return std::nullopt;
        build.number = build.number * 10 + static_cast<std::uint32_t>(text[at] - '0');
    }
    if (at == 0) return std::nullopt;
    for (; at < text.size() && IsAlphaAscii(text[at]); ++at) build.letters += ToLowerAscii(text[at]);
    return build;
}

bool MessageMatchesBuild(const SettingsMap& list, std::uint32_t n, const BuildDesignation& build) {
    const std::string base = std::to_string(n);
    const VersionStep first = ReadStep(list, base);
    if (!first.IsSet()) return true;
    if (StepMatches(first, build)) return true;
    for (std::uint32_t k = 2;; ++k) {
        const VersionStep step = ReadStep(list, base + "-" + std::to_string(k));
        if (!step.IsSet()) return false;
        if (StepMatches(step, build)) return true;
    }
}

bool MessageMatchesPlatform(std::string_view platform) {
    return platform.empty() || EqualsNoCase(platform, "All") || EqualsNoCase(platform, kThisMessagePlatform);
}

std::string DisplayedMessageKey(std::string_view id) { return "displayed_message:" + std::string(id); }

std::string CategoryIgnoreKey(std::string_view category) {
    return "displayed_message_category_ignore:" + std::string(category);
}

CategoryAnswer ReadCategoryAnswer(const CSettingsStore& store, std::string_view category) {
    const auto value = store.GetSettingInt(CategoryIgnoreKey(category), kNeverAsked);
    if (value == kNeverAsked) return CategoryAnswer::NeverAsked;
    return value != 0 ? CategoryAnswer::Declined : CategoryAnswer::Accepted;
}

void ReadMessageList(CSettingsStore& store, std::string_view listText, bool toFront, MessageQueue& queue) {
    SettingsMap list = MakeSettingsMap();
    (void)LoadSettingsText(listText, list, true, true);
    const auto build = ParseBuildDesignation(kThisBuildDesignation);
    // New messages go before the one at the head when reading began, so they keep their own order.
    const auto insertAt = toFront && !queue.empty() ? queue.begin() : queue.end();
    for (std::uint32_t n = 1;; ++n) {
        const CVsString id = Text(list, Numbered("_no_section:MessageID", n));
        const CVsString text = Text(list, Numbered("_no_section:MessageText", n));
        if (id.IsEmpty() && text.IsEmpty()) break;
        const bool matches =
            MessageMatchesBuild(list, n, *build) &&
            MessageMatchesPlatform(Text(list, Numbered("_no_section:MessagePlatform", n)).view());
        if (!id.IsEmpty() &&
            UnsignedValue(list, Numbered("_no_section:MessageIgnorePreviouslyShown", n), 0) != 0)
            store.RestoreSetting(DisplayedMessageKey(id.view()));
        if (!matches) continue;
        // A message without an id cannot be recorded as shown, so it always counts as new.
        if (!id.IsEmpty() && store.GetSettingInt(DisplayedMessageKey(id.view()), 0) != 0) continue;
        queue.insert(insertAt, BuildRecord(list, n));
    }
}

}  // namespace ringwell
