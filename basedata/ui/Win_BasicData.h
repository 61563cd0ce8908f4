#pragma once
// The basic data window: measure units, craft and material remarks with the
// categories they apply to, construction places and the word list, edited on
// four pages through one data source and one navigator. It is the only window
// that edits the unit and word tables.
//
// A shell over the basic data it edits (kvBasicData), which keeps the rules
// of the tables, saves, takes back and asks on closing.

#include "Win_KavelinDialog.h"
#include "kvBasicData.h"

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

class TForm_BasicData : public TForm_KavelinDialog {
    Q_OBJECT
public:
    enum TPage {
        pgUnit = TkvBasicData::tbUnit,
        pgMemo = TkvBasicData::tbMemo,
        pgPlace = TkvBasicData::tbPlace,
        pgWords = TkvBasicData::tbWords,
        PageCount = TkvBasicData::TableCount
    };

    TForm_BasicData(TDataModule_Data& data, const TAppGlobalInfo& info, QWidget* parent = nullptr);
    ~TForm_BasicData() override;

    // What is typed goes to its row first; then as TkvBasicData::Save, Cancel
    // and HasChanges.
    bool SaveBasicData();
    void CancelBasicData();
    bool HasBasicDataChanges();

    // The table a page edits and its grid.
    TqxDataSet* PageTable(int page);
    TqxDBGrid* PageGrid(int page) const;

    // Closing by Cancel or the close box asks about unsaved changes first.
    void reject() override;

private:
    TkvBasicData FBasicData;

public:
    TkvBasicData& BasicData() { return FBasicData; }
    TqxDataSet& cds_Memos; // the basic data's clones over the module's tables
    TqxDataSet& cds_Place;
    TqxDataSet& cds_Words;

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
    bool CloseQuery();

    void ShowMemoCategories();
    void CategoryChanged(QListWidgetItem* item);
    void WordKindChanged(int index);

    const TAppGlobalInfo& FInfo;
    bool FShowingCategories = false;
};

// Shows the basic data window modally and frees it. Closed with OK, what the
// unit table still holds unsaved is written. True when the window closed
// with OK.
bool EditBasicData(TDataModule_Data& data, const TAppGlobalInfo& info, QWidget* owner = nullptr);
