#pragma once
// The budget sheet: the work items of a project, grouped by construction
// place or by item category. Every group has a generated header row, its
// item rows and a generated subtotal row; switching the group field rebuilds
// all of them from the item rows.

#include "kvYssFields.h"
#include "qxDataSet.h"

#include <QList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class TkvYssDataSet;

enum TRowType : int { rtGroupHeader = 0, rtItem = 1, rtSubtotal = 9 };

class TGroupInfo {
public:
    TGroupInfo(TkvYssDataSet* dataSet, int groupNo, QString name)
        : DataSet(dataSet), GroupNo(groupNo), FGroupName(std::move(name))
    {
    }

    TkvYssDataSet* DataSet;
    int GroupNo;
    // Made by the user (AddGroup): it stays, also without items, until deleted.
    bool Kept = false;

    const QString& GroupName() const { return FGroupName; }
    // Renames the group and writes the name into the group field of all its rows.
    void SetGroupName(const QString& value);
    // Stores the group's item total and named-item count in its subtotal row.
    void UpdateSubtotal();
    // The sum of a field over the group's rows before its subtotal.
    double FieldSum(const QString& fieldName) const;

private:
    // Both read the group's rows in place when the dataset's rows stand in
    // group order; false when they do not, and the cursor walk does it.
    bool UpdateSubtotalInPlace();
    bool FieldSumInPlace(int field, double& sum) const;

    QString FGroupName;
};

// One group of a view's order: its name, and whether it stays without items.
struct TGroupOrderEntry {
    QString Name;
    bool Kept = false;

    bool operator==(const TGroupOrderEntry&) const = default;
};
using TGroupOrder = QList<TGroupOrderEntry>;

using TYssNotifyEvent = std::function<void(TkvYssDataSet* Sender)>;
using TGroupChanging = std::function<void(TkvYssDataSet* Sender, const QString& OldGroup, const QString& NewGroup)>;

class TkvYssDataSet : public TqxDataSet {
public:
    static const QString GroupIndex; // "组号;行类型;序号"

    TkvYssDataSet();
    ~TkvYssDataSet() override;

    // The 14 fields of a budget, in their stored order.
    static TqxFieldDefs BudgetFieldDefs();

    const QString& GroupField() const { return FGroupField; }
    // Always regroups, even when the value is unchanged.
    void SetGroupField(const QString& value);

    // Replaces the rows with a packet; does not regroup. sourceName names the
    // packet in messages (the project file and its section).
    void LoadBudget(QIODevice* stream);
    void LoadBudget(const QByteArray& packet, const QString& sourceName = QString());

    TGroupInfo* AddGroup(const QString& name);
    TGroupInfo* FindGroup(const QString& name) const;
    TGroupInfo* FindGroupByNo(int no) const;
    TGroupInfo* CurrentGroup() const;
    int GroupCount() const { return int(FGroups.size()); }
    TGroupInfo* Groups(int index) const { return FGroups[size_t(index)].get(); }
    void DeleteGroup(const QString& name, bool deleteRows);
    void DeleteGroupRows(int groupNo);
    void ClearGroups();

    bool LocateHeader(int groupNo);
    bool LocateSubtotal(int groupNo);
    bool IsGroupHeader() const;

    // The order of the groups of a view (by its group field), as the user
    // left it. A regrouping keeps the groups of the list in its order, drops
    // those without items unless they are kept, and puts groups it has not
    // seen before after them, in name order; with no list the groups come in
    // name order. Inside a group, items follow the other view's order and
    // then the order they stood in.
    const TGroupOrder& GroupOrder(const QString& groupField) const;
    void SetGroupOrder(const QString& groupField, const TGroupOrder& order);
    void ClearGroupOrders() { FGroupOrders.clear(); }
    // Moves a whole group one place up (-1) or down (+1), with its rows;
    // false when it is already first or last.
    bool MoveGroup(TGroupInfo* group, int delta);

    void AppendItem(TGroupInfo* group);
    void InsertItem(TGroupInfo* group);
    // Deletes the rows, then renumbers and re-totals every group they were in.
    void DeleteRows(const QList<TqxBookmark>& bookmarks);
    void Regroup();
    double TotalAmount() const;
    // The end of a change: the current group's subtotal and the modified notice.
    void Changed();

    void SetGroupIndex() { SetIndexFieldNames(GroupIndex); }
    void ClearIndex() { SetIndexFieldNames(QString()); }

    bool Updating() const { return FUpdateCount > 0; }

    TYssNotifyEvent OnAfterYssModified;
    TGroupChanging OnGroupChanging;

protected:
    void DoAfterDelete() override;
    void DoAfterInsert() override;
    void DoAfterPost() override;
    void DoAfterScroll() override;
    void DoBeforePost() override;

private:
    friend class TGroupInfo;
    // Nested bulk operations: row events are held back and attached views
    // repaint once, when the outermost one ends.
    void Lock();
    void Unlock();
    class Locked;
    void Renumber(int groupNo);
    // With the group index and no filter the rows of a group stand together,
    // header, items, subtotal: a group's row is found by binary search.
    bool GroupOrdered() const;
    // The first row of the group of that type (a row of this cursor), or -1.
    int GroupRow(int groupNo, int type) const;
    // The order of the current view follows its group list.
    void SyncGroupOrder();
    void ApplyAmountRule(TqxField* sender);
    void InstallFieldRules();

    std::vector<std::unique_ptr<TGroupInfo>> FGroups;
    std::map<QString, TGroupOrder> FGroupOrders;
    QString FGroupField;
    int FUpdateCount = 0;
    int FControlLock = 0;
    bool FApplyingAmount = false;
};
