#include "ui/dialogs/report_list.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/dialogs/dialog_text.h"

namespace ringwell {

namespace {

// Room beside a title's text, so that it reads as a title and not as a cut word.
constexpr int kTitlePadding = 16;

void SetEnabled(const std::vector<QPushButton*>& buttons, bool enabled) {
    for (QPushButton* button : buttons) button->setEnabled(enabled);
}

}  // namespace

QTableWidget* MakeReportList(QWidget* parent, std::span<const ReportColumn> columns,
                             const QString& accessibleName) {
    auto* list = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    list->setAccessibleName(accessibleName);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    // A long name is cut at the column's end, not wrapped into a row too low to show it.
    list->setWordWrap(false);
    list->setTextElideMode(Qt::ElideRight);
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
    // The whole text, where the column cuts it.
    item->setToolTip(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

int SelectedReportRow(const QTableWidget& list) {
    int lowest = -1;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) {
        if (lowest < 0 || index.row() < lowest) lowest = index.row();
    }
    return lowest;
}

QLabel* MakeProblemLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet("color: #B3261E;");
    return label;
}

ReportButtonRow::ReportButtonRow(QDialog& dialog, QTableWidget& list,
                                 std::initializer_list<ReportButton> buttons, const char* doneKey)
    : list_(list), layout_(new QHBoxLayout) {
    for (const ReportButton& entry : buttons) {
        auto* button = new QPushButton(DialogText(entry.key, entry.text), &dialog);
        QObject::connect(button, &QPushButton::clicked, &dialog, entry.onClick);
        layout_->addWidget(button);
        buttons_.push_back(button);
        if (entry.needsRow) rowButtons_.push_back(button);
    }
    layout_->addStretch();
    done_ = new QPushButton(DialogText(doneKey, "Done"), &dialog);
    QObject::connect(done_, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout_->addWidget(done_);

    // The lambda holds its own copy of the buttons, so it needs nothing of this row object.
    QObject::connect(&list, &QTableWidget::itemSelectionChanged, &dialog, [&list, rowButtons = rowButtons_] {
        SetEnabled(rowButtons, SelectedReportRow(list) >= 0);
    });
    SetEnabled(rowButtons_, false);
}

void ReportButtonRow::ClearSelection() {
    list_.clearSelection();
    SetEnabled(rowButtons_, false);
}

}  // namespace ringwell
