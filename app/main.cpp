// Kavelin: estimating software for interior-decoration firms.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "Win_Flash.h"
#include "Win_Main.h"
#include "kvItemWindows.h"
#include "kvOrderlyEnd.h"
#include "kvRestoreJournal.h"
#include "kvSessionEnd.h"
#include "kvSingleInstance.h"
#include "qxCrashPoint.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxFunctions.h"
#include "qxNotices.h"
#include "qxPrompter.h"
#include "qxUiFunctions.h"

#include <QApplication>
#include <QProxyStyle>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Tooltips come at once; the main window keeps them up for five seconds.
class TKavelinStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// A failure that reaches the message loop ends only what the user was doing:
// its message is shown and the program goes on.
class TKavelinApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Exception& e) {
            ShowExceptionMessage(e.Message);
        } catch (const std::exception& e) {
            ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    FileSystem::IgnoreFileSizeSignal();
    TKavelinApplication app(argc, argv);
    InstallUiServices();
    // A program run by a test writes every question to the standard error
    // stream with its default answer, as the command-line tools do.
    if (qEnvironmentVariableIsSet("KV_CONSOLE_PROMPTS"))
        SetPrompter(nullptr);
    QApplication::setStyle(new TKavelinStyle);

    AppGlobalInfo = new TAppGlobalInfo;
    AppGlobalInfo->MarkRunOnStart = false;
    try {
        if (!AppGlobalInfo->Initialize())
            return 1;
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"致命错"_s, TMsgIcon::Error);
        return 1;
    }

    // One running copy per installation: a later start hands its command line
    // to it and ends here. The first finishes a restore that was cut short
    // before the tables are read.
    TkvSingleInstance instance(*AppGlobalInfo);
    if (const auto start = instance.Start(app.arguments()); start != TkvSingleInstance::TStart::First)
        return start == TkvSingleInstance::TStart::HandedOver ? 0 : 1;
    AppGlobalInfo->MarkRunning();
    ReportInterruptedRestore(*AppGlobalInfo);

    // The splash closes itself from its timer, which only ticks once the
    // message loop runs: it stays up for as long as start-up is busy.
    auto* flash = new TForm_Flash(LoadPicture(AppGlobalInfo->GetFileName(u"图片_启动画面"_s)));
    flash->ShowFlash(1, u"正在启动程序，请稍后..."_s);

    auto* data = new TDataModule_Data;
    data->DataModuleCreate(*AppGlobalInfo);
    // Every window that pastes from the item clipboard learns its count.
    data->OnClipboardCount = [](int count) { BroadcastMessage(MSG_CLIPBOARD_COUNT, 1, count); };

    int result = 0;
    {
        const TItemWindows items = CreateItemWindows(*AppGlobalInfo, *data);
        TForm_Main window(*AppGlobalInfo, *data, items);
        // Quitting and a desktop log-out end the same way.
        TkvOrderlyEnd end(window, *data, *AppGlobalInfo);
        TkvSessionEnd session(window, end);
        window.Start();
        window.OpenCommandLine(app.arguments());
        instance.SetReceiver([&window](const QStringList& arguments) {
            window.OpenCommandLine(arguments);
            TkvSingleInstance::BringToFront(&window);
        });
        // The start-up benchmark ends the program once the window is painted.
        // The loop is ended as well as the window closed: a window still up
        // (the splash counting out its seconds, the tip of the day whose timer
        // fired while start-up was slow) must not keep the program running.
        if (qEnvironmentVariableIsSet("KV_QUIT_AFTER_START"))
            QTimer::singleShot(0, &window, [&window] {
                window.close();
                QCoreApplication::quit();
            });
        result = app.exec();
        // Shutting down: a later start now waits for the lock instead.
        instance.StopListening();
        // The project windows went when the main window closed. The history
        // file and the layout, the base data (which asks about the changed
        // item library), then the configuration with the exit marked orderly.
        CrashPoint::Reach(u"main.closed");
        end.Run();
    }
    delete data;
    FreeAppGlobalInfo();
    return result;
}
