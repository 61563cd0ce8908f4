#pragma once
// The configuration object: every program finds its files and folders through
// it. It reads the App file beside the executable, Setup.ini and Env.ini once
// at start and writes them back at an orderly shutdown (WriteBack, or when it
// is freed); the company settings also whenever the user confirms them.

#include "qxDragInfo.h"
#include "qxStrings.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TqxIniFile;

class TAppGlobalInfo {
public:
    TAppGlobalInfo();
    // The orderly shutdown: writes every section back (WriteBack) unless
    // that was done already or WriteBackOnFree is off.
    ~TAppGlobalInfo();
    TAppGlobalInfo(const TAppGlobalInfo&) = delete;
    TAppGlobalInfo& operator=(const TAppGlobalInfo&) = delete;

    QString AppPath;     // folder of the executable, with a trailing separator
    QString AppFileName; // AppPath + "APP"
    bool DebugMode = false;
    TNameValueList Paths;    // [Paths] of the App file, macros unexpanded
    TNameValueList Files;    // [Files] of the App file, macros unexpanded
    TNameValueList SetupValues;
    TNameValueList Variants;
    TNameValueList SoftwareInfo;
    bool LastQuitAbnormal = false;
    quint8 UserExit = 0;
    std::unique_ptr<TqxDragInfo> DragInfo;
    QString UserID;

    // Restorix uses the object without ever writing the configuration back.
    bool WriteBackOnFree = true;
    // Initialize marks the run as going on in the App file (the crash marker)
    // unless this is off: Restorix never runs Kavelin's shutdown that clears
    // it, and Kavelin marks its run only once it holds the installation, so
    // that a second copy handing over neither reads nor writes the marker.
    bool MarkRunOnStart = true;

    // What could not be read at start (a missing, unreadable or damaged
    // Setup.ini, an unreadable Env.ini), each a message naming the file, for
    // the program to show. A file that is there but could not be read is not
    // written over during the run: its contents would be lost.
    QStringList StartProblems;
    // Setup.ini was there at start and could be read.
    bool SetupFileRead = false;

    // The start-up sequence for the running executable and its command line.
    // False means the program must end. Throws EKavelinErr when the App file
    // lacks a [Software] entry the title needs.
    bool Initialize();
    // The same for a given executable folder and command line (tests, tools).
    bool Initialize(const QString& exeFolder, const QStringList& arguments);
    // Reads the marker of the previous run into LastQuitAbnormal and sets it
    // for this one; the shutdown's last write clears it. A failed write is
    // only warned about: a read-only installation must still start.
    void MarkRunning();

    QString ExpandMacros(const QString& text) const;
    QString GetPath(const QString& name) const;
    void SetPath(const QString& name, const QString& value);
    QString GetFileName(const QString& name) const;
    QString GetSoftwareInfo(const QString& name) const;
    QString GetSetupValue(const QString& name) const;
    void SetSetupValue(const QString& name, const QString& value);
    QVariant GetVariantValue(const QString& name) const;
    void SetVariantValue(const QString& name, const QVariant& value);

    // The application title set by Initialize: "SoftName (Version)".
    const QString& Title() const { return FTitle; }

    static void WriteSection(const QString& fileName, const QString& section, bool deleteMissing,
                             const TNameValueList& list);

    // Writes the [Variant] section to Setup.ini now, atomically: the company
    // settings are saved when the user confirms them, not only at the end.
    // Throws an Exception naming the file when that fails.
    void SaveVariants();

    // The writes of the shutdown: Setup.ini (company settings and layout),
    // Env.ini, then the App file with the crash marker cleared in that last
    // write, so that a run stopped anywhere before it still counts as not
    // ended in order. Each failure is shown and the next file still written.
    // Once done it is not done again (freeing the object then writes nothing).
    // With endOfRun false the marker stays set and it may run again: the
    // program goes on (a log-out that could not ask about unsaved work).
    void WriteBack(bool endOfRun = true);

private:
    static void ApplySection(TqxIniFile& ini, const QString& section, bool deleteMissing,
                             const TNameValueList& list);
    bool FAppFileLoaded = false;
    bool FWrittenBack = false;
    bool FSetupUnreadable = false;
    bool FEnvUnreadable = false;
    QString FTitle;
};

// The one configuration object of the process.
extern TAppGlobalInfo* AppGlobalInfo;
