// The plumbing of a window's commands: actions built from a table, their
// enabling rules asked all at once, and the edit commands that act on the
// focused control.

#include "qxActionTable.h"
#include "qxEditCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TqxEditCommand)

namespace {

// A line edit or a plain text with some text, the selection from start over
// length characters (the cursor at start when length is 0), then typed text.
QWidget* makeTextControl(const QString& kind, const QString& text, int start, int length, const QString& typed)
{
    if (kind.endsWith(u"line"_s)) {
        auto* e = new QLineEdit(text);
        e->setReadOnly(kind.startsWith(u"read-only"_s));
        if (length > 0)
            e->setSelection(start, length);
        else
            e->setCursorPosition(start);
        if (!typed.isEmpty())
            e->insert(typed);
        return e;
    }
    auto* m = new QPlainTextEdit;
    m->setPlainText(text);
    QTextCursor c = m->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
    if (!typed.isEmpty())
        m->insertPlainText(typed);
    m->setReadOnly(kind.startsWith(u"read-only"_s));
    return m;
}

QString textOf(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return static_cast<const QPlainTextEdit*>(w)->toPlainText();
}

QString selectedOf(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->selectedText();
    return static_cast<const QPlainTextEdit*>(w)->textCursor().selectedText();
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actionsFromTable();
    void enablingRules();
    void editControl_data();
    void editControl();
    void editFocused();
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

void TestCommands::editControl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<TqxEditCommand>("command");
    QTest::addColumn<QString>("wantText");
    QTest::addColumn<QString>("wantClipboard"); // the clipboard holds "剪贴板" before
    QTest::addColumn<QString>("wantSelected");

    using C = TqxEditCommand;
    const QString kept = u"剪贴板"_s;
    for (const QString& kind : {u"line"_s, u"plain"_s}) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(kind + u": "_s + QString::fromLatin1(name)));
        };
        row("cut") << kind << u"石膏板吊顶"_s << 2 << 1 << QString() << C::Cut << u"石膏吊顶"_s << u"板"_s << QString();
        row("copy") << kind << u"石膏板吊顶"_s << 0 << 3 << QString() << C::Copy << u"石膏板吊顶"_s << u"石膏板"_s
                    << u"石膏板"_s;
        row("paste over the selection") << kind << u"石膏板吊顶"_s << 0 << 3 << QString() << C::Paste
                                        << u"剪贴板吊顶"_s << kept << QString();
        row("delete the selection") << kind << u"石膏板吊顶"_s << 3 << 2 << QString() << C::Delete << u"石膏板"_s
                                    << kept << QString();
        row("delete the next character") << kind << u"石膏板吊顶"_s << 0 << 0 << QString() << C::Delete
                                         << u"膏板吊顶"_s << kept << QString();
        row("select all") << kind << u"石膏板吊顶"_s << 1 << 0 << QString() << C::SelectAll << u"石膏板吊顶"_s << kept
                          << u"石膏板吊顶"_s;
        row("undo what was typed") << kind << u"吊顶"_s << 2 << 0 << u"工程"_s << C::Undo << u"吊顶"_s << kept
                                   << QString();
    }
    // Delete is the key's: a read-only text keeps what it has.
    QTest::newRow("read-only plain: delete") << u"read-only plain"_s << u"石膏板"_s << 0 << 1 << QString()
                                             << TqxEditCommand::Delete << u"石膏板"_s << kept << u"石"_s;
}

void TestCommands::editControl()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(TqxEditCommand, command);
    QFETCH(QString, wantText);
    QFETCH(QString, wantClipboard);
    QFETCH(QString, wantSelected);

    QApplication::clipboard()->setText(u"剪贴板"_s);
    std::unique_ptr<QWidget> control(makeTextControl(kind, text, start, length, typed));
    EditControl(control.get(), command);
    QCOMPARE(textOf(control.get()), wantText);
    QCOMPARE(QApplication::clipboard()->text(), wantClipboard);
    QCOMPARE(selectedOf(control.get()), wantSelected);
}

// The command goes to the control with the keyboard, and a control without
// such a command (a button, a grid) is left alone without a complaint.
void TestCommands::editFocused()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit(u"客厅"_s);
    auto* memo = new QPlainTextEdit(u"墙面乳胶漆"_s);
    auto* button = new QPushButton(u"确定"_s);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(memo), static_cast<QWidget*>(button)})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    memo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    EditFocused(TqxEditCommand::SelectAll);
    EditFocused(TqxEditCommand::Cut);
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(name->text(), u"客厅"_s);
    QCOMPARE(QApplication::clipboard()->text(), u"墙面乳胶漆"_s);

    name->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), name);
    name->setCursorPosition(2);
    EditFocused(TqxEditCommand::Paste);
    QCOMPARE(name->text(), u"客厅墙面乳胶漆"_s);

    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    for (TqxEditCommand c : {TqxEditCommand::Undo, TqxEditCommand::Cut, TqxEditCommand::Copy, TqxEditCommand::Paste,
                             TqxEditCommand::Delete, TqxEditCommand::SelectAll})
        EditFocused(c);
    QCOMPARE(name->text(), u"客厅墙面乳胶漆"_s);
    QCOMPARE(QApplication::clipboard()->text(), u"墙面乳胶漆"_s);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
