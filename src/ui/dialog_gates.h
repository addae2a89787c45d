// When the UI's dialogs may open: one dialog at a time, the settings gate with its wait, a phone without
// an account asking for one once in a run, and the question whether the phone should start minimised.
#pragma once

#include <cstdint>

#include "ui/ui_context.h"

namespace ringwell {

class CDialogGates {
  public:
    // A second request within this long of the last opened settings dialog does not open another.
    static constexpr std::uint32_t kSettingsGateMs = 5000;

    explicit CDialogGates(UiContext& context) : context_(context) {}

    // The SIP manager asks at every step while no account exists; the user is asked once in a run.
    void ShowSettingsDialog();
    // The settings gate without its wait, for a user who asks for the dialog from another window: a
    // request just before, the phone's own or the provisioning dialog's, does not hold this one back.
    void ShowSettingsDialogNow();
    // The settings gate: the proxy sheet opens when it may.
    void OpenSettingsDialogOnRequest();
    // After a successful login: asks once in a run, when the settings offer it, whether the phone should
    // start minimised, and minimises the window for yes.
    void OfferStartMinimized();

    void SetDialogShowing(bool showing) { dialogShowing_ = showing; }
    [[nodiscard]] bool IsDialogShowing() const { return dialogShowing_; }
    void SetWindowReady(bool ready) { windowReady_ = ready; }

  private:
    // The settings gate's conditions and its wait; true when the sheet opened.
    bool PassSettingsGate();

    UiContext& context_;
    bool dialogShowing_ = false;
    bool windowReady_ = false;
    std::uint64_t settingsGateTick_ = 0;
    // A phone without an account asks for one once in a run, not at every request of the SIP manager.
    bool settingsRequestAnswered_ = false;
    // The start-minimised question: its remember box, and when it was shown (0: not in this run).
    bool runMinimizedRemember_ = false;
    std::uint64_t runMinimizedShownTick_ = 0;
};

}  // namespace ringwell
