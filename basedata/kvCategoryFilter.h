#pragma once
// Categories as item filters: each category names an item field, a value and
// a comparison, and a category further down the tree narrows the filters of
// all those above it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class TqxDataSet;
class TqxField;
struct TqxRowView;

enum TFilterMode : int { fmAll = 0, fmEquals = 1, fmContains = 2 };

// The record of one node of the category tree.
struct TItemCate {
    QString Name;   // 类别名称; "<顶级分类>" for the root
    QString Parent; // 父类别
    bool IsRoot = false;
    bool IsSystem = false;
    QString FilterValue;    // 过滤内容
    QString ConditionField; // 条件字段
    int FilterMode = fmAll; // 过滤模式

    // The record of the category table's current row.
    static TItemCate FromRow(const TqxDataSet& categories);
};

// Whether the item row passes the filters of a node and all its ancestors,
// given from the root down to the node. A category whose field the item table
// lacks (or names none) does not narrow; Latin letters compare without
// regard to case, everything else as it stands.
bool PassesCategoryFilter(const QList<const TItemCate*>& rootToNode, const TqxDataSet& items);

// The same filters made ready for testing every row of an item table: the
// fields are found once and the values folded once, and a text compares as
// stored, so a row costs no text conversion. The answers are those of
// PassesCategoryFilter, row for row.
class TCategoryFilter {
public:
    TCategoryFilter() = default;
    explicit TCategoryFilter(const QList<const TItemCate*>& rootToNode);

    // The active row of items.
    bool Passes(const TqxDataSet& items) const;
    // A stored row of items, as a row filter is handed it.
    bool Passes(const TqxDataSet& items, const TqxRowView& row) const;
    // Every row passes (the root, a category without a condition).
    bool PassesAll() const { return FSteps.empty(); }

private:
    struct TStep {
        QString FieldName;
        int Mode;
        QString Value;    // Latin letters in upper case
        QByteArray Bytes; // the same in GBK
        bool ByBytes;     // rows compare as stored (see Passes)
        mutable bool Stored = false; // ByBytes, and the field holds text
        mutable int Field = -1; // in the item table
        mutable const TqxField* FieldObject = nullptr;
        mutable const QChar* FieldNameData = nullptr;
    };
    void Resolve(const TqxDataSet& items) const;
    bool Resolved(const TqxDataSet& items) const;
    template <class Read>
    bool Check(const TqxDataSet& items, const Read& read) const;

    std::vector<TStep> FSteps;
    mutable const TqxDataSet* FItems = nullptr;
    mutable int FFieldCount = -1;
};
