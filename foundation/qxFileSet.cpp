/*
 * Replaces a group of files so that an interrupted run can be finished or undone at the next
 * start. Replace records the plan in a JSON journal and stages each new content beside its target
 * as .name.replace-new. It then marks the journal commit, moves each old file to .name.replace-old
 * and renames the new one in. The journal's state, prepare, commit or rollback, tells Recover
 * whether to drop staged files, finish the renames or put the old files back. Both directions
 * check the disk, so an interrupted recovery resumes, and each stage is announced to CrashPoint as
 * area.stage.
 */
#include "qxFileSet.h"

#include "qxCrashPoint.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;
using FileSystem::StdPath;

namespace FileSet {

namespace {

enum class TState { Prepare, Commit, Rollback };

const QString kPrepare = u"prepare"_s;
const QString kCommit = u"commit"_s;
const QString kRollback = u"rollback"_s;

struct TEntry {
    QString Label;
    QString Target;
    QString New; // the new contents, written whole before any target changes
    QString Old; // the old file, moved aside while the targets are replaced
    bool Existed = false;
};

struct TJournal {
    TState State = TState::Prepare;
    QString Note;
    QDateTime Started;
    QList<TEntry> Entries;
};

bool exists(const QString& path)
{
    // With symlink_status, a link counts as present even when what it points to is gone; an error
    // reading the status reads as absent.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(StdPath(path), ec));
}

// Announces a named stage, as area.name, to CrashPoint::Reach before each change on disk.
void step(const QString& area, QStringView name) { CrashPoint::Reach(QString(area + u'.' + name)); }

// A rename within one folder: the file at `to` is replaced in one step, so
// at every moment it is either the old file or the new one.
void renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(StdPath(from), StdPath(to), ec);
    if (ec)
        throw EFileError(u"替换文件 "_s + to + u" 失败："_s + QString::fromLocal8Bit(ec.message()));
}

void removeFile(const QString& path)
{
    // An absent file is no error; a present one that cannot be removed throws EFileError.
    if (!exists(path))
        return;
    std::error_code ec;
    std::filesystem::remove(StdPath(path), ec);
    if (ec)
        throw EFileError(u"删除文件 "_s + path + u" 失败："_s + QString::fromLocal8Bit(ec.message()));
}

// Leftovers are removed quietly: what matters is that the targets are whole.
void removeQuietly(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove(StdPath(path), ec);
}

QString stateName(TState state)
{
    switch (state) {
    case TState::Prepare:
        return kPrepare;
    case TState::Commit:
        return kCommit;
    case TState::Rollback:
        return kRollback;
    }
    // Unreached for the three listed states; any other value is written as prepare.
    return kPrepare;
}

void writeJournal(const QString& path, const TJournal& journal)
{
    QJsonArray files;
    for (const TEntry& e : journal.Entries)
        files.append(QJsonObject{{u"label"_s, e.Label},
                                 {u"target"_s, e.Target},
                                 {u"new"_s, e.New},
                                 {u"old"_s, e.Old},
                                 {u"existed"_s, e.Existed}});
    const QJsonObject root{{u"state"_s, stateName(journal.State)},
                           {u"note"_s, journal.Note},
                           {u"started"_s, journal.Started.toString(Qt::ISODate)},
                           {u"files"_s, files}};
    // The state field decides what Recover does, so each state change rewrites the whole journal
    // through WriteFileAtomic.
    FileSystem::WriteFileAtomic(path, QJsonDocument(root).toJson());
}

TJournal readJournal(const QString& path)
{
    const QByteArray bytes = FileSystem::ReadFile(path);
    QJsonParseError error;
    // Unparsable bytes give an empty object, so the state is missing and the corruption error
    // below is raised.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject root = doc.object();
    const QString state = root.value(u"state"_s).toString();
    TJournal journal;
    if (state == kPrepare)
        journal.State = TState::Prepare;
    else if (state == kCommit)
        journal.State = TState::Commit;
    else if (state == kRollback)
        journal.State = TState::Rollback;
    else
        throw EFileError(u"记录文件 "_s + path + u" 已损坏，无法知道上次替换了哪些文件。"_s);
    journal.Note = root.value(u"note"_s).toString();
    journal.Started = QDateTime::fromString(root.value(u"started"_s).toString(), Qt::ISODate);
    for (const QJsonValue& v : root.value(u"files"_s).toArray()) {
        const QJsonObject o = v.toObject();
        TEntry e{o.value(u"label"_s).toString(), o.value(u"target"_s).toString(), o.value(u"new"_s).toString(),
                 o.value(u"old"_s).toString(), o.value(u"existed"_s).toBool()};
        // An entry without its target, new or old path cannot be replayed, so it counts as corrupt
        // too; an empty label is allowed.
        if (e.Target.isEmpty() || e.New.isEmpty() || e.Old.isEmpty())
            throw EFileError(u"记录文件 "_s + path + u" 已损坏，无法知道上次替换了哪些文件。"_s);
        journal.Entries.append(e);
    }
    return journal;
}

// Before the journal said the new set was complete: the targets were never
// touched, only the new files go.
void dropNewFiles(const QList<TEntry>& entries)
{
    for (const TEntry& e : entries)
        removeQuietly(e.New);
}

// Every step looks at what is on disk, so running it again after a kill goes
// on where the last run stopped.
void rollForward(const QList<TEntry>& entries, const QString& area)
{
    for (const TEntry& e : entries) {
        // A missing new file means its rename already happened, so it is skipped; old files go
        // only after every target holds its new contents.
        if (!exists(e.New))
            continue; // already in place
        step(area, u"recover");
        renameOver(e.New, e.Target);
    }
    for (const TEntry& e : entries)
        removeQuietly(e.Old);
}

void rollBack(const QList<TEntry>& entries, const QString& area)
{
    // Entries are undone last first, the reverse of the order Replace renamed them in.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const TEntry& e = *it;
        // A present old file means its target was moved aside; renaming it back restores the
        // target even if the new file had already replaced it.
        if (exists(e.Old)) {
            step(area, u"recover");
            renameOver(e.Old, e.Target);
        } else if (!e.Existed && !exists(e.New) && exists(e.Target)) {
            // A file that was not there before: its new contents went in.
            step(area, u"recover");
            removeFile(e.Target);
        }
        // Staged contents that never went in are dropped in every case.
        removeQuietly(e.New);
    }
}

} // namespace

