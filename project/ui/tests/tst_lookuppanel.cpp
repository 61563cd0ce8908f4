// The quick-input panel hosted as the project window hosts it: a real budget
// grid over the shipped sample project, the base data of a fresh copy of the
// shipped installation, keys and mouse through QTest.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "KavelinFiles.h"
#include "kvLookupPanel.h"
#include "kvTakeItem.h"
#include "kvYssDataSet.h"
#include "qxCtrls_InputLimit.h"
#include "qxDBCtrls.h"
#include "qxErrors.h"
#include "qxScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kPlace = u"施工地点"_s;
const QString kKind = u"项目类别"_s;
const QString kName = u"项目名称"_s;
const QString kUnit = u"单位"_s;
const QString kMemo = u"备注"_s;

// Typing as an input method delivers it: Chinese characters arrive as key
// events that carry their text.
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The shipped installation's base data and sample project, copied so nothing
// a test does reaches the pristine files.
struct TShippedData {
    QTemporaryDir Dir;
    TAppGlobalInfo Info;
    TDataModule_Data Data;
    QByteArray SamplePacket;
    QString SampleView;

    TShippedData()
    {
        const QString stage = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
        QDir().mkpath(Dir.path() + u"/Data"_s);
        QFile::copy(stage + u"/App"_s, Dir.path() + u"/App"_s);
        for (const QString& f : {u"ItemsDB"_s, u"ItemCateDB"_s, u"MeasureUnit"_s, u"MemoDB"_s, u"WordsDb"_s})
            QFile::copy(stage + u"/Data/"_s + f, Dir.path() + u"/Data/"_s + f);
        Info.WriteBackOnFree = false;
        Info.Initialize(Dir.path(), {});
        Data.DataModuleCreate(Info);
        TKVFile sample;
        if (sample.LoadFromFile(stage + u"/工程/预算示例.KVP"_s)) {
            SamplePacket = sample.SectionData(u"预算书"_s).value_or(QByteArray());
            SampleView = sample.ReadValue(u"视图"_s);
        }
    }
};

// A budget page in miniature: the grid with the columns of the project
// window, its "录入板" action, a box outside the grid, and the panel.
struct THost {
    TDataModule_Data& Data;
    TkvYssDataSet Budget;
    QWidget Window;
    TqxDataSource Source{&Budget};
    TqxDBGrid* Grid;
    QLineEdit* Outside;
    QAction Row_InputPanel{u"录入板"_s};
    TkvLookupPanel* Panel;
    bool Active = false;

    THost(TShippedData& shipped, const QString& view, int gridHeight = 560) : Data(shipped.Data)
    {
        Budget.LoadBudget(shipped.SamplePacket);
        Budget.SetGroupField(view);
        Row_InputPanel.setObjectName(u"Row_InputPanel"_s);
        Row_InputPanel.setCheckable(true);
        Row_InputPanel.setChecked(true);

        Window.resize(840, gridHeight + 40);
        auto* layout = new QVBoxLayout(&Window);
        layout->setContentsMargins(0, 0, 0, 0);
        Grid = new TqxDBGrid(&Window);
        Grid->setObjectName(u"qxDBGrid_Yss"_s);
        Grid->setFixedHeight(gridHeight);
        Grid->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                         dgAlwaysShowSelection | dgCancelOnExit);
        const QList<std::pair<QString, int>> columns{{u"序号"_s, 44}, {kPlace, 79},       {kKind, 86},
                                                     {kName, 115},    {kUnit, 44},        {u"单价"_s, 58},
                                                     {u"数量"_s, 53}, {u"金额"_s, 76},    {kMemo, 194}};
        for (const auto& [name, width] : columns) {
            TqxColumn* c = Grid->AddColumn(name, QString(), width);
            if (name == kPlace || name == kKind || name == kName || name == kUnit || name == kMemo)
                c->SetButtonStyle(cbsEllipsis);
        }
        Grid->SetDataSource(&Source);
        layout->addWidget(Grid);
        Outside = new QLineEdit(&Window);
        Outside->setObjectName(u"Outside"_s);
        layout->addWidget(Outside);
        Panel = new TkvLookupPanel(*Grid, Budget, Data, Row_InputPanel);
        Window.show();
        Window.activateWindow();
        Active = QTest::qWaitForWindowActive(&Window);
        Grid->setFocus();
    }

    // A new, empty item at the end of the named group, with its cell of
    // field current.
    void NewItemIn(const QString& group, const QString& field)
    {
        Budget.AppendItem(Budget.FindGroup(group));
        Select(field);
    }
    void Select(const QString& field) { Grid->SetSelectedIndex(Grid->FindColumn(field)->Index()); }

    // Opens the panel as the cell's ellipsis button does.
    void Open(const QString& field)
    {
        Select(field);
        Grid->SetEditorMode(true);
        QTest::mouseClick(Grid->InplaceEditor()->EditButton(), Qt::LeftButton);
    }

    QString Cell(const QString& field) const { return Budget.FieldByName(field)->AsString(); }
    QLineEdit* Input() const { return Panel->Edit_SelectInput; }
    void Type(const QString& text)
    {
        Input()->clear();
        typeText(Input(), text);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Input(), key, modifiers);
    }
    // Every display text the lookup offers, in its order.
    QStringList Offered(const QString& field)
    {
        QStringList out;
        TqxDataSet& l = Panel->CDS_LookUp;
        const int f = l.FieldByName(field)->Index();
        for (int row = 0; row < l.RecordCount(); ++row)
            out << l.TextAt(l.BookmarkAt(row), f);
        return out;
    }
    void ClickRow(TqxDBGrid* grid, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect cell = grid->visualRect(grid->Model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
};

} // namespace

class TestLookupPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void components();
    void placeKeys_data();
    void placeKeys();
    void enterCommits_data();
    void enterCommits();
    void everyItemByItsCode();
    void largeLibraryFollowsEdits_data();
    void largeLibraryFollowsEdits();
    void filledCellMatches_data();
    void filledCellMatches();
    void placeClick();
    void arrowKeysKeepTheEntry();
    void keysInTheLookupGrid();
    void everyPartByKeyboard();
    void itemPageOffersTheRowCategory();
    void itemEnterTakesTheMatchedItem();
    void itemNotInLibrary();
    void keyword();
    void keywordAndTheMatch();
    void remarksForTheCategory_data();
    void remarksForTheCategory();
    void remarksJoined();
    void takeItemKeepsTheGroup_data();
    void takeItemKeepsTheGroup();
    void refusedByTheBudget_data();
    void refusedByTheBudget();
    void inputHoldsWhatTheCellHolds();
    void automaticOpening_data();
    void automaticOpening();
    void typedBeforeThePanelCame();
    void placement_data();
    void placement();
    void columnsShowTheirEntries_data();
    void columnsShowTheirEntries();
    void hideTriggers_data();
    void hideTriggers();

private:
    std::unique_ptr<TShippedData> FShipped;
    std::unique_ptr<THost> FHost;
    TqxScriptedPrompter FPrompter;
};

void TestLookupPanel::initTestCase() { SetPrompter(&FPrompter); }

void TestLookupPanel::init()
{
    FShipped = std::make_unique<TShippedData>();
    QVERIFY(!FShipped->SamplePacket.isEmpty());
    QCOMPARE(FShipped->Data.CDS_SYSItems.RecordCount(), 292);
}

void TestLookupPanel::cleanup()
{
    FHost.reset();
    FShipped.reset();
    const QStringList asked = FPrompter.MessageTexts();
    FPrompter.Reset();
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(u'\n')));
}

void TestLookupPanel::components()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    TkvLookupPanel* p = FHost->Panel;
    QCOMPARE(p->parentWidget(), FHost->Grid);
    QCOMPARE(FHost->Grid->findChild<TkvLookupPanel*>(u"qxFloatPanel_Selected"_s), p);
    QVERIFY(!p->isVisible());
    QCOMPARE(p->width(), 337);
    QCOMPARE(p->Timer_ShowPanel->interval(), 500);
    QCOMPARE(p->findChild<QPushButton*>(u"Button_SelectInput"_s)->text(), u"录入确定"_s);
    QCOMPARE(p->CheckBox_Filtered->text(), u"所有(&A)"_s);
    QCOMPARE(p->Panel_SelectInput->height(), 24);
    const QList<std::tuple<QString, QString, QStringList, QList<int>>> pages{
        {kPlace, u"qxDBGrid_LK_Place"_s, {u"类别名称"_s, u"查询码"_s}, {230, 70}},
        {kKind, u"qxDBGrid_LK_ItemKind"_s, {u"类别名称"_s, u"查询码"_s}, {230, 70}},
        {kName, u"qxDBGrid_LK_ItemName"_s, {kName, u"查询码"_s, kUnit, u"单价"_s, kKind}, {156, 62, 44, 56, 79}},
        {kUnit, u"qxDBGrid_LK_MeasureUnit"_s, {kUnit, u"查询码"_s}, {230, 70}},
        {kMemo, u"qxDBGrid_LK_Memo"_s, {kMemo, u"查询码"_s}, {230, 70}}};
    for (const auto& [page, name, fields, widths] : pages) {
        QWidget* w = p->Notebook_Lookup->findChild<QWidget*>(page);
        QVERIFY2(w, qPrintable(page));
        auto* grid = w->findChild<TqxDBGrid*>(name);
        QVERIFY2(grid, qPrintable(name));
        QCOMPARE(grid->ColumnCount(), fields.size());
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            QCOMPARE(grid->Columns(i)->FieldName(), fields[i]);
            QCOMPARE(grid->Columns(i)->Width(), widths[i]);
        }
        QCOMPARE(grid->RowSelect(), page == kMemo);
    }
}

// The shipped places, in stored order: 厨房 客厅 卧室 (ws) 卫生间 (wsj) ...
void TestLookupPanel::placeKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys"); // before the commit; Ctrl+Enter given as -1
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("stored");

    QTest::newRow("a query code, Enter takes its place") << u"ws"_s << QList<int>{Qt::Key_Return} << u"卧室"_s
                                                           << u"卧室"_s;
    QTest::newRow("query code in capitals") << u"WS"_s << QList<int>{Qt::Key_Return} << u"卧室"_s << u"卧室"_s;
    QTest::newRow("Ctrl+Enter takes the entry") << u"ws"_s << QList<int>{-1} << u"卧室"_s << u"卧室"_s;
    QTest::newRow("Down moves on in stored order")
        << u"ws"_s << QList<int>{Qt::Key_Down, Qt::Key_Return} << u"卫生间"_s << u"卫生间"_s;
    QTest::newRow("Up, then Down again") << u"ws"_s << QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}
                                         << u"卧室"_s << u"卧室"_s;
    QTest::newRow("the start of a name") << u"卫"_s << QList<int>{Qt::Key_Return} << u"卫生间"_s << u"卫生间"_s;
    QTest::newRow("no match stays") << u"wsq"_s << QList<int>{-1} << u"卧室"_s << u"卧室"_s;
}

void TestLookupPanel::placeKeys()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, current);
    QFETCH(QString, stored);
    FHost = std::make_unique<THost>(*FShipped, kKind);
    FHost->NewItemIn(u"油漆工程"_s, kPlace);
    FHost->Open(kPlace);
    TkvLookupPanel* p = FHost->Panel;
    QVERIFY(p->isVisible());
    QCOMPARE(p->ActivePage(), kPlace);
    QCOMPARE(FHost->Offered(u"类别名称"_s).size(), 16);
    QCOMPARE(FHost->Offered(u"类别名称"_s).value(2), u"卧室"_s);
    QVERIFY(FHost->Grid->PopWindow());

    FHost->Type(typed);
    for (int key : keys) {
        if (key == Qt::Key_Return)
            QCOMPARE(p->CurrentText(), current);
        if (key == -1) {
            QCOMPARE(p->CurrentText(), current);
            FHost->Key(Qt::Key_Return, Qt::ControlModifier);
        } else {
            FHost->Key(Qt::Key(key));
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            QCOMPARE(FHost->Input()->text(), p->CurrentText());
            QCOMPARE(FHost->Input()->selectedText(), p->CurrentText());
        }
    }
    QVERIFY(!p->isVisible());
    QVERIFY(!FHost->Grid->PopWindow());
    QCOMPARE(FHost->Cell(kPlace), stored);
    QCOMPARE(FHost->Budget.State(), TqxDataSetState::Browse);
    QVERIFY(FHost->Grid->hasFocus());
}

