// The call-history dialog over the received or the dialed calls: call a party back, delete a record,
// or copy it into the address book.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "ui/dialogs/address_book_dialog.h"
#include "ui/dialogs/call_history.h"
#include "ui/dialogs/report_list.h"

class QLabel;
class QPushButton;

namespace ringwell {

class CallHistoryDialog : public QDialog {
  public:
    // The result with which Call ends the dialog.
    static constexpr int kCallResult = 1099;

    // Without an editor, Add opens the address book's entry dialog.
    CallHistoryDialog(CSettingsStore& store, CallList list, AddressEntryEditor editor, QWidget* parent);

    [[nodiscard]] const std::optional<std::string>& ChosenSipUrl() const { return chosen_; }

    [[nodiscard]] QTableWidget* List() const { return list_; }
    [[nodiscard]] QPushButton* AddButton() const { return buttons_->At(0); }
    [[nodiscard]] QPushButton* DeleteButton() const { return buttons_->At(1); }
    [[nodiscard]] QPushButton* CallButton() const { return buttons_->At(2); }
    [[nodiscard]] QPushButton* DoneButton() const { return buttons_->Done(); }
    [[nodiscard]] QLabel* Problem() const { return problem_; }

  private:
    void Fill();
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
    std::unique_ptr<ReportButtonRow> buttons_;
    QLabel* problem_ = nullptr;
};

// For the main window's "Incoming" and "Outgoing" commands: the SIP URL to dial when the user pressed
// Call.
[[nodiscard]] std::optional<std::string> RunCallHistoryDialog(QWidget* parent, CallList list);

}  // namespace ringwell
