// The item library beside the project windows: docked at an edge of the main
// window, it never covers a project's pages, its grid or the lookup panel
// floating over that grid. Dragged off by its title it floats like any tool
// window. Where it is (which edge, or floating) and its bounds are kept in
// [Setup] with the rest of the layout.

#include "Win_Main.h"

#include "AppClasses.h"
#include "Win_KavelinDialog.h"
#include "qxActionTable.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The dock's close box closes the library itself, so that it keeps its grid
// layout and the View command learns it is gone, as when it floated alone.
class TDockClose final : public QObject {
public:
    TDockClose(QObject* parent, std::function<void()> onClose) : QObject(parent), FOnClose(std::move(onClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            FOnClose();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnClose;
};

constexpr int DockWidthAtFirst = 420; // a floating library's width is too much beside a budget

} // namespace

const QString TForm_Main::ItemDockKey = u"TW_Dock"_s;

void TForm_Main::CreateItemDock()
{
    Dock_ItemTemp = new QDockWidget(this);
    Dock_ItemTemp->setObjectName(u"Dock_ItemTemp"_s);
    Dock_ItemTemp->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    Dock_ItemTemp->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                               QDockWidget::DockWidgetFloatable);
    if (ItemTemp) {
        Dock_ItemTemp->setWindowTitle(ItemTemp->windowTitle());
        // No window of its own any more: the dock is its frame.
        ItemTemp->setParent(Dock_ItemTemp, Qt::Widget);
        Dock_ItemTemp->setWidget(ItemTemp);
    }
    addDockWidget(Qt::RightDockWidgetArea, Dock_ItemTemp);
    Dock_ItemTemp->hide();
    // Shown and hidden by the View command alone, which the layout follows.
    Dock_ItemTemp->toggleViewAction()->setVisible(false);
    Dock_ItemTemp->installEventFilter(new TDockClose(this, [this] {
        if (FClosing)
            return;
        if (ItemTemp && ItemTemp->isVisible())
            ItemTemp->close();
        ActionOf(this, u"View_ItemTemplate"_s)->setChecked(false);
    }));
}

Qt::DockWidgetArea TForm_Main::ItemDockArea() const
{
    if (!Dock_ItemTemp || Dock_ItemTemp->isFloating())
        return Qt::NoDockWidgetArea;
    return dockWidgetArea(Dock_ItemTemp);
}

void TForm_Main::PlaceItemTemp(const QRect& bounds)
{
    if (!Dock_ItemTemp)
        return;
    // An unknown or missing place (a layout from before the library docked)
    // puts it at the right edge, not as wide as it floated.
    const QString where = FInfo.GetSetupValue(ItemDockKey).trimmed();
    const bool known = FInfo.SetupValues.HasName(ItemDockKey);
    if (where.compare(u"None"_s, Qt::CaseInsensitive) == 0) {
        Dock_ItemTemp->setFloating(true);
        Dock_ItemTemp->move(bounds.topLeft());
        Dock_ItemTemp->resize(bounds.size());
        return;
    }
    const Qt::DockWidgetArea area =
        where.compare(u"Left"_s, Qt::CaseInsensitive) == 0 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
    Dock_ItemTemp->setFloating(false);
    addDockWidget(area, Dock_ItemTemp);
    FItemDockWidth = known ? bounds.width() : qMin(bounds.width(), DockWidthAtFirst);
    FItemDockWidth = qMax(FItemDockWidth, Dock_ItemTemp->minimumSizeHint().width());
    resizeDocks({Dock_ItemTemp}, {FItemDockWidth}, Qt::Horizontal);
}

void TForm_Main::SettleItemDock()
{
    ApplyItemDockWidth();
    // Floating, it was shown before the main window had a window of its own
    // to stay over: shown again now, the window manager keeps it on top.
    if (Dock_ItemTemp && Dock_ItemTemp->isFloating() && Dock_ItemTemp->isVisible()) {
        if (QWindow* frame = Dock_ItemTemp->windowHandle(); frame && !frame->transientParent()) {
            Dock_ItemTemp->hide();
            frame->setTransientParent(windowHandle());
            Dock_ItemTemp->show();
        }
        Dock_ItemTemp->raise();
    }
}

void TForm_Main::ApplyItemDockWidth()
{
    // The main window's layout settles its docks once it is shown: the width
    // read from the layout is put again then.
    if (Dock_ItemTemp && !Dock_ItemTemp->isFloating() && FItemDockWidth > 0)
        resizeDocks({Dock_ItemTemp}, {FItemDockWidth}, Qt::Horizontal);
}

QRect TForm_Main::ItemTempBounds() const
{
    if (!Dock_ItemTemp)
        return {};
    if (Dock_ItemTemp->isFloating())
        return {Dock_ItemTemp->pos(), Dock_ItemTemp->size()};
    // Docked: where it stands on the screen. A hidden dock has no size of its
    // own; it keeps the width it was given.
    if (!Dock_ItemTemp->isVisible())
        return {Dock_ItemTemp->pos(), QSize(FItemDockWidth, Dock_ItemTemp->height())};
    return {Dock_ItemTemp->mapToGlobal(QPoint(0, 0)), Dock_ItemTemp->size()};
}

QString TForm_Main::ItemDockText() const
{
    switch (ItemDockArea()) {
    case Qt::LeftDockWidgetArea: return u"Left"_s;
    case Qt::NoDockWidgetArea: return u"None"_s;
    default: return u"Right"_s;
    }
}

void TForm_Main::ShowItemTemp(bool visible)
{
    ActionOf(this, u"View_ItemTemplate"_s)->setChecked(visible);
    // Leaving with the keyboard: it goes back to the project worked on, not
    // to whichever window is next in the focus chain.
    if (!visible && ItemTemp && ItemTemp->isAncestorOf(QApplication::focusWidget()))
        GoToProject();
    // After its own close (Esc) it is hidden inside the dock: both go together.
    if (ItemTemp)
        ItemTemp->setVisible(visible);
    if (Dock_ItemTemp) {
        if (!visible && Dock_ItemTemp->isVisible() && !Dock_ItemTemp->isFloating())
            FItemDockWidth = Dock_ItemTemp->width();
        Dock_ItemTemp->setVisible(visible);
        if (visible)
            QTimer::singleShot(0, this, [this] { ApplyItemDockWidth(); });
    }
}

bool TForm_Main::ItemTempHasKeyboard() const
{
    const QWidget* focus = QApplication::focusWidget();
    return ItemTemp && ItemTemp->isVisible() && focus && ItemTemp->isAncestorOf(focus) && focus->isActiveWindow();
}

void TForm_Main::FocusItemTemp()
{
    if (!ItemTemp || !Dock_ItemTemp)
        return;
    QWidget* frame = Dock_ItemTemp->isFloating() ? static_cast<QWidget*>(Dock_ItemTemp) : this;
    frame->raise();
    frame->activateWindow();
    // Back to the tree when the user worked there, else to the items.
    QWidget* to = ItemTemp->focusWidget();
    if (!to || to->objectName() != u"kvTreeView1"_s)
        to = ItemTemp->findChild<QWidget*>(u"qxDBGrid1"_s);
    (to ? to : static_cast<QWidget*>(ItemTemp))->setFocus(Qt::ShortcutFocusReason);
}
