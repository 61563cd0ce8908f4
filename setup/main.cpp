// Kavsetup: installs Kavelin and Restorix with their data, shortcuts and file
// types. Without arguments it is the wizard; with --unattended it installs
// without a window, for firms that set up many computers. `Kavsetup --help`
// lists the options.

#include "Win_SetupMain.h"
#include "kvInstallFiles.h"
#include "kvSetup.h"
#include "qxFileSystem.h"
#include "qxPrompter.h"
#include "qxUiFunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Printed to standard output for --help, and to standard error together with the message after an
// argument that parseOptions rejects; the options it lists must match the ones parseOptions
// accepts.
const QString kUsage =
    u"用法：Kavsetup [--fresh-start]\n"
    "      Kavsetup --unattended [--program 目录] [--project 目录] [--backup 目录] [--template 目录]\n"
    "                            [--fresh-start] [--no-run]\n"
    "\n"
    "安装 Kavelin 和 Restorix，以及它们的数据、快捷方式和文件类型。不带选项时打开安装向导。\n"
    "\n"
    "  --unattended       不显示窗口直接安装，逐步打印进度；失败时打印原因，恢复原来的文件，\n"
    "                     并以非零值退出\n"
    "  --program 目录     主程序安装目录（默认：root 用户为 /opt/Orbelle软件/Kavelin，\n"
    "                     其他用户为 ~/.local/opt/Orbelle软件/Kavelin）\n"
    "  --project 目录     工程文件存放目录（默认：主程序目录下的 工程）\n"
    "  --backup 目录      备份数据存放目录（默认：主程序目录下的 备份）\n"
    "  --template 目录    模板存放目录（默认：主程序目录下的 模板）\n"
    "  --fresh-start      全新安装：用安装程序带的文件替换已有的用户数据（项目库、类别、计量单位、\n"
    "                     工艺材料、单词库、Setup.Ini、外挂程序列表、示例工程）。不加此项时，\n"
    "                     重新安装保留这些文件；Env.ini、历史文件列表以及工程、备份和模板目录中\n"
    "                     的其他文件任何时候都不会被改动\n"
    "  --no-run           安装完成后不启动 Kavelin\n"
    "  --help             显示本说明"_s;

// Empty folder strings mean "use the default", which only unattended() fills in; Run starts true,
// so an unattended install launches the program unless --no-run is given.
struct Options {
    bool Unattended = false;
    bool FreshStart = false;
    bool Run = true;
    bool Help = false;
    QString Program, Project, Backup, Template;
    QString Error; // the argument that was not understood
};

