#pragma once
// Several files put in place as one: either every file keeps its old
// contents or every file has its new contents, whatever stops the writer (an
// error, a kill, a power cut once the data has reached the disk).
//
// The new contents are first written whole beside their targets; a journal
// file then names the pending replacement, and only after it is written are
// the targets replaced, each by renames within its own folder. The old file is
// moved aside until every target is in place, so that an error half-way puts
// the old set back. A process killed part-way leaves the journal, from which
// the next start (Recover) finishes the replacement or undoes it.
//
// Crash points of an area (say "restore"): area.prepare before the journal is
// first written, area.stage before each new file is written, area.commit
// before the journal says the new set is complete, area.replace before each
// rename of a target or of its new file, area.finish before the old files and
// the journal are removed, area.recover before each rename of Recover.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace FileSet {

struct TChange {
    QString Target; // the file to replace (configured or native path)
    QByteArray Data;
    QString Label; // what the file is, for messages
};

// Replaces every target with its data as one. Note is kept in the journal for
// the message of an interrupted replacement (say, the file the data came
// from). Throws EFileError naming the file and the trouble; the targets then
// all hold their old contents. Refuses to start while a journal of an earlier
// replacement is still there (Recover first).
void Replace(const QString& journal, const QList<TChange>& changes, const QString& area,
             const QString& note = QString());

enum class TOutcome {
    Nothing,   // no replacement was pending
    Undone,    // it stopped before the new set was complete: the old set is in place
    Completed, // the new set was complete: it is now in place
};

struct TRecovery {
    TOutcome Outcome = TOutcome::Nothing;
    QStringList Labels; // the files of the interrupted replacement
    QString Note;
    QDateTime Started;
};

// Brings a replacement that a kill interrupted to an end and removes its
// journal. Throws EFileError when a file cannot be put in place (the journal
// stays, so the next attempt goes on from there) or when the journal is
// damaged (it is removed: it can guide nothing).
TRecovery Recover(const QString& journal, const QString& area);

// Whether a replacement is pending on this journal.
bool Pending(const QString& journal);

} // namespace FileSet
