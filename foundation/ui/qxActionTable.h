#pragma once
// Actions declared as data: a window lists its actions in one table and
// builds its tool bars and menus from lists of names ("-" a separator).
// Whether an action can run is a rule of its own in the table; the window
// asks every rule at once with UpdateEnabling whenever its state changes.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

struct TActionDef {
    QString Name;     // the objectName
    QString Caption;
    QKeySequence Shortcut;
    std::function<void()> Handler;
    QString Icon;     // a freedesktop icon name
    QString IconText; // a shorter tool-bar text; the caption when empty
    bool Checkable = false;
    QString Hint;     // the tool tip and the status tip; the tool tip is the caption when empty
    // Whether the action can run, from the window's state; without a rule
    // the action is left as it is. Not asked while the table is built: the
    // rule may read controls made after the actions.
    std::function<bool()> Enabled;
};

// The actions are children of owner, so findChild finds them by name.
QList<QAction*> CreateActions(QWidget* owner, const QList<TActionDef>& defs);
QAction* ActionOf(const QWidget* owner, const QString& name);
void FillToolBar(QToolBar* bar, const QWidget* owner, const QStringList& names);
void FillMenu(QMenu* menu, const QWidget* owner, const QStringList& names);
// Enables or disables each of owner's actions that has a rule, by its rule.
void UpdateEnabling(const QWidget* owner);
