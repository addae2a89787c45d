// The address-book dialog: the contacts in a list, with Call, Add, Delete and Edit. Every change is
// stored at once; Call closes the dialog with the chosen contact's SIP URL.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "ui/dialogs/address_book.h"
#include "ui/dialogs/report_list.h"

class QLabel;
class QPushButton;

namespace ringwell {

// Opens the entry dialog over a contact (or empty) and gives what the user entered, or nothing.
using AddressEntryEditor =
    std::function<std::optional<AddressBookEntry>(const std::optional<AddressBookEntry>&)>;

class AddressBookDialog : public QDialog {
  public:
    // The result with which Call ends the dialog.
    static constexpr int kCallResult = 1092;

    // Without an editor, Add and Edit open the entry dialog.
    AddressBookDialog(CSettingsStore& store, AddressEntryEditor editor, QWidget* parent);

    // The SIP URL of the contact the user called; nothing when the dialog ended otherwise.
    [[nodiscard]] const std::optional<std::string>& ChosenSipUrl() const { return chosen_; }

    [[nodiscard]] QTableWidget* List() const { return list_; }
    [[nodiscard]] QPushButton* CallButton() const { return buttons_->At(0); }
    [[nodiscard]] QPushButton* AddButton() const { return buttons_->At(1); }
    [[nodiscard]] QPushButton* DeleteButton() const { return buttons_->At(2); }
    [[nodiscard]] QPushButton* EditButton() const { return buttons_->At(3); }
    [[nodiscard]] QPushButton* DoneButton() const { return buttons_->Done(); }
    [[nodiscard]] QLabel* Problem() const { return problem_; }

  private:
    void Fill();
    void ShowRow(int row);
    void Store();
    [[nodiscard]] std::optional<AddressBookEntry> Edit(const std::optional<AddressBookEntry>& prefill);
    void OnCall();
    void OnAdd();
    void OnDelete();
    void OnEdit();

    CSettingsStore& store_;
    AddressEntryEditor editor_;
    // The working copy: a change is made here and in the list, then the whole book is stored.
    std::vector<AddressBookEntry> entries_;
    std::optional<std::string> chosen_;
    QTableWidget* list_ = nullptr;
    std::unique_ptr<ReportButtonRow> buttons_;
    QLabel* problem_ = nullptr;
};

// For the main window's "Address" command: runs the dialog over the program's settings; the SIP URL to
// dial when the user pressed Call.
[[nodiscard]] std::optional<std::string> RunAddressBookDialog(QWidget* parent);

}  // namespace ringwell
