// The labelled controls and panels as a user drives them: real widgets,
// offscreen, keys and mouse through QTest.

#include "qxCtrls.h"
#include "qxFunctions.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Builds the enter event by hand and delivers it at once, without moving any real cursor, so hover
// handlers run at a known moment. Local and window positions are both (2, 2), and the global one
// is mapped from it.
void sendEnter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
}

// A bare Leave event with no position, delivered synchronously like sendEnter; the hover tests
// pair the two to end a hover.
void sendLeave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Types text as keys; characters beyond ASCII come as key events carrying
// the text, the way a keyboard layout delivers them.
void typeText(QWidget* w, const QString& text)
{
    // Each QChar goes as its own key press, so a character outside the basic plane would arrive as
    // two halves; callers here type only single-unit characters through this helper.
    for (QChar c : text) {
        // keyClick with a char lets QTest pick the key code and text together; above 127 there is
        // no key code, so the text rides on Key_unknown instead.
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What an input method sends when the user picks Chinese words.
void commitText(QWidget* w, const QString& text)
{
    // No preedit string is set, so the widget takes the commit string as finished composition and
    // inserts it in one step, not character by character.
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(w, &e);
}

// setFocus only gives a widget focus events once its window is active, so every test that checks
// focus or hover first calls this and QVERIFYs the result. It returns false when QTest's wait
// times out.
bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Row indexes of the first and last ink found; both stay -1 when no row has any.
struct TRows {
    int first;
    int last;
};

// Rows of an image holding a pixel darker than mid grey, among the given columns.
TRows inkRows(const QImage& image, int fromX, int toX, int skipRow)
{
    // Scans top to bottom, so first is the lowest row with ink and last the highest. Columns run
    // from fromX up to but not including toX, and the caller must keep them inside the image. A
    // skipRow of -1 skips nothing.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The given row is left out entirely, even when it holds dark pixels.
        if (y == skipRow)
            continue;
        for (int x = fromX; x < toX; ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel is enough to mark the row, so the rest of its columns are not
                // examined.
                break;
            }
    }
    return {first, last};
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the rows that QTest feeds, one run
// per row, to the slot of the same name.
class TestQxCtrls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldNavigation_data();
    void fieldNavigation();
    void maskFiltering_data();
    void maskFiltering();
    void focusLookSwapsAndRestores();
    void flatLook();
    void mouseGetsFocus();
    void labelPlacement_data();
    void labelPlacement();
    void labelFollowsControl();
    void editButton();

    void headPanelGeometry();
    void headPanelDescription_data();
    void headPanelDescription();

    void linkLabelOpens_data();
    void linkLabelOpens();
    void linkLabelHover();

    void statusBarPanels();

    void valueListStrings();
    void valueListDrawing();
    void valueListEditing();
    void valueListEditorInItsRow_data();
    void valueListEditorInItsRow();
    void onlyGbkIsTaken_data();
    void onlyGbkIsTaken();

    void floatPanelShowHide();

    void childWinSetTabs();
    void childWinSetChoosingShowsWindow();
    void childWinSetMdi();
};

// A dialog with a panel of fields in tab order: e1, e2 (disabled), b1 (no tab
// stop), e3, c1, e4. The default button outside the panel must not be pressed
// when Enter moves on, and is not one of the panel's fields.
struct TFieldDialog {
    // Members are initialised in declaration order, so the dialog exists before the children that
    // take it as parent. The dialog then owns and frees them all.
    QDialog dialog;
    QWidget* panel = new QWidget(&dialog);
    TqxLabeledEdit* e1 = new TqxLabeledEdit(panel);
    TqxLabeledEdit* e2 = new TqxLabeledEdit(panel);
    QPushButton* b1 = new QPushButton(u"b1"_s, panel);
    TqxLabeledEdit* e3 = new TqxLabeledEdit(panel);
    TqxLabeledComboBox* c1 = new TqxLabeledComboBox(panel);
    TqxLabeledEdit* e4 = new TqxLabeledEdit(panel);
    QPushButton* ok = new QPushButton(u"ok"_s, &dialog);

    TFieldDialog()
    {
        // Stacked 30 pixels apart from y 10: e1 10, e2 40, b1 70, e3 100, c1 130, e4 160. With no
        // setTabOrder call, tab order is creation order.
        int y = 10;
        for (QWidget* w : std::initializer_list<QWidget*>{e1, e2, b1, e3, c1, e4}) {
            w->setGeometry(10, y, 150, 24);
            y += 30;
        }
        // The data rows name their start and expected fields by these object names; b1 and ok are
        // never a start or a target and get none.
        e1->setObjectName(u"e1"_s);
        e2->setObjectName(u"e2"_s);
        e3->setObjectName(u"e3"_s);
        c1->setObjectName(u"c1"_s);
        e4->setObjectName(u"e4"_s);
        // These two are the kinds that Enter must pass over: a disabled field and a button that
        // takes focus only by click.
        e2->setEnabled(false);
        b1->setFocusPolicy(Qt::ClickFocus);
        // Only e1 and e3 go back on Up and only e3 moves on with Down. The "stays by default" rows
        // rely on e1 lacking the Down flag and e4 lacking the Up flag.
        e1->SetKeyUpToPrior(true);
        e3->SetKeyUpToPrior(true);
        e3->SetKeyDownToNext(true);
        panel->setGeometry(0, 0, 180, 200);
        ok->setGeometry(200, 10, 80, 24);
        // As default button, ok is clicked by a Return that the focused field leaves unhandled.
        // Its clicked signal accepts the dialog, which the test reads through result().
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.resize(320, 220);
    }
};

// Keys are stored as int and cast back to Qt::Key when used.
void TestQxCtrls::fieldNavigation_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("defaultPressed");
    // From e1 the next field is e2, which is disabled, then b1, which is no tab stop, so focus
    // lands on e3.
    QTest::newRow("Enter skips disabled and non-tab-stop") << u"e1"_s << int(Qt::Key_Return) << u"e3"_s << false;
    QTest::newRow("keypad Enter") << u"e3"_s << int(Qt::Key_Enter) << u"c1"_s << false;
    // Wrapping stays inside the panel: after e4 comes e1, never ok.
    QTest::newRow("Enter in the last field wraps") << u"e4"_s << int(Qt::Key_Return) << u"e1"_s << false;
    QTest::newRow("Up goes back") << u"e3"_s << int(Qt::Key_Up) << u"e1"_s << false;
    // e1 has KeyUpToPrior set, so Up there wraps back to the last field, e4.
    QTest::newRow("Up in the first field wraps") << u"e1"_s << int(Qt::Key_Up) << u"e4"_s << false;
    QTest::newRow("Down moves on when asked") << u"e3"_s << int(Qt::Key_Down) << u"c1"_s << false;
    QTest::newRow("Down stays by default") << u"e1"_s << int(Qt::Key_Down) << u"e1"_s << false;
    QTest::newRow("Up stays by default") << u"e4"_s << int(Qt::Key_Up) << u"e4"_s << false;
    // The combo box does not move on Enter: the dialog's default button answers.
    QTest::newRow("combo box Enter") << u"c1"_s << int(Qt::Key_Return) << u"c1"_s << true;
}

