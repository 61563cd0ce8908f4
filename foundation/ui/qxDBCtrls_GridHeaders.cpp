/*
 * Two header views stand in for the grid's title row and its row indicator column. Both turn each
 * mouse press into a THit, made of an area, an indicator flag and a sizing flag, and pass it to
 * the owning grid's GridMouseDown, which decides what the press means. The title row takes its
 * texts from the grid's column objects, mapping each view index through ColumnOfView. It emits
 * OnTitleClick only when the press and the release land on the same section and the press was not
 * on a resize border. The indicator column fills the selected rows, marks the current row
 * according to the data set's state and makes a pressed row current.
 */
#include "qxDBCtrls_GridHeaders.h"

#include "qxDBCtrls_DBGrid.h"
#include "qxDBCtrls_GridDelegate.h"
#include "qxDataSetModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

// ---------------------------------------------------------------- title row

TqxDBGridTitle::TqxDBGridTitle(TqxDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid)
{
    // The base class neither selects nor sorts on a click; clicks are reported by this class
    // instead.
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TqxDBGridTitle::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // When no column stands at this view index, the header keeps the text the base class gave it.
    if (const TqxColumn* column = FGrid->Columns(FGrid->ColumnOfView(logicalIndex)))
        option->text = column->Title();
}

// This returns the logical section whose right border is under pos, or -1. With a grip of 4 and a
// section at 100 that is 80 wide, pos 102 gives the visible section before it, pos 178 gives this
// section and pos 140 gives -1.
int TqxDBGridTitle::SizingSectionAt(int pos) const
{
    // As the header itself finds the border it resizes by.
    const int visual = visualIndexAt(pos);
    if (visual < 0)
        return -1;
    const int logical = logicalIndex(visual);
    const int start = sectionViewportPosition(logical);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    int handle = -1;
    if (pos < start + grip) {
        // Hidden sections are skipped, so the left edge of a section resizes its visible left
        // neighbour. The left edge of the first visible section gives -1.
        for (int v = visual - 1; v >= 0 && handle < 0; --v)
            if (!isSectionHidden(logicalIndex(v)))
                handle = logicalIndex(v);
    } else if (pos > start + sectionSize(logical) - grip) {
        handle = logical;
    }
    // Only Interactive sections count, since the others cannot be dragged wider.
    return handle >= 0 && sectionResizeMode(handle) == Interactive ? handle : -1;
}

void TqxDBGridTitle::mousePressEvent(QMouseEvent* event)
{
    const int pos = event->position().toPoint().x();
    // The sizing flag is taken from the press position before the base class handles it, and a
    // sizing press leaves FPressed at -1, so a border press never becomes a title click.
    const bool sizing = SizingSectionAt(pos) >= 0;
    QHeaderView::mousePressEvent(event);
    FPressed = sizing ? -1 : logicalIndexAt(pos);
    TqxDBGrid::THit hit{TqxDBGrid::THitArea::Title, false, sizing};
    // A press past the last section hits no title and is reported as Outside.
    if (!sizing && FPressed < 0)
        hit.Area = TqxDBGrid::THitArea::Outside;
    FGrid->GridMouseDown(hit, event->button(), event->buttons(), event->modifiers(), false,
                         event->globalPosition().toPoint());
}

void TqxDBGridTitle::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    const int pressed = FPressed;
    FPressed = -1;
    // A release over another section, or outside all of them, gives no click.
    if (pressed >= 0 && pressed == logicalIndexAt(event->position().toPoint()))
        Q_EMIT FGrid->OnTitleClick(FGrid->Columns(FGrid->ColumnOfView(pressed)));
}

void TqxDBGridTitle::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int pos = event->position().toPoint().x();
    const bool sizing = SizingSectionAt(pos) >= 0;
    QHeaderView::mouseDoubleClickEvent(event);
    TqxDBGrid::THit hit{TqxDBGrid::THitArea::Title, false, sizing};
    if (!sizing && logicalIndexAt(pos) < 0)
        hit.Area = TqxDBGrid::THitArea::Outside;
    FGrid->GridMouseDown(hit, event->button(), event->buttons(), event->modifiers(), true,
                         event->globalPosition().toPoint());
}

// ---------------------------------------------------------------- indicator column

TqxDBGridIndicator::TqxDBGridIndicator(TqxDBGrid* grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(Fixed);
    setMinimumSectionSize(1);
}

