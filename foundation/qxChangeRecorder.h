#pragma once
// What one window changed in tables it shares with other windows. Shared
// tables are written as soon as a change is posted, so their change log no
// longer tells one window's edits from another's; a window that offers to
// take back its own edits records them here instead: every row it inserted,
// edited or deleted through the cursors it names, with the values the row
// had before. Taking the edits back touches exactly those rows and fields.

#include "qxRecord.h"
#include "qxRowData.h"

#include <memory>
#include <vector>

class TqxDataSet;
class TqxRowStore;

class TqxChangeRecorder {
public:
    TqxChangeRecorder() = default;
    ~TqxChangeRecorder();
    TqxChangeRecorder(const TqxChangeRecorder&) = delete;
    TqxChangeRecorder& operator=(const TqxChangeRecorder&) = delete;

    // From now on, what is posted or deleted through this cursor is recorded,
    // until the recorder or the cursor goes.
    void Record(TqxDataSet& cursor);

    bool HasChanges() const { return !FSteps.empty(); }

    // Undoes the recorded changes, the last one first, and forgets them. An
    // edited row gets back the values of the fields this window changed; a
    // deleted row returns to its place in the stored order. Each table is
    // told once that its rows changed.
    void TakeBack();
    // Keeps the changes and forgets them.
    void Forget() { FSteps.clear(); }

private:
    friend class TqxDataSet;

    enum class TKind { Inserted, Updated, Deleted };
    struct TStep {
        TKind Kind;
        std::shared_ptr<TqxRowStore> Store;
        TqxBookmark Row;
        TqxRecord Old;           // edited, deleted: the values before
        std::vector<int> Fields; // edited: the fields that changed
        TqxBookmark Next;        // deleted: the row that followed it
    };

    // Told by the cursors, around the change of the rows.
    void Inserted(const std::shared_ptr<TqxRowStore>& store, TqxRecId rec);
    void Updating(const std::shared_ptr<TqxRowStore>& store, TqxRecId rec, const TqxRowView& values);
    void Deleting(const std::shared_ptr<TqxRowStore>& store, TqxRecId rec);
    void Detach(TqxDataSet* cursor);

    std::vector<TqxDataSet*> FCursors;
    std::vector<TStep> FSteps;
};
