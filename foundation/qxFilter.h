#pragma once
// The filter expressions of the table store, in the form the windows write
// them: comparisons of a field with a quoted string (an embedded quote
// doubled), a number or '', joined by And and Or, with Not and parentheses.
// = and <> with a quoted string ending in "*" compare by prefix:
//   父类别='施工地点'    类别='项目名称' Or 类别=''    项目名称='ab*'
// Text compares as GBK bytes (empty text and null are the same); a number
// field that is null matches no comparison but = ''.

#include "qxRowData.h"

#include <QFlags>
#include <memory>

enum TqxFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TqxFilterOptions, TqxFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TqxFilterOptions)

class TqxFilterExpr {
public:
    // Throws EKavelinErr naming the place of the fault in text.
    TqxFilterExpr(const QString& text, const TqxFieldDefs& defs, TqxFilterOptions options);
    ~TqxFilterExpr();
    TqxFilterExpr(const TqxFilterExpr&) = delete;
    TqxFilterExpr& operator=(const TqxFilterExpr&) = delete;

    bool Matches(const TqxRowView& row) const;

    // Rows sorted by one text field first, as an index on it sorts them, hold
    // the rows an equality or prefix test of that field accepts side by side:
    // every row outside [First, Last) fails the expression, and when Exact
    // every row inside passes it. A filter re-applied over an index then
    // reads only the rows it shows, as a database reads an index range.
    struct Span {
        qsizetype First = 0;
        qsizetype Last = 0;
        bool Exact = false;
    };
    Span SpanIn(const std::vector<TqxRecId>& sorted, const TqxRowData& data, int field) const;

    struct Node;

private:
    bool Eval(int node, const TqxRowView& row) const;
    void Narrow(int node, const std::vector<TqxRecId>& sorted, const TqxRowData& data, int field, Span& span) const;

    std::vector<Node> FNodes;
    int FRoot = -1;
    bool FFolded = false;
};
