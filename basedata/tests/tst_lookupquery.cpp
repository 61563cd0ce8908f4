// What the lookup of the budget's quick input offers for each column, how a
// typed text finds its entry, and how the match follows a changed filter,
// over small tables made here.

#include "DataModule_App.h"
#include "kvLookupQuery.h"

#include <QTest>
#include <tuple>

using namespace Qt::StringLiterals;

// Builds small in-memory tables of items, categories, units and remarks in init, then wraps them
// in a fresh TkvLookupQuery for each test. The tests check what the lookup lists after Open and
// SetKeyword, how InputTyped picks a match, how that match follows later keyword and SetAll
// changes, and how JoinedTexts orders picked remarks. Each test reads the lookup through shown(),
// which walks CDS_LookUp and collects CurrentText for every row. The tests compare against the
// order in which init appends the rows.
class TestLookupQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void offered_data();
    void offered();
    void matching_data();
    void matching();
    void matchFollowsWhatIsShown();
    void remarksJoinInListOrder();

private:
    QStringList shown(); // the display texts the lookup shows, in its order

    std::unique_ptr<TDataModule_Data> FData;
    std::unique_ptr<TkvLookupQuery> FQuery;
};

void TestLookupQuery::init()
{
    // The query was constructed from the previous FData, so it is dropped first; otherwise it
    // would still refer to the module that the next line destroys.
    FQuery.reset();
    FData = std::make_unique<TDataModule_Data>();
    // The order of these six items matters for the expected results. The first two codes share the
    // prefix smfhdb, with the longer code listed first. One name starts with m (m型材) and is listed
    // before the item whose code starts with m (mmyq).
    TqxDataSet& items = FData->CDS_SYSItems;
    items.SetFieldDefs(TDataModule_Data::ItemFieldDefs());
    items.CreateDataSet();
    // category, name, code
    for (const auto& [kind, name, code] : {std::tuple{u"地板工程"_s, u"实木复合地板铺设"_s, u"smfhdbps"_s},
                                           {u"地板工程"_s, u"实木复合地板"_s, u"smfhdb"_s},
                                           {u"地板工程"_s, u"地砖铺贴"_s, u"dzpt"_s},
                                           {u"油漆工程"_s, u"m型材"_s, u"xc"_s},
                                           {u"油漆工程"_s, u"木门油漆"_s, u"mmyq"_s},
                                           {u"电器工程"_s, u"Abc开关"_s, u"kg"_s}})
        items.AppendRecord({QString(), QString(), kind, name, u"平方米"_s, 10.0, QVariant(), QString(), code});
    TqxDataSet& categories = FData->CDS_SYSItemCate;
    categories.SetFieldDefs(TDataModule_Data::ItemCateFieldDefs());
    categories.CreateDataSet();
    // Places and categories are interleaved under two parents, so the places and categories rows
    // show that Open keeps only the rows under the parent the field names.
    for (const auto& [parent, name, code] : {std::tuple{u"施工地点"_s, u"厨房"_s, u"cf"_s},
                                             {u"项目类别"_s, u"地板工程"_s, u"dbgc"_s},
                                             {u"施工地点"_s, u"客厅"_s, u"kt"_s},
                                             {u"项目类别"_s, u"油漆工程"_s, u"yqgc"_s}})
        categories.AppendRecord({parent, name, QString(), false, code});
    TqxDataSet& units = FData->CDS_MeasureUnit;
    units.SetFieldDefs(TDataModule_Data::MeasureUnitFieldDefs());
    units.CreateDataSet();
    units.AppendRecord({u"平方米"_s, u"pfm"_s});
    units.AppendRecord({u"米"_s, u"m"_s});
    TqxDataSet& memos = FData->CDS_Memos;
    memos.SetFieldDefs(TDataModule_Data::MemoFieldDefs());
    memos.CreateDataSet();
    // This remark names no category. The next one names two, separated by a semicolon. With kind
    // 油漆工程, only the last two are offered; with no kind, all three are.
    memos.AppendRecord({QString(), u"人工费"_s, u"rgf"_s});
    memos.AppendRecord({u"地板工程;油漆工程"_s, u"含辅料"_s, u"hfl"_s});
    memos.AppendRecord({u"油漆工程"_s, u"两遍"_s, u"lb"_s});
    // Built last, after all four tables hold their rows.
    FQuery = std::make_unique<TkvLookupQuery>(*FData);
}

QStringList TestLookupQuery::shown()
{
    QStringList texts;
    // Walking from First to Eof moves the lookup's cursor, so it ends past the last row.
    TqxDataSet& lookup = FQuery->CDS_LookUp;
    for (lookup.First(); !lookup.Eof(); lookup.Next())
        texts << FQuery->CurrentText();
    return texts;
}

