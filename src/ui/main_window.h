// The skinned main window: the display of registration and lines, the dial field, the line, call and
// feature keys, the dial pad and the two level sliders, laid out from the skin and drawn as vector shapes
// so that it stays sharp at any screen density.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/skin/level_slider.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_layout.h"
#include "ui/ui_view.h"
#include "ui/window_paint_pace.h"

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace ringwell {

class CUiManager;
class DiagnosticsWindow;
class TrayIcon;

// The display: registration, the current line's state, the other party, codec, call time and meters.
class DisplayPanel : public QWidget {
  public:
    DisplayPanel(CUiManager& manager, const SkinLayout& skin, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CUiManager& manager_;
    const SkinLayout& skin_;
};

// A level slider of the skin over the display, shown by its button and hidden by a tap on its hit mask.
class LevelSliderWidget : public QWidget, public ISkinElementOwner {
  public:
    LevelSliderWidget(CUiManager& manager, const SkinLayout& skin, std::uint32_t identifier, QWidget* parent);
    [[nodiscard]] CSkinSlider& Slider() { return slider_; }
    void Popup();

    void InvalidateElement(const SkinRect& area) override;
    void OnElementChanged(std::uint32_t identifier, std::uint32_t value) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    [[nodiscard]] SkinPoint ToSkin(const QPointF& p) const;

    CUiManager& manager_;
    const SkinLayout& skin_;
    CSkinSlider slider_;
    SkinRect hitMask_;
};

class MainWindow : public QWidget, public IUiView {
  public:
    MainWindow(CUiManager& manager, std::string_view skinIni);
    ~MainWindow() override;

    void Refresh() override;
    [[nodiscard]] bool IsShown() const override { return isVisible(); }
    [[nodiscard]] bool IsMinimized() const override { return isMinimized(); }
    // Hidden, the window comes back from the tray's icon; on a desktop without a tray it is minimised.
    void SetHidden(bool hidden) override;
    void BringToFront() override;
    void Minimize() override;
    void OpenSettingsDialog() override;
    void ShowDiagnosticsText() override;
    void SetButtonPressed(std::uint32_t number, bool pressed) override;
    // Sets the microphone's or the speaker's level slider by its identifier, telling the UI manager as a
    // drag would; any other identifier is ignored.
    void SetLevel(std::uint32_t identifier, std::uint32_t level);
    bool OfferKey(std::uint32_t virtualKey, bool down) override;
    void PressCallKey() override { OnEnter(); }
    void ShowDialText(std::string_view text) override;

    // For tests and the screenshots: the widgets a user reaches.
    [[nodiscard]] QLineEdit* DialField() const { return dialField_; }
    [[nodiscard]] SkinButton* Button(std::string_view element) const;
    // The skinned button of that number, 0 to 45; null for a number that names none.
    [[nodiscard]] SkinButton* NumberedButton(std::uint32_t number) const;
    [[nodiscard]] LevelSliderWidget* SpeakerSlider() const { return speaker_; }
    [[nodiscard]] LevelSliderWidget* MicrophoneSlider() const { return microphone_; }
    [[nodiscard]] QMenu* Menu() const { return menu_; }
    [[nodiscard]] DiagnosticsWindow* Diagnostics() const { return diagnostics_.get(); }
    [[nodiscard]] TrayIcon* Tray() const { return tray_.get(); }
    // Set while the window lacks the focus and the settings grey it: a greyed picture of the window then
    // lies over it, taken again at each repaint.
    [[nodiscard]] bool IsGreyed() const { return greyed_; }
    [[nodiscard]] QLabel* GreyedPicture() const { return veil_; }
    void ToggleDiagnostics();
    // The menu's Exit and the close box: the exit tip, unless the user declined it, then the phone closes.
    void Exit();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The user minimised the window: the minimise tip, unless declined; where the settings say so,
    // minimising hides the window instead.
    void changeEvent(QEvent* event) override;
    // The status strip: registration and the latest status message.
    void paintEvent(QPaintEvent* event) override;
    // The status strip's tip: the registration of each account, one to a line.
    bool event(QEvent* event) override;

  private:
    SkinButton* AddButton(std::string_view element, std::string_view colour, std::string_view labelKey,
                          std::string_view label, std::string_view tipKey, std::string_view tip);
    void OnEnter();
    void OnEscape();
    void OnDialPadKey(char key);
    void OnRedial();
    void UpdateButtons();
    void ShowRedialMenu();
    // Runs a dialog of the menu; a SIP URL that it gives back is dialled.
    void OpenFromMenu(const std::function<std::optional<std::string>()>& open);
    void ShowMinimizeTip();
    // The display draws again, at once or when the pace of the settings lets it.
    void Repaint();
    // Greys the window, or takes the grey away, as its focus and the settings say.
    void ApplyGreying();
    void TakeGreyedPicture();
    void ApplyBackground();

    CUiManager& manager_;
    SkinLayout skin_;
    DisplayPanel* display_ = nullptr;
    QLineEdit* dialField_ = nullptr;
    std::vector<std::pair<std::string, SkinButton*>> buttons_;
    LevelSliderWidget* speaker_ = nullptr;
    LevelSliderWidget* microphone_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* callClock_ = nullptr;
    // Lets the caret stand still a while after the user's last touch, so that an idle window draws nothing.
    QObject* caretRest_ = nullptr;
    // Takes the push-to-talk key wherever the focus is in the window.
    QObject* talkKeys_ = nullptr;
    // Turns the letters typed into the dial field into digits while the window is in that mode.
    QObject* letterKeys_ = nullptr;
    std::unique_ptr<DiagnosticsWindow> diagnostics_;
    std::unique_ptr<TrayIcon> tray_;
    bool refreshQueued_ = false;
    WindowPaintPace pace_;
    bool repaintQueued_ = false;
    bool greyed_ = false;
    QLabel* veil_ = nullptr;
    // Set while the phone itself minimises the window, at start or for the user's answer: no tip then.
    bool quietMinimize_ = false;
};

}  // namespace ringwell
