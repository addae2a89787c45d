#include "ui/dialogs/contact_csv_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "settings/settings_accessors.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/plain_message_box.h"

namespace ringwell {

namespace {

// Beyond this many lines the message only counts the rest.
constexpr std::size_t kProblemLinesShown = 12;

QString FileFilter() {
    return DialogText("contact_csv_dialog:CsvFilter", "Comma Separated Values (*.csv)") + ";;" +
           DialogText("contact_csv_dialog:AllFilter", "All files (*.*)");
}

std::filesystem::path LocalPath(const QString& file) { return QFile::encodeName(file).toStdString(); }

QString ProblemText(CsvProblemKind kind) {
    switch (kind) {
        case CsvProblemKind::NoHeader:
            return DialogText("contact_csv_dialog:NoHeader", "the file holds no header line");
        case CsvProblemKind::NoName:
            return DialogText("contact_csv_dialog:NoName", "skipped, it has no name");
        case CsvProblemKind::NoNumber:
            return DialogText("contact_csv_dialog:NoNumber", "skipped, it has no phone number");
        case CsvProblemKind::UnclosedQuote:
            return DialogText("contact_csv_dialog:UnclosedQuote",
                              "a quote is not closed before the end of the file");
    }
    return {};
}

}  // namespace

ImportOptionsDialog::ImportOptionsDialog(const ImportOptions& options, QWidget* parent) : QDialog(parent) {
    setWindowTitle(DialogText("import_options_dialog:Caption", "Import Options"));
    prefix_ = new QLineEdit(FromUtf8(options.prefix), this);
    postfix_ = new QLineEdit(FromUtf8(options.postfix), this);
    firstLast_ = new QRadioButton(DialogText("import_options_dialog:first_last", "First name first"), this);
    lastFirst_ = new QRadioButton(DialogText("import_options_dialog:last_first", "Last name first"), this);
    (options.nameOrder == NameOrder::LastFirst ? lastFirst_ : firstLast_)->setChecked(true);

    auto* form = new QFormLayout;
    const QString prefixLabel = DialogText("import_options_dialog:dialing_prefix", "Dialing prefix");
    const QString postfixLabel = DialogText("import_options_dialog:dialing_postfix", "Dialing postfix");
    prefix_->setAccessibleName(prefixLabel);
    postfix_->setAccessibleName(postfixLabel);
    form->addRow(prefixLabel, prefix_);
    form->addRow(postfixLabel, postfix_);

    done_ = new QPushButton(DialogText("import_options_dialog:ok", "Done"), this);
    done_->setDefault(true);
    auto* cancel = new QPushButton(DialogText("import_options_dialog:cancel", "Cancel"), this);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(done_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(firstLast_);
    layout->addWidget(lastFirst_);
    layout->addStretch();
    layout->addLayout(buttons);
}

ImportOptions ImportOptionsDialog::Options() const {
    ImportOptions options;
    options.prefix = prefix_->text().trimmed().toUtf8().toStdString();
    options.postfix = postfix_->text().trimmed().toUtf8().toStdString();
    options.nameOrder = lastFirst_->isChecked() ? NameOrder::LastFirst : NameOrder::FirstLast;
    return options;
}

QString DescribeImport(const ContactImportResult& result) {
    QString text;
    switch (result.failure) {
        case ContactImportResult::Failure::CannotRead:
            return DialogText("contact_csv_dialog:ReadFailed", "Could not read the file: %1")
                .arg(QString::fromStdString(result.error.message()));
        case ContactImportResult::Failure::NotAFile:
            return DialogText("contact_csv_dialog:NotAFile",
                              "This is not a file of contacts: only a regular file can be imported");
        case ContactImportResult::Failure::TooLarge:
            return DialogText("contact_csv_dialog:TooLarge",
                              "The file is too large to be an address book: at most %1 MB can be imported")
                .arg(kMaxImportBytes / (1024 * 1024));
        case ContactImportResult::Failure::CannotStore:
            text = DialogText("contact_csv_dialog:StoreFailed", "Could not save the imported contacts: %1")
                       .arg(QString::fromStdString(result.error.message()));
            break;
        case ContactImportResult::Failure::None:
            text = DialogText("contact_csv_dialog:Imported", "Contacts imported: %1").arg(result.added);
            break;
    }
    std::size_t shown = 0;
    for (const CsvProblem& problem : result.problems) {
        if (shown++ == kProblemLinesShown) {
            text += "\n" + DialogText("contact_csv_dialog:MoreProblems", "%1 more lines skipped")
                               .arg(result.problems.size() - kProblemLinesShown);
            break;
        }
        text += "\n" + DialogText("contact_csv_dialog:Line", "Line %1: %2")
                           .arg(problem.line)
                           .arg(ProblemText(problem.kind));
    }
    return text;
}

bool RunContactImport(QWidget* parent, std::int32_t defaultProxyIndex) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr || !IsImportAllowed(*store)) return false;
    ImportOptionsDialog options(LoadImportOptions(*store), parent);
    if (options.exec() != QDialog::Accepted) return false;
    SaveImportOptions(*store, options.Options());

    const QString file = QFileDialog::getOpenFileName(
        parent, DialogText("contact_csv_dialog:ImportCaption", "Import contacts"), {}, FileFilter());
    if (file.isEmpty()) return false;
    const auto result =
        ImportContactsFromFile(*store, LocalPath(file), LoadImportOptions(*store), defaultProxyIndex);
    const QString caption = DialogText("contact_csv_dialog:ImportCaption", "Import contacts");
    RunPlainMessageBox(parent,
                       result.failure != ContactImportResult::Failure::None ? QMessageBox::Warning
                                                                            : QMessageBox::Information,
                       caption, DescribeImport(result));
    return result.added > 0;
}

void RunContactExport(QWidget* parent) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return;
    const QString file = QFileDialog::getSaveFileName(
        parent, DialogText("contact_csv_dialog:ExportCaption", "Export contacts"), {}, FileFilter());
    if (file.isEmpty()) return;
    if (const auto error = ExportContactsToFile(*store, LocalPath(file))) {
        RunPlainMessageBox(parent, QMessageBox::Critical,
                           DialogText("contact_csv_dialog:ExportFailedCaption", "Export failure..."),
                           DialogText("contact_csv_dialog:ExportFailed", "Could not export data.") + "\n" +
                               QString::fromStdString(error.message()));
    }
}

}  // namespace ringwell
