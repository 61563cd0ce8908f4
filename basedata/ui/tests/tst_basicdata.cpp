// The basic data window over a copy of the shipped tables: its pages, the
// remark categories, the place and word rules, saving and the close question.

#include "BaseDataFixture.h"
#include "KvTestSupport.h"
#include "Win_BasicData.h"
#include "Win_RecordFind.h"
#include "qxDBCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

using Page = TForm_BasicData::TPage;

// The pages ListWords is asked about in wordKinds: a word with no kind must be offered on each of
// them, a word with a kind only on that page.
const QStringList kLookupPages{u"施工地点"_s, u"项目类别"_s, u"项目名称"_s, u"单位"_s, u"备注"_s};

// Texts of the checked rows in list order, so comparisons also check the order.
QStringList checkedEntries(const QListWidget* list)
{
    QStringList checked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            checked << list->item(i)->text();
    return checked;
}

// First exact match, or nullptr when the list lacks the text.
QListWidgetItem* entry(const QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Keys carrying text the way an input method delivers it, Chinese included.
void typeText(QWidget* widget, const QString& text)
{
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// The values a cursor shows, in its order and filter.
QStringList fieldValues(TqxDataSet& table, const QString& field)
{
    // Walks a cloned cursor, so the table's own current row and state are not moved while reading.
    QStringList values;
    TqxDataSet walk;
    walk.CloneCursor(table, true);
    for (walk.First(); !walk.Eof(); walk.Next())
        values << walk.FieldByName(field)->AsString();
    return values;
}

// Typing into a cell: a key on the grid opens its editor, the rest goes there.
void typeInto(TqxDBGrid* grid, const QString& text)
{
    // An opening character is sent only when the editor is closed. If the editor is still empty
    // afterwards, the whole text is sent; otherwise the opening key is taken to have put the first
    // character there. For "衣帽间", "衣" opens the editor and "帽间" follows.
    if (!grid->EditorMode())
        typeText(grid, text.left(1));
    QVERIFY(grid->EditorMode());
    typeText(grid->InplaceEditor(), grid->InplaceEditor()->text().isEmpty() ? text : text.mid(1));
}

bool showActive(QWidget* w)
{
    // Tests that send keys need the window active, or the events reach no focused widget.
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

} // namespace

class TestBasicData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts on a fresh copy of the shipped tables and leaves nothing for the next.
    void init() { QVERIFY(F.SetUp()); }
    void cleanup() { F.TearDown(); }
    void opening();
    void pagesShareSourceAndNavigator();
    void inputMethodPerColumn_data();
    void inputMethodPerColumn();
    void remarkShowsItsCategories_data();
    void remarkShowsItsCategories();
    void checkingCategories_data();
    void checkingCategories();
    void newRemarkByKeyboard();
    void firstRemarkOfAnEmptyTable();
    void newPlaceJoinsThePlaces();
    void codeInUseIsTold_data();
    void codeInUseIsTold();
    void wordKinds_data();
    void wordKinds();
    void wordKindFilter();
    void saveWritesTheChangedTables();
    void namelessUnitIsToldOrDropped();
    void saveFailureKeepsWindowOpen();
    void closeQuestion_data();
    void closeQuestion();
    void cancelTakesBackOnlyOwnChanges_data();
    void cancelTakesBackOnlyOwnChanges();
    void unreadableTableIsReadOnly();
    void editBasicData_data();
    void editBasicData();
    void findOnActivePage();

private:
    TBaseDataFixture F;
};

void TestBasicData::opening()
{
    TForm_BasicData w(*F.Data, *F.Info);
    QCOMPARE(w.objectName(), u"TForm_BasicData"_s);
    QCOMPARE(w.windowTitle(), u"基础数据维护"_s);
    QCOMPARE(w.qxHeadPanel1->Description(), u"基础数据维护..."_s);

    QStringList pages;
    for (int i = 0; i < w.PageControl_Basic->count(); ++i)
        pages << w.PageControl_Basic->tabText(i);
    QCOMPARE(pages, (QStringList{u"计量单位"_s, u"工艺材料、备注"_s, u"施工地点"_s, u"单词库"_s}));

    // Per page, in page order, the field name and column title of each grid column.
    const QList<QStringList> columns{{u"单位=计量单位"_s, u"查询码=查询码"_s},
                                     {u"备注=工艺材料、备注"_s, u"查询码=查询码"_s},
                                     {u"类别名称=地点名称"_s, u"查询码=查询码"_s},
                                     {u"单词=单词"_s}};
    for (int page = 0; page < Page::PageCount; ++page) {
        TqxDBGrid* grid = w.PageGrid(page);
        // Both flags are what newPlaceJoinsThePlaces and codeInUseIsTold rely on to append a row
        // by pressing Enter after the last cell.
        QVERIFY(grid->EnterToNext() && grid->EofCanAppend());
        QStringList shown;
        for (int c = 0; c < grid->ColumnCount(); ++c)
            shown << grid->Columns(c)->FieldName() + u'=' + grid->Columns(c)->Title();
        QCOMPARE(shown, columns[page]);
    }
    QCOMPARE(w.qxDBGrid_Place->objectName(), u"qxDBGrid_Place"_s);

    TqxDBNavigator* nav = w.qxDBNavigator_Basic;
    QStringList captions;
    // Only visible navigator buttons count, in button order.
    for (int b = nbFirst; b <= nbRefresh; ++b)
        if (nav->ButtonVisible(TNavigateBtn(b)))
            captions << nav->Button(TNavigateBtn(b))->text();
    QCOMPARE(captions, (QStringList{u"插入"_s, u"删除"_s, u"编辑"_s, u"提交"_s, u"撤销"_s}));
    // With no confirmation, the delete in pagesShareSourceAndNavigator asks nothing.
    QVERIFY(!nav->ConfirmDelete());

    // The "<所有类别>" entry first, then 13 categories, ending with "装修工程".
    QCOMPARE(w.CheckListBox_Cate->count(), 14);
    QCOMPARE(w.CheckListBox_Cate->item(0)->text(), u"<所有类别>"_s);
    QCOMPARE(w.CheckListBox_Cate->item(1)->text(), u"材料"_s);
    QCOMPARE(w.CheckListBox_Cate->item(13)->text(), u"装修工程"_s);

    QStringList kinds;
    for (int i = 0; i < w.ComboBox_WordKind->count(); ++i)
        kinds << w.ComboBox_WordKind->itemText(i);
    QCOMPARE(kinds, (QStringList{u"<无分类>"_s, u"项目名称"_s, u"项目类别"_s, u"施工地点"_s, u"备注"_s}));
    QCOMPARE(w.ComboBox_WordKind->currentIndex(), 0);
    QCOMPARE(w.Label_WordKind->text(), u"单词分类(&T):"_s);

    // The shared source starts on the unit table, page 0.
    QCOMPARE(w.DataSource_Basic->DataSet(), &F.Data->CDS_MeasureUnit);
    // The first place is "厨房", the row deleted in pagesShareSourceAndNavigator.
    QCOMPARE(w.cds_Place.RecordCount(), 16);
    QCOMPARE(w.cds_Place.FieldByName(u"类别名称"_s)->AsString(), u"厨房"_s);
    QCOMPARE(w.cds_Words.RecordCount(), 6);
    QCOMPARE(w.cds_Memos.RecNo(), 1);

    QCOMPARE(w.Button_Save->text(), u"保存(&S)"_s);
    QVERIFY(w.Button_Save->isDefault());
    QCOMPARE(w.Button_Cancel->text(), u"取消(&C)"_s);
    QCOMPARE(w.Button_Find->text(), u"查询(&F)..."_s);
}

void TestBasicData::pagesShareSourceAndNavigator()
{
    TForm_BasicData w(*F.Data, *F.Info);
    // The pages are visited out of order so each switch comes from a different page; only the
    // active page's grid keeps a data set, and the navigator never changes source.
    for (int page : {2, 1, 3, 0}) {
        w.PageControl_Basic->setCurrentIndex(page);
        QCOMPARE(w.DataSource_Basic->DataSet(), w.PageTable(page));
        QCOMPARE(w.qxDBNavigator_Basic->DataSource(), w.DataSource_Basic);
        for (int other = 0; other < Page::PageCount; ++other)
            QCOMPARE(w.PageGrid(other)->DataSet(), other == page ? w.PageTable(page) : nullptr);
    }
    // Deleting asks nothing.
    w.PageControl_Basic->setCurrentIndex(Page::pgPlace);
    w.qxDBNavigator_Basic->Button(nbDelete)->click();
    // The window's place cursor and the shared place list both lose the row: 16 rows become 15.
    QCOMPARE(w.cds_Place.RecordCount(), 15);
    QVERIFY(F.Prompter->Records.empty());
    QStringList places;
    F.Data->ListPlaces(places);
    QVERIFY(!places.contains(u"厨房"_s));
}

void TestBasicData::inputMethodPerColumn_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("latin");
    // Name columns take an input method; code columns take Latin input only.
    QTest::newRow("单位") << int(Page::pgUnit) << 0 << false;
    QTest::newRow("单位 查询码") << int(Page::pgUnit) << 1 << true;
    QTest::newRow("备注") << int(Page::pgMemo) << 0 << false;
    QTest::newRow("备注 查询码") << int(Page::pgMemo) << 1 << true;
    QTest::newRow("地点名称") << int(Page::pgPlace) << 0 << false;
    QTest::newRow("地点 查询码") << int(Page::pgPlace) << 1 << true;
    QTest::newRow("单词") << int(Page::pgWords) << 0 << false;
}

