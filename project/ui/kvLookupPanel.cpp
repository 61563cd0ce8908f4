/*
 * A floating panel over the budget grid that fills a cell from a lookup list, with one read-only
 * grid page each for place, kind, name, unit and remark. The budget grid's editor events, a delay
 * timer, the edit button and clicks open it. ShowLookup binds only the shown page to the query,
 * opens the query, sizes and places the panel, and seeds the input box from the cell. Typing goes
 * to FQuery, which calls back through OnMatch. Enter, a click or the button runs Commit, which
 * writes the matched entry (the whole item for a name) or the typed text, then hides the panel.
 * Esc, the input-panel action and focus leaving the panel or the grid also hide it.
 */
#include "kvLookupPanel.h"

#include "DataModule_App.h"
#include "GbkText.h"
#include "kvTakeItem.h"
#include "kvYssDataSet.h"
#include "qxCtrls_InputLimit.h"
#include "qxDBCtrls.h"
#include "qxErrors.h"
#include "qxUiFunctions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These field names double as the pages' object names, which ActivePage reads back to tell the
// pages apart.
const QString kPlace = YssField::Place;
const QString kKind = YssField::Kind;
const QString kName = YssField::Name;
const QString kUnit = YssField::Unit;
const QString kMemo = YssField::Note;
const QString kQueryCode = u"查询码"_s;
const QString kQuantity = YssField::Quantity;

} // namespace

TkvLookupPanel::TkvLookupPanel(TqxDBGrid& grid, TkvYssDataSet& budget, TDataModule_Data& data, QAction& inputPanel)
    : TqxFloatPanel(&grid), FQuery(data), CDS_LookUp(FQuery.CDS_LookUp), FGrid(grid), FBudget(budget), FData(data),
      FInputPanel(inputPanel)
{
    setObjectName(u"qxFloatPanel_Selected"_s);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    resize(PanelWidth, PreferredHeight);

    DataSource_LookUp = new TqxDataSource(this);
    DataSource_LookUp->setObjectName(u"DataSource_LookUp"_s);
    DataSource_LookUp->SetAutoEdit(false);
    // Each OnMatch callback re-checks whether the typed text has a match and recolours the input
    // box.
    FQuery.OnMatch = [this] { ShowMatchState(); };

    Timer_ShowPanel = new QTimer(this);
    Timer_ShowPanel->setObjectName(u"Timer_ShowPanel"_s);
    // Started by GridEditorShow and stopped by HideLookup; a tick while the panel is visible only
    // re-places it, since ShowLookup returns early then.
    Timer_ShowPanel->setInterval(ShowDelay);
    connect(Timer_ShowPanel, &QTimer::timeout, this, &TkvLookupPanel::TimerTick);

    BuildControls();

    connect(&FGrid, &TqxDBGrid::OnInplaceEditorShow, this, &TkvLookupPanel::GridEditorShow);
    connect(&FGrid, &TqxDBGrid::OnEditButtonClick, this, &TkvLookupPanel::GridEditButtonClick);
    connect(&FGrid, &TqxDBGrid::OnCellClick, this, &TkvLookupPanel::GridCellClick);
    // Kept, not asked of the grid in the filter: the viewport's events
    // still come while the grid is being destroyed, when it is a grid no more.
    FGridViewport = FGrid.viewport();
    FGridViewport->installEventFilter(this);
    connect(&FGrid, &TqxDBGrid::OnInplaceEditorExit, this, &TkvLookupPanel::HideLookup);
    connect(&FGrid, &TqxDBGrid::OnInplaceEditorHide, this, &TkvLookupPanel::HideLookup);
    connect(&FInputPanel, &QAction::triggered, this, &TkvLookupPanel::HideLookup);
    connect(qApp, &QApplication::focusChanged, this, &TkvLookupPanel::FocusMoved);
    // Tells the budget grid while the panel is up.
    connect(this, &TqxFloatPanel::OnShow, this, [this] { FGrid.SetPopWindow(true); });
    connect(this, &TqxFloatPanel::OnHide, this, [this] { FGrid.SetPopWindow(false); });
}

