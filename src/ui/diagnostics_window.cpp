#include "ui/diagnostics_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

#include "ui/diagnostics_text.h"
#include "ui/dialogs/dialog_text.h"

namespace ringwell {

DiagnosticsWindow::DiagnosticsWindow(DiagnosticsText& text, DiagnosticsWindowActions actions)
    : text_(text), actions_(std::move(actions)) {
    setWindowTitle(DialogText("diagnostics_dialog:Title", "Diagnostics"));
    view_ = new QPlainTextEdit(this);
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // SIP messages line up in a fixed-width face.
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setAccessibleName(windowTitle());
    updates_ = new QPushButton(this);
    auto* clear = new QPushButton(DialogText("diagnostics_dialog:Clear", "Clear"), this);
    auto* hide = new QPushButton(DialogText("diagnostics_dialog:Hide", "Hide"), this);
    connect(updates_, &QPushButton::clicked, this, [this] { ToggleUpdates(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearText(); });
    connect(hide, &QPushButton::clicked, this, [this] { actions_.toggle(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(updates_);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    resize(480, 360);
    SetUpdatesLabel();
}

void DiagnosticsWindow::ShowOnTop() {
    show();
    raise();
    activateWindow();
    view_->setFocus();
    ShowText();
}

void DiagnosticsWindow::ShowText() {
    if (!isVisible()) return;
    view_->setPlainText(QString::fromUtf8(text_.Text().data(), static_cast<qsizetype>(text_.Text().size())));
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

void DiagnosticsWindow::ToggleUpdates() {
    if (!text_.AreUpdatesEnabled()) {
        text_.SetUpdatesEnabled(true);
        text_.Append(
            DialogText("ui_messages:DiagnosticWindowEnableUpdatesMessage", "Updates enabled.").toStdString() +
            "\r\n");
    } else {
        text_.Append(DialogText("ui_messages:DiagnosticWindowDisableUpdatesMessage", "Updates disabled.")
                         .toStdString() +
                     "\r\n");
        text_.SetUpdatesEnabled(false);
    }
    SetUpdatesLabel();
    ShowText();
}

void DiagnosticsWindow::ClearText() {
    text_.Clear();
    view_->clear();
}

void DiagnosticsWindow::SetUpdatesLabel() {
    updates_->setText(
        text_.AreUpdatesEnabled()
            ? DialogText("ui_messages:DiagnosticWindowDisableUpdatesMenuItem", "Disable updates")
            : DialogText("ui_messages:DiagnosticWindowEnableUpdatesMenuItem", "Enable updates"));
}

void DiagnosticsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F9 || event->key() == Qt::Key_Escape) {
        actions_.toggle();
        return;
    }
    if (event->key() == Qt::Key_F8) {
        actions_.openSettings();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiagnosticsWindow::closeEvent(QCloseEvent* event) {
    // Closed, the window only hides: its text stays, and the main window has the focus again.
    event->ignore();
    if (isVisible()) actions_.toggle();
}

}  // namespace ringwell
