#include "kvTakeItem.h"

#include "DataModule_App.h"
#include "kvYssDataSet.h"

using namespace Qt::StringLiterals;

void TakeItem(TqxDataSet& source, TkvYssDataSet& budget)
{
    const QString& kindField = YssField::Kind;
    const QString fields = QStringList{ItemField::Name, ItemField::Price, ItemField::Note, ItemField::Unit}.join(u';');
    if (budget.GroupField() != kindField) {
        TDataModule_Data::CopyItemFields(&source, &budget, fields + u';' + ItemField::Kind);
        return;
    }
    TDataModule_Data::CopyItemFields(&source, &budget, fields);
    // The category view groups by the category itself: the row takes its
    // group's name, whatever the item's own category, and stays where it is.
    // A row outside any group keeps what it had.
    if (const TGroupInfo* group = budget.CurrentGroup()) {
        budget.Edit();
        budget.FieldByName(kindField)->SetAsString(group->GroupName());
        budget.Post();
    }
}
