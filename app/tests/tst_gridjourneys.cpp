// Whole tasks on the budget sheet done the way a person does them, with only
// keys and mouse on the real windows: paging through a large project, filling
// a room by dragging items out of the item library, and copying rows from one
// room into another through the item clipboard. Questions (group names, the
// file to open) are answered by the scripted prompter, as a person would
// answer the dialog.

#include "MainWindowFixture.h"
#include "DataModule_App.h"
#include "LargeProject.h"
#include "Win_EveryDayTip.h"
#include "Win_ItemClipboard.h"
#include "Win_ItemTemplate.h"
#include "Win_Main.h"
#include "Win_Project.h"
#include "Win_ProjectBudget.h"
#include "Win_ProjectFees.h"
#include "kvProject.h"
#include "kvItemWindows.h"
#include "kvTreeView.h"
#include "kvYssDataSet.h"
#include "qxActionTable.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxNotices.h"
#include "qxScriptedPrompter.h"
#include "qxUiFunctions.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolButton>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestGridJourneys : public TMainWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { StartMain(); }
    void cleanup() { Release(); }
    void pageDownThroughALargeProject();
    void roomFilledByDraggingFromTheLibrary();
    void rowsCopiedIntoAnotherRoom();
    void budgetOfThreeRoomsByMouse();

private:
    TForm_ItemTemp* Library() const { return static_cast<TForm_ItemTemp*>(FMain->ItemTemp); }

    void ClickTool(QToolBar* bar, const QWidget* owner, const QString& action);
    void ClickRow(TqxDBGrid* grid, int row, const QString& field, Qt::KeyboardModifiers modifiers = {});
    void ClickIndicator(TqxDBGrid* grid, int row, Qt::KeyboardModifiers modifiers = {});
    // A new project, on the budget page in the place view, with these rooms.
    void NewProjectWithRooms(const QStringList& rooms);
    // The rows of the library picked by name (Ctrl+click), then dragged by
    // the last of them onto the budget row given.
    void DragFromLibrary(const QStringList& names, int budgetRow);
    int LibraryRow(const QString& name) const;
    int BudgetRowOf(const QString& text) const; // the first row showing text in some cell
    int HeaderRowOf(const QString& room) const;
    QStringList ItemsOf(const QString& room) const;
    bool CurrentRowInView() const;
};

void TestGridJourneys::ClickTool(QToolBar* bar, const QWidget* owner, const QString& action)
{
    QAction* a = owner->findChild<QAction*>(action);
    QVERIFY2(a, qPrintable(action));
    QWidget* button = bar->widgetForAction(a);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(action));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestGridJourneys::ClickRow(TqxDBGrid* grid, int row, const QString& field, Qt::KeyboardModifiers modifiers)
{
    const TqxColumn* column = grid->FindColumn(field);
    QVERIFY2(column, qPrintable(field));
    grid->scrollTo(grid->Model()->index(row, column->Index())); // as the user scrolls to it first
    const QRect cell = grid->visualRect(grid->Model()->index(row, column->Index()));
    QVERIFY2(grid->viewport()->rect().contains(cell.center()), qPrintable(field));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void TestGridJourneys::ClickIndicator(TqxDBGrid* grid, int row, Qt::KeyboardModifiers modifiers)
{
    QHeaderView* indicator = grid->verticalHeader();
    const QPoint at(indicator->width() / 2, indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2);
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, modifiers, at);
}

void TestGridJourneys::NewProjectWithRooms(const QStringList& rooms)
{
    QTest::mouseClick(FMain->ToolBar_Main->widgetForAction(ActionOf(FMain.get(), u"File_New"_s)), Qt::LeftButton);
    QVERIFY(Project());
    ClickTab(u"预算书"_s);
    TProjectBudgetPage* page = Project()->BudgetPage;
    ClickTool(page->ToolBar_Yss, page, u"View_Place"_s);
    for (const QString& room : rooms) {
        FPrompter->AnswerText(room);
        ClickTool(page->ToolBar_Yss, page, u"Group_New"_s);
    }
}

int TestGridJourneys::LibraryRow(const QString& name) const
{
    TqxDataSet& items = Library()->CDS_SYSItems;
    const int field = items.FieldByName(u"项目名称"_s)->Index();
    for (int row = 0; row < items.RecordCount(); ++row)
        if (items.TextAt(items.BookmarkAt(row), field) == name)
            return row;
    return -1;
}

