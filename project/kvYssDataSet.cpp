#include "kvYssDataSet.h"

#include "qxErrors.h"
#include "qxNumbers.h"
#include "qxRecord.h"
#include "GbkText.h"

#include <QBuffer>
#include <QIODevice>
#include <QHash>
#include <QSet>
#include <bit>
#include <limits>
#include <map>
#include <numeric>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

// Index order: group number, then row type, then line. Within a group the header (type 0) comes
// before the items (1), which come before the subtotal (9); GroupRow's binary search and the
// in-place sums depend on this.
const QString TkvYssDataSet::GroupIndex = YssField::GroupNo + u';' + YssField::RowType + u';' + YssField::No;

namespace {

const QString& fNo = YssField::No;
const QString& fType = YssField::RowType;
const QString& fName = YssField::Name;
const QString& fGroupNo = YssField::GroupNo;
const QString& fPrice = YssField::Price;
const QString& fQuantity = YssField::Quantity;
const QString& fAmount = YssField::Amount;
const QString& fPlace = YssField::Place;
const QString& fKind = YssField::Kind;
// Two-field key that Locate uses to find a group's header or subtotal by (group number, row type).
const QString kGroupKeys = YssField::GroupNo + u';' + YssField::RowType;

} // namespace

// Scope guard: Lock on construction and Unlock on destruction, so an exception thrown inside a
// bulk operation still restores both counters. Copying is deleted so each guard unlocks exactly
// once.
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
    // Field rules come after CreateDataSet because FindField needs the fields to exist; LoadBudget
    // installs them again after Open.
    SetFieldDefs(BudgetFieldDefs());
    CreateDataSet();
    InstallFieldRules();
}

TkvYssDataSet::~TkvYssDataSet() = default;

TqxFieldDefs TkvYssDataSet::BudgetFieldDefs()
{
    using K = TqxFieldKind;
    return {
        {fNo, K::Integer},
        {fType, K::Integer},
        {fName, K::String, 200},
        {fGroupNo, K::Integer},
        {fKind, K::String, 100},
        {fPlace, K::String, 100},
        {YssField::Unit, K::String, 20},
        {fPrice, K::Money},
        {fQuantity, K::Float},
        {fAmount, K::Money},
        {YssField::Note, K::String, 200},
        {YssField::MarketPrice, K::Money},
        {YssField::PriceGap, K::Money},
        {YssField::Code, K::String, 20},
    };
}

void TkvYssDataSet::InstallFieldRules()
{
    // Only price and quantity get the hook; a field that is not found is skipped.
    for (const QString& name : {fPrice, fQuantity})
        if (TqxField* f = FindField(name))
            f->OnChange = [this](TqxField* sender) { ApplyAmountRule(sender); };
}

// The amount of an item follows its price and quantity at once.
void TkvYssDataSet::ApplyAmountRule(TqxField*)
{
    TqxField* amount = FindField(fAmount);
    TqxField* type = FindField(fType);
    // Only item rows are recomputed, because headers and subtotals carry their own amounts.
    // FApplyingAmount stops re-entry if writing the amount fires these hooks again.
    if (FApplyingAmount || !amount || !type || type->AsInteger() != rtItem)
        return;
    FApplyingAmount = true;
    const double quantity = RoundMoney(FieldByName(fQuantity)->AsFloat());
    // Example: quantity 3 and price 12 give an amount of 36.
    amount->SetAsFloat(RoundMoney(quantity * FieldByName(fPrice)->AsFloat()));
    FApplyingAmount = false;
}

void TkvYssDataSet::Lock()
{
    // FUpdateCount drives Updating(); FControlLock pairs DisableControls with EnableControls so
    // only the outermost Lock disables and only the matching outermost Unlock enables. Every Lock
    // must be matched by one Unlock.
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
    // The handler still sees the old value in FGroupField, so it can act on the outgoing view; the
    // field is changed before Regroup, which reads the new field's saved order.
    if (OnGroupChanging)
        OnGroupChanging(this, FGroupField, value);
    FGroupField = value;
    Regroup();
}