QSize TqxDBGridIndicator::sizeHint() const
{
    return {TqxDBGrid::IndicatorWidth + 1, QHeaderView::sizeHint().height()};
}

void TqxDBGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const TqxDataSetModel* model = FGrid->Model();
    const TqxDataSet* table = FGrid->DataSet();
    // The mark is a 7 by 9 box, 2 pixels from the left and centred: for a row with top 0 and
    // height 20, the centre y is 9, so the box runs from 5 to 13.
    const QRect mark(rect.left() + 2, rect.center().y() - 4, 7, 9);
    // With antialiasing off, the one-pixel lines of the marks fall on whole pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The selection fill is inset by one pixel, so the border lines drawn above stay visible.
    if (FGrid->SelectedRows().Contains(model->BookmarkAt(logicalIndex))) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(TqxDBGridDelegate::RowSelectedColor);
        painter->drawRect(rect.left() + 1, rect.top() + 1, rect.width() - 3, rect.height() - 3);
    }
    // Only the current row gets a mark, and none is drawn when the grid has no data set.
    if (table && logicalIndex == model->CurrentRow()) {
        painter->setPen(Qt::black);
        painter->setBrush(Qt::black);
        switch (table->State()) {
        case TqxDataSetState::Insert: // an asterisk: a new row
            painter->drawLine(mark.center().x(), mark.top() + 1, mark.center().x(), mark.bottom() - 1);
            painter->drawLine(mark.left(), mark.center().y(), mark.right(), mark.center().y());
            painter->drawLine(mark.left() + 1, mark.top() + 2, mark.right() - 1, mark.bottom() - 2);
            painter->drawLine(mark.left() + 1, mark.bottom() - 2, mark.right() - 1, mark.top() + 2);
            break;
        case TqxDataSetState::Edit: // an I-beam: the row is being edited
            painter->drawLine(mark.center().x(), mark.top(), mark.center().x(), mark.bottom());
            painter->drawLine(mark.center().x() - 2, mark.top(), mark.center().x() + 2, mark.top());
            painter->drawLine(mark.center().x() - 2, mark.bottom(), mark.center().x() + 2, mark.bottom());
            break;
        default: { // an arrowhead: the current row
            const QPoint arrow[3] = {{mark.left() + 1, mark.top()}, {mark.left() + 5, mark.center().y()},
                                     {mark.left() + 1, mark.bottom()}};
            painter->drawPolygon(arrow, 3);
            break;
        }
        }
    }
    painter->restore();
}

void TqxDBGridIndicator::Press(QMouseEvent* event, bool doubleClick)
{
    // A click puts the clicked row current, in the current column.
    const int row = logicalIndexAt(event->position().toPoint());
    // A press below the last row is reported as Outside, still with the indicator flag set.
    TqxDBGrid::THit hit{TqxDBGrid::THitArea::Outside, true, false};
    if (row >= 0) {
        hit.Area = TqxDBGrid::THitArea::Indicator;
        // The current column is kept; when nothing is current, the selected column's view index is
        // used, and std::max turns a missing one (-1) into column 0.
        const int view = FGrid->currentIndex().isValid() ? FGrid->currentIndex().column()
                                                         : FGrid->ViewOfColumn(FGrid->SelectedIndex());
        // FMousePressing is true only while setCurrentIndex runs, so whatever the grid does in
        // reaction to this change sees it set.
        FGrid->FMousePressing = true;
        FGrid->setCurrentIndex(model()->index(row, std::max(view, 0)));
        FGrid->FMousePressing = false;
    }
    FGrid->GridMouseDown(hit, event->button(), event->buttons(), event->modifiers(), doubleClick,
                         event->globalPosition().toPoint());
}

void TqxDBGridIndicator::mousePressEvent(QMouseEvent* event) { Press(event, false); }

void TqxDBGridIndicator::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void TqxDBGridIndicator::mouseMoveEvent(QMouseEvent* event)
{
    // The move is accepted only when the grid's DragMoved reports that it used it.
    if (FGrid->DragMoved(event->globalPosition().toPoint(), event->buttons()))
        event->accept();
}

// The release goes straight to GridMouseUp, bypassing the base class.
void TqxDBGridIndicator::mouseReleaseEvent(QMouseEvent*) { FGrid->GridMouseUp(); }
