#include "kvInstanceLock.h"

#include "AppClasses.h"
#include "qxFileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(FileSystem::NativePath(folder));
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

QString TkvInstanceLock::ConfigFolder(const TAppGlobalInfo& info)
{
    const QString folder = info.GetPath(u"配置"_s);
    return folder.isEmpty() ? info.AppPath : folder;
}

TkvInstanceLock::TkvInstanceLock(const TAppGlobalInfo& info) : TkvInstanceLock(ConfigFolder(info)) {}

TkvInstanceLock::TkvInstanceLock(const QString& configFolder)
    : FFolder(canonicalFolder(configFolder)), FFileName(FFolder + u"/Kavelin.lock"_s),
      FLock(std::make_unique<QLockFile>(FFileName))
{
    // Only a lock whose process is gone is stale. A lock is held for a whole
    // run of Kavelin, so its age says nothing.
    FLock->setStaleLockTime(0);
}

TkvInstanceLock::~TkvInstanceLock() { Unlock(); }

TkvInstanceLock::TState TkvInstanceLock::TryLock()
{
    if (FLocked)
        return TState::Locked;
    if (FLock->tryLock(0)) {
        FLocked = true;
        return TState::Locked;
    }
    if (FLock->error() != QLockFile::LockFailedError)
        return TState::Unavailable;
    // A copy killed between making its lock and writing its process into it
    // leaves a lock no one can read, and with no process to ask about it
    // would keep every later start out for good. Once it is older than any
    // start takes to write its lock, it is taken as stale.
    constexpr qint64 kUnreadableLockMs = 3000;
    qint64 pid = 0;
    QString host;
    QString app;
    if (!FLock->getLockInfo(&pid, &host, &app)) {
        const QDateTime written = QFileInfo(FFileName).lastModified();
        if (written.isValid() && written.msecsTo(QDateTime::currentDateTime()) > kUnreadableLockMs &&
            FLock->removeStaleLockFile() && FLock->tryLock(0)) {
            FLocked = true;
            return TState::Locked;
        }
    }
    return TState::HeldByOther;
}

void TkvInstanceLock::Unlock()
{
    if (!FLocked)
        return;
    FLock->unlock();
    FLocked = false;
}

QString TkvInstanceLock::Holder() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!FLock->getLockInfo(&pid, &host, &program))
        return QString();
    return QFileInfo(program).fileName();
}