void TestLookupQuery::offered_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("kind"); // the budget row's category
    QTest::addColumn<QString>("keyword");
    // all is expected to drop both the category and the keyword: the all row passes 地板工程 and 复合
    // and still expects every item.
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("offered");
    const QStringList allItems{u"实木复合地板铺设"_s, u"实木复合地板"_s, u"地砖铺贴"_s,
                               u"m型材"_s,           u"木门油漆"_s,     u"Abc开关"_s};
    QTest::newRow("places") << u"施工地点"_s << u"油漆工程"_s << QString() << false
                            << QStringList{u"厨房"_s, u"客厅"_s};
    QTest::newRow("categories") << u"项目类别"_s << QString() << QString() << false
                                << QStringList{u"地板工程"_s, u"油漆工程"_s};
    QTest::newRow("items of the row's category")
        << u"项目名称"_s << u"地板工程"_s << QString() << false
        << QStringList{u"实木复合地板铺设"_s, u"实木复合地板"_s, u"地砖铺贴"_s};
    QTest::newRow("items, row without a category") << u"项目名称"_s << QString() << QString() << false << allItems;
    QTest::newRow("keyword within the category") << u"项目名称"_s << u"地板工程"_s << u"复合"_s << false
                                                 << QStringList{u"实木复合地板铺设"_s, u"实木复合地板"_s};
    QTest::newRow("keyword, Latin in any case") << u"项目名称"_s << QString() << u"aBC"_s << false
                                                << QStringList{u"Abc开关"_s};
    QTest::newRow("all: neither category nor keyword") << u"项目名称"_s << u"地板工程"_s << u"复合"_s << true
                                                       << allItems;
    QTest::newRow("units") << u"单位"_s << u"地板工程"_s << QString() << false << QStringList{u"平方米"_s, u"米"_s};
    QTest::newRow("remarks naming the category") << u"备注"_s << u"油漆工程"_s << QString() << false
                                                 << QStringList{u"含辅料"_s, u"两遍"_s};
    QTest::newRow("remarks, row without a category")
        << u"备注"_s << QString() << QString() << false << QStringList{u"人工费"_s, u"含辅料"_s, u"两遍"_s};
}

void TestLookupQuery::offered()
{
    QFETCH(QString, field);
    QFETCH(QString, kind);
    QFETCH(QString, keyword);
    QFETCH(bool, all);
    QFETCH(QStringList, offered);
    int measured = -1;
    // The callback is given the unfiltered table, and measured keeps its row count.
    QVERIFY(FQuery->Open(field, kind, [&](TqxDataSet& every) { measured = every.RecordCount(); }));
    QCOMPARE(FQuery->Field(), field);
    // SetKeyword runs only for rows that set a keyword or all, so the other rows check what Open
    // alone shows.
    if (!keyword.isEmpty() || all)
        FQuery->SetKeyword(keyword, all, QString());
    QCOMPARE(shown(), offered);
    // Measured unfiltered: whatever a keyword or "all" shows later fits.
    const int sourceRows = field == u"项目名称"_s  ? FData->CDS_SYSItems.RecordCount()
                           : field == u"单位"_s    ? FData->CDS_MeasureUnit.RecordCount()
                           : field == u"备注"_s    ? FData->CDS_Memos.RecordCount()
                                                   : FData->CDS_SYSItemCate.RecordCount();
    QCOMPARE(measured, sourceRows);

    // A new opening starts without the keyword.
    FQuery->Open(field, kind);
    // Only a narrowing keyword is checked. For example, "keyword within the category" shows 2, and
    // reopening with 地板工程 shows 3. An all row already shows everything.
    if (!keyword.isEmpty() && !all)
        QVERIFY(shown().size() > offered.size());
}

void TestLookupQuery::matching_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QString>("current"); // the lookup's entry afterwards
    QTest::addColumn<bool>("unmatched");  // the input box says it matched nothing
    const QString name = u"项目名称"_s;
    // The exact code smfhdb beats smfhdbps even though smfhdbps is listed first. Adding one more
    // letter, smfhdbp, leaves only the prefix of smfhdbps.
    QTest::newRow("exact code beats a longer one listed first")
        << name << QString() << u"smfhdb"_s << true << u"实木复合地板"_s << false;
    QTest::newRow("code prefix") << name << QString() << u"smfhdbp"_s << true << u"实木复合地板铺设"_s << false;
    QTest::newRow("code in any case") << name << QString() << u"DzPt"_s << true << u"地砖铺贴"_s << false;
    // With m, the code mmyq wins over the name m型材, although the name is listed earlier.
    QTest::newRow("a code prefix before a name prefix")
        << name << QString() << u"m"_s << true << u"木门油漆"_s << false;
    QTest::newRow("exact name") << name << QString() << u"地砖铺贴"_s << true << u"地砖铺贴"_s << false;
    QTest::newRow("name prefix") << name << QString() << u"木门"_s << true << u"木门油漆"_s << false;
    // 油漆工程 hides the smfhdb row, so there is no match, and the cursor rests on the first shown row
    // with the input reported as unmatched.
    QTest::newRow("only what the category shows")
        << name << u"油漆工程"_s << u"smfhdb"_s << false << u"m型材"_s << true;
    QTest::newRow("nothing: the lookup stays") << name << QString() << u"zzz"_s << false << u"实木复合地板铺设"_s
                                               << true;
    // Empty input gives no match, yet it is not reported as unmatched.
    QTest::newRow("empty input") << name << QString() << QString() << false << u"实木复合地板铺设"_s << false;
    QTest::newRow("a category by its code") << u"项目类别"_s << QString() << u"YQGC"_s << true << u"油漆工程"_s
                                            << false;
    // Remarks give no match, and even existing remark text is not reported as unmatched.
    QTest::newRow("remarks are never matched") << u"备注"_s << QString() << u"两遍"_s << false << u"人工费"_s
                                               << false;
}

