/*
 * Shows a frameless, always-on-top modal box with a picture above two centred lines of publisher
 * contact details, and closes it when the picture is clicked.
 */
#include "Win_About.h"

#include "kvMakerInfo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TForm_About::TForm_About(const QPixmap& picture, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"TForm_About"_s);
    setWindowTitle(u"关于本软件..."_s);
    setModal(true);

    auto* image = new QLabel(this);
    image->setObjectName(u"Image_About"_s);
    // Scaled to exactly 440 by 318 without keeping the aspect ratio, so the box has the same size
    // whatever picture is passed.
    image->setPixmap(picture.scaled(440, 318, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    image->setFixedSize(440, 318);
    // The label must not swallow the click that closes the box.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* lines = new QLabel(this);
    lines->setObjectName(u"Label_Maker"_s);
    lines->setText(title + u"\n出版：" + MakerInfo::Publisher() + u"    电话：" + MakerInfo::Telephone()
                   + u"\n网址：" + MakerInfo::WebSite() + u"    电子邮件：" + MakerInfo::Email());
    lines->setAlignment(Qt::AlignCenter);
    lines->setContentsMargins(8, 6, 8, 8);
    lines->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(image);
    layout->addWidget(lines);
    setStyleSheet(u"TForm_About { border: 1px solid #808080; background: white; }"_s);
    adjustSize();
    setFixedSize(sizeHint());
    if (parent) {
        QRect frame = frameGeometry();
        // With a parent the box is centred on the parent's top-level window; without one it stays
        // where the window system puts it.
        frame.moveCenter(parent->window()->frameGeometry().center());
        move(frame.topLeft());
    }
}

void TForm_About::mousePressEvent(QMouseEvent* event)
{
    // The 1-pixel layout margin plus the 318-pixel picture end at 319, so only a press on the top
    // border or the picture closes the box; presses on the text lines do nothing.
    if (event->position().y() < 319)
        accept();
    QDialog::mousePressEvent(event);
}
