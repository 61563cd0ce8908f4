/*
 * The fee page puts a tool bar of row, computation and template commands over a grid of the
 * document's fee data set, with an error line above the grid and the project total below it. Every
 * command goes straight to the fee data set or to the document; the page holds no fee state of its
 * own. The constructor gives the data set's No field a display handler, and the destructor takes
 * it away again. UpdateComputeState and UpdateTotal read the data set's state at the moment they
 * are called, and the constructor calls each of them once.
 */
#include "Win_ProjectFees.h"

#include "AppClasses.h"
#include "kvMoneyText.h"
#include "kvProject.h"
#include "qxActionTable.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxPrompter.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The filter is in description|pattern form and goes unchanged into the file request in
// AskTemplateFile.
const QString TProjectFeePage::TemplateFilter = u"取费表(*.KVD)|*.KVD"_s;

TProjectFeePage::TProjectFeePage(kvProject& document, const TAppGlobalInfo& info, QWidget* parent)
    : QWidget(parent), FDoc(document), FInfo(info)
{
    // Each entry gives a name, a caption, no shortcut, a handler and an icon name; FillToolBar
    // below finds the actions by these names and treats "-" as a separator.
    CreateActions(this, {
        {u"Qfb_Append"_s, u"新增一行"_s, {}, [this] { AppendRow(); }, u"list-add"_s},
        {u"Qfb_Insert"_s, u"插入一行"_s, {}, [this] { InsertRow(); }, u"insert-table-row"_s},
        {u"Qfb_Delete"_s, u"删除一行"_s, {}, [this] { DeleteRow(); }, u"list-remove"_s},
        {u"Qfb_Comput"_s, u"计算取费"_s, {}, [this] { Compute(); }, u"accessories-calculator"_s},
        {u"Qfb_LoadFromTemp"_s, u"载入取费模板"_s, {}, [this] { LoadFromTemplate(); }, u"document-open"_s},
        {u"Qfb_SaveToTemp"_s, u"保存取费到模板"_s, {}, [this] { SaveToTemplate(); }, u"document-save"_s},
    });
    ToolBar_Qfb = new QToolBar(this);
    ToolBar_Qfb->setObjectName(u"ToolBar_Qfb"_s);
    ToolBar_Qfb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FillToolBar(ToolBar_Qfb, this,
                {u"Qfb_Append"_s, u"Qfb_Insert"_s, u"Qfb_Delete"_s, u"-"_s, u"Qfb_Comput"_s, u"-"_s,
                 u"Qfb_LoadFromTemp"_s, u"Qfb_SaveToTemp"_s});

    // A row is referred to in formulas as "[n]", so that is how its number shows.
    FDoc.kvQfbDS.FieldByName(QfbField::No)->OnGetText = [](TqxField* sender, QString& text, bool) {
        // A null number shows as empty text rather than "[0]"; a 3 shows as "[3]". The third
        // argument is not used.
        text = sender->IsNull() ? QString() : u"[%1]"_s.arg(sender->AsInteger());
    };
    DataSource_Qfb = new TqxDataSource(&FDoc.kvQfbDS, this);
    qxDBGrid_Qfb = new TqxDBGrid(this);
    qxDBGrid_Qfb->setObjectName(u"qxDBGrid_Qfb"_s);
    qxDBGrid_Qfb->SetDataSource(DataSource_Qfb);
    qxDBGrid_Qfb->AddColumn(QfbField::No, {}, 50)->SetReadOnly(true);
    qxDBGrid_Qfb->AddColumn(QfbField::Name, {}, 180);
    // Formula and Note share whatever width is left beyond the fixed columns.
    qxDBGrid_Qfb->AddColumn(QfbField::Formula, {}, 180)->SetStretch(true);
    qxDBGrid_Qfb->AddColumn(QfbField::Amount, {}, 110);
    qxDBGrid_Qfb->AddColumn(QfbField::Note, {}, 230)->SetStretch(true);

    // The rows left empty by a computation that stopped say nothing by
    // themselves; this line says which row and why, until it is mended.
    Label_FeeError = new QLabel(this);
    Label_FeeError->setObjectName(u"Label_FeeError"_s);
    Label_FeeError->setWordWrap(true);
    Label_FeeError->setTextFormat(Qt::PlainText);
    Label_FeeError->setContentsMargins(8, 4, 8, 4);
    Label_FeeError->setStyleSheet(u"QLabel { color: #a40000; background: #fdecea; }"_s);
    // It stays hidden until UpdateComputeState finds an error to show.
    Label_FeeError->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar_Qfb);
    layout->addWidget(Label_FeeError);
    // Only the grid grows with the page (stretch 1); the tool bar, the error line and the total
    // keep their own heights.
    layout->addWidget(qxDBGrid_Qfb, 1);
    Label_QfbTotal = new QLabel(this);
    Label_QfbTotal->setObjectName(u"Label_QfbTotal"_s);
    StyleTotalLabel(Label_QfbTotal);
    layout->addWidget(Label_QfbTotal);
    // The page opens with its error line and total already matching the data set it was given.
    UpdateComputeState();
    UpdateTotal();
}

