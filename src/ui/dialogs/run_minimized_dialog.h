// The question asked once after a successful login: whether the phone should start minimised from now on.
// What the answer stores is apart from the widgets.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "settings/settings_store.h"

namespace ringwell {

// The answer stores the start (minimised for yes) and, as its opposite, whether an off-hook handset brings
// the window to the top; remembered, the question is never asked again.
void StoreRunMinimizedAnswer(CSettingsStore& store, bool yes, bool remember);

class CRunMinimizedDialog final : public QDialog {
  public:
    // The results, as the dialog's exec gives them.
    static constexpr int kYes = 1;
    static constexpr int kNo = 2;

    // `remember` is the state of the remember box, kept by the owner across the dialog.
    CRunMinimizedDialog(bool& remember, QWidget* parent = nullptr);

    [[nodiscard]] QCheckBox* RememberBox() const { return remember_; }
    [[nodiscard]] QPushButton* YesButton() const { return yes_; }
    [[nodiscard]] QPushButton* NoButton() const { return no_; }
    // Escape and the close box answer no.
    void reject() override { done(kNo); }

  private:
    bool& rememberState_;
    QCheckBox* remember_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
};

}  // namespace ringwell