void TestQxCtrls::fieldNavigation()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(bool, defaultPressed);

    TFieldDialog f;
    QVERIFY(showActive(&f.dialog));
    auto* from = f.dialog.findChild<QWidget*>(start);
    // Focus is set and checked first, so a failure shows a wrong start rather than a wrong move.
    from->setFocus();
    QCOMPARE(QApplication::focusWidget(), from);
    // keyClick sends to the field itself, not to whatever has focus.
    QTest::keyClick(from, Qt::Key(key));
    // A new dialog's result is Rejected, so it reads Accepted only when ok was clicked.
    QCOMPARE(f.dialog.result() == QDialog::Accepted, defaultPressed);
    // Once accepted, the dialog is hidden and where focus lands no longer matters.
    if (defaultPressed)
        return;
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), expected);
}

void TestQxCtrls::maskFiltering_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // With mask "0123456789." and checking on, the ASCII letters and the space are dropped: 1, 2,
    // ".", 木 and 3 stay, giving "12.木3". Committed input-method text is then appended unfiltered,
    // which gives the expected value.
    const QString typed = u"1a2.B 木3"_s;
    QTest::newRow("edit, filtered") << false << true << typed << u"12.木3中文"_s;
    // With checking off, the mask is kept but ignored, so every typed character stays.
    QTest::newRow("edit, not checked") << false << false << typed << typed + u"中文"_s;
    QTest::newRow("combo, filtered") << true << true << typed << u"12.木3中文"_s;
}

void TestQxCtrls::maskFiltering()
{
    QFETCH(bool, combo);
    QFETCH(bool, check);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QWidget window;
    TqxLabeledEdit edit(&window);
    TqxLabeledComboBox box(&window);
    // Both controls are built, and the reference picks the TqxFieldBehaviour side of the one this
    // row tests.
    TqxFieldBehaviour& field = combo ? static_cast<TqxFieldBehaviour&>(box) : edit;
    field.SetMaskChars(u"0123456789."_s);
    field.SetCheckInput(check);
    QVERIFY(showActive(&window));
    QWidget* target = combo ? static_cast<QWidget*>(&box) : &edit;
    target->setFocus();
    typeText(target, typed);
    // A combo box's text lives in its inner line edit, which is where the input method event has
    // to go.
    commitText(combo ? static_cast<QWidget*>(box.lineEdit()) : &edit, u"中文"_s);
    QCOMPARE(combo ? box.currentText() : edit.text(), expected);
    // Editing keys are not characters and always work.
    QTest::keyClick(target, Qt::Key_Backspace);
    // Backspace removes the last committed character even with the mask on, so one character is
    // chopped from the expected text.
    QCOMPARE(combo ? box.currentText() : edit.text(), expected.chopped(1));
}

void TestQxCtrls::focusLookSwapsAndRestores()
{
    QWidget window;
    TqxLabeledEdit edit(&window);
    TqxLabeledComboBox box(&window);
    QLineEdit other(&window);
    edit.move(0, 40);
    box.move(0, 80);
    QVERIFY(showActive(&window));

    // A bold 15-point font is distinct enough from the default that the comparisons below can tell
    // the two apart.
    QFont focusFont(u"WenQuanYi Micro Hei"_s, 15);
    focusFont.setBold(true);
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &box}) {
        // Both control types share TqxFieldBehaviour, so one loop covers both through the cast.
        auto* field = dynamic_cast<TqxFieldBehaviour*>(w);
        // Defaults: the control's own colour and font at creation.
        QCOMPARE(field->FocusFont(), w->font());
        QCOMPARE(field->FocusColor(), w->palette().color(QPalette::Base));
        // The own font and Base colour are saved before the setters, to check that losing focus
        // restores them.
        const QFont own = w->font();
        const QColor ownColor = w->palette().color(QPalette::Base);
        field->SetFocusFont(focusFont);
        field->SetFocusColor(Qt::yellow);

        w->setFocus();
        // With FocusChangeFont off, the focus font is stored but not applied.
        QCOMPARE(w->font(), own); // FocusChangeFont is off
        other.setFocus();

        // With it on, gaining focus applies both the focus font and the yellow Base colour, and
        // losing it puts both back.
        field->SetFocusChangeFont(true);
        w->setFocus();
        QCOMPARE(w->font(), focusFont);
        QCOMPARE(w->palette().color(QPalette::Base), QColor(Qt::yellow));
        other.setFocus();
        QCOMPARE(w->font(), own);
        QCOMPARE(w->palette().color(QPalette::Base), ownColor);
        // Restoring the own font leaves the stored focus font as it was.
        QCOMPARE(field->FocusFont(), focusFont);
        // The own font is inherited again, not frozen: it follows its parent.
        QVERIFY(!w->testAttribute(Qt::WA_SetFont));
    }
}

