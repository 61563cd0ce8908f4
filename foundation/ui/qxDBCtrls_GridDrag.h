#pragma once
// Rows dragged from one grid of the program to another (items from the
// item library into a budget, budget rows into the library). Both ends live
// in this program, so the drag is run here rather than by the desktop: it
// behaves the same on every display, and the grids under the mouse are told
// directly which grid the rows come from.
//
// While the left button is held, every mouse move in the program is taken
// by the drag: the grid under the mouse is asked whether it takes the rows,
// the cursor says so, and releasing the button over a grid that takes them
// drops them there. Escape, or releasing anywhere else, ends the drag with
// nothing dropped. Held near the top or bottom edge of a grid that takes the
// rows, the drag scrolls that grid, so a row out of sight can be reached.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QWidget;
class TqxDBGrid;

class TqxGridRowDrag final : public QObject {
    Q_OBJECT
public:
    // Starts a drag of source's selected rows; false while another runs.
    static bool Start(TqxDBGrid* source);
    // The grid being dragged from, or none when no drag runs.
    static TqxDBGrid* Source();
    // Ends a running drag without a drop.
    static void Cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TqxGridRowDrag(TqxDBGrid* source);
    // The grid at a point of the screen: the widget that got the event when
    // the point lies on it, else whatever window is under the point.
    static TqxDBGrid* GridAt(QWidget* receiver, const QPoint& global);
    void Move(QWidget* receiver, const QPoint& global);
    void Finish(bool drop, const QPoint& global);
    // Scrolls the grid under the mouse one row towards the edge the mouse is at; false when not at one.
    bool ScrollAtEdge();

    QPointer<TqxDBGrid> FSource;
    QPointer<TqxDBGrid> FTarget; // the grid under the mouse
    bool FAccepted = false;      // ...and whether it takes the rows
    QPoint FLast;                // where the mouse was last seen, on the screen
    QTimer FScroll;              // goes on scrolling while the mouse rests at an edge
};
