// The entry edit dialog "Add Address": name, SIP URL, speed dial, proxy and phone type of one contact,
// for adding a contact and for editing one.
#pragma once

#include <QDialog>
#include <optional>

#include "ui/dialogs/address_book.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ringwell {

class AddressEntryDialog : public QDialog {
  public:
    explicit AddressEntryDialog(QWidget* parent);

    // Fills the fields; without it the dialog opens empty with proxy "1" and type "Work".
    void SetEntry(const AddressBookEntry& entry);
    // What the user entered; set once the dialog was accepted.
    [[nodiscard]] const AddressBookEntry& Entry() const { return entry_; }

    [[nodiscard]] QLineEdit* NameEdit() const { return name_; }
    [[nodiscard]] QLineEdit* SipUrlEdit() const { return sipUrl_; }
    [[nodiscard]] QLineEdit* SpeedDialEdit() const { return speedDial_; }
    [[nodiscard]] QComboBox* ProxyList() const { return proxy_; }
    [[nodiscard]] QComboBox* TypeList() const { return type_; }
    [[nodiscard]] QPushButton* DoneButton() const { return done_; }
    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }
    [[nodiscard]] QLabel* Problem() const { return problem_; }

    void accept() override;

  private:
    QLineEdit* name_ = nullptr;
    QLineEdit* sipUrl_ = nullptr;
    QLineEdit* speedDial_ = nullptr;
    QComboBox* proxy_ = nullptr;
    QComboBox* type_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* problem_ = nullptr;
    AddressBookEntry entry_;
};

// Runs the dialog over `prefill` (or empty); the entry when the user pressed Done.
[[nodiscard]] std::optional<AddressBookEntry> RunAddressEntryDialog(
    QWidget* parent, const std::optional<AddressBookEntry>& prefill);

}  // namespace ringwell
