/*
 * Shows the item library: a category tree over CDS_SYSItemCate and a grid over this window's own
 * cloned cursor of the shared items table, filtered to the chosen category's path. The toolbar and
 * two context menus share one set of named actions. UpdateActions re-evaluates them from the
 * tables' read-only state, the tree selection, the picked rows and the clipboard count, which
 * arrives as a message event. Category changes go through the category dialog and refresh tree
 * nodes. Items change through the item editor, the clipboard and drops from a budget grid, and are
 * then saved through FData.SaveItems. Guard turns exceptions into error messages, and the grid's
 * column layout is loaded at construction and saved when the dialog closes.
 */
#include "Win_ItemTemplate.h"

#include "AppClasses.h"
#include "DataModule_App.h"
#include "Win_EditItem.h"
#include "Win_PriceListImport.h"
#include "Win_RecordFind.h"
#include "kvTreeView.h"
#include "qxActionTable.h"
#include "qxDBCtrls.h"
#include "qxNotices.h"
#include "qxDragInfo.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxPrompter.h"
#include "qxUiFunctions.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

const QString fName = ItemField::Name;
// DefaultCategory offers a category as the category of a new item only when its parent has this
// name.
const QString kTradeParent = u"项目类别"_s;
// Semicolon-separated list of the fields copied from each dropped budget row into the library.
const QString kDropFields = u"项目类别;项目名称;单价;单位;备注"_s;


} // namespace

// Key under which FInfo gives the path of the grid's layout file.
const QString TForm_ItemTemp::LayoutKey = u"模板网格"_s;