// Enter stores what the typed text matched, in the order exact code, code
// prefix, exact name, name prefix (first in stored order within each), and
// the text as typed when it matched nothing. price: the 单价 the row gets, -1 none.
void TestLookupPanel::enterCommits_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("price");

    // Places in stored order: 厨房 cf, 客厅 kt, 卧室 ws, 卫生间 wsj, ... 储藏室 ccs, 地下室 dxs, ...
    QTest::newRow("place, exact code") << kPlace << u"WSJ"_s << true << u"卫生间"_s << -1.0;
    QTest::newRow("place, code prefix") << kPlace << u"dx"_s << true << u"地下室"_s << -1.0;
    QTest::newRow("place, exact name") << kPlace << u"书房"_s << true << u"书房"_s << -1.0;
    QTest::newRow("place, name prefix") << kPlace << u"储"_s << true << u"储藏室"_s << -1.0;
    QTest::newRow("place, no match") << kPlace << u"花园"_s << false << u"花园"_s << -1.0;
    QTest::newRow("place, empty input") << kPlace << QString() << false << QString() << -1.0;

    QTest::newRow("category, exact code") << kKind << u"qt"_s << true << u"其他"_s << -1.0;
    QTest::newRow("category, code prefix") << kKind << u"dq"_s << true << u"电器工程"_s << -1.0;
    QTest::newRow("category, exact name") << kKind << u"材料"_s << true << u"材料"_s << -1.0;
    QTest::newRow("category, name prefix") << kKind << u"油漆"_s << true << u"油漆工程"_s << -1.0;
    QTest::newRow("category, no match") << kKind << u"水电"_s << false << u"水电"_s << -1.0;
    QTest::newRow("category, empty input") << kKind << QString() << false << QString() << -1.0;

    // The library: 推拉门衣柜 tlmyg comes before 推拉门 tlm, 实木复合地板铺设
    // smfhdbps (30.00) before 实木复合地板 smfhdb (238.00).
    QTest::newRow("item, exact code") << kName << u"smfhdb"_s << true << u"实木复合地板"_s << 238.0;
    QTest::newRow("item, exact code before a longer one") << kName << u"TLM"_s << true << u"推拉门"_s << 680.0;
    QTest::newRow("item, code prefix") << kName << u"smfh"_s << true << u"实木复合地板铺设"_s << 30.0;
    QTest::newRow("item, exact name") << kName << u"推拉门"_s << true << u"推拉门"_s << 680.0;
    QTest::newRow("item, name prefix") << kName << u"推拉"_s << true << u"推拉门衣柜"_s << 850.0;
    QTest::newRow("item, no match") << kName << u"定制浴室镜柜"_s << false << u"定制浴室镜柜"_s << -1.0;
    QTest::newRow("item, empty input") << kName << QString() << false << QString() << -1.0;

    // Units: 公斤 gj comes before 个 g.
    QTest::newRow("unit, exact code") << kUnit << u"g"_s << true << u"个"_s << -1.0;
    QTest::newRow("unit, code prefix") << kUnit << u"lf"_s << true << u"立方米"_s << -1.0;
    QTest::newRow("unit, exact name") << kUnit << u"米"_s << true << u"米"_s << -1.0;
    QTest::newRow("unit, name prefix") << kUnit << u"平"_s << true << u"平方米"_s << -1.0;
    QTest::newRow("unit, no match") << kUnit << u"延米"_s << false << u"延米"_s << -1.0;
    QTest::newRow("unit, empty input") << kUnit << QString() << false << QString() << -1.0;
}

void TestLookupPanel::enterCommits()
{
    QFETCH(QString, page);
    QFETCH(QString, typed);
    QFETCH(bool, matched);
    QFETCH(QString, stored);
    QFETCH(double, price);
    // A place is typed into a row of the category view, the rest into a row
    // of the place view, which has no category: the whole library is offered.
    FHost = std::make_unique<THost>(*FShipped, page == kPlace ? kKind : kPlace);
    FHost->NewItemIn(page == kPlace ? u"油漆工程"_s : u"厨房"_s, page);
    FHost->Open(page);
    TkvLookupPanel* p = FHost->Panel;
    QVERIFY(p->isVisible());
    FHost->Type(typed);
    QCOMPARE(p->Matched(), matched);
    // The input box says beforehand that Enter will store the text itself.
    QCOMPARE(p->ShowsUnmatched(), !matched && !typed.isEmpty());
    if (matched)
        QCOMPARE(p->CurrentText(), stored);
    FHost->Key(Qt::Key_Return);
    QVERIFY(!p->isVisible());
    QCOMPARE(FHost->Budget.State(), TqxDataSetState::Browse);
    QCOMPARE(FHost->Cell(page), stored);
    const TqxField* cost = FHost->Budget.FieldByName(u"单价"_s);
    if (price < 0)
        QVERIFY2(cost->IsNull(), qPrintable(cost->AsString()));
    else
        QCOMPARE(cost->AsFloat(), price);
}

// No item of the library hides behind another's code.
void TestLookupPanel::everyItemByItsCode()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    QCOMPARE(p->CDS_LookUp.RecordCount(), 292);
    TqxDataSet items;
    items.CloneCursor(FShipped->Data.CDS_SYSItems);
    QStringList missed;
    for (items.First(); !items.Eof(); items.Next()) {
        const QString code = items.FieldByName(u"查询码"_s)->AsString();
        FHost->Type(code);
        if (!p->Matched() || !(p->CDS_LookUp.GetBookmark() == items.GetBookmark()))
            missed << code + u' ' + items.FieldByName(kName)->AsString() + u" → "_s + p->CurrentText();
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
}

