// One running Kavelin per installation: a second start hands its project to
// the running copy and ends; a crashed copy's lock keeps nobody out.

#include "GbkText.h"
#include "KvStageCopy.h"
#include "KvTestSupport.h"
#include "kvInstanceLock.h"
#include "kvSingleInstance.h"
#include "qxIniFile.h"
#include "qxScriptedPrompter.h"
#include "qxStrings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOver();
    void staleLockOfKilledCopy();
    void holderThatDoesNotAnswer();
    void unreadableLockOfACopyKilledWhileWritingIt_data();
    void unreadableLockOfACopyKilledWhileWritingIt();
    void waitsForAHolderAboutToLetGo();
    void commandLineWaitsForReceiver();
    void serverNamePerInstallation();
};

void TestSingleInstance::secondStartHandsOver()
{
    KvTest::StageCopy stage;
    QVERIFY(stage.Create());
    const QString kavelin = stage.Path(u"Kavelin"_s);
    KvTest::RunningProgram first(kavelin, {}, {{u"KV_QUIT_AFTER_HANDOVER"_s, u"1"_s}}, stage.Root());
    QVERIFY2(KvTest::WaitForFile(stage.Path(u"IniFiles/Kavelin.lock"_s)), qPrintable(first.Output()));

    // Named relative to the second copy's own working folder.
    const KvTest::ProgramRun second = KvTest::RunProgram(kavelin, {u"工程/预算示例.KVP"_s}, {}, 30000, stage.Root());
    QCOMPARE(second.Code, 0);
    // The first copy opened it: closed at its end, it heads the history.
    QCOMPARE(first.WaitForEnd(), 0);
    const QString text = Gbk::Decode(KvTest::ReadBytes(stage.Path(u"IniFiles/HistoryFiles.lst"_s)));
    const TNameValueList history(TqxIniFile::SplitLines(text));
    QVERIFY2(history.Count() > 0 && history.ValueFromIndex(0) == stage.Path(u"工程/预算示例.KVP"_s), qPrintable(text));
    QVERIFY(!QFileInfo::exists(stage.Path(u"IniFiles/Kavelin.lock"_s)));
}

void TestSingleInstance::staleLockOfKilledCopy()
{
    KvTest::StageCopy stage;
    QVERIFY(stage.Create());
    const QString lock = stage.Path(u"IniFiles/Kavelin.lock"_s);
    {
        KvTest::RunningProgram crashed(stage.Path(u"Kavelin"_s), {}, {}, stage.Root());
        QVERIFY2(KvTest::WaitForFile(lock), qPrintable(crashed.Output()));
        crashed.Kill();
    }
    QVERIFY(QFileInfo::exists(lock));
    const KvTest::ProgramRun next =
        KvTest::RunProgram(stage.Path(u"Kavelin"_s), {}, {{u"KV_QUIT_AFTER_START"_s, u"1"_s}}, 30000, stage.Root());
    QCOMPARE(next.Code, 0);
    // It ran and ended in order, as only a running copy does.
    QCOMPARE(TqxIniFile(stage.Path(u"App"_s)).ReadInteger(u"Other"_s, u"QuitExcept"_s, -1), 0);
    QVERIFY(!QFileInfo::exists(lock));
}

// A copy killed right after making its lock, before writing its process into
// it: the lock is there but says nothing. A fresh one may be a start still
// writing it; one older than any start takes to write keeps nobody out.
void TestSingleInstance::unreadableLockOfACopyKilledWhileWritingIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("taken");
    QTest::newRow("empty, just made") << QByteArray() << 0 << false;
    QTest::newRow("empty, a minute old") << QByteArray() << 60 << true;
    QTest::newRow("half written, a minute old") << QByteArray("12") << 60 << true;
}

void TestSingleInstance::unreadableLockOfACopyKilledWhileWritingIt()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString lockFile = dir.filePath(u"Kavelin.lock"_s);
    {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    TkvInstanceLock later(dir.path());
    QCOMPARE(later.TryLock() == TkvInstanceLock::TState::Locked, taken);
    QVERIFY(QFileInfo::exists(lockFile));
}

