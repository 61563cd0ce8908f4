/*
 * Finds, names, lists and removes the recovery files of unsaved projects, all kept in one folder.
 * The folder is the configured path when there is one, and new names differ by time, process and
 * call. Listing loads each file and reads its header for the project's own file and its name.
 */
#include "kvRecovery.h"

#include "AppClasses.h"
#include "KavelinFiles.h"
#include "kvProject.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>

using namespace Qt::StringLiterals;

namespace ProjectRecovery {

QString Folder(const TAppGlobalInfo& info)
{
    const QString configured = info.GetPath(u"恢复"_s);
    const QString folder = configured.isEmpty() ? info.AppPath + u"恢复"_s : configured;
    return QDir::cleanPath(FileSystem::NativePath(folder));
}

QString NewFileName(const QString& folder)
{
    // Two names made in the same second by one process still differ. The atomic gives each
    // thread's call its own number.
    static std::atomic<int> counter{0};
    return QDir(folder).filePath(u"工程-%1-%2-%3.KVP"_s.arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s))
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++counter));
}

QList<TkvRecoveredProject> List(const QString& folder)
{
    QList<TkvRecoveredProject> out;
    // QDir::Time sorts newest first, and Reversed turns that into oldest first.
    const QFileInfoList files =
        QDir(folder).entryInfoList({u"*.KVP"_s}, QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& f : files) {
        TKVFile file;
        try {
            // Files that load as empty or raise are left out without a message.
            if (!file.LoadFromFile(f.absoluteFilePath()))
                continue;
        } catch (const Exception&) {
            continue; // a write cut short is no work to offer
        }
        out.append({f.absoluteFilePath(), file.ReadValue(kvProject::RecoveryOriginal), file.ProjectName(),
                    f.lastModified()});
    }
    return out;
}

void Remove(const QString& file)
{
    // An empty name, for a window that never wrote a recovery file, removes nothing.
    if (!file.isEmpty())
        QFile::remove(file);
}

} // namespace ProjectRecovery
