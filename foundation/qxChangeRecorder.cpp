/*
 * Keeps, for one window, a list of steps that its cursors report as they change rows in shared
 * stores. An insert keeps the new row's bookmark. An edit keeps the fields that changed and the
 * row's values before. A delete keeps those values and the bookmark of the row that followed.
 * TakeBack walks the steps newest first and applies the opposite change to each store, while a
 * THold per store keeps the store's commit notices back. Recorded cursors point back at the
 * recorder, and the destructor clears those pointers.
 */
#include "qxChangeRecorder.h"

#include "qxDataSet.h"
#include "qxRowStore.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Text is compared by its bytes only, so null and empty text count as equal. Other kinds are equal
// when both are null, or when neither is null and they hold the same cell.
bool SameValue(TqxFieldKind kind, const TqxRowView& a, const TqxRowView& b, int f)
{
    if (kind == TqxFieldKind::String)
        return a.Bytes(f) == b.Bytes(f); // empty text is stored as null
    if (a.IsNull(f) || b.IsNull(f))
        return a.IsNull(f) == b.IsNull(f);
    return a.Cells[f] == b.Cells[f];
}

// Copies field f with its nullness, so a value that was null before comes back as null and not as
// a zero cell.
void CopyValue(TqxFieldKind kind, const TqxRowView& from, TqxRecord& to, int f)
{
    if (from.IsNull(f))
        to.SetNull(f);
    else if (kind == TqxFieldKind::String)
        to.SetBytes(f, from.Bytes(f));
    else
        to.SetCell(f, from.Cells[f]);
}

// Keeps a table's owner from hearing of each restored row: it hears once, at the end.
class THold {
public:
    explicit THold(std::shared_ptr<TqxRowStore> store) : FStore(std::move(store)) { FStore->HoldCommits(); }
    ~THold()
    {
        if (FStore)
            FStore->ReleaseCommits();
    }
    // The move leaves the source without a store, so only the moved-to hold releases; this matters
    // when the vector of holds moves them as it grows.
    THold(THold&& other) noexcept : FStore(std::move(other.FStore)) {}
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
    THold& operator=(THold&&) = delete;

private:
    std::shared_ptr<TqxRowStore> FStore;
};

} // namespace

TqxChangeRecorder::~TqxChangeRecorder()
{
    for (TqxDataSet* cursor : FCursors)
        cursor->FRecorder = nullptr;
}

void TqxChangeRecorder::Record(TqxDataSet& cursor)
{
    if (cursor.FRecorder == this)
        return;
    if (cursor.FRecorder)
        cursor.FRecorder->Detach(&cursor);
    cursor.FRecorder = this;
    FCursors.push_back(&cursor);
}

void TqxChangeRecorder::Detach(TqxDataSet* cursor)
{
    std::erase(FCursors, cursor);
}

void TqxChangeRecorder::Inserted(const std::shared_ptr<TqxRowStore>& store, TqxRecId rec)
{
    FSteps.push_back({TKind::Inserted, store, store->Data().BookmarkOf(rec), {}, {}, {}});
}

void TqxChangeRecorder::Updating(const std::shared_ptr<TqxRowStore>& store, TqxRecId rec, const TqxRowView& values)
{
    const TqxRowData& data = store->Data();
    const TqxRowView now = data.Row(rec);
    std::vector<int> fields;
    for (int f = 0; f < data.FieldCount(); ++f)
        if (!SameValue(data.Kind(f), now, values, f))
            fields.push_back(f);
    // An edit that changes no field records no step, so taking back never rewrites that row.
    if (fields.empty())
        return;
    TStep step{TKind::Updated, store, data.BookmarkOf(rec), {}, std::move(fields), {}};
    step.Old.Assign(now, data.Defs());
    FSteps.push_back(std::move(step));
}

void TqxChangeRecorder::Deleting(const std::shared_ptr<TqxRowStore>& store, TqxRecId rec)
{
    const TqxRowData& data = store->Data();
    const int pos = data.OrderPos(rec);
    TStep step{TKind::Deleted, store, data.BookmarkOf(rec), {}, {}, {}};
    step.Old.Assign(data.Row(rec), data.Defs());
    // The last row in the stored order has no follower, so Next stays null; resolve turns that
    // into -1, the value Post passes when it appends.
    if (pos >= 0 && size_t(pos) + 1 < data.Order().size())
        step.Next = data.BookmarkOf(data.Order()[size_t(pos) + 1]);
    FSteps.push_back(std::move(step));
}

void TqxChangeRecorder::TakeBack()
{
    // clear() leaves the recorder with no steps whatever state the move left FSteps in.
    const std::vector<TStep> steps = std::move(FSteps);
    FSteps.clear();
    std::vector<THold> holds;
    std::vector<const TqxRowStore*> held;
    for (const TStep& s : steps) {
        if (std::find(held.begin(), held.end(), s.Store.get()) == held.end()) {
            held.push_back(s.Store.get());
            holds.emplace_back(s.Store);
        }
    }
    // A row this window deleted comes back as a new row: later steps that
    // name it (or name it as the row another one followed) find it here.
    using TKey = std::tuple<const TqxRowStore*, qint32, quint32>;
    std::map<TKey, TqxBookmark> moved;
    const auto resolve = [&](const TStep& s, const TqxBookmark& b) -> TqxRecId {
        if (b.IsNull())
            return -1;
        const auto it = moved.find(TKey(s.Store.get(), b.Slot, b.Serial));
        return s.Store->Data().Resolve(it != moved.end() ? it->second : b);
    };
    // Newest step first: for a row inserted and then edited, the edit is undone first and then the
    // row is deleted.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const TStep& s = *it;
        TqxRowStore& store = *s.Store;
        const TqxRecId rec = resolve(s, s.Row);
        switch (s.Kind) {
        case TKind::Inserted:
            if (rec >= 0)
                store.Delete(rec);
            break;
        case TKind::Updated:
            if (rec >= 0) {
                TqxRecord values;
                values.Assign(store.Data().Row(rec), store.Defs());
                for (const int f : s.Fields)
                    CopyValue(store.Data().Kind(f), s.Old.View(), values, f);
                store.Update(rec, values.View());
            }
            break;
        case TKind::Deleted: {
            const TqxRecId back = store.Insert(s.Old.View(), resolve(s, s.Next));
            // Keyed by the deleted row's old slot and serial, so older steps naming it, as their
            // Row or their Next, reach the reinserted row.
            moved[TKey(s.Store.get(), s.Row.Slot, s.Row.Serial)] = store.Data().BookmarkOf(back);
            break;
        }
        }
        // The store's commit notices are held, so its owner hears once, when the holds are
        // destroyed at the end of TakeBack.
        store.Committed();
    }
}
