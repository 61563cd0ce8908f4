#pragma once
// Money as the estimator reads it on screen and on paper (10108.6 is
// "10,108.60"), and the total lines under the budget and fee grids.

#include "qxNumbers.h"

#include <QString>

inline QString GroupedMoney(double value)
{
    QString text = FormatFixed(value, 2);
    const int sign = text.startsWith(u'-') ? 1 : 0;
    for (int at = int(text.indexOf(u'.')) - 3; at > sign; at -= 3)
        text.insert(at, u',');
    return text;
}

class QLabel;
// The look of a total line under a grid.
void StyleTotalLabel(QLabel* label);
