#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <chrono>
#include <utility>

#include "components/call_state.h"
#include "core/diagnostics/vs_trace.h"
#include "platform/launch_at_login.h"
#include "settings/settings_accessors.h"
#include "settings/ui_messages.h"
#include "ui/caller_id_text.h"
#include "ui/diagnostics_window.h"
#include "ui/dial_address.h"
#include "ui/dialogs/address_book_dialog.h"
#include "ui/dialogs/call_history_dialog.h"
#include "ui/dialogs/contact_csv_dialog.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/exit_tip_dialog.h"
#include "ui/dialogs/minimize_tip_dialog.h"
#include "ui/dialogs/proxy_sheet.h"
#include "ui/program_icon.h"
#include "ui/skin/greyed_image.h"
#include "ui/skin/level_slider_layout.h"
#include "ui/tray_icon.h"
#include "ui/ui_manager.h"
#include "ui/virtual_key.h"

namespace ringwell {
namespace {

// The user-interface message that labels the provider's balance.
constexpr std::uint32_t kMessageBalance = 44;
// The settings-change step that the exit tip's choices call for.
constexpr std::uint32_t kSettingsChangedByTip = 3;

// Toggles the letters-to-digits mode of the dial field.
constexpr Qt::Key kLettersToDigitsKey = Qt::Key_F7;

// The numbers by which the rest of the phone names the skinned buttons. The level sliders' buttons have
// 44 and 45, the numbers that the sliders' owner knows them by; a number missing here names no button.
constexpr std::pair<std::uint32_t, std::string_view> kButtonNumbers[] = {
    {0, "line_button_1"},     {1, "line_button_2"},       {2, "call_button"},
    {3, "hangup_button"},     {4, "transfer_button"},     {5, "attended_transfer_button"},
    {6, "conference_button"}, {7, "redial_button"},       {8, "mute_button"},
    {9, "dnd_button"},        {10, "auto_answer_button"}, {11, "auto_conference_button"},
    {12, "refuse_button"},    {13, "forward_button"},     {14, "dial_pad_1"},
    {15, "dial_pad_2"},       {16, "dial_pad_3"},         {17, "dial_pad_4"},
    {18, "dial_pad_5"},       {19, "dial_pad_6"},         {20, "dial_pad_7"},
    {21, "dial_pad_8"},       {22, "dial_pad_9"},         {23, "dial_pad_*"},
    {24, "dial_pad_0"},       {25, "dial_pad_#"},         {26, "menu_button"},
    {27, "hide_button"},      {44, "speaker_button"},     {45, "microphone_button"},
};

constexpr std::string_view kDialPadElement = "dial_pad_";

// The key bound to a skinned button, which a key from outside the window reaches it by: Return calls,
// Escape hangs up, and each key of the dial pad has its own character's key.
std::optional<Qt::Key> KeyBoundTo(std::string_view element) {
    if (element == "call_button") return Qt::Key_Return;
    if (element == "hangup_button") return Qt::Key_Escape;
    if (element.size() != kDialPadElement.size() + 1 || !element.starts_with(kDialPadElement))
        return std::nullopt;
    const char key = element.back();
    if (key == '*') return Qt::Key_Asterisk;
    if (key == '#') return Qt::Key_NumberSign;
    // The digits' keys have the digits' codes.
    return static_cast<Qt::Key>(key);
}

// What typed text puts into the dial field: in the letters-to-digits mode, its letters as the digits of
// their dial pad keys.
QString DialFieldText(const CUiManager& manager, const QString& typed) {
    if (!manager.Controls().GetToggle(UiToggle::LettersToDigits)) return typed;
    QString text = typed;
    for (QChar& c : text) {
        if (c.unicode() >= 0x80) continue;
        if (const std::optional<char> digit = KeypadDigitOfLetter(static_cast<char>(c.unicode())))
            c = QLatin1Char(*digit);
    }
    return text;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text from the network is drawn as it is, on one line, cut to the room it has.
void DrawPlainLine(QPainter& painter, const QRect& area, const QString& text, Qt::Alignment align) {
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(area, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine),
                     painter.fontMetrics().elidedText(line, Qt::ElideRight, area.width()));
}

// The caret of a text field blinks while the user types and for a few seconds after, as elsewhere on the
// desktop, and then stands still: a phone that waits for a call draws nothing at all.
class CaretRest : public QObject {
  public:
    static constexpr int kRestAfterMs = 10000;

