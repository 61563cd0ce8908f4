// kvtool table dump and import as a script sees them. The packets below were
// written byte by byte from the published description of the format, not by
// our own writer: two published examples, and an item library with a deleted
// row, an unused row, an old copy of an edited row and a change log.

#include "KvtoolRun.h"
#include "KvTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using KvTest::Run;
using KvTest::kvtool;

namespace {


// QByteArray::fromHex skips characters that are not hex digits, so the spaced and the packed
// packets below decode alike. Adjacent literals are joined without a space, which is harmless
// because each literal holds whole byte pairs.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// One double field PLNCODIGO, the table property LCID, no rows.
const QByteArray kEmptyExample = hex("96 19 E0 BD 01 00 00 00 18 00 00 00 01 00 00 00 00 00 03 00 00 00 39 00"
                                     "09 50 4C 4E 43 4F 44 49 47 4F 08 00 04 00 00 00 00 00 01 00 04 4C 43 49"
                                     "44 04 00 01 00 09 08 00 00");

// id (text 10), name (text 255), DateTime; CHANGE_LOG 1 0 4; one inserted row.
const QByteArray kInsertedExample = hex("96 19 E0 BD 01 00 00 00 18 00 00 00 03 00 01 00 00 00 03 00 00 00 7A 00"
                                        "02 69 64 01 00 49 00 10 00 01 00 05 57 49 44 54 48 02 00 02 00 0A 00 04"
                                        "6E 61 6D 65 02 00 49 00 10 00 01 00 05 57 49 44 54 48 02 00 02 00 FF 00"
                                        "08 44 61 74 65 54 69 6D 65 08 00 08 00 10 00 00 00 01 00 0A 43 48 41 4E"
                                        "47 45 5F 4C 4F 47 04 00 82 00 03 00 00 00 01 00 00 00 00 00 00 00 04 00"
                                        "00 00 04 00 05 31 35 37 33 38 10 00 74 65 73 74 30 35 2E 33 2E 63 75 74"
                                        "6C 69 73 74 00 A8 78 3D 9B C8 CC 42");

// 项目编码 (20), 项目名称 (200, required), 单位 (20), 单价 (money), 数量 (double),
// 系统 (boolean), 行类型 (integer); CHANGE_LOG (5 4 8) (6 0 4). Rows:
// 1 A01 kept; 2 A02 deleted; 3 unused; 4 A03 the old copy, 88;
// 5 its new copy: only 单价 = 6297.6 given, the rest marked unchanged;
// 6 A04 inserted, a name with quotes, no unit and no quantity.
const QByteArray kItemLibrary = hex(
    "9619E0BD010000001800000007000600000003000000E20008CFEEC4BFB1E0C2EB010049000000010005574944544802"
    "000200140008CFEEC4BFC3FBB3C6010049000400010005574944544802000200C80004B5A5CEBB010049000000010005"
    "574944544802000200140004B5A5BCDB080004000000010007535542545950450200490006004D6F6E65790004CAFDC1"
    "BF080004000000000004CFB5CDB3020003000000000006D0D0C0E0D0CD040001000000000001000A4348414E47455F4C"
    "4F470400820006000000050000000400000008000000060000000000000004000000000000034130310ACAAFB8E0B0E5"
    "B5F5B6A506C6BDB7BDC3D70000000000605F40000000000000F43F0100010000000250150341303208C9BEB3FDB5C4D0"
    "D0205515010000034130330FC2C1BFDBB0E52C203630307836303002B8F6000000000000564000000000000000400000"
    "00000000082A2A9A9999999999B8400410010341303406CBB522BAC3229A9999999999B93F0000FDFFFFFF");

} // namespace

// Each test slot runs the kvtool program through kvtool() and checks the exit code, stdout and
// stderr that Run carries back. QtTest pairs each slot with the _data slot of the same name and
// runs it once per data row.
class TestKvtoolTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dumpCsv_data();
    void dumpCsv();
    void dumpFields();
    void dumpFailures_data();
    void dumpFailures();
    void importAppendsAndSaves();
    void importRefuses_data();
    void importRefuses();
    void importNumbers_data();
    void importNumbers();
    void importMessages_data();
    void importMessages();
    void stagedTables_data();
    void stagedTables();

private:
    // Each data row calls this again with the same name. Later comparisons with kItemLibrary
    // therefore expect the file to hold just the given bytes, so every import starts from the
    // unchanged packet.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        KvTest::WriteBytes(path, bytes);
        return path;
    }
    // One temporary directory is shared by all slots and removed with the test object. The file
    // names are reused from row to row and from slot to slot.
    QTemporaryDir FDir;
};

