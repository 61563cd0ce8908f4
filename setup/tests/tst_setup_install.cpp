// The installation's files without a window: which of the user's files a
// reinstallation finds, how a replacement that fails puts every file back,
// which folders are refused, and what of earlier runs is cleared away.

#include "SetupTestSupport.h"
#include "kvFileTransaction.h"
#include "kvInstallFiles.h"
#include "kvSetup.h"

#include <QDirIterator>
#include <QLockFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TestSetupInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void userFiles();
    void failedReplacementPutsBack_data();
    void failedReplacementPutsBack();
    void linkedFolder_data();
    void linkedFolder();
    void earlierWorkFolders_data();
    void earlierWorkFolders();

private:
    TkvSetupEnvironment environment() const;
    TkvMacroList folders(const QString& program) const;
    // Copies the list's files into program; false with the reason.
    bool install(const QString& program, const std::function<void(const QString&)>& onReplace = {},
                 QString* reason = nullptr);

    std::unique_ptr<QTemporaryDir> FRoot;
};

void TestSetupInstall::initTestCase() { QVERIFY(RegisterInstallFiles()); }

void TestSetupInstall::init()
{
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(FRoot->path() + u"/tmp"_s));
}

TkvSetupEnvironment TestSetupInstall::environment() const
{
    TkvSetupEnvironment env;
    env.TempPath = FRoot->path() + u"/tmp"_s;
    env.Home = FRoot->path() + u"/home"_s;
    env.ResourceRoot = u":/"_s;
    env.Desktop = TkvDesktopFolders::ForHome(env.Home);
    return env;
}

TkvMacroList TestSetupInstall::folders(const QString& program) const
{
    return SetupTest::FoldersUnder(program, program + u"/工程"_s, program + u"/备份"_s, program + u"/模板"_s);
}

bool TestSetupInstall::install(const QString& program, const std::function<void(const QString&)>& onReplace,
                               QString* reason)
{
    TkvSetup setup(environment());
    if (!setup.Prepare())
        return false;
    setup.SetFolders(program, program + u"/工程"_s, program + u"/备份"_s, program + u"/模板"_s);
    setup.OnReplace = onReplace;
    const bool ok = setup.CopyFiles();
    if (reason)
        *reason = setup.FailReason;
    setup.Close();
    return ok;
}

void TestSetupInstall::userFiles()
{
    const QString program = FRoot->path() + u"/p"_s;
    QVERIFY(!TkvSetup::IsInstallation(program));
    QVERIFY(install(program));
    QVERIFY(TkvSetup::IsInstallation(program));
    QVERIFY(QFile::remove(program + u"/Data/MemoDB"_s));

    TkvSetup setup(environment());
    setup.SetFolders(program, program + u"/工程"_s, program + u"/备份"_s, program + u"/模板"_s);
    QStringList found = setup.ExistingUserFiles();
    found.sort();
    QStringList expected;
    for (const QString& file : {u"Data/ItemCateDB"_s, u"Data/ItemsDB"_s, u"Data/MeasureUnit"_s, u"Data/WordsDb"_s,
                                u"IniFiles/ExternalProgram.lst"_s, u"IniFiles/Setup.Ini"_s, u"工程/预算示例.KVP"_s})
        expected << program + u'/' + file;
    QCOMPARE(found, expected);

    // Projects kept in the program folder itself do not make the programs
    // the user's.
    setup.SetFolders(program, program, program + u"/备份"_s, program + u"/模板"_s);
    QVERIFY(KvTest::WriteBytes(program + u"/预算示例.KVP"_s, "mine"));
    found = setup.ExistingUserFiles();
    QVERIFY(found.contains(program + u"/预算示例.KVP"_s));
    QVERIFY(!found.contains(program + u"/Kavelin"_s));
    QCOMPARE(found.size(), expected.size());
}

void TestSetupInstall::failedReplacementPutsBack_data()
{
    QTest::addColumn<int>("failing");
    QTest::newRow("the first file") << 1;
    QTest::newRow("the App file") << 4;
    QTest::newRow("the last file") << 14;
}

void TestSetupInstall::failedReplacementPutsBack()
{
    QFETCH(int, failing);
    const QString program = FRoot->path() + u"/p"_s;
    QVERIFY(install(program));
    // Each of the files a reinstallation replaces, in an older version.
    QMap<QString, QByteArray> before;
    for (const SetupTest::Installed& f : SetupTest::InstalledFiles(folders(program))) {
        const QByteArray older = "older " + f.name.toUtf8();
        QVERIFY(KvTest::WriteBytes(f.path, older));
        before.insert(f.path, older);
    }

    // The new file vanishes just before it would be renamed into place.
    int replaced = 0;
    QString lost;
    QString reason;
    QVERIFY(!install(program,
                     [&](const QString& target) {
                         if (++replaced == failing) {
                             lost = target;
                             QFile::remove(TkvFileTransaction::StagedName(target));
                         }
                     },
                     &reason));
    QVERIFY(!lost.isEmpty());
    QCOMPARE(reason, u"复制文件 "_s + lost + u" 失败！"_s);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(KvTest::ReadBytes(it.key()) == it.value(), qPrintable(it.key()));
    QVERIFY(QFileInfo(program + u"/Kavelin"_s).isExecutable());
    QCOMPARE(SetupTest::Leftovers(FRoot->path()), QStringList());
}

