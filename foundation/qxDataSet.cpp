/*
 * Provides a cursor over rows held in a row store that several cursors can share. Each cursor has
 * its own sorted and filtered view of the rows, a current position and an edit buffer. Every
 * change goes through the store, which calls back each attached cursor (StoreRowInserted,
 * StoreReset and the others). Each cursor then maps the change onto its view, keeps its position
 * on the same row and tells its observers. Post writes the edit buffer through the store and tells
 * an attached change recorder first. Fields read whatever ActiveRow returns, and ActiveRowScope
 * redirects that so views and filters can read other rows without moving the cursor.
 */
#include "qxDataSet.h"

#include "GbkText.h"
#include "qxChangeRecorder.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxLocateIndex.h"
#include "qxPacket.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

// Below this many rows reading them all is as quick as keeping an index.
constexpr size_t kIndexedLocateRows = 1000;

} // namespace

// While it lives, the fields read the given row (or the edit buffer).
class TqxDataSet::ActiveRowScope {
public:
    // Saves the previous override and restores it on destruction, so scopes nest: a filter handler
    // run during a lookup sees its own row, and then the outer row comes back. When buffer is set,
    // the record id is ignored and -1 is stored.
    ActiveRowScope(TqxDataSet& ds, TqxRecId rec, bool buffer)
        : FDs(ds), FOldRec(ds.FActiveOverride), FOldBuffer(ds.FOverrideBuffer)
    {
        ds.FActiveOverride = buffer ? -1 : rec;
        ds.FOverrideBuffer = buffer;
    }
    ~ActiveRowScope()
    {
        FDs.FActiveOverride = FOldRec;
        FDs.FOverrideBuffer = FOldBuffer;
    }
    ActiveRowScope(const ActiveRowScope&) = delete;
    ActiveRowScope& operator=(const ActiveRowScope&) = delete;

private:
    TqxDataSet& FDs;
    TqxRecId FOldRec;
    bool FOldBuffer;
};

TqxDataSet::TqxDataSet() = default;

TqxDataSet::~TqxDataSet()
{
    // Observers are told from a copy, since one may remove itself or the cursor while it handles
    // DataSetDestroyed.
    const std::vector<TqxDataSetObserver*> observers = FObservers;
    for (TqxDataSetObserver* o : observers)
        o->DataSetDestroyed();
    // The recorder and the store both keep raw pointers to this cursor, so each is told to drop it
    // before it goes.
    if (FRecorder)
        FRecorder->Detach(this);
    if (FStore)
        FStore->Detach(this);
}

template<typename F> void TqxDataSet::Tell(F call)
{
    // While controls are disabled, the notice itself is dropped and only a flag is set;
    // EnableControls later sends a single DataSetChanged in its place.
    if (FDisableCount > 0) {
        FPendingChange = true;
        return;
    }
    // Walks a copy but checks each observer against the live list, so one that an earlier call
    // removed is not called.
    const std::vector<TqxDataSetObserver*> observers = FObservers;
    for (TqxDataSetObserver* o : observers)
        if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end())
            call(o);
}

void TqxDataSet::AddObserver(TqxDataSetObserver* observer)
{
    // Adding an observer that is already there keeps one entry, so it hears each notice once.
    if (std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end())
        FObservers.push_back(observer);
}

void TqxDataSet::RemoveObserver(TqxDataSetObserver* observer)
{
    std::erase(FObservers, observer);
}

void TqxDataSet::DisableControls()
{
    ++FDisableCount;
}

void TqxDataSet::EnableControls()
{
    // An EnableControls at count zero does nothing. Only the call that brings the count to zero
    // with a change pending sends a notice. For example: disable, disable, post, enable (count 1,
    // silent), enable (count 0, one DataSetChanged).
    if (FDisableCount == 0 || --FDisableCount > 0 || !FPendingChange)
        return;
    FPendingChange = false;
    Tell([](TqxDataSetObserver* o) { o->DataSetChanged(); });
}

// ---------------------------------------------------------------- structure

void TqxDataSet::CheckActive() const
{
    if (!Active())
        throw EKavelinErr(u"表没有打开，不能进行这个操作！"_s);
}

void TqxDataSet::CheckWritable() const
{
    if (ReadOnly())
        throw EKavelinErr(u"这个表是只读的，不能修改！"_s);
}

void TqxDataSet::SetReadOnly(bool value)
{
    CheckActive();
    FStore->SetReadOnly(value);
}

void TqxDataSet::SetOnCommitted(std::function<void()> handler)
{
    CheckActive();
    FStore->OnCommitted = std::move(handler);
}

void TqxDataSet::Committed()
{
    if (FStore)
        FStore->Committed();
}

// Holds the store's commit notices for as long as this object lives; a cursor with no store holds
// nothing.
TqxCommitHold::TqxCommitHold(TqxDataSet& dataSet) : FStore(dataSet.FStore)
{
    if (FStore)
        FStore->HoldCommits();
}

TqxCommitHold::~TqxCommitHold()
{
    if (FStore)
        FStore->ReleaseCommits();
}

void TqxDataSet::SetFieldDefs(TqxFieldDefs defs)
{
    FFieldDefs = std::move(defs);
}

void TqxDataSet::AddFieldDef(const QString& name, TqxFieldKind kind, int size, bool required)
{
    FFieldDefs.push_back({name, kind, size, required});
}

