/*
 * Keeps the program's base tables: each one is opened from the file its configuration key names,
 * its fields are checked, and it is registered with that file; a commit hook on each table then
 * writes its changes through SaveTable. A table whose file fails to open or lacks a field is
 * reported, recreated empty with the same fields and marked read-only, and SaveTable leaves it
 * alone. Nothing is registered until DataModuleCreate runs, so TableFile and SaveTable find
 * nothing before then; DataModuleDestroy writes what is still pending. The item clipboard is an
 * unstored table filled by copying chosen fields between rows, and each change to it reports its
 * count through OnClipboardCount.
 */
#include "DataModule_App.h"

#include "AppClasses.h"
#include "qxCrashPoint.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxPrompter.h"

#include <QFileInfo>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

TDataModule_Data* DataModule_Data = nullptr;

const QString TDataModule_Data::ItemsKey = u"系统项目库"_s;
const QString TDataModule_Data::ItemCateKey = u"系统项目类别库"_s;
const QString TDataModule_Data::UnitsKey = u"计量单位库"_s;
const QString TDataModule_Data::MemosKey = u"工艺材料"_s;
const QString TDataModule_Data::WordsKey = u"单词库"_s;

namespace {

const QString& fName = ItemField::Name;
// Used by CopyItemFields when no field list is given. It leaves out the query-code field, so
// copies do not carry it.
const QString kDefaultItemFields = QStringList{ItemField::Code,  ItemField::Kind, ItemField::Name,     ItemField::Place,
                                               ItemField::Price, ItemField::Unit, ItemField::Quantity, ItemField::Note}
                                       .join(u';');

// A value in single quotes for a filter expression.
QString quoted(const QString& value)
{
    // Each single quote is doubled, for example O'Neil becomes 'O''Neil'.
    QString v = value;
    return u'\'' + v.replace(u'\'', u"''"_s) + u'\'';
}

} // namespace

TDataModule_Data::TDataModule_Data()
{
    // Routes the library's before-post event and the categories' after-insert event to the member
    // handlers below.
    CDS_SYSItems.BeforePost = [this](TqxDataSet* ds) { CDS_SYSItemsBeforePost(ds); };
    CDS_SYSItemCate.AfterInsert = [this](TqxDataSet* ds) { CDS_SYSItemCateAfterInsert(ds); };
}

TDataModule_Data::~TDataModule_Data()
{
    // Clones in windows may outlive the module by a moment; they must not
    // call back into it.
    for (const TStoredTable& s : FStored)
        if (s.Table->Active())
            s.Table->SetOnCommitted(nullptr);
}

TqxFieldDefs TDataModule_Data::ItemFieldDefs()
{
    using K = TqxFieldKind;
    return {{ItemField::Code, K::String, 20},
            {ItemField::Place, K::String, 100},
            {ItemField::Kind, K::String, 100},
            {fName, K::String, 200},
            {ItemField::Unit, K::String, 20},
            {ItemField::Price, K::Money},
            {ItemField::Quantity, K::Float},
            {ItemField::Note, K::String, 200},
            {ItemField::QueryCode, K::String, 50}};
}

TqxFieldDefs TDataModule_Data::ItemCateFieldDefs()
{
    using K = TqxFieldKind;
    return {{u"父类别"_s, K::String, 50},   {u"类别名称"_s, K::String, 50}, {u"条件字段"_s, K::String, 100},
            {u"系统"_s, K::Boolean},        {u"查询码"_s, K::String, 50},   {u"过滤内容"_s, K::String, 100},
            {u"过滤模式"_s, K::Integer}};
}

TqxFieldDefs TDataModule_Data::MeasureUnitFieldDefs()
{
    using K = TqxFieldKind;
    return {{u"单位"_s, K::String, 20, true}, {u"查询码"_s, K::String, 50}};
}

TqxFieldDefs TDataModule_Data::MemoFieldDefs()
{
    using K = TqxFieldKind;
    return {{u"项目类别"_s, K::String, 200}, {u"备注"_s, K::String, 100}, {u"查询码"_s, K::String, 20}};
}

