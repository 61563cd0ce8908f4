// Order, search and filtering of the table store: indexes in GBK byte order,
// locate with its options, filter expressions and the filter-record event.

#include "TableTestSupport.h"
#include "qxErrors.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace KvTable;

// A change made to a table (first) or through a second cursor over it.
using TLocateEdit = std::function<void(TqxDataSet& table, TqxDataSet& other)>;
Q_DECLARE_METATYPE(TLocateEdit)

class TestTableQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void indexOrder_data();
    void indexOrder();
    void indexFollowsEdits();
    void locate_data();
    void locate();
    void locateBoolean();
    void locateWhatGbkCannotHold();
    void locateLargeTable_data();
    void locateLargeTable();
    void locateFollowsEdits_data();
    void locateFollowsEdits();
    void filter_data();
    void filter();
    void malformedFilter_data();
    void malformedFilter();
    void filterFollowsEdits();
    void filterOverIndexFollowsChanges_data();
    void filterOverIndexFollowsChanges();
    void filterRecordEvent();
    void filterRowEvent();
};

namespace {

// Stored order r1..r9. 阿 (B0 A2) sorts before 木 (C4 BE) in GBK although it
// comes after it in Unicode; 丄 and 乤 differ only in a trail byte that looks
// like A and a.
void fillKinds(TqxDataSet& t)
{
    Create(t, {{u"项目名称"_s, TqxFieldKind::String, 10, false},
               {u"类别"_s, TqxFieldKind::String, 20, false},
               {u"数量"_s, TqxFieldKind::Integer, 0, false},
               {u"单价"_s, TqxFieldKind::Money, 0, false}});
    const QVariant null;
    Fill(t, {{u"r1"_s, u"木工"_s, 3, 1.5},
             {u"r2"_s, null, null, 2},
             {u"r3"_s, u"b"_s, 1, null},
             {u"r4"_s, u"B"_s, 3, 0.5},
             {u"r5"_s, u"木工"_s, -2, 1.5},
             {u"r6"_s, u"砖"_s, 1, -1},
             {u"r7"_s, u"Ab"_s, null, 2},
             {u"r8"_s, u"阿"_s, 0, 3},
             {u"r9"_s, u"丄"_s, 5, 4}});
}

QStringList ids(const QString& list)
{
    return list.split(u' ', Qt::SkipEmptyParts);
}

// Places and categories in the shape the base-data windows filter them.
void fillCategories(TqxDataSet& t)
{
    Create(t, {{u"名称"_s, TqxFieldKind::String, 10, false},
               {u"父类别"_s, TqxFieldKind::String, 50, false},
               {u"类别"_s, TqxFieldKind::String, 50, false},
               {u"项目名称"_s, TqxFieldKind::String, 50, false},
               {u"行类型"_s, TqxFieldKind::Integer, 0, false},
               {u"单价"_s, TqxFieldKind::Money, 0, false},
               {u"系统"_s, TqxFieldKind::Boolean, 0, false}});
    const QVariant null;
    Fill(t, {{u"f1"_s, u"施工地点"_s, u"厨房"_s, u"ab砖"_s, 1, 10, false},
             {u"f2"_s, u"项目类别"_s, u"项目名称"_s, u"AB门"_s, 0, 2.5, true},
             {u"f3"_s, u"施工地点"_s, u""_s, u""_s, 1, null, null},
             {u"f4"_s, u"<顶级分类>"_s, u"O'Neil"_s, u"abc"_s, 9, -3, false},
             {u"f5"_s, u"项目类别"_s, null, u"x"_s, null, 0, null}});
}

} // namespace

void TestTableQuery::indexOrder_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("stored order") << QString() << ids(u"r1 r2 r3 r4 r5 r6 r7 r8 r9"_s);
    // Empty first, Latin before Chinese, upper case before lower, GBK order, equal keys as stored.
    QTest::newRow("text") << u"类别"_s << ids(u"r2 r7 r4 r3 r9 r8 r1 r5 r6"_s);
    QTest::newRow("two fields") << u"类别;数量"_s << ids(u"r2 r7 r4 r3 r9 r8 r5 r1 r6"_s);
    QTest::newRow("integers, null first") << u" 数量 ;"_s << ids(u"r2 r7 r5 r8 r3 r6 r1 r4 r9"_s);
    QTest::newRow("money, then name") << u"单价;项目名称"_s << ids(u"r3 r6 r4 r1 r5 r2 r7 r8 r9"_s);
}

