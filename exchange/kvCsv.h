#pragma once
// RFC 4180 text for table imports and exports: fields separated by
// commas, quoted when they hold a comma, a quote or a line break, a quote
// inside doubled. Lines end with LF on output; input may use LF or CR LF.

#include <QString>
#include <QStringList>
#include <vector>

namespace Csv {

QString Field(const QString& value);
QString Line(const QStringList& fields);

struct Record {
    QStringList fields;
    int line = 0; // where the record starts, 1-based
};

// Blank lines are skipped. A quote left open raises EKavelinErr naming the line.
std::vector<Record> Parse(const QString& text);

// The same records without a string per field: each field is a piece of the
// text, or of one buffer of the fields whose doubled quotes were undone. An
// import of many rows reads them all first (a damaged file is refused before
// any row is looked at) and then takes the values one by one.
class Records {
public:
    explicit Records(QString text); // parses as Parse does, with its errors

    qsizetype Count() const { return qsizetype(FRecords.size()); }
    int Line(qsizetype record) const { return FRecords[size_t(record)].line; }
    qsizetype FieldCount(qsizetype record) const { return FRecords[size_t(record)].count; }
    QStringView Field(qsizetype record, qsizetype field) const
    {
        const Piece& p = FPieces[size_t(FRecords[size_t(record)].first + field)];
        return QStringView(p.own ? FOwn : FText).sliced(p.at, p.size);
    }

private:
    struct Piece {
        qsizetype at = 0;
        qsizetype size = 0;
        bool own = false; // in FOwn rather than FText
    };
    struct Span {
        qsizetype first = 0;
        qsizetype count = 0;
        int line = 0;
    };
    QString FText;
    QString FOwn;
    std::vector<Piece> FPieces;
    std::vector<Span> FRecords;
};

} // namespace Csv
