#pragma once
// The rows of one table ordered by the text of a field, Latin letters folded,
// so that a search for a text or its start narrows to a range of rows at
// once instead of reading every row. One index serves every cursor over the
// rows; it is built for a field the first time that field is searched, and
// follows every change of the rows: changed rows are noted as they change
// and sorted back in before the next search.

#include "qxRowStore.h"

#include <memory>
#include <span>

class TqxLocateIndex final : public TqxRowStoreClient {
public:
    // The index of the rows the store holds, shared by all its cursors; it
    // lives as long as the store does.
    static std::shared_ptr<TqxLocateIndex> Of(const std::shared_ptr<TqxRowStore>& store);

    explicit TqxLocateIndex(const std::shared_ptr<TqxRowStore>& store);
    ~TqxLocateIndex() override;
    TqxLocateIndex(const TqxLocateIndex&) = delete;
    TqxLocateIndex& operator=(const TqxLocateIndex&) = delete;

    // The rows whose text in field f equals the key (partial: starts with
    // it) with Latin letters folded, in no useful order. Every row that
    // matches the key exactly or with folding is among them. Valid until the
    // rows next change.
    std::span<const TqxRecId> Candidates(int f, QByteArrayView key, bool partial);

private:
    struct TFieldRows {
        bool Built = false;
        std::vector<TqxRecId> Rows; // by folded text, then slot
    };

    void StoreRowInserted(TqxRecId rec, int) override { Touch(rec); }
    void StoreRowUpdating(TqxRecId, int) override {}
    void StoreRowUpdated(TqxRecId rec, int) override { Touch(rec); }
    void StoreRowDeleted(TqxRecId rec, int) override { Touch(rec); }
    void StoreReset(bool) override { Drop(); }

    void Touch(TqxRecId rec);
    void Drop();
    void Build(int f);
    void Refresh();
    bool Less(int f, TqxRecId a, TqxRecId b) const;

    std::weak_ptr<TqxRowStore> FStore;
    const TqxRowData* FData;
    std::vector<TFieldRows> FFields;
    std::vector<TqxRecId> FTouched; // changed since the last search, each once
    std::vector<quint8> FTouchedMark;
};
