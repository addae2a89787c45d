// The call-history dialog over the received or the dialed calls: call a party back, delete a record,
// or copy it into the address book.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "ui/dialogs/address_book_dialog.h"
#include "ui/dialogs/call_history.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace ringwell {

class CallHistoryDialog : public QDialog {
  public:
    // The result with which Call ends the dialog.
    static constexpr int kCallResult = 1099;

    // Without an editor, Add opens the address book's entry dialog.
    CallHistoryDialog(CSettingsStore& store, CallList list, AddressEntryEditor editor, QWidget* parent);

    [[nodiscard]] const std::optional<std::string>& ChosenSipUrl() const { return chosen_; }

    [[nodiscard]] QTableWidget* List() const { return list_; }
    [[nodiscard]] QPushButton* AddButton() const { return add_; }
    [[nodiscard]] QPushButton* DeleteButton() const { return delete_; }
    [[nodiscard]] QPushButton* CallButton() const { return call_; }
    [[nodiscard]] QLabel* Problem() const { return problem_; }

  private:
    void Fill();
    void EnableRowButtons(bool enabled);
    [[nodiscard]] int SelectedRow() const;
    void OnCall();
    void OnDelete();
    void OnAdd();
    void ShowError(const char* key, const char* text, const std::error_code& error);

    CSettingsStore& store_;
    CallList calls_;
    AddressEntryEditor editor_;
    // The records as the list shows them.
    std::vector<CallHistoryRecord> records_;
    std::optional<std::string> chosen_;
    QTableWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* call_ = nullptr;
    QLabel* problem_ = nullptr;
};

// For the main window's "Incoming" and "Outgoing" commands: the SIP URL to dial when the user pressed
// Call.
[[nodiscard]] std::optional<std::string> RunCallHistoryDialog(QWidget* parent, CallList list);

}  // namespace ringwell
