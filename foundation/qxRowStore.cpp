/*
 * Wraps a TqxRowData with a change log against a baseline, which is the state at the last Replace,
 * MergeChangeLog or CancelUpdates. Insert, Update and Delete change the rows, count each change
 * and tell the attached clients. The first Update of a base row keeps its old values in a spare
 * slot, a deleted base row keeps its slot in FDeletedBase, and inserted rows are flagged in FNew.
 * CancelUpdates restores the old copies, drops new rows and puts back the base order, while
 * MergeChangeLog frees the log and makes the current rows the baseline.
 */
#include "qxRowStore.h"

#include "qxErrors.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

TqxRowStore::TqxRowStore(TqxFieldDefs defs) : FData(std::move(defs)) {}

void TqxRowStore::Attach(TqxRowStoreClient* client)
{
    // Attaching twice has no effect; clients are told in attach order.
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
        FClients.push_back(client);
}

void TqxRowStore::Detach(TqxRowStoreClient* client)
{
    std::erase(FClients, client);
}

template<typename F> void TqxRowStore::Notify(F call)
{
    // A client may detach while being told (a model closing its cursor).
    const std::vector<TqxRowStoreClient*> clients = FClients;
    for (TqxRowStoreClient* c : clients)
        if (std::find(FClients.begin(), FClients.end(), c) != FClients.end())
            call(c);
}

void TqxRowStore::Touch()
{
    // Nothing is copied here: the baseline follows from the labels until
    // they are renumbered.
    FHasBaseline = true;
}

// Rebuilds the base order from labels: rows still in the order that are not new, merged by label
// with the deleted base rows. This holds only while labels are unchanged, so FixBaseOrder must
// save the list before any renumbering.
std::vector<TqxRecId> TqxRowStore::BaseOrder() const
{
    if (FBaseFixed)
        return FBaseOrder;
    std::vector<TqxRecId> stayed;
    stayed.reserve(FData.Order().size());
    for (const TqxRecId r : FData.Order())
        if (!IsNew(r))
            stayed.push_back(r);
    std::vector<TqxRecId> deleted = FDeletedBase;
    const auto byLabel = [this](TqxRecId a, TqxRecId b) { return FData.Label(a) < FData.Label(b); };
    std::sort(deleted.begin(), deleted.end(), byLabel);
    std::vector<TqxRecId> order;
    order.reserve(stayed.size() + deleted.size());
    std::merge(stayed.begin(), stayed.end(), deleted.begin(), deleted.end(), std::back_inserter(order), byLabel);
    return order;
}

void TqxRowStore::FixBaseOrder()
{
    // Saving is needed at most once per baseline, and only when a baseline is being kept.
    if (!FHasBaseline || FBaseFixed)
        return;
    FBaseOrder = BaseOrder();
    FBaseFixed = true;
}

void TqxRowStore::MarkNew(TqxRecId r)
{
    // FNew is sized lazily to the current slot count, since slots are added after Replace.
    if (FNew.size() <= size_t(r))
        FNew.resize(size_t(FData.SlotCount()), 0);
    FNew[size_t(r)] = 1;
    FNewList.push_back(r);
}

TqxRecId TqxRowStore::Insert(const TqxRowView& values, TqxRecId before)
{
    Touch();
    const TqxRecId r = FData.NewSlot();
    FData.SetRow(r, values);
    MarkNew(r);
    // An unknown or negative row to insert before means the row goes at the end.
    const int at = before >= 0 ? FData.OrderPos(before) : -1;
    const int pos = at >= 0 ? at : RowCount();
    // If this insert will renumber every label, the base order is saved first, because BaseOrder
    // rests on the old labels.
    if (!FData.InsertKeepsLabels(pos))
        FixBaseOrder();
    FData.InsertAt(pos, r);
    ++FChangeCount;
    Notify([&](TqxRowStoreClient* c) { c->StoreRowInserted(r, pos); });
    return r;
}

// Equal values return false and log nothing. Only the first edit of a base row takes an old copy;
// new rows need none, since cancelling drops them. Clients are told both before and after the
// values change.
bool TqxRowStore::Update(TqxRecId rec, const TqxRowView& values)
{
    const int pos = FData.OrderPos(rec);
    if (pos < 0)
        throw EKavelinErr(u"要保存的记录已经被删除！"_s);
    if (FData.RowEquals(rec, values))
        return false;
    Touch();
    if (!IsNew(rec) && !FOldCopy.contains(rec)) {
        const TqxRecId copy = FData.NewSlot();
        FData.CopyRow(copy, rec);
        FOldCopy.emplace(rec, copy);
    }
    Notify([&](TqxRowStoreClient* c) { c->StoreRowUpdating(rec, pos); });
    FData.SetRow(rec, values);
    ++FChangeCount;
    Notify([&](TqxRowStoreClient* c) { c->StoreRowUpdated(rec, pos); });
    FData.CompactText();
    return true;
}