TqxFieldDefs TDataModule_Data::WordFieldDefs()
{
    using K = TqxFieldKind;
    return {{u"类别"_s, K::String, 50}, {u"单词"_s, K::String, 50}};
}

void TDataModule_Data::OpenTable(TqxDataSet& table, const TqxFieldDefs& defs, const QString& key,
                                 const TAppGlobalInfo& info)
{
    // The table is given the field definitions before its file is opened.
    table.SetFieldDefs(defs);
    // Native, so that a message names the file as the user finds it on disk.
    const QString fileName = FileSystem::NativePath(info.GetFileName(key));
    bool failed = false;
    try {
        table.OpenTableFile(fileName);
        // A readable table of another kind is as unusable as a damaged one:
        // the windows and indexes rely on these fields.
        for (const TqxFieldDef& def : defs)
            if (!table.FindField(def.Name))
                throw EFileError(u"文件 "_s + fileName + u" 不是所需的数据表：缺少字段“"_s + def.Name + u"”！"_s);
    } catch (const Exception& e) {
        failed = true;
        // The file may still hold what the user needs (a backup restores it,
        // a repair reads it): it is never written over in this run.
        ShowMessage(e.Message + u"\n\n本次运行中这个表只读，它的文件不会被改写。"_s
                                u"可以用“备份与恢复”恢复这个文件，然后重新启动本程序。"_s,
                    u"读取出错"_s, TMsgIcon::Error);
        // After a failure the table is rebuilt empty with the required fields, so windows and
        // indexes still find them.
        table.SetFieldDefs(defs);
        table.CreateDataSet();
    }
    table.SetReadOnly(failed);
    // The hook captures the member table by reference; the destructor clears it on active tables.
    table.SetOnCommitted([this, &table] { SaveTable(table); });
    // The native path is stored, so messages and writes both use the form the user sees.
    FStored.append({&table, fileName});
}

const TDataModule_Data::TStoredTable* TDataModule_Data::Stored(const TqxDataSet& table) const
{
    // The first registered entry matching the table itself or a cursor sharing its rows wins;
    // unregistered tables such as CDS_TempItems give null.
    for (const TStoredTable& s : FStored)
        if (s.Table == &table || s.Table->SharesRowsWith(table))
            return &s;
    return nullptr;
}

QString TDataModule_Data::TableFile(const TqxDataSet& table) const
{
    const TStoredTable* s = Stored(table);
    return s ? s->File : QString();
}

QString TDataModule_Data::ReadOnlyNote(const TqxDataSet& table) const
{
    const TStoredTable* s = Stored(table);
    if (!s || !s->Table->ReadOnly())
        return QString();
    // Only the file name is shown, without its folder.
    return u"文件“"_s + QFileInfo(s->File).fileName() +
           u"”未能读取，本次运行中只读，不能修改。"_s;
}

bool TDataModule_Data::SaveTable(TqxDataSet& table)
{
    const TStoredTable* s = Stored(table);
    // Nothing to do counts as success: an unregistered, closed or read-only table, or one without
    // changes. The write goes through the registered table even when a clone was passed.
    if (!s || !s->Table->Active() || s->Table->ReadOnly() || s->Table->ChangeCount() == 0)
        return true;
    // SaveItems posts before it writes, and that post can come back here through the commit hook;
    // skipping it leaves SaveItems to do the single write.
    if (s->Table == &CDS_SYSItems && FSavingItems)
        return true; // SaveItems writes it, and tells its own failure

    // Named points just before and just after the write.
    CrashPoint::Reach(u"basedata.saving");
    try {
        s->Table->SaveTableFile(s->File);
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"保存失败"_s, TMsgIcon::Error);
        return false;
    }
    CrashPoint::Reach(u"basedata.saved");
    return true;
}