void TqxDataSet::AttachStore(std::shared_ptr<TqxRowStore> store)
{
    // The view is bound to the new store's rows before StoreReset, so the reset builds the sorted
    // and filtered rows from them. StoreReset(false) then puts the cursor on the first row.
    FStore = std::move(store);
    FStore->Attach(this);
    FView.Bind(&FStore->Data());
    FState = TqxDataSetState::Browse;
    StoreReset(false);
}

void TqxDataSet::DetachStore()
{
    if (FStore)
        FStore->Detach(this);
}

void TqxDataSet::CreateDataSet()
{
    TqxPacket::CheckDefs(FFieldDefs);
    const TqxFieldDefs defs = FFieldDefs;
    if (!FStore) {
        AttachStore(std::make_shared<TqxRowStore>(defs));
        return;
    }
    // The rows are shared: clones of this table see the new one too.
    const bool wasActive = Active();
    FStore->Recreate(defs);
    if (!wasActive)
        AttachStore(FStore);
}

void TqxDataSet::Open()
{
    if (Active())
        return;
    // With no store yet, Open builds an empty one from the field definitions set on this cursor.
    if (!FStore) {
        CreateDataSet();
        return;
    }
    AttachStore(FStore);
}

void TqxDataSet::Close()
{
    if (!Active())
        return;
    // Unposted edits are dropped, not posted. The store pointer is kept, so a later Open attaches
    // to the same rows again.
    DropEdit();
    DetachStore();
    FState = TqxDataSetState::Inactive;
    FPos = -1;
    FBof = FEof = true;
    Tell([](TqxDataSetObserver* o) { o->DataSetChanged(); });
}

void TqxDataSet::CloneCursor(TqxDataSet& source, bool keepSettings)
{
    source.CheckActive();
    if (&source == this)
        return;
    // The source's current row, found again in this cursor's view when settings are kept; without
    // them this cursor starts on its first row.
    const TqxBookmark current = source.GetBookmark();
    DropEdit();
    DetachStore();
    FState = TqxDataSetState::Inactive;
    if (keepSettings) {
        FIndexFieldNames = source.FIndexFieldNames;
        FFilterText = source.FFilterText;
        FFiltered = source.FFiltered;
        FFilterOptions = source.FFilterOptions;
    } else {
        FIndexFieldNames.clear();
        FFilterText.clear();
        FFiltered = false;
        FFilterOptions = {};
    }
    FFilterExpr.reset();
    // When the keys match, StoreReset can take the source's sorted order instead of sorting again.
    // The pointer is cleared at once so that later resets sort for themselves.
    FAdoptOrderFrom = keepSettings ? &source.FView : nullptr;
    AttachStore(source.FStore);
    FAdoptOrderFrom = nullptr;
    if (keepSettings) {
        const int pos = RowOf(current);
        if (pos >= 0) {
            FPos = pos;
            FBof = FEof = false;
            Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
        }
    }
}

