// The read-only list of rows under titled columns that the address book and the call history show, with
// the row of buttons beneath it.
#pragma once

#include <QString>
#include <QTableWidget>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ringwell {

struct ReportColumn {
    const char* key;    // the title's text in the settings
    const char* title;  // the title when that text is empty
    int width;          // in pixels, widened where the title would not fit
};

// A list of whole-row, single selection with the columns' titles and widths.
[[nodiscard]] QTableWidget* MakeReportList(QWidget* parent, std::span<const ReportColumn> columns,
                                           const QString& accessibleName);

// A cell the user may select but not edit.
[[nodiscard]] QTableWidgetItem* ReportCell(const QString& text);

// The selected row, or -1 when none is.
[[nodiscard]] int SelectedReportRow(const QTableWidget& list);

// The line under the list that says why a change could not be stored; empty while all is well.
[[nodiscard]] QLabel* MakeProblemLabel(QWidget* parent);

struct ReportButton {
    const char* key;   // the label's text in the settings
    const char* text;  // the label when that text is empty
    std::function<void()> onClick;
    // Acts on the selected row: enabled only while one is selected.
    bool needsRow = true;
};

// The buttons under a report list: the dialog's own in the order given, then room, then Done, which
// closes the dialog. The buttons that act on a row start disabled and follow the list's selection.
class ReportButtonRow {
  public:
    ReportButtonRow(QDialog& dialog, QTableWidget& list, std::initializer_list<ReportButton> buttons,
                    const char* doneKey);

    [[nodiscard]] QHBoxLayout* Layout() const { return layout_; }
    // The dialog's own buttons, in the order given.
    [[nodiscard]] QPushButton* At(std::size_t index) const { return buttons_[index]; }
    [[nodiscard]] QPushButton* Done() const { return done_; }
    // After a change to the list: no row stays selected, and the row buttons are disabled, even where
    // the list removed the selected row without saying so.
    void ClearSelection();

  private:
    QTableWidget& list_;
    QHBoxLayout* layout_ = nullptr;
    std::vector<QPushButton*> buttons_;
    std::vector<QPushButton*> rowButtons_;
    QPushButton* done_ = nullptr;
};

}  // namespace ringwell
