#include "ui/dialogs/custom_login_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

struct FieldTexts {
    const char* label;
    const char* remember;
};

FieldTexts TextsOf(LoginField field) {
    switch (field) {
        case LoginField::DisplayName:
            return {"display_name", "remember_display_name"};
        case LoginField::Username:
            return {"login_user_name", "remember_login_user_name"};
        case LoginField::AuthorizationUsername:
            return {"authorization_user", "remember_authorization_user"};
        case LoginField::Password:
            return {"login_password", "remember_login_password"};
    }
    return {"", ""};
}

QString Localised(std::string_view word) { return SectionWord("custom_login_dialog", word); }

QString ToQt(const CVsString& text) { return QString::fromUtf8(text.c_str()); }

}  // namespace

CCustomLoginDialog::CCustomLoginDialog(CSettingsStore& store, CustomLoginState& state,
                                       CustomLoginDialogServices services, QWidget* parent)
    : QDialog(parent), store_(store), state_(state), services_(std::move(services)) {
    setObjectName("custom_login_dialog");
    setWindowTitle(Localised("caption"));
    const LoginLayout layout = ChooseLoginLayout(store, state);
    if (layout.doNotAskAgain) state_.doNotAskAgain = *layout.doNotAskAgain;
    const std::vector<LoginField> order = ArrangeLoginFields(store, state);
    shown_.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(
                                                     std::min(order.size(), RowCount(layout.layout))));
    for (const LoginField field : shown_) state_[field] = LoadLoginField(store, state, field);

    auto* grid = new QGridLayout;
    int line = 0;
    for (const LoginField field : shown_) {
        const FieldTexts texts = TextsOf(field);
        Row row{field, new QLineEdit(this), new QCheckBox(Localised(texts.remember), this)};
        row.edit->setObjectName(QString::fromUtf8(LoginKeyWord(field).data()));
        if (field == LoginField::Password) row.edit->setEchoMode(QLineEdit::Password);
        grid->addWidget(new QLabel(Localised(texts.label), this), line++, 0);
        grid->addWidget(row.edit, line++, 0);
        grid->addWidget(row.remember, line++, 0);
        connect(row.edit, &QLineEdit::textEdited, this, [this] {
            for (const Row& r : rows_) state_[r.field] = CVsString(r.edit->text().toStdString());
            UpdateOkState();
        });
        connect(row.edit, &QLineEdit::editingFinished, this, [this] { ReadBack(); });
        if (field == LoginField::Password)
            connect(row.remember, &QCheckBox::clicked, this, [this] { ReadBack(); });
        rows_.push_back(row);
    }
    if (layout.doNotAskAgain) {
        doNotAskAgain_ = new QCheckBox(Localised("do_not_ask_again"), this);
        grid->addWidget(doNotAskAgain_, line++, 0);
    }
    auto* pages = new QHBoxLayout;
    const auto pageButton = [&](const char* word, std::string_view key) {
        if (store.GetSetting(key, "").IsEmpty()) return;
        auto* button = new QPushButton(Localised(word), this);
        connect(button, &QPushButton::clicked, this, [this, key] { services_.openPage(key); });
        pages->addWidget(button);
    };
    pageButton("forgot_password", "custom_login:ForgotPasswordURL");
    pageButton("create_new_account", "custom_login:CreateNewAccountURL");
    if ((services_.hasHelp && services_.hasHelp()) ||
        !store.GetSetting("custom_login:HelpURL", "").IsEmpty()) {
        auto* help = new QPushButton(Localised("help"), this);
        connect(help, &QPushButton::clicked, this, [this] { services_.openHelp(); });
        pages->addWidget(help);
    }
    ok_ = new QPushButton(Localised("ok"), this);
    cancel_ = new QPushButton(Localised("cancel"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* answer = new QHBoxLayout;
    answer->addWidget(ok_);
    answer->addWidget(cancel_);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(pages);
    outer->addLayout(answer);
    RefreshControls();
    UpdateOkState();
}

QLineEdit* CCustomLoginDialog::Edit(LoginField field) const {
    for (const Row& row : rows_)
        if (row.field == field) return row.edit;
    return nullptr;
}

QCheckBox* CCustomLoginDialog::RememberBox(LoginField field) const {
    for (const Row& row : rows_)
        if (row.field == field) return row.remember;
    return nullptr;
}

void CCustomLoginDialog::RefreshControls() {
    const bool enabled = !state_.waiting;
    // The fields close while a server is asked, which moves the cursor to Cancel; when they open again it
    // goes back to the field it was in, selected, so that a refused password is simply typed over.
    QLineEdit* resume = nullptr;
    for (const Row& row : rows_) {
        if (!enabled && row.edit->hasFocus()) resumeFocus_ = row.edit;
        if (enabled && row.edit == resumeFocus_ && !row.edit->isEnabled()) resume = row.edit;
    }
    for (const Row& row : rows_) {
        const auto at = static_cast<std::size_t>(row.field);
        row.remember->setChecked(state_.remember[at]);
        row.remember->setEnabled(enabled);
        row.edit->setEnabled(enabled);
        const QString value = ToQt(state_.values[at]);
        if (row.edit->text() != value) row.edit->setText(value);
    }
    if (doNotAskAgain_) doNotAskAgain_->setChecked(state_.doNotAskAgain);
    ok_->setEnabled(enabled && ForcedFieldsFilled(store_, state_, shown_));
    if (resume) {
        resumeFocus_ = nullptr;
        resume->setFocus(Qt::OtherFocusReason);
        resume->selectAll();
    }
}

void CCustomLoginDialog::ReadBack() {
    PerField<CVsString> edits{};
    for (const Row& row : rows_) {
        edits[static_cast<std::size_t>(row.field)] = CVsString(row.edit->text().toStdString());
        state_.remember[static_cast<std::size_t>(row.field)] = row.remember->isChecked();
    }
    if (doNotAskAgain_) state_.doNotAskAgain = doNotAskAgain_->isChecked();
    ReadBackLoginValues(state_, shown_, edits);
    RefreshControls();
}

void CCustomLoginDialog::UpdateOkState() {
    const bool filled = ForcedFieldsFilled(store_, state_, shown_);
    ok_->setEnabled(!state_.waiting && filled);
    if (doNotAskAgain_) doNotAskAgain_->setEnabled(filled);
}

void CCustomLoginDialog::Ok() {
    if (state_.waiting) return;
    ReadBack();
    if (!ForcedFieldsFilled(store_, state_, shown_)) return;
    if (IsLocalMode(ReadLoginMode(store_))) {
        done(kOk);
        return;
    }
    if (services_.startLogin) services_.startLogin();
    RefreshControls();
}

void CCustomLoginDialog::Cancel() {
    if (!state_.waiting) {
        done(kCancel);
        return;
    }
    if (services_.cancelLogin) services_.cancelLogin();
    ReadBack();
}

}  // namespace ringwell
