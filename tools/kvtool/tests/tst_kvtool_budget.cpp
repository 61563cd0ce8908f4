// kvtool budget on a small project made here: the regrouped rows, the direct
// cost and the computed fees, exactly as a script reads them. The staged
// sample's budget is compared whole by a golden file.

#include "GbkText.h"
#include "KavelinFiles.h"
#include "KvTestSupport.h"
#include "KvtoolRun.h"
#include "kvQfbDataSet.h"
#include "kvYssDataSet.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using KvTest::kvtool;
using KvTest::Run;

// Builds small projects in a temporary folder and checks what kvtool budget prints: the regrouped
// rows, the direct cost, the computed fees, and the refusals.
class TestKvtoolBudget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void placeViewFromFile();
    void otherView();
    void failures_data();
    void failures();
    void moneyForm();
    void protectedProject_data();
    void protectedProject();
    void groupOrderOfTheFile_data();
    void groupOrderOfTheFile();

private:
    // Writes a project with the same three items, one fee row per formula, and optionally a view
    // and a group order; returns its path.
    QString project(const QString& name, const QString& view, const QStringList& formulas,
                    const QString& groupOrder = QString());
    QTemporaryDir FDir;
};

namespace {

// Appends one item row with the given place, category, name, price and quantity; the unit is
// always 平方米.
void addItem(TkvYssDataSet& ds, const QString& place, const QString& kind, const QString& name, double price,
             double quantity)
{
    ds.Append();
    ds.FieldByName(YssField::RowType)->SetAsInteger(rtItem);
    ds.FieldByName(YssField::Place)->SetAsString(place);
    ds.FieldByName(YssField::Kind)->SetAsString(kind);
    ds.FieldByName(YssField::Name)->SetAsString(name);
    ds.FieldByName(YssField::Unit)->SetAsString(u"平方米"_s);
    ds.FieldByName(YssField::Price)->SetAsFloat(price);
    ds.FieldByName(YssField::Quantity)->SetAsFloat(quantity);
    ds.Post();
}

// The tab-separated headers that budget prints before the budget rows and before the fee rows.
const QString kBudgetHeader = u"序号\t行类型\t项目名称\t组号\t项目类别\t施工地点\t单位\t单价\t数量\t金额\t备注\t市场价\t差价\t项目编码"_s;
const QString kFeeHeader = u"序号\t取费名称\t计算公式\t金额\t说明"_s;

} // namespace

void TestKvtoolBudget::initTestCase() { QVERIFY(FDir.isValid()); }

// The three items cost 25×40=1000, 60×12.5=750 and 60×30=1800, which gives a direct cost of 3550.
QString TestKvtoolBudget::project(const QString& name, const QString& view, const QStringList& formulas,
                                  const QString& groupOrder)
{
    TkvYssDataSet budget;
    addItem(budget, u"客厅"_s, u"油漆工程"_s, u"墙面乳胶漆"_s, 25, 40);
    addItem(budget, u"餐厅"_s, u"地板工程"_s, u"地砖铺贴"_s, 60, 12.5);
    addItem(budget, u"客厅"_s, u"地板工程"_s, u"地砖铺贴"_s, 60, 30);
    TkvQfbDataSet fees;
    for (const QString& f : formulas) {
        fees.AppendRow();
        fees.Edit();
        fees.FieldByName(u"计算公式"_s)->SetAsString(f);
        fees.Post();
    }
    TKVFile file;
    file.SaveSection(u"预算书"_s, budget.SaveToBytes());
    file.SaveSection(u"取费表"_s, fees.SaveToBytes());
    if (!view.isEmpty())
        file.WriteValue(u"视图"_s, view);
    // The group order is stored as a section in GBK.
    if (!groupOrder.isEmpty())
        file.SaveSection(u"分组顺序"_s, Gbk::Encode(groupOrder));
    const QString path = FDir.filePath(name);
    file.SaveToFile(path);
    return path;
}