    explicit CaretRest(QObject* parent)
        : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
        timer_.setSingleShot(true);
        timer_.setInterval(kRestAfterMs);
        connect(&timer_, &QTimer::timeout, this,
                [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
        QCoreApplication::instance()->installEventFilter(this);
        timer_.start();
    }
    ~CaretRest() override { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }
    CaretRest(const CaretRest&) = delete;
    CaretRest& operator=(const CaretRest&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::FocusIn:
            case QEvent::InputMethod:
                if (QGuiApplication::styleHints()->cursorFlashTime() != flashTime_)
                    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
                timer_.start();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    int flashTime_;
    QTimer timer_;
};

// Push-to-talk: the talk key belongs to the window wherever the focus is in it, so it neither types nor
// moves a slider. Only the first press and the release count, not the presses of the key's auto-repeat.
class TalkKeyFilter : public QObject {
  public:
    TalkKeyFilter(CUiManager& manager, QWidget& window)
        : QObject(&window), manager_(manager), window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowDeactivate && watched == &window_) {
            // A key let go over another window is never reported here: the microphone closes now.
            manager_.Controls().SetTalkKeyHeld(false);
        } else if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && IsTalkKey(watched, *event)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) manager_.Controls().SetTalkKeyHeld(type == QEvent::KeyPress);
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    [[nodiscard]] bool IsTalkKey(QObject* watched, const QEvent& event) const {
        const std::optional<std::uint32_t> code = manager_.Controls().GetTalkKey();
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!code || widget == nullptr || widget->window() != &window_) return false;
        return KeyOfVirtualKey(*code) == static_cast<Qt::Key>(static_cast<const QKeyEvent&>(event).key());
    }

    CUiManager& manager_;
    QWidget& window_;
};

// In the letters-to-digits mode a letter typed into the dial field goes in as its dial pad digit.
class LetterKeyFilter : public QObject {
  public:
    LetterKeyFilter(const CUiManager& manager, QLineEdit& field)
        : QObject(&field), manager_(manager), field_(field) {
        field.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &field_ && event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<const QKeyEvent*>(event)->text();
            const QString text = DialFieldText(manager_, typed);
            if (text != typed) {
                field_.insert(text);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const CUiManager& manager_;
    QLineEdit& field_;
};

}  // namespace

// --- DisplayPanel ---

DisplayPanel::DisplayPanel(CUiManager& manager, const SkinLayout& skin, QWidget* parent)
    : QWidget(parent), manager_(manager), skin_(skin) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(DialogText("main_window:Display", "Call display"));
}

void DisplayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Rgb(skin_.Colour("panel_border")), 1));
    painter.setBrush(Rgb(skin_.Colour("panel")));
    painter.drawRoundedRect(box, 10, 10);

    const LineId line = manager_.Lines().GetCurrentLine();
    const CUiLineRecord* record = manager_.Lines().FindLine(line);
    const int w = width();
    QFont font = painter.font();

    // The line and its state.
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(Rgb(skin_.Colour("text_dim")));
    const bool conference = manager_.Lines().IsConferenceMode();
    const QString lineLabel =
        conference ? DialogText("main_window:ConferenceLine", "Conference")
                   : DialogText("main_window:Line", "Line %1").arg(line.IsNone() ? 0 : line.value());
    const std::string state = record ? manager_.Lines().LineStateText(*record)
                                     : manager_.Lines().LineStateText(CUiLineRecord(line));
    DrawPlainLine(painter, QRect(12, 6, w - 24, 16),
                  state.empty() ? lineLabel : lineLabel + QStringLiteral("  ·  ") + FromUtf8(state),
                  Qt::AlignLeft);

    // The other party, large.
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Rgb(skin_.Colour("text")));
    const auto partyOf = [this](const CUiLineRecord& r) {
        return FromUtf8(CallerIdText(r, manager_.Lines().DisplaysAfterAt()));
    };
    DrawPlainLine(painter, QRect(12, 24, w - 24, 26), record ? partyOf(*record) : QString(), Qt::AlignLeft);
    // Below: the address of a party that sent a name, or in a conference the party of the other line.
    QString below;
    if (conference) {
        const CUiLineRecord* other = manager_.Lines().FindLine(line == LineId(1) ? LineId(2) : LineId(1));
        if (other && !partyOf(*other).isEmpty())
            below = DialogText("main_window:ConferenceWith", "and %1").arg(partyOf(*other));
    } else if (record && !record->remoteName.empty() && !record->remoteUri.empty()) {
        below = FromUtf8(ShownAddress(record->remoteUri));
    }
    if (!below.isEmpty()) {
        font.setPixelSize(10);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(Rgb(skin_.Colour("text_dim")));
        DrawPlainLine(painter, QRect(12, 48, w - 24, 14), below, Qt::AlignLeft);
    }

    // Codec and call time.
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Rgb(skin_.Colour("text_dim")));
    const std::string callTime = record ? manager_.Lines().CallTimeText(*record) : std::string();
    if (record) {
        DrawPlainLine(painter, QRect(40, 64, w / 2 - 40, 16), FromUtf8(record->codec), Qt::AlignLeft);
        painter.setPen(Rgb(skin_.Colour("text")));
        DrawPlainLine(painter, QRect(w / 2, 64, w / 2 - 40, 16), FromUtf8(callTime), Qt::AlignRight);
    }
    // The provider's balance, when it sent one, in the codec's place while there is no call; the last
    // call's length stays beside it.
    if (const std::string& balance = manager_.Provider().GetBalanceText();
        !balance.empty() && (!record || record->codec.empty())) {
        painter.setPen(Rgb(skin_.Colour("text_dim")));
        DrawPlainLine(painter, QRect(40, 64, callTime.empty() ? w - 80 : w / 2 - 40, 16),
                      FromUtf8(GetUiMessage(kMessageBalance).str() + " " + balance), Qt::AlignLeft);
    }

    // The meters: speaker and microphone, as two thin bars between the slider keys.
    const int left = 40;
    const int right = w - 40;
    const auto bar = [&](int y, std::uint32_t level) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Rgb(skin_.Colour("key")));
        painter.drawRoundedRect(QRectF(left, y, right - left, 4), 2, 2);
        const double share = std::min(1.0, static_cast<double>(level) / 100.0);
        painter.setBrush(Rgb(skin_.Colour("meter")));
        painter.drawRoundedRect(QRectF(left, y, (right - left) * share, 4), 2, 2);
    };
    bar(height() - 18, manager_.Controls().GetSpeakerMeter());
    bar(height() - 10, manager_.Controls().GetMicrophoneMeter());
}

