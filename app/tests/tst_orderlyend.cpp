// Nothing the user confirmed waits for the end of the run: the history on
// disk follows the projects as they open, save and close; a desktop log-out
// is an orderly end; the crash marker is cleared by the last write of the
// end; a file read at start that cannot be read is told and the program goes
// on; what an interrupted save left goes with the next save. The crash cases
// stop a real Kavelin at a named step and look at what it left.

#include "MainWindowFixture.h"
#include "DataModule_App.h"
#include "GbkText.h"
#include "KvTestSupport.h"
#include "Win_KavelinDialog.h"
#include "Win_Main.h"
#include "Win_Project.h"
#include "kvItemWindows.h"
#include "kvOrderlyEnd.h"
#include "kvSessionEnd.h"
#include "qxCrashPoint.h"
#include "qxIniFile.h"
#include "qxPrompter.h"
#include "qxScriptedPrompter.h"
#include "qxTextFile.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A copy of the shipped files with Kavelin beside them, run as a user starts
// it: it ends as soon as its window is painted, its questions are written to
// its output with their default answers, and KV_CRASH_AT stops it at a step.
class TInstallation {
public:
    bool Create()
    {
        const QString pristine = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
        if (pristine.isEmpty() || !FDir.isValid())
            return false;
        KvTest::CopyTree(pristine, FDir.path());
        if (!QFile::copy(QStringLiteral(KV_KAVELIN), Path(u"Kavelin"_s)))
            return false;
        TqxIniFile app(Path(u"App"_s));
        app.WriteString(u"Paths"_s, u"App"_s, FDir.path() + u'/');
        app.UpdateFile();
        // The company has a name: no settings dialog waits at start.
        TqxIniFile setup(Path(u"IniFiles/Setup.ini"_s));
        setup.WriteString(u"Variant"_s, u"单位名称"_s, u"安居装饰"_s);
        setup.UpdateFile();
        return true;
    }

    QString Path(const QString& relative) const { return FDir.path() + u'/' + relative; }

    KvTest::ProgramRun Run(const QStringList& args = {}, const QString& crashAt = {}, int timeoutMs = 60000) const
    {
        return KvTest::RunProgram(Path(u"Kavelin"_s), args,
                                  {{u"KV_QUIT_AFTER_START"_s, u"1"_s},
                                   {u"KV_CONSOLE_PROMPTS"_s, u"1"_s},
                                   {u"KV_CRASH_AT"_s, crashAt}},
                                  timeoutMs, FDir.path());
    }

    QString Marker() const { return TqxIniFile(Path(u"App"_s)).ReadString(u"Other"_s, u"QuitExcept"_s); }

    // What the next start learns about the run before it.
    bool NextStartSeesAbnormalEnd() const
    {
        TAppGlobalInfo next;
        next.WriteBackOnFree = false;
        return next.Initialize(FDir.path(), {u"Kavelin"_s}) && next.LastQuitAbnormal;
    }

    QStringList Leftovers(const QString& fileName) const
    {
        return QDir(FDir.path()).entryList({u"."_s + fileName + u".??????"_s}, QDir::Files | QDir::Hidden);
    }

private:
    QTemporaryDir FDir;
};

// The session manager as a test plays it.
struct TFakeSessionRequest final : TkvSessionRequest {
    bool Allows = true;
    bool Cancelled = false;
    bool AllowsInteraction() override { return Allows; }
    void Cancel() override { Cancelled = true; }
};

QStringList historyLines(const QString& file)
{
    return QFileInfo::exists(file) ? TextFile::ReadLines(file) : QStringList();
}

} // namespace

class TestOrderlyEnd : public TMainWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void historyOnDiskFollowsTheProjects();
    void logOut_data();
    void logOut();
    void crashAfterTheLastProjectClosed();
    void crashMarkerClearedLast_data();
    void crashMarkerClearedLast();
    void filesReadAtStart_data();
    void filesReadAtStart();
    void leftoverOfAnInterruptedSave();

private:
    void make();
    QString sample() const { return FStage->Path(u"工程/预算示例.KVP"_s); }
    QString historyFile() const { return FStage->Path(u"IniFiles/HistoryFiles.lst"_s); }

    std::unique_ptr<TkvOrderlyEnd> FEnd;
    std::unique_ptr<TkvSessionEnd> FSession;
};

void TestOrderlyEnd::init()
{
    CreateStage();
}

void TestOrderlyEnd::cleanup()
{
    CloseProjects();
    FSession.reset();
    FEnd.reset();
    Release();
}

void TestOrderlyEnd::make()
{
    MakeMain();
    FEnd = std::make_unique<TkvOrderlyEnd>(*FMain, *FData, *FStage->Info);
    FSession = std::make_unique<TkvSessionEnd>(*FMain, *FEnd);
    FMain->Start();
}

