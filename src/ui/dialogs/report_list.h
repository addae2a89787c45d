// The read-only list of rows under titled columns that the address book and the call history show.
#pragma once

#include <QString>
#include <QTableWidget>
#include <span>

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

}  // namespace ringwell
