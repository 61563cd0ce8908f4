// Categories as filters over item rows: the chain from the root down. The
// filter made ready for a whole table (TCategoryFilter) compares stored text
// and must answer as the row-by-row rule does, row for row, on the active
// row and on a stored row alike.

#include "kvCategoryFilter.h"
#include "qxDataSet.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCategoryFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chains_data();
    void chains();
    void textEdges_data();
    void textEdges();
    void preparedFilterFollowsReload();

private:
    TqxDataSet FItems;
};

namespace {

// The rows (numbered from 1) that pass, by both forms of the filter; they must agree.
QString passingRows(const QList<const TItemCate*>& chain, TqxDataSet& items)
{
    const TCategoryFilter prepared(chain);
    QString passing;
    int row = 0;
    for (items.First(); !items.Eof(); items.Next()) {
        ++row;
        const bool passes = PassesCategoryFilter(chain, items);
        if (prepared.Passes(items) != passes)
            return u"prepared filter differs at row "_s + QString::number(row);
        if (passes)
            passing += QString::number(row);
    }
    // And as the filter of a cursor, handed the stored rows.
    TqxDataSet filtered;
    filtered.CloneCursor(items);
    filtered.OnFilterRow = [&](const TqxDataSet& ds, const TqxRowView& stored) { return prepared.Passes(ds, stored); };
    filtered.SetFiltered(true);
    QString byRows;
    for (filtered.First(); !filtered.Eof(); filtered.Next())
        byRows += QString::number(items.RowOf(filtered.GetBookmark()) + 1);
    if (byRows != passing)
        return u"row filter passes "_s + byRows;
    return passing;
}

TItemCate category(const QString& field, int mode, const QString& value)
{
    return {u"c"_s, u"p"_s, false, false, value, field, mode};
}

} // namespace

void TestCategoryFilter::initTestCase()
{
    FItems.SetFieldDefs({{u"项目类别"_s, TqxFieldKind::String, 100}, {u"项目名称"_s, TqxFieldKind::String, 200}});
    FItems.CreateDataSet();
    FItems.AppendRecord({u"材料"_s, u"抛光地砖"_s});
    FItems.AppendRecord({u"材料"_s, u"细木工板"_s});
    FItems.AppendRecord({u"电器工程"_s, u"LED筒灯安装"_s});
    FItems.AppendRecord({u"拆除工程"_s, u"拆除旧地砖"_s});
}

void TestCategoryFilter::chains_data()
{
    // The shipped categories involved, as the tree would hold them.
    static const TItemCate root{u"<顶级分类>"_s, QString(), true, false, QString(), QString(), fmAll};
    static const TItemCate kinds{u"项目类别"_s, u"<顶级分类>"_s, false, true, QString(), QString(), fmAll};
    static const TItemCate material{u"材料"_s, u"项目类别"_s, false, false, u"材料"_s, u"项目类别"_s, fmEquals};
    static const TItemCate brick{u"砖"_s, u"材料"_s, false, false, u"砖"_s, u"项目名称"_s, fmContains};
    static const TItemCate other{u"其它"_s, u"<顶级分类>"_s, false, false, QString(), u"项目名称"_s, fmEquals};
    static const TItemCate led{u"led"_s, u"关键词"_s, false, false, u"led"_s, u"项目名称"_s, fmContains};
    static const TItemCate nofield{u"x"_s, u"x"_s, false, false, u"材料"_s, u"施工地点"_s, fmEquals};
    static const TItemCate oddMode{u"y"_s, u"y"_s, false, false, u"材料"_s, u"项目类别"_s, 7};

    QTest::addColumn<QList<const TItemCate*>>("chain");
    QTest::addColumn<QString>("passing"); // item rows that pass, by number
    QTest::newRow("root") << QList<const TItemCate*>{&root} << u"1234"_s;
    QTest::newRow("项目类别, no field") << QList<const TItemCate*>{&root, &kinds} << u"1234"_s;
    QTest::newRow("材料") << QList<const TItemCate*>{&root, &kinds, &material} << u"12"_s;
    QTest::newRow("砖 under 材料") << QList<const TItemCate*>{&root, &kinds, &material, &brick} << u"1"_s;
    QTest::newRow("砖 alone") << QList<const TItemCate*>{&root, &brick} << u"14"_s;
    QTest::newRow("其它 shows nothing") << QList<const TItemCate*>{&root, &other} << QString();
    QTest::newRow("Latin letters in any case") << QList<const TItemCate*>{&root, &led} << u"3"_s;
    QTest::newRow("field the items lack") << QList<const TItemCate*>{&root, &nofield} << u"1234"_s;
    QTest::newRow("unknown mode leaves it") << QList<const TItemCate*>{&root, &brick, &oddMode} << u"14"_s;
}

