// kvtool export and kvtool table import --xlsx as a script uses them: the
// files written, the plan shown before anything is written, and the usage
// and failures answered with exit codes.

#include "GbkText.h"
#include "KvtoolRun.h"
#include "qxDataSet.h"
#include "qxFileSystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using KvTest::kvtool;
using KvTest::Run;

// Runs kvtool export on the staged sample and kvtool table import --xlsx on a copy of the staged
// ItemsDB, and checks the files written, the dry-run plan and the exit codes.
class TestKvtoolExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exportSample();
    void exportFailures_data();
    void exportFailures();
    void importPrices();

private:
    // The staged sample project; its folder comes from KV_PRISTINE_STAGE_DIR.
    QString FSample;
    QTemporaryDir FDir;
};

void TestKvtoolExchange::initTestCase()
{
    QVERIFY(FDir.isValid());
    FSample = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/工程/预算示例.KVP"_s;
}

void TestKvtoolExchange::exportSample()
{
    const QString xlsx = FDir.filePath(u"样本.xlsx"_s), csv = FDir.filePath(u"样本.csv"_s);
    const Run r = kvtool({u"export"_s, FSample, u"--xlsx"_s, xlsx, u"--csv"_s, csv, u"--view"_s, u"项目类别"_s});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // An xlsx workbook is a ZIP archive, so it starts with the ZIP signature PK\x03\x04.
    QVERIFY(FileSystem::ReadFile(xlsx).startsWith("PK\x03\x04"));
    const QByteArray bytes = FileSystem::ReadFile(csv);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // spreadsheets read Chinese CSV only with the mark
    const QString text = QString::fromUtf8(bytes);
    // The direct cost of the sample appears unformatted, 169424.2, in a CSV line that ends with
    // CRLF.
    QVERIFY(text.contains(u",,工程直接费,,,,169424.2\r\n"_s));
    QVERIFY(text.contains(u"\r\n,,材料\r\n"_s)); // grouped as asked
}

void TestKvtoolExchange::exportFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Export with neither --xlsx nor --csv is a usage error; an unknown view is too.
    QTest::newRow("no output") << QStringList{u"export"_s, u"SAMPLE"_s} << 2 << u"用法"_s;
    QTest::newRow("unknown view") << QStringList{u"export"_s, u"SAMPLE"_s, u"--csv"_s, u"OUT"_s, u"--view"_s, u"房间"_s}
                                  << 2 << u"未知的视图"_s;
    QTest::newRow("missing project") << QStringList{u"export"_s, u"/nonexistent.KVP"_s, u"--csv"_s, u"OUT"_s} << 1
                                     << u"不存在"_s;
    // Writing under /proc fails, and the message names the path that could not be written.
    QTest::newRow("unwritable output") << QStringList{u"export"_s, u"SAMPLE"_s, u"--xlsx"_s, u"/proc/out.xlsx"_s} << 1
                                       << u"/proc/out.xlsx"_s;
}

void TestKvtoolExchange::exportFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The placeholders in the data rows become the sample path and a CSV path in the temporary
    // folder.
    args.replaceInStrings(u"SAMPLE"_s, FSample).replaceInStrings(u"OUT"_s, FDir.filePath(u"x.csv"_s));
    const Run r = kvtool(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestKvtoolExchange::importPrices()
{
    const QString items = FDir.filePath(u"ItemsDB"_s);
    // The import works on a copy, so the staged ItemsDB is left untouched.
    QVERIFY(QFile::copy(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/Data/ItemsDB"_s, items));
    const QString prices = FDir.filePath(u"prices.csv"_s);
    // A GBK price list: 抛光地砖 has a number, and 新品瓷砖 has the text 面议 as its price.
    FileSystem::WriteFileAtomic(prices, Gbk::Encode(u"名称,计价单位,报价\r\n抛光地砖,平方米,120\r\n新品瓷砖,块,面议\r\n"_s));
    const QByteArray before = FileSystem::ReadFile(items);

    // Only 计价单位 is mapped by hand; the plan shows 名称 and 报价 paired with 项目名称 and 单价. One row is
    // updated and the 面议 row is skipped.
    Run r = kvtool({u"table"_s, u"import"_s, items, u"--xlsx"_s, prices, u"--map"_s, u"计价单位=单位"_s, u"--dry-run"_s});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(u"列的对应：名称=项目名称，计价单位=单位，报价=单价"_s), qPrintable(r.out));
    QVERIFY(r.out.contains(u"（未写入）新增 0 条，更新 1 条，未变 0 条，跳过 1 条。"_s));
    QCOMPARE(r.err, u"跳过第 3 行：单价“面议”不是数字。\n"_s);
    // A dry run leaves the table file byte for byte as it was.
    QCOMPARE(FileSystem::ReadFile(items), before);

    // Here the column is named by its letter: B, the second column, is 计价单位.
    r = kvtool({u"table"_s, u"import"_s, items, u"--xlsx"_s, prices, u"--map"_s, u"B=单位"_s});
    QCOMPARE(r.code, 0);
    TqxDataSet t;
    t.LoadFromFile(items);
    QVERIFY(t.Locate(u"项目名称;单位"_s, QVariantList{u"抛光地砖"_s, u"平方米"_s}));
    // The existing 抛光地砖 row in 平方米 now has the price from the list, 120.
    QCOMPARE(t.FieldByName(u"单价"_s)->AsFloat(), 120.0);

    // A mapped column name that is not in the price list ends the import with exit 1.
    r = kvtool({u"table"_s, u"import"_s, items, u"--xlsx"_s, prices, u"--map"_s, u"品牌=单位"_s});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"价格表里没有列“品牌”"_s), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestKvtoolExchange)
#include "tst_kvtool_exchange.moc"
