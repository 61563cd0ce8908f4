#pragma once
// The basic data being edited: measure units, craft and material remarks with
// the categories they apply to, construction places and the word list. Its
// window shows one table a page; the rules of the tables, saving, taking
// back and the question on closing live here.
//
// What is posted is written at once, as everywhere; the edits made here are
// recorded, so that cancelling takes back what was changed since the editing
// began and nothing another window changed in the shared tables.

#include "qxChangeRecorder.h"
#include "qxDataSet.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataModule_Data;
class TkvQueryCodeWatch;

class TkvBasicData : public QObject {
    Q_OBJECT
public:
    // The four tables, in the order their pages show them.
    enum TTable { tbUnit, tbMemo, tbPlace, tbWords, TableCount };

    // The word kinds a word can serve; the first one means all of them.
    static const QStringList& WordKinds();
    // The first entry of the remark's category list: the remark serves all.
    static const QString AllCategories;

    explicit TkvBasicData(TDataModule_Data& data, QObject* parent = nullptr);
    ~TkvBasicData() override;

    TqxDataSet cds_Memos; // clones over the module's tables
    TqxDataSet cds_Place;
    TqxDataSet cds_Words;

    // The cursor a table is edited through; nullptr for another number.
    TqxDataSet* Table(int table);
    // Why a table cannot be edited (its file could not be read); empty when it can.
    QString ReadOnlyNote(int table);

    // ---- saving and closing
    // Whether anything was changed since the editing began, or a typed row is
    // not yet posted.
    bool HasChanges();
    // Posts pending edits, then writes each of the four tables that still has
    // unsaved changes (a write that failed before) to its file, in the order
    // units, remarks, places, words. A failure is told and the other tables
    // are still saved; false when something could not be posted or saved.
    bool Save();
    // Drops the pending edits and takes back every change made since the
    // editing began; changes of other windows stay.
    void Cancel();
    // Asks about unsaved changes: Yes saves, No cancels. False when the
    // editing goes on (the user cancelled, or what was to be saved could not be).
    bool CloseQuery();

    // ---- words
    // The kind new and posted words get, and the words shown: 0 is all kinds.
    int WordKind() const { return FWordKind; }
    // A word still being typed is posted first with the kind it was typed
    // under; when it cannot be, this throws and nothing changes.
    void SetWordKind(int kind);

    // ---- the categories of a remark
    // The entries of the category list: AllCategories, then the item categories.
    const QStringList& CategoryEntries() const { return FCategoryEntries; }
    // Whether there is a remark to tick categories for (one being inserted
    // into an empty table counts).
    bool HasMemo() const;
    // The entries ticked for the current remark: AllCategories alone for an
    // empty value; none without a remark.
    QList<bool> MemoCategoryChecks();
    // The user changed entry of checks: the others follow (AllCategories and
    // a category exclude each other) and the remark's value is returned,
    // the categories ticked in list order.
    QString CategoriesAfterTick(QList<bool>& checks, int entry) const;
    // Stores the value into the current remark, editing it; a failure is told.
    void SetMemoCategories(const QString& categories);

    // How a failure is told; by default an error message through the prompter.
    std::function<void(const QString& message)> TellError;

Q_SIGNALS:
    // The current remark is another one, or its edit was dropped.
    void MemoChanged();
    // A table's pending row cannot be posted: its page is to be shown before
    // the reason is told.
    void TableToMend(int table);

private:
    bool PostPendingEdits();
    void PlaceBeforePost(TqxDataSet* dataSet);
    void WordsBeforePost(TqxDataSet* dataSet);

    TDataModule_Data& FData;
    QStringList FCategoryEntries;
    int FWordKind = 0;
    // Units, remarks and places posted here are checked for a code in use;
    // they go before the clones they watch.
    std::vector<std::unique_ptr<TkvQueryCodeWatch>> FCodeWatches;
    TqxChangeRecorder FOwnChanges;
};