void TestBasicData::inputMethodPerColumn()
{
    QFETCH(int, page);
    QFETCH(int, column);
    QFETCH(bool, latin);
    TForm_BasicData w(*F.Data, *F.Info);
    QVERIFY(showActive(&w));
    w.PageControl_Basic->setCurrentIndex(page);
    TqxDBGrid* grid = w.PageGrid(page);
    grid->setFocus();
    // The editor is opened on the tested column directly, so its input settings are those of that
    // column.
    grid->SetSelectedIndex(column);
    grid->SetEditorMode(true);
    QVERIFY(grid->InplaceEditor());
    QCOMPARE(grid->InplaceEditor()->testAttribute(Qt::WA_InputMethodEnabled), !latin);
    QCOMPARE(bool(grid->InplaceEditor()->inputMethodHints() & Qt::ImhLatinOnly), latin);
}

void TestBasicData::remarkShowsItsCategories_data()
{
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QStringList>("checked");
    // Categories are stored joined by ';'. An empty value shows as "<所有类别>", and a name missing
    // from the list is ignored.
    QTest::newRow("two") << u"电器工程;门窗工程"_s << QStringList{u"电器工程"_s, u"门窗工程"_s};
    QTest::newRow("all") << QString() << QStringList{u"<所有类别>"_s};
    QTest::newRow("unknown part ignored") << u"门窗工程;阳光房"_s << QStringList{u"门窗工程"_s};
}

