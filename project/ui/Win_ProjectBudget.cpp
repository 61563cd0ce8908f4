/*
 * The budget page of a project window: a toolbar, a grouped grid over the document's budget
 * dataset, a float lookup panel, a popup menu and a total label. Commands act on the dataset's
 * rows and groups, and the actions are enabled again after each change through UpdateActions. The
 * constructor hangs the page's scroll, insert and group-change handlers and the line-number text
 * handler on the dataset, and the destructor takes them off. The grid draws group header and
 * subtotal rows bold and coloured, merges their cells by the numbered lines of GroupLines, and
 * switches to whole-row selection whenever such a row is current, because only item rows take
 * input. The clipboard item count, first read from the data module, decides whether Paste is
 * enabled.
 */
#include "Win_ProjectBudget.h"

#include "DataModule_App.h"
#include "GbkText.h"
#include "kvBudgetDrop.h"
#include "kvLookupPanel.h"
#include "kvMoneyText.h"
#include "kvProject.h"
#include "qxActionTable.h"
#include "qxUiFunctions.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxErrors.h"
#include "qxPrompter.h"
#include "Win_RecordFind.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Short names for the budget fields that the handlers below read.
const QString fNo = YssField::No;
const QString fType = YssField::RowType;
const QString fGroupNo = YssField::GroupNo;
const QString fQuantity = YssField::Quantity;
const QString fAmount = YssField::Amount;

// Backgrounds that DrawCellCanvas gives to group header rows and to subtotal rows; item rows keep
// the grid's own colours.
const QColor HeaderColor(233, 232, 228);
const QColor SubtotalColor(224, 222, 218);

// A group's name is written into its items' group field: a name that field
// cannot hold is refused with the reason, never cut or turned into "?".
bool groupNameFits(const TkvYssDataSet& ds, const QString& name)
{
    // A missing group field, or one that is not a string, gives width 0, and Gbk::FitProblem
    // decides what that means; an empty answer means the name fits.
    const TqxField* field = ds.FindField(ds.GroupField());
    const int width = field && field->Kind() == TqxFieldKind::String ? field->Size() : 0;
    const QString problem = Gbk::FitProblem(name, width);
    if (problem.isEmpty())
        return true;
    // The reason is followed by a request to enter the group field's name again, so the user knows
    // which value to retype.
    ShowMessage(problem + u"，请重新输入"_s + ds.GroupField() + u"。"_s, u"提示"_s, TMsgIcon::Warning);
    return false;
}

} // namespace

// Each line is "n=fields;format". DrawGroupCell finds line n at index n-1 and searches the part
// before the semicolon for a column's field name as a substring, so the numbers must run 1 to 4 in
// this order.
const QStringList TProjectBudgetPage::GroupLines{
    u"1=施工地点,项目类别,项目名称,单位,单价,数量,金额,备注;<Alignment>0</Alignment><Color>33023</Color>"_s,
    u"2=施工地点,项目类别,项目名称;<Alignment>1</Alignment><Color>0</Color>"_s,
    u"3=单位,单价;<Alignment>1</Alignment><Color>0</Color>"_s,
    u"4=数量,金额;<Alignment>1</Alignment><Color>0</Color>"_s,
};

