// The basic data being edited, without its window, over a copy of the shipped
// tables: the categories of a remark, the kind a posted word gets, and the
// question on closing with what each answer leaves in memory and on disk.

#include "BaseDataFixture.h"
#include "kvBasicData.h"

#include <QSignalSpy>

namespace {

using T = TkvBasicData;

QStringList ticked(const TkvBasicData& doc, const QList<bool>& checks)
{
    QStringList names;
    for (qsizetype i = 0; i < checks.size(); ++i)
        if (checks[i])
            names << doc.CategoryEntries()[i];
    return names;
}

QList<bool> checksOf(const TkvBasicData& doc, const QStringList& names)
{
    QList<bool> checks;
    for (const QString& entry : doc.CategoryEntries())
        checks << names.contains(entry);
    return checks;
}

} // namespace

class TestBasicDataRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(F.SetUp()); }
    void cleanup() { F.TearDown(); }
    void remarkCategories_data();
    void remarkCategories();
    void tickingCategories_data();
    void tickingCategories();
    void postedWordKind_data();
    void postedWordKind();
    void closeQuery_data();
    void closeQuery();

private:
    TBaseDataFixture F;
};

// What the list ticks for the current remark, and that moving to another
// remark is announced.
void TestBasicDataRules::remarkCategories_data()
{
    QTest::addColumn<bool>("noRemarks");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("empty: all") << false << QString() << QStringList{T::AllCategories};
    QTest::newRow("list order") << false << u"门窗工程;材料"_s << QStringList{u"材料"_s, u"门窗工程"_s};
    QTest::newRow("unknown and repeated parts") << false << u"门窗工程;阳光房;门窗工程"_s
                                                << QStringList{u"门窗工程"_s};
    QTest::newRow("no remark") << true << QString() << QStringList{};
}

void TestBasicDataRules::remarkCategories()
{
    QFETCH(bool, noRemarks);
    QFETCH(QString, value);
    QFETCH(QStringList, checked);
    TqxDataSet& memos = F.Data->CDS_Memos;
    if (noRemarks) {
        memos.EmptyDataSet();
    } else {
        QVERIFY(memos.Locate(u"备注"_s, u"人工费"_s));
        memos.Edit();
        memos.FieldByName(u"项目类别"_s)->SetAsString(value);
        memos.Post();
    }
    TkvBasicData doc(*F.Data);
    QCOMPARE(doc.CategoryEntries().first(), T::AllCategories);
    QCOMPARE(int(doc.CategoryEntries().size()), 14);
    QSignalSpy moved(&doc, &TkvBasicData::MemoChanged);
    QCOMPARE(doc.HasMemo(), !noRemarks);
    if (!noRemarks) {
        QVERIFY(doc.cds_Memos.Locate(u"备注"_s, u"不含人工"_s));
        QVERIFY(doc.cds_Memos.Locate(u"备注"_s, u"人工费"_s));
        QVERIFY(!moved.isEmpty());
    }
    QCOMPARE(ticked(doc, doc.MemoCategoryChecks()), checked);
}

// The user ticks or unticks one entry: "<所有类别>" and the categories exclude
// each other, and the remark stores the ticked categories in list order.
void TestBasicDataRules::tickingCategories_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("stored");
    QTest::newRow("all clears the categories") << QStringList{u"材料"_s, u"门窗工程"_s} << T::AllCategories << true
                                               << QStringList{T::AllCategories} << QString();
    QTest::newRow("a category clears all") << QStringList{T::AllCategories} << u"材料"_s << true
                                           << QStringList{u"材料"_s} << u"材料"_s;
    QTest::newRow("list order, not click order") << QStringList{u"门窗工程"_s} << u"材料"_s << true
                                                 << QStringList{u"材料"_s, u"门窗工程"_s} << u"材料;门窗工程"_s;
    QTest::newRow("untick one of two") << QStringList{u"材料"_s, u"门窗工程"_s} << u"材料"_s << false
                                       << QStringList{u"门窗工程"_s} << u"门窗工程"_s;
    QTest::newRow("untick the last") << QStringList{u"材料"_s} << u"材料"_s << false << QStringList{} << QString();
    QTest::newRow("untick all") << QStringList{T::AllCategories} << T::AllCategories << false << QStringList{}
                                << QString();
}

void TestBasicDataRules::tickingCategories()
{
    QFETCH(QStringList, before);
    QFETCH(QString, entry);
    QFETCH(bool, tick);
    QFETCH(QStringList, after);
    QFETCH(QString, stored);
    TkvBasicData doc(*F.Data);
    QVERIFY(doc.cds_Memos.Locate(u"备注"_s, u"人工费"_s));
    QList<bool> checks = checksOf(doc, before);
    const int at = int(doc.CategoryEntries().indexOf(entry));
    checks[at] = tick;
    const QString value = doc.CategoriesAfterTick(checks, at);
    QCOMPARE(ticked(doc, checks), after);
    QCOMPARE(value, stored);

    doc.SetMemoCategories(value);
    QCOMPARE(doc.cds_Memos.State(), TqxDataSetState::Edit);
    doc.cds_Memos.Post();
    QCOMPARE(F.Reread()->CDS_Memos.Lookup(u"备注"_s, u"人工费"_s, u"项目类别"_s).toString(), stored);
    QVERIFY(F.Prompter->Records.empty());
}