void TestTableQuery::indexOrder()
{
    QFETCH(QString, index);
    QFETCH(QStringList, order);
    TqxDataSet t;
    fillKinds(t);
    t.SetIndexFieldNames(index);
    QCOMPARE(Column(t, u"项目名称"_s), order);
    t.First();
    QCOMPARE(Current(t), order.first());

    TqxDataSet u; // an index set before opening applies on open
    u.SetIndexFieldNames(index);
    u.CloneCursor(t, true);
    QCOMPARE(Column(u, u"项目名称"_s), order);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.SetIndexFieldNames(u"类别;名称"_s));
    QCOMPARE(t.IndexFieldNames(), index);
}

void TestTableQuery::indexFollowsEdits()
{
    TqxDataSet t;
    fillKinds(t);
    t.SetIndexFieldNames(u"数量"_s);
    t.Insert();
    t.FieldByName(u"项目名称"_s)->SetAsString(u"n"_s);
    t.FieldByName(u"数量"_s)->SetAsInteger(2);
    t.Post();
    QCOMPARE(Column(t, u"项目名称"_s), ids(u"r2 r7 r5 r8 r3 r6 n r1 r4 r9"_s));
    QCOMPARE(t.RecNo(), 7);
    t.Edit();
    t.FieldByName(u"数量"_s)->SetAsInteger(-5);
    t.Post();
    QCOMPARE(t.RecNo(), 3); // after the nulls, and the cursor follows the row

    // A clone keeping t's index takes t's order as edited, and then follows edits on its own.
    TqxDataSet c;
    c.CloneCursor(t, true);
    QCOMPARE(Column(c, u"项目名称"_s), Column(t, u"项目名称"_s));
    QCOMPARE(c.RecNo(), 3);
    c.Last();
    c.Edit();
    c.FieldByName(u"数量"_s)->SetAsInteger(-9);
    c.Post();
    QCOMPARE(Column(c, u"项目名称"_s), Column(t, u"项目名称"_s));
    QCOMPARE(Current(t), u"n"_s);
}

void TestTableQuery::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found");
    const int ci = loCaseInsensitive;
    const int partial = loPartialKey;
    QTest::newRow("exact") << u"类别"_s << QVariant(u"木工"_s) << 0 << u"r1"_s;
    QTest::newRow("case matters") << u"类别"_s << QVariant(u"ab"_s) << 0 << QString();
    QTest::newRow("case-insensitive") << u"类别"_s << QVariant(u"aB"_s) << ci << u"r7"_s;
    QTest::newRow("no prefix without partial key") << u"类别"_s << QVariant(u"木"_s) << 0 << QString();
    QTest::newRow("prefix") << u"类别"_s << QVariant(u"木"_s) << partial << u"r1"_s;
    QTest::newRow("prefix, case matters") << u"类别"_s << QVariant(u"a"_s) << partial << QString();
    QTest::newRow("prefix, any case") << u"类别"_s << QVariant(u"a"_s) << (partial | ci) << u"r7"_s;
    QTest::newRow("trail bytes are not letters") << u"类别"_s << QVariant(u"乤"_s) << ci << QString();
    QTest::newRow("two fields") << u"类别;数量"_s << QVariant(QVariantList{u"木工"_s, -2}) << 0 << u"r5"_s;
    QTest::newRow("two fields, one wrong") << u"类别;数量"_s << QVariant(QVariantList{u"木工"_s, 1}) << 0 << QString();
    QTest::newRow("number") << u"数量"_s << QVariant(1) << 0 << u"r3"_s;
    QTest::newRow("number as text") << u"单价"_s << QVariant(u" 1.5"_s) << 0 << u"r1"_s;
    QTest::newRow("not a number") << u"数量"_s << QVariant(u"abc"_s) << 0 << QString();
    QTest::newRow("number by prefix") << u"单价"_s << QVariant(u"0."_s) << partial << u"r4"_s;
    QTest::newRow("null text is empty") << u"类别"_s << QVariant() << 0 << u"r2"_s;
    QTest::newRow("null number") << u"数量"_s << QVariant() << 0 << u"r2"_s;
}

void TestTableQuery::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    TqxDataSet t;
    fillKinds(t);
    t.Last();
    QCOMPARE(t.Locate(fields, values, TqxLocateOptions(options)), !found.isEmpty());
    QCOMPARE(Current(t), found.isEmpty() ? u"r9"_s : found); // not found: the cursor stays
}

// Text GBK has no code for is in no row: it does not find the rows whose
// "?" it would be written as.
void TestTableQuery::locateWhatGbkCannotHold()
{
    TqxDataSet t;
    Create(t, {{u"名称"_s, TqxFieldKind::String, 10, false}});
    Fill(t, {{u"?"_s}, {u"木?"_s}});
    for (const TqxLocateOptions options : {TqxLocateOptions(), TqxLocateOptions(loPartialKey | loCaseInsensitive)}) {
        QVERIFY(!t.Locate(u"名称"_s, u"\U0001F600"_s, options));
        QVERIFY(!t.Locate(u"名称"_s, u"木안"_s, options));
        QVERIFY(t.Locate(u"名称"_s, u"木?"_s, options));
    }
}

