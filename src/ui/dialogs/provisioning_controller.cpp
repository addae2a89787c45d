#include "ui/dialogs/provisioning_controller.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/user_folders.h"
#include "settings/settings_commands.h"
#include "settings/ui_messages.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

// Settings-change codes run after a successful web form reply: reload the settings and windows, the
// accounts (which registers again), a manager reload, then the two that change nothing here.
constexpr std::uint32_t kSettingsChangeSteps[] = {0, 1, 2, 4, 3};

// The user-interface message that captions a failure text from the server.
constexpr std::uint32_t kReplyFailureCaption = 43;

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : program.parent_path();
}

// The help file may lie in the program's folder or the user's, nowhere else.
std::vector<std::filesystem::path> HelpFolders() {
    std::vector<std::filesystem::path> allowed{ProgramFolder()};
    if (auto user = platform::UserFolder()) allowed.push_back(*user);
    return allowed;
}

}  // namespace

CProvisioningController::CProvisioningController(CSettingsStore& store, ProviderDialogServices services)
    : store_(store), services_(std::move(services)), login_(LoadCustomLoginState(store)) {}

bool CProvisioningController::GateOpen(std::uint64_t lastClosed) const {
    return lastClosed == 0 || services_.now() - lastClosed >= kReshowGateMs;
}

void CProvisioningController::SendLogin(std::uint32_t server) {
    IHttpManager* http = services_.http ? services_.http() : nullptr;
    if (!http) return;
    http->CustomLogin(server, login_[LoginField::DisplayName], login_[LoginField::Username],
                      login_[LoginField::AuthorizationUsername], login_[LoginField::Password]);
}

void CProvisioningController::OpenHelp() {
    if (const auto file = FindLoginHelpFile(store_, ProgramFolder(), HelpFolders())) {
        (void)OpenWithDesktop(file->string());
        return;
    }
    services_.openLink(store_.GetSetting("custom_login:HelpURL", "").view(), false);
}

void CProvisioningController::ShowCustomLoginDialog() {
    if (!services_.mayShow() || store_.GetSettingInt("settings:AllowCustomLoginDialog", 1) == 0) return;
    if (services_.isDialogShowing() || !GateOpen(loginClosed_)) return;
    services_.setDialogShowing(true);
    loginFailed_ = false;

    CustomLoginDialogServices dialogServices;
    dialogServices.startLogin = [this] {
        StartLoginWalk(login_, model_.flow.form());
        SendLogin(1);
    };
    dialogServices.cancelLogin = [this] { CancelLoginWalk(login_, model_.flow.form()); };
    dialogServices.openPage = [this](std::string_view key) {
        services_.openLink(store_.GetSetting(key, "").view(), false);
        MarkPageOpened();
    };
    dialogServices.openHelp = [this] {
        OpenHelp();
        MarkPageOpened();
    };
    dialogServices.hasHelp = [this] {
        return FindLoginHelpFile(store_, ProgramFolder(), HelpFolders()).has_value();
    };
    CCustomLoginDialog dialog(store_, login_, std::move(dialogServices), services_.mainWindow());
    loginDialog_ = &dialog;
    const int result = services_.run(dialog);
    loginDialog_ = nullptr;
    // The dialog is gone: no reply of its login counts any more, and the SIP manager, which may hold its
    // registrations back for the login, goes on.
    if (login_.waiting) CancelLoginWalk(login_, model_.flow.form());
    if (services_.loginDialogClosed) services_.loginDialogClosed();

    if (result == CCustomLoginDialog::kOk) {
        const bool option = store_.GetSettingInt("custom_login:DoNotAskAgainOption", 0) == 1;
        StoreLoginFields(store_, login_, option);
        if (IsLocalMode(ReadLoginMode(store_))) services_.applyAccountChange();
    } else if (result == CCustomLoginDialog::kCancel) {
        if (store_.GetSettingInt("custom_login:CloseApplicationOnCancel", 1) != 0 && !cancelKeepsRunning_)
            services_.closeApplication();
    }
    cancelKeepsRunning_ = false;
    loginClosed_ = services_.now();
    services_.setDialogShowing(false);
    // The dialog also closes with OK once every server has failed: that is no login to follow up.
    if (result == CCustomLoginDialog::kOk && !loginFailed_ && services_.loginSucceeded)
        services_.loginSucceeded();
}

void CProvisioningController::OnCustomLoginFailed(std::uint32_t server) {
    const LoginFailureStep step = OnLoginServerFailed(store_, login_, model_.flow.form(), server);
    if (loginDialog_) loginDialog_->RefreshControls();
    if (step.kind == LoginFailureStep::Kind::Ignore) return;
    if (step.kind == LoginFailureStep::Kind::TryServer) {
        SendLogin(step.server);
        return;
    }
    if (!(services_.accountUsable && services_.accountUsable())) {
        QWidget* over = loginDialog_ ? static_cast<QWidget*>(loginDialog_) : services_.mainWindow();
        services_.showBox(over, store_.GetSetting("custom_login:FailedLoginCaption", ""),
                          store_.GetSetting("custom_login:FailedLoginText", ""), BoxIcon::Stop);
        loginFailed_ = true;
    }
    if (loginDialog_) loginDialog_->done(CCustomLoginDialog::kOk);
}

std::size_t CProvisioningController::RunCommands(const SettingsMap& commands) {
    if (services_.runProviderCommands) return services_.runProviderCommands(commands);
    return ExecuteSettingsCommand(store_, "", commands, nullptr, true);
}

