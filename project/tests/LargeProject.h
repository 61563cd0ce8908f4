#pragma once
// The reference large project: 5,000 items in 60 rooms, entered in no order
// of their rooms, shown by place. Benchmarks time the windows on it and
// whole-task tests page through it; the benchmarks that follow a cost over
// sizes ask for more items in the same 60 rooms.

#include "KavelinFiles.h"
#include "kvYssDataSet.h"

#include <QString>

namespace KvLarge {

// The item rows alone, in the order they were entered, as a budget packet.
inline QByteArray ItemsPacket(int items = 5000)
{
    using namespace Qt::StringLiterals;
    // A plain table: filling does not depend on what the budget does per post.
    TqxDataSet ds;
    ds.SetFieldDefs(TkvYssDataSet::BudgetFieldDefs());
    ds.CreateDataSet();
    TqxField* type = ds.FieldByName(YssField::RowType);
    TqxField* place = ds.FieldByName(YssField::Place);
    TqxField* kind = ds.FieldByName(YssField::Kind);
    TqxField* name = ds.FieldByName(YssField::Name);
    TqxField* unit = ds.FieldByName(YssField::Unit);
    TqxField* price = ds.FieldByName(YssField::Price);
    TqxField* quantity = ds.FieldByName(YssField::Quantity);
    TqxField* amount = ds.FieldByName(YssField::Amount);
    for (int i = 0; i < items; ++i) {
        ds.Append();
        type->SetAsInteger(rtItem);
        place->SetAsString(u"房间%1"_s.arg(int((qint64(i) * 7919) % 60), 2, 10, QChar(u'0')));
        kind->SetAsString(u"工程%1"_s.arg(i % 13));
        name->SetAsString(u"墙面乳胶漆第%1项"_s.arg(i));
        unit->SetAsString(u"平方米"_s);
        price->SetAsFloat(10 + i % 97);
        quantity->SetAsFloat(1.5 + i % 11);
        amount->SetAsFloat((10 + i % 97) * (1.5 + i % 11)); // as the budget's amount rule sets it
        ds.Post();
    }
    ds.MergeChangeLog();
    return ds.SaveToBytes();
}

inline bool WriteProject(const QString& path, int items = 5000)
{
    using namespace Qt::StringLiterals;
    TkvYssDataSet ds;
    ds.LoadBudget(ItemsPacket(items));
    ds.SetGroupField(YssField::Place);
    TKVFile file;
    file.SaveSection(u"预算书"_s, ds.SaveToBytes());
    file.SetProjectName(u"大工程"_s);
    file.WriteValue(u"视图"_s, YssField::Place);
    return file.SaveToFile(path);
}

} // namespace KvLarge