TkvLookupPanel::~TkvLookupPanel()
{
    // From here on, the event filter, the timer and the grid slots return at once for the events
    // that still arrive during teardown.
    FDestroying = true;
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, &TkvLookupPanel::FocusMoved);
    // The grids let go of the lookup before it goes.
    DataSource_LookUp->SetDataSet(nullptr);
}

// ---------------------------------------------------------------- controls

void TkvLookupPanel::BuildControls()
{
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(1, 1, 1, 1);
    FLayout->setSpacing(1);

    Panel_SelectInput = new QWidget(this);
    Panel_SelectInput->setObjectName(u"Panel_SelectInput"_s);
    Panel_SelectInput->setFixedHeight(24);
    auto* bar = new QHBoxLayout(Panel_SelectInput);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(2);

    Edit_SelectInput = new QLineEdit(Panel_SelectInput);
    Edit_SelectInput->setObjectName(u"Edit_SelectInput"_s);
    Edit_SelectInput->installEventFilter(this);
    connect(Edit_SelectInput, &QLineEdit::textChanged, this, &TkvLookupPanel::Edit_SelectInputChange);

    Button_SelectInput = new QPushButton(u"录入确定"_s, Panel_SelectInput);
    Button_SelectInput->setObjectName(u"Button_SelectInput"_s);
    Button_SelectInput->setFocusPolicy(Qt::NoFocus);
    Button_SelectInput->setAutoDefault(false);
    // The panel is narrow: the input box gets what the button does not need.
    Button_SelectInput->setFixedWidth(Button_SelectInput->fontMetrics().horizontalAdvance(Button_SelectInput->text()) + 12);
    connect(Button_SelectInput, &QPushButton::clicked, this, &TkvLookupPanel::Commit);

    Label_LookUpKey = new QLabel(u"关键词:"_s, Panel_SelectInput);
    Label_LookUpKey->setObjectName(u"Label_LookUpKey"_s);

    ComboBox_LookUpKey = new QComboBox(Panel_SelectInput);
    ComboBox_LookUpKey->setObjectName(u"ComboBox_LookUpKey"_s);
    ComboBox_LookUpKey->setEditable(true);
    // Typed keywords are not inserted by the box itself; ComboBox_LookUpKeyExit adds them when the
    // box loses focus.
    ComboBox_LookUpKey->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_LookUpKey->setMinimumContentsLength(3);
    ComboBox_LookUpKey->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox_LookUpKey->installEventFilter(this);
    // Both are filtered because key presses reach the editable box's line edit rather than the
    // box.
    ComboBox_LookUpKey->lineEdit()->installEventFilter(this);
    connect(ComboBox_LookUpKey, &QComboBox::editTextChanged, this, [this](const QString& text) {
        try {
            // Every keyword edit refilters the query, passing the "所有" state and the current input
            // text.
            FQuery.SetKeyword(text, CheckBox_Filtered->isChecked(), Edit_SelectInput->text());
        } catch (const Exception& e) {
            ShowExceptionMessage(e.Message);
        }
    });

    CheckBox_Filtered = new QCheckBox(u"所有(&A)"_s, Panel_SelectInput);
    CheckBox_Filtered->setObjectName(u"CheckBox_Filtered"_s);
    CheckBox_Filtered->setFocusPolicy(Qt::NoFocus);
    connect(CheckBox_Filtered, &QCheckBox::clicked, this, &TkvLookupPanel::CheckBox_FilteredClick);

    bar->addWidget(Edit_SelectInput, 1);
    bar->addWidget(Button_SelectInput);
    bar->addWidget(Label_LookUpKey);
    bar->addWidget(ComboBox_LookUpKey);
    bar->addWidget(CheckBox_Filtered);

    Notebook_Lookup = new QStackedWidget(this);
    Notebook_Lookup->setObjectName(u"Notebook_Lookup"_s);
    // Only the remark page allows several rows at once; the other four take one entry per click.
    qxDBGrid_LK_Place = AddPage(kPlace, u"qxDBGrid_LK_Place"_s, {{u"类别名称"_s, 230}, {kQueryCode, 70}}, false);
    qxDBGrid_LK_ItemKind = AddPage(kKind, u"qxDBGrid_LK_ItemKind"_s, {{u"类别名称"_s, 230}, {kQueryCode, 70}}, false);
    qxDBGrid_LK_ItemName = AddPage(kName, u"qxDBGrid_LK_ItemName"_s,
                                   {{kName, 156}, {kQueryCode, 62}, {kUnit, 44}, {ItemField::Price, 56}, {kKind, 79}}, false);
    qxDBGrid_LK_MeasureUnit = AddPage(kUnit, u"qxDBGrid_LK_MeasureUnit"_s, {{kUnit, 230}, {kQueryCode, 70}}, false);
    qxDBGrid_LK_Memo = AddPage(kMemo, u"qxDBGrid_LK_Memo"_s, {{kMemo, 230}, {kQueryCode, 70}}, true);

    FLayout->addWidget(Panel_SelectInput);
    FLayout->addWidget(Notebook_Lookup, 1);
}

