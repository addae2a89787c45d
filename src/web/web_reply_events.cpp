#include "web/web_reply_events.h"

#include "components/manager_names.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

void DispatcherWebReplyEvents::LookUp() {
    ui_ = ComponentPtr<IUiManager>(VsGetWorkDispatcher().FindNamedTargetAs<IUiManager>(kUiManagerName));
}

void DispatcherWebReplyEvents::ShowServerMessages(const CVsString& reply) {
    // A message check never brings the window to the front.
    if (ui_) ui_->ShowServerMessages(reply, false);
}

void DispatcherWebReplyEvents::OnProvisioningReply(const CVsString& reply) {
    if (ui_) ui_->SetProvisioningCountries(reply);
}

void DispatcherWebReplyEvents::SetProvisioningImage(std::optional<Picture> picture) {
    if (ui_) ui_->SetProvisioningImage(std::move(picture));
}

void DispatcherWebReplyEvents::OnWebFormReply(const CVsString& reply) {
    // Every form request of this manager is one the dialogs wait for.
    if (ui_) ui_->SetProvisioningResult(reply, true);
}

void DispatcherWebReplyEvents::OnCustomLoginFailed(std::uint32_t server) {
    if (ui_) ui_->TryCustomLoginServer(server);
}

void DispatcherWebReplyEvents::ShowBalance(const CVsString& reply) {
    if (ui_) ui_->ShowBalance(reply);
}

}  // namespace ringwell