void TqxRowStore::Delete(TqxRecId rec)
{
    const int pos = FData.OrderPos(rec);
    if (pos < 0)
        throw EKavelinErr(u"要删除的记录已经不存在！"_s);
    Touch();
    FData.RemoveAt(pos);
    ++FChangeCount;
    // Clients are told after the row leaves the order but before a new row's slot is freed. A base
    // row's slot stays in use with its label, for BaseOrder and CancelUpdates.
    Notify([&](TqxRowStoreClient* c) { c->StoreRowDeleted(rec, pos); });
    if (IsNew(rec)) {
        FNew[size_t(rec)] = 0;
        FData.FreeSlot(rec);
    } else {
        FDeletedBase.push_back(rec);
    }
}

void TqxRowStore::Empty()
{
    if (RowCount() == 0)
        return;
    Notify([](TqxRowStoreClient* c) { c->StoreResetting(); });
    Touch();
    // The order is copied because SetOrder({}) clears it and every live flag before the rows are
    // sorted into freed and deleted; each removed row counts as one change.
    const std::vector<TqxRecId> rows = FData.Order();
    FData.SetOrder({});
    for (const TqxRecId r : rows) {
        ++FChangeCount;
        if (IsNew(r)) {
            FNew[size_t(r)] = 0;
            FData.FreeSlot(r);
        } else {
            FDeletedBase.push_back(r);
        }
    }
    Notify([](TqxRowStoreClient* c) { c->StoreReset(false); });
}

void TqxRowStore::Replace(TqxRowData data)
{
    Notify([](TqxRowStoreClient* c) { c->StoreResetting(); });
    FData = std::move(data);
    FChangeCount = 0;
    FHasBaseline = false;
    FBaseFixed = false;
    FBaseOrder.clear();
    FOldCopy.clear();
    FDeletedBase.clear();
    // The whole log starts over, and FNew gets one zero per slot of the new data.
    FNew.assign(size_t(FData.SlotCount()), 0);
    FNewList.clear();
    Notify([](TqxRowStoreClient* c) { c->StoreReset(false); });
}

void TqxRowStore::Recreate(TqxFieldDefs defs)
{
    Replace(TqxRowData(std::move(defs)));
}

void TqxRowStore::MergeChangeLog()
{
    // Old copies and deleted base rows are freed, while edited rows keep their current values.
    for (const auto& [rec, copy] : FOldCopy)
        FData.FreeSlot(copy);
    for (const TqxRecId r : FDeletedBase)
        FData.FreeSlot(r);
    FOldCopy.clear();
    FDeletedBase.clear();
    for (const TqxRecId r : FNewList)
        FNew[size_t(r)] = 0;
    FNewList.clear();
    FBaseOrder.clear();
    FHasBaseline = false;
    FBaseFixed = false;
    FChangeCount = 0;
    FData.CompactText();
}

void TqxRowStore::CancelUpdates()
{
    // With no baseline kept there is nothing to undo.
    if (!FHasBaseline) {
        FChangeCount = 0;
        return;
    }
    Notify([](TqxRowStoreClient* c) { c->StoreResetting(); });
    // The base order is taken before slots are freed or restored, since it is read from their
    // labels.
    std::vector<TqxRecId> base = BaseOrder();
    for (const auto& [rec, copy] : FOldCopy) {
        FData.CopyRow(rec, copy);
        FData.FreeSlot(copy);
    }
    FOldCopy.clear();
    for (const TqxRecId r : FNewList) {
        // A new row already freed by Delete has FNew 0 and is skipped.
        if (FNew[size_t(r)]) {
            FNew[size_t(r)] = 0;
            FData.FreeSlot(r);
        }
    }
    FNewList.clear();
    FDeletedBase.clear();
    FData.SetOrder(std::move(base));
    FBaseOrder.clear();
    FHasBaseline = false;
    FBaseFixed = false;
    FChangeCount = 0;
    FData.CompactText();
    Notify([](TqxRowStoreClient* c) { c->StoreReset(true); });
}

void TqxRowStore::Committed()
{
    // While commits are held only a pending flag is kept, so several commits give one OnCommitted
    // on release.
    if (FCommitHold > 0) {
        FCommitPending = true;
        return;
    }
    if (OnCommitted)
        OnCommitted();
}

void TqxRowStore::ReleaseCommits()
{
    // Only the release that brings the hold count to zero fires, and only if a commit came in
    // meanwhile; a release with no hold does nothing.
    if (FCommitHold == 0 || --FCommitHold > 0 || !FCommitPending)
        return;
    FCommitPending = false;
    if (OnCommitted)
        OnCommitted();
}
