#pragma once
// A desktop log-out is an orderly end. The session manager's request to save
// is answered as 退出 is: every project window with unsaved changes asks
// whether to save it, and then everything the end writes is written and
// Kavelin ends. Cancelling any of those questions cancels the log-out and
// keeps Kavelin running as it was. When the session manager allows no
// questions, what needs none is written and the crash marker stays set, so
// that the next start knows that unsaved work was left behind.

#include <QObject>

class TForm_Main;
class TkvOrderlyEnd;

// The session manager's request as the log-out handling sees it.
class TkvSessionRequest {
public:
    virtual ~TkvSessionRequest() = default;
    // Whether the user may be asked now.
    virtual bool AllowsInteraction() = 0;
    // Asks the session manager to cancel the log-out.
    virtual void Cancel() = 0;
};

class TkvSessionEnd : public QObject {
    Q_OBJECT
public:
    // Answers the application's save requests from now on.
    TkvSessionEnd(TForm_Main& window, TkvOrderlyEnd& end, QObject* parent = nullptr);

    void CommitData(TkvSessionRequest& request);

private:
    TForm_Main& FWindow;
    TkvOrderlyEnd& FEnd;
};
