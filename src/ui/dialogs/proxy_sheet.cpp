#include "ui/dialogs/proxy_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "settings/settings_accessors.h"
#include "ui/dialogs/dialog_text.h"

namespace ringwell {
namespace {

struct FieldRow {
    ProxyField field;
    std::string_view key;
    std::string_view label;
};

// The order on screen, which differs from the order of storing.
constexpr std::array<FieldRow, kProxyFieldCount> kScreenOrder = {{
    {ProxyField::DisplayName, "proxy_dialog:ProxyName", "ProxyName:"},
    {ProxyField::Username, "proxy_dialog:Username", "Username:"},
    {ProxyField::AuthorizationUsername, "proxy_dialog:AuthUser", "Auth User:"},
    {ProxyField::Password, "proxy_dialog:Password", "Password:"},
    {ProxyField::Domain, "proxy_dialog:Domain", "Domain:"},
    {ProxyField::ProxyServer, "proxy_dialog:SIPProxy", "SIP Proxy:"},
    {ProxyField::OutboundProxy, "proxy_dialog:OutbProxy", "Outb Proxy:"},
}};

std::string ToUtf8(const QString& text) { return text.trimmed().toUtf8().toStdString(); }

}  // namespace

ProxyPageWidget::ProxyPageWidget(std::size_t page, std::function<void()> applied, QWidget* parent)
    : QWidget(parent), page_(page), applied_(std::move(applied)) {
    auto* form = new QFormLayout;
    for (const FieldRow& row : kScreenOrder) {
        auto* edit = new QLineEdit(this);
        const QString label = DialogText(row.key, row.label);
        edit->setAccessibleName(label);
        if (row.field == ProxyField::Password) edit->setEchoMode(QLineEdit::Password);
        edits_[static_cast<std::size_t>(row.field)] = edit;
        form->addRow(label, edit);
    }
    enabled_ = new QCheckBox(DialogText("proxy_dialog:Enabled", "Enabled"), this);
    burrow_ = new QCheckBox(DialogText("proxy_dialog:Burrow", "Burrow"), this);
    // The tunnel's third state is the automatic choice.
    burrow_->setTristate(true);
    burrow_->setToolTip(DialogText("proxy_dialog:BurrowTip", "Tunnel: on, off, or decided automatically"));
    apply_ = new QPushButton(DialogText("proxy_dialog:Apply", "Apply"), this);
    apply_->setAccessibleName(apply_->text());
    problem_ = new QLabel(this);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(enabled_);
    layout->addWidget(burrow_);
    layout->addWidget(problem_);
    layout->addWidget(apply_, 0, Qt::AlignRight);
    layout->addStretch();

    Fill();
    for (QLineEdit* edit : edits_) connect(edit, &QLineEdit::textEdited, this, [this] { OnChanged(); });
    connect(enabled_, &QCheckBox::clicked, this, [this] { OnChanged(); });
    connect(burrow_, &QCheckBox::clicked, this, [this] { OnChanged(); });
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
}

void ProxyPageWidget::Fill() {
    loaded_ = LoadProxyPage(page_);
    for (std::size_t i = 0; i < kProxyFieldCount; ++i) edits_[i]->setText(FromUtf8(loaded_.texts[i]));
    enabled_->setChecked(loaded_.enabled);
    burrow_->setCheckState(loaded_.burrow == BurrowUse::On    ? Qt::Checked
                           : loaded_.burrow == BurrowUse::Off ? Qt::Unchecked
                                                              : Qt::PartiallyChecked);
    apply_->setEnabled(false);
    problem_->clear();
}

void ProxyPageWidget::OnChanged() {
    apply_->setEnabled(true);
    problem_->clear();
}

ProxyPageValues ProxyPageWidget::Edited() const {
    ProxyPageValues values;
    for (std::size_t i = 0; i < kProxyFieldCount; ++i) values.texts[i] = ToUtf8(edits_[i]->text());
    // A password keeps its inner and outer blanks as typed.
    values.Text(ProxyField::Password) = Field(ProxyField::Password)->text().toUtf8().toStdString();
    values.enabled = enabled_->isChecked();
    const Qt::CheckState burrow = burrow_->checkState();
    values.burrow = burrow == Qt::Checked     ? BurrowUse::On
                    : burrow == Qt::Unchecked ? BurrowUse::Off
                                              : BurrowUse::Automatic;
    return values;
}

bool ProxyPageWidget::IsChanged() const { return apply_->isEnabled(); }

bool ProxyPageWidget::Apply(bool notify) {
    const ProxyPageValues edited = Edited();
    const std::string suffix = page_ == 0 ? std::string() : std::to_string(page_);
    const bool directDial = GetSettingBool("general:DirectDialIP" + suffix, false);
    if (const auto problem = CheckProxyPage(edited, directDial)) {
        static constexpr std::array<std::string_view, 3> kFallback = {
            "Please enter a display name (ProxyName)", "Please enter the domain",
            "Please enter the user name"};
        problem_->setStyleSheet("color: #B3261E;");
        problem_->setText(
            DialogText(ProblemTextKey(*problem), kFallback[static_cast<std::size_t>(*problem)]));
        // The missing field takes the keyboard, so that the user types it straight away.
        static constexpr std::array<ProxyField, 3> kMissingField = {ProxyField::DisplayName,
                                                                    ProxyField::Domain, ProxyField::Username};
        Field(kMissingField[static_cast<std::size_t>(*problem)])->setFocus();
        return false;
    }
    SaveProxyPage(page_, loaded_, edited);
    loaded_ = edited;
    apply_->setEnabled(false);
    problem_->setStyleSheet("color: #2E7D4F;");
    problem_->setText(DialogText("proxy_dialog:Saved", "Saved"));
    if (notify && applied_) applied_();
    return true;
}

ProxySheet::ProxySheet(std::function<void()> applied, QWidget* parent)
    : QDialog(parent), applied_(std::move(applied)) {
    setWindowTitle(DialogText("proxy_dialog:Title", "Proxies"));
    tabs_ = new QTabWidget(this);
    // All four pages' tabs in sight: the sheet widens to them rather than hiding some behind arrows.
    tabs_->setUsesScrollButtons(false);
    const QString title = DialogText("proxy_dialog:PageTitle", "Proxy %1");
    for (std::size_t i = 0; i < kProxyPageCount; ++i) {
        pages_[i] = new ProxyPageWidget(i, applied_, tabs_);
        tabs_->addTab(pages_[i], title.arg(i + 1));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(DialogText("dialogs:OK", "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(DialogText("dialogs:Cancel", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { AcceptChanged(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    // The sheet opens ready to type the first proxy's name, as the main window opens ready to dial.
    pages_[0]->Field(ProxyField::DisplayName)->setFocus();
}

void ProxySheet::AcceptChanged() {
    bool stored = false;
    for (ProxyPageWidget* page : pages_) {
        if (!page->IsChanged()) continue;
        if (!page->Apply(false)) {
            if (stored && applied_) applied_();
            tabs_->setCurrentWidget(page);
            return;
        }
        stored = true;
    }
    if (stored && applied_) applied_();
    accept();
}

}  // namespace ringwell
