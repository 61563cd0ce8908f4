/*
 * Builds a non-modal search dialog over a grid's visible columns and runs each search on a cloned
 * cursor, so the grid moves only to a row that matches. The constructor records each list line's
 * title and field name in FFieldMap. Search commits the cell being edited and turns the filled
 * lines into criteria through Criteria. It then stores them in a holder object parented to the
 * grid and hands them to RunRecordSearch. FindNextRecord reuses that stored search after the
 * dialog has closed. matches and rowMatches decide, row by row, whether every criterion holds.
 */
#include "Win_RecordFind.h"

#include "Win_SelectDate.h"
#include "Win_SelectLookup.h"
#include "qxCtrls_ValueListEditor.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxErrors.h"
#include "qxPrompter.h"
#include "qxStrings.h"
#include "qxUiFunctions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Without Exact the key is located as a partial key, and without Case letters compare
// case-insensitively; with both boxes checked the options stay empty.
TqxLocateOptions locateOptions(const QCheckBox* exact, const QCheckBox* caseSensitive)
{
    TqxLocateOptions options;
    if (!exact->isChecked())
        options |= loPartialKey;
    if (!caseSensitive->isChecked())
        options |= loCaseInsensitive;
    return options;
}

bool isDateKind(TqxFieldKind kind)
{
    return kind == TqxFieldKind::Date || kind == TqxFieldKind::Time || kind == TqxFieldKind::DateTime;
}

// The object name by which holderOf finds the holder among the grid's direct children.
const QString kSearchHolder = u"qxRecordSearch"_s;

// The last search of a grid lives beside it and goes with it.
class TRecordSearchHolder : public QObject {
public:
    // Parented to the grid, so the stored search outlives the dialog and is deleted with the grid.
    explicit TRecordSearchHolder(QObject* parent) : QObject(parent) { setObjectName(kSearchHolder); }
    TRecordSearch Search;
};

TRecordSearchHolder* holderOf(const TqxDBGrid* grid)
{
    // Only direct children are searched, and the dynamic_cast rejects any other object carrying
    // the same name; a null grid gives null.
    return grid ? dynamic_cast<TRecordSearchHolder*>(grid->findChild<QObject*>(kSearchHolder, Qt::FindDirectChildrenOnly))
                : nullptr;
}

bool matches(const TqxField* field, const QVariant& value, const TRecordSearch& search)
{
    if (!field)
        return false;
    const Qt::CaseSensitivity cs = search.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (field->Kind()) {
    case TqxFieldKind::Boolean:
        // A null boolean never matches, so searching for false does not find empty fields.
        return !field->IsNull() && field->AsBoolean() == value.toBool();
    case TqxFieldKind::String: {
        const QString text = value.toString();
        // Exact compares the whole text; otherwise the search text may occur anywhere in the
        // field's text.
        return search.Exact ? field->AsString().compare(text, cs) == 0 : field->AsString().contains(text, cs);
    }
    default: {
        if (field->IsNull())
            return false;
        const QString text = value.toString();
        if (!search.Exact)
            return field->AsString().contains(text, cs);
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        // Besides the text, an exact search also compares numerically for non-date fields:
        // searching "3" matches a float field holding 3.0, whatever text AsString gives for it.
        // Date, time and date-time fields match by text only.
        return field->AsString().compare(text, cs) == 0 ||
               (isNumber && field->Kind() != TqxFieldKind::Date && field->Kind() != TqxFieldKind::DateTime &&
                field->Kind() != TqxFieldKind::Time && field->AsFloat() == number);
    }
    }
}

bool rowMatches(const TqxDataSet& walk, const TRecordSearch& search)
{
    // Every criterion must hold. An invalid value, as left by a lookup text its table lacks, fails
    // the row at once, and so does a field the data set does not have.
    for (const TFindField& f : search.Fields)
        if (!f.Value.isValid() || !matches(walk.FindField(f.FieldName), f.Value, search))
            return false;
    return true;
}

} // namespace