TProjectBudgetPage::TProjectBudgetPage(kvProject& document, TDataModule_Data& data, QWidget* parent)
    : QWidget(parent), FDoc(document), FData(data)
{
    // Copy and delete need picked rows, paste the item clipboard, the group
    // commands a view by place or kind, the moves a neighbour to pass.
    const auto picked = [this] { return !qxDBGrid_Yss->SelectedRows().IsEmpty(); };
    // The group commands need a view whose group field exists in the dataset (HasGroupField).
    const auto grouped = [this] { return HasGroupField(); };
    CreateActions(this, {
        {.Name = u"View_Place"_s, .Caption = u"施工地点"_s, .Handler = [this] { SetView(kvProject::ViewPlace); },
         .Checkable = true},
        {.Name = u"View_ItemKind"_s, .Caption = u"项目类别"_s, .Handler = [this] { SetView(kvProject::ViewKind); },
         .Checkable = true},
        {.Name = u"Row_New"_s, .Caption = u"新增项目"_s, .Shortcut = QKeySequence(u"Ctrl+R"_s),
         .Handler = [this] { NewItem(); }, .Icon = u"list-add"_s, .IconText = u"新行"_s},
        {.Name = u"Row_Insert"_s, .Caption = u"插入项目"_s, .Shortcut = QKeySequence(u"Ctrl+I"_s),
         .Handler = [this] { InsertNewItem(); }, .Icon = u"insert-table-row"_s, .IconText = u"插入"_s},
        {.Name = u"Row_Delete"_s, .Caption = u"删除项目"_s, .Handler = [this] { DeleteRows(); }, .Icon = u"list-remove"_s,
         .IconText = u"删除"_s, .Enabled = picked},
        {.Name = u"Row_InputPanel"_s, .Caption = u"录入板"_s, .Icon = u"input-keyboard"_s, .Checkable = true,
         .Hint = u"显示/隐藏录入板"_s},
        {.Name = u"Row_Copy"_s, .Caption = u"复制项目"_s, .Handler = [this] { CopyRows(); }, .Icon = u"edit-copy"_s,
         .Enabled = picked},
        {.Name = u"Row_Paste"_s, .Caption = u"粘贴项目"_s, .Handler = [this] { PasteRows(); }, .Icon = u"edit-paste"_s,
         .Enabled = [this] { return FClipboardCount > 0; }},
        {.Name = u"Row_Find"_s, .Caption = u"查找项目(&F)..."_s, .Shortcut = QKeySequence(u"Ctrl+F"_s),
         .Handler = [this] { FindRow(); }, .Icon = u"edit-find"_s, .IconText = u"查找"_s},
        {.Name = u"Row_FindNext"_s, .Caption = u"查找下一个"_s, .Shortcut = QKeySequence(Qt::Key_F3),
         .Handler = [this] { FindNextRow(); }, .Icon = u"go-down-search"_s},
        {.Name = u"Group_New"_s, .Caption = u"新增组..."_s, .Handler = [this] { NewGroup(); }, .Icon = u"folder-new"_s,
         .IconText = u"新组"_s, .Enabled = grouped},
        {.Name = u"Group_Modify"_s, .Caption = u"修改组..."_s, .Handler = [this] { ModifyGroup(); },
         .Icon = u"document-edit"_s, .IconText = u"修改"_s, .Enabled = grouped},
        {.Name = u"Group_Delete"_s, .Caption = u"删除组"_s, .Handler = [this] { DeleteGroup(); }, .Icon = u"edit-delete"_s,
         .IconText = u"删除"_s, .Enabled = grouped},
        {.Name = u"Group_MoveToHead"_s, .Caption = u"移动到头"_s, .Handler = [this] { MoveToHead(); },
         .Icon = u"go-top"_s},
        {.Name = u"Group_MoveToTail"_s, .Caption = u"移动到尾"_s, .Handler = [this] { MoveToTail(); },
         .Icon = u"go-bottom"_s},
        {.Name = u"Group_MoveUp"_s, .Caption = u"上移组"_s, .Shortcut = QKeySequence(u"Ctrl+Shift+Up"_s),
         .Handler = [this] { MoveGroupUp(); }, .Icon = u"go-up"_s, .Enabled = [this] { return CurrentGroupIndex() > 0; }},
        {.Name = u"Group_MoveDown"_s, .Caption = u"下移组"_s, .Shortcut = QKeySequence(u"Ctrl+Shift+Down"_s),
         .Handler = [this] { MoveGroupDown(); }, .Icon = u"go-down"_s, .Enabled = [this] {
             // Move Down is enabled only with a current group that has another after it: with 4
             // groups, index 2 gives 3 < 4 and is enabled, while index 3 or -1 is not.
             const int index = CurrentGroupIndex();
             return index >= 0 && index + 1 < FDoc.kvYssDS_Main.GroupCount();
         }},
    });
    // The two view actions share an exclusive group, so checking one unchecks the other.
    ActionGroup_View = new QActionGroup(this);
    ActionGroup_View->addAction(ActionOf(this, u"View_Place"_s));
    ActionGroup_View->addAction(ActionOf(this, u"View_ItemKind"_s));
    Row_InputPanel = ActionOf(this, u"Row_InputPanel"_s);
    // The switch is the document's: the action shows it and tells it the user's choice.
    Row_InputPanel->setChecked(FDoc.InputPanel());
    // QAction::setChecked emits toggled only when the state really changes, so the two connections
    // cannot keep calling each other.
    connect(&FDoc, &kvProject::InputPanelChanged, Row_InputPanel, &QAction::setChecked);
    connect(Row_InputPanel, &QAction::toggled, &FDoc, &kvProject::SetInputPanel);

    ToolBar_Yss = new QToolBar(this);
    ToolBar_Yss->setObjectName(u"ToolBar_Yss"_s);
    ToolBar_Yss->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FillToolBar(ToolBar_Yss, this,
                {u"View_ItemKind"_s, u"View_Place"_s, u"-"_s, u"Row_New"_s, u"Row_Insert"_s, u"Row_Delete"_s,
                 u"Row_InputPanel"_s, u"Row_Copy"_s, u"Row_Paste"_s, u"Row_Find"_s, u"-"_s, u"Group_New"_s,
                 u"Group_Modify"_s, u"Group_Delete"_s, u"Group_MoveUp"_s, u"Group_MoveDown"_s});

    DataSource_Yss = new TqxDataSource(&FDoc.kvYssDS_Main, this);
    qxDBGrid_Yss = new TqxDBGrid(this);
    qxDBGrid_Yss->setObjectName(u"qxDBGrid_Yss"_s);
    // Whole-row selection is left out here; AfterScroll adds and removes dgRowSelect as the
    // current row changes between generated rows and items.
    qxDBGrid_Yss->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                             dgAlwaysShowSelection | dgCancelOnExit);
    qxDBGrid_Yss->SetRowSelect(true);
    qxDBGrid_Yss->SetEnterToNext(false);
    qxDBGrid_Yss->SetEofCanAppend(false);
    qxDBGrid_Yss->SetGroups(GroupLines);
    qxDBGrid_Yss->SetDataSource(DataSource_Yss);
    CreateColumns();
    // It opens on the columns with an ellipsis button and follows Row_InputPanel itself.
    qxFloatPanel_Selected = new TkvLookupPanel(*qxDBGrid_Yss, FDoc.kvYssDS_Main, FData, *Row_InputPanel);

    PopupMenu_Yss = new QMenu(this);
    PopupMenu_Yss->setObjectName(u"PopupMenu_Yss"_s);
    FillMenu(PopupMenu_Yss, this,
             {u"Row_New"_s, u"Row_Insert"_s, u"Row_Delete"_s, u"-"_s, u"Row_Copy"_s, u"Row_Paste"_s, u"-"_s,
              u"Row_Find"_s, u"Row_FindNext"_s, u"-"_s, u"Group_New"_s, u"Group_Modify"_s, u"Group_Delete"_s,
              u"Group_MoveToHead"_s, u"Group_MoveToTail"_s, u"Group_MoveUp"_s, u"Group_MoveDown"_s, u"-"_s,
              u"View_Place"_s, u"View_ItemKind"_s});
    // The request comes in viewport coordinates, which are mapped to the screen for popup.
    qxDBGrid_Yss->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(qxDBGrid_Yss, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu_Yss->popup(qxDBGrid_Yss->viewport()->mapToGlobal(at)); });
    OpenMenuByKeys(qxDBGrid_Yss, PopupMenu_Yss);

    qxDBGrid_Yss->OnDrawCellCanvas = [this](QString& text, TqxColumn* column, TqxCellCanvas& canvas) {
        DrawCellCanvas(text, column, canvas);
    };
    qxDBGrid_Yss->OnDrawGroupCell = [this](TqxDBGrid*, TqxColumn* column, QString& group, QString& text,
                                           TqxCellCanvas& canvas) { DrawGroupCell(column, group, text, canvas); };
    // Both handlers only narrow the grid's answer: on a header or subtotal row, cells take no
    // input and no row selection starts.
    qxDBGrid_Yss->OnCellCanInput = [this](TqxDBGrid*, TqxColumn*, bool& can) { can = can && CurrentIsItem(); };
    qxDBGrid_Yss->OnBeforeRowSelect = [this](TqxDBGrid*, bool& can) { can = can && CurrentIsItem(); };
    connect(qxDBGrid_Yss, &TqxDBGrid::OnAfterRowSelect, this, &TProjectBudgetPage::UpdateActions);
    // The line number is not typed: entering it moves on.
    connect(qxDBGrid_Yss, &TqxDBGrid::OnColEnter, this, [this] {
        // Column 0 is the line number. The skip happens only in cell mode; in row mode the whole
        // row is selected anyway.
        if (qxDBGrid_Yss->SelectedIndex() == 0 && !(qxDBGrid_Yss->Options() & dgRowSelect))
            qxDBGrid_Yss->SetSelectedIndex(1);
    });

    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // These handlers capture this, so the destructor must clear them.
    ds.AfterScroll = [this](TqxDataSet*) { AfterScroll(); };
    ds.AfterInsert = [this](TqxDataSet*) { qxDBGrid_Yss->ClearSelectedRows(); };
    ds.OnGroupChanging = [this](TkvYssDataSet*, const QString& oldGroup, const QString& newGroup) {
        GroupChanging(oldGroup, newGroup);
    };
    // The line-number column: "2-5" on an item, the group number on a header.
    ds.FieldByName(fNo)->OnGetText = [&ds](TqxField* sender, QString& text, bool) {
        const int type = ds.FieldByName(fType)->AsInteger();
        const int group = ds.FieldByName(fGroupNo)->AsInteger();
        if (type == rtGroupHeader)
            text = QString::number(group);
        else if (type == rtItem)
            text = QString::number(group) + u'-' + QString::number(sender->AsInteger());
        else if (type == rtSubtotal)
            text.clear();
        else
            text = u"****"_s;
    };

    connect(qxDBGrid_Yss, &TqxDBGrid::OnInplaceEditorShow, this, &TProjectBudgetPage::WatchEditor);
    connect(qxDBGrid_Yss, &TqxDBGrid::OnInplaceEditorEnter, this, &TProjectBudgetPage::WatchEditor);
    connect(qxFloatPanel_Selected, &TkvLookupPanel::Escaped, this, &TProjectBudgetPage::DropFreshRow);

    Label_YssTotal = new QLabel(this);
    Label_YssTotal->setObjectName(u"Label_YssTotal"_s);
    StyleTotalLabel(Label_YssTotal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar_Yss);
    layout->addWidget(qxDBGrid_Yss, 1);
    layout->addWidget(Label_YssTotal);
    // Total and clipboard count are read once here; afterwards the count is kept up to date
    // through SetClipboardCount.
    UpdateTotal();
    FClipboardCount = FData.ClipboardCount();
    UpdateActions();
}

