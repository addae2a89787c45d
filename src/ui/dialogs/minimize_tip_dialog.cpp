#include "ui/dialogs/minimize_tip_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

QString Localised(std::string_view word) { return SectionWord("minimize_tip_dialog", word); }

}  // namespace

CMinimizeTipDialog::CMinimizeTipDialog(CSettingsStore& store, QWidget* parent)
    : CTipDialog(parent), store_(store) {
    setObjectName("minimize_tip_dialog");
    setWindowTitle(Localised("caption"));
    auto* text = new QLabel(Localised("main_text"), this);
    text->setWordWrap(true);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(text);
    AddClosingRows(*outer, Localised("dont_show"), Localised("ok"));
}

void CMinimizeTipDialog::Ok() {
    if (DontShowBox()->isChecked()) store_.SetSettingInt(kMinimizeTipDeclinedKey, 1, false);
    done(kOk);
}

}  // namespace ringwell
