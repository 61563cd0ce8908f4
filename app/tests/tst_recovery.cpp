// A crash costs at most the last minute of work: Kavelin is run as a child
// process on a copy of the installation, a project is changed there, and the
// process dies right after its unsaved work was written to the recovery
// folder. The next start says so and offers the work: opened again as the
// modified project it was, thrown away, or kept for later. The project's own
// file is never written by any of it.

#include "AppStage.h"
#include "DataModule_App.h"
#include "KvTestSupport.h"
#include "Win_Main.h"
#include "Win_Project.h"
#include "Win_ProjectBudget.h"
#include "kvItemWindows.h"
#include "kvRecovery.h"
#include "kvYssDataSet.h"
#include "qxCrashPoint.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxDBCtrls_InplaceEdit.h"
#include "qxScriptedPrompter.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The child: the program's own start on the installation copy, the sample
// opened from the command line, one quantity typed into the budget; the
// crash point ends it right after the recovery write.
int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    TAppGlobalInfo info;
    if (!info.Initialize(folder, {}))
        return 2;
    info.SetVariantValue(u"单位名称"_s, u"安居装饰"_s);
    TForm_Project::RecoveryInterval = 1000;
    TDataModule_Data data;
    data.DataModuleCreate(info);
    TForm_Main window(info, data, CreateItemWindows(info, data));
    window.Start();
    window.OpenCommandLine({u"Kavelin"_s, folder + u"/工程/预算示例.KVP"_s});
    TForm_Project* project = window.ActiveProject();
    if (!project)
        return 3;
    project->ShowPage(u"预算书"_s);
    TqxDBGrid* grid = project->BudgetPage->qxDBGrid_Yss;
    TkvYssDataSet& ds = project->BudgetPage->DataSet();
    ds.LocateHeader(1);
    ds.Next();
    grid->setFocus();
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    QTest::keyClicks(grid, u"9"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QTimer::singleShot(10000, &app, [] { std::_Exit(4); }); // the crash point was never reached
    return app.exec();
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void afterACrash_data();
    void afterACrash();

private:
    std::unique_ptr<TAppStage> FStage;
};

void TestRecovery::init()
{
    FStage = std::make_unique<TAppStage>();
    QVERIFY(FStage->Create());
}

void TestRecovery::cleanup() { FStage.reset(); }

void TestRecovery::afterACrash_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("kept"); // the recovery file is still there after the offer
    QTest::newRow("opened again") << int(mbYes) << true << true;
    QTest::newRow("thrown away") << int(mbNo) << false << false;
    QTest::newRow("later") << int(mbCancel) << false << true;
}

void TestRecovery::afterACrash()
{
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(bool, kept);
    const QString sample = FStage->Path(u"工程/预算示例.KVP"_s);
    const QByteArray before = KvTest::ReadBytes(sample);
    FStage->Info.reset(); // the child starts on the installation as it is
    const KvTest::ProgramRun run =
        KvTest::RunProgram(QCoreApplication::applicationFilePath(), {u"--child"_s, FStage->Path(QString())},
                           {{u"KV_CRASH_AT"_s, u"recovery.written"_s}});
    QCOMPARE(run.Code, CrashPoint::CrashExitCode);
    QCOMPARE(KvTest::ReadBytes(sample), before);
    const QStringList left = QDir(FStage->Path(u"恢复"_s)).entryList({u"*.KVP"_s}, QDir::Files);
    QCOMPARE(left.size(), 1);
    const QString recovery = FStage->Path(u"恢复/"_s + left.first());

    // The next start.
    TqxScriptedPrompter prompter;
    prompter.AnswerButton(answer);
    TAppGlobalInfo info;
    info.WriteBackOnFree = false;
    QVERIFY(info.Initialize(FStage->Path(QString()), {}));
    QVERIFY(info.LastQuitAbnormal);
    TDataModule_Data data;
    data.DataModuleCreate(info);
    auto window = std::make_unique<TForm_Main>(info, data, CreateItemWindows(info, data));
    window->OnCompanySettings = [] {};
    window->Start();
    QCOMPARE(prompter.Records.size(), size_t(1));
    const QString text = prompter.MessageTexts().first();
    QVERIFY2(text.startsWith(u"上次程序没有正常退出。工程“工程预算样本”"_s), qPrintable(text));
    QVERIFY2(text.contains(sample), qPrintable(text));
    QCOMPARE(prompter.Last().message.Buttons, mbYes | mbNo | mbCancel);
    QCOMPARE(QFile::exists(recovery), kept);
    TForm_Project* project = window->ActiveProject();
    QCOMPARE(project != nullptr, opened);
    if (opened) {
        QVERIFY(project->Modified());
        QCOMPARE(project->Document().FileName(), sample);
        QCOMPARE(project->RecoveryFile(), recovery);
        TkvYssDataSet& ds = project->Document().kvYssDS_Main;
        QVERIFY(ds.LocateHeader(1));
        ds.Next();
        QCOMPARE(ds.FieldByName(u"数量"_s)->AsFloat(), 9.0);
        QCOMPARE(KvTest::ReadBytes(sample), before);
    }
    for (QMdiSubWindow* w : window->MdiArea->subWindowList())
        delete w;
    window.reset();
    // The work opened again went with the window that closed unsaved.
    QCOMPARE(QFile::exists(recovery), kept && !opened);
}

int main(int argc, char** argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
