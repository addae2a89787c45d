// The provisioning dialog's widgets: the security picture, the account form, the country list and the
// use-existing button. What it decides is in provisioning_flow.h.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <functional>
#include <optional>

#include "components/picture.h"
#include "settings/settings_store.h"
#include "ui/dialogs/provisioning_flow.h"

namespace ringwell {

// What the dialog shows and what it needs, kept by its owner across openings.
struct ProvisioningModel {
    ProvisioningFlow flow;
    std::optional<Picture> picture;
    CountryList countries;
    ProvisioningForm form;
    bool natKnown = false;
    std::uint32_t natType = 0;
};

struct ProvisioningDialogServices {
    std::function<void()> fetchInformation;
    std::function<void()> fetchPicture;
    // OK with a complete form: the account is asked for.
    std::function<void()> submit;
};

class CProvisioningDialog final : public QDialog {
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kUseExisting = 1010;

    CProvisioningDialog(CSettingsStore& store, ProvisioningModel& model, ProvisioningDialogServices services,
                        QWidget* parent = nullptr);

    // Sends what is missing and shows the members.
    void Refresh();
    void ReadBack();
    void Ok();
    [[nodiscard]] QLineEdit* SecurityId() const { return securityId_; }
    [[nodiscard]] QLineEdit* Name() const { return name_; }
    [[nodiscard]] QLineEdit* Email() const { return email_; }
    [[nodiscard]] QLineEdit* Password() const { return password_; }
    [[nodiscard]] QLineEdit* PasswordAgain() const { return passwordAgain_; }
    [[nodiscard]] QComboBox* Countries() const { return countries_; }
    [[nodiscard]] QLabel* PictureLabel() const { return picture_; }
    [[nodiscard]] QPushButton* UseExisting() const { return useExisting_; }
    [[nodiscard]] QPushButton* OkButton() const { return ok_; }
    [[nodiscard]] bool IsReady() const;

  private:
    CSettingsStore& store_;
    ProvisioningModel& model_;
    ProvisioningDialogServices services_;
    QLabel* picture_ = nullptr;
    QLineEdit* securityId_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* passwordAgain_ = nullptr;
    QComboBox* countries_ = nullptr;
    QPushButton* useExisting_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace ringwell
