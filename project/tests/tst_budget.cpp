// The budget sheet: grouping, numbering, subtotals and the change notice.

#include "BudgetFixture.h"
#include "kvYssDataSet.h"
#include "qxErrors.h"

#include <QTest>

using namespace KvBudget;

// Each test slot gets a fresh budget from init. Most slots fill it with the fixture's rows, group
// it by place (施工地点), and read single rows back through at(). at() finds a row by group number,
// row type and line number, which is the key the grouping gives every row.
class TestBudget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void regroupSampleShape();
    void regroupByKindAndBack();
    void emptyBudget();
    void emptyGroupNameFirst();
    void subtotalRules();
    void otherRowTypesSurvive();
    void addGroupThenAppendItem();
    void addExistingGroup();
    void insertItemInTheMiddle();
    void renameGroup();
    void deleteRowsAcrossGroups();
    void deleteGroup();
    void changedOncePerOperation_data();
    void changedOncePerOperation();
    void amountFollowsPriceAndQuantity();
    void subtotalsFollowEveryChange_data();
    void subtotalsFollowEveryChange();
    void loadBudgetPacket();
    void groupsKeepTheirOrder();
    void moveGroup_data();
    void moveGroup();
    void moveGroupOfManyRows();
    void emptyGroupsKeptOrDropped_data();
    void emptyGroupsKeptOrDropped();
    void equalKeysKeepEntryOrder();
    void itemsFollowTheOtherViewsOrder();

private:
    // Lists the group names in the order the budget holds its groups, which is also the order of
    // their group numbers. The tests use it to check sorting and moves.
    QStringList groupNames() const
    {
        QStringList out;
        for (int i = 0; i < FDs->GroupCount(); ++i)
            out << FDs->Groups(i)->GroupName();
        return out;
    }
    TGroupInfo* group(const QString& name) { return FDs->FindGroup(name); }
    // Looks up one field of the row with the given group number, row type and line number.
    QString at(int groupNo, int type, int no, const QString& field);
    // Replaced in init before every slot, so no rows, groups or group orders carry over from one
    // test to the next.
    std::unique_ptr<TkvYssDataSet> FDs;
    // Counts the budget's change notices. Tests reset it to zero after setup so that only the
    // operation under test is counted.
    int FChanged = 0;
};

void TestBudget::init()
{
    // QtTest calls init before each test function, so each slot starts with an empty budget that
    // has no group field set.
    FDs = std::make_unique<TkvYssDataSet>();
    FChanged = 0;
    // The notice handler is attached before any rows are added. Any count taken before a reset
    // therefore includes notices caused by setup.
    FDs->OnAfterYssModified = [this](TkvYssDataSet*) { ++FChanged; };
}

QString TestBudget::at(int groupNo, int type, int no, const QString& field)
{
    // The three key fields are the ones the grouped index sorts on, so one lookup names exactly
    // one row when the key exists.
    const QVariant v = FDs->Lookup(u"组号;行类型;序号"_s, QVariantList{groupNo, type, no}, field);
    // An invalid variant means no row matched. Returning a marker text lets a test assert that a
    // row is gone, as deleteGroup does for a removed header.
    return v.isValid() ? v.toString() : u"<none>"_s;
}

void TestBudget::regroupSampleShape()
{
    FillSampleShape(*FDs);
    // Seven rooms give seven groups. 餐厅 holds nine items (8 × 700 + 697.6 = 6297.6). Each other
    // room holds two items (15 × 4 = 60 and 25 × 40 = 1000, so 1060).
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(FDs->GroupCount(), 7);
    QStringList names;
    for (int i = 0; i < FDs->GroupCount(); ++i) {
        names << FDs->Groups(i)->GroupName();
        QCOMPARE(FDs->Groups(i)->GroupNo, i + 1);
    }
    // The groups come out in the name order the grouping sorts them into, not in the order the
    // rooms were entered. Group numbers run from 1 in that order.
    QCOMPARE(names, (QStringList{u"餐厅"_s, u"厨房"_s, u"客厅"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s}));

    // Group 1 in order: header, nine items numbered 1..9, the subtotal.
    QCOMPARE(FDs->IndexFieldNames(), u"组号;行类型;序号"_s);
    FDs->First();
    QVERIFY(FDs->IsGroupHeader());
    QCOMPARE(FDs->FieldByName(u"项目名称"_s)->AsString(), u"餐厅"_s);
    for (int i = 1; i <= 9; ++i) {
        FDs->Next();
        QCOMPARE(FDs->FieldByName(u"序号"_s)->AsInteger(), i);
        QCOMPARE(FDs->FieldByName(u"组号"_s)->AsInteger(), 1);
    }
    FDs->Next();
    QCOMPARE(FDs->FieldByName(u"行类型"_s)->AsInteger(), int(rtSubtotal));
    QCOMPARE(FDs->FieldByName(u"序号"_s)->AsInteger(), 10);
    // The subtotal's quantity is the count of its named items (9), not the sum of their quantities
    // (8 × 2 + 1 = 17).
    QCOMPARE(FDs->FieldByName(u"数量"_s)->AsFloat(), 9.0);
    QCOMPARE(FDs->FieldByName(u"金额"_s)->AsFloat(), 6297.6);
    // Each group adds a header and a subtotal to its items: 9 items plus 6 rooms × 2 items, plus 7
    // × 2 generated rows, gives 35 rows.
    QCOMPARE(FDs->RecordCount(), 9 + 6 * 2 + 7 * 2);
    QCOMPARE(FDs->TotalAmount(), 6297.6 + 6 * (60 + 1000));
    QCOMPARE(FDs->Groups(0)->FieldSum(u"金额"_s), 6297.6);
    FChanged = 0;
    // Setting the same group field again regroups, but it must not raise a change notice.
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(FChanged, 0); // regrouping is not an edit
}

