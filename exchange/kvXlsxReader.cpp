/*
 * Reads an .xlsx package cell by cell. Part pulls one zip entry into memory through minizip; the
 * constructor reads the workbook, its relationships, the shared strings and the styles once; Cells
 * then walks one worksheet's XML with a stream reader. The constructor fills the lists Cells
 * depends on: sheet names and their part paths by the same position, shared strings by index, and
 * a flag per style saying whether its number format shows a date. Rows lays the cells of Cells
 * into a grid of texts. Every Part call reopens the file by name, so the file must stay where it
 * is while the reader is used.
 */
#include "kvXlsxReader.h"

#include "qxErrors.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <QFile>

#include <minizip/unzip.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Built-in number formats that show a date or a time.
bool isDateFormatId(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// A format code shows a date when it holds a date or time letter outside
// quotes, brackets and escapes ("[Red]", "\"元\"" do not count).
bool isDateFormatCode(const QString& code)
{
    // Example: for "0.00\"天\"" the d inside quotes is skipped and the result is false; for
    // "yyyy-mm-dd" the first y returns true. A backslash skips the character after it, and
    // anything between brackets is ignored.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            --bracket;
        else if (bracket == 0 && QStringView(u"ymdhsYMDHS").contains(c))
            return true;
    }
    return false;
}

