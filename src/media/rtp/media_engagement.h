// The four engagement states of a call's media encryption, as the audio side and the user are told them:
// each state's message code on the line and the settings key of its text.
#pragma once

#include <cstdint>
#include <string_view>

namespace ringwell {

enum class EngagementState : std::uint32_t {
    NeitherEngaged = 0,
    RemoteEngaged = 1,
    RemoteDisengaged = 2,
    BothEngaged = 3,
};

struct EngagementMessage {
    std::int32_t uiCode = 0;
    std::string_view textKey;
};

// Code 0 and no text for a state outside the four.
[[nodiscard]] constexpr EngagementMessage EngagementMessageOf(std::uint32_t state) {
    switch (state) {
        case 0:
            return {10, "ui_messages:NeitherPartyEngagedVeilcrypt"};
        case 1:
            return {11, "ui_messages:RemotePartyEngagedVeilcrypt"};
        case 2:
            return {12, "ui_messages:RemotePartyDisengagedVeilcrypt"};
        case 3:
            return {13, "ui_messages:BothPartiesEngagedVeilcrypt"};
        default:
            return {0, ""};
    }
}

// What may be shown for a line whose media are, or are not, encrypted: a call whose packets go out plain
// is never shown as engaged on both sides.
[[nodiscard]] constexpr std::uint32_t ShownEngagement(std::uint32_t state, bool mediaEncrypted) {
    if (state == static_cast<std::uint32_t>(EngagementState::BothEngaged) && !mediaEncrypted)
        return static_cast<std::uint32_t>(EngagementState::NeitherEngaged);
    return state;
}

}  // namespace ringwell