int TestGridJourneys::BudgetRowOf(const QString& text) const
{
    const QAbstractItemModel* model = Budget()->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(row, column).data().toString() == text)
                return row;
    return -1;
}

int TestGridJourneys::HeaderRowOf(const QString& room) const
{
    TkvYssDataSet& ds = Project()->BudgetPage->DataSet();
    const TGroupInfo* group = ds.FindGroup(room);
    if (!group)
        return -1;
    const int no = ds.FieldByName(u"组号"_s)->Index(), type = ds.FieldByName(u"行类型"_s)->Index();
    for (int row = 0; row < Budget()->Model()->rowCount(); ++row) {
        const TqxBookmark b = Budget()->Model()->BookmarkAt(row);
        if (ds.ValueAt(b, type).toInt() == rtGroupHeader && ds.ValueAt(b, no).toInt() == group->GroupNo)
            return row;
    }
    return -1;
}

QStringList TestGridJourneys::ItemsOf(const QString& room) const
{
    QStringList names;
    TkvYssDataSet& ds = Project()->BudgetPage->DataSet();
    const int place = ds.FieldByName(u"施工地点"_s)->Index(), name = ds.FieldByName(u"项目名称"_s)->Index(),
              type = ds.FieldByName(u"行类型"_s)->Index();
    for (int row = 0; row < ds.RecordCount(); ++row) {
        const TqxBookmark b = ds.BookmarkAt(row);
        if (ds.ValueAt(b, type).toInt() == rtItem && ds.TextAt(b, place) == room)
            names << ds.TextAt(b, name);
    }
    return names;
}

bool TestGridJourneys::CurrentRowInView() const
{
    const QRect cell = Budget()->visualRect(Budget()->currentIndex());
    return Budget()->currentIndex().isValid() && Budget()->viewport()->rect().contains(cell);
}

