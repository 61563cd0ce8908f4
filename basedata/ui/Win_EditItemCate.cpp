/*
 * Edits one row of a category table in place through a modal dialog. BeginNew appends a row, or
 * BeginModify finds an existing row and puts it into edit. ShowRow then copies the row's fields
 * into the widgets, OKClick writes them back through WriteRow and validates them, and Finish posts
 * or cancels after the dialog has closed. NewCategoryDialog and ModifyCategoryDialog keep that
 * order, running the dialog through a TDialogRunner between the begin call and Finish. The table's
 * current row is the shared state from begin to Finish. On a rename, Finish re-points the rows
 * whose parent field held the old name, inside one commit hold.
 */
#include "Win_EditItemCate.h"

#include "kvItemFields.h"
#include "qxCtrls_InputLimit.h"
#include "qxCtrls_LabeledComboBox.h"
#include "qxCtrls_LabeledEdit.h"
#include "qxDataSet.h"
#include "qxPrompter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Column names of the category table; every FieldByName and FindField call below looks its field
// up by one of these.
const QString fParent = u"父类别"_s;
const QString fName = u"类别名称"_s;
const QString fField = u"条件字段"_s;
const QString fMode = u"过滤模式"_s;
const QString fValue = u"过滤内容"_s;
const QString fQueryCode = u"查询码"_s;
const QString fSystem = u"系统"_s;

// Builds a labeled edit with its caption on the left, where Enter moves focus on, placed at a
// fixed rectangle of the dialog.
TqxLabeledEdit* labeledEdit(QWidget* parent, const QString& caption, const QRect& at)
{
    auto* edit = new TqxLabeledEdit(parent);
    edit->SetLabelPosition(lpLeft);
    edit->EditLabel()->setText(caption);
    edit->SetKeyEnterToNext(true);
    edit->setGeometry(at);
    return edit;
}


} // namespace

// The default runner; callers compare its result with QDialog::Accepted.
int ExecDialog(QDialog& dialog) { return dialog.exec(); }

TForm_EditItemCate::TForm_EditItemCate(TqxDataSet& categories, QWidget* parent)
    : TForm_CustomBasicDialog(parent), FTable(categories),
      FCodeWatch(FTable, fName, [](const QString& message) { ShowMessage(message, u"提示"_s, TMsgIcon::Information); })
{
    setObjectName(u"TForm_EditItemCate"_s);
    setWindowTitle(u"项目分类定义"_s);
    qxHeadPanel1->SetDescription(u"定义不同的项目分类，以便能更好的使用项目..."_s);
    // Controls sit at absolute positions, one 28-pixel row below another, starting just under the
    // head panel.
    const int top = HeadHeight + 12;

    auto* parentCaption = new QLabel(u"上级分类:"_s, this);
    parentCaption->setGeometry(16, top, 90, 21);
    Label_Parent = new QLabel(this);
    Label_Parent->setObjectName(u"Label_Parent"_s);
    Label_Parent->setGeometry(110, top, 250, 21);

    Edit_Name = labeledEdit(this, u"分类名称(&K):"_s, QRect(110, top + 28, 250, 21));
    Edit_Name->setObjectName(u"Edit_Name"_s);

    ComboBox_Field = new TqxLabeledComboBox(this);
    ComboBox_Field->setObjectName(u"ComboBox_Field"_s);
    ComboBox_Field->SetLabelPosition(lpLeft);
    ComboBox_Field->EditLabel()->setText(u"分类内容(&A):"_s);
    ComboBox_Field->SetComboStyle(csDropDown);
    ComboBox_Field->SetKeyEnterToNext(true);
    ComboBox_Field->addItems({ItemField::Kind, ItemField::Name, ItemField::Unit, ItemField::Note});
    ComboBox_Field->setGeometry(110, top + 56, 250, 21);

    auto* modes = new QGroupBox(u"分类方式"_s, this);
    modes->setObjectName(u"RadioGroup_Mode"_s);
    auto* modeRow = new QHBoxLayout(modes);
    const QStringList captions{u"所有项目"_s, u"内容等于值"_s, u"内容包含值"_s};
    // Each button's index is the value stored in the mode field: ShowRow checks the button at the
    // stored mode, and Mode returns the index of the checked one.
    for (int i = 0; i < 3; ++i) {
        RadioButton_Mode[i] = new QRadioButton(captions[i], modes);
        RadioButton_Mode[i]->setObjectName(u"RadioButton_Mode%1"_s.arg(i));
        modeRow->addWidget(RadioButton_Mode[i]);
    }
    // As tall and wide as the title and the buttons need at the font in use,
    // the rows below moving down with it, so no caption is cut.
    const int modesWidth = std::max(344, modes->sizeHint().width());
    // below is how much taller than 48 pixels the group must be: a hint of 60 gives 12, and every
    // control under the group moves down 12 pixels; a hint of 40 gives 0.
    const int below = std::max(48, modes->sizeHint().height()) - 48;
    modes->setGeometry(16, top + 86, modesWidth, 48 + below);

    Edit_Value = labeledEdit(this, u"分类值(&V):"_s, QRect(110, top + below + 144, 250, 21));
    Edit_Value->setObjectName(u"Edit_Value"_s);
    Edit_QueryCode = labeledEdit(this, u"查询码(&S):"_s, QRect(110, top + below + 172, 250, 21));
    Edit_QueryCode->setObjectName(u"Edit_QueryCode"_s);
    CheckBox_System = new QCheckBox(u"系统分类"_s, this);
    CheckBox_System->setObjectName(u"CheckBox_System"_s);
    CheckBox_System->setGeometry(110, top + below + 200, 120, 21);
    // The box only shows the system flag: with mouse and focus turned off the user cannot toggle
    // it, and WriteRow never writes that field.
    CheckBox_System->setAttribute(Qt::WA_TransparentForMouseEvents);
    CheckBox_System->setFocusPolicy(Qt::NoFocus);

    // Each edit holds what its field holds: nothing is cut or turned into "?" when the row is written.
    LimitGbkInput(Edit_Name, FTable.FindField(fName));
    // The combo's edit part holds the field typed or picked, and that text is what WriteRow
    // stores.
    LimitGbkInput(ComboBox_Field->lineEdit(), FTable.FindField(fField));
    LimitGbkInput(Edit_Value, FTable.FindField(fValue));
    LimitGbkInput(Edit_QueryCode, FTable.FindField(fQueryCode));

    Button_OK = AddButton(u"确定(&Y)"_s, QRect(200, top + below + 232, 76, 25), true);
    Button_OK->setObjectName(u"Button_OK"_s);
    Button_Cancel = AddButton(u"取消(&C)"_s, QRect(284, top + below + 232, 76, 25));
    Button_Cancel->setObjectName(u"Button_Cancel"_s);
    connect(Button_OK, &QPushButton::clicked, this, &TForm_EditItemCate::OKClick);
    // Cancel closes without touching the row; the caller's Finish(false) then cancels the pending
    // append or edit.
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The width is at least 376, or the group's width plus its 16-pixel margin on each side.
    SetClientSize(std::max(376, modesWidth + 32), top + below + 266);
    CenterOnScreen();
}