void TestQxCtrls::flatLook()
{
    QWidget window;
    TqxLabeledEdit edit(&window);
    QLineEdit other(&window);
    other.move(0, 40);
    QVERIFY(showActive(&window));
    other.setFocus();
    // A fresh edit has no bevel and keeps the normal line edit frame.
    QCOMPARE(edit.Bevels().Kind, TBevelKind::None);
    QVERIFY(edit.hasFrame());

    // Going flat sets kind Flat, a Space inner cut, a Lowered outer cut and no border. The inner
    // cut is what switches between the cold and hot looks.
    edit.SetFlat(true);
    QCOMPARE(edit.Bevels().Kind, TBevelKind::Flat);
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Space);
    QCOMPARE(edit.Bevels().Outer, TBevelCut::Lowered);
    QVERIFY(!edit.Bevels().Border);
    sendEnter(&edit);
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Raised); // the hot look
    sendLeave(&edit);
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Space);
    // Focus alone also turns the hot look on.
    edit.setFocus();
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Raised);
    sendLeave(&edit); // still focused: stays hot
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Raised);
    // Only when both hover and focus are gone does the inner cut return to Space.
    other.setFocus();
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Space);

    // Switching back only records the flag; the bevels stay and nothing turns hot.
    edit.SetFlat(false);
    QVERIFY(!edit.Flat());
    QCOMPARE(edit.Bevels().Kind, TBevelKind::Flat);
    QVERIFY(!edit.hasFrame());
    sendEnter(&edit);
    QCOMPARE(edit.Bevels().Inner, TBevelCut::Space);

    // The combo box's flat look differs from the edit's: both cuts are Raised at once, without any
    // hover.
    TqxLabeledComboBox box(&window);
    box.SetFlat(true);
    QCOMPARE(box.Bevels().Inner, TBevelCut::Raised);
    QCOMPARE(box.Bevels().Outer, TBevelCut::Raised);
    QCOMPARE(box.Bevels().Kind, TBevelKind::Flat);
}

void TestQxCtrls::mouseGetsFocus()
{
    QWidget window;
    TqxLabeledEdit edit(&window);
    TqxLabeledComboBox box(&window);
    QLineEdit other(&window);
    box.move(0, 40);
    other.move(0, 80);
    QVERIFY(showActive(&window));
    // MouseGetFocus is off by default, so hovering either control leaves focus where it was.
    other.setFocus();
    sendEnter(&edit);
    sendEnter(&box);
    QVERIFY(other.hasFocus());
    edit.SetMouseGetFocus(true);
    sendEnter(&edit);
    QVERIFY(edit.hasFocus());
    // The flag is set before disabling the box, so the next step shows that a disabled control
    // ignores it.
    box.SetMouseGetFocus(true);
    box.setEnabled(false);
    sendEnter(&box);
    QVERIFY(edit.hasFocus());
    box.setEnabled(true);
    sendEnter(&box);
    QVERIFY(box.hasFocus());
}

void TestQxCtrls::labelPlacement_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QPoint>("expected");
    // Combo box at (200, 100), 150 x 24; the label keeps its 60 x 15.
    QTest::newRow("left") << int(lpLeft) << 3 << QPoint(137, 104);
    QTest::newRow("right") << int(lpRight) << 3 << QPoint(353, 104);
    QTest::newRow("above") << int(lpAbove) << 3 << QPoint(200, 82);
    QTest::newRow("below") << int(lpBelow) << 3 << QPoint(200, 127);
    QTest::newRow("left, spacing 8") << int(lpLeft) << 8 << QPoint(132, 104);
}

void TestQxCtrls::labelPlacement()
{
    QFETCH(int, position);
    QFETCH(int, spacing);
    QFETCH(QPoint, expected);

    QWidget window;
    window.resize(500, 300);
    TqxLabeledComboBox box(&window);
    TqxLabeledEdit edit(&window);
    QVERIFY(showActive(&window));
    for (QWidget* w : std::initializer_list<QWidget*>{&box, &edit}) {
        // The label is a sibling of the control, a child of the window, and has the control as its
        // buddy, so the mnemonic in its caption focuses the control.
        TqxBoundLabel* label = w == &box ? box.EditLabel() : edit.EditLabel();
        QCOMPARE(label->parentWidget(), &window);
        QCOMPARE(label->buddy(), w);
        label->SetCaption(u"类别(&K):"_s);
        // The size is set before the control is placed, so the checks show that placement moves
        // the label but never resizes it.
        label->resize(60, 15);
        w->setGeometry(200, 100, 150, 24);
        if (w == &box) {
            // Setting the position after the geometry must move the label at once, without waiting
            // for a further move of the control.
            box.SetLabelPosition(TLabelPosition(position));
            box.SetLabelSpacing(spacing);
        } else {
            edit.SetLabelPosition(TLabelPosition(position));
            edit.SetLabelSpacing(spacing);
        }
        QCOMPARE(label->pos(), expected);
        QCOMPARE(label->size(), QSize(60, 15));
        // Moving the control by (10, 20) moves the label by the same amount.
        w->move(210, 120);
        QCOMPARE(label->pos(), expected + QPoint(10, 20));
        // Moving it far off keeps this control's label clear of the next pass.
        w->move(-500, 0); // out of the way of the next control
    }
}

