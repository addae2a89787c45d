#include "ui/provider_services.h"

#include <utility>

#include "core/diagnostics/vs_trace.h"
#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"
#include "settings/settings_commands.h"
#include "ui/dialogs/message_window.h"
#include "ui/dialogs/provisioning_controller.h"
#include "ui/dialogs/provisioning_link.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

constexpr std::string_view kBalanceUrlKey = "balance_text:href";
constexpr std::string_view kBalanceReplyKey = "_no_section:Balance";

std::optional<std::string_view> ReplyOrFailure(const CVsString& reply) {
    return reply.IsEmpty() ? std::nullopt : std::optional<std::string_view>(reply.view());
}

}  // namespace

void CProviderServices::MakeWindows() {
    MakeMessageWindow();
    MakeProviderDialogs();
}

void CProviderServices::Reset() {
    messageWindow_.reset();
    provisioning_.reset();
}

std::size_t CProviderServices::RunProviderCommands(const SettingsMap& commands) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return 0;
    const SettingsMenuTarget menu = [this](const CVsString& request) { OpenSettingsMenu(request); };
    return ExecuteSettingsCommand(*store, "", commands, &menu, true);
}

void CProviderServices::OpenSettingsMenu(const CVsString& request) {
    // The phone keeps its settings in one window, so whichever menu the provider names, that window opens:
    // once the reply that asked for it has been dealt with, and only where a window may show.
    VsTrace("The provider asks for the settings menu \"" + request.str() + "\"");
    if (context_.host.headless || !context_.view) return;
    host_.later([this] {
        if (!context_.stopping && !context_.closing) gates_.OpenSettingsDialogOnRequest();
    });
}

void CProviderServices::MakeMessageWindow() {
    // The window needs the toolkit; a phone without a window has no message window either.
    if (context_.host.headless || !context_.view || !context_.ToolkitRunning() ||
        GetSettingsStore() == nullptr)
        return;
    MessageWindowServices services;
    services.checkForMessages = [this] {
        if (context_.http && !context_.stopping) context_.http->CheckForMessages();
    };
    services.openLink = [this](const CVsString& link) {
        if (!context_.stopping) OpenProviderLink(link.view(), true);
    };
    services.isDialogShowing = [this] { return gates_.IsDialogShowing(); };
    services.setDialogShowing = [this](bool showing) { gates_.SetDialogShowing(showing); };
    services.now = [this] { return context_.Now(); };
    services.isStopping = [this] { return context_.stopping; };
    messageWindow_ = context_.host.toolkit->MakeMessageWindow(*GetSettingsStore(), context_.host.skinIni,
                                                              std::move(services));
}

void CProviderServices::MakeProviderDialogs() {
    if (context_.host.headless || context_.host.toolkit == nullptr || GetSettingsStore() == nullptr) return;
    ProviderDialogServices services;
    services.http = [this] { return context_.http.get(); };
    services.mayShow = [this] {
        return !context_.headless && !context_.stopping && !context_.closing && context_.ToolkitRunning();
    };
    services.isDialogShowing = [this] { return gates_.IsDialogShowing(); };
    services.setDialogShowing = [this](bool showing) { gates_.SetDialogShowing(showing); };
    services.now = [this] { return context_.Now(); };
    services.openLink = [this](std::string_view link, bool fromReply) { OpenProviderLink(link, fromReply); };
    services.applySettingsChange = [this](std::uint32_t code) { host_.applySettingsChange(code); };
    services.applyAccountChange = [this] { host_.applyAccountChange(); };
    services.runProviderCommands = [this](const SettingsMap& commands) {
        return RunProviderCommands(commands);
    };
    services.loginDialogClosed = [this] {
        if (context_.sip) context_.sip->OnCustomLoginDone();
    };
    services.closeApplication = [this] { host_.close(); };
    services.loginSucceeded = [this] { gates_.OfferStartMinimized(); };
    services.readMessageList = [this](const CVsString& reply, bool toFront) {
        ShowServerMessages(reply, toFront);
    };
    services.openSettingsDialog = [this] { gates_.ShowSettingsDialogNow(); };
    services.accountUsable = [] {
        return GetSettingBool("general:ProxyServerEnabled", false) &&
               !GetSetting("general:Username", "").IsEmpty() &&
               !GetSetting("general:ProxyServer", "").IsEmpty();
    };
    provisioning_ = context_.host.toolkit->MakeProviderDialogs(*GetSettingsStore(), std::move(services),
                                                               context_.view.get());
}

void CProviderServices::RequestBalance() {
    if (!context_.http || context_.stopping || context_.closing || GetSetting(kBalanceUrlKey, "").IsEmpty())
        return;
    context_.http->RequestBalance(GetSetting("general:Username", ""),
                                  GetEncipheredSetting("general:Password", ""));
}

void CProviderServices::ShowBalance(const CVsString& reply) {
    CSettingsStore* store = GetSettingsStore();
    if (context_.host.headless || context_.stopping || !context_.view || store == nullptr) return;
    // Like every reply of the provider's services, it may also carry settings, and unpin them.
    const WebReply parsed = ParseWebReply(reply.view());
    if (RunProviderCommands(parsed.values) > 0) host_.applySettingsChange(0);
    const auto* balance = parsed.values.Lookup(kBalanceReplyKey);
    balanceText_ = balance ? balance->value.str() : std::string();
    context_.Refresh();
}

void CProviderServices::ShowServerMessages(const CVsString& reply, bool toFront) {
    if (context_.headless || context_.stopping || !messageWindow_) return;
    messageWindow_->ReadList(reply.view(), toFront);
}

void CProviderServices::OpenProviderLink(std::string_view link, bool fromReply) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return;
    const auto prepared =
        PrepareLink(*store, link, fromReply ? LinkSource::Reply : LinkSource::Settings, natType_);
    if (!prepared) {
        VsTrace("A link that is not a web page was not opened");
        return;
    }
    if (prepared->needsSessionId) {
        if (context_.http)
            context_.http->ObtainSessionId(GetSetting("general:Username", ""),
                                           GetEncipheredSetting("general:Password", ""), prepared->url);
        return;
    }
    (void)OpenWithDesktop(prepared->url);
}

void CProviderServices::ShowCustomLoginDialog() {
    if (provisioning_) provisioning_->ShowCustomLoginDialog();
}

void CProviderServices::ShowProvisioningDialog() {
    if (provisioning_) provisioning_->ShowProvisioningDialog();
}

void CProviderServices::OnProvisioningReply(const CVsString& reply) {
    if (provisioning_) provisioning_->OnProvisioningReply(ReplyOrFailure(reply));
}

void CProviderServices::OnSecurityImage(std::optional<Picture> picture) {
    if (provisioning_) provisioning_->OnSecurityImage(std::move(picture));
}

void CProviderServices::OnWebFormReply(const CVsString& reply) {
    if (provisioning_) provisioning_->OnWebFormReply(ReplyOrFailure(reply));
}

void CProviderServices::OnCustomLoginFailed(std::uint32_t server) {
    if (provisioning_) provisioning_->OnCustomLoginFailed(server);
}

void CProviderServices::OnFirewallType(FirewallType type) {
    natType_ = static_cast<std::uint32_t>(static_cast<std::int32_t>(type));
    if (provisioning_) provisioning_->DownloadAccountInfo(natType_);
}

}  // namespace ringwell