void TDataModule_Data::DataModuleCreate(const TAppGlobalInfo& info)
{
    // Clears the registrations so that a second call does not list each table twice.
    FStored.clear();
    // Each OpenTable catches its own failure, so a damaged file does not stop the tables opened
    // after it.
    OpenTable(CDS_MeasureUnit, MeasureUnitFieldDefs(), UnitsKey, info);
    OpenTable(CDS_Memos, MemoFieldDefs(), MemosKey, info);
    OpenTable(CDS_Words, WordFieldDefs(), WordsKey, info);
    OpenTable(CDS_SYSItems, ItemFieldDefs(), ItemsKey, info);
    OpenTable(CDS_SYSItemCate, ItemCateFieldDefs(), ItemCateKey, info);
    CDS_SYSItems.SetIndexFieldNames(ItemField::Kind + u';' + ItemField::Name);
    // The library is written in the order it is opened in, so that the next
    // start finds it sorted.
    CDS_SYSItems.SetSaveInIndexOrder(true);
    CDS_Memos.SetIndexFieldNames(u"备注"_s);
    // The clipboard gets the item fields but is never registered, so it is never saved.
    CDS_TempItems.SetFieldDefs(ItemFieldDefs());
    CDS_TempItems.CreateDataSet();
}

void TDataModule_Data::DataModuleDestroy()
{
    // Posted changes were written when they were posted; what is left is
    // what could not be written then. One table that still cannot be
    // written must not cost the others theirs: each failure is told and the
    // next table still saved.
    if (CDS_SYSItemCate.Active() && !CDS_SYSItemCate.IsEmpty())
        SaveTable(CDS_SYSItemCate);
    // The library is saved only if it is writable, changed and the user answers Yes; No leaves its
    // changes unwritten.
    if (CDS_SYSItems.Active() && !CDS_SYSItems.ReadOnly() && CDS_SYSItems.ChangeCount() > 0 &&
        ShowMessage(u"系统项目数据库已被修改，是否保存？"_s, u"保存"_s, TMsgIcon::Question, mbYes | mbNo) == mbYes) {
        try {
            SaveItems();
        } catch (const Exception& e) {
            ShowMessage(e.Message, u"保存失败"_s, TMsgIcon::Error);
        }
    }
    SaveTable(CDS_Memos);
    SaveTable(CDS_MeasureUnit);
    SaveTable(CDS_Words);
}

void TDataModule_Data::ListField(TqxDataSet& table, const QString& filter, const QString& field, QStringList& into)
{
    if (!table.Active())
        return;
    // A cloned cursor, so the table's own position and filter are untouched.
    TqxDataSet walk;
    walk.CloneCursor(table);
    if (!filter.isEmpty()) {
        walk.SetFilter(filter);
        walk.SetFiltered(true);
    }
    TqxField* f = walk.FieldByName(field);
    // The values are appended to into, which keeps whatever it already held.
    for (walk.First(); !walk.Eof(); walk.Next())
        into.append(f->AsString());
}

void TDataModule_Data::ListItemCategories(QStringList& into)
{
    // Categories and places share one table and are told apart by their parent, here 父类别='项目类别'.
    ListField(CDS_SYSItemCate, u"父类别="_s + quoted(u"项目类别"_s), u"类别名称"_s, into);
}

void TDataModule_Data::ListPlaces(QStringList& into)
{
    ListField(CDS_SYSItemCate, u"父类别="_s + quoted(u"施工地点"_s), u"类别名称"_s, into);
}

void TDataModule_Data::ListUnits(QStringList& into) { ListField(CDS_MeasureUnit, QString(), u"单位"_s, into); }

void TDataModule_Data::ListWords(const QString& kind, QStringList& into)
{
    // Words of the given kind and words with no kind, for example 类别='X' Or 类别=''.
    ListField(CDS_Words, u"类别="_s + quoted(kind) + u" Or 类别=''"_s, u"单词"_s, into);
}

void TDataModule_Data::SaveItems()
{
    // The flag is set for this call only and restored on exit, also when an exception leaves.
    const QScopedValueRollback<bool> once(FSavingItems, true);
    // Posting may run the before-post check, which throws on an empty item name.
    if (CDS_SYSItems.Editing())
        CDS_SYSItems.Post();
    if (CDS_SYSItems.ReadOnly())
        throw EKavelinErr(ReadOnlyNote(CDS_SYSItems));
    CDS_SYSItems.SaveTableFile(TableFile(CDS_SYSItems));
}

