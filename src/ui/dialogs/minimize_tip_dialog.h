// The tip shown when the user first minimises the main window: what minimising does, until the user asks
// not to see it again.
#pragma once

#include <string_view>

#include "settings/settings_store.h"
#include "ui/dialogs/tip_dialog.h"

namespace ringwell {

inline constexpr std::string_view kMinimizeTipDeclinedKey = "minimize_tip_dialog:user_said_dont_show_again";

class CMinimizeTipDialog final : public CTipDialog {
  public:
    explicit CMinimizeTipDialog(CSettingsStore& store, QWidget* parent = nullptr);

  private:
    void Ok() override;

    CSettingsStore& store_;
};

}  // namespace ringwell
