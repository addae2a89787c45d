#include "ui/status_strip.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "components/registration_status.h"
#include "settings/settings_accessors.h"
#include "settings/ui_messages.h"

namespace ringwell {
namespace {

// Message ids of the registration states, while running and once closing has begun.
constexpr std::uint32_t kMessageRegistered = 18;
constexpr std::uint32_t kMessageNotRegistered = 19;
constexpr std::uint32_t kMessageRegisterFailedNoProxy = 20;
constexpr std::uint32_t kMessageRegisterFailed = 21;
constexpr std::uint32_t kMessageRegisterTimedOut = 22;
constexpr std::uint32_t kMessageLogoutRegistered = 23;
constexpr std::uint32_t kMessageLogoutNotRegistered = 24;
constexpr std::uint32_t kMessageConnectingTunnel = 48;
constexpr std::uint32_t kMessageTunnelConnected = 49;

constexpr std::array<std::string_view, 7> kAudioErrorKeys = {
    "ui_messages:AudioNoProblem",   "ui_messages:AudioDeviceInUse", "ui_messages:AudioBadDevice",
    "ui_messages:AudioNoDriver",    "ui_messages:AudioNoMemory",    "ui_messages:AudioBadFormat",
    "ui_messages:AudioUnsupported",
};

constexpr std::array<std::string_view, 15> kFirewallKeys = {
    "ui_messages:FirewallOpenIP",
    "ui_messages:FirewallFullConeNAT",
    "ui_messages:FirewallRestrictedConeNAT",
    "ui_messages:FirewallPortRestrictedConeNAT",
    "ui_messages:FirewallSymmetricNAT",
    "ui_messages:FirewallRestrictedFirewall",
    "ui_messages:FirewallSymmetricFirewall",
    "ui_messages:FirewallBlockedNAT",
    "ui_messages:FirewallBurrowWithoutRTP",
    "ui_messages:FirewallBurrowWithRTP",
    "ui_messages:FirewallSingleMappedPortSymmetricNAT",
    "ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricNAT",
    "ui_messages:FirewallSingleMappedPortSymmetricFirewall",
    "ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricFirewall",
    "ui_messages:FirewallNotDiscoveredNAT",
};

}  // namespace

void CStatusStrip::SetStatus(std::string text) {
    statusText_ = std::move(text);
    context_.Refresh();
}

std::optional<std::uint32_t> CStatusStrip::RegistrationMessage(std::uint32_t state) const {
    switch (static_cast<RegistrationStatus>(state)) {
        case RegistrationStatus::Pending:
            return context_.closing ? kMessageLogoutNotRegistered : kMessageNotRegistered;
        case RegistrationStatus::Registered:
            return context_.closing ? kMessageLogoutRegistered : kMessageRegistered;
        case RegistrationStatus::NotStarted:
            return kMessageRegisterFailedNoProxy;
        case RegistrationStatus::Failed:
            return kMessageRegisterFailed;
        case RegistrationStatus::TimedOut:
            return kMessageRegisterTimedOut;
        default:
            return std::nullopt;
    }
}

bool CStatusStrip::ShowRegistrationState(std::uint32_t state) {
    if (context_.stopping) return false;
    if (!RegistrationMessage(state)) return false;
    overallState_ = state;
    const bool wasRegistered = registered_;
    registered_ = state == ToCode(RegistrationStatus::Registered) && !context_.closing;
    ShowRegistration();
    return registered_ && !wasRegistered;
}

void CStatusStrip::ShowAccountState(std::uint32_t slot, std::uint32_t state) {
    if (context_.stopping) return;
    if (RegistrationMessage(state))
        accountStates_[slot] = state;
    else
        accountStates_.erase(slot);
    ShowRegistration();
}

std::string CStatusStrip::AccountLabel(std::uint32_t slot) {
    // The keys of account n are those of the first account with n after them.
    const std::string suffix = slot == 0 ? std::string() : std::to_string(slot);
    const std::string user = GetSetting("general:Username" + suffix, "").str();
    const std::string domain = GetSetting("general:Domain" + suffix, "").str();
    if (!user.empty()) return domain.empty() ? user : user + "@" + domain;
    const std::string proxy = GetSetting("general:ProxyServer" + suffix, "").str();
    return proxy.empty() ? "#" + std::to_string(slot + 1) : proxy;
}

std::vector<std::string> CStatusStrip::AccountStatusLines() const {
    std::vector<std::string> lines;
    for (const auto& [slot, state] : accountStates_) {
        if (const auto message = RegistrationMessage(state))
            lines.push_back(AccountLabel(slot) + ": " + GetUiMessage(*message).str());
    }
    return lines;
}

std::string CStatusStrip::RegistrationText() const {
    // Accounts that agree read as one; where they differ, each tells its own.
    const bool agree = std::ranges::all_of(
        accountStates_, [this](const auto& entry) { return entry.second == accountStates_.begin()->second; });
    std::optional<std::uint32_t> state = overallState_;
    if (!accountStates_.empty() && agree) state = accountStates_.begin()->second;
    if (agree || accountStates_.size() < 2) {
        const auto message = state ? RegistrationMessage(*state) : std::nullopt;
        return message ? GetUiMessage(*message).str() : std::string();
    }
    std::string text;
    for (const std::string& line : AccountStatusLines()) text += (text.empty() ? "" : " · ") + line;
    return text;
}

void CStatusStrip::ShowRegistration() {
    // An audio device that cannot be used stays in view: no call can be made until it is mended.
    if (lastAudioError_.value_or(0) != 0) {
        context_.Refresh();
        return;
    }
    SetStatus(RegistrationText());
}

void CStatusStrip::ShowConnectionState(std::uint32_t state) {
    if (context_.stopping) return;
    if (state == 1) {
        SetStatus(GetUiMessage(kMessageConnectingTunnel).str());
    } else if (state == 2) {
        SetStatus(GetUiMessage(kMessageTunnelConnected).str());
    } else if (state == 0 && (statusText_ == GetUiMessage(kMessageConnectingTunnel).str() ||
                              statusText_ == GetUiMessage(kMessageTunnelConnected).str())) {
        SetStatus({});
    }
}

std::optional<std::string> CStatusStrip::ShowAudioError(std::uint32_t code) {
    if (context_.stopping || code >= kAudioErrorKeys.size()) return std::nullopt;
    const bool changed = lastAudioError_ != code;
    const bool hadError = lastAudioError_.value_or(0) != 0;
    lastAudioError_ = code;
    if (!changed) return std::nullopt;
    std::string text = GetSetting(kAudioErrorKeys[code], "").str();
    // Audio that works is told in the diagnostics; the status strip goes on telling the registration,
    // and takes it up again when a problem of the device is over.
    if (code != 0)
        SetStatus(text);
    else if (hadError)
        ShowRegistration();
    return text;
}

void CStatusStrip::ShowNatDiscovery(bool discovering, FirewallType type) {
    if (context_.stopping || context_.closing) return;
    if (discovering) {
        SetStatus(GetSetting("ui_messages:DiscoveringNAT", "").str());
        return;
    }
    const auto code = static_cast<std::size_t>(static_cast<std::int32_t>(type));
    if (code < kFirewallKeys.size()) SetStatus(GetSetting(kFirewallKeys[code], "").str());
}

}  // namespace ringwell
