// The custom login dialog's widgets: a row (label, edit, remember box) for each shown field, the
// do-not-ask-again box and the page buttons. What it decides is in custom_login_fields.h.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <vector>

#include "settings/settings_store.h"
#include "ui/dialogs/custom_login_fields.h"

namespace ringwell {

struct CustomLoginDialogServices {
    // OK in server mode: the values go to the first login server.
    std::function<void()> startLogin;
    // Cancel while waiting: the login in flight is given up.
    std::function<void()> cancelLogin;
    // A page button: the setting that names its page, or the help file.
    std::function<void(std::string_view key)> openPage;
    std::function<void()> openHelp;
    std::function<bool()> hasHelp;
};

class CCustomLoginDialog final : public QDialog {
  public:
    // The result of an OK, as the dialog's exec gives it.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    CCustomLoginDialog(CSettingsStore& store, CustomLoginState& state, CustomLoginDialogServices services,
                       QWidget* parent = nullptr);

    // The members into the widgets: values, boxes, and what may be used while waiting.
    void RefreshControls();
    // The widgets into the members.
    void ReadBack();
    void Ok();
    void Cancel();
    [[nodiscard]] QLineEdit* Edit(LoginField field) const;
    [[nodiscard]] QCheckBox* RememberBox(LoginField field) const;
    [[nodiscard]] QCheckBox* DoNotAskAgainBox() const { return doNotAskAgain_; }
    [[nodiscard]] QPushButton* OkButton() const { return ok_; }
    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }
    [[nodiscard]] const std::vector<LoginField>& Shown() const { return shown_; }

  protected:
    void reject() override { Cancel(); }

  private:
    struct Row {
        LoginField field;
        QLineEdit* edit = nullptr;
        QCheckBox* remember = nullptr;
    };
    void UpdateOkState();

    CSettingsStore& store_;
    CustomLoginState& state_;
    CustomLoginDialogServices services_;
    std::vector<LoginField> shown_;
    std::vector<Row> rows_;
    QCheckBox* doNotAskAgain_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // The field that had the cursor when a login request closed the fields.
    QLineEdit* resumeFocus_ = nullptr;
};

}  // namespace ringwell