// The folder options and --no-run belong to the unattended installation;
// the wizard asks for its folders itself.
Options parseOptions(const QStringList& args)
{
    Options o;
    // Index 0 is the program's own name. The loop ends at the first error, so only the first bad
    // argument is reported.
    for (qsizetype i = 1; i < args.size() && o.Error.isEmpty(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as the folder and moves i past it, so that argument is not read
        // again as an option. A relative folder is resolved against the current directory and
        // cleaned: "--program ../k" started in /home/u/dl gives /home/u/k.
        auto value = [&](QString& into) {
            // An empty folder would install wherever Kavsetup was started.
            if (i + 1 >= args.size() || args[i + 1].trimmed().isEmpty()) {
                o.Error = u"选项 "_s + a + u" 缺少目录"_s;
                return;
            }
            into = QDir::cleanPath(QDir::current().absoluteFilePath(args[++i]));
        };
        // Matching is exact and case-sensitive. A folder option given twice keeps its last value.
        if (a == u"--help"_s || a == u"-h"_s)
            o.Help = true;
        else if (a == u"--unattended"_s)
            o.Unattended = true;
        else if (a == u"--fresh-start"_s)
            o.FreshStart = true;
        else if (a == u"--no-run"_s)
            o.Run = false;
        else if (a == u"--program"_s)
            value(o.Program);
        else if (a == u"--project"_s)
            value(o.Project);
        else if (a == u"--backup"_s)
            value(o.Backup);
        else if (a == u"--template"_s)
            value(o.Template);
        else
            o.Error = u"无法识别的参数 "_s + a;
    }
    // Checked after the loop, so the order of the arguments does not matter: "--program x
    // --unattended" is accepted. --fresh-start is allowed without --unattended because the
    // wizard's checkbox takes it.
    if (o.Error.isEmpty() && !o.Unattended &&
        (!o.Run || !o.Program.isEmpty() || !o.Project.isEmpty() || !o.Backup.isEmpty() || !o.Template.isEmpty()))
        o.Error = u"目录选项和 --no-run 只能与 --unattended 一起使用"_s;
    return o;
}

// Shared by both modes (the window gets it as StartProgram). The program starts detached, without
// arguments, in its own folder; false means it could not be started.
bool startInstalled(const QString& program)
{
    return QProcess::startDetached(program, {}, QFileInfo(program).path());
}

void say(const QString& text, FILE* to = stdout)
{
    // Converting to the local 8-bit encoding lets the console show the Chinese text in its own
    // locale. Flushing after each line makes progress appear at once when output is piped, and
    // keeps it in order with messages on stderr.
    std::fputs(QString(text + u'\n').toLocal8Bit().constData(), to);
    std::fflush(to);
}

// The steps run in the order TkvSetup needs: Prepare, SetFolders, CopyFiles, Configure, Close. The
// exit status is 0 on success and 1 on any failure.
int unattended(const Options& o)
{
    TkvSetup setup(TkvSetupEnvironment::FromSystem());
    setup.FreshStart = o.FreshStart;
    setup.OnTarget = [](const QString& target) { say(target); };
    setup.OnStatus = [](const QString& status) { say(status); };
    // Every failure path prints FailReason and calls Close, so the run's temporary folder is
    // removed before the process exits with 1.
    auto failed = [&] {
        say(u"安装失败！"_s);
        say(u"失败原因："_s + setup.FailReason);
        setup.Close();
        return 1;
    };

    say(u"安装程序现在正在做准备..."_s);
    if (!setup.Prepare())
        return failed();
    // DefaultProgramFolder is set only by Prepare, so the folders are chosen after it. The other
    // three folders default to subfolders of the program folder.
    const QString program = o.Program.isEmpty() ? setup.DefaultProgramFolder : o.Program;
    const QString base = TkvMacroList::WithSeparator(QDir::toNativeSeparators(program));
    setup.SetFolders(program, o.Project.isEmpty() ? base + u"工程"_s : o.Project,
                     o.Backup.isEmpty() ? base + u"备份"_s : o.Backup,
                     o.Template.isEmpty() ? base + u"模板"_s : o.Template);
    // These are the values as SetFolders stored them in Macros, so they show the form that will
    // actually be used.
    say(u"主程序安装目录: "_s + setup.Macros.Value(u"PROGRAM"_s));
    say(u"工程文件存放目录: "_s + setup.Macros.Value(u"PROJECT"_s));
    say(u"备份数据存放目录: "_s + setup.Macros.Value(u"BACKUP"_s));
    say(u"模板存放目录: "_s + setup.Macros.Value(u"TEMPLATE"_s));
    // Checked before CopyFiles, because after the copy the App file is always there.
    if (TkvSetup::IsInstallation(program))
        say(o.FreshStart ? u"发现已安装的 Kavelin：全新安装，用户数据将被替换。"_s
                         : u"发现已安装的 Kavelin：保留用户数据。"_s);

    say(u"复制程序文件，请稍等片刻..."_s);
    if (!setup.CopyFiles())
        return failed();
    say(u"正在设置软件配置，请稍候..."_s);
    setup.Configure();
    // Configure returns nothing, so a failure recorded inside it can only be seen through State.
    if (setup.State == ssFailed)
        return failed();
    // The temporary folder is removed before the program is launched. If the launch fails, the
    // exit status is 1 even though the files are installed.
    setup.Close();
    say(u"Kavelin 1.0 已成功安装！"_s);
    if (o.Run && !startInstalled(setup.ProgramFile())) {
        say(u"不能启动 "_s + setup.ProgramFile());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    FileSystem::IgnoreFileSizeSignal();
    // Read before any application object exists: the help and the
    // unattended mode need no display.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    // Decided from the raw argv because the application object has not been built yet. A
    // QCoreApplication needs no display, so help and unattended runs work without one.
    const bool quiet = raw.contains(u"--unattended"_s) || raw.contains(u"--help"_s) || raw.contains(u"-h"_s);

    std::unique_ptr<QCoreApplication> app;
    if (quiet)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(u"Kavelin 安装程序"_s);

    // The window system's own options are taken out by the application.
    const Options options = parseOptions(QCoreApplication::arguments());
    // Help is checked before Error, but parsing stops at the first error. "--help --bogus" prints
    // help and exits 0, while "--bogus --help" never reaches --help and exits 2.
    if (options.Help) {
        say(kUsage);
        return 0;
    }
    if (!options.Error.isEmpty()) {
        say(u"Kavsetup: "_s + options.Error, stderr);
        say(kUsage, stderr);
        // 2 marks a usage error, set apart from the 1 returned when installation fails.
        return 2;
    }

    // Both modes need the embedded files, so they are registered before the paths divide.
    if (!RegisterInstallFiles()) {
        say(u"Kavsetup: 安装程序中缺少要安装的文件"_s, stderr);
        return 1;
    }
    if (options.Unattended)
        return unattended(options);

    InstallUiServices();
    // setup lives outside the inner block, so the window is destroyed before setup.Close runs.
    TkvSetup setup(TkvSetupEnvironment::FromSystem());
    int result = 0;
    {
        TForm_SetupMain window(setup, Prompter());
        window.StartProgram = startInstalled;
        window.Check_FreshStart->setChecked(options.FreshStart);
        window.show();
        result = app->exec();
    }
    setup.Close();
    return result;
}
