// The grid's mouse: row selection through the indicator column and the
// title's corner, the drag of the selected rows, cells by position and
// drops on the grid.

#include "qxDBCtrls_DBGrid.h"

#include "qxDBCtrls_GridDrag.h"
#include "qxDBCtrls_GridHeaders.h"
#include "qxErrors.h"
#include "qxUiFunctions.h"

#include <QAbstractButton>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------- row selection

void TqxDBGrid::RepaintSelection()
{
    viewport()->update();
    FIndicator->viewport()->update();
}

// Returns early when nothing is selected, so clearing an empty selection costs no repaint.
void TqxDBGrid::ClearSelectedRows()
{
    if (FSelectedRows.IsEmpty())
        return;
    FSelectedRows.Clear();
    RepaintSelection();
}

bool TqxDBGrid::CurrentRowSelected() const
{
    // The current row counts as selected only while the table is open and its bookmark is in the
    // selection set.
    return TableOpen() && FSelectedRows.Contains(DataSet()->GetBookmark());
}

void TqxDBGrid::SetCurrentRowSelected(bool on)
{
    // The selection is left untouched, with no repaint, while the table is closed or the current
    // record is in Insert state.
    if (!TableOpen() || DataSet()->State() == TqxDataSetState::Insert)
        return;
    const TqxBookmark b = DataSet()->GetBookmark();
    if (on)
        FSelectedRows.Add(b);
    else
        FSelectedRows.Remove(b);
    RepaintSelection();
}

void TqxDBGrid::SelectClickedRow(bool ctrl)
{
    TqxDataSet* ds = DataSet();
    if (ds->State() == TqxDataSetState::Insert || ds->IsEmpty())
        return;
    const TqxBookmark b = ds->GetBookmark();
    // Ctrl toggles only the current row. Without Ctrl, selection {A,B} plus a click on A gives
    // {A}, and {A} plus a click on A gives an empty selection.
    if (ctrl) {
        FSelectedRows.Toggle(b);
    } else {
        // A plain click on the only selected row unselects it; otherwise that row alone is selected.
        const bool onlyThis = FSelectedRows.Count() == 1 && FSelectedRows.Contains(b);
        FSelectedRows.Clear();
        if (!onlyThis)
            FSelectedRows.Add(b);
    }
    RepaintSelection();
}

// Every record is visited from first to last, and OnBeforeRowSelect may veto each one. The
// accepted bookmarks are then handed to ToggleAll together.
void TqxDBGrid::ToggleAllRows()
{
    if (!TableOpen())
        return;
    TqxDataSet* ds = DataSet();
    QList<TqxBookmark> accepted;
    {
        // The lock is held for the whole walk and released at the closing brace, before the
        // repaint.
        TqxControlsLock lock(*ds);
        ds->CheckBrowseMode();
        const TqxBookmark keep = ds->GetBookmark();
        try {
            for (ds->First(); !ds->Eof(); ds->Next()) {
                bool accept = true;
                if (OnBeforeRowSelect)
                    OnBeforeRowSelect(this, accept);
                if (accept)
                    accepted.append(ds->GetBookmark());
            }
        } catch (...) {
            // When a hook throws, the cursor goes back to the row it was on before the exception
            // is passed on, so a failing walk does not leave the grid on another record.
            if (ds->BookmarkValid(keep))
                ds->GotoBookmark(keep);
            throw;
        }
        FSelectedRows.ToggleAll(accepted);
        if (ds->BookmarkValid(keep))
            ds->GotoBookmark(keep);
    }
    RepaintSelection();
}

// ---------------------------------------------------------------- mouse

TqxDBGrid::THit TqxDBGrid::HitOfViewport(const QPoint& pos) const
{
    // A viewport point is only ever Data or Outside, with both flags false. The title corner
    // supplies its own hit through eventFilter.
    return {indexAt(pos).isValid() ? THitArea::Data : THitArea::Outside, false, false};
}

