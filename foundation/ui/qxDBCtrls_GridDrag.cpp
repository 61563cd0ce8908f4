/*
 * Runs one row drag at a time. The drag object acts as a filter on every event of the application
 * and is held in a file-level guarded pointer, so Source and Cancel can reach it without an
 * instance. Start creates it, installs the filter and sets a forbidden cursor. The filter sends
 * mouse moves to Move, a left release to Move and then Finish, and Escape to Finish with no drop.
 * Move finds the grid under the mouse and asks it through RowDragOver, which sets FAccepted and
 * the cursor. Finish undoes the filter and the cursor, drops or leaves, reports to the source
 * through EndRowDrag and deletes the object later.
 */
#include "qxDBCtrls_GridDrag.h"

#include "qxDBCtrls_DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Being a QPointer, it also reads null if the drag object is destroyed by other means, such as
// qApp deleting its children.
QPointer<TqxGridRowDrag> gDrag;

} // namespace

// Parented to qApp rather than to a grid. FSource is guarded, so it reads null once the source
// grid is destroyed.
TqxGridRowDrag::TqxGridRowDrag(TqxDBGrid* source) : QObject(qApp), FSource(source)
{
    FScroll.setInterval(80);
    connect(&FScroll, &QTimer::timeout, this, [this] {
        // Each tick scrolls one step. The timer stops itself as soon as a tick scrolls nothing,
        // for instance at the end of the list or once the mouse has left the edge zone.
        if (!ScrollAtEdge())
            FScroll.stop();
        else // the row under the resting mouse is another one now
            FAccepted = FTarget->RowDragOver(FSource, FTarget->mapFromGlobal(FLast), dsDragMove);
    });
}

bool TqxGridRowDrag::Start(TqxDBGrid* source)
{
    // A second Start while a drag runs is refused, so there is never more than one filter or one
    // cursor override.
    if (gDrag || !source || !qApp)
        return false;
    gDrag = new TqxGridRowDrag(source);
    qApp->installEventFilter(gDrag);
    // Finish restores this override once, so each successful Start is paired with one restore.
    QApplication::setOverrideCursor(Qt::ForbiddenCursor);
    return true;
}

TqxDBGrid* TqxGridRowDrag::Source() { return gDrag ? gDrag->FSource.data() : nullptr; }

void TqxGridRowDrag::Cancel()
{
    if (gDrag)
        gDrag->Finish(false, QPoint());
}

TqxDBGrid* TqxGridRowDrag::GridAt(QWidget* receiver, const QPoint& global)
{
    QWidget* under = nullptr;
    if (receiver && receiver->isVisible() && receiver->rect().contains(receiver->mapFromGlobal(global)))
        under = receiver;
    else
        under = QApplication::widgetAt(global);
    // Walking up the parents to the window finds the grid even when the point is over one of its
    // children, such as the viewport or a header.
    for (QWidget* w = under; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* grid = qobject_cast<TqxDBGrid*>(w))
            return grid;
    return nullptr;
}

bool TqxGridRowDrag::ScrollAtEdge()
{
    if (!FTarget || !FAccepted)
        return false;
    QWidget* area = FTarget->viewport();
    const QPoint at = area->mapFromGlobal(FLast);
    // The zone is half the default row height, at least 4 pixels: with 20-pixel rows, the top and
    // bottom 10 pixels scroll.
    const int zone = std::max(4, FTarget->verticalHeader()->defaultSectionSize() / 2);
    if (at.x() < 0 || at.x() >= area->width())
        return false;
    int step = 0;
    if (at.y() >= 0 && at.y() < zone)
        step = -1;
    else if (at.y() < area->height() && at.y() >= area->height() - zone)
        step = 1;
    QScrollBar* bar = FTarget->verticalScrollBar();
    const int before = bar->value();
    if (step != 0)
        bar->setValue(before + step * bar->singleStep());
    // This is true only if the bar actually moved, so at the top with a step of -1 it returns
    // false.
    return bar->value() != before;
}

void TqxGridRowDrag::Move(QWidget* receiver, const QPoint& global)
{
    FLast = global;
    TqxDBGrid* grid = GridAt(receiver, global);
    // A grid that is left, whether for another grid or for none, hears dsDragLeave at (-1, -1)
    // before the new grid hears dsDragEnter.
    if (FTarget && FTarget != grid) {
        FTarget->RowDragOver(FSource, QPoint(-1, -1), dsDragLeave);
        FTarget = nullptr;
        FAccepted = false;
    }
    bool scrolled = false;
    if (grid) {
        // A grid hears dsDragEnter on the first move over it and dsDragMove on every move after
        // that.
        const TDragState state = FTarget ? dsDragMove : dsDragEnter;
        FTarget = grid;
        const int before = grid->verticalScrollBar()->value();
        FAccepted = grid->RowDragOver(FSource, grid->mapFromGlobal(global), state);
        scrolled = grid->verticalScrollBar()->value() != before; // the host brought a row into sight itself
    }
    QApplication::changeOverrideCursor(FAccepted ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
    // The timer starts when this move scrolled, whether the host scrolled or the edge did.
    if (receiver && (scrolled || ScrollAtEdge()))
        FScroll.start();
}

void TqxGridRowDrag::Finish(bool drop, const QPoint& global)
{
    qApp->removeEventFilter(this);
    FScroll.stop();
    QApplication::restoreOverrideCursor();
    // A drop needs both a release and a target that accepted on the last move; in any other case
    // the target only hears dsDragLeave.
    const QPointer<TqxDBGrid> target = drop && FAccepted ? FTarget : nullptr;
    if (FTarget && !target)
        FTarget->RowDragOver(FSource, QPoint(-1, -1), dsDragLeave);
    if (target && FSource)
        target->RowDrop(FSource, target->mapFromGlobal(global));
    if (FSource)
        FSource->EndRowDrag(target);
    // Finish runs inside this object's filter or timer slot, so an immediate delete would destroy
    // the object while it is still in use.
    deleteLater();
    gDrag = nullptr;
}

bool TqxGridRowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (!FSource) { // the grid went away under the drag
        Finish(false, QPoint());
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A move with the left button up means the drag is over, so it ends without a drop.
        if (!(e->buttons() & Qt::LeftButton)) {
            Finish(false, QPoint()); // the release went where the program could not see it
            return false;
        }
        Move(receiver, e->globalPosition().toPoint());
        // Moves are swallowed, so widgets under the mouse see no hover or drag while the drag
        // runs.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return true;
        const QPoint global = e->globalPosition().toPoint();
        Move(receiver, global);
        const bool toSource = receiver == FSource || FSource->isAncestorOf(receiver);
        Finish(true, global);
        // The grid that was pressed hears of the release, so it is done with the press.
        return !toSource;
    }
    // Presses are swallowed, so no widget starts anything new during the drag.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Finish(false, QPoint());
            return true;
        }
        return false;
    default:
        return false;
    }
}
