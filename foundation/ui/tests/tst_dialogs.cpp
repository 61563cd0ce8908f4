// The base dialogs, the common dialogs and the window messages, driven as a
// user drives them. No test runs a modal loop: each dialog is built, shown,
// worked with QTest and closed through its buttons.

#include "KvMnemonics.h"
#include "qxAppIcon.h"
#include "Win_KavelinDialog.h"
#include "qxCtrls.h"
#include "qxDialogs.h"
#include "qxNotices.h"
#include "qxScriptedPrompter.h"
#include "qxUiFunctions.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One message as a window saw it: the message number and its two parameters; the defaulted
// equality lets whole lists of them be checked with QCOMPARE.
struct TNotice {
    int msg;
    quintptr w;
    qintptr l;
    bool operator==(const TNotice&) const = default;
};

// A window that records the messages it receives and answers with a number.
template <class Base>
class TListening : public Base {
public:
    using Base::Base;
    // Every message event the object got, in the order it got them.
    QList<TNotice> Received;
    // Written into each message's Result before the event is accepted, so it is what this window
    // answers to a sent or broadcast message.
    qintptr Answer = 0;
    // When set, each message appends this object's name, so several windows sharing one list show
    // the order the message visited them.
    QList<QString>* Log = nullptr;

protected:
    // Only the message event type is taken and marked handled with true; every other event goes on
    // to Base so the widget, dialog or menu still behaves as usual.
    bool event(QEvent* e) override
    {
        if (e->type() != TqxMessageEvent::EventType())
            return Base::event(e);
        auto* m = static_cast<TqxMessageEvent*>(e);
        Received.append({m->Msg, m->WParam, m->LParam});
        if (Log)
            Log->append(this->objectName());
        m->Result = Answer;
        return true;
    }
};

// Keeps only the l parameter of each notice, which the dialog notices use as their code: 4, 8, 128
// or 16.
QList<qintptr> codes(const QList<TNotice>& notices)
{
    QList<qintptr> result;
    for (const TNotice& n : notices)
        result.append(n.l);
    return result;
}

// Returns whether the window became active before the wait timed out; focus and key checks that
// follow need an active window, so callers wrap this in QVERIFY.
bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void basicDialogHead();
    void modalDialogStaysAboveOnTopWindows();

    void kavelinDialogNotices();
    void kavelinDialogWithoutTarget();
    void broadcastReachesEveryForm();

    void inputBoxCaption_data();
    void inputBoxCaption();
    void inputBoxMaskingAndLength();
    void inputBoxKeyboard();

    void selectInputBox();
    void selectDate();

    void newPasswordEnabling_data();
    void newPasswordEnabling();
    void newPasswordWrongOld();
    void newPasswordKeys();
    void newPasswordNoteAndCharacters();

    void mnemonicsDoNotClash_data();
    void mnemonicsDoNotClash();
    void ownIconInEveryWindow();
};

