// Exchange with spreadsheets over a range of sizes: a supplier's workbook of
// N rows read and imported into an item library of N items (half of the
// rows update an item, half add one), and a budget of N items written as a
// workbook with live formulas.

#include "DataModule_App.h"
#include "LargeProject.h"
#include "kvBudgetExport.h"
#include "kvPriceListImport.h"
#include "kvProject.h"
#include "qxDataSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

void writePriceList(const QString& file, int rows)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* ws = workbook_add_worksheet(book, "价格表");
    const char* headers[] = {"编码", "名称", "规格", "单位", "价格"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        // Odd rows name items the library has, even rows new ones.
        const QByteArray code = (r % 2 ? u"C%1"_s.arg(r) : u"N%1"_s.arg(r)).toUtf8();
        worksheet_write_string(ws, lxw_row_t(r), 0, code.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, u"防滑地砖第%1号"_s.arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, "600x600", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 3, "平方米", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 4, 50 + r % 300 + 0.5, nullptr);
    }
    workbook_close(book);
}

void BM_PriceListImport(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"prices.xlsx"_s);
    writePriceList(file, count);
    TqxDataSet library;
    library.SetFieldDefs(TDataModule_Data::ItemFieldDefs());
    library.CreateDataSet();
    for (int i = 1; i <= count; ++i)
        library.AppendRecord({u"C%1"_s.arg(i), QString(), u"材料"_s, u"防滑地砖第%1号"_s.arg(i), u"平方米"_s, 10.0});
    library.MergeChangeLog();
    const QByteArray saved = library.SaveToBytes();
    TkvImportPlan plan;
    for (auto _ : state) {
        state.PauseTiming();
        TqxDataSet items;
        items.LoadFromBytes(saved);
        state.ResumeTiming();
        const TkvPriceList list = ReadPriceList(file);
        QStringList fields;
        for (int i = 0; i < items.FieldCount(); ++i)
            fields << items.Fields(i)->FieldName();
        plan = TkvPriceListImport(list, GuessColumns(list.Headers, fields)).Apply(items);
    }
    state.counters["added"] = plan.Added;
    state.counters["updated"] = plan.Updated;
    state.SetComplexityN(count);
}
BENCHMARK(BM_PriceListImport)->RangeMultiplier(5)->Range(2000, 50000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_BudgetExport(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString project = dir.filePath(u"large.KVP"_s);
    KvLarge::WriteProject(project, count);
    kvProject doc;
    doc.ReadFromFile(project);
    for (auto _ : state)
        TkvBudgetExport(doc).WriteXlsx(dir.filePath(u"out.xlsx"_s));
    state.SetComplexityN(count);
}
BENCHMARK(BM_BudgetExport)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
