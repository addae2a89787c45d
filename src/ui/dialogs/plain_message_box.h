// The message box of every window of the phone. Its text is shown as it stands, and can be selected and
// copied: what it tells may come from a provider's reply or from a file, and markup there would otherwise
// be drawn as rich text with links that a click opens.
#pragma once

#include <QMessageBox>
#include <QString>

namespace ringwell {

// Runs the box modally over the owner (none: a box of its own) and answers the button pressed.
QMessageBox::StandardButton RunPlainMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace ringwell
