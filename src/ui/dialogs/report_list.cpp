#include "ui/dialogs/report_list.h"

#include <QHeaderView>
#include <algorithm>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {

namespace {

// Room beside a title's text, so that it reads as a title and not as a cut word.
constexpr int kTitlePadding = 16;

}  // namespace

QTableWidget* MakeReportList(QWidget* parent, std::span<const ReportColumn> columns,
                             const QString& accessibleName) {
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    list->setAccessibleName(accessibleName);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        const ReportColumn& entry = columns[static_cast<std::size_t>(column)];
        auto* header = new QTableWidgetItem(DialogText(entry.key, entry.title));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->setHorizontalHeaderItem(column, header);
        const int titleWidth = list->fontMetrics().horizontalAdvance(header->text()) + kTitlePadding;
        list->setColumnWidth(column, std::max(entry.width, titleWidth));
    }
    return list;
}

QTableWidgetItem* ReportCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace ringwell
