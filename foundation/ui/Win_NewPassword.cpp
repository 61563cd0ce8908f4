/*
 * Builds the password-change dialog on the base dialog: three password fields in a group box, a
 * wrapped note, and OK and Cancel below it. The buttons' top and the client height are derived
 * from the note's measured height. OK's enabled state is recomputed on each text change of the new
 * or confirmation field, and CheckAndAccept compares the old field with the current password
 * before accepting. GetNewPassword runs the dialog modally and writes the new text back only on
 * acceptance.
 */
#include "Win_NewPassword.h"

#include "qxCtrls_InputLimit.h"
#include "qxCtrls_LabeledEdit.h"
#include "qxPrompter.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

TqxLabeledEdit* passwordEdit(QWidget* parent, const QString& caption, int top)
{
    auto* edit = new TqxLabeledEdit(parent);
    // The x of 100 leaves room inside the group box for the label set to the edit's left.
    edit->setGeometry(100, top, 200, 24);
    edit->SetPasswordChar(u'*');
    edit->SetLabelPosition(lpLeft);
    edit->EditLabel()->SetCaption(caption);
    return edit;
}

} // namespace

TForm_NewPassword::TForm_NewPassword(const QString& currentPassword, QWidget* parent)
    : TForm_CustomBasicDialog(parent), FCurrent(currentPassword)
{
    setWindowTitle(u"设置密码"_s);
    qxHeadPanel1->SetDescription(u"修改您的密码，修改后请一定记住新密码！"_s);

    GroupBox_Password = new QGroupBox(u"密码"_s, this);
    GroupBox_Password->setGeometry(12, 52, 336, 126);
    Edit_Old = passwordEdit(GroupBox_Password, u"旧密码(&P):"_s, 24);
    Edit_New = passwordEdit(GroupBox_Password, u"新密码(&N):"_s, 56);
    Edit_Confirm = passwordEdit(GroupBox_Password, u"确认密码(&R):"_s, 88);
    // Down and Up move the focus along Old, New and Confirm and back again, so the three fields
    // form a chain in both directions.
    Edit_Old->SetKeyDownToNext(true);
    Edit_New->SetKeyDownToNext(true);
    Edit_New->SetKeyUpToPrior(true);
    Edit_Confirm->SetKeyUpToPrior(true);

    // The password is stored in the header as the text the user typed; a
    // character GBK cannot hold would be stored as "?" and lock the user out.
    for (TqxLabeledEdit* edit : {Edit_Old, Edit_New, Edit_Confirm})
        LimitGbkInput(edit, 0);

    // Set as tall as its lines need at the font in use, so none is clipped.
    Label_Note = new QLabel(u"注意：密码只是让本软件在打开这个工程之前先问密码，工程文件本身并没有加密，"
                            u"用其他工具仍然可以读出其中的内容。"_s,
                            this);
    Label_Note->setObjectName(u"Label_Note"_s);
    Label_Note->setWordWrap(true);
    Label_Note->setGeometry(12, 186, 336, Label_Note->heightForWidth(336));
    // The buttons sit 12 pixels under the note: if the note ends at y 221 they start at 233, and
    // SetClientSize below makes the dialog 233 + 25 + 13 = 271 high.
    const int buttonsTop = Label_Note->geometry().bottom() + 12;

    Button_OK = AddButton(u"确定(&O)"_s, QRect(188, buttonsTop, 75, 25), true);
    Button_Cancel = AddButton(u"取消(&C)"_s, QRect(273, buttonsTop, 75, 25));
    connect(Button_OK, &QPushButton::clicked, this, &TForm_NewPassword::CheckAndAccept);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto enableOK = [this] { Button_OK->setEnabled(Edit_New->text() == Edit_Confirm->text()); };
    connect(Edit_New, &QLineEdit::textChanged, this, enableOK);
    connect(Edit_Confirm, &QLineEdit::textChanged, this, enableOK);
    // Called once so OK starts in the right state: both fields are empty and therefore equal, so
    // OK is enabled and an empty new password can be accepted.
    enableOK();

    SetClientSize(360, buttonsTop + 25 + 13);
    CenterOnScreen();
    Edit_Old->setFocus();
}

QString TForm_NewPassword::NewPassword() const { return Edit_New->text(); }

void TForm_NewPassword::CheckAndAccept()
{
    // The comparison is exact, case included; on a mismatch the dialog stays open with focus back
    // on the old field.
    if (Edit_Old->text() != FCurrent) {
        ShowMessage(u"密码不正确，请重输！"_s, u"密码错"_s, TMsgIcon::Information);
        Edit_Old->setFocus();
        return;
    }
    accept();
}

bool GetNewPassword(QString& password)
{
    TForm_NewPassword dialog(password);
    // Cancel or close leaves password as it was; only acceptance overwrites it.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = dialog.NewPassword();
    return true;
}