TqxDBGrid* TkvLookupPanel::AddPage(const QString& fieldName, const QString& gridName,
                                   const QList<std::pair<QString, int>>& columns, bool multiSelect)
{
    auto* page = new QWidget(Notebook_Lookup);
    // The page carries the field name, which is how ActivePage and LookupGrid find it again.
    page->setObjectName(fieldName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new TqxDBGrid(page);
    grid->setObjectName(gridName);
    for (const auto& [name, width] : columns)
        grid->AddColumn(name, QString(), width);
    grid->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect |
                     dgAlwaysShowSelection);
    grid->SetReadOnly(true);
    grid->SetRowSelect(multiSelect);
    // Key presses in the grid bound as input control go to LookupGridKeyDown through the panel's
    // event filter.
    grid->installEventFilter(this);
    layout->addWidget(grid);
    Notebook_Lookup->addWidget(page);
    // The remark grid reacts to row selection, joining the picks; the others take the clicked
    // entry and commit.
    if (multiSelect)
        connect(grid, &TqxDBGrid::OnAfterRowSelect, this, &TkvLookupPanel::MemoGridRowSelect);
    else
        connect(grid, &TqxDBGrid::OnCellClick, this, &TkvLookupPanel::LookupGridCellClick);
    return grid;
}

TqxDBGrid* TkvLookupPanel::LookupGrid(const QString& fieldName) const
{
    if (fieldName == kPlace)
        return qxDBGrid_LK_Place;
    if (fieldName == kKind)
        return qxDBGrid_LK_ItemKind;
    if (fieldName == kName)
        return qxDBGrid_LK_ItemName;
    if (fieldName == kUnit)
        return qxDBGrid_LK_MeasureUnit;
    if (fieldName == kMemo)
        return qxDBGrid_LK_Memo;
    // A field without a page gives null, so ShowLookup does nothing for it.
    return nullptr;
}

QString TkvLookupPanel::ActivePage() const
{
    const QWidget* page = Notebook_Lookup->currentWidget();
    return page ? page->objectName() : QString();
}

// ---------------------------------------------------------------- opening and placing

