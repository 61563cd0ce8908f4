#include "kvFileTransaction.h"

#include "qxCrashPoint.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;
using FileSystem::StdPath;

namespace {

// A name that is taken, also by a link that points nowhere.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool removeEntry(const QString& path)
{
    if (!present(path))
        return true;
    std::error_code ec;
    std::filesystem::remove(StdPath(path), ec);
    return !ec;
}

// Two names of one file: a kept file whose target was never replaced.
bool sameFile(const QString& a, const QString& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(StdPath(a), StdPath(b), ec) && !ec;
}

bool renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(StdPath(from), StdPath(to), ec);
    return !ec;
}

// A new file holding exactly data, on the disk before it is used. Created
// exclusively, so a link planted under the name is never written through.
bool writeWhole(const QString& path, const QByteArray& data, QFileDevice::Permissions extra = {})
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    constexpr qsizetype chunk = 4 << 20;
    bool ok = true;
    for (qsizetype at = 0; ok && at < data.size(); at += chunk) {
        const qsizetype n = qMin(chunk, data.size() - at);
        ok = out.write(data.constData() + at, n) == n;
        if (ok && at + n < data.size())
            CrashPoint::Reach(u"setup.write");
    }
    ok = ok && FileSystem::SyncToDisk(out) && out.size() == data.size();
    out.close();
    if (ok && extra)
        ok = out.setPermissions(out.permissions() | extra);
    if (!ok)
        QFile::remove(path);
    return ok;
}

// The file that is about to be replaced, under its kept name. A hard link
// costs nothing; where the file system has none, a copy is written whole
// under the staged name first and then renamed, so a kept file is never a
// part of the old one.
bool keep(const QString& target, const QString& kept, const QString& scratch)
{
    std::error_code ec;
    std::filesystem::create_hard_link(StdPath(target), StdPath(kept), ec);
    if (!ec)
        return true;
    const QFileInfo info(target);
    if (info.isSymLink() || !info.isFile())
        return false;
    QByteArray old;
    try {
        old = FileSystem::ReadFile(target);
    } catch (const Exception&) {
        return false;
    }
    if (writeWhole(scratch, old) && QFile::setPermissions(scratch, QFile::permissions(target)) &&
        renameOver(scratch, kept))
        return true;
    removeEntry(scratch);
    return false;
}

} // namespace

TkvFileTransaction::TkvFileTransaction(QString markerFolder) : FMarkerFolder(std::move(markerFolder)) {}

QString TkvFileTransaction::StagedName(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + u"/."_s + info.fileName() + u".Kavsetup-new"_s;
}

QString TkvFileTransaction::KeptName(const QString& target)
{
    const QFileInfo info(target);
    return info.path() + u"/."_s + info.fileName() + u".Kavsetup-old"_s;
}

QString TkvFileTransaction::MarkerName(const QString& markerFolder)
{
    QString folder = markerFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + u".Kavsetup.done"_s;
}

bool TkvFileTransaction::Recover(const QString& markerFolder, const QStringList& targets, QString* failed)
{
    const QString marker = MarkerName(markerFolder);
    const bool committed = present(marker);
    for (const QString& target : targets) {
        if (!removeEntry(StagedName(target))) {
            *failed = target;
            return false;
        }
        const QString kept = KeptName(target);
        if (!present(kept))
            continue;
        // A rename between two names of one file would leave both.
        const bool drop = committed || sameFile(kept, target);
        if (drop ? !removeEntry(kept) : !renameOver(kept, target)) {
            *failed = target;
            return false;
        }
    }
    if (!removeEntry(marker)) {
        *failed = marker;
        return false;
    }
    return true;
}

bool TkvFileTransaction::guarded(const QString& target)
{
    if (!Guard)
        return true;
    const QString refusal = Guard(target);
    if (refusal.isEmpty())
        return true;
    Error = refusal;
    return false;
}

bool TkvFileTransaction::Stage(const QString& target, const QByteArray& data, bool executable)
{
    if (!guarded(target))
        return false;
    const QString failedHere = u"复制文件 "_s + target + u" 失败！"_s;
    const QString staged = StagedName(target);
    const QString kept = KeptName(target);
    const bool hadOld = present(target);
    if (QFileInfo(target).isDir() || !removeEntry(staged) || !removeEntry(kept)) {
        Error = failedHere;
        return false;
    }
    if (hadOld && !keep(target, kept, staged)) {
        Error = failedHere;
        return false;
    }
    FItems.append({target, hadOld, false});
    const QFileDevice::Permissions exec =
        executable ? QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther : QFileDevice::Permissions();
    if (!writeWhole(staged, data, exec)) {
        Error = u"复制文件出错！"_s;
        return false;
    }
    CrashPoint::Reach(u"setup.stage");
    return true;
}

bool TkvFileTransaction::Commit()
{
    for (Item& item : FItems) {
        if (OnReplace)
            OnReplace(item.target);
        if (!guarded(item.target))
            return false;
        CrashPoint::Reach(u"setup.replace");
        if (!renameOver(StagedName(item.target), item.target)) {
            Error = u"复制文件 "_s + item.target + u" 失败！"_s;
            return false;
        }
        item.replaced = true;
    }

    // From here on a killed run is finished by the next one, not undone.
    const QString marker = MarkerName(FMarkerFolder);
    removeEntry(marker);
    writeWhole(marker, QByteArray());
    for (const Item& item : std::as_const(FItems)) {
        if (!item.hadOld)
            continue;
        CrashPoint::Reach(u"setup.cleanup");
        removeEntry(KeptName(item.target));
    }
    removeEntry(marker);
    FItems.clear();
    return true;
}

void TkvFileTransaction::Rollback()
{
    QStringList stranded;
    for (auto it = FItems.crbegin(); it != FItems.crend(); ++it) {
        const QString kept = KeptName(it->target);
        if (!it->replaced) {
            removeEntry(StagedName(it->target));
            // Still a second name of the untouched target.
            if (it->hadOld)
                removeEntry(kept);
        } else if (!it->hadOld) {
            removeEntry(it->target);
        } else if (!renameOver(kept, it->target)) {
            stranded << it->target + u"（原来的文件保存为 "_s + kept + u"）"_s;
        }
    }
    FItems.clear();
    if (!stranded.isEmpty())
        Error += u"\n未能恢复原来的文件："_s + stranded.join(u"；"_s);
}
