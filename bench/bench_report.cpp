// The reports of a large project: n items in 60 rooms, with a remark on every
// fifth item (5,000 items is the reference project). The budget report laid
// out, prepared for the preview (laid out and painted into the pictures the
// preview shows) and written to PDF; the four reports to PDF; and, side by
// side, LibreOffice turning the same budget rows from CSV into a PDF.

#include "kvQfbDataSet.h"
#include "kvReport.h"
#include "kvReportProject.h"
#include "kvYssDataSet.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

const QString kData = QStringLiteral(KV_SOURCE_DIR) + u"/data/"_s;

TkvReportTemplate shipped(const QString& name)
{
    QFile f(kData + name);
    f.open(QIODevice::ReadOnly);
    return TkvReportTemplate::Parse(QString::fromUtf8(f.readAll()), name);
}

QString placeOf(int i) { return u"房间%1"_s.arg(int((i * 7919LL) % 60), 2, 10, QChar(u'0')); }

// The budget rows of the project as the budget table hands them to the
// report: grouped by room (rooms in name order, items in entry order within
// a room), numbered within the room. Built directly rather than through the
// table, so that the sizes up to 100,000 items are quick to set up.
TkvReportRows budgetRows(int n)
{
    std::map<QString, QList<int>> rooms;
    for (int i = 0; i < n; ++i)
        rooms[placeOf(i)].append(i);
    TkvReportRows rows;
    rows.Fields = {YssField::No,   YssField::Name,  YssField::GroupNo,  YssField::Kind,   YssField::Place,
                   YssField::Unit, YssField::Price, YssField::Quantity, YssField::Amount, YssField::Note};
    rows.Rows.reserve(n);
    int group = 0;
    for (const auto& [place, items] : rooms) {
        ++group;
        int number = 0;
        for (int i : items) {
            const double price = 10 + i % 97, quantity = 1.5 + i % 11;
            rows.Rows.append({++number, u"墙面乳胶漆第%1项"_s.arg(i), group, u"工程%1"_s.arg(i % 13), place,
                              u"平方米"_s, price, quantity, price * quantity,
                              i % 5 == 0 ? QVariant(u"含基层处理，主材另计"_s) : QVariant()});
        }
    }
    return rows;
}

TkvReportData largeProject(int n)
{
    TkvQfbDataSet fees;
    for (const auto& [name, amount] : {std::pair{u"工程定额直接费费用"_s, 1e6}, {u"税费"_s, 1.7e5}, {u"人工费"_s, 3e4},
                                       {u"总费用"_s, 1.2e6}}) {
        fees.AppendRow();
        fees.Edit();
        fees.FieldByName(QfbField::Name)->SetAsString(name);
        fees.FieldByName(QfbField::Amount)->SetAsFloat(amount);
        fees.Post();
    }
    TkvYssDataSet none;
    TkvReportData data =
        ProjectReport::Data(none, fees, {u"工程名称=大宅"_s, u"客户姓名=张先生"_s, u"地址=文三路 88 号"_s, u"编制日期=2026-12-01"_s},
                            u"老房翻新"_s);
    data.Budget = budgetRows(n);
    return data;
}

// The sizes: 1,000 to 100,000 items, with the 5,000 of the reference project.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 5000, 10000, 100000})
        b->Arg(n);
}

