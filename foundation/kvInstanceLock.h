#pragma once
// The lock of one installation: a running Kavelin holds it for its whole run,
// Restorix while it replaces the base-data tables. Both write the same table
// files, so whoever holds the lock is the only one writing them.
//
// It is a lock file in the installation's configuration folder. A program that
// ends without unlocking (a crash, a kill) leaves the file behind; the next
// program that asks finds its process gone and takes the lock over.

#include <QString>
#include <memory>

class QLockFile;
class TAppGlobalInfo;

class TkvInstanceLock {
public:
    explicit TkvInstanceLock(const TAppGlobalInfo& info);
    // For a given configuration folder (tests, tools).
    explicit TkvInstanceLock(const QString& configFolder);
    ~TkvInstanceLock(); // unlocks
    TkvInstanceLock(const TkvInstanceLock&) = delete;
    TkvInstanceLock& operator=(const TkvInstanceLock&) = delete;

    enum class TState {
        Locked,      // this process holds the lock now
        HeldByOther, // another running program holds it
        Unavailable, // no lock can be made here (a read-only folder): nobody can hold one
    };
    // Asks once, without waiting.
    TState TryLock();
    void Unlock();
    bool IsLocked() const { return FLocked; }

    // The program holding the lock as its lock file names it ("Kavelin",
    // "Restorix"); empty when that cannot be read.
    QString Holder() const;

    const QString& FileName() const { return FFileName; }
    // The configuration folder as one text for every path that leads to it
    // (through folder links too): whatever names this installation.
    const QString& Folder() const { return FFolder; }

    // The configuration folder of an installation; the program folder when
    // the App file names none.
    static QString ConfigFolder(const TAppGlobalInfo& info);

private:
    QString FFolder;
    QString FFileName;
    std::unique_ptr<QLockFile> FLock;
    bool FLocked = false;
};