// Tables past a thousand rows are searched through an index of the text;
// the answers must be those of reading the rows in order. Codes are two or
// three letters of mixed case, so that a prefix is shared by many rows;
// names start alike too.
namespace {

QString codeOf(int i)
{
    QString code;
    for (int n = i; code.size() < 2 || n > 0; n /= 26)
        code.append(QChar((i % 3 ? u'a' : u'A') + n % 26));
    return code;
}

void fillLarge(TqxDataSet& t, int rows)
{
    Create(t, {{u"查询码"_s, TqxFieldKind::String, 10, false},
               {u"项目名称"_s, TqxFieldKind::String, 40, false},
               {u"类别"_s, TqxFieldKind::String, 20, false},
               {u"数量"_s, TqxFieldKind::Integer, 0, false}});
    const QString kinds[] = {u"木工"_s, u"油漆"_s, u"水电"_s};
    for (int i = 0; i < rows; ++i)
        t.AppendRecord({i % 17 == 0 ? QVariant() : QVariant(codeOf(i)), u"铝合金窗%1号"_s.arg(i * 7 % rows),
                        kinds[i % 3], i % 5});
}

QString upperLatin(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return text;
}

// The row a plain walk over the texts of a field, in the cursor's order, finds; or -1.
int walkFind(const QStringList& column, const QString& key, TqxLocateOptions options)
{
    const bool folded = options & loCaseInsensitive;
    const QString wanted = folded ? upperLatin(key) : key;
    for (int i = 0; i < column.size(); ++i) {
        const QString text = folded ? upperLatin(column[i]) : column[i];
        // A null text is the empty one, which every text starts with.
        if (options & loPartialKey ? QStringView(text).left(wanted.size()) == wanted : text == wanted)
            return i;
    }
    return -1;
}

// Every probe with every option set, against the walk.
void checkLocates(TqxDataSet& t, const QStringList& probes)
{
    for (const QString& field : {u"查询码"_s, u"项目名称"_s}) {
        const QStringList column = Column(t, field);
        for (const QString& key : probes) {
            for (const int o : {0, int(loCaseInsensitive), int(loPartialKey), int(loCaseInsensitive | loPartialKey)}) {
                const TqxLocateOptions options(o);
                const int expected = walkFind(column, key, options);
                const QByteArray what = (field + u' ' + key + u' ' + QString::number(o)).toUtf8();
                t.First();
                const bool found = t.Locate(field, key, options);
                QVERIFY2(found == (expected >= 0), what.constData());
                QVERIFY2(t.RecNo() == (found ? expected + 1 : 1), what.constData());
            }
        }
    }
}

const QStringList kProbes = {u"b"_s,    u"B"_s,     u"ab"_s,   u"cDe"_s,       u"zz"_s,     u"qqqq"_s, u""_s,
                             u"铝"_s,   u"铝合金窗1"_s, u"铝合金窗12号"_s, u"窗"_s, u"新"_s,  u"NEW"_s};

} // namespace

void TestTableQuery::locateLargeTable_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("view");
    for (const int rows : {900, 3000}) {
        for (const QString& view : {u"stored"_s, u"filtered"_s, u"indexed"_s, u"indexed and filtered"_s})
            QTest::addRow("%d rows, %s", rows, qPrintable(view)) << rows << view;
    }
}

void TestTableQuery::locateLargeTable()
{
    QFETCH(int, rows);
    QFETCH(QString, view);
    TqxDataSet table;
    fillLarge(table, rows);
    TqxDataSet t;
    t.CloneCursor(table);
    if (view.startsWith(u"indexed"_s))
        t.SetIndexFieldNames(u"类别;项目名称"_s);
    if (view.endsWith(u"filtered"_s)) {
        t.OnFilterRecord = [](TqxDataSet* ds, bool& accept) { accept = ds->FieldByName(u"数量"_s)->AsInteger() != 2; };
        t.SetFiltered(true);
    }
    checkLocates(t, kProbes);
    // Two fields: the text narrows, the number decides.
    for (const int n : {0, 3}) {
        QVERIFY(t.Locate(u"项目名称;数量"_s, QVariantList{u"铝合金窗21号"_s, n}, {}) ==
                (walkFind(Column(t, u"项目名称"_s), u"铝合金窗21号"_s, {}) >= 0 &&
                 t.Lookup(u"项目名称"_s, u"铝合金窗21号"_s, u"数量"_s).toInt() == n));
    }
}

