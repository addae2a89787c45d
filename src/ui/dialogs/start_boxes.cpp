#include "ui/dialogs/start_boxes.h"

#include <QWidget>

#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/plain_message_box.h"

namespace ringwell {
namespace {

// Runs the box with the splash out of its way; the texts break their lines as "\r\n".
QMessageBox::StandardButton RunBox(QMessageBox::Icon icon, std::string_view title, std::string_view text,
                                   QMessageBox::StandardButtons buttons, QWidget* standing) {
    const bool wasShown = standing != nullptr && standing->isVisible();
    if (wasShown) standing->hide();
    const auto answer =
        RunPlainMessageBox(nullptr, icon, FromUtf8(title),
                           FromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), buttons);
    if (wasShown) {
        standing->show();
        standing->repaint();
    }
    return answer;
}

}  // namespace

bool AskYesNo(std::string_view title, std::string_view text, QWidget* standing) {
    return RunBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, standing) ==
           QMessageBox::Yes;
}

void ShowErrorBox(std::string_view title, std::string_view text, QWidget* standing) {
    RunBox(QMessageBox::Critical, title, text, QMessageBox::Ok, standing);
}

}  // namespace ringwell