TqxField* TqxDataSet::FindField(const QString& name) const
{
    // An exact match wins over a case-insensitive one: with fields "Name" and "NAME", asking for
    // "NAME" gets the second.
    for (const auto& f : FFields)
        if (f->FieldName() == name)
            return f.get();
    for (const auto& f : FFields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TqxField* TqxDataSet::FieldByName(const QString& name) const
{
    TqxField* f = FindField(name);
    if (!f)
        throw EKavelinErr(u"字段“"_s + name + u"”不存在！"_s);
    return f;
}

std::vector<int> TqxDataSet::ParseFieldList(const QString& names, const QString& what) const
{
    std::vector<int> fields;
    // Names are separated by ';', with blanks around them and empty parts skipped: "Code; Name;"
    // gives the indexes of Code and Name. The text in `what` names the list in the error.
    for (const QString& part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const TqxField* f = FindField(name);
        if (!f)
            throw EKavelinErr(what + u"字段“"_s + name + u"”不存在！"_s);
        fields.push_back(f->Index());
    }
    return fields;
}

void TqxDataSet::SyncFields()
{
    const TqxFieldDefs& defs = FStore->Defs();
    std::vector<std::unique_ptr<TqxField>> fields;
    fields.reserve(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        // A field object is kept when a definition has its name (ignoring case) and is given its
        // new index and definition, so pointers held to it stay valid. Fields no longer defined
        // are destroyed with the old vector.
        auto it = std::find_if(FFields.begin(), FFields.end(), [&](const std::unique_ptr<TqxField>& f) {
            return f && f->FieldName().compare(defs[i].Name, Qt::CaseInsensitive) == 0;
        });
        if (it != FFields.end()) {
            (*it)->Rebind(int(i), defs[i]);
            fields.push_back(std::move(*it));
        } else {
            fields.push_back(std::make_unique<TqxField>(this, int(i), defs[i]));
        }
    }
    FFields = std::move(fields);
    FFieldDefs = defs;
    // FNullRow is what fields read when there is no current row; both rows are sized to the new
    // field count.
    FNullRow.Reset(int(defs.size()));
    FBuffer.Reset(int(defs.size()));
}

// ---------------------------------------------------------------- store events

void TqxDataSet::StoreResetting()
{
    // Called before the store replaces its rows. The current record id is kept for StoreReset,
    // which uses it only when the store reports the same rows.
    FResetKeep = Active() ? CurrentRec() : -1;
}

void TqxDataSet::StoreReset(bool sameRows)
{
    const TqxRecId keep = sameRows ? FResetKeep : -1;
    FResetKeep = -1;
    DropEdit();
    // Field objects are rebuilt only when the count or the definitions differ from the store's.
    if (FFields.size() != FStore->Defs().size() || FFieldDefs != FStore->Defs())
        SyncFields();
    // A table reloaded with other fields may no longer have those of the index or filter.
    std::vector<int> key;
    try {
        // An index naming a field that is gone is dropped and the key stays empty, instead of
        // failing the reload.
        key = ParseFieldList(FIndexFieldNames, QString());
    } catch (const EKavelinErr&) {
        FIndexFieldNames.clear();
    }
    FFilterExpr.reset();
    if (FFiltered && !FFilterText.trimmed().isEmpty()) {
        try {
            // A filter text that no longer fits the fields turns filtering off rather than failing
            // the reload.
            FFilterExpr = std::make_unique<TqxFilterExpr>(FFilterText, FFieldDefs, FFilterOptions);
        } catch (const EKavelinErr&) {
            FFiltered = false;
        }
    }
    // The filter is applied afresh below: the one of the rows before must
    // not run over every row again while the index is rebuilt.
    FView.SetAccept({});
    // Only a clone whose key equals this cursor's key takes the source's order; otherwise the view
    // sorts by the key itself.
    if (FAdoptOrderFrom && FAdoptOrderFrom->Key() == key)
        FView.AdoptKey(*FAdoptOrderFrom);
    else
        FView.SetKey(std::move(key));
    try {
        ApplyFilter();
    } catch (...) {
        // Another cursor's reload is no place to report this one's failing
        // filter handler; the filter is off and shows every row.
    }
    ResetView(keep);
}

void TqxDataSet::ResetView(TqxRecId keep)
{
    // Stays on the kept row if the view still shows it. Otherwise it goes to the first row with
    // Bof set, or to no row with both flags set when the view is empty.
    const int pos = keep >= 0 ? FView.Find(keep) : -1;
    if (pos >= 0) {
        FPos = pos;
        FBof = FEof = false;
    } else {
        FPos = FView.Count() > 0 ? 0 : -1;
        FBof = true;
        FEof = FPos < 0;
    }
    Tell([](TqxDataSetObserver* o) { o->DataSetChanged(); });
}

void TqxDataSet::StoreRowInserted(TqxRecId rec, int orderPos)
{
    ApplyChange(FView.Inserted(rec, orderPos));
}

void TqxDataSet::StoreRowUpdating(TqxRecId rec, int)
{
    FView.Updating(rec);
}

void TqxDataSet::StoreRowUpdated(TqxRecId rec, int orderPos)
{
    ApplyChange(FView.Updated(rec, orderPos));
}

void TqxDataSet::StoreRowDeleted(TqxRecId rec, int orderPos)
{
    ApplyChange(FView.Deleted(rec, orderPos));
}

// Keeps FPos on the same row while other rows come, go or move around it, then tells the observers
// the view position that changed.
void TqxDataSet::ApplyChange(const TqxDataSetView::Change& change)
{
    using C = TqxDataSetView::Change;
    const int count = FView.Count();
    switch (change.Kind) {
    case C::None:
        return;
    case C::Inserted:
        // An insert into an empty view makes the new row current.
        if (FPos < 0) {
            FPos = 0;
            FBof = FEof = false;
        } else if (change.To <= FPos) {
            ++FPos;
        }
        Tell([&](TqxDataSetObserver* o) { o->DataSetRowInserted(change.To); });
        return;
    case C::Removed:
        // A removal above the current row shifts it up. Removing the current row keeps the
        // position, so the next row becomes current, or the one before when it was the last: with
        // 3 rows left and FPos 3, FPos becomes 2. An empty view leaves FPos at -1 with both flags
        // set.
        if (change.From < FPos)
            --FPos;
        else if (FPos >= count)
            FPos = count - 1;
        if (count == 0)
            FBof = FEof = true;
        Tell([&](TqxDataSetObserver* o) { o->DataSetRowRemoved(change.From); });
        return;
    case C::Moved:
        // The moved row carries the cursor with it when it is current. Any other current row
        // shifts as if the moved row were taken out and put back: FPos 2 with a move from 0 to 4
        // gives p = 1, and 4 <= 1 is false, so FPos is 1.
        if (change.From == FPos) {
            FPos = change.To;
        } else {
            int p = FPos;
            if (change.From < p)
                --p;
            if (change.To <= p)
                ++p;
            FPos = p;
        }
        Tell([&](TqxDataSetObserver* o) { o->DataSetRowMoved(change.From, change.To); });
        return;
    case C::Changed:
        Tell([&](TqxDataSetObserver* o) { o->DataSetRowChanged(change.From); });
        return;
    }
}

// ---------------------------------------------------------------- navigation

void TqxDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    // Bof is set even when the view has rows, matching Last, which sets Eof on the last row.
    FPos = FView.Count() > 0 ? 0 : -1;
    FBof = true;
    FEof = FPos < 0;
    Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    DoAfterScroll();
}

void TqxDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    FPos = FView.Count() - 1;
    FEof = true;
    FBof = FPos < 0;
    Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    DoAfterScroll();
}

void TqxDataSet::Next()
{
    MoveBy(1);
}

void TqxDataSet::Prior()
{
    MoveBy(-1);
}

// Clamps to the view's ends and sets Bof or Eof when the move goes past them. With 5 rows and FPos
// 3, MoveBy(4) wants 7, lands on 4 with Eof set and returns 1. The sum is taken in qint64 so a
// huge distance cannot overflow int.
int TqxDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    DoBeforeScroll();
    const int count = FView.Count();
    if (count == 0) {
        FBof = FEof = true;
        return 0;
    }
    const qint64 wanted = qint64(FPos) + distance;
    int target;
    if (distance > 0) {
        FBof = false;
        FEof = wanted >= count;
        target = int(std::min<qint64>(wanted, count - 1));
    } else {
        FEof = false;
        FBof = wanted < 0;
        target = int(std::max<qint64>(wanted, 0));
    }
    const int moved = target - FPos;
    FPos = target;
    // A move that stays put, as at an end, sends no scroll notice and runs no after-scroll
    // handler.
    if (moved != 0) {
        Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
        DoAfterScroll();
    }
    return moved;
}

