#pragma once
// The private messages by which the windows of a program talk to each other,
// and the notice target that receives the life notices of dialogs. A message
// is a TqxMessageEvent delivered synchronously with
// QCoreApplication::sendEvent; a receiver answers it in event() by setting
// Result. Everything runs on the user-interface thread.
//
// Project windows and their documents tell their lives by signals instead
// (TForm_Child::Notice, kvProject::Notice), carrying the codes below.

#include <QEvent>
#include <QtGlobal>

class QObject;

// A dialog reports its life (WParam: its handle, LParam: TDialogNotify).
constexpr int MSG_DIALOG_NOTIFY = 0x803;
// The item clipboard's count, to every window (WParam 1, LParam: the count).
constexpr int MSG_CLIPBOARD_COUNT = 0x804;

// The life of a project window and the state of its document: every notice
// carries exactly one of these codes.
enum TChildNotify : int {
    cnModified = 1,
    cnClosing = 2,
    // (4, the creation, is no notice: whoever listens to a window created it.)
    cnShown = 8,
    cnNotModified = 32,
    cnOpened = 64,
    cnDestroying = 128,
    cnCaptionChanged = 256,
    cnActivated = 512,
};

enum TDialogNotify : int {
    dnCreated = 4,
    dnShown = 8,
    dnHidden = 16,
    dnClosed = 128,
};

// A window's handle as the messages carry it: the identity of the window
// object. Receivers compare it with HandleOf() of the windows they know.
using THandle = quintptr;
THandle HandleOf(const QObject* window);

class TqxMessageEvent final : public QEvent {
public:
    TqxMessageEvent(int msg, quintptr wParam, qintptr lParam);
    static QEvent::Type EventType();

    const int Msg;
    const quintptr WParam;
    const qintptr LParam;
    qintptr Result = 0;
};

// Sends a message to one receiver and returns its answer; 0 when there is
// no receiver or it does not answer.
qintptr SendMessageTo(QObject* receiver, int msg, quintptr wParam, qintptr lParam);

// The notice target: the main window, once it exists. It is forgotten when
// the object is destroyed.
QObject* NoticeTarget();
void SetNoticeTarget(QObject* target);

// Sends to the notice target; with none it does nothing and returns 0.
qintptr SendNotice(int msg, quintptr wParam, qintptr lParam);
