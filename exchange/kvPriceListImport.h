#pragma once
// A supplier's price list into the item library: a workbook (.xlsx) or a CSV
// file read into rows, its columns matched to the library's fields by their
// headers, and each row then updating the item it names or becoming a new
// one. Nothing reaches the table until Apply, and nothing reaches the file
// until the caller saves the table: the window and kvtool both show the plan
// first.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TqxDataSet;

struct TkvPriceList {
    QString Source;  // the file, for messages
    QStringList Headers;
    QList<QStringList> Rows; // the rows under the headers
    QList<int> Lines;        // where each row stands in the file, from 1
};

// Reads the first sheet of a workbook (or the one named), or a CSV file in
// UTF-8 (a byte-order mark or none) or GBK, as spreadsheets save it. The
// first row that is not empty holds the headers. Throws EKavelinErr.
TkvPriceList ReadPriceList(const QString& fileName, const QString& sheet = QString());

// Column (by its position) to the field it fills.
using TkvColumnMap = QMap<int, QString>;

// The columns whose header names a field of the item table, or a word
// suppliers use for one (名称, 价格, 规格 ...); the first such column wins.
TkvColumnMap GuessColumns(const QStringList& headers, const QStringList& fields);
// "列=字段" as kvtool takes it: the column by its header or its letter (A, B ...).
// Throws EKavelinErr for a column or field that does not exist.
void MapColumn(TkvColumnMap& map, const QString& assignment, const QStringList& headers, const QStringList& fields);

struct TkvImportPlan {
    struct Skip {
        int Line;
        QString Reason;
    };
    int Added = 0;
    int Updated = 0;
    int Unchanged = 0;
    QList<Skip> Skipped;

    // "新增 3 条，更新 2 条，未变 1 条，跳过 1 条"
    QString Summary() const;
};

class TkvPriceListImport {
public:
    TkvPriceListImport(const TkvPriceList& list, const TkvColumnMap& columns);

    // What the rows would do to items, which is left as it is. Throws
    // EKavelinErr when the columns name no item (项目名称 unmapped).
    TkvImportPlan Plan(const TqxDataSet& items) const;
    // Does it: existing items (same 项目编码, or without a code the same name
    // and unit, which then take the code) take the mapped values, the others
    // are appended.
    TkvImportPlan Apply(TqxDataSet& items) const;

private:
    TkvImportPlan Run(TqxDataSet& items) const;

    const TkvPriceList& FList;
    TkvColumnMap FColumns;
};
