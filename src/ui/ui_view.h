// What the UI manager asks of its main window, so that its logic does not depend on how the window is
// drawn, or on there being one.
#pragma once

#include <cstdint>
#include <string_view>

namespace ringwell {

// The skinned buttons are numbered from 0 to 45; the level sliders answer to their own identifiers.
inline constexpr std::uint32_t kSkinButtonCount = 46;

class IUiView {
  public:
    virtual ~IUiView() = default;

    // Something shown changed: the window repaints once, soon.
    virtual void Refresh() = 0;
    [[nodiscard]] virtual bool IsShown() const = 0;
    // Shown, but only as its entry in the task bar.
    [[nodiscard]] virtual bool IsMinimized() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    // Shows the window, restored when it was minimised or hidden, on top of the others and with the keyboard.
    virtual void BringToFront() = 0;
    // Minimises the window at once, as the user's answer asked: no tip explains it.
    virtual void Minimize() = 0;
    // The settings dialog: the proxy sheet. It opens after the current work, never inside it.
    virtual void OpenSettingsDialog() = 0;
    virtual void ShowDiagnosticsText() = 0;
    // A skinned button, by its number, shown pressed or released; a level slider, by its identifier,
    // popped up or put away. An unknown number or a disabled button changes nothing.
    virtual void SetButtonPressed(std::uint32_t number, bool pressed) = 0;
    // A key from outside the window, by its virtual-key code, offered to the skinned buttons in the order
    // of their numbers: the first that the key is bound to takes it, shows itself pressed while the key is
    // down and acts on its release. False when no button took it.
    virtual bool OfferKey(std::uint32_t virtualKey, bool down) = 0;
    // What the call key does: the ringing call is answered, else what is typed is dialled.
    virtual void PressCallKey() = 0;
    // Puts the text in the dial field, for the user to dial or change.
    virtual void ShowDialText(std::string_view text) = 0;
};

}  // namespace ringwell
