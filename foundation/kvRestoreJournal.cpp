/*
 * Finds the restore journal in the data folder and, at start, finishes or undoes a restore of
 * base-data tables that a stopped run left half done. FinishInterruptedRestore turns the outcome
 * into a notice; ReportInterruptedRestore shows it when there is one.
 */
#include "kvRestoreJournal.h"

#include "AppClasses.h"
#include "qxErrors.h"
#include "qxFileSet.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString RestoreJournalPath(const TAppGlobalInfo& info)
{
    // Expanded through the App file's paths; without an entry the executable folder is used.
    QString folder = info.GetPath(u"数据"_s);
    if (folder.isEmpty())
        folder = info.AppPath;
    // A path from GetPath may lack a trailing separator, while AppPath already has one.
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        folder += u'\\';
    return folder + u"Restore.journal"_s;
}

TRestoreNotice FinishInterruptedRestore(const TAppGlobalInfo& info)
{
    const QString interrupted = u"上次恢复基本数据时程序被中断"_s;
    FileSet::TRecovery done;
    try {
        done = FileSet::Recover(RestoreJournalPath(info), QString::fromUtf16(RestoreArea));
    } catch (const Exception& e) {
        return {interrupted + u"，现在也无法把它完成："_s + e.Message +
                    u"\n数据表可能一部分是备份中的数据，一部分是原来的数据。请退出 Kavelin，"
                    "用 Restorix 重新恢复一次。"_s,
                u"恢复失败"_s, TMsgIcon::Error};
    }
    // Nothing means no restore was pending; the empty notice tells ReportInterruptedRestore to
    // show nothing.
    if (done.Outcome == FileSet::TOutcome::Nothing)
        return {};

    QString when;
    if (done.Started.isValid())
        when = u"开始于 "_s + QLocale().toString(done.Started, QLocale::ShortFormat);
    if (!done.Note.isEmpty())
        when += (when.isEmpty() ? QString() : u"，"_s) + u"备份文件 "_s + done.Note;
    const QString head = interrupted + (when.isEmpty() ? QString() : u"（"_s + when + u"）"_s) + u"。"_s;
    const QString tables = done.Labels.join(u"、"_s);
    // Any outcome other than Completed is reported as undone, with the tables left as before.
    if (done.Outcome == FileSet::TOutcome::Completed)
        return {head + u"恢复已经完成："_s + tables + u" 现在都是备份中的数据。"_s, u"提示"_s, TMsgIcon::Warning};
    return {head + u"恢复没有完成，已经撤销："_s + tables + u" 仍是恢复之前的数据，没有改动。如仍需恢复，请重新恢复一次。"_s,
            u"提示"_s, TMsgIcon::Warning};
}

void ReportInterruptedRestore(const TAppGlobalInfo& info)
{
    const TRestoreNotice notice = FinishInterruptedRestore(info);
    if (!notice.Text.isEmpty())
        ShowMessage(notice.Text, notice.Caption, notice.Icon);
}
