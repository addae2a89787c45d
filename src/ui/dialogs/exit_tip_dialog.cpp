#include "ui/dialogs/exit_tip_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

constexpr std::string_view kStartMinimizedKey = "settings:StartMinimized";

QString Localised(std::string_view word) { return SectionWord("exit_tip_dialog", word); }

}  // namespace

ExitTipChoice ReadExitTipChoice(const CSettingsStore& store, bool launchAtLogin) {
    return {.launchAtLogin = launchAtLogin,
            .launchHidden = store.GetSettingInt(kStartMinimizedKey, 0) == 1,
            .dontShowAgain = false};
}

void StoreExitTipChoice(CSettingsStore& store, const ExitTipChoice& choice, const ExitTipServices& services) {
    if (services.setLaunchAtLogin) services.setLaunchAtLogin(choice.launchAtLogin);
    store.SetSettingInt(kStartMinimizedKey, choice.launchHidden ? 1 : 0, false);
    if (choice.dontShowAgain) store.SetSettingInt(kExitTipDeclinedKey, 1, false);
    if (services.settingsChanged) services.settingsChanged();
}

CExitTipDialog::CExitTipDialog(CSettingsStore& store, ExitTipServices services, QWidget* parent)
    : CTipDialog(parent), store_(store), services_(std::move(services)) {
    setObjectName("exit_tip_dialog");
    setWindowTitle(Localised("caption"));
    const ExitTipChoice shown =
        ReadExitTipChoice(store_, services_.isLaunchAtLogin && services_.isLaunchAtLogin());
    auto* text = new QLabel(Localised("main_text"), this);
    text->setWordWrap(true);
    auto* options = new QGroupBox(Localised("launch_options"), this);
    auto* note = new QLabel(Localised("these_can_be"), options);
    note->setWordWrap(true);
    launchAtLogin_ = new QCheckBox(Localised("launch_on_start"), options);
    launchAtLogin_->setChecked(shown.launchAtLogin);
    launchHidden_ = new QCheckBox(Localised("launch_hidden"), options);
    launchHidden_->setChecked(shown.launchHidden);
    auto* inGroup = new QVBoxLayout(options);
    inGroup->addWidget(note);
    inGroup->addWidget(launchAtLogin_);
    inGroup->addWidget(launchHidden_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(text);
    outer->addWidget(options);
    AddClosingRows(*outer, Localised("dont_show"), Localised("ok"));
}

void CExitTipDialog::Ok() {
    StoreExitTipChoice(store_,
                       {.launchAtLogin = launchAtLogin_->isChecked(),
                        .launchHidden = launchHidden_->isChecked(),
                        .dontShowAgain = DontShowBox()->isChecked()},
                       services_);
    done(kOk);
}

}  // namespace ringwell
