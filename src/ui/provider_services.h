// The provider's services as the UI drives them: the account dialogs (custom login and provisioning) and
// the HTTP manager's replies for them, the message window, the balance, the provider's links and the
// settings commands that its replies carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/firewall_type.h"
#include "components/picture.h"
#include "core/text/vs_string.h"
#include "settings/settings_map.h"
#include "ui/dialog_gates.h"
#include "ui/ui_context.h"
#include "ui/window_toolkit.h"

namespace ringwell {

// What the provider's services ask of the UI manager that owns them.
struct ProviderServicesHost {
    // The settings changed, by the mode of the UI manager's settings change.
    std::function<void(std::uint32_t mode)> applySettingsChange;
    // The account's settings changed: the SIP manager reloads them and registers again.
    std::function<void()> applyAccountChange;
    // The user or the provider closes the phone.
    std::function<void()> close;
    // Runs the work on the UI thread once the current work is done, while the UI manager lives.
    std::function<void(std::function<void()> work)> later;
};

class CProviderServices {
  public:
    CProviderServices(UiContext& context, CDialogGates& gates, ProviderServicesHost host)
        : context_(context), gates_(gates), host_(std::move(host)) {}

    // Makes the message window and the account dialogs, once the main window stands; neither exists
    // without a window.
    void MakeWindows();
    void Reset();

    // A provider's reply carries settings commands: they are carried out, unlocking allowed, and a menu
    // command opens the settings window. The number carried out; the caller tells the managers.
    std::size_t RunProviderCommands(const SettingsMap& commands);
    // A link from the provider, opened when it is a web page; one that needs a session id goes through
    // the HTTP manager, which puts the id in.
    void OpenProviderLink(std::string_view link, bool fromReply);

    // Asked after registering and after each call that was talked on, when the provider has a balance
    // service.
    void RequestBalance();
    // The balance service's reply.
    void ShowBalance(const CVsString& reply);
    // The provider's last balance reply, shown beside the registration state; empty before one came.
    [[nodiscard]] const std::string& GetBalanceText() const { return balanceText_; }
    void ShowServerMessages(const CVsString& reply, bool toFront);

    void ShowCustomLoginDialog();
    void ShowProvisioningDialog();
    // The HTTP manager's replies for the account dialogs; an empty reply is a failed request.
    void OnProvisioningReply(const CVsString& reply);
    void OnSecurityImage(std::optional<Picture> picture);
    void OnWebFormReply(const CVsString& reply);
    void OnCustomLoginFailed(std::uint32_t server);
    // NAT discovery found the firewall type: the provider's links carry it, and the account information
    // is downloaded.
    void OnFirewallType(FirewallType type);

  private:
    void OpenSettingsMenu(const CVsString& request);
    void MakeMessageWindow();
    void MakeProviderDialogs();

    UiContext& context_;
    CDialogGates& gates_;
    ProviderServicesHost host_;
    std::unique_ptr<IMessageList> messageWindow_;
    std::unique_ptr<IProviderDialogs> provisioning_;
    std::uint32_t natType_ = 0;
    std::string balanceText_;
};

}  // namespace ringwell