void TForm_EditItemCate::BeginNew(const QString& parentName)
{
    // FIsNew later turns on the duplicate-name check in OKClick and skips the rename pass in
    // Finish. A new row starts unmarked as system and with mode 2, the third button.
    FIsNew = true;
    FTable.Append();
    FTable.FieldByName(fParent)->SetAsString(parentName);
    FTable.FieldByName(fSystem)->SetAsBoolean(false);
    FTable.FieldByName(fMode)->SetAsInteger(2);
    ShowRow();
}

bool TForm_EditItemCate::BeginModify(const QString& parentName, const QString& name)
{
    FIsNew = false;
    // The row is found by the pair of parent and name; on a miss the table is left as it was and
    // is not put into edit.
    if (!FTable.Locate(fParent + u';' + fName, QVariantList{parentName, name}))
        return false;
    // Kept so Finish can detect a rename and find the sub-categories that still name the old
    // parent.
    FOldName = name;
    FTable.Edit();
    ShowRow();
    // A system category keeps its name.
    Edit_Name->setEnabled(!FTable.FieldByName(fSystem)->AsBoolean());
    return true;
}

void TForm_EditItemCate::ShowRow()
{
    Label_Parent->setText(FTable.FieldByName(fParent)->AsString());
    Edit_Name->setText(FTable.FieldByName(fName)->AsString());
    ComboBox_Field->setEditText(FTable.FieldByName(fField)->AsString());
    // A stored mode outside 0 to 2 leaves every button unchecked, and Mode then gives back the
    // stored value.
    const int mode = FTable.FieldByName(fMode)->AsInteger();
    for (int i = 0; i < 3; ++i)
        RadioButton_Mode[i]->setChecked(i == mode);
    Edit_Value->setText(FTable.FieldByName(fValue)->AsString());
    Edit_QueryCode->setText(FTable.FieldByName(fQueryCode)->AsString());
    CheckBox_System->setChecked(FTable.FieldByName(fSystem)->AsBoolean());
    Edit_Name->setFocus();
}