// --- LevelSliderWidget ---

LevelSliderWidget::LevelSliderWidget(CUiManager& manager, const SkinLayout& skin, std::uint32_t identifier,
                                     QWidget* parent)
    : QWidget(parent), manager_(manager), skin_(skin), slider_(*this, identifier) {
    const bool speaker = identifier == CSkinSlider::kSpeakerId;
    // The widget is the track; the slider works in the track's own coordinates.
    const LevelSliderLayout layout = ReadLevelSliderLayout(skin, identifier);
    setGeometry(ToQRect(layout.track));
    hitMask_ = layout.hitMask;
    SkinHitMask hits;
    if (!hitMask_.IsEmpty())
        hits = [mask = hitMask_](std::int32_t x, std::int32_t y) { return mask.Contains({x, y}); };
    slider_.Create(layout.bounds, layout.knob, {0, 0, layout.track.width, layout.track.height},
                   std::move(hits), 1, 200);
    if (speaker) {
        slider_.SetUpKey(Qt::Key_Up, CSkinSlider::KeyKind::KeyDown);
        slider_.SetDownKey(Qt::Key_Down, CSkinSlider::KeyKind::KeyDown);
    } else {
        slider_.SetUpKey(Qt::Key_Right, CSkinSlider::KeyKind::KeyDown);
        slider_.SetDownKey(Qt::Key_Left, CSkinSlider::KeyKind::KeyDown);
    }
    const QString name = speaker ? DialogText("main_window:SpeakerLevel", "Speaker volume")
                                 : DialogText("main_window:MicrophoneLevel", "Microphone volume");
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::StrongFocus);
    slider_.SetValue(speaker ? manager.Controls().GetSpeakerLevel() : manager.Controls().GetMicrophoneLevel(),
                     true);
    slider_.SetVisible(false);
    hide();
}

void LevelSliderWidget::Popup() {
    slider_.SetVisible(true);
    show();
    raise();
    setFocus();
}

void LevelSliderWidget::InvalidateElement(const SkinRect&) {
    if (!slider_.IsVisible()) {
        hide();
        if (parentWidget()) parentWidget()->setFocus();
    }
    update();
}

void LevelSliderWidget::OnElementChanged(std::uint32_t identifier, std::uint32_t value) {
    if (identifier == CSkinSlider::kSpeakerId)
        manager_.Controls().SetSpeakerLevel(value);
    else
        manager_.Controls().SetMicrophoneLevel(value);
}

SkinPoint LevelSliderWidget::ToSkin(const QPointF& p) const {
    return {static_cast<std::int32_t>(p.x()), static_cast<std::int32_t>(p.y())};
}

void LevelSliderWidget::mousePressEvent(QMouseEvent* event) {
    slider_.OnButtonDown(ToSkin(event->position()));
}
void LevelSliderWidget::mouseMoveEvent(QMouseEvent* event) { slider_.OnMouseMove(ToSkin(event->position())); }
void LevelSliderWidget::mouseReleaseEvent(QMouseEvent* event) {
    slider_.OnButtonUp(ToSkin(event->position()));
}

void LevelSliderWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        slider_.SetVisible(false);
        return;
    }
    slider_.OnKeyDown(static_cast<std::uint32_t>(event->key()));
}

void LevelSliderWidget::paintEvent(QPaintEvent*) {
    if (!slider_.IsVisible()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Rgb(skin_.Colour("panel_border")), 1));
    painter.setBrush(Rgb(skin_.Colour("panel")));
    painter.drawRoundedRect(all, 8, 8);
    // The hit mask carries a small cross: a tap there closes the slider.
    if (!hitMask_.IsEmpty()) {
        painter.setPen(QPen(Rgb(skin_.Colour("text_dim")), 1.4));
        const QPointF c = QRectF(ToQRect(hitMask_)).center();
        painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        painter.drawLine(c + QPointF(3, -3), c + QPointF(-3, 3));
    }
    // The groove along the bounds, filled below the knob.
    const SkinRect& b = slider_.Bounds();
    const SkinRect& k = slider_.Knob();
    const double cx = b.x + b.width / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Rgb(skin_.Colour("key")));
    painter.drawRoundedRect(QRectF(cx - 2, b.y, 4, b.height), 2, 2);
    painter.setBrush(Rgb(skin_.Colour("accent")));
    painter.drawRoundedRect(QRectF(cx - 2, k.y + k.height / 2.0, 4, b.y + b.height - k.y - k.height / 2.0), 2,
                            2);
    painter.drawRoundedRect(QRectF(k.x + 4, k.y, k.width - 8, k.height), 3, 3);
}