// True while a journal exists, that is, while a replacement still waits for Recover.
bool Pending(const QString& journal) { return exists(FileSystem::NativePath(journal)); }

void Replace(const QString& journalFile, const QList<TChange>& changes, const QString& area, const QString& note)
{
    const QString journalPath = FileSystem::NativePath(journalFile);
    // A journal left by an earlier run must be recovered first; replacing now would overwrite its
    // record.
    if (exists(journalPath))
        throw EFileError(u"上一次替换文件的工作没有完成（见 "_s + journalPath + u"），请重新启动程序，让它先完成。"_s);

    TJournal journal;
    journal.Note = note;
    journal.Started = QDateTime::currentDateTime();
    for (const TChange& c : changes) {
        TEntry e;
        e.Label = c.Label;
        e.Target = FileSystem::ReplaceTarget(c.Target);
        const QFileInfo info(e.Target);
        // The staging and backup names sit in the target's own folder, hidden by a leading dot:
        // /d/a.db gives /d/.a.db.replace-new and /d/.a.db.replace-old, so every rename stays
        // within one folder.
        e.New = info.absolutePath() + u"/."_s + info.fileName() + u".replace-new"_s;
        e.Old = info.absolutePath() + u"/."_s + info.fileName() + u".replace-old"_s;
        // Whether the target existed is recorded now; rollBack uses it to delete a file that the
        // replacement created.
        e.Existed = info.exists();
        journal.Entries.append(e);
    }

    step(area, u"prepare");
    // The journal is on disk in prepare state before any staged file is written, so a kill during
    // staging leaves Recover a list of what to drop.
    writeJournal(journalPath, journal);
    try {
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const TEntry& e = journal.Entries[i];
            step(area, u"stage");
            // Leftovers of some earlier run; one that cannot go stops the
            // replacement now, while nothing has changed.
            removeQuietly(e.New);
            removeFile(e.Old);
            FileSystem::WriteFileAtomic(e.New, changes[i].Data);
            if (e.Existed)
                QFile::setPermissions(e.New, QFile::permissions(e.Target));
        }
        step(area, u"commit");
        journal.State = TState::Commit;
        // From this write on, Recover completes the replacement rather than undoing it.
        writeJournal(journalPath, journal);
    } catch (const Exception&) {
        // A failure before commit leaves the targets untouched, so dropping the staged files and
        // the journal undoes everything.
        dropNewFiles(journal.Entries);
        removeQuietly(journalPath);
        throw;
    }

    try {
        for (const TEntry& e : journal.Entries) {
            if (e.Existed) {
                step(area, u"replace");
                // The target is moved aside first and the new file renamed in after it; between
                // the two the target is absent, and the commit journal lets rollForward finish it.
                renameOver(e.Target, e.Old);
            }
            step(area, u"replace");
            renameOver(e.New, e.Target);
        }
    } catch (const Exception& failure) {
        try {
            // The rollback state is written before anything is undone, so a kill during the undo
            // is resumed as an undo, not a roll forward.
            journal.State = TState::Rollback;
            writeJournal(journalPath, journal);
            rollBack(journal.Entries, area);
            removeFile(journalPath);
        } catch (const Exception& undo) {
            // If the undo fails too, both messages go out together and the journal stays behind
            // for the next start's Recover.
            throw EFileError(failure.Message + u"\n撤销已替换的文件也失败了："_s + undo.Message +
                             u"\n下次启动程序时会再把原来的文件放回。"_s);
        }
        throw;
    }

    step(area, u"finish");
    // Backups are removed only once every target holds its new contents.
    for (const TEntry& e : journal.Entries)
        removeQuietly(e.Old);
    // Should this fail, the next start finds every file in place and only
    // reports that the replacement had been interrupted.
    removeQuietly(journalPath);
}

TRecovery Recover(const QString& journalFile, const QString& area)
{
    const QString journalPath = FileSystem::NativePath(journalFile);
    if (!exists(journalPath))
        return {};
    TJournal journal;
    try {
        journal = readJournal(journalPath);
    } catch (const Exception&) {
        // A corrupt journal is deleted before rethrowing, so the next start does not meet it
        // again.
        removeQuietly(journalPath);
        throw;
    }
    TRecovery out;
    out.Note = journal.Note;
    out.Started = journal.Started;
    for (const TEntry& e : journal.Entries)
        out.Labels.append(e.Label.isEmpty() ? QFileInfo(e.Target).fileName() : e.Label);
    switch (journal.State) {
    case TState::Prepare:
        // Prepare: the targets were never touched, so the result is reported as undone.
        dropNewFiles(journal.Entries);
        out.Outcome = TOutcome::Undone;
        break;
    case TState::Commit:
        rollForward(journal.Entries, area);
        out.Outcome = TOutcome::Completed;
        break;
    case TState::Rollback:
        rollBack(journal.Entries, area);
        out.Outcome = TOutcome::Undone;
        break;
    }
    // The journal goes last, once the disk matches its outcome; if it cannot be removed this
    // throws and leaves it for another try.
    removeFile(journalPath);
    return out;
}

} // namespace FileSet
