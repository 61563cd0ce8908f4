// The staged Kavsetup run without a window, as a firm installs many
// computers: into temporary folders, for a temporary home.

#include "SetupTestSupport.h"
#include "kvDesktop.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TestSetupUnattended : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void install();
    void reinstall_data();
    void reinstall();
    void failureRemovesWrittenFiles();
    void failedReinstallKeepsTheOldFiles();
    void killedInstall_data();
    void killedInstall();
    void plantedLink_data();
    void plantedLink();
    void help();
    void badArguments();
    void installedKavelinStarts();

private:
    // Runs the staged Kavsetup; returns its exit code, its output in FOutput.
    int runSetup(const QStringList& args, const QList<std::pair<QString, QString>>& extra = {});
    QProcessEnvironment environment() const;
    TkvMacroList folders() const;
    QString program() const { return FRoot->path() + u"/Orbelle软件 1/Kavelin"_s; }
    QStringList folderArgs() const;
    // Turns the fresh installation into one that was used: the program's
    // files an older version's, the user's files edited, and files of the
    // user's that no installer ships. Returns every such file's bytes.
    QMap<QString, QByteArray> useInstallation();
    // The user's files that no installer ships.
    QStringList unshipped() const;
    // What this installer writes for a file of the list, over a used installation.
    QByteArray expectedOverUsed(const SetupTest::Installed& f) const;
    static QByteArray olderKavelin() { return "#!/bin/sh\n# an older Kavelin\nexit 0\n"; }

    std::unique_ptr<QTemporaryDir> FRoot;
    // A fresh installation the kill cases start from, copied for each.
    std::unique_ptr<QTemporaryDir> FInstalled;
    QString FHome;
    QString FTemp;
    QString FOutput;
};

void TestSetupUnattended::init()
{
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(FRoot->isValid());
    FHome = FRoot->path() + u"/home"_s;
    FTemp = FRoot->path() + u"/tmp"_s;
    QVERIFY(QDir().mkpath(FHome) && QDir().mkpath(FTemp));
}

QProcessEnvironment TestSetupUnattended::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, FHome);
    env.insert(u"TMPDIR"_s, FTemp);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

