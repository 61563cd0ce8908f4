// kvtool export FILE --xlsx OUT.xlsx [--csv OUT.csv] [--view 施工地点|项目类别]
//               [--password TEXT] [--app FOLDER] [--no-cached-values]
// A project as a workbook with live formulas, or as CSV, the way the project
// window exports it; the company name comes from the installation kvtool
// belongs to (or the one --app names).

#include "AppClasses.h"
#include "KvtoolCommon.h"
#include "kvBudgetExport.h"
#include "kvProject.h"
#include "qxErrors.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace Kvtool {

namespace {

const QString kUsage = u"kvtool export FILE [--xlsx 输出.xlsx] [--csv 输出.csv] [--view 施工地点|项目类别] "
                       u"[--password 密码] [--app 安装目录] [--no-cached-values]"_s;

} // namespace

int RunExport(const QStringList& args)
{
    QString fileName, xlsx, csv, view, password, folder = QCoreApplication::applicationDirPath();
    bool viewGiven = false, cachedValues = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--xlsx"_s && hasValue)
            xlsx = args[++i];
        else if (a == u"--csv"_s && hasValue)
            csv = args[++i];
        else if (a == u"--view"_s && hasValue)
            view = args[++i], viewGiven = true;
        else if (a == u"--password"_s && hasValue)
            password = args[++i];
        else if (a == u"--app"_s && hasValue)
            folder = args[++i];
        else if (a == u"--no-cached-values"_s)
            cachedValues = false;
        else if (fileName.isEmpty() && !a.startsWith(u"--"_s))
            fileName = a;
        else
            return UsageError(kUsage);
    }
    if (fileName.isEmpty() || (xlsx.isEmpty() && csv.isEmpty()))
        return UsageError(kUsage);
    if (viewGiven && view != kvProject::ViewPlace && view != kvProject::ViewKind) {
        Err(u"未知的视图“"_s + view + u"”：只能是 施工地点 或 项目类别。"_s);
        return Usage;
    }
    // Without an installation the workbook just has no company name.
    TAppGlobalInfo config;
    const bool installed = ReadInstallation(folder, config);
    try {
        kvProject project;
        if (!OpenProject(project, fileName, password))
            return Failed;
        // Reading computed the fees; a formula that failed leaves its message
        // in the fee table, and the export says so instead of refusing.
        if (viewGiven)
            project.SetView(view);
        const TkvBudgetExport out(project, [&](const QString& name) {
            return installed ? config.GetVariantValue(name) : QVariant();
        });
        if (!out.FeeError.isEmpty())
            Err(u"注意：取费表没有算完（"_s + out.FeeError + u"），导出的是取费表中现有的金额。"_s);
        if (!xlsx.isEmpty())
            out.WriteXlsx(xlsx, cachedValues);
        if (!csv.isEmpty())
            out.WriteCsv(csv);
    } catch (const Exception& e) {
        Err(e.Message);
        return Failed;
    }
    return Ok;
}

} // namespace Kvtool