// The head panel sits at the top of the client area and takes its width: with a client size of 400
// by 200 it covers 0,0 to 400 wide and 41 high.
void TestDialogs::basicDialogHead()
{
    TForm_CustomBasicDialog dialog;
    dialog.SetClientSize(400, 200);
    QVERIFY(showActive(&dialog));
    TqxHeadPanel* head = dialog.qxHeadPanel1;
    QCOMPARE(head->objectName(), u"qxHeadPanel1"_s);
    QCOMPARE(head->geometry(), QRect(0, 0, 400, 41));
    QCOMPARE(head->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(head->BevelColor(), QColor(128, 128, 128));
    QCOMPARE(head->DescAlign(), alNone);
    QVERIFY(!head->Picture().isNull());
    // A fixed dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

// A plain show leaves the stay-on-top flag off; only the modal run through exec is expected to set
// it.
void TestDialogs::modalDialogStaysAboveOnTopWindows()
{
    // Shown alone, as the item windows are, a dialog keeps its own flags.
    TForm_CustomBasicDialog shown;
    shown.show();
    QVERIFY(!(shown.windowFlags() & Qt::WindowStaysOnTopHint));
    shown.close();

    TForm_CustomBasicDialog dialog;
    dialog.SetClientSize(300, 150);
    bool onTop = false;
    // A zero timer fires inside exec's own event loop, once the dialog is up, so it can read the
    // modal state and then reject to let exec return.
    QTimer::singleShot(0, &dialog, [&] {
        onTop = dialog.isVisible() && dialog.isModal() && (dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        dialog.reject();
    });
    // The result is Rejected because the timer's reject is what ended exec.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(onTop);
    // The fixed frame and the close box are kept.
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

// The notice target gets one message per dialog event; the codes seen are 4 on creation, 8 on
// show, 128 on close and 16 on hide.
void TestDialogs::kavelinDialogNotices()
{
    TListening<QObject> target;
    SetNoticeTarget(&target);
    {
        TForm_KavelinDialog dialog;
        const THandle handle = HandleOf(&dialog);
        // The creation notice comes from the constructor, before anything is shown.
        QCOMPARE(codes(target.Received), QList<qintptr>({4}));
        dialog.show();
        QCOMPARE(codes(target.Received), QList<qintptr>({4, 8}));
        dialog.reject();
        // The close notice comes before the hide notice.
        QCOMPARE(codes(target.Received), QList<qintptr>({4, 8, 128, 16}));
        // Every notice carries the same message number and the dialog's handle as its w parameter.
        for (const TNotice& n : std::as_const(target.Received)) {
            QCOMPARE(n.msg, MSG_DIALOG_NOTIFY);
            QCOMPARE(n.w, handle);
        }

        // Hiding without closing: 16 alone.
        target.Received.clear();
        dialog.show();
        dialog.hide();
        // Only show and hide codes: hide alone does not send the close code 128.
        QCOMPARE(codes(target.Received), QList<qintptr>({8, 16}));

        // The close box and OK close as well.
        target.Received.clear();
        dialog.show();
        dialog.close();
        dialog.show();
        dialog.accept();
        // close() and accept() each give 128 then 16, after the 8 from their show.
        QCOMPARE(codes(target.Received), QList<qintptr>({8, 128, 16, 8, 128, 16}));
        target.Received.clear();
    }
    // Destroying a hidden dialog says nothing more.
    QVERIFY(target.Received.isEmpty());
    // The target is a local that dies on return, so the notice target is cleared before that.
    SetNoticeTarget(nullptr);
}

void TestDialogs::kavelinDialogWithoutTarget()
{
    // With no target set, show and close must still work and leave the dialog hidden.
    SetNoticeTarget(nullptr);
    TForm_KavelinDialog dialog;
    dialog.show();
    dialog.close();
    QVERIFY(dialog.isHidden());
}

void TestDialogs::broadcastReachesEveryForm()
{
    QStringList log;
    // Main has no parent; deleting it at the end takes down the area, the subwindows, the dialog
    // and the menu it owns.
    auto* main = new TListening<QMainWindow>;
    main->setObjectName(u"main"_s);
    auto* area = new QMdiArea(main);
    main->setCentralWidget(area);
    auto* child = new TListening<QWidget>;
    child->setObjectName(u"child"_s);
    area->addSubWindow(child);
    // Hidden is neither parented nor shown; it still gets the broadcast, and the closer deletes it
    // further down.
    auto* hidden = new TListening<QWidget>;
    hidden->setObjectName(u"hidden"_s);
    // The dialog is a child of main but a window of its own, so it takes part as a form.
    auto* dialog = new TListening<QDialog>(main);
    dialog->setObjectName(u"dialog"_s);
    // The menu gets no name and no Answer; it must receive nothing.
    auto* menu = new TListening<QMenu>(main);
    // An MDI child made inside its frame was never a window of its own.
    auto* inner = new TListening<QWidget>(area);
    inner->setObjectName(u"inner"_s);
    area->addSubWindow(inner);
    // A child window class of its own is made as a window and adopted by the
    // area frame and all: the frame is the form, not what it holds.
    auto* framed = new TListening<QMdiSubWindow>;
    framed->setObjectName(u"framed"_s);
    auto* content = new TListening<QWidget>(framed);
    content->setObjectName(u"content"_s);
    framed->setWidget(content);
    area->addSubWindow(framed);
    main->show();

    QList<TListening<QWidget>*> widgets{child, hidden, inner, content};
    for (auto* w : widgets)
        w->Log = &log;
    framed->Log = &log;
    main->Log = &log;
    dialog->Log = &log;
    menu->Log = &log;
    main->Answer = 1;
    dialog->Answer = 2;
    inner->Answer = 5;

    // The broadcast carries 1 and 3; the whole call is expected to yield 5, the Answer of inner,
    // while main answers 1, dialog 2 and the rest 0.
    QCOMPARE(BroadcastMessage(MSG_CLIPBOARD_COUNT, 1, 3), qintptr(5));
    // Creation order; hidden and never-shown windows too; menus are no forms.
    QCOMPARE(log, QStringList({u"main"_s, u"child"_s, u"hidden"_s, u"dialog"_s, u"framed"_s, u"inner"_s}));
    // Framed gets the message once, as the frame; its content widget is absent from the log above.
    QCOMPARE(framed->Received, QList<TNotice>({{MSG_CLIPBOARD_COUNT, 1, 3}}));
    QCOMPARE(hidden->Received, QList<TNotice>({{MSG_CLIPBOARD_COUNT, 1, 3}}));
    QVERIFY(menu->Received.isEmpty());

    // A receiver may close another window while the message goes round.
    log.clear();
    main->Answer = 0;
    connect(child, &QObject::destroyed, [] {});
    // Filters main's events: on the first message event it deletes its victim and nulls the
    // pointer, so it deletes only once, and returns false so main still gets the message.
    class TCloser : public QObject {
    public:
        QWidget* victim;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == TqxMessageEvent::EventType() && victim) {
                delete victim;
                victim = nullptr;
            }
            return false;
        }
    } closer;
    closer.victim = hidden;
    // Main is first in the order, so hidden is gone before its turn comes.
    main->installEventFilter(&closer);
    BroadcastMessage(MSG_CLIPBOARD_COUNT, 1, 0);
    // The same order as before with hidden left out, and the round goes on past the deleted
    // window.
    QCOMPARE(log, QStringList({u"main"_s, u"child"_s, u"dialog"_s, u"framed"_s, u"inner"_s}));
    main->removeEventFilter(&closer);

    // Deleting main deletes everything it owns, including all the listeners added to the area.
    delete main;
    // With those windows gone, no listener answers and the result is 0.
    QCOMPARE(BroadcastMessage(MSG_CLIPBOARD_COUNT, 1, 0), qintptr(0));
}

// An empty or blank caption falls back to the standard title; an empty prompt hides the edit
// label.
void TestDialogs::inputBoxCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty caption") << QString() << u"请输入密码"_s << u"输入对话框"_s;
    QTest::newRow("blank caption") << u"  "_s << QString() << u"输入对话框"_s;
    QTest::newRow("own caption") << u"修改组信息"_s << u"请输入修改后的组名："_s << u"修改组信息"_s;
}

void TestDialogs::inputBoxCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    // Arguments as the tests use them: caption, prompt, length limit, masking, initial value.
    TForm_InputBox box(caption, prompt, 0, false, u"卧室"_s);
    QVERIFY(showActive(&box));
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.qxHeadPanel1->Description(), u"请输入所需的内容:"_s);
    // The edit label shows only when a prompt was given.
    QCOMPARE(box.Edit_Value->EditLabel()->isVisible(), !prompt.isEmpty());
    if (!prompt.isEmpty())
        QCOMPARE(box.Edit_Value->EditLabel()->text(), prompt);
    QCOMPARE(box.Value(), u"卧室"_s);
    QCOMPARE(box.Button_OK->text(), u"确定(&Y)"_s);
    QCOMPARE(box.Button_Cancel->text(), u"取消(&C)"_s);
    QVERIFY(box.Button_OK->isDefault());
    // OK is the default button and the edit starts with focus, which needs the box active.
    QVERIFY(box.Edit_Value->hasFocus());
}

