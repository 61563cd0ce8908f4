/*
 * Keeps one cursor's order and filter over the shared row data. FSorted holds the live rows in key
 * order, with the label breaking ties; FShown holds the rows the accept function passes, in that
 * order or in stored order when there is no key. The store's notices keep both lists up to date
 * one row at a time and return a Change naming the positions observers must hear about. Updating
 * has to run before a row's values change and Updated after.
 */
#include "qxDataSetView.h"

#include <algorithm>
#include <array>
#include <limits>

// Compares the key fields in turn and falls back to the labels only when all are equal. FindIn,
// InsertInto and InPlace binary-search with this order, so it must match the order FSorted was
// built in.
bool TqxDataSetView::Less(TqxRecId a, TqxRecId b) const
{
    if (!FKey.empty()) {
        const TqxRowView ra = FData->Row(a);
        const TqxRowView rb = FData->Row(b);
        for (size_t i = 0; i < FKey.size(); ++i) {
            const int c = qxCompare::Field(FKeyKinds[i], ra, rb, FKey[i]);
            if (c != 0)
                return c < 0;
        }
    }
    return FData->Label(a) < FData->Label(b);
}

// With an empty key FSorted stays empty, and rows follow the store's order.
void TqxDataSetView::SetKey(std::vector<int> key)
{
    FKey = std::move(key);
    FKeyKinds.clear();
    for (const int f : FKey)
        FKeyKinds.push_back(FData->Kind(f));
    Rebuild();
}

// When the other view reads the same data and has a key, this copies its sorted order instead of
// sorting again. Otherwise it falls back to a full SetKey.
void TqxDataSetView::AdoptKey(const TqxDataSetView& other)
{
    if (other.FData != FData || other.FKey.empty()) {
        SetKey(other.FKey);
        return;
    }
    FKey = other.FKey;
    FKeyKinds = other.FKeyKinds;
    FSorted = other.FSorted;
    BuildShown();
}

// Without an accept function the span is dropped and FShown stays empty. Find and Inserted then
// work from FSorted or the store's order instead.
void TqxDataSetView::SetAccept(TAccept accept, TSpan span)
{
    FAccept = std::move(accept);
    FSpan = FAccept ? std::move(span) : TSpan();
    BuildShown();
}

void TqxDataSetView::Rebuild()
{
    FSorted.clear();
    if (!FKey.empty() && FData) {
        FKeyKinds.clear();
        for (const int f : FKey)
            FKeyKinds.push_back(FData->Kind(f));
        FSorted = FData->Order();
        // A table saved in its index order loads in it: one pass tells, and
        // spares the sort of a large library at every start.
        const auto less = [this](TqxRecId a, TqxRecId b) { return Less(a, b); };
        // SortWholeNumberKey returns false when it does not apply. The is_sorted pass lets input
        // that is already in order skip the sort.
        if (!SortWholeNumberKey() && !std::is_sorted(FSorted.begin(), FSorted.end(), less))
            std::sort(FSorted.begin(), FSorted.end(), less);
    }
    BuildShown();
}

// A key of whole numbers only (the budget's group, row kind and number) sorts
// copies of its values packed beside each row: each row is read once instead
// of at every comparison, which was most of the time a large project takes
// to open or regroup. The order is Less's, nulls first and the stored order
// breaking ties. Other keys are left to the general sort.
bool TqxDataSetView::SortWholeNumberKey()
{
    // Packed holds at most three key values. Keys with more fields, or with a text, float, money
    // or date-time field, take the general sort.
    constexpr size_t kMaxFields = 3;
    if (FKey.size() > kMaxFields)
        return false;
    for (const TqxFieldKind kind : FKeyKinds)
        if (kind == TqxFieldKind::String || kind == TqxFieldKind::Float || kind == TqxFieldKind::Money ||
            kind == TqxFieldKind::DateTime)
            return false;
    struct Packed {
        std::array<qint64, kMaxFields> Key{};
        qint64 Label;
        TqxRecId Rec;
    };
    std::vector<Packed> packed;
    packed.reserve(FSorted.size());
    for (const TqxRecId rec : FSorted) {
        const TqxRowView row = FData->Row(rec);
        Packed p{{}, FData->Label(rec), rec};
        for (size_t i = 0; i < FKey.size(); ++i) {
            const int f = FKey[i];
            // A null becomes the smallest qint64, so nulls sort first, as they do in Less. Time
            // cells are read as unsigned 32-bit values.
            if (row.IsNull(f))
                p.Key[i] = std::numeric_limits<qint64>::min();
            else if (FKeyKinds[i] == TqxFieldKind::Boolean)
                p.Key[i] = row.Bool(f) ? 1 : 0;
            else if (FKeyKinds[i] == TqxFieldKind::Time)
                p.Key[i] = qint64(quint32(row.Cells[f]));
            else
                p.Key[i] = row.Int(f);
        }
        packed.push_back(p);
    }
    const auto less = [](const Packed& a, const Packed& b) {
        // std::array compares element by element, so this orders by each key field in turn, then
        // by label, the same order as Less.
        return a.Key != b.Key ? a.Key < b.Key : a.Label < b.Label;
    };
    if (!std::is_sorted(packed.begin(), packed.end(), less))
        std::sort(packed.begin(), packed.end(), less);
    for (size_t i = 0; i < packed.size(); ++i)
        FSorted[i] = packed[i].Rec;
    return true;
}