void TProjectFeePage::UpdateComputeState()
{
    // An empty error hides the line; an error "X" shows as "取费没有算完：X".
    const QString error = FDoc.kvQfbDS.ComputeError();
    Label_FeeError->setText(error.isEmpty() ? QString() : u"取费没有算完："_s + error);
    Label_FeeError->setVisible(!error.isEmpty());
}

// The handler set on the document's No field in the constructor is removed, so the field no longer
// shows as "[n]" once this page is gone.
TProjectFeePage::~TProjectFeePage() { FDoc.kvQfbDS.FieldByName(QfbField::No)->OnGetText = nullptr; }

void TProjectFeePage::AppendRow() { FDoc.kvQfbDS.AppendRow(); }

void TProjectFeePage::InsertRow() { FDoc.kvQfbDS.InsertCommand(); }

void TProjectFeePage::DeleteRow()
{
    // DeleteCommand reports false when it refuses the deletion, and the message names the first
    // row as the one that cannot go.
    if (!FDoc.kvQfbDS.DeleteCommand())
        ShowMessage(u"第一行不能够被删除！"_s, u"提示"_s, TMsgIcon::Information);
}

void TProjectFeePage::Compute() { FDoc.RunFeeComputation(); }

// Both fee-template dialogs start in the data folder.
QString TProjectFeePage::AskTemplateFile(TFileDialogKind kind, const QString& title) const
{
    TFileRequest ask;
    ask.Kind = kind;
    ask.Title = title;
    ask.Filter = TemplateFilter;
    ask.DefaultExt = u"KVD"_s;
    ask.InitialDir = FileSystem::NativePath(FInfo.GetPath(u"数据"_s));
    // Only the save dialog asks before it replaces an existing file.
    ask.OverwritePrompt = kind == TFileDialogKind::Save;
    const QStringList chosen = Prompter().ChooseFiles(ask);
    // A cancelled dialog gives an empty list and so an empty string, which both callers read as no
    // choice; of several files, only the first is used.
    return chosen.isEmpty() ? QString() : chosen.first();
}

void TProjectFeePage::LoadFromTemplate()
{
    const QString file = AskTemplateFile(TFileDialogKind::Open, u"载入取费模板"_s);
    if (!file.isEmpty())
        FDoc.LoadFeeTemplate(file);
}

void TProjectFeePage::SaveToTemplate()
{
    const QString file = AskTemplateFile(TFileDialogKind::Save, u"保存取费表"_s);
    if (!file.isEmpty())
        FDoc.SaveFeeTemplate(file);
}

void TProjectFeePage::UpdateTotal()
{
    TkvQfbDataSet& fees = FDoc.kvQfbDS;
    QString amount = u"—"_s;
    // The total shows "—" while an error stands, when there are no rows, or when the last row's
    // amount is null. The last row is read through its bookmark, so where the cursor stands does
    // not matter.
    if (fees.ComputeError().isEmpty() && fees.RecordCount() > 0) {
        const QVariant last = fees.ValueAt(fees.BookmarkAt(fees.RecordCount() - 1), fees.FieldByName(QfbField::Amount)->Index());
        if (!last.isNull())
            amount = GroupedMoney(last.toDouble());
    }
    Label_QfbTotal->setText(u"工程总造价："_s + amount);
}