// The document may outlive the page: it keeps no handler of it.
TProjectBudgetPage::~TProjectBudgetPage()
{
    // All four handlers installed by the constructor are removed, so the dataset calls nothing
    // through this page after it is gone.
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    ds.AfterScroll = nullptr;
    ds.AfterInsert = nullptr;
    ds.OnGroupChanging = nullptr;
    ds.FieldByName(fNo)->OnGetText = nullptr;
}

TkvYssDataSet& TProjectBudgetPage::DataSet() const { return FDoc.kvYssDS_Main; }

void TProjectBudgetPage::AttachDragInfo(TqxDragInfo& drag)
{
    // The drop handler is created on the first call only; later calls keep it, even when a
    // different drag info is passed.
    if (!FDrop)
        // A child of the grid: the grid's drag handler never outlives the object it calls.
        FDrop = new TkvBudgetDrop(*qxDBGrid_Yss, FDoc.kvYssDS_Main, drag, qxDBGrid_Yss);
}

void TProjectBudgetPage::CreateColumns()
{
    // One grid column: bound field, width in pixels, whether it is read-only, whether it gets an
    // ellipsis button, and a title (left empty unless given).
    struct Col {
        QString field;
        int width;
        bool readOnly;
        bool lookup;
        QString title;
    };
    // The line number and the amount are read-only, because the grid fills them and the user does
    // not type them; the amount column alone gets its own title, 合计.
    const Col cols[] = {
        {YssField::No, 44, true, false, {}},          {YssField::Place, 79, false, true, {}},
        {YssField::Kind, 86, false, true, {}},        {YssField::Name, 115, false, true, {}},
        {YssField::Unit, 44, false, true, {}},        {YssField::Price, 58, false, false, {}},
        {YssField::Quantity, 53, false, false, {}},   {YssField::Amount, 76, true, false, u"合计"_s},
        {YssField::Note, 194, false, true, {}},
    };
    for (const Col& c : cols) {
        TqxColumn* column = qxDBGrid_Yss->AddColumn(c.field, c.title, c.width);
        column->SetReadOnly(c.readOnly);
        if (c.lookup)
            column->SetButtonStyle(cbsEllipsis);
    }
    // The long texts take what a wide window has to spare.
    qxDBGrid_Yss->FindColumn(YssField::Name)->SetStretch(true);
    qxDBGrid_Yss->FindColumn(YssField::Note)->SetStretch(true);
}