void TestKvtoolBudget::placeViewFromFile()
{
    const Run r = kvtool({u"budget"_s, project(u"p.KVP"_s, u"施工地点"_s,
                                                {u"[工程直接费]"_s, u"[1]*0.17"_s, u"[1]+[2]+[4]"_s, u"[1]*0.019"_s})});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // Grouped by place, 餐厅 comes first with 750, and 客厅 follows with 1800+1000=2800, even though
    // 客厅 was appended first. Row type 0 is a group header, 1 an item and 9 a subtotal whose
    // quantity column holds the item count. In the fees, row 3 refers to row 4, which comes later:
    // 3550+603.5+67.45=4220.95.
    const QString expected = kBudgetHeader + u"\n"
        "0\t0\t餐厅\t1\t\t\t\t\t\t\t\t\t\t\n"
        "1\t1\t地砖铺贴\t1\t地板工程\t餐厅\t平方米\t60\t12.5\t750\t\t\t\t\n"
        "2\t9\t\t1\t\t\t\t\t1\t750\t\t\t\t\n"
        "0\t0\t客厅\t2\t\t\t\t\t\t\t\t\t\t\n"
        "1\t1\t地砖铺贴\t2\t地板工程\t客厅\t平方米\t60\t30\t1800\t\t\t\t\n"
        "2\t1\t墙面乳胶漆\t2\t油漆工程\t客厅\t平方米\t25\t40\t1000\t\t\t\t\n"
        "3\t9\t\t2\t\t\t\t\t2\t2800\t\t\t\t\n"
        "工程直接费\t3550\n"_s
        + kFeeHeader + u"\n"
        "1\t\t[工程直接费]\t3550\t\n"
        "2\t\t[1]*0.17\t603.5\t\n"
        "3\t\t[1]+[2]+[4]\t4220.95\t\n"
        "4\t\t[1]*0.019\t67.45\t\n"_s;
    QCOMPARE(r.out, expected);
}

// With no view in the file, the first group header is the category 地板工程, and --view 施工地点 switches
// it back to 餐厅.
void TestKvtoolBudget::otherView()
{
    // Without a view in the file the budget shows categories, as the program does.
    const QString path = project(u"q.KVP"_s, QString(), {});
    const Run byKind = kvtool({u"budget"_s, path});
    QCOMPARE(byKind.code, 0);
    const QStringList lines = byKind.out.split(u'\n');
    QCOMPARE(lines[1], u"0\t0\t地板工程\t1\t\t\t\t\t\t\t\t\t\t"_s);
    // The output ends with a line feed, and with no formulas the fee header is the last line.
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines[lines.size() - 2], kFeeHeader);
    const Run byPlace = kvtool({u"budget"_s, path, u"--view"_s, u"施工地点"_s});
    QCOMPARE(byPlace.out.split(u'\n')[1], u"0\t0\t餐厅\t1\t\t\t\t\t\t\t\t\t\t"_s);
}

void TestKvtoolBudget::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // "[1]*" cannot be parsed, so the message names row 2 of the fee table.
    const QString bad = project(u"bad.KVP"_s, u"施工地点"_s, {u"[工程直接费]"_s, u"[1]*"_s});
    QTest::newRow("formula") << QStringList{bad} << 1 << u"取费表第 2 行"_s;
    // Rows 1 and 2 refer to each other; row 2 referring to itself, and a reference to row 3 of a
    // one-row table, get their own messages.
    QTest::newRow("circle") << QStringList{project(u"circle.KVP"_s, u"施工地点"_s, {u"[2]"_s, u"[1]"_s})} << 1
                            << u"取费表第 1、2 行的计算公式互相引用"_s;
    QTest::newRow("itself") << QStringList{project(u"self.KVP"_s, u"施工地点"_s, {u"1"_s, u"[2]+1"_s})} << 1
                            << u"取费表第 2 行的计算公式“[2]+1”引用了它自己"_s;
    QTest::newRow("missing row") << QStringList{project(u"missing.KVP"_s, u"施工地点"_s, {u"[3]"_s})} << 1
                                 << u"引用了不存在的第 3 行"_s;
    QTest::newRow("missing file") << QStringList{FDir.filePath(u"none.KVP"_s)} << 1 << u"无法打开文件"_s;
    // A view that is neither 施工地点 nor 项目类别 is a usage error, exit 2, on the same file.
    QTest::newRow("unknown view") << QStringList{bad, u"--view"_s, u"房间"_s} << 2 << u"用法"_s;
    // A backup has no budget: no zero budget printed as if it were one.
    TKVFile backup;
    backup.SaveSection(u"系统项目库"_s, QByteArray("table"));
    const QString backupName = FDir.filePath(u"base.KVB"_s);
    backup.SaveToFile(backupName);
    QTest::newRow("backup") << QStringList{backupName} << 1 << u"无法读取不存在的数据区[预算书]！"_s;
    // A damaged section is named by the file and the section, not as a stream.
    TKVFile damaged;
    damaged.SaveSection(u"预算书"_s, QByteArray("no table packet at all"));
    const QString damagedName = FDir.filePath(u"damaged.KVP"_s);
    damaged.SaveToFile(damagedName);
    // Section data that is not a table names both the file and the section in brackets.
    QTest::newRow("damaged budget") << QStringList{damagedName} << 1 << u"文件“"_s + damagedName + u" [预算书]”不是表数据文件"_s;
}