void TestDialogs::inputBoxMaskingAndLength()
{
    TForm_InputBox masked(QString(), u"请输入密码"_s, 0, true, QString());
    QVERIFY(showActive(&masked));
    QTest::keyClicks(masked.Edit_Value, u"abc"_s);
    // With masking on, the display shows one star per character while Value returns the plain
    // text.
    QCOMPARE(masked.Edit_Value->displayText(), u"***"_s);
    QCOMPARE(masked.Value(), u"abc"_s);

    // A limit of 4 cuts the typed "abcdef" to "abcd", in the value and on screen alike.
    TForm_InputBox limited(QString(), QString(), 4, false, QString());
    QVERIFY(showActive(&limited));
    QTest::keyClicks(limited.Edit_Value, u"abcdef"_s);
    QCOMPARE(limited.Value(), u"abcd"_s);
    QCOMPARE(limited.Edit_Value->displayText(), u"abcd"_s);

    // A limit of 0 means no limit: a 1000-character initial value comes back whole, and the box
    // need not be shown to read it.
    TForm_InputBox unlimited(QString(), QString(), 0, false, QString(1000, u'x'));
    QCOMPARE(unlimited.Value().size(), 1000);
}

void TestDialogs::inputBoxKeyboard()
{
    TForm_InputBox box(QString(), u"组名"_s, 0, false, QString());
    QVERIFY(showActive(&box));
    QTest::keyClicks(box.Edit_Value, u"abc"_s);
    // Enter in the edit moves on to OK; it does not close the box yet.
    QTest::keyClick(box.Edit_Value, Qt::Key_Return);
    QVERIFY(box.isVisible());
    QVERIFY(box.Button_OK->hasFocus());
    QTest::keyClick(box.Button_OK, Qt::Key_Return);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QCOMPARE(box.Value(), u"abc"_s);

    TForm_InputBox cancelled(QString(), QString(), 0, false, u"原值"_s);
    QVERIFY(showActive(&cancelled));
    // Escape in the edit rejects the box, whatever its initial value.
    QTest::keyClick(cancelled.Edit_Value, Qt::Key_Escape);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void TestDialogs::selectInputBox()
{
    const QStringList places{u"卧室"_s, u"客厅"_s, u"卫生间"_s};
    // The initial value 客厅 is the second suggestion, so row 1 is current when the list opens.
    TForm_SelectInputBox box(QString(), u"请输入一个施工地点"_s, u"客厅"_s, places);
    QVERIFY(showActive(&box));
    QCOMPARE(box.windowTitle(), u"输入对话框"_s);
    QCOMPARE(box.qxHeadPanel1->Description(), u"请输入或选择所需的内容..."_s);
    QCOMPARE(box.Value(), u"客厅"_s);
    QCOMPARE(box.ComboBox_Value->EditLabel()->text(), u"请输入一个施工地点"_s);

    // The list is open below the edit line, with every suggestion.
    QListView* list = box.ComboBox_Value->SimpleList();
    QVERIFY(list && list->isVisible());
    // QRect bottom is top plus height minus one, so bottom + 1 is the first pixel row below the
    // edit line.
    QCOMPARE(list->geometry().top(), box.ComboBox_Value->geometry().bottom() + 1);
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(list->currentIndex().row(), 1);

    // Clicking row 2 puts its text into the value and hands focus back to the combo box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    QCOMPARE(box.Value(), u"卫生间"_s);
    QVERIFY(box.ComboBox_Value->hasFocus());

    // Any text will do, not only a suggestion.
    box.ComboBox_Value->lineEdit()->selectAll();
    QTest::keyClicks(box.ComboBox_Value, u"ytai"_s);
    QCOMPARE(box.Value(), u"ytai"_s);
    // Here Return accepts at once, unlike the plain input box where it first moves to OK.
    QTest::keyClick(box.ComboBox_Value, Qt::Key_Return);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QCOMPARE(box.Value(), u"ytai"_s);
    // Accepting free text does not add it to the list: still the three suggestions.
    QCOMPARE(box.ComboBox_Value->count(), 3);
}

void TestDialogs::selectDate()
{
    // The value keeps only the date: 13:45 comes back as midnight.
    TForm_SelectDate dialog(QDateTime(QDate(2024, 5, 17), QTime(13, 45)));
    QVERIFY(showActive(&dialog));
    QCOMPARE(dialog.windowTitle(), u"日期/时间"_s);
    QCOMPARE(dialog.qxHeadPanel1->Description(), u"选择日期..."_s);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog.Calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    QCOMPARE(dialog.Button_OK->parentWidget(), dialog.qxHeadPanel1);
    QCOMPARE(dialog.Value(), QDateTime(QDate(2024, 5, 17), QTime(0, 0)));

    // The calendar's day grid is its internal table view, found as a child.
    auto* view = dialog.Calendar->findChild<QTableView*>();
    QVERIFY(view);
    // Selecting the date moves the view's current index, so the centre of that cell is the 21st.
    dialog.Calendar->setSelectedDate(QDate(2024, 5, 21));
    const QPoint day = view->visualRect(view->currentIndex()).center();
    // A double click on a day accepts the dialog with that date.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, day);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Value(), QDateTime(QDate(2024, 5, 21), QTime(0, 0)));
}

void TestDialogs::newPasswordEnabling_data()
{
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("confirmation one character off") << u"abc123"_s << u"abc124"_s << false;
    QTest::newRow("confirmation shorter") << u"abc123"_s << u"abc12"_s << false;
    QTest::newRow("letter case counts") << u"Abc"_s << u"abc"_s << false;
    QTest::newRow("equal") << u"新密码1"_s << u"新密码1"_s << true;
    // Two empty fields count as equal, meaning no password, and enable OK.
    QTest::newRow("both empty: no password") << QString() << QString() << true;
}

void TestDialogs::newPasswordEnabling()
{
    QFETCH(QString, newText);
    QFETCH(QString, confirm);
    QFETCH(bool, enabled);
    // The prompter catches any message the dialog would show; its Records are checked at the end.
    TqxScriptedPrompter prompter;
    TForm_NewPassword dialog(u"old"_s);
    QVERIFY(showActive(&dialog));
    // Old matches the password given to the dialog, so only the new and confirm fields decide OK.
    QTest::keyClicks(dialog.Edit_Old, u"old"_s);
    QTest::keyClicks(dialog.Edit_New, u"x"_s);
    // New holds "x" and confirm is empty, so OK starts disabled.
    QVERIFY(!dialog.Button_OK->isEnabled());
    dialog.Edit_New->setText(newText);
    dialog.Edit_Confirm->setText(confirm);
    QCOMPARE(dialog.Button_OK->isEnabled(), enabled);
    // For the mismatched rows the confirm field is made equal to the new text so OK can be
    // clicked.
    if (!enabled) {
        // Making the two equal enables it.
        dialog.Edit_Confirm->setText(newText);
        QVERIFY(dialog.Button_OK->isEnabled());
    }
    QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.NewPassword(), newText);
    // The old password matched, so no message was shown.
    QVERIFY(prompter.Records.empty());
}

