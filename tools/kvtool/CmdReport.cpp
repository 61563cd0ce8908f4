// kvtool report FILE (--out FILE.pdf | --text) [--page 封面|工程信息|预算书|取费表]
//                    [--view 施工地点|项目类别|无] [--password TEXT] [--app FOLDER]
// The reports of a project as the preview page prepares them, written to a
// PDF without a display (without --page the whole document: all four, in
// the order the customer reads them), with the templates and company values of the
// installation kvtool belongs to (or the one --app names). --text prints the
// texts the pages draw instead, one drawing step a line: a change of layout
// or wording reads as a plain diff.

#include "AppClasses.h"
#include "KvtoolCommon.h"
#include "kvProject.h"
#include "kvReport.h"
#include "kvReportProject.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kvtool {

namespace {

const QString kUsage = u"kvtool report FILE (--out FILE.pdf | --text) [--page 封面|工程信息|预算书|取费表] "
                       u"[--view 施工地点|项目类别|无] [--password 密码] [--app 安装目录]"_s;

} // namespace

int RunReport(const QStringList& args)
{
    QString fileName, out, page, view, password, folder = QCoreApplication::applicationDirPath();
    bool viewGiven = false, text = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--out"_s && hasValue)
            out = args[++i];
        else if (a == u"--text"_s)
            text = true;
        else if (a == u"--page"_s && hasValue)
            page = args[++i];
        else if (a == u"--view"_s && hasValue)
            view = args[++i], viewGiven = true;
        else if (a == u"--password"_s && hasValue)
            password = args[++i];
        else if (a == u"--app"_s && hasValue)
            folder = args[++i];
        else if (fileName.isEmpty() && !a.startsWith(u"--"_s))
            fileName = a;
        else
            return UsageError(kUsage);
    }
    const QStringList pages = {u"封面"_s, u"工程信息"_s, u"预算书"_s, u"取费表"_s};
    if (fileName.isEmpty() || out.isEmpty() == !text)
        return UsageError(kUsage);
    if (!page.isEmpty() && !pages.contains(page)) {
        Err(u"未知的报表“"_s + page + u"”：只能是 封面、工程信息、预算书 或 取费表。"_s);
        return Usage;
    }
    if (viewGiven && view != kvProject::ViewPlace && view != kvProject::ViewKind && view != u"无"_s) {
        Err(u"未知的视图“"_s + view + u"”：只能是 施工地点、项目类别 或 无。"_s);
        return Usage;
    }

    TAppGlobalInfo config;
    if (!ReadInstallation(folder, config)) {
        Err(u"在 "_s + folder + u" 没有找到系统配置文件 APP，找不到报表模板。"_s);
        return Failed;
    }
    try {
        kvProject project;
        if (!OpenProject(project, fileName, password))
            return Failed;
        if (view == kvProject::ViewPlace || view == kvProject::ViewKind)
            project.SetView(view);
        TkvReportData data = ProjectReport::Data(project);
        ProjectReport::UseConfiguration(data, config);
        // 无 prints the ungrouped template over the rows in the saved view's order.
        const QString groupField = view == u"无"_s ? QString() : project.View();

        const TkvReportPage order[] = {TkvReportPage::Cover, TkvReportPage::ProjectInfo, TkvReportPage::Budget,
                                       TkvReportPage::Fees};
        TkvPreparedReport all;
        for (int i = 0; i < 4; ++i) {
            if (!page.isEmpty() && pages[i] != page)
                continue;
            const QString templateFile = config.GetFileName(ProjectReport::TemplateKey(order[i], groupField));
            if (!FileSystem::FileExists(templateFile)) {
                Err(u"报表模板 "_s + templateFile + u" 不存在！如有必要，请重新安装本软件！"_s);
                return Failed;
            }
            all.Append(TkvPreparedReport::Prepare(TkvReportTemplate::Load(templateFile), data));
        }
        if (text)
            Out(all.Text());
        else
            all.SavePdf(out, QFileInfo(fileName).completeBaseName());
    } catch (const Exception& e) {
        Err(e.Message);
        return Failed;
    }
    return Ok;
}

} // namespace Kvtool