void TestTableQuery::locateFollowsEdits_data()
{
    using TEdit = TLocateEdit;
    QTest::addColumn<TEdit>("edit");
    const auto setRow = [](TqxDataSet& t, int recNo, const QString& code, const QString& name) {
        t.SetRecNo(recNo);
        t.Edit();
        t.FieldByName(u"查询码"_s)->SetAsString(code);
        t.FieldByName(u"项目名称"_s)->SetAsString(name);
        t.Post();
    };
    QTest::newRow("post") << TEdit([=](TqxDataSet& t, TqxDataSet&) {
        setRow(t, 2000, u"new"_s, u"新窗"_s);
        setRow(t, 5, u"BA"_s, u"铝合金窗1"_s);
    });
    QTest::newRow("post through another cursor")
        << TEdit([=](TqxDataSet&, TqxDataSet& other) { setRow(other, 1500, u"NEWER"_s, u"新门"_s); });
    QTest::newRow("insert and append") << TEdit([](TqxDataSet& t, TqxDataSet&) {
        t.SetRecNo(10);
        t.InsertRecord({u"neW"_s, u"新的"_s, u"木工"_s, 1});
        t.AppendRecord({u"b"_s, u"铝"_s, u"木工"_s, 1});
    });
    QTest::newRow("delete") << TEdit([](TqxDataSet& t, TqxDataSet&) {
        for (const int recNo : {1, 2, 28, 2999}) {
            t.SetRecNo(recNo);
            t.Delete();
        }
    });
    QTest::newRow("delete, then a row in its place") << TEdit([](TqxDataSet& t, TqxDataSet&) {
        t.AppendRecord({u"qqqq"_s, u"新"_s});
        t.Last();
        t.Delete();
        t.AppendRecord({u"new"_s, u"窗"_s});
    });
    QTest::newRow("cancel updates") << TEdit([=](TqxDataSet& t, TqxDataSet&) {
        t.MergeChangeLog();
        setRow(t, 3, u"new"_s, u"新"_s);
        t.AppendRecord({u"qqqq"_s});
        t.CancelUpdates();
    });
    QTest::newRow("bulk import") << TEdit([](TqxDataSet& t, TqxDataSet&) {
        for (int i = 0; i < 1500; ++i)
            t.AppendRecord({u"NEW%1"_s.arg(i), u"新%1"_s.arg(i)});
    });
    QTest::newRow("reload") << TEdit([](TqxDataSet& t, TqxDataSet&) {
        TqxDataSet other;
        fillLarge(other, 1200);
        other.AppendRecord({u"new"_s, u"新"_s});
        t.LoadFromBytes(other.SaveToBytes());
    });
    QTest::newRow("emptied and filled") << TEdit([](TqxDataSet& t, TqxDataSet&) {
        t.EmptyDataSet();
        for (int i = 0; i < 1100; ++i)
            t.AppendRecord({codeOf(i * 3), u"新%1"_s.arg(i)});
    });
}

void TestTableQuery::locateFollowsEdits()
{
    QFETCH(TLocateEdit, edit);
    TqxDataSet t;
    fillLarge(t, 3000);
    TqxDataSet other;
    other.CloneCursor(t);
    checkLocates(t, kProbes); // the index is built here
    edit(t, other);
    checkLocates(t, kProbes);
    checkLocates(other, kProbes);
}

void TestTableQuery::locateBoolean()
{
    TqxDataSet t;
    Create(t, ItemDefs());
    const QVariant null;
    Fill(t, {{u"a"_s, null, 1, 1, null}, {u"b"_s, null, 2, 2, true}, {u"c"_s, null, 3, 3, false}});
    // Every option set finds a boolean by its value, whatever the letter case of its text.
    for (const TqxLocateOptions options : {TqxLocateOptions(), TqxLocateOptions(loPartialKey),
                                           TqxLocateOptions(loPartialKey | loCaseInsensitive)}) {
        QVERIFY(t.Locate(u"系统"_s, true, options));
        QCOMPARE(Current(t), u"b"_s);
        QVERIFY(t.Locate(u"系统"_s, false, options));
        QCOMPARE(Current(t), u"c"_s); // a null boolean is not false
        QVERIFY(t.Locate(u"系统"_s, u"是"_s, options));
        QCOMPARE(Current(t), u"b"_s);
    }
}