void TkvLookupPanel::ShowLookup(const QString& fieldName)
{
    TqxDBGrid* lookupGrid = LookupGrid(fieldName);
    if (!lookupGrid)
        return;
    // Placed even when already shown, so an open panel follows the cell; everything after runs
    // only on opening.
    PlacePanel();
    if (isVisible())
        return;

    // No input control while the page is switched and the query reopened; the new page's grid
    // becomes one only after it is bound.
    SetInputControl(nullptr);
    Notebook_Lookup->setCurrentWidget(lookupGrid->parentWidget());
    // Every opening starts from the whole list.
    {
        // Signals are blocked so clearing the keyword does not run SetKeyword against the previous
        // lookup.
        const QSignalBlocker block(ComboBox_LookUpKey);
        ComboBox_LookUpKey->clear();
        ComboBox_LookUpKey->setEditText(QString());
    }

    // The current budget row's kind narrows the query; it is empty when the budget is not active.
    const QString kind = FBudget.Active() ? FBudget.FieldByName(kKind)->AsString() : QString();
    // Only the page shown is bound to the lookup, so a filter change
    // refreshes one grid, not five.
    for (TqxDBGrid* g : {qxDBGrid_LK_Place, qxDBGrid_LK_ItemKind, qxDBGrid_LK_ItemName, qxDBGrid_LK_MeasureUnit,
                         qxDBGrid_LK_Memo})
        g->SetDataSource(g == lookupGrid ? DataSource_LookUp : nullptr);
    try {
        // Detached while the query reopens, so no grid reads a dataset half opened; on failure it
        // stays detached.
        DataSource_LookUp->SetDataSet(nullptr);
        // Measured before the filter: "所有" or a keyword changes what is shown
        // without opening the panel again, and nothing shown may be cut.
        FQuery.Open(fieldName, kind, [this](TqxDataSet& all) { FitColumns(LookupGrid(ActivePage()), all); });
        DataSource_LookUp->SetDataSet(&CDS_LookUp);
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
        return;
    }
    SetInputControl(lookupGrid);
    lookupGrid->ClearSelectedRows();
    // Placed again because FitColumns may have widened FPanelWidth.
    PlacePanel(); // at the width the page's entries need

    // The cell's own text; an editor that was typed into before the panel
    // came gives its text to the input box instead of to the cell.
    QString text;
    // Text already typed into the editor moves to the input box; the editor goes back to its
    // original text.
    if (TqxInplaceEdit* editor = FGrid.InplaceEditor(); editor && FGrid.EditorMode()) {
        text = editor->text();
        editor->setText(editor->OriginalText());
    } else if (const TqxField* field = FGrid.SelectedField()) {
        text = field->AsString();
    }
    // The input box holds what the cell can: typing past the field's width
    // or a character without a GBK code is refused there, with the reason.
    const TqxField* target = FGrid.SelectedField();
    LimitGbkInput(Edit_SelectInput, target ? target->Size() : 0);
    // Clearing first makes textChanged fire even when the box already held the same text, e.g. "砖"
    // left from the last opening, so the query always receives InputTyped.
    Edit_SelectInput->setText(QString());
    Edit_SelectInput->setText(text);

    {
        const QSignalBlocker block(ComboBox_LookUpKey);
        QStringList words;
        FData.ListWords(fieldName, words);
        // An empty first entry is selected, so the keyword starts empty; signals are blocked, so
        // no SetKeyword runs.
        ComboBox_LookUpKey->addItem(QString());
        ComboBox_LookUpKey->addItems(words);
        ComboBox_LookUpKey->setCurrentIndex(0);
        ComboBox_LookUpKey->setEditText(QString());
    }

    show();
    raise();
    Edit_SelectInput->setFocus();
    // setChecked does not emit clicked, so the box is reset without calling SetAll.
    CheckBox_Filtered->setChecked(false);
}

void TkvLookupPanel::HideLookup()
{
    // Stopping the timer keeps a pending tick from reopening the panel just closed.
    Timer_ShowPanel->stop();
    hide();
}

