/*
 * Provides the restore dialog and the flow that leads to it. RestoreBaseData first refuses if the
 * installation is held. ChooseBackup then loads the chosen file into Backup and lists its tables,
 * and the dialog is shown only if that succeeds. Restore confirms, probes the lock again, and
 * hands the checked rows to RestoreFiles.
 */
#include "Win_RestoreData.h"

#include "AppClasses.h"
#include "qxErrors.h"
#include "qxPrompter.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

TForm_RestoreData::TForm_RestoreData(QWidget* parent)
    : TForm_DataFiles(u"数据恢复..."_s, u"在这里可以恢复您日积月累的项目、类别、单词等信息..."_s,
                      u"选择需要恢复的数据文件:"_s, u"目标文件路径"_s, parent)
{
    setObjectName(u"Form_RestoreData"_s);
    Button_Action->setText(u"恢复(&R)"_s);
    connect(Button_Action, &QPushButton::clicked, this, &TForm_RestoreData::Restore);
}

bool TForm_RestoreData::ChooseBackup(const TAppGlobalInfo& info)
{
    // Restore relies on FInfo being set here; it is stored even when the user then cancels.
    FInfo = &info;
    InitialDir = info.GetPath(u"备份"_s);
    const QStringList chosen =
        Prompter().ChooseFiles(BackupFileRequest(TFileDialogKind::Open, u"选择所需恢复的备份文件..."_s));
    if (chosen.isEmpty())
        return false;

    // An empty or damaged file is not a backup: say so instead of offering
    // an empty list whose confirmation would report a restore that never was.
    bool empty = false;
    // The handler records whether the load reported feUnknownFormat. It refers to the local flag,
    // so it is removed once loading is done.
    Backup.OnError = [&](TKVFile*, TKVErr err) { empty = empty || err == feUnknownFormat; };
    try {
        Backup.SetFileName(chosen.first());
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"读取出错"_s, TMsgIcon::Error);
        return false;
    }
    Backup.OnError = nullptr;
    if (empty) {
        ShowMessage(u"文件 "_s + chosen.first() + u" 是空文件，不是备份文件！"_s, u"读取出错"_s, TMsgIcon::Error);
        return false;
    }
    // Only the tables the backup holds appear, all checked.
    SetRows(RestoreRows(Backup, info));
    return true;
}

void TForm_RestoreData::Restore()
{
    if (!FInfo) // no backup chosen: nothing to restore
        return;
    // Any answer other than yes stops the restore.
    if (ShowMessage(u"您是否真的需要恢复，该动作不可恢复！"_s, u"警告"_s, TMsgIcon::Warning, mbYes | mbNo) != mbYes)
        return;
    // Asked again now: a Kavelin may have started while the dialog was open.
    const QString blocker = RestoreBlocker(*FInfo);
    if (!blocker.isEmpty()) {
        ShowMessage(blocker, u"提示"_s, TMsgIcon::Warning);
        return;
    }
    try {
        // Passes the check marks as the user left them.
        RestoreFiles(*FInfo, Backup, Rows());
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"恢复失败"_s, TMsgIcon::Error);
        return;
    }
    ShowMessage(u"基本数据恢复成功！"_s, u"恢复成功"_s, TMsgIcon::Information);
    // The dialog closes only on success; after a failure it stays open.
    accept();
}

void RestoreBaseData(const TAppGlobalInfo& info, QWidget* owner)
{
    const QString blocker = RestoreBlocker(info);
    if (!blocker.isEmpty()) {
        ShowMessage(blocker, u"提示"_s, TMsgIcon::Warning);
        return;
    }
    TForm_RestoreData dialog(owner);
    // A false result has already been reported, or the user cancelled.
    if (!dialog.ChooseBackup(info))
        return;
    dialog.CenterOn(owner);
    dialog.exec();
}
