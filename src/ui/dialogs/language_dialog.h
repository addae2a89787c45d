// The language question of the first start, or of a start with "-language": a list of English and the
// language files of the user's folder and of the program's; OK stores the choice for the next start.
#pragma once

#include <QDialog>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class QListWidget;

namespace ringwell {

class LanguageDialog : public QDialog {
  public:
    LanguageDialog(const std::vector<std::string>& languages, QWidget* parent);

    [[nodiscard]] QListWidget* List() const { return list_; }

  private:
    void OnOk();

    QListWidget* list_ = nullptr;
};

// Asks for the language when none was chosen yet or when `asked`; with no language files in the folders
// (the user's first, then the program's) it says so, but only when asked. `standing` (the splash, or null)
// steps aside while the question is up. Needs the toolkit to be running.
void ChooseLanguage(std::span<const std::filesystem::path> folders, bool asked, QWidget* standing = nullptr);

}  // namespace ringwell
