#pragma once
// The base of the program's MDI child windows (the project windows): it
// tells whoever listens about the window's life, shown, activated and
// closing, by its Notice signal, always before the derived window does its
// own work. It opens maximised and is freed when it closes. Its creator
// connects to it as it creates it; with nobody listening nothing is told.

#include "qxNotices.h"

#include <QMdiSubWindow>

class QMdiArea;

class TForm_Child : public QMdiSubWindow {
    Q_OBJECT
public:
    // The window is added to the area but not shown yet: the creator shows
    // it with Show once it holds what it should show.
    explicit TForm_Child(QMdiArea* area);

    // Shows the window maximised, as every child opens.
    void Show();

Q_SIGNALS:
    // One code a notice, in the order things happen to the window.
    void Notice(TChildNotify code);

protected:
    void Notify(TChildNotify code) { Q_EMIT Notice(code); }
    void showEvent(QShowEvent* event) override;
    // A derived window decides first whether it may close; once it has
    // accepted, the base sends its closing notice.
    void closeEvent(QCloseEvent* event) override;

private:
    void NoticeShown();
    bool FShown = false;
};