void TestQxCtrls::labelFollowsControl()
{
    QWidget window;
    QWidget other;
    TqxLabeledComboBox* box = new TqxLabeledComboBox(&window);
    box->EditLabel()->SetCaption(u"地点:"_s);
    QVERIFY(showActive(&window));
    // A QPointer becomes null when its object is deleted, which the end of the test uses to see
    // that the edit freed its label.
    QPointer<TqxBoundLabel> label = box->EditLabel();
    QVERIFY(label->isVisible());

    // Visibility, enabled state, layout direction and parent of the control are each carried over
    // to the label.
    box->hide();
    QVERIFY(!label->isVisible());
    box->show();
    QVERIFY(label->isVisible());
    box->setEnabled(false);
    QVERIFY(!label->isEnabled());
    box->setEnabled(true);
    QVERIFY(label->isEnabled());
    box->setLayoutDirection(Qt::RightToLeft);
    QCOMPARE(label->layoutDirection(), Qt::RightToLeft);
    box->setParent(&other);
    QCOMPARE(label->parentWidget(), &other);

    // The control forgets a label destroyed first, and frees its own.
    delete label.data();
    QVERIFY(!box->EditLabel());
    box->SetLabelPosition(lpLeft);
    TqxLabeledEdit* edit = new TqxLabeledEdit(&window);
    label = edit->EditLabel();
    // Deleting the control takes its label with it.
    delete edit;
    QVERIFY(label.isNull());
    delete box;
}

void TestQxCtrls::editButton()
{
    QWidget window;
    TqxLabeledEdit edit(&window);
    edit.setGeometry(10, 10, 200, 24);
    QVERIFY(showActive(&window));
    QToolButton* button = edit.SpeedButton();
    QCOMPARE(button->objectName(), u"SubButton"_s);
    QCOMPARE(button->parentWidget(), &edit);
    // The button is square, its side two pixels less than the edit's height, and it sits two
    // pixels from the right edge: 200 - 22 - 2 = 176. At 300 by 30 the side is 28 and x is 300 -
    // 28 - 2 = 270.
    QCOMPARE(button->geometry(), QRect(176, 1, 22, 22));
    // The button exists from construction but stays hidden until SetShowButton(true).
    QVERIFY(!button->isVisible());
    edit.SetShowButton(true);
    QVERIFY(button->isVisible());
    // Typed text stops short of the button.
    QVERIFY(edit.textMargins().right() >= button->width());
    edit.resize(300, 30);
    QCOMPARE(button->geometry(), QRect(270, 1, 28, 28));
    edit.SetShowButton(false);
    QVERIFY(!button->isVisible());
    // Once the button is deleted, SpeedButton reports none, and asking to show it again must not
    // touch the freed widget.
    delete button;
    QVERIFY(!edit.SpeedButton());
    edit.SetShowButton(true);
}

void TestQxCtrls::headPanelGeometry()
{
    TqxHeadPanel panel;
    panel.resize(300, 41);
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    // grab renders the panel without showing it, so no window is needed here.
    panel.SetPicture(icon);
    // Picture and label both start five pixels from the left, and the bevel is mid grey.
    QCOMPARE(panel.LabelLeftSide(), 5);
    QCOMPARE(panel.PictureLeftSide(), 5);
    QCOMPARE(panel.BevelColor(), QColor(128, 128, 128));
    const QImage image = panel.grab().toImage();
    const QColor red(Qt::red), white(Qt::white), grey(128, 128, 128);
    // The icon: x 5..36, y 3..34.
    QCOMPARE(image.pixelColor(5, 3), red);
    QCOMPARE(image.pixelColor(36, 34), red);
    QCOMPARE(image.pixelColor(5, 2), white);
    QCOMPARE(image.pixelColor(4, 3), white);
    QCOMPARE(image.pixelColor(37, 34), white);
    QCOMPARE(image.pixelColor(5, 35), white);
    // The bottom line at y 39 across the whole width, white below and above it.
    for (int x : {0, 150, 299})
        QCOMPARE(image.pixelColor(x, 39), grey);
    QCOMPARE(image.pixelColor(150, 40), white);
    QCOMPARE(image.pixelColor(150, 38), white);
}

void TestQxCtrls::headPanelDescription_data()
{
    QTest::addColumn<int>("align");
    // Alignment is stored as int and cast back to TAlign.
    QTest::newRow("none centres") << int(alNone);
    QTest::newRow("top") << int(alTop);
    QTest::newRow("bottom") << int(alBottom);
    QTest::newRow("client centres") << int(alClient);
}

void TestQxCtrls::headPanelDescription()
{
    QFETCH(int, align);
    TqxHeadPanel panel;
    panel.resize(400, 80);
    QPixmap icon(32, 32);
    icon.fill(Qt::white);
    panel.SetPicture(icon);
    panel.SetDescAlign(TAlign(align));
    panel.SetDescription(u"修改您的密码，修改后请一定记住新密码！"_s);
    const int textHeight = panel.fontMetrics().height();
    // The expected band of text, h rows high. Centred, it starts at (80 - h - 2) / 2, so h = 17
    // gives 30. Top starts at 2, and bottom at 80 - h - 2, which is 61 for h = 17.
    int top = (80 - textHeight - 2) / 2;
    if (align == alTop)
        top = 2;
    else if (align == alBottom)
        top = 80 - textHeight - 2;
    // Row 78 is left out of both scans below.
    const QImage image = panel.grab().toImage();
    // The text starts at x = 32 + 5 + 5 and lies within its line.
    const auto rows = inkRows(image, 0, 42, 78);
    QCOMPARE(rows.first, -1);
    const auto textRows = inkRows(image, 42, 400, 78);
    // The text's ink must fall inside its band of h rows; the message gives both ranges when it
    // does not.
    QVERIFY2(textRows.first >= top && textRows.last < top + textHeight,
             qPrintable(u"%1..%2 outside %3..%4"_s.arg(textRows.first).arg(textRows.last).arg(top).arg(top + textHeight)));
}

