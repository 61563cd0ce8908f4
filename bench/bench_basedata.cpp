// Opening the base data with item libraries of 1,000 to 1,000,000 rows, and
// one item edit posted to it: a posted change is written to the library file
// at once. A library is opened either as another program left it, in no
// particular order (unsorted), or as Kavelin writes it (saved), in the order
// it is opened in.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "GbkText.h"
#include "qxFileSystem.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// An installation whose item library has the given number of rows; the other
// tables are missing (empty).
void MakeInstallation(const QTemporaryDir& dir, int count, bool savedByKavelin)
{
    QDir().mkpath(dir.filePath(u"Data"_s));
    const QString app = u"[Software]\r\nSoftName=Kavelin\r\nVersion=1.0\r\n[Files]\r\n系统项目库=[数据]ItemsDB\r\n"
                        "系统项目类别库=[数据]ItemCateDB\r\n计量单位库=[数据]MeasureUnit\r\n工艺材料=[数据]MemoDB\r\n"
                        "单词库=[数据]WordsDb\r\n[Paths]\r\n数据=[App]Data\\\r\n"_s;
    FileSystem::WriteFileAtomic(dir.filePath(u"App"_s), Gbk::Encode(app));
    {
        TqxDataSet items;
        items.SetFieldDefs(TDataModule_Data::ItemFieldDefs());
        items.CreateDataSet();
        const QString kinds[] = {u"材料"_s, u"门窗工程"_s, u"电器工程"_s, u"油漆工程"_s, u"地板工程"_s};
        for (int i = 0; i < count; ++i)
            items.AppendRecord({QString(), QString(), kinds[i % 5], u"铝合金推拉窗第%1号"_s.arg(qint64(i) * 7919 % count), u"平方米"_s,
                                100.0 + i % 300, QVariant(), u"人工费"_s, u"lhjtlc%1"_s.arg(i)});
        items.SaveToFile(dir.filePath(u"Data/ItemsDB"_s));
    }
    if (savedByKavelin) {
        TAppGlobalInfo info;
        info.WriteBackOnFree = false;
        info.Initialize(dir.path(), {});
        TDataModule_Data data;
        data.DataModuleCreate(info);
        data.SaveItems();
    }
}

void BM_DataModuleCreate(benchmark::State& state, bool saved)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    MakeInstallation(dir, count, saved);
    TAppGlobalInfo info;
    info.WriteBackOnFree = false;
    info.Initialize(dir.path(), {});
    for (auto _ : state) {
        TDataModule_Data data;
        data.DataModuleCreate(info);
        benchmark::DoNotOptimize(data.CDS_SYSItems.RecordCount());
    }
    state.SetComplexityN(count);
}
BENCHMARK_CAPTURE(BM_DataModuleCreate, unsorted, false)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DataModuleCreate, saved, true)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_PostItemWritesLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    MakeInstallation(dir, 50000, true);
    TAppGlobalInfo info;
    info.WriteBackOnFree = false;
    info.Initialize(dir.path(), {});
    TDataModule_Data data;
    data.DataModuleCreate(info);
    TqxDataSet& items = data.CDS_SYSItems;
    items.First();
    double price = 1;
    for (auto _ : state) {
        items.Edit();
        items.FieldByName(ItemField::Price)->SetAsFloat(price += 1);
        items.Post();
    }
    benchmark::DoNotOptimize(items.ChangeCount());
}
BENCHMARK(BM_PostItemWritesLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