// The text of an <si> or <is> element: every <t> inside it, phonetic runs left out.
QString stringItem(QXmlStreamReader& xml)
{
    // The name of the element being read marks where the item ends; the loop stops at its end tag,
    // so the caller's reader resumes just after the item.
    const QString end = xml.name().toString();
    QString text;
    // Counts the open rPh elements, so a <t> inside a phonetic run is not added to the text.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh"_s)
                ++phonetic;
            else if (xml.name() == u"t"_s && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh"_s)
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Targets are relative to the xl folder unless they start with '/': "worksheets/sheet1.xml"
// becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet2.xml" becomes
// "xl/worksheets/sheet2.xml".
QString resolveTarget(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return u"xl/"_s + target;
}

} // namespace

bool TkvXlsxReader::ParseCellName(QStringView name, int& row, int& column)
{
    qsizetype i = 0;
    int col = 0;
    // Letters are read as base 26 with no zero digit: "AB" gives 1*26+2 = 28, stored as column 27.
    // Only ASCII letters count, and the loop stops once the column passes 16384, so a long run of
    // letters cannot overflow.
    while (i < name.size() && name[i].isLetter() && name[i].unicode() < 128) {
        col = col * 26 + (name[i].toUpper().unicode() - u'A' + 1);
        if (col > 16384)
            return false;
        ++i;
    }
    // A name with no letters, or with nothing after them, is rejected; so are a row of 0 and a row
    // that does not parse, such as "B12x".
    if (i == 0 || i == name.size())
        return false;
    bool ok = false;
    const int r = name.sliced(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

QByteArray TkvXlsxReader::Part(const QString& path) const
{
    // minizip's own reader: the library that writes workbooks links the same
    // one, and two zip libraries exporting the same names cannot share a program.
    unzFile zip = unzOpen64(QFile::encodeName(FFileName).constData());
    if (!zip)
        return {};
    QByteArray out;
    // The 1 makes the name match case-sensitive. A part that is absent, or that cannot be opened,
    // leaves out empty, which callers take as missing.
    if (unzLocateFile(zip, path.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        // A part that unpacks beyond any workbook's size is refused, not held in memory.
        constexpr qsizetype kLimit = qsizetype(1) << 30;
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
            // The limit of 1 << 30 bytes is checked before appending, so the buffer never grows
            // past it; the entry and the file are closed before throwing, because nothing closes
            // them later.
            if (out.size() + n > kLimit) {
                out.clear();
                unzCloseCurrentFile(zip);
                unzClose(zip);
                throw EKavelinErr(u"工作簿 "_s + FFileName + u" 的 "_s + path + u" 太大，无法读取。"_s);
            }
            out.append(buffer, n);
        }
        const bool damaged = n < 0 || unzCloseCurrentFile(zip) != UNZ_OK; // a read error or a wrong checksum
        if (damaged) {
            unzClose(zip);
            throw EKavelinErr(u"工作簿 "_s + FFileName + u" 已损坏，无法读取其中的 "_s + path + u"。"_s);
        }
    }
    unzClose(zip);
    return out;
}

TkvXlsxReader::TkvXlsxReader(const QString& fileName) : FFileName(fileName)
{
    const auto notWorkbook = [&] {
        return EKavelinErr(u"文件 "_s + fileName + u" 不是 Excel 工作簿（.xlsx），无法读取。"_s);
    };
    // An empty workbook.xml means the file is no workbook: Part also returns empty when the file
    // cannot be opened as a zip.
    const QByteArray workbook = Part(u"xl/workbook.xml"_s);
    if (workbook.isEmpty())
        throw notWorkbook();

    // Relationship id to resolved part path, used to find each sheet's XML.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(Part(u"xl/_rels/workbook.xml.rels"_s));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship"_s)
                targets.insert(xml.attributes().value(u"Id"_s).toString(),
                               resolveTarget(xml.attributes().value(u"Target"_s).toString()));
        }
    }
    {
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet"_s) {
                const QXmlStreamAttributes a = xml.attributes();
                QString rid;
                // The sheet's relationship id is an attribute named id in another namespace;
                // matching the local name alone works whatever prefix the writer chose.
                for (const QXmlStreamAttribute& at : a)
                    if (at.name() == u"id"_s)
                        rid = at.value().toString();
                FSheetNames << a.value(u"name"_s).toString();
                // An unknown id falls back to a path from the sheet's position: the third sheet
                // gives xl/worksheets/sheet3.xml. Names and parts are appended together, so one
                // index serves both.
                FSheetParts << targets.value(rid, u"xl/worksheets/sheet%1.xml"_s.arg(FSheetNames.size()));
            }
        }
        // An XML error, or a workbook listing no sheet, is reported as not a workbook.
        if (xml.hasError() || FSheetNames.isEmpty())
            throw notWorkbook();
    }
    {
        // Without a shared-strings part the reader gets empty data, whose premature-end error is
        // allowed below; any other XML error is reported.
        QXmlStreamReader xml(Part(u"xl/sharedStrings.xml"_s));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si"_s)
                FShared << stringItem(xml);
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            throw EKavelinErr(u"工作簿 "_s + fileName + u" 的文字表已损坏："_s + xml.errorString());
    }
    {
        QXmlStreamReader xml(Part(u"xl/styles.xml"_s));
        // Custom number formats by id, each mapped to whether its code shows a date; this relies
        // on numFmt elements coming before cellXfs, as the schema orders them.
        QHash<int, bool> customDates;
        // Only xf elements inside cellXfs are counted, since those are what a cell's s attribute
        // indexes; xf under cellStyleXfs is skipped.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"numFmt"_s)
                    customDates.insert(xml.attributes().value(u"numFmtId"_s).toInt(),
                                       isDateFormatCode(xml.attributes().value(u"formatCode"_s).toString()));
                else if (xml.name() == u"cellXfs"_s)
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == u"xf"_s) {
                    const int id = xml.attributes().value(u"numFmtId"_s).toInt();
                    // A custom format overrides a built-in id of the same number. Example: id 14
                    // with no custom entry gives true; id 164 with code "0.00" gives false.
                    FDateStyles.push_back(customDates.contains(id) ? customDates.value(id) : isDateFormatId(id));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs"_s) {
                inCellXfs = false;
            }
        }
    }
}

