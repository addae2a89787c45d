// The tip shown when the user exits: how the phone can launch, at log-in and minimised, set right there,
// until the user asks not to see it again. What OK stores is apart from the widgets.
#pragma once

#include <QCheckBox>
#include <functional>
#include <string_view>

#include "settings/settings_store.h"
#include "ui/dialogs/tip_dialog.h"

namespace ringwell {

inline constexpr std::string_view kExitTipDeclinedKey = "exit_tip_dialog:user_said_dont_show_again";

// The three boxes of the tip.
struct ExitTipChoice {
    bool launchAtLogin = false;
    bool launchHidden = false;
    bool dontShowAgain = false;
};

struct ExitTipServices {
    std::function<bool()> isLaunchAtLogin;
    std::function<void(bool on)> setLaunchAtLogin;
    // The settings changed: the windows follow them.
    std::function<void()> settingsChanged;
};

// What the tip shows at first: launch at log-in as it stands, and hidden when the phone starts minimised.
[[nodiscard]] ExitTipChoice ReadExitTipChoice(const CSettingsStore& store, bool launchAtLogin);
// OK: launch at log-in is set as chosen, the start follows the hidden box, and a declined tip stays away.
void StoreExitTipChoice(CSettingsStore& store, const ExitTipChoice& choice, const ExitTipServices& services);

class CExitTipDialog final : public CTipDialog {
  public:
    CExitTipDialog(CSettingsStore& store, ExitTipServices services, QWidget* parent = nullptr);

    [[nodiscard]] QCheckBox* LaunchAtLoginBox() const { return launchAtLogin_; }
    [[nodiscard]] QCheckBox* LaunchHiddenBox() const { return launchHidden_; }

  private:
    void Ok() override;

    CSettingsStore& store_;
    ExitTipServices services_;
    QCheckBox* launchAtLogin_ = nullptr;
    QCheckBox* launchHidden_ = nullptr;
};

}  // namespace ringwell
