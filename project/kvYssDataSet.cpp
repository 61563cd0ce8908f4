#include "kvYssDataSet.h"

#include "qxErrors.h"
#include "qxNumbers.h"
#include "qxRecord.h"
#include "GbkText.h"

#include <QBuffer>
#include <QIODevice>
#include <QHash>
#include <QSet>
#include <limits>
#include <map>
#include <numeric>

using namespace Qt::StringLiterals;

const QString TkvYssDataSet::GroupIndex = u"组号;行类型;序号"_s;

namespace {

const QString fNo = u"序号"_s;
const QString fType = u"行类型"_s;
const QString fName = u"项目名称"_s;
const QString fGroupNo = u"组号"_s;
const QString fPrice = u"单价"_s;
const QString fQuantity = u"数量"_s;
const QString fAmount = u"金额"_s;
const QString fPlace = u"施工地点"_s;
const QString fKind = u"项目类别"_s;
const QString kGroupKeys = u"组号;行类型"_s;

} // namespace

class TkvYssDataSet::Locked {
public:
    explicit Locked(TkvYssDataSet& ds) : FDs(ds) { FDs.Lock(); }
    ~Locked() { FDs.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    TkvYssDataSet& FDs;
};

TkvYssDataSet::TkvYssDataSet()
{
    SetFieldDefs(BudgetFieldDefs());
    CreateDataSet();
    InstallFieldRules();
}

TkvYssDataSet::~TkvYssDataSet() = default;

TqxFieldDefs TkvYssDataSet::BudgetFieldDefs()
{
    using K = TqxFieldKind;
    return {
        {fNo, K::Integer},       {fType, K::Integer},     {fName, K::String, 200}, {fGroupNo, K::Integer},
        {fKind, K::String, 100}, {fPlace, K::String, 100}, {u"单位"_s, K::String, 20}, {fPrice, K::Money},
        {fQuantity, K::Float},   {fAmount, K::Money},     {u"备注"_s, K::String, 200}, {u"市场价"_s, K::Money},
        {u"差价"_s, K::Money},   {u"项目编码"_s, K::String, 20},
    };
}

void TkvYssDataSet::InstallFieldRules()
{
    for (const QString& name : {fPrice, fQuantity})
        if (TqxField* f = FindField(name))
            f->OnChange = [this](TqxField* sender) { ApplyAmountRule(sender); };
}

// The amount of an item follows its price and quantity at once.
void TkvYssDataSet::ApplyAmountRule(TqxField*)
{
    TqxField* amount = FindField(fAmount);
    TqxField* type = FindField(fType);
    if (FApplyingAmount || !amount || !type || type->AsInteger() != rtItem)
        return;
    FApplyingAmount = true;
    const double quantity = RoundMoney(FieldByName(fQuantity)->AsFloat());
    amount->SetAsFloat(RoundMoney(quantity * FieldByName(fPrice)->AsFloat()));
    FApplyingAmount = false;
}

void TkvYssDataSet::Lock()
{
    ++FUpdateCount;
    if (FControlLock++ == 0)
        DisableControls();
}

void TkvYssDataSet::Unlock()
{
    --FUpdateCount;
    if (--FControlLock == 0)
        EnableControls();
}

void TkvYssDataSet::SetGroupField(const QString& value)
{
    if (OnGroupChanging)
        OnGroupChanging(this, FGroupField, value);
    FGroupField = value;
    Regroup();
}

void TkvYssDataSet::LoadBudget(QIODevice* stream)
{
    stream->seek(0);
    LoadBudget(stream->readAll());
}

void TkvYssDataSet::LoadBudget(const QByteArray& packet, const QString& sourceName)
{
    Locked lock(*this);
    EmptyDataSet();
    LoadFromBytes(packet, sourceName);
    Open();
    InstallFieldRules();
}

TGroupInfo* TkvYssDataSet::AddGroup(const QString& name)
{
    if (FindGroup(name))
        throw EKavelinErr(u"该组“"_s + name + u"”已存在！"_s);
    FGroups.push_back(std::make_unique<TGroupInfo>(this, GroupCount() + 1, name));
    TGroupInfo* group = FGroups.back().get();
    group->Kept = true;
    SyncGroupOrder();
    {
        Locked lock(*this);
        Append();
        FieldByName(fGroupNo)->SetAsInteger(group->GroupNo);
        FieldByName(fNo)->SetAsInteger(0);
        FieldByName(fName)->SetAsString(name);
        FieldByName(fType)->SetAsInteger(rtGroupHeader);
        Post();
        Append();
        FieldByName(fGroupNo)->SetAsInteger(group->GroupNo);
        FieldByName(fNo)->SetAsInteger(1);
        FieldByName(fName)->SetAsString(u"小计"_s);
        FieldByName(fType)->SetAsInteger(rtSubtotal);
        Post();
        LocateHeader(group->GroupNo);
    }
    Changed();
    return group;
}

TGroupInfo* TkvYssDataSet::FindGroup(const QString& name) const
{
    for (const auto& g : FGroups)
        if (g->GroupName().compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

TGroupInfo* TkvYssDataSet::FindGroupByNo(int no) const
{
    for (const auto& g : FGroups)
        if (g->GroupNo == no)
            return g.get();
    return nullptr;
}

TGroupInfo* TkvYssDataSet::CurrentGroup() const
{
    if (!Active() || IsEmpty())
        return nullptr;
    const int no = FieldByName(fGroupNo)->AsInteger();
    return no > 0 ? FindGroupByNo(no) : nullptr;
}

void TkvYssDataSet::DeleteGroup(const QString& name, bool deleteRows)
{
    TGroupInfo* group = FindGroup(name);
    if (!group)
        return;
    {
        Locked lock(*this);
        if (deleteRows)
            DeleteGroupRows(group->GroupNo);
        std::erase_if(FGroups, [&](const auto& g) { return g.get() == group; });
        SyncGroupOrder();
    }
    Changed();
}

void TkvYssDataSet::DeleteGroupRows(int groupNo)
{
    if (!Active())
        return;
    {
        Locked lock(*this);
        if (Locate(fGroupNo, groupNo)) {
            TqxField* no = FieldByName(fGroupNo);
            while (!IsEmpty() && !Eof() && no->AsInteger() == groupNo && !no->IsNull())
                Delete();
        }
    }
    Changed();
}

void TkvYssDataSet::ClearGroups()
{
    Locked lock(*this);
    for (int i = GroupCount() - 1; i >= 0; --i)
        DeleteGroup(FGroups[size_t(i)]->GroupName(), false);
}

bool TkvYssDataSet::LocateHeader(int groupNo)
{
    return Active() && Locate(kGroupKeys, QVariantList{groupNo, int(rtGroupHeader)});
}

bool TkvYssDataSet::LocateSubtotal(int groupNo)
{
    return Active() && Locate(kGroupKeys, QVariantList{groupNo, int(rtSubtotal)});
}

bool TkvYssDataSet::IsGroupHeader() const
{
    return Active() && !IsEmpty() && !FieldByName(fType)->IsNull() && FieldByName(fType)->AsInteger() == rtGroupHeader;
}

void TkvYssDataSet::AppendItem(TGroupInfo* group)
{
    Locked lock(*this);
    if (group)
        LocateSubtotal(group->GroupNo);
    InsertItem(group);
}

void TkvYssDataSet::InsertItem(TGroupInfo* group)
{
    if (!group)
        return;
    Locked lock(*this);
    if (IsGroupHeader())
        Next();
    TqxField* no = FieldByName(fNo);
    const int a = no->AsInteger();
    LocateSubtotal(FieldByName(fGroupNo)->AsInteger());
    while (!IsEmpty() && !Bof() && no->AsInteger() >= a) {
        Edit();
        no->SetAsInteger(no->AsInteger() + 1);
        Post();
        Prior();
    }
    if (!IsEmpty())
        Next();
    Insert();
    FieldByName(fGroupNo)->SetAsInteger(group->GroupNo);
    FieldByName(fType)->SetAsInteger(rtItem);
    if (TqxField* g = FGroupField.isEmpty() ? nullptr : FindField(FGroupField))
        g->SetAsString(group->GroupName());
    no->SetAsInteger(a);
    Post();
}

void TkvYssDataSet::DeleteRows(const QList<TqxBookmark>& bookmarks)
{
    {
        Locked lock(*this);
        const int groupField = FieldByName(fGroupNo)->Index();
        std::vector<int> touched;
        for (const TqxBookmark& b : bookmarks)
            if (BookmarkValid(b))
                touched.push_back(ValueAt(b, groupField).toInt());
        for (qsizetype i = bookmarks.size() - 1; i >= 0; --i) {
            if (!BookmarkValid(bookmarks[i]))
                continue;
            GotoBookmark(bookmarks[i]);
            Delete();
        }
        // Every group that lost a row is renumbered and re-totalled, not only
        // the one the cursor ends in.
        if (TGroupInfo* current = CurrentGroup())
            touched.push_back(current->GroupNo);
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (int g : touched) {
            Renumber(g);
            if (TGroupInfo* group = FindGroupByNo(g))
                group->UpdateSubtotal();
        }
    }
    Changed();
}

// Numbers the rows of a group 0 (header), 1..n (items), n + 1 (subtotal),
// on a second cursor so that the user's stays where it is.
void TkvYssDataSet::Renumber(int groupNo)
{
    TqxDataSet walk;
    walk.CloneCursor(*this);
    walk.SetIndexFieldNames(GroupIndex);
    if (!walk.Locate(kGroupKeys, QVariantList{groupNo, int(rtGroupHeader)}))
        return;
    TqxField* group = walk.FieldByName(fGroupNo);
    TqxField* no = walk.FieldByName(fNo);
    for (int k = 0; !walk.Eof() && group->AsInteger() == groupNo; ++k, walk.Next()) {
        if (no->IsNull() || no->AsInteger() != k) {
            walk.Edit();
            no->SetAsInteger(k);
            walk.Post();
        }
    }
    MergeChangeLog();
}

void TkvYssDataSet::Regroup()
{
    // The order is the view's as it stood: clearing the groups must not wipe it.
    const TGroupOrder order = GroupOrder(FGroupField);
    Locked lock(*this);
    ClearGroups();

    // The generated rows go; the items stay.
    ClearIndex();
    TqxField* type = FieldByName(fType);
    First();
    while (!Eof()) {
        const int t = type->AsInteger();
        if (!type->IsNull() && (t == rtGroupHeader || t == rtSubtotal))
            Delete();
        else
            Next();
    }

    const bool byPlace = FGroupField == fPlace;
    const bool byKind = FGroupField == fKind;
    const QString otherName = byPlace ? fKind : (byKind ? fPlace : QString());
    TqxField* keyField = FGroupField.isEmpty() ? nullptr : FindField(FGroupField);
    TqxField* otherField = otherName.isEmpty() ? nullptr : FindField(otherName);
    TqxField* no = FieldByName(fNo);
    TqxField* groupNo = FieldByName(fGroupNo);
    TqxField* price = FieldByName(fPrice);
    TqxField* quantity = FieldByName(fQuantity);
    TqxField* name = FieldByName(fName);

    // The items in stored order, with where they stood before.
    struct Item {
        int pos;
        QString key;
        QByteArray other;
        int otherRank;
        int oldGroup, oldNo;
        int group = 0;
    };
    constexpr int unnumbered = std::numeric_limits<int>::max();
    const TGroupOrder& otherOrder = GroupOrder(otherName);
    QHash<QString, int> otherRanks;
    for (qsizetype i = 0; i < otherOrder.size(); ++i)
        if (!otherRanks.contains(otherOrder[i].Name))
            otherRanks.insert(otherOrder[i].Name, int(i));
    std::vector<Item> items;
    int pos = 0;
    for (First(); !Eof(); Next(), ++pos) {
        if (type->IsNull() || type->AsInteger() != rtItem)
            continue; // rows of other kinds keep out of the groups
        const QString other = otherField ? otherField->AsString() : QString();
        items.push_back({pos, keyField ? keyField->AsString() : QString(), Gbk::Encode(other),
                         int(otherRanks.value(other, int(otherOrder.size()))),
                         groupNo->IsNull() ? unnumbered : groupNo->AsInteger(), no->IsNull() ? unnumbered : no->AsInteger()});
    }

    // The groups: those of the order first, then the new ones by name.
    QStringList names;
    QHash<QString, int> groupOf;
    std::vector<bool> kept;
    QSet<QString> present;
    for (const Item& it : items)
        present.insert(it.key);
    for (const TGroupOrderEntry& e : order) {
        if (groupOf.contains(e.Name))
            continue;
        const bool keep = e.Kept && !e.Name.isEmpty();
        if (!present.contains(e.Name) && !keep)
            continue;
        groupOf.insert(e.Name, int(names.size()));
        names.append(e.Name);
        kept.push_back(keep);
    }
    QList<QString> fresh;
    for (const QString& key : std::as_const(present))
        if (!groupOf.contains(key))
            fresh.append(key);
    std::sort(fresh.begin(), fresh.end(), [](const QString& a, const QString& b) {
        return qxCompare::Bytes(Gbk::Encode(a), Gbk::Encode(b)) < 0;
    });
    for (const QString& key : std::as_const(fresh)) {
        groupOf.insert(key, int(names.size()));
        names.append(key);
        kept.push_back(false);
    }

    // Inside a group: the other view's order, then the order the items stood
    // in (their old group and line), then stored order.
    for (Item& it : items)
        it.group = groupOf.value(it.key);
    std::vector<int> sorted(items.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) {
        const Item& a = items[size_t(x)];
        const Item& b = items[size_t(y)];
        if (a.group != b.group)
            return a.group < b.group;
        if (a.otherRank != b.otherRank)
            return a.otherRank < b.otherRank;
        if (const int c = qxCompare::Bytes(a.other, b.other); c != 0)
            return c < 0;
        if (a.oldGroup != b.oldGroup)
            return a.oldGroup < b.oldGroup;
        return a.oldNo < b.oldNo;
    });

    struct Summary {
        int c = 0, n = 0;
        double t = 0;
    };
    std::vector<Summary> summaries(size_t(names.size()));
    std::vector<std::pair<int, int>> numbers(size_t(pos), {0, 0}); // (group, line) by stored position
    for (const int i : sorted) {
        const Item& it = items[size_t(i)];
        numbers[size_t(it.pos)] = {it.group + 1, ++summaries[size_t(it.group)].c};
    }
    pos = 0;
    for (First(); !Eof(); Next(), ++pos) {
        const auto [a, c] = numbers[size_t(pos)];
        if (a == 0)
            continue;
        Summary& s = summaries[size_t(a - 1)];
        s.t += RoundMoney(price->AsFloat()) * quantity->AsFloat();
        if (!name->AsString().isEmpty())
            ++s.n;
        if (groupNo->IsNull() || no->IsNull() || groupNo->AsInteger() != a || no->AsInteger() != c) {
            Edit();
            no->SetAsInteger(c);
            groupNo->SetAsInteger(a);
            Post();
        }
    }

    for (qsizetype g = 0; g < names.size(); ++g) {
        const Summary& sum = summaries[size_t(g)];
        const int a = int(g) + 1;
        FGroups.push_back(std::make_unique<TGroupInfo>(this, a, names[g]));
        FGroups.back()->Kept = kept[size_t(g)];
        Append();
        name->SetAsString(names[g]);
        groupNo->SetAsInteger(a);
        no->SetAsInteger(0);
        type->SetAsInteger(rtGroupHeader);
        Post();
        Append();
        groupNo->SetAsInteger(a);
        quantity->SetAsFloat(sum.n);
        FieldByName(fAmount)->SetAsFloat(RoundDecimal(sum.t, 2));
        no->SetAsInteger(sum.c + 1);
        type->SetAsInteger(rtSubtotal);
        Post();
    }
    SyncGroupOrder();
    SetGroupIndex();
    First();
}

const TGroupOrder& TkvYssDataSet::GroupOrder(const QString& groupField) const
{
    static const TGroupOrder none;
    const auto it = FGroupOrders.find(groupField);
    return it == FGroupOrders.end() ? none : it->second;
}

void TkvYssDataSet::SetGroupOrder(const QString& groupField, const TGroupOrder& order)
{
    if (order.isEmpty())
        FGroupOrders.erase(groupField);
    else
        FGroupOrders[groupField] = order;
}

void TkvYssDataSet::SyncGroupOrder()
{
    if (FGroupField.isEmpty())
        return;
    TGroupOrder order;
    for (const auto& g : FGroups)
        order.append({g->GroupName(), g->Kept});
    FGroupOrders[FGroupField] = order;
}

bool TkvYssDataSet::MoveGroup(TGroupInfo* group, int delta)
{
    const auto it = std::find_if(FGroups.begin(), FGroups.end(), [&](const auto& g) { return g.get() == group; });
    if (it == FGroups.end() || delta == 0)
        return false;
    const auto from = std::distance(FGroups.begin(), it);
    const auto to = from + (delta < 0 ? -1 : 1);
    if (to < 0 || to >= std::ssize(FGroups))
        return false;
    TGroupInfo* other = FGroups[size_t(to)].get();
    const int a = group->GroupNo;
    const int b = other->GroupNo;
    {
        Locked lock(*this);
        CheckBrowseMode();
        // The two groups trade numbers, so the group index puts their rows
        // in each other's place; a walk in stored order is not moved by that.
        TqxDataSet walk;
        walk.CloneCursor(*this);
        TqxField* number = walk.FieldByName(fGroupNo);
        for (walk.First(); !walk.Eof(); walk.Next()) {
            if (number->IsNull())
                continue;
            const int n = number->AsInteger();
            if (n != a && n != b)
                continue;
            walk.Edit();
            number->SetAsInteger(n == a ? b : a);
            walk.Post();
        }
        MergeChangeLog();
        group->GroupNo = b;
        other->GroupNo = a;
        std::swap(FGroups[size_t(from)], FGroups[size_t(to)]);
        SyncGroupOrder();
    }
    Changed();
    return true;
}

double TkvYssDataSet::TotalAmount() const
{
    // The sum of every group's item amounts: in group order a group's rows
    // before its subtotal are exactly its rows of a type below the subtotal's,
    // so one walk in stored order does what a walk per group would.
    if (!Active())
        return 0;
    TqxDataSet walk;
    walk.CloneCursor(const_cast<TkvYssDataSet&>(*this));
    TqxField* type = walk.FieldByName(fType);
    TqxField* group = walk.FieldByName(fGroupNo);
    TqxField* amount = walk.FieldByName(fAmount);
    std::map<int, double> sums;
    for (walk.First(); !walk.Eof(); walk.Next())
        if (type->AsInteger() < rtSubtotal && !amount->IsNull())
            sums[group->AsInteger()] += amount->AsFloat();
    double total = 0;
    for (const auto& g : FGroups)
        if (const auto it = sums.find(g->GroupNo); it != sums.end())
            total += it->second;
    return total;
}

void TkvYssDataSet::Changed()
{
    if (Updating())
        return;
    if (TGroupInfo* group = CurrentGroup())
        group->UpdateSubtotal();
    if (OnAfterYssModified)
        OnAfterYssModified(this);
}

void TkvYssDataSet::DoAfterDelete()
{
    if (Updating())
        return;
    TqxDataSet::DoAfterDelete();
    Changed();
}

void TkvYssDataSet::DoAfterInsert()
{
    if (!Updating())
        TqxDataSet::DoAfterInsert();
}

void TkvYssDataSet::DoAfterPost()
{
    // The budget keeps no undo history: a saved budget carries no change log.
    MergeChangeLog();
    if (Updating())
        return;
    TqxDataSet::DoAfterPost();
    Changed();
}

void TkvYssDataSet::DoAfterScroll()
{
    if (!Updating())
        TqxDataSet::DoAfterScroll();
}

void TkvYssDataSet::DoBeforePost()
{
    if (!Updating())
        TqxDataSet::DoBeforePost();
}

void TGroupInfo::SetGroupName(const QString& value)
{
    FGroupName = value;
    DataSet->SyncGroupOrder(); // the renamed group keeps its place
    if (DataSet->GroupField().isEmpty() || !DataSet->Active())
        return;
    TqxDataSet walk;
    walk.CloneCursor(*DataSet);
    walk.SetIndexFieldNames(u"组号"_s);
    if (TqxField* field = walk.FindField(DataSet->GroupField())) {
        TqxField* group = walk.FieldByName(fGroupNo);
        if (walk.Locate(fGroupNo, GroupNo)) {
            while (!walk.Eof() && group->AsInteger() == GroupNo) {
                walk.Edit();
                field->SetAsString(value);
                walk.Post(); // the index on 组号 keeps the row where it was
                walk.Next();
            }
        }
    }
    DataSet->MergeChangeLog();
    DataSet->Changed();
}

void TGroupInfo::UpdateSubtotal()
{
    TkvYssDataSet::Locked lock(*DataSet);
    TqxDataSet walk;
    walk.CloneCursor(*DataSet, true);
    TqxField* type = walk.FieldByName(fType);
    TqxField* amount = walk.FieldByName(fAmount);
    TqxField* name = walk.FieldByName(fName);
    double total = 0;
    int count = 0;
    if (walk.Locate(kGroupKeys, QVariantList{GroupNo, int(rtGroupHeader)}))
        walk.Next();
    for (; !walk.Eof() && !(type->AsInteger() == rtSubtotal && !type->IsNull()); walk.Next()) {
        total += amount->AsFloat();
        if (!name->IsNull())
            ++count;
    }
    if (!walk.Locate(kGroupKeys, QVariantList{GroupNo, int(rtSubtotal)}))
        return;
    walk.Edit();
    amount->SetAsFloat(RoundMoney(total));
    walk.FieldByName(fQuantity)->SetAsFloat(count);
    walk.Post();
    DataSet->MergeChangeLog();
}

double TGroupInfo::FieldSum(const QString& fieldName) const
{
    TqxDataSet walk;
    walk.CloneCursor(*DataSet, true);
    TqxField* type = walk.FieldByName(fType);
    TqxField* field = walk.FieldByName(fieldName);
    double sum = 0;
    if (!walk.Locate(kGroupKeys, QVariantList{GroupNo, int(rtGroupHeader)}))
        return 0;
    for (; !walk.Eof() && !(type->AsInteger() == rtSubtotal && !type->IsNull()); walk.Next())
        sum += field->AsFloat();
    return sum;
}
