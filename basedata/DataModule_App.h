#pragma once
// The shared base data of Kavelin: the item library, the categories (which
// also hold the construction places), the measure units, the craft and
// material remarks, the words for quick filtering, and the item clipboard.
// One instance per process; windows work on these tables or on clone cursors
// over them, so an edit posted in one window shows in all.
//
// A change posted to a stored table, through any cursor, is written to the
// table's file at once (atomically): a crash costs nothing the user posted.
// A table whose file could not be read stays read-only for the whole run, so
// its file is never written over.

#include "kvItemFields.h"
#include "qxDataSet.h"

#include <QList>
#include <QStringList>
#include <functional>

class TAppGlobalInfo;

class TDataModule_Data {
public:
    TDataModule_Data();
    ~TDataModule_Data();
    TDataModule_Data(const TDataModule_Data&) = delete;
    TDataModule_Data& operator=(const TDataModule_Data&) = delete;

    // The structures of the tables, as their files hold them.
    static TqxFieldDefs ItemFieldDefs();
    static TqxFieldDefs ItemCateFieldDefs();
    static TqxFieldDefs MeasureUnitFieldDefs();
    static TqxFieldDefs MemoFieldDefs();
    static TqxFieldDefs WordFieldDefs();

    // The [Files] keys of the table files.
    static const QString ItemsKey;     // 系统项目库
    static const QString ItemCateKey;  // 系统项目类别库
    static const QString UnitsKey;     // 计量单位库
    static const QString MemosKey;     // 工艺材料
    static const QString WordsKey;     // 单词库

    TqxDataSet CDS_SYSItems;
    TqxDataSet CDS_SYSItemCate;
    TqxDataSet CDS_MeasureUnit;
    TqxDataSet CDS_Memos;
    TqxDataSet CDS_Words;
    TqxDataSet CDS_TempItems; // the item clipboard, never stored

    // Opens every table from the files the configuration names. A file that
    // cannot be read is reported and its table left empty and read-only; the
    // others still open, so one damaged file does not empty the whole library.
    void DataModuleCreate(const TAppGlobalInfo& info);
    // Writes what a failed save left unsaved: the categories and remarks
    // without asking, the item library after asking, then units and words.
    void DataModuleDestroy();

    // Writes the table's unsaved changes to its file, unless the table is
    // read-only. A failure is told, and the changes stay counted for the
    // next try. True when nothing is left unsaved.
    bool SaveTable(TqxDataSet& table);
    // The file a stored table is written to; empty for the clipboard.
    QString TableFile(const TqxDataSet& table) const;
    // What the windows of a read-only table say about it; empty when the
    // table can be edited.
    QString ReadOnlyNote(const TqxDataSet& table) const;

    // Lists in stored order, appended to what into already holds.
    void ListItemCategories(QStringList& into);
    void ListPlaces(QStringList& into);
    void ListUnits(QStringList& into);
    void ListWords(const QString& kind, QStringList& into);

    // Posts a pending item edit and writes the item library; throws on failure.
    void SaveItems();

    // Copies the fields (a ";"-list; empty: the usual item fields) of source's
    // current row into target's current row and posts it.
    static void CopyItemFields(TqxDataSet* source, TqxDataSet* target, const QString& fieldList = {});

    // The item clipboard.
    void CopyToClipboard(const QList<TqxBookmark>& selectedRows, TqxDataSet* source);
    int PasteFromClipboard(TqxDataSet* target, int index);
    int ClipboardCount() const { return CDS_TempItems.RecordCount(); }
    void DeleteClipboardItem();
    void ClearClipboard();
    void NotifyClipboard();
    // Who learns the clipboard's count: the program broadcasts it to its windows.
    std::function<void(int count)> OnClipboardCount;

private:
    struct TStoredTable {
        TqxDataSet* Table;
        QString File;
    };
    void OpenTable(TqxDataSet& table, const TqxFieldDefs& defs, const QString& key, const TAppGlobalInfo& info);
    const TStoredTable* Stored(const TqxDataSet& table) const;
    void ListField(TqxDataSet& table, const QString& filter, const QString& field, QStringList& into);
    void CDS_SYSItemsBeforePost(TqxDataSet* dataSet);
    void CDS_SYSItemCateAfterInsert(TqxDataSet* dataSet);

    QList<TStoredTable> FStored;
    bool FSavingItems = false;
};

// The one base-data module of the process.
extern TDataModule_Data* DataModule_Data;