void TestBudget::regroupByKindAndBack()
{
    FillSampleShape(*FDs);
    QStringList changes;
    // Each change of group field reports the old and the new field name. The first report has an
    // empty old name because no field was set yet.
    FDs->OnGroupChanging = [&](TkvYssDataSet*, const QString& from, const QString& to) { changes << from + u'>' + to; };
    FDs->SetGroupField(u"施工地点"_s);
    FDs->SetGroupField(u"项目类别"_s);
    QCOMPARE(changes, (QStringList{u">施工地点"_s, u"施工地点>项目类别"_s}));
    QStringList kinds;
    for (int i = 0; i < FDs->GroupCount(); ++i)
        kinds << FDs->Groups(i)->GroupName();
    // The kind groups: 地板工程 has 1 item, 电器工程 6, 油漆工程 8 (all in 餐厅), and 装修工程 6.
    QCOMPARE(kinds, (QStringList{u"地板工程"_s, u"电器工程"_s, u"油漆工程"_s, u"装修工程"_s}));
    // Inside a kind, items follow their place: 餐厅 before 主卧室.
    QCOMPARE(at(3, rtSubtotal, 9, u"数量"_s), u"8"_s);
    QCOMPARE(at(2, rtItem, 1, u"施工地点"_s), u"厨房"_s);
    QCOMPARE(at(2, rtItem, 6, u"施工地点"_s), u"主卧室"_s);
    FDs->SetGroupField(u"施工地点"_s);
    // Grouping by place again rebuilds the same 35 rows, and 餐厅's subtotal is back to 6297.6.
    QCOMPARE(FDs->RecordCount(), 9 + 12 + 14);
    QCOMPARE(at(1, rtSubtotal, 10, u"金额"_s), u"6297.6"_s);
}

void TestBudget::emptyBudget()
{
    // With no rows there are no groups to build. The cursor is then on no group and on no header.
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(FDs->GroupCount(), 0);
    QCOMPARE(FDs->RecordCount(), 0);
    QCOMPARE(FDs->TotalAmount(), 0.0);
    QVERIFY(!FDs->CurrentGroup());
    QVERIFY(!FDs->IsGroupHeader());
}

void TestBudget::emptyGroupNameFirst()
{
    AddItem(*FDs, {u"厨房"_s, u"a"_s, u"x"_s, 1, 1});
    AddItem(*FDs, {QString(), u"a"_s, u"y"_s, 2, 1});
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(FDs->GroupCount(), 2);
    // An empty place forms a group of its own and sorts before every named place. It therefore
    // gets group number 1 and pushes 厨房 to number 2.
    QCOMPARE(FDs->Groups(0)->GroupName(), QString());
    QCOMPARE(FDs->Groups(0)->GroupNo, 1);
    QCOMPARE(at(1, rtItem, 1, u"项目名称"_s), u"y"_s);
    QCOMPARE(at(2, rtGroupHeader, 0, u"项目名称"_s), u"厨房"_s);
}

void TestBudget::subtotalRules()
{
    // Halves go away from zero at 2 decimals; unnamed items are counted in
    // the line numbers but not in the subtotal's item count.
    AddItem(*FDs, {u"厨房"_s, u"a"_s, u"x"_s, 1.005, 1});
    AddItem(*FDs, {u"厨房"_s, u"a"_s, QString(), 2, 1});
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(at(1, rtSubtotal, 3, u"数量"_s), u"1"_s);
    QCOMPARE(at(1, rtSubtotal, 3, u"金额"_s), u"3.01"_s);
}

void TestBudget::otherRowTypesSurvive()
{
    AddItem(*FDs, {u"厨房"_s, u"a"_s, u"x"_s, 1, 1});
    // Adds a row of type 5, which is neither item, header nor subtotal. It goes through both
    // regroupings below.
    FDs->Append();
    FDs->FieldByName(u"行类型"_s)->SetAsInteger(5);
    FDs->FieldByName(u"项目名称"_s)->SetAsString(u"说明行"_s);
    FDs->FieldByName(u"序号"_s)->SetAsInteger(77);
    FDs->Post();
    FDs->SetGroupField(u"施工地点"_s);
    FDs->SetGroupField(u"项目类别"_s);
    // The type-5 row keeps its line number 77, so regrouping does not renumber it.
    QCOMPARE(FDs->Lookup(u"行类型"_s, 5, u"序号"_s).toInt(), 77);
    QCOMPARE(FDs->GroupCount(), 1);
    // The four rows are the header, the item, the subtotal and the type-5 row. Only the item's
    // kind forms a group.
    QCOMPARE(FDs->RecordCount(), 4);
}

