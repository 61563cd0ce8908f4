#pragma once
// The field names of the item library (and of the item clipboard, which has
// its structure), as its table file stores them. An item taken into a budget
// goes by the fields the two tables share by name.

#include <QString>

namespace ItemField {
inline const QString Code = QStringLiteral("项目编码");
inline const QString Place = QStringLiteral("施工地点");
inline const QString Kind = QStringLiteral("项目类别");
inline const QString Name = QStringLiteral("项目名称");
inline const QString Unit = QStringLiteral("单位");
inline const QString Price = QStringLiteral("单价");
inline const QString Quantity = QStringLiteral("数量");
inline const QString Note = QStringLiteral("备注");
inline const QString QueryCode = QStringLiteral("查询码");
} // namespace ItemField