void TestBasicData::remarkShowsItsCategories()
{
    QFETCH(QString, categories);
    QFETCH(QStringList, checked);
    TqxDataSet& memos = F.Data->CDS_Memos;
    QVERIFY(memos.Locate(u"备注"_s, u"人工费"_s));
    memos.Edit();
    memos.FieldByName(u"项目类别"_s)->SetAsString(categories);
    memos.Post();

    // The window is made after the shared table changed, so its cursor sees the new value.
    TForm_BasicData w(*F.Data, *F.Info);
    // Moving to the remark shows its categories; moving away shows the next one's.
    QVERIFY(w.cds_Memos.Locate(u"备注"_s, u"人工费"_s));
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), checked);
    QVERIFY(w.cds_Memos.Locate(u"备注"_s, u"不含人工"_s));
    // The shipped "不含人工" remark holds 电器工程 and 门窗工程.
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), (QStringList{u"电器工程"_s, u"门窗工程"_s}));
}

void TestBasicData::checkingCategories_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("all clears the others") << u"电器工程;门窗工程"_s << QStringList{u"<所有类别>"_s} << QString()
                                           << QStringList{u"<所有类别>"_s};
    // Clicking 门窗工程 then 地板工程 stores "地板工程;门窗工程", in list order.
    QTest::newRow("list order, not click order")
        << QString() << QStringList{u"门窗工程"_s, u"地板工程"_s} << u"地板工程;门窗工程"_s
        << QStringList{u"地板工程"_s, u"门窗工程"_s};
    QTest::newRow("uncheck one") << u"地板工程;门窗工程"_s << QStringList{u"地板工程"_s} << u"门窗工程"_s
                                 << QStringList{u"门窗工程"_s};
    // The last category unchecked leaves nothing checked and stores an empty value, the same
    // stored value as "<所有类别>" but shown with no box checked.
    QTest::newRow("uncheck the last") << u"门窗工程"_s << QStringList{u"门窗工程"_s} << QString() << QStringList{};
    QTest::newRow("uncheck all") << QString() << QStringList{u"<所有类别>"_s} << QString() << QStringList{};
}

void TestBasicData::checkingCategories()
{
    QFETCH(QString, start);
    QFETCH(QStringList, clicks);
    QFETCH(QString, result);
    QFETCH(QStringList, checked);
    TForm_BasicData w(*F.Data, *F.Info);
    w.PageControl_Basic->setCurrentIndex(Page::pgMemo);
    QVERIFY(w.cds_Memos.Locate(u"备注"_s, u"人工费"_s));
    w.cds_Memos.Edit();
    w.cds_Memos.FieldByName(u"项目类别"_s)->SetAsString(start);
    w.cds_Memos.Post();
    // Moving to the row again makes the list show the value just posted.
    QVERIFY(w.cds_Memos.Locate(u"备注"_s, u"人工费"_s)); // shows the categories just set

    for (const QString& click : clicks) {
        QListWidgetItem* item = entry(w.CheckListBox_Cate, click);
        QVERIFY(item);
        // Each click toggles the entry, as a mouse click on its box would.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), checked);
    // Toggling a category puts the remark in edit; posting it writes the joined value to the
    // shared table.
    QCOMPARE(w.cds_Memos.State(), TqxDataSetState::Edit);
    w.cds_Memos.Post();
    QCOMPARE(F.Data->CDS_Memos.Lookup(u"备注"_s, u"人工费"_s, u"项目类别"_s).toString(), result);
}

void TestBasicData::newRemarkByKeyboard()
{
    TForm_BasicData w(*F.Data, *F.Info);
    QVERIFY(showActive(&w));
    w.PageControl_Basic->setCurrentIndex(Page::pgMemo);
    // A remark ticked for a category is changed; then a new one starts with all categories.
    QVERIFY(w.cds_Memos.Locate(u"备注"_s, u"不含人工"_s));
    w.qxDBNavigator_Basic->Button(nbInsert)->click();
    // A new remark starts with all categories, whatever the remark before it had.
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), QStringList{u"<所有类别>"_s});

    w.qxDBGrid_Memo->setFocus();
    typeInto(w.qxDBGrid_Memo, u"辅料费"_s);
    // Enter moves the editor to the code column.
    QTest::keyClick(w.qxDBGrid_Memo->InplaceEditor(), Qt::Key_Return);
    typeInto(w.qxDBGrid_Memo, u"flf"_s);

    // Straight from typing to the check list: what was typed stays with the row.
    w.CheckListBox_Cate->setFocus();
    w.CheckListBox_Cate->setCurrentItem(entry(w.CheckListBox_Cate, u"油漆工程"_s));
    // Space toggles the current entry; ticking one category clears "<所有类别>".
    QTest::keyClick(w.CheckListBox_Cate, Qt::Key_Space);
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), QStringList{u"油漆工程"_s});
    w.qxDBNavigator_Basic->Button(nbPost)->click();

    TqxDataSet& memos = F.Data->CDS_Memos;
    QVERIFY(memos.Locate(u"备注"_s, u"辅料费"_s));
    QCOMPARE(memos.FieldByName(u"查询码"_s)->AsString(), u"flf"_s);
    QCOMPARE(memos.FieldByName(u"项目类别"_s)->AsString(), u"油漆工程"_s);
    // The two remarks before plus the new one; the code typed before focus left the grid was kept.
    QCOMPARE(memos.RecordCount(), 3);
}