// --- MainWindow ---

MainWindow::MainWindow(CUiManager& manager, std::string_view skinIni)
    : manager_(manager), pace_(manager.GetPaintSettings()) {
    skin_.Load(skinIni);
    setWindowTitle(DialogText("main_window:Title", "Ringwell"));
    setWindowIcon(ProgramIcon());
    setFixedSize(skin_.Width(), skin_.Height());
    ApplyBackground();
    setAutoFillBackground(true);

    display_ = new DisplayPanel(manager_, skin_, this);
    display_->setGeometry(ToQRect(skin_.Rect("display_area")));

    dialField_ = new QLineEdit(this);
    dialField_->setGeometry(ToQRect(skin_.Rect("dial_field")));
    dialField_->setAccessibleName(DialogText("main_window:DialField", "Number or address to call"));
    dialField_->setToolTip(dialField_->accessibleName());
    dialField_->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #%1; border-radius: 8px; padding: 0 8px;"
                       " background: #%2; color: #%3; font-size: 15px; }"
                       "QLineEdit:focus { border: 1px solid #%4; }")
            .arg(skin_.Colour("panel_border"), 6, 16, QLatin1Char('0'))
            .arg(skin_.Colour("panel"), 6, 16, QLatin1Char('0'))
            .arg(skin_.Colour("text"), 6, 16, QLatin1Char('0'))
            .arg(skin_.Colour("accent"), 6, 16, QLatin1Char('0')));
    // Enter in the field reaches the window's key handler, which dials or answers.

    for (std::uint32_t n = 1; n <= 2; ++n) {
        const std::string element = "line_button_" + std::to_string(n);
        SkinButton* button = AddButton(element, "key", "main_window:LineButton", "Line %1",
                                       "main_window:LineTip", "Choose line %1; the other line is held");
        button->setText(button->text().arg(n));
        button->setToolTip(button->toolTip().arg(n));
        button->setAccessibleName(button->toolTip());
        button->setCheckable(true);
        connect(button, &QAbstractButton::clicked, this, [this, n] {
            manager_.Lines().ChooseLine(LineId(n));
            Refresh();
        });
        if (n > manager_.Lines().GetLineCount()) button->hide();
    }
    connect(AddButton("call_button", "call", "main_window:Call", "Call", "main_window:CallTip",
                      "Call the number, or answer the ringing call (Enter)"),
            &QAbstractButton::clicked, this, [this] { OnEnter(); });
    connect(AddButton("hangup_button", "hangup", "main_window:HangUp", "Hang up", "main_window:HangUpTip",
                      "Hang up, or clear the field (Escape)"),
            &QAbstractButton::clicked, this, [this] { OnEscape(); });
    connect(AddButton("transfer_button", "key", "main_window:Transfer", "Transfer", "main_window:TransferTip",
                      "Transfer the call to the number in the field"),
            &QAbstractButton::clicked, this, [this] {
                if (manager_.Lines().TransferTo(dialField_->text().toStdString())) dialField_->clear();
            });
    connect(AddButton("attended_transfer_button", "key", "main_window:Connect", "Connect",
                      "main_window:ConnectTip", "Connect the two calls to each other"),
            &QAbstractButton::clicked, this, [this] { manager_.Lines().TransferToOtherLine(); });
    connect(AddButton("conference_button", "key", "main_window:Conference", "Confer",
                      "main_window:ConferenceTip", "Join both lines in a conference, or split it"),
            &QAbstractButton::clicked, this, [this] { manager_.Lines().ToggleConference(); });
    connect(AddButton("redial_button", "key", "main_window:Redial", "Redial", "main_window:RedialTip",
                      "Call the last number again; right-click for the list"),
            &QAbstractButton::clicked, this, [this] { OnRedial(); });
    Button("redial_button")->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Button("redial_button"), &QWidget::customContextMenuRequested, this,
            [this] { ShowRedialMenu(); });

    const struct {
        std::string_view element, labelKey, label, tipKey, tip;
        UiToggle toggle;
    } toggles[] = {
        {"mute_button", "main_window:Mute", "Mute", "main_window:MuteTip", "Mute the microphone",
         UiToggle::Mute},
        {"dnd_button", "main_window:DND", "DND", "main_window:DNDTip",
         "Do not disturb: refuse incoming calls", UiToggle::DoNotDisturb},
        {"auto_answer_button", "main_window:AutoAnswer", "Auto", "main_window:AutoAnswerTip",
         "Answer incoming calls automatically", UiToggle::AutoAnswer},
        {"auto_conference_button", "main_window:AutoConference", "Auto+", "main_window:AutoConferenceTip",
         "Join incoming calls to the conference automatically", UiToggle::AutoConference},
    };
    for (const auto& t : toggles) {
        SkinButton* button = AddButton(t.element, "key", t.labelKey, t.label, t.tipKey, t.tip);
        button->setCheckable(true);
        const UiToggle toggle = t.toggle;
        connect(button, &QAbstractButton::clicked, this,
                [this, toggle](bool on) { manager_.Controls().SetToggle(toggle, on); });
    }
    connect(AddButton("refuse_button", "key", "main_window:Refuse", "Refuse", "main_window:RefuseTip",
                      "Refuse the ringing call"),
            &QAbstractButton::clicked, this, [this] { manager_.Lines().RefuseRinging(); });
    connect(AddButton("forward_button", "key", "main_window:Forward", "Forward", "main_window:ForwardTip",
                      "Send the ringing call to voice mail or the forward address"),
            &QAbstractButton::clicked, this, [this] { manager_.Lines().ForwardRinging(); });

    // The dial pad: three columns, four rows.
    for (const char key : kDialPadKeys) {
        const QString label{QLatin1Char(key)};
        auto* button = new SkinButton(
            skin_, "key", label,
            DialogText("main_window:DialPadTip", "Key %1: dial, or send as a tone in a call").arg(label),
            this);
        button->setGeometry(ToQRect(DialPadKeyRect(skin_, key)));
        buttons_.emplace_back(std::string(kDialPadElement) + key, button);
        connect(button, &QAbstractButton::clicked, this, [this, key] { OnDialPadKey(key); });
    }

    speaker_ = new LevelSliderWidget(manager_, skin_, CSkinSlider::kSpeakerId, this);
    microphone_ = new LevelSliderWidget(manager_, skin_, CSkinSlider::kMicrophoneId, this);
    connect(AddButton("speaker_button", "key", "main_window:SpeakerButton", "Spk", "main_window:SpeakerTip",
                      "Speaker volume"),
            &QAbstractButton::clicked, this, [this] { speaker_->Popup(); });
    connect(AddButton("microphone_button", "key", "main_window:MicrophoneButton", "Mic",
                      "main_window:MicrophoneTip", "Microphone volume"),
            &QAbstractButton::clicked, this, [this] { microphone_->Popup(); });

    // The status strip's menu.
    menu_ = new QMenu(this);
    menu_->addAction(DialogText("main_menu:Address", "Address"), this,
                     [this] { OpenFromMenu([this] { return RunAddressBookDialog(this); }); });
    QMenu* calls = menu_->addMenu(DialogText("main_menu:Calls", "Calls"));
    calls->addAction(DialogText("main_menu:Incoming", "Incoming"), this, [this] {
        OpenFromMenu([this] { return RunCallHistoryDialog(this, CallList::Received); });
    });
    calls->addAction(DialogText("main_menu:Outgoing", "Outgoing"), this, [this] {
        OpenFromMenu([this] { return RunCallHistoryDialog(this, CallList::Dialed); });
    });
    // Missed calls are not kept apart from the received ones.
    calls->addAction(DialogText("main_menu:Missed", "Missed"))->setEnabled(false);
    QAction* import = menu_->addAction(DialogText("main_menu:Import", "Import"), this, [this] {
        OpenFromMenu([this] {
            // Contacts of a foreign list go through the first proxy.
            RunContactImport(this, 0);
            return std::optional<std::string>();
        });
    });
    menu_->addAction(DialogText("main_menu:Export", "Export"), this, [this] {
        OpenFromMenu([this] {
            RunContactExport(this);
            return std::optional<std::string>();
        });
    });
    // A setting can turn the import off; it is looked at each time the menu opens.
    connect(menu_, &QMenu::aboutToShow, import, [import] {
        const CSettingsStore* store = GetSettingsStore();
        import->setEnabled(store != nullptr && IsImportAllowed(*store));
    });
    menu_->addSeparator();
    menu_->addAction(DialogText("main_menu:Proxys", "Proxies…"), this,
                     [this] { manager_.Dialogs().OpenSettingsDialogOnRequest(); });
    QAction* diagnostics = menu_->addAction(DialogText("main_menu:Diagnostics", "Diagnostics"), this,
                                            [this] { ToggleDiagnostics(); });
    diagnostics->setEnabled(manager_.GetDiagnostics().IsAllowed());
    menu_->addSeparator();
    menu_->addAction(DialogText("main_menu:Exit", "Exit"), this, [this] { Exit(); });
    SkinButton* menuButton =
        AddButton("menu_button", "key", "main_window:Menu", "\u2630", "main_window:MenuTip", "Menu");
    connect(menuButton, &QAbstractButton::clicked, this,
            [this, menuButton] { menu_->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
    connect(AddButton("hide_button", "key", "main_window:Hide", "\u2013", "main_window:HideTip",
                      "Hide the window; its icon in the tray brings it back"),
            &QAbstractButton::clicked, this, [this] { manager_.OnHideButton(); });

    tray_ = std::make_unique<TrayIcon>(
        manager_, *menu_, [this] { manager_.BringWindowToFront(); }, manager_.GetHost().hasTray, this);

    diagnostics_ = std::make_unique<DiagnosticsWindow>(
        manager_.GetDiagnostics(),
        DiagnosticsWindowActions{.toggle = [this] { ToggleDiagnostics(); },
                                 .openSettings = [this] { manager_.Dialogs().ShowSettingsDialogNow(); }});

    // The call time moves once a second while a call is connected; otherwise nothing repaints.
    callClock_ = new QTimer(this);
    callClock_->setInterval(static_cast<int>(WindowPaintSettings::kCallClockMs));
    connect(callClock_, &QTimer::timeout, display_, [this] {
        if (greyed_)
            Repaint();
        else
            display_->update();
    });
    caretRest_ = new CaretRest(this);
    talkKeys_ = new TalkKeyFilter(manager_, *this);
    letterKeys_ = new LetterKeyFilter(manager_, *dialField_);
    veil_ = new QLabel(this);
    veil_->setObjectName(QStringLiteral("greyedPicture"));
    veil_->setAttribute(Qt::WA_TransparentForMouseEvents);
    veil_->hide();

    UpdateButtons();
    if (manager_.StartsMinimized())
        Minimize();
    else
        show();
    dialField_->setFocus();
}

MainWindow::~MainWindow() = default;

SkinButton* MainWindow::AddButton(std::string_view element, std::string_view colour,
                                  std::string_view labelKey, std::string_view label, std::string_view tipKey,
                                  std::string_view tip) {
    auto* button = new SkinButton(skin_, colour, DialogText(labelKey, label), DialogText(tipKey, tip), this);
    button->setGeometry(ToQRect(skin_.Rect(element)));
    buttons_.emplace_back(std::string(element), button);
    return button;
}

SkinButton* MainWindow::Button(std::string_view element) const {
    for (const auto& [name, button] : buttons_) {
        if (name == element) return button;
    }
    return nullptr;
}

SkinButton* MainWindow::NumberedButton(std::uint32_t number) const {
    for (const auto& [buttonNumber, element] : kButtonNumbers) {
        if (buttonNumber == number) return Button(element);
    }
    return nullptr;
}

void MainWindow::SetButtonPressed(std::uint32_t number, bool pressed) {
    if (number == CSkinSlider::kMicrophoneId || number == CSkinSlider::kSpeakerId) {
        LevelSliderWidget* slider = number == CSkinSlider::kMicrophoneId ? microphone_ : speaker_;
        if (pressed)
            slider->Popup();
        else
            slider->Slider().SetVisible(false);
        return;
    }
    SkinButton* button = NumberedButton(number);
    if (button && button->isEnabled()) button->setDown(pressed);
}

void MainWindow::SetLevel(std::uint32_t identifier, std::uint32_t level) {
    LevelSliderWidget* slider = identifier == CSkinSlider::kMicrophoneId ? microphone_
                                : identifier == CSkinSlider::kSpeakerId  ? speaker_
                                                                         : nullptr;
    if (slider) slider->Slider().SetValue(level, true);
}

bool MainWindow::OfferKey(std::uint32_t virtualKey, bool down) {
    const std::optional<Qt::Key> key = KeyOfVirtualKey(virtualKey);
    if (!key) return false;
    for (const auto& [number, element] : kButtonNumbers) {
        SkinButton* button = Button(element);
        if (!button || !button->isEnabled() || KeyBoundTo(element) != *key) continue;
        if (down) {
            button->setDown(true);
        } else if (button->isDown()) {
            button->setDown(false);
            button->click();
        }
        return true;
    }
    return false;
}

void MainWindow::ShowDialText(std::string_view text) {
    dialField_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainWindow::Refresh() {
    // Many reports in one pass give one repaint.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        UpdateButtons();
        ApplyBackground();
        Repaint();
        tray_->Update();
    });
}