std::vector<TkvXlsxReader::Cell> TkvXlsxReader::Cells(const QString& sheet) const
{
    // An empty name takes the first sheet; an unknown one gives -1 from indexOf and the error
    // below.
    const qsizetype index = sheet.isEmpty() ? 0 : FSheetNames.indexOf(sheet);
    if (index < 0)
        throw EKavelinErr(u"工作簿 "_s + FFileName + u" 中没有名为“"_s + sheet + u"”的工作表。"_s);
    QXmlStreamReader xml(Part(FSheetParts[index]));
    std::vector<Cell> out;
    int nextRow = 0;
    int nextColumn = 0;
    int lastRow = -1; // the row of the last <row>, for a <row> that does not say which it is
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row"_s) {
            bool ok = false;
            const int r = xml.attributes().value(u"r"_s).toInt(&ok);
            // A row's r attribute counts from 1; without a valid one the row follows the last row
            // seen, so a first unnumbered row is row 0.
            nextRow = lastRow = ok && r > 0 ? r - 1 : lastRow + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != u"c"_s)
            continue;
        Cell cell;
        const QXmlStreamAttributes a = xml.attributes();
        // A cell without a valid reference takes the place after the previous cell in its row.
        if (!ParseCellName(a.value(u"r"_s), cell.Row, cell.Column)) {
            cell.Row = nextRow;
            cell.Column = nextColumn;
        }
        const QString type = a.value(u"t"_s).toString();
        // A missing s attribute reads as 0, the default style.
        const int style = a.value(u"s"_s).toInt();
        QString value;
        bool hasValue = false;
        // Reads the cell's children up to its end tag: v holds the stored value (a shared-string
        // index when t is "s"), f the formula, and is an inline string.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"c"_s)
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"v"_s) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == u"f"_s) {
                cell.Formula = xml.readElementText();
            } else if (xml.name() == u"is"_s) {
                value = stringItem(xml);
                hasValue = true;
            }
        }
        // Tracking the position from each cell puts a following cell without a reference one
        // column to the right, and an unnumbered row after this one.
        nextRow = lastRow = cell.Row;
        nextColumn = cell.Column + 1;
        if (type == u"s"_s) {
            const int i = value.toInt();
            // A shared-string index out of range gives empty text instead of failing.
            cell.Text = i >= 0 && i < FShared.size() ? FShared[i] : QString();
        } else if (type == u"str"_s || type == u"inlineStr"_s || type == u"e"_s) {
            cell.Text = value;
        } else if (type == u"b"_s) {
            // Any stored value other than "1" reads as FALSE.
            cell.Text = value == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
        } else if (hasValue) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (ok) {
                cell.Number = v;
                // A style index beyond the list built by the constructor counts as not a date.
                const bool date = style >= 0 && size_t(style) < FDateStyles.size() && FDateStyles[size_t(style)];
                // Serial day numbers count from 1899-12-30 (the leap day
                // 1900 never had is already behind them).
                if (date && std::fabs(v) < 3e6)
                    cell.Text = QDate(1899, 12, 30).addDays(qint64(v)).toString(Qt::ISODate);
                else if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
                    cell.Text = QString::number(qint64(v)); // a long code stays whole
                else
                    cell.Text = QString::number(v, 'g', QLocale::FloatingPointShortest);
            } else {
                // A value that is not a number is kept as stored.
                cell.Text = value;
            }
        }
        // Cells with only a style, no value and no formula, are left out.
        if (hasValue || !cell.Formula.isEmpty())
            out.push_back(std::move(cell));
    }
    if (xml.hasError())
        throw EKavelinErr(u"工作簿 "_s + FFileName + u" 的工作表“"_s + FSheetNames[index] + u"”已损坏："_s +
                          xml.errorString());
    return out;
}

QList<QStringList> TkvXlsxReader::Rows(const QString& sheet) const
{
    QList<QStringList> rows;
    for (const Cell& c : Cells(sheet)) {
        // References at row 1048576 or column 16384 and beyond are skipped, bounding how far one
        // bad reference can grow the grid.
        if (c.Row >= 1048576 || c.Column >= 16384)
            continue;
        // Missing rows and cells are padded with empty entries, so each row ends at its last
        // filled cell and an empty row is an empty list.
        while (rows.size() <= c.Row)
            rows.append(QStringList());
        QStringList& row = rows[c.Row];
        while (row.size() <= c.Column)
            row.append(QString());
        row[c.Column] = c.Text;
    }
    return rows;
}
