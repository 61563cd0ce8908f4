// Query codes already in use: which row has the code a post gives, the watch
// that tells after the post, and the shipped library, whose items each have a
// code of their own.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "kvQueryCode.h"
#include "qxErrors.h"
#include "qxScriptedPrompter.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test copies the App file and five data files from the directory named by
// KV_PRISTINE_STAGE_DIR into a temporary directory, initializes a TAppGlobalInfo on it and loads a
// TDataModule_Data whose item table holds 292 rows. takenBy puts one of four tables into insert or
// edit state, sets a query code and asks QueryCodeTakenBy which other row holds it.
// watchTellsAfterThePost installs a TkvQueryCodeWatch on the items and checks its messages, and
// that the table's own handlers return once the watch is gone. The last test requires every
// shipped item to have a non-empty code that no other item shares, ignoring case. cleanup fails
// the test if the scripted prompter recorded any message.
class TestQueryCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void takenBy_data();
    void takenBy();
    void watchTellsAfterThePost();
    void shippedItemsHaveCodesOfTheirOwn();

private:
    TqxDataSet& Table(const QString& name);

    QTemporaryDir FDir;
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
    std::unique_ptr<TAppGlobalInfo> FInfo;
    std::unique_ptr<TDataModule_Data> FData;
};

void TestQueryCode::init()
{
    const QString stage = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
    // FDir lives across all tests, and QFile::copy does not overwrite an existing file, so the
    // previous test's files are removed first.
    QDir(FDir.path()).removeRecursively();
    QDir().mkpath(FDir.path() + u"/Data"_s);
    QVERIFY(QFile::copy(stage + u"/App"_s, FDir.path() + u"/App"_s));
    for (const QString& f : {u"ItemsDB"_s, u"ItemCateDB"_s, u"MeasureUnit"_s, u"MemoDB"_s, u"WordsDb"_s})
        QVERIFY(QFile::copy(stage + u"/Data/"_s + f, FDir.path() + u"/Data/"_s + f));
    FPrompter = std::make_unique<TqxScriptedPrompter>();
    FInfo = std::make_unique<TAppGlobalInfo>();
    FInfo->WriteBackOnFree = false;
    QVERIFY(FInfo->Initialize(FDir.path(), {}));
    FData = std::make_unique<TDataModule_Data>();
    FData->DataModuleCreate(*FInfo);
    // The item count also anchors the row totals in watchTellsAfterThePost and the last test.
    QCOMPARE(FData->CDS_SYSItems.RecordCount(), 292);
}

void TestQueryCode::cleanup()
{
    // The data module was created from FInfo, so it is freed first.
    FData.reset();
    FInfo.reset();
    QVERIFY2(FPrompter->Records.empty(), qPrintable(FPrompter->MessageTexts().join(u'\n')));
    FPrompter.reset();
}

TqxDataSet& TestQueryCode::Table(const QString& name)
{
    // Only these three names are checked; any other name, including 备注, falls through to the
    // remarks table.
    if (name == u"项目名称"_s)
        return FData->CDS_SYSItems;
    if (name == u"类别名称"_s)
        return FData->CDS_SYSItemCate;
    if (name == u"单位"_s)
        return FData->CDS_MeasureUnit;
    return FData->CDS_Memos;
}

// A new row, or the row of that name edited, is given a code.
void TestQueryCode::takenBy_data()
{
    QTest::addColumn<QString>("nameField"); // names the table too
    // An edited row keeps its own code, so the expected owner is empty whenever the code is its
    // own.
    QTest::addColumn<QString>("edited");    // empty: a new row
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("owner");

    const QString item = u"项目名称"_s;
    // Codes compare without regard to case (SMFHDB finds smfhdb), but only whole codes count:
    // smfhdbx is taken by no one, and neither is an empty code.
    QTest::newRow("item, new, another's code in capitals") << item << QString() << u"SMFHDB"_s << u"实木复合地板"_s;
    QTest::newRow("item, new, a longer code") << item << QString() << u"smfhdbx"_s << QString();
    QTest::newRow("item, new, no code") << item << QString() << QString() << QString();
    QTest::newRow("item, edited to another's code") << item << u"实木复合地板铺设"_s << u"smfhdb"_s
                                                    << u"实木复合地板"_s;
    QTest::newRow("item, edited, its own code") << item << u"实木复合地板"_s << u"smfhdb"_s << QString();

    const QString category = u"类别名称"_s;
    QTest::newRow("category, new, a place's code") << category << QString() << u"ws"_s << u"卧室"_s;
    QTest::newRow("category, edited, its own code in capitals") << category << u"卧室"_s << u"WS"_s << QString();

    // 桶, 台, 樘 and 套 all ship with "t".
    const QString unit = u"单位"_s;
    QTest::newRow("unit, new, a code four units share") << unit << QString() << u"t"_s << u"桶"_s;
    // 台 keeps its shared t without a report. Editing 个 to T is reported, and the owner named is 桶.
    QTest::newRow("unit, edited, keeps the code it shares") << unit << u"台"_s << u"t"_s << QString();
    QTest::newRow("unit, edited to a shared code") << unit << u"个"_s << u"T"_s << u"桶"_s;

    const QString remark = u"备注"_s;
    QTest::newRow("remark, new") << remark << QString() << u"Rgf"_s << u"人工费"_s;
    QTest::newRow("remark, edited to another's code") << remark << u"不含人工"_s << u"rgf"_s << u"人工费"_s;
}

