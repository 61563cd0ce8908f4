#pragma once
// A fee formula as a spreadsheet formula: the same words evaluated by the
// same rules, written out so that a spreadsheet computes what the fee
// computation computes. The formula language gives "*", "/" and "^" one level
// and groups them from the right, so every operation is written in brackets
// of its own. What a spreadsheet would compute differently (remainders,
// logic, texts, a true or false amount) is not translated: the cell then keeps
// the amount, with the formula as a comment.

#include <QString>
#include <functional>
#include <optional>

struct TkvFeeCells {
    // The cell of the budget's direct cost, e.g. '预算书'!$G$40.
    QString DirectCost;
    // The amount cell of fee row n; nullopt when there is no such row.
    std::function<std::optional<QString>(int row)> FeeRow;
};

// The spreadsheet formula without the leading "=", rounded to the fen as the
// fee computation rounds; nullopt when the formula cannot be translated.
std::optional<QString> FeeFormulaToExcel(const QString& formula, const TkvFeeCells& cells);