void TestTableQuery::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("places") << u"父类别='施工地点'"_s << 0 << ids(u"f1 f3"_s);
    QTest::newRow("words of a kind or of all") << u"类别='项目名称' Or 类别=''"_s << 0 << ids(u"f2 f3 f5"_s);
    QTest::newRow("named items") << u"项目名称<>'' And 行类型=1"_s << 0 << ids(u"f1"_s);
    QTest::newRow("prefix") << u"项目名称='ab*'"_s << 0 << ids(u"f1 f4"_s);
    QTest::newRow("prefix, any case") << u"项目名称='ab*'"_s << int(foCaseInsensitive) << ids(u"f1 f2 f4"_s);
    QTest::newRow("no partial compare") << u"项目名称='ab*'"_s << int(foNoPartialCompare) << QStringList();
    QTest::newRow("not the prefix") << u"项目名称<>'ab*'"_s << 0 << ids(u"f2 f3 f5"_s);
    QTest::newRow("doubled quote") << u"类别='O''Neil'"_s << 0 << ids(u"f4"_s);
    QTest::newRow("range, keywords in any case") << u"行类型>0 and 行类型<9"_s << 0 << ids(u"f1 f3"_s);
    QTest::newRow("money") << u"单价>=2.5"_s << 0 << ids(u"f1 f2"_s);
    QTest::newRow("negative") << u"单价<-1"_s << 0 << ids(u"f4"_s);
    QTest::newRow("empty number") << u"单价=''"_s << 0 << ids(u"f3"_s);
    QTest::newRow("number given") << u"单价<>''"_s << 0 << ids(u"f1 f2 f4 f5"_s);
    QTest::newRow("null matches no comparison") << u"行类型<>1"_s << 0 << ids(u"f2 f4"_s);
    QTest::newRow("not, boolean") << u"not (父类别='施工地点') and 系统=True"_s << 0 << ids(u"f2"_s);
    QTest::newRow("false") << u"系统=False"_s << 0 << ids(u"f1 f4"_s);
    QTest::newRow("parentheses") << u"(行类型=0 Or 行类型=9) And 单价<5"_s << 0 << ids(u"f2 f4"_s);
    QTest::newRow("bracketed field, value first") << u"'项目类别'=[父类别]"_s << 0 << ids(u"f2 f5"_s);
    QTest::newRow("is null") << u"项目名称 is null Or 行类型 IS NULL"_s << 0 << ids(u"f3 f5"_s);
    QTest::newRow("text order") << u"类别>='项目'"_s << 0 << ids(u"f2"_s);
    QTest::newRow("blank") << u"  "_s << 0 << ids(u"f1 f2 f3 f4 f5"_s);
    // Over an index on the tested field the rows are read as a stretch of it.
    QTest::newRow("empty text, first in an index") << u"类别=''"_s << 0 << ids(u"f3 f5"_s);
    QTest::newRow("before every value") << u"父类别='<'"_s << 0 << QStringList();
    QTest::newRow("after every value") << u"父类别='龥'"_s << 0 << QStringList();
    QTest::newRow("prefix of every value") << u"父类别='*'"_s << 0 << ids(u"f1 f2 f3 f4 f5"_s);
    QTest::newRow("Chinese prefix") << u"父类别='项目*'"_s << 0 << ids(u"f2 f5"_s);
    QTest::newRow("and another field") << u"父类别='施工地点' And 类别<>''"_s << 0 << ids(u"f1"_s);
    QTest::newRow("two stretches") << u"项目名称='ab*' And 父类别='施工地点'"_s << 0 << ids(u"f1"_s);
    QTest::newRow("or leaves the index") << u"父类别='施工地点' Or 项目名称='x'"_s << 0 << ids(u"f1 f3 f5"_s);
    QTest::newRow("any case is no stretch") << u"项目名称='ab门'"_s << int(foCaseInsensitive) << ids(u"f2"_s);
}

// The rows of a filter are the same, each in the cursor's order, whatever
// index the cursor has and whether a filter-record handler also has its say.
void TestTableQuery::filter()
{
    QFETCH(QString, filter);
    QFETCH(int, options);
    QFETCH(QStringList, rows);
    const QStringList indexes = {QString(), u"父类别"_s, u"类别;名称"_s, u"项目名称"_s, u"父类别;单价"_s, u"单价"_s};
    for (const QString& index : indexes) {
        for (const bool handler : {false, true}) {
            TqxDataSet t;
            fillCategories(t);
            t.SetIndexFieldNames(index);
            const QStringList order = Column(t, u"名称"_s);
            QStringList expected;
            for (const QString& r : order)
                if (rows.contains(r))
                    expected.append(r);
            if (handler)
                t.OnFilterRecord = [](TqxDataSet*, bool& accept) { accept = true; };
            t.SetFilter(filter);
            t.SetFilterOptions(TqxFilterOptions(options));
            t.SetFiltered(true);
            const QString where = index + (handler ? u" with a handler"_s : QString());
            QVERIFY2(Column(t, u"名称"_s) == expected, qPrintable(where));
            QCOMPARE(t.RecordCount(), rows.size());
        }
    }
}