void TestGridJourneys::DragFromLibrary(const QStringList& names, int budgetRow)
{
    TqxDBGrid* library = Library()->qxDBGrid1;
    for (int i = 0; i < names.size(); ++i) {
        const int row = LibraryRow(names[i]);
        QVERIFY2(row >= 0, qPrintable(names[i]));
        ClickRow(library, row, u"项目名称"_s, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    QCOMPARE(library->SelectedRows().Count(), names.size());
    // Pressed on the last picked row, pulled out of the library and let go over the sheet.
    const TqxColumn* column = library->FindColumn(u"项目名称"_s);
    const QPoint from = library->visualRect(library->Model()->index(LibraryRow(names.last()), column->Index())).center();
    QTest::mousePress(library->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(library->viewport(), from + QPoint(12, 0));
    const QPoint to = Budget()->visualRect(Budget()->Model()->index(budgetRow, Budget()->FindColumn(u"项目名称"_s)->Index())).center();
    QTest::mouseMove(Budget()->viewport(), to - QPoint(0, 3));
    QTest::mouseMove(Budget()->viewport(), to);
    QTest::mouseRelease(Budget()->viewport(), Qt::LeftButton, {}, to);
}

// ---------------------------------------------------------------- the journeys

void TestGridJourneys::pageDownThroughALargeProject()
{
    // The reference large project: 5,000 items in 60 rooms.
    const QString file = FStage->Path(u"大工程.KVP"_s);
    QVERIFY(KvLarge::WriteProject(file));
    CloseTip();
    FPrompter->AnswerFiles({file});
    Key(Qt::Key_O, Qt::ControlModifier); // 打开
    QVERIFY(Project());
    ClickTab(u"预算书"_s);
    const int rows = Budget()->Model()->rowCount();
    QCOMPARE(rows, 5000 + 2 * 60);
    ClickRow(Budget(), 1, u"项目名称"_s);
    QVERIFY(Budget()->hasFocus());

    // Page by page to the end: the current row is always on the screen.
    int pages = 0;
    for (int last = -1; Budget()->currentIndex().row() != last && pages < rows;) {
        last = Budget()->currentIndex().row();
        Key(Qt::Key_PageDown);
        ++pages;
        QVERIFY2(CurrentRowInView(), qPrintable(u"page %1, row %2"_s.arg(pages).arg(Budget()->currentIndex().row())));
        QCOMPARE(Project()->BudgetPage->DataSet().RecNo() - 1, Budget()->currentIndex().row());
    }
    QCOMPARE(Budget()->currentIndex().row(), rows - 1);
    QVERIFY(pages > 100); // page after page, not a jump
    // Back up a few pages, and to the top at once.
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_PageUp);
        QVERIFY(CurrentRowInView());
    }
    QVERIFY(Budget()->currentIndex().row() < rows - 1);
    Key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(Budget()->currentIndex().row(), 0);
    QVERIFY(CurrentRowInView());
    for (int i = 0; i < 40; ++i)
        Key(Qt::Key_Down);
    QCOMPARE(Budget()->currentIndex().row(), 40);
    QVERIFY(CurrentRowInView());
}

void TestGridJourneys::roomFilledByDraggingFromTheLibrary()
{
    CloseTip();
    QVERIFY(Library()->isVisible());
    NewProjectWithRooms({u"客厅"_s});
    QCOMPARE(Budget()->Model()->rowCount(), 2); // the room's header and subtotal

    // Two items dropped on the room's header, then one on its subtotal.
    DragFromLibrary({u"实木复合地板"_s, u"吸顶灯安装"_s}, 0);
    QCOMPARE(ItemsOf(u"客厅"_s).size(), 2);
    DragFromLibrary({u"开关插座安装"_s}, Budget()->Model()->rowCount() - 1);
    QStringList items = ItemsOf(u"客厅"_s);
    std::sort(items.begin(), items.end());
    QCOMPARE(items, (QStringList{u"吸顶灯安装"_s, u"实木复合地板"_s, u"开关插座安装"_s}));
    // The items came with their units and prices, ready for their quantities.
    TkvYssDataSet& ds = Project()->BudgetPage->DataSet();
    QCOMPARE(ds.GroupCount(), 1);
    QVERIFY(Project()->isActiveWindow());
    QCOMPARE(Budget()->SelectedField()->FieldName(), u"数量"_s);
    const int row = BudgetRowOf(u"实木复合地板"_s);
    QVERIFY(row > 0);
    QCOMPARE(Budget()->Model()->index(row, Budget()->FindColumn(u"单价"_s)->Index()).data().toString(), u"238.00"_s);
    QCOMPARE(Budget()->Model()->index(row, Budget()->FindColumn(u"单位"_s)->Index()).data().toString(), u"平方米"_s);
    // The library keeps its items and picks nothing up on the way.
    QCOMPARE(Library()->qxDBGrid1->SelectedRows().Count(), 1);
}

void TestGridJourneys::rowsCopiedIntoAnotherRoom()
{
    CloseTip();
    NewProjectWithRooms({u"客厅"_s, u"卧室"_s});
    const int livingRoom = HeaderRowOf(u"客厅"_s);
    QVERIFY(livingRoom >= 0);
    DragFromLibrary({u"实木复合地板"_s, u"吸顶灯安装"_s, u"开关插座安装"_s}, livingRoom);
    QCOMPARE(ItemsOf(u"客厅"_s).size(), 3);
    TProjectBudgetPage* page = Project()->BudgetPage;
    QAction* paste = page->findChild<QAction*>(u"Row_Paste"_s);
    QVERIFY(!paste->isEnabled()); // nothing on the item clipboard yet

    // Two rows of the living room picked by their indicator cells, and copied.
    const int floor = BudgetRowOf(u"实木复合地板"_s), light = BudgetRowOf(u"吸顶灯安装"_s);
    ClickIndicator(Budget(), floor);
    ClickIndicator(Budget(), light, Qt::ControlModifier);
    QCOMPARE(Budget()->SelectedRows().Count(), 2);
    ClickTool(page->ToolBar_Yss, page, u"Row_Copy"_s);
    QCOMPARE(FData->ClipboardCount(), 2);
    // The window the rows came from may paste them at once, and so may the library.
    QVERIFY(paste->isEnabled());
    QVERIFY(Library()->findChild<QAction*>(u"Action_PasteItem"_s)->isEnabled());

    // Into the bedroom: its header clicked, then 粘贴项目.
    QVERIFY(HeaderRowOf(u"卧室"_s) >= 0);
    ClickIndicator(Budget(), HeaderRowOf(u"卧室"_s));
    ClickTool(page->ToolBar_Yss, page, u"Row_Paste"_s);
    QStringList bedroom = ItemsOf(u"卧室"_s);
    std::sort(bedroom.begin(), bedroom.end());
    QCOMPARE(bedroom, (QStringList{u"吸顶灯安装"_s, u"实木复合地板"_s}));
    QCOMPARE(ItemsOf(u"客厅"_s).size(), 3);
    TkvYssDataSet& ds = page->DataSet();
    QCOMPARE(ds.GroupCount(), 2);

    // Emptying the clipboard in its window turns paste off everywhere.
    auto* clipboard = static_cast<TForm_ItemClipboard*>(FMain->ItemClipboard);
    QCOMPARE(clipboard->qxDBGrid_Clip->Model()->rowCount(), 2);
    clipboard->show();
    QTest::mouseClick(clipboard->ToolButton_Clear, Qt::LeftButton);
    QCOMPARE(FData->ClipboardCount(), 0);
    QVERIFY(!paste->isEnabled());
    QVERIFY(!Library()->findChild<QAction*>(u"Action_PasteItem"_s)->isEnabled());
}

// The keyboard journey's budget again, by mouse: the rooms made from the
// sheet's tool bar, every item dragged out of the item library onto its
// room, each quantity typed into the cell clicked and taken by the next
// click, and the project saved from the main tool bar. The prices come from
// the library, the total is read on the page and in the saved file.
void TestGridJourneys::budgetOfThreeRoomsByMouse()
{
    CloseTip();
    const QList<std::pair<QString, QList<std::pair<QString, QString>>>> rooms{
        {u"客厅"_s, {{u"实木复合地板"_s, u"25.5"_s}, {u"开关插座安装"_s, u"8"_s}, {u"吸顶灯安装"_s, u"1"_s}}},
        {u"卧室"_s, {{u"强化复合地板"_s, u"14.2"_s}, {u"筒灯安装"_s, u"4"_s}}},
        {u"卫生间"_s, {{u"防滑地砖"_s, u"6"_s}, {u"铝扣板"_s, u"5.5"_s}, {u"防水涂料"_s, u"20"_s}}},
    };
    QStringList names;
    for (const auto& room : rooms)
        names << room.first;
    NewProjectWithRooms(names);
    TkvYssDataSet& ds = Project()->BudgetPage->DataSet();
    QCOMPARE(ds.GroupCount(), 3);

    for (const auto& [room, items] : rooms) {
        // One item at a time: picked in the library, dropped on the room's header.
        for (const auto& item : items)
            DragFromLibrary({item.first}, HeaderRowOf(room));
        QStringList dropped = ItemsOf(room), wanted;
        for (const auto& item : items)
            wanted << item.first;
        std::sort(dropped.begin(), dropped.end());
        std::sort(wanted.begin(), wanted.end());
        QCOMPARE(dropped, wanted);
        for (const auto& [name, quantity] : items) {
            ClickRow(Budget(), BudgetRowOf(name), u"数量"_s);
            Keys(quantity);
        }
    }
    // The last quantity is taken when the estimator clicks elsewhere on the sheet.
    ClickRow(Budget(), BudgetRowOf(u"防滑地砖"_s), u"项目名称"_s);
    QStringList order; // the rooms as they were made
    for (int i = 0; i < ds.GroupCount(); ++i)
        order << ds.Groups(i)->GroupName();
    QCOMPARE(order, names);

    // 6069 + 120 + 50 + 1959.6 + 60 + 450 + 522.5 + 440, as by keyboard.
    const double total = 9671.1;
    QCOMPARE(ds.TotalAmount(), total);
    QCOMPARE(Project()->BudgetPage->Label_YssTotal->text(), u"工程直接费：9,671.10"_s);
    ClickTab(u"取费表"_s);
    QCOMPARE(Project()->FeePage->Label_QfbTotal->text(), u"工程总造价：11,605.32"_s);

    const QString file = FStage->Path(u"工程/三室鼠标.KVP"_s);
    FPrompter->AnswerFiles({file});
    QTest::mouseClick(FMain->ToolBar_Main->widgetForAction(ActionOf(FMain.get(), u"File_Save"_s)), Qt::LeftButton);
    QVERIFY(!Project()->Modified());
    kvProject saved;
    QVERIFY(saved.ReadFromFile(file));
    QCOMPARE(saved.kvYssDS_Main.TotalAmount(), total);
}

QTEST_MAIN(TestGridJourneys)
#include "tst_gridjourneys.moc"