void TestQxCtrls::linkLabelOpens_data()
{
    QTest::addColumn<int>("used");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("opened");
    // A web value is opened as given; with no value, the caption is used. Mail gets a mailto:
    // prefix. Static and scroll labels open nothing but still emit Clicked.
    QTest::newRow("web address") << int(luHttp) << u"http://www.kavelin.example/"_s << u"http://www.kavelin.example/"_s;
    QTest::newRow("web, caption") << int(luHttp) << QString() << u"service@kavelin.example"_s;
    QTest::newRow("mail, caption") << int(luEmail) << QString() << u"mailto:service@kavelin.example"_s;
    QTest::newRow("mail, value") << int(luEmail) << u"a@b.example"_s << u"mailto:a@b.example"_s;
    QTest::newRow("static") << int(luStatic) << u"http://x.example/"_s << QString();
    QTest::newRow("scroll") << int(luScroll) << u"http://x.example/"_s << QString();
}

void TestQxCtrls::linkLabelOpens()
{
    QFETCH(int, used);
    QFETCH(QString, value);
    QFETCH(QString, opened);
    QStringList targets;
    // The opener is replaced by a lambda that records each target and reports success, so nothing
    // is really launched.
    SetShellOpener([&](const QString& t) {
        targets.append(t);
        return true;
    });
    QWidget window;
    TqxLabel label(u"service@kavelin.example"_s, &window);
    // adjustSize fits the label to its caption, so the default click at its centre lands on it.
    label.adjustSize();
    label.SetLabelUsed(TLabelUsed(used));
    label.SetUsedValue(value);
    QSignalSpy clicked(&label, &TqxLabel::Clicked);
    QVERIFY(showActive(&window));
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(targets, opened.isEmpty() ? QStringList() : QStringList{opened});
    // The right button opens nothing.
    QTest::mouseClick(&label, Qt::RightButton);
    QCOMPARE(targets.size(), opened.isEmpty() ? 0 : 1);
    // Cleared before returning, since the lambda captures a list that lives only in this function.
    SetShellOpener(nullptr);
}

void TestQxCtrls::linkLabelHover()
{
    QWidget window;
    TqxLabel label(u"www.kavelin.example"_s, &window);
    const QFont own = label.font();
    QFont stay = own;
    stay.setUnderline(true);
    label.SetStayFont(stay);
    QVERIFY(showActive(&window));

    // A label still at the static default ignores hover: its font and its arrow cursor stay the
    // same.
    sendEnter(&label); // a static label does nothing
    QCOMPARE(label.font(), own);
    QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
    sendLeave(&label);

    // A scroll label swaps in the stay font and a pointing hand on hover and restores both on
    // leave.
    label.SetLabelUsed(luScroll);
    sendEnter(&label);
    QCOMPARE(label.font(), stay);
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    sendLeave(&label);
    QCOMPARE(label.font(), own);
    QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(label.StayFont(), stay);

    // Disabled, the label ignores enter events even as a scroll label.
    label.setEnabled(false);
    sendEnter(&label);
    QCOMPARE(label.font(), own);
}

void TestQxCtrls::statusBarPanels()
{
    TqxStatusBar bar;
    // AddPanel returns the new panel's index, counting from 0.
    QCOMPARE(bar.AddPanel(120, u"欢迎您使用本软件！"_s), 0);
    QCOMPARE(bar.AddPanel(150), 1);
    bar.SetPanelText(1, u"提示"_s);
    QCOMPARE(bar.PanelText(0), u"欢迎您使用本软件！"_s);
    QCOMPARE(bar.PanelText(1), u"提示"_s);
    QCOMPARE(bar.Panel(0)->width(), 120);
    // An index with no panel reads as an empty string.
    QCOMPARE(bar.PanelText(7), QString());
    // A link label placed on the bar stays where it is put.
    TqxLabel link(u"www.kavelin.example"_s, &bar);
    link.move(300, 2);
    bar.resize(600, 24);
    bar.show();
    QCOMPARE(link.pos(), QPoint(300, 2));
}

