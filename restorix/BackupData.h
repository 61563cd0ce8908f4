#pragma once
// What Restorix backs up and restores, without any window: the five base-data
// table files, each kept whole as one section of a container file.

#include "kvRestoreJournal.h"

#include <QDate>
#include <QList>
#include <QString>

class TAppGlobalInfo;
class TKVFile;

struct TBaseDataTable {
    QString Key;         // the [Files] key, also the section name
    QString BackupText;  // description in the backup list
    QString RestoreText; // description in the restore list
};

// The five tables, in the order of the lists and of the sections of a backup.
const QList<TBaseDataTable>& BaseDataTables();

struct TDataFileRow {
    QString Caption;
    QString Description;
    QString Path;
    bool Checked = true;
};

// All five tables with their configured files, whether the files exist or not.
QList<TDataFileRow> BackupRows(const TAppGlobalInfo& info);

// Fills a new container with the file of every checked row; rows whose file
// is missing are left out.
void BuildBackup(TKVFile& backup, const QList<TDataFileRow>& rows);

// The tables a loaded backup holds, to be restored to this installation's files.
QList<TDataFileRow> RestoreRows(const TKVFile& backup, const TAppGlobalInfo& info);

// Throws EKavelinErr naming the backup and the table unless the section of
// every checked row reads as a table packet with that table's fields. A
// damaged section size shifts every later section, and those bytes must never
// replace a good table.
void CheckRestore(const TKVFile& backup, const QList<TDataFileRow>& rows);

// Replaces the files of every checked row with their sections, all as one:
// whatever stops it (an error, a kill, a power cut), the tables are either all
// as they were or all as in the backup; a restore cut short is brought to an
// end by the next start of Kavelin or Restorix. Every section is checked
// first (CheckRestore), so a damaged backup changes no file. Throws
// EKavelinErr with RestoreRefusal while a Kavelin of this installation runs:
// it would write its own tables over the restored ones when it ends.
void RestoreFiles(const TAppGlobalInfo& info, TKVFile& backup, const QList<TDataFileRow>& rows);

// Why a restore cannot start now: a running program holds the installation;
// empty when nothing is in the way.
QString RestoreBlocker(const TAppGlobalInfo& info);
// The refusal when the program named holds the installation.
QString RestoreRefusal(const QString& holder);

// At Restorix's start: finishes or undoes a restore that was cut short, and
// says which. A running Kavelin has done so at its own start.
TRestoreNotice FinishRestoreAtStart(const TAppGlobalInfo& info);

// The proposed name of a new backup: the date in the short format of the
// user's locale followed by "备份", with characters no file name may hold
// replaced by "-".
QString DefaultBackupName(const QDate& today);