int TForm_EditItemCate::Mode() const
{
    for (int i = 0; i < 3; ++i)
        if (RadioButton_Mode[i]->isChecked())
            return i;
    // Reached only when no button is checked, so an out-of-range mode is written back unchanged.
    return FTable.FieldByName(fMode)->AsInteger();
}

void TForm_EditItemCate::WriteRow()
{
    // Name and field are trimmed, while value and query code are kept as typed; the parent and
    // system fields are never written here.
    FTable.FieldByName(fName)->SetAsString(Edit_Name->text().trimmed());
    FTable.FieldByName(fField)->SetAsString(ComboBox_Field->currentText().trimmed());
    FTable.FieldByName(fMode)->SetAsInteger(Mode());
    FTable.FieldByName(fValue)->SetAsString(Edit_Value->text());
    FTable.FieldByName(fQueryCode)->SetAsString(Edit_QueryCode->text());
}

void TForm_EditItemCate::OKClick()
{
    // Without a pending append or edit there is nothing to validate or accept.
    if (!FTable.Editing())
        return;
    // The row is written before the checks so they read the trimmed values; when a check fails,
    // those values stay in the pending row for the next try.
    WriteRow();
    const QString name = FTable.FieldByName(fName)->AsString();
    if (name.isEmpty()) {
        ShowMessage(u"分类名称不能为空，请重新输入！"_s, u"重新输入"_s, TMsgIcon::Information);
        Edit_Name->setFocus();
        return;
    }
    // Mode 0, the first button, needs no field; modes 1 and 2 do.
    if (FTable.FieldByName(fMode)->AsInteger() != 0 && FTable.FieldByName(fField)->AsString().isEmpty()) {
        ShowMessage(u"分类内容不能为空！"_s, u"为空"_s, TMsgIcon::Information);
        ComboBox_Field->setFocus();
        return;
    }
    if (FIsNew) {
        TqxDataSet all;
        // A clone searches the table without moving FTable off the row being edited, and it looks
        // the name up across all parents.
        all.CloneCursor(FTable);
        if (all.Locate(fName, name)) {
            ShowMessage(u"类别已存在，请重新输入类别名称！"_s, u"重复类别"_s, TMsgIcon::Information);
            Edit_Name->setFocus();
            return;
        }
    }
    // Closing with OK leaves the row unposted; Finish(true) posts it.
    accept();
}

void TForm_EditItemCate::Finish(bool ok)
{
    if (!ok) {
        // Cancelling drops an appended row or undoes the changes to an edited one.
        if (FTable.Editing())
            FTable.Cancel();
        return;
    }
    // A renamed category and its re-pointed sub-categories are written as
    // one: a crash between them would leave the sub-categories out of the tree.
    const TqxCommitHold once(FTable);
    if (FTable.Editing())
        FTable.Post();
    const QString newName = FTable.FieldByName(fName)->AsString();
    // A new row or an unchanged name has no sub-categories to re-point.
    if (FIsNew || newName == FOldName)
        return;
    // The sub-categories name their parent: they follow it to its new name.
    TqxDataSet walk;
    // A second cursor scans so FTable's own position is not disturbed. Bookmarks are gathered in a
    // full pass before any row changes, so the changes cannot alter which rows the scan visits.
    // For example, renaming A to B gives every row whose parent is A the parent B; rows further
    // down name their own parents and stay as they are.
    walk.CloneCursor(FTable);
    QList<TqxBookmark> children;
    for (walk.First(); !walk.Eof(); walk.Next())
        if (walk.FieldByName(fParent)->AsString() == FOldName)
            children.append(walk.GetBookmark());
    for (const TqxBookmark& b : children) {
        walk.GotoBookmark(b);
        walk.Edit();
        walk.FieldByName(fParent)->SetAsString(newName);
        walk.Post();
    }
}

bool NewCategoryDialog(TqxDataSet& categories, const QString& parentName, QWidget* owner, const TDialogRunner& run)
{
    // The dialog lives on the stack for this call only. Finish runs on both outcomes, so the
    // appended row is always either posted or cancelled.
    TForm_EditItemCate dialog(categories, owner);
    dialog.BeginNew(parentName);
    const bool ok = run(dialog) == QDialog::Accepted;
    dialog.Finish(ok);
    return ok;
}

bool ModifyCategoryDialog(TqxDataSet& categories, const QString& parentName, const QString& name, QWidget* owner,
                          const TDialogRunner& run)
{
    TForm_EditItemCate dialog(categories, owner);
    // Returns before the dialog is shown when the row is not found; no Finish is needed because
    // nothing was put into edit.
    if (!dialog.BeginModify(parentName, name))
        return false;
    const bool ok = run(dialog) == QDialog::Accepted;
    dialog.Finish(ok);
    return ok;
}