TForm_ItemTemp::TForm_ItemTemp(TDataModule_Data& data, const TAppGlobalInfo& info, TqxDragInfo& drag, QWidget* parent)
    : TForm_KavelinDialog(parent), FData(data), FInfo(info), FDrag(drag)
{
    setObjectName(u"TForm_ItemTemp"_s);
    setWindowTitle(u"项目库"_s);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    qxHeadPanel1->SetDescription(u"分类项目库，以便能更好的使用项目..."_s);
    setMinimumSize(MinWidth, MinHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    // Categories and items can be changed while their tables could be read
    // and written; the root category is no category, and the system's own
    // categories stay.
    const auto cates = [this] { return !CategoriesReadOnly(); };
    // These predicates serve as the actions' .Enabled entries and read the shared tables'
    // read-only state and the tree's selection.
    const auto items = [this] { return !ItemsReadOnly(); };
    const auto chosenCate = [this] {
        const TItemCate* cate = kvTreeView1->SelectedCategory();
        return !CategoriesReadOnly() && cate && !cate->IsRoot;
    };
    // The delete entry calls chosenCate first, so SelectedCategory is known to be non-null before
    // IsSystem is read.
    CreateActions(this, {
        {.Name = u"Action_NewCate"_s, .Caption = u"新建分类(&N)..."_s, .Handler = [this] { NewCategory(); },
         .Icon = u"folder-new"_s, .IconText = u"新建"_s, .Hint = u"新建分类"_s, .Enabled = cates},
        {.Name = u"Action_ModifyCate"_s, .Caption = u"修改分类(&M)"_s, .Handler = [this] { ModifyCategory(); },
         .Icon = u"document-edit"_s, .IconText = u"修改"_s, .Hint = u"修改分类"_s, .Enabled = chosenCate},
        {.Name = u"Action_DeleteCate"_s, .Caption = u"删除分类(&D)"_s, .Handler = [this] { DeleteCategory(); },
         .Icon = u"edit-delete"_s, .IconText = u"删除"_s, .Hint = u"删除分类"_s,
         .Enabled = [this, chosenCate] { return chosenCate() && !kvTreeView1->SelectedCategory()->IsSystem; }},
        {.Name = u"Action_Expand"_s, .Caption = u"展开所有"_s, .Handler = [this] { ExpandAll(); }},
        {.Name = u"Action_InExpand"_s, .Caption = u"闭合所有"_s, .Handler = [this] { CollapseAll(); }},
        {.Name = u"Action_CopyItem"_s, .Caption = u"复制项目"_s, .Shortcut = QKeySequence::Copy,
         .Handler = [this] { CopyItems(); }, .Icon = u"edit-copy"_s, .IconText = u"复制"_s, .Hint = u"复制项目"_s},
        {.Name = u"Action_PasteItem"_s, .Caption = u"粘贴项目"_s, .Shortcut = QKeySequence::Paste,
         .Handler = [this] { PasteItems(); }, .Icon = u"edit-paste"_s, .IconText = u"粘贴"_s, .Hint = u"粘贴项目"_s,
         .Enabled = [this] { return !ItemsReadOnly() && FClipboardCount > 0; }},
        {.Name = u"Action_NewItem"_s, .Caption = u"新增项目(&N)"_s, .Handler = [this] { NewItem(); },
         .Icon = u"list-add"_s, .IconText = u"新增"_s, .Hint = u"新增项目"_s, .Enabled = items},
        {.Name = u"Action_ModifyItem"_s, .Caption = u"修改项目(&M)"_s, .Handler = [this] { ModifyItem(); },
         .Hint = u"修改项目"_s, .Enabled = items},
        {.Name = u"Action_DeleteItem"_s, .Caption = u"删除项目(&D)"_s, .Handler = [this] { DeleteItems(); },
         .Icon = u"list-remove"_s, .Hint = u"删除项目"_s, .Enabled = items},
        {.Name = u"Action_Find"_s, .Caption = u"查找项目..."_s, .Shortcut = QKeySequence::Find,
         .Handler = [this] { FindItem(); }, .Icon = u"edit-find"_s, .IconText = u"查找"_s, .Hint = u"查找项目"_s},
        {.Name = u"Action_Refresh"_s, .Caption = u"刷新树(&R)"_s, .Handler = [this] { RefreshTree(); },
         .Icon = u"view-refresh"_s, .IconText = u"刷新"_s, .Hint = u"刷新树"_s},
        {.Name = u"Action_ImportPrices"_s, .Caption = u"导入价格表(&I)..."_s,
         .Handler = [this] { ImportPriceList(FData, this, RunDialog); }, .Icon = u"document-import"_s,
         .IconText = u"导入"_s, .Hint = u"把供应商的 Excel 或 CSV 价格表导入项目库"_s, .Enabled = items},
    });

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    FillToolBar(ToolBar1, this,
                {u"Action_NewCate"_s, u"Action_ModifyCate"_s, u"Action_DeleteCate"_s, u"Action_Refresh"_s, u"-"_s,
                 u"Action_CopyItem"_s, u"Action_PasteItem"_s, u"Action_NewItem"_s, u"Action_Find"_s,
                 u"Action_ImportPrices"_s});

    DataSource_Cate = new TqxDataSource(&FData.CDS_SYSItemCate, this);
    DataSource_Cate->setObjectName(u"DataSource_Cate"_s);
    kvTreeView1 = new TkvTreeView;
    kvTreeView1->setObjectName(u"kvTreeView1"_s);
    kvTreeView1->SetRootName(u"项目类别树"_s);
    kvTreeView1->SetDataSource(DataSource_Cate);
    kvTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    kvTreeView1->setMouseTracking(true); // hot tracking
    kvTreeView1->setMinimumWidth(80);
    connect(kvTreeView1, &TkvTreeView::Change, this, &TForm_ItemTemp::CategoryChanged);

    // The filter is set before the cursor is cloned and reads FFilter on each call, so
    // ShowCategory changes which rows pass by assigning FFilter and cloning again.
    CDS_SYSItems.OnFilterRow = [this](const TqxDataSet& ds, const TqxRowView& row) { return FFilter.Passes(ds, row); };
    CDS_SYSItems.CloneCursor(FData.CDS_SYSItems);
    DataSource_Items = new TqxDataSource(&CDS_SYSItems, this);
    DataSource_Items->setObjectName(u"DataSource_Items"_s);
    DataSource_Items->SetAutoEdit(false);
    qxDBGrid1 = new TqxDBGrid;
    qxDBGrid1->setObjectName(u"qxDBGrid1"_s);
    qxDBGrid1->SetEnterToNext(true);
    // ShowReadOnly later turns appending at the end back off when the items table is read-only.
    qxDBGrid1->SetEofCanAppend(true);
    // Items are picked by clicking them (Ctrl and Shift as in any list) or
    // with Shift and the arrows; the picked rows are what is dragged or copied.
    qxDBGrid1->SetRowSelect(true);
    qxDBGrid1->SetCellClickSelectsRow(true);
    qxDBGrid1->SetAutoBeginDrag(true);
    qxDBGrid1->SetDataSource(DataSource_Items);
    qxDBGrid1->AddColumn(fName, QString(), 119);
    qxDBGrid1->AddColumn(ItemField::Unit);
    qxDBGrid1->AddColumn(ItemField::Price, QString(), 49);
    qxDBGrid1->AddColumn(ItemField::Note, QString(), 143);
    connect(qxDBGrid1, &TqxDBGrid::OnRowDblClick, this, &TForm_ItemTemp::ModifyItem);
    connect(qxDBGrid1, &TqxDBGrid::OnStartDrag, this,
            [this] { FDrag.BeginDrag(TqxDragInfo::skItemLibrary, qxDBGrid1, true); });
    connect(qxDBGrid1, &TqxDBGrid::OnEndDrag, this, [this](QObject*) { FDrag.EndDrag(); });
    // Leaving the grid withdraws acceptance; every other drag state goes to GridDragOver.
    qxDBGrid1->OnDragOver = [this](TqxDBGrid*, QObject*, int x, int y, TDragState state, bool& accept) {
        if (state == dsDragLeave)
            accept = false;
        else
            GridDragOver(x, y, accept);
    };
    // Only drops that started from a budget grid are taken; a source that is not a TqxDBGrid casts
    // to null, which DropBudgetRows refuses.
    connect(qxDBGrid1, &TqxDBGrid::OnDragDrop, this, [this](QObject* source, int, int) {
        if (FDrag.SourceKind == TqxDragInfo::skBudgetGrid)
            DropBudgetRows(qobject_cast<TqxDBGrid*>(source));
    });
    // Picking rows changes which actions apply, so they are re-evaluated.
    connect(qxDBGrid1, &TqxDBGrid::OnAfterRowSelect, this, &TForm_ItemTemp::UpdateActions);

    PopupMenu_Tree = new QMenu(this);
    PopupMenu_Tree->setObjectName(u"PopupMenu_Tree"_s);
    FillMenu(PopupMenu_Tree, this,
             {u"Action_Expand"_s, u"Action_InExpand"_s, u"-"_s, u"Action_NewCate"_s, u"Action_ModifyCate"_s,
              u"Action_DeleteCate"_s});
    kvTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(kvTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu_Tree->popup(kvTreeView1->viewport()->mapToGlobal(at)); });
    PopupMenu_Grid = new QMenu(this);
    PopupMenu_Grid->setObjectName(u"PopupMenu_Grid"_s);
    FillMenu(PopupMenu_Grid, this,
             {u"Action_CopyItem"_s, u"Action_PasteItem"_s, u"-"_s, u"Action_NewItem"_s, u"Action_ModifyItem"_s,
              u"Action_DeleteItem"_s, u"-"_s, u"Action_Find"_s, u"Action_ImportPrices"_s});
    qxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(qxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu_Grid->popup(qxDBGrid1->viewport()->mapToGlobal(at)); });
    OpenMenuByKeys(qxDBGrid1, PopupMenu_Grid);
    OpenMenuByKeys(kvTreeView1, PopupMenu_Tree);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(u"TabSet1"_s);
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->addTab(u"系统项目库"_s);
    TabSet1->setDrawBase(false);
    TabSet1->setExpanding(false);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"Splitter1"_s);
    splitter->addWidget(kvTreeView1);
    splitter->addWidget(qxDBGrid1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 410});
    splitter->setChildrenCollapsible(false);

    Label_ReadOnly = new QLabel(this);
    Label_ReadOnly->setObjectName(u"Label_ReadOnly"_s);
    Label_ReadOnly->setWordWrap(true);
    Label_ReadOnly->setStyleSheet(u"color: #b00000; padding: 2px 4px;"_s);
    Label_ReadOnly->hide();

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, HeadHeight, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(ToolBar1);
    rows->addWidget(Label_ReadOnly);
    rows->addWidget(splitter, 1);
    rows->addWidget(TabSet1);
    resize(560, 400);

    // This is the count at start; later counts arrive as MSG_CLIPBOARD_COUNT messages handled in
    // event.
    FClipboardCount = FData.ClipboardCount();
    ShowReadOnly();
    LoadGridLayout();
    // Units and prices are short: their columns show every one whole, even
    // the four-figure prices a layout from a smaller library was not made for.
    for (const QString& field : {ItemField::Unit, ItemField::Price}) {
        // A column is only ever widened: a price column 49 wide whose longest entry needs 60
        // becomes 60, while one needing 40 stays at 49. Running after LoadGridLayout lets this
        // correct widths from a saved layout.
        TqxColumn* column = qxDBGrid1->FindColumn(field);
        column->SetWidth(std::max(column->Width(), qxDBGrid1->EntriesWidth(CDS_SYSItems, field)));
    }
    // The tree is filled first, then the grid is shown with no node chosen.
    kvTreeView1->LoadTree();
    ShowCategory(nullptr);
    UpdateActions();
}

