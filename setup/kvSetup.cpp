#include "kvSetup.h"

#include "kvFileTransaction.h"
#include "GbkText.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxIniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString kReasonTempFolder = u"不能创建临时目录，请检查您是否有读写文件的权限！"_s;
const QString kReasonCopy = u"复制文件出错！"_s;
const QString kReasonFolder = u"创建目录失败！"_s;
const QString kReasonStopped = u"用户中止！"_s;

// Programs come out of the resources without their permission bits; an
// executable is known by its first bytes.
bool looksExecutable(const QByteArray& head)
{
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

QString reasonLink(const QString& link)
{
    return u"目录 "_s + link + u" 是一个符号链接，安装程序不会向它指向的地方写入文件。请删除该链接，或另选安装目录！"_s;
}

// The lock a run holds in its working folder.
const QString kWorkLockName = u"Kavsetup.lock"_s;
// A working folder without a lock is left alone for this long.
constexpr qint64 kLocklessAgeSecs = 3600;

bool isUnder(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// A user's file counts as there when its name is taken by a file, or by a
// link (perhaps to a drive that is not mounted now).
bool isUserFilePresent(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isSymLink();
}

} // namespace

TkvSetupEnvironment TkvSetupEnvironment::FromSystem()
{
    TkvSetupEnvironment env;
    env.TempPath = QDir::tempPath();
    env.Home = QDir::homePath();
#ifdef Q_OS_UNIX
    env.Root = geteuid() == 0;
#endif
    env.ResourceRoot = u":/"_s;
    env.Desktop = TkvDesktopFolders::FromEnvironment();
    return env;
}

TkvSetup::TkvSetup(TkvSetupEnvironment env) : FEnv(std::move(env)) {}

TkvSetup::~TkvSetup() = default;

QString TkvSetup::ResourcePath(const QString& kind, const QString& name) const
{
    return FEnv.ResourceRoot + kind + u'/' + name;
}

QString TkvSetup::ProgramFile() const { return FileSystem::NativePath(Macros.Value(u"PROGRAM"_s) + u"Kavelin"_s); }

void TkvSetup::Fail(const QString& reason)
{
    FailReason = reason;
    State = ssFailed;
}

bool TkvSetup::Prepare()
{
    State = ssPreparing;
    auto step = [&](int n) {
        if (OnPrepareStep)
            OnPrepareStep(n);
        idle();
    };

    // The temporary folder is private to this run: the system's temporary
    // folder is shared by every user, and the folder is deleted at the end.
    const QString tempTemplate = TkvMacroList::WithSeparator(QDir::toNativeSeparators(FEnv.TempPath)) +
                                 u"TmpKavelin-XXXXXX"_s;
    step(1);
#ifdef Q_OS_WIN
    Macros.SetFolder(u"SYSTEM"_s, qEnvironmentVariable("SystemRoot") + u"\\System32"_s);
#else
    Macros.SetFolder(u"SYSTEM"_s, u"/usr/lib"_s);
#endif
    step(2);

#ifdef Q_OS_WIN
    const QString programFiles = qEnvironmentVariable("ProgramFiles", u"C:\\Program Files"_s);
#else
    const QString programFiles = FEnv.Root ? u"/opt"_s : FEnv.Home + u"/.local/opt"_s;
#endif
    DefaultProgramFolder = QDir::toNativeSeparators(TkvMacroList::WithSeparator(programFiles) +
                                                    u"Orbelle软件/Kavelin/"_s);
    step(3);

    QFile license(ResourcePath(u"INSTALLFILE"_s, u"LICENSE"_s));
    if (license.open(QIODevice::ReadOnly))
        LicenseText = Gbk::Decode(license.readAll());
    step(4);

    QDir().mkpath(FEnv.TempPath);
    QTemporaryDir temp(tempTemplate);
    if (!temp.isValid()) {
        Fail(kReasonTempFolder);
        return false;
    }
    temp.setAutoRemove(false);
    TempFolder = TkvMacroList::WithSeparator(QDir::toNativeSeparators(temp.path()));
    FWorkLock = std::make_unique<QLockFile>(temp.path() + u'/' + kWorkLockName);
    FWorkLock->setStaleLockTime(0);
    if (!FWorkLock->tryLock(0)) {
        Fail(kReasonTempFolder);
        return false;
    }
    RemoveStaleWorkFolders(temp.path());
    step(5);
    step(6);
    return true;
}

void TkvSetup::SetFolders(const QString& program, const QString& project, const QString& backup, const QString& templ)
{
    Macros.SetFolder(u"PROGRAM"_s, program);
    Macros.SetFolder(u"PROJECT"_s, project);
    Macros.SetFolder(u"TEMPLATE"_s, templ);
    Macros.SetFolder(u"BACKUP"_s, backup);
}

QStringList TkvSetup::ChosenFolders() const
{
    QStringList folders;
    for (const QString& name : {u"PROGRAM"_s, u"PROJECT"_s, u"BACKUP"_s, u"TEMPLATE"_s}) {
        const QString value = Macros.Value(name);
        if (!value.isEmpty())
            folders << QDir::cleanPath(FileSystem::NativePath(value));
    }
    return folders;
}

QString TkvSetup::LinkedFolder(const QString& path, bool includingPath) const
{
    const QString p = QDir::cleanPath(path);
    // Counted from the outermost chosen folder that holds the path: a data
    // folder chosen inside the program folder is checked from there too.
    QString root;
    for (const QString& folder : ChosenFolders())
        if (isUnder(p, folder) && (root.isEmpty() || folder.size() < root.size()))
            root = folder;
    if (root.isEmpty())
        return {};
    const QString last = includingPath ? p : QFileInfo(p).path();
    if (!isUnder(last, root))
        return {};
    QString at = root;
    for (const QString& part : last.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        if (!at.endsWith(u'/'))
            at += u'/';
        at += part;
        if (QFileInfo(at).isSymLink())
            return at;
    }
    return {};
}

bool TkvSetup::IsInstallation(const QString& programFolder)
{
    return FileSystem::FileExists(TkvMacroList::WithSeparator(programFolder) + u"App"_s);
}

QList<TkvFileEntry> TkvSetup::ListEntries(const QStringList& lines) const
{
    QList<TkvFileEntry> entries;
    for (const QString& line : lines)
        if (const auto entry = ParseFileListLine(line, Macros))
            entries.append(*entry);
    return entries;
}

bool TkvSetup::IsUserFile(const TkvFileEntry& entry) const
{
    if (entry.kind != TkvFileEntry::File)
        return false;
    static const QStringList names{u"ITEMSDB"_s, u"ITEMCATEDB"_s, u"MEASUREUNIT"_s,     u"MEMODB"_s,
                                   u"WORDSDB"_s, u"SETUP"_s,      u"EXTERNALPROGRAM"_s, u"SAMPLE"_s};
    if (names.contains(entry.name, Qt::CaseInsensitive))
        return true;
    // Whatever goes into the project, backup or template folder is the
    // user's, unless that folder is the program folder itself.
    const QString path = QDir::cleanPath(FileSystem::NativePath(entry.path));
    QString innermost;
    bool users = false;
    for (const QString& name : {u"PROGRAM"_s, u"PROJECT"_s, u"BACKUP"_s, u"TEMPLATE"_s}) {
        const QString value = Macros.Value(name);
        const QString folder = QDir::cleanPath(FileSystem::NativePath(value));
        if (value.isEmpty() || !isUnder(path, folder) || folder.size() <= innermost.size())
            continue;
        innermost = folder;
        users = name != u"PROGRAM"_s;
    }
    return users;
}

QStringList TkvSetup::ExistingUserFiles() const
{
    QFile resource(ResourcePath(u"TEMPFILE"_s, u"FILESLIST"_s));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const TkvFileEntry& entry : ListEntries(TqxIniFile::SplitLines(Gbk::Decode(resource.readAll())))) {
        const QString path = FileSystem::NativePath(entry.path);
        if (IsUserFile(entry) && isUserFilePresent(path))
            files << path;
    }
    return files;
}

