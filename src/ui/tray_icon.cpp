#include "ui/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "settings/ui_messages.h"
#include "ui/caller_id_text.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/program_icon.h"
#include "ui/ui_manager.h"

namespace ringwell {
namespace {

// The user-interface messages of the two registration states, for a status strip that has no text yet
// and tells the registration by its colour alone.
constexpr std::uint32_t kMessageRegistered = 18;
constexpr std::uint32_t kMessageNotRegistered = 19;

// A text from the network stays on its own line of the tip.
QString OneLine(const std::string& text) {
    QString line = FromUtf8(text);
    return line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

QString TrayToolTip(const CUiManager& manager) {
    QString tip = DialogText("main_window:Title", "Ringwell");
    const std::string& status = manager.StatusStrip().GetStatusText();
    tip += QLatin1Char('\n');
    tip += OneLine(status.empty() ? GetUiMessage(manager.StatusStrip().IsRegistered() ? kMessageRegistered
                                                                                      : kMessageNotRegistered)
                                        .str()
                                  : status);
    const LineId ringing = manager.Lines().FlashedIncomingLine();
    if (const CUiLineRecord* record = manager.Lines().FindLine(ringing)) {
        tip += QLatin1Char('\n');
        tip += OneLine(manager.Lines().LineStateText(*record));
        const std::string party = CallerIdText(*record, manager.Lines().DisplaysAfterAt());
        if (!party.empty()) tip += QStringLiteral(": ") + OneLine(party);
    }
    return tip;
}

TrayIcon::TrayIcon(CUiManager& manager, QMenu& windowMenu, std::function<void()> show,
                   std::function<bool()> hasTray, QObject* parent)
    : QObject(parent),
      manager_(manager),
      show_(std::move(show)),
      hasTray_(std::move(hasTray)),
      menu_(std::make_unique<QMenu>()) {
    QAction* showEntry = menu_->addAction(DialogText("main_menu:Show", "Show"), this, [this] { Activate(); });
    menu_->setDefaultAction(showEntry);
    menu_->addSeparator();
    // The window's own entries, so that they are greyed alike and do the same.
    menu_->addActions(windowMenu.actions());
    // What the window's menu brings up to date as it opens, the tray's menu needs as much.
    connect(menu_.get(), &QMenu::aboutToShow, &windowMenu, [&windowMenu] { emit windowMenu.aboutToShow(); });

    icon_ = std::make_unique<QSystemTrayIcon>(ProgramIcon());
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) Activate();
    });
    Update();
    // Shown also while the desktop has no tray: the toolkit puts the icon in one that comes later.
    icon_->show();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::IsAvailable() const {
    return hasTray_ ? hasTray_() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Update() {
    const QString tip = TrayToolTip(manager_);
    if (icon_->toolTip() != tip) icon_->setToolTip(tip);
    const bool ringing = !manager_.Lines().FlashedIncomingLine().IsNone();
    if (ringing != ringing_) {
        ringing_ = ringing;
        icon_->setIcon(ProgramIcon(ringing ? ProgramIconLook::Ringing : ProgramIconLook::Idle));
    }
}

QString TrayIcon::ToolTip() const { return icon_->toolTip(); }

void TrayIcon::Activate() {
    if (show_) show_();
}

}  // namespace ringwell