void TestDialogs::newPasswordWrongOld()
{
    TqxScriptedPrompter prompter;
    // The stored password is "Secret" with a capital S; typing "secret" must fail.
    TForm_NewPassword dialog(u"Secret"_s);
    QVERIFY(showActive(&dialog));
    QCOMPARE(dialog.windowTitle(), u"设置密码"_s);
    QCOMPARE(dialog.qxHeadPanel1->Description(), u"修改您的密码，修改后请一定记住新密码！"_s);
    QCOMPARE(dialog.GroupBox_Password->title(), u"密码"_s);
    QCOMPARE(dialog.Edit_Old->EditLabel()->text(), u"旧密码(&P):"_s);
    QCOMPARE(dialog.Edit_New->EditLabel()->text(), u"新密码(&N):"_s);
    QCOMPARE(dialog.Edit_Confirm->EditLabel()->text(), u"确认密码(&R):"_s);
    QCOMPARE(dialog.Edit_Old->LabelPosition(), lpLeft);
    QCOMPARE(dialog.Button_OK->text(), u"确定(&O)"_s);
    QCOMPARE(dialog.Button_Cancel->text(), u"取消(&C)"_s);

    QTest::keyClicks(dialog.Edit_Old, u"secret"_s); // the comparison is exact
    // Old password text shows as six stars for six characters.
    QCOMPARE(dialog.Edit_Old->displayText(), u"******"_s);
    dialog.Edit_New->setText(u"n"_s);
    dialog.Edit_Confirm->setText(u"n"_s);
    // Focus is put on confirm first, so finding it on the old field later shows the dialog moved
    // it there.
    dialog.Edit_Confirm->setFocus();
    QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    // A wrong old password leaves the dialog open and shows one information message instead.
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompter.Records.size(), size_t(1));
    QCOMPARE(prompter.Last().message.Text, u"密码不正确，请重输！"_s);
    QCOMPARE(prompter.Last().message.Caption, u"密码错"_s);
    QCOMPARE(prompter.Last().message.Icon, TMsgIcon::Information);
    QVERIFY(dialog.Edit_Old->hasFocus());

    // With the exact password the same click accepts and the new password is returned.
    dialog.Edit_Old->setText(u"Secret"_s);
    QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.NewPassword(), u"n"_s);
}

