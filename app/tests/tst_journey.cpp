// An estimator's whole task, done the way a person does it: only keys and
// mouse clicks on the real windows. A new project, two rooms, five items by
// their query codes and one typed by hand, the quantities, a fee row put in,
// and then what the customer will see: the preview's totals against the
// budget worked out by hand. Questions (group names) are answered by the
// scripted prompter, as a person would answer the dialog.

#include "MainWindowFixture.h"
#include "DataModule_App.h"
#include "Win_EveryDayTip.h"
#include "Win_Main.h"
#include "Win_Project.h"
#include "Win_ProjectBudget.h"
#include "Win_ProjectFees.h"
#include "Win_ProjectPreview.h"
#include "kvItemWindows.h"
#include "qxCtrls_ChildWinSet.h"
#include "kvLookupPanel.h"
#include "kvProject.h"
#include "kvXlsxReader.h"
#include "kvYssDataSet.h"
#include "qxFileSystem.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxDBCtrls_InplaceEdit.h"
#include "qxScriptedPrompter.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestJourney : public TMainWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { StartMain(); }
    void cleanup() { Release(); }
    void budgetOfTwoRoomsToTheFeeTotal();
    void budgetOfThreeRoomsByKeyboardAlone();
    void sampleToExcelByKeyAndByMenu();

private:
    TkvLookupPanel* Panel() const { return Project()->BudgetPage->qxFloatPanel_Selected; }

    void ClickTool(QToolBar* bar, const QString& action);
    void ClickCell(TqxDBGrid* grid, int row, const QString& field);
    // On the budget sheet: a new row of the current room, its name by the
    // lookup panel (a query code, or a text typed by hand), then the price
    // when typed by hand, then the quantity.
    void NewItem(const QString& typed, const QString& price, const QString& quantity);
    // A command of the budget sheet's menu, opened with the menu key and
    // walked to with the arrow keys.
    void MenuCommand(const QString& action);
};