void MainWindow::Repaint() {
    if (repaintQueued_) return;
    if (const std::uint64_t delay = pace_.DelayMs(manager_.Now(), greyed_); delay > 0) {
        repaintQueued_ = true;
        QTimer::singleShot(std::chrono::milliseconds(delay), this, [this] {
            repaintQueued_ = false;
            Repaint();
        });
        return;
    }
    pace_.Drawn(manager_.Now());
    if (greyed_)
        TakeGreyedPicture();
    else
        display_->update();
}

void MainWindow::ApplyGreying() {
    const bool greyed = manager_.GetPaintSettings().Greys(isActiveWindow());
    if (greyed == greyed_) return;
    greyed_ = greyed;
    // A greyed window is not being looked at closely: its call time moves more rarely.
    callClock_->setInterval(
        static_cast<int>(greyed ? WindowPaintSettings::kGreyCallClockMs : WindowPaintSettings::kCallClockMs));
    if (greyed)
        TakeGreyedPicture();
    else
        veil_->hide();
}

void MainWindow::TakeGreyedPicture() {
    // The picture is of the window beneath, drawn now, without the picture before.
    veil_->hide();
    const QImage shot = grab().toImage();
    veil_->setPixmap(QPixmap::fromImage(GreyedImage(shot, manager_.GetPaintSettings().inactiveGreyness)));
    veil_->setGeometry(rect());
    veil_->show();
    veil_->raise();
}