void TestQxCtrls::valueListStrings()
{
    TqxValueListEditor editor;
    // Each string splits at its first '=': the second becomes key 公式 with value a=b. A string
    // without '=' becomes a key with an empty value, written back by Strings() with a trailing
    // '='.
    editor.SetStrings({u"名称=木地板"_s, u"公式=a=b"_s, u"Unit=m2"_s, u"空"_s});
    QCOMPARE(editor.rowCount(), 4);
    QCOMPARE(editor.Key(1), u"公式"_s);
    QCOMPARE(editor.Value(1), u"a=b"_s);
    // Lookup by key ignores case, so UNIT finds Unit, and an unknown key gives an empty string.
    QCOMPARE(editor.Values(u"UNIT"_s), u"m2"_s);
    QCOMPARE(editor.Values(u"没有"_s), QString());
    QCOMPARE(editor.Strings(), QStringList({u"名称=木地板"_s, u"公式=a=b"_s, u"Unit=m2"_s, u"空="_s}));
    // Keys are read-only and values editable.
    QVERIFY(!(editor.item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(editor.item(0, 1)->flags() & Qt::ItemIsEditable);
    // Choosing a key cell moves the current cell to the value column of the same row.
    editor.setCurrentCell(2, 0);
    QCOMPARE(editor.currentColumn(), 1);
    // Editing styles stay with their row when rows come and go.
    editor.SetItemProp(2, {esPickList, {u"m2"_s, u"m"_s}, false});
    editor.removeRow(0);
    QCOMPARE(editor.ItemProp(1).EditStyle, esPickList);
    QCOMPARE(editor.ItemProp(0).EditStyle, esSimple);
    QVERIFY(!editor.EnterToNext());
}

void TestQxCtrls::valueListDrawing()
{
    TqxValueListEditor editor;
    editor.resize(300, 200);
    // The line colour is red, so grid lines can be told apart from black text and the grey key
    // column.
    editor.SetLineColor(Qt::red);
    editor.SetStrings({u"备注=第一行\r\n第二行"_s, u"单价=1"_s});
    // A 50-pixel row leaves room for the two-line value and for checking that it is centred.
    editor.setRowHeight(0, 50);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Without a selection, no highlight covers the cells being sampled.
    editor.clearSelection();
    const QImage image = editor.viewport()->grab().toImage();
    const QRect key = editor.visualRect(editor.model()->index(0, 0));
    const QRect value = editor.visualRect(editor.model()->index(0, 1));
    const QColor red(Qt::red);
    // A red line runs along the bottom of the value cell and on both sides of the key cell.
    QCOMPARE(image.pixelColor(value.center().x(), value.bottom()), red);
    QCOMPARE(image.pixelColor(key.right(), key.center().y()), red);
    QCOMPARE(image.pixelColor(key.left(), key.center().y()), red);
    // The key column is in the fixed colour.
    QCOMPARE(image.pixelColor(key.right() - 3, key.bottom() - 3), editor.palette().color(QPalette::Button));
    // Both lines of the value, one text height apart, in the middle of their row.
    const int lineHeight = editor.fontMetrics().height();
    // The copy drops a one-pixel border so grid lines are not counted as ink; -1 skips no row.
    const auto first = inkRows(image.copy(value.adjusted(1, 1, -1, -1)), 0, value.width() - 2, -1);
    QVERIFY(first.first >= 1);
    // More than one but less than two text heights between the first and last ink rows means two
    // lines are drawn.
    QVERIFY(first.last - first.first >= lineHeight && first.last - first.first < 2 * lineHeight);
    const int above = first.first;
    // The inset copy is value.height() - 2 high, so its last row is value.height() - 3, and below
    // counts the blank rows under the text.
    const int below = value.height() - 3 - first.last;
    QVERIFY2(std::abs(above - below) <= lineHeight / 2, qPrintable(u"%1 above, %2 below"_s.arg(above).arg(below)));
    // A name sits beside its value, in the middle of a tall row too.
    const auto name = inkRows(image.copy(key.adjusted(1, 1, -1, -1)), 0, key.width() - 2, -1);
    const int nameAbove = name.first;
    const int nameBelow = key.height() - 3 - name.last;
    QVERIFY2(name.first >= 0 && std::abs(nameAbove - nameBelow) <= 3,
             qPrintable(u"%1 above, %2 below"_s.arg(nameAbove).arg(nameBelow)));
}

void TestQxCtrls::valueListEditorInItsRow_data()
{
    QTest::addColumn<int>("style");
    // 18 makes a row shorter than the editor would make it and 44 a taller one.
    QTest::addColumn<int>("rowHeight"); // 0: as the editor makes it
    QTest::newRow("text") << int(esSimple) << 0;
    QTest::newRow("pick list") << int(esPickList) << 0;
    QTest::newRow("ellipsis") << int(esEllipsis) << 0;
    QTest::newRow("pick list, short row") << int(esPickList) << 18;
    QTest::newRow("ellipsis, tall row") << int(esEllipsis) << 44;
}

// The editor covers its own cell and nothing else: neither the row below nor
// the lines around the cell.
void TestQxCtrls::valueListEditorInItsRow()
{
    QFETCH(int, style);
    QFETCH(int, rowHeight);
    TqxValueListEditor editor;
    editor.resize(300, 200);
    editor.SetStrings({u"工程名称=张先生的家"_s, u"编制日期="_s, u"地址=长江路"_s});
    editor.SetItemProp(1, {TEditStyle(style), {u"是"_s, u"否"_s}, false});
    if (rowHeight)
        editor.setRowHeight(1, rowHeight);
    QVERIFY(showActive(&editor));
    // editItem opens the cell's editor through the delegate.
    editor.editItem(editor.item(1, 1));
    QWidget* field = editor.indexWidget(editor.model()->index(1, 1));
    // A delegate editor is normally not an index widget, so the search falls back to visible line
    // edits or combo boxes directly under the viewport; the last one found is used.
    if (!field) // the delegate's editor is a child of the viewport
        for (QWidget* w : editor.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)))
                field = w;
    QVERIFY(field);
    const QRect cell = editor.visualRect(editor.model()->index(1, 1));
    // Dropping the cell's last column and row means an editor that reaches the grid line drawn
    // there fails the check.
    const QRect inside = cell.adjusted(0, 0, -1, -1);
    QVERIFY2(inside.contains(field->geometry()),
             qPrintable(u"editor %1,%2 %3x%4 outside the cell %5,%6 %7x%8"_s.arg(field->x()).arg(field->y())
                            .arg(field->width()).arg(field->height()).arg(cell.x()).arg(cell.y())
                            .arg(cell.width()).arg(cell.height())));
    // With an ellipsis button, it must sit inside the editor, flush with the editor's right edge.
    if (auto* button = field->findChild<QToolButton*>(u"EllipsisButton"_s)) {
        QVERIFY(field->rect().contains(button->geometry()));
        QCOMPARE(button->geometry().right(), field->rect().right());
    }
}