// Below the cell when there is room, else above it; the input bar always
// sits next to the cell.
void TkvLookupPanel::PlacePanel()
{
    QRect editor;
    FGrid.GetEditorBounds(editor);
    // The grid's client area ends where its scroll bars begin.
    const QRect viewport = FGrid.viewport()->geometry();
    const int clientWidth = viewport.x() + viewport.width();
    const int clientHeight = viewport.y() + viewport.height();
    int left = editor.left();
    const int top = editor.top();
    const int bottom = editor.top() + editor.height(); // as the cell's rectangle counts it
    // The panel is kept inside the client area: with width 400, client width 600 and cell left
    // 300, 300 + 400 > 600 gives left 199.
    if (left + FPanelWidth > clientWidth)
        left = std::max(0, clientWidth - FPanelWidth - 1);
    const int below = clientHeight - bottom;
    int height;
    int panelTop;
    bool barAtTop;
    // With a preferred height of 200, a cell from 150 to 170 and client height 300: below is 130,
    // top 150 is not over 200, top exceeds below, so height is 145 at top 4 with the bar at the
    // bottom.
    if (below > PreferredHeight) {
        height = PreferredHeight;
        panelTop = bottom + 1;
        barAtTop = true;
    } else if (top > PreferredHeight) {
        height = PreferredHeight;
        panelTop = top - PreferredHeight - 1;
        barAtTop = false;
    } else if (top > below) {
        height = top - 5;
        panelTop = top - height - 1;
        barAtTop = false;
    } else {
        height = below - 5;
        panelTop = bottom + 1;
        barAtTop = true;
    }
    // Clamped at 0 because top - 5 or below - 5 is negative for a cell at the very edge.
    resize(FPanelWidth, std::max(height, 0));
    SetInputBarAtTop(barAtTop);
    MoveTo(left, panelTop);
}

void TkvLookupPanel::FitColumns(TqxDBGrid* grid, TqxDataSet& source)
{
    if (!grid)
        return;
    const int line = 1; // the column lines of the lookup grids
    int columnsWidth = 0;
    // Each column is widened to fit its title or its widest entry, and is never narrowed.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TqxColumn* column = grid->Columns(i);
        QStyleOptionHeader title;
        title.initFrom(grid->horizontalHeader());
        title.text = column->Title();
        const int need = std::max(
            grid->style()->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), grid->horizontalHeader()).width() - line,
            grid->EntriesWidth(source, column->FieldName()));
        if (column->Width() < need)
            column->SetWidth(need);
        columnsWidth += column->Width() + line;
    }
    const int frames = 2 * frameWidth() + FLayout->contentsMargins().left() + FLayout->contentsMargins().right() +
                       2 * grid->frameWidth();
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const int wanted = frames + grid->verticalHeader()->sizeHint().width() + columnsWidth + scrollBar;
    const QRect viewport = FGrid.viewport()->geometry();
    const int room = viewport.x() + viewport.width() - 2;
    // The width lies between PanelWidth and the grid's room: wanted 520, room 480 and PanelWidth
    // 400 give 480; a room below PanelWidth still gives PanelWidth.
    FPanelWidth = std::max(PanelWidth, std::min(wanted, room));
}

void TkvLookupPanel::SetInputBarAtTop(bool top)
{
    const int at = FLayout->indexOf(Panel_SelectInput);
    // The layout holds only the bar and the pages, so index 0 or 1 is the whole choice; nothing
    // moves when the bar is already in place.
    if ((at == 0) == top)
        return;
    FLayout->removeWidget(Panel_SelectInput);
    FLayout->insertWidget(top ? 0 : 1, Panel_SelectInput);
}

// ---------------------------------------------------------------- the lookup and its filter

QString TkvLookupPanel::CurrentText() const { return FQuery.CurrentText(); }

// ---------------------------------------------------------------- typing

