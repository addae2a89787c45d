// The import options dialog and the main window's Import and Export commands: file choice, the import
// or export itself, and what the user is told about it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

#include "ui/dialogs/contact_csv_file.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ringwell {

// Dialing prefix and postfix, and the order of name parts, set before each import.
class ImportOptionsDialog : public QDialog {
  public:
    ImportOptionsDialog(const ImportOptions& options, QWidget* parent);

    // What the controls hold, prefix and postfix trimmed.
    [[nodiscard]] ImportOptions Options() const;

    [[nodiscard]] QLineEdit* PrefixEdit() const { return prefix_; }
    [[nodiscard]] QLineEdit* PostfixEdit() const { return postfix_; }
    [[nodiscard]] QRadioButton* FirstLastButton() const { return firstLast_; }
    [[nodiscard]] QRadioButton* LastFirstButton() const { return lastFirst_; }
    [[nodiscard]] QPushButton* DoneButton() const { return done_; }

  private:
    QLineEdit* prefix_ = nullptr;
    QLineEdit* postfix_ = nullptr;
    QRadioButton* firstLast_ = nullptr;
    QRadioButton* lastFirst_ = nullptr;
    QPushButton* done_ = nullptr;
};

// The message shown after an import: how many contacts were added, and each line that gave none.
[[nodiscard]] QString DescribeImport(const ContactImportResult& result);

// "Import": the options, then the file; adds the file's contacts to the address book and tells the user
// what came of it. True when contacts were added. `defaultProxyIndex` goes to contacts of foreign lists.
bool RunContactImport(QWidget* parent, std::int32_t defaultProxyIndex);

// "Export": writes the address book to the file the user names; a failure is shown and leaves an
// existing file as it was.
void RunContactExport(QWidget* parent);

}  // namespace ringwell
