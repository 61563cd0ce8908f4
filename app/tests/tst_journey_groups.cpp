// Two of an estimator's tasks on the real windows, by keys and mouse clicks
// only: putting a room before the others, saving, and finding it there again
// after the project was closed and opened; and finding items by a word in
// their names, first through the find dialog, then one after the other by F3.
// The file to open is answered by the scripted prompter, as a person picks it
// in the file dialog.

#include "MainWindowFixture.h"
#include "DataModule_App.h"
#include "KavelinFiles.h"
#include "Win_EveryDayTip.h"
#include "Win_Main.h"
#include "Win_Project.h"
#include "Win_ProjectBudget.h"
#include "Win_RecordFind.h"
#include "kvItemWindows.h"
#include "kvYssDataSet.h"
#include "qxCtrls_ValueListEditor.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxScriptedPrompter.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestJourneyGroups : public TMainWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { StartMain(); }
    void cleanup() { Release(); }
    void roomMovedUpStaysAfterReopening();
    void findByAWordThenF3();

private:
    TkvYssDataSet& Sheet() const { return Project()->BudgetPage->DataSet(); }
    QString Sample() const { return FStage->Path(u"工程/预算示例.KVP"_s); }

    // Ctrl+O, the file picked in the dialog, then the budget tab clicked.
    void OpenOnBudget(const QString& file);
    QStringList Rooms() const;
    // The grid shows the current row whole.
    bool CurrentRowInView() const;
};

void TestJourneyGroups::OpenOnBudget(const QString& file)
{
    FPrompter->AnswerFiles({file});
    Key(Qt::Key_O, Qt::ControlModifier); // 打开
    QVERIFY(Project());
    QCOMPARE(Project()->Document().FileName(), file);
    ClickTab(u"预算书"_s);
    QCOMPARE(Project()->CurrentPage(), u"预算书"_s);
    // A person clicks into the sheet: the first item of the first room.
    const QRect cell = Budget()->visualRect(Budget()->Model()->index(1, Budget()->FindColumn(u"项目名称"_s)->Index()));
    QTest::mouseClick(Budget()->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(Budget()->hasFocus());
}

QStringList TestJourneyGroups::Rooms() const
{
    QStringList out;
    for (int i = 0; i < Sheet().GroupCount(); ++i)
        out << Sheet().Groups(i)->GroupName();
    return out;
}

bool TestJourneyGroups::CurrentRowInView() const
{
    const int row = Budget()->Model()->CurrentRow();
    const QRect cell = Budget()->visualRect(Budget()->Model()->index(row, Budget()->FindColumn(u"项目名称"_s)->Index()));
    return row == Sheet().RecNo() - 1 && Budget()->viewport()->rect().contains(cell);
}

void TestJourneyGroups::roomMovedUpStaysAfterReopening()
{
    CloseTip();
    OpenOnBudget(Sample());
    const QStringList byName{u"餐厅"_s, u"厨房"_s, u"客厅"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s};
    QCOMPARE(Rooms(), byName);

    // Down the sheet into the living room, then the room up twice: first.
    for (int i = 0; i < 40 && Sheet().CurrentGroup()->GroupName() != u"客厅"_s; ++i)
        Key(Qt::Key_Down);
    QCOMPARE(Sheet().CurrentGroup()->GroupName(), u"客厅"_s);
    const QString item = Sheet().FieldByName(u"项目名称"_s)->AsString();
    Key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier); // 上移组
    Key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList moved{u"客厅"_s, u"餐厅"_s, u"厨房"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s};
    QCOMPARE(Rooms(), moved);
    // The sheet now starts with the living room, and the same item is current.
    QCOMPARE(Budget()->Model()->index(0, Budget()->FindColumn(u"项目名称"_s)->Index()).data().toString(), u"客厅"_s);
    QCOMPARE(Budget()->Model()->index(0, 0).data().toString(), u"1"_s);
    QCOMPARE(Sheet().FieldByName(u"项目名称"_s)->AsString(), item);
    QVERIFY(CurrentRowInView());
    QVERIFY(Project()->Modified());

    Key(Qt::Key_S, Qt::ControlModifier); // 保存
    QVERIFY(!Project()->Modified());
    TKVFile saved;
    QVERIFY(saved.LoadFromFile(Sample()));
    QVERIFY(saved.HasSection(u"分组顺序"_s));

    // Closed with the tool bar's 关闭 and opened again: the order came back.
    QAction* close = FMain->findChild<QAction*>(u"File_Close"_s);
    QTest::mouseClick(FMain->ToolBar_Main->widgetForAction(close), Qt::LeftButton);
    QTRY_VERIFY(!Project());
    OpenOnBudget(Sample());
    QCOMPARE(Rooms(), moved);
    QCOMPARE(Budget()->Model()->index(0, Budget()->FindColumn(u"项目名称"_s)->Index()).data().toString(), u"客厅"_s);
    QVERIFY(FPrompter->MessageTexts().isEmpty());
}

void TestJourneyGroups::findByAWordThenF3()
{
    CloseTip();
    OpenOnBudget(Sample());
    const int firstRow = Sheet().RecNo();

    // 查找项目 (Ctrl+F): the word typed into the name's line, then 查找.
    Key(Qt::Key_F, Qt::ControlModifier);
    TForm_RecordFind* find = nullptr;
    QTRY_VERIFY((find = Budget()->window()->findChild<TForm_RecordFind*>()) && find->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), find);
    TqxValueListEditor* list = find->qxVLE_Find;
    const int nameRow = list->FindRow(u"项目名称"_s);
    QVERIFY(nameRow >= 0);
    const QRect content = list->visualItemRect(list->item(nameRow, 1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, content.center());
    Keys(u"乳胶漆"_s);
    QTest::mouseClick(find->Button_Find, Qt::LeftButton);
    QVERIFY(FPrompter->MessageTexts().isEmpty());
    const QString found = Sheet().FieldByName(u"项目名称"_s)->AsString();
    QVERIFY2(found.contains(u"乳胶漆"_s) && !found.startsWith(u"乳胶漆"_s), qPrintable(found));
    const int first = Sheet().RecNo();
    QVERIFY(first != firstRow);
    QVERIFY(CurrentRowInView());
    QVERIFY(Budget()->CurrentRowSelected());

    // F3 in the dialog: the next one down the sheet.
    Key(Qt::Key_F3);
    const int second = Sheet().RecNo();
    QVERIFY(second > first);
    QVERIFY(Sheet().FieldByName(u"项目名称"_s)->AsString().contains(u"乳胶漆"_s));
    QVERIFY(CurrentRowInView());

    // The dialog closed, F3 on the sheet goes on with the same word.
    QTest::mouseClick(find->Button_Close, Qt::LeftButton);
    // What the window manager does when a window closes: the one under it is active again.
    FMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
    QTRY_VERIFY(Budget()->hasFocus());
    Key(Qt::Key_F3);
    QVERIFY(Sheet().RecNo() != second);
    QVERIFY(Sheet().FieldByName(u"项目名称"_s)->AsString().contains(u"乳胶漆"_s));
    QVERIFY(CurrentRowInView());
    QVERIFY(Budget()->CurrentRowSelected());
    QVERIFY(FPrompter->MessageTexts().isEmpty());
}

QTEST_MAIN(TestJourneyGroups)
#include "tst_journey_groups.moc"