void TkvYssDataSet::LoadBudget(QIODevice* stream)
{
    // Rewinds first so that a stream which has already been read is loaded whole; no source name
    // is passed.
    stream->seek(0);
    LoadBudget(stream->readAll());
}

void TkvYssDataSet::LoadBudget(const QByteArray& packet, const QString& sourceName)
{
    // Runs under a lock so emptying and loading fire no row events. It neither regroups nor calls
    // Changed, so FGroups stays as it was until Regroup or SetGroupField runs.
    Locked lock(*this);
    EmptyDataSet();
    LoadFromBytes(packet, sourceName);
    Open();
    InstallFieldRules();
}

TGroupInfo* TkvYssDataSet::AddGroup(const QString& name)
{
    // Names are compared ignoring case, so a duplicate that differs only in case also throws.
    if (FindGroup(name))
        throw EKavelinErr(u"该组“"_s + name + u"”已存在！"_s);
    // The new group takes number GroupCount() + 1 and is marked Kept so Regroup keeps it even
    // without items; SyncGroupOrder then adds it to the current view's saved order.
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
    // Called after the lock scope closes, because under a lock Changed returns at once.
    Changed();
    return group;
}

TGroupInfo* TkvYssDataSet::FindGroup(const QString& name) const
{
    // Case-insensitive; the first match in display order wins.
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
    // A group number of 0 or below means the row belongs to no group.
    return no > 0 ? FindGroupByNo(no) : nullptr;
}

// Unknown names are ignored. Other groups keep their numbers, so numbers can have gaps afterwards;
// FGroups order, not number, is the display order. Without deleteRows the rows keep the removed
// group's number.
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
        // Relies on the group's rows standing together after the first row Locate finds. Each
        // Delete leaves the cursor on a following row, and the loop stops at the first row of
        // another group or a null number.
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
    // Goes from the back so the indexes of entries not yet deleted stay valid. Each deletion also
    // rewrites the view's saved order, which ends empty; Regroup takes its copy before calling
    // this.
    for (int i = GroupCount() - 1; i >= 0; --i)
        DeleteGroup(FGroups[size_t(i)]->GroupName(), false);
}

bool TkvYssDataSet::LocateHeader(int groupNo)
{
    // Leaves the cursor on the header when it is found.
    return Active() && Locate(kGroupKeys, QVariantList{groupNo, int(rtGroupHeader)});
}

bool TkvYssDataSet::LocateSubtotal(int groupNo)
{
    return Active() && Locate(kGroupKeys, QVariantList{groupNo, int(rtSubtotal)});
}

bool TkvYssDataSet::GroupOrdered() const
{
    // True only when row positions follow the group index, which GroupRow's binary search
    // requires.
    return Active() && !Filtered() && IndexFieldNames() == GroupIndex;
}

int TkvYssDataSet::GroupRow(int groupNo, int type) const
{
    // The index puts null numbers first, as Locate would meet them.
    const int g = FieldByName(fGroupNo)->Index();
    const int t = FieldByName(fType)->Index();
    // before(row) is true for rows that sort ahead of (groupNo, type). A null counts as smaller
    // than any number, and the type is compared only within the same group.
    const auto before = [&](int row) {
        const TqxRowView r = RowAt(row);
        if (r.IsNull(g) || r.Int(g) != groupNo)
            return r.IsNull(g) || r.Int(g) < groupNo;
        return r.IsNull(t) || r.Int(t) < type;
    };
    int lo = 0;
    int hi = RecordCount();
    // Lower-bound search: lo ends at the first row not before the target, which is then checked
    // for an exact match. Example: with rows (1,0),(1,1),(1,1),(1,9),(2,0), GroupRow(1,9) returns
    // 3; GroupRow(1,5) also lands on 3, but its type is 9, so it returns -1.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == RecordCount())
        return -1;
    const TqxRowView r = RowAt(lo);
    return !r.IsNull(g) && r.Int(g) == groupNo && !r.IsNull(t) && r.Int(t) == type ? lo : -1;
}

