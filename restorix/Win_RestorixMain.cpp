/*
 * Provides Restorix's fixed-size main window: a head panel, then two sections, each with a bold
 * title, a framed explanation and a coloured link. The helpers in the anonymous namespace build
 * each kind of label. The window filters events on both links so they show a frame while focused
 * and treat Enter, Return or Space as a click. A click opens the backup dialog or goes through
 * RestoreBaseData.
 */
#include "Win_RestorixMain.h"

#include "Win_BackUpData.h"
#include "Win_RestoreData.h"
#include "qxCtrls_HeadPanel.h"
#include "qxCtrls_Label.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A bold label at the given geometry.
QLabel* title(const QString& text, const QRect& at, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setGeometry(at);
    return label;
}

QLabel* explanation(const QString& text, const QRect& at, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A sunken frame with a margin, with text the mouse can select.
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMargin(6);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A click to select in it must not take the keys the links answer.
    label->setFocusPolicy(Qt::NoFocus);
    label->setGeometry(at);
    return label;
}

// An underlined link in the given colour, set through the palette's WindowText role.
TqxLabel* link(const QString& text, const QColor& color, const QRect& at, QWidget* parent)
{
    auto* label = new TqxLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    label->SetStayFont(f);
    label->setCursor(Qt::PointingHandCursor);
    label->setGeometry(at);
    // Reached with Tab as well: a frame shows which link Enter starts.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setFrameShape(QFrame::NoFrame);
    label->setMargin(1);
    // As wide as its text: the frame hugs it, and a click beside it starts nothing.
    label->resize(std::min(at.width(), label->sizeHint().width() + 2), at.height());
    return label;
}

} // namespace

TForm_RestorixMain::TForm_RestorixMain(const TAppGlobalInfo& info, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), FInfo(info)
{
    setObjectName(u"Form_Main"_s);
    setWindowTitle(caption);

    qxHeadPanel1 = new TqxHeadPanel(this);
    qxHeadPanel1->setGeometry(0, 0, 460, 41);
    qxHeadPanel1->SetPicture(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    qxHeadPanel1->SetDescription(u"数据维护 － 备份与恢复"_s);

    title(u"1.备份您日积月累的项目、单词、类别等信息"_s, QRect(16, 56, 428, 20), this);
    explanation(u"项目库、项目类别与施工地点、工艺材料、计量单位和单词库是您多年积累的宝贵数据。"
                "建议您定期把它们备份到一个备份文件中，并把备份文件另外保存一份（例如U盘），"
                "以防电脑故障或误操作造成损失。"_s,
                QRect(16, 80, 428, 70), this);
    // Backup is blue and restore is red.
    Label_BackUp = link(u"开始备份..."_s, QColor(0, 0, 255), QRect(16, 156, 120, 20), this);

    title(u"2.恢复您日积月累的项目、单词、类别等信息..."_s, QRect(16, 192, 428, 20), this);
    explanation(u"恢复会用备份文件中的数据替换当前的基础数据，替换后无法撤销。"
                "恢复之前，请先备份当前的数据，并退出正在运行的 Kavelin，恢复完成后再启动它。"_s,
                QRect(16, 216, 428, 70), this);
    Label_Restore = link(u"开始恢复..."_s, QColor(255, 0, 0), QRect(16, 292, 120, 20), this);

    connect(Label_BackUp, &TqxLabel::Clicked, this, &TForm_RestorixMain::StartBackUp);
    connect(Label_Restore, &TqxLabel::Clicked, this, &TForm_RestorixMain::StartRestore);
    // Both links send their events through eventFilter, which acts only on these two.
    Label_BackUp->installEventFilter(this);
    Label_Restore->installEventFilter(this);
    // Tab moves from the backup link to the restore link.
    setTabOrder(Label_BackUp, Label_Restore);
    setFixedSize(460, 328);
}

bool TForm_RestorixMain::eventFilter(QObject* watched, QEvent* event)
{
    auto* link = qobject_cast<TqxLabel*>(watched);
    if (link && (link == Label_BackUp || link == Label_Restore)) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            link->setFrameShape(event->type() == QEvent::FocusIn ? QFrame::Box : QFrame::NoFrame);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                // Emits the same signal as a mouse click, so the same slot runs, and consumes the
                // key.
                Q_EMIT link->Clicked();
                return true;
            }
        }
    }
    // Every other event goes to the base filter.
    return QWidget::eventFilter(watched, event);
}

void TForm_RestorixMain::StartBackUp()
{
    TForm_BackUpData dialog(FInfo, this);
    dialog.CenterOn(this);
    dialog.exec();
}

// The lock check and file choice happen inside RestoreBaseData.
void TForm_RestorixMain::StartRestore() { RestoreBaseData(FInfo, this); }
