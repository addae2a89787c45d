#include "ui/dialogs/call_history_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "settings/settings_accessors.h"
#include "ui/dialogs/address_entry.h"
#include "ui/dialogs/address_entry_dialog.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/report_list.h"

namespace ringwell {

namespace {

enum Column { kNameColumn, kUrlColumn, kStartColumn, kDurationColumn, kProxyColumn, kColumnCount };

constexpr ReportColumn kColumns[kColumnCount] = {
    {"call_history_dialog:Name", "Name", 60},   {"call_history_dialog:URL", "URL", 140},
    {"call_history_dialog:Start", "Start", 60}, {"call_history_dialog:Duration", "Duration", 60},
    {"call_history_dialog:Proxy", "Proxy", 60},
};

}  // namespace

CallHistoryDialog::CallHistoryDialog(CSettingsStore& store, CallList list, AddressEntryEditor editor,
                                     QWidget* parent)
    : QDialog(parent), store_(store), calls_(list), editor_(std::move(editor)) {
    const QString caption = DialogText("call_history_dialog:Caption", "Call History");
    const QString which = list == CallList::Received ? DialogText("call_history_dialog:Received", "Incoming")
                                                     : DialogText("call_history_dialog:Dialed", "Outgoing");
    setWindowTitle(caption + " - " + which);
    list_ = MakeReportList(this, kColumns, which);

    problem_ = MakeProblemLabel(this);
    buttons_ = std::make_unique<ReportButtonRow>(
        *this, *list_,
        std::initializer_list<ReportButton>{
            {"call_history_dialog:Add", "Add", [this] { OnAdd(); }},
            {"call_history_dialog:Delete", "Delete", [this] { OnDelete(); }},
            {"call_history_dialog:Call", "Call", [this] { OnCall(); }},
        },
        "call_history_dialog:Done");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(problem_);
    layout->addLayout(buttons_->Layout());

    Fill();
    resize(420, 320);
}

void CallHistoryDialog::Fill() {
    records_ = LoadCallHistory(store_, calls_);
    list_->clearContents();
    list_->setRowCount(static_cast<int>(records_.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const CallHistoryRecord& record = records_[static_cast<std::size_t>(row)];
        list_->setItem(row, kNameColumn, ReportCell(FromUtf8(record.name)));
        list_->setItem(row, kUrlColumn, ReportCell(FromUtf8(record.sipUrl)));
        list_->setItem(row, kStartColumn, ReportCell(FromUtf8(record.startTime)));
        list_->setItem(row, kDurationColumn, ReportCell(FromUtf8(record.duration)));
        // The history shows the proxy as stored, counted from 0.
        list_->setItem(row, kProxyColumn, ReportCell(QString::number(record.proxyIndex)));
    }
}

void CallHistoryDialog::ShowError(const char* key, const char* text, const std::error_code& error) {
    problem_->setText(DialogText(key, text).arg(QString::fromStdString(error.message())));
}

void CallHistoryDialog::OnCall() {
    const int row = SelectedReportRow(*list_);
    if (row >= 0) chosen_ = records_[static_cast<std::size_t>(row)].sipUrl;
    done(kCallResult);
}

void CallHistoryDialog::OnDelete() {
    const int row = SelectedReportRow(*list_);
    if (row >= 0) {
        std::error_code error;
        const auto position = static_cast<std::size_t>(row);
        if (!DeleteCallHistoryRecord(store_, calls_, position, records_[position], error) && error) {
            ShowError("call_history_dialog:SaveFailed", "The call history could not be saved: %1", error);
        } else {
            problem_->clear();
        }
        // Shown afresh: calls that came in meanwhile appear, and a record deleted elsewhere goes.
        Fill();
    }
    buttons_->ClearSelection();
}

void CallHistoryDialog::OnAdd() {
    const int row = SelectedReportRow(*list_);
    if (row >= 0) {
        const CallHistoryRecord& record = records_[static_cast<std::size_t>(row)];
        const AddressBookEntry prefill =
            PrefillForEntryDialog({record.name, record.sipUrl, "", 0, record.proxyIndex});
        const auto entry = editor_ ? editor_(prefill) : RunAddressEntryDialog(this, prefill);
        if (entry) {
            if (const auto error = AppendAddressBookEntry(store_, *entry)) {
                ShowError("call_history_dialog:AddFailed", "The contact could not be saved: %1", error);
            } else {
                problem_->clear();
            }
        }
    }
    buttons_->ClearSelection();
}

std::optional<std::string> RunCallHistoryDialog(QWidget* parent, CallList list) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return std::nullopt;
    CallHistoryDialog dialog(*store, list, {}, parent);
    dialog.exec();
    return dialog.ChosenSipUrl();
}

}  // namespace ringwell