void TestSetupInstall::linkedFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("includingPath");
    QTest::addColumn<QString>("refused"); // empty: none
    QTest::newRow("a file in a linked folder") << u"p"_s << u"p/Data/ItemsDB"_s << false << u"p/Data"_s;
    QTest::newRow("a linked folder to create") << u"p"_s << u"p/Data"_s << true << u"p/Data"_s;
    QTest::newRow("deeper down") << u"p"_s << u"p/Help/sub/x"_s << false << u"p/Help/sub"_s;
    QTest::newRow("a file that is a link") << u"p"_s << u"p/Help/sub"_s << false << QString();
    QTest::newRow("the project folder inside") << u"p"_s << u"p/工程/预算示例.KVP"_s << false << u"p/工程"_s;
    QTest::newRow("the chosen folder a link") << u"q"_s << u"q/Help/EveryDayTip"_s << false << QString();
    QTest::newRow("outside the chosen folders") << u"p"_s << u"elsewhere/x/y"_s << false << QString();
}

void TestSetupInstall::linkedFolder()
{
    QFETCH(QString, program);
    QFETCH(QString, path);
    QFETCH(bool, includingPath);
    QFETCH(QString, refused);
    const QString root = FRoot->path() + u'/';
    QVERIFY(QDir().mkpath(root + u"elsewhere/x"_s) && QDir().mkpath(root + u"p/Help"_s));
    QVERIFY(QFile::link(root + u"elsewhere"_s, root + u"p/Data"_s));
    QVERIFY(QFile::link(root + u"elsewhere"_s, root + u"p/Help/sub"_s));
    QVERIFY(QFile::link(root + u"elsewhere"_s, root + u"p/工程"_s));
    QVERIFY(QFile::link(root + u"p"_s, root + u"q"_s));

    TkvSetup setup(environment());
    setup.SetFolders(root + program, root + program + u"/工程"_s, root + program + u"/备份"_s,
                     root + program + u"/模板"_s);
    QCOMPARE(setup.LinkedFolder(root + path, includingPath), refused.isEmpty() ? QString() : root + refused);
}

void TestSetupInstall::earlierWorkFolders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a run going on") << u"locked"_s << false;
    QTest::newRow("unlocked, two hours old") << u"old"_s << true;
    QTest::newRow("unlocked, just made") << u"young"_s << false;
    QTest::newRow("a link named like one") << u"link"_s << false;
}

void TestSetupInstall::earlierWorkFolders()
{
    // (A run that was killed leaves a lock of a process that is gone: the
    // unattended test kills one.)
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const QString earlier = FRoot->path() + u"/tmp/TmpKavelin-earlier"_s;
    const QString elsewhere = FRoot->path() + u"/elsewhere"_s;
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(KvTest::WriteBytes(elsewhere + u"/FilesList.lst"_s, "kept"));
    QLockFile running(earlier + u"/Kavsetup.lock"_s);
    if (kind == u"link"_s) {
        QVERIFY(QFile::link(elsewhere, earlier));
    } else {
        QVERIFY(QDir().mkpath(earlier));
        QVERIFY(KvTest::WriteBytes(earlier + u"/FilesList.lst"_s, "list"));
    }
    if (kind == u"locked"_s)
        QVERIFY(running.tryLock(0));
    if (kind == u"old"_s) {
        QProcess touch;
        touch.start(u"touch"_s, {u"-d"_s, u"2 hours ago"_s, earlier});
        QVERIFY(touch.waitForFinished(10000) && touch.exitCode() == 0);
    }

    TkvSetup setup(environment());
    QVERIFY(setup.Prepare());
    QCOMPARE(!QFileInfo(earlier).exists() && !QFileInfo(earlier).isSymLink(), removed);
    QCOMPARE(KvTest::ReadBytes(elsewhere + u"/FilesList.lst"_s), QByteArray("kept"));
    // This run's own folder is there, and goes when it closes.
    QVERIFY(QFileInfo(setup.TempFolder).isDir());
    setup.Close();
    QVERIFY(!QFileInfo::exists(setup.TempFolder));
}

QTEST_GUILESS_MAIN(TestSetupInstall)
#include "tst_setup_install.moc"
