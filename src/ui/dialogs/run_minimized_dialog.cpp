#include "ui/dialogs/run_minimized_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

QString Localised(std::string_view word) { return SectionWord("run_minimized_dialog", word); }

}  // namespace

void StoreRunMinimizedAnswer(CSettingsStore& store, bool yes, bool remember) {
    if (remember) store.SetSettingInt("settings:ShowRunMinimizedDialog", 0, false);
    store.SetSettingInt("settings:StartMinimized", yes ? 1 : 0, false);
    store.SetSettingInt("settings:USBOffHookPopToTop", yes ? 0 : 1, false);
}

CRunMinimizedDialog::CRunMinimizedDialog(bool& remember, QWidget* parent)
    : QDialog(parent), rememberState_(remember) {
    setObjectName("run_minimized_dialog");
    setWindowTitle(Localised("caption"));
    auto* question = new QLabel(Localised("would_you_like"), this);
    question->setWordWrap(true);
    remember_ = new QCheckBox(Localised("please_remember"), this);
    remember_->setChecked(rememberState_);
    // The box's state is the owner's as soon as it changes, however the dialog then ends.
    connect(remember_, &QCheckBox::toggled, this, [this](bool checked) { rememberState_ = checked; });
    yes_ = new QPushButton(Localised("yes"), this);
    no_ = new QPushButton(Localised("no"), this);
    yes_->setDefault(true);
    connect(yes_, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(no_, &QPushButton::clicked, this, [this] { done(kNo); });
    auto* answer = new QHBoxLayout;
    answer->addWidget(yes_);
    answer->addWidget(no_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(question);
    outer->addWidget(remember_);
    outer->addLayout(answer);
}

}  // namespace ringwell