void TestTableQuery::malformedFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");
    QTest::newRow("open quote") << u"类别='厨房"_s << u"第 4 个字符起的字符串没有结束的单引号"_s;
    QTest::newRow("no operator") << u"类别厨房"_s << u"第 5 个字符处缺少比较运算符"_s;
    QTest::newRow("unknown field") << u"名称x='a'"_s << u"第 1 个字符处的字段“名称x”不存在"_s;
    QTest::newRow("dangling Or") << u"类别='a' Or"_s << u"第 10 个字符处缺少比较条件"_s;
    QTest::newRow("missing Or") << u"类别='a' 类别='b'"_s << u"第 8 个字符处有多余的内容“类别='b'”"_s;
    QTest::newRow("open parenthesis") << u"(类别='a'"_s << u"第 8 个字符处缺少右括号"_s;
    QTest::newRow("text for a number") << u"行类型='abc'"_s << u"第 5 个字符处的“abc”不是字段“行类型”能比较的值"_s;
    QTest::newRow("no value") << u"行类型="_s << u"第 5 个字符处缺少比较的值"_s;
}

void TestTableQuery::malformedFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, message);
    TqxDataSet t;
    fillCategories(t);
    t.SetFilter(u"行类型=1"_s);
    t.SetFiltered(true);
    try {
        t.SetFilter(filter);
        QFAIL("accepted");
    } catch (const EKavelinErr& e) {
        QVERIFY2(e.Message.startsWith(u"过滤条件“"_s + filter + u"”有错误："_s + message), qPrintable(e.Message));
    }
    // The filter in force stays, rather than an empty table.
    QCOMPARE(t.Filter(), u"行类型=1"_s);
    QCOMPARE(Column(t, u"名称"_s), ids(u"f1 f3"_s));

    t.SetFiltered(false);
    t.SetFilter(filter); // not applied while filtering is off...
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.SetFiltered(true)); // ...but refused when switched on
    QVERIFY(!t.Filtered());
    QCOMPARE(t.RecordCount(), 5);
}

void TestTableQuery::filterFollowsEdits()
{
    TqxDataSet t;
    fillCategories(t);
    t.SetIndexFieldNames(u"单价"_s);
    t.SetFilter(u"父类别='施工地点'"_s);
    t.SetFiltered(true);
    TqxDataSet editor;
    editor.CloneCursor(t);
    editor.Locate(u"名称"_s, u"f2"_s);
    editor.Edit();
    editor.FieldByName(u"父类别"_s)->SetAsString(u"施工地点"_s);
    editor.Post();
    QCOMPARE(Column(t, u"名称"_s), ids(u"f3 f2 f1"_s));
    editor.First();
    editor.Edit();
    editor.FieldByName(u"父类别"_s)->SetAsString(u"项目类别"_s);
    editor.Post();
    QCOMPARE(Column(t, u"名称"_s), ids(u"f3 f2"_s));
    editor.AppendRecord({u"f6"_s, u"施工地点"_s, QVariant(), QVariant(), QVariant(), 1});
    QCOMPARE(Column(t, u"名称"_s), ids(u"f3 f6 f2"_s));
}

namespace {

enum class Change { EditInto, EditOut, EditWithin, Insert, Delete, Reload, ReloadOtherFields, CancelUpdates, Empty };

// Rows of three kinds, interleaved in stored order.
void fillKindsABC(TqxDataSet& t)
{
    Create(t, {{u"名称"_s, TqxFieldKind::String, 10, false},
               {u"类别"_s, TqxFieldKind::String, 10, false},
               {u"数量"_s, TqxFieldKind::Integer, 0, false}});
    for (int i = 0; i < 12; ++i)
        t.AppendRecord({QString(u"n"_s + QString::number(20 - i)),
                        QString(QChar(u'A' + i % 3) + (i % 4 == 0 ? u"x"_s : QString())), i % 5});
    t.MergeChangeLog();
}

// What a filtered cursor must show: the rows of its index that pass, found
// row by row on an unfiltered cursor with the same index.
QStringList expectedRows(TqxDataSet& source, const QString& index, const std::function<bool(const QString&, int)>& passes)
{
    TqxDataSet all;
    all.CloneCursor(source);
    all.SetIndexFieldNames(index);
    const QStringList names = Column(all, u"名称"_s);
    const QStringList kinds = Column(all, u"类别"_s);
    const QStringList counts = Column(all, u"数量"_s);
    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (passes(kinds[i], counts[i].toInt()))
            out.append(names[i]);
    return out;
}

} // namespace