void TestBudget::addGroupThenAppendItem()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    TGroupInfo* g = FDs->AddGroup(u"阳台"_s);
    // A new group is numbered after the last one, 7 + 1 = 8. The cursor is left on its new header.
    QCOMPARE(g->GroupNo, 8);
    QVERIFY(FDs->IsGroupHeader());
    QCOMPARE(FDs->CurrentGroup(), g);
    QCOMPARE(at(8, rtGroupHeader, 0, u"项目名称"_s), u"阳台"_s);
    QCOMPARE(at(8, rtSubtotal, 1, u"项目名称"_s), u"小计"_s);

    // The appended item takes the next line number and the group's place. The subtotal moves down
    // one line each time: to 2, then to 3.
    FDs->AppendItem(g);
    QCOMPARE(FDs->FieldByName(u"序号"_s)->AsInteger(), 1);
    QCOMPARE(FDs->FieldByName(u"施工地点"_s)->AsString(), u"阳台"_s);
    QCOMPARE(at(8, rtSubtotal, 2, u"项目名称"_s), u"小计"_s);
    FDs->AppendItem(g);
    QCOMPARE(FDs->FieldByName(u"序号"_s)->AsInteger(), 2);
    QCOMPARE(at(8, rtSubtotal, 3, u"项目名称"_s), u"小计"_s);
}

void TestBudget::addExistingGroup()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    FChanged = 0;
    const int rows = FDs->RecordCount();
    // A duplicate name must raise EKavelinErr with the message below.
    try {
        FDs->AddGroup(u"厨房"_s);
        QFAIL("an existing group must be refused");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"该组“厨房”已存在！"_s);
    }
    // After the refusal, the rows, the groups and the notice count are all as they were before the
    // call.
    QCOMPARE(FDs->RecordCount(), rows);
    QCOMPARE(FDs->GroupCount(), 7);
    QCOMPARE(FChanged, 0);
}

void TestBudget::insertItemInTheMiddle()
{
    for (int i = 1; i <= 5; ++i)
        AddItem(*FDs, {u"厨房"_s, u"a"_s, u"项目%1"_s.arg(i), 1, 1});
    FDs->SetGroupField(u"施工地点"_s);
    FChanged = 0;
    QVERIFY(FDs->Locate(u"项目名称"_s, u"项目3"_s));
    // The new item takes the line number of the row under the cursor (3). The rows below it shift
    // down by one.
    FDs->InsertItem(FDs->CurrentGroup());
    QCOMPARE(FDs->FieldByName(u"序号"_s)->AsInteger(), 3);
    QCOMPARE(FDs->FieldByName(u"项目名称"_s)->AsString(), QString());
    QCOMPARE(Column(*FDs, u"项目名称"_s),
             (QStringList{u"厨房"_s, u"项目1"_s, u"项目2"_s, QString(), u"项目3"_s, u"项目4"_s, u"项目5"_s, QString()}));
    // The numbers are read in index order: header 0, items 1 to 6, subtotal 7. They have no gaps
    // after the insert.
    QCOMPARE(Column(*FDs, u"序号"_s),
             (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    QCOMPARE(FChanged, 0); // an empty new row is not yet a change

    // On the header the new item goes first.
    FDs->LocateHeader(1);
    FDs->InsertItem(FDs->CurrentGroup());
    QCOMPARE(FDs->RecNo(), 2);
    QCOMPARE(Column(*FDs, u"序号"_s).last(), u"8"_s);
}

void TestBudget::renameGroup()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    FChanged = 0;
    // Renaming writes the new name into the place of every item and of the subtotal, and it raises
    // exactly one notice.
    FDs->FindGroup(u"餐厅"_s)->SetGroupName(u"饭厅"_s);
    QCOMPARE(FChanged, 1);
    QCOMPARE(FDs->Groups(0)->GroupName(), u"饭厅"_s);
    QVERIFY(!FDs->FindGroup(u"餐厅"_s));
    for (int no = 1; no <= 9; ++no)
        QCOMPARE(at(1, rtItem, no, u"施工地点"_s), u"饭厅"_s);
    QCOMPARE(at(1, rtSubtotal, 10, u"施工地点"_s), u"饭厅"_s);
    // The stored header keeps the old name until the next regrouping.
    QCOMPARE(at(1, rtGroupHeader, 0, u"项目名称"_s), u"餐厅"_s);
    FDs->Regroup();
    QCOMPARE(at(1, rtGroupHeader, 0, u"项目名称"_s), u"饭厅"_s); // a renamed group keeps its place
    // The rows changed by the rename are merged into the data, so no change log remains.
    QCOMPARE(FDs->ChangeCount(), 0);
}

void TestBudget::deleteRowsAcrossGroups()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    FChanged = 0;
    QList<TqxBookmark> rows;
    // Within 餐厅, items are ordered by kind. The single 地板工程 item sorts before the eight 油漆工程 ones,
    // so item 2 is 项目0, 700.
    QVERIFY(FDs->Locate(u"组号;行类型;序号"_s, QVariantList{1, int(rtItem), 2}));
    rows << FDs->GetBookmark();
    // Group 3 is 客厅. Its item 1 is 开关安装, worth 60, because 电器工程 sorts before 装修工程.
    QVERIFY(FDs->Locate(u"组号;行类型;序号"_s, QVariantList{3, int(rtItem), 1}));
    rows << FDs->GetBookmark();
    // Deleting rows from two groups in one call raises a single notice. The deleted bookmarks are
    // no longer valid afterwards.
    FDs->DeleteRows(rows);
    QCOMPARE(FChanged, 1);
    QVERIFY(!FDs->BookmarkValid(rows[0]));
    // Both groups renumbered and re-totalled, wherever the cursor ended.
    QCOMPARE(at(1, rtSubtotal, 9, u"数量"_s), u"8"_s);
    QCOMPARE(at(1, rtSubtotal, 9, u"金额"_s), u"5597.6"_s);
    QCOMPARE(at(1, rtItem, 2, u"项目名称"_s), u"项目1"_s);
    QCOMPARE(at(1, rtItem, 8, u"项目名称"_s), u"项目7"_s);
    QCOMPARE(at(3, rtItem, 1, u"项目名称"_s), u"墙面乳胶漆"_s);
    QCOMPARE(at(3, rtSubtotal, 2, u"金额"_s), u"1000"_s);
    // The total is the two changed groups plus the five untouched rooms at 1060 each.
    QCOMPARE(FDs->TotalAmount(), 5597.6 + 1000 + 5 * 1060);
}