void TestBasicData::firstRemarkOfAnEmptyTable()
{
    // With no remark there is no row to edit, so ticking changes nothing and the cursor stays in
    // browse.
    F.Data->CDS_Memos.EmptyDataSet();
    TForm_BasicData w(*F.Data, *F.Info);
    w.PageControl_Basic->setCurrentIndex(Page::pgMemo);
    // Nothing to tick without a remark.
    entry(w.CheckListBox_Cate, u"材料"_s)->setCheckState(Qt::Checked);
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), QStringList{});
    QCOMPARE(w.cds_Memos.State(), TqxDataSetState::Browse);

    w.qxDBNavigator_Basic->Button(nbInsert)->click();
    QCOMPARE(checkedEntries(w.CheckListBox_Cate), QStringList{u"<所有类别>"_s});
    // Ticking 材料 replaces "<所有类别>", so the posted value is just "材料".
    entry(w.CheckListBox_Cate, u"材料"_s)->setCheckState(Qt::Checked);
    w.cds_Memos.FieldByName(u"备注"_s)->SetAsString(u"运费"_s);
    w.qxDBNavigator_Basic->Button(nbPost)->click();
    QCOMPARE(F.Data->CDS_Memos.Lookup(u"备注"_s, u"运费"_s, u"项目类别"_s).toString(), u"材料"_s);
}

void TestBasicData::newPlaceJoinsThePlaces()
{
    TForm_BasicData w(*F.Data, *F.Info);
    QVERIFY(showActive(&w));
    w.PageControl_Basic->setCurrentIndex(Page::pgPlace);
    TqxDBGrid* grid = w.qxDBGrid_Place;
    grid->setFocus();
    w.cds_Place.Last();
    // Column 1 is the code column, the last one, so Enter there appends.
    grid->SetSelectedIndex(1);
    QTest::keyClick(grid, Qt::Key_Return); // Enter after the last cell appends a row
    QCOMPARE(w.cds_Place.State(), TqxDataSetState::Insert);
    typeInto(grid, u"衣帽间"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    typeInto(grid, u"ymj"_s);
    // Enter after the code posts the place and appends another empty row, leaving the cursor in
    // insert again.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return); // posts it and appends one more row
    QCOMPARE(w.cds_Place.State(), TqxDataSetState::Insert);
    QVERIFY(w.isVisible()); // Enter in the grid is not the default button's

    QStringList places;
    F.Data->ListPlaces(places);
    // The 16 shipped places plus the new one; the appended empty row is not listed.
    QCOMPARE(places.size(), 17);
    QCOMPARE(places.last(), u"衣帽间"_s);

    w.Button_Save->click();
    QVERIFY(!w.isVisible());
    QVERIFY(F.Prompter->Records.empty());
    // The untouched row is not saved as an empty place.
    const auto saved = F.Reread();
    QStringList savedPlaces;
    saved->ListPlaces(savedPlaces);
    QCOMPARE(savedPlaces, places);
    // Places are stored in the category table, with their code.
    QVERIFY(saved->CDS_SYSItemCate.Locate(u"类别名称"_s, u"衣帽间"_s));
    QCOMPARE(saved->CDS_SYSItemCate.FieldByName(u"查询码"_s)->AsString(), u"ymj"_s);
    // The file holds no more category rows than memory, so no blank place was written.
    QCOMPARE(saved->CDS_SYSItemCate.RecordCount(), F.Data->CDS_SYSItemCate.RecordCount());
}

// A row typed with a code another row of its table has: told once it is
// posted, and saved all the same.
void TestBasicData::codeInUseIsTold_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("owner");
    QTest::newRow("unit") << int(Page::pgUnit) << u"罐"_s << u"G"_s << u"个"_s; // 公斤 gj comes first
    QTest::newRow("remark") << int(Page::pgMemo) << u"辅料"_s << u"rgf"_s << u"人工费"_s;
    QTest::newRow("place") << int(Page::pgPlace) << u"花园"_s << u"ws"_s << u"卧室"_s;
}