void TqxDataSet::SetRecNo(int value)
{
    CheckActive();
    CheckBrowseMode();
    // RecNo counts from 1; a value out of range or equal to the current one leaves the cursor
    // where it is.
    if (value >= 1 && value <= RecordCount() && value != RecNo())
        MoveBy(value - RecNo());
}

// ---------------------------------------------------------------- editing

TqxRowView TqxDataSet::ActiveRow() const
{
    // An ActiveRowScope wins over the cursor's own state, and an edit or insert buffer wins over
    // the stored row. With no current row in browse mode, fields read the all-null row.
    if (FOverrideBuffer)
        return FBuffer.View();
    if (FActiveOverride >= 0)
        return FStore->Data().Row(FActiveOverride);
    if (FState == TqxDataSetState::Edit || FState == TqxDataSetState::Insert)
        return FBuffer.View();
    if (FPos >= 0 && FState == TqxDataSetState::Browse)
        return FStore->Data().Row(FView.At(FPos));
    return FNullRow.View();
}

void TqxDataSet::BeginFieldWrite(const TqxField* field)
{
    if (FState != TqxDataSetState::Edit && FState != TqxDataSetState::Insert)
        throw EKavelinErr(u"表不在编辑状态，不能修改字段“"_s + field->FieldName() + u"”！"_s);
}

void TqxDataSet::EndFieldWrite(TqxField* field)
{
    // Marks the buffer as modified, then runs the field's OnChange before the observers hear, so a
    // handler that sets other fields is seen in the same round.
    FModified = true;
    if (field->OnChange)
        field->OnChange(field);
    const int index = field->Index();
    Tell([&](TqxDataSetObserver* o) { o->DataSetFieldChanged(index); });
}

void TqxDataSet::SetState(TqxDataSetState state)
{
    if (FState == state)
        return;
    FState = state;
    Tell([](TqxDataSetObserver* o) { o->DataSetStateChanged(); });
}

// Drops the buffer without writing to the store, and does nothing outside edit or insert.
void TqxDataSet::DropEdit()
{
    if (FState != TqxDataSetState::Edit && FState != TqxDataSetState::Insert)
        return;
    FBuffer.Reset(FieldCount());
    FModified = false;
    FEditRow = {};
    FInsertBefore = {};
    SetState(TqxDataSetState::Browse);
}

void TqxDataSet::CheckBrowseMode()
{
    if (FState != TqxDataSetState::Edit && FState != TqxDataSetState::Insert)
        return;
    // Leaving edit or insert on the way to a move or search posts the buffer if a field was
    // written, and cancels it otherwise.
    if (FModified)
        Post();
    else
        Cancel();
}

void TqxDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckWritable();
    CheckBrowseMode();
    DoBeforeInsert();
    DoBeforeScroll();
    FBuffer.Reset(FieldCount());
    // With no current row, an insert becomes an append. Otherwise the current row's bookmark is
    // kept, so Post puts the new row before it even if rows have moved in the meantime.
    FInsertAppend = append || FPos < 0;
    FInsertBefore = FInsertAppend ? TqxBookmark() : GetBookmark();
    FBof = false;
    FEof = append;
    SetState(TqxDataSetState::Insert);
    try {
        // A failing OnNewRecord leaves the cursor in browse mode with nothing inserted, and the
        // error goes on to the caller.
        DoOnNewRecord();
    } catch (...) {
        DropEdit();
        throw;
    }
    // Values a new record starts with do not make it worth keeping.
    FModified = false;
    DoAfterInsert();
    DoAfterScroll();
}

void TqxDataSet::Append()
{
    BeginInsertAppend(true);
}

void TqxDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TqxDataSet::Edit()
{
    CheckActive();
    if (FState == TqxDataSetState::Edit || FState == TqxDataSetState::Insert)
        return;
    CheckWritable();
    // Editing an empty table starts an insert instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    DoBeforeEdit();
    const TqxRecId rec = CurrentRec();
    // The row's bookmark, not its view position, is kept, so Post finds the row even after other
    // cursors have changed the view.
    FBuffer.Assign(FStore->Data().Row(rec), FFieldDefs);
    FEditRow = FStore->Data().BookmarkOf(rec);
    FModified = false;
    SetState(TqxDataSetState::Edit);
    DoAfterEdit();
}

void TqxDataSet::CheckRequired() const
{
    const TqxRowView row = FBuffer.View();
    for (const auto& f : FFields) {
        const int i = f->Index();
        // Empty text counts as having no value, since null and empty text are stored alike.
        const bool empty = f->Kind() == TqxFieldKind::String ? row.Bytes(i).isEmpty() : row.IsNull(i);
        if (f->Required() && empty)
            throw EKavelinErr(u"字段“"_s + f->FieldName() + u"”必须有值，不能为空！"_s);
    }
}