void TestSingleInstance::holderThatDoesNotAnswer()
{
    // A copy that holds the installation but never listens (hung, or another
    // user's): the later start says so and ends rather than run beside it.
    QTemporaryDir dir;
    TqxScriptedPrompter prompter;
    TkvInstanceLock holder(dir.path());
    QCOMPARE(holder.TryLock(), TkvInstanceLock::TState::Locked);
    TkvSingleInstance later(dir.path());
    later.WaitMs = 300;
    QCOMPARE(later.Start({u"Kavelin"_s}), TkvSingleInstance::TStart::NoAnswer);
    QCOMPARE(prompter.Records.size(), size_t(1));
    QVERIFY2(prompter.Last().message.Text.contains(u"已经在运行"_s), qPrintable(prompter.Last().message.Text));
    QCOMPARE(prompter.Last().message.Icon, TMsgIcon::Warning);
    QVERIFY(!later.Listening());

    // Once it is gone, the next start is the running copy.
    holder.Unlock();
    TkvSingleInstance next(dir.path());
    QCOMPARE(next.Start({u"Kavelin"_s}), TkvSingleInstance::TStart::First);
    QVERIFY(next.Listening());
}

void TestSingleInstance::waitsForAHolderAboutToLetGo()
{
    // Restorix holds the installation while it puts restored tables in
    // place: a Kavelin started then waits and runs once it is done.
    QTemporaryDir dir;
    TqxScriptedPrompter prompter;
    TkvInstanceLock restorix(dir.path());
    QCOMPARE(restorix.TryLock(), TkvInstanceLock::TState::Locked);
    std::atomic<int> result{-1};
    std::thread start([&] {
        TkvSingleInstance kavelin(dir.path());
        result = int(kavelin.Start({u"Kavelin"_s}));
    });
    QTest::qWait(300);
    QCOMPARE(result.load(), -1);
    restorix.Unlock();
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 10000);
    start.join();
    QCOMPARE(result.load(), int(TkvSingleInstance::TStart::First));
    QVERIFY(prompter.Records.empty());
}

void TestSingleInstance::commandLineWaitsForReceiver()
{
    // A later start may come while the running copy is still loading (no
    // receiver yet) or asking the user something: its project is opened
    // once the copy can, and never lost.
    QTemporaryDir dir;
    QVERIFY(KvTest::WriteBytes(dir.filePath(u"p.KVP"_s), "x"));
    TkvSingleInstance running(dir.path());
    QCOMPARE(running.Start({u"Kavelin"_s}), TkvSingleInstance::TStart::First);

    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::atomic<int> result{-1};
    std::thread later([&] {
        TkvSingleInstance second(dir.path());
        result = int(second.Start({u"Kavelin"_s, u"p.KVP"_s, u"-debug"_s}));
    });
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 20000);
    later.join();
    QDir::setCurrent(before);
    QCOMPARE(result.load(), int(TkvSingleInstance::TStart::HandedOver));

    QDialog question;
    question.setModal(true);
    question.show();
    QList<QStringList> received;
    running.SetReceiver([&](const QStringList& arguments) { received.append(arguments); });
    QTest::qWait(500);
    QVERIFY(received.isEmpty());
    question.close();
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received[0].mid(1), (QStringList{QFileInfo(dir.filePath(u"p.KVP"_s)).absoluteFilePath(), u"-debug"_s}));
}

void TestSingleInstance::serverNamePerInstallation()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(u"安装甲/IniFiles"_s);
    const QString b = dir.filePath(u"安装乙/IniFiles"_s);
    // A folder name far longer than a socket address may be.
    const QString deep = dir.filePath(QString(40, u'装') + u"/IniFiles"_s);
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b) && QDir().mkpath(deep));
    QVERIFY(QFile::link(dir.filePath(u"安装甲"_s), dir.filePath(u"链接"_s)));

    const QString nameA = TkvSingleInstance(a).ServerName();
    QVERIFY(nameA != TkvSingleInstance(b).ServerName());
    QCOMPARE(TkvSingleInstance(dir.filePath(u"链接/IniFiles"_s)).ServerName(), nameA);

    TkvSingleInstance longOne(deep);
    const QString name = longOne.ServerName();
    const QString socketPath = name.startsWith(u'/') ? name : QDir::tempPath() + u'/' + name;
    QVERIFY2(QFile::encodeName(socketPath).size() <= 100, qPrintable(socketPath));
    QCOMPARE(longOne.Start({u"Kavelin"_s}), TkvSingleInstance::TStart::First);
    QVERIFY(longOne.Listening());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