// A library of thousands of items is searched through an index; what typing
// finds must follow every change of the library made while the program runs,
// as a walk through the items in their order would find it.
void TestLookupPanel::largeLibraryFollowsEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // the entry's name; empty: no match
    QTest::newRow("as loaded") << QString() << u"DX1200"_s << u"大批项目1200"_s;
    QTest::newRow("code changed") << u"code"_s << u"zqx"_s << u"大批项目1200"_s;
    QTest::newRow("old code gone") << u"code"_s << u"dx1200"_s << QString();
    QTest::newRow("item added before") << u"insert"_s << u"dx12"_s << u"插入的项目"_s;
    QTest::newRow("item deleted") << u"delete"_s << u"dx1200"_s << QString();
    QTest::newRow("name of a deleted item") << u"delete"_s << u"大批项目1200"_s << QString();
    QTest::newRow("changes cancelled") << u"cancel"_s << u"dx1200"_s << u"大批项目1200"_s;
    QTest::newRow("library loaded again") << u"reload"_s << u"dx1200"_s << QString();
}

void TestLookupPanel::largeLibraryFollowsEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    TqxDataSet& items = FShipped->Data.CDS_SYSItems;
    const auto addItems = [&](int count) {
        const TqxCommitHold once(items);
        for (int i = 0; i < count; ++i)
            items.AppendRecord({QString(), QString(), QString(), u"大批项目%1"_s.arg(i), u"个"_s, 1.0, QVariant(),
                                QString(), u"dx%1"_s.arg(i)});
    };
    addItems(1500);
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Open(kName);
    FHost->Type(u"dx1"_s); // the index is made here
    FHost->Key(Qt::Key_Escape);

    TqxDataSet other; // as another window would change the library
    other.CloneCursor(items);
    QVERIFY(other.Locate(u"查询码"_s, u"dx1200"_s));
    if (edit == u"code"_s) {
        other.Edit();
        other.FieldByName(u"查询码"_s)->SetAsString(u"ZQX"_s);
        other.Post();
    } else if (edit == u"insert"_s) {
        other.Locate(u"查询码"_s, u"dx0"_s);
        other.InsertRecord({QString(), QString(), QString(), u"插入的项目"_s, u"个"_s, 1.0, QVariant(), QString(), u"dx12"_s});
    } else if (edit == u"delete"_s) {
        other.Delete();
    } else if (edit == u"cancel"_s) {
        const TqxCommitHold unsaved(items); // else the deletion is written and merged at once
        other.Delete();
        items.CancelUpdates();
    } else if (edit == u"reload"_s) {
        items.OpenTableFile(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/Data/ItemsDB"_s);
        items.SetIndexFieldNames(u"项目类别;项目名称"_s);
        addItems(1100);
    }

    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    FHost->Type(typed);
    QCOMPARE(p->Matched(), !found.isEmpty());
    if (!found.isEmpty())
        QCOMPARE(p->CurrentText(), found);
}

// A panel opened on a cell that holds a text starts from that text and
// matches it as if it had been typed.
void TestLookupPanel::filledCellMatches_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("price"); // the 单价 after Enter; the cell's row starts at 500

    QTest::newRow("a place's code") << kPlace << u"ws"_s << u"卧室"_s << 500.0;
    QTest::newRow("a place's name") << kPlace << u"卧室"_s << u"卧室"_s << 500.0;
    QTest::newRow("a place of one's own") << kPlace << u"自家花园"_s << u"自家花园"_s << 500.0;
    QTest::newRow("a library item") << kName << u"实木复合地板"_s << u"实木复合地板"_s << 238.0;
    QTest::newRow("an item of one's own keeps its price") << kName << u"定制浴室镜柜"_s << u"定制浴室镜柜"_s << 500.0;
}

void TestLookupPanel::filledCellMatches()
{
    QFETCH(QString, field);
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    QFETCH(double, price);
    FHost = std::make_unique<THost>(*FShipped, field == kPlace ? kKind : kPlace);
    FHost->NewItemIn(field == kPlace ? u"油漆工程"_s : u"厨房"_s, field);
    FHost->Budget.Edit();
    FHost->Budget.FieldByName(field)->SetAsString(cell);
    FHost->Budget.FieldByName(u"单价"_s)->SetAsFloat(500);
    FHost->Budget.Post();
    FHost->Open(field);
    QVERIFY(FHost->Panel->isVisible());
    QCOMPARE(FHost->Input()->text(), cell);
    FHost->Key(Qt::Key_Return);
    QCOMPARE(FHost->Cell(field), stored);
    QCOMPARE(FHost->Budget.FieldByName(u"单价"_s)->AsFloat(), price);
}

void TestLookupPanel::placeClick()
{
    FHost = std::make_unique<THost>(*FShipped, kKind);
    FHost->NewItemIn(u"油漆工程"_s, kPlace);
    FHost->Open(kPlace);
    FHost->ClickRow(FHost->Panel->qxDBGrid_LK_Place, 2);
    QVERIFY(!FHost->Panel->isVisible());
    QCOMPARE(FHost->Cell(kPlace), u"卧室"_s);
}

// Keys typed in the lookup grid itself: Enter takes the entry it is on, Esc goes.
void TestLookupPanel::keysInTheLookupGrid()
{
    FHost = std::make_unique<THost>(*FShipped, kKind);
    FHost->NewItemIn(u"油漆工程"_s, kPlace);
    FHost->Open(kPlace);
    TqxDBGrid* grid = FHost->Panel->qxDBGrid_LK_Place;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!FHost->Panel->isVisible());
    QCOMPARE(FHost->Cell(kPlace), u"客厅"_s);

    FHost->Open(kPlace);
    FHost->Panel->qxDBGrid_LK_Place->setFocus();
    QTest::keyClick(FHost->Panel->qxDBGrid_LK_Place, Qt::Key_Escape);
    QVERIFY(!FHost->Panel->isVisible());
    QVERIFY(FHost->Grid->hasFocus());
    QCOMPARE(FHost->Cell(kPlace), u"客厅"_s);
}

