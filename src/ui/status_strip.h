// The status strip of the main window: the registration of the accounts, the tunnel's connection, a
// problem of the audio device and the NAT that discovery found, each told in the user's language.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/firewall_type.h"
#include "ui/ui_context.h"

namespace ringwell {

class CStatusStrip {
  public:
    explicit CStatusStrip(UiContext& context) : context_(context) {}

    [[nodiscard]] const std::string& GetStatusText() const { return statusText_; }
    [[nodiscard]] bool IsRegistered() const { return registered_; }
    // Each account that the SIP manager reported, in slot order: its name, ": " and its registration.
    [[nodiscard]] std::vector<std::string> AccountStatusLines() const;

    // The registration of all accounts together; true when it has just become registered.
    bool ShowRegistrationState(std::uint32_t state);
    // One account's registration, by its slot; RegistrationStatus::None: the account is gone.
    void ShowAccountState(std::uint32_t slot, std::uint32_t state);
    // 1 and 2 show the tunnel's connection messages, 0 clears them.
    void ShowConnectionState(std::uint32_t state);
    // A problem of the audio device, by its code, or 0 once it is over. When the code changed, the text
    // that the diagnostics should also show.
    [[nodiscard]] std::optional<std::string> ShowAudioError(std::uint32_t code);
    void ShowNatDiscovery(bool discovering, FirewallType type);

  private:
    void SetStatus(std::string text);
    // The registration texts: one account's state, the strip's line, and the strip showing it.
    [[nodiscard]] std::optional<std::uint32_t> RegistrationMessage(std::uint32_t state) const;
    [[nodiscard]] static std::string AccountLabel(std::uint32_t slot);
    [[nodiscard]] std::string RegistrationText() const;
    void ShowRegistration();

    UiContext& context_;
    std::string statusText_;
    bool registered_ = false;
    // The last overall registration state, and each account's by its slot.
    std::optional<std::uint32_t> overallState_;
    std::map<std::uint32_t, std::uint32_t> accountStates_;
    std::optional<std::uint32_t> lastAudioError_;
};

}  // namespace ringwell
