#include "ui/dialogs/tip_dialog.h"

#include <QVBoxLayout>

namespace ringwell {

void CTipDialog::AddClosingRows(QVBoxLayout& rows, const QString& dontShowText, const QString& okText) {
    dontShow_ = new QCheckBox(dontShowText, this);
    ok_ = new QPushButton(okText, this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    rows.addWidget(dontShow_);
    rows.addWidget(ok_, 0, Qt::AlignRight);
}

}  // namespace ringwell
