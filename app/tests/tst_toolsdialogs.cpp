// The Tools menu and the two tool dialogs, driven as a user would on a copy
// of the shipped installation; every question is answered by script.

#include "AppStage.h"
#include "GbkText.h"
#include "KvTestSupport.h"
#include "Win_ConfigTools.h"
#include "Win_EditConfigTool.h"
#include "kvExternalTools.h"
#include "kvHotKey.h"
#include "kvToolsMenu.h"
#include "qxCtrls_LabeledEdit.h"
#include "qxScriptedPrompter.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// QtTest runs init before and cleanup after each test slot, so every test starts from a freshly
// created stage, a new main window and a tools menu built from the stage's own tools file; each
// *_data slot feeds its rows to the test of the same name.
class TestToolsDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void shippedToolsMenu();
    void configDialogRows();
    void addEditDelete();
    void deleteAllAndConfirm();
    void cancelKeepsFileAndMenu();
    void longListInSubmenus();
    void roundTripThroughPropertyDialog();
    void propertyDialog();
    void propertyRefusals_data();
    void propertyRefusals();
    void browseProgram();
    void hotKey_data();
    void hotKey();

private:
    // The tools file is found through the stage's configuration by this key; every test reads,
    // writes and rereads the same path.
    QString toolsFile() const { return FStage->Info->GetFileName(u"配置_外挂程序"_s); }
    // What the main window does after the tools dialog was confirmed.
    void applyConfirmed(const QStringList& lines);
    // Lists the top menu's actions only: a separator shows as "-", and a submenu shows as its
    // action's text.
    QStringList menuTexts() const;

    // Created in init and reset in cleanup after the window, so the window and its actions go
    // first.
    std::unique_ptr<TAppStage> FStage;
    // Holds the scripted answers to the questions the dialogs ask, consumed in order, and the
    // record of every question asked.
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
    std::unique_ptr<QMainWindow> FWindow;
    // Owned by the window's menu bar, so it is deleted with FWindow and is not reset on its own.
    QMenu* FMenu = nullptr;
    // Parented to the window and deleted with it; BuildToolsMenu puts it first in the menu.
    QAction* FConfigTools = nullptr;
    TkvToolList FTools;
    // The index each triggered command passes to the launch callback, in trigger order.
    QList<int> FLaunched;
};

void TestToolsDialogs::init()
{
    FPrompter = std::make_unique<TqxScriptedPrompter>();
    FStage = std::make_unique<TAppStage>();
    QVERIFY(FStage->Create());
    FWindow = std::make_unique<QMainWindow>();
    FMenu = FWindow->menuBar()->addMenu(u"工具(&T)"_s);
    FConfigTools = new QAction(u"配置工具(&S)"_s, FWindow.get());
    FConfigTools->setObjectName(u"Tools_ConfigTools"_s);
    // The test object lives across all tests, so launches from an earlier test must not be
    // counted.
    FLaunched.clear();
    FTools.LoadFromFile(toolsFile());
    // Every command reports its own position in the list; the commands are children of the window.
    FTools.BuildCommands(FWindow.get(), [this](int i) { FLaunched << i; });
    BuildToolsMenu(*FMenu, *FConfigTools, FTools);
}

void TestToolsDialogs::cleanup()
{
    FWindow.reset();
    FStage.reset();
    FPrompter.reset();
}

void TestToolsDialogs::applyConfirmed(const QStringList& lines)
{
    // Lines are replaced, written to the file, and only then are commands and menu rebuilt. A
    // second BuildCommands replaces the earlier commands, which deleteAllAndConfirm shows are
    // deleted.
    FTools.Lines = lines;
    FTools.SaveToFile(toolsFile());
    FTools.BuildCommands(FWindow.get(), [this](int i) { FLaunched << i; });
    BuildToolsMenu(*FMenu, *FConfigTools, FTools);
}

QStringList TestToolsDialogs::menuTexts() const
{
    QStringList texts;
    for (const QAction* a : FMenu->actions())
        texts << (a->isSeparator() ? u"-"_s : a->text());
    return texts;
}

