// kvtool report on the shipped sample: the PDF read back with pdftotext must
// carry the firm, the pages asked for, the totals to the cent and in capital
// numerals; bad input is refused with a message and a non-zero exit. The
// texts of the pages themselves are the golden files' business.

#include "GbkText.h"
#include "KavelinFiles.h"
#include "KvTestSupport.h"
#include "KvtoolRun.h"
#include "kvQfbDataSet.h"
#include "kvYssDataSet.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using KvTest::kvtool;
using KvTest::Run;

class TestKvtoolReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sampleBudgetByPlace();
    void pages_data();
    void pages();
    void failures_data();
    void failures();
    void protectedProject();
    void feesAsTheBudgetStands_data();
    void feesAsTheBudgetStands();

private:
    QString pdfText(const QStringList& extraArgs, int* pages = nullptr);
    QString app() const { return FDir.filePath(u"stage"_s); }
    QString sample() const { return app() + u"/工程/预算示例.KVP"_s; }
    QTemporaryDir FDir;
};

namespace {

// pdftotext breaks widely spaced titles into lines and drops the blanks
// between Chinese characters and digits; texts are compared without blanks.
QString squeezed(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace() || c == u'\u3000'; });
    return text;
}

} // namespace

void TestKvtoolReport::initTestCase()
{
    QVERIFY(FDir.isValid());
    KvTest::CopyTree(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR"), app());
    // The firm's own values, as the settings dialog stores them.
    const QString setup = app() + u"/IniFiles/Setup.ini"_s;
    QString text = Gbk::Decode(KvTest::ReadBytes(setup));
    text.replace(u"单位名称=\r\n"_s, u"单位名称=杭州美家装饰工程有限公司\r\n"_s);
    text.replace(u"单位电话=\r\n"_s, u"单位电话=0571-85550000\r\n"_s);
    QVERIFY(KvTest::WriteBytes(setup, Gbk::Encode(text)));
}

QString TestKvtoolReport::pdfText(const QStringList& extraArgs, int* pages)
{
    const QString out = FDir.filePath(u"out.pdf"_s);
    QFile::remove(out);
    const Run r = kvtool(QStringList{u"report"_s, sample(), u"--out"_s, out, u"--app"_s, app()} + extraArgs);
    if (r.code != 0) {
        qWarning("%s", qPrintable(r.err));
        return QString();
    }
    QProcess p;
    p.start(u"pdftotext"_s, {out, u"-"_s});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (pages)
        *pages = int(text.count(u'\f'));
    return squeezed(text);
}

// What only the PDF can tell: its pages carry the firm of the installation
// and the document's texts as extractable text, in the order the customer
// reads them. Every text of the pages, group by group and row by row, is
// compared by the golden file of kvtool report --text.
void TestKvtoolReport::sampleBudgetByPlace()
{
    int pages = 0;
    const QString text = pdfText({}, &pages); // all four reports, the saved view (施工地点)
    QVERIFY(!text.isEmpty());
    QVERIFY(pages >= 4);
    QVERIFY(text.contains(u"杭州美家装饰工程有限公司"_s));
    QVERIFY(text.contains(u"电话：0571-85550000"_s));
    QVERIFY(text.contains(u"工程预算样本"_s));
    QVERIFY(text.contains(u"三室两厅一卫"_s));                  // the information page
    QVERIFY(text.contains(u"老房翻新"_s));                      // its remarks
    QVERIFY(text.contains(u"第1页共"_s));
    QVERIFY(text.contains(u"169,424.20"_s));
    QVERIFY(text.contains(u"合计人民币（大写）：壹拾陆万玖仟肆佰贰拾肆元贰角整"_s));
    QVERIFY(text.contains(u"203,309.04"_s));
    QVERIFY(text.contains(u"人民币（大写）：贰拾万叁仟叁佰零玖元零肆分"_s));
    // The whole document in the order the customer reads it.
    const qsizetype info = text.indexOf(u"三室两厅一卫"_s), budget = text.indexOf(u"一、餐厅"_s),
                    fees = text.indexOf(u"工程取费表"_s);
    QVERIFY(info > 0 && budget > info && fees > budget);
}

void TestKvtoolReport::pages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    QTest::newRow("cover") << QStringList{u"--page"_s, u"封面"_s} << u"预算书"_s << u"工程取费表"_s;
    QTest::newRow("information") << QStringList{u"--page"_s, u"工程信息"_s} << u"编制人"_s << u"装饰工程预算书"_s;
    QTest::newRow("fees") << QStringList{u"--page"_s, u"取费表"_s} << u"工程取费表"_s << u"一、餐厅"_s;
}

void TestKvtoolReport::pages()
{
    QFETCH(QStringList, args);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    const QString text = pdfText(args);
    QVERIFY2(text.contains(present), qPrintable(text.left(400)));
    QVERIFY(!text.contains(absent));
}

