#include "ui/dialogs/address_entry_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/address_entry.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/report_list.h"

namespace ringwell {

namespace {

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

constexpr int kMinimumWidth = 320;

}  // namespace

AddressEntryDialog::AddressEntryDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(DialogText("address_entry_dialog:Caption", "Add Address"));
    name_ = new QLineEdit(this);
    sipUrl_ = new QLineEdit(this);
    speedDial_ = new QLineEdit(this);
    proxy_ = new QComboBox(this);
    for (std::int32_t proxy = 1; proxy <= kEntryProxyChoices; ++proxy)
        proxy_->addItem(QString::number(proxy));
    type_ = new QComboBox(this);
    for (const std::string_view name : PhoneTypeNames()) type_->addItem(FromUtf8(name));

    auto* form = new QFormLayout;
    const struct {
        QWidget* field;
        const char* key;
        const char* label;
    } rows[] = {{name_, "address_entry_dialog:Name", "Name:"},
                {sipUrl_, "address_entry_dialog:SIPURL", "SIPURL:"},
                {speedDial_, "address_entry_dialog:SpeedDial", "Speed Dial:"},
                {proxy_, "address_entry_dialog:ProxyID", "ProxyID:"},
                {type_, "address_entry_dialog:Type", "Type:"}};
    for (const auto& row : rows) {
        const QString label = DialogText(row.key, row.label);
        row.field->setAccessibleName(label);
        form->addRow(label, row.field);
    }

    problem_ = MakeProblemLabel(this);
    done_ = new QPushButton(DialogText("address_entry_dialog:Done", "Done"), this);
    done_->setDefault(true);
    cancel_ = new QPushButton(DialogText("address_entry_dialog:Cancel", "Cancel"), this);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(done_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addStretch();
    layout->addLayout(buttons);
    // Room for a whole SIP URL.
    setMinimumWidth(kMinimumWidth);
}

void AddressEntryDialog::SetEntry(const AddressBookEntry& entry) {
    const AddressBookEntry shown = PrefillForEntryDialog(entry);
    name_->setText(FromUtf8(shown.name));
    sipUrl_->setText(FromUtf8(shown.sipUrl));
    speedDial_->setText(FromUtf8(shown.speedDial));
    proxy_->setCurrentIndex(shown.proxyIndex);
    // Type 3 has no name to show: nothing is selected, and it is kept as 0.
    type_->setCurrentIndex(static_cast<int>(shown.type) < type_->count() ? static_cast<int>(shown.type) : -1);
}

void AddressEntryDialog::accept() {
    const auto selected = [](const QComboBox* list) {
        return list->currentIndex() < 0 ? 0 : list->currentIndex();
    };
    const auto entry =
        CompleteEntry(ToUtf8(name_->text()), ToUtf8(sipUrl_->text()), ToUtf8(speedDial_->text()),
                      static_cast<std::uint32_t>(selected(type_)), selected(proxy_));
    if (!entry) {
        problem_->setText(DialogText("address_entry_dialog:Incomplete", "Name and URL Must be filled in"));
        (name_->text().trimmed().isEmpty() ? name_ : sipUrl_)->setFocus();
        return;
    }
    entry_ = *entry;
    QDialog::accept();
}

std::optional<AddressBookEntry> RunAddressEntryDialog(QWidget* parent,
                                                      const std::optional<AddressBookEntry>& prefill) {
    AddressEntryDialog dialog(parent);
    if (prefill) dialog.SetEntry(*prefill);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Entry();
}

}  // namespace ringwell