void TestJourney::ClickTool(QToolBar* bar, const QString& action)
{
    QAction* a = Project()->findChild<QAction*>(action);
    QVERIFY2(a, qPrintable(action));
    QWidget* button = bar->widgetForAction(a);
    QVERIFY2(button && button->isVisible(), qPrintable(action));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestJourney::ClickCell(TqxDBGrid* grid, int row, const QString& field)
{
    const TqxColumn* column = grid->FindColumn(field);
    QVERIFY2(column, qPrintable(field));
    const QRect cell = grid->visualRect(grid->Model()->index(row, column->Index()));
    QVERIFY2(cell.isValid(), qPrintable(field));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestJourney::NewItem(const QString& typed, const QString& price, const QString& quantity)
{
    Key(Qt::Key_R, Qt::ControlModifier); // 新增项目
    // From the new row's first cell to its name, as the eye follows the titles.
    Key(Qt::Key_Home);
    while (Budget()->SelectedField() && Budget()->SelectedField()->FieldName() != u"项目名称"_s) {
        const QString before = Budget()->SelectedField()->FieldName();
        Key(Qt::Key_Right);
        QVERIFY2(Budget()->SelectedField()->FieldName() != before, qPrintable(before));
    }
    Keys(typed.left(1));
    QTRY_VERIFY_WITH_TIMEOUT(Panel()->isVisible(), 3000);
    Keys(typed.mid(1));
    Key(Qt::Key_Return);
    QVERIFY(!Panel()->isVisible());
    if (!price.isEmpty()) {
        // A name typed by hand brings no price: the estimator gives one.
        while (Budget()->SelectedField()->FieldName() != u"单价"_s)
            Key(Qt::Key_Right);
        Keys(price);
        Key(Qt::Key_Return);
        Key(Qt::Key_Right);
    }
    QCOMPARE(Budget()->SelectedField()->FieldName(), u"数量"_s);
    Keys(quantity);
    Key(Qt::Key_Return);
}

void TestJourney::budgetOfTwoRoomsToTheFeeTotal()
{
    CloseTip();

    // 新建 (Ctrl+N): a new project from the standard template.
    Key(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(Project());
    ClickTab(u"预算书"_s);
    TProjectBudgetPage* page = Project()->BudgetPage;
    ClickTool(page->ToolBar_Yss, u"View_Place"_s);

    // Two rooms, each through "新组" and its question.
    FPrompter->AnswerText(u"客厅"_s);
    ClickTool(page->ToolBar_Yss, u"Group_New"_s);
    Budget()->setFocus(); // a person clicks into the sheet to type
    NewItem(u"smfhdb"_s, {}, u"25.5"_s);  // 实木复合地板 238
    NewItem(u"kgczaz"_s, {}, u"8"_s);     // 开关插座安装 15
    NewItem(u"xddaz"_s, {}, u"1"_s);      // 吸顶灯安装 50
    FPrompter->AnswerText(u"卧室"_s);
    ClickTool(page->ToolBar_Yss, u"Group_New"_s);
    Budget()->setFocus();
    NewItem(u"qhfhdb"_s, {}, u"14.2"_s);  // 强化复合地板 138
    NewItem(u"tdaz"_s, {}, u"4"_s);       // 筒灯安装 15
    NewItem(u"定制衣柜移门"_s, u"1850"_s, u"1"_s); // not in the library

    // What the sheet holds, as the user reads it.
    TkvYssDataSet& ds = page->DataSet();
    QCOMPARE(ds.GroupCount(), 2);
    QCOMPARE(ds.TotalAmount(), 10108.6); // 6069 + 120 + 50 + 1959.6 + 60 + 1850

    // A management fee put in before 人工费, and counted in the total.
    ClickTab(u"取费表"_s);
    TqxDBGrid* fees = Project()->FeePage->qxDBGrid_Qfb;
    ClickCell(fees, 2, u"取费名称"_s);
    ClickTool(Project()->FeePage->ToolBar_Qfb, u"Qfb_Insert"_s);
    ClickCell(fees, 2, u"取费名称"_s);
    Keys(u"管理费"_s);
    Key(Qt::Key_Return);
    ClickCell(fees, 2, u"计算公式"_s);
    Keys(u"[1]*0.05"_s);
    Key(Qt::Key_Return);
    QCOMPARE(fees->Model()->index(4, fees->FindColumn(u"计算公式"_s)->Index()).data().toString(), u"[1]+[2]+[4]"_s);
    ClickCell(fees, 4, u"计算公式"_s);
    Keys(u"[1]+[2]+[3]+[4]"_s);
    Key(Qt::Key_Return);
    QStringList amounts;
    for (int row = 0; row < fees->Model()->rowCount(); ++row)
        amounts << fees->Model()->index(row, fees->FindColumn(u"金额"_s)->Index()).data().toString();
    // Each row to the fen; the total is the sum of the rows as printed.
    QCOMPARE(amounts, (QStringList{u"10108.60"_s, u"1718.46"_s, u"505.43"_s, u"303.26"_s, u"12635.75"_s}));

    // The preview opens on the fee report: the customer's figures.
    ClickTab(u"预览"_s);
    TProjectPreview* preview = Project()->PreviewPage;
    QVERIFY(preview->Action(u"Preview_Qfb"_s)->isChecked());
    QString text = preview->Prepared().Text();
    QVERIFY2(text.contains(u"10,108.60"_s) && text.contains(u"12,635.75"_s), qPrintable(text));
    QVERIFY(text.contains(u"壹万贰仟陆佰叁拾伍元柒角伍分"_s));
    ClickTool(preview->ToolBar(), u"Preview_Yss"_s);
    text = preview->Prepared().Text();
    QVERIFY2(text.contains(u"定制衣柜移门"_s) && text.contains(u"1,850.00"_s), qPrintable(text));
    QVERIFY(text.contains(u"10,108.60"_s));
    QVERIFY(text.contains(u"壹万零壹佰零捌元陆角整"_s));
}

void TestJourney::MenuCommand(const QString& action)
{
    QAction* wanted = Project()->findChild<QAction*>(action);
    QVERIFY2(wanted, qPrintable(action));
    Key(Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu && menu->isVisible(), "the menu key opens no menu");
    for (int i = 0; i < 30 && menu->activeAction() != wanted; ++i)
        Key(Qt::Key_Down);
    QCOMPARE(menu->activeAction(), wanted);
    Key(Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
}

// The fast path through a budget, timed in keys: three rooms, each made from
// the sheet's menu, their items by query code and quantity; no mouse at all.
// An item costs its code and quantity and three keys more (Ctrl+R, Enter,
// Enter); the next item of the same room only two, for Enter after a quantity
// makes it; Esc ends a room. The total is read on the page and in the file.
void TestJourney::budgetOfThreeRoomsByKeyboardAlone()
{
    CloseTip();

    Key(Qt::Key_N, Qt::ControlModifier); // 新建
    QVERIFY(Project());
    Key(Qt::Key_2, Qt::ControlModifier); // the budget page, the sheet has the keyboard
    QCOMPARE(Project()->CurrentPage(), u"预算书"_s);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Budget()));
    MenuCommand(u"View_Place"_s); // rooms

    struct Item {
        QString Code;
        QString Quantity;
        QString Name;
    };
    const QList<std::pair<QString, QList<Item>>> rooms{
        {u"客厅"_s, {{u"smfhdb"_s, u"25.5"_s, u"实木复合地板"_s}, {u"kgczaz"_s, u"8"_s, u"开关插座安装"_s},
                    {u"xddaz"_s, u"1"_s, u"吸顶灯安装"_s}}},
        {u"卧室"_s, {{u"qhfhdb"_s, u"14.2"_s, u"强化复合地板"_s}, {u"tdaz"_s, u"4"_s, u"筒灯安装"_s}}},
        {u"卫生间"_s, {{u"fhdz"_s, u"6"_s, u"防滑地砖"_s}, {u"lkb"_s, u"5.5"_s, u"铝扣板"_s}, {u"fstl"_s, u"20"_s, u"防水涂料"_s}}},
    };
    TkvYssDataSet& ds = Project()->BudgetPage->DataSet();
    QList<int> extraKeys; // per item: the keys besides its code and its quantity
    for (const auto& [room, items] : rooms) {
        FPrompter->AnswerText(room);
        MenuCommand(u"Group_New"_s);
        for (int i = 0; i < items.size(); ++i) {
            const Item& item = items.at(i);
            const int before = KeyCount;
            if (i == 0)
                Key(Qt::Key_R, Qt::ControlModifier); // 新增项目: the lookup opens on the name
            QVERIFY(Panel()->isVisible());
            QCOMPARE(Panel()->ActivePage(), u"项目名称"_s);
            Keys(item.Code);
            Key(Qt::Key_Return);
            QCOMPARE(ds.FieldByName(u"项目名称"_s)->AsString(), item.Name);
            QCOMPARE(Budget()->SelectedField()->FieldName(), u"数量"_s);
            Keys(item.Quantity);
            Key(Qt::Key_Return);
            extraKeys << KeyCount - before - int(item.Code.size()) - int(item.Quantity.size());
        }
        Key(Qt::Key_Escape); // no further item in this room
        QVERIFY(!Panel()->isVisible());
    }
    qInfo("keys per item besides its code and quantity: %s",
          qPrintable([&] {
              QStringList counts;
              for (int n : extraKeys)
                  counts << QString::number(n);
              return counts.join(u' ');
          }()));
    QCOMPARE(extraKeys, (QList<int>{3, 2, 2, 3, 2, 3, 2, 2}));

    // Three rooms of named items in the order given, no empty row left behind.
    QCOMPARE(ds.GroupCount(), 3);
    int items = 0;
    for (int row = 0; row < ds.RecordCount(); ++row) {
        const TqxBookmark b = ds.BookmarkAt(row);
        if (ds.ValueAt(b, ds.FieldByName(u"行类型"_s)->Index()).toInt() == rtItem) {
            ++items;
            QVERIFY(!ds.ValueAt(b, ds.FieldByName(u"项目名称"_s)->Index()).toString().isEmpty());
        }
    }
    QCOMPARE(items, 8);
    // 6069 + 120 + 50 + 1959.6 + 60 + 450 + 522.5 + 440
    const double total = 9671.1;
    QCOMPARE(ds.TotalAmount(), total);
    QCOMPARE(Project()->BudgetPage->Label_YssTotal->text(), u"工程直接费：9,671.10"_s);
    QVERIFY(Project()->BudgetPage->Label_YssTotal->isVisible());
    // Unsaved: the tab and the caption say so.
    QVERIFY(FMain->windowTitle().endsWith(u" *]"_s));
    QVERIFY(FMain->qxChildWinSet1->tabText(0).endsWith(u" *"_s));

    // The fee page's total, without the preview: [1] + 17% + 3%.
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(Project()->CurrentPage(), u"取费表"_s);
    QCOMPARE(Project()->FeePage->Label_QfbTotal->text(), u"工程总造价：11,605.32"_s);

    // Saved with Ctrl+S under the name the user gives.
    const QString file = FStage->Path(u"工程/三室.KVP"_s);
    FPrompter->AnswerFiles({file});
    Key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!Project()->Modified());
    QVERIFY(!FMain->windowTitle().contains(u'*'));
    QVERIFY(!FMain->qxChildWinSet1->tabText(0).contains(u'*'));
    kvProject saved;
    QVERIFY(saved.ReadFromFile(file));
    QCOMPARE(saved.kvYssDS_Main.TotalAmount(), total);

    // The whole document for the customer, from the preview by keys alone.
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(Project()->CurrentPage(), u"预览"_s);
    TProjectPreview* preview = Project()->PreviewPage;
    Key(Qt::Key_5, Qt::AltModifier);
    QVERIFY(preview->Action(u"Preview_All"_s)->isChecked());
    const QString text = preview->Prepared().Text();
    QVERIFY(text.contains(u"吸顶灯安装"_s) && text.contains(u"11,605.32"_s));
    QVERIFY2(text.contains(u"× 17%"_s), qPrintable(text)); // a rate, not the formula
    const QString pdf = FStage->Path(u"工程/三室.pdf"_s);
    FPrompter->AnswerFiles({pdf});
    Key(Qt::Key_E, Qt::ControlModifier);
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly) && written.read(4) == "%PDF");
    QCOMPARE(FPrompter->Last().message.Caption, u"导出PDF"_s);
    QVERIFY2(FPrompter->Last().message.Text.contains(QDir::toNativeSeparators(pdf)),
             qPrintable(FPrompter->Last().message.Text));
}

