#pragma once
// A project leaving Kavelin for the office world: the budget as the window
// groups it, the fee table and the project information in one workbook whose
// amounts are live formulas (a manager may change a quantity or a rate and
// the spreadsheet follows as the program would), or the same budget as CSV.
// Each formula also stores the amount the program computed, so a viewer that
// does not recalculate shows the right numbers.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class kvProject;

struct TkvExportRow {
    enum TKind { Group, Item, Subtotal, DirectCost };
    TKind Kind = Item;
    QString No;    // the item's number in its group
    QString Place; // 施工地点
    QString Name;  // the item, the group's name, "小计" or "工程直接费"
    QString Unit;
    std::optional<double> Quantity;
    std::optional<double> Price;
    double Amount = 0;
    QString Remark;
};

struct TkvExportFee {
    int No = 0;
    QString Name;
    QString Formula;
    std::optional<double> Amount; // empty when not computed
    QString Note;
};

class TkvBudgetExport {
public:
    // The project as it stands, its fees computed; company values by name
    // (单位名称), as the reports read them.
    explicit TkvBudgetExport(kvProject& project,
                             const std::function<QVariant(const QString&)>& companyValue = {});

    // Both write through a temporary file: the previous file stays whole when
    // a write fails. They throw EKavelinErr with the reason.
    // cachedValues false leaves the stored results at zero, for checking
    // what a spreadsheet computes on its own.
    void WriteXlsx(const QString& fileName, bool cachedValues = true) const;
    // UTF-8 with a byte-order mark, which spreadsheets need to read Chinese.
    void WriteCsv(const QString& fileName) const;

    // What the sheets hold, for callers and tests.
    QString Company, ProjectName, Customer, Address, Date;
    QList<TkvExportRow> Rows;
    QList<TkvExportFee> Fees;
    QString FeeError; // why the fee amounts are not those of this budget
    QList<std::pair<QString, QString>> Information;
    QString Remarks;

    static const QString BudgetSheet;      // "预算书"
    static const QString FeeSheet;         // "取费表"
    static const QString InformationSheet; // "工程信息"
    static const QStringList BudgetColumns; // 序号, 施工地点, 项目名称, 单位, 数量, 单价, 金额, 备注
    static constexpr int HeaderRows = 4;    // the title lines above the column titles
};
