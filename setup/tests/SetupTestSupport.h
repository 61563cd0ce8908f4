#pragma once
// What the installer tests share: the shipped file list read from the source
// tree, and where each of its files lies in the staged installation.

#include "GbkText.h"
#include "KvTestSupport.h"
#include "kvFilesList.h"
#include "qxFileSystem.h"
#include "qxIniFile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace SetupTest {

using namespace Qt::StringLiterals;

inline QString StageDir() { return qEnvironmentVariable("KV_STAGE_DIR"); }
inline QString PristineDir() { return qEnvironmentVariable("KV_PRISTINE_STAGE_DIR"); }

inline QStringList ShippedLines()
{
    const QByteArray list = KvTest::ReadBytes(qEnvironmentVariable("KV_SOURCE_DIR") + u"/setup/FilesList.lst"_s);
    return TqxIniFile::SplitLines(QString::fromUtf8(list));
}

inline TkvMacroList FoldersUnder(const QString& program, const QString& project, const QString& backup,
                                 const QString& templ)
{
    TkvMacroList m;
    m.SetFolder(u"PROGRAM"_s, program);
    m.SetFolder(u"PROJECT"_s, project);
    m.SetFolder(u"BACKUP"_s, backup);
    m.SetFolder(u"TEMPLATE"_s, templ);
    return m;
}

// The staged file of a <FILE> line: shipped files from the pristine stage,
// the programs from the stage.
inline QString StagedFile(const QString& line)
{
    for (const QString& root : {PristineDir(), StageDir()}) {
        const auto entry =
            ParseFileListLine(line, FoldersUnder(root, root + u"/工程"_s, root + u"/备份"_s, root + u"/模板"_s));
        const QString path = FileSystem::NativePath(entry->path);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

struct Installed {
    QString name;
    QString path;
    QString staged;
};

// Every file the shipped list installs into these folders, with its staged original.
inline QList<Installed> InstalledFiles(const TkvMacroList& folders)
{
    QList<Installed> files;
    for (const QString& line : ShippedLines()) {
        const auto entry = ParseFileListLine(line, folders);
        if (entry && entry->kind == TkvFileEntry::File)
            files.append({entry->name, QDir::cleanPath(FileSystem::NativePath(entry->path)), StagedFile(line)});
    }
    return files;
}

// The bytes this installer writes for a file: the staged original; the App
// file as shipped with the four folders of this installation.
inline QByteArray ExpectedBytes(const Installed& f, const TkvMacroList& folders)
{
    if (f.name != u"APP"_s)
        return KvTest::ReadBytes(f.staged);
    TqxIniFile app(f.staged);
    app.WriteString(u"PATHS"_s, u"工程"_s, folders.Value(u"PROJECT"_s));
    app.WriteString(u"PATHS"_s, u"备份"_s, folders.Value(u"BACKUP"_s));
    app.WriteString(u"PATHS"_s, u"模板"_s, folders.Value(u"TEMPLATE"_s));
    app.WriteString(u"PATHS"_s, u"App"_s, folders.Value(u"PROGRAM"_s));
    return app.ToBytes();
}

// The files of the list that are the user's: a reinstallation keeps them.
inline bool IsUserFile(const QString& name)
{
    static const QStringList names{u"ITEMSDB"_s, u"ITEMCATEDB"_s, u"MEASUREUNIT"_s,     u"MEMODB"_s,
                                   u"WORDSDB"_s, u"SETUP"_s,      u"EXTERNALPROGRAM"_s, u"SAMPLE"_s};
    return names.contains(name);
}

// Compares every installed file with its staged original, byte for byte;
// the App file differs only by the configured folders. Files named in except
// are left to the caller.
inline void VerifyInstalledFiles(const TkvMacroList& folders, int* compared = nullptr,
                                 const QStringList& except = {})
{
    int n = 0;
    for (const Installed& f : InstalledFiles(folders)) {
        QVERIFY2(!f.staged.isEmpty(), qPrintable(u"not staged: "_s + f.name));
        QVERIFY2(QFileInfo(f.path).isFile(), qPrintable(u"not installed: "_s + f.path));
        if (except.contains(f.name))
            continue;
        QVERIFY2(KvTest::ReadBytes(f.path) == ExpectedBytes(f, folders), qPrintable(f.path));
        ++n;
    }
    if (compared)
        *compared = n;
}

// What an installation run leaves beside the files it replaces, in the
// folders under root: nothing once it has ended, however it ended.
inline QStringList Leftovers(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(u".Kavsetup"_s))
            found << path;
    }
    return found;
}

// desktop-file-validate's verdict: empty when the entry passes.
inline QString ValidateDesktopEntry(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"desktop-file-validate"_s, {path});
    if (!p.waitForFinished(30000))
        return u"desktop-file-validate did not finish"_s;
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    if (p.exitCode() != 0)
        return out.isEmpty() ? u"rejected"_s : out;
    return {};
}

} // namespace SetupTest
