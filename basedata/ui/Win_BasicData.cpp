/*
 * Builds a four-page tab dialog in which every grid edits through one data source, and that source
 * is pointed at the current page's table. The constructor lays out the pages with AddPage.
 * FormCreate must run after every widget exists: it fills the category list, wires the basic
 * data's signals, locks pages whose tables could not be read, and binds the first page. Before
 * each page switch, save, change check or close, UpdateRecord first moves the typed text into its
 * row. The remark page's check list mirrors the current remark's categories, and
 * FShowingCategories keeps ticks the code sets itself from being taken as user ticks.
 */
#include "Win_BasicData.h"

#include "DataModule_App.h"
#include "Win_RecordFind.h"
#include "qxDBCtrls.h"
#include "qxErrors.h"
#include "qxUiFunctions.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString fQueryCode = u"查询码"_s;

} // namespace

TForm_BasicData::TForm_BasicData(TDataModule_Data& data, const TAppGlobalInfo& info, QWidget* parent)
    : TForm_KavelinDialog(parent), FBasicData(data), cds_Memos(FBasicData.cds_Memos),
      cds_Place(FBasicData.cds_Place), cds_Words(FBasicData.cds_Words), FInfo(info)
{
    setObjectName(u"TForm_BasicData"_s);
    setWindowTitle(u"基础数据维护"_s);
    qxHeadPanel1->SetDescription(u"基础数据维护..."_s);

    DataSource_Basic = new TqxDataSource(this);
    DataSource_Basic->setObjectName(u"DataSource_Basic"_s);

    PageControl_Basic = new QTabWidget(this);
    PageControl_Basic->setObjectName(u"PageControl_Basic"_s);
    // The navigator and buttons sit at HeadHeight + 360, which leaves an 8-pixel gap below this
    // widget's 8 + 344 pixels.
    PageControl_Basic->setGeometry(8, HeadHeight + 8, 544, 344);

    // Pages must be added in the same order as the grids array in PageGrid, because AddPage files
    // each read-only note under the tab count at the moment the page is added (0 to 3).
    qxDBGrid_Unit = AddPage(u"计量单位"_s, u"Unit"_s, nullptr, nullptr);
    qxDBGrid_Unit->AddColumn(u"单位"_s, u"计量单位"_s, 220)->SetImeMode(imOpen);
    qxDBGrid_Unit->AddColumn(fQueryCode, QString(), 160)->SetImeMode(imClose);

    // The list is created without a parent and gets one when AddPage lays it out beside the remark
    // grid.
    CheckListBox_Cate = new QListWidget;
    CheckListBox_Cate->setObjectName(u"CheckListBox_Cate"_s);
    CheckListBox_Cate->setFixedWidth(150);
    qxDBGrid_Memo = AddPage(u"工艺材料、备注"_s, u"Memo"_s, nullptr, CheckListBox_Cate);
    qxDBGrid_Memo->AddColumn(u"备注"_s, u"工艺材料、备注"_s, 200)->SetImeMode(imOpen);
    qxDBGrid_Memo->AddColumn(fQueryCode, QString(), 110)->SetImeMode(imClose);

    qxDBGrid_Place = AddPage(u"施工地点"_s, u"Place"_s, nullptr, nullptr);
    qxDBGrid_Place->AddColumn(u"类别名称"_s, u"地点名称"_s, 220)->SetImeMode(imOpen);
    qxDBGrid_Place->AddColumn(fQueryCode, QString(), 160)->SetImeMode(imClose);

    // This row goes above the word grid, so its label and combo box sit over the grid rather than
    // beside it.
    auto* kindRow = new QWidget;
    auto* kindLayout = new QHBoxLayout(kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    Label_WordKind = new QLabel(u"单词分类(&T):"_s);
    Label_WordKind->setObjectName(u"Label_WordKind"_s);
    ComboBox_WordKind = new QComboBox;
    ComboBox_WordKind->setObjectName(u"ComboBox_WordKind"_s);
    ComboBox_WordKind->setMinimumWidth(160);
    Label_WordKind->setBuddy(ComboBox_WordKind);
    kindLayout->addWidget(Label_WordKind);
    kindLayout->addWidget(ComboBox_WordKind);
    kindLayout->addStretch();
    qxDBGrid_Words = AddPage(u"单词库"_s, u"Words"_s, kindRow, nullptr);
    qxDBGrid_Words->AddColumn(u"单词"_s, QString(), 220)->SetImeMode(imOpen);

    qxDBNavigator_Basic = new TqxDBNavigator(this);
    qxDBNavigator_Basic->setObjectName(u"qxDBNavigator_Basic"_s);
    // The caption list also names the hidden move buttons.
    qxDBNavigator_Basic->SetVisibleButtons({nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
    qxDBNavigator_Basic->SetCaptions({u"首记录"_s, u"上一条"_s, u"下一条"_s, u"尾记录"_s, u"插入"_s, u"删除"_s,
                                      u"编辑"_s, u"提交"_s, u"撤销"_s});
    qxDBNavigator_Basic->SetShowCaptions(true);
    qxDBNavigator_Basic->SetConfirmDelete(false);
    qxDBNavigator_Basic->SetDataSource(DataSource_Basic);
    qxDBNavigator_Basic->setGeometry(8, HeadHeight + 360, 290, 27);

    Button_Find = AddButton(u"查询(&F)..."_s, QRect(305, HeadHeight + 361, 80, 25));
    Button_Find->setObjectName(u"Button_Find"_s);
    Button_Save = AddButton(u"保存(&S)"_s, QRect(391, HeadHeight + 361, 78, 25), true);
    Button_Save->setObjectName(u"Button_Save"_s);
    Button_Cancel = AddButton(u"取消(&C)"_s, QRect(474, HeadHeight + 361, 78, 25));
    Button_Cancel->setObjectName(u"Button_Cancel"_s);
    connect(Button_Find, &QPushButton::clicked, this, &TForm_BasicData::FindClick);
    connect(Button_Save, &QPushButton::clicked, this, &TForm_BasicData::SaveClick);
    connect(Button_Cancel, &QPushButton::clicked, this, &TForm_BasicData::reject);

    // The button row ends at HeadHeight + 386 (361 + 25), so the client height leaves an 11-pixel
    // margin below it.
    SetClientSize(560, HeadHeight + 397);
    FormCreate();
    qxDBGrid_Unit->setFocus();
}

TForm_BasicData::~TForm_BasicData()
{
    // The clones go before the controls that show them.
    DataSource_Basic->SetDataSet(nullptr);
}

// Each page stacks a hidden red note, the optional widget above, and the grid, with the optional
// widget placed to the right of the grid. The caller adds the columns to the returned grid.
TqxDBGrid* TForm_BasicData::AddPage(const QString& caption, const QString& name, QWidget* above, QWidget* beside)
{
    auto* page = new QWidget;
    page->setObjectName(u"TabSheet_"_s + name);
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(6, 6, 6, 6);
    auto* note = new QLabel;
    note->setObjectName(u"Label_ReadOnly_"_s + name);
    note->setWordWrap(true);
    note->setStyleSheet(u"color: #b00000;"_s);
    note->hide();
    // count() is read before addTab, so it is the new page's index. For example, the second page
    // added files its note under 1.
    Label_ReadOnly[PageControl_Basic->count()] = note;
    rows->addWidget(note);
    if (above)
        rows->addWidget(above);
    auto* grid = new TqxDBGrid;
    grid->setObjectName(u"qxDBGrid_"_s + name);
    grid->SetEnterToNext(true);
    // Appending at the end is on by default, and ShowReadOnlyPages turns it off again on pages
    // whose table is locked.
    grid->SetEofCanAppend(true);
    if (beside) {
        auto* columns = new QHBoxLayout;
        columns->addWidget(grid);
        columns->addWidget(beside);
        rows->addLayout(columns);
    } else {
        rows->addWidget(grid);
    }
    PageControl_Basic->addTab(page, caption);
    return grid;
}

void TForm_BasicData::FormCreate()
{
    // Items start unticked, and ShowMemoCategories sets their ticks from the current remark just
    // below.
    for (const QString& name : FBasicData.CategoryEntries()) {
        auto* item = new QListWidgetItem(name, CheckListBox_Cate);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // itemChanged also fires on setCheckState calls made by the code, which is why CategoryChanged
    // checks FShowingCategories.
    connect(CheckListBox_Cate, &QListWidget::itemChanged, this, &TForm_BasicData::CategoryChanged);
    FBasicData.TellError = ShowExceptionMessage;
    connect(&FBasicData, &TkvBasicData::MemoChanged, this, &TForm_BasicData::ShowMemoCategories);
    // The page of a row that needs mending is shown before the reason.
    connect(&FBasicData, &TkvBasicData::TableToMend, PageControl_Basic, &QTabWidget::setCurrentIndex);
    ShowMemoCategories();
    ShowReadOnlyPages();

    // The first tab already exists before currentChanged is connected, so the unit page is bound
    // here by a direct call.
    PageChanged(pgUnit);
    connect(PageControl_Basic, &QTabWidget::currentChanged, this, &TForm_BasicData::PageChanged);

    ComboBox_WordKind->addItems(TkvBasicData::WordKinds());
    // The kind is set before the signal is connected, so opening the window does not call
    // SetWordKind.
    ComboBox_WordKind->setCurrentIndex(FBasicData.WordKind());
    connect(ComboBox_WordKind, &QComboBox::currentIndexChanged, this, &TForm_BasicData::WordKindChanged);
}

TqxDataSet* TForm_BasicData::PageTable(int page) { return FBasicData.Table(page); }

TqxDBGrid* TForm_BasicData::PageGrid(int page) const
{
    const std::array<TqxDBGrid*, PageCount> grids{qxDBGrid_Unit, qxDBGrid_Memo, qxDBGrid_Place, qxDBGrid_Words};
    // Out-of-range pages give nullptr. FindClick passes currentIndex, which is -1 only when there
    // are no tabs.
    return page >= 0 && page < PageCount ? grids[size_t(page)] : nullptr;
}

void TForm_BasicData::ShowReadOnlyPages()
{
    // An empty note means the page stays editable. A non-empty note is shown, makes the grid
    // read-only, stops appending at the end and, on the remark page, disables ticking categories.
    for (int page = 0; page < PageCount; ++page) {
        const QString note = FBasicData.ReadOnlyNote(page);
        Label_ReadOnly[page]->setText(note);
        Label_ReadOnly[page]->setVisible(!note.isEmpty());
        if (note.isEmpty())
            continue;
        PageGrid(page)->SetReadOnly(true);
        PageGrid(page)->SetEofCanAppend(false);
        if (page == pgMemo)
            CheckListBox_Cate->setEnabled(false);
    }
}

// Called directly for the unit page by FormCreate, and after that on each tab switch.
void TForm_BasicData::PageChanged(int page)
{
    // What is being typed belongs to the row of the page being left.
    DataSource_Basic->UpdateRecord();
    DataSource_Basic->SetDataSet(PageTable(page));
    // The page of a table that could not be read offers no edit at all.
    qxDBNavigator_Basic->setEnabled(!PageTable(page)->ReadOnly());
    // Only the shown grid follows the data source: a hidden grid over a
    // table without its first column would lose its place in its own rows.
    for (int p = 0; p < PageCount; ++p)
        PageGrid(p)->SetDataSource(p == page ? DataSource_Basic : nullptr);
}

// ---------------------------------------------------------------- saving and closing

bool TForm_BasicData::HasBasicDataChanges()
{
    DataSource_Basic->UpdateRecord();
    return FBasicData.HasChanges();
}

// Saving, checking for changes and closing all post the typed text first, so a row still being
// typed counts.
bool TForm_BasicData::SaveBasicData()
{
    DataSource_Basic->UpdateRecord();
    return FBasicData.Save();
}

void TForm_BasicData::CancelBasicData() { FBasicData.Cancel(); }

bool TForm_BasicData::CloseQuery()
{
    DataSource_Basic->UpdateRecord();
    return FBasicData.CloseQuery();
}

// Cancel, the close box and Escape all arrive here, and the window stays open when CloseQuery
// returns false.
void TForm_BasicData::reject()
{
    if (CloseQuery())
        TForm_KavelinDialog::reject();
}

void TForm_BasicData::SaveClick()
{
    // Only a successful save closes with Accepted. That result is what makes EditBasicData write
    // the unit table.
    if (SaveBasicData())
        accept();
}

void TForm_BasicData::FindClick()
{
    ShowRecordFind(PageGrid(PageControl_Basic->currentIndex()));
}

// ---------------------------------------------------------------- word kinds and remark categories

void TForm_BasicData::WordKindChanged(int index)
{
    // A word still being typed gets the kind it was typed under.
    DataSource_Basic->UpdateRecord();
    try {
        FBasicData.SetWordKind(index);
    } catch (const Exception& e) {
        // The blocker keeps the reset to the kind still in force from calling WordKindChanged
        // again.
        const QSignalBlocker quiet(ComboBox_WordKind);
        ComboBox_WordKind->setCurrentIndex(FBasicData.WordKind());
        ShowExceptionMessage(e.Message);
    }
}

void TForm_BasicData::ShowMemoCategories()
{
    FShowingCategories = true;
    const QList<bool> checks = FBasicData.MemoCategoryChecks();
    // A check list shorter than the items leaves the rest unticked. For example, 3 checks over 5
    // items leaves items 3 and 4 unticked.
    for (int i = 0; i < CheckListBox_Cate->count(); ++i)
        CheckListBox_Cate->item(i)->setCheckState(i < checks.size() && checks[i] ? Qt::Checked : Qt::Unchecked);
    FShowingCategories = false;
}

void TForm_BasicData::CategoryChanged(QListWidgetItem* item)
{
    if (FShowingCategories)
        return;
    // With no current remark, the user's tick is undone by redrawing the list from the basic data.
    if (!FBasicData.HasMemo()) {
        ShowMemoCategories(); // nothing to tick
        return;
    }
    QList<bool> checks;
    for (int i = 0; i < CheckListBox_Cate->count(); ++i)
        checks << (CheckListBox_Cate->item(i)->checkState() == Qt::Checked);
    // The list is then redrawn from checks as they stand after this call, with the flag set so the
    // redraw is not taken as new ticks.
    const QString text = FBasicData.CategoriesAfterTick(checks, CheckListBox_Cate->row(item));
    FShowingCategories = true;
    for (int i = 0; i < CheckListBox_Cate->count(); ++i)
        CheckListBox_Cate->item(i)->setCheckState(checks[i] ? Qt::Checked : Qt::Unchecked);
    FShowingCategories = false;
    // If posting the typed row throws, the message is shown and the category text is not written.
    try {
        DataSource_Basic->UpdateRecord();
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
        return;
    }
    FBasicData.SetMemoCategories(text);
}

// ---------------------------------------------------------------- the window's life

bool EditBasicData(TDataModule_Data& data, const TAppGlobalInfo& info, QWidget* owner)
{
    bool ok = false;
    {
        // The form lives only inside this block, so its destructor has run before the unit table
        // is written.
        TForm_BasicData form(data, info, owner);
        form.CenterOn(owner);
        ok = form.exec() == QDialog::Accepted;
    }
    if (ok)
        data.SaveTable(data.CDS_MeasureUnit);
    return ok;
}