void TestQxCtrls::valueListEditing()
{
    TqxValueListEditor editor;
    editor.resize(300, 200);
    editor.SetStrings({u"是否主材=是"_s, u"日期="_s});
    editor.SetItemProp(0, {esPickList, {u"是"_s, u"否"_s}, false});
    editor.SetItemProp(1, {esEllipsis, {}, false});
    QVERIFY(showActive(&editor));

    editor.editItem(editor.item(0, 1));
    // A pick list row opens a combo box filled from the row's list.
    auto* combo = editor.viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    // The value may be committed after the key event returns, so QTRY waits for it.
    QTRY_COMPARE(editor.Value(0), u"否"_s);

    // The host answers the ellipsis button by setting the value; the open editor shows it.
    QSignalSpy clicks(&editor, &TqxValueListEditor::EditButtonClick);
    // The handler sets the value of the row it is given, as a host would after showing its own
    // picker.
    connect(&editor, &TqxValueListEditor::EditButtonClick, &editor,
            [&](int row) { editor.SetValue(row, u"2024-05-17"_s); });
    editor.editItem(editor.item(1, 1));
    auto* button = editor.viewport()->findChild<QToolButton*>(u"EllipsisButton"_s);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    // The signal carries the row of the button, here 1.
    QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    // The button sits inside the open line edit, which already shows the value set by the handler.
    auto* line = qobject_cast<QLineEdit*>(button->parentWidget());
    QCOMPARE(line->text(), u"2024-05-17"_s);
    QTest::keyClick(line, Qt::Key_Return);
    // Return closes the editor, and with it the button, and stores the line edit's text in the
    // row.
    QTRY_VERIFY(!editor.viewport()->findChild<QToolButton*>(u"EllipsisButton"_s));
    QCOMPARE(editor.Value(1), u"2024-05-17"_s);
}

void TestQxCtrls::onlyGbkIsTaken_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("refusal");
    const QString emoji = u"“\U0001F600”不能保存在文件中（不是 GBK 字符）"_s;
    const QString korean = u"“안”不能保存在文件中（不是 GBK 字符）"_s;
    // Four targets times four ways of giving input make 16 rows. An empty refusal means the input
    // is taken; otherwise it is the message expected, which quotes the first refused character.
    for (const QString& target : {u"value"_s, u"key"_s, u"pick list"_s, u"memo"_s}) {
        // addRow formats with %s, so the UTF-8 bytes must outlive the call, which t ensures.
        const QByteArray t = target.toUtf8();
        QTest::addRow("%s, Chinese typed", t.constData()) << target << u"type"_s << u"木地板"_s << QString();
        QTest::addRow("%s, emoji typed", t.constData()) << target << u"type"_s << u"\U0001F600"_s << emoji;
        QTest::addRow("%s, Korean from the input method", t.constData()) << target << u"commit"_s << u"안녕"_s << korean;
        // The pasted text mixes an accepted character with a refused one, and the whole paste is
        // refused, the accepted part included.
        QTest::addRow("%s, emoji pasted", t.constData()) << target << u"paste"_s << u"好\U0001F600"_s << emoji;
    }
}

// The name/value editor and the memo take every character a GBK file can
// hold and refuse any other at once, saying which; nothing turns into "?".
void TestQxCtrls::onlyGbkIsTaken()
{
    QFETCH(QString, target);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, refusal);
    QWidget window;
    window.resize(400, 300);
    auto* list = new TqxValueListEditor(&window);
    list->setGeometry(0, 0, 400, 150);
    list->SetStrings({u"地址=老地址"_s});
    list->SetItemProp(0, {esPickList, {u"是"_s, u"否"_s}, false});
    // The new row gets only a value item, so its key cell can be edited, unlike row 0's.
    list->insertRow(1); // a new row: its name is typed too
    list->setItem(1, 1, new QTableWidgetItem(u"老内容"_s));
    auto* memo = new TqxMemo(&window);
    memo->setGeometry(0, 160, 400, 130);
    memo->setPlainText(u"老备注"_s);
    QVERIFY(showActive(&window));

    QWidget* edit = memo;
    // Reads whichever widget is under test: the opened line edit, or else the memo.
    const auto text = [&]() -> QString {
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            return line->text();
        return memo->toPlainText();
    };
    if (target != u"memo"_s) {
        // key edits the new row's name, value its value, and pick list the value of row 0, which
        // has a pick list.
        const QModelIndex cell = target == u"key"_s       ? list->model()->index(1, 0)
                                 : target == u"value"_s   ? list->model()->index(1, 1)
                                                          : list->model()->index(0, 1);
        list->edit(cell);
        // findChild searches every descendant of the viewport, not just its direct children.
        edit = list->viewport()->findChild<QLineEdit*>();
        QVERIFY(edit);
    }
    edit->setFocus();
    // What is given replaces all the text there was, or leaves it as it was.
    const QString before = text();
    // Selecting everything first means accepted input replaces the whole old text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (how == u"type"_s)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, input, Qt::NoModifier);
    else if (how == u"commit"_s)
        commitText(edit, input);
    else {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    // Accepted input becomes the whole text; refused input leaves the old text as it was, with no
    // character replaced by "?".
    QCOMPARE(text(), refusal.isEmpty() ? input : before);
    // The refusal message is kept per widget and is empty when the input was taken.
    QCOMPARE(LastInputRefusal(edit), refusal);
}

