/*
 * Builds the staged installation's files from seed data. ReadSeed loads a seed as UTF-8. GbkText
 * turns it into GBK with CR LF line ends, and AppendTsv fills an open table from a tab-separated
 * seed. Write puts the resulting bytes on disk. ProductPicture, TagIcon and Png render images to
 * encoded bytes through one shared encoder. Every failure throws an exception whose message names
 * the seed file, the row or the image format.
 */
#include "StageFiles.h"

#include "GbkText.h"
#include "qxDataSet.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxAppIcon.h"
#include "qxIniFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace Stage {

QString ReadSeed(const QString& seedFile)
{
    QFile f(seedFile);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(u"无法读取种子数据 "_s + seedFile);
    return QString::fromUtf8(f.readAll());
}

QByteArray GbkText(const QString& seedFile)
{
    QString text;
    // Every line gets CR LF, including the last one. Two seed lines "a", "b" become "a\r\nb\r\n".
    for (const QString& line : TqxIniFile::SplitLines(ReadSeed(seedFile)))
        text += line + u"\r\n"_s;
    const QByteArray gbk = Gbk::Encode(text);
    // Decoding the GBK bytes must reproduce the text exactly. Any character GBK cannot hold breaks
    // the round trip and throws.
    if (Gbk::Decode(gbk) != text)
        throw EKavelinErr(seedFile + u" 含有 GBK 无法表示的字符"_s);
    return gbk;
}

void AppendTsv(TqxDataSet& table, const QString& seedFile)
{
    QStringList lines = ReadSeed(seedFile).split(u'\n');
    // Trailing blank lines are dropped, and an empty seed appends nothing.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return;
    std::vector<TqxField*> columns;
    for (const QString& name : lines.takeFirst().split(u'\t'))
        columns.push_back(table.FieldByName(name.trimmed()));
    int lineNo = 1;
    for (const QString& line : std::as_const(lines)) {
        ++lineNo;
        const QStringList cells = line.split(u'\t');
        if (cells.size() != qsizetype(columns.size()))
            throw EKavelinErr(u"%1 第 %2 行有 %3 列，应为 %4 列"_s.arg(seedFile).arg(lineNo).arg(cells.size()).arg(columns.size()));
        table.Append();
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString& cell = cells[qsizetype(c)];
            TqxField* f = columns[c];
            // An empty cell is skipped, which leaves the field null in the appended row.
            if (cell.isEmpty())
                continue;
            // String widths are counted in GBK bytes. A Chinese character takes two bytes, so a
            // field of size 10 holds five of them.
            if (f->Kind() == TqxFieldKind::String && Gbk::ByteLength(cell) > f->Size())
                throw EKavelinErr(u"%1 第 %2 行：%3 超出了 %4 字节"_s.arg(seedFile).arg(lineNo).arg(f->FieldName()).arg(f->Size()));
            f->SetAsString(cell);
        }
        table.Post();
    }
    table.MergeChangeLog();
}

void Write(const QString& path, const QByteArray& data)
{
    // Creates the parent folder first, because the atomic write expects it to exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    FileSystem::WriteFileAtomic(path, data);
}

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality -1 keeps the format's default; a format with no writer makes the save fail and
    // throws.
    if (!image.save(&buffer, format, quality))
        throw EKavelinErr(u"无法生成图片（%1）"_s.arg(QString::fromLatin1(format)));
    return bytes;
}

} // namespace

QByteArray ProductPicture()
{
    QImage image(440, 318, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 318);
    sky.setColorAt(0, QColor(38, 70, 112));
    sky.setColorAt(1, QColor(96, 140, 176));
    p.fillRect(image.rect(), sky);

    // A floor plan in thin lines behind the title: what the program is for.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Draws six vertical lines (250 to 420, every 34 pixels) and eight horizontal ones (40 to 250,
    // every 30).
    for (int x = 250; x <= 420; x += 34)
        p.drawLine(x, 40, x, 250);
    for (int y = 40; y <= 250; y += 30)
        p.drawLine(250, y, 420, y);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 176, 72));
    p.drawPath(HouseShape(QRectF(40, 48, 120, 110)));
    // The door and window are painted in the background colour over the house shape.
    p.setBrush(QColor(38, 70, 112));
    p.drawRect(QRectF(86, 112, 28, 46));
    p.drawRect(QRectF(126, 104, 18, 18));

    QFont title(u"WenQuanYi Micro Hei"_s);
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(30, 170, 380, 64), Qt::AlignLeft | Qt::AlignVCenter, u"Kavelin"_s);

    QFont sub = title;
    sub.setPixelSize(20);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(34, 232, 380, 30), Qt::AlignLeft | Qt::AlignVCenter, u"家装工程预算软件"_s);
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(220, 230, 240));
    p.drawText(QRect(34, 276, 380, 24), Qt::AlignLeft | Qt::AlignVCenter, u"版本 1.0    Orbelle软件"_s);
    // The painter is ended before encoding, so the picture is complete when it is saved.
    p.end();
    return encoded(image, "JPG", 90);
}

QByteArray TagIcon() { return encoded(AppIconImage(32), "ICO"); }

QByteArray Png(const QImage& image) { return encoded(image, "PNG"); }

} // namespace Stage