void TqxDataSetView::BuildShown()
{
    FShown.clear();
    if (!FAccept || !FData)
        return;
    const std::vector<TqxRecId>& base = FKey.empty() ? FData->Order() : FSorted;
    auto first = base.begin();
    auto last = base.end();
    // The span applies only to a keyed order and is given the first key field. When it reports
    // Exact, every row in [First, Last) is taken without calling FAccept; otherwise only that
    // range is tested.
    if (FSpan && !FKey.empty()) {
        const Span span = FSpan(FSorted, FKey.front());
        first += span.First;
        last = base.begin() + span.Last;
        if (span.Exact) {
            FShown.assign(first, last);
            return;
        }
    }
    for (auto it = first; it != last; ++it)
        if (FAccept(*it))
            FShown.push_back(*it);
}

// Binary search by the row's current values. The row must still hold the values it was sorted by,
// or it may not be found.
int TqxDataSetView::FindIn(const std::vector<TqxRecId>& rows, TqxRecId rec) const
{
    const auto it = std::lower_bound(rows.begin(), rows.end(), rec, [this](TqxRecId a, TqxRecId b) { return Less(a, b); });
    return it != rows.end() && *it == rec ? int(it - rows.begin()) : -1;
}

int TqxDataSetView::InsertInto(std::vector<TqxRecId>& rows, TqxRecId rec) const
{
    const auto it = std::lower_bound(rows.begin(), rows.end(), rec, [this](TqxRecId a, TqxRecId b) { return Less(a, b); });
    const int pos = int(it - rows.begin());
    rows.insert(it, rec);
    return pos;
}

// The row stays put when it still orders between its neighbours. An edit that leaves the key
// unchanged therefore costs two comparisons and no erase or insert.
bool TqxDataSetView::InPlace(const std::vector<TqxRecId>& rows, int pos) const
{
    const TqxRecId rec = rows[size_t(pos)];
    return (pos == 0 || Less(rows[size_t(pos - 1)], rec)) &&
           (pos + 1 == int(rows.size()) || Less(rec, rows[size_t(pos + 1)]));
}

// Returns -1 for dead rows and for rows the filter hides.
int TqxDataSetView::Find(TqxRecId rec) const
{
    if (!FData || !FData->IsLive(rec))
        return -1;
    if (FAccept)
        return FindIn(FShown, rec);
    if (!FKey.empty())
        return FindIn(FSorted, rec);
    return FData->OrderPos(rec);
}

// The returned change uses -1 for "from". A row the filter rejects still enters FSorted but yields
// an empty Change.
TqxDataSetView::Change TqxDataSetView::Inserted(TqxRecId rec, int orderPos)
{
    int pos = orderPos;
    if (!FKey.empty())
        pos = InsertInto(FSorted, rec);
    if (FAccept) {
        if (!FAccept(rec))
            return {};
        pos = InsertInto(FShown, rec);
    }
    return {Change::Inserted, -1, pos};
}

// Must run while the row still holds its old values: after the edit, a binary search by its new
// values could miss it.
void TqxDataSetView::Updating(TqxRecId rec)
{
    FOldSorted = FKey.empty() ? -1 : FindIn(FSorted, rec);
    FOldShown = FAccept ? FindIn(FShown, rec) : -1;
}

// Example: a shown row at 5 whose edit moves it ahead of row 2 is erased and reinserted, giving
// Moved 5→2. A row that newly passes the filter reports Inserted; one that stops passing reports
// Removed.
TqxDataSetView::Change TqxDataSetView::Updated(TqxRecId rec, int orderPos)
{
    int from = orderPos;
    int to = orderPos;
    if (!FKey.empty() && FOldSorted >= 0) {
        from = to = FOldSorted;
        if (!InPlace(FSorted, FOldSorted)) {
            FSorted.erase(FSorted.begin() + FOldSorted);
            to = InsertInto(FSorted, rec);
        }
    }
    if (FAccept) {
        const bool accepted = FAccept(rec);
        if (FOldShown < 0) {
            if (!accepted)
                return {};
            return {Change::Inserted, -1, InsertInto(FShown, rec)};
        }
        from = to = FOldShown;
        if (!accepted) {
            FShown.erase(FShown.begin() + FOldShown);
            return {Change::Removed, from, -1};
        }
        if (!InPlace(FShown, FOldShown)) {
            FShown.erase(FShown.begin() + FOldShown);
            to = InsertInto(FShown, rec);
        }
    }
    return {from == to ? Change::Changed : Change::Moved, from, to};
}

// Like Updating, this must run while the row's values are still readable, since both lookups
// search by them. A row the filter hid gives an empty Change.
TqxDataSetView::Change TqxDataSetView::Deleted(TqxRecId rec, int orderPos)
{
    int pos = orderPos;
    if (!FKey.empty()) {
        pos = FindIn(FSorted, rec);
        if (pos >= 0)
            FSorted.erase(FSorted.begin() + pos);
    }
    if (FAccept) {
        pos = FindIn(FShown, rec);
        if (pos < 0)
            return {};
        FShown.erase(FShown.begin() + pos);
    }
    return pos >= 0 ? Change{Change::Removed, pos, -1} : Change{};
}