// ---------------------------------------------------------------- drawing

int TProjectBudgetPage::RowTypeAt(const TqxCellCanvas& canvas) const
{
    // The row is read through the canvas bookmark, not the dataset's current record, because the
    // grid paints every visible row while only one of them is current.
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    if (canvas.Bookmark.IsNull()) // the row being inserted is an item
        return rtItem;
    return ds.ValueAt(canvas.Bookmark, ds.FieldByName(fType)->Index()).toInt();
}

void TProjectBudgetPage::DrawCellCanvas(QString&, TqxColumn*, TqxCellCanvas& canvas)
{
    // Item rows and rows of any other type return unchanged.
    const int type = RowTypeAt(canvas);
    if (type != rtGroupHeader && type != rtSubtotal)
        return;
    canvas.Font.setBold(true);
    canvas.BrushColor = type == rtGroupHeader ? HeaderColor : SubtotalColor;
}

void TProjectBudgetPage::DrawGroupCell(TqxColumn* column, QString& group, QString& text, TqxCellCanvas& canvas)
{
    // The line-number column, index 0, is never merged, so a header keeps its group number there.
    if (!column || column->Index() == 0)
        return;
    const int type = RowTypeAt(canvas);
    if (type != rtGroupHeader && type != rtSubtotal)
        return;
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    const auto value = [&](const QString& field) { return ds.ValueAt(canvas.Bookmark, ds.FieldByName(field)->Index()); };
    const QString& name = column->FieldName();
    const auto inGroup = [&](int n) { return GroupLines[n - 1].section(u';', 0, 0).contains(name); };
    if (type == rtGroupHeader) {
        if (!inGroup(1))
            return;
        group = u"1"_s;
        const TGroupInfo* info = ds.FindGroupByNo(value(fGroupNo).toInt());
        text = u"【"_s + (info ? info->GroupName() : QString()) + u"】"_s;
        return;
    }
    // A subtotal row splits into three cells: a label, its Quantity value shown as an item count
    // (3.0 gives "项目数：3 条"), and its amount to two decimals (1234.5 gives "1234.50").
    if (inGroup(2)) {
        group = u"2"_s;
        text = u"小计: "_s;
    } else if (inGroup(3)) {
        group = u"3"_s;
        text = u"项目数：%1 条"_s.arg(qRound64(value(fQuantity).toDouble()));
    } else if (inGroup(4)) {
        group = u"4"_s;
        text = QString::asprintf("%5.2f", value(fAmount).toDouble());
    }
}

