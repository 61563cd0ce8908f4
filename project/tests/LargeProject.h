#pragma once
// The reference large project: 5,000 items in 60 rooms, entered in no order
// of their rooms, shown by place. Benchmarks time the windows on it and
// whole-task tests page through it.

#include "KavelinFiles.h"
#include "kvYssDataSet.h"

#include <QString>

namespace KvLarge {

inline bool WriteProject(const QString& path)
{
    using namespace Qt::StringLiterals;
    TkvYssDataSet ds;
    TqxField* type = ds.FieldByName(u"行类型"_s);
    for (int i = 0; i < 5000; ++i) {
        ds.Append();
        type->SetAsInteger(rtItem);
        ds.FieldByName(u"施工地点"_s)->SetAsString(u"房间%1"_s.arg(int((i * 7919) % 60), 2, 10, QChar(u'0')));
        ds.FieldByName(u"项目类别"_s)->SetAsString(u"工程%1"_s.arg(i % 13));
        ds.FieldByName(u"项目名称"_s)->SetAsString(u"墙面乳胶漆第%1项"_s.arg(i));
        ds.FieldByName(u"单位"_s)->SetAsString(u"平方米"_s);
        ds.FieldByName(u"单价"_s)->SetAsFloat(10 + i % 97);
        ds.FieldByName(u"数量"_s)->SetAsFloat(1.5 + i % 11);
        ds.Post();
    }
    ds.SetGroupField(u"施工地点"_s);
    TKVFile file;
    file.SaveSection(u"预算书"_s, ds.SaveToBytes());
    file.SetProjectName(u"大工程"_s);
    file.WriteValue(u"视图"_s, u"施工地点"_s);
    return file.SaveToFile(path);
}

} // namespace KvLarge