void CProvisioningController::OnWebFormReply(std::optional<std::string_view> text) {
    if (!model_.flow.form().Take()) return;
    login_.waiting = false;
    const WebReply reply = ParseWebReply(text);
    if (reply.success) {
        if (provisioningDialog_) provisioningDialog_->done(CProvisioningDialog::kOk);
        if (loginDialog_) loginDialog_->done(CCustomLoginDialog::kOk);
        store_.SetSettingInt("provisioning:ProvisioningSuccess", 1, false);
        store_.RestoreSetting("provisioning:DownloadAccountInfoURL");
        services_.openLink(reply.welcomeUrl.view(), true);
        // The provider's settings are the point of the reply; it also may carry messages.
        RunCommands(reply.values);
        services_.readMessageList(CVsString(*text), true);
        for (const std::uint32_t code : kSettingsChangeSteps) services_.applySettingsChange(code);
        return;
    }
    if (loginDialog_) loginDialog_->RefreshControls();
    RefreshProvisioning();
    if (reply.failure.IsEmpty()) {
        if (loginDialog_)
            services_.showBox(loginDialog_, store_.GetSetting("custom_login:FailedLoginCaption", ""),
                              store_.GetSetting("custom_login:FailedLoginText", ""), BoxIcon::Stop);
        if (provisioningDialog_)
            services_.showBox(provisioningDialog_, store_.GetSetting("provisioning:FailedLoginCaption", ""),
                              store_.GetSetting("provisioning:FailedLoginText", ""), BoxIcon::Stop);
        return;
    }
    QWidget* over = provisioningDialog_ ? static_cast<QWidget*>(provisioningDialog_)
                    : loginDialog_      ? static_cast<QWidget*>(loginDialog_)
                                        : services_.mainWindow();
    services_.showBox(over, LookupUiMessage(store_, kReplyFailureCaption), reply.failure,
                      BoxIcon::Exclamation);
}

void CProvisioningController::ShowProvisioningDialog() {
    if (!services_.mayShow() || useExistingChosen_) return;
    if (store_.GetSettingInt("settings:AllowProvisioningDialog", 1) == 0) return;
    if (services_.isDialogShowing() || !GateOpen(provisioningClosed_)) return;
    services_.setDialogShowing(true);
    ProvisioningDialogServices dialogServices;
    dialogServices.fetchInformation = [this] {
        if (IHttpManager* http = services_.http ? services_.http() : nullptr)
            http->FetchProvisioning(CVsString());
    };
    dialogServices.fetchPicture = [this] {
        if (IHttpManager* http = services_.http ? services_.http() : nullptr)
            http->FetchSecurityImage(store_.GetSetting("provisioning:SecurityJPGURL", ""));
    };
    dialogServices.submit = [this] {
        IHttpManager* http = services_.http ? services_.http() : nullptr;
        if (!http || model_.flow.form().IsAwaiting()) return;
        const auto& list = model_.countries;
        const CVsString code = list.selected < list.countries.size()
                                   ? CVsString(std::to_string(list.countries[list.selected].code))
                                   : CVsString();
        model_.flow.form().Sent();
        http->PostProvisioningForm(store_.GetSetting("provisioning:CreateAccountURL", ""),
                                   model_.form.securityId, model_.form.name, model_.form.email, code,
                                   model_.form.password);
    };
    CProvisioningDialog dialog(store_, model_, std::move(dialogServices), services_.mainWindow());
    provisioningDialog_ = &dialog;
    const int result = services_.run(dialog);
    provisioningDialog_ = nullptr;
    provisioningClosed_ = services_.now();
    loginClosed_ = provisioningClosed_;
    services_.setDialogShowing(false);
    if (result == CProvisioningDialog::kUseExisting) {
        useExistingChosen_ = true;
        services_.openSettingsDialog();
    }
}

void CProvisioningController::RefreshProvisioning() {
    if (provisioningDialog_) provisioningDialog_->Refresh();
}

void CProvisioningController::OnProvisioningReply(std::optional<std::string_view> text) {
    const WebReply reply = ParseWebReply(text);
    if (!model_.flow.TakeInfoReply(reply.success)) return;
    if (!reply.success) {
        // Asked again when the dialog next opens; the user is told now rather than left waiting.
        if (provisioningDialog_)
            services_.showBox(provisioningDialog_, store_.GetSetting("provisioning:FailedLoginCaption", ""),
                              reply.failure.IsEmpty() ? store_.GetSetting("provisioning:FailedLoginText", "")
                                                      : reply.failure,
                              BoxIcon::Stop);
        RefreshProvisioning();
        return;
    }
    if (RunCommands(reply.values) > 0) services_.applySettingsChange(0);
    services_.readMessageList(CVsString(*text), true);
    model_.countries = ReadCountryList(store_);
    RefreshProvisioning();
}

void CProvisioningController::OnSecurityImage(std::optional<Picture> picture) {
    if (!model_.flow.TakePictureReply(picture.has_value())) return;
    model_.picture = std::move(picture);
    RefreshProvisioning();
}

void CProvisioningController::DownloadAccountInfo(std::uint32_t natType) {
    model_.natType = natType;
    model_.natKnown = true;
    RefreshProvisioning();
    const CVsString url = store_.GetSetting("provisioning:DownloadAccountInfoURL", "");
    if (model_.flow.form().IsAwaiting() || url.IsEmpty()) return;
    IHttpManager* http = services_.http ? services_.http() : nullptr;
    if (!http) return;
    model_.flow.form().Sent();
    http->FetchPage(url);
    RefreshProvisioning();
}

}  // namespace ringwell