void TestKvtoolBudget::failures()
{
    QFETCH(QStringList, args);
    args.prepend(u"budget"_s);
    const Run r = kvtool(args);
    // Every failure leaves standard output empty, so a script never reads a partial budget.
    QTEST(r.code, "code");
    QCOMPARE(r.out, QString());
    QFETCH(QString, message);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestKvtoolBudget::moneyForm()
{
    // Money prints with at most 4 decimals, never the binary noise of a sum.
    TkvYssDataSet budget;
    addItem(budget, u"客厅"_s, u"油漆工程"_s, u"踢脚线"_s, 0.1, 1);
    addItem(budget, u"客厅"_s, u"油漆工程"_s, u"门套"_s, 0.2, 1);
    TKVFile file;
    file.SaveSection(u"预算书"_s, budget.SaveToBytes());
    const QString path = FDir.filePath(u"money.KVP"_s);
    file.SaveToFile(path);
    const Run r = kvtool({u"budget"_s, path});
    QCOMPARE(r.code, 0);
    // 0.1+0.2 in binary floating point is 0.30000000000000004; the direct cost must print as 0.3.
    QVERIFY2(r.out.split(u'\n').contains(u"工程直接费\t0.3"_s), qPrintable(r.out));
}

void TestKvtoolBudget::protectedProject_data()
{
    QTest::addColumn<QStringList>("password");
    QTest::addColumn<int>("code");
    QTest::newRow("no --password") << QStringList() << 1;
    QTest::newRow("wrong --password") << QStringList{u"--password"_s, u"888"_s} << 1;
    // An empty --password does not equal 8888, so it fails just like a missing one.
    QTest::newRow("an empty --password") << QStringList{u"--password"_s, QString()} << 1;
    QTest::newRow("its --password") << QStringList{u"--password"_s, u"8888"_s} << 0;
}

// A protected project shows its rows only for its password, as report does.
void TestKvtoolBudget::protectedProject()
{
    QFETCH(QStringList, password);
    QFETCH(int, code);
    // The project is written first and then reloaded only to add the password 8888.
    const QString path = project(u"protected.KVP"_s, u"施工地点"_s, {u"[工程直接费]"_s});
    TKVFile file;
    QVERIFY(file.LoadFromFile(path));
    file.SetPassWord(u"8888"_s);
    QVERIFY(file.SaveToFile(path));
    const Run r = kvtool(QStringList{u"budget"_s, path} + password);
    QCOMPARE(r.code, code);
    if (code != 0) {
        QCOMPARE(r.out, QString());
        // The whole of standard error is this one message and its line feed.
        QCOMPARE(r.err, u"工程 "_s + path + u" 有密码保护，密码不对。\n"_s);
    } else {
        QCOMPARE(r.err, QString());
        QVERIFY(r.out.contains(u"墙面乳胶漆"_s));
    }
}

void TestKvtoolBudget::groupOrderOfTheFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("headers"); // the group header rows, in printed order
    // The saved order lists 客厅, 餐厅 and 阳台 for places, and 油漆工程 for categories; 阳台 has no items.
    const QString order = u"施工地点=客厅\r\n施工地点=餐厅\r\n施工地点/新建=阳台\r\n项目类别=油漆工程\r\n"_s;
    QTest::newRow("rooms as saved, the kept empty one too")
        << QStringList{order} << QStringList{u"0\t0\t客厅\t1"_s, u"0\t0\t餐厅\t2"_s, u"0\t0\t阳台\t3"_s};
    QTest::newRow("the other view's order, new groups after it")
        << QStringList{order, u"--view"_s, u"项目类别"_s}
        << QStringList{u"0\t0\t油漆工程\t1"_s, u"0\t0\t地板工程\t2"_s};
}

void TestKvtoolBudget::groupOrderOfTheFile()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, headers);
    // The first entry in args is the group order text, taken off before the rest go to kvtool.
    const QString path = project(u"order.KVP"_s, u"施工地点"_s, {u"[工程直接费]"_s}, args.takeFirst());
    const Run r = kvtool(QStringList{u"budget"_s, path} + args);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QStringList printed;
    // Group headers start with row type 0, 0; their first four columns are compared.
    for (const QString& line : r.out.split(u'\n'))
        if (line.startsWith(u"0\t0\t"_s))
            printed << line.section(u'\t', 0, 3);
    QCOMPARE(printed, headers);
    // Group order changes only the layout; the direct cost stays 3550.
    QVERIFY(r.out.contains(u"工程直接费\t3550"_s));
    // A container lister passes over the section like any other.
    const Run list = kvtool({u"kvfile"_s, u"list"_s, path});
    QCOMPARE(list.code, 0);
    // kvfile list shows the group order section like any other section.
    QVERIFY(list.out.contains(u"<SECTION>分组顺序="_s));
}

QTEST_GUILESS_MAIN(TestKvtoolBudget)
#include "tst_kvtool_budget.moc"
