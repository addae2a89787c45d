#include "ui/dialogs/plain_message_box.h"

namespace ringwell {

QMessageBox::StandardButton RunPlainMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // What a box says can be copied out of it, as from any other text of the window.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace ringwell