// A word gets the kind it is posted under; while all kinds are shown, a new
// word serves all of them and an edited one keeps its own.
void TestBasicDataRules::postedWordKind_data()
{
    QTest::addColumn<int>("typedUnder");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<int>("switchTo"); // the kind chosen while the word is still being typed
    QTest::addColumn<QString>("stored");
    QTest::newRow("new, all kinds") << 0 << true << 0 << QString();
    QTest::newRow("new, under a kind") << 3 << true << 3 << u"施工地点"_s;
    QTest::newRow("new, kind changed while typing") << 3 << true << 1 << u"施工地点"_s;
    QTest::newRow("edited, all kinds") << 0 << false << 0 << u"项目名称"_s;
    QTest::newRow("edited, then a kind chosen") << 0 << false << 4 << u"项目名称"_s;
    QTest::newRow("edited under its kind") << 1 << false << 1 << u"项目名称"_s;
}

void TestBasicDataRules::postedWordKind()
{
    QFETCH(int, typedUnder);
    QFETCH(bool, isNew);
    QFETCH(int, switchTo);
    QFETCH(QString, stored);
    TkvBasicData doc(*F.Data);
    doc.SetWordKind(typedUnder);
    QCOMPARE(doc.WordKind(), typedUnder);
    if (isNew) {
        doc.cds_Words.Append();
    } else {
        QVERIFY(doc.cds_Words.Locate(u"单词"_s, u"木"_s));
        doc.cds_Words.Edit();
    }
    doc.cds_Words.FieldByName(u"单词"_s)->SetAsString(u"窗台"_s);
    doc.SetWordKind(switchTo); // posts the word first
    QCOMPARE(doc.cds_Words.State(), TqxDataSetState::Browse);
    QCOMPARE(F.Data->CDS_Words.Lookup(u"单词"_s, u"窗台"_s, u"类别"_s).toString(), stored);
    QCOMPARE(F.Reread()->CDS_Words.Lookup(u"单词"_s, u"窗台"_s, u"类别"_s).toString(), stored);
}

// Closing: no question without a change of its own; Yes saves, No takes
// back, Cancel keeps editing; a row that cannot be posted shows its table
// before the reason is told, and keeps the editing going.
void TestBasicDataRules::closeQuery_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<int>("toMend");
    QTest::addColumn<int>("unitsInFile");
    const QString ask = u"数据已被修改，是否保存？"_s;
    const QString nameless = u"字段“单位”必须有值，不能为空！"_s;
    QTest::newRow("nothing") << u"none"_s << int(mbNone) << true << QStringList{} << -1 << 18;
    QTest::newRow("another window's change") << u"elsewhere"_s << int(mbNone) << true << QStringList{} << -1 << 19;
    QTest::newRow("posted, yes") << u"posted"_s << int(mbYes) << true << QStringList{ask} << -1 << 19;
    QTest::newRow("posted, no") << u"posted"_s << int(mbNo) << true << QStringList{ask} << -1 << 18;
    QTest::newRow("posted, cancel") << u"posted"_s << int(mbCancel) << false << QStringList{ask} << -1 << 19;
    QTest::newRow("typed, no") << u"typed"_s << int(mbNo) << true << QStringList{ask} << -1 << 18;
    QTest::newRow("nameless, yes") << u"nameless"_s << int(mbYes) << false << QStringList{ask, nameless}
                                   << int(T::tbUnit) << 18;
    QTest::newRow("nameless, no") << u"nameless"_s << int(mbNo) << true << QStringList{ask} << -1 << 18;
}

void TestBasicDataRules::closeQuery()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QStringList, told);
    QFETCH(int, toMend);
    QFETCH(int, unitsInFile);
    TqxDataSet& units = F.Data->CDS_MeasureUnit;
    if (change == u"elsewhere"_s)
        units.AppendRecord({u"延米"_s, u"ym"_s}); // before the editing began
    TkvBasicData doc(*F.Data);
    if (change == u"posted"_s) {
        doc.Table(T::tbUnit)->AppendRecord({u"延米"_s, u"ym"_s});
    } else if (change == u"typed"_s) {
        doc.Table(T::tbUnit)->Append();
        doc.Table(T::tbUnit)->FieldByName(u"单位"_s)->SetAsString(u"延米"_s);
    } else if (change == u"nameless"_s) {
        doc.Table(T::tbUnit)->Append();
        doc.Table(T::tbUnit)->FieldByName(u"查询码"_s)->SetAsString(u"xx"_s);
    }
    QCOMPARE(doc.HasChanges(), change != u"none"_s && change != u"elsewhere"_s);
    QList<int> mended;
    int toldBeforeMend = -1;
    connect(&doc, &TkvBasicData::TableToMend, this, [&](int table) {
        mended << table;
        toldBeforeMend = int(F.Prompter->MessageTexts().size());
    });
    F.Prompter->AnswerButton(answer);

    QCOMPARE(doc.CloseQuery(), closes);
    QCOMPARE(F.Prompter->MessageTexts(), told);
    QCOMPARE(mended, toMend < 0 ? QList<int>{} : QList<int>{toMend});
    if (toMend >= 0)
        QCOMPARE(toldBeforeMend, 1); // only the question, not yet the reason
    if (!told.isEmpty())
        QCOMPARE(F.Prompter->Records.front().message.Buttons, mbYes | mbNo | mbCancel);
    // Closed, nothing is left typed and memory holds what the file holds; a
    // row to mend stays as the user left it.
    if (closes) {
        QCOMPARE(units.State(), TqxDataSetState::Browse);
        QCOMPARE(units.RecordCount(), unitsInFile);
    } else if (change == u"nameless"_s) {
        QCOMPARE(units.State(), TqxDataSetState::Insert);
    }
    QCOMPARE(F.Reread()->CDS_MeasureUnit.RecordCount(), unitsInFile);
}

QTEST_GUILESS_MAIN(TestBasicDataRules)
#include "tst_basicdatarules.moc"