TForm_ItemTemp::~TForm_ItemTemp()
{
    // The view goes before the grid that shows it.
    DataSource_Items->SetDataSet(nullptr);
    // The filter callback captures this, so it is removed before the window goes.
    CDS_SYSItems.OnFilterRow = nullptr;
}

void TForm_ItemTemp::Guard(const std::function<void()>& work)
{
    // Shows any Exception from work as an error message, so a failure ends only that one step.
    try {
        work();
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"提示"_s, TMsgIcon::Error);
    }
}

// Both checks read the shared tables, not this window's clone.
bool TForm_ItemTemp::ItemsReadOnly() const { return FData.CDS_SYSItems.ReadOnly(); }

bool TForm_ItemTemp::CategoriesReadOnly() const { return FData.CDS_SYSItemCate.ReadOnly(); }

void TForm_ItemTemp::ShowReadOnly()
{
    // Collects one note per read-only table, one per line, and hides the label when neither table
    // has one. The grid's editing and appending follow the items table alone.
    QStringList notes;
    for (const TqxDataSet* table : {&FData.CDS_SYSItemCate, &FData.CDS_SYSItems}) {
        const QString note = FData.ReadOnlyNote(*table);
        if (!note.isEmpty())
            notes << note;
    }
    Label_ReadOnly->setText(notes.join(u'\n'));
    Label_ReadOnly->setVisible(!notes.isEmpty());
    qxDBGrid1->SetReadOnly(ItemsReadOnly());
    qxDBGrid1->SetEofCanAppend(!ItemsReadOnly());
}