void TestBasicData::codeInUseIsTold()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, owner);
    TForm_BasicData w(*F.Data, *F.Info);
    QVERIFY(showActive(&w));
    w.PageControl_Basic->setCurrentIndex(page);
    TqxDBGrid* grid = w.PageGrid(page);
    TqxDataSet* table = w.PageTable(page);
    grid->setFocus();
    table->Last();
    grid->SetSelectedIndex(1);
    QTest::keyClick(grid, Qt::Key_Return); // a new row after the last one
    typeInto(grid, name);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    typeInto(grid, code);
    // Nothing is said while the code is typed; the message comes only when Enter posts the row.
    QVERIFY(F.Prompter->Records.empty());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return); // posted
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"查询码“"_s + code + u"”已被“"_s + owner + u"”使用。"_s});
    QCOMPARE(F.Prompter->Last().message.Caption, u"提示"_s);
    QCOMPARE(F.Prompter->Last().message.Icon, TMsgIcon::Information);

    // Saving says nothing more: the one record is the earlier message, and the row is saved with
    // the shared code.
    w.Button_Save->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(F.Prompter->Records.size(), size_t(1));
    const auto saved = F.Reread();
    // The place page stores in the category table.
    TqxDataSet& again = page == Page::pgUnit   ? saved->CDS_MeasureUnit
                        : page == Page::pgMemo ? saved->CDS_Memos
                                               : saved->CDS_SYSItemCate;
    const QString nameField = grid->Columns(0)->FieldName();
    QVERIFY(again.Locate(nameField, name));
    QCOMPARE(again.FieldByName(u"查询码"_s)->AsString(), code);
}

void TestBasicData::wordKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("storedKind");
    QTest::addColumn<QStringList>("offeredOn");
    // Kind index 0 stores an empty kind; any other index stores the kind's name.
    QTest::newRow("no kind") << 0 << QString() << kLookupPages;
    QTest::newRow("项目名称") << 1 << u"项目名称"_s << QStringList{u"项目名称"_s};
    QTest::newRow("备注") << 4 << u"备注"_s << QStringList{u"备注"_s};
}

void TestBasicData::wordKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, storedKind);
    QFETCH(QStringList, offeredOn);
    TForm_BasicData w(*F.Data, *F.Info);
    w.PageControl_Basic->setCurrentIndex(Page::pgWords);
    w.ComboBox_WordKind->setCurrentIndex(kind);
    w.qxDBNavigator_Basic->Button(nbInsert)->click();
    w.cds_Words.FieldByName(u"单词"_s)->SetAsString(u"翻新"_s);
    w.qxDBNavigator_Basic->Button(nbPost)->click();
    QCOMPARE(F.Data->CDS_Words.Lookup(u"单词"_s, u"翻新"_s, u"类别"_s).toString(), storedKind);

    for (const QString& page : kLookupPages) {
        QStringList words;
        F.Data->ListWords(page, words);
        // The word is offered on exactly the pages in offeredOn.
        QCOMPARE(words.contains(u"翻新"_s), offeredOn.contains(page));
    }
}

void TestBasicData::wordKindFilter()
{
    TForm_BasicData w(*F.Data, *F.Info);
    w.PageControl_Basic->setCurrentIndex(Page::pgWords);
    w.ComboBox_WordKind->setCurrentIndex(1);
    // Kind 1 shows two words, kind 2 one, kind 0 all six.
    QCOMPARE(fieldValues(w.cds_Words, u"单词"_s), (QStringList{u"木"_s, u"安装"_s}));
    QCOMPARE(w.qxDBGrid_Words->Model()->rowCount(), 2);
    w.ComboBox_WordKind->setCurrentIndex(2);
    QCOMPARE(fieldValues(w.cds_Words, u"单词"_s), QStringList{u"水"_s});
    w.ComboBox_WordKind->setCurrentIndex(0);
    QCOMPARE(w.cds_Words.RecordCount(), 6);

    // Mending a word while all words are shown leaves its kind alone.
    QVERIFY(w.cds_Words.Locate(u"单词"_s, u"木"_s));
    w.cds_Words.Edit();
    w.cds_Words.FieldByName(u"单词"_s)->SetAsString(u"木材"_s);
    w.cds_Words.Post();
    // "木" kept its kind 项目名称 though it was edited under "<无分类>".
    QCOMPARE(F.Data->CDS_Words.Lookup(u"单词"_s, u"木材"_s, u"类别"_s).toString(), u"项目名称"_s);

    // A word typed under one kind and not yet posted keeps that kind when the box changes.
    w.ComboBox_WordKind->setCurrentIndex(3);
    w.cds_Words.Append();
    w.cds_Words.FieldByName(u"单词"_s)->SetAsString(u"窗台"_s);
    w.ComboBox_WordKind->setCurrentIndex(0);
    QCOMPARE(F.Data->CDS_Words.Lookup(u"单词"_s, u"窗台"_s, u"类别"_s).toString(), u"施工地点"_s);
}