// The item library's six stored rows dump as three. The deleted row, the unused row and the old
// copy are left out. The new copy takes its unchanged values from the old copy and its own 单价: so
// A03 keeps 个 and 2, and shows 6297.6 in place of 88. Values with a comma or quotes are quoted,
// with inner quotes doubled, and null values are empty.
void TestKvtoolTable::dumpCsv_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("csv");
    QTest::newRow("no rows") << kEmptyExample << u"PLNCODIGO\n"_s;
    QTest::newRow("inserted row") << kInsertedExample
                                  << u"id,name,DateTime\n15738,test05.3.cutlist,2006-10-06 19:44:27.984\n"_s;
    QTest::newRow("item library") << kItemLibrary
                                  << u"项目编码,项目名称,单位,单价,数量,系统,行类型\n"
                                     u"A01,石膏板吊顶,平方米,125.5,1.25,True,1\n"
                                     u"A03,\"铝扣板, 600x600\",个,6297.6,2,False,0\n"
                                     u"A04,\"说\"\"好\"\"\",,0.1,,False,-3\n"_s;
}

void TestKvtoolTable::dumpCsv()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, csv);
    const Run r = kvtool({u"table"_s, u"dump"_s, Write(u"table"_s, packet), u"--csv"_s});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, csv);
}

void TestKvtoolTable::dumpFields()
{
    const Run r = kvtool({u"table"_s, u"dump"_s, Write(u"ItemsDB"_s, kItemLibrary)});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(u'\n');
    QCOMPARE(lines.mid(0, 9), (QStringList{u"字段（7）："_s, u"  项目编码  字符串(20)"_s, u"  项目名称  字符串(200)  必填"_s,
                                           u"  单位  字符串(20)"_s, u"  单价  货币"_s, u"  数量  浮点数"_s,
                                           u"  系统  布尔"_s, u"  行类型  整数"_s, u"记录（3）："_s}));
    QCOMPARE(lines.at(11), u"  [3] 项目编码=A04，项目名称=说\"好\"，单位=(空)，单价=0.1，数量=(空)，系统=False，行类型=-3"_s);
}

// Usage errors exit with 2 and file errors with 1. "damaged" is the item library less its last 12
// bytes, so reading stops inside row 6's 单价. The message names that row and field.
void TestKvtoolTable::dumpFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("usage") << QStringList{u"dump"_s} << 2 << u"用法"_s;
    QTest::newRow("bad option") << QStringList{u"dump"_s, u"x"_s, u"--json"_s} << 2 << u"用法"_s;
    QTest::newRow("missing") << QStringList{u"dump"_s, u"nosuch"_s} << 1 << u"无法打开文件"_s;
    QTest::newRow("damaged") << QStringList{u"dump"_s, u"damaged"_s} << 1 << u"第 6 行字段“单价”的数据超出了文件末尾"_s;
}

void TestKvtoolTable::dumpFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The placeholders become paths in the temporary directory. "nosuch" is never written, so it
    // stays missing.
    Write(u"damaged"_s, kItemLibrary.first(kItemLibrary.size() - 12));
    for (QString& a : args)
        if (a == u"damaged"_s || a == u"nosuch"_s)
            a = FDir.filePath(a);
    const Run r = kvtool(QStringList{u"table"_s} + args);
    QCOMPARE(r.code, code);
    // A failure writes nothing to stdout, and the message only has to appear somewhere in stderr.
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// The unit column is empty in the first row, so it is stored as null. 是 is read as True, and
// 12.34567 is kept as money with four decimals, 12.3457. The long unit is cut to 超长的单位名称超长的: ten
// characters, 20 bytes at two bytes each in GBK.
void TestKvtoolTable::importAppendsAndSaves()
{
    const QString table = Write(u"ItemsDB"_s, kItemLibrary);
    // Columns in any order, a BOM, CR LF, quoted fields, empty values as null, a unit too wide.
    const QString csv = Write(u"prices.csv"_s, "\xEF\xBB\xBF" "项目名称,单价,系统,单位\r\n"
                                               "\"木地板, 实木\",12.34567,是,\r\n"
                                               "瓷砖,-3,False,超长的单位名称超长的单位名称\r\n");
    Run r = kvtool({u"table"_s, u"import"_s, table, u"--csv"_s, csv});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, u"注意：CSV 文件第 3 行：“单位”超过 20 字节，已截断。\n"_s);
    QVERIFY(r.out.contains(u"追加 2 条记录"_s));
    r = kvtool({u"table"_s, u"dump"_s, table, u"--csv"_s});
    QCOMPARE(r.out.split(u'\n').mid(4), (QStringList{u",\"木地板, 实木\",,12.3457,,True,"_s,
                                                      u",瓷砖,超长的单位名称超长的,-3,,False,"_s, QString()}));
}