// ---------------------------------------------------------------- state

bool TProjectBudgetPage::CurrentIsItem() const
{
    // An inactive or empty dataset has no current item, so it counts as not an item.
    const TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    return ds.Active() && !ds.IsEmpty() && ds.FieldByName(fType)->AsInteger() == rtItem;
}

void TProjectBudgetPage::AfterScroll()
{
    const TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // An empty dataset counts as not generated, so the grid stays in cell mode and can be typed
    // into.
    const bool generated = !ds.IsEmpty() && !CurrentIsItem();
    const bool wasRowSelect = qxDBGrid_Yss->Options() & dgRowSelect;
    // The mode changes only when it differs from the wanted one, so moving between items does not
    // put the cursor back on column 1.
    if (generated && !wasRowSelect) {
        qxDBGrid_Yss->SetOptions(qxDBGrid_Yss->Options() | dgRowSelect);
    } else if (!generated && wasRowSelect) {
        qxDBGrid_Yss->SetOptions(qxDBGrid_Yss->Options() & ~TDBGridOptions(dgRowSelect));
        // From a whole row the keys arrive at the first column after 序号; a
        // click arrives at the cell clicked, where the user is about to type.
        if (!qxDBGrid_Yss->MousePressing())
            qxDBGrid_Yss->SetSelectedIndex(1);
    }
    UpdateActions();
}

