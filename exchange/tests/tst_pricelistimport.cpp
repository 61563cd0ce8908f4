// Price lists into the item library: headers matched to fields, the rows
// read from workbooks (shared and inline strings, numbers, dates) and from
// CSV in either encoding, and each row updating its item or adding one.

#include "GbkText.h"
#include "kvPriceListImport.h"
#include "kvXlsxReader.h"
#include "qxDataSet.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

// Checks the price-list path: header guessing and manual column mapping, reading rows from xlsx
// and CSV files, and planning or applying updates to an item dataset. FDir keeps the files the
// tests write and removes them along with the test object.
class TestPriceListImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guessColumns_data();
    void guessColumns();
    void mapColumn();
    void workbookCells_data();
    void workbookCells();
    void csvEncodings_data();
    void csvEncodings();
    void updatesAndAdditions();

private:
    QTemporaryDir FDir;
};

namespace {

// The fields offered for mapping: nine names, three more than the dataset fillItems builds.
const QStringList kFields{u"项目编码"_s, u"施工地点"_s, u"项目类别"_s, u"项目名称"_s, u"单位"_s,
                          u"单价"_s,     u"数量"_s,     u"备注"_s,     u"查询码"_s};

// Builds three items. Two share the name 防滑地砖 and differ only in unit, so a row can match one of
// them only by name and unit together. Only the first item has a code, and the code field holds 20
// bytes, the limit named by a skip reason later.
void fillItems(TqxDataSet& items)
{
    items.SetFieldDefs({{u"项目编码"_s, TqxFieldKind::String, 20},
                        {u"项目类别"_s, TqxFieldKind::String, 100},
                        {u"项目名称"_s, TqxFieldKind::String, 200},
                        {u"单位"_s, TqxFieldKind::String, 20},
                        {u"单价"_s, TqxFieldKind::Money},
                        {u"备注"_s, TqxFieldKind::String, 200}});
    items.CreateDataSet();
    items.AppendRecord({u"A01"_s, u"材料"_s, u"抛光地砖"_s, u"平方米"_s, 110.0, QVariant()});
    items.AppendRecord({QVariant(), u"材料"_s, u"防滑地砖"_s, u"平方米"_s, 75.0, QVariant()});
    items.AppendRecord({QVariant(), u"材料"_s, u"防滑地砖"_s, u"块"_s, 6.5, QVariant()});
}

// Renders each record as its field texts joined by '|'. Empty fields leave adjacent bars, and a
// money value of 120 shows as "120".
QStringList itemsText(TqxDataSet& items)
{
    QStringList out;
    for (items.First(); !items.Eof(); items.Next()) {
        QStringList row;
        for (int i = 0; i < items.FieldCount(); ++i)
            row << items.Fields(i)->AsString();
        out << row.join(u'|');
    }
    return out;
}

} // namespace

void TestPriceListImport::guessColumns_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("mapping"); // column:field, in column order

    QTest::newRow("field names") << QStringList{u"项目名称"_s, u"单位"_s, u"单价"_s}
                                 << u"0:项目名称 1:单位 2:单价"_s;
    // Supplier synonyms: 编号 becomes the code, 规格 the remark, 计量单位 the unit and 价格 the price.
    QTest::newRow("supplier words") << QStringList{u"编号"_s, u"名称"_s, u"规格"_s, u"计量单位"_s, u"价格"_s}
                                    << u"0:项目编码 1:项目名称 2:备注 3:单位 4:单价"_s;
    // Blanks and a bracketed unit suffix are ignored. The second price column stays unmapped
    // because the price field is already taken by the first.
    QTest::newRow("units and blanks") << QStringList{u" 品 名 "_s, u"单价（元）"_s, u"价格(元/㎡)"_s}
                                      << u"0:项目名称 1:单价"_s;
    // An exact field name beats the synonym in an earlier column.
    QTest::newRow("exact name wins") << QStringList{u"名称"_s, u"项目名称"_s} << u"1:项目名称"_s;
    QTest::newRow("unknown columns") << QStringList{u"品牌"_s, u"产地"_s} << QString();
}

void TestPriceListImport::guessColumns()
{
    QFETCH(QStringList, headers);
    QFETCH(QString, mapping);
    const TkvColumnMap map = GuessColumns(headers, kFields);
    QStringList got;
    // The expected text depends on the map iterating its keys in column order.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        got << QString::number(it.key()) + u':' + it.value();
    QCOMPARE(got.join(u' '), mapping);
}

