// kvtool: the command-line companion of Kavelin. It reaches the same tables,
// containers and formulas as the program, for scripts and spreadsheets.

#include "KvtoolCommon.h"
#include "qxFileSystem.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One subcommand: the name matched against the first argument, its usage lines for help, and the
// function that receives the remaining arguments.
struct Command {
    QString name;
    QString usage;
    int (*run)(const QStringList& args);
};

// Help lists the commands in this order, and main searches them in the same order, so the first
// entry with a matching name wins.
const Command kCommands[] = {
    {u"kvfile"_s, u"kvtool kvfile list FILE        项目、模板或备份文件的文件头（密码显示为 ******）"_s, Kvtool::RunKvfile},
    {u"calc"_s, u"kvtool calc EXPR [--var NAME=VALUE]...  计算取费公式，输出值的类型和值"_s, Kvtool::RunCalc},
    {u"table"_s, u"kvtool table dump FILE [--csv]  表文件的字段和记录\n  kvtool table import FILE --csv CSV  把 CSV 文件的记录追加到表文件\n"
                 u"  kvtool table import ItemsDB --xlsx 价格表 [--sheet 工作表] [--map 列=字段]... [--dry-run]\n"
                 u"                                把供应商的价格表（Excel 或 CSV）导入项目库：同编码（无编码时同名称和单位）的项目更新，其余追加"_s, Kvtool::RunTable},
    {u"budget"_s, u"kvtool budget FILE [--view 施工地点|项目类别] [--password 密码]\n"
                  u"                                分组后的预算书和计算后的取费表"_s, Kvtool::RunBudget},
    {u"report"_s, u"kvtool report FILE (--out FILE.pdf | --text) [--page 封面|工程信息|预算书|取费表]\n"
                  u"                                [--view 施工地点|项目类别|无] [--password 密码] [--app 安装目录]\n"
                  u"                                把报表写成 PDF 文件，或用 --text 输出报表上的文字；\n"
                  u"                                不写 --page 时封面、工程信息、预算书、取费表依次写进同一个文件"_s, Kvtool::RunReport},
    {u"export"_s, u"kvtool export FILE [--xlsx 输出.xlsx] [--csv 输出.csv] [--view 施工地点|项目类别] [--password 密码] [--app 安装目录]\n"
                  u"                                把预算书、取费表和工程信息导出为 Excel 工作簿（金额是公式）或 CSV 文件"_s, Kvtool::RunExport},
};

// Help always returns Ok; main returns Usage instead when it prints help because no command was
// given.
int help()
{
    Kvtool::Out(u"kvtool：Kavelin 的命令行工具"_s);
    Kvtool::Out(QString());
    Kvtool::Out(u"用法："_s);
    for (const Command& c : kCommands)
        Kvtool::Out(u"  "_s + c.usage);
    Kvtool::Out(u"  kvtool --help                 显示本说明"_s);
    return Kvtool::Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    FileSystem::IgnoreFileSizeSignal();
    // Reports lay out text, which takes the GUI library; they never need a display.
    const bool report = argc > 1 && std::strcmp(argv[1], "report") == 0;
    std::unique_ptr<QTemporaryDir> runtime; // the private folder a headless Qt wants, when the session has none
    if (report) {
        // Only report gets the offscreen platform. It is set before the application object is
        // built, which is when Qt reads it.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A temporary runtime folder is made only when the session names none and the folder could
        // be created; runtime keeps it alive until main returns.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && (runtime = std::make_unique<QTemporaryDir>())->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    // Only report builds the GUI application; every other command runs on the core application.
    const std::unique_ptr<QCoreApplication> app(report ? new QGuiApplication(argc, argv)
                                                       : new QCoreApplication(argc, argv));
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, so the first remaining argument is the command.
    args.removeFirst();
    if (args.isEmpty()) {
        help();
        // With no command at all, help is printed but the exit code is Usage, and FinishOutput is
        // not called.
        return Kvtool::Usage;
    }
    const QString name = args.takeFirst();
    if (name == u"--help"_s || name == u"-h"_s || name == u"help"_s)
        return Kvtool::FinishOutput(help());
    for (const Command& c : kCommands)
        if (c.name == name)
            return Kvtool::FinishOutput(c.run(args));
    Kvtool::Err(u"未知的命令："_s + name + u"（kvtool --help 列出所有命令）"_s);
    // An unknown command writes only to standard error and exits with Usage.
    return Kvtool::Usage;
}
