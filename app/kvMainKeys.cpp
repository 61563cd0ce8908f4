// The main window by keyboard: the item windows and the project windows from
// the View menu's keys, wherever the keyboard is in the program; and the
// caption that names the project being worked on.

#include "Win_Main.h"

#include "AppClasses.h"
#include "Win_KavelinDialog.h"
#include "Win_Project.h"
#include "qxActionTable.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {

// Seen from the item windows, which are windows of their own, as well.
class TItemWindowKeys final : public QObject {
public:
    TItemWindowKeys(QObject* parent, std::function<void(QAction*)> onKey) : QObject(parent), FOnKey(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            FOnKey(static_cast<QAction*>(watched));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QAction*)> FOnKey;
};

} // namespace

void TForm_Main::CreateViewKeys()
{
    CreateActions(this, {
        {u"View_Project"_s, u"工程窗口(&P)"_s, QKeySequence(Qt::Key_F6), [this] { GoToProject(); }},
        {u"View_NextProject"_s, u"下一个工程(&N)"_s, QKeySequence(u"Ctrl+F6"_s), [this] { GoToProject(1); }},
        {u"View_PriorProject"_s, u"上一个工程(&R)"_s, QKeySequence(u"Ctrl+Shift+F6"_s), [this] { GoToProject(-1); }},
    });
    QAction* itemTemp = ActionOf(this, u"View_ItemTemplate"_s);
    QAction* itemClipboard = ActionOf(this, u"View_ItemClipboard"_s);
    itemTemp->setShortcut(QKeySequence(Qt::Key_F9));
    itemClipboard->setShortcut(QKeySequence(u"Shift+F9"_s));
    // A click in the menu shows or hides; the key goes to the window.
    auto* keys = new TItemWindowKeys(this, [this, itemTemp, itemClipboard](QAction* a) {
        ItemWindowKey(a, a == itemTemp ? static_cast<QWidget*>(ItemTemp) : static_cast<QWidget*>(ItemClipboard));
    });
    for (QAction* a : {itemTemp, itemClipboard})
        a->installEventFilter(keys);
    for (const QString& name : {u"View_ItemTemplate"_s, u"View_ItemClipboard"_s, u"View_Project"_s,
                                u"View_NextProject"_s, u"View_PriorProject"_s})
        ActionOf(this, name)->setShortcutContext(Qt::ApplicationShortcut);
    if (auto* view = menuBar()->findChild<QMenu*>(u"Menu_View"_s))
        FillMenu(view, this, {u"-"_s, u"View_Project"_s, u"View_NextProject"_s, u"View_PriorProject"_s});
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateCaption(); });
    FCaptionFollows = true;
}

void TForm_Main::ItemWindowKey(QAction* action, QWidget* window)
{
    if (!window || !action->isEnabled())
        return;
    const bool item = window == ItemTemp;
    // The docked library shares the main window: it has the keyboard when
    // the focus is inside it.
    if (item ? ItemTempHasKeyboard() : window->isVisible() && window->isActiveWindow()) {
        item ? ShowItemTemp(false) : ShowItemClipboard(false);
        GoToProject();
        return;
    }
    if (!window->isVisible())
        item ? ShowItemTemp(true) : ShowItemClipboard(true);
    if (item) {
        FocusItemTemp();
        return;
    }
    window->raise();
    window->activateWindow();
}

void TForm_Main::GoToProject(int step)
{
    activateWindow();
    raise();
    if (step > 0)
        MdiArea->activateNextSubWindow();
    else if (step < 0)
        MdiArea->activatePreviousSubWindow();
    if (TForm_Project* p = ActiveProject()) {
        MdiArea->setActiveSubWindow(p);
        p->FocusPage();
    }
}

QString TForm_Main::CaptionWanted() const
{
    const TForm_Project* p = ActiveProject();
    return p ? FInfo.Title() + u" - ["_s + p->MarkedCaption() + u"]"_s : FInfo.Title();
}

void TForm_Main::UpdateCaption()
{
    if (!FCaptionFollows)
        return;
    const QString wanted = CaptionWanted();
    if (windowTitle() != wanted)
        setWindowTitle(wanted);
}
