#pragma once
// The quick-input panel of the budget sheet: it floats inside the budget grid
// over the cell being filled and offers the base data of that column (places,
// categories, library items, units, remarks). A query code or a name moves to
// an entry, a keyword narrows the list, the arrow keys or the mouse pick,
// Enter commits. An item name brings the whole library item.
//
// Enter takes only what the input matched: a text that matched no entry is
// stored as typed, so a name typed by hand is never swapped for whatever entry
// happened to be highlighted.
//
// The panel is its own controller: it listens to the budget grid (editor
// shown, ellipsis button, leaving the grid) and to the host's "录入板" action,
// and writes into the budget through the budget table. What it offers and
// how the input finds an entry is the lookup query's (kvLookupQuery); the
// panel places itself, takes the keys and keeps the focus.

#include "kvLookupQuery.h"
#include "qxCtrls_FloatPanel.h"

#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class TDataModule_Data;
class TkvYssDataSet;
class TqxColumn;
class TqxDBGrid;
class TqxDataSource;

class TkvLookupPanel : public TqxFloatPanel {
    Q_OBJECT
public:
    // The narrowest the panel gets; it widens to show a page's columns whole.
    static constexpr int PanelWidth = 337;
    static constexpr int PreferredHeight = 250;
    static constexpr int ShowDelay = 500; // ms from an empty cell's editor to the panel

    // inputPanel is the host's check action "录入板": while checked, an empty
    // looked-up cell opens the panel by itself.
    TkvLookupPanel(TqxDBGrid& grid, TkvYssDataSet& budget, TDataModule_Data& data, QAction& inputPanel);
    ~TkvLookupPanel() override;

    // Opens the panel for a budget column (one of the five looked-up fields);
    // an open panel is only placed again.
    void ShowLookup(const QString& fieldName);
    void HideLookup();
    // Puts the editor on the grid's current cell and opens the panel there at
    // once, when that column is looked up.
    void OpenOnCurrentCell();
    // Enter: stores the entry the input matched (a library item whole), or
    // else the input as typed; on the remark page always the input.
    void Commit();
    // Whether the input names an entry the lookup shows: by a query code or a
    // name it matched, or because it was taken from the lookup.
    bool Matched() const;
    // Whether the input box shows its text as matching no entry.
    bool ShowsUnmatched() const;

    // The page shown, named like its field.
    QString ActivePage() const;
    // The current entry's display text; empty when the lookup shows no rows.
    QString CurrentText() const;
    TqxDBGrid* LookupGrid(const QString& fieldName) const;

private:
    TkvLookupQuery FQuery;

public:
    TqxDataSet& CDS_LookUp; // the query's lookup
    TqxDataSource* DataSource_LookUp;
    QTimer* Timer_ShowPanel;
    QWidget* Panel_SelectInput;
    QLineEdit* Edit_SelectInput;
    QPushButton* Button_SelectInput;
    QLabel* Label_LookUpKey;
    QComboBox* ComboBox_LookUpKey;
    QCheckBox* CheckBox_Filtered;
    QStackedWidget* Notebook_Lookup;
    TqxDBGrid* qxDBGrid_LK_Place;
    TqxDBGrid* qxDBGrid_LK_ItemKind;
    TqxDBGrid* qxDBGrid_LK_ItemName;
    TqxDBGrid* qxDBGrid_LK_MeasureUnit;
    TqxDBGrid* qxDBGrid_LK_Memo;

Q_SIGNALS:
    // Esc closed the panel: the user gave up on the cell.
    void Escaped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPage;
    void BuildControls();
    TqxDBGrid* AddPage(const QString& fieldName, const QString& gridName,
                       const QList<std::pair<QString, int>>& columns, bool multiSelect);
    void PlacePanel();
    // Widens the page's columns to their titles and to every entry of the
    // source, and the panel to the columns, within the budget grid.
    void FitColumns(TqxDBGrid* grid, TqxDataSet& source);
    void SetInputBarAtTop(bool top);
    void ShowMatchState();
    void StoreText(const QString& text);
    // Sets the input text from the lookup, without moving the lookup again;
    // the lookup's current entry is then the match.
    void SetInputFromLookup(const QString& text);

    void Edit_SelectInputChange();
    bool Edit_SelectInputKeyDown(QKeyEvent* event);
    bool LookupGridKeyDown(QKeyEvent* event);
    void ComboBox_LookUpKeyExit();
    void CheckBox_FilteredClick();
    void LookupGridCellClick();
    void MemoGridRowSelect();
    void GridEditorShow();
    void GridEditButtonClick();
    void TimerTick();
    // Typing into an empty looked-up cell opens the panel at once with what was typed.
    void EditorTyped();
    // A click on an empty looked-up cell of the row already current edits it,
    // and so opens the panel after the usual delay.
    void GridCellClick(TqxColumn* column);
    bool OpensByItself(const TqxColumn* column) const;
    void FocusMoved(QWidget* old, QWidget* now);
    bool InsidePanel(const QWidget* w) const;
    bool InsideGrid(const QWidget* w) const;

    TqxDBGrid& FGrid;
    TkvYssDataSet& FBudget;
    TDataModule_Data& FData;
    QAction& FInputPanel;
    QVBoxLayout* FLayout = nullptr;
    int FPanelWidth = PanelWidth;
    bool FSettingInput = false;
    bool FDestroying = false;
    TqxBookmark FPressRow; // the budget's row when the mouse went down on the grid
    QPointer<QWidget> FGridViewport;
};
