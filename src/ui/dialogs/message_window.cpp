#include "ui/dialogs/message_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "settings/settings_sources.h"
#include "ui/dialogs/plain_message_box.h"

namespace ringwell {
namespace {

constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 80;
constexpr std::uint32_t kDefaultTextColour = 0x000000;

// The window's buttons, in the order in which they are offered a press. The message area has no picture
// of its own: its text is the window's.
struct MessageWindowButton {
    MessageWindowCommand command;
    std::string_view element;
    const char* picture;
};

constexpr std::array<MessageWindowButton, 4> kButtons = {{
    {MessageWindowCommand::Question, "message_window_question", "?"},
    {MessageWindowCommand::Minimize, "message_window_minimize", "\u2013"},
    {MessageWindowCommand::Close, "message_window_close", "\u00D7"},
    {MessageWindowCommand::MessageArea, "message_window_message_area", ""},
}};

QRect ToQRect(const SettingRect& r) { return {r.x, r.y, r.width, r.height}; }

// A colour of the settings holds red in its lowest byte.
QColor FromSettingColor(std::uint32_t color) {
    return {static_cast<int>(color & 0xFFU), static_cast<int>((color >> 8) & 0xFFU),
            static_cast<int>((color >> 16) & 0xFFU)};
}

// The message's drawing flags as the painter knows them: the horizontal and vertical alignment and the
// word wrap; prefix processing has no meaning here.
int AlignmentFlags(std::uint32_t style) {
    int flags = 0;
    if ((style & 0x1U) != 0)
        flags |= Qt::AlignHCenter;
    else if ((style & 0x2U) != 0)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if ((style & 0x4U) != 0)
        flags |= Qt::AlignVCenter;
    else if ((style & 0x8U) != 0)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if ((style & 0x10U) != 0) flags |= Qt::TextWordWrap;
    return flags;
}

}  // namespace

CMessageWindow::CMessageWindow(CSettingsStore& store, std::string_view skinIni,
                               MessageWindowServices services)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      store_(store),
      services_(std::move(services)),
      schedule_(store, *this) {
    skin_.Load(skinIni);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName("MESSAGEWINDOWTavRingwellWndProcClass");
    schedule_.SetCheckInterval(store.GetSettingInt("message_window_settings:CheckForMessagesEveryInSeconds",
                                                   kDefaultMessageCheckSeconds));
    textColour_ =
        FromSettingColor(GetSettingColor(store_, "message_window_message_area", kDefaultTextColour));
    font_ = CreateSkinFont(store_, "message_window_message_area");
    PlaceOnScreen();
    AddButtons();
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(kStepMs);
}

void CMessageWindow::PlaceOnScreen() {
    QRect rect = ToQRect(GetSettingRect(store_, "message_window"));
    if (rect.width() <= 0) rect.setWidth(kDefaultWidth);
    if (rect.height() <= 0) rect.setHeight(kDefaultHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    // The edges just past the desktop: a window that ends there still fits.
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    const bool atOrigin = rect.x() == 0 && rect.y() == 0;
    if (atOrigin || rect.x() + rect.width() >= right) rect.moveLeft(right - rect.width());
    if (atOrigin || rect.y() + rect.height() >= bottom) rect.moveTop(bottom - rect.height());
    setGeometry(rect);
    messageArea_ = ToQRect(GetSettingRect(store_, "message_window_message_area"));
    if (messageArea_.width() <= 0 || messageArea_.height() <= 0)
        messageArea_ = QRect(0, 0, rect.width(), rect.height());
}

void CMessageWindow::AddButtons() {
    // The last made lies on top, so the buttons are made from the last to the first: the first offered a
    // press is the one that takes it.
    for (std::size_t i = kButtons.size(); i-- > 0;) {
        const MessageWindowButton& entry = kButtons[i];
        const std::string element(entry.element);
        auto* button =
            new SkinButton(skin_, "key", QString::fromUtf8(entry.picture),
                           QString::fromUtf8(store_.GetSetting(element + ":ToolTip", "").c_str()), this);
        const bool hasPicture = *entry.picture != '\0';
        button->SetPaintedStates(hasPicture && store_.GetSettingBool(element + ":PaintNormalState", true),
                                 hasPicture && store_.GetSettingBool(element + ":PaintPressedState", true));
        button->setGeometry(entry.command == MessageWindowCommand::MessageArea
                                ? messageArea_
                                : ToQRect(GetSettingRect(store_, entry.element)));
        const MessageWindowCommand command = entry.command;
        connect(button, &QAbstractButton::clicked, this, [this, command] {
            if (services_.isStopping && services_.isStopping()) return;
            schedule_.OnCommand(command);
            update();
        });
        buttons_[i] = button;
    }
}

SkinButton* CMessageWindow::Button(MessageWindowCommand command) const {
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (kButtons[i].command == command) return buttons_[i];
    }
    return nullptr;
}

QRect CMessageWindow::MessageArea(const MessageRecord& message) const {
    return {messageArea_.x() + message.offsetX, messageArea_.y() + message.offsetY,
            messageArea_.width() + message.offsetWidth, messageArea_.height() + message.offsetHeight};
}

void CMessageWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Rgb(skin_.Colour("panel")));
    painter.setPen(Rgb(skin_.Colour("panel_border")));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const MessageRecord* message = schedule_.Current();
    if (!message) return;
    painter.setPen(textColour_);
    painter.setFont(font_);
    painter.drawText(MessageArea(*message), AlignmentFlags(message->drawStyle),
                     QString::fromUtf8(message->text.c_str()));
}

void CMessageWindow::CheckForMessages() {
    if (services_.checkForMessages) services_.checkForMessages();
}

void CMessageWindow::ShowMessage(const MessageRecord&) {
    show();
    raise();
    update();
}

void CMessageWindow::HideMessage() { hide(); }

bool CMessageWindow::IsDialogShowing() const {
    return services_.isDialogShowing && services_.isDialogShowing();
}

void CMessageWindow::SetDialogShowing(bool showing) {
    if (services_.setDialogShowing) services_.setDialogShowing(showing);
}

bool CMessageWindow::AskShowAgain(const CVsString& title, const CVsString& text) {
    return RunPlainMessageBox(this, QMessageBox::Question, QString::fromUtf8(title.c_str()),
                              QString::fromUtf8(text.c_str()),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CMessageWindow::OpenLink(const CVsString& link) {
    if (services_.openLink) services_.openLink(link);
}

}  // namespace ringwell
