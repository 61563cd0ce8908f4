#pragma once
// The row store behind every cursor of one table. Cursors (the table itself
// and its clones) attach to it; every insert, edit and delete is reported to
// all of them at once, so an edit posted through one cursor shows in all.
//
// The store also keeps the change log: the state at the last merge (stored
// order and the old values of edited rows), so that the changes can be
// counted, merged or cancelled as a whole. Logging and merging cost what was
// changed, not the size of the table: a table merged after every post (one
// that keeps no undo history) pays per row it touches.

#include "qxRowData.h"

#include <functional>
#include <unordered_map>

class TqxRowStoreClient {
public:
    virtual ~TqxRowStoreClient() = default;
    virtual void StoreRowInserted(TqxRecId rec, int orderPos) = 0;
    // Before and after the values of a row change; the position in the stored order stays.
    virtual void StoreRowUpdating(TqxRecId rec, int orderPos) = 0;
    virtual void StoreRowUpdated(TqxRecId rec, int orderPos) = 0;
    // The row has left the stored order; its values are still readable.
    virtual void StoreRowDeleted(TqxRecId rec, int orderPos) = 0;
    // Structure, content or order replaced as a whole; sameRows when the rows
    // that stay keep their identity (changes cancelled). Resetting comes first,
    // while the old rows are still in place.
    virtual void StoreResetting() {}
    virtual void StoreReset(bool sameRows) = 0;
};

class TqxRowStore {
public:
    explicit TqxRowStore(TqxFieldDefs defs);
    TqxRowStore(const TqxRowStore&) = delete;
    TqxRowStore& operator=(const TqxRowStore&) = delete;

    const TqxRowData& Data() const { return FData; }
    const TqxFieldDefs& Defs() const { return FData.Defs(); }
    int RowCount() const { return int(FData.Order().size()); }

    void Attach(TqxRowStoreClient* client);
    void Detach(TqxRowStoreClient* client);

    // before: the row the new one goes in front of in the stored order; -1 appends.
    TqxRecId Insert(const TqxRowView& values, TqxRecId before);
    // False when the values are those already stored: nothing is logged.
    bool Update(TqxRecId rec, const TqxRowView& values);
    void Delete(TqxRecId rec);
    void Empty(); // every row deleted, as changes that can be cancelled

    // New content (a loaded packet) or a new structure; no changes pending.
    void Replace(TqxRowData data);
    void Recreate(TqxFieldDefs defs);

    int ChangeCount() const { return FChangeCount; }
    void MergeChangeLog();
    void CancelUpdates();

    // Rows that must not change (a table whose file could not be read must
    // never be written over): the cursors refuse every edit.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // A change made through any cursor is complete: the owner of the rows
    // learns it here, once per change, or once when the outermost hold ends.
    std::function<void()> OnCommitted;
    void Committed();
    void HoldCommits() { ++FCommitHold; }
    void ReleaseCommits();

private:
    void Touch();
    void MarkNew(TqxRecId r);
    bool IsNew(TqxRecId r) const { return size_t(r) < FNew.size() && FNew[size_t(r)]; }
    // The stored order at the last merge, from the rows that stayed and the
    // rows deleted since; both keep the labels they had then.
    std::vector<TqxRecId> BaseOrder() const;
    // Before the labels are renumbered: the baseline is kept as a list.
    void FixBaseOrder();
    template<typename F> void Notify(F call);

    TqxRowData FData;
    std::vector<TqxRowStoreClient*> FClients;
    int FChangeCount = 0;
    bool FHasBaseline = false;
    // The stored order at the last merge, once the labels it was read from
    // were renumbered; until then it follows from the labels (BaseOrder).
    bool FBaseFixed = false;
    std::vector<TqxRecId> FBaseOrder;
    std::unordered_map<TqxRecId, TqxRecId> FOldCopy; // edited row -> slot with its merged values
    std::vector<TqxRecId> FDeletedBase;               // rows of the baseline deleted since
    std::vector<quint8> FNew;                         // per slot: inserted since the last merge
    std::vector<TqxRecId> FNewList;                   // the slots marked in FNew (some may be unmarked since)
    bool FReadOnly = false;
    int FCommitHold = 0;
    bool FCommitPending = false;
};