void TkvLookupPanel::Edit_SelectInputChange()
{
    // Set by SetInputFromLookup, so text copied from the list is not sent back to the query as
    // typing.
    if (FSettingInput)
        return;
    try {
        FQuery.InputTyped(Edit_SelectInput->text());
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
}

// The list keeps a current row whatever was typed; when the text matched
// none, the input box says so, for Enter will then store the text itself.
void TkvLookupPanel::ShowMatchState()
{
    const bool unmatched = FQuery.Unmatched(Edit_SelectInput->text());
    // The "unmatched" property caches the state, so the palette changes only when it flips;
    // ShowsUnmatched reads the same property.
    if (unmatched == Edit_SelectInput->property("unmatched").toBool())
        return;
    Edit_SelectInput->setProperty("unmatched", unmatched);
    // Built from the standard palette rather than the current one, so a matched state restores the
    // plain background.
    QPalette palette = Edit_SelectInput->style()->standardPalette();
    if (unmatched)
        palette.setColor(QPalette::Base, QColor(0xff, 0xe7, 0xa0));
    Edit_SelectInput->setPalette(palette);
    Edit_SelectInput->setToolTip(unmatched ? u"没有对应的条目：回车将按输入的文字录入。"_s : QString());
}

bool TkvLookupPanel::ShowsUnmatched() const { return Edit_SelectInput->property("unmatched").toBool(); }

bool TkvLookupPanel::Matched() const { return FQuery.Matched(); }

void TkvLookupPanel::SetInputFromLookup(const QString& text)
{
    FSettingInput = true;
    Edit_SelectInput->setText(text);
    FSettingInput = false;
    // The query is told to take its current row only after the text is in place.
    FQuery.TakeCurrent();
}

bool TkvLookupPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (FDestroying)
        return TqxFloatPanel::eventFilter(watched, event);
    if (watched == FGridViewport && event->type() == QEvent::MouseButtonPress)
        FPressRow = FBudget.Active() && !FBudget.IsEmpty() && FBudget.State() != TqxDataSetState::Insert
                        ? FBudget.GetBookmark()
                        : TqxBookmark();
    if (watched == Edit_SelectInput && event->type() == QEvent::KeyPress)
        return Edit_SelectInputKeyDown(static_cast<QKeyEvent*>(event));
    // Not consumed: the combo box still receives its focus-out.
    if (watched == ComboBox_LookUpKey && event->type() == QEvent::FocusOut)
        ComboBox_LookUpKeyExit();
    if (watched == InputControl() && event->type() == QEvent::KeyPress)
        return LookupGridKeyDown(static_cast<QKeyEvent*>(event));
    // Tab from the keyword goes to the list and Backtab to the input box, which completes the
    // round the input box starts.
    if ((watched == ComboBox_LookUpKey || watched == ComboBox_LookUpKey->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab && InputControl()) {
            InputControl()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Backtab) {
            Edit_SelectInput->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return TqxFloatPanel::eventFilter(watched, event);
}

bool TkvLookupPanel::Edit_SelectInputKeyDown(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Moves are forwarded to the list without modifiers; its current entry is then copied into
        // the box and selected, so typing replaces it.
        if (TqxDBGrid* grid = qobject_cast<TqxDBGrid*>(InputControl())) {
            QKeyEvent moved(QEvent::KeyPress, event->key(), Qt::NoModifier);
            QCoreApplication::sendEvent(grid, &moved);
        }
        if (FQuery.HasEntries()) {
            SetInputFromLookup(CurrentText());
            Edit_SelectInput->selectAll();
        }
        return true;
    }
    case Qt::Key_Escape:
        HideLookup();
        FGrid.setFocus();
        Q_EMIT Escaped();
        return true;
    // Tab goes round the panel (input box, keyword, list): the grid the panel
    // floats in would take it for its own cells otherwise.
    case Qt::Key_Tab:
        ComboBox_LookUpKey->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Backtab:
        if (QWidget* list = InputControl()) {
            list->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl+Enter on the remark page appends the current remark without committing: typed "加急"
        // and remark "夜间" give "加急,夜间".
        if (ctrl && ActivePage() == kMemo) {
            const QString typed = Edit_SelectInput->text();
            const QString remark = CurrentText();
            if (!remark.isEmpty())
                SetInputFromLookup(typed.isEmpty() ? remark : typed + u","_s + remark);
            return true;
        }
        // An empty lookup has no entry to take; the typed text stays.
        if (ctrl && FQuery.HasEntries())
            SetInputFromLookup(CurrentText());
        Commit();
        return true;
    default:
        return false;
    }
}

// Picking remarks with the mouse leaves the focus in the lookup grid; Enter
// and Esc there do what they do in the input box, so the hand need not go
// back to the box. On the other pages Enter takes the entry the grid is on.
bool TkvLookupPanel::LookupGridKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab: // round the panel: after the list comes the input box again
        Edit_SelectInput->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Backtab:
        ComboBox_LookUpKey->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Escape:
        HideLookup();
        FGrid.setFocus();
        Q_EMIT Escaped();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On the remark page the box is kept as built from the selected rows, not replaced by the
        // current one.
        if (ActivePage() != kMemo && FQuery.HasEntries())
            SetInputFromLookup(CurrentText());
        Commit();
        return true;
    default:
        return false;
    }
}