// The dialog says plainly that the file is not encrypted, and says it whole:
// the note is as tall as its lines and the buttons stay below it.
void TestDialogs::newPasswordNoteAndCharacters()
{
    TqxScriptedPrompter prompter;
    TForm_NewPassword dialog{QString()};
    QVERIFY(showActive(&dialog));
    const QLabel* note = dialog.Label_Note;
    QVERIFY(note->text().contains(u"工程文件本身并没有加密"_s));
    QVERIFY(note->isVisible());
    // The note's height must hold its wrapped text at its current width.
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
    // Group, note and buttons are stacked top to bottom without overlap.
    QVERIFY(dialog.GroupBox_Password->geometry().bottom() < note->geometry().top());
    QVERIFY(note->geometry().bottom() < dialog.Button_OK->geometry().top());
    // The note and both buttons must lie fully inside the dialog's client area.
    const QRect client = dialog.rect();
    for (const QWidget* w : {static_cast<const QWidget*>(note), static_cast<const QWidget*>(dialog.Button_OK),
                             static_cast<const QWidget*>(dialog.Button_Cancel)})
        QVERIFY(client.contains(w->geometry()));

    // A character a file cannot hold never becomes part of a password (it
    // would be saved as "?"), and the tip does not show what was typed.
    dialog.Edit_New->setFocus();
    // One key event carries "a" and an emoji together; the whole text is refused, so even the "a"
    // is not entered.
    QTest::sendKeyEvent(QTest::Click, dialog.Edit_New, Qt::Key_unknown, u"a\U0001F600"_s, Qt::NoModifier);
    QCOMPARE(dialog.Edit_New->text(), QString());
    // The refusal tip names the rule, not the characters typed.
    QCOMPARE(LastInputRefusal(dialog.Edit_New), u"输入的字符不能保存在文件中（不是 GBK 字符）"_s);
    QTest::keyClicks(dialog.Edit_New, u"ab"_s);
    QCOMPARE(dialog.Edit_New->text(), u"ab"_s);
}