void TProjectBudgetPage::GroupChanging(const QString& oldGroup, const QString& newGroup)
{
    // The column of the field being grouped by is hidden, and the one for the field no longer
    // grouped by is shown again.
    if (TqxColumn* c = qxDBGrid_Yss->FindColumn(oldGroup))
        c->SetVisible(true);
    if (TqxColumn* c = qxDBGrid_Yss->FindColumn(newGroup))
        c->SetVisible(false);
    // Any group field other than ViewPlace checks the item-kind action.
    if (QAction* a = ActionOf(this, newGroup == kvProject::ViewPlace ? u"View_Place"_s : u"View_ItemKind"_s))
        a->setChecked(true);
    UpdateActions();
}

void TProjectBudgetPage::SetClipboardCount(int count)
{
    FClipboardCount = count;
    UpdateActions();
}

void TProjectBudgetPage::UpdateActions() { UpdateEnabling(this); }

bool TProjectBudgetPage::HasGroupField() const
{
    const TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // A view needs both a group field name and a field of that name in the dataset.
    return !ds.GroupField().isEmpty() && ds.FindField(ds.GroupField());
}

// ---------------------------------------------------------------- commands

void TProjectBudgetPage::SetView(const QString& groupField)
{
    qxDBGrid_Yss->ClearSelectedRows();
    FDoc.SetView(groupField);
}

void TProjectBudgetPage::NewRow()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // The new item goes into the group of the current row, header or subtotal alike.
    ds.AppendItem(ds.CurrentGroup());
    qxDBGrid_Yss->ClearSelectedRows(); // the bulk insert raises no insert or scroll event
    AfterScroll(); // the new item is edited cell by cell, also when a header was current
}

void TProjectBudgetPage::InsertRow()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    ds.InsertItem(ds.CurrentGroup());
    qxDBGrid_Yss->ClearSelectedRows();
    AfterScroll();
}

void TProjectBudgetPage::DeleteRows()
{
    if (qxDBGrid_Yss->SelectedRows().IsEmpty())
        return;
    // After deleting, the selection is cleared and the actions are updated, so Delete and Copy
    // become disabled until rows are picked again.
    FDoc.kvYssDS_Main.DeleteRows(qxDBGrid_Yss->SelectedRows().Items());
    qxDBGrid_Yss->ClearSelectedRows();
    UpdateActions();
}

