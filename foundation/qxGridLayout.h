#pragma once
// The text form of a grid's column layout, as project files and the item
// library keep it: one line per column, in column order, "施工地点=0,-1" (its
// visibility, then its width; a hidden column has no width of its own). The
// grid applies and collects it (TqxDBGrid::ApplyLayout, CollectLayout); the
// text itself knows no widget.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One column of a saved grid layout.
struct TColumnLayout {
    QString FieldName;
    bool Visible = true;
    int Width = -1; // -1 for a hidden column

    bool operator==(const TColumnLayout&) const = default;
};

// The text of a layout: one line per column, in column order, GBK with CR LF.
QByteArray FormatGridLayout(const QList<TColumnLayout>& columns);
// The layouts of the named fields that the text holds, in the order of
// fieldNames; names of the text without a field are left out. A value
// without "," raises "网格流格式不正确！".
QList<TColumnLayout> ParseGridLayout(const QByteArray& text, const QStringList& fieldNames);

// A stored switch as the layouts and the project properties write it: "-1",
// "0", any whole number, "True" or "False"; nullopt for anything else.
std::optional<bool> ReadBoolean(const QString& text);
