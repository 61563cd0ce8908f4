/*
 * Builds a non-modal, always-on-top tip window that shows one line of a text file at a time, with
 * buttons to step back and forth and a check box whose state is written back into a caller-owned
 * bool when the window closes. The constructor starts a 3-second single-shot timer that shows the
 * window unless it is shown earlier. LoadFromFile must fill the tips before SelectTip picks one,
 * and SelectTip replaces an index outside the list with a random pick. The window deletes itself
 * on close.
 */
#include "Win_EveryDayTip.h"

#include "qxFileSystem.h"
#include "qxTextFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

// autoShow is held by reference, so the caller's bool must outlive the window; with no randomPick
// given, ClockRandomPick is used.
TForm_EveryDayTip::TForm_EveryDayTip(bool& autoShow, QWidget* parent, TRandomPick randomPick)
    : TForm_CustomBasicDialog(parent), FAutoShow(autoShow),
      FRandomPick(randomPick ? std::move(randomPick) : TRandomPick(&TForm_EveryDayTip::ClockRandomPick))
{
    setObjectName(u"TForm_EveryDayTip"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setWindowTitle(u"每日一贴"_s);
    qxHeadPanel1->SetDescription(u"您知道吗？"_s);
    SetClientSize(420, 262);

    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(u"Memo_Tip"_s);
    FMemo->setReadOnly(true);
    FMemo->setGeometry(10, HeadHeight + 10, 400, 140);

    FCheckAutoShow = new QCheckBox(u"启动后显示(&A)"_s, this);
    FCheckAutoShow->setObjectName(u"CheckBox_AutoShow"_s);
    FCheckAutoShow->setGeometry(10, HeadHeight + 154, 200, 22);
    FCheckAutoShow->setChecked(FAutoShow);

    FPrior = AddButton(u"上一贴(&U)"_s, QRect(90, 226, 100, 26));
    FPrior->setObjectName(u"Button_Prior"_s);
    FNext = AddButton(u"下一贴(&D)"_s, QRect(200, 226, 100, 26));
    FNext->setObjectName(u"Button_Next"_s);
    FClose = AddButton(u"关闭(&C)"_s, QRect(310, 226, 100, 26), true);
    FClose->setObjectName(u"Button_Close"_s);
    connect(FPrior, &QPushButton::clicked, this, [this] { SelectTip(FIndex - 1); });
    connect(FNext, &QPushButton::clicked, this, [this] { SelectTip(FIndex + 1); });
    connect(FClose, &QPushButton::clicked, this, &QWidget::close);

    FTimer.setInterval(3000);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // A question the program is asking comes first: shown now, the tip
        // would cover it while it blocks the tip and every other window.
        if (QApplication::activeModalWidget()) {
            // Retried every 300 ms until no modal widget is active.
            FTimer.start(300);
            return;
        }
        show();
    });
    FTimer.start();
    CenterOnScreen();
}

int TForm_EveryDayTip::ClockRandomPick(int count)
{
    // Seeded from the low 32 bits of the clock in milliseconds; bounded(count) gives 0 to count-1,
    // so count must be above zero, which SelectTip ensures before calling.
    QRandomGenerator generator{quint32(QDateTime::currentMSecsSinceEpoch())};
    return int(generator.bounded(count));
}

void TForm_EveryDayTip::LoadFromFile(const QString& fileName)
{
    if (!FileSystem::FileExists(fileName))
        return;
    FTips = TextFile::ReadLines(fileName);
}

void TForm_EveryDayTip::SelectTip(int index)
{
    const int count = int(FTips.size());
    // With 5 tips, index 5 or -1 is replaced by a random pick in 0..4; with no tips the index is
    // kept as given and only the message is shown.
    if (count > 0 && (index < 0 || index >= count))
        index = FRandomPick(count);
    FIndex = index;
    FMemo->setPlainText(count > 0 ? u"    "_s + FTips.at(index) : u"没有可以显示的贴子！"_s);
    // Both buttons end disabled when the list is empty; with 5 tips, index 0 disables Prior and
    // index 4 disables Next.
    FPrior->setEnabled(0 < index && index <= count - 1);
    FNext->setEnabled(0 <= index && index < count - 1);
}

void TForm_EveryDayTip::showEvent(QShowEvent* event)
{
    // Showing the window earlier, as ShowTip(true) does, cancels the delayed show.
    FTimer.stop();
    TForm_CustomBasicDialog::showEvent(event);
}

void TForm_EveryDayTip::closeEvent(QCloseEvent* event)
{
    FAutoShow = FCheckAutoShow->isChecked();
    TForm_CustomBasicDialog::closeEvent(event);
}

void TForm_EveryDayTip::done(int result)
{
    // done covers accept and reject as well as closeEvent, so the check box reaches the caller's
    // bool on either path.
    FAutoShow = FCheckAutoShow->isChecked();
    TForm_CustomBasicDialog::done(result);
}
