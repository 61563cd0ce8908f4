#pragma once
// Unsaved work kept for a crash: while a project has changes that are not
// saved, its whole document is written now and then to a file of its own in
// the installation's recovery folder (恢复/), never to the project's own
// file. The file goes when the project is saved or closed without saving;
// what a crash leaves there is offered at the next start.

#include <QDateTime>
#include <QList>
#include <QString>

class TAppGlobalInfo;

struct TkvRecoveredProject {
    QString File;        // the recovery file, a project file of its own
    QString Original;    // the project's own file; empty for a project never saved
    QString ProjectName; // as the document named it
    QDateTime Written;   // when the recovery file was written
};

namespace ProjectRecovery {

// The configured folder "恢复" when the App file names one, else 恢复/ in the
// installation folder, beside 工程/, 备份/ and 模板/.
QString Folder(const TAppGlobalInfo& info);
// A new file name in the folder for one project window.
QString NewFileName(const QString& folder);
// What the folder holds, oldest first; unreadable files are left out.
QList<TkvRecoveredProject> List(const QString& folder);
// Removes a recovery file; a missing one is no error.
void Remove(const QString& file);

} // namespace ProjectRecovery