// Each refusal exits with 1 and leaves the table byte for byte as written. An underflow such as
// 1e-400 is refused as well as an overflow. The column check names every field of the table.
void TestKvtoolTable::importRefuses_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown column") << QByteArray("项目名称,价格\nx,1\n")
                                    << u"CSV 文件的列“价格”不是表的字段。表的字段有：项目编码、项目名称、单位、单价、数量、系统、行类型。"_s;
    QTest::newRow("not a number") << QByteArray("项目名称,单价\nx,1\ny,十元\n")
                                  << u"CSV 文件第 3 行：“十元”不是字段“单价”的有效货币值！"_s;
    // As 1e400 is refused: no amount or quantity is "not a number" or infinite.
    QTest::newRow("NaN money") << QByteArray("项目名称,单价\nx,NaN\n") << u"“NaN”不是字段“单价”的有效货币值！"_s;
    QTest::newRow("infinite number") << QByteArray("项目名称,数量\nx,-inf\n") << u"“-inf”不是字段“数量”的有效浮点数值！"_s;
    QTest::newRow("out of range") << QByteArray("项目名称,数量\nx,1e400\n") << u"“1e400”不是字段“数量”的有效浮点数值！"_s;
    QTest::newRow("too small") << QByteArray("项目名称,数量\nx,1e-400\n") << u"“1e-400”不是字段“数量”的有效浮点数值！"_s;
    QTest::newRow("hexadecimal") << QByteArray("项目名称,单价\nx,0x10\n") << u"“0x10”不是字段“单价”的有效货币值！"_s;
    QTest::newRow("exponent without digits") << QByteArray("项目名称,单价\nx,1e\n") << u"“1e”不是字段“单价”的有效货币值！"_s;
    QTest::newRow("required") << QByteArray("项目名称,单价\nx,1\n,2\n") << u"CSV 文件第 3 行：字段“项目名称”必须有值"_s;
    QTest::newRow("columns") << QByteArray("项目名称,单价\nx\n") << u"CSV 文件第 2 行：有 1 列，应为 2 列"_s;
    QTest::newRow("open quote") << QByteArray("项目名称\n\"x\n") << u"CSV 文件第 2 行：引号没有结束"_s;
    QTest::newRow("not UTF-8") << QByteArray("\xCF\xEE\xC4\xBF\n") << u"不是 UTF-8 编码"_s;
    QTest::newRow("empty") << QByteArray() << u"是空的"_s;
}

void TestKvtoolTable::importRefuses()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);
    const QString table = Write(u"ItemsDB"_s, kItemLibrary);
    const Run r = kvtool({u"table"_s, u"import"_s, table, u"--csv"_s, Write(u"in.csv"_s, csv)});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(KvTest::ReadBytes(table), kItemLibrary); // nothing written
}

// A double prints up to 15 significant digits, so 5E-5 and 1234567.12345679 appear. Money rounds
// to four decimals, with a half going up: 0.00005 becomes 0.0001, and the long fraction becomes
// 1234567.1235.
void TestKvtoolTable::importNumbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("number"); // as 数量 (a double) keeps it
    QTest::addColumn<QString>("money");  // as 单价 keeps it
    QTest::newRow("decimals") << QByteArray("12.34567") << u"12.34567"_s << u"12.3457"_s;
    QTest::newRow("negative exponent") << QByteArray("-0.5E-1") << u"-0.05"_s << u"-0.05"_s;
    QTest::newRow("exponent") << QByteArray("1e3") << u"1000"_s << u"1000"_s;
    QTest::newRow("leading zeros") << QByteArray("007") << u"7"_s << u"7"_s;
    QTest::newRow("spaces around") << QByteArray(" 8 ") << u"8"_s << u"8"_s;
    QTest::newRow("plus sign") << QByteArray("+5") << u"5"_s << u"5"_s;
    QTest::newRow("no whole part") << QByteArray(".5") << u"0.5"_s << u"0.5"_s;
    QTest::newRow("no fraction") << QByteArray("5.") << u"5"_s << u"5"_s;
    QTest::newRow("half a ten-thousandth") << QByteArray("0.00005") << u"5E-5"_s << u"0.0001"_s;
    QTest::newRow("many digits") << QByteArray("1234567.123456789012345678901234567890") << u"1234567.12345679"_s
                                 << u"1234567.1235"_s;
}