// The input box, the keyword box and the list are a round of Tab within the
// panel; "所有" answers Alt+A. The panel stays open all the while.
void TestLookupPanel::everyPartByKeyboard()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Budget.Edit();
    FHost->Budget.FieldByName(kKind)->SetAsString(u"材料"_s);
    FHost->Budget.Post();
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    const auto focused = [] { return QApplication::focusWidget(); };
    QVERIFY(FHost->Input()->hasFocus());
    QTest::keyClick(focused(), Qt::Key_Tab);
    QVERIFY(p->ComboBox_LookUpKey->isAncestorOf(focused()) || focused() == p->ComboBox_LookUpKey);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(p->qxDBGrid_LK_ItemName));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QVERIFY(FHost->Input()->hasFocus());
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), static_cast<QWidget*>(p->qxDBGrid_LK_ItemName));
    QVERIFY(p->isVisible());

    // All items instead of the row's category, and back.
    FHost->Input()->setFocus();
    const int offered = p->CDS_LookUp.RecordCount();
    QTest::keyClick(FHost->Input(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(p->CheckBox_Filtered->isChecked()); // a mnemonic clicks as the mouse does, a moment later
    QVERIFY(p->CDS_LookUp.RecordCount() > offered);
    QVERIFY(FHost->Input()->hasFocus());
    QTest::keyClick(FHost->Input(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(!p->CheckBox_Filtered->isChecked());
    QCOMPARE(p->CDS_LookUp.RecordCount(), offered);
    QVERIFY(p->isVisible());
}

// An entry whose name starts an earlier entry's name: the arrow keys put its
// name into the box, and the lookup stays on it.
void TestLookupPanel::arrowKeysKeepTheEntry()
{
    FShipped->Data.CDS_MeasureUnit.AppendRecord({u"立方"_s, u"zzlf"_s});
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kUnit);
    FHost->Open(kUnit);
    TkvLookupPanel* p = FHost->Panel;
    FHost->Type(u"mm"_s);
    QCOMPARE(p->CurrentText(), u"M*M"_s);
    FHost->Key(Qt::Key_Down);
    QCOMPARE(p->CurrentText(), u"立方"_s);
    QCOMPARE(FHost->Input()->text(), u"立方"_s);
    FHost->Key(Qt::Key_Return);
    QCOMPARE(FHost->Cell(kUnit), u"立方"_s);
}

void TestLookupPanel::itemPageOffersTheRowCategory()
{
    FHost = std::make_unique<THost>(*FShipped, kKind);
    FHost->NewItemIn(u"材料"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    const QStringList kinds = FHost->Offered(kKind);
    QVERIFY(kinds.size() > 10);
    QCOMPARE(kinds.count(u"材料"_s), kinds.size());

    QTest::mouseClick(p->CheckBox_Filtered, Qt::LeftButton);
    QVERIFY(p->CheckBox_Filtered->isChecked());
    QCOMPARE(p->CDS_LookUp.RecordCount(), 292);
    QVERIFY(p->Edit_SelectInput->hasFocus());
    QTest::mouseClick(p->CheckBox_Filtered, Qt::LeftButton);
    QCOMPARE(p->CDS_LookUp.RecordCount(), kinds.size());
}

// Enter on the item-name page takes the item the input matched and leaves
// the quantity to be typed; the item merely highlighted is not taken.
void TestLookupPanel::itemEnterTakesTheMatchedItem()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    QCOMPARE(p->CDS_LookUp.RecordCount(), 292); // no category in the row: the whole library
    FHost->Type(u"MTJXAZ"_s);
    QCOMPARE(p->CurrentText(), u"木踢脚线安装"_s);
    FHost->Type(u"木踢脚线安装xyz"_s); // matches nothing: the lookup stays, nothing is matched
    QCOMPARE(p->CurrentText(), u"木踢脚线安装"_s);
    FHost->Key(Qt::Key_Return);
    QVERIFY(!p->isVisible());
    QCOMPARE(FHost->Cell(kName), u"木踢脚线安装xyz"_s);
    QVERIFY(FHost->Cell(kUnit).isEmpty());
    QVERIFY(FHost->Budget.FieldByName(u"单价"_s)->IsNull());

    FHost->Open(kName);
    QCOMPARE(FHost->Input()->text(), u"木踢脚线安装xyz"_s);
    FHost->Type(u"MTJXAZ"_s);
    FHost->Key(Qt::Key_Return);
    QVERIFY(!p->isVisible());
    QCOMPARE(FHost->Cell(kName), u"木踢脚线安装"_s);
    QCOMPARE(FHost->Cell(kUnit), u"米"_s);
    QCOMPARE(FHost->Budget.FieldByName(u"单价"_s)->AsFloat(), 25.0);
    QCOMPARE(FHost->Cell(kMemo), u"人工费"_s);
    QCOMPARE(FHost->Cell(kKind), u"地板工程"_s);
    QCOMPARE(FHost->Cell(kPlace), u"厨房"_s);
    QVERIFY(FHost->Budget.FieldByName(u"数量"_s)->IsNull());
    QCOMPARE(FHost->Grid->SelectedField()->FieldName(), u"数量"_s);
    QVERIFY(FHost->Grid->hasFocus());
}

// A name that is not in the library is stored as typed only when the list is empty.
void TestLookupPanel::itemNotInLibrary()
{
    FHost = std::make_unique<THost>(*FShipped, kKind);
    FHost->NewItemIn(u"材料"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    p->ComboBox_LookUpKey->setEditText(u"没有这个词"_s);
    QCOMPARE(p->CDS_LookUp.RecordCount(), 0);
    FHost->Type(u"特制拉手"_s);
    FHost->Key(Qt::Key_Down); // nothing to move to: the text stays
    QCOMPARE(FHost->Input()->text(), u"特制拉手"_s);
    FHost->Key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(FHost->Cell(kName), u"特制拉手"_s);
    QCOMPARE(FHost->Cell(kKind), u"材料"_s);
}

void TestLookupPanel::keyword()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    QComboBox* box = p->ComboBox_LookUpKey;
    QStringList words;
    for (int i = 0; i < box->count(); ++i)
        words << box->itemText(i);
    QCOMPARE(words, (QStringList{QString(), u"木"_s, u"安装"_s, u"修理"_s, u"砌"_s, u"安装"_s}));

    box->setCurrentIndex(2);
    const QStringList names = FHost->Offered(kName);
    QVERIFY(names.size() > 5);
    for (const QString& n : names)
        QVERIFY2(n.contains(u"安装"_s), qPrintable(n));

    // A word of one's own joins the list when the box is left.
    box->setFocus();
    box->setEditText(u"吊顶"_s);
    QVERIFY(!FHost->Offered(kName).isEmpty());
    p->Edit_SelectInput->setFocus();
    QVERIFY(p->isVisible());
    QVERIFY(box->findText(u"吊顶"_s) > 0);
    QCOMPARE(box->count(), 7);

    // The next opening starts from the whole list again.
    FHost->Key(Qt::Key_Escape);
    QVERIFY(!p->isVisible());
    FHost->Open(kName);
    QCOMPARE(p->CDS_LookUp.RecordCount(), 292);
    QCOMPARE(box->count(), 6);
}

// The keyword narrows the list under a typed text: the text is matched
// again among what is shown; a match no longer shown is no match.
void TestLookupPanel::keywordAndTheMatch()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kName);
    FHost->Open(kName);
    TkvLookupPanel* p = FHost->Panel;
    QComboBox* box = p->ComboBox_LookUpKey;
    FHost->Type(u"smfhdb"_s);
    QCOMPARE(p->CurrentText(), u"实木复合地板"_s);
    box->setEditText(u"铺设"_s);
    QVERIFY(p->Matched());
    QCOMPARE(p->CurrentText(), u"实木复合地板铺设"_s); // the exact code is not shown, a longer one is
    box->setEditText(QString());
    QCOMPARE(p->CurrentText(), u"实木复合地板"_s);
    box->setEditText(u"吊顶"_s);
    QVERIFY(p->CDS_LookUp.RecordCount() > 0);
    QVERIFY(!p->Matched());
    p->Edit_SelectInput->setFocus();
    FHost->Key(Qt::Key_Return);
    QCOMPARE(FHost->Cell(kName), u"smfhdb"_s);
    QVERIFY(FHost->Budget.FieldByName(u"单价"_s)->IsNull());
}