void MainWindow::ApplyBackground() {
    const QColor colour =
        Rgb(skin_.Colour(manager_.IsAlternativeBackgroundShown() ? "background_alternative" : "background"));
    if (palette().color(QPalette::Window) == colour && testAttribute(Qt::WA_SetPalette)) return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
}

void MainWindow::UpdateButtons() {
    const LineId current = manager_.Lines().GetCurrentLine();
    bool connected = false;
    for (std::uint32_t n = 1; n <= 2; ++n) {
        SkinButton* button = Button("line_button_" + std::to_string(n));
        const CUiLineRecord* record = manager_.Lines().FindLine(LineId(n));
        button->setChecked(current == LineId(n));
        QString label = DialogText("main_window:LineButton", "Line %1").arg(n);
        // A dot marks a line in a call, two bars one on hold.
        if (record && (record->state == CallState::OnHold || record->state == CallState::PlacingOnHold))
            label += QStringLiteral(" \u2016");
        else if (record && !IsLineIdle(record->state) && record->state != CallState::Ended)
            label += QStringLiteral(" \u25CF");
        button->setText(label);
        if (record && IsLineStateIn15To18(record->state)) connected = true;
    }
    const bool ringing = !manager_.Lines().FlashedIncomingLine().IsNone();
    // The call key answers while a call rings, and says so.
    Button("call_button")
        ->setText(ringing ? DialogText("main_window:Answer", "Answer")
                          : DialogText("main_window:Call", "Call"));
    Button("refuse_button")->setEnabled(ringing && manager_.Lines().IsIgnoreAllowed());
    Button("forward_button")->setEnabled(ringing && manager_.Lines().IsSendToVoiceMailAllowed());
    Button("mute_button")->setChecked(manager_.Controls().GetToggle(UiToggle::Mute));
    Button("dnd_button")->setChecked(manager_.Controls().GetToggle(UiToggle::DoNotDisturb));
    Button("auto_answer_button")->setChecked(manager_.Controls().GetToggle(UiToggle::AutoAnswer));
    Button("auto_conference_button")->setChecked(manager_.Controls().GetToggle(UiToggle::AutoConference));
    Button("conference_button")->setCheckable(true);
    Button("conference_button")->setChecked(manager_.Lines().IsConferenceMode());
    Button("redial_button")->setEnabled(!manager_.Lines().GetLastDialed().Numbers().empty());
    dialField_->setPlaceholderText(
        manager_.Controls().GetToggle(UiToggle::LettersToDigits)
            ? DialogText("main_window:DialHintDigits", "Number; letters dial as digits")
            : DialogText("main_window:DialHint", "Number or address"));
    if (connected && !callClock_->isActive())
        callClock_->start();
    else if (!connected && callClock_->isActive())
        callClock_->stop();
    update();
}

