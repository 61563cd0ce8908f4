// The plumbing of a window's commands: actions built from a table, and
// their enabling rules asked all at once.

#include "qxActionTable.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;

class TestCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actionsFromTable();
    void enablingRules();
};

void TestCommands::actionsFromTable()
{
    QWidget owner;
    int copied = 0;
    const QList<QAction*> made = CreateActions(&owner, {
        {u"Row_Copy"_s, u"复制项目(&C)"_s, QKeySequence(u"Ctrl+C"_s), [&] { ++copied; }, u"edit-copy"_s, u"复制"_s},
        {.Name = u"View_Place"_s, .Caption = u"施工地点..."_s, .Checkable = true, .Hint = u"按施工地点分组"_s},
        {.Name = u"Row_Find"_s, .Caption = u"查找..."_s},
    });
    QCOMPARE(made.size(), 3);
    QCOMPARE(owner.actions(), made);

    QAction* copy = ActionOf(&owner, u"Row_Copy"_s);
    QCOMPARE(copy, made[0]);
    QCOMPARE(copy->text(), u"复制项目(&C)"_s);
    QCOMPARE(copy->iconText(), u"复制"_s);
    QCOMPARE(copy->shortcut(), QKeySequence(u"Ctrl+C"_s));
    // Keys reach the window's commands wherever the focus is inside it, and
    // no further: two windows may use the same keys.
    QCOMPARE(copy->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    QVERIFY(!copy->isCheckable());
    copy->trigger();
    QCOMPARE(copied, 1);

    // The hint is the tool tip and the status tip; without one the tool tip
    // is the caption without its ellipsis.
    QAction* place = made[1];
    QVERIFY(place->isCheckable());
    QCOMPARE(place->toolTip(), u"按施工地点分组"_s);
    QCOMPARE(place->statusTip(), u"按施工地点分组"_s);
    QCOMPARE(made[2]->toolTip(), u"查找"_s);
    QCOMPARE(made[2]->statusTip(), QString());
    place->trigger(); // no handler: only checked
    QVERIFY(place->isChecked());

    // Tool bars and menus from names: "-" a separator, an unknown name left out.
    QToolBar bar;
    FillToolBar(&bar, &owner, {u"Row_Copy"_s, u"-"_s, u"Row_Gone"_s, u"Row_Find"_s});
    QCOMPARE(bar.actions().size(), 3);
    QCOMPARE(bar.actions()[0], copy);
    QVERIFY(bar.actions()[1]->isSeparator());
    QCOMPARE(bar.actions()[2], made[2]);
    QMenu menu;
    FillMenu(&menu, &owner, {u"View_Place"_s, u"-"_s, u"Row_Copy"_s});
    QCOMPARE(menu.actions().size(), 3);
    QCOMPARE(menu.actions()[0], place);
    QVERIFY(menu.actions()[1]->isSeparator());
    QCOMPARE(menu.actions()[2], copy);
}

void TestCommands::enablingRules()
{
    QWidget owner;
    bool picked = false;
    int clipboard = 0;
    int asked = 0;
    CreateActions(&owner, {
        {.Name = u"Row_Copy"_s, .Caption = u"复制"_s, .Enabled = [&] { ++asked; return picked; }},
        {.Name = u"Row_Paste"_s, .Caption = u"粘贴"_s, .Enabled = [&] { ++asked; return clipboard > 0; }},
        {.Name = u"Row_Find"_s, .Caption = u"查找"_s},
    });
    QAction* copy = ActionOf(&owner, u"Row_Copy"_s);
    QAction* paste = ActionOf(&owner, u"Row_Paste"_s);
    QAction* find = ActionOf(&owner, u"Row_Find"_s);
    // Building the table asks no rule: it may read controls made later.
    QCOMPARE(asked, 0);
    QVERIFY(copy->isEnabled() && paste->isEnabled());

    // One call asks every rule; an action without a rule keeps what it has.
    find->setEnabled(false);
    UpdateEnabling(&owner);
    QCOMPARE(asked, 2);
    QVERIFY(!copy->isEnabled());
    QVERIFY(!paste->isEnabled());
    QVERIFY(!find->isEnabled());

    picked = true;
    UpdateEnabling(&owner);
    QVERIFY(copy->isEnabled());
    QVERIFY(!paste->isEnabled());
    clipboard = 2;
    picked = false;
    UpdateEnabling(&owner);
    QVERIFY(!copy->isEnabled());
    QVERIFY(paste->isEnabled());

    // The rules of another window are not its own.
    QWidget child(&owner);
    bool childRule = false;
    CreateActions(&child, {{.Name = u"Child_Command"_s, .Caption = u"子"_s, .Enabled = [&] { return childRule; }}});
    UpdateEnabling(&owner);
    QVERIFY(ActionOf(&child, u"Child_Command"_s)->isEnabled());
    UpdateEnabling(&child);
    QVERIFY(!ActionOf(&child, u"Child_Command"_s)->isEnabled());
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