void TqxDataSet::Post()
{
    CheckActive();
    if (FState != TqxDataSetState::Edit && FState != TqxDataSetState::Insert)
        return;
    CheckWritable();
    DoBeforePost();
    if (FState != TqxDataSetState::Edit && FState != TqxDataSetState::Insert)
        return; // the handler cancelled
    CheckRequired();
    if (FState == TqxDataSetState::Insert) {
        // If the row to go before has been deleted meanwhile, Resolve gives -1 and the new row
        // goes where an append would.
        const TqxRecId before = FInsertAppend ? -1 : FStore->Data().Resolve(FInsertBefore);
        // Copied before DropEdit, which resets the buffer that these values live in.
        const TqxRecord values = FBuffer;
        DropEdit();
        const TqxRecId rec = FStore->Insert(values.View(), before);
        if (FRecorder)
            FRecorder->Inserted(FStore, rec);
        // A row the filter rejects has no view position, so the cursor stays where it was.
        const int pos = FView.Find(rec);
        if (pos >= 0) {
            FPos = pos;
            FBof = FEof = false;
        }
        Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    } else {
        const TqxRecId rec = FStore->Data().Resolve(FEditRow);
        if (rec < 0)
            throw EKavelinErr(u"要保存的记录已经被删除！"_s);
        const TqxRecord values = FBuffer;
        DropEdit();
        // Told before the store is updated, so the recorder reads the row's old values from the
        // store and keeps only the fields that differ.
        if (FRecorder)
            FRecorder->Updating(FStore, rec, values.View());
        FStore->Update(rec, values.View());
    }
    Committed();
    DoAfterPost();
}

void TqxDataSet::Cancel()
{
    CheckActive();
    if (FState != TqxDataSetState::Edit && FState != TqxDataSetState::Insert)
        return;
    DoBeforeCancel();
    const bool wasInsert = FState == TqxDataSetState::Insert;
    DropEdit();
    if (wasInsert) {
        // The position never moved for the insert, so only the flags change, back to what an empty
        // or non-empty view implies.
        FBof = FEof = FPos < 0;
        Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    }
    DoAfterCancel();
    if (wasInsert)
        DoAfterScroll();
}

void TqxDataSet::Delete()
{
    CheckActive();
    // Deleting during an insert cancels it, since the new row is not in the store yet.
    if (FState == TqxDataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EKavelinErr(u"表中没有记录，不能删除！"_s);
    CheckWritable();
    DoBeforeDelete();
    DoBeforeScroll();
    const TqxRecId rec = CurrentRec();
    DropEdit();
    // Told before the row goes, so the recorder can read its values and the row that follows it in
    // the stored order.
    if (FRecorder)
        FRecorder->Deleting(FStore, rec);
    FStore->Delete(rec);
    // The store's removal notice has already moved FPos through ApplyChange; only the flags are
    // set here.
    FBof = FEof = FPos < 0;
    Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    Committed();
    DoAfterDelete();
    DoAfterScroll();
}

void TqxDataSet::SetRecordValues(const QVariantList& values)
{
    // Values beyond the field count are ignored; fields past the end of the list keep what
    // OnNewRecord or the edited row gave them.
    const qsizetype n = std::min<qsizetype>(values.size(), FieldCount());
    for (qsizetype i = 0; i < n; ++i)
        Fields(int(i))->SetAsVariant(values[i]);
}

void TqxDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    SetRecordValues(values);
    Post();
}

void TqxDataSet::InsertRecord(const QVariantList& values)
{
    Insert();
    SetRecordValues(values);
    Post();
}

void TqxDataSet::EmptyDataSet()
{
    CheckActive();
    CheckWritable();
    DropEdit();
    if (FStore->RowCount() == 0)
        return;
    if (FRecorder) {
        // Recorded last row first, so that taking them back restores the first row first.
        const std::vector<TqxRecId> rows = FStore->Data().Order();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            FRecorder->Deleting(FStore, *it);
    }
    FStore->Empty();
    Committed();
}

void TqxDataSet::MergeChangeLog()
{
    if (FStore)
        FStore->MergeChangeLog();
}

void TqxDataSet::CancelUpdates()
{
    CheckActive();
    // The cursor's own edit is cancelled first, so no buffer outlives the change log the store
    // then drops.
    Cancel();
    FStore->CancelUpdates();
}

// ---------------------------------------------------------------- order, search, filter

void TqxDataSet::SetIndexFieldNames(const QString& names)
{
    // On an inactive cursor the names are only stored; StoreReset parses them when the table
    // opens, dropping them if a field is missing.
    if (!Active()) {
        FIndexFieldNames = names;
        return;
    }
    CheckBrowseMode();
    // Parsed before anything changes, so a bad name throws with the old order still in place.
    std::vector<int> key = ParseFieldList(names, u"索引"_s);
    const TqxRecId keep = CurrentRec();
    FIndexFieldNames = names;
    FView.SetKey(std::move(key));
    // A new key only reorders the view, so the current row is found again at its new position.
    FPos = keep >= 0 ? FView.Find(keep) : (FView.Count() > 0 ? 0 : -1);
    Tell([](TqxDataSetObserver* o) { o->DataSetOrderChanged(); });
}

bool TqxDataSet::Accepts(TqxRecId rec)
{
    // The expression is checked first, then OnFilterRow, then OnFilterRecord, which reads fields
    // through an ActiveRowScope on the row; a row is kept only if all of them accept it.
    // OnFilterRecord may leave accept true.
    const TqxRowView row = FStore->Data().Row(rec);
    if (FFilterExpr && !FFilterExpr->Matches(row))
        return false;
    if (!OnFilterRow && !OnFilterRecord)
        return true;
    bool accept = true;
    // A failing handler must not leave the rows half sorted in: the row is
    // left out, and re-applying the filter reports the failure.
    try {
        if (OnFilterRow && !OnFilterRow(*this, row))
            return false;
        if (OnFilterRecord) {
            ActiveRowScope scope(*this, rec, false);
            OnFilterRecord(this, accept);
        }
    } catch (...) {
        // Only the first failure is kept; ApplyFilter rethrows it once the whole view is built.
        if (!FFilterFailure)
            FFilterFailure = std::current_exception();
        return false;
    }
    return accept;
}

