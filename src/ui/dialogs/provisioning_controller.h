// The provider's account dialogs as the user interface runs them: when the custom login and provisioning
// dialogs may show, the requests they make of the HTTP manager, and what each reply does. Both dialogs
// share one pending web form request, so that a reply is matched to the request that asked for it.
#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "components/http_manager_interface.h"
#include "components/picture.h"
#include "settings/settings_map.h"
#include "settings/settings_store.h"
#include "ui/dialogs/custom_login_dialog.h"
#include "ui/dialogs/custom_login_fields.h"
#include "ui/dialogs/custom_login_walk.h"
#include "ui/dialogs/provisioning_dialog.h"
#include "ui/window_toolkit.h"

namespace ringwell {

enum class BoxIcon { Stop, Exclamation };

struct ProviderDialogServices {
    std::function<IHttpManager*()> http;
    std::function<bool()> mayShow;  // not headless, not closing
    std::function<bool()> isDialogShowing;
    std::function<void(bool)> setDialogShowing;
    std::function<std::uint64_t()> now;
    std::function<void(std::string_view link, bool fromReply)> openLink;
    std::function<void(std::uint32_t code)> applySettingsChange;
    std::function<void()> applyAccountChange;
    // A reply's settings commands: carried out, with a menu command opening the settings window; the
    // number carried out.
    std::function<std::size_t(const SettingsMap& commands)> runProviderCommands;
    // The login dialog closed, however it ended.
    std::function<void()> loginDialogClosed;
    std::function<void()> closeApplication;
    // The login dialog ended with OK, once it is gone.
    std::function<void()> loginSucceeded;
    std::function<void(const CVsString& reply, bool toFront)> readMessageList;
    // The settings dialog after "use existing": the user just asked for it, so no gate holds it back.
    std::function<void()> openSettingsDialog;
    std::function<QWidget*()> mainWindow;
    std::function<void(QWidget* over, const CVsString& caption, const CVsString& text, BoxIcon icon)> showBox;
    // Runs a modal dialog; the toolkit's exec unless a test drives it.
    std::function<int(QDialog&)> run;
    std::function<bool()> accountUsable;
};

class CProvisioningController final : public IProviderDialogs {
  public:
    // A dialog does not show again this soon after closing.
    static constexpr std::uint64_t kReshowGateMs = 5000;

    CProvisioningController(CSettingsStore& store, ProviderDialogServices services);

    void ShowCustomLoginDialog() override;
    void ShowProvisioningDialog() override;
    // Replies of the HTTP manager.
    void OnCustomLoginFailed(std::uint32_t server) override;
    void OnWebFormReply(std::optional<std::string_view> text) override;
    void OnProvisioningReply(std::optional<std::string_view> text) override;
    void OnSecurityImage(std::optional<Picture> picture) override;
    // NAT discovery ended.
    void DownloadAccountInfo(std::uint32_t natType) override;
    // The URL launcher opened a page: a Cancel of the login dialog then leaves the phone running.
    void MarkPageOpened() { cancelKeepsRunning_ = true; }

    [[nodiscard]] CustomLoginState& loginState() { return login_; }
    [[nodiscard]] ProvisioningModel& provisioning() { return model_; }
    [[nodiscard]] CCustomLoginDialog* loginDialog() const { return loginDialog_; }
    [[nodiscard]] CProvisioningDialog* provisioningDialog() const { return provisioningDialog_; }

  private:
    [[nodiscard]] bool GateOpen(std::uint64_t lastClosed) const;
    std::size_t RunCommands(const SettingsMap& commands);
    void SendLogin(std::uint32_t server);
    void OpenHelp();
    void RefreshProvisioning();

    CSettingsStore& store_;
    ProviderDialogServices services_;
    CustomLoginState login_;
    ProvisioningModel model_;
    CCustomLoginDialog* loginDialog_ = nullptr;
    CProvisioningDialog* provisioningDialog_ = nullptr;
    bool cancelKeepsRunning_ = false;
    // Every login server failed and no usable account is left: the dialog's OK is no success.
    bool loginFailed_ = false;
    bool useExistingChosen_ = false;
    std::uint64_t loginClosed_ = 0;
    std::uint64_t provisioningClosed_ = 0;
};

}  // namespace ringwell
