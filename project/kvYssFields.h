#pragma once
// The field names of the budget table, as its packets store them. Code that
// reaches a budget field by name uses these, so a name lives in one place.

#include <QString>

namespace YssField {
inline const QString No = QStringLiteral("序号");
inline const QString RowType = QStringLiteral("行类型");
inline const QString Name = QStringLiteral("项目名称");
inline const QString GroupNo = QStringLiteral("组号");
inline const QString Kind = QStringLiteral("项目类别");
inline const QString Place = QStringLiteral("施工地点");
inline const QString Unit = QStringLiteral("单位");
inline const QString Price = QStringLiteral("单价");
inline const QString Quantity = QStringLiteral("数量");
inline const QString Amount = QStringLiteral("金额");
inline const QString Note = QStringLiteral("备注");
inline const QString MarketPrice = QStringLiteral("市场价");
inline const QString PriceGap = QStringLiteral("差价");
inline const QString Code = QStringLiteral("项目编码");
} // namespace YssField
