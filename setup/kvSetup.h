#pragma once
// The installation without its window: preparation, copying the embedded
// files as the file list directs, configuring the installed program, and the
// clean-up when the installer closes. The wizard window and the unattended
// mode both drive it.

#include "kvDesktop.h"
#include "kvFilesList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLockFile;
class TkvFileTransaction;

enum TkvSetupState {
    ssPreparing = 0,
    ssAsking = 1,
    ssCopying = 2,
    ssConfiguring = 3,
    ssFinished = 4,
    ssStopping = 5,
    ssFailed = 6,
};

// What the installer takes from the machine it runs on.
struct TkvSetupEnvironment {
    QString TempPath;      // the system's temporary folder
    QString Home;          // the user's home folder
    bool Root = false;     // installing for the whole machine
    QString ResourceRoot;  // where INSTALLFILE/ and TEMPFILE/ are found: ":/"
    TkvDesktopFolders Desktop;

    static TkvSetupEnvironment FromSystem();
};

class TkvSetup {
public:
    explicit TkvSetup(TkvSetupEnvironment env);
    ~TkvSetup();
    TkvSetup(const TkvSetup&) = delete;
    TkvSetup& operator=(const TkvSetup&) = delete;

    static constexpr int PrepareSteps = 6;

    TkvSetupState State = ssPreparing;
    QString TempFolder;           // private to this run, with a trailing separator
    QString DefaultProgramFolder; // with a trailing separator
    QString LicenseText;
    QString FailReason;
    // Every folder created and file written, in order.
    QStringList Created;
    TkvMacroList Macros;
    int LineCount = 0;
    // A reinstallation keeps the user's files (base-data tables, settings,
    // tools list, whatever lies in the project, backup and template
    // folders) unless the user asks to start afresh with the shipped ones.
    bool FreshStart = false;

    // Reports from the work, for the window or the console.
    std::function<void(int position)> OnPrepareStep;
    std::function<void(const QString& target)> OnTarget;
    std::function<void(int position, int count)> OnCopyStep;
    std::function<void(const QString& status)> OnStatus;
    // Called between steps: the window repaints and may ask to stop.
    std::function<void()> OnIdle;
    // Told before each installed file is renamed into place.
    std::function<void(const QString& target)> OnReplace;

    const TkvSetupEnvironment& Environment() const { return FEnv; }

    // False with FailReason set when the temporary folder cannot be created.
    // Working folders of earlier runs that were killed are removed here.
    bool Prepare();
    // The four folders, as the folders page holds them.
    void SetFolders(const QString& program, const QString& project, const QString& backup, const QString& templ);
    // Writes the file list's folders and files, the installed App file with
    // the chosen folders in its [PATHS]; false with FailReason set, and then
    // every file is as it was before.
    bool CopyFiles();
    // Shortcuts and file types. What fails here is not reported, as
    // shortcuts are a convenience.
    void Configure();
    // The stop question answered Yes during the copying.
    void RequestStop() { State = ssStopping; }
    void Fail(const QString& reason);
    // The clean-up of a closing installer: the temporary folder goes.
    void Close();

    QString ProgramFile() const;
    QString ResourcePath(const QString& kind, const QString& name) const;

    // Whether the folder holds an installation: its App file.
    static bool IsInstallation(const QString& programFolder);
    // The user's files of the list that exist in the chosen folders: what a
    // fresh start replaces.
    QStringList ExistingUserFiles() const;
    // The first folder inside the chosen folders on the way to path (path
    // itself when it is a folder to create) that is a symbolic link; empty
    // when there is none.
    QString LinkedFolder(const QString& path, bool includingPath) const;

private:
    QList<TkvFileEntry> ListEntries(const QStringList& lines) const;
    bool IsUserFile(const TkvFileEntry& entry) const;
    bool CreateFolder(const QString& path);
    bool CopyLine(const QString& line, TkvFileTransaction& files);
    QByteArray InstalledApp(const QByteArray& shipped, const QString& target) const;
    QStringList ChosenFolders() const;
    void RemoveStaleWorkFolders(const QString& own) const;
    void idle() const
    {
        if (OnIdle)
            OnIdle();
    }

    TkvSetupEnvironment FEnv;
    bool FClosed = false;
    // Held while this run's working folder is in use, so that a later run
    // tells it from the folder of a run that was killed.
    std::unique_ptr<QLockFile> FWorkLock;
};
