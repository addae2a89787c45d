// The diagnostics window: the diagnostics text in a scrolled view, with its updates switch, clearing and
// hiding.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace ringwell {

class DiagnosticsText;

class DiagnosticsWindow : public QWidget {
  public:
    explicit DiagnosticsWindow(DiagnosticsText& text);

    // Puts the whole text in the view and scrolls to its end, when the window shows.
    void ShowText();
    void ToggleUpdates();
    void ClearText();
    [[nodiscard]] QPlainTextEdit* View() const { return view_; }
    [[nodiscard]] QPushButton* UpdatesButton() const { return updates_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SetUpdatesLabel();

    DiagnosticsText& text_;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* updates_ = nullptr;
};

}  // namespace ringwell
