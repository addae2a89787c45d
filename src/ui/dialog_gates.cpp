#include "ui/dialog_gates.h"

#include <algorithm>

#include "settings/settings_accessors.h"

namespace ringwell {

void CDialogGates::ShowSettingsDialog() {
    if (settingsRequestAnswered_) return;
    if (PassSettingsGate()) settingsRequestAnswered_ = true;
}

void CDialogGates::ShowSettingsDialogNow() {
    // The user asked: neither the wait nor an earlier answer to the SIP manager holds this back.
    settingsGateTick_ = 0;
    PassSettingsGate();
}

bool CDialogGates::PassSettingsGate() {
    if (context_.stopping) return false;
    if (!GetSettingBool("settings:AllowSettingsDialog", true) || context_.headless || dialogShowing_ ||
        !windowReady_)
        return false;
    const std::uint64_t now = context_.Now();
    if (settingsGateTick_ != 0 && now - settingsGateTick_ < kSettingsGateMs) return false;
    settingsGateTick_ = now;
    if (!context_.view || !context_.view->IsShown()) return false;
    context_.view->OpenSettingsDialog();
    return true;
}

void CDialogGates::OpenSettingsDialogOnRequest() {
    if (context_.stopping || dialogShowing_ || !context_.view) return;
    if (!GetSettingBool("settings:AllowSettingsDialog", true)) return;
    settingsGateTick_ = context_.Now();
    context_.view->OpenSettingsDialog();
}

void CDialogGates::OfferStartMinimized() {
    CSettingsStore* store = GetSettingsStore();
    if (context_.stopping || context_.host.headless || dialogShowing_ || runMinimizedShownTick_ != 0 ||
        !context_.view || store == nullptr || !context_.ToolkitRunning())
        return;
    if (store->GetSettingInt("settings:ShowRunMinimizedDialog", 0) == 0) return;
    dialogShowing_ = true;
    const bool yes = context_.host.toolkit->AskRunMinimized(*store, runMinimizedRemember_, *context_.view);
    if (yes && context_.view) context_.view->Minimize();
    // A tick of 0 reads as never shown.
    runMinimizedShownTick_ = std::max<std::uint64_t>(context_.Now(), 1);
    dialogShowing_ = false;
}

}  // namespace ringwell