void TestToolsDialogs::shippedToolsMenu()
{
    QCOMPARE(menuTexts(), (QStringList{u"配置工具(&S)"_s, u"-"_s, u"备份与恢复"_s, u"计算器"_s}));
    QCOMPARE(FMenu->actions().first(), FConfigTools);
    const QList<QAction*> commands = FTools.Commands();
    QCOMPARE(commands.size(), 2);
    // The shipped file holds two tools: the first carries Ctrl+B and the second none.
    QCOMPARE(commands[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    QVERIFY(commands[1]->shortcut().isEmpty());
    // A command's data is its index in the list.
    QCOMPARE(commands[1]->data().toInt(), 1);
    QVERIFY(FWindow->findChildren<QAction*>().contains(commands[0])); // the window owns them
    // Triggered in reverse order, so FLaunched {1, 0} shows each command sends its own index and
    // not a running count.
    commands[1]->trigger();
    commands[0]->trigger();
    QCOMPARE(FLaunched, (QList<int>{1, 0}));

    // The shipped Restorix entry names the program staged beside Kavelin.
    const TToolCommandLine restorix = ToolCommandLine(FTools.Lines.first(), *FStage->Info);
    QCOMPARE(restorix.Program, FStage->Info->AppPath + u"Restorix"_s);
}

void TestToolsDialogs::configDialogRows()
{
    // A tool line is Title=Program|ShortCut|reserved|Description. Here
    // "编辑=gedit|Alt+E|reserved|编辑文本" becomes the row {编辑, 编辑文本, gedit, Alt+E}: the list shows the
    // description before the program.
    const QStringList lines{FTools.Lines.first(), u"编辑=gedit|Alt+E|reserved|编辑文本"_s};
    TForm_ConfigTools dialog(lines);
    QCOMPARE(dialog.windowTitle(), u"配置工具"_s);
    QCOMPARE(dialog.qxHeadPanel1->Description(), u"配置工具菜单，这样您就可以方便的使用外部程序..."_s);
    QCOMPARE(dialog.Label_Tools->text(), u"工具(&T):"_s);
    QTreeWidget* list = dialog.ListView_Tools;
    QCOMPARE(list->headerItem()->text(2), u"运行的程序文件"_s);
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c)
        headers << list->headerItem()->text(c);
    QCOMPARE(headers, (QStringList{u"标题"_s, u"描述"_s, u"运行的程序文件"_s, u"快捷键"_s}));
    QCOMPARE(list->topLevelItemCount(), 2);
    QStringList row;
    for (int c = 0; c < 4; ++c)
        row << list->topLevelItem(1)->text(c);
    QCOMPARE(row, (QStringList{u"编辑"_s, u"编辑文本"_s, u"gedit"_s, u"Alt+E"_s}));
    QVERIFY(dialog.Button_OK->isDefault());
    QCOMPARE(dialog.Button_Add->text(), u"增加(&A)..."_s);
    // Confirmed untouched: the shipped line comes back as it was, the
    // reserved field is gone.
    QCOMPARE(dialog.ToolLines(), (QStringList{lines.first(), u"编辑=gedit|Alt+E||编辑文本"_s}));
}

void TestToolsDialogs::addEditDelete()
{
    TForm_ConfigTools dialog(FTools.Lines);
    QList<TExternalProgram> asked;
    QList<std::optional<TExternalProgram>> answers;
    // Each call records the record it was given and takes the next scripted answer. An empty
    // answer leaves the record alone and returns false, which the dialog treats as cancelled.
    dialog.OnEditTool = [&](TExternalProgram& tool) {
        asked << tool;
        const std::optional<TExternalProgram> answer = answers.takeFirst();
        if (answer)
            tool = *answer;
        return bool(answer);
    };

    // Added on an empty record; a cancelled addition adds nothing.
    const TExternalProgram notes{u"记事"_s, u"写点什么"_s, u"gedit"_s, u"Ctrl+G"_s, u"ignored"_s};
    // One answer for each of the two Add clicks that follow: the first accepted, the second
    // cancelled.
    answers << notes << std::nullopt;
    dialog.Button_Add->click();
    dialog.Button_Add->click();
    QCOMPARE(asked.at(0), TExternalProgram());
    // Two shipped rows plus the one accepted addition.
    QCOMPARE(dialog.ListView_Tools->topLevelItemCount(), 3);
    // The added row becomes the current one.
    QCOMPARE(dialog.ListView_Tools->currentItem()->text(0), u"记事"_s);

    // Changed: the record comes from the row; the answer goes back into it.
    asked.clear();
    dialog.ListView_Tools->setCurrentItem(dialog.ListView_Tools->topLevelItem(1));
    TExternalProgram calc = ParseToolLine(FTools.Lines.at(1));
    calc.ShortCut = u"Alt+C"_s;
    answers << calc;
    dialog.Button_Edit->click();
    QCOMPARE(asked.at(0), ParseToolLine(FTools.Lines.at(1)));
    QCOMPARE(dialog.ListView_Tools->topLevelItem(1)->text(3), u"Alt+C"_s);

    // Deleted only on Yes, after the question.
    dialog.ListView_Tools->setCurrentItem(dialog.ListView_Tools->topLevelItem(0));
    // Two answers for the two Delete clicks: the first is No, so the row stays; the second is Yes.
    FPrompter->AnswerButton(mbNo).AnswerButton(mbYes);
    dialog.Button_Delete->click();
    QCOMPARE(dialog.ListView_Tools->topLevelItemCount(), 3);
    const TMessageRequest& q = FPrompter->Last().message;
    QCOMPARE(q.Text, u"是否真的删除与程序【备份与恢复】的连接？"_s);
    QCOMPARE(q.Caption, u"删除"_s);
    QCOMPARE(q.Icon, TMsgIcon::Question);
    QCOMPARE(q.Buttons, mbYes | mbNo);
    dialog.Button_Delete->click();
    QCOMPARE(dialog.ListView_Tools->topLevelItemCount(), 2);

    // 备份与恢复 is gone, 计算器 carries its new Alt+C, and 记事 lost its "ignored" reserved field, which is
    // written empty between the shortcut and the description.
    QCOMPARE(dialog.ToolLines(), (QStringList{u"计算器=galculator|Alt+C||打开计算器"_s, u"记事=gedit|Ctrl+G||写点什么"_s}));
    // Every scripted answer was consumed, so no click asked for an edit more than once.
    QVERIFY(answers.isEmpty());

    // The keys of the list do what the buttons do.
    answers << std::nullopt;
    // Insert opens the same hook as Add; its cancelled answer adds no row.
    QTest::keyClick(dialog.ListView_Tools, Qt::Key_Insert);
    QVERIFY(answers.isEmpty());
    FPrompter->AnswerButton(mbYes);
    QTest::keyClick(dialog.ListView_Tools, Qt::Key_Delete);
    QCOMPARE(dialog.ListView_Tools->topLevelItemCount(), 1);

    // With no row selected, change and delete have nothing to act on.
    dialog.ListView_Tools->clearSelection();
    QVERIFY(!dialog.Button_Edit->isEnabled());
    QVERIFY(!dialog.Button_Delete->isEnabled());
    // Called directly, past the disabled buttons. The three records are the three delete questions
    // from before, so neither call asked anything.
    dialog.EditSelectedTool();
    dialog.DeleteSelectedTool();
    QCOMPARE(FPrompter->Records.size(), size_t(3));
}

void TestToolsDialogs::deleteAllAndConfirm()
{
    TForm_ConfigTools dialog(FTools.Lines);
    const QList<QAction*> commands = FTools.Commands();
    // A QPointer turns null when its QAction is deleted, which lets the test see the old commands
    // destroyed.
    const QList<QPointer<QAction>> old(commands.begin(), commands.end());
    while (dialog.ListView_Tools->topLevelItemCount() > 0) {
        dialog.ListView_Tools->setCurrentItem(dialog.ListView_Tools->topLevelItem(0));
        // Each deletion asks once and needs its own Yes.
        FPrompter->AnswerButton(mbYes);
        dialog.Button_Delete->click();
    }
    dialog.Button_OK->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    applyConfirmed(dialog.ToolLines());

    // An empty list is saved as a file of zero bytes.
    QCOMPARE(KvTest::ReadBytes(toolsFile()), QByteArray());
    QCOMPARE(menuTexts(), (QStringList{u"配置工具(&S)"_s, u"-"_s}));
    // The commands of the old list are gone with it.
    for (const QPointer<QAction>& command : old)
        QVERIFY(command.isNull());
}

// A list longer than a menu can show goes on in submenus of the same size;
// every tool stays reachable, in list order, and a key taken by an earlier
// tool is not given to a later one.
void TestToolsDialogs::longListInSubmenus()
{
    QStringList lines;
    // Entries 0 and 1 both ask for Ctrl+B and entry 7 asks for Alt+F7. Each line has an empty
    // reserved field and an empty description.
    for (int i = 0; i < 2 * ToolsPerMenu + 50; ++i)
        lines << u"工具%1=prog%1|%2||"_s.arg(i).arg(i < 2 ? u"Ctrl+B"_s : i == 7 ? u"Alt+F7"_s : QString());
    applyConfirmed(lines);
    QStringList reached;
    QList<int> sizes;
    // Walks down the chain of submenus: each level counts its tools, leaves out the configure
    // action and separators, and follows the one action that opens a submenu.
    for (QMenu* menu = FMenu; menu;) {
        QMenu* next = nullptr;
        int tools = 0;
        for (QAction* a : menu->actions()) {
            if (a->menu())
                next = a->menu();
            else if (!a->isSeparator() && a != FConfigTools) {
                reached << a->text();
                ++tools;
            }
        }
        sizes << tools;
        if (next)
            QCOMPARE(next->title(), u"更多工具(&M)"_s);
        menu = next;
    }
    // reached ends at 工具249 and holds every line, so the list has 250 entries and ToolsPerMenu is
    // 100 here: two full menus, then 50.
    QCOMPARE(sizes, (QList<int>{ToolsPerMenu, ToolsPerMenu, 50}));
    QCOMPARE(reached.size(), lines.size());
    QCOMPARE(reached.first(), u"工具0"_s);
    QCOMPARE(reached.last(), u"工具249"_s);
    const QList<QAction*> commands = FTools.Commands();
    QCOMPARE(commands.at(0)->shortcut(), QKeySequence(u"Ctrl+B"_s));
    QVERIFY(commands.at(1)->shortcut().isEmpty());
    // Only entries 0 and 7 keep a shortcut; entry 1's repeat of Ctrl+B is dropped.
    QCOMPARE(FTools.ShortcutCommands(), (QList<QAction*>{commands.at(0), commands.at(7)}));
    // A command deep in a submenu still reports its own index.
    commands.at(249)->trigger();
    QCOMPARE(FLaunched, QList<int>{249});

    // A short list again: the submenus go with the long one.
    applyConfirmed(lines.mid(0, 3));
    QCOMPARE(menuTexts(), (QStringList{u"配置工具(&S)"_s, u"-"_s, u"工具0"_s, u"工具1"_s, u"工具2"_s}));
    // Submenus are children of the top menu; none are left once the short list is built.
    QVERIFY(FMenu->findChildren<QMenu*>().isEmpty());
}

void TestToolsDialogs::cancelKeepsFileAndMenu()
{
    // Snapshots the file and the menu so that the cancelled dialog can be shown to change neither.
    const QByteArray before = KvTest::ReadBytes(toolsFile());
    const QStringList menuBefore = menuTexts();
    TForm_ConfigTools dialog(FTools.Lines);
    // Every addition is accepted, so the dialog does hold changed rows when it is cancelled.
    dialog.OnEditTool = [](TExternalProgram& tool) {
        tool.Title = u"新工具"_s;
        return true;
    };
    dialog.Button_Add->click();
    dialog.Button_Add->click();
    dialog.Button_Cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The main window acts only on a confirmation.
    QCOMPARE(KvTest::ReadBytes(toolsFile()), before);
    QCOMPARE(menuTexts(), menuBefore);
}

void TestToolsDialogs::roundTripThroughPropertyDialog()
{
    TForm_ConfigTools dialog(FTools.Lines);
    // The real property dialog, filled in and confirmed by its buttons.
    std::function<void(TForm_EditToolProperty&)> fill;
    dialog.OnEditTool = [&](TExternalProgram& tool) {
        TForm_EditToolProperty edit(tool, &dialog);
        fill(edit);
        // The filling closes the property dialog itself; the hook only reads its result.
        if (edit.result() != QDialog::Accepted)
            return false;
        tool = edit.Tool();
        return true;
    };
    fill = [](TForm_EditToolProperty& edit) {
        edit.Edit_Title->setText(u"终端"_s);
        // The description may hold "|" and "=", because it is the last field of the line; the
        // saved line below keeps them unchanged.
        edit.Edit_Description->setText(u"打开终端 | 任意文字 = 也行"_s);
        // The program is quoted and uses [App]; the expansion and the unquoting happen only when
        // the command line is built.
        edit.Edit_Program->setText(u"x-terminal-emulator -e \"[App]Restorix\""_s);
        edit.HotKey_ShortCut->SetHotKey(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
        edit.Button_OK->click();
    };
    dialog.Button_Add->click();
    // Changing the Restorix row without touching a field keeps it as it was.
    dialog.ListView_Tools->setCurrentItem(dialog.ListView_Tools->topLevelItem(0));
    fill = [](TForm_EditToolProperty& edit) { edit.Button_OK->click(); };
    dialog.Button_Edit->click();
    dialog.Button_OK->click();
    applyConfirmed(dialog.ToolLines());

    TkvToolList reread;
    reread.LoadFromFile(toolsFile());
    // The Restorix line is unchanged, and 计算器 is written without a shortcut because the shipped
    // entry has none.
    QCOMPARE(reread.Lines, (QStringList{u"备份与恢复=[App]Restorix|Ctrl+B||备份与恢复"_s,
                                        u"计算器=galculator|||打开计算器"_s,
                                        u"终端=x-terminal-emulator -e \"[App]Restorix\"|Ctrl+Alt+T||打开终端 | 任意文字 = 也行"_s}));
    QCOMPARE(menuTexts().last(), u"终端"_s);
    QCOMPARE(FTools.Commands().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    const TToolCommandLine command = ToolCommandLine(reread.Lines.last(), *FStage->Info);
    // Quotes are removed from the argument and [App] is expanded inside it as well as in the
    // program.
    QCOMPARE(command.Arguments, (QStringList{u"-e"_s, FStage->Info->AppPath + u"Restorix"_s}));
}

void TestToolsDialogs::propertyDialog()
{
    // The shortcut is given in lower case; the field shows it as Ctrl+B.
    const TExternalProgram tool{u"备份与恢复"_s, u"说明"_s, u"[App]Restorix"_s, u"ctrl+b"_s, u"keep"_s};
    TForm_EditToolProperty dialog(tool);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.windowTitle(), u"工具属性"_s);
    QCOMPARE(dialog.qxHeadPanel1->Description(), u"定义一个工具的信息，使它能正确运行..."_s);
    QCOMPARE(dialog.Edit_Title->EditLabel()->text(), u"工具标题(&T):"_s);
    QCOMPARE(dialog.Edit_Program->EditLabel()->text(), u"程序(&P):"_s);
    QCOMPARE(dialog.Label_HotKey->text(), u"快捷键(&A):"_s);
    QCOMPARE(dialog.Button_Browse->toolTip(), u"浏览程序..."_s);
    // Keyboard focus starts in the title.
    QCOMPARE(QApplication::focusWidget(), dialog.Edit_Title);
    QCOMPARE(dialog.HotKey_ShortCut->text(), u"Ctrl+B"_s);
    // The reserved field goes back as it came; the shortcut as the key's text.
    QCOMPARE(dialog.Tool(), (TExternalProgram{u"备份与恢复"_s, u"说明"_s, u"[App]Restorix"_s, u"Ctrl+B"_s, u"keep"_s}));
    dialog.Button_Cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestToolsDialogs::propertyRefusals_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");

    QTest::newRow("empty title") << QString() << u"gedit"_s << u"请输入工具标题！"_s << u"Edit_Title"_s;
    QTest::newRow("equals in title") << u"a=b"_s << u"gedit"_s << u"工具标题中不能含有“=”！"_s << u"Edit_Title"_s;
    QTest::newRow("bar in program") << u"T"_s << u"sh -c 'a|b'"_s << u"程序中不能含有“|”！"_s << u"Edit_Program"_s;
    // An empty message marks a row the dialog accepts; an empty program is allowed.
    QTest::newRow("fit") << u"T"_s << QString() << QString() << QString();
}

void TestToolsDialogs::propertyRefusals()
{
    QFETCH(QString, title);
    QFETCH(QString, program);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    TForm_EditToolProperty dialog(TExternalProgram{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.Edit_Title->setText(title);
    dialog.Edit_Program->setText(program);
    // Focus is moved away first, so the check below shows the refusal puts focus back on the
    // offending field.
    dialog.Edit_Description->setFocus();
    dialog.Button_OK->click();
    if (message.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(FPrompter->Records.empty());
        return;
    }
    // A refusal leaves the dialog open.
    QVERIFY(dialog.isVisible());
    QCOMPARE(FPrompter->MessageTexts(), QStringList{message});
    QCOMPARE(FPrompter->Last().message.Caption, u"提示"_s);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void TestToolsDialogs::browseProgram()
{
    TForm_EditToolProperty dialog(TExternalProgram{u"T"_s, {}, u"old"_s, {}, {}});
    // Three answers for the three Browse clicks, in order: cancel, then two chosen files.
    FPrompter->AnswerCancel().AnswerFiles({u"/usr/bin/galculator"_s}).AnswerFiles({u"/opt/My Tools/run"_s});
    dialog.Button_Browse->click();
    // A cancelled choice leaves the program as it was.
    QCOMPARE(dialog.Edit_Program->text(), u"old"_s);
    const TFileRequest& ask = FPrompter->Last().file;
    QCOMPARE(ask.Kind, TFileDialogKind::Open);
    QCOMPARE(ask.Title, u"选择可运行的程序"_s);
    // The filter is a list of "label|pattern" pairs.
    QVERIFY(ask.Filter.contains(u"可执行程序(*.EXE)|*.EXE"_s));
    QVERIFY(ask.Filter.contains(u"所有文件(*.*)|*.*"_s));
    dialog.Button_Browse->click();
    QCOMPARE(dialog.Edit_Program->text(), u"/usr/bin/galculator"_s);
    // A path with a blank stays one word of the command line.
    dialog.Button_Browse->click();
    QCOMPARE(dialog.Edit_Program->text(), u"\"/opt/My Tools/run\""_s);
    // ToolCommandLine drops the quotes again, so the program keeps its blank.
    QCOMPARE(ToolCommandLine(FormatToolLine(dialog.Tool()), *FStage->Info).Program, u"/opt/My Tools/run"_s);
}

void TestToolsDialogs::hotKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Rows that are refused expect the starting "Alt+X" to remain; Backspace or Del alone clears
    // it, but Ctrl+Del becomes a shortcut.
    QTest::addColumn<QString>("text"); // what the field holds afterwards; it starts with "Alt+X"

    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << u"Ctrl+B"_s;
    QTest::newRow("Shift+Ctrl+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier | Qt::ShiftModifier) << u"Shift+Ctrl+F5"_s;
    QTest::newRow("Alt+PgDn") << int(Qt::Key_PageDown) << int(Qt::AltModifier) << u"Alt+PgDn"_s;
    // The letter of the title label's mnemonic goes into the field, not to the title.
    QTest::newRow("Alt+T") << int(Qt::Key_T) << int(Qt::AltModifier) << u"Alt+T"_s;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << u"Ctrl+Tab"_s;
    QTest::newRow("no modifier refused") << int(Qt::Key_B) << int(Qt::NoModifier) << u"Alt+X"_s;
    QTest::newRow("F5 alone refused") << int(Qt::Key_F5) << int(Qt::NoModifier) << u"Alt+X"_s;
    QTest::newRow("Shift alone refused") << int(Qt::Key_B) << int(Qt::ShiftModifier) << u"Alt+X"_s;
    QTest::newRow("nameless key refused") << int(Qt::Key_Semicolon) << int(Qt::ControlModifier) << u"Alt+X"_s;
    QTest::newRow("modifier key alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << u"Alt+X"_s;
    QTest::newRow("Backspace clears") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QString();
    QTest::newRow("Del clears") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QString();
    QTest::newRow("Ctrl+Del taken") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << u"Ctrl+Del"_s;
}

void TestToolsDialogs::hotKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    TForm_EditToolProperty dialog(TExternalProgram{u"T"_s, {}, {}, u"Alt+X"_s, {}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The key must reach the hotkey field and not the dialog's default handling.
    dialog.HotKey_ShortCut->setFocus();
    QTest::keyClick(dialog.HotKey_ShortCut, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dialog.HotKey_ShortCut->text(), text);
    QCOMPARE(dialog.Tool().ShortCut, text);
    // Keys such as Ctrl+Tab are taken by the field and do not move focus.
    QCOMPARE(QApplication::focusWidget(), dialog.HotKey_ShortCut);
    // No key, Alt+T included, closes the dialog or acts on another control.
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestToolsDialogs)
#include "tst_toolsdialogs.moc"
