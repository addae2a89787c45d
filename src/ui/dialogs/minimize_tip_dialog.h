// The tip shown when the user first minimises the main window: what minimising does, until the user asks
// not to see it again.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "settings/settings_store.h"

namespace ringwell {

inline constexpr std::string_view kMinimizeTipDeclinedKey = "minimize_tip_dialog:user_said_dont_show_again";

class CMinimizeTipDialog final : public QDialog {
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit CMinimizeTipDialog(CSettingsStore& store, QWidget* parent = nullptr);

    [[nodiscard]] QCheckBox* DontShowBox() const { return dontShow_; }
    [[nodiscard]] QPushButton* OkButton() const { return ok_; }
    // Escape and the close box.
    void reject() override { done(kCancel); }

  private:
    void Ok();

    CSettingsStore& store_;
    QCheckBox* dontShow_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace ringwell
