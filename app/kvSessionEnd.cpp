#include "kvSessionEnd.h"

#include "Win_Main.h"
#include "kvOrderlyEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace {

class TQtSessionRequest final : public TkvSessionRequest {
public:
    explicit TQtSessionRequest(QSessionManager& manager) : FManager(manager) {}
    ~TQtSessionRequest() override
    {
        if (FInteracting)
            FManager.release();
    }
    bool AllowsInteraction() override { return FInteracting = FManager.allowsInteraction(); }
    void Cancel() override { FManager.cancel(); }

private:
    QSessionManager& FManager;
    bool FInteracting = false;
};

} // namespace

TkvSessionEnd::TkvSessionEnd(TForm_Main& window, TkvOrderlyEnd& end, QObject* parent)
    : QObject(parent), FWindow(window), FEnd(end)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(
            app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) {
                TQtSessionRequest request(manager);
                CommitData(request);
            },
            Qt::DirectConnection);
}

void TkvSessionEnd::CommitData(TkvSessionRequest& request)
{
    if (FEnd.Done())
        return;
    if (!request.AllowsInteraction()) {
        FEnd.RunWithoutQuestions();
        return;
    }
    // The close query of every project window, as 退出 asks it; the main
    // window closes only when all of them agreed.
    if (!FWindow.close()) {
        request.Cancel();
        return;
    }
    // Written now: after the log-out nothing may come back to the program.
    FEnd.Run();
}