void TestBudget::deleteGroup()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    // The second argument is true in every call shown here. The group goes away with its header,
    // its items and its subtotal.
    FDs->DeleteGroup(u"厨房"_s, true);
    QCOMPARE(FDs->GroupCount(), 6);
    // The group numbers are not closed up after a delete. Group 2 stays empty until the next
    // regroup.
    QCOMPARE(at(2, rtGroupHeader, 0, u"项目名称"_s), u"<none>"_s);
    // 厨房 had four rows: a header, two items and a subtotal.
    QCOMPARE(FDs->RecordCount(), 35 - 4);
    // A name that matches no group neither throws nor changes the count of rows.
    FDs->DeleteGroup(u"nosuch"_s, true);
    FDs->Regroup();
    QCOMPARE(FDs->Groups(1)->GroupName(), u"客厅"_s);
    // After Regroup the numbers run without gaps again, so 客厅 moves from 3 to 2.
    QCOMPARE(FDs->Groups(1)->GroupNo, 2);
}

void TestBudget::changedOncePerOperation_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("notices");
    // Each row pairs an operation number with the number of notices that operation must raise.
    // Appending an empty item raises none, and each of the other edits raises one.
    QTest::newRow("regroup") << 0 << 0;
    QTest::newRow("add group") << 1 << 1;
    QTest::newRow("append item") << 2 << 0;
    QTest::newRow("delete three rows") << 3 << 1;
    QTest::newRow("delete a group with its rows") << 4 << 1;
    QTest::newRow("edit a quantity") << 5 << 1;
    QTest::newRow("delete one row directly") << 6 << 1;
}

void TestBudget::changedOncePerOperation()
{
    QFETCH(int, operation);
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    FChanged = 0;
    switch (operation) {
    case 0: FDs->Regroup(); break;
    case 1: FDs->AddGroup(u"阳台"_s); break;
    case 2: FDs->AppendItem(FDs->Groups(0)); break;
    case 3: {
        QList<TqxBookmark> rows;
        for (int no = 1; no <= 3; ++no) {
            FDs->Locate(u"组号;行类型;序号"_s, QVariantList{1, int(rtItem), no});
            rows << FDs->GetBookmark();
        }
        FDs->DeleteRows(rows);
        break;
    }
    case 4: FDs->DeleteGroup(u"餐厅"_s, true); break;
    case 5:
        FDs->Locate(u"组号;行类型;序号"_s, QVariantList{1, int(rtItem), 1});
        FDs->Edit();
        FDs->FieldByName(u"数量"_s)->SetAsFloat(3);
        FDs->Post();
        break;
    case 6:
        FDs->Locate(u"组号;行类型;序号"_s, QVariantList{1, int(rtItem), 1});
        // Deleting a single row directly also regroups the budget and raises one notice.
        FDs->Delete();
        break;
    }
    QTEST(FChanged, "notices");
}

void TestBudget::amountFollowsPriceAndQuantity()
{
    AddItem(*FDs, {u"厨房"_s, u"a"_s, u"x"_s, 12.5, 2});
    // The amount is set on post as price × quantity: 12.5 × 2 = 25.
    QCOMPARE(FDs->FieldByName(u"金额"_s)->AsFloat(), 25.0);
    FDs->SetGroupField(u"施工地点"_s);
    FDs->Locate(u"项目名称"_s, u"x"_s);
    FDs->Edit();
    // The quantity is taken as 0.3334, and 0.3334 × 12.5 = 4.1675. The amount follows each field
    // as it is set, before any post.
    FDs->FieldByName(u"数量"_s)->SetAsFloat(0.33335); // the quantity counts at 4 decimals
    QCOMPARE(FDs->FieldByName(u"金额"_s)->AsFloat(), 4.1675);
    FDs->FieldByName(u"单价"_s)->SetAsFloat(3.33);
    QCOMPARE(FDs->FieldByName(u"金额"_s)->AsFloat(), 1.1102); // 0.3334 × 3.33
    FDs->Post();
    QCOMPARE(FDs->ChangeCount(), 0); // merged after every post
    // The subtotal follows at once, as the sum of the amounts at 4 decimals.
    QCOMPARE(at(1, rtSubtotal, 2, u"金额"_s), u"1.1102"_s);
    QCOMPARE(FDs->TotalAmount(), 1.1102);

    // Generated rows do not compute amounts.
    FDs->LocateSubtotal(1);
    FDs->Edit();
    FDs->FieldByName(u"数量"_s)->SetAsFloat(5);
    // The amount stays 1.1102 rather than 5 × price, because the amount rule is not applied to
    // subtotals.
    QCOMPARE(FDs->FieldByName(u"金额"_s)->AsFloat(), 1.1102);
    // Cancel throws away the trial edit so that the subtotal is left as the grouping computed it.
    FDs->Cancel();
}

