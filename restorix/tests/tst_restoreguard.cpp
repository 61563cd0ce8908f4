// A restore never leaves a mix of backed-up and current tables, and never
// runs under a Kavelin of the same installation, which would write its own
// tables over the restored ones when it ends.

#include "AppClasses.h"
#include "BackupData.h"
#include "BaseDataPackets.h"
#include "GbkText.h"
#include "KavelinFiles.h"
#include "KvStageCopy.h"
#include "KvTestSupport.h"
#include "Win_RestorixMain.h"
#include "Win_RestoreData.h"
#include "kvRestoreJournal.h"
#include "qxCrashPoint.h"
#include "qxCtrls_Label.h"
#include "qxErrors.h"
#include "qxScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QStringList kFiles{u"ItemsDB"_s, u"ItemCateDB"_s, u"MemoDB"_s, u"MeasureUnit"_s, u"WordsDb"_s};

void writeApp(const QString& root)
{
    QDir().mkpath(root + u"/Data"_s);
    QDir().mkpath(root + u"/IniFiles"_s);
    const QString app =
        u"[Software]\r\nSoftName=Kavelin\r\nVersion=1.0\r\n[Files]\r\n系统项目库=[数据]ItemsDB\r\n"
        "系统项目类别库=[数据]ItemCateDB\r\n计量单位库=[数据]MeasureUnit\r\n工艺材料=[数据]MemoDB\r\n"
        "单词库=[数据]WordsDb\r\n[Paths]\r\nApp=\r\n配置=[App]IniFiles\\\r\n数据=[App]Data\\\r\n备份=[App]备份\\\r\n"_s;
    KvTest::WriteBytes(root + u"/App"_s, Gbk::Encode(app));
}

std::unique_ptr<TAppGlobalInfo> loadInfo(const QString& root)
{
    auto info = std::make_unique<TAppGlobalInfo>();
    info->WriteBackOnFree = false;
    if (!info->Initialize(root, {}))
        return nullptr;
    return info;
}

void fillTables(const QString& root, const QByteArray& tag)
{
    for (const QString& f : kFiles)
        KvTest::WriteBytes(root + u"/Data/"_s + f, KvTest::TablePacket(f, tag + f.toLatin1()));
}

// A backup of every table as it is now.
QString backUp(const TAppGlobalInfo& info, const QString& path)
{
    TKVFile backup;
    BuildBackup(backup, BackupRows(info));
    return backup.SaveToFile(path) ? path : QString();
}

} // namespace

class TestRestoreGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedRestore_data();
    void killedRestore();
    void refusedWhileKavelinRuns();
};

void TestRestoreGuard::killedRestore_data()
{
    QTest::addColumn<QString>("crashAt");
    QTest::addColumn<QString>("startCrashAt"); // a second kill, while the next start finishes it
    QTest::addColumn<QString>("nextStart");    // the program started next: "Restorix" or "Kavelin"
    QTest::addColumn<QString>("tables");       // what the tables hold in the end: "backup" or "current"
    QTest::addColumn<QString>("said");         // what the next start says
    const QString restorix = u"Restorix"_s;
    const QString kavelin = u"Kavelin"_s;
    QTest::newRow("not killed") << QString() << QString() << restorix << u"backup"_s << QString();
    QTest::newRow("before anything is written")
        << u"restore.prepare"_s << QString() << restorix << u"current"_s << QString();
    QTest::newRow("writing the first table")
        << u"restore.stage"_s << QString() << restorix << u"current"_s << u"恢复没有完成"_s;
    QTest::newRow("writing the last table")
        << u"restore.stage#5"_s << QString() << restorix << u"current"_s << u"恢复没有完成"_s;
    QTest::newRow("all tables written, then Kavelin")
        << u"restore.commit"_s << QString() << kavelin << u"current"_s << u"恢复没有完成"_s;
    // Each of the five tables is moved aside, then replaced.
    for (int i = 1; i <= 10; ++i)
        QTest::addRow("replacement %d of 10", i)
            << u"restore.replace#%1"_s.arg(i) << QString() << restorix << u"backup"_s << u"恢复已经完成"_s;
    QTest::newRow("replacement 5 of 10, then Kavelin")
        << u"restore.replace#5"_s << QString() << kavelin << u"backup"_s << u"恢复已经完成"_s;
    QTest::newRow("removing the old tables")
        << u"restore.finish"_s << QString() << restorix << u"backup"_s << u"恢复已经完成"_s;
    QTest::newRow("killed again while the next start finishes it")
        << u"restore.replace#4"_s << u"restore.recover#2"_s << restorix << u"backup"_s << u"恢复已经完成"_s;
}