void TestTableQuery::filterOverIndexFollowsChanges_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("edited into the filter") << int(Change::EditInto);
    QTest::newRow("edited out of it") << int(Change::EditOut);
    QTest::newRow("moved within it") << int(Change::EditWithin);
    QTest::newRow("inserted") << int(Change::Insert);
    QTest::newRow("deleted") << int(Change::Delete);
    QTest::newRow("reloaded") << int(Change::Reload);
    QTest::newRow("reloaded without the field") << int(Change::ReloadOtherFields);
    QTest::newRow("updates cancelled") << int(Change::CancelUpdates);
    QTest::newRow("emptied") << int(Change::Empty);
}

// A filter re-applied over an index reads only a stretch of it; edits made
// through another cursor, reloads and re-applying must leave every filtered
// cursor showing exactly the rows that pass.
void TestTableQuery::filterOverIndexFollowsChanges()
{
    QFETCH(int, change);
    TqxDataSet t;
    fillKindsABC(t);
    struct Filtered {
        QString index;
        QString filter;
        std::function<bool(const QString&, int)> passes;
        bool handler = false;
        TqxDataSet cursor;
    };
    Filtered cursors[] = {
        {u"类别;名称"_s, u"类别='B'"_s, [](const QString& k, int) { return k == u"B"_s; }},
        {u"类别"_s, u"类别='A*' And 数量>0"_s, [](const QString& k, int n) { return k.startsWith(u'A') && n > 0; }},
        {u"类别;数量"_s, u"类别='Bx'"_s, [](const QString& k, int) { return k == u"Bx"_s; }, true},
    };
    for (Filtered& f : cursors) {
        f.cursor.CloneCursor(t);
        f.cursor.SetIndexFieldNames(f.index);
        if (f.handler)
            f.cursor.OnFilterRecord = [](TqxDataSet* ds, bool& accept) { accept = ds->FieldByName(u"数量"_s)->AsInteger() >= 0; };
        f.cursor.SetFilter(f.filter);
        f.cursor.SetFiltered(true);
        QCOMPARE(Column(f.cursor, u"名称"_s), expectedRows(t, f.index, f.passes));
        QVERIFY(f.cursor.RecordCount() > 0);
    }

    TqxDataSet editor;
    editor.CloneCursor(t);
    const auto setKind = [&](const QString& name, const QString& kind) {
        QVERIFY(editor.Locate(u"名称"_s, name));
        editor.Edit();
        editor.FieldByName(u"类别"_s)->SetAsString(kind);
        editor.Post();
    };
    switch (Change(change)) {
    case Change::EditInto:
        setKind(u"n20"_s, u"B"_s); // was Ax
        setKind(u"n19"_s, u"Bx"_s);
        setKind(u"n18"_s, u"A"_s);
        break;
    case Change::EditOut:
        setKind(u"n19"_s, u"C"_s); // was B
        setKind(u"n16"_s, u"C"_s); // was Bx
        setKind(u"n17"_s, u"B"_s); // was A
        break;
    case Change::EditWithin:
        QVERIFY(editor.Locate(u"名称"_s, u"n13"_s)); // B: to the front of its kind
        editor.Edit();
        editor.FieldByName(u"名称"_s)->SetAsString(u"a0"_s);
        editor.FieldByName(u"数量"_s)->SetAsInteger(9);
        editor.Post();
        break;
    case Change::Insert:
        editor.AppendRecord({u"n0"_s, u"B"_s, 1});
        editor.AppendRecord({u"m0"_s, u"Bx"_s, 1});
        editor.AppendRecord({u"z0"_s, u"A"_s, 3});
        editor.AppendRecord({u"y0"_s, QVariant(), 3});
        break;
    case Change::Delete:
        for (const QString& name : {u"n19"_s, u"n16"_s, u"n14"_s}) {
            QVERIFY(editor.Locate(u"名称"_s, name));
            editor.Delete();
        }
        break;
    case Change::Reload: {
        TqxDataSet other;
        fillKindsABC(other);
        other.AppendRecord({u"k1"_s, u"B"_s, 2});
        other.AppendRecord({u"k2"_s, u"Ax"_s, 2});
        editor.LoadFromBytes(other.SaveToBytes());
        break;
    }
    case Change::ReloadOtherFields: {
        TqxDataSet other;
        Create(other, {{u"名称"_s, TqxFieldKind::String, 10, false}, {u"数量"_s, TqxFieldKind::Integer, 0, false}});
        other.AppendRecord({u"k1"_s, 1});
        editor.LoadFromBytes(other.SaveToBytes());
        // The filters name a field the table no longer has: they are off, every row shows.
        for (Filtered& f : cursors) {
            QVERIFY(!f.cursor.Filtered());
            QCOMPARE(Column(f.cursor, u"名称"_s), QStringList{u"k1"_s});
        }
        return;
    }
    case Change::CancelUpdates:
        setKind(u"n20"_s, u"B"_s);
        setKind(u"n19"_s, u"C"_s);
        editor.AppendRecord({u"n0"_s, u"B"_s, 1});
        editor.CancelUpdates();
        break;
    case Change::Empty:
        editor.EmptyDataSet();
        editor.AppendRecord({u"n0"_s, u"B"_s, 1});
        editor.AppendRecord({u"n1"_s, u"A"_s, 1});
        break;
    }
    for (Filtered& f : cursors) {
        const QStringList expected = expectedRows(t, f.index, f.passes);
        QVERIFY2(Column(f.cursor, u"名称"_s) == expected, qPrintable(f.filter + u": "_s + Column(f.cursor, u"名称"_s).join(u' ')));
        f.cursor.SetFiltered(false);
        f.cursor.SetFiltered(true);
        QVERIFY2(Column(f.cursor, u"名称"_s) == expected, qPrintable(f.filter + u" re-applied"_s));
    }
}