void TestBudget::subtotalsFollowEveryChange_data()
{
    // A group's subtotal and sums are read from its own rows only; after any
    // change the rows move under them, and they must still be the group's.
    QTest::addColumn<int>("operation");
    QTest::newRow("quantity of an item") << 0;
    QTest::newRow("price of the last group's last item") << 1;
    QTest::newRow("an item inserted, then filled") << 2;
    QTest::newRow("rows of two groups deleted, then an edit") << 3;
    QTest::newRow("a group moved, then an edit in it") << 4;
    QTest::newRow("the other view, then an edit") << 5;
    QTest::newRow("the packet read again, then an edit") << 6;
    QTest::newRow("a group added, then an item in it") << 7;
    QTest::newRow("a group renamed, then an edit") << 8;
}

void TestBudget::subtotalsFollowEveryChange()
{
    QFETCH(int, operation);
    // Amounts with two decimals: the regrouping's sums and the edits' sums agree.
    const QString places[] = {u"客厅"_s, u"厨房"_s, u"餐厅"_s, u"书房"_s};
    for (int i = 0; i < 24; ++i)
        AddItem(*FDs, {places[i % 4], u"工程%1"_s.arg(i % 3), i % 5 == 4 ? QString() : u"项%1"_s.arg(i), 10.5 + i, double(1 + i % 3)});
    FDs->SetGroupField(u"施工地点"_s);
    const auto editQuantity = [&](int groupNo, int line, double quantity) {
        QVERIFY(FDs->Locate(u"组号;行类型;序号"_s, QVariantList{groupNo, int(rtItem), line}));
        FDs->Edit();
        FDs->FieldByName(u"数量"_s)->SetAsFloat(quantity);
        FDs->Post();
    };
    switch (operation) {
    case 0:
        editQuantity(2, 3, 7.25);
        break;
    case 1:
        QVERIFY(FDs->Locate(u"组号;行类型;序号"_s, QVariantList{4, int(rtItem), 6}));
        FDs->Edit();
        FDs->FieldByName(u"单价"_s)->SetAsFloat(99.99);
        FDs->Post();
        break;
    case 2:
        QVERIFY(FDs->Locate(u"组号;行类型;序号"_s, QVariantList{3, int(rtItem), 2}));
        FDs->InsertItem(FDs->FindGroupByNo(3));
        FDs->Edit();
        FDs->FieldByName(u"项目名称"_s)->SetAsString(u"新项"_s);
        FDs->FieldByName(u"单价"_s)->SetAsFloat(12.5);
        FDs->FieldByName(u"数量"_s)->SetAsFloat(4);
        FDs->Post();
        break;
    case 3: {
        QList<TqxBookmark> rows;
        for (const auto& [g, no] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{3, 2}}) {
            QVERIFY(FDs->Locate(u"组号;行类型;序号"_s, QVariantList{g, int(rtItem), no}));
            rows << FDs->GetBookmark();
        }
        FDs->DeleteRows(rows);
        editQuantity(3, 1, 2.5);
        break;
    }
    case 4:
        // Moves the third group, 客厅, above 厨房. The edit then reads the group's new number instead
        // of assuming one.
        QVERIFY(FDs->MoveGroup(FDs->Groups(2), -1));
        editQuantity(FDs->Groups(1)->GroupNo, 4, 3.5);
        break;
    case 5:
        FDs->SetGroupField(u"项目类别"_s);
        editQuantity(2, 2, 6);
        break;
    case 6: {
        const QByteArray packet = FDs->SaveToBytes();
        // The load replaces the rows but does not regroup them, so the field is set again before
        // the edit.
        FDs->LoadBudget(packet);
        FDs->SetGroupField(u"施工地点"_s);
        editQuantity(4, 1, 8);
        break;
    }
    case 7: {
        TGroupInfo* added = FDs->AddGroup(u"阳台"_s);
        FDs->AppendItem(added);
        FDs->Edit();
        FDs->FieldByName(u"项目名称"_s)->SetAsString(u"栏杆"_s);
        FDs->FieldByName(u"单价"_s)->SetAsFloat(30);
        FDs->FieldByName(u"数量"_s)->SetAsFloat(2);
        FDs->Post();
        editQuantity(1, 2, 5);
        break;
    }
    case 8:
        FDs->FindGroupByNo(2)->SetGroupName(u"阳台"_s);
        editQuantity(2, 2, 9);
        break;
    }

    // Every group against a plain walk over all rows in group order.
    TqxDataSet walk;
    // A cloned cursor walks the same rows with its own position and index, so the check does not
    // move the budget's cursor between lookups.
    walk.CloneCursor(*FDs);
    walk.SetIndexFieldNames(TkvYssDataSet::GroupIndex);
    double total = 0;
    for (int i = 0; i < FDs->GroupCount(); ++i) {
        const TGroupInfo* g = FDs->Groups(i);
        double sum = 0;
        double quantities = 0;
        int named = 0;
        int subtotals = 0;
        for (walk.First(); !walk.Eof(); walk.Next()) {
            if (walk.FieldByName(u"组号"_s)->AsInteger() != g->GroupNo)
                continue;
            const int type = walk.FieldByName(u"行类型"_s)->AsInteger();
            if (type == rtSubtotal) {
                ++subtotals;
                continue;
            }
            // The quantity sum takes every row of the group except the subtotal, headers included.
            // The amount sum and the named count take items only.
            quantities += walk.FieldByName(u"数量"_s)->AsFloat();
            if (type != rtItem)
                continue;
            sum += walk.FieldByName(u"金额"_s)->AsFloat();
            if (!walk.FieldByName(u"项目名称"_s)->AsString().isEmpty())
                ++named;
        }
        QCOMPARE(subtotals, 1);
        QVERIFY(FDs->LocateSubtotal(g->GroupNo));
        QCOMPARE(FDs->FieldByName(u"金额"_s)->AsFloat(), sum);
        // The subtotal stores the count of named items in its quantity, which is why it is read as
        // an integer here.
        QCOMPARE(FDs->FieldByName(u"数量"_s)->AsInteger(), named);
        QCOMPARE(g->FieldSum(u"金额"_s), sum);
        QCOMPARE(g->FieldSum(u"数量"_s), quantities);
        total += sum;
    }
    QCOMPARE(FDs->TotalAmount(), total);
}

