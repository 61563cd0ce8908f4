#pragma once
// The basic data window: measure units, craft and material remarks with the
// categories they apply to, construction places and the word list, edited on
// four pages through one data source and one navigator. It is the only window
// that edits the unit and word tables.
//
// What is posted here is written at once, as everywhere; the window records
// its own edits, so that cancelling takes back what it changed since it
// opened and nothing another window changed in the shared tables.

#include "Win_KavelinDialog.h"
#include "qxChangeRecorder.h"
#include "qxDataSet.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class TAppGlobalInfo;
class TDataModule_Data;
class TqxDBGrid;
class TqxDBNavigator;
class TqxDataSource;
class TkvQueryCodeWatch;

class TForm_BasicData : public TForm_KavelinDialog {
    Q_OBJECT
public:
    enum TPage { pgUnit, pgMemo, pgPlace, pgWords, PageCount };

    TForm_BasicData(TDataModule_Data& data, const TAppGlobalInfo& info, QWidget* parent = nullptr);
    ~TForm_BasicData() override;

    // Posts pending edits, then writes each of the four tables that still has
    // unsaved changes (a write that failed before) to its file, in the order
    // units, remarks, places, words. A failure is told and the other tables
    // are still saved; false when something could not be posted or saved.
    bool SaveBasicData();
    // Drops the pending edits and takes back every change this window made
    // since it opened; changes of other windows stay.
    void CancelBasicData();
    // Whether this window has changed anything since it opened, or holds a
    // typed row not yet posted.
    bool HasBasicDataChanges();

    // The table a page edits and its grid.
    TqxDataSet* PageTable(int page);
    TqxDBGrid* PageGrid(int page) const;
    // The remark's categories as the check list shows them, ";"-joined.
    QString CheckedCategories() const;

    // Closing by Cancel or the close box asks about unsaved changes first.
    void reject() override;

    TqxDataSet cds_Memos; // clones over the module's tables
    TqxDataSet cds_Place;
    TqxDataSet cds_Words;

    TqxDataSource* DataSource_Basic;
    QTabWidget* PageControl_Basic;
    TqxDBGrid* qxDBGrid_Unit;
    TqxDBGrid* qxDBGrid_Memo;
    TqxDBGrid* qxDBGrid_Place;
    TqxDBGrid* qxDBGrid_Words;
    QListWidget* CheckListBox_Cate;
    QLabel* Label_WordKind;
    QComboBox* ComboBox_WordKind;
    TqxDBNavigator* qxDBNavigator_Basic;
    QPushButton* Button_Find;
    QPushButton* Button_Save;
    QPushButton* Button_Cancel;
    // One a page, shown when the page's table could not be read at start.
    QLabel* Label_ReadOnly[PageCount];

private:
    void FormCreate();
    void ShowReadOnlyPages();
    TqxDBGrid* AddPage(const QString& caption, const QString& name, QWidget* above, QWidget* beside);
    void PageChanged(int page);
    void SaveClick();
    void FindClick();
    bool PostPendingEdits();
    bool CloseQuery();

    void cds_PlaceBeforePost(TqxDataSet* dataSet);
    void cds_WordsBeforePost(TqxDataSet* dataSet);
    void cds_MemosNewRecord(TqxDataSet* dataSet);
    void ShowMemoCategories();
    void CategoryChanged(QListWidgetItem* item);
    void WordKindChanged(int index);

    TDataModule_Data& FData;
    const TAppGlobalInfo& FInfo;
    bool FShowingCategories = false;
    int FWordKind = 0; // the kind new and posted words get; 0: all kinds
    // Units, remarks and places posted here are checked for a code in use;
    // they go before the clones they watch.
    std::vector<std::unique_ptr<TkvQueryCodeWatch>> FCodeWatches;
    TqxChangeRecorder FOwnChanges;
};

// Shows the basic data window modally and frees it. Closed with OK, what the
// unit table still holds unsaved is written. True when the window closed
// with OK.
bool EditBasicData(TDataModule_Data& data, const TAppGlobalInfo& info, QWidget* owner = nullptr);