void TForm_ItemTemp::UpdateActions() { UpdateEnabling(this); }

void TForm_ItemTemp::SetClipboardCount(int count)
{
    FClipboardCount = count;
    UpdateActions();
}

bool TForm_ItemTemp::event(QEvent* event)
{
    if (event->type() == TqxMessageEvent::EventType()) {
        const auto* m = static_cast<TqxMessageEvent*>(event);
        // Only a clipboard count with WParam 1 is taken, with LParam carrying the new count; every
        // other event goes on to the base class.
        if (m->Msg == MSG_CLIPBOARD_COUNT && m->WParam == 1) {
            SetClipboardCount(int(m->LParam));
            return true;
        }
    }
    return TForm_KavelinDialog::event(event);
}

void TForm_ItemTemp::CategoryChanged(QTreeWidgetItem* node)
{
    UpdateActions();
    ShowCategory(node);
}

void TForm_ItemTemp::ShowCategory(QTreeWidgetItem* node)
{
    TqxControlsLock hold(CDS_SYSItems);
    // The path is first copied by value into FPathRecords, and a second loop then takes pointers
    // into it. Appending to a QList can move its elements, so pointers taken during the first loop
    // could dangle.
    FPath.clear();
    FPathRecords.clear();
    for (const TItemCate* c : TkvTreeView::PathOf(node))
        FPathRecords.append(*c);
    for (const TItemCate& c : FPathRecords)
        FPath.append(&c);
    FFilter = TCategoryFilter(FPath);
    // Cloning again gives a fresh cursor over the library's current rows, and the new filter is
    // then applied to it.
    CDS_SYSItems.CloneCursor(FData.CDS_SYSItems);
    CDS_SYSItems.SetFiltered(false);
    // A filter every row passes would only cost a call for each of them.
    CDS_SYSItems.SetFiltered(!FFilter.PassesAll());
    CDS_SYSItems.First();
    // The selection held bookmarks of the previous view, so it is cleared.
    qxDBGrid1->ClearSelectedRows();
}