void TestBudget::loadBudgetPacket()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    const QByteArray packet = FDs->SaveToBytes();
    TkvYssDataSet other;
    AddItem(other, {u"x"_s, u"y"_s, u"z"_s, 1, 1});
    // Loading replaces the one item already in other, so its row count becomes 35.
    other.LoadBudget(packet);
    QCOMPARE(other.RecordCount(), FDs->RecordCount());
    QCOMPARE(other.GroupCount(), 0); // loading does not regroup
    other.SetGroupField(u"施工地点"_s);
    QCOMPARE(other.GroupCount(), 7);
    QCOMPARE(other.TotalAmount(), FDs->TotalAmount());
    // The amount rule survives a load.
    other.Locate(u"组号;行类型;序号"_s, QVariantList{2, int(rtItem), 1});
    other.Edit();
    other.FieldByName(u"数量"_s)->SetAsFloat(10);
    // Group 2 is 厨房 and its item 1 is 开关安装 at 15. With a quantity of 10, the amount is 15 × 10 =
    // 150.
    QCOMPARE(other.FieldByName(u"金额"_s)->AsFloat(), 150.0);
    other.Post();
}

void TestBudget::groupsKeepTheirOrder()
{
    FillSampleShape(*FDs);
    FDs->SetGroupField(u"施工地点"_s);
    const QStringList byName{u"餐厅"_s, u"厨房"_s, u"客厅"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s};
    QCOMPARE(groupNames(), byName); // no order yet: by name
    // The first regroup records an order entry for each of the seven groups it built.
    QCOMPARE(FDs->GroupOrder(u"施工地点"_s).size(), 7);

    // 客厅 before 厨房, a new room at the end: regroupings and the other view change nothing.
    QVERIFY(FDs->MoveGroup(FDs->FindGroup(u"客厅"_s), -1));
    FDs->AddGroup(u"阳台"_s);
    const QStringList moved{u"餐厅"_s, u"客厅"_s, u"厨房"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s, u"阳台"_s};
    QCOMPARE(groupNames(), moved);
    FDs->Regroup();
    QCOMPARE(groupNames(), moved);
    FDs->SetGroupField(u"项目类别"_s);
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(groupNames(), moved);
    for (int i = 0; i < FDs->GroupCount(); ++i) {
        QCOMPARE(FDs->Groups(i)->GroupNo, i + 1);
        QCOMPARE(at(i + 1, rtGroupHeader, 0, u"项目名称"_s), moved[i]);
    }
    QCOMPARE(at(2, rtSubtotal, 3, u"金额"_s), u"1060"_s);
    QCOMPARE(at(8, rtSubtotal, 1, u"数量"_s), u"0"_s);

    // A room the order has not seen goes after the known ones.
    AddItem(*FDs, {u"儿童房"_s, u"a"_s, u"x"_s, 1, 1});
    FDs->Regroup();
    QCOMPARE(groupNames().last(), u"儿童房"_s);
    QCOMPARE(groupNames().mid(0, 8), moved);

    // The order is the document's: a budget given no order is in name order again.
    FDs->ClearGroupOrders();
    // With the order cleared, 阳台 has no rows to build it, so it is no longer a group.
    FDs->Regroup();
    QCOMPARE(groupNames().first(), u"餐厅"_s);
    QCOMPARE(groupNames().at(1), u"厨房"_s);
    QVERIFY(!groupNames().contains(u"阳台"_s));
}

