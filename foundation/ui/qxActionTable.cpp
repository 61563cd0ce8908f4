/*
 * Builds QActions from a table of definitions and makes each a child of the owner widget and one
 * of its actions, so later calls find them by objectName. FillToolBar and FillMenu go through a
 * list of names in order: "-" adds a separator and a name with no action is skipped. A definition
 * with an Enabled rule becomes a private subclass that keeps the rule. UpdateEnabling applies
 * those rules, so it only works after CreateActions and must be called again whenever the state
 * the rules read changes.
 */
#include "qxActionTable.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// An action that carries the rule of when it can run.
class TRuledAction final : public QAction {
public:
    TRuledAction(const QString& caption, QObject* parent, std::function<bool()> rule)
        : QAction(caption, parent), Rule(std::move(rule))
    {
    }

    const std::function<bool()> Rule;
};

} // namespace

QList<QAction*> CreateActions(QWidget* owner, const QList<TActionDef>& defs)
{
    QList<QAction*> out;
    for (const TActionDef& d : defs) {
        // Only definitions with a rule get the subclass; UpdateEnabling finds them by
        // dynamic_cast, so actions without a rule keep whatever enabled state they have.
        QAction* a = d.Enabled ? new TRuledAction(d.Caption, owner, d.Enabled) : new QAction(d.Caption, owner);
        a->setObjectName(d.Name);
        a->setShortcut(d.Shortcut);
        // The shortcut fires only while focus is inside owner or its children, so two windows can
        // use the same keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setCheckable(d.Checkable);
        if (!d.IconText.isEmpty())
            a->setIconText(d.IconText);
        if (!d.Icon.isEmpty())
            a->setIcon(QIcon::fromTheme(d.Icon));
        if (!d.Hint.isEmpty()) {
            a->setToolTip(d.Hint);
            a->setStatusTip(d.Hint);
        }
        if (d.Handler)
            QObject::connect(a, &QAction::triggered, owner, [h = d.Handler] { h(); });
        owner->addAction(a);
        out.append(a);
    }
    return out;
}

// findChild also searches deeper descendants and returns null when nothing has that name.
QAction* ActionOf(const QWidget* owner, const QString& name) { return owner->findChild<QAction*>(name); }

void FillToolBar(QToolBar* bar, const QWidget* owner, const QStringList& names)
{
    for (const QString& name : names) {
        // "-" is never looked up as an action name.
        if (name == u"-"_s)
            bar->addSeparator();
        else if (QAction* a = ActionOf(owner, name))
            bar->addAction(a);
    }
}

void FillMenu(QMenu* menu, const QWidget* owner, const QStringList& names)
{
    for (const QString& name : names) {
        if (name == u"-"_s)
            menu->addSeparator();
        else if (QAction* a = ActionOf(owner, name))
            menu->addAction(a);
    }
}

void UpdateEnabling(const QWidget* owner)
{
    for (QAction* a : owner->actions())
        if (auto* ruled = dynamic_cast<TRuledAction*>(a))
            ruled->setEnabled(ruled->Rule());
}