void TqxDBGrid::GridMouseDown(const THit& hit, Qt::MouseButton button, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers, bool doubleClick, const QPoint& globalPos)
{
    FDragArmed = false;
    FSelectOnRelease = false;
    // The double click is reported before any check, so it fires even on a closed table or outside
    // the cells.
    if (doubleClick)
        Q_EMIT OnRowDblClick();
    if (!TableOpen() || hit.Area == THitArea::Outside || hit.Sizing)
        return;
    // With dgRowSelect off and FCellClickSelectsRow false, a press on a data cell clears the
    // selection and only the indicator column selects rows.
    const bool selectingArea = hit.IndicatorColumn || (FOptions & dgRowSelect) ||
                               (FCellClickSelectsRow && hit.Area == THitArea::Data);
    if (!FRowSelect || !selectingArea) {
        ClearSelectedRows();
        return;
    }
    try {
        if (button == Qt::LeftButton) {
            const bool ctrl = modifiers & Qt::ControlModifier;
            // A left press on the title corner toggles every row, Shift selects a range from the
            // anchor, and Ctrl adds to the selection instead of replacing it.
            if (hit.Area == THitArea::Title) {
                ToggleAllRows();
            } else if (modifiers & Qt::ShiftModifier) {
                SelectRange(ctrl);
            } else if (!ctrl && FAutoBeginDrag && CurrentRowSelected()) {
                // A press on a selected row may start dragging the whole
                // selection; only a click without a drag narrows it.
                FSelectOnRelease = true;
            } else {
                SelectCurrentRow(ctrl);
            }
            if (!FSelectOnRelease)
                Q_EMIT OnAfterRowSelect();
        }
        // Arming does not depend on the left-button branch. Any press without the right button
        // held arms a drag once rows are selected and OnBeforeRowDrag agrees, including the press
        // that just toggled every row.
        if (!(buttons & Qt::RightButton) && !FSelectedRows.IsEmpty() && FAutoBeginDrag) {
            bool accept = true;
            if (OnBeforeRowDrag)
                OnBeforeRowDrag(this, accept);
            if (accept)
                ArmDrag(globalPos);
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
}

// The deferred plain click is applied here. With {A,B} selected and the press on A, the release
// leaves {A}.
void TqxDBGrid::GridMouseUp()
{
    FDragArmed = false;
    if (!FSelectOnRelease)
        return;
    FSelectOnRelease = false;
    try {
        if (TableOpen()) {
            SelectCurrentRow(false);
            Q_EMIT OnAfterRowSelect();
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
}

void TqxDBGrid::SelectCurrentRow(bool ctrl)
{
    if (!TableOpen())
        return;
    // A veto from OnBeforeRowSelect skips only the selection. The anchor still moves to the
    // current row, so a later Shift press ranges from here.
    bool accept = true;
    if (OnBeforeRowSelect)
        OnBeforeRowSelect(this, accept);
    if (accept)
        SelectClickedRow(ctrl);
    if (DataSet()->State() != TqxDataSetState::Insert)
        FSelectAnchor = DataSet()->GetBookmark();
}

// Every row between the anchor and the current record is visited, both ends included and in either
// direction. Without add, the result replaces the selection.
void TqxDBGrid::SelectRange(bool add)
{
    TqxDataSet* ds = DataSet();
    if (!TableOpen() || ds->IsEmpty())
        return;
    QList<TqxBookmark> accepted;
    {
        TqxControlsLock lock(*ds);
        ds->CheckBrowseMode();
        const TqxBookmark target = ds->GetBookmark();
        // RecNo counts from one, while the rows used here count from zero.
        const int to = ds->RecNo() - 1;
        int from = ds->BookmarkValid(FSelectAnchor) ? ds->RowOf(FSelectAnchor) : -1;
        // A missing or invalid anchor makes the range just the current row, and that row becomes
        // the new anchor.
        if (from < 0) {
            from = to;
            FSelectAnchor = target;
        }
        const int step = from <= to ? 1 : -1;
        try {
            // The loop stops only after handling `to`. For example, anchor RecNo 3 and current
            // RecNo 6 give rows 2 to 5, which are RecNo 3 to 6 (four records).
            for (int row = from;; row += step) {
                ds->SetRecNo(row + 1);
                bool accept = true;
                if (OnBeforeRowSelect)
                    OnBeforeRowSelect(this, accept);
                if (accept)
                    accepted.append(ds->GetBookmark());
                if (row == to)
                    break;
            }
        } catch (...) {
            if (ds->BookmarkValid(target))
                ds->GotoBookmark(target);
            throw;
        }
        if (ds->BookmarkValid(target))
            ds->GotoBookmark(target);
    }
    if (!add)
        FSelectedRows.Clear();
    for (const TqxBookmark& b : accepted)
        FSelectedRows.Add(b);
    RepaintSelection();
}

void TqxDBGrid::ArmDrag(const QPoint& globalPos)
{
    FDragArmed = true;
    FDragStart = globalPos;
}

// True when the move started the drag.
bool TqxDBGrid::DragMoved(const QPoint& globalPos, Qt::MouseButtons buttons)
{
    if (!FDragArmed || !(buttons & Qt::LeftButton))
        return false;
    const QPoint d = globalPos - FDragStart;
    // A drag needs four pixels of movement in either axis: a move of (3,3) stays armed, while
    // (4,0) starts it.
    if (std::abs(d.x()) < 4 && std::abs(d.y()) < 4)
        return false;
    FDragArmed = false;
    // The press that began the drag is no click on a cell any more.
    FPressIndex = QPersistentModelIndex();
    // Clearing FSelectOnRelease stops the release after a drag from narrowing the selection to one
    // row.
    FSelectOnRelease = false;
    StartRowDrag();
    return true;
}

void TqxDBGrid::StartRowDrag()
{
    Q_EMIT OnStartDrag();
    // When no drag could start, OnEndDrag still fires, with a null target, so every OnStartDrag is
    // followed by one OnEndDrag.
    if (!TqxGridRowDrag::Start(this))
        EndRowDrag(nullptr);
}

void TqxDBGrid::EndRowDrag(QObject* target)
{
    FDragArmed = false;
    // The release may have gone to the grid it was dropped on.
    if (state() != EditingState)
        setState(NoState);
    Q_EMIT OnEndDrag(target);
}

bool TqxDBGrid::RowDragOver(TqxDBGrid* source, const QPoint& pos, TDragState state)
{
    // Without a handler the answer is always false. On dsDragLeave it is false whatever the
    // handler says.
    bool accept = state != dsDragLeave;
    if (OnDragOver)
        OnDragOver(this, source, pos.x(), pos.y(), state, accept);
    else
        accept = false;
    return accept && state != dsDragLeave;
}

void TqxDBGrid::RowDrop(TqxDBGrid* source, const QPoint& pos)
{
    try {
        // An Exception thrown by a connected slot is shown as a message instead of leaving the
        // grid.
        Q_EMIT OnDragDrop(source, pos.x(), pos.y());
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
}

void TqxDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The current cell is read before the base press moves it. FPressOnCurrent then records a left
    // press on the cell that was already current, which mouseReleaseEvent uses to start editing.
    const QModelIndex before = currentIndex();
    const bool doubleClick = FDoubleClick;
    // The flag from mouseDoubleClickEvent is used once. The view's own press during a double click
    // is reported as that double click, and later presses are not.
    FDoubleClick = false;
    FMousePressing = true;
    QTableView::mousePressEvent(event); // makes the clicked cell current
    FMousePressing = false;
    FPressIndex = indexAt(pos);
    FPressOnCurrent = FPressIndex.isValid() && FPressIndex == before && event->button() == Qt::LeftButton;
    GridMouseDown(HitOfViewport(pos), event->button(), event->buttons(), event->modifiers(), doubleClick,
                  event->globalPosition().toPoint());
}

void TqxDBGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Once the move has started a row drag, it is not passed on to the view.
    if (DragMoved(event->globalPosition().toPoint(), event->buttons()))
        return;
    QTableView::mouseMoveEvent(event);
}

void TqxDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    GridMouseUp();
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click needs a left-button press and release on the same valid cell. A drag clears
    // FPressIndex, so no click follows it.
    if (event->button() != Qt::LeftButton || !index.isValid() || index != FPressIndex)
        return;
    Q_EMIT OnCellClick(Columns(ColumnOfView(index.column())));
    // A click on the cell that was already current starts editing it.
    if (FPressOnCurrent && currentIndex() == index)
        edit(index, SelectedClicked, event);
}

void TqxDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view may turn the double click into a press of its own; that press is the double click.
    FDoubleClick = true;
    QTableView::mouseDoubleClickEvent(event);
    // A flag still set here means the view made no press of its own, so the double click is
    // reported from here.
    if (FDoubleClick) {
        FDoubleClick = false;
        GridMouseDown(HitOfViewport(event->position().toPoint()), event->button(), event->buttons(),
                      event->modifiers(), true, event->globalPosition().toPoint());
    }
}

bool TqxDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Presses on the corner widget count as title hits in the indicator column. The events are
    // consumed so the corner does not act on them itself.
    if (watched == FCorner) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* e = static_cast<QMouseEvent*>(event);
            GridMouseDown({THitArea::Title, true, false}, e->button(), e->buttons(), e->modifiers(),
                          event->type() == QEvent::MouseButtonDblClick, e->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
            GridMouseUp();
            return true;
        case QEvent::MouseMove:
            DragMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                      static_cast<QMouseEvent*>(event)->buttons());
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- cells by position

QPoint TqxDBGrid::MouseCoord(int x, int y) const
{
    const QPoint origin = viewport()->geometry().topLeft();
    const int indicator = FOptions & dgIndicator ? 1 : 0;
    const int title = FOptions & dgTitles ? 1 : 0;
    int col = -1;
    if (indicator && x >= FIndicator->x() && x < origin.x())
        col = 0;
    else if (x >= origin.x() && ColumnOfView(columnAt(x - origin.x())) >= 0)
        col = ColumnOfView(columnAt(x - origin.x())) + indicator;
    int row = -1;
    if (title && y >= FTitle->y() && y < origin.y())
        row = 0;
    else if (y >= origin.y() && rowAt(y - origin.y()) >= 0)
        row = rowAt(y - origin.y()) - rowAt(0) + title;
    return col >= 0 && row >= 0 ? QPoint(col, row) : QPoint(-1, -1);
}

void TqxDBGrid::MoveToCell(int aCol, int aRow)
{
    // MoveToCell is the reverse of MouseCoord. Indicator and title positions (0) are ignored, so
    // (1,3) moves to column 0, row top+2.
    if (aCol <= 0 || aRow <= 0 || !TableOpen())
        return;
    const int column = aCol - (FOptions & dgIndicator ? 1 : 0);
    const int top = rowAt(0);
    const int row = top + aRow - (FOptions & dgTitles ? 1 : 0);
    if (column < 0 || column >= ColumnCount() || top < 0 || row < 0 || row >= FModel->rowCount())
        return;
    SetSelectedIndex(column);
    // The view column comes from FCurrentColumn as SetSelectedIndex left it. A column with no view
    // position moves only the model's current row.
    const int view = ViewOfColumn(FCurrentColumn);
    if (view >= 0)
        setCurrentIndex(FModel->index(row, view));
    else
        FModel->SetCurrentRow(row);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

// ---------------------------------------------------------------- dropping on the grid

void TqxDBGrid::HandleDragOver(QDropEvent* event, TDragState state)
{
    // Without an OnDragOver handler, every external drag is refused.
    if (!OnDragOver) {
        event->ignore();
        return;
    }
    bool accept = true;
    // The position is shifted from viewport into grid-widget coordinates, the same space
    // MouseCoord takes.
    const QPoint pos = event->position().toPoint() + viewport()->geometry().topLeft();
    OnDragOver(this, event->source(), pos.x(), pos.y(), state, accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TqxDBGrid::dragEnterEvent(QDragEnterEvent* event) { HandleDragOver(event, dsDragEnter); }

void TqxDBGrid::dragMoveEvent(QDragMoveEvent* event) { HandleDragOver(event, dsDragMove); }

void TqxDBGrid::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    if (OnDragOver) {
        bool accept = false;
        // The handler learns of the leave with no source and (-1,-1), and its answer is ignored.
        OnDragOver(this, nullptr, -1, -1, dsDragLeave, accept);
    }
}

void TqxDBGrid::dropEvent(QDropEvent* event)
{
    const QPoint pos = event->position().toPoint() + viewport()->geometry().topLeft();
    // A drop is always accepted once it arrives, since only dragMoveEvent's acceptance lets it
    // reach here.
    event->acceptProposedAction();
    Q_EMIT OnDragDrop(event->source(), pos.x(), pos.y());
}
