// Restorix: backup and restore of Kavelin's base data.

#include "AppClasses.h"
#include "BackupData.h"
#include "Win_RestorixMain.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxFunctions.h"
#include "qxPrompter.h"
#include "qxUiFunctions.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    FileSystem::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    InstallUiServices();

    // Restorix reads the configuration but never writes it back.
    AppGlobalInfo = new TAppGlobalInfo;
    AppGlobalInfo->WriteBackOnFree = false;
    AppGlobalInfo->MarkRunOnStart = false;
    try {
        if (!AppGlobalInfo->Initialize())
            return 1;
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"致命错"_s, TMsgIcon::Error);
        return 1;
    }
    const QString title = u"Kavelin 工具 - 数据维护"_s;

    // A restore cut short is finished (or undone) before anything else.
    const TRestoreNotice notice = FinishRestoreAtStart(*AppGlobalInfo);
    if (!notice.Text.isEmpty())
        ShowMessage(notice.Text, notice.Caption, notice.Icon);

    int result = 0;
    {
        TForm_RestorixMain window(*AppGlobalInfo, title);
        window.show();
        result = app.exec();
    }
    FreeAppGlobalInfo();
    return result;
}
