// What the UI manager asks of its main window, so that its logic does not depend on how the window is
// drawn, or on there being one.
#pragma once

namespace ringwell {

class IUiView {
  public:
    virtual ~IUiView() = default;

    // Something shown changed: the window repaints once, soon.
    virtual void Refresh() = 0;
    [[nodiscard]] virtual bool IsShown() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    // Shows the window, restored when it was minimised or hidden, on top of the others and with the keyboard.
    virtual void BringToFront() = 0;
    // Minimises the window at once, as the user's answer asked: no tip explains it.
    virtual void Minimize() = 0;
    // The settings dialog: the proxy sheet. It opens after the current work, never inside it.
    virtual void OpenSettingsDialog() = 0;
    virtual void ShowDiagnosticsText() = 0;
};

}  // namespace ringwell