void TestBasicData::saveWritesTheChangedTables()
{
    // The words file is unchanged by this test, and saving must leave its bytes exactly as they
    // were.
    const QByteArray wordsBefore = KvTest::ReadBytes(F.File(u"WordsDb"_s));
    TForm_BasicData w(*F.Data, *F.Info);
    w.show();
    // Values are given in field order; this unit row has a name and a code.
    w.PageTable(Page::pgUnit)->AppendRecord({u"延米"_s, u"ym"_s});
    // An appended row left empty is dropped on save, not stored as a blank unit.
    w.PageTable(Page::pgUnit)->Append(); // left untouched: dropped
    w.cds_Memos.AppendRecord({QString(), u"辅料"_s, u"fl"_s});
    w.cds_Place.AppendRecord({QString(), u"花园"_s, QString(), false, u"hy"_s});
    w.PageControl_Basic->setCurrentIndex(Page::pgPlace);
    w.Button_Save->click();
    QVERIFY(F.Prompter->Records.empty());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
    QCOMPARE(KvTest::ReadBytes(F.File(u"WordsDb"_s)), wordsBefore); // unchanged, not written

    const auto saved = F.Reread();
    // 18 shipped units plus 延米, which is last.
    QCOMPARE(fieldValues(saved->CDS_MeasureUnit, u"单位"_s).size(), 19);
    QCOMPARE(fieldValues(saved->CDS_MeasureUnit, u"单位"_s).last(), u"延米"_s);
    QVERIFY(saved->CDS_Memos.Locate(u"备注"_s, u"辅料"_s));
    QStringList places;
    saved->ListPlaces(places);
    QCOMPARE(places.last(), u"花园"_s);
    // After a save no page has changes left to take back.
    for (int page = 0; page < Page::PageCount; ++page)
        QCOMPARE(w.PageTable(page)->ChangeCount(), 0);
}

void TestBasicData::namelessUnitIsToldOrDropped()
{
    TForm_BasicData w(*F.Data, *F.Info);
    w.show();
    // A unit without a name cannot be posted: told, and its page shown.
    w.PageControl_Basic->setCurrentIndex(Page::pgWords);
    w.PageTable(Page::pgUnit)->Append();
    w.PageTable(Page::pgUnit)->FieldByName(u"查询码"_s)->SetAsString(u"xx"_s);
    w.Button_Save->click();
    QVERIFY(w.isVisible());
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"字段“单位”必须有值，不能为空！"_s});
    QCOMPARE(w.PageControl_Basic->currentIndex(), int(Page::pgUnit));

    // Cancel still lets the user leave it behind.
    F.Prompter->Reset();
    // Answering No drops the nameless unit: the table returns to browse with its 18 units.
    F.Prompter->AnswerButton(mbNo);
    w.Button_Cancel->click();
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"数据已被修改，是否保存？"_s});
    QVERIFY(!w.isVisible());
    QCOMPARE(F.Data->CDS_MeasureUnit.State(), TqxDataSetState::Browse);
    QCOMPARE(F.Data->CDS_MeasureUnit.RecordCount(), 18);
}

void TestBasicData::saveFailureKeepsWindowOpen()
{
    TForm_BasicData w(*F.Data, *F.Info);
    w.show();
    // A file that cannot be written: told when the row is posted and again
    // on saving; the window stays and the change stays counted.
    {
        // The size limit lasts only for this scope: the word's post is written at once and fails
        // (first message), then Save fails too (second message).
        KvTest::FileSizeLimit full(16);
        w.cds_Words.AppendRecord({QString(), u"刷"_s});
        QCOMPARE(F.Prompter->Records.size(), size_t(1));
        w.Button_Save->click();
    }
    QVERIFY(w.isVisible());
    QCOMPARE(F.Prompter->Records.size(), size_t(2));
    QCOMPARE(F.Prompter->Last().message.Caption, u"保存失败"_s);
    // The unwritten word stays counted, so the second Save, with the limit gone, writes it and
    // closes.
    QVERIFY(w.cds_Words.ChangeCount() > 0);
    QVERIFY(!F.Reread()->CDS_Words.Locate(u"单词"_s, u"刷"_s));
    w.Button_Save->click();
    QVERIFY(!w.isVisible());
    QVERIFY(F.Reread()->CDS_Words.Locate(u"单词"_s, u"刷"_s));
}

void TestBasicData::closeQuestion_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<bool>("inFile");
    // Cancel keeps the word typed and unposted, as the user left it.
    QTest::newRow("nothing changed") << false << false << int(mbNone) << false << false << false;
    QTest::newRow("cancel") << true << false << int(mbCancel) << true << false << false;
    QTest::newRow("yes") << true << false << int(mbYes) << false << true << true;
    QTest::newRow("no") << true << false << int(mbNo) << false << false << false;
    QTest::newRow("close box, cancel") << true << true << int(mbCancel) << true << false << false;
    QTest::newRow("close box, no") << true << true << int(mbNo) << false << false << false;
}

