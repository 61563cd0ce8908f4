#pragma once
// Reads the cells of an .xlsx workbook: the zip through minizip, the parts
// through Qt's XML stream reader. Shared and inline strings, numbers,
// truth values and dates (numbers in a date format, given as yyyy-MM-dd);
// formulas are kept beside the value their writer stored.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TkvXlsxReader {
public:
    struct Cell {
        int Row = 0;    // from 0
        int Column = 0; // from 0
        QString Text;   // the value as text: numbers in the general format
        std::optional<double> Number;
        QString Formula; // without "="
    };

    // Throws EKavelinErr naming the file when it is no workbook.
    explicit TkvXlsxReader(const QString& fileName);

    QStringList SheetNames() const { return FSheetNames; }
    // The cells holding a value or a formula, row by row; the first sheet for
    // an empty name. Throws EKavelinErr for a sheet the workbook lacks.
    std::vector<Cell> Cells(const QString& sheet = QString()) const;
    // The same as rows of texts, each as long as its last filled cell.
    QList<QStringList> Rows(const QString& sheet = QString()) const;
    // A part of the package as stored ("xl/styles.xml"); empty when missing.
    QByteArray Part(const QString& path) const;

    // "B12" as (11, 1); false for anything else.
    static bool ParseCellName(QStringView name, int& row, int& column);

private:
    QString FFileName;
    QStringList FSheetNames;
    QStringList FSheetParts;
    QStringList FShared;
    std::vector<bool> FDateStyles; // by style index
};