// The sample project handed on as a workbook: once by the key of the File
// menu, once through the menu with the mouse; the company from the settings
// heads the sheet and the direct cost is a formula holding the program's sum.
void TestJourney::sampleToExcelByKeyAndByMenu()
{
    CloseTip();
    QAction* exportAction = FMain->findChild<QAction*>(u"File_ExportExcel"_s);
    QVERIFY(exportAction && !exportAction->isEnabled()); // nothing to export yet
    QVERIFY(FMain->OpenProjectFile(FStage->Path(u"工程/预算示例.KVP"_s)));
    QTRY_VERIFY(exportAction->isEnabled());

    const QString byKey = FStage->Path(u"工程/样本"_s);
    FPrompter->AnswerFiles({byKey}).AnswerButton(mbNo);
    Key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(FPrompter->Last().message.Caption, u"导出Excel"_s);
    const TkvXlsxReader book(byKey + u".xlsx"_s); // the type the user did not write is added
    const QList<QStringList> rows = book.Rows(u"预算书"_s);
    QCOMPARE(rows.value(0).value(0), u"安居装饰"_s);
    bool direct = false;
    for (const TkvXlsxReader::Cell& c : book.Cells(u"预算书"_s))
        if (c.Column == 6 && rows.value(c.Row).value(2) == u"工程直接费"_s)
            direct = c.Formula.startsWith(u"SUM("_s) && c.Number == 169424.2;
    QVERIFY(direct);

    // The File menu opened by the mouse, the command clicked; CSV by its type.
    const QString byMenu = FStage->Path(u"工程/样本.csv"_s);
    FPrompter->AnswerFiles({byMenu}).AnswerButton(mbNo);
    auto* file = FMain->findChild<QMenu*>(u"Menu_File"_s);
    QMenuBar* bar = FMain->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY(file->isVisible());
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exportAction).center());
    QTRY_VERIFY(QFile::exists(byMenu));
    QVERIFY(QString::fromUtf8(FileSystem::ReadFile(byMenu)).contains(u",,工程直接费,,,,169424.2\r\n"_s));
}

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
