// The phone's icon in the desktop's tray, while it runs with a window: its tip tells the registration as
// the status strip does and names a ringing call, a click brings the window forward, and its menu is the
// window's own menu with "Show" first. Without a tray on the desktop there is no icon to bring a hidden
// window back, and the window is minimised in place of hiding.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace ringwell {

class CUiManager;

class TrayIcon : public QObject {
  public:
    // `windowMenu` is the main window's menu, whose entries the tray's menu shares; `show` brings the window
    // forward; `hasTray` answers whether the desktop has a tray now (null: the toolkit's answer).
    TrayIcon(CUiManager& manager, QMenu& windowMenu, std::function<void()> show,
             std::function<bool()> hasTray, QObject* parent);
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Whether the desktop has a tray to show the icon in, and so to bring a hidden window back from.
    [[nodiscard]] bool IsAvailable() const;
    // The tip and the icon follow what the phone shows now.
    void Update();

    // For tests and the screenshots.
    [[nodiscard]] QMenu* Menu() const { return menu_.get(); }
    [[nodiscard]] QString ToolTip() const;
    [[nodiscard]] bool ShowsRinging() const { return ringing_; }
    // What a click on the icon does.
    void Activate();

  private:
    CUiManager& manager_;
    std::function<void()> show_;
    std::function<bool()> hasTray_;
    // The tray's icon does not own its menu, and goes before it.
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool ringing_ = false;
};

// The tray icon's tip: the program, the registration as the status strip tells it, and the call that
// rings, with the party that calls.
[[nodiscard]] QString TrayToolTip(const CUiManager& manager);

}  // namespace ringwell