void TestLookupPanel::remarksForTheCategory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("电器工程") << u"电器工程"_s << QStringList{u"不含人工"_s};
    QTest::newRow("门窗工程") << u"门窗工程"_s << QStringList{u"人工费"_s, u"不含人工"_s};
    QTest::newRow("材料") << u"材料"_s << QStringList{};
}

void TestLookupPanel::remarksForTheCategory()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, offered);
    FHost = std::make_unique<THost>(*FShipped, kKind);
    FHost->NewItemIn(kind, kMemo);
    FHost->Open(kMemo);
    QCOMPARE(FHost->Offered(kMemo), offered);
}

// Rows picked in the remark grid are joined in list order, whatever the
// order of the clicks; Ctrl+Enter adds the current one to what is typed.
void TestLookupPanel::remarksJoined()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kMemo);
    FHost->Open(kMemo);
    TkvLookupPanel* p = FHost->Panel;
    QCOMPARE(FHost->Offered(kMemo), (QStringList{u"人工费"_s, u"不含人工"_s}));
    FHost->Key(Qt::Key_Return, Qt::ControlModifier); // on an empty input: the remark alone
    QCOMPARE(FHost->Input()->text(), u"人工费"_s);
    QVERIFY(p->isVisible());
    FHost->Type(u"rgf"_s); // typing does not move on this page
    QCOMPARE(p->CDS_LookUp.RecNo(), 1);
    FHost->Key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(FHost->Input()->text(), u"rgf,人工费"_s);
    QVERIFY(p->isVisible());

    FHost->ClickRow(p->qxDBGrid_LK_Memo, 1);
    FHost->ClickRow(p->qxDBGrid_LK_Memo, 0, Qt::ControlModifier);
    QCOMPARE(FHost->Input()->text(), u"人工费,不含人工"_s);
    QVERIFY(p->isVisible());
    QVERIFY(p->qxDBGrid_LK_Memo->hasFocus());
    QTest::keyClick(p->qxDBGrid_LK_Memo, Qt::Key_Return); // where the clicks left the focus
    QVERIFY(!p->isVisible());
    QCOMPARE(FHost->Cell(kMemo), u"人工费,不含人工"_s);
}

// In the category view a taken item stays in the group it was put in; in
// the place view it brings its own category.
void TestLookupPanel::takeItemKeepsTheGroup_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("kind");
    QTest::newRow("category view") << kKind << u"材料"_s << u"材料"_s;
    QTest::newRow("place view") << kPlace << u"厨房"_s << u"电器工程"_s;
}

void TestLookupPanel::takeItemKeepsTheGroup()
{
    QFETCH(QString, view);
    QFETCH(QString, group);
    QFETCH(QString, kind);
    TDataModule_Data& data = FShipped->Data;
    TkvYssDataSet budget;
    budget.LoadBudget(FShipped->SamplePacket);
    budget.SetGroupField(view);
    int modified = 0;
    budget.OnAfterYssModified = [&](TkvYssDataSet*) { ++modified; };
    const int groupNo = budget.FindGroup(group)->GroupNo;
    budget.AppendItem(budget.FindGroup(group));
    QVERIFY(data.CDS_SYSItems.Locate(kName, u"开关插座安装"_s));
    TakeItem(data.CDS_SYSItems, budget);
    QCOMPARE(budget.CurrentGroup()->GroupNo, groupNo);
    QCOMPARE(budget.FieldByName(kName)->AsString(), u"开关插座安装"_s);
    QCOMPARE(budget.FieldByName(kKind)->AsString(), kind);
    QCOMPARE(budget.FieldByName(u"单价"_s)->AsFloat(), 15.0);
    QCOMPARE(budget.FieldByName(kPlace)->AsString(), view == kPlace ? group : QString());
    QCOMPARE(budget.State(), TqxDataSetState::Browse);
    QVERIFY(modified > 0);
    budget.Regroup();
    QVERIFY(budget.Locate(kName, u"开关插座安装"_s));
    QCOMPARE(budget.CurrentGroup()->GroupName(), group);
}

// A row the budget refuses to store is reported, and the row is left as it was.
void TestLookupPanel::refusedByTheBudget_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed text") << kUnit << u"pf"_s;
    QTest::newRow("library item") << kName << u"mtjxaz"_s;
}