// The list on disk holds the open projects on top as if just closed, so a
// crash at any moment leaves the projects of this run in it.
void TestOrderlyEnd::historyOnDiskFollowsTheProjects()
{
    make();
    const QString entry = u"工程预算样本="_s + sample();
    TForm_Project* w = FMain->OpenProjectFile(sample());
    QVERIFY(w);
    QCOMPARE(historyLines(historyFile()), QStringList{entry});
    QVERIFY(w->close());
    delete w;
    QCOMPARE(historyLines(historyFile()), QStringList{entry});

    // A new project enters when it is first saved.
    TForm_Project* fresh = FMain->NewProjectFromFile(FStage->Info->GetFileName(u"标准预算书"_s));
    QVERIFY(fresh);
    QCOMPARE(historyLines(historyFile()), QStringList{entry});
    const QString saved = FStage->Path(u"工程/新工程.KVP"_s);
    FPrompter->AnswerFiles({saved});
    QVERIFY(fresh->SaveProject());
    const QStringList lines = historyLines(historyFile());
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().endsWith(u'=' + saved), qPrintable(lines.first()));
    QCOMPARE(lines.last(), entry);
    // In memory the list still holds only the closed ones.
    QCOMPARE(FMain->History().Count(), 1);
    QCOMPARE(FPrompter->MessageTexts(), QStringList());
}

void TestOrderlyEnd::logOut_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<int>("answer"); // to the question about the changed project; mbNone: not asked
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("cancelled at the question") << true << int(mbCancel) << true;
    QTest::newRow("changes given up") << true << int(mbNo) << false;
    QTest::newRow("changes saved") << true << int(mbYes) << false;
    QTest::newRow("no question allowed") << false << int(mbNone) << false;
}

void TestOrderlyEnd::logOut()
{
    QFETCH(bool, interaction);
    QFETCH(int, answer);
    QFETCH(bool, cancelled);
    make();
    TForm_Project* w = FMain->OpenProjectFile(sample());
    QVERIFY(w);
    w->Document().ProjectInfo.SetValue(u"客户姓名"_s, u"王先生"_s);
    w->Document().SetModified();
    // A floating library has a place of its own to be written at the end.
    FMain->Dock_ItemTemp->setFloating(true);
    FMain->Dock_ItemTemp->move(5, 6);
    const QString setupFile = FStage->Path(u"IniFiles/Setup.ini"_s);
    const QByteArray setupBefore = KvTest::ReadBytes(setupFile);
    const QByteArray sampleBefore = KvTest::ReadBytes(sample());
    if (answer != mbNone)
        FPrompter->AnswerButton(answer);

    TFakeSessionRequest request;
    request.Allows = interaction;
    FSession->CommitData(request);

    QCOMPARE(request.Cancelled, cancelled);
    QCOMPARE(FPrompter->MessageTexts(),
             answer != mbNone ? QStringList{u"工程【工程预算样本】已被修改，是否保存？"_s} : QStringList());
    const TqxIniFile setup(setupFile);
    if (cancelled) {
        // Kavelin goes on as it was, with nothing written.
        QVERIFY(FMain->isVisible());
        QCOMPARE(FMain->Projects(), QList<TForm_Project*>{w});
        QVERIFY(w->Modified());
        QVERIFY(!FEnd->Done());
        QCOMPARE(KvTest::ReadBytes(setupFile), setupBefore);
        QCOMPARE(KvTest::ReadBytes(sample()), sampleBefore);
        QCOMPARE(FStage->Info->GetSetupValue(u"TW_Left"_s), u"98"_s);
        QCOMPARE(TqxIniFile(FStage->Path(u"App"_s)).ReadString(u"Other"_s, u"QuitExcept"_s), u"1"_s);
        return;
    }
    // The layout and the history are on disk either way.
    QCOMPARE(setup.ReadString(u"Setup"_s, u"TW_Left"_s), u"5"_s);
    QCOMPARE(historyLines(historyFile()).value(0), u"工程预算样本="_s + sample());
    const QString marker = TqxIniFile(FStage->Path(u"App"_s)).ReadString(u"Other"_s, u"QuitExcept"_s);
    if (!interaction) {
        // Nothing could be asked: the changed project stays open and unsaved,
        // and the marker tells the next start that work was left behind.
        QCOMPARE(FMain->Projects(), QList<TForm_Project*>{w});
        QVERIFY(w->Modified());
        QCOMPARE(KvTest::ReadBytes(sample()), sampleBefore);
        QCOMPARE(marker, u"1"_s);
        QVERIFY(!FEnd->Done());
        return;
    }
    // The end of the run, as 退出 ends it.
    QVERIFY(FEnd->Done());
    QVERIFY(FMain->Projects().isEmpty());
    QVERIFY(!FMain->isVisible());
    QCOMPARE(marker, u"0"_s);
    kvProject reread;
    QVERIFY(reread.OpenFile(sample()));
    QCOMPARE(reread.ProjectInfo.Value(u"客户姓名"_s) == u"王先生"_s, answer == mbYes);
    // The session manager asking again finds nothing more to do.
    TFakeSessionRequest again;
    FSession->CommitData(again);
    QVERIFY(!again.Cancelled);
    QCOMPARE(FPrompter->Records.size(), size_t(1));
}