// ---------------------------------------------------------------- categories

void TForm_ItemTemp::NewCategory()
{
    if (CategoriesReadOnly())
        return;
    // With no current node, the new category goes under the top node.
    QTreeWidgetItem* node = kvTreeView1->currentItem();
    if (!node)
        node = kvTreeView1->topLevelItem(0);
    const TItemCate* cate = TkvTreeView::CateOf(node);
    if (!cate)
        return;
    // Read before the dialog opens, so RefreshNode can restore the node's expansion after
    // reloading it.
    const bool expanded = node->isExpanded();
    Guard([&] {
        if (NewCategoryDialog(FData.CDS_SYSItemCate, cate->Name, this, RunDialog))
            kvTreeView1->RefreshNode(node, expanded);
    });
}

void TForm_ItemTemp::ModifyCategory()
{
    QTreeWidgetItem* node = kvTreeView1->currentItem();
    const TItemCate* cate = TkvTreeView::CateOf(node);
    if (!cate || cate->IsRoot || CategoriesReadOnly())
        return;
    // The parent is refreshed because a rename changes the node itself and re-points its children.
    // A top-level node has no parent, so nothing is refreshed.
    QTreeWidgetItem* parent = node->parent();
    Guard([&] {
        if (ModifyCategoryDialog(FData.CDS_SYSItemCate, cate->Parent, cate->Name, this, RunDialog) && parent) {
            kvTreeView1->RefreshNode(parent, true);
            UpdateActions();
        }
    });
}

void TForm_ItemTemp::DeleteCategory()
{
    QTreeWidgetItem* node = kvTreeView1->currentItem();
    const TItemCate* cate = TkvTreeView::CateOf(node);
    if (!cate || cate->IsRoot || cate->IsSystem || CategoriesReadOnly())
        return;
    // Only a category without sub-categories may be deleted.
    if (node->childCount() > 0) {
        ShowMessage(u"请先删除子类别！"_s, u"删除"_s, TMsgIcon::Information);
        return;
    }
    Guard([&] { kvTreeView1->DeleteCategoryNode(node); });
}

void TForm_ItemTemp::ExpandAll()
{
    if (QTreeWidgetItem* root = kvTreeView1->topLevelItem(0)) {
        root->setExpanded(true);
        QList<QTreeWidgetItem*> todo{root};
        while (!todo.isEmpty()) {
            QTreeWidgetItem* n = todo.takeFirst();
            // Works breadth first from the top node: each node with children is expanded and each
            // leaf is set collapsed.
            for (int i = 0; i < n->childCount(); ++i) {
                n->child(i)->setExpanded(n->child(i)->childCount() > 0);
                todo.append(n->child(i));
            }
        }
    }
}

void TForm_ItemTemp::CollapseAll()
{
    // Collapsing the top node hides the whole tree; the nodes below keep their own state for the
    // next expand.
    if (QTreeWidgetItem* root = kvTreeView1->topLevelItem(0))
        root->setExpanded(false);
}

void TForm_ItemTemp::RefreshTree()
{
    Guard([&] {
        // After reloading, the grid is filtered again by whichever node is now current.
        kvTreeView1->LoadTree();
        ShowCategory(kvTreeView1->currentItem());
        UpdateActions();
    });
}

// ---------------------------------------------------------------- items