void TestBasicData::closeQuestion()
{
    QFETCH(bool, change);
    QFETCH(bool, closeBox);
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(bool, inMemory);
    QFETCH(bool, inFile);
    TForm_BasicData w(*F.Data, *F.Info);
    w.show();
    if (change) {
        // Typed in, not yet posted: still a change.
        w.cds_Words.Append();
        w.cds_Words.FieldByName(u"单词"_s)->SetAsString(u"刷"_s);
        F.Prompter->AnswerButton(answer);
    }
    if (closeBox)
        w.close();
    else
        w.Button_Cancel->click();

    QCOMPARE(F.Prompter->Records.size(), size_t(change ? 1 : 0));
    if (change) {
        const TMessageRequest& ask = F.Prompter->Last().message;
        QCOMPARE(ask.Text, u"数据已被修改，是否保存？"_s);
        QCOMPARE(ask.Caption, u"提示"_s);
        QCOMPARE(ask.Icon, TMsgIcon::Question);
        QCOMPARE(ask.Buttons, mbYes | mbNo | mbCancel);
    }
    QCOMPARE(w.isVisible(), stays);
    if (!stays)
        QCOMPARE(w.result(), int(QDialog::Rejected));
    // Cancel keeps the row in insert as typed; Yes posts it; No drops it.
    QCOMPARE(w.cds_Words.State(), stays ? TqxDataSetState::Insert : TqxDataSetState::Browse);
    QCOMPARE(F.Data->CDS_Words.Locate(u"单词"_s, u"刷"_s), inMemory);
    QCOMPARE(F.Reread()->CDS_Words.Locate(u"单词"_s, u"刷"_s), inFile);
}

// Cancel takes back what this window changed since it opened (written at
// once when posted) and nothing else: categories made in the item library
// stay, and the question speaks only of the window's own changes.
void TestBasicData::cancelTakesBackOnlyOwnChanges_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("libraryWriteFailed"); // the library's category is still unsaved
    QTest::newRow("nothing changed here") << false << int(mbNone) << false;
    QTest::newRow("nothing changed here, library unsaved") << false << int(mbNone) << true;
    QTest::newRow("own changes, no") << true << int(mbNo) << false;
    QTest::newRow("own changes, no, library unsaved") << true << int(mbNo) << true;
    QTest::newRow("own changes, yes") << true << int(mbYes) << false;
}

void TestBasicData::cancelTakesBackOnlyOwnChanges()
{
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, libraryWriteFailed);
    const QStringList unitsBefore = fieldValues(F.Data->CDS_MeasureUnit, u"单位"_s);
    // A category made in the item library before the window opens.
    {
        // The limit exists only while the category is appended, so its immediate write fails only
        // in the "library unsaved" rows.
        std::unique_ptr<KvTest::FileSizeLimit> full;
        if (libraryWriteFailed)
            full = std::make_unique<KvTest::FileSizeLimit>(16);
        F.Data->CDS_SYSItemCate.AppendRecord({u"项目类别"_s, u"智能家居"_s, u"项目类别"_s, false, u"znjj"_s});
    }
    // Cleared so only this window's question is counted.
    F.Prompter->Reset();
    TForm_BasicData w(*F.Data, *F.Info);
    w.show();
    if (edit) {
        // Three kinds of own change: a new place, an edited first unit and a deleted word.
        w.cds_Place.AppendRecord({QString(), u"花园"_s, QString(), false, u"hy"_s});
        w.PageTable(Page::pgUnit)->First();
        w.PageTable(Page::pgUnit)->Edit();
        w.PageTable(Page::pgUnit)->FieldByName(u"单位"_s)->SetAsString(u"立方"_s);
        w.PageTable(Page::pgUnit)->Post();
        QVERIFY(w.cds_Words.Locate(u"单词"_s, u"修理"_s));
        w.cds_Words.Delete();
    }
    F.Prompter->AnswerButton(answer);
    w.Button_Cancel->click();
    QVERIFY(!w.isVisible());
    // Only the window's own changes bring the question; the library's unsaved category brings
    // none.
    QCOMPARE(F.Prompter->MessageTexts(), edit ? QStringList{u"数据已被修改，是否保存？"_s} : QStringList());

    const bool kept = answer == mbYes;
    const auto saved = F.Reread();
    // Checked both in memory and in a fresh read of the files.
    for (TDataModule_Data* data : {F.Data.get(), saved.get()}) {
        QStringList categories;
        data->ListItemCategories(categories);
        const bool inFile = data != F.Data.get();
        // A category whose write failed is written with the next write of its table.
        QCOMPARE(categories.contains(u"智能家居"_s), !(inFile && libraryWriteFailed && !edit));
        QStringList places;
        data->ListPlaces(places);
        QCOMPARE(places.contains(u"花园"_s), kept);
        QCOMPARE(fieldValues(data->CDS_MeasureUnit, u"单位"_s).first(), kept ? u"立方"_s : unitsBefore.first());
        QCOMPARE(fieldValues(data->CDS_MeasureUnit, u"单位"_s).size(), unitsBefore.size());
        QCOMPARE(data->CDS_Words.Locate(u"单词"_s, u"修理"_s), !kept);
    }
    // The words keep their order: a word taken back returns to its place.
    if (!kept)
        QCOMPARE(fieldValues(saved->CDS_Words, u"单词"_s), fieldValues(F.Data->CDS_Words, u"单词"_s));
    // Changes stay pending only when the category's write failed and no later write of its table
    // happened.
    QCOMPARE(F.Data->CDS_SYSItemCate.ChangeCount() > 0, libraryWriteFailed && !edit);
}

