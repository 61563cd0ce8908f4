// The sample project as a workbook: what the sheets hold, read back; and the
// workbook recalculated by a spreadsheet (LibreOffice, stored results left at
// zero) giving every amount the program gives, to the fen.

#include "kvBudgetExport.h"
#include "kvProject.h"
#include "kvXlsxReader.h"
#include "qxFileSystem.h"
#include "qxNumbers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Every test slot uses the one project loaded in initTestCase, with the extra fee rows added, and
// writes its files into FDir, which is removed with the test object.
class TestBudgetExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void workbookParts();
    void recalculatedBySpreadsheet();
    void csvText();

private:
    kvProject FDoc;
    QTemporaryDir FDir;
};

namespace {

// Fee rows beyond the shipped four, each a way the formula language and a
// spreadsheet could part: tiers, a row computed before the one above it,
// operators grouped from the right, a power, an amount typed in, and a
// remainder a spreadsheet computes otherwise (kept as the amount).
const QList<std::pair<QString, QString>> kExtraFees = {
    {u"管理费"_s, u"IIF([1]>100000,[1]*0.05,[1]*0.03)"_s},
    {u"折扣"_s, u"[7]*0.1"_s},
    {u"分摊"_s, u"8/4/2*[2]/1000"_s},
    {u"平方"_s, u"[3]^2/1000000"_s},
    {u"手工"_s, QString()},
    {u"余数"_s, u"[1]\\7"_s},
    {u"合计"_s, u"[4]+[5]+[6]+[7]+[8]+[9]+[10]"_s},
};

// Splits one CSV line on commas outside quotes; inside quotes a doubled quote stands for one.
// Example: a,"b,""c""",d gives a, b,"c" and d. Quotes never span lines here, because readCsv
// splits on newlines first.
QStringList csvFields(const QString& line)
{
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"')
                field += u'"', ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is added after the loop, so an empty line gives one empty field and a
    // trailing comma an empty last field.
    out << field;
    return out;
}

QList<QStringList> readCsv(const QString& path)
{
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(FileSystem::ReadFile(path));
    // Each line loses its \r, so CRLF and LF files read alike; a trailing newline yields a last
    // row holding one empty field.
    for (const QString& line : text.split(u'\n'))
        rows << csvFields(QString(line).remove(u'\r'));
    return rows;
}

// Amounts are compared as text with two decimals, as expected values such as "169424.20" show, so
// the check is to the fen rather than exact.
QString fen(double v) { return FormatFixed(v, 2); }

} // namespace

// Loads the sample project from the directory named by KV_PRISTINE_STAGE_DIR and appends the
// kExtraFees rows, each edited and posted in turn; the row without a formula gets an amount typed
// in. ComputeFees must then report no error, so the later tests start from computed fees.
void TestBudgetExport::initTestCase()
{
    QVERIFY(FDir.isValid());
    const QString sample = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/工程/预算示例.KVP"_s;
    QVERIFY(FDoc.ReadFromFile(sample));
    TkvQfbDataSet& fees = FDoc.kvQfbDS;
    for (const auto& [name, formula] : kExtraFees) {
        fees.AppendRow();
        fees.Edit();
        fees.FieldByName(u"取费名称"_s)->SetAsString(name);
        fees.FieldByName(u"计算公式"_s)->SetAsString(formula);
        if (formula.isEmpty())
            fees.FieldByName(u"金额"_s)->SetAsFloat(123.45);
        fees.Post();
    }
    FDoc.ComputeFees();
    QCOMPARE(fees.ComputeError(), QString());
}

