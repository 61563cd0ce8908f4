#pragma once
// The price-list dialog ("导入价格表"): which column of a supplier's list
// fills which item field, the first rows as they will be read, and what the
// import will do to the library. Nothing is written from here: the caller
// imports with the columns the user confirmed.

#include "Win_BasicDialog.h"
#include "Win_EditItemCate.h"
#include "kvPriceListImport.h"

class QComboBox;
class QLabel;
class QTableWidget;
class QTimer;
class TDataModule_Data;

class TForm_PriceListImport : public TForm_CustomBasicDialog {
    Q_OBJECT
public:
    TForm_PriceListImport(const TkvPriceList& list, const TqxDataSet& items, QWidget* parent = nullptr);

    TkvColumnMap Columns() const;
    // The field of a column; empty for "不导入".
    void SetColumn(int column, const QString& field);

    QList<QComboBox*> ComboBox_Fields; // one per column of the list, in order
    QTableWidget* Grid_Preview;
    QLabel* Label_Summary;
    QPushButton* Button_Import;

private:
    void ColumnChanged(int column);
    void UpdatePreview();
    void UpdateSummary();

    const TkvPriceList& FList;
    const TqxDataSet& FItems;
    QStringList FFields;
    QTimer* FSummaryTimer;
};

// The whole command: asks for the file, shows the dialog, confirms the plan,
// and writes the library in one save; the open library follows. False when
// the user cancelled or something failed (after telling why).
bool ImportPriceList(TDataModule_Data& data, QWidget* owner, const TDialogRunner& run = ExecDialog);