void TqxDataSet::ApplyFilter()
{
    FFilterFailure = nullptr;
    if (FFiltered && (FFilterExpr || OnFilterRow || OnFilterRecord))
        FView.SetAccept([this](TqxRecId rec) { return Accepts(rec); }, FilterSpan());
    else
        FView.SetAccept({});
    // On a failure, filtering is switched off and the view shows every row before the error
    // reaches the caller, so the cursor is never left on a half-filtered view.
    if (FFilterFailure) {
        const std::exception_ptr failure = FFilterFailure;
        FFilterFailure = nullptr;
        FFiltered = false;
        FFilterExpr.reset();
        FView.SetAccept({});
        ResetView(-1);
        std::rethrow_exception(failure);
    }
}

TqxDataSetView::TSpan TqxDataSet::FilterSpan()
{
    // With an expression, the view may narrow a sorted key to the range the expression can match;
    // Exact lets it skip testing those rows one by one.
    if (!FFilterExpr)
        return {};
    return [this](const std::vector<TqxRecId>& sorted, int keyField) {
        // The expression may be gone by the time the view rebuilds (a reload that dropped the filter).
        if (!FFilterExpr)
            return TqxDataSetView::Span{0, qsizetype(sorted.size()), false};
        const TqxFilterExpr::Span s = FFilterExpr->SpanIn(sorted, FStore->Data(), keyField);
        // A filter handler still has its say on every row the expression takes.
        return TqxDataSetView::Span{s.First, s.Last, s.Exact && !OnFilterRow && !OnFilterRecord};
    };
}

void TqxDataSet::SetFilter(const QString& text)
{
    // While inactive or unfiltered, the text is only stored and is parsed when filtering takes
    // effect.
    if (!Active() || !FFiltered) {
        FFilterText = text;
        return;
    }
    CheckBrowseMode();
    std::unique_ptr<TqxFilterExpr> expr;
    // The expression is built before any state changes, so a bad text throws with the old filter
    // still applied.
    if (!text.trimmed().isEmpty())
        expr = std::make_unique<TqxFilterExpr>(text, FFieldDefs, FFilterOptions);
    FFilterText = text;
    FFilterExpr = std::move(expr);
    ApplyFilter();
    ResetView(-1);
    DoAfterScroll();
}

void TqxDataSet::SetFiltered(bool value)
{
    if (value == FFiltered)
        return;
    if (!Active()) {
        FFiltered = value;
        return;
    }
    CheckBrowseMode();
    std::unique_ptr<TqxFilterExpr> expr;
    // The stored text is parsed only when filtering is switched on; switching it off clears the
    // expression.
    if (value && !FFilterText.trimmed().isEmpty())
        expr = std::make_unique<TqxFilterExpr>(FFilterText, FFieldDefs, FFilterOptions);
    FFiltered = value;
    FFilterExpr = std::move(expr);
    ApplyFilter();
    ResetView(-1);
    DoAfterScroll();
}

void TqxDataSet::SetFilterOptions(TqxFilterOptions value)
{
    if (value == FFilterOptions)
        return;
    // Options alone need no rebuild when no expression is in force; they are stored for the next
    // parse.
    if (!Active() || !FFiltered || FFilterText.trimmed().isEmpty()) {
        FFilterOptions = value;
        return;
    }
    CheckBrowseMode();
    auto expr = std::make_unique<TqxFilterExpr>(FFilterText, FFieldDefs, value);
    FFilterOptions = value;
    FFilterExpr = std::move(expr);
    ApplyFilter();
    ResetView(-1);
    DoAfterScroll();
}