void TestDialogs::newPasswordKeys()
{
    TForm_NewPassword dialog{QString()};
    QVERIFY(showActive(&dialog));
    QVERIFY(dialog.Edit_Old->hasFocus());
    // Puts focus on the field, sends one key, and returns the widget that has focus afterwards.
    const auto focusAfter = [](QWidget* from, Qt::Key key) {
        from->setFocus();
        QTest::keyClick(from, key);
        return QApplication::focusWidget();
    };
    // Enter goes round the three fields of the group.
    QCOMPARE(focusAfter(dialog.Edit_Old, Qt::Key_Return), dialog.Edit_New);
    QCOMPARE(focusAfter(dialog.Edit_New, Qt::Key_Return), dialog.Edit_Confirm);
    // Return wraps from the last field back to the first.
    QCOMPARE(focusAfter(dialog.Edit_Confirm, Qt::Key_Return), dialog.Edit_Old);
    QCOMPARE(focusAfter(dialog.Edit_Old, Qt::Key_Down), dialog.Edit_New);
    QCOMPARE(focusAfter(dialog.Edit_New, Qt::Key_Down), dialog.Edit_Confirm);
    // Down on the last field and Up on the first leave focus where it is, without wrapping.
    QCOMPARE(focusAfter(dialog.Edit_Confirm, Qt::Key_Down), dialog.Edit_Confirm);
    QCOMPARE(focusAfter(dialog.Edit_Confirm, Qt::Key_Up), dialog.Edit_New);
    QCOMPARE(focusAfter(dialog.Edit_New, Qt::Key_Up), dialog.Edit_Old);
    QCOMPARE(focusAfter(dialog.Edit_Old, Qt::Key_Up), dialog.Edit_Old);
    // None of these keys closes the dialog.
    QVERIFY(dialog.isVisible());
}