TForm_RecordFind::TForm_RecordFind(TqxDBGrid* grid, QWidget* parent) : TForm_CustomBasicDialog(parent), FGrid(grid)
{
    setWindowTitle(u"查找..."_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    qxHeadPanel1->SetDescription(u"根据查找字段填写查找内容，有选择的进行查找记录..."_s);
    // Throws before any control is built; ShowRecordFind catches this and opens nothing.
    if (!grid || !grid->TableOpen())
        throw EKavelinErr(u"没有可以查找的数据表！"_s);

    qxVLE_Find = new TqxValueListEditor(this);
    qxVLE_Find->setGeometry(8, 49, 282, 236);
    qxVLE_Find->SetTitleCaptions(u"<查找字段>"_s, u"<查找内容>"_s);
    qxVLE_Find->setColumnWidth(0, 110);
    // Hidden columns and columns without a field get no line, and each line that is inserted gets
    // exactly one FFieldMap entry of the form title=field name.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const TqxColumn* column = grid->Columns(i);
        const TqxField* field = column->Field();
        if (!column->Visible() || !field)
            continue;
        const int row = qxVLE_Find->InsertRow(column->Title(), QString());
        FFieldMap.append(column->Title() + u'=' + column->FieldName());
        // Lookup and date-kind columns get an ellipsis button, handled by EditButtonClick. Boolean
        // columns get a pick list of yes and no, and all other columns take plain text.
        if (column->IsLookup() || isDateKind(field->Kind()))
            qxVLE_Find->SetItemProp(row, {esEllipsis, {}, false});
        else if (field->Kind() == TqxFieldKind::Boolean)
            qxVLE_Find->SetItemProp(row, {esPickList, {u"是"_s, u"否"_s}, false});
    }
    connect(qxVLE_Find, &TqxValueListEditor::EditButtonClick, this, &TForm_RecordFind::EditButtonClick);

    CheckBox_Exact = new QCheckBox(u"完全匹配"_s, this);
    CheckBox_Exact->setGeometry(300, 184, 96, 20);
    CheckBox_Case = new QCheckBox(u"区分大小写"_s, this);
    CheckBox_Case->setGeometry(300, 208, 96, 20);

    Button_Find = AddButton(u"查找(&F)"_s, QRect(300, 49, 88, 25), true);
    Button_FindNext = AddButton(u"查找下一个(&N)"_s, QRect(300, 79, 88, 25));
    Button_FindNext->setToolTip(u"查找下一个 (F3)"_s);
    Button_Close = AddButton(u"关闭(&C)"_s, QRect(300, 109, 88, 25));
    Button_Clear = AddButton(u"清除内容(&L)"_s, QRect(300, 145, 88, 25));
    connect(Button_Find, &QPushButton::clicked, this, &TForm_RecordFind::Find);
    connect(Button_FindNext, &QPushButton::clicked, this, &TForm_RecordFind::FindNext);
    // F3 is added as an action on the dialog itself, so it works from any of its controls while
    // the dialog is the active window.
    auto* findNext = new QAction(u"查找下一个"_s, this);
    findNext->setObjectName(u"Action_FindNext"_s);
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(findNext);
    connect(findNext, &QAction::triggered, this, &TForm_RecordFind::FindNext);
    connect(Button_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(Button_Clear, &QPushButton::clicked, this, &TForm_RecordFind::ClearContents);

    SetClientSize(400, 295);
    // Centres on the main window when there is one, otherwise on the screen.
    CenterOn(MainWindow());
}

TqxDBGrid* TForm_RecordFind::Grid() const { return FGrid; }

TqxColumn* TForm_RecordFind::ColumnOfRow(int row) const
{
    // Two columns of one title both find the first of them.
    const QString field = TNameValueList(FFieldMap).Value(qxVLE_Find->Key(row));
    // The grid is held in a QPointer, so a deleted grid gives no column rather than a dangling
    // one.
    return FGrid ? FGrid->FindColumn(field) : nullptr;
}

bool TForm_RecordFind::Criteria(QList<TFindField>& fields) const
{
    fields.clear();
    TqxDataSet* table = FGrid ? FGrid->DataSet() : nullptr;
    if (!table)
        return false;
    // The same options drive the lookup Locate below, so the exact and case settings apply to
    // lookup texts too.
    const TqxLocateOptions options = locateOptions(CheckBox_Exact, CheckBox_Case);
    bool matchable = true;
    for (int row = 0; row < qxVLE_Find->rowCount(); ++row) {
        const QString content = qxVLE_Find->Value(row);
        // Blank or whitespace-only lines are not criteria at all.
        if (content.trimmed().isEmpty())
            continue;
        const TqxColumn* column = ColumnOfRow(row);
        if (!column)
            continue;
        const QString fieldName = column->FieldName();
        const TqxField* field = table->FindField(fieldName);
        if (column->IsLookup()) {
            // The text is a result of the lookup table; the table is searched by the key it belongs to.
            TqxDataSet lookup;
            // A clone of the lookup data set is searched, so the lookup table's own cursor stays
            // where it is.
            lookup.CloneCursor(*column->Lookup().DataSet, true);
            QVariant key;
            if (lookup.Locate(column->Lookup().ResultField, content, options))
                key = lookup.FieldByName(column->Lookup().KeyField)->AsVariant();
            else
                matchable = false; // no key: no row can match
            // The criterion is added even without a key, so the search still runs and reports that
            // nothing was found rather than silently dropping the line.
            fields.append({fieldName, key});
        } else if (field && field->Kind() == TqxFieldKind::Boolean) {
            // After upper-casing, a typed text found in the list of true words counts as true and
            // any other text as false: "yes" becomes "YES" and is true, while "否" is false.
            fields.append({fieldName, u"是,真,YES,OK,TRUE,1"_s.contains(content.toUpper())});
        } else {
            fields.append({fieldName, content});
        }
    }
    return matchable;
}

void TForm_RecordFind::Find() { Search(false); }

void TForm_RecordFind::FindNext() { Search(true); }

void TForm_RecordFind::Search(bool fromNext)
{
    // A cell still being typed into gives its text to the list first.
    const QWidget* focus = QApplication::focusWidget();
    // Moving focus to a button closes the cell editor, so its text is in the list before Criteria
    // reads it.
    if (focus && qxVLE_Find->isAncestorOf(focus))
        (fromNext ? Button_FindNext : Button_Find)->setFocus();
    TqxDataSet* table = FGrid ? FGrid->DataSet() : nullptr;
    if (!table || !table->Active())
        return;
    try {
        TRecordSearch search;
        search.Exact = CheckBox_Exact->isChecked();
        search.CaseSensitive = CheckBox_Case->isChecked();
        // A lookup text its table lacks leaves its key empty, and no row matches that.
        Criteria(search.Fields);
        // With no filled-in line nothing is searched, and the grid's previously stored search is
        // kept.
        if (search.Fields.isEmpty())
            return;
        // The holder is created on the first search and reused afterwards, so each grid keeps only
        // its latest search.
        TRecordSearchHolder* holder = holderOf(FGrid);
        if (!holder)
            holder = new TRecordSearchHolder(FGrid);
        holder->Search = search;
        RunRecordSearch(FGrid, search, fromNext);
    } catch (const Exception& e) {
        // Errors raised by the table or the search are shown to the user here rather than passing
        // out of the slot.
        ShowExceptionMessage(e.Message);
    }
}

void TForm_RecordFind::ClearContents()
{
    // Only the content column is cleared; the field titles stay.
    for (int row = 0; row < qxVLE_Find->rowCount(); ++row)
        qxVLE_Find->SetValue(row, QString());
}

void TForm_RecordFind::EditButtonClick(int row)
{
    const TqxColumn* column = ColumnOfRow(row);
    const TqxField* field = column ? column->Field() : nullptr;
    if (!field)
        return;
    QString text;
    if (column->IsLookup()) {
        QVariant value;
        if (!SelectLookup(column->Lookup().DataSet, column->Lookup().ResultField, column->Lookup().ResultField, value,
                          QString()))
            return;
        text = value.toString();
    } else if (field->Kind() == TqxFieldKind::DateTime) {
        // The date picker opens on today at midnight.
        QDateTime day(QDate::currentDate(), QTime(0, 0));
        if (!SelectDate(day))
            return;
        text = day.date().toString(Qt::ISODate); // the form the table writes its dates in
    } else {
        return; // a date or a time alone: nothing is offered yet
    }
    qxVLE_Find->SetValue(row, text);
    // The open cell editor holds the button; it would write its old text back when it closes.
    for (QLineEdit* editor : qxVLE_Find->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            editor->setText(text);
}

const TRecordSearch* LastRecordSearch(const TqxDBGrid* grid)
{
    const TRecordSearchHolder* holder = holderOf(grid);
    // Points into the holder, so a later search of the same grid changes what it refers to, and it
    // is destroyed along with the grid.
    return holder ? &holder->Search : nullptr;
}

bool FindNextRecord(TqxDBGrid* grid)
{
    const TRecordSearch* search = LastRecordSearch(grid);
    if (!search) {
        // With nothing searched yet, the dialog opens for the user to fill in, and the call
        // reports that no row was found.
        ShowRecordFind(grid);
        return false;
    }
    try {
        return RunRecordSearch(grid, *search, true);
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
        return false;
    }
}

bool RunRecordSearch(TqxDBGrid* grid, const TRecordSearch& search, bool fromNext)
{
    TqxDataSet* table = grid ? grid->DataSet() : nullptr;
    if (!table || !table->Active() || search.Fields.isEmpty())
        return false;
    table->CheckBrowseMode();
    // A second cursor in the grid's order and filter walks the rows; the
    // grid's own moves only to the row found.
    TqxDataSet walk;
    walk.CloneCursor(*table, true);
    // The count bounds the walk, so each row is tested at most once even though the walk wraps
    // around.
    const int count = walk.RecordCount();
    bool found = false;
    if (count > 0) {
        if (fromNext) {
            walk.Next();
            if (walk.Eof())
                walk.First();
        } else {
            walk.First();
        }
        // Example with 5 rows and the clone stepping to row 3: rows 3, 4, 5, 1 and 2 are tested in
        // that order, then the loop stops. With fromNext, the row the clone started on is tested
        // last.
        for (int seen = 0; seen < count && !found; ++seen) {
            found = rowMatches(walk, search);
            if (found)
                break;
            walk.Next();
            if (walk.Eof())
                walk.First();
        }
    }
    if (!found) {
        ShowMessage(u"对不起，没有找到您所需匹配的记录！"_s, u"没找到"_s, TMsgIcon::Information);
        return false;
    }
    // Whether the row is in sight before the grid follows the move: a row
    // brought into view stands in the middle, not at an edge where the eye
    // misses it.
    const TqxBookmark row = walk.GetBookmark();
    // A grid with no current column uses column 0 for the index whose visibility is checked.
    const int column = std::max(grid->currentIndex().column(), 0);
    // The row comes from RowOf on the found bookmark and is measured while the grid still shows
    // its old position.
    const QModelIndex before = grid->model() ? grid->model()->index(table->RowOf(row), column) : QModelIndex();
    const bool inSight = before.isValid() && grid->viewport()->rect().contains(grid->visualRect(before));
    // Only here does the grid's own table move.
    table->GotoBookmark(row);
    // The row found is the one marked: current, in view and selected.
    grid->ClearSelectedRows();
    bool canSelect = true;
    // The grid's handler may veto the selection by clearing canSelect; the after-select signal is
    // emitted either way.
    if (grid->OnBeforeRowSelect)
        grid->OnBeforeRowSelect(grid, canSelect);
    if (canSelect)
        grid->SetCurrentRowSelected(true);
    Q_EMIT grid->OnAfterRowSelect();
    const QModelIndex at = grid->currentIndex();
    // Scrolls the row to the centre when it was out of view before the move or is out of view now;
    // a row already visible is left where it is.
    if (at.isValid() && (!inSight || !grid->viewport()->rect().contains(grid->visualRect(at))))
        grid->scrollTo(at, QAbstractItemView::PositionAtCenter);
    return true;
}

TForm_RecordFind* ShowRecordFind(TqxDBGrid* grid)
{
    TForm_RecordFind* dialog = nullptr;
    try {
        // The grid's window becomes the parent, and the dialog deletes itself when closed.
        dialog = new TForm_RecordFind(grid, grid ? grid->window() : nullptr);
    } catch (const Exception&) {
        return nullptr; // nothing to search: the dialog goes without being seen
    }
    dialog->show();
    // Ready to type: on the line of the column the user was in.
    const TqxColumn* column = grid->SelectedColumn();
    const int row = column ? dialog->qxVLE_Find->FindRow(column->Title()) : -1;
    // Starts in the content column of the line titled like the grid's selected column, or on the
    // first line when there is none.
    dialog->qxVLE_Find->setCurrentCell(std::max(row, 0), 1);
    dialog->qxVLE_Find->setFocus();
    // raise and activateWindow bring the non-modal dialog to the front with keyboard focus.
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