void TestBudget::moveGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("order");
    // The groups are 餐厅, 厨房, 客厅 in name order. A move past either end returns false and leaves the
    // order as it was.
    QTest::newRow("the middle one up") << u"厨房"_s << -1 << true << QStringList{u"厨房"_s, u"餐厅"_s, u"客厅"_s};
    QTest::newRow("the middle one down") << u"厨房"_s << 1 << true << QStringList{u"餐厅"_s, u"客厅"_s, u"厨房"_s};
    QTest::newRow("the first one up") << u"餐厅"_s << -1 << false << QStringList{u"餐厅"_s, u"厨房"_s, u"客厅"_s};
    QTest::newRow("the last one down") << u"客厅"_s << 1 << false << QStringList{u"餐厅"_s, u"厨房"_s, u"客厅"_s};
}

void TestBudget::moveGroup()
{
    QFETCH(QString, group);
    QFETCH(int, delta);
    QFETCH(bool, moved);
    QFETCH(QStringList, order);
    for (const QString& place : {u"餐厅"_s, u"厨房"_s, u"客厅"_s})
        for (int i = 1; i <= 2; ++i)
            AddItem(*FDs, {place, u"a"_s, place + QString::number(i), 10, double(i)});
    FDs->SetGroupField(u"施工地点"_s);
    // The cursor on the second item of the group stays on that row.
    const QString second = group + u"2"_s;
    QVERIFY(FDs->Locate(u"项目名称"_s, second));
    FChanged = 0;
    QCOMPARE(FDs->MoveGroup(FDs->FindGroup(group), delta), moved);
    // A refused move raises no notice.
    QCOMPARE(FChanged, moved ? 1 : 0);
    QCOMPARE(FDs->FieldByName(u"项目名称"_s)->AsString(), second);
    QCOMPARE(groupNames(), order);
    // Every group's rows in one block in its new place: header, items, subtotal.
    QStringList rows;
    for (const QString& text : Column(*FDs, u"项目名称"_s))
        rows << text;
    QStringList expected;
    for (const QString& place : order)
        expected << place << QString(place + u"1"_s) << QString(place + u"2"_s) << QString();
    QCOMPARE(rows, expected);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(FDs->Groups(i)->GroupNo, i + 1);
        QCOMPARE(at(i + 1, rtItem, 2, u"项目名称"_s), QString(order[i] + u"2"_s));
        QCOMPARE(at(i + 1, rtSubtotal, 3, u"金额"_s), u"30"_s);
    }
    // The move is stored in the order for the place field. Its first entry is the group now on
    // top.
    QCOMPARE(FDs->GroupOrder(u"施工地点"_s).size(), 3);
    QCOMPARE(FDs->GroupOrder(u"施工地点"_s).first().Name, order.first());
    QCOMPARE(FDs->ChangeCount(), 0);
}

void TestBudget::moveGroupOfManyRows()
{
    // Groups large enough that the index is sorted once after the move.
    for (int i = 0; i < 1200; ++i)
        AddItem(*FDs, {i % 3 == 0 ? u"餐厅"_s : (i % 3 == 1 ? u"厨房"_s : u"客厅"_s), u"a"_s, u"项%1"_s.arg(i), 10, 1});
    FDs->SetGroupField(u"施工地点"_s);
    QVERIFY(FDs->Locate(u"项目名称"_s, u"项4"_s)); // in 厨房
    QVERIFY(FDs->MoveGroup(FDs->FindGroup(u"厨房"_s), -1));
    QCOMPARE(groupNames(), (QStringList{u"厨房"_s, u"餐厅"_s, u"客厅"_s}));
    QCOMPARE(FDs->FieldByName(u"项目名称"_s)->AsString(), u"项4"_s);
    QCOMPARE(FDs->IndexFieldNames(), TkvYssDataSet::GroupIndex);
    const QStringList names = Column(*FDs, u"项目名称"_s);
    // 3 blocks of header + 400 items + subtotal give 3 × 402 = 1206 rows. Block g therefore starts
    // at record g × 402.
    QCOMPARE(names.size(), 1206);
    for (int g = 0; g < 3; ++g) {
        QCOMPARE(names[g * 402], groupNames()[g]);
        QCOMPARE(at(g + 1, rtSubtotal, 401, u"数量"_s), u"400"_s);
        QCOMPARE(at(g + 1, rtItem, 1, u"施工地点"_s), groupNames()[g]);
        QCOMPARE(at(g + 1, rtItem, 400, u"施工地点"_s), groupNames()[g]);
    }
    QCOMPARE(names[403], u"项0"_s); // 餐厅's first item, now in the second block
    QCOMPARE(FDs->ChangeCount(), 0);
}

void TestBudget::emptyGroupsKeptOrDropped_data()
{
    QTest::addColumn<bool>("userMade");
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<bool>("kept");
    // Only a group made through AddGroup is kept once it is empty. A group that came from its
    // items goes away with its last item.
    QTest::newRow("made by the user, never filled") << true << false << true;
    QTest::newRow("made by the user, filled and emptied") << true << true << true;
    QTest::newRow("from its items, emptied") << false << true << false;
}