void TestTableQuery::filterRecordEvent()
{
    TqxDataSet t;
    fillCategories(t);
    QString wanted = u"A"_s;
    int calls = 0;
    t.OnFilterRecord = [&](TqxDataSet* ds, bool& accept) {
        QCOMPARE(ds, &t);
        QVERIFY(accept); // arrives true
        ++calls;
        // Fields show the row being filtered, not the current one.
        accept = ds->FieldByName(u"项目名称"_s)->AsString().toUpper().contains(wanted);
    };
    t.SetFilter(u"行类型<9"_s);
    t.SetFiltered(true);
    QCOMPARE(Column(t, u"名称"_s), ids(u"f1 f2"_s)); // both the expression and the event must accept
    QVERIFY(calls > 0);

    wanted = u"门"_s;
    QCOMPARE(Column(t, u"名称"_s), ids(u"f1 f2"_s)); // not re-applied by itself
    t.SetFiltered(false);
    t.SetFiltered(true);
    QCOMPARE(Column(t, u"名称"_s), ids(u"f2"_s));

    t.OnFilterRecord = [](TqxDataSet*, bool&) { throw EKavelinErr(u"坏的过滤"_s); };
    t.SetFiltered(false);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.SetFiltered(true));
    QVERIFY(!t.Filtered());
    QCOMPARE(t.RecordCount(), 5);
}

// The row handler reads the stored row it is handed; the cursor stays put.
// Every handler is asked once per row whenever the rows are filtered afresh,
// and not at all once the filter is off.
void TestTableQuery::filterRowEvent()
{
    TqxDataSet source;
    fillCategories(source);
    TqxDataSet t;
    t.CloneCursor(source);
    const TqxField* item = t.FieldByName(u"项目名称"_s);
    int calls = 0;
    t.OnFilterRow = [&](const TqxDataSet& ds, const TqxRowView& row) {
        [&] { QCOMPARE(&ds, &t); }();
        ++calls;
        return item->StringOf(row).toUpper().contains(u'A') && !item->GbkOf(row).isEmpty();
    };
    t.Last();
    t.SetFilter(u"行类型<9"_s);
    t.SetFiltered(true);
    QCOMPARE(Column(t, u"名称"_s), ids(u"f1 f2"_s)); // the expression and the handler both accept
    QCOMPARE(calls, 3);                               // the rows the expression took

    t.OnFilterRecord = [](TqxDataSet* ds, bool& accept) { accept = ds->FieldByName(u"名称"_s)->AsString() != u"f1"_s; };
    t.SetFiltered(false);
    t.SetFiltered(true);
    QCOMPARE(Column(t, u"名称"_s), ids(u"f2"_s));

    // The shared rows reloaded: filtered again once, not once for the old
    // index and again for the filter.
    t.SetFilter(QString());
    QTemporaryDir dir;
    source.SaveToFile(dir.filePath(u"t"_s));
    calls = 0;
    source.LoadFromFile(dir.filePath(u"t"_s));
    QCOMPARE(calls, 5);
    QCOMPARE(Column(t, u"名称"_s), ids(u"f2 f4"_s));

    // Taking another's rows afresh leaves the filter off, and asks nobody.
    calls = 0;
    t.CloneCursor(source);
    QCOMPARE(calls, 0);
    QCOMPARE(t.RecordCount(), 5);

    t.OnFilterRow = [](const TqxDataSet&, const TqxRowView&) -> bool { throw EKavelinErr(u"坏的过滤"_s); };
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.SetFiltered(true));
    QVERIFY(!t.Filtered());
    QCOMPARE(t.RecordCount(), 5);
}

QTEST_GUILESS_MAIN(TestTableQuery)
#include "tst_tablequery.moc"
