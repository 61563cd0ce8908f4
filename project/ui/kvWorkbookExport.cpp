/*
 * Asks the prompter for a save path offering xlsx or csv, writes the project there through
 * TkvBudgetExport, and returns the path. The written format follows the chosen file's extension. A
 * cancelled dialog or a thrown Exception ends with an empty string, after a message in the failure
 * case. An unfinished fee table only warns. Success offers to open the containing folder.
 */
#include "kvWorkbookExport.h"

#include "AppClasses.h"
#include "kvBudgetExport.h"
#include "kvProject.h"
#include "qxErrors.h"
#include "qxPrompter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

QString ExportProjectWorkbook(kvProject& doc, const TAppGlobalInfo& info, const QString& initialDir)
{
    TFileRequest ask;
    ask.Kind = TFileDialogKind::Save;
    ask.Title = u"导出Excel"_s;
    ask.Filter = u"Excel 工作簿(*.xlsx)|*.xlsx|CSV 文件(*.csv)|*.csv"_s;
    ask.DefaultExt = u"xlsx"_s;
    ask.InitialDir = initialDir;
    ask.FileName = doc.ProjectInfo.Value(u"工程名称"_s);
    ask.OverwritePrompt = true;
    const QStringList chosen = Prompter().ChooseFiles(ask);
    if (chosen.isEmpty())
        return {};
    QString file = chosen.first();
    // Only a missing suffix gets ".xlsx", so "工程A" becomes "工程A.xlsx" and is written as a
    // workbook. "a.b" keeps suffix "b" and is also written as xlsx.
    if (QFileInfo(file).suffix().isEmpty())
        file += u".xlsx"_s;
    try {
        const TkvBudgetExport out(doc, [&info](const QString& name) { return info.GetVariantValue(name); });
        if (file.endsWith(u".csv"_s, Qt::CaseInsensitive))
            out.WriteCsv(file);
        else
            out.WriteXlsx(file);
        // A fee error does not stop the export: the file exists and is still returned.
        if (!out.FeeError.isEmpty())
            ShowMessage(u"取费表没有算完（"_s + out.FeeError + u"），导出的是取费表中现有的金额。"_s, u"导出Excel"_s,
                        TMsgIcon::Warning);
    } catch (const Exception& e) {
        // Returning empty here tells the caller nothing was written.
        ShowMessage(u"导出失败：\n"_s + e.Message, u"导出Excel"_s, TMsgIcon::Error);
        return {};
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (ShowMessage(u"已导出到 "_s + shown + u"。\n要打开它所在的文件夹吗？"_s, u"导出Excel"_s, TMsgIcon::Information,
                    mbYes | mbNo, mbNo) == mbYes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    return file;
}