bool TkvYssDataSet::IsGroupHeader() const
{
    return Active() && !IsEmpty() && !FieldByName(fType)->IsNull() && FieldByName(fType)->AsInteger() == rtGroupHeader;
}

// Moving to the subtotal makes InsertItem take the subtotal's line, so the new row becomes the
// group's last item and the subtotal moves one line down.
void TkvYssDataSet::AppendItem(TGroupInfo* group)
{
    Locked lock(*this);
    if (group)
        LocateSubtotal(group->GroupNo);
    InsertItem(group);
}

// The new item takes the current row's line, or the first item's line when the cursor is on a
// header. Every row of the group from the subtotal back to that line shifts up by one. Example:
// items 1–3 with subtotal 4 and the cursor on item 2: the subtotal becomes 5, item 3 becomes 4,
// item 2 becomes 3, and the new row gets 2.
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
    // When a group field is set, the item also gets the group's name in that field, so a later
    // Regroup keeps it in this group.
    if (TqxField* g = FGroupField.isEmpty() ? nullptr : FindField(FGroupField))
        g->SetAsString(group->GroupName());
    no->SetAsInteger(a);
    Post();
}

void TkvYssDataSet::DeleteRows(const QList<TqxBookmark>& bookmarks)
{
    {
        Locked lock(*this);
        // Group numbers are read before any deletion, while every valid bookmark still points at
        // its row; invalid bookmarks are skipped in both passes.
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
        // Duplicates are removed so each group is renumbered and re-totalled once.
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
    // On the clone's group index the walk goes header, items, subtotal, so k counts along the
    // group; only rows whose line differs are written.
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
    // The edits are folded in so they leave no change log, as after every post.
    MergeChangeLog();
}

// Rebuilds the groups from the item rows. It deletes the generated rows, gives each item a key
// from the text of the group field, orders the groups and the items within them, writes new group
// and line numbers only where they differ, then appends a header and subtotal for each group and
// restores the group index.
void TkvYssDataSet::Regroup()
{
    // The order is the view's as it stood: clearing the groups must not wipe it.
    const TGroupOrder order = GroupOrder(FGroupField);
    Locked lock(*this);
    ClearGroups();

    // The generated rows go; the items stay. Rows are read in place (RowAt)
    // and only the rows that change are visited with the cursor.
    ClearIndex();
    TqxField* type = FieldByName(fType);
    const int typeIx = type->Index();
    {
        // Bookmarks are gathered before any deletion, because deleting while scanning by position
        // would shift the positions still to be read.
        std::vector<TqxBookmark> generated;
        for (int pos = 0, count = RecordCount(); pos < count; ++pos) {
            const TqxRowView row = RowAt(pos);
            if (!row.IsNull(typeIx) && (row.Int(typeIx) == rtGroupHeader || row.Int(typeIx) == rtSubtotal))
                generated.push_back(BookmarkAt(pos));
        }
        for (const TqxBookmark& b : generated) {
            GotoBookmark(b);
            Delete();
        }
    }

    // In a place view the other view is kind, and in a kind view it is place; any other group
    // field has no other view, and otherField stays null.
    const bool byPlace = FGroupField == fPlace;
    const bool byKind = FGroupField == fKind;
    const QString otherName = byPlace ? fKind : (byKind ? fPlace : QString());
    TqxField* keyField = FGroupField.isEmpty() ? nullptr : FindField(FGroupField);
    TqxField* otherField = otherName.isEmpty() ? nullptr : FindField(otherName);
    TqxField* no = FieldByName(fNo);
    TqxField* groupNo = FieldByName(fGroupNo);
    TqxField* quantity = FieldByName(fQuantity);
    TqxField* name = FieldByName(fName);
    const int noIx = no->Index();
    const int groupIx = groupNo->Index();
    const int priceIx = FieldByName(fPrice)->Index();
    const int quantityIx = quantity->Index();
    const int nameIx = name->Index();

    // The items in stored order, with where they stood before. Texts are
    // told apart by their bytes and turned into text once per distinct value.
    struct Item {
        int pos;
        int key;   // distinct key text
        int other; // distinct text of the other view's field
        int oldGroup, oldNo;
        int group = 0;
    };
    // A null old group or line sorts after every number.
    constexpr int unnumbered = std::numeric_limits<int>::max();
    const auto isItem = [&](const TqxRowView& row) { return !row.IsNull(typeIx) && row.Int(typeIx) == rtItem; };
    // A field that holds no text (never those of the two views) is read as
    // text through the field, with the cursor.
    const auto cursorTexts = [&](TqxField* field) {
        std::vector<QString> texts;
        for (First(); !Eof(); Next())
            if (!type->IsNull() && type->AsInteger() == rtItem)
                texts.push_back(field->AsString());
        return texts;
    };
    // A missing group field counts as text: each item then reads an empty byte view, so all items
    // share one key.
    const bool textKey = !keyField || keyField->Kind() == TqxFieldKind::String;
    const bool textOther = !otherField || otherField->Kind() == TqxFieldKind::String;
    const std::vector<QString> keyOfItem = textKey ? std::vector<QString>() : cursorTexts(keyField);
    const std::vector<QString> otherOfItem = textOther ? std::vector<QString>() : cursorTexts(otherField);
    std::vector<QString> keyTexts;
    std::vector<QByteArray> otherBytes;
    std::vector<Item> items;
    int pos = 0;
    {
        std::unordered_map<std::string_view, int> keys;
        std::unordered_map<std::string_view, int> others;
        // Texts are compared as raw stored bytes, so equal values collapse without decoding. add
        // runs only for bytes not seen before and returns the new id. Example: places with bytes
        // A, B, A get keys 0, 1, 0, and keyTexts holds two decoded texts.
        const auto distinct = [](std::unordered_map<std::string_view, int>& seen, QByteArrayView bytes, auto&& add) {
            const std::string_view v(bytes.data(), size_t(bytes.size()));
            const auto it = seen.find(v);
            if (it != seen.end())
                return it->second;
            const int id = add(bytes);
            seen.emplace(v, id);
            return id;
        };
        // Keys read through a field are their own distinct values.
        QHash<QString, int> keysRead;
        QHash<QString, int> othersRead;
        const int keyIx = textKey && keyField ? keyField->Index() : -1;
        const int otherIx = textOther && otherField ? otherField->Index() : -1;
        for (const int count = RecordCount(); pos < count; ++pos) {
            const TqxRowView row = RowAt(pos);
            if (!isItem(row))
                continue; // rows of other kinds keep out of the groups
            const size_t n = items.size();
            int key;
            if (textKey) {
                key = distinct(keys, keyIx >= 0 ? row.Bytes(keyIx) : QByteArrayView(), [&](QByteArrayView b) {
                    keyTexts.push_back(Gbk::Decode(b));
                    return int(keyTexts.size()) - 1;
                });
            } else {
                // keyOfItem[n] is the n-th item met by the cursor walk in stored order, which is
                // the same item as the n-th one met here.
                key = int(keysRead.value(keyOfItem[n], int(keyTexts.size())));
                if (key == int(keyTexts.size())) {
                    keysRead.insert(keyOfItem[n], key);
                    keyTexts.push_back(keyOfItem[n]);
                }
            }
            int other;
            if (textOther) {
                other = distinct(others, otherIx >= 0 ? row.Bytes(otherIx) : QByteArrayView(), [&](QByteArrayView b) {
                    otherBytes.push_back(b.toByteArray());
                    return int(otherBytes.size()) - 1;
                });
            } else {
                other = int(othersRead.value(otherOfItem[n], int(otherBytes.size())));
                if (other == int(otherBytes.size())) {
                    othersRead.insert(otherOfItem[n], other);
                    otherBytes.push_back(Gbk::Encode(otherOfItem[n]));
                }
            }
            items.push_back({pos, key, other, row.IsNull(groupIx) ? unnumbered : row.Int(groupIx),
                             row.IsNull(noIx) ? unnumbered : row.Int(noIx)});
        }
    }

    // The groups: those of the order first, then the new ones by name.
    QStringList names;
    QHash<QString, int> groupOf;
    std::vector<bool> kept;
    QSet<QString> present;
    std::vector<bool> used(keyTexts.size(), false);
    for (const Item& it : items)
        used[size_t(it.key)] = true;
    for (size_t k = 0; k < keyTexts.size(); ++k)
        if (used[k])
            present.insert(keyTexts[k]);
    // Saved order comes first. A repeated name is skipped, and a name that no item carries is
    // dropped unless it is kept and not empty.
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
    // New names are sorted by their GBK-encoded bytes, not by QString comparison.
    std::sort(fresh.begin(), fresh.end(), [](const QString& a, const QString& b) {
        return qxCompare::Bytes(Gbk::Encode(a), Gbk::Encode(b)) < 0;
    });
    for (const QString& key : std::as_const(fresh)) {
        groupOf.insert(key, int(names.size()));
        names.append(key);
        kept.push_back(false);
    }

    // Inside a group: the other view's order, then the order the items stood
    // in (their old group and line), then stored order. The other view's
    // texts are ranked once, so items compare by numbers alone.
    std::vector<int> otherKey(otherBytes.size());
    {
        const TGroupOrder& otherOrder = GroupOrder(otherName);
        QHash<QString, int> otherRanks;
        for (qsizetype i = 0; i < otherOrder.size(); ++i)
            if (!otherRanks.contains(otherOrder[i].Name))
                otherRanks.insert(otherOrder[i].Name, int(i));
        struct Other {
            int rank;
            QByteArray bytes; // as the text is written again
        };
        std::vector<Other> ranked;
        ranked.reserve(otherBytes.size());
        for (const QByteArray& b : otherBytes) {
            const QString text = Gbk::Decode(b);
            // A text missing from the other view's saved order ranks after all that are in it.
            // Decoding and re-encoding lets byte sequences that encode alike compare equal.
            ranked.push_back({int(otherRanks.value(text, int(otherOrder.size()))), Gbk::Encode(text)});
        }
        std::vector<int> byRank(ranked.size());
        std::iota(byRank.begin(), byRank.end(), 0);
        const auto less = [&](int x, int y) {
            const Other& a = ranked[size_t(x)];
            const Other& b = ranked[size_t(y)];
            if (a.rank != b.rank)
                return a.rank < b.rank;
            return qxCompare::Bytes(a.bytes, b.bytes) < 0;
        };
        std::sort(byRank.begin(), byRank.end(), less);
        // Dense ranks: k grows only when a text is strictly less than the next one, so ties share
        // a key. Example: saved order [B, A] and texts A, B, C give B 0, A 1, C 2.
        for (size_t i = 0, k = 0; i < byRank.size(); ++i) {
            if (i > 0 && less(byRank[i - 1], byRank[i]))
                ++k;
            otherKey[size_t(byRank[i])] = int(k);
        }
    }
    std::vector<int> groupOfKey(keyTexts.size(), 0);
    for (size_t k = 0; k < keyTexts.size(); ++k)
        if (used[k])
            groupOfKey[k] = groupOf.value(keyTexts[k]);
    for (Item& it : items)
        it.group = groupOfKey[size_t(it.key)];
    // One packed key a item (group, other view's rank; old group, old line;
    // stored order) sorts without reaching back into the items.
    struct SortKey {
        quint64 hi, lo;
        int item;
        bool operator<(const SortKey& o) const
        {
            return hi != o.hi ? hi < o.hi : (lo != o.lo ? lo < o.lo : item < o.item);
        }
    };
    // Flipping the sign bit maps int order onto unsigned order, so negatives sort first and
    // unnumbered (INT_MAX) sorts last. Example: -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000.
    const auto biased = [](int v) { return quint64(quint32(v) ^ 0x80000000u); };
    std::vector<SortKey> keysOf(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        // hi packs the group above the other-view rank and lo packs the old group above the old
        // line. The item index breaks ties, and since items are in stored order, that means stored
        // order.
        keysOf[i] = {biased(it.group) << 32 | biased(otherKey[size_t(it.other)]), biased(it.oldGroup) << 32 | biased(it.oldNo),
                     int(i)};
    }
    std::sort(keysOf.begin(), keysOf.end());
    std::vector<int> sorted(items.size());
    for (size_t i = 0; i < keysOf.size(); ++i)
        sorted[i] = keysOf[i].item;

    // Per group: c counts items and gives the next line, n counts items with a non-empty name, and
    // t is the running total.
    struct Summary {
        int c = 0, n = 0;
        double t = 0;
    };
    std::vector<Summary> summaries(size_t(names.size()));
    struct Number {
        int pos, group, line;
    };
    std::vector<Number> numbers(items.size());
    for (const int i : sorted) {
        const Item& it = items[size_t(i)];
        // Group numbers are the name index plus one; lines run from 1 in sorted order within each
        // group.
        numbers[size_t(i)] = {it.pos, it.group + 1, ++summaries[size_t(it.group)].c};
    }
    // Totals in stored order, as the rows are met; then the rows whose
    // numbers change, the only ones that are written.
    std::vector<size_t> changed;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const Number& num = numbers[i];
        const TqxRowView row = RowAt(num.pos);
        Summary& s = summaries[size_t(num.group - 1)];
        // Each item adds its rounded price times its quantity, not its stored amount; a null value
        // counts as 0.
        s.t += RoundMoney(row.IsNull(priceIx) ? 0 : row.Float(priceIx)) * (row.IsNull(quantityIx) ? 0 : row.Float(quantityIx));
        if (!row.Bytes(nameIx).isEmpty())
            ++s.n;
        if (row.IsNull(groupIx) || row.IsNull(noIx) || row.Int(groupIx) != num.group || row.Int(noIx) != num.line)
            changed.push_back(i);
    }
    // Bookmarks for all changed rows are taken before the first edit, since positions need not
    // hold once rows are written.
    std::vector<TqxBookmark> changedRows;
    changedRows.reserve(changed.size());
    for (const size_t i : changed)
        changedRows.push_back(BookmarkAt(numbers[i].pos));
    for (size_t k = 0; k < changed.size(); ++k) {
        const Number& num = numbers[changed[k]];
        if (BookmarkValid(changedRows[k])) {
            GotoBookmark(changedRows[k]);
            Edit();
            no->SetAsInteger(num.line);
            groupNo->SetAsInteger(num.group);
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
    // Records the rebuilt order with its kept flags, then restores the group index so GroupOrdered
    // is true again.
    SyncGroupOrder();
    SetGroupIndex();
    First();
}

const TGroupOrder& TkvYssDataSet::GroupOrder(const QString& groupField) const
{
    // A field with no saved order gets a shared empty list.
    static const TGroupOrder none;
    const auto it = FGroupOrders.find(groupField);
    return it == FGroupOrders.end() ? none : it->second;
}

void TkvYssDataSet::SetGroupOrder(const QString& groupField, const TGroupOrder& order)
{
    // Storing an empty order erases the entry, which reads back the same, as an empty list.
    if (order.isEmpty())
        FGroupOrders.erase(groupField);
    else
        FGroupOrders[groupField] = order;
}

void TkvYssDataSet::SyncGroupOrder()
{
    // With no group field there is no view to record an order for.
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
    // Moves only one step, in the direction of delta's sign: a delta of 5 acts as +1.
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
        // Each row renumbered moves in the group index at a cost that grows
        // with the table; once they are many, sorting once afterwards costs less.
        const int numberIx = number->Index();
        int moving = 0;
        for (int pos = 0, count = walk.RecordCount(); pos < count; ++pos) {
            const TqxRowView row = walk.RowAt(pos);
            moving += !row.IsNull(numberIx) && (row.Int(numberIx) == a || row.Int(numberIx) == b);
        }
        const QString index = IndexFieldNames();
        // Example: 1000 rows gives bit_width 10 and a threshold of 640. If more rows than that
        // change and an index is set, the index is dropped and set again afterwards.
        const bool resort = moving > 64 * int(std::bit_width(unsigned(walk.RecordCount()))) && !index.isEmpty();
        if (resort)
            ClearIndex();
        // Every row of either group, header and subtotal included, takes the other group's number;
        // a null number is left alone.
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
        if (resort)
            SetIndexFieldNames(index);
        // Both the objects' numbers and their places in FGroups are swapped, so number order
        // matches list order again.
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
    const int type = walk.FieldByName(fType)->Index();
    const int group = walk.FieldByName(fGroupNo)->Index();
    const int amount = walk.FieldByName(fAmount)->Index();
    std::map<int, double> sums;
    auto last = sums.end();
    const int count = walk.RecordCount();
    for (int pos = 0; pos < count; ++pos) {
        const TqxRowView row = walk.RowAt(pos);
        // Subtotal rows (type 9 and above) and null amounts are skipped; a null type counts as
        // type 0.
        if ((row.IsNull(type) ? 0 : row.Int(type)) >= rtSubtotal || row.IsNull(amount))
            continue;
        const int no = row.IsNull(group) ? 0 : row.Int(group);
        // last caches the map entry, so consecutive rows of the same group skip the lookup.
        if (last == sums.end() || last->first != no)
            last = sums.try_emplace(no, 0.0).first;
        last->second += row.Float(amount);
    }
    double total = 0;
    // Only numbers of existing groups are added. Group numbers start at 1, so rows with a null
    // group number (read as 0) and rows of deleted groups are left out.
    for (const auto& g : FGroups)
        if (const auto it = sums.find(g->GroupNo); it != sums.end())
            total += it->second;
    return total;
}

void TkvYssDataSet::Changed()
{
    // Under a lock nothing happens; bulk operations call this once their lock has closed.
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
    // Base events are held back while updating, so views see one change at the end.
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
    // Runs before the active check, so the saved order records the new name even when the dataset
    // is closed.
    DataSet->SyncGroupOrder(); // the renamed group keeps its place
    if (DataSet->GroupField().isEmpty() || !DataSet->Active())
        return;
    TqxDataSet walk;
    walk.CloneCursor(*DataSet);
    // Indexed on group number alone, so writing the group field leaves each row in place and Next
    // keeps walking the group.
    walk.SetIndexFieldNames(fGroupNo);
    if (TqxField* field = walk.FindField(DataSet->GroupField())) {
        TqxField* group = walk.FieldByName(fGroupNo);
        if (walk.Locate(fGroupNo, GroupNo)) {
            while (!walk.Eof() && group->AsInteger() == GroupNo) {
                walk.Edit();
                // Header and subtotal rows are written too, since the walk covers every row with
                // this group number.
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
    // The in-place path is used when rows stand in group order; otherwise a cloned cursor walks
    // from the header to the subtotal.
    if (UpdateSubtotalInPlace())
        return;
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
    // The walk sums amounts from the row after the header up to the first subtotal and counts rows
    // with a non-null name.
    for (; !walk.Eof() && !(type->AsInteger() == rtSubtotal && !type->IsNull()); walk.Next()) {
        total += amount->AsFloat();
        if (!name->IsNull())
            ++count;
    }
    // Without a subtotal row nothing is written.
    if (!walk.Locate(kGroupKeys, QVariantList{GroupNo, int(rtSubtotal)}))
        return;
    walk.Edit();
    amount->SetAsFloat(RoundMoney(total));
    walk.FieldByName(fQuantity)->SetAsFloat(count);
    walk.Post();
    DataSet->MergeChangeLog();
}

// The same sums as the walk, read from the group's rows alone: an edit costs
// what its group holds, not what the budget holds.
bool TGroupInfo::UpdateSubtotalInPlace()
{
    TkvYssDataSet& ds = *DataSet;
    // False hands the work back to the cursor walk; true means the in-place path handled the
    // group.
    if (!ds.GroupOrdered())
        return false;
    const int header = ds.GroupRow(GroupNo, rtGroupHeader);
    if (header < 0)
        return false;
    TkvYssDataSet::Locked lock(ds);
    const int type = ds.FieldByName(fType)->Index();
    const int amount = ds.FieldByName(fAmount)->Index();
    const int name = ds.FieldByName(fName)->Index();
    double total = 0;
    int count = 0;
    const int rows = ds.RecordCount();
    // Starts after the header, so, as in the walk, the header is not summed.
    for (int pos = header + 1; pos < rows; ++pos) {
        const TqxRowView row = ds.RowAt(pos);
        if (!row.IsNull(type) && row.Int(type) == rtSubtotal)
            break;
        if (!row.IsNull(amount))
            total += row.Float(amount);
        if (!row.IsNull(name))
            ++count;
    }
    const int subtotal = ds.GroupRow(GroupNo, rtSubtotal);
    // A missing subtotal returns true, so the cursor walk is not tried either.
    if (subtotal < 0)
        return true;
    TqxDataSet walk;
    walk.CloneCursor(ds);
    // Written through a clone at the subtotal's position, so this dataset's cursor does not move.
    walk.GotoBookmark(ds.BookmarkAt(subtotal));
    walk.Edit();
    walk.FieldByName(fAmount)->SetAsFloat(RoundMoney(total));
    walk.FieldByName(fQuantity)->SetAsFloat(count);
    walk.Post();
    ds.MergeChangeLog();
    return true;
}

double TGroupInfo::FieldSum(const QString& fieldName) const
{
    double sum = 0;
    // Only numeric fields take the in-place path; the walk reads AsFloat for any kind.
    if (FieldSumInPlace(DataSet->FieldByName(fieldName)->Index(), sum))
        return sum;
    TqxDataSet walk;
    walk.CloneCursor(*DataSet, true);
    TqxField* type = walk.FieldByName(fType);
    TqxField* field = walk.FieldByName(fieldName);
    // Without a header the sum is 0. Unlike UpdateSubtotal, the walk starts on the header itself,
    // so the header's value is included.
    if (!walk.Locate(kGroupKeys, QVariantList{GroupNo, int(rtGroupHeader)}))
        return 0;
    for (; !walk.Eof() && !(type->AsInteger() == rtSubtotal && !type->IsNull()); walk.Next())
        sum += field->AsFloat();
    return sum;
}

bool TGroupInfo::FieldSumInPlace(int field, double& sum) const
{
    const TkvYssDataSet& ds = *DataSet;
    const TqxFieldKind kind = ds.Fields(field)->Kind();
    // Only Float, Money and Integer are read in place; Integer values are widened to double.
    if (!ds.GroupOrdered() || (kind != TqxFieldKind::Float && kind != TqxFieldKind::Money && kind != TqxFieldKind::Integer))
        return false;
    const int header = ds.GroupRow(GroupNo, rtGroupHeader);
    if (header < 0)
        return false;
    const int type = ds.FieldByName(fType)->Index();
    const int rows = ds.RecordCount();
    sum = 0;
    // Starts on the header row to match FieldSum's walk, and stops at the first subtotal.
    for (int pos = header; pos < rows; ++pos) {
        const TqxRowView row = ds.RowAt(pos);
        if (!row.IsNull(type) && row.Int(type) == rtSubtotal)
            break;
        if (!row.IsNull(field))
            sum += kind == TqxFieldKind::Integer ? double(row.Int(field)) : row.Float(field);
    }
    return true;
}
