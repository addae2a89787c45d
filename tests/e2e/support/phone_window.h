// The phone's window driven as a person would: a virtual X display of the test's own, the phone's window
// found on it by its title, its skin's elements clicked by name, keys and text typed, and screenshots
// taken. Clicks land where the skin layout places an element, times the window's scale.
//
//   PhoneWindow screen;                       // its own display, scale 1
//   ASSERT_TRUE(screen.Start()) << screen.Failure();
//   ... start the phone with screen.Environment() in its environment ...
//   ASSERT_TRUE(screen.WaitForWindow());
//   screen.Type("bob"); screen.Key("Return");  // dials
//   screen.Click("dial_pad_5");               // a tone in the call
//   screen.Screenshot(folder / "call.png");
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/child_process.h"
#include "ui/skin/skin_layout.h"

namespace ringwell::testing {

// Windows appear within seconds; the bound only stops a test whose phone never shows one.
inline constexpr auto kWindowBound = std::chrono::seconds(30);
// The main window's title.
inline constexpr std::string_view kPhoneWindowTitle = "Ringwell";

// An X window on the display: its id and its place in physical pixels.
struct ScreenWindow {
    std::string id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a test's screenshots go: the folder that RINGWELL_SCREENSHOTS names, else `fallback`; made when
// missing.
[[nodiscard]] std::filesystem::path ScreenshotFolder(const std::filesystem::path& fallback);

class PhoneWindow {
  public:
    // `scale` is the phone's QT_SCALE_FACTOR; `skinIni`, the phone's skin when it is not the one built in.
    explicit PhoneWindow(int scale = 1, std::string_view skinIni = {});
    PhoneWindow(const PhoneWindow&) = delete;
    PhoneWindow& operator=(const PhoneWindow&) = delete;
    // Ends the display server.
    ~PhoneWindow();

    // Starts the display server on a display number that it finds free; false with the reason in Failure().
    bool Start();
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    // ":N".
    [[nodiscard]] const std::string& Display() const { return display_; }
    [[nodiscard]] int Scale() const { return scale_; }
    // What the phone's environment needs to show its window here: the display and the scale.
    [[nodiscard]] std::vector<std::string> Environment() const;

    // Awaits a visible window whose title is exactly `title` and remembers it as the phone's when it is
    // the main window; nothing at the bound.
    std::optional<ScreenWindow> WaitForWindow(std::string_view title = kPhoneWindowTitle,
                                              std::chrono::milliseconds bound = kWindowBound);
    // Whether a visible window with the title is there now.
    [[nodiscard]] bool HasWindow(std::string_view title) const;
    // Awaits the window's going away; false when it is still there at the bound.
    bool WaitForWindowGone(std::string_view title, std::chrono::milliseconds bound = kWindowBound);
    // The visible windows whose class is exactly `name`, whatever their titles: a program's windows
    // without one too, such as its icon in a tray and the icon's menu.
    [[nodiscard]] std::vector<ScreenWindow> WindowsOfClass(std::string_view name) const;
    // The phone's main window as last found.
    [[nodiscard]] const ScreenWindow& Phone() const { return phone_; }

    // Clicks the middle of a skin element ("call_button", "line_button_2", "dial_pad_5", ...) of the main
    // window; `button` 3 is the right button. False for an element the skin does not place.
    bool Click(std::string_view element, int button = 1);
    // Clicks at a point in logical pixels of the window (the skin's coordinates).
    bool ClickAt(const ScreenWindow& window, int x, int y, int button = 1);
    // Where the element's middle lies on the screen, in physical pixels.
    [[nodiscard]] std::optional<std::pair<int, int>> ElementCentre(std::string_view element) const;

    // Types the text into the window that has the keyboard.
    bool Type(std::string_view text);
    // Presses keys by their X names, one after another: "Return", "Escape", "Tab", "ctrl+v".
    bool Key(std::string_view keys);
    // Gives the keyboard to the window (there is no window manager to do it).
    bool Focus(const ScreenWindow& window);

    // The text on the clipboard, as a paste would take it; empty when there is none.
    [[nodiscard]] std::string Clipboard() const;

    // Writes a PNG of the whole screen, of one window, or of a part of the screen in physical pixels (what
    // lies over a window too: its menus and dialogs).
    bool Screenshot(const std::filesystem::path& file);
    bool Screenshot(const std::filesystem::path& file, const ScreenWindow& window);
    bool Screenshot(const std::filesystem::path& file, int x, int y, int width, int height);

  private:
    [[nodiscard]] CommandResult Run(std::vector<std::string> argv) const;
    [[nodiscard]] std::optional<ScreenWindow> FindWindow(std::string_view title) const;
    [[nodiscard]] std::optional<ScreenWindow> Geometry(const std::string& id) const;

    int scale_;
    SkinLayout skin_;
    std::string display_;
    std::string failure_;
    std::unique_ptr<ChildProcess> server_;
    ScreenWindow phone_;
};

}  // namespace ringwell::testing
