#pragma once
// A restore of the base data replaces its table files as one set (FileSet);
// its journal lies beside the tables. A restore cut short by a kill or a
// power cut is brought to an end by the next start of Kavelin or Restorix,
// which tells the user what happened and what the tables hold now.

#include "qxPrompter.h"

#include <QString>

class TAppGlobalInfo;

// The crash-point area of the restore ("restore.replace" and so on).
inline constexpr char16_t RestoreArea[] = u"restore";

// The journal of this installation's restore: in the data folder, beside the tables.
QString RestoreJournalPath(const TAppGlobalInfo& info);

struct TRestoreNotice {
    QString Text; // empty: no restore was interrupted
    QString Caption;
    TMsgIcon Icon = TMsgIcon::None;
};

// Finishes or undoes an interrupted restore and says which. Call it while
// holding the installation's lock, before the tables are read.
TRestoreNotice FinishInterruptedRestore(const TAppGlobalInfo& info);

// The same, shown to the user in a message box when there is something to say.
void ReportInterruptedRestore(const TAppGlobalInfo& info);
