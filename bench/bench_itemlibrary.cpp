// The item library window over libraries of 1,000 to 1,000,000 items,
// offscreen: choosing a category, which rebuilds the window's filtered view
// of the library and repaints the item grid. The cost should grow with the
// library and no faster.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "Win_ItemTemplate.h"
#include "kvTreeView.h"
#include "qxDBCtrls_DBGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_ChooseCategory(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    // QFile::copy does not create directories, so Data must exist before the library files are
    // copied into it.
    QDir().mkpath(dir.filePath(u"Data"_s));
    const QString stage = QStringLiteral(KV_PRISTINE_STAGE_DIR);
    QFile::copy(stage + u"/App"_s, dir.filePath(u"App"_s));
    for (const QString& f : {u"ItemCateDB"_s, u"MeasureUnit"_s, u"MemoDB"_s, u"WordsDb"_s})
        QFile::copy(stage + u"/Data/"_s + f, dir.filePath(u"Data/"_s + f));
    {
        TqxDataSet items;
        items.SetFieldDefs(TDataModule_Data::ItemFieldDefs());
        items.CreateDataSet();
        // Names use index i*7%5, which is 2i mod 5, so kinds and names pair differently: item 1
        // gets kind 1 and name 2.
        const QString kinds[] = {u"材料"_s, u"门窗工程"_s, u"电器工程"_s, u"油漆工程"_s, u"地板工程"_s};
        const QString names[] = {u"防滑地砖"_s, u"铝合金推拉窗"_s, u"石膏板吊顶"_s, u"乳胶漆"_s, u"实木地板"_s};
        for (int i = 0; i < count; ++i)
            items.AppendRecord({QString(), QString(), kinds[i % 5], QString(names[i * 7 % 5] + u"第%1号"_s.arg(i)), u"平方米"_s,
                                100.0 + i % 300, QVariant(), u"人工费"_s, u"x%1"_s.arg(i)});
        // The block ends the dataset's life once its file is saved, before the application data is
        // set up from the directory.
        items.SaveToFile(dir.filePath(u"Data/ItemsDB"_s));
    }
    TAppGlobalInfo info;
    info.WriteBackOnFree = false;
    info.Initialize(dir.path(), {});
    TDataModule_Data data;
    data.DataModuleCreate(info);
    TForm_ItemTemp window(data, info, *info.DragInfo);
    window.resize(700, 500);
    window.show();
    // Runs the pending show and layout events so the window is on screen before nodes are looked
    // up and timing starts.
    QApplication::processEvents();
    TkvTreeView* tree = window.kvTreeView1;
    QTreeWidgetItem* nodes[] = {tree->FindPath({u"项目类别"_s, u"材料"_s}), tree->FindPath({u"项目类别"_s, u"材料"_s, u"砖"_s}),
                                tree->FindPath({u"项目类别"_s, u"门窗工程"_s}), tree->topLevelItem(0)};
    int n = 0;
    for (auto _ : state) {
        // n++ % 4 cycles the four nodes, so consecutive picks always differ and each iteration
        // changes the category.
        tree->setCurrentItem(nodes[n++ % 4]);
        // repaint paints at once, unlike update, so the grid's paint falls inside the timed
        // iteration.
        window.qxDBGrid1->viewport()->repaint();
    }
    // This counts the view left by the last node chosen, not a fixed category.
    state.counters["shown"] = window.CDS_SYSItems.RecordCount();
    state.SetComplexityN(count);
}
// A multiplier of 10 from 1,000 to 1,000,000 gives four sizes.
BENCHMARK(BM_ChooseCategory)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