QString TForm_ItemTemp::DefaultCategory() const
{
    const TItemCate* cate = kvTreeView1->SelectedCategory();
    // For example, a selected category whose Parent is 项目类别 gives its own name. The top node, any
    // other category, or no selection gives an empty string.
    return cate && !cate->IsRoot && cate->Parent == kTradeParent ? cate->Name : QString();
}

void TForm_ItemTemp::CopyItems()
{
    // Copying needs picked rows; the data module gets the clone's bookmarks together with the
    // clone they belong to.
    if (qxDBGrid1->SelectedRows().IsEmpty()) {
        ShowMessage(u"请您先选择项目行，然后在做复制！"_s, u"提示"_s, TMsgIcon::Information);
        return;
    }
    Guard([&] { FData.CopyToClipboard(qxDBGrid1->SelectedRows().Items(), &CDS_SYSItems); });
}

void TForm_ItemTemp::PasteItems()
{
    if (ItemsReadOnly())
        return;
    Guard([&] {
        const int pasted = FData.PasteFromClipboard(&CDS_SYSItems, -1);
        // Nothing is saved when no item was pasted.
        if (pasted <= 0)
            return;
        FData.SaveItems();
        ShowMessage(u"成功粘贴了 %1 条项目到项目库！"_s.arg(pasted), u"提示"_s, TMsgIcon::Information);
    });
}

void TForm_ItemTemp::RunEditor(bool isNew)
{
    if (ItemsReadOnly())
        return;
    Guard([&] {
        // A pending grid edit is posted before the editor opens. The clone's bookmark is then used
        // on the shared table, which relies on both cursors accepting the same bookmarks.
        if (CDS_SYSItems.Editing())
            CDS_SYSItems.Post();
        // The editor opens on the item chosen in the grid, not wherever the
        // library's own cursor happens to stand.
        if (!isNew && !CDS_SYSItems.IsEmpty())
            FData.CDS_SYSItems.GotoBookmark(CDS_SYSItems.GetBookmark());
    });
    // The steps run in separate guards, so the grid is refilled even when the editor fails.
    Guard([&] { EditItem(FData, DefaultCategory(), isNew, this, RunDialog); });
    // Items appended or changed in the editor show under the category they now have.
    Guard([&] {
        // The shared table's current row, where the editor left it, is found again in the refilled
        // grid if it still passes the category filter.
        const TqxBookmark at = FData.CDS_SYSItems.GetBookmark();
        ShowCategory(kvTreeView1->currentItem());
        if (CDS_SYSItems.BookmarkValid(at))
            CDS_SYSItems.GotoBookmark(at);
    });
}

void TForm_ItemTemp::NewItem() { RunEditor(true); }

void TForm_ItemTemp::ModifyItem()
{
    if (!CDS_SYSItems.IsEmpty())
        RunEditor(false);
}

void TForm_ItemTemp::DeleteItems()
{
    if (ItemsReadOnly())
        return;
    // The picked rows are read before any deletion.
    const QList<TqxBookmark> rows = qxDBGrid1->SelectedRows().Items();
    if (rows.isEmpty())
        ShowMessage(u"请先选择项目，然后再做删除！"_s, u"提示"_s, TMsgIcon::Information);
    Guard([&] {
        const TqxCommitHold once(CDS_SYSItems); // the deletions are written once
        {
            TqxControlsLock hold(CDS_SYSItems);
            // Rows are deleted from the last picked to the first, and a bookmark that is no longer
            // valid is skipped. Afterwards the selection, which still held the deleted rows'
            // bookmarks, is cleared, and the library is saved once.
            for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
                if (!CDS_SYSItems.BookmarkValid(*it))
                    continue;
                CDS_SYSItems.GotoBookmark(*it);
                CDS_SYSItems.Delete();
            }
        }
        qxDBGrid1->ClearSelectedRows();
        FData.SaveItems();
    });
}

void TForm_ItemTemp::FindItem() { ShowRecordFind(qxDBGrid1); }

// ---------------------------------------------------------------- drag and drop