// Numbers of every form a spreadsheet writes are kept as the fields read them.
void TestKvtoolTable::importNumbers()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, number);
    QFETCH(QString, money);
    const QString table = Write(u"ItemsDB"_s, kItemLibrary);
    // The CSV lists 数量 before 单价, unlike the table, so the values have to be matched to fields by
    // column name.
    const QString csv = Write(u"in.csv"_s, "项目名称,数量,单价\nx," + text + "," + text + "\n");
    Run r = kvtool({u"table"_s, u"import"_s, table, u"--csv"_s, csv});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    r = kvtool({u"table"_s, u"dump"_s, table, u"--csv"_s});
    // The fields come in table order, with a blank for each null: 项目编码, 项目名称 x, 单位, 单价 as money,
    // 数量 as a double, 系统, 行类型.
    QCOMPARE(r.out.split(u'\n').at(4), u",x,,"_s + money + u","_s + number + u",,"_s);
}

void TestKvtoolTable::importMessages_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("out");
    const QByteArray tooLong = "超长的单位名称超长的单位名称";
    const QString unit = u"注意：CSV 文件第 2 行：“单位”"_s;
    QTest::newRow("every warning of a value, in order, counted once")
        << QByteArray("项目名称,单位\n门,\"a\"\"") + QByteArray(1, '\0') + "\xF0\x9F\x9A\xAA" + tooLong + "\"\n"
        << 0
        << unit + u"含有空字符，其后的内容不会保存。\n"_s + unit + u"含有 GBK 编码无法表示的字符，已替换为“?”。\n"_s + unit +
               u"超过 20 字节，已截断。\n"_s
        << u"追加 1 条记录。其中 1 个值未能原样保存"_s;
    QTest::newRow("a warning, then the value refused")
        << QByteArray("项目名称,单位,单价\n门," + tooLong + ",十元\n") << 1
        << unit + u"超过 20 字节，已截断。\nCSV 文件第 2 行：“十元”不是字段“单价”的有效货币值！\n"_s << QString();
    QTest::newRow("lines counted across quoted line breaks and blank lines")
        << QByteArray("项目名称,单价\r\n\"门\n套\",1\r\n\r\n窗,x\r\n") << 1
        << u"CSV 文件第 5 行：“x”不是字段“单价”的有效货币值！\n"_s << QString();
    QTest::newRow("a damaged file refused before any row is read")
        << QByteArray("项目名称,单位\n门," + tooLong + "\n\"窗\n") << 1 << u"CSV 文件第 3 行：引号没有结束。\n"_s << QString();
    QTest::newRow("no warning for what fits")
        << QByteArray("项目名称,单位\n\"说\"\"好\"\"的门\",\"" + QByteArray(20, 'a') + "\"\n") << 0 << QString()
        << u"追加 1 条记录。\n"_s;
}

// The warnings and refusals of an import: their texts, their order and when
// they come; a refusal writes nothing.
void TestKvtoolTable::importMessages()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, code);
    QFETCH(QString, err);
    QFETCH(QString, out);
    const QString table = Write(u"ItemsDB"_s, kItemLibrary);
    const Run r = kvtool({u"table"_s, u"import"_s, table, u"--csv"_s, Write(u"in.csv"_s, csv)});
    QCOMPARE(r.err, err);
    QCOMPARE(r.code, code);
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    // Only a refusal must leave the table unchanged; a successful import has rewritten it.
    if (code != 0)
        QCOMPARE(KvTest::ReadBytes(table), kItemLibrary);
}

// Each staged table file is checked against its record count and its CSV header line.
void TestKvtoolTable::stagedTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("ItemsDB") << u"ItemsDB"_s << 292 << u"项目编码,施工地点,项目类别,项目名称,单位,单价,数量,备注,查询码"_s;
    QTest::newRow("ItemCateDB") << u"ItemCateDB"_s << 41 << u"父类别,类别名称,条件字段,系统,查询码,过滤内容,过滤模式"_s;
    QTest::newRow("MeasureUnit") << u"MeasureUnit"_s << 18 << u"单位,查询码"_s;
    QTest::newRow("MemoDB") << u"MemoDB"_s << 2 << u"项目类别,备注,查询码"_s;
    QTest::newRow("WordsDb") << u"WordsDb"_s << 6 << u"类别,单词"_s;
}

void TestKvtoolTable::stagedTables()
{
    QFETCH(QString, file);
    // The path comes from KV_PRISTINE_STAGE_DIR. If that variable is unset, it becomes /Data/
    // followed by the file name.
    const Run r = kvtool({u"table"_s, u"dump"_s, qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/Data/"_s + file, u"--csv"_s});
    QCOMPARE(r.code, 0);
    // SkipEmptyParts drops the empty element after the final newline, so the size less the header
    // line equals the record count.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QTEST(lines.first(), "firstLine");
    QTEST(int(lines.size()) - 1, "rows");
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc output is included here
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestKvtoolTable)
#include "tst_kvtool_table.moc"