void TDataModule_Data::CopyItemFields(TqxDataSet* source, TqxDataSet* target, const QString& fieldList)
{
    if (!source || !target)
        throw EKavelinErr(u"空数据集！"_s);
    // Empty parts are skipped, so "a;;b;" gives a and b.
    const QStringList names = (fieldList.isEmpty() ? kDefaultItemFields : fieldList).split(u';', Qt::SkipEmptyParts);
    // A row just appended is already in Insert; otherwise the current row is edited in place.
    if (target->State() != TqxDataSetState::Insert)
        target->Edit();
    for (const QString& name : names)
        target->FieldByName(name)->SetAsVariant(source->FieldByName(name)->AsVariant());
    target->Post();
}

void TDataModule_Data::CopyToClipboard(const QList<TqxBookmark>& selectedRows, TqxDataSet* source)
{
    // With nothing selected the clipboard keeps its old contents.
    if (selectedRows.isEmpty() || !source)
        return;
    CDS_TempItems.EmptyDataSet();
    {
        TqxControlsLock hold(*source);
        // The source's position is restored afterwards if that row still exists.
        const TqxBookmark keep = source->GetBookmark();
        for (const TqxBookmark& row : selectedRows) {
            try {
                source->GotoBookmark(row);
                CDS_TempItems.Append();
                CopyItemFields(source, &CDS_TempItems);
            } catch (const Exception&) {
                // A row whose copy failed is cancelled so no partial row stays, and the next
                // selected row is still copied.
                if (CDS_TempItems.State() != TqxDataSetState::Browse)
                    CDS_TempItems.Cancel();
                ShowMessage(u"记录已经不存在!"_s, u"出错"_s, TMsgIcon::Error);
            }
        }
        if (source->BookmarkValid(keep))
            source->GotoBookmark(keep);
    }
    CDS_TempItems.MergeChangeLog();
    NotifyClipboard();
}

int TDataModule_Data::PasteFromClipboard(TqxDataSet* target, int index)
{
    const int count = ClipboardCount();
    if (index < 0) {
        // A negative index pastes every clipboard row as a new row and returns how many were
        // pasted.
        TqxControlsLock hold(*target);
        const TqxCommitHold once(*target);
        int pasted = 0;
        for (CDS_TempItems.First(); !CDS_TempItems.Eof(); CDS_TempItems.Next()) {
            target->Append();
            CopyItemFields(&CDS_TempItems, target);
            ++pasted;
        }
        return pasted;
    }
    // Otherwise the index is 0-based while SetRecNo counts from 1 (index 2 is record 3). The copy
    // goes into the target's current row: when the target is not inserting, that row is
    // overwritten.
    if (index >= count)
        return 0;
    CDS_TempItems.SetRecNo(index + 1);
    CopyItemFields(&CDS_TempItems, target);
    return 1;
}

void TDataModule_Data::DeleteClipboardItem()
{
    if (CDS_TempItems.IsEmpty())
        return;
    // Deletes the clipboard's current row.
    CDS_TempItems.Delete();
    CDS_TempItems.MergeChangeLog();
    NotifyClipboard();
}

void TDataModule_Data::ClearClipboard()
{
    CDS_TempItems.EmptyDataSet();
    CDS_TempItems.MergeChangeLog();
    NotifyClipboard();
}

void TDataModule_Data::NotifyClipboard()
{
    // The hook is optional.
    if (OnClipboardCount)
        OnClipboardCount(ClipboardCount());
}

void TDataModule_Data::CDS_SYSItemsBeforePost(TqxDataSet* dataSet)
{
    if (!dataSet->FieldByName(fName)->AsString().isEmpty())
        return;
    // An empty name cancels the pending edit or insert before the throw, so the row is never
    // posted.
    dataSet->Cancel();
    throw EKavelinErr(u"保存项目出错：项目名称不能为空！"_s);
}

void TDataModule_Data::CDS_SYSItemCateAfterInsert(TqxDataSet* dataSet)
{
    // A new category starts without a parent and with 系统 set to false.
    dataSet->FieldByName(u"父类别"_s)->Clear();
    dataSet->FieldByName(u"系统"_s)->SetAsBoolean(false);
}
