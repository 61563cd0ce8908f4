/*
 * Turns a grid's column layout into GBK text lines of the form name=visible,width and reads it
 * back, with ReadBoolean reading the visibility switch. Parsing goes through
 * TqxIniFile::SplitLines and a name/value list, so CR, LF and CR LF each end a line.
 */
#include "qxGridLayout.h"

#include "GbkText.h"
#include "qxErrors.h"
#include "qxIniFile.h"
#include "qxStrings.h"

using namespace Qt::StringLiterals;

QByteArray FormatGridLayout(const QList<TColumnLayout>& columns)
{
    QByteArray out;
    for (const TColumnLayout& c : columns) {
        // A visible column is written "-1" with its width, and a hidden one "0" with width -1, so
        // "施工地点=0,-1" is a hidden column.
        Gbk::AppendEncoded(out, QString(c.FieldName + u'=' + (c.Visible ? u"-1"_s : u"0"_s) + u',' +
                                        QString::number(c.Visible ? c.Width : -1)));
        out.append("\r\n", 2);
    }
    return out;
}

QList<TColumnLayout> ParseGridLayout(const QByteArray& text, const QStringList& fieldNames)
{
    const TNameValueList lines(TqxIniFile::SplitLines(Gbk::Decode(text)));
    QList<TColumnLayout> out;
    // The result follows the order of fieldNames, not the order of the text, and a field the text
    // lacks is skipped.
    for (const QString& name : fieldNames) {
        if (!lines.HasName(name))
            continue;
        const QString value = lines.Value(name);
        const qsizetype comma = value.indexOf(u',');
        if (comma < 0)
            throw EKavelinErr(u"网格流格式不正确！"_s);
        const std::optional<bool> visible = ReadBoolean(value.left(comma).trimmed());
        bool ok = false;
        const int width = value.mid(comma + 1).trimmed().toInt(&ok);
        if (!visible || !ok)
            throw EKavelinErr(u"网格流格式不正确！"_s);
        out.append({name, *visible, width});
    }
    return out;
}

std::optional<bool> ReadBoolean(const QString& text)
{
    // Numbers are tried first, so "-1" and "2" read as true and only "0" reads as false.
    bool isNumber = false;
    const qlonglong n = text.toLongLong(&isNumber);
    if (isNumber)
        return n != 0;
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}
