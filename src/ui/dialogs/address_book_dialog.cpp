#include "ui/dialogs/address_book_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "settings/settings_accessors.h"
#include "ui/dialogs/address_entry_dialog.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/report_list.h"

namespace ringwell {

namespace {

enum Column { kNameColumn, kSipUrlColumn, kTypeColumn, kSpeedColumn, kProxyColumn, kColumnCount };

constexpr ReportColumn kColumns[kColumnCount] = {
    {"address_book_dialog:Name", "Name", 60},   {"address_book_dialog:SipURL", "Sip URL", 140},
    {"address_book_dialog:Type", "Type", 32},   {"address_book_dialog:Speed", "Speed", 32},
    {"address_book_dialog:Proxy", "Proxy", 32},
};

}  // namespace

AddressBookDialog::AddressBookDialog(CSettingsStore& store, AddressEntryEditor editor, QWidget* parent)
    : QDialog(parent), store_(store), editor_(std::move(editor)) {
    setWindowTitle(DialogText("address_book_dialog:Caption", "Address Book"));
    list_ = MakeReportList(this, kColumns, DialogText("address_book_dialog:List", "Contacts"));

    problem_ = MakeProblemLabel(this);
    buttons_ = std::make_unique<ReportButtonRow>(
        *this, *list_,
        std::initializer_list<ReportButton>{
            {"address_book_dialog:Call", "Call", [this] { OnCall(); }},
            {"address_book_dialog:Add", "Add", [this] { OnAdd(); }, false},
            {"address_book_dialog:Delete", "Delete", [this] { OnDelete(); }},
            {"address_book_dialog:Edit", "Edit", [this] { OnEdit(); }},
        },
        "address_book_dialog:Done");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(problem_);
    layout->addLayout(buttons_->Layout());

    Fill();
    resize(360, 320);
}

void AddressBookDialog::Fill() {
    entries_ = LoadAddressBook(store_);
    list_->setRowCount(static_cast<int>(entries_.size()));
    for (int row = 0; row < list_->rowCount(); ++row) ShowRow(row);
}

void AddressBookDialog::ShowRow(int row) {
    const AddressBookEntry& entry = entries_[static_cast<std::size_t>(row)];
    list_->setItem(row, kNameColumn, ReportCell(FromUtf8(entry.name)));
    list_->setItem(row, kSipUrlColumn, ReportCell(FromUtf8(entry.sipUrl)));
    list_->setItem(row, kTypeColumn, ReportCell(FromUtf8(GetPhoneTypeName(entry.type))));
    list_->setItem(row, kSpeedColumn, ReportCell(FromUtf8(entry.speedDial)));
    // The book counts proxies from 1.
    list_->setItem(row, kProxyColumn, ReportCell(QString::number(static_cast<qint64>(entry.proxyIndex) + 1)));
}

void AddressBookDialog::Store() {
    if (const auto error = SaveAddressBook(store_, entries_)) {
        problem_->setText(
            DialogText("address_book_dialog:SaveFailed", "The address book could not be saved: %1")
                .arg(QString::fromStdString(error.message())));
        return;
    }
    problem_->clear();
}

void AddressBookDialog::OnCall() {
    const int row = SelectedReportRow(*list_);
    if (row >= 0) chosen_ = entries_[static_cast<std::size_t>(row)].sipUrl;
    done(kCallResult);
}

std::optional<AddressBookEntry> AddressBookDialog::Edit(const std::optional<AddressBookEntry>& prefill) {
    return editor_ ? editor_(prefill) : RunAddressEntryDialog(this, prefill);
}

void AddressBookDialog::OnAdd() {
    const auto entry = Edit(std::nullopt);
    if (!entry) return;
    entries_.push_back(*entry);
    list_->setRowCount(static_cast<int>(entries_.size()));
    ShowRow(list_->rowCount() - 1);
    Store();
}

void AddressBookDialog::OnDelete() {
    const int row = SelectedReportRow(*list_);
    if (row >= 0) {
        entries_.erase(entries_.begin() + row);
        list_->removeRow(row);
        Store();
    }
    buttons_->ClearSelection();
}

void AddressBookDialog::OnEdit() {
    const int row = SelectedReportRow(*list_);
    if (row >= 0) {
        if (const auto entry = Edit(entries_[static_cast<std::size_t>(row)])) {
            entries_[static_cast<std::size_t>(row)] = *entry;
            ShowRow(row);
            Store();
        }
    }
    buttons_->ClearSelection();
}

std::optional<std::string> RunAddressBookDialog(QWidget* parent) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return std::nullopt;
    AddressBookDialog dialog(*store, {}, parent);
    dialog.exec();
    return dialog.ChosenSipUrl();
}

}  // namespace ringwell
