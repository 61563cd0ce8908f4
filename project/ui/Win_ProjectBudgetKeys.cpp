// The budget page at the speed of the keyboard: the way from one item to the
// next costs the query code, the quantity and as few keys around them as can
// be, and the budget's total is always on the page.

#include "Win_ProjectBudget.h"

#include "kvLookupPanel.h"
#include "kvProject.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxErrors.h"
#include "kvMoneyText.h"
#include "qxUiFunctions.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

const QString fName = YssField::Name;
const QString fQuantity = YssField::Quantity;
const QString fType = YssField::RowType;
// What the user gives an item; the group fields come with the row.
const QString kItemFields[] = {YssField::Name, YssField::Unit, YssField::Price, YssField::Quantity, YssField::Note};

} // namespace

void TProjectBudgetPage::NewItem()
{
    // A row just made and not yet given anything is the new row already.
    if (!FreshRowUntouched()) {
        NewRow();
        FFreshRow = DataSet().GetBookmark();
    }
    StartItem();
}

void TProjectBudgetPage::InsertNewItem()
{
    if (!FreshRowUntouched()) {
        InsertRow();
        FFreshRow = DataSet().GetBookmark();
    }
    StartItem();
}

// The name is what a new item is found by: the cell and, with "录入板", the
// lookup open on it.
void TProjectBudgetPage::StartItem()
{
    if (!CurrentIsItem())
        return;
    if (TqxColumn* name = qxDBGrid_Yss->FindColumn(fName))
        qxDBGrid_Yss->SetSelectedIndex(name->Index());
    qxDBGrid_Yss->setFocus();
    if (Row_InputPanel->isChecked()) {
        qxFloatPanel_Selected->OpenOnCurrentCell();
    } else {
        if (qxDBGrid_Yss->currentIndex().isValid())
            qxDBGrid_Yss->scrollTo(qxDBGrid_Yss->currentIndex());
        qxDBGrid_Yss->SetEditorMode(true);
    }
}

// The view hands the editor its own key filter each time it opens; ours goes
// in front of it again so that it sees Enter first.
void TProjectBudgetPage::WatchEditor()
{
    if (QWidget* editor = qxDBGrid_Yss->InplaceEditor())
        editor->installEventFilter(this);
}

bool TProjectBudgetPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == qxDBGrid_Yss->InplaceEditor()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const TqxField* field = qxDBGrid_Yss->SelectedField();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier) &&
            qxDBGrid_Yss->EditorMode() && field && field->FieldName() == fQuantity && CurrentIsItem()) {
            QuantityEntered();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The quantity is the last thing an item needs: Enter stores it and goes on
// to the next item's name, or makes the next item at the end of the room.
void TProjectBudgetPage::QuantityEntered()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    try {
        qxDBGrid_Yss->SetEditorMode(false);
        if (ds.Editing())
            ds.Post();
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
        return;
    }
    if (qxDBGrid_Yss->EditorMode() || ds.Editing())
        return; // the value was refused: the user mends it where it is
    const int row = ds.RowOf(ds.GetBookmark());
    const bool itemFollows = row >= 0 && row + 1 < ds.RecordCount() &&
                             ds.ValueAt(ds.BookmarkAt(row + 1), ds.FieldByName(fType)->Index()).toInt() == rtItem;
    try {
        if (itemFollows) {
            ds.Next();
            if (TqxColumn* name = qxDBGrid_Yss->FindColumn(fName))
                qxDBGrid_Yss->SetSelectedIndex(name->Index());
            // An empty name is filled the way a new one is.
            if (ds.FieldByName(fName)->IsNull())
                qxDBGrid_Yss->SetEditorMode(true);
        } else if (Row_InputPanel->isChecked()) {
            NewItem();
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
}

bool TProjectBudgetPage::FreshRowUntouched() const
{
    const TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    if (FFreshRow.IsNull() || !CurrentIsItem() || ds.GetBookmark() != FFreshRow)
        return false;
    for (const QString& name : kItemFields) {
        const TqxField* field = ds.FindField(name);
        if (field && !field->IsNull() && !field->AsString().isEmpty() && field->AsString() != u"0"_s)
            return false;
    }
    return true;
}

// Esc on a row the fast path made and the user gave nothing: the user did not
// want another item after all.
void TProjectBudgetPage::DropFreshRow()
{
    if (!FreshRowUntouched())
        return;
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // An empty row changes nothing: a document that had no unsaved change
    // before has none after the row came and went.
    const bool clean = !FDoc.Modified() && !FDoc.IsNew();
    try {
        qxDBGrid_Yss->SetEditorMode(false);
        if (ds.Editing())
            ds.Cancel();
        ds.DeleteRows({FFreshRow});
        if (clean)
            FDoc.ClearModified();
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
    FFreshRow = {};
    qxDBGrid_Yss->ClearSelectedRows();
    AfterScroll();
}

void TProjectBudgetPage::UpdateTotal()
{
    Label_YssTotal->setText(u"工程直接费：%1"_s.arg(GroupedMoney(FDoc.kvYssDS_Main.TotalAmount())));
}
