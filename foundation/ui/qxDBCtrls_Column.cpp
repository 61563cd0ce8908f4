/*
 * A column's settings live here, and each change is reported to the owning grid through
 * ColumnChanged; only a new field name passes true. The field, the default title and the default
 * alignment are worked out from the grid's dataset on each call, so they follow that dataset being
 * opened or closed.
 */
#include "qxDBCtrls_Column.h"

#include "qxDBCtrls_DBGrid.h"

int TqxColumn::Index() const
{
    // This is a linear search by identity; it returns -1 when the grid doesn't list this column.
    for (int i = 0; i < FGrid->ColumnCount(); ++i)
        if (FGrid->Columns(i) == this)
            return i;
    return -1;
}

void TqxColumn::SetFieldName(const QString& name)
{
    if (name == FFieldName)
        return;
    FFieldName = name;
    FGrid->ColumnChanged(this, true);
}

TqxField* TqxColumn::Field() const
{
    const TqxDataSet* ds = FGrid->DataSet();
    // Returns null while the grid has no dataset or it is not active.
    return ds && ds->Active() ? ds->FindField(FFieldName) : nullptr;
}

QString TqxColumn::Title() const
{
    if (!FTitle.isEmpty())
        return FTitle;
    const TqxField* field = Field();
    return field ? field->DisplayLabel() : FFieldName;
}

void TqxColumn::SetTitle(const QString& title)
{
    FTitle = title;
    FGrid->ColumnChanged(this, false);
}

void TqxColumn::SetWidth(int width)
{
    // A negative width is stored as 0.
    FWidth = std::max(0, width);
    FGrid->ColumnChanged(this, false);
}

void TqxColumn::SetStretch(bool stretch)
{
    FStretch = stretch;
    // The spare share is cleared, so ShownWidth equals Width until a new share is given.
    FExtra = 0;
    FGrid->ColumnChanged(this, false);
}

void TqxColumn::SetVisible(bool visible)
{
    FVisible = visible;
    FGrid->ColumnChanged(this, false);
}

TAlignment TqxColumn::Alignment() const
{
    if (FAlignment)
        return *FAlignment;
    const TqxField* field = Field();
    return field && field->IsNumeric() ? taRightJustify : taLeftJustify;
}

void TqxColumn::SetAlignment(TAlignment alignment)
{
    FAlignment = alignment;
    FGrid->ColumnChanged(this, false);
}

void TqxColumn::SetLookup(const TqxColumnLookup& lookup)
{
    FLookup = lookup;
    FGrid->ColumnChanged(this, false);
}
