#pragma once
// The files of one installation run, replaced together or not at all.
//
// Each new file is first written whole beside its target (the staged file)
// and each file it will replace is kept under a second name (a hard link,
// else a copy written whole). Only then are the staged files renamed over
// their targets, one rename each, so a target is at every moment either the
// old file or the new one, never a part of either. A failure renames the kept
// files back. A run that was killed leaves its staged and kept files beside
// the targets; the next run puts them right with Recover before it begins.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TkvFileTransaction {
public:
    // The marker of an ended commit is written into markerFolder (the
    // program folder), so that a later run knows which way to put things right.
    explicit TkvFileTransaction(QString markerFolder);
    TkvFileTransaction(const TkvFileTransaction&) = delete;
    TkvFileTransaction& operator=(const TkvFileTransaction&) = delete;

    static QString StagedName(const QString& target);
    static QString KeptName(const QString& target);
    static QString MarkerName(const QString& markerFolder);

    // Puts right what a killed run left beside these targets: when its commit
    // had not ended, every kept file goes back into place (the old
    // installation returns); when it had, the kept files are dropped. Staged
    // files always go. False with *failed naming the target that could not
    // be put back.
    static bool Recover(const QString& markerFolder, const QStringList& targets, QString* failed);

    // Writes data beside target and keeps the file that is there. False with
    // Error set; the caller then rolls back.
    bool Stage(const QString& target, const QByteArray& data, bool executable);
    // Renames every staged file over its target, then drops the kept files.
    // False with Error set; the caller then rolls back.
    bool Commit();
    // Removes what was staged and puts every kept file back in place. What
    // cannot be put back is named in Error, and its kept file stays for the
    // next run's Recover.
    void Rollback();
    int Count() const { return int(FItems.size()); }

    // A ready message for the installer's failure page.
    QString Error;
    // Asked before a file is staged and before it is renamed into place: a
    // refusal (a folder that became a link) stops the run with that message.
    std::function<QString(const QString& target)> Guard;
    // Told before each rename.
    std::function<void(const QString& target)> OnReplace;

private:
    struct Item {
        QString target;
        bool hadOld = false;
        bool replaced = false;
    };
    bool guarded(const QString& target);

    QString FMarkerFolder;
    QList<Item> FItems;
};
