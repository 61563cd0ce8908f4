// Kavelin's start-up on the shipped data: the real program started as a
// process on a copy of the shipped files, ending as soon as its main
// window has been painted (KV_QUIT_AFTER_START), so the figure runs from
// process start to the painted window plus an orderly shut-down. The splash
// does not hold anything up: it closes from its own timer later. A second
// figure grows the tools list over a range of lengths.

#include "AppClasses.h"
#include "qxIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Installation {
    QTemporaryDir Dir;

    Installation()
    {
        const QString from = QStringLiteral(KV_PRISTINE_STAGE_DIR);
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = Dir.path() + file.mid(from.size());
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(file, to);
        }
        QFile::copy(QStringLiteral(KV_STAGE_DIR) + u"/Kavelin"_s, Dir.filePath(u"Kavelin"_s));
        // An installed copy: the App file names its folder; the company has a
        // name, so no settings dialog waits for an answer.
        TqxIniFile app(Dir.filePath(u"App"_s));
        app.WriteString(u"Paths"_s, u"App"_s, Dir.path() + u'/');
        app.UpdateFile();
        TqxIniFile setup(Dir.filePath(u"IniFiles/Setup.ini"_s));
        setup.WriteString(u"Variant"_s, u"单位名称"_s, u"安居装饰"_s);
        setup.UpdateFile();
    }
};

// One start of the installed copy, ended once its window is painted. A start
// that has not ended by the deadline is killed and the benchmark stops with
// an error, so a late or lost quit costs one deadline, never the whole run.
bool StartOnce(const Installation& inst, int deadlineMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KV_QUIT_AFTER_START"_s, u"1"_s);
    if (!env.contains(u"QT_QPA_PLATFORM"_s))
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(inst.Dir.path());
    p.start(inst.Dir.filePath(u"Kavelin"_s), {});
    if (!p.waitForStarted(deadlineMs))
        return false;
    if (!p.waitForFinished(deadlineMs)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_StartToPaintedWindow(benchmark::State& state)
{
    Installation inst;
    for (auto _ : state) {
        if (!StartOnce(inst, 30000)) {
            state.SkipWithError("Kavelin did not start and end cleanly within 30 s");
            break;
        }
    }
}
BENCHMARK(BM_StartToPaintedWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same start with a tools list of state.range(0) lines (every tenth with
// a shortcut key of its own or one already taken): the commands, the keys
// the window carries and the Tools menu must cost no more than the length
// of the list.
void BM_StartWithToolsList(benchmark::State& state)
{
    Installation inst;
    const int lines = int(state.range(0));
    {
        QByteArray list;
        const char* const keys[] = {"Ctrl+B", "Ctrl+F1", "Alt+K", "Ctrl+Shift+9"};
        for (int i = 0; i < lines; ++i)
            list += "tool" + QByteArray::number(i) + "=prog" + QByteArray::number(i) + " --n " +
                    QByteArray::number(i) + '|' + (i % 10 == 0 ? keys[(i / 10) % 4] : "") + "||a tool\r\n";
        QFile f(inst.Dir.filePath(u"IniFiles/ExternalProgram.lst"_s));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(list) != list.size()) {
            state.SkipWithError("cannot write the tools list");
            return;
        }
    }
    for (auto _ : state) {
        if (!StartOnce(inst, 120000)) {
            state.SkipWithError("Kavelin did not start and end cleanly within 120 s");
            break;
        }
    }
    state.SetComplexityN(lines);
}
BENCHMARK(BM_StartWithToolsList)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 17)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
