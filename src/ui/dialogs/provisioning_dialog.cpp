#include "ui/dialogs/provisioning_dialog.h"

#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

QString Localised(std::string_view word) { return SectionWord("provisioning_dialog", word); }

QString ToQt(const CVsString& text) { return QString::fromUtf8(text.c_str()); }

QPixmap ToPixmap(const Picture& picture) {
    QImage image(static_cast<int>(picture.width), static_cast<int>(picture.height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            image.setPixel(static_cast<int>(x), static_cast<int>(y), picture.pixels[y * picture.width + x]);
    return QPixmap::fromImage(image);
}

}  // namespace

CProvisioningDialog::CProvisioningDialog(CSettingsStore& store, ProvisioningModel& model,
                                         ProvisioningDialogServices services, QWidget* parent)
    : QDialog(parent), store_(store), model_(model), services_(std::move(services)) {
    setObjectName("provisioning_dialog");
    setWindowTitle(Localised("caption"));
    auto* layout = new QVBoxLayout(this);
    picture_ = new QLabel(this);
    picture_->setMinimumSize(120, 40);
    picture_->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture_);
    const auto addEdit = [&](const char* label, bool masked) {
        layout->addWidget(new QLabel(Localised(label), this));
        auto* edit = new QLineEdit(this);
        if (masked) edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::editingFinished, this, [this] { ReadBack(); });
        layout->addWidget(edit);
        return edit;
    };
    securityId_ = addEdit("security_id_above", false);
    name_ = addEdit("your_name", false);
    email_ = addEdit("your_email", false);
    password_ = addEdit("choose_password", true);
    passwordAgain_ = addEdit("password_again", true);
    layout->addWidget(new QLabel(Localised("country"), this));
    countries_ = new QComboBox(this);
    layout->addWidget(countries_);
    auto* buttons = new QHBoxLayout;
    useExisting_ = new QPushButton(Localised("use_existing"), this);
    ok_ = new QPushButton(Localised("ok"), this);
    auto* cancel = new QPushButton(Localised("cancel"), this);
    buttons->addWidget(useExisting_);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Enter in any field sends the form, as the Done button would; never "use existing".
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(useExisting_, &QPushButton::clicked, this, [this] { done(kUseExisting); });

    model_.flow.OnDialogOpened();
    Refresh();
}

bool CProvisioningDialog::IsReady() const {
    return IsFormReady(model_.flow, model_.picture.has_value(), !model_.countries.countries.empty(),
                       model_.natKnown);
}

void CProvisioningDialog::Refresh() {
    const auto requests = model_.flow.TakeMissing(!model_.picture.has_value());
    if (requests.info && services_.fetchInformation) services_.fetchInformation();
    if (requests.picture && services_.fetchPicture) services_.fetchPicture();

    if (model_.picture && model_.picture->width > 0 &&
        model_.picture->pixels.size() == std::size_t{model_.picture->width} * model_.picture->height)
        picture_->setPixmap(ToPixmap(*model_.picture));
    else
        picture_->setText(Localised("security_picture"));

    if (model_.countries.countries.empty()) {
        countries_->clear();
    } else if (countries_->count() == 0) {
        for (const Country& country : model_.countries.countries) countries_->addItem(ToQt(country.name));
        countries_->setCurrentIndex(static_cast<int>(model_.countries.selected));
    }
    const CVsString hint = store_.GetSetting("provisioning:SecurityJPGText", "");
    // The hint shows in the empty edit without becoming its text.
    securityId_->setPlaceholderText(ToQt(hint));
    securityId_->setText(ToQt(model_.form.securityId));
    name_->setText(ToQt(model_.form.name));
    email_->setText(ToQt(model_.form.email));
    password_->setText(ToQt(model_.form.password));
    passwordAgain_->setText(ToQt(model_.form.passwordAgain));

    const bool ready = IsReady();
    // The fields open once the picture and the countries are in, and the cursor goes to the first.
    const bool opening = ready && !securityId_->isEnabled();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{securityId_, name_, email_, password_, passwordAgain_, countries_})
        widget->setEnabled(ready);
    if (opening) securityId_->setFocus();
    ok_->setEnabled(ready);
    useExisting_->setEnabled(store_.GetSettingInt("provisioning:AllowUseExistingAccount", 1) != 0 &&
                             !model_.flow.form().IsAwaiting());
}

void CProvisioningDialog::ReadBack() {
    ProvisioningForm typed{CVsString(securityId_->text().toStdString()),
                           CVsString(name_->text().toStdString()), CVsString(email_->text().toStdString()),
                           CVsString(password_->text().toStdString()),
                           CVsString(passwordAgain_->text().toStdString())};
    model_.form =
        NormaliseForm(std::move(typed), store_.GetSetting("provisioning:SecurityJPGText", "").view());
    if (countries_->currentIndex() >= 0)
        model_.countries.selected = static_cast<std::size_t>(countries_->currentIndex());
    Refresh();
}

void CProvisioningDialog::Ok() {
    ReadBack();
    if (!IsReady() || !IsFormComplete(model_.form)) return;
    if (services_.submit) services_.submit();
    Refresh();
}

}  // namespace ringwell
