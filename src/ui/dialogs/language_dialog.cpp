#include "ui/dialogs/language_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/settings_accessors.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/language_choice.h"
#include "ui/dialogs/plain_message_box.h"

namespace ringwell {

LanguageDialog::LanguageDialog(const std::vector<std::string>& languages, QWidget* parent) : QDialog(parent) {
    setWindowTitle(DialogText("language_dialog:Title", "Choose a Language"));
    auto* label = new QLabel(DialogText("language_dialog:Prompt", "Language:"), this);
    list_ = new QListWidget(this);
    list_->setAccessibleName(label->text());
    label->setBuddy(list_);
    list_->addItem(
        QString::fromUtf8(kBuiltInLanguage.data(), static_cast<qsizetype>(kBuiltInLanguage.size())));
    for (const std::string& name : languages)
        list_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    list_->setCurrentRow(0);
    // As tall as its entries, up to eight of them; more scroll.
    const int rows = std::min(list_->count(), 8);
    list_->setFixedHeight(rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth() + 4);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(DialogText("dialogs:OK", "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(DialogText("dialogs:Cancel", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this, [this] { OnOk(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

void LanguageDialog::OnOk() {
    const QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || !item->isSelected()) {
        reject();
        return;
    }
    const std::string choice = item->text().left(255).toUtf8().toStdString();
    SetSetting(kLanguageSettingKey, LanguageFileFor(choice), false);
    accept();
}

void ChooseLanguage(std::span<const std::filesystem::path> folders, bool asked, QWidget* standing) {
    if (!ShouldAskForLanguage(GetSetting(kLanguageSettingKey, "").view(), asked)) return;
    const std::vector<std::string> languages = ListLanguageNames(folders);
    if (languages.empty() && !asked) return;
    const bool wasShown = standing != nullptr && standing->isVisible();
    if (wasShown) standing->hide();
    if (!languages.empty()) {
        LanguageDialog dialog(languages, nullptr);
        dialog.exec();
    } else {
        RunPlainMessageBox(
            nullptr, QMessageBox::Critical, DialogText("language_dialog:Title", "Choose a Language"),
            DialogText("language_dialog:NoLanguages", "There are no alternative languages available."));
    }
    if (wasShown) {
        standing->show();
        standing->repaint();
    }
}

}  // namespace ringwell