void TestLookupPanel::refusedByTheBudget()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, field);
    FHost->Budget.BeforePost = [](TqxDataSet*) { throw EKavelinErr(u"预算书不能保存这一行！"_s); };
    FHost->Open(field);
    FHost->Type(typed);
    FHost->Key(Qt::Key_Return);
    QCOMPARE(FPrompter.MessageTexts(), QStringList{u"预算书不能保存这一行！"_s});
    QCOMPARE(FPrompter.Last().message.Icon, TMsgIcon::Error);
    FPrompter.Reset();
    QCOMPARE(FHost->Budget.State(), TqxDataSetState::Browse);
    QVERIFY(FHost->Budget.FieldByName(field)->IsNull());
    QVERIFY(FHost->Budget.FieldByName(u"单价"_s)->IsNull());
    QVERIFY(!FHost->Panel->isVisible());
    FHost->Budget.BeforePost = nullptr;
}

// The input box takes only what the cell can hold, and a list of remarks
// that outgrew the cell is refused with the reason, never stored cut short.
void TestLookupPanel::inputHoldsWhatTheCellHolds()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kUnit);
    FHost->Open(kUnit);
    FHost->Type(QString(11, u'米')); // 22 bytes into a field of 20
    QCOMPARE(FHost->Input()->text(), QString(10, u'米'));
    QVERIFY(LastInputRefusal(FHost->Input()).contains(u"最多 20 个字节"_s));
    FHost->Input()->clear();
    FHost->Type(u"\U0001F600"_s);
    QCOMPARE(FHost->Input()->text(), QString());
    FHost->Key(Qt::Key_Escape);

    FHost->NewItemIn(u"厨房"_s, kMemo);
    FHost->Open(kMemo);
    for (int i = 0; i < 40; ++i) // 人工费 and a comma, 7 bytes at a time
        FHost->Key(Qt::Key_Return, Qt::ControlModifier);
    FHost->Key(Qt::Key_Return);
    QCOMPARE(FPrompter.MessageTexts().size(), 1);
    QVERIFY2(FPrompter.MessageTexts().first().contains(u"最多 200 个字节"_s), qPrintable(FPrompter.MessageTexts().first()));
    FPrompter.Reset();
    QVERIFY(FHost->Budget.FieldByName(kMemo)->IsNull());
}

void TestLookupPanel::automaticOpening_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("inputPanel");
    QTest::addColumn<bool>("opens");
    QTest::newRow("empty unit cell") << kUnit << false << true << true;
    QTest::newRow("empty name cell") << kName << false << true << true;
    QTest::newRow("filled cell") << kUnit << true << true << false;
    QTest::newRow("录入板 off") << kUnit << false << false << false;
    QTest::newRow("a column without lookup") << u"数量"_s << false << true << false;
}

void TestLookupPanel::automaticOpening()
{
    QFETCH(QString, field);
    QFETCH(bool, filled);
    QFETCH(bool, inputPanel);
    QFETCH(bool, opens);
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, field);
    if (filled) {
        FHost->Budget.Edit();
        FHost->Budget.FieldByName(field)->SetAsString(u"平方米"_s);
        FHost->Budget.Post();
    }
    FHost->Row_InputPanel.setChecked(inputPanel);
    FHost->Grid->SetEditorMode(true);
    QVERIFY(FHost->Grid->EditorMode());
    if (opens) {
        QTRY_VERIFY_WITH_TIMEOUT(FHost->Panel->isVisible(), 3000);
        QCOMPARE(FHost->Panel->ActivePage(), field);
        QVERIFY(FHost->Input()->hasFocus());
    } else {
        QTest::qWait(700);
        QVERIFY(!FHost->Panel->isVisible());
    }
    // The ellipsis button opens it anyway, starting from the cell's text.
    if (field != u"数量"_s && !opens) {
        QTest::mouseClick(FHost->Grid->InplaceEditor()->EditButton(), Qt::LeftButton);
        QVERIFY(FHost->Panel->isVisible());
        QCOMPARE(FHost->Input()->text(), filled ? u"平方米"_s : QString());
        if (filled)
            QCOMPARE(FHost->Panel->CurrentText(), u"平方米"_s);
    }
}

// Typing into an empty looked-up cell brings the panel at once, the key
// typed in its input box; the cell itself takes nothing until the commit.
void TestLookupPanel::typedBeforeThePanelCame()
{
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kUnit);
    QTest::keyClicks(FHost->Grid, u"p"_s);
    QVERIFY(FHost->Panel->isVisible());
    QCOMPARE(FHost->Panel->ActivePage(), kUnit);
    QVERIFY(FHost->Input()->hasFocus());
    QTest::keyClicks(FHost->Input(), u"f"_s);
    QCOMPARE(FHost->Input()->text(), u"pf"_s);
    QCOMPARE(FHost->Panel->CurrentText(), u"平方米"_s);
    QVERIFY(FHost->Budget.FieldByName(kUnit)->IsNull());
    FHost->Key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(FHost->Cell(kUnit), u"平方米"_s);

    // The same from an editor opened first (as F2 or Enter opens it).
    FHost->NewItemIn(u"厨房"_s, kUnit);
    FHost->Grid->setFocus();
    FHost->Grid->SetEditorMode(true);
    QVERIFY(FHost->Grid->EditorMode());
    QTest::keyClicks(FHost->Grid->InplaceEditor(), u"t"_s);
    QVERIFY(FHost->Panel->isVisible());
    QCOMPARE(FHost->Input()->text(), u"t"_s);
    FHost->Key(Qt::Key_Escape);

    // A cell that holds a value is typed into as it is.
    FHost->Grid->setFocus();
    FHost->Budget.Edit();
    FHost->Budget.FieldByName(kUnit)->SetAsString(u"米"_s);
    FHost->Budget.Post();
    QTest::keyClicks(FHost->Grid, u"x"_s);
    QVERIFY(FHost->Grid->EditorMode());
    QVERIFY(!FHost->Panel->isVisible());
}

void TestLookupPanel::placement_data()
{
    QTest::addColumn<int>("gridHeight");
    QTest::addColumn<bool>("lastRow");
    QTest::addColumn<bool>("below");
    QTest::addColumn<int>("height"); // 0: from the room left
    QTest::newRow("room below") << 560 << false << true << 250;
    QTest::newRow("near the bottom, room above") << 330 << true << false << 250;
    QTest::newRow("short grid, more room above") << 200 << true << false << 0;
    QTest::newRow("short grid, more room below") << 200 << false << true << 0;
}