void BM_BudgetLayoutOnly(benchmark::State& state)
{
    const TkvReportData data = largeProject(int(state.range(0)));
    const TkvReportTemplate t = shipped(u"PrintYss_Place.frf"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(TkvPreparedReport::Prepare(t, data).PageCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BudgetLayoutOnly)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BudgetReportForPreview(benchmark::State& state)
{
    const TkvReportData data = largeProject(int(state.range(0)));
    const TkvReportTemplate t = shipped(u"PrintYss_Place.frf"_s);
    int pages = 0;
    for (auto _ : state) {
        const TkvPreparedReport r = TkvPreparedReport::Prepare(t, data);
        // The preview records every page as a picture before it shows any.
        for (int p = 0; p < r.PageCount(); ++p) {
            QPicture picture;
            QPainter painter(&picture);
            r.PaintPage(painter, p, 1200);
        }
        pages = r.PageCount();
    }
    state.counters["pages"] = pages;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BudgetReportForPreview)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

// What "导出 PDF" of the budget page does: lay the report out and write it.
void BM_BudgetReportToPdf(benchmark::State& state)
{
    const TkvReportData data = largeProject(int(state.range(0)));
    const TkvReportTemplate t = shipped(u"PrintYss_Place.frf"_s);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"budget.pdf"_s);
    for (auto _ : state)
        TkvPreparedReport::Prepare(t, data).SavePdf(file);
    state.counters["bytes"] = double(QFileInfo(file).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BudgetReportToPdf)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FourReportsToPdf(benchmark::State& state)
{
    const TkvReportData data = largeProject(int(state.range(0)));
    const TkvReportTemplate templates[] = {shipped(u"ProjectCover.frf"_s), shipped(u"ProjectInfo.frf"_s),
                                           shipped(u"PrintYss_Place.frf"_s), shipped(u"ProjectQfb.frf"_s)};
    QTemporaryDir dir;
    const QString file = dir.filePath(u"four.pdf"_s);
    for (auto _ : state) {
        TkvPreparedReport all;
        for (const TkvReportTemplate& t : templates)
            all.Append(TkvPreparedReport::Prepare(t, data));
        all.SavePdf(file);
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FourReportsToPdf)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

// The same budget as a spreadsheet would print it: a line for each room,
// its items, its subtotal, and the total at the end.
QByteArray budgetCsv(const TkvReportRows& rows)
{
    auto line = [](const QStringList& cells) -> QString {
        QStringList quoted;
        for (const QString& c : cells)
            quoted.append(c.isEmpty() ? QString() : QString(u"\""_s + QString(c).replace(u"\""_s, u"\"\""_s) + u"\""_s));
        return quoted.join(u',') + u'\n';
    };
    auto money = [](double d) -> QString { return QString::number(d, 'f', 2); };
    QString out = line({u"序号"_s, u"项目名称"_s, u"单位"_s, u"数量"_s, u"单价(元)"_s, u"金额(元)"_s, u"工艺做法及说明"_s});
    const int number = rows.FieldIndex(YssField::No), name = rows.FieldIndex(YssField::Name),
              group = rows.FieldIndex(YssField::GroupNo), place = rows.FieldIndex(YssField::Place),
              unit = rows.FieldIndex(YssField::Unit), price = rows.FieldIndex(YssField::Price),
              quantity = rows.FieldIndex(YssField::Quantity), memo = rows.FieldIndex(YssField::Note);
    double subtotal = 0, total = 0;
    for (qsizetype r = 0; r < rows.Rows.size(); ++r) {
        if (r == 0 || rows.Value(r, group) != rows.Value(r - 1, group))
            out += line({QString(), rows.Value(r, place).toString(), {}, {}, {}, {}, {}});
        const double amount = rows.Value(r, price).toDouble() * rows.Value(r, quantity).toDouble();
        subtotal += amount;
        out += line({rows.Value(r, number).toString(), rows.Value(r, name).toString(), rows.Value(r, unit).toString(),
                     rows.Value(r, quantity).toString(), money(rows.Value(r, price).toDouble()), money(amount),
                     rows.Value(r, memo).toString()});
        if (r + 1 == rows.Rows.size() || rows.Value(r + 1, group) != rows.Value(r, group)) {
            out += line({QString(), rows.Value(r, place).toString() + u"小计"_s, {}, {}, {}, money(subtotal), {}});
            total += subtotal;
            subtotal = 0;
        }
    }
    out += line({QString(), u"工程直接费合计"_s, {}, {}, {}, money(total), {}});
    return out.toUtf8();
}

// LibreOffice started the way a script would: headless, its own profile
// (set up once, before timing), converting the CSV file (UTF-8, commas) to PDF.
void BM_LibreOfficeCsvToPdf(benchmark::State& state)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        state.SkipWithError("soffice is not installed (scripts/bench installs it)");
        return;
    }
    static QTemporaryDir profile;
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"budget.csv"_s);
    {
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write(budgetCsv(budgetRows(int(state.range(0)))));
    }
    const QStringList args = {u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(),
                              u"--headless"_s,
                              u"--infilter=CSV:44,34,76,1"_s,
                              u"--convert-to"_s,
                              u"pdf"_s,
                              u"--outdir"_s,
                              dir.path(),
                              csv};
    auto convert = [&] {
        QFile::remove(dir.filePath(u"budget.pdf"_s));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(soffice, args);
        return p.waitForFinished(15 * 60 * 1000) && p.exitCode() == 0 && QFile::exists(dir.filePath(u"budget.pdf"_s));
    };
    static bool profileReady = false;
    if (!profileReady && !(profileReady = convert())) {
        state.SkipWithError("soffice did not convert the CSV file");
        return;
    }
    for (auto _ : state)
        if (!convert()) {
            state.SkipWithError("soffice did not convert the CSV file");
            return;
        }
    state.counters["bytes"] = double(QFileInfo(dir.filePath(u"budget.pdf"_s)).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LibreOfficeCsvToPdf)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