void TestQueryCode::takenBy()
{
    QFETCH(QString, nameField);
    QFETCH(QString, edited);
    QFETCH(QString, code);
    QFETCH(QString, owner);
    TqxDataSet& table = Table(nameField);
    if (edited.isEmpty()) {
        table.Append();
        // Gives the new row a name, so only the code is being tested.
        table.FieldByName(nameField)->SetAsString(u"新的一行"_s);
    } else {
        QVERIFY(table.Locate(nameField, edited));
        table.Edit();
    }
    table.FieldByName(u"查询码"_s)->SetAsString(code);
    QCOMPARE(QueryCodeTakenBy(table, nameField), owner);
    // Leaves the insert or edit unposted.
    table.Cancel();
}

void TestQueryCode::watchTellsAfterThePost()
{
    TqxDataSet& items = FData->CDS_SYSItems;
    // A name can be left empty to provoke the table's own refusal of the post.
    const auto append = [&](const QString& name, const QString& code) {
        items.Append();
        if (!name.isEmpty())
            items.FieldByName(u"项目名称"_s)->SetAsString(name);
        items.FieldByName(u"查询码"_s)->SetAsString(code);
        items.Post();
    };
    QStringList told;
    {
        // The watch lives only inside this block, and its callback gathers every message.
        TkvQueryCodeWatch watch(items, u"项目名称"_s, [&](const QString& message) { told << message; });
        append(u"实木地板"_s, u"smfhdb"_s);
        // The message names the code and the row already holding it.
        QCOMPARE(told, QStringList{u"查询码“smfhdb”已被“实木复合地板”使用。"_s});
        // Saved all the same.
        QCOMPARE(items.RecordCount(), 293);
        QCOMPARE(items.FieldByName(u"项目名称"_s)->AsString(), u"实木地板"_s);
        QCOMPARE(items.FieldByName(u"查询码"_s)->AsString(), u"smfhdb"_s);

        // The table's own rule comes first: an item without a name is refused, and no code is told.
        told.clear();
        // The refused post throws EKavelinErr, and the row count stays at 293.
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, append(QString(), u"tlm"_s));
        QCOMPARE(items.RecordCount(), 293);
        // tlmyg2 is held by no other item, so nothing is reported.
        append(u"推拉门二"_s, u"tlmyg2"_s);
        QVERIFY(told.isEmpty());
    }
    // The watch gone, the table has its own handlers back.
    append(u"推拉门三"_s, u"tlm"_s);
    QVERIFY(told.isEmpty());
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, append(QString(), u"x"_s));
    // 295 is 292 plus 实木地板, 推拉门二 and 推拉门三; neither refused row counts.
    QCOMPARE(items.RecordCount(), 295);
}

void TestQueryCode::shippedItemsHaveCodesOfTheirOwn()
{
    TqxDataSet walk;
    // Walks a cloned cursor over the item table.
    walk.CloneCursor(FData->CDS_SYSItems);
    QHash<QString, QString> seen;
    QStringList shared;
    for (walk.First(); !walk.Eof(); walk.Next()) {
        const QString code = walk.FieldByName(u"查询码"_s)->AsString();
        const QString name = walk.FieldByName(u"项目名称"_s)->AsString();
        QVERIFY2(!code.isEmpty(), qPrintable(name));
        // Codes are lowered before comparing, so codes differing only in case count as shared,
        // just as QueryCodeTakenBy treats them.
        const QString key = code.toLower();
        if (seen.contains(key))
            shared << code + u": "_s + seen.value(key) + u", "_s + name;
        else
            seen.insert(key, name);
    }
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
    // 292 distinct codes for the 292 items found in init means each item has its own.
    QCOMPARE(seen.size(), 292);
}

QTEST_GUILESS_MAIN(TestQueryCode)
#include "tst_querycode.moc"
