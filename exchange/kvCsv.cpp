/*
 * Writes CSV fields and lines, and reads CSV text into records. Field quotes a value only when it
 * must, and Line joins the fields with commas without adding a line ending. Records scans the
 * whole text once in its constructor and keeps each field as an offset and length into the text or
 * into a second buffer, so the views it hands out point into its own members. Parse copies those
 * views into strings for callers that want owned values.
 */
#include "kvCsv.h"

#include "qxErrors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Csv {

QString Field(const QString& value)
{
    // A value with no comma, quote, CR or LF goes out unchanged; otherwise its quotes are doubled
    // and the whole is enclosed, so a"b becomes "a""b".
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString Line(const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out.append(Field(f));
    return out.join(u',');
}

std::vector<Record> Parse(const QString& text)
{
    const Records parsed(text);
    std::vector<Record> records;
    records.reserve(size_t(parsed.Count()));
    for (qsizetype r = 0; r < parsed.Count(); ++r) {
        Record rec;
        rec.line = parsed.Line(r);
        for (qsizetype f = 0; f < parsed.FieldCount(r); ++f)
            rec.fields.append(parsed.Field(r, f).toString());
        records.push_back(std::move(rec));
    }
    return records;
}

Records::Records(QString text) : FText(std::move(text))
{
    const QChar* s = FText.constData();
    const qsizetype n = FText.size();
    qsizetype i = 0;
    int line = 1;
    auto fail = [](int at, const QString& what) {
        throw EKavelinErr(u"CSV 文件第 "_s + QString::number(at) + u" 行："_s + what);
    };
    // At most a field per separator and a record per line: room for all at once.
    const auto lines = std::count(s, s + n, u'\n');
    FPieces.reserve(size_t(std::count(s, s + n, u',') + lines + 1));
    FRecords.reserve(size_t(lines + 1));
    while (i < n) {
        Span rec;
        rec.first = qsizetype(FPieces.size());
        rec.line = line;
        for (;;) {
            Piece piece;
            if (i < n && s[i] == u'"') {
                const int opened = line;
                ++i;
                piece.at = i;
                for (;;) {
                    if (i >= n)
                        fail(opened, u"引号没有结束。"_s);
                    const QChar c = s[i];
                    if (c == u'"') {
                        if (i + 1 < n && s[i + 1] == u'"') {
                            // The first doubled quote moves the value into the buffer.
                            if (!piece.own) {
                                const qsizetype begin = piece.at;
                                piece.at = FOwn.size();
                                piece.own = true;
                                // The characters read so far are copied from FText; the rest of
                                // this field is then appended one by one below.
                                FOwn.append(s + begin, i - begin);
                            }
                            FOwn.append(u'"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == u'\n')
                        ++line;
                    if (piece.own)
                        FOwn.append(c);
                    ++i;
                }
                // Without a doubled quote the value is the text between the quotes, and i is
                // already past the closing quote: for "ab" at the start, at is 1, i ends at 4 and
                // the size is 4 - 1 - 1 = 2.
                piece.size = piece.own ? FOwn.size() - piece.at : i - 1 - piece.at;
                // The line reported is the one the closing quote is on, after any line breaks
                // inside the field.
                if (i < n && s[i] != u',' && s[i] != u'\r' && s[i] != u'\n')
                    fail(line, u"引号结束后还有多余的字符。"_s);
            } else {
                piece.at = i;
                while (i < n && s[i] != u',' && s[i] != u'\r' && s[i] != u'\n')
                    ++i;
                piece.size = i - piece.at;
            }
            FPieces.push_back(piece);
            if (i < n && s[i] == u',') {
                ++i;
                continue;
            }
            break;
        }
        // A lone CR also ends the record, and CR LF counts as one line break.
        if (i < n && s[i] == u'\r')
            ++i;
        if (i < n && s[i] == u'\n')
            ++i;
        ++line;
        rec.count = qsizetype(FPieces.size()) - rec.first;
        // A line holding only one empty field, whether blank or written as "", yields no record,
        // and its piece is dropped so FPieces stays packed record by record. A trailing comma, as
        // in a, still gives a second, empty field.
        if (rec.count != 1 || FPieces.back().size != 0)
            FRecords.push_back(rec);
        else
            FPieces.pop_back();
    }
}

} // namespace Csv