void TestRestoreGuard::killedRestore()
{
    QFETCH(QString, crashAt);
    QFETCH(QString, startCrashAt);
    QFETCH(QString, nextStart);
    QFETCH(QString, tables);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString root = dir.path();
    writeApp(root);
    fillTables(root, "backup:");
    std::unique_ptr<TAppGlobalInfo> info = loadInfo(root);
    QVERIFY(info);
    const QString backup = backUp(*info, root + u"/all.KVB"_s);
    QVERIFY(!backup.isEmpty());
    fillTables(root, "current:");

    const QString self = QCoreApplication::applicationFilePath();
    const KvTest::ProgramRun run =
        KvTest::RunProgram(self, {u"--restore"_s, root, backup}, {{u"KV_CRASH_AT"_s, crashAt}});
    QCOMPARE(run.Code, crashAt.isEmpty() ? 0 : CrashPoint::CrashExitCode);
    if (!startCrashAt.isEmpty()) {
        const KvTest::ProgramRun again = KvTest::RunProgram(self, {u"--start"_s, root}, {{u"KV_CRASH_AT"_s, startCrashAt}});
        QCOMPARE(again.Code, CrashPoint::CrashExitCode);
    }

    // The next start puts the tables right and says what it did; Kavelin
    // does it once it holds the installation, before it reads the tables.
    const TRestoreNotice notice =
        nextStart == u"Kavelin"_s ? FinishInterruptedRestore(*info) : FinishRestoreAtStart(*info);
    if (said.isEmpty()) {
        QVERIFY2(notice.Text.isEmpty(), qPrintable(notice.Text));
    } else {
        QVERIFY2(notice.Text.startsWith(u"上次恢复基本数据时程序被中断"_s), qPrintable(notice.Text));
        QVERIFY2(notice.Text.contains(said), qPrintable(notice.Text));
        QVERIFY2(notice.Text.contains(backup), qPrintable(notice.Text));
        QVERIFY2(notice.Text.contains(u"系统项目库、系统项目类别库、工艺材料、计量单位库、单词库"_s), qPrintable(notice.Text));
        QCOMPARE(notice.Caption, u"提示"_s);
        QCOMPARE(notice.Icon, TMsgIcon::Warning);
    }
    for (const QString& f : kFiles)
        QCOMPARE(KvTest::ReadBytes(root + u"/Data/"_s + f), KvTest::TablePacket(f, tables.toLatin1() + ':' + f.toLatin1()));
    // Nothing of the restore is left beside the tables.
    QStringList left = QDir(root + u"/Data"_s).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = kFiles;
    expected.sort();
    QCOMPARE(left, expected);
    // Kavelin's start after it has nothing more to say.
    QVERIFY(FinishInterruptedRestore(*info).Text.isEmpty());
}

void TestRestoreGuard::refusedWhileKavelinRuns()
{
    KvTest::StageCopy stage;
    QVERIFY(stage.Create());
    TqxScriptedPrompter prompter;
    std::unique_ptr<TAppGlobalInfo> info = loadInfo(stage.Root());
    QVERIFY(info);
    const QString backup = backUp(*info, stage.Path(u"备份/all.KVB"_s));
    QVERIFY(!backup.isEmpty());
    fillTables(stage.Root(), "current:");

    KvTest::RunningProgram kavelin(stage.Path(u"Kavelin"_s), {}, {}, stage.Root());
    QVERIFY2(KvTest::WaitForFile(stage.Path(u"IniFiles/Kavelin.lock"_s)), qPrintable(kavelin.Output()));

    // Asked from the main window: refused before a backup file is chosen.
    TForm_RestorixMain window(*info, u"Kavelin 工具 - 数据维护"_s);
    window.show();
    QTest::mouseClick(window.Label_Restore, Qt::LeftButton);
    QCOMPARE(prompter.Records.size(), size_t(1));
    const TMessageRequest refusal = prompter.Last().message;
    QVERIFY2(refusal.Text.startsWith(u"请先退出 Kavelin"_s), qPrintable(refusal.Text));
    QCOMPARE(refusal.Caption, u"提示"_s);
    QCOMPARE(refusal.Icon, TMsgIcon::Warning);

    // A dialog opened before Kavelin started: refused once confirmed, and it stays open.
    TForm_RestoreData dialog;
    prompter.AnswerFiles({backup});
    QVERIFY(dialog.ChooseBackup(*info));
    dialog.show();
    prompter.AnswerButton(mbYes);
    dialog.Button_Action->click();
    QCOMPARE(prompter.Last().message.Text, refusal.Text);
    QVERIFY(dialog.isVisible());
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, RestoreFiles(*info, dialog.Backup, dialog.Rows()));
    for (const QString& f : kFiles)
        QCOMPARE(KvTest::ReadBytes(stage.Path(u"Data/"_s + f)), KvTest::TablePacket(f, "current:" + f.toLatin1()));

    // Kavelin gone (killed: its lock is left behind): the restore goes through.
    kavelin.Kill();
    QVERIFY(QFileInfo::exists(stage.Path(u"IniFiles/Kavelin.lock"_s)));
    prompter.AnswerButton(mbYes);
    dialog.Button_Action->click();
    QCOMPARE(prompter.Last().message.Text, u"基本数据恢复成功！"_s);
    QVERIFY(!dialog.isVisible());
    QVERIFY(KvTest::ReadBytes(stage.Path(u"Data/ItemsDB"_s)) != KvTest::TablePacket(u"ItemsDB"_s, "current:ItemsDB"));
    QCOMPARE(KvTest::ReadBytes(stage.Path(u"Data/WordsDb"_s)),
             KvTest::ReadBytes(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/Data/WordsDb"_s));
}

// The child: a restore of the whole backup, or the next start of Restorix.
static int child(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<TAppGlobalInfo> info = loadInfo(QString::fromLocal8Bit(argv[2]));
    if (!info)
        return 2;
    try {
        if (mode == u"--restore"_s) {
            TKVFile backup;
            backup.SetFileName(QString::fromLocal8Bit(argv[3]));
            RestoreFiles(*info, backup, RestoreRows(backup, *info));
        } else {
            FinishRestoreAtStart(*info);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if ((argc == 4 && qstrcmp(argv[1], "--restore") == 0) || (argc == 3 && qstrcmp(argv[1], "--start") == 0))
        return child(argc, argv);
    QApplication app(argc, argv);
    TestRestoreGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_restoreguard.moc"