void TestCategoryFilter::chains()
{
    QFETCH(QList<const TItemCate*>, chain);
    QTEST(passingRows(chain, FItems), "passing");
}

// Stored text is GBK: a trail byte may look like a Latin letter (丄 is 81 41,
// 乤 is 81 61), the bytes of two neighbours may spell a third character (阿木
// is B0 A2 C4 BE, ⒛ is A2 C4), and only Latin letters fold (Α and α are
// Greek). A value GBK cannot hold, and a field that is not text, take the
// way of decoded text.
void TestCategoryFilter::textEdges_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("passing");
    const QString name = u"项目名称"_s;
    QTest::newRow("trail byte is no letter") << name << int(fmContains) << u"a"_s << u"6"_s;
    QTest::newRow("trail bytes differ") << name << int(fmEquals) << u"乤"_s << QString();
    QTest::newRow("same character") << name << int(fmEquals) << u"丄"_s << u"2"_s;
    QTest::newRow("across two characters") << name << int(fmContains) << u"⒛"_s << QString();
    QTest::newRow("whole characters") << name << int(fmContains) << u"阿木"_s << u"1"_s;
    QTest::newRow("Greek keeps its case") << name << int(fmContains) << u"Α"_s << QString();
    QTest::newRow("Latin folds") << name << int(fmContains) << u"Led"_s << u"56"_s;
    QTest::newRow("empty value in every text") << name << int(fmContains) << QString() << u"123456"_s;
    QTest::newRow("empty value equals empty text") << u"项目类别"_s << int(fmEquals) << QString() << u"3"_s;
    QTest::newRow("value GBK cannot hold") << name << int(fmContains) << u"\U0001F600"_s << QString();
    QTest::newRow("number field by its text") << u"单价"_s << int(fmContains) << u".5"_s << u"25"_s;
    QTest::newRow("number field equals") << u"单价"_s << int(fmEquals) << u"3"_s << u"4"_s;
}

void TestCategoryFilter::textEdges()
{
    QFETCH(QString, field);
    QFETCH(int, mode);
    QFETCH(QString, value);
    TqxDataSet items;
    items.SetFieldDefs({{u"项目类别"_s, TqxFieldKind::String, 100},
                        {u"项目名称"_s, TqxFieldKind::String, 200},
                        {u"单价"_s, TqxFieldKind::Money}});
    items.CreateDataSet();
    items.AppendRecord({u"材料"_s, u"阿木"_s, 1});
    items.AppendRecord({u"材料"_s, u"丄"_s, 2.5});
    items.AppendRecord({QVariant(), u"乂"_s, 0});
    items.AppendRecord({u"其他"_s, u"α型"_s, 3});
    items.AppendRecord({u"其他"_s, u"LED灯"_s, 4.5});
    items.AppendRecord({u"其他"_s, u"led灯a"_s, 6});
    const TItemCate cate = category(field, mode, value);
    QTEST(passingRows({&cate}, items), "passing");
}

// A filter made ready once keeps answering right when the table is loaded
// again with its fields in another order, or without the tested field.
void TestCategoryFilter::preparedFilterFollowsReload()
{
    const TItemCate material = category(u"项目类别"_s, fmEquals, u"材料"_s);
    const TCategoryFilter prepared({&material});
    TqxDataSet items;
    items.SetFieldDefs({{u"项目类别"_s, TqxFieldKind::String, 100}, {u"项目名称"_s, TqxFieldKind::String, 200}});
    items.CreateDataSet();
    items.AppendRecord({u"材料"_s, u"砖"_s});
    QVERIFY(prepared.Passes(items));

    TqxDataSet other;
    other.SetFieldDefs({{u"项目名称"_s, TqxFieldKind::String, 200}, {u"项目类别"_s, TqxFieldKind::String, 100}});
    other.CreateDataSet();
    other.AppendRecord({u"材料"_s, u"电器工程"_s});
    items.LoadFromBytes(other.SaveToBytes());
    items.First();
    QVERIFY(!prepared.Passes(items));

    TqxDataSet nameless;
    nameless.SetFieldDefs({{u"项目名称"_s, TqxFieldKind::String, 200}, {u"单位"_s, TqxFieldKind::String, 20}});
    nameless.CreateDataSet();
    nameless.AppendRecord({u"材料"_s, u"个"_s});
    items.LoadFromBytes(nameless.SaveToBytes());
    items.First();
    QVERIFY(prepared.Passes(items)); // the field is gone: it no longer narrows
}

QTEST_GUILESS_MAIN(TestCategoryFilter)
#include "tst_categoryfilter.moc"
