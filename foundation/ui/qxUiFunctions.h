#pragma once
// Window-level helpers of the widget library.

#include <QList>
#include <QString>
#include <QtGlobal>

class QAbstractItemView;
class QMenu;
class QPixmap;
class QWidget;

// The application's forms in the order they were created: every top-level
// window (hidden ones too, menus and tool tips excepted) and every MDI child.
QList<QWidget*> ApplicationForms();

// Sends a message (a TqxMessageEvent) to every form, one after another, and
// returns the last form's answer; 0 when there is no form.
qintptr BroadcastMessage(int msg, quintptr wParam, qintptr lParam);

// What a program installs at start: the real dialogs as the prompter, the
// desktop's handler behind ShellOpen, and Qt's own texts in Chinese.
void InstallUiServices();

// An error that ends what the user was doing, shown as the application shows
// any failure: a message box with the program's name and the error icon.
void ShowExceptionMessage(const QString& message);

// A picture file read as every file of the system is read: a device, a pipe
// or an unreadable file gives no picture instead of blocking or failing.
QPixmap LoadPicture(const QString& path);

// The menu key and Shift+F10 open the view's menu at its current cell, as
// a right click opens it at the mouse: a view's commands are the keyboard's too.
void OpenMenuByKeys(QAbstractItemView* view, QMenu* menu);