// Stopped after the last project closed, before anything of the end was
// written: the project is in the history all the same.
void TestOrderlyEnd::crashAfterTheLastProjectClosed()
{
    TInstallation inst;
    QVERIFY(inst.Create());
    const QString project = inst.Path(u"工程/预算示例.KVP"_s);
    const KvTest::ProgramRun run = inst.Run({project}, u"main.closed"_s);
    QCOMPARE(run.Code, CrashPoint::CrashExitCode);
    QCOMPARE(historyLines(inst.Path(u"IniFiles/HistoryFiles.lst"_s)), QStringList{u"工程预算样本="_s + project});
    QCOMPARE(inst.Marker(), u"1"_s);
}

void TestOrderlyEnd::crashMarkerClearedLast_data()
{
    QTest::addColumn<QString>("crashAt");
    QTest::addColumn<bool>("envWritten"); // Env.ini is made by the end, before the App file
    QTest::newRow("before the base data") << u"main.closed"_s << false;
    QTest::newRow("before Setup.ini") << u"config.setup"_s << false;
    QTest::newRow("before Env.ini") << u"config.env"_s << false;
    QTest::newRow("before the App file") << u"config.app"_s << true;
    QTest::newRow("not stopped") << QString() << true;
}

void TestOrderlyEnd::crashMarkerClearedLast()
{
    QFETCH(QString, crashAt);
    QFETCH(bool, envWritten);
    TInstallation inst;
    QVERIFY(inst.Create());
    const bool stopped = !crashAt.isEmpty();
    const KvTest::ProgramRun run = inst.Run({}, crashAt);
    QVERIFY2(run.Code == (stopped ? CrashPoint::CrashExitCode : 0), qPrintable(run.Output));
    QCOMPARE(QFileInfo::exists(inst.Path(u"IniFiles/Env.ini"_s)), envWritten);
    // Whatever was written before the stop, the marker was not.
    QCOMPARE(inst.Marker(), stopped ? u"1"_s : u"0"_s);
    QCOMPARE(inst.NextStartSeesAbnormalEnd(), stopped);
}

void TestOrderlyEnd::filesReadAtStart_data()
{
    QTest::addColumn<QString>("file"); // made a pipe: it exists and cannot be read
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("told"); // empty: nothing to tell
    QTest::newRow("history") << u"IniFiles/HistoryFiles.lst"_s << 0 << u"不是普通文件"_s;
    QTest::newRow("tools list") << u"IniFiles/ExternalProgram.lst"_s << 0 << u"不是普通文件"_s;
    QTest::newRow("tips") << u"Help/EveryDayTip"_s << 0 << u"不是普通文件"_s;
    QTest::newRow("Env.ini") << u"IniFiles/Env.ini"_s << 0 << u"不是普通文件"_s;
    QTest::newRow("splash picture") << u"Picture/Flash.jpg"_s << 0 << QString();
    QTest::newRow("App file") << u"App"_s << 1 << u"系统配置文件无法读取！"_s;
}

// Each is read with the same guard: a clear message naming the file, and
// the program goes on (or, for the App file, ends) without hanging or
// aborting; the file is not written over at the end.
void TestOrderlyEnd::filesReadAtStart()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, told);
    TInstallation inst;
    QVERIFY(inst.Create());
    const QString path = inst.Path(file);
    QFile::remove(path);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    // A program that opens the pipe waits for a writer: it is stopped in time.
    const KvTest::ProgramRun run = inst.Run({}, {}, 30000);
    QVERIFY2(run.Code == code, qPrintable(run.Output));
    if (!told.isEmpty())
        QVERIFY2(run.Output.contains(told) && run.Output.contains(path), qPrintable(run.Output));
    QVERIFY(!QFileInfo(path).isFile());
    QVERIFY(QFileInfo::exists(path));
#else
    QSKIP("pipes are a Unix matter here");
#endif
}

// Stopped with the new App file written beside the old one, at the marker
// of its start: the App file is whole, and the next save of it removes
// what the stopped save left.
void TestOrderlyEnd::leftoverOfAnInterruptedSave()
{
    TInstallation inst;
    QVERIFY(inst.Create());
    const QByteArray before = KvTest::ReadBytes(inst.Path(u"App"_s));
    const KvTest::ProgramRun stopped = inst.Run({}, u"file.rename"_s);
    QCOMPARE(stopped.Code, CrashPoint::CrashExitCode);
    QCOMPARE(KvTest::ReadBytes(inst.Path(u"App"_s)), before);
    const QStringList left = inst.Leftovers(u"App"_s);
    QCOMPARE(left.size(), 1);
    QVERIFY(KvTest::ReadBytes(inst.Path(left.first())).contains("QuitExcept=1"));

    const KvTest::ProgramRun next = inst.Run();
    QVERIFY2(next.Code == 0, qPrintable(next.Output));
    QCOMPARE(inst.Leftovers(u"App"_s), QStringList());
    QCOMPARE(inst.Marker(), u"0"_s);
}

QTEST_MAIN(TestOrderlyEnd)
#include "tst_orderlyend.moc"
