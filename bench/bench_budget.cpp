// The budget sheet over sizes: from 1,000 to 1,000,000 items in 60 rooms
// (5,000 items is the reference large project). Each cost should grow with
// what it touches: a regrouping and an opening with the rows, an edit with
// its group.

#include "KavelinFiles.h"
#include "LargeProject.h"
#include "kvYssDataSet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

const QByteArray& itemsPacket(int n)
{
    static std::map<int, QByteArray> packets;
    auto it = packets.find(n);
    if (it == packets.end())
        it = packets.emplace(n, KvLarge::ItemsPacket(n)).first;
    return it->second;
}

void load(TkvYssDataSet& ds, const benchmark::State& state)
{
    ds.LoadBudget(itemsPacket(int(state.range(0))));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();
}

void BM_Regroup(benchmark::State& state)
{
    TkvYssDataSet ds;
    load(ds, state);
    bool byPlace = true;
    for (auto _ : state) {
        ds.SetGroupField(byPlace ? YssField::Place : YssField::Kind);
        byPlace = !byPlace;
    }
    state.counters["groups"] = ds.GroupCount();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Regroup)->Apply(sizes)->Unit(benchmark::kMillisecond);

// One room up a place: the rows of two groups trade places in the view.
void BM_MoveGroup(benchmark::State& state)
{
    TkvYssDataSet ds;
    load(ds, state);
    ds.SetGroupField(YssField::Place);
    TGroupInfo* group = ds.Groups(30);
    int delta = -1;
    for (auto _ : state) {
        ds.MoveGroup(group, delta);
        delta = -delta;
    }
    state.counters["groups"] = ds.GroupCount();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MoveGroup)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The group edited holds a sixtieth of the items.
void BM_QuantityEdit(benchmark::State& state)
{
    TkvYssDataSet ds;
    load(ds, state);
    ds.SetGroupField(YssField::Place);
    ds.Locate(u"组号;行类型;序号"_s, QVariantList{30, int(rtItem), 10});
    TqxField* quantity = ds.FieldByName(YssField::Quantity);
    double q = 1;
    for (auto _ : state) {
        ds.Edit();
        quantity->SetAsFloat(q += 0.5); // the amount follows; the post re-totals the group
        ds.Post();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QuantityEdit)->Apply(sizes)->Unit(benchmark::kMicrosecond);

void BM_TotalAmount(benchmark::State& state)
{
    TkvYssDataSet ds;
    load(ds, state);
    ds.SetGroupField(YssField::Place);
    for (auto _ : state)
        benchmark::DoNotOptimize(ds.TotalAmount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TotalAmount)->Apply(sizes)->Unit(benchmark::kMicrosecond);

// A saved project read back: the container, the budget packet and the
// regrouping by the saved view.
void BM_OpenProjectBudget(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.KVP"_s);
    {
        TkvYssDataSet ds;
        load(ds, state);
        ds.SetGroupField(YssField::Place);
        TKVFile file;
        file.SaveSection(u"预算书"_s, ds.SaveToBytes());
        file.WriteValue(u"视图"_s, YssField::Place);
        file.SaveToFile(path);
    }
    for (auto _ : state) {
        TKVFile file;
        file.LoadFromFile(path);
        TkvYssDataSet ds;
        ds.LoadBudget(*file.SectionData(u"预算书"_s));
        ds.SetGroupField(file.ReadValue(u"视图"_s));
        benchmark::DoNotOptimize(ds.GroupCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenProjectBudget)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