void TProjectBudgetPage::CopyRows()
{
    if (qxDBGrid_Yss->SelectedRows().IsEmpty()) {
        ShowMessage(u"您没有选中项目，请先选择项目！"_s, u"提示"_s, TMsgIcon::Information);
        return;
    }
    FData.CopyToClipboard(qxDBGrid_Yss->SelectedRows().Items(), &FDoc.kvYssDS_Main);
    FData.NotifyClipboard();
}

void TProjectBudgetPage::PasteRows()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // Nothing is pasted without a current group.
    TGroupInfo* group = ds.CurrentGroup();
    if (!group)
        return;
    const QString groupName = group->GroupName();
    // Any group field other than ViewPlace is written as the item-kind field.
    const QString field = ds.GroupField() == kvProject::ViewPlace ? kvProject::ViewPlace : kvProject::ViewKind;
    // Each clipboard item becomes a new row at the end of the current group and then gets that
    // group's name in its group field. Three copied items from other groups give three new rows
    // here, all in this group.
    qxDBGrid_Yss->setUpdatesEnabled(false);
    const int count = FData.ClipboardCount();
    for (int i = 0; i < count; ++i) {
        NewRow();
        FData.PasteFromClipboard(&ds, i);
        ds.Edit();
        ds.FieldByName(field)->SetAsString(groupName);
        ds.Post();
    }
    qxDBGrid_Yss->setUpdatesEnabled(true);
}

void TProjectBudgetPage::FindRow() { ShowRecordFind(qxDBGrid_Yss); }

void TProjectBudgetPage::NewGroup()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    const QString field = ds.GroupField();
    QStringList suggestions;
    if (field == kvProject::ViewPlace)
        FData.ListPlaces(suggestions);
    else if (field == kvProject::ViewKind)
        FData.ListItemCategories(suggestions);
    // Suggestions come from the data module, for place or for item category only; any other group
    // field gets an empty list.
    const std::optional<QString> name =
        Prompter().InputText({u"新建"_s + field, u"请输入一个"_s + field, QString(), false, suggestions});
    // A cancelled dialog (no value) or a name the group field cannot hold adds nothing.
    if (!name || !groupNameFits(ds, *name))
        return;
    // When the dataset refuses the name, the error is shown to the user and not passed on to the
    // caller.
    try {
        ds.AddGroup(*name);
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"提示"_s, TMsgIcon::Error);
    }
}

void TProjectBudgetPage::ModifyGroup()
{
    TGroupInfo* group = FDoc.kvYssDS_Main.CurrentGroup();
    if (!group)
        return;
    const std::optional<QString> name =
        Prompter().InputText({u"修改组信息"_s, u"请输入修改后的组名："_s, group->GroupName(), false, {}});
    // If the dialog is cancelled or the name does not fit, the old name stays. The grid is
    // repainted either way, because header cells take the name from the group info each time they
    // are drawn.
    if (name && groupNameFits(FDoc.kvYssDS_Main, *name))
        group->SetGroupName(*name);
    qxDBGrid_Yss->viewport()->update();
}

void TProjectBudgetPage::DeleteGroup()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    TGroupInfo* group = ds.CurrentGroup();
    if (!group)
        return;
    const QString name = group->GroupName();
    // No is the default button, so pressing Enter does not delete.
    if (ShowMessage(u"您真的要删除"_s + ds.GroupField() + u"为【"_s + name + u"】吗？"_s, u"删除"_s,
                    TMsgIcon::Question, mbYes | mbNo, mbNo) != mbYes)
        return;
    qxDBGrid_Yss->ClearSelectedRows();
    ds.DeleteGroup(name, true);
    ds.Regroup();
}

void TProjectBudgetPage::MoveToHead()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    // The cursor goes to the header row of the current group, and MoveToTail sends it to the
    // group's subtotal row; with no current group, neither does anything.
    if (const TGroupInfo* group = ds.CurrentGroup())
        ds.LocateHeader(group->GroupNo);
}

void TProjectBudgetPage::MoveToTail()
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    if (const TGroupInfo* group = ds.CurrentGroup())
        ds.LocateSubtotal(group->GroupNo);
}