void TestBudgetExport::workbookParts()
{
    // The callback gives a value for 单位名称 only and an empty variant for any other name; the budget
    // sheet's first line must show that value.
    const TkvBudgetExport out(FDoc, [](const QString& name) {
        return name == u"单位名称"_s ? QVariant(u"杭州美家装饰"_s) : QVariant();
    });
    const QString file = FDir.filePath(u"parts.xlsx"_s);
    out.WriteXlsx(file);
    const TkvXlsxReader book(file);
    QCOMPARE(book.SheetNames(), (QStringList{u"预算书"_s, u"取费表"_s, u"工程信息"_s}));

    const QList<QStringList> budget = book.Rows(u"预算书"_s);
    QCOMPARE(budget[0].value(0), u"杭州美家装饰"_s);
    QCOMPARE(budget[1].value(0), u"工程名称：工程预算样本"_s);
    QCOMPARE(budget[TkvBudgetExport::HeaderRows], TkvBudgetExport::BudgetColumns);
    QCOMPARE(budget[TkvBudgetExport::HeaderRows + 1].value(0), u"餐厅"_s); // the first group's head

    // Amounts are formulas over their own row and their group, with the
    // program's results stored beside them.
    QHash<QString, TkvXlsxReader::Cell> cells;
    for (const TkvXlsxReader::Cell& c : book.Cells(u"预算书"_s))
        cells.insert(QChar(u'A' + c.Column) + QString::number(c.Row + 1), c);
    QCOMPARE(cells[u"G7"_s].Formula, u"ROUND(E7*F7,4)"_s);
    QCOMPARE(cells[u"G7"_s].Number, 1166.0); // 10.6 m² at 110
    QCOMPARE(cells[u"C16"_s].Text, u"小计"_s);
    QCOMPARE(cells[u"G16"_s].Formula, u"ROUND(SUM(G7:G15),4)"_s);
    // The direct-cost row is the last entry of out.Rows, after the title rows and the header row;
    // directRow is its index from 0, so its A1 row is directRow + 1.
    const int directRow = TkvBudgetExport::HeaderRows + 1 + int(out.Rows.size()) - 1;
    const TkvXlsxReader::Cell direct = cells[u"G%1"_s.arg(directRow + 1)];
    // The direct cost sums the group subtotals, the first two at G16 and G43.
    QVERIFY2(direct.Formula.startsWith(u"SUM(G16,G43,"_s), qPrintable(direct.Formula));
    QCOMPARE(fen(direct.Number.value_or(0)), u"169424.20"_s);

    QHash<QString, TkvXlsxReader::Cell> fees;
    for (const TkvXlsxReader::Cell& c : book.Cells(u"取费表"_s))
        fees.insert(QChar(u'A' + c.Column) + QString::number(c.Row + 1), c);
    // The first fee takes the direct cost from the budget sheet by absolute reference, and fee [n]
    // becomes a reference to its D cell: fee [1] is $D$4, so [1]*0.17 becomes $D$4*0.17.
    QCOMPARE(fees[u"D4"_s].Formula, u"ROUND('预算书'!$G$%1,2)"_s.arg(directRow + 1));
    QCOMPARE(fees[u"D5"_s].Formula, u"ROUND(($D$4*0.17),2)"_s);
    QCOMPARE(fees[u"D7"_s].Formula, u"ROUND((($D$4+$D$5)+$D$6),2)"_s);
    QCOMPARE(fees[u"D13"_s].Formula, QString()); // the remainder: the amount, with a comment
    // The comment may be in either comments part, so both are searched together.
    QVERIFY(QString::fromUtf8(book.Part(u"xl/comments1.xml"_s) + book.Part(u"xl/comments2.xml"_s)).contains(u"[1]\\7"_s));
    QVERIFY(book.Rows(u"取费表"_s).last().value(0).startsWith(u"人民币（大写）："_s));
    QCOMPARE(book.Rows(u"工程信息"_s).value(2), (QStringList{u"客户姓名"_s, u"张先生"_s}));

    // Money with two decimals, frozen titles, A4 portrait with the titles
    // repeated and the page numbers in the footer.
    QVERIFY(book.Part(u"xl/styles.xml"_s).contains("formatCode=\"#,##0.00\""));
    const QString sheet = QString::fromUtf8(book.Part(u"xl/worksheets/sheet1.xml"_s));
    QVERIFY(sheet.contains(u"ySplit=\"5\""_s) && sheet.contains(u"state=\"frozen\""_s));
    QVERIFY(sheet.contains(u"paperSize=\"9\""_s) && sheet.contains(u"orientation=\"portrait\""_s));
    QVERIFY(sheet.contains(u"<oddFooter>&amp;C第 &amp;P 页 共 &amp;N 页</oddFooter>"_s));
    QVERIFY(QString::fromUtf8(book.Part(u"xl/workbook.xml"_s)).contains(u"'预算书'!$5:$5"_s));
}

