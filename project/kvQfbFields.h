#pragma once
// The field names of the fee table, as its packets store them.

#include <QString>

namespace QfbField {
inline const QString No = QStringLiteral("序号");
inline const QString Name = QStringLiteral("取费名称");
inline const QString Formula = QStringLiteral("计算公式");
inline const QString Amount = QStringLiteral("金额");
inline const QString Note = QStringLiteral("说明");
} // namespace QfbField