// Returns the view position of the first row matching every key, or -1.
int TqxDataSet::FindRow(const QString& keyFields, const QVariant& keyValues, TqxLocateOptions options)
{
    const std::vector<int> fields = ParseFieldList(keyFields, u"查找"_s);
    if (fields.empty())
        throw EKavelinErr(u"没有指定查找的字段！"_s);
    QVariantList values;
    // A list gives one value per field; any other value is the single value for a single field.
    if (keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else
        values.append(keyValues);
    if (values.size() != qsizetype(fields.size()))
        throw EKavelinErr(u"查找的字段数与值的个数不一致！"_s);

    const bool folded = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    struct Key {
        int f;
        TqxFieldKind kind;
        bool isNull;
        bool asText; // compared as the field's text
        QByteArray bytes;
        QString text;
        double number;
    };
    std::vector<Key> keys;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QVariant& v = values[qsizetype(i)];
        Key k{fields[i], FFieldDefs[size_t(fields[i])].Kind, !v.isValid() || v.isNull(), false, {}, {}, 0};
        if (k.kind == TqxFieldKind::String) {
            // A character GBK has no code for is in no row; its "?" would find the rows holding a "?".
            if (!k.isNull && !Gbk::CanEncode(v.toString()))
                return -1;
            k.bytes = k.isNull ? QByteArray() : Gbk::Encode(v.toString());
            k.isNull = false; // null text is the empty text
        } else if (!k.isNull) {
            bool ok = false;
            // A boolean has no prefix: "partial" compares it as a boolean, so
            // the letter case of its text cannot make it miss.
            if ((partial && k.kind != TqxFieldKind::Boolean) || k.kind == TqxFieldKind::Date ||
                k.kind == TqxFieldKind::Time || k.kind == TqxFieldKind::DateTime) {
                k.asText = true;
                k.text = v.toString();
                ok = true;
            } else if (k.kind == TqxFieldKind::Boolean) {
                std::optional<bool> b = v.typeId() == QMetaType::Bool ? std::optional<bool>(v.toBool())
                                                                      : TqxField::ParseBool(v.toString());
                ok = b.has_value();
                k.number = b.value_or(false) ? 1 : 0;
            } else {
                // Text is trimmed before it is read as a number: " 12 " matches 12, and "abc"
                // makes the whole search find nothing.
                k.number = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            }
            if (!ok)
                return -1; // a value the field cannot hold matches no row
        }
        keys.push_back(std::move(k));
    }

    const TqxRowData& data = FStore->Data();
    const auto matches = [&](TqxRecId rec) {
        const TqxRowView row = data.Row(rec);
        for (const Key& k : keys) {
            bool match;
            if (k.kind == TqxFieldKind::String) {
                match = partial ? qxCompare::StartsWith(row.Bytes(k.f), k.bytes, folded)
                                : qxCompare::Equal(row.Bytes(k.f), k.bytes, folded);
            } else if (k.isNull || row.IsNull(k.f)) {
                // A null key matches only a null field, and a null field matches only a null key.
                match = k.isNull && row.IsNull(k.f);
            } else if (k.asText) {
                // The field's text is read as if this row were current, without moving the cursor.
                ActiveRowScope scope(*this, rec, false);
                const QString text = Fields(k.f)->AsString();
                const Qt::CaseSensitivity cs = folded ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? text.startsWith(k.text, cs) : text.compare(k.text, cs) == 0;
            } else {
                double v;
                switch (k.kind) {
                case TqxFieldKind::Float:
                case TqxFieldKind::Money:
                    v = row.Float(k.f);
                    break;
                case TqxFieldKind::Boolean:
                    v = row.Bool(k.f) ? 1 : 0;
                    break;
                default:
                    v = row.Int(k.f);
                    break;
                }
                match = v == k.number;
            }
            if (!match)
                return false;
        }
        return true;
    };

    const std::vector<TqxRecId>& rows = FView.Rows();
    const auto text = std::find_if(keys.begin(), keys.end(), [](const Key& k) { return k.kind == TqxFieldKind::String; });
    // With no text key, or fewer than kIndexedLocateRows stored rows, the rows are read in view
    // order.
    if (text == keys.end() || data.Order().size() < kIndexedLocateRows) {
        for (size_t pos = 0; pos < rows.size(); ++pos)
            if (matches(rows[pos]))
                return int(pos);
        return -1;
    }

    // The rows the index offers for the text are few, or the rows in order
    // soon hold a match: the two are read by turns, and whichever ends first
    // gives the answer, so a search costs about the lesser of the two.
    const std::span<const TqxRecId> candidates =
        TqxLocateIndex::Of(FStore)->Candidates(text->f, text->bytes, partial);
    // Each turn reads 64 rows in order and then 16 rows the index offers.
    constexpr size_t kScanTurn = 64;
    constexpr size_t kCandidateTurn = 16;
    int best = -1;
    size_t scanned = 0;
    size_t offered = 0;
    for (;;) {
        // Rows at or after the best candidate found so far cannot give an earlier match, so the
        // scan stops there: with best at 100, scanned rows end at 100.
        const size_t scanEnd = std::min(best >= 0 ? size_t(best) : rows.size(), scanned + kScanTurn);
        for (; scanned < scanEnd; ++scanned)
            if (matches(rows[scanned]))
                return int(scanned);
        if (scanned >= (best >= 0 ? size_t(best) : rows.size()))
            return best; // every earlier row read: none matched
        const size_t offerEnd = std::min(candidates.size(), offered + kCandidateTurn);
        for (; offered < offerEnd; ++offered) {
            const TqxRecId rec = candidates[offered];
            if (!matches(rec))
                continue;
            // A candidate the view does not show, one the filter rejects, has no position and is
            // passed over.
            const int pos = FView.Find(rec);
            if (pos >= 0 && (best < 0 || pos < best))
                best = pos;
        }
        // Once every candidate has been read, best is the earliest view position among those that
        // matched, or -1.
        if (offered >= candidates.size())
            return best;
    }
}

bool TqxDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TqxLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int pos = FindRow(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    DoBeforeScroll();
    FPos = pos;
    FBof = FEof = false;
    Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    DoAfterScroll();
    return true;
}

QVariant TqxDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    CheckActive();
    const std::vector<int> result = ParseFieldList(resultFields, u"结果"_s);
    const int pos = FindRow(keyFields, keyValues, {});
    if (pos < 0 || result.empty())
        return QVariant();
    // Values are read through a bookmark, so Lookup never moves the cursor or runs scroll
    // handlers.
    const TqxBookmark row = BookmarkAt(pos);
    if (result.size() == 1)
        return ValueAt(row, result.front());
    QVariantList values;
    for (const int f : result)
        values.append(ValueAt(row, f));
    return values;
}

// ---------------------------------------------------------------- bookmarks

TqxBookmark TqxDataSet::GetBookmark() const
{
    const TqxRecId rec = Active() ? CurrentRec() : -1;
    return rec >= 0 ? FStore->Data().BookmarkOf(rec) : TqxBookmark();
}

int TqxDataSet::RowOf(const TqxBookmark& bookmark) const
{
    if (!Active() || bookmark.IsNull())
        return -1;
    const TqxRecId rec = FStore->Data().Resolve(bookmark);
    return rec >= 0 ? FView.Find(rec) : -1;
}