// Writes the workbook with false as second argument, lets LibreOffice recalculate it in a private
// profile and save each sheet as a CSV named after the workbook and the sheet, then compares every
// budget row except group heads, and every fee, with the program's name and amount, to the fen.
void TestBudgetExport::recalculatedBySpreadsheet()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        QFAIL("LibreOffice (soffice) is not installed: scripts/deps installs libreoffice-calc-nogui");
    const TkvBudgetExport out(FDoc);
    const QString file = FDir.filePath(u"bare.xlsx"_s);
    out.WriteXlsx(file, false);

    // A profile of its own that recalculates every workbook it opens.
    QTemporaryDir profile;
    QVERIFY(QDir().mkpath(profile.filePath(u"user"_s)));
    FileSystem::WriteFileAtomic(
        profile.filePath(u"user/registrymodifications.xcu"_s),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
        "oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "</oor:items>\n");
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    // UserInstallation points LibreOffice at the temporary profile as a file URL, so the
    // recalculation setting applies without touching the user's own profile.
    lo.start(soffice, {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(), u"--headless"_s,
                       u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"_s,
                       u"--outdir"_s, FDir.path(), file});
    // Waits up to 180000 ms, three minutes; a conversion still running then fails the test.
    QVERIFY(lo.waitForFinished(180000));
    QVERIFY2(lo.exitCode() == 0, lo.readAll().constData());

    const QList<QStringList> budget = readCsv(FDir.filePath(u"bare-预算书.csv"_s));
    int checked = 0;
    for (qsizetype i = 0; i < out.Rows.size(); ++i) {
        const TkvExportRow& r = out.Rows[i];
        if (r.Kind == TkvExportRow::Group)
            continue;
        // out.Rows lines up one to one with the CSV after the title and header lines, so row i is
        // CSV line HeaderRows + 1 + i; column 2 holds the name and column 6 the amount.
        const QStringList& line = budget.value(TkvBudgetExport::HeaderRows + 1 + i);
        QCOMPARE(line.value(2), r.Name);
        QCOMPARE(fen(line.value(6).toDouble()), fen(r.Amount));
        ++checked;
    }
    // More than 150 checked rows rule out a CSV that parsed into almost nothing and passed.
    QVERIFY(checked > 150);
    const QList<QStringList> fees = readCsv(FDir.filePath(u"bare-取费表.csv"_s));
    // Eleven fees: the shipped four and the seven of kExtraFees.
    QCOMPARE(out.Fees.size(), 11);
    for (qsizetype i = 0; i < out.Fees.size(); ++i) {
        const QStringList& line = fees.value(3 + i);
        QCOMPARE(line.value(1), out.Fees[i].Name);
        QCOMPARE(fen(line.value(3).toDouble()), fen(out.Fees[i].Amount.value_or(-1)));
    }
    // The fourth fee is also checked against a fixed total, so the program and the spreadsheet
    // agreeing on a wrong value is caught.
    QCOMPARE(fen(out.Fees[3].Amount.value_or(0)), u"203309.04"_s);
}

void TestBudgetExport::csvText()
{
    const TkvBudgetExport out(FDoc);
    const QString file = FDir.filePath(u"budget.csv"_s);
    out.WriteCsv(file);
    const QByteArray bytes = FileSystem::ReadFile(file);
    // The file starts with a UTF-8 byte-order mark and the header, and ends its lines with CRLF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF序号,施工地点,项目名称,单位,数量,单价,金额,备注\r\n"));
    const QList<QStringList> rows = readCsv(file);
    QCOMPARE(rows.value(2), (QStringList{u"1"_s, u"餐厅"_s, u"抛光地砖"_s, u"平方米"_s, u"10.6"_s, u"110"_s,
                                         u"1166"_s, QString()}));
    QVERIFY(rows.contains(QStringList{QString(), QString(), u"工程直接费"_s, QString(), QString(), QString(),
                                      u"169424.2"_s}));
    // Fee lines have five fields, the formula written as the program stores it.
    QVERIFY(rows.contains(QStringList{u"2"_s, u"税费"_s, u"[1]*0.17"_s, u"28802.11"_s, QString()}));

    // A text a spreadsheet would take for a formula stays text.
    TkvBudgetExport marked(FDoc);
    marked.Rows[1].Name = u"-拆除旧墙"_s;
    marked.Rows[1].Remark = u"=HYPERLINK(\"x\")"_s;
    marked.WriteCsv(file);
    const QStringList line = readCsv(file).value(2);
    QCOMPARE(line.value(2), u"'-拆除旧墙"_s);
    QCOMPARE(line.value(7), u"'=HYPERLINK(\"x\")"_s);
    QCOMPARE(line.value(6), u"1166"_s); // numbers as they are
}

QTEST_GUILESS_MAIN(TestBudgetExport)
#include "tst_budgetexport.moc"