void TForm_ItemTemp::GridDragOver(int x, int y, bool& accept)
{
    // Accepts only budget-grid rows over a writable library, and posts a pending edit before the
    // cursor moves.
    accept = FDrag.SourceKind == TqxDragInfo::skBudgetGrid && !ItemsReadOnly();
    if (!accept)
        return;
    FDrag.DragOver();
    Guard([&] {
        if (CDS_SYSItems.Editing())
            CDS_SYSItems.Post();
    });
    // The cursor follows the mouse: cell (0, 3) moves to (1, 3), while a cell in row 0 moves
    // nothing. The viewport is then repainted.
    const QPoint cell = qxDBGrid1->MouseCoord(x, y);
    if (cell.y() > 0)
        qxDBGrid1->MoveToCell(std::max(cell.x(), 1), cell.y());
    qxDBGrid1->viewport()->update();
}

bool TForm_ItemTemp::DropBudgetRows(TqxDBGrid* source)
{
    // Without a source grid, without its data set, or with a read-only library, nothing is added.
    TqxDataSet* from = source ? source->DataSet() : nullptr;
    if (!from || ItemsReadOnly())
        return false;
    bool added = false;
    Guard([&] {
        const TqxCommitHold once(CDS_SYSItems);
        // The field index lets each shown row's name be read by bookmark without moving the clone.
        const int nameField = CDS_SYSItems.FieldByName(fName)->Index();
        const QList<TqxBookmark> rows = source->SelectedRows().Items();
        TqxControlsLock hold(*from);
        const TqxBookmark keep = from->GetBookmark();
        // A dropped row is skipped when a row with the same name is already shown in the filtered
        // grid; rows outside the category are not compared. Each check scans all shown rows, so
        // the work grows with dropped rows times shown rows.
        for (const TqxBookmark& row : rows) {
            if (!from->BookmarkValid(row))
                continue;
            from->GotoBookmark(row);
            const QString name = from->FieldByName(fName)->AsString();
            bool shown = false;
            for (int r = 0; r < CDS_SYSItems.RecordCount() && !shown; ++r)
                shown = CDS_SYSItems.TextAt(CDS_SYSItems.BookmarkAt(r), nameField) == name;
            if (shown)
                continue;
            CDS_SYSItems.Append();
            TDataModule_Data::CopyItemFields(from, &CDS_SYSItems, kDropFields);
            added = true;
        }
        // The budget grid's cursor is put back where it stood before the drop.
        if (from->BookmarkValid(keep))
            from->GotoBookmark(keep);
        FData.SaveItems();
    });
    // Runs whether or not anything was added or an error was shown.
    FDrag.Dropped();
    return added;
}

// ---------------------------------------------------------------- the layout of the grid

QString TForm_ItemTemp::GridLayoutFile() const { return FileSystem::NativePath(FInfo.GetFileName(LayoutKey)); }

void TForm_ItemTemp::LoadGridLayout()
{
    // With no file name or no file, the grid keeps its built-in columns.
    const QString file = GridLayoutFile();
    if (file.isEmpty() || !FileSystem::FileExists(file))
        return;
    try {
        QStringList names;
        // The grid's current field names tell the parser which columns it may lay out.
        for (const TColumnLayout& c : qxDBGrid1->CollectLayout())
            names.append(c.FieldName);
        qxDBGrid1->ApplyLayout(ParseGridLayout(FileSystem::ReadFile(file), names));
    } catch (const Exception&) {
        // A damaged layout file only costs the user the column widths.
    }
}

void TForm_ItemTemp::SaveGridLayout()
{
    const QString file = GridLayoutFile();
    if (file.isEmpty())
        return;
    try {
        // Creates the folder first, then writes the layout through WriteFileAtomic.
        QDir().mkpath(QFileInfo(file).absolutePath());
        FileSystem::WriteFileAtomic(file, FormatGridLayout(qxDBGrid1->CollectLayout()));
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"保存失败"_s, TMsgIcon::Error);
    }
}

void TForm_ItemTemp::done(int result)
{
    // Runs on every close that goes through done, accept and reject alike, before the base class
    // closes the dialog.
    SaveGridLayout();
    TForm_KavelinDialog::done(result);
}