TqxBookmark TqxDataSet::BookmarkAt(int row) const
{
    if (!Active() || row < 0 || row >= FView.Count())
        return {};
    return FStore->Data().BookmarkOf(FView.At(row));
}

bool TqxDataSet::BookmarkValid(const TqxBookmark& bookmark) const
{
    return RowOf(bookmark) >= 0;
}

void TqxDataSet::GotoBookmark(const TqxBookmark& bookmark)
{
    CheckActive();
    CheckBrowseMode();
    const int pos = RowOf(bookmark);
    if (pos < 0)
        throw EKavelinErr(u"记录已经不存在！"_s);
    DoBeforeScroll();
    FPos = pos;
    FBof = FEof = false;
    Tell([](TqxDataSetObserver* o) { o->DataSetScrolled(); });
    DoAfterScroll();
}

int TqxDataSet::CompareBookmarks(const TqxBookmark& a, const TqxBookmark& b) const
{
    const int ra = RowOf(a);
    const int rb = RowOf(b);
    // A bookmark not in the view counts as position -1 and sorts before every shown row; two such
    // bookmarks compare equal.
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// ---------------------------------------------------------------- rows seen by views

bool TqxDataSet::RowScope(const TqxBookmark& row, TqxRecId& rec, bool& buffer) const
{
    rec = -1;
    buffer = false;
    if (!Active())
        return false;
    // A null bookmark stands for the row being inserted, which exists only in the buffer.
    if (row.IsNull()) {
        buffer = FState == TqxDataSetState::Insert;
        return buffer;
    }
    // The row under edit is read from the buffer, so views show the unposted values.
    if (FState == TqxDataSetState::Edit && row == FEditRow) {
        buffer = true;
        return true;
    }
    rec = FStore->Data().Resolve(row);
    return rec >= 0;
}

QString TqxDataSet::DisplayTextAt(const TqxBookmark& row, int field)
{
    TqxRecId rec;
    bool buffer;
    if (field < 0 || field >= FieldCount() || !RowScope(row, rec, buffer))
        return QString();
    ActiveRowScope scope(*this, rec, buffer);
    return Fields(field)->DisplayText();
}

QString TqxDataSet::TextAt(const TqxBookmark& row, int field)
{
    TqxRecId rec;
    bool buffer;
    if (field < 0 || field >= FieldCount() || !RowScope(row, rec, buffer))
        return QString();
    ActiveRowScope scope(*this, rec, buffer);
    return Fields(field)->Text();
}

QVariant TqxDataSet::ValueAt(const TqxBookmark& row, int field)
{
    TqxRecId rec;
    bool buffer;
    if (field < 0 || field >= FieldCount() || !RowScope(row, rec, buffer))
        return QVariant();
    ActiveRowScope scope(*this, rec, buffer);
    return Fields(field)->AsVariant();
}

int TqxDataSet::InsertRow() const
{
    if (FState != TqxDataSetState::Insert)
        return -1;
    // The view position where the row being inserted would show: at the end for an append or an
    // empty view, otherwise at the current row.
    return FInsertAppend || FPos < 0 ? FView.Count() : FPos;
}

// ---------------------------------------------------------------- packets and files

void TqxDataSet::LoadFromBytes(const QByteArray& bytes, const QString& sourceName)
{
    // The packet is fully read before the store is touched, so a bad packet leaves the table as it
    // was. Replace then resets every attached cursor.
    TqxRowData data = TqxPacket::Read(bytes, sourceName.isEmpty() ? u"数据流"_s : sourceName);
    if (!FStore) {
        AttachStore(std::make_shared<TqxRowStore>(data.Defs()));
    } else if (!Active()) {
        AttachStore(FStore);
    }
    FStore->Replace(std::move(data));
}

QByteArray TqxDataSet::SaveToBytes() const
{
    CheckActive();
    // The saved row order follows the index only when FSaveInIndexOrder is set and a key is in
    // force; otherwise it is the stored order.
    if (FSaveInIndexOrder && !FView.Key().empty())
        return TqxPacket::Write(FStore->Data(), FView.AllRows());
    return TqxPacket::Write(FStore->Data());
}

void TqxDataSet::LoadFromStream(QIODevice* stream)
{
    LoadFromBytes(stream ? stream->readAll() : QByteArray());
}

void TqxDataSet::SaveToStream(QIODevice* stream) const
{
    const QByteArray bytes = SaveToBytes();
    // A short write counts as a failure, as does a missing stream, whose error text is then empty.
    if (!stream || stream->write(bytes) != bytes.size())
        throw EFileError(u"写入表数据失败："_s + (stream ? stream->errorString() : QString()));
}

void TqxDataSet::LoadFromFile(const QString& fileName)
{
    LoadFromBytes(FileSystem::ReadFile(fileName), fileName);
}

void TqxDataSet::SaveToFile(const QString& fileName) const
{
    FileSystem::WriteFileAtomic(fileName, SaveToBytes());
}

bool TqxDataSet::OpenTableFile(const QString& fileName)
{
    // The table is rebuilt empty from its field definitions. A missing file leaves it that way and
    // returns false rather than throwing.
    Close();
    CreateDataSet();
    if (!FileSystem::FileExists(fileName))
        return false;
    LoadFromFile(fileName);
    return true;
}

void TqxDataSet::SaveTableFile(const QString& fileName)
{
    // Written first: a failed write leaves the changes counted, so they are
    // still offered for saving.
    SaveToFile(fileName);
    MergeChangeLog();
}
