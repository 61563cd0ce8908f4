// Container load and save on a project the size of a large budget.

#include "KavelinFiles.h"
#include "LargeProject.h"
#include "kvProject.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void fill(TKVFile& f)
{
    f.SaveSection(u"预算书"_s, QByteArray(1 << 20, 'b'));
    f.SaveSection(u"工程信息"_s, QByteArray(2048, 'i'));
    f.SaveSection(u"取费表"_s, QByteArray(4096, 'q'));
    f.SetProjectName(u"工程预算样本"_s);
}

void BM_ContainerSave(benchmark::State& state)
{
    QTemporaryDir dir;
    TKVFile f;
    fill(f);
    const QString name = dir.filePath(u"big.KVP"_s);
    for (auto _ : state)
        f.SaveToFile(name);
    state.SetBytesProcessed(state.iterations() * f.ToBytes().size());
}
BENCHMARK(BM_ContainerSave)->Unit(benchmark::kMillisecond);

void BM_ContainerLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    TKVFile f;
    fill(f);
    const QString name = dir.filePath(u"big.KVP"_s);
    f.SaveToFile(name);
    TKVFile g;
    for (auto _ : state)
        g.LoadFromFile(name);
    state.SetBytesProcessed(state.iterations() * f.ToBytes().size());
}
BENCHMARK(BM_ContainerLoad)->Unit(benchmark::kMillisecond);

// A whole project document read from its file, as a window or kvtool opens
// it: container, budget regrouped by its view, fees computed. From 1,000 to
// 1,000,000 items in 60 rooms.
void BM_OpenProject(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"big.KVP"_s);
    KvLarge::WriteProject(name, int(state.range(0)));
    for (auto _ : state) {
        kvProject doc;
        doc.ReadFromFile(name);
        benchmark::DoNotOptimize(doc.kvYssDS_Main.GroupCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenProject)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