void MainWindow::SetHidden(bool hidden) {
    // Nothing would be left on screen to bring the window back by.
    if (hidden && !tray_->IsAvailable()) {
        Minimize();
        return;
    }
    setVisible(!hidden);
}

void MainWindow::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    dialField_->setFocus();
}

void MainWindow::Minimize() {
    quietMinimize_ = true;
    showMinimized();
    quietMinimize_ = false;
}

void MainWindow::OpenSettingsDialog() {
    // Not inside the work that asked: the sheet runs its own loop.
    QTimer::singleShot(0, this, [this] {
        if (manager_.Dialogs().IsDialogShowing()) return;
        manager_.Dialogs().SetDialogShowing(true);
        ProxySheet sheet([this] { manager_.ApplyAccountChange(); }, this);
        sheet.setObjectName(QStringLiteral("proxySheet"));
        sheet.exec();
        manager_.Dialogs().SetDialogShowing(false);
        dialField_->setFocus();
    });
}

void MainWindow::OpenFromMenu(const std::function<std::optional<std::string>()>& open) {
    // One dialog at a time, and none once the phone is closing; while one is open the window is marked
    // as showing it.
    if (manager_.Dialogs().IsDialogShowing() || manager_.IsClosing()) return;
    manager_.Dialogs().SetDialogShowing(true);
    const std::optional<std::string> chosen = open();
    manager_.Dialogs().SetDialogShowing(false);
    Refresh();
    dialField_->setFocus();
    if (chosen && !chosen->empty()) manager_.Lines().Dial(*chosen);
}

void MainWindow::ShowDiagnosticsText() {
    if (diagnostics_ && diagnostics_->isVisible()) diagnostics_->ShowText();
}

void MainWindow::ToggleDiagnostics() {
    // A phone that does not allow the window keeps no text for it either.
    if (!manager_.GetDiagnostics().IsAllowed()) return;
    if (diagnostics_->isVisible()) {
        diagnostics_->hide();
        show();
        activateWindow();
        dialField_->setFocus();
        return;
    }
    diagnostics_->ShowOnTop();
}

void MainWindow::OnEnter() {
    // A ringing call comes first: Enter answers it.
    if (!manager_.Lines().FlashedIncomingLine().IsNone() && manager_.Lines().Answer()) return;
    const std::string typed = dialField_->text().toStdString();
    if (typed.empty()) return;
    if (manager_.Lines().DialTyped(typed)) dialField_->clear();
}