void TestPriceListImport::mapColumn()
{
    // 报价 is guessed as the price; 特价 is not guessed at all.
    const QStringList headers{u"名称"_s, u"报价"_s, u"特价"_s};
    TkvColumnMap map = GuessColumns(headers, kFields);
    QCOMPARE(map.value(1), u"单价"_s);
    MapColumn(map, u"特价=单价"_s, headers, kFields); // a field takes one column
    QCOMPARE(map.value(2), u"单价"_s);
    QVERIFY(!map.contains(1));
    // A letter names the column: A is column 0.
    MapColumn(map, u"A=备注"_s, headers, kFields); // by letter
    QCOMPARE(map.value(0), u"备注"_s);
    MapColumn(map, u"A="_s, headers, kFields); // none
    QVERIFY(!map.contains(0));
    // 品牌 is not a header, 价格 is not a field and the last text has no '=', so each of the three
    // calls throws.
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, MapColumn(map, u"品牌=单价"_s, headers, kFields));
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, MapColumn(map, u"名称=价格"_s, headers, kFields));
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, MapColumn(map, u"名称"_s, headers, kFields));
}

void TestPriceListImport::workbookCells_data()
{
    QTest::addColumn<bool>("inlineStrings");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestPriceListImport::workbookCells()
{
    QFETCH(bool, inlineStrings);
    const QString file = FDir.filePath(u"cells%1.xlsx"_s.arg(inlineStrings));
    {
        lxw_workbook_options options{};
        // In constant-memory mode libxlsxwriter writes strings inline instead of to the shared
        // string table, so the two rows cover both ways of storing text.
        options.constant_memory = inlineStrings;
        lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
        // A first sheet that is not the price list: reading by name must skip it, and reading with
        // no name must take it.
        lxw_worksheet* first = workbook_add_worksheet(book, "说明");
        worksheet_write_string(first, 0, 0, "这一页不是价格", nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(book, "价格");
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        worksheet_write_string(ws, 0, 0, "某某建材报价单", nullptr); // a title above the headers
        worksheet_write_string(ws, 1, 0, "名称", nullptr);
        worksheet_write_string(ws, 1, 1, "单价", nullptr);
        // Column C has no header, so Headers gets an empty entry there.
        worksheet_write_string(ws, 1, 3, "日期", nullptr);
        worksheet_write_string(ws, 2, 0, "抛光地砖", nullptr);
        worksheet_write_number(ws, 2, 1, 1230.5, nullptr);
        // A date serial number with a date format; the reader is expected to give it as
        // 2026-12-01.
        worksheet_write_number(ws, 2, 3, 46357, date);
        worksheet_write_number(ws, 2, 2, 1234567890123456, nullptr); // a long code as a number
        worksheet_write_string(ws, 4, 0, "防滑地砖", nullptr);
        // A formula cell with a cached result; the reader is expected to return the cached 123.05.
        worksheet_write_formula_num(ws, 4, 1, "=B3/10", nullptr, 123.05);
        // Closing the workbook writes the file, which the reader opens next.
        workbook_close(book);
    }
    const TkvXlsxReader book(file);
    QCOMPARE(book.SheetNames(), (QStringList{u"说明"_s, u"价格"_s}));
    const TkvPriceList list = ReadPriceList(file, u"价格"_s);
    QCOMPARE(list.Headers, (QStringList{u"名称"_s, u"单价"_s, QString(), u"日期"_s}));
    // The second row stops at its last filled cell; it is not padded to the header count.
    QCOMPARE(list.Rows, (QList<QStringList>{{u"抛光地砖"_s, u"1230.5"_s, u"1234567890123456"_s, u"2026-12-01"_s},
                                           {u"防滑地砖"_s, u"123.05"_s}}));
    QCOMPARE(list.Lines, (QList<int>{3, 5}));
    QCOMPARE(ReadPriceList(file).Headers, QStringList{u"这一页不是价格"_s}); // the first sheet
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, ReadPriceList(file, u"没有"_s));
}

void TestPriceListImport::csvEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A quoted field holding a comma, a quoted price with a thousands separator, and CRLF line
    // ends.
    const QString text = u"名称,单价\r\n\"抛光地砖, 800\",\"1,230.50\"\r\n"_s;
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    QTest::newRow("utf-8") << text.toUtf8();
    QTest::newRow("gbk") << Gbk::Encode(text);
}

