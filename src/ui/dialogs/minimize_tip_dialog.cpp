#include "ui/dialogs/minimize_tip_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

QString Localised(std::string_view word) { return SectionWord("minimize_tip_dialog", word); }

}  // namespace

CMinimizeTipDialog::CMinimizeTipDialog(CSettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName("minimize_tip_dialog");
    setWindowTitle(Localised("caption"));
    auto* text = new QLabel(Localised("main_text"), this);
    text->setWordWrap(true);
    dontShow_ = new QCheckBox(Localised("dont_show"), this);
    ok_ = new QPushButton(Localised("ok"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(text);
    outer->addWidget(dontShow_);
    outer->addWidget(ok_, 0, Qt::AlignRight);
}

void CMinimizeTipDialog::Ok() {
    if (dontShow_->isChecked()) store_.SetSettingInt(kMinimizeTipDeclinedKey, 1, false);
    done(kOk);
}

}  // namespace ringwell