void TestLookupPanel::placement()
{
    QFETCH(int, gridHeight);
    QFETCH(bool, lastRow);
    QFETCH(bool, below);
    QFETCH(int, height);
    FHost = std::make_unique<THost>(*FShipped, kPlace, gridHeight);
    TqxDBGrid* grid = FHost->Grid;
    // A cell in the first or the last visible row, in the right-most looked-up column.
    grid->SetSelectedIndex(grid->FindColumn(kMemo)->Index());
    const int row = lastRow ? grid->rowAt(grid->viewport()->height() - 2) : grid->rowAt(2);
    FHost->Budget.SetRecNo(row + 1);
    FHost->Open(kMemo);
    TkvLookupPanel* p = FHost->Panel;
    QVERIFY(p->isVisible());
    QRect cell;
    grid->GetEditorBounds(cell);
    const QRect panel = p->geometry();
    QCOMPARE(panel.width(), 337);
    const QRect viewport = grid->viewport()->geometry();
    QVERIFY(panel.right() < viewport.right()); // moved left, clear of the scroll bar
    const int client = viewport.y() + viewport.height();
    if (below) {
        QCOMPARE(panel.top(), cell.top() + cell.height() + 1);
        QCOMPARE(panel.height(), height ? height : client - (cell.top() + cell.height()) - 5);
        QVERIFY(p->Panel_SelectInput->y() < p->Notebook_Lookup->y());
    } else {
        QCOMPARE(panel.top() + panel.height(), cell.top() - 1);
        QCOMPARE(panel.height(), height ? height : cell.top() - 5);
        QVERIFY(p->Panel_SelectInput->y() > p->Notebook_Lookup->y());
    }
}

void TestLookupPanel::columnsShowTheirEntries_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("gridWidth");
    for (const QString& page : {kPlace, kKind, kName, kUnit, kMemo}) {
        const QString group = page == kPlace ? u"油漆工程"_s : u"厨房"_s;
        QTest::addRow("%s", qPrintable(page)) << page << group << 840;
        QTest::addRow("%s, narrow budget", qPrintable(page)) << page << group << 420;
    }
}

// Every entry of a page is read whole at the panel's size: each column as
// wide as its title and the longest of its entries, all columns in view.
// The panel stays inside the budget grid.
void TestLookupPanel::columnsShowTheirEntries()
{
    QFETCH(QString, page);
    QFETCH(QString, group);
    QFETCH(int, gridWidth);
    FHost = std::make_unique<THost>(*FShipped, page == kPlace ? kKind : kPlace);
    FHost->Window.resize(gridWidth, FHost->Window.height());
    FHost->NewItemIn(group, page);
    FHost->Open(page);
    TkvLookupPanel* p = FHost->Panel;
    QVERIFY(p->isVisible());
    QCoreApplication::sendPostedEvents();
    TqxDBGrid* grid = p->LookupGrid(page);
    QCOMPARE(p->InputControl(), grid);
    if (page == kName)
        QVERIFY(grid->FindColumn(kUnit));
    TqxDataSet& lookup = p->CDS_LookUp;
    const QFontMetrics metrics(grid->font());
    const QFontMetrics titleMetrics(grid->horizontalHeader()->font());
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const TqxColumn* column = grid->Columns(i);
        int longest = titleMetrics.horizontalAdvance(column->Title());
        QString longestText = column->Title();
        const int field = lookup.FieldByName(column->FieldName())->Index();
        for (int row = 0; row < lookup.RecordCount(); ++row) {
            const QString text = lookup.TextAt(lookup.BookmarkAt(row), field);
            if (metrics.horizontalAdvance(text) > longest) {
                longest = metrics.horizontalAdvance(text);
                longestText = text;
            }
        }
        QVERIFY2(grid->columnWidth(i) >= longest + 2 * TqxDBGrid::CellTextMargin,
                 qPrintable(u"%1 is %2 wide, \"%3\" needs %4"_s.arg(column->FieldName()).arg(grid->columnWidth(i))
                                .arg(longestText).arg(longest + 2 * TqxDBGrid::CellTextMargin)));
    }
    const QRect client = FHost->Grid->viewport()->geometry();
    QVERIFY(p->geometry().left() >= 0);
    QVERIFY(p->geometry().right() < client.right());
    if (p->width() < client.width() - 2) // the panel found the room it needs
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
}

void TestLookupPanel::hideTriggers_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("录入板 toggled") << u"action"_s;
    QTest::newRow("focus to a control outside the grid") << u"outside"_s;
    QTest::newRow("focus back into the budget grid") << u"grid"_s;
    QTest::newRow("the confirm button") << u"button"_s;
}

void TestLookupPanel::hideTriggers()
{
    QFETCH(QString, trigger);
    FHost = std::make_unique<THost>(*FShipped, kPlace);
    FHost->NewItemIn(u"厨房"_s, kUnit);
    FHost->Open(kUnit);
    TkvLookupPanel* p = FHost->Panel;
    QVERIFY(p->isVisible());
    QVERIFY(FHost->Grid->PopWindow());
    // Opening the keyword list does not count as leaving.
    p->ComboBox_LookUpKey->setFocus();
    p->ComboBox_LookUpKey->showPopup();
    QVERIFY(p->isVisible());
    p->ComboBox_LookUpKey->hidePopup();
    p->Edit_SelectInput->setFocus();
    FHost->Type(u"pf"_s);

    if (trigger == u"esc"_s)
        FHost->Key(Qt::Key_Escape);
    else if (trigger == u"action"_s)
        FHost->Row_InputPanel.trigger();
    else if (trigger == u"outside"_s)
        FHost->Outside->setFocus();
    else if (trigger == u"grid"_s)
        FHost->Grid->setFocus();
    else
        QTest::mouseClick(p->Button_SelectInput, Qt::LeftButton);
    QVERIFY(!p->isVisible());
    QVERIFY(!p->Timer_ShowPanel->isActive());
    QVERIFY(!FHost->Grid->PopWindow());
    QCOMPARE(FHost->Cell(kUnit), trigger == u"button"_s ? u"平方米"_s : QString());
}

QTEST_MAIN(TestLookupPanel)
#include "tst_lookuppanel.moc"
