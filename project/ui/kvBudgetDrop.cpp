/*
 * Lets rows dragged from an item-library grid be dropped on the budget grid, each becoming a new
 * item in the budget's current group. The constructor ties the grid's drag events to the shared
 * drag info. A drag started here is recorded as a budget-grid drag. Drag-over accepts only
 * item-library sources over a data cell. A drop inserts one budget row per selected source row,
 * then brings the project window forward for typing the quantity.
 */
#include "kvBudgetDrop.h"

#include "kvTakeItem.h"
#include "kvYssDataSet.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxDragInfo.h"
#include "qxErrors.h"
#include "qxPrompter.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace Qt::StringLiterals;

TkvBudgetDrop::TkvBudgetDrop(TqxDBGrid& grid, TkvYssDataSet& budget, TqxDragInfo& drag, QObject* parent)
    : QObject(parent), FGrid(grid), FBudget(budget), FDrag(drag)
{
    FGrid.SetAutoBeginDrag(true);
    connect(&FGrid, &TqxDBGrid::OnStartDrag, this,
            [this] { FDrag.BeginDrag(TqxDragInfo::skBudgetGrid, &FGrid, true); });
    connect(&FGrid, &TqxDBGrid::OnEndDrag, this, [this](QObject*) { FDrag.EndDrag(); });
    // Leaving the grid always refuses; otherwise the answer is DragOver's, which also moves the
    // current cell under the mouse.
    FGrid.OnDragOver = [this](TqxDBGrid*, QObject*, int x, int y, TDragState state, bool& accept) {
        accept = state != dsDragLeave && DragOver(x, y);
    };
    connect(&FGrid, &TqxDBGrid::OnDragDrop, this, [this](QObject* source, int, int) { DropRows(source); });
}

bool TkvBudgetDrop::DragOver(int x, int y)
{
    const QPoint cell = FGrid.MouseCoord(x, y);
    // A source other than the item library, a negative coordinate or row 0 is refused.
    if (FDrag.SourceKind != TqxDragInfo::skItemLibrary || cell.x() < 0 || cell.y() <= 0)
        return false;
    FDrag.DragOver();
    // A row still in edit is posted first; if posting throws, the error is shown and the drop is
    // refused.
    try {
        if (FBudget.Editing())
            FBudget.Post();
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"提示"_s, TMsgIcon::Error);
        return false;
    }
    // The column is at least 2, so hovering over column 0 or 1 puts the current cell in column 2.
    FGrid.MoveToCell(std::max(cell.x(), 2), cell.y());
    FGrid.viewport()->update();
    return true;
}

bool TkvBudgetDrop::DropRows(QObject* source)
{
    auto* from = qobject_cast<TqxDBGrid*>(source);
    // A drop from this grid itself, or from anything that is not a grid, returns false at once.
    TqxDataSet* items = from && from != &FGrid ? from->DataSet() : nullptr;
    if (!items)
        return false;
    // Inserting rows may touch selections; the rows to take are fixed now.
    const QList<TqxBookmark> rows = from->SelectedRows().Items();
    bool inserted = false;
    if (!rows.isEmpty() && FBudget.CurrentGroup()) {
        try {
            if (FBudget.Editing())
                FBudget.Post();
            // The source's current row is remembered because the loop moves it onto each taken
            // row.
            TqxControlsLock hold(FBudget);
            const TqxBookmark keep = items->GetBookmark();
            for (const TqxBookmark& row : rows) {
                if (!items->BookmarkValid(row))
                    continue;
                // One insert per selected row: three selected rows give three new items, each
                // filled from the source row just made current.
                FBudget.InsertItem(FBudget.CurrentGroup());
                items->GotoBookmark(row);
                TakeItem(*items, FBudget);
                inserted = true;
            }
            if (items->BookmarkValid(keep))
                items->GotoBookmark(keep);
        } catch (const Exception& e) {
            // An error stops the remaining rows; rows already inserted stay, and true is still
            // returned.
            ShowMessage(e.Message, u"提示"_s, TMsgIcon::Error);
        }
        if (TqxColumn* quantity = FGrid.FindColumn(YssField::Quantity))
            FGrid.SetSelectedIndex(quantity->Index());
        FGrid.setFocus();
    }
    FDrag.Dropped();
    // The project window comes forward: the user goes on typing the quantity.
    for (QWidget* w = FGrid.parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
            break;
        }
    FGrid.activateWindow();
    return inserted;
}