void MainWindow::OnEscape() {
    if (manager_.Lines().HangUp()) return;
    if (manager_.Lines().RefuseRinging()) return;
    dialField_->clear();
}

void MainWindow::OnDialPadKey(char key) {
    if (manager_.Lines().SendDtmf(key)) return;
    dialField_->insert(QString(QLatin1Char(key)));
    dialField_->setFocus();
}

void MainWindow::OnRedial() {
    const std::string latest = manager_.Lines().GetLastDialed().Latest();
    if (latest.empty()) return;
    dialField_->setText(FromUtf8(latest));
    OnEnter();
}

void MainWindow::ShowRedialMenu() {
    QMenu list(this);
    for (const std::string& number : manager_.Lines().GetLastDialed().Numbers()) {
        const QString text = FromUtf8(number);
        list.addAction(text, this, [this, text] {
            dialField_->setText(text);
            dialField_->setFocus();
        });
    }
    if (!manager_.Lines().GetLastDialed().Numbers().empty()) {
        list.addSeparator();
        list.addAction(DialogText("main_window:ClearRedial", "Clear the list"), this, [this] {
            manager_.Lines().GetLastDialed().Clear();
            manager_.Lines().GetLastDialed().Save();
            UpdateButtons();
        });
    }
    list.exec(QCursor::pos());
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnEscape();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnEnter();
        return;
    }
    if (event->key() == Qt::Key_F9) {
        ToggleDiagnostics();
        return;
    }
    if (event->key() == kLettersToDigitsKey) {
        manager_.Controls().SetToggle(UiToggle::LettersToDigits,
                                      !manager_.Controls().GetToggle(UiToggle::LettersToDigits));
        return;
    }
    // Typing anywhere in the window goes to the dial field.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        dialField_->setFocus();
        dialField_->insert(DialFieldText(manager_, event->text()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect strip = ToQRect(skin_.Rect("status_area"));
    const int menuLeft = std::min(skin_.Rect("hide_button").x, skin_.Rect("menu_button").x);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        Rgb(skin_.Colour(manager_.StatusStrip().IsRegistered() ? "registered" : "unregistered")));
    painter.drawEllipse(QPointF(strip.x() + 14, strip.center().y() + 0.5), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Rgb(skin_.Colour("text_dim")));
    const QRect text(strip.x() + 24, strip.y(), menuLeft - strip.x() - 28, strip.height());
    DrawPlainLine(painter, text, FromUtf8(manager_.StatusStrip().GetStatusText()), Qt::AlignLeft);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (!ToQRect(skin_.Rect("status_area")).contains(help->pos())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // A tip that looks like markup is drawn as markup, so the names, which the settings give, are escaped.
    QStringList lines;
    for (const std::string& line : manager_.StatusStrip().AccountStatusLines())
        lines << FromUtf8(line).toHtmlEscaped();
    if (lines.isEmpty()) lines << FromUtf8(manager_.StatusStrip().GetStatusText()).toHtmlEscaped();
    QToolTip::showText(help->globalPos(), QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")), this);
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window closes the phone, after the SIP manager has unregistered.
    event->ignore();
    Exit();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) ApplyGreying();
    // Only the user's minimising: not the phone's own, and not a change of a window already minimised.
    if (event->type() != QEvent::WindowStateChange || quietMinimize_ || !isMinimized()) return;
    if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) return;
    // After the change, not inside the toolkit's handling of it: the hidden window leaves the task bar as
    // well, and the tip runs its own loop.
    QTimer::singleShot(0, this, [this] {
        if (manager_.MinimizeButtonHides() && isMinimized() && tray_->IsAvailable()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        }
        ShowMinimizeTip();
    });
}

void MainWindow::ShowMinimizeTip() {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr || manager_.Dialogs().IsDialogShowing() || manager_.IsClosing() ||
        store->GetSettingInt(kMinimizeTipDeclinedKey, 0) == 1)
        return;
    manager_.Dialogs().SetDialogShowing(true);
    // Without an owner: the window it would stand over is minimised.
    CMinimizeTipDialog tip(*store);
    tip.exec();
    manager_.Dialogs().SetDialogShowing(false);
}

void MainWindow::Exit() {
    CSettingsStore* store = GetSettingsStore();
    if (store != nullptr && !manager_.Dialogs().IsDialogShowing() && !manager_.IsClosing() &&
        store->GetSettingInt(kExitTipDeclinedKey, 0) != 1) {
        manager_.Dialogs().SetDialogShowing(true);
        ExitTipServices services;
        services.isLaunchAtLogin = [] { return platform::IsLaunchAtLogin(); };
        services.setLaunchAtLogin = [](bool on) {
            if (const std::error_code error = platform::SetLaunchAtLogin(on))
                VsTrace("Launch at log-in could not be changed: " + error.message());
        };
        services.settingsChanged = [this] {
            manager_.ApplySettingsChange(kSettingsChangedByTip);
            Refresh();
        };
        CExitTipDialog tip(*store, std::move(services), this);
        tip.exec();
        manager_.Dialogs().SetDialogShowing(false);
    }
    manager_.BeginClose();
}

}  // namespace ringwell