void TestQxCtrls::floatPanelShowHide()
{
    QWidget window;
    window.resize(400, 300);
    auto* panel = new TqxFloatPanel(&window);
    // The panel starts hidden and stays hidden when its parent is shown.
    QVERIFY(panel->isHidden());
    QVERIFY(showActive(&window));
    QVERIFY(!panel->isVisible());

    QStringList events;
    // It starts as a non-null value, so a null after showing proves the handler ran and saw no
    // grab yet.
    QWidget* grabberAtShow = panel;
    connect(panel, &TqxFloatPanel::OnShow, panel, [&] {
        events.append(u"show"_s);
        grabberAtShow = QWidget::mouseGrabber();
    });
    connect(panel, &TqxFloatPanel::OnHide, panel, [&] { events.append(u"hide"_s); });

    panel->MoveTo(30, 40);
    QCOMPARE(panel->pos(), QPoint(30, 40));
    panel->show();
    // Showing an already visible panel sends no second OnShow, as the event list shows.
    panel->show();
    // Without mouse capture enabled, showing grabs nothing.
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    panel->hide();
    QCOMPARE(events, QStringList({u"show"_s, u"hide"_s}));

    // The capture comes after the show notice and ends with the hiding.
    panel->SetEnableMouseCapture(true);
    panel->show();
    // The handler saw no grabber, so the grab is taken after OnShow is sent.
    QCOMPARE(grabberAtShow, nullptr);
    QCOMPARE(QWidget::mouseGrabber(), panel);
    panel->releaseMouse(); // losing the capture changes nothing
    QVERIFY(panel->isVisible());
    panel->grabMouse();
    panel->hide();
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    // show, hide, show, hide: the capture changed nothing in the notices.
    QCOMPARE(events.size(), 4);

    QLineEdit grid;
    // The panel only records the input control; the grid is not otherwise touched here.
    panel->SetInputControl(&grid);
    QCOMPARE(panel->InputControl(), &grid);
}

void TestQxCtrls::childWinSetTabs()
{
    TqxChildWinSet set;
    set.hide();
    QWidget a, b;
    a.setWindowTitle(u"新工程"_s);
    b.setWindowTitle(u"张先生的家"_s);

    // Adding the first window shows the strip, and with no caption the tab takes the window's
    // title.
    QCOMPARE(set.AddWindow(&a), 0);
    QVERIFY(!set.isHidden());
    QCOMPARE(set.tabText(0), u"新工程"_s);
    QCOMPARE(set.AddWindow(&b, u"工程二"_s), 1);
    // Adding a window already present only renames its tab and returns its existing index.
    QCOMPARE(set.AddWindow(&a, u"改名"_s), 0); // already present: only renamed
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.tabText(0), u"改名"_s);
    // An empty name goes back to the window's title.
    set.RenameWindow(HandleOf(&a), QString());
    QCOMPARE(set.tabText(0), u"新工程"_s);
    set.RenameWindow(HandleOf(&b), u"李女士的家"_s);
    QCOMPARE(set.tabText(1), u"李女士的家"_s);
    QCOMPARE(set.IndexOfWindow(HandleOf(&b)), 1);
    // The strip itself is not one of its windows, so it has no index.
    QCOMPARE(set.IndexOfWindow(HandleOf(&set)), -1);
    QCOMPARE(set.Window(1), &b);

    // Removing an unknown handle changes nothing.
    set.RemoveWindow(HandleOf(&set)); // no such tab
    QCOMPARE(set.count(), 2);
    set.RemoveWindow(HandleOf(&a));
    QCOMPARE(set.IndexOfWindow(HandleOf(&b)), 0);
    set.RemoveWindow(HandleOf(&b));
    // With NoWindowHide off, an empty strip stays visible.
    QVERIFY(!set.isHidden()); // NoWindowHide is off

    set.SetNoWindowHide(true);
    // Once NoWindowHide is on, even a removal that finds nothing hides the empty strip.
    set.RemoveWindow(HandleOf(&b)); // nothing to remove, but the empty strip hides
    QVERIFY(set.isHidden());

    // A window destroyed without being removed takes its tab along.
    auto* c = new QWidget;
    set.AddWindow(c, u"临时"_s);
    // Deleting the window removes its tab without a RemoveWindow call, and the now empty strip
    // hides.
    delete c;
    QCOMPARE(set.count(), 0);
    QVERIFY(set.isHidden());
}

void TestQxCtrls::childWinSetChoosingShowsWindow()
{
    QWidget main;
    main.resize(400, 100);
    TqxChildWinSet set(&main);
    set.setGeometry(0, 0, 400, 28);
    QWidget a, b;
    set.AddWindow(&a, u"一"_s);
    set.AddWindow(&b, u"二"_s);
    QVERIFY(showActive(&main));
    // Neither window is shown by being added.
    QVERIFY(!b.isVisible());
    // Clicking the second tab's centre makes it current and shows its window.
    QTest::mouseClick(&set, Qt::LeftButton, {}, set.tabRect(1).center());
    QCOMPARE(set.currentIndex(), 1);
    QVERIFY(b.isVisible());
    QVERIFY(!a.isVisible()); // adding tabs showed nothing
}

void TestQxCtrls::childWinSetMdi()
{
    QMdiArea area;
    area.resize(500, 400);
    auto* a = new QWidget;
    auto* b = new QWidget;
    area.addSubWindow(a);
    area.addSubWindow(b);
    TqxChildWinSet set;
    set.AddWindow(a, u"一"_s);
    set.AddWindow(b, u"二"_s);
    QVERIFY(showActive(&area));
    // addSubWindow wraps each widget in a QMdiSubWindow, which is its parent. Activating b first
    // makes the switch to a observable.
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    // Activating by handle raises the matching sub-window in the area and selects its tab.
    set.ActivateWindow(HandleOf(a));
    QCOMPARE(area.activeSubWindow()->widget(), a);
    QCOMPARE(set.currentIndex(), 0);
    set.ActivateWindow(HandleOf(b));
    QCOMPARE(area.activeSubWindow()->widget(), b);
    QCOMPARE(set.currentIndex(), 1);
}

// Creates the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestQxCtrls)
#include "tst_qxctrls.moc"