void TestBudget::emptyGroupsKeptOrDropped()
{
    QFETCH(bool, userMade);
    QFETCH(bool, withItem);
    QFETCH(bool, kept);
    AddItem(*FDs, {u"客厅"_s, u"a"_s, u"x"_s, 1, 1});
    if (!userMade)
        AddItem(*FDs, {u"阳台"_s, u"a"_s, u"y"_s, 1, 1});
    FDs->SetGroupField(u"施工地点"_s);
    if (userMade) {
        FDs->AddGroup(u"阳台"_s);
        if (withItem) {
            FDs->AppendItem(FDs->FindGroup(u"阳台"_s));
            FDs->Edit();
            FDs->FieldByName(u"项目名称"_s)->SetAsString(u"y"_s);
            FDs->Post();
            FDs->Regroup();
            QCOMPARE(groupNames(), (QStringList{u"客厅"_s, u"阳台"_s}));
        }
    }
    if (withItem) {
        QVERIFY(FDs->Locate(u"项目名称"_s, u"y"_s));
        FDs->DeleteRows({FDs->GetBookmark()});
    }
    // Other views and their regroupings do not take it away either.
    FDs->SetGroupField(u"项目类别"_s);
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(groupNames(), (kept ? QStringList{u"客厅"_s, u"阳台"_s} : QStringList{u"客厅"_s}));
    QCOMPARE(FDs->GroupOrder(u"施工地点"_s).last().Kept, kept);
    // 客厅 has three rows. A kept 阳台 adds its header and subtotal, giving 5.
    QCOMPARE(FDs->RecordCount(), kept ? 5 : 3);
}

void TestBudget::equalKeysKeepEntryOrder()
{
    // Entered out of name order, and one inserted between the first two.
    for (const QString& name : {u"拆旧"_s, u"防水"_s, u"贴砖"_s})
        AddItem(*FDs, {u"厨房"_s, u"装修工程"_s, name, 1, 1});
    FDs->SetGroupField(u"施工地点"_s);
    QVERIFY(FDs->Locate(u"项目名称"_s, u"防水"_s));
    FDs->InsertItem(FDs->CurrentGroup());
    FDs->Edit();
    FDs->FieldByName(u"项目名称"_s)->SetAsString(u"水电"_s);
    FDs->FieldByName(u"项目类别"_s)->SetAsString(u"装修工程"_s);
    FDs->Post();
    const QStringList entered{u"厨房"_s, u"拆旧"_s, u"水电"_s, u"防水"_s, u"贴砖"_s, QString()};
    QCOMPARE(Column(*FDs, u"项目名称"_s), entered);
    FDs->Regroup();
    QCOMPARE(Column(*FDs, u"项目名称"_s), entered);
    FDs->SetGroupField(u"项目类别"_s);
    QCOMPARE(Column(*FDs, u"项目名称"_s).mid(1, 4), entered.mid(1, 4));
    FDs->SetGroupField(u"施工地点"_s);
    QCOMPARE(Column(*FDs, u"项目名称"_s), entered);
    // As saved and loaded again.
    TkvYssDataSet other;
    other.LoadBudget(FDs->SaveToBytes());
    other.SetGroupField(u"施工地点"_s);
    QCOMPARE(Column(other, u"项目名称"_s), entered);

    // A file whose inserted row is stored last: its line number tells where it stands.
    TkvYssDataSet stored;
    // The rows are stored in the order 拆旧, 防水, 贴砖, 水电, but their line numbers say 水电 stands
    // second.
    const std::pair<QString, int> rows[] = {{u"拆旧"_s, 1}, {u"防水"_s, 3}, {u"贴砖"_s, 4}, {u"水电"_s, 2}};
    for (const auto& [name, no] : rows) {
        AddItem(stored, {u"厨房"_s, u"装修工程"_s, name, 1, 1});
        stored.Edit();
        // Giving the rows a group number and line numbers before any grouping marks them as read
        // from a file.
        stored.FieldByName(u"组号"_s)->SetAsInteger(1);
        stored.FieldByName(u"序号"_s)->SetAsInteger(no);
        stored.Post();
    }
    stored.SetGroupField(u"施工地点"_s);
    QCOMPARE(Column(stored, u"项目名称"_s), entered);
}

void TestBudget::itemsFollowTheOtherViewsOrder()
{
    for (const QString& place : {u"客厅"_s, u"餐厅"_s, u"厨房"_s})
        AddItem(*FDs, {place, u"油漆工程"_s, QString(place + u"墙面"_s), 1, 1});
    FDs->SetGroupField(u"施工地点"_s);
    // The rooms as the estimator ordered them: 客厅, 厨房, 餐厅.
    FDs->MoveGroup(FDs->FindGroup(u"客厅"_s), -1);
    // Two moves up bring 客厅 from third to first. Moving 餐厅 down then gives 客厅, 厨房, 餐厅.
    FDs->MoveGroup(FDs->FindGroup(u"客厅"_s), -1);
    FDs->MoveGroup(FDs->FindGroup(u"餐厅"_s), 1);
    QCOMPARE(groupNames(), (QStringList{u"客厅"_s, u"厨房"_s, u"餐厅"_s}));
    FDs->SetGroupField(u"项目类别"_s);
    // Under the one kind group, the items follow the place groups' saved order rather than the
    // order of their names.
    QCOMPARE(Column(*FDs, u"项目名称"_s),
             (QStringList{u"油漆工程"_s, u"客厅墙面"_s, u"厨房墙面"_s, u"餐厅墙面"_s, QString()}));
}

QTEST_GUILESS_MAIN(TestBudget)
#include "tst_budget.moc"
