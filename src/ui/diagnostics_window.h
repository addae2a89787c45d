// The diagnostics window: the diagnostics text in a scrolled view, with its updates switch, clearing and
// hiding.
#pragma once

#include <QWidget>
#include <functional>

class QCloseEvent;
class QPlainTextEdit;
class QPushButton;

namespace ringwell {

class DiagnosticsText;

// What the window asks of the one that owns it.
struct DiagnosticsWindowActions {
    // Hides the window or shows it: its Hide button, F9, Escape and its close box hide it this way, so that
    // the main window takes the focus back.
    std::function<void()> toggle;
    // F8: the settings dialog, at once.
    std::function<void()> openSettings;
};

class DiagnosticsWindow : public QWidget {
  public:
    DiagnosticsWindow(DiagnosticsText& text, DiagnosticsWindowActions actions);

    // Shows the window over the others with the focus in its text, scrolled to the end.
    void ShowOnTop();
    // Puts the whole text in the view and scrolls to its end, when the window shows.
    void ShowText();
    void ToggleUpdates();
    void ClearText();
    [[nodiscard]] QPlainTextEdit* View() const { return view_; }
    [[nodiscard]] QPushButton* UpdatesButton() const { return updates_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void SetUpdatesLabel();

    DiagnosticsText& text_;
    DiagnosticsWindowActions actions_;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* updates_ = nullptr;
};

}  // namespace ringwell