// Generates main() running every private slot of TestDialogs, including the ones defined below.
QTEST_MAIN(TestDialogs)
void TestDialogs::mnemonicsDoNotClash_data()
{
    QTest::addColumn<QString>("dialog");
    // One row per dialog kind, named after it; the row name also picks the dialog to build.
    for (const char* name : {"InputBox", "SelectInputBox", "SelectDate", "NewPassword"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDialogs::mnemonicsDoNotClash()
{
    QFETCH(QString, dialog);
    // The window is freed when the row ends, whatever type was built.
    std::unique_ptr<QWidget> window;
    if (dialog == u"InputBox")
        window = std::make_unique<TForm_InputBox>(QString(), u"名称"_s, 0, false, QString());
    else if (dialog == u"SelectInputBox")
        window = std::make_unique<TForm_SelectInputBox>(QString(), u"地点"_s, QString(), QStringList{u"卧室"_s});
    else if (dialog == u"SelectDate")
        window = std::make_unique<TForm_SelectDate>(QDateTime(QDate(2024, 5, 17), QTime(13, 45)));
    else
        window = std::make_unique<TForm_NewPassword>(u"old"_s);
    window->show();
    // The check is expected to find no clashing mnemonics in the shown window.
    QCOMPARE(KvTest::ClashingMnemonics(window.get()), QStringList());
}

void TestDialogs::ownIconInEveryWindow()
{
    const QIcon icon = AppIcon();
    for (int size : {16, 32, 48}) {
        // Each size must come back at exactly that width.
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.width(), size);
        // Blue ground, the house in the middle: not Qt's green logo.
        QCOMPARE(image.pixelColor(size / 8, size / 2), QColor(38, 70, 112));
        QCOMPARE(image.pixelColor(size / 2, size * 3 / 4), QColor(240, 176, 72));
    }
    // The application icon is global to the test process, so the old one is restored afterwards.
    const QIcon old = QApplication::windowIcon();
    QApplication::setWindowIcon(icon);
    QMdiArea area;
    QMdiSubWindow* child = area.addSubWindow(new QWidget);
    area.show();
    child->show();
    // Matching cache keys show the subwindow and the area took the very icon set on the
    // application.
    QCOMPARE(child->windowIcon().cacheKey(), icon.cacheKey());
    QCOMPARE(area.windowIcon().cacheKey(), icon.cacheKey());
    QApplication::setWindowIcon(old);
}

#include "tst_dialogs.moc"