int TestSetupUnattended::runSetup(const QStringList& args, const QList<std::pair<QString, QString>>& extra)
{
    QProcess p;
    QProcessEnvironment env = environment();
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(SetupTest::StageDir() + u"/Kavsetup"_s, QStringList{u"--unattended"_s} + args);
    if (!p.waitForFinished(240000))
        return -1;
    FOutput = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList TestSetupUnattended::folderArgs() const
{
    return {u"--program"_s, program(), u"--project"_s, FRoot->path() + u"/工程"_s, u"--backup"_s,
            FRoot->path() + u"/备份"_s, u"--template"_s, FRoot->path() + u"/模板"_s, u"--no-run"_s};
}

QStringList TestSetupUnattended::unshipped() const
{
    return {program() + u"/IniFiles/Env.ini"_s,           program() + u"/IniFiles/HistoryFiles.lst"_s,
            program() + u"/IniFiles/Grids/TemplateGrid"_s, FRoot->path() + u"/工程/mine.KVP"_s,
            FRoot->path() + u"/备份/mine.KVB"_s,            FRoot->path() + u"/模板/mine.KVT"_s};
}

QMap<QString, QByteArray> TestSetupUnattended::useInstallation()
{
    QMap<QString, QByteArray> files;
    for (const SetupTest::Installed& f : SetupTest::InstalledFiles(folders())) {
        QByteArray bytes = (SetupTest::IsUserFile(f.name) ? "the user's " : "older ") + f.name.toUtf8();
        if (f.name == u"KAVELIN"_s) {
            bytes = olderKavelin();
        } else if (f.name == u"APP"_s) {
            // An older version's App file, with a mark a program left in it.
            TqxIniFile app(f.path);
            app.WriteString(u"Software"_s, u"Version"_s, u"0.9"_s);
            app.WriteString(u"Other"_s, u"LastRestore"_s, u"interrupted"_s);
            bytes = app.ToBytes();
        }
        files.insert(f.path, bytes);
    }
    for (const QString& mine : unshipped())
        files.insert(mine, "mine: " + mine.toUtf8());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (!KvTest::WriteBytes(it.key(), it.value()))
            qWarning("cannot write %s", qPrintable(it.key()));
    return files;
}

QByteArray TestSetupUnattended::expectedOverUsed(const SetupTest::Installed& f) const
{
    if (f.name != u"APP"_s)
        return SetupTest::ExpectedBytes(f, folders());
    TqxIniFile app(f.staged);
    app.WriteString(u"Other"_s, u"LastRestore"_s, u"interrupted"_s);
    app.WriteString(u"PATHS"_s, u"工程"_s, folders().Value(u"PROJECT"_s));
    app.WriteString(u"PATHS"_s, u"备份"_s, folders().Value(u"BACKUP"_s));
    app.WriteString(u"PATHS"_s, u"模板"_s, folders().Value(u"TEMPLATE"_s));
    app.WriteString(u"PATHS"_s, u"App"_s, folders().Value(u"PROGRAM"_s));
    return app.ToBytes();
}

TkvMacroList TestSetupUnattended::folders() const
{
    return SetupTest::FoldersUnder(program(), FRoot->path() + u"/工程"_s, FRoot->path() + u"/备份"_s,
                                   FRoot->path() + u"/模板"_s);
}

void TestSetupUnattended::install()
{
    // The data folders chosen without a trailing separator still get their files.
    QCOMPARE(runSetup({u"--program"_s, program(), u"--project"_s, FRoot->path() + u"/工程"_s, u"--backup"_s,
                       FRoot->path() + u"/备份"_s, u"--template"_s, FRoot->path() + u"/模板"_s, u"--no-run"_s}),
             0);
    QVERIFY2(FOutput.contains(u"Kavelin 1.0 已成功安装！"_s), qPrintable(FOutput));
    QVERIFY2(FOutput.contains(program() + u"/Data/ItemsDB"_s), qPrintable(FOutput));

    int compared = 0;
    SetupTest::VerifyInstalledFiles(folders(), &compared);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(compared, 23);
    for (const QString& dir : {u"Data"_s, u"IniFiles/Grids"_s, u"Bin"_s, u"Picture"_s, u"Help"_s})
        QVERIFY2(QFileInfo(program() + u'/' + dir).isDir(), qPrintable(dir));
    for (const QString& dir : {u"/备份"_s, u"/模板"_s})
        QVERIFY(QFileInfo(FRoot->path() + dir).isDir());
    QVERIFY(QFileInfo(program() + u"/Restorix"_s).isExecutable());
    QVERIFY(!QFileInfo(program() + u"/App"_s).isExecutable());

    // The App file: the four folders, and everything else as shipped.
    const TqxIniFile app(program() + u"/App"_s);
    QCOMPARE(app.ReadString(u"Paths"_s, u"工程"_s), FRoot->path() + u"/工程/"_s);
    QCOMPARE(app.ReadString(u"Paths"_s, u"备份"_s), FRoot->path() + u"/备份/"_s);
    QCOMPARE(app.ReadString(u"Paths"_s, u"模板"_s), FRoot->path() + u"/模板/"_s);
    QCOMPARE(app.ReadString(u"Paths"_s, u"App"_s), program() + u'/');
    const TqxIniFile shipped(SetupTest::PristineDir() + u"/App"_s);
    QCOMPARE(app.ReadSectionValues(u"Files"_s), shipped.ReadSectionValues(u"Files"_s));
    QCOMPARE(app.ReadString(u"Paths"_s, u"配置"_s), u"[App]IniFiles\\"_s);
    QVERIFY(KvTest::ReadBytes(program() + u"/App"_s).contains("\r\n"));

    // The shortcuts: the menu entries, the desktop, no quick launch.
    const QString apps = FHome + u"/.local/share/applications/Kavelin/"_s;
    const QString kavelinEntry = apps + u"Kavelin 1.0(测试版).desktop"_s;
    for (const QString& entry : QStringList{kavelinEntry, apps + u"备份与恢复.desktop"_s, FHome + u"/Desktop/Kavelin 1.0.desktop"_s}) {
        QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
        QCOMPARE(SetupTest::ValidateDesktopEntry(entry), QString());
        // The program's own picture, one a desktop can show.
        const QString entryText = QString::fromUtf8(KvTest::ReadBytes(entry));
        const qsizetype at = entryText.indexOf(u"\nIcon="_s);
        QVERIFY2(at >= 0, qPrintable(entryText));
        const QString icon = entryText.mid(at + 6, entryText.indexOf(u'\n', at + 1) - at - 6);
        QCOMPARE(icon, program() + u"/Picture/Kavelin.png"_s);
        QVERIFY(KvTest::ReadBytes(icon).startsWith("\x89PNG\r\n\x1a\n"));
    }
    const QString text = QString::fromUtf8(KvTest::ReadBytes(kavelinEntry));
    QVERIFY2(text.contains(u"\nExec=\""_s + program() + u"/Kavelin\" %f\n"_s), qPrintable(text));
    QVERIFY(text.contains(u"\nMimeType=application/x-kavelin-project;application/x-kavelin-template;\n"_s));
    QVERIFY(text.contains(u"\nComment=Orbelle家装系列软件－Kavelin\n"_s));
    QVERIFY(QString::fromUtf8(KvTest::ReadBytes(apps + u"备份与恢复.desktop"_s))
                .contains(u"\nExec=\""_s + program() + u"/Restorix\"\n"_s));

    // The file types: the package, the refreshed database and the default.
    QCOMPARE(KvTest::ReadBytes(FHome + u"/.local/share/mime/packages/kavelin.xml"_s), MimePackage());
    if (!QStandardPaths::findExecutable(u"update-mime-database"_s).isEmpty()) {
        const QByteArray globs = KvTest::ReadBytes(FHome + u"/.local/share/mime/globs2"_s);
        QVERIFY2(globs.contains("application/x-kavelin-project:*.kvp"), globs.constData());
        QVERIFY(globs.contains("application/x-kavelin-template:*.kvt"));
        QVERIFY(globs.contains("application/x-kavelin-backup:*.kvb"));
    }
    if (!QStandardPaths::findExecutable(u"xdg-mime"_s).isEmpty()) {
        QProcess query;
        query.setProcessEnvironment(environment());
        query.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, QString::fromUtf16(kMimeProject)});
        QVERIFY(query.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), u"Kavelin-Kavelin 1.0(测试版).desktop"_s);
    }

    // Nothing of the run is left in the temporary folder.
    QCOMPARE(QDir(FTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestSetupUnattended::reinstall_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::newRow("the user's files kept") << false;
    QTest::newRow("--fresh-start replaces them") << true;
}

void TestSetupUnattended::reinstall()
{
    QFETCH(bool, fresh);
    QCOMPARE(runSetup(folderArgs()), 0);
    // The template written in another letter case than the list gives it.
    QVERIFY(QFile::rename(program() + u"/Data/standard.kvt"_s, program() + u"/Data/Standard.kvt"_s));
    const QMap<QString, QByteArray> used = useInstallation();

    QCOMPARE(runSetup(folderArgs() + (fresh ? QStringList{u"--fresh-start"_s} : QStringList())), 0);
    QVERIFY2(FOutput.contains(fresh ? u"发现已安装的 Kavelin：全新安装，用户数据将被替换。"_s
                                    : u"发现已安装的 Kavelin：保留用户数据。"_s),
             qPrintable(FOutput));
    QCOMPARE(FOutput.contains(u"保留用户文件 "_s + program() + u"/Data/ItemsDB"_s), !fresh);

    // The program's files are this installer's; the user's as they were,
    // or, on a fresh start, as shipped.
    QStringList except{u"APP"_s};
    for (const SetupTest::Installed& f : SetupTest::InstalledFiles(folders())) {
        if (SetupTest::IsUserFile(f.name) && !fresh) {
            QCOMPARE(KvTest::ReadBytes(f.path), used.value(f.path));
            except << f.name;
        }
    }
    int compared = 0;
    SetupTest::VerifyInstalledFiles(folders(), &compared, except);
    QCOMPARE(compared, fresh ? 22 : 14);
    // Files no installer ships are never touched, fresh start or not.
    for (const QString& mine : unshipped())
        QCOMPARE(KvTest::ReadBytes(mine), used.value(mine));
    // The App file is this version's with the chosen folders, and keeps what
    // the programs recorded in it.
    QCOMPARE(KvTest::ReadBytes(program() + u"/App"_s),
             expectedOverUsed({u"APP"_s, program() + u"/App"_s, SetupTest::PristineDir() + u"/App"_s}));
    // The existing file was replaced where it lies, not doubled.
    QCOMPARE(QDir(program() + u"/Data"_s).entryList({u"*.kvt"_s}, QDir::Files), QStringList{u"Standard.kvt"_s});
    QVERIFY(QFileInfo(program() + u"/Kavelin"_s).isExecutable());
    QCOMPARE(SetupTest::Leftovers(FRoot->path()), QStringList());
}

void TestSetupUnattended::failureRemovesWrittenFiles()
{
    // A folder where the item library goes: the copying fails in the middle.
    QVERIFY(QDir().mkpath(program() + u"/Data/ItemsDB"_s));
    QCOMPARE(runSetup({u"--program"_s, program(), u"--project"_s, FRoot->path() + u"/工程"_s, u"--backup"_s,
                       FRoot->path() + u"/备份"_s, u"--template"_s, FRoot->path() + u"/模板"_s, u"--no-run"_s}),
             1);
    QVERIFY2(FOutput.contains(u"失败原因：复制文件 "_s + program() + u"/Data/ItemsDB 失败！"_s), qPrintable(FOutput));

    // The files written before it are gone again, the folders stay.
    QStringList left;
    QDirIterator it(FRoot->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    QCOMPARE(left, QStringList());
    for (const QString& dir : {u"Data/ItemsDB"_s, u"IniFiles/Grids"_s, u"Help"_s})
        QVERIFY2(QFileInfo(program() + u'/' + dir).isDir(), qPrintable(dir));
    QVERIFY(QFileInfo(FRoot->path() + u"/工程"_s).isDir());
    QVERIFY(!QFileInfo::exists(FHome + u"/.local/share/applications"_s));
}

void TestSetupUnattended::failedReinstallKeepsTheOldFiles()
{
    QCOMPARE(runSetup(folderArgs()), 0);
    const QMap<QString, QByteArray> used = useInstallation();
    // Late in the list, something else holds the place of the tips.
    const QString tips = program() + u"/Help/EveryDayTip"_s;
    QVERIFY(QFile::remove(tips) && QDir().mkpath(tips + u"/mine"_s));

    QCOMPARE(runSetup(folderArgs() + QStringList{u"--fresh-start"_s}), 1);
    QVERIFY2(FOutput.contains(u"失败原因：复制文件 "_s + tips + u" 失败！"_s), qPrintable(FOutput));
    // Every file is the one that was there before: the programs, the App
    // file, the settings, the user's tables.
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        if (it.key() != tips)
            QVERIFY2(KvTest::ReadBytes(it.key()) == it.value(), qPrintable(it.key()));
    QVERIFY(QFileInfo(program() + u"/Kavelin"_s).isExecutable());
    QVERIFY(QFileInfo(tips + u"/mine"_s).isDir());
    QCOMPARE(SetupTest::Leftovers(FRoot->path()), QStringList());
    QCOMPARE(QDir(FTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestSetupUnattended::killedInstall_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<bool>("committed"); // every file replaced before the kill
    // A reinstallation replaces the fourteen program files; each replacement
    // is a kill point.
    for (int n = 1; n <= 14; ++n)
        QTest::addRow("replacement %d", n) << u"setup.replace#%1"_s.arg(n) << false << false;
    QTest::newRow("halfway through writing Restorix") << u"setup.write#1"_s << false << false;
    QTest::newRow("first file staged") << u"setup.stage#1"_s << false << false;
    QTest::newRow("every file staged") << u"setup.stage#14"_s << false << false;
    QTest::newRow("replaced, no old file dropped yet") << u"setup.cleanup#1"_s << false << true;
    QTest::newRow("replaced, last old file dropping") << u"setup.cleanup#14"_s << false << true;
    // A fresh start killed after it replaced the item library loses nothing;
    // once it has replaced everything, it has done what was asked.
    QTest::newRow("fresh start, library replaced") << u"setup.replace#9"_s << true << false;
    QTest::newRow("fresh start, all replaced") << u"setup.cleanup#1"_s << true << true;
}

void TestSetupUnattended::killedInstall()
{
    QFETCH(QString, point);
    QFETCH(bool, fresh);
    QFETCH(bool, committed);
    if (!FInstalled) {
        QCOMPARE(runSetup(folderArgs()), 0);
        FInstalled = std::make_unique<QTemporaryDir>();
        KvTest::CopyTree(FRoot->path(), FInstalled->path());
    } else {
        KvTest::CopyTree(FInstalled->path(), FRoot->path());
    }
    QVERIFY(QFileInfo(program() + u"/Kavelin"_s).isExecutable());
    const QMap<QString, QByteArray> used = useInstallation();

    QCOMPARE(runSetup(folderArgs() + (fresh ? QStringList{u"--fresh-start"_s} : QStringList()),
                      {{u"KV_CRASH_AT"_s, point}}),
             86);
    // Each file is whole: the one that was there or the new one. Kavelin
    // always starts.
    const QList<SetupTest::Installed> files = SetupTest::InstalledFiles(folders());
    for (const SetupTest::Installed& f : files) {
        const QByteArray now = KvTest::ReadBytes(f.path);
        const QByteArray before = used.value(f.path);
        const QByteArray after = expectedOverUsed(f);
        if (SetupTest::IsUserFile(f.name) && !fresh)
            QVERIFY2(now == before, qPrintable(f.path));
        else if (committed)
            QVERIFY2(now == after, qPrintable(f.path));
        else
            QVERIFY2(now == before || now == after, qPrintable(f.path));
    }
    QVERIFY(QFileInfo(program() + u"/Kavelin"_s).isExecutable());
    QCOMPARE(QDir(FTemp).entryList({u"TmpKavelin-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // The next run puts right what the killed one left, then installs.
    QCOMPARE(runSetup(folderArgs()), 0);
    for (const SetupTest::Installed& f : files) {
        const bool userKept = SetupTest::IsUserFile(f.name) && !(fresh && committed);
        QVERIFY2(KvTest::ReadBytes(f.path) == (userKept ? used.value(f.path) : expectedOverUsed(f)),
                 qPrintable(f.path));
    }
    for (const QString& mine : unshipped())
        QCOMPARE(KvTest::ReadBytes(mine), used.value(mine));
    // Nothing of either run is left: no staged or kept file, no lock, and
    // the killed run's working folder is gone with this run's own.
    QCOMPARE(SetupTest::Leftovers(FRoot->path()), QStringList());
    QCOMPARE(QDir(FTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestSetupUnattended::plantedLink_data()
{
    QTest::addColumn<QString>("link"); // inside the program folder; "." the program folder itself
    QTest::addColumn<bool>("reinstall");
    QTest::newRow("Data of a new installation") << u"Data"_s << false;
    QTest::newRow("Data of an installation") << u"Data"_s << true;
    QTest::newRow("a folder to create") << u"IniFiles/Grids"_s << true;
    QTest::newRow("the project folder inside") << u"工程"_s << true;
    QTest::newRow("the chosen folder itself is used") << u"."_s << false;
}

void TestSetupUnattended::plantedLink()
{
    QFETCH(QString, link);
    QFETCH(bool, reinstall);
    const QString elsewhere = FRoot->path() + u"/elsewhere"_s;
    QVERIFY(QDir().mkpath(elsewhere));
    const QStringList args{u"--program"_s, program(), u"--project"_s, program() + u"/工程"_s, u"--no-run"_s};
    if (reinstall)
        QCOMPARE(runSetup(args), 0);
    const QString planted = QDir::cleanPath(program() + u'/' + link);
    QDir(planted).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(planted).path()));
    QVERIFY(QFile::link(elsewhere, planted));
    QMap<QString, QByteArray> before;
    QDirIterator it(FRoot->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        before.insert(path, KvTest::ReadBytes(path));
    }

    const int code = runSetup(args);
    if (link == u"."_s) {
        // The folder the user chose may be reached through a link.
        QCOMPARE(code, 0);
        QVERIFY(QFileInfo(elsewhere + u"/App"_s).isFile());
        return;
    }
    QCOMPARE(code, 1);
    QVERIFY2(FOutput.contains(u"失败原因：目录 "_s + planted +
                              u" 是一个符号链接，安装程序不会向它指向的地方写入文件。请删除该链接，或另选安装目录！"_s),
             qPrintable(FOutput));
    // Nothing was written through the link, nor anywhere else.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QMap<QString, QByteArray> after;
    QDirIterator again(FRoot->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (again.hasNext()) {
        const QString path = again.next();
        after.insert(path, KvTest::ReadBytes(path));
    }
    QCOMPARE(after.keys(), before.keys());
    QVERIFY(after == before);
}

void TestSetupUnattended::help()
{
    // No display is needed to read the options.
    QProcess p;
    QProcessEnvironment env = environment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    p.setProcessEnvironment(env);
    p.start(SetupTest::StageDir() + u"/Kavsetup"_s, {u"--help"_s});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.startsWith(u"用法：Kavsetup [--fresh-start]\n"_s), qPrintable(out));
    for (const QString& option : {u"--unattended"_s, u"--program 目录"_s, u"--project 目录"_s, u"--backup 目录"_s,
                                  u"--template 目录"_s, u"--fresh-start"_s, u"--no-run"_s, u"--help"_s})
        QVERIFY2(out.contains(u"\n  "_s + option + u' '), qPrintable(option));
    QVERIFY(out.contains(u"保留这些文件"_s));
    QCOMPARE(QDir(FRoot->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{u"home"_s, u"tmp"_s}));
    QCOMPARE(QDir(FTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestSetupUnattended::badArguments()
{
    QCOMPARE(runSetup({u"--program"_s}), 2);
    QVERIFY2(FOutput.contains(u"Kavsetup: 选项 --program 缺少目录\n用法：Kavsetup"_s), qPrintable(FOutput));
    QCOMPARE(runSetup({u"--bogus"_s}), 2);
    QVERIFY(FOutput.contains(u"Kavsetup: 无法识别的参数 --bogus"_s));
    QCOMPARE(runSetup({u"--program"_s, u" "_s, u"--no-run"_s}), 2);
    // A misspelt fresh start is not taken for a reinstallation that keeps.
    QCOMPARE(runSetup({u"--fresh"_s}), 2);
    // The wizard asks for its folders itself: no window opens for options it
    // would not follow.
    QProcess wizard;
    wizard.setProcessEnvironment(environment());
    wizard.start(SetupTest::StageDir() + u"/Kavsetup"_s, {u"--program"_s, program()});
    QVERIFY(wizard.waitForFinished(60000));
    QCOMPARE(wizard.exitCode(), 2);
    QVERIFY(QString::fromUtf8(wizard.readAllStandardError())
                .contains(u"Kavsetup: 目录选项和 --no-run 只能与 --unattended 一起使用\n用法："_s));
    QCOMPARE(QDir(FRoot->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{u"home"_s, u"tmp"_s}));
}

void TestSetupUnattended::installedKavelinStarts()
{
    QCOMPARE(runSetup({u"--program"_s, program(), u"--project"_s, FRoot->path() + u"/工程"_s, u"--backup"_s,
                       FRoot->path() + u"/备份"_s, u"--template"_s, FRoot->path() + u"/模板"_s, u"--no-run"_s}),
             0);
    const QString sample = FRoot->path() + u"/工程/预算示例.KVP"_s;
    QVERIFY(QFileInfo(sample).isFile());

    // The file manager's way: the project file as the first argument.
    QProcess kavelin;
    kavelin.setProcessEnvironment(environment());
    kavelin.setWorkingDirectory(program());
    kavelin.setProcessChannelMode(QProcess::MergedChannels);
    kavelin.start(program() + u"/Kavelin"_s, {sample});
    QVERIFY(kavelin.waitForStarted(30000));
    // Started on the installed App file, it marks the run there at once.
    QTRY_COMPARE_WITH_TIMEOUT(TqxIniFile(program() + u"/App"_s).ReadString(u"Other"_s, u"QuitExcept"_s), u"1"_s,
                              30000);
    QTest::qWait(1000);
    QCOMPARE(kavelin.state(), QProcess::Running);
    kavelin.kill();
    kavelin.waitForFinished(10000);
    QVERIFY2(!QString::fromUtf8(kavelin.readAll()).contains(u"系统配置文件未找到"_s), "Kavelin missed its App file");
}

QTEST_GUILESS_MAIN(TestSetupUnattended)
#include "tst_setup_unattended.moc"