void TestLookupQuery::matching()
{
    QFETCH(QString, field);
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(bool, matched);
    QFETCH(QString, current);
    QFETCH(bool, unmatched);
    int told = 0;
    FQuery->OnMatch = [&] { ++told; };
    QVERIFY(FQuery->Open(field, kind));
    FQuery->InputTyped(input);
    // InputTyped notifies exactly once, including when nothing matched or the input was empty.
    QCOMPARE(told, 1);
    QCOMPARE(FQuery->Matched(), matched);
    QCOMPARE(FQuery->CurrentText(), current);
    QCOMPARE(FQuery->Unmatched(input), unmatched);
    // The cursor is moved away first, so GotoMatch has to find the match by itself; it returns
    // false when there is none.
    FQuery->CDS_LookUp.Last();
    QCOMPARE(FQuery->GotoMatch(), matched);
    if (matched)
        QCOMPARE(FQuery->CurrentText(), current);
}

// A typed text is matched again against what is shown now; an entry taken
// from the lookup stays the match while it is shown.
void TestLookupQuery::matchFollowsWhatIsShown()
{
    QVERIFY(FQuery->Open(u"项目名称"_s, QString()));
    const QString typed = u"smfhdb"_s;
    FQuery->InputTyped(typed);
    QCOMPARE(FQuery->CurrentText(), u"实木复合地板"_s);
    // 铺设 hides 实木复合地板 but keeps 实木复合地板铺设 and 地砖铺贴, so smfhdb now matches only as a prefix of
    // smfhdbps.
    FQuery->SetKeyword(u"铺设"_s, false, typed);
    QVERIFY(FQuery->Matched());
    QCOMPARE(FQuery->CurrentText(), u"实木复合地板铺设"_s); // the exact code is not shown, a longer one is
    // Clearing the keyword brings the exact code back into view, and it wins again.
    FQuery->SetKeyword(QString(), false, typed);
    QCOMPARE(FQuery->CurrentText(), u"实木复合地板"_s);

    // Taken from the list: the entry itself, not the first of its name or code.
    QVERIFY(FQuery->CDS_LookUp.Locate(u"项目名称"_s, u"地砖铺贴"_s));
    // Makes the row under the cursor the match, rather than a match found from typed text.
    FQuery->TakeCurrent();
    const QString taken = FQuery->CurrentText();
    // Moving to First keeps the next check from passing merely because the cursor was already on
    // the row.
    FQuery->CDS_LookUp.First();
    // 铺 still shows 地砖铺贴, so the taken entry stays the match.
    FQuery->SetKeyword(u"铺"_s, false, taken);
    QVERIFY(FQuery->Matched());
    QCOMPARE(FQuery->CurrentText(), u"地砖铺贴"_s);
    FQuery->SetKeyword(u"地板"_s, false, taken); // hidden: its text matches nothing shown
    QVERIFY(!FQuery->Matched());
    QVERIFY(FQuery->Unmatched(taken));
    FQuery->SetAll(true, taken); // shown again, and found again by its name
    QVERIFY(FQuery->Matched());
    QCOMPARE(FQuery->CurrentText(), u"地砖铺贴"_s);
}

// Remarks picked in any order are joined in the list's order; one deleted
// meanwhile is left out.
void TestLookupQuery::remarksJoinInListOrder()
{
    QVERIFY(FQuery->Open(u"备注"_s, QString()));
    TqxDataSet& lookup = FQuery->CDS_LookUp;
    QList<TqxBookmark> picked;
    // Picked out of list order on purpose: 两遍, then 人工费, then 含辅料.
    for (const QString& remark : {u"两遍"_s, u"人工费"_s, u"含辅料"_s}) {
        QVERIFY(lookup.Locate(u"备注"_s, remark));
        picked << lookup.GetBookmark();
    }
    // Joined with commas in the table's order, not in the order they were picked.
    QCOMPARE(FQuery->JoinedTexts(picked), u"人工费,含辅料,两遍"_s);
    // The deletion is made in the source table, not the lookup, and the bookmark already picked
    // for it is then skipped.
    QVERIFY(FData->CDS_Memos.Locate(u"备注"_s, u"含辅料"_s));
    FData->CDS_Memos.Delete();
    QCOMPARE(FQuery->JoinedTexts(picked), u"人工费,两遍"_s);
    // TakeCurrent on a remark still leaves no match.
    FQuery->TakeCurrent();
    QVERIFY(!FQuery->Matched()); // a remark is never the match
}

QTEST_GUILESS_MAIN(TestLookupQuery)
#include "tst_lookupquery.moc"