void TestKvtoolReport::failures_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString dir = FDir.path();
    QTest::newRow("no output") << u"sample"_s << QStringList{} << 2 << u"用法："_s;
    QTest::newRow("a PDF and the text at once") << u"sample"_s << QStringList{u"--out"_s, dir + u"/a.pdf"_s, u"--text"_s}
                                                << 2 << u"用法："_s;
    QTest::newRow("unknown page") << u"sample"_s << QStringList{u"--out"_s, dir + u"/a.pdf"_s, u"--page"_s, u"报价"_s}
                                  << 2 << u"未知的报表“报价”"_s;
    QTest::newRow("unknown view") << u"sample"_s << QStringList{u"--out"_s, dir + u"/a.pdf"_s, u"--view"_s, u"房间"_s}
                                  << 2 << u"未知的视图“房间”"_s;
    QTest::newRow("missing project") << dir + u"/none.KVP"_s << QStringList{u"--out"_s, dir + u"/a.pdf"_s} << 1
                                     << u"不存在"_s;
    QTest::newRow("empty project") << u"empty"_s << QStringList{u"--out"_s, dir + u"/a.pdf"_s} << 1 << u"是空文件"_s;
    QTest::newRow("damaged project") << u"damaged"_s << QStringList{u"--out"_s, dir + u"/a.pdf"_s} << 1
                                     << u"超出了文件"_s;
    QTest::newRow("unwritable output") << u"sample"_s << QStringList{u"--out"_s, dir + u"/no/such/a.pdf"_s} << 1
                                       << u"不能写入文件"_s;
    QTest::newRow("no installation") << u"sample"_s
                                     << QStringList{u"--out"_s, dir + u"/a.pdf"_s, u"--app"_s, dir + u"/nowhere"_s}
                                     << 1 << u"没有找到系统配置文件"_s;
}

void TestKvtoolReport::failures()
{
    QFETCH(QString, project);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    if (project == u"sample"_s) {
        project = sample();
    } else if (project == u"empty"_s || project == u"damaged"_s) {
        const QString file = FDir.filePath(project + u".KVP"_s);
        QVERIFY(KvTest::WriteBytes(file, project == u"empty"_s ? QByteArray() : QByteArray("\xff\xff\x00\x00junk", 8)));
        project = file;
    }
    if (!args.contains(u"--app"_s))
        args << u"--app"_s << app();
    const Run r = kvtool(QStringList{u"report"_s, project} + args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(FDir.filePath(u"a.pdf"_s)));
}

void TestKvtoolReport::protectedProject()
{
    const QString file = FDir.filePath(u"protected.KVP"_s);
    {
        TKVFile kv;
        QVERIFY(kv.LoadFromFile(sample()));
        kv.SetPassWord(u"8888"_s);
        QVERIFY(kv.SaveToFile(file));
    }
    const QString out = FDir.filePath(u"protected.pdf"_s);
    Run r = kvtool({u"report"_s, file, u"--out"_s, out, u"--app"_s, app()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"有密码保护"_s), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
    r = kvtool({u"report"_s, file, u"--out"_s, out, u"--app"_s, app(), u"--password"_s, u"8888"_s});
    QCOMPARE(r.code, 0);
    QVERIFY(KvTest::ReadBytes(out).startsWith("%PDF"));
}

// The fee report is computed from the budget as it stands, whatever amounts
// the file holds; a fee table that cannot be computed, or a total beyond
// capital numerals, is refused with a message instead of printed.
void TestKvtoolReport::feesAsTheBudgetStands_data()
{
    QTest::addColumn<double>("quantity"); // of every item
    QTest::addColumn<QString>("thirdFormula");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("outcome"); // a text of the PDF, or of the refusal
    QTest::newRow("stale amounts are recomputed") << 2.0 << u"[1]*.03"_s << u"取费表"_s << u"406,618.08"_s;
    QTest::newRow("a formula that fails refuses the fees")
        << 1.0 << u"[1]*(2"_s << u"取费表"_s << u"取费表没有计算完成，不能打印"_s;
    QTest::newRow("and only the fees") << 1.0 << u"[1]*(2"_s << u"预算书"_s << u"169,424.20"_s;
    QTest::newRow("a total beyond capital numerals")
        << 1e13 << u"[1]*.03"_s << u"取费表"_s << u"不能写成人民币大写"_s;
}

void TestKvtoolReport::feesAsTheBudgetStands()
{
    QFETCH(double, quantity);
    QFETCH(QString, thirdFormula);
    QFETCH(QString, page);
    QFETCH(QString, outcome);
    const QString file = FDir.filePath(u"fees.KVP"_s);
    {
        TKVFile kv;
        QVERIFY(kv.LoadFromFile(sample()));
        TkvYssDataSet budget;
        budget.LoadBudget(*kv.SectionData(u"预算书"_s));
        for (budget.First(); !budget.Eof(); budget.Next()) {
            if (budget.FieldByName(u"行类型"_s)->AsInteger() != rtItem)
                continue;
            budget.Edit();
            budget.FieldByName(u"数量"_s)->SetAsFloat(budget.FieldByName(u"数量"_s)->AsFloat() * quantity);
            budget.Post();
        }
        budget.MergeChangeLog();
        kv.SaveSection(u"预算书"_s, budget.SaveToBytes());
        TkvQfbDataSet fees;
        fees.LoadFromBytes(*kv.SectionData(u"取费表"_s));
        QVERIFY(fees.Locate(u"序号"_s, 3));
        fees.Edit();
        fees.FieldByName(u"计算公式"_s)->SetAsString(thirdFormula);
        fees.Post();
        fees.MergeChangeLog();
        kv.SaveSection(u"取费表"_s, fees.SaveToBytes()); // amounts of the old budget
        QVERIFY(kv.SaveToFile(file));
    }
    const QString out = FDir.filePath(u"fees.pdf"_s);
    QFile::remove(out);
    const Run r = kvtool({u"report"_s, file, u"--out"_s, out, u"--app"_s, app(), u"--page"_s, page});
    if (QFile::exists(out)) {
        QCOMPARE(r.code, 0);
        QProcess p;
        p.start(u"pdftotext"_s, {out, u"-"_s});
        p.waitForFinished(60000);
        const QString text = squeezed(QString::fromUtf8(p.readAllStandardOutput()));
        QVERIFY2(text.contains(outcome), qPrintable(text));
    } else {
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(outcome), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(TestKvtoolReport)
#include "tst_kvtool_report.moc"
