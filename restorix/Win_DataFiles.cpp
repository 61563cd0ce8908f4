/*
 * Builds the dialog body that the backup and restore dialogs share: a three-column table of name,
 * description and path, with a check box in the first column. SetRows keeps a copy of the rows and
 * fills the table from it. Rows hands that copy back with only the check states read from column
 * 0, so the two depend on the table keeping the rows in SetRows's order. The derived dialog gives
 * Button_Action its text and its slot.
 */
#include "Win_DataFiles.h"

#include "qxFileSystem.h"
#include <QHeaderView>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

using namespace Qt::StringLiterals;

TForm_DataFiles::TForm_DataFiles(const QString& caption, const QString& head, const QString& label,
                                 const QString& pathColumn, QWidget* parent)
    : TForm_KavelinDialog(parent)
{
    setWindowTitle(caption);
    qxHeadPanel1->SetDescription(head);

    Label_Files = new QLabel(label, this);
    Label_Files->setGeometry(12, 50, 300, 18);

    // Starts with no rows; rows come only from SetRows.
    ListView_Files = new QTableWidget(0, 3, this);
    ListView_Files->setObjectName(u"ListView_Files"_s);
    ListView_Files->setGeometry(12, 72, 556, 170);
    ListView_Files->setHorizontalHeaderLabels({u"数据文件"_s, u"描述"_s, pathColumn});
    ListView_Files->setShowGrid(true);
    ListView_Files->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView_Files->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited, but the user-checkable caption items still toggle.
    ListView_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView_Files->verticalHeader()->hide();
    // The row height follows the font, with a few pixels of padding.
    ListView_Files->verticalHeader()->setDefaultSectionSize(ListView_Files->fontMetrics().height() + 8);
    ListView_Files->horizontalHeader()->setStretchLastSection(true);
    // Starting widths only; FitColumns replaces them once rows are set.
    ListView_Files->setColumnWidth(0, 120);
    ListView_Files->setColumnWidth(1, 220);
    // A long path loses its middle, never the file's name at its end; the
    // whole path is in the row's tip.
    ListView_Files->setTextElideMode(Qt::ElideMiddle);
    ListView_Files->setWordWrap(false);

    Button_All = AddButton(u"全选(&A)"_s, QRect(12, 254, 75, 25));
    Button_Invert = AddButton(u"反选(&U)"_s, QRect(95, 254, 75, 25));
    Button_Action = AddButton(QString(), QRect(410, 254, 75, 25), true);
    Button_Cancel = AddButton(u"放弃(&C)"_s, QRect(493, 254, 75, 25));
    connect(Button_All, &QPushButton::clicked, this, &TForm_DataFiles::CheckAll);
    connect(Button_Invert, &QPushButton::clicked, this, &TForm_DataFiles::InvertChecks);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    SetClientSize(580, 292);
}

void TForm_DataFiles::SetRows(const QList<TDataFileRow>& rows)
{
    FRows = rows;
    // Each call rebuilds the whole table, and rows beyond the new count are dropped.
    ListView_Files->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto* caption = new QTableWidgetItem(rows[r].Caption);
        // The caption cell is checkable but not editable; the other two cells keep the default
        // flags.
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        caption->setCheckState(rows[r].Checked ? Qt::Checked : Qt::Unchecked);
        ListView_Files->setItem(r, 0, caption);
        auto* description = new QTableWidgetItem(rows[r].Description);
        description->setToolTip(rows[r].Description);
        ListView_Files->setItem(r, 1, description);
        // The native form is shown, while FRows keeps the path as given.
        const QString path = FileSystem::NativePath(rows[r].Path);
        auto* pathItem = new QTableWidgetItem(path);
        pathItem->setToolTip(path);
        ListView_Files->setItem(r, 2, pathItem);
    }
    FitColumns();
}

// The names and descriptions take what they need and the paths the rest,
// but a path keeps room enough to be told apart from the others.
void TForm_DataFiles::FitColumns()
{
    QHeaderView* header = ListView_Files->horizontalHeader();
    const QAbstractItemView* view = ListView_Files; // where the contents' hint is public
    // Counted from the list's own size: before it is shown its viewport has none yet.
    const int available = ListView_Files->contentsRect().width() -
                          ListView_Files->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView_Files);
    // Worked example: with 540 pixels available, the path keeps 180. Column 0 gets at most
    // (540−180)/2 = 180. If it takes 100, column 1 gets at most (540−180−100)/1 = 260, and the
    // path stretches into the rest.
    const int pathMinimum = available / 3;
    int used = 0;
    for (int column = 0; column < 2; ++column) {
        // The wider of the header text and the widest cell.
        const int wanted = std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
        // The max with zero keeps a very narrow list from producing a negative width.
        const int width = std::min(wanted, std::max(0, available - pathMinimum - used) / (2 - column));
        ListView_Files->setColumnWidth(column, width);
        used += width;
    }
}

QList<TDataFileRow> TForm_DataFiles::Rows() const
{
    // Only Checked is overwritten. Caption, description and the unconverted path come from the
    // copy made by SetRows.
    QList<TDataFileRow> rows = FRows;
    for (int r = 0; r < rows.size(); ++r)
        rows[r].Checked = ListView_Files->item(r, 0)->checkState() == Qt::Checked;
    return rows;
}

void TForm_DataFiles::CheckAll()
{
    for (int r = 0; r < ListView_Files->rowCount(); ++r)
        ListView_Files->item(r, 0)->setCheckState(Qt::Checked);
}

void TForm_DataFiles::InvertChecks()
{
    for (int r = 0; r < ListView_Files->rowCount(); ++r) {
        QTableWidgetItem* item = ListView_Files->item(r, 0);
        // Flips each row on its own, so checked rows become unchecked and the rest become checked.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

TFileRequest TForm_DataFiles::BackupFileRequest(TFileDialogKind kind, const QString& title) const
{
    TFileRequest ask;
    ask.Kind = kind;
    ask.Title = title;
    // The filter is given as a description and a pattern separated by a bar.
    ask.Filter = u"Kavelin 备份文件(*.KVB)|*.KVB"_s;
    ask.DefaultExt = u"KVB"_s;
    ask.InitialDir = InitialDir;
    return ask;
}