// A table that could not be read at start: its page says so and offers no edit.
void TestBasicData::unreadableTableIsReadOnly()
{
    // A damaged words file; the fresh read reports it once.
    QVERIFY(KvTest::WriteBytes(F.File(u"WordsDb"_s), QByteArray("no table")));
    F.Data = F.Reread();
    QCOMPARE(F.Prompter->Records.size(), size_t(1));
    const QByteArray damaged = KvTest::ReadBytes(F.File(u"WordsDb"_s));
    TForm_BasicData w(*F.Data, *F.Info);
    QVERIFY(showActive(&w));
    QVERIFY(!w.Label_ReadOnly[Page::pgWords]->isHidden());
    QVERIFY(w.Label_ReadOnly[Page::pgWords]->text().contains(u"WordsDb"_s));
    QVERIFY(w.Label_ReadOnly[Page::pgWords]->text().contains(u"只读"_s));
    QVERIFY(w.Label_ReadOnly[Page::pgUnit]->isHidden());
    QVERIFY(w.qxDBNavigator_Basic->isEnabled());
    w.PageControl_Basic->setCurrentIndex(Page::pgWords);
    // Only the words page disables the navigator; the unit page below enables it again.
    QVERIFY(!w.qxDBNavigator_Basic->isEnabled());
    QVERIFY(w.qxDBGrid_Words->ReadOnly());
    // Enter after the last cell appends nothing on a read-only grid.
    QTest::keyClick(w.qxDBGrid_Words, Qt::Key_Return); // no new row after the last
    QCOMPARE(w.cds_Words.State(), TqxDataSetState::Browse);
    QCOMPARE(w.cds_Words.RecordCount(), 0);
    w.PageControl_Basic->setCurrentIndex(Page::pgUnit);
    QVERIFY(w.qxDBNavigator_Basic->isEnabled());
    // Save closes without a new message and leaves the damaged file's bytes untouched.
    w.Button_Save->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(F.Prompter->Records.size(), size_t(1));
    QCOMPARE(KvTest::ReadBytes(F.File(u"WordsDb"_s)), damaged);
}

void TestBasicData::editBasicData_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("units");
    // Save keeps the new unit: 18 + 1; Cancel answered No leaves 18.
    QTest::newRow("save") << true << 19;
    QTest::newRow("cancel, no") << false << 18;
}

void TestBasicData::editBasicData()
{
    QFETCH(bool, save);
    QFETCH(int, units);
    bool driven = false;
    // Runs once EditBasicData's modal loop is spinning and drives the window it shows; No is set
    // ahead in case Cancel asks.
    QTimer::singleShot(0, this, [&] {
        auto* w = qobject_cast<TForm_BasicData*>(QApplication::activeModalWidget());
        if (!w)
            return;
        driven = true;
        w->PageTable(Page::pgUnit)->AppendRecord({u"延米"_s, u"ym"_s});
        F.Prompter->AnswerButton(mbNo);
        (save ? w->Button_Save : w->Button_Cancel)->click();
        // Closes the window if it is still open, so the modal loop can never wait for input.
        if (w->isVisible())
            w->done(QDialog::Rejected); // never hang the test
    });
    // EditBasicData returns true only when the window saved.
    QCOMPARE(EditBasicData(*F.Data, *F.Info), save);
    QVERIFY(driven);
    QCOMPARE(F.Data->CDS_MeasureUnit.RecordCount(), units);
    // Either way nothing is left unsaved in the shared table.
    QCOMPARE(F.Data->CDS_MeasureUnit.ChangeCount(), 0);
    QCOMPARE(F.Reread()->CDS_MeasureUnit.RecordCount(), units);
}

void TestBasicData::findOnActivePage()
{
    TForm_BasicData w(*F.Data, *F.Info);
    w.show();
    w.PageControl_Basic->setCurrentIndex(Page::pgPlace);
    w.Button_Find->click();
    auto* find = w.findChild<TForm_RecordFind*>();
    QVERIFY(find);
    // The find window works on the grid of the page shown when it was opened.
    QCOMPARE(find->Grid(), w.qxDBGrid_Place);
    find->close();
}

QTEST_MAIN(TestBasicData)
#include "tst_basicdata.moc"