void TestPriceListImport::csvEncodings()
{
    QFETCH(QByteArray, bytes);
    const QString file = FDir.filePath(u"prices.csv"_s);
    // Every data row rewrites the same file before reading it.
    FileSystem::WriteFileAtomic(file, bytes);
    const TkvPriceList list = ReadPriceList(file);
    QCOMPARE(list.Headers, (QStringList{u"名称"_s, u"单价"_s}));
    QCOMPARE(list.Rows, (QList<QStringList>{{u"抛光地砖, 800"_s, u"1,230.50"_s}}));
}

void TestPriceListImport::updatesAndAdditions()
{
    TkvPriceList list;
    // Guessed as code, name, unit, price and remark (规格).
    list.Headers = QStringList{u"编码"_s, u"名称"_s, u"单位"_s, u"价格"_s, u"规格"_s};
    list.Rows = {
        {u"A01"_s, u"抛光地砖（新款）"_s, u"平方米"_s, u"¥120"_s, QString()}, // by code: renamed, repriced
        {u"C09"_s, u"防滑地砖"_s, u"块"_s, u"6.50"_s, QString()},          // no such code: by name and unit, takes the code
        {QString(), u"防滑地砖"_s, u"平方米"_s, u"80"_s, u"300x300"_s},      // by name and unit: repriced
        {QString(), u"新品瓷砖"_s, u"块"_s, u"45"_s, u"600x600"_s},          // added
        {QString(), u"新品瓷砖"_s, u"块"_s, u"46"_s, QString()},             // twice in the list: updates it
        {QString(), QString(), u"个"_s, u"3"_s, QString()},
        {QString(), u"坏价格"_s, u"个"_s, u"面议"_s, QString()},
        {u"B02"_s, u"编码新品"_s, QString(), QString(), QString()},            // added, no price
        {u"C-2026-000000000000001"_s, u"长编码"_s, u"个"_s, u"1"_s, QString()}, // a code the field cannot hold
    };
    // The sheet line of each row; skip reasons report these. The row without a name is the sixth,
    // so its line is 7.
    list.Lines = {2, 3, 4, 5, 6, 7, 8, 9, 10};
    TqxDataSet items;
    fillItems(items);
    // The import is built on the guessed mapping.
    const TkvPriceListImport import(list, GuessColumns(list.Headers, kFields));

    const TkvImportPlan plan = import.Plan(items);
    // Two additions (新品瓷砖 and B02). Four updates: the A01 item, the unit-块 item, which gains code
    // C09, the unit-平方米 item, and the planned 新品瓷砖 item again. Three skips.
    QCOMPARE(plan.Summary(), u"新增 2 条，更新 4 条，未变 0 条，跳过 3 条"_s);
    QCOMPARE(items.RecordCount(), 3); // a plan writes nothing
    QCOMPARE(plan.Skipped.size(), 3);
    QCOMPARE(plan.Skipped[0].Line, 7);
    QCOMPARE(plan.Skipped[0].Reason, u"没有项目名称"_s);
    QCOMPARE(plan.Skipped[1].Reason, u"单价“面议”不是数字"_s);
    QCOMPARE(plan.Skipped[2].Reason, u"项目编码“C-2026-000000000000001”超过 20 字节"_s);

    const TkvImportPlan done = import.Apply(items);
    QCOMPARE(done.Summary(), plan.Summary());
    // Existing records keep their order and additions follow. 300x300 went to the remark. 新品瓷砖
    // took 46 from its second row but kept 600x600 from its first, so an empty cell does not clear
    // a value. B02 keeps an empty price.
    QCOMPARE(itemsText(items), (QStringList{u"A01|材料|抛光地砖（新款）|平方米|120|"_s,
                                            u"|材料|防滑地砖|平方米|80|300x300"_s,
                                            u"C09|材料|防滑地砖|块|6.5|"_s,
                                            u"||新品瓷砖|块|46|600x600"_s,
                                            u"B02||编码新品|||"_s}));
    // Again: only the item the list itself contradicts (45, then 46) changes, twice.
    QCOMPARE(import.Plan(items).Summary(), u"新增 0 条，更新 2 条，未变 4 条，跳过 3 条"_s);

    // With the name column unmapped, Plan throws instead of skipping every row.
    TkvColumnMap noName = GuessColumns(list.Headers, kFields);
    MapColumn(noName, u"名称="_s, list.Headers, kFields);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, TkvPriceListImport(list, noName).Plan(items));
}

QTEST_GUILESS_MAIN(TestPriceListImport)
#include "tst_pricelistimport.moc"
