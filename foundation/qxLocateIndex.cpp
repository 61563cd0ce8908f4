/*
 * Keeps, for each field of a row store, the row ids sorted by folded text, and answers a text
 * search with two binary searches over them. Of hands out one index per store from a registry for
 * the whole process. The store calls the Store* hooks on each change and Touch records the changed
 * row. The next Candidates call first sorts those rows back in through Refresh, then builds the
 * list of the requested field if it is not built yet.
 */
#include "qxLocateIndex.h"

#include <algorithm>

namespace {

inline bool isLead(uchar c) { return c >= 0x81 && c <= 0xFE; }

// The first eight bytes of the folded text, big-endian: rows sort by this
// number first, and most comparisons of a build end there.
quint64 foldedHead(QByteArrayView text)
{
    // Texts shorter than eight bytes are padded with zero bytes: "ab" folds to 0x4142000000000000.
    quint64 head = 0;
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    bool trail = false;
    for (qsizetype i = 0; i < 8; ++i) {
        uchar c = 0;
        if (i < n) {
            c = p[i];
            // The byte after a GBK lead byte belongs to a double-byte character and is never
            // folded, even when it falls in 'a'..'z'.
            if (trail)
                trail = false;
            else if (isLead(c))
                trail = true;
            else if (c >= 'a' && c <= 'z')
                c = uchar(c - 32);
        }
        head = (head << 8) | c;
    }
    return head;
}

// Registry of the indexes by store. A store that is gone leaves its entry
// expired; the entry goes at the next look-up.
struct TEntry {
    std::weak_ptr<TqxRowStore> Store;
    std::shared_ptr<TqxLocateIndex> Index;
};

std::vector<TEntry>& registry()
{
    static std::vector<TEntry> entries;
    return entries;
}

} // namespace

std::shared_ptr<TqxLocateIndex> TqxLocateIndex::Of(const std::shared_ptr<TqxRowStore>& store)
{
    std::vector<TEntry>& entries = registry();
    // The registry holds only a weak reference to each store but a strong one to each index. An
    // index therefore stays alive until its store is gone and a later call clears the entry.
    std::erase_if(entries, [](const TEntry& e) { return e.Store.expired(); });
    for (const TEntry& e : entries)
        if (e.Store.lock() == store)
            return e.Index;
    auto index = std::make_shared<TqxLocateIndex>(store);
    entries.push_back({store, index});
    return index;
}

TqxLocateIndex::TqxLocateIndex(const std::shared_ptr<TqxRowStore>& store) : FStore(store), FData(&store->Data())
{
    store->Attach(this);
}

TqxLocateIndex::~TqxLocateIndex()
{
    if (const std::shared_ptr<TqxRowStore> store = FStore.lock())
        store->Detach(this);
}

bool TqxLocateIndex::Less(int f, TqxRecId a, TqxRecId b) const
{
    const int c = qxCompare::BytesFolded(FData->Row(a).Bytes(f), FData->Row(b).Bytes(f));
    // Equal folded texts fall back to slot order, so no two rows compare equal and the order is
    // fully fixed.
    return c != 0 ? c < 0 : a < b;
}

void TqxLocateIndex::Touch(TqxRecId rec)
{
    // With no field built there is nothing to repair: the next Build reads the rows as they are at
    // that time.
    if (std::none_of(FFields.begin(), FFields.end(), [](const TFieldRows& r) { return r.Built; }))
        return;
    // Past a quarter of the rows, building again costs less than sorting
    // each changed row back in.
    if (FTouched.size() > FData->Order().size() / 4 + 16) {
        // With 1000 rows, the limit is 266. Once 267 rows are noted, the next change drops every
        // list, and each list is built again when it is next searched.
        Drop();
        return;
    }
    // The marks grow to the store's slot count only when a row id lies beyond them. A mark keeps a
    // row from being listed twice.
    if (FTouchedMark.size() <= size_t(rec))
        FTouchedMark.resize(size_t(FData->SlotCount()), 0);
    if (FTouchedMark[size_t(rec)])
        return;
    FTouchedMark[size_t(rec)] = 1;
    FTouched.push_back(rec);
}

void TqxLocateIndex::Drop()
{
    FFields.clear();
    FTouched.clear();
    FTouchedMark.clear();
}

void TqxLocateIndex::Build(int f)
{
    const std::vector<TqxRecId>& order = FData->Order();
    struct Keyed {
        quint64 Head;
        TqxRecId Rec;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (const TqxRecId r : order)
        keyed.push_back({foldedHead(FData->Row(r).Bytes(f)), r});
    std::sort(keyed.begin(), keyed.end(), [this, f](const Keyed& a, const Keyed& b) {
        if (a.Head != b.Head)
            return a.Head < b.Head;
        return Less(f, a.Rec, b.Rec);
    });
    TFieldRows& rows = FFields[size_t(f)];
    rows.Rows.clear();
    rows.Rows.reserve(keyed.size());
    for (const Keyed& k : keyed)
        rows.Rows.push_back(k.Rec);
    rows.Built = true;
}

void TqxLocateIndex::Refresh()
{
    if (FTouched.empty())
        return;
    std::vector<TqxRecId> live;
    // Deleted rows are only taken out of the lists; the live ones are sorted and merged back into
    // each built list.
    for (const TqxRecId r : FTouched)
        if (FData->IsLive(r))
            live.push_back(r);
    for (size_t f = 0; f < FFields.size(); ++f) {
        TFieldRows& rows = FFields[f];
        if (!rows.Built)
            continue;
        // Every touched row is removed first, whatever its change, because its old position may no
        // longer match its text.
        std::erase_if(rows.Rows, [this](TqxRecId r) { return size_t(r) < FTouchedMark.size() && FTouchedMark[size_t(r)]; });
        const auto less = [this, f](TqxRecId a, TqxRecId b) { return Less(int(f), a, b); };
        std::sort(live.begin(), live.end(), less);
        const auto middle = rows.Rows.insert(rows.Rows.end(), live.begin(), live.end());
        std::inplace_merge(rows.Rows.begin(), middle, rows.Rows.end(), less);
    }
    // The marks are cleared only after every field is done, because the removal above reads them
    // for each field.
    for (const TqxRecId r : FTouched)
        FTouchedMark[size_t(r)] = 0;
    FTouched.clear();
}

std::span<const TqxRecId> TqxLocateIndex::Candidates(int f, QByteArrayView key, bool partial)
{
    // On the first call, or after the field count changes, every field is reset to unbuilt.
    if (FFields.size() != size_t(FData->FieldCount()))
        FFields.assign(size_t(FData->FieldCount()), {});
    Refresh();
    if (!FFields[size_t(f)].Built)
        Build(f);
    const std::vector<TqxRecId>& rows = FFields[size_t(f)].Rows;
    // Folded texts that start with the folded key follow one another, from
    // the first not below the key to the first whose start is above it.
    const auto first = std::partition_point(rows.begin(), rows.end(), [&](TqxRecId r) {
        return qxCompare::BytesFolded(FData->Row(r).Bytes(f), key) < 0;
    });
    const auto last = std::partition_point(first, rows.end(), [&](TqxRecId r) {
        const QByteArrayView text = FData->Row(r).Bytes(f);
        // With partial, only as many leading bytes as the key has are compared. For key "AB" the
        // text "abc" compares equal and stays in the range; without partial, "abc" sorts above the
        // key and ends the range.
        return qxCompare::BytesFolded(partial ? text.first(std::min(text.size(), key.size())) : text, key) <= 0;
    });
    return {rows.data() + (first - rows.begin()), size_t(last - first)};
}