bool TkvSetup::CreateFolder(const QString& path)
{
    // Each missing level is created, and recorded, on the way down.
    QStringList missing;
    for (QString p = QDir::cleanPath(path); !p.isEmpty() && !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    for (const QString& p : missing) {
        if (!QDir().mkdir(p))
            return false;
        Created.append(p);
    }
    return FileSystem::DirectoryExists(path);
}

bool TkvSetup::CopyFiles()
{
    State = ssCopying;
    const QString listPath = TempFolder + u"FilesList.lst"_s;
    QByteArray list;
    {
        QFile resource(ResourcePath(u"TEMPFILE"_s, u"FILESLIST"_s));
        QFile out(listPath);
        if (resource.open(QIODevice::ReadOnly))
            list = resource.readAll();
        const bool opened = !list.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (opened)
            Created.append(listPath);
        if (!opened || out.write(list) != list.size() || !out.flush()) {
            Fail(kReasonCopy);
            return false;
        }
    }
    const QStringList lines = TqxIniFile::SplitLines(Gbk::Decode(list));
    LineCount = int(lines.size());
    const QList<TkvFileEntry> entries = ListEntries(lines);

    // A link planted inside the chosen folders would carry the files (of a
    // root installer, too) to wherever it points: refused before anything
    // is written.
    for (const TkvFileEntry& entry : entries) {
        const QString link = LinkedFolder(FileSystem::NativePath(entry.path), entry.kind == TkvFileEntry::Dir);
        if (!link.isEmpty()) {
            Fail(reasonLink(link));
            return false;
        }
    }

    // One installer at a time in a program folder; then whatever a killed
    // run left there is put right before this run looks at the files.
    const QString program = QDir::cleanPath(FileSystem::NativePath(Macros.Value(u"PROGRAM"_s)));
    if (!CreateFolder(program)) {
        Fail(kReasonFolder);
        return false;
    }
    QLockFile programLock(program + u"/.Kavsetup.lock"_s);
    programLock.setStaleLockTime(0);
    if (!programLock.tryLock(0)) {
        Fail(programLock.error() == QLockFile::LockFailedError
                 ? u"另一个安装程序正在向 "_s + program + u" 安装，请等它结束后再试！"_s
                 : kReasonCopy);
        return false;
    }
    QStringList targets;
    for (const TkvFileEntry& entry : entries)
        if (entry.kind == TkvFileEntry::File)
            targets << FileSystem::NativePath(entry.path);
    QString stuck;
    if (!TkvFileTransaction::Recover(program, targets, &stuck)) {
        Fail(u"复制文件 "_s + stuck + u" 失败！"_s);
        return false;
    }

    TkvFileTransaction files(program);
    files.Guard = [this](const QString& target) {
        const QString link = LinkedFolder(target, false);
        return link.isEmpty() ? QString() : reasonLink(link);
    };
    files.OnReplace = OnReplace;
    auto undo = [&](const QString& reason) {
        files.Rollback();
        Fail(reason + files.Error);
        return false;
    };
    for (int i = 0; i < LineCount; ++i) {
        if (!CopyLine(lines.at(i), files)) {
            const QString reason = FailReason;
            files.Error.clear();
            return undo(reason);
        }
        if (OnCopyStep)
            OnCopyStep(i + 1, LineCount);
        idle();
        if (State == ssStopping)
            return undo(kReasonStopped);
    }
    if (!files.Commit()) {
        const QString reason = files.Error;
        files.Error.clear();
        return undo(reason);
    }
    return true;
}

bool TkvSetup::CopyLine(const QString& line, TkvFileTransaction& files)
{
    const auto entry = ParseFileListLine(line, Macros);
    if (!entry)
        return true;
    const QString path = FileSystem::NativePath(entry->path);

    if (entry->kind == TkvFileEntry::Dir) {
        if (FileSystem::DirectoryExists(path))
            return true;
        if (OnTarget)
            OnTarget(u"创建目录... "_s + path);
        idle();
        if (!CreateFolder(path)) {
            Fail(kReasonFolder);
            return false;
        }
        return true;
    }

    if (!FreshStart && IsUserFile(*entry) && isUserFilePresent(path)) {
        if (OnTarget)
            OnTarget(u"保留用户文件 "_s + path);
        idle();
        return true;
    }
    if (OnTarget)
        OnTarget(path);
    idle();
    QFile resource(ResourcePath(u"INSTALLFILE"_s, entry->name));
    if (entry->name.isEmpty() || !resource.open(QIODevice::ReadOnly)) {
        Fail(kReasonCopy);
        return false;
    }
    QByteArray data = resource.readAll();
    if (entry->name.compare(u"APP"_s, Qt::CaseInsensitive) == 0)
        data = InstalledApp(data, path);
    if (!files.Stage(path, data, looksExecutable(data.left(4)))) {
        Fail(files.Error);
        return false;
    }
    Created.append(path);
    return true;
}

QByteArray TkvSetup::InstalledApp(const QByteArray& shipped, const QString& target) const
{
    // The shipped App file names this version's files; its [PATHS] get the
    // chosen folders. What the programs recorded in the other sections of
    // the App file being replaced (the mark of a run that did not end) stays.
    TqxIniFile app{QString()};
    app.SetBytes(shipped);
    if (QFileInfo(target).isFile()) {
        const TqxIniFile old(target);
        for (const QString& line : old.Lines()) {
            const QString t = line.trimmed();
            if (!t.startsWith(u'[') || !t.endsWith(u']'))
                continue;
            const QString section = t.mid(1, t.size() - 2).trimmed();
            if (section.compare(u"Software"_s, Qt::CaseInsensitive) == 0 ||
                section.compare(u"Paths"_s, Qt::CaseInsensitive) == 0 ||
                section.compare(u"Files"_s, Qt::CaseInsensitive) == 0)
                continue;
            for (const QString& key : old.ReadSection(section))
                app.WriteString(section, key, old.ReadString(section, key));
        }
    }
    app.WriteString(u"PATHS"_s, u"工程"_s, Macros.Value(u"PROJECT"_s));
    app.WriteString(u"PATHS"_s, u"备份"_s, Macros.Value(u"BACKUP"_s));
    app.WriteString(u"PATHS"_s, u"模板"_s, Macros.Value(u"TEMPLATE"_s));
    app.WriteString(u"PATHS"_s, u"App"_s, Macros.Value(u"PROGRAM"_s));
    return app.ToBytes();
}

void TkvSetup::Configure()
{
    State = ssConfiguring;
    const QString program = Macros.Value(u"PROGRAM"_s);
    idle();

    if (OnStatus)
        OnStatus(u"安装程序正在创建快捷方式..."_s);
    idle();
    const TkvDesktopFolders& d = FEnv.Desktop;
    const QString kavelin = program + u"Kavelin"_s;
    // A picture every desktop reads: the program's icon as a PNG.
    const QString icon = program + u"Picture"_s + QDir::separator() + u"Kavelin.png"_s;
    const QStringList types{QString::fromUtf16(kMimeProject), QString::fromUtf16(kMimeTemplate)};
    CreateShortcut(d, kavelin, u"Kavelin 1.0(测试版)"_s, u"Orbelle家装系列软件－Kavelin"_s, skPrograms,
                   u"Kavelin"_s, types, icon);
    CreateShortcut(d, kavelin, u"Kavelin 1.0"_s, QString(), skQuickLaunch, QString(), types, icon);
    CreateShortcut(d, kavelin, u"Kavelin 1.0"_s, QString(), skDesktop, QString(), types, icon);
    CreateShortcut(d, program + u"Restorix"_s, u"备份与恢复"_s, QString(), skPrograms, u"Kavelin"_s, {}, icon);
    idle();

    RegisterFileTypes(d, ShortcutPath(d, kavelin, u"Kavelin 1.0(测试版)"_s, skPrograms, u"Kavelin"_s));
    State = ssFinished;
}

void TkvSetup::Close()
{
    if (FClosed)
        return;
    FClosed = true;
    // A failed run has already put every file back as it was.
    FWorkLock.reset();
    if (!TempFolder.isEmpty())
        QDir(TempFolder).removeRecursively();
}

void TkvSetup::RemoveStaleWorkFolders(const QString& own) const
{
    const QFileInfo ownInfo(own);
    const QDir temp(ownInfo.path());
    const QFileInfoList folders =
        temp.entryInfoList({u"TmpKavelin-*"_s}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-kLocklessAgeSecs);
    for (const QFileInfo& folder : folders) {
        // Only real folders of this user: a link, or another user's folder
        // in a shared temporary folder, is never emptied.
        if (folder.isSymLink() || !folder.isDir() || folder.fileName() == ownInfo.fileName() ||
            folder.ownerId() != ownInfo.ownerId())
            continue;
        const QString lockPath = folder.filePath() + u'/' + kWorkLockName;
        if (QFileInfo(lockPath).isSymLink())
            continue;
        if (QFileInfo::exists(lockPath)) {
            // Taken only when the run that holds it is gone.
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            if (!lock.tryLock(0))
                continue;
            lock.unlock();
        } else if (folder.lastModified() > longAgo) {
            // A folder without a lock is one being set up this moment, or of
            // an installer from before the lock.
            continue;
        }
        QDir(folder.filePath()).removeRecursively();
    }
}