void TkvLookupPanel::ComboBox_LookUpKeyExit()
{
    const QString keyword = ComboBox_LookUpKey->currentText();
    // A new keyword is added on leaving, with signals blocked so adding it does not refilter.
    if (!keyword.isEmpty() && ComboBox_LookUpKey->findText(keyword, Qt::MatchExactly) < 0) {
        const QSignalBlocker block(ComboBox_LookUpKey);
        ComboBox_LookUpKey->addItem(keyword);
        ComboBox_LookUpKey->setEditText(keyword);
    }
}

void TkvLookupPanel::CheckBox_FilteredClick()
{
    try {
        FQuery.SetAll(CheckBox_Filtered->isChecked(), Edit_SelectInput->text());
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
    Edit_SelectInput->setFocus();
}

// ---------------------------------------------------------------- committing

void TkvLookupPanel::Commit()
{
    // When the table is not open, nothing is written; the panel only closes.
    if (FGrid.TableOpen()) {
        try {
            const QString page = ActivePage();
            // The remark page and unmatched text store the box as typed; otherwise the query goes
            // to the match, and a name takes the whole item and moves to the quantity column.
            if (page == kMemo || !Matched()) {
                StoreText(Edit_SelectInput->text());
            } else {
                FQuery.GotoMatch();
                if (page == kName) {
                    TakeItem(CDS_LookUp, FBudget);
                    if (TqxColumn* quantity = FGrid.FindColumn(kQuantity))
                        FGrid.SetSelectedIndex(quantity->Index());
                } else {
                    StoreText(CurrentText());
                }
            }
        } catch (const Exception& e) {
            // An edit or insert left open by the failure is cancelled, so no half-written row
            // stays; the panel still closes.
            if (FBudget.State() != TqxDataSetState::Browse)
                FBudget.Cancel();
            ShowExceptionMessage(e.Message);
        }
    }
    FGrid.setFocus();
    HideLookup();
}

void TkvLookupPanel::StoreText(const QString& text)
{
    TqxField* field = FGrid.SelectedField();
    if (!field)
        return;
    // Remarks joined from the list can outgrow the cell: refused with the
    // reason rather than cut short without a word.
    if (const QString problem = Gbk::FitProblem(text, field->Size()); !problem.isEmpty())
        throw EKavelinErr(problem);
    FBudget.Edit();
    field->SetAsString(text);
    // Posted at once: a row left in edit mode behind a closed panel would be
    // lost to a save that does not post it.
    FBudget.Post();
}

// ---------------------------------------------------------------- the mouse

void TkvLookupPanel::LookupGridCellClick()
{
    // Only clicks on the bound grid while the panel is shown count.
    if (!isVisible() || sender() != InputControl())
        return;
    SetInputFromLookup(CurrentText());
    Commit();
}

void TkvLookupPanel::MemoGridRowSelect()
{
    if (!isVisible() || InputControl() != qxDBGrid_LK_Memo || !FQuery.HasDisplayField())
        return;
    // The joined texts of all selected remark rows replace the input box.
    SetInputFromLookup(FQuery.JoinedTexts(qxDBGrid_LK_Memo->SelectedRows().Items()));
}

// ---------------------------------------------------------------- the budget grid

void TkvLookupPanel::GridEditorShow()
{
    if (TqxInplaceEdit* editor = FGrid.InplaceEditor())
        connect(editor, &QLineEdit::textEdited, this, &TkvLookupPanel::EditorTyped, Qt::UniqueConnection);
    const TqxField* field = FGrid.SelectedField();
    // Delayed opening happens only with the input-panel action checked and an empty cell.
    if (FInputPanel.isChecked() && field && field->IsNull())
        Timer_ShowPanel->start();
}

bool TkvLookupPanel::OpensByItself(const TqxColumn* column) const
{
    const TqxField* field = FGrid.SelectedField();
    return FInputPanel.isChecked() && column && column->ButtonStyle() == cbsEllipsis && field && field->IsNull();
}

void TkvLookupPanel::EditorTyped()
{
    // The first keystroke into an empty ellipsis cell opens the panel; ShowLookup then moves the
    // editor's text to the input box.
    if (FDestroying || isVisible() || !FGrid.EditorMode() || FGrid.InplaceEditor()->text().isEmpty())
        return;
    if (const TqxColumn* column = FGrid.SelectedColumn(); OpensByItself(column))
        ShowLookup(column->FieldName());
}

void TkvLookupPanel::GridCellClick(TqxColumn* column)
{
    if (FDestroying || isVisible() || FGrid.EditorMode() || column != FGrid.SelectedColumn() || FPressRow.IsNull() ||
        !FBudget.Active() || FBudget.IsEmpty() || FBudget.GetBookmark() != FPressRow || !OpensByItself(column))
        return;
    // A second click on the current row only opens the editor; GridEditorShow then starts the
    // timer that brings the panel.
    FGrid.SetEditorMode(true);
}

void TkvLookupPanel::OpenOnCurrentCell()
{
    const TqxColumn* column = FGrid.SelectedColumn();
    if (!column || column->ButtonStyle() != cbsEllipsis)
        return;
    FGrid.setFocus();
    if (FGrid.currentIndex().isValid())
        FGrid.scrollTo(FGrid.currentIndex());
    FGrid.SetEditorMode(true);
    // Checked again because the editor may refuse to open; no panel opens without it.
    if (FGrid.EditorMode())
        ShowLookup(column->FieldName());
}

void TkvLookupPanel::GridEditButtonClick()
{
    // Fields without a page are ignored by ShowLookup.
    if (const TqxColumn* column = FGrid.SelectedColumn())
        ShowLookup(column->FieldName());
}

void TkvLookupPanel::TimerTick()
{
    if (FDestroying)
        return;
    const TqxColumn* column = FGrid.SelectedColumn();
    if (column && column->ButtonStyle() == cbsEllipsis)
        ShowLookup(column->FieldName());
}

// Across windows too: the keyword box's drop-down list is a window of its
// own, and opening it does not leave the panel.
static bool Within(const QWidget* w, const QWidget* ancestor)
{
    // parentWidget crosses window boundaries, so a pop-up parented inside the panel still counts
    // as inside.
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

bool TkvLookupPanel::InsidePanel(const QWidget* w) const { return Within(w, this); }

bool TkvLookupPanel::InsideGrid(const QWidget* w) const { return Within(w, &FGrid); }

// The panel goes when the focus leaves it for another control, and when it
// leaves the budget grid altogether.
void TkvLookupPanel::FocusMoved(QWidget* old, QWidget* now)
{
    // A null new focus, as when another application takes it, leaves the panel open.
    if (FDestroying || !now || !isVisible())
        return;
    if ((InsidePanel(old) && !InsidePanel(now)) || (InsideGrid(old) && !InsideGrid(now)))
        HideLookup();
}
