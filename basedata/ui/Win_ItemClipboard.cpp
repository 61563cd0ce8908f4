/*
 * Shows the data module's clipboard table CDS_TempItems in a read-only grid, inside a tool window
 * that stays on top, with a toolbar to empty the table or remove one item. The Clear button calls
 * ClearClipboard, while the Delete button and the Del key call DeleteClipboardItem. Any Exception
 * from either call is shown as an error message instead of leaving the slot. The grid reads the
 * table through DataSource_Clip, which the destructor detaches.
 */
#include "Win_ItemClipboard.h"

#include "DataModule_App.h"
#include "qxDBCtrls.h"
#include "qxErrors.h"
#include "qxPrompter.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

TForm_ItemClipboard::TForm_ItemClipboard(TDataModule_Data& data, QWidget* parent)
    : TForm_KavelinDialog(parent), FData(data)
{
    setObjectName(u"TForm_ItemClipboard"_s);
    setWindowTitle(u"项目剪贴板"_s);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    qxHeadPanel1->SetDescription(u"查看粘贴板项目数据..."_s);
    setMinimumSize(240, 150);
    // Lifts any upper size limit, so the window can be resized freely above its minimum.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    ToolBar_Clip = new QToolBar(this);
    ToolBar_Clip->setObjectName(u"ToolBar_Clip"_s);
    ToolBar_Clip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar_Clip->setIconSize(QSize(16, 16));
    // Adds one text-beside-icon button to the toolbar; QIcon::fromTheme gives an empty icon when
    // the theme has no such name, which leaves the text alone.
    auto button = [this](const QString& name, const QString& caption, const QString& icon) {
        auto* b = new QToolButton(ToolBar_Clip);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ToolBar_Clip->addWidget(b);
        return b;
    };
    ToolButton_Clear = button(u"ToolButton_Clear"_s, u"清空"_s, u"edit-clear"_s);
    ToolButton_Delete = button(u"ToolButton_Delete"_s, u"删除"_s, u"edit-delete"_s);
    ToolButton_Delete->setToolTip(u"删除 (Del)"_s);
    connect(ToolButton_Clear, &QToolButton::clicked, this, &TForm_ItemClipboard::ClearClick);
    connect(ToolButton_Delete, &QToolButton::clicked, this, &TForm_ItemClipboard::DeleteClick);

    DataSource_Clip = new TqxDataSource(&FData.CDS_TempItems, this);
    DataSource_Clip->setObjectName(u"DataSource_Clip"_s);
    qxDBGrid_Clip = new TqxDBGrid;
    qxDBGrid_Clip->setObjectName(u"qxDBGrid_Clip"_s);
    // The row that 删除 takes stays marked while the user reaches for the button.
    qxDBGrid_Clip->SetOptions(TqxDBGrid::DefaultOptions | dgRowSelect | dgAlwaysShowSelection);
    qxDBGrid_Clip->SetRowSelect(true);
    qxDBGrid_Clip->SetReadOnly(true);
    qxDBGrid_Clip->SetDataSource(DataSource_Clip);
    qxDBGrid_Clip->AddColumn(ItemField::Place, QString(), 70);
    qxDBGrid_Clip->AddColumn(ItemField::Kind, QString(), 70);
    qxDBGrid_Clip->AddColumn(ItemField::Name, QString(), 140);
    qxDBGrid_Clip->AddColumn(ItemField::Unit, QString(), 50);
    qxDBGrid_Clip->AddColumn(ItemField::Price, QString(), 60);
    qxDBGrid_Clip->AddColumn(ItemField::Note, QString(), 140);

    // Lets eventFilter see the grid's key presses before the grid handles them.
    qxDBGrid_Clip->installEventFilter(this);

    auto* rows = new QVBoxLayout(this);
    // The top margin keeps the head panel's strip free.
    rows->setContentsMargins(0, HeadHeight, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(ToolBar_Clip);
    rows->addWidget(qxDBGrid_Clip, 1);
    resize(480, 260);
}

// The table belongs to the data module and outlives this window, so the source is detached from it
// here.
TForm_ItemClipboard::~TForm_ItemClipboard() { DataSource_Clip->SetDataSet(nullptr); }

// The current item goes with Del, as in every list of the program.
bool TForm_ItemClipboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qxDBGrid_Clip && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Del is taken; with any modifier held the key goes on to the grid. Returning
        // true keeps the grid from handling the key as well.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteClick();
            return true;
        }
    }
    return TForm_KavelinDialog::eventFilter(watched, event);
}

void TForm_ItemClipboard::ClearClick()
{
    try {
        // Errors are reported here and do not propagate out of the button's slot.
        FData.ClearClipboard();
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"提示"_s, TMsgIcon::Error);
    }
}

void TForm_ItemClipboard::DeleteClick()
{
    try {
        FData.DeleteClipboardItem();
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"提示"_s, TMsgIcon::Error);
    }
}
