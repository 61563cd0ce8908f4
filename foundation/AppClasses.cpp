#include "AppClasses.h"

#include "qxCrashPoint.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxIniFile.h"
#include "qxPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>

using namespace Qt::StringLiterals;

TAppGlobalInfo* AppGlobalInfo = nullptr;

namespace {

const QString kSecSoftware = u"SoftWare"_s;
const QString kSecPaths = u"PATHS"_s;
const QString kSecFiles = u"FILES"_s;
const QString kSecOther = u"OTHER"_s;
const QString kSecSetup = u"SETUP"_s;
const QString kSecVariant = u"VARIANT"_s;
const QString kSecUser = u"USER"_s;
const QString kQuitExcept = u"QuitExcept"_s;
const QString kFileSetup = u"配置_参数"_s;
const QString kFileEnv = u"配置_环境"_s;

// A shutdown must go on even when one file cannot be written; the user is
// told what was not saved, and why.
template <typename F>
void tryWrite(const QString& what, F&& write)
{
    try {
        write();
    } catch (const Exception& e) {
        ShowMessage(what + u'\n' + e.Message, u"保存失败"_s, TMsgIcon::Error);
    }
}

// A file that was there at start but could not be read: writing it now
// would replace what it holds with what this run knows.
void refuseUnread(bool unread, const QString& fileName)
{
    if (unread)
        throw EKavelinErr(u"启动时无法读取文件 "_s + FileSystem::NativePath(fileName) +
                          u"，为了不覆盖其中的内容，本次运行不写入它。"_s);
}

// An INI file about to be rewritten: one that cannot be read now would be
// rewritten from nothing.
TqxIniFile openForRewrite(const QString& fileName)
{
    TqxIniFile ini(fileName);
    if (!ini.LoadError().isEmpty())
        throw EKavelinErr(ini.LoadError() + u"\n为了不覆盖其中的内容，没有写入它。"_s);
    return ini;
}

bool hasSwitch(const QStringList& arguments, const QString& name)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a.size() > 1 && (a.front() == u'-' || a.front() == u'/') &&
            QStringView(a).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TAppGlobalInfo::TAppGlobalInfo() : DragInfo(std::make_unique<TqxDragInfo>()) {}

TAppGlobalInfo::~TAppGlobalInfo()
{
    if (WriteBackOnFree)
        WriteBack();
}

void TAppGlobalInfo::MarkRunning()
{
    TqxIniFile app(AppFileName);
    // Taken for an empty file, an unreadable one would be replaced by the
    // marker alone, and the installation with it.
    if (!app.LoadError().isEmpty()) {
        qWarning("%s", qPrintable(app.LoadError()));
        return;
    }
    LastQuitAbnormal = app.ReadInteger(kSecOther, kQuitExcept, 0) != 0;
    app.WriteInteger(kSecOther, kQuitExcept, 1);
    try {
        app.UpdateFile();
    } catch (const Exception& e) {
        qWarning("%s", e.what());
    }
}

bool TAppGlobalInfo::Initialize()
{
    return Initialize(QCoreApplication::applicationDirPath(), QCoreApplication::arguments());
}

bool TAppGlobalInfo::Initialize(const QString& exeFolder, const QStringList& arguments)
{
    AppPath = QDir::toNativeSeparators(exeFolder);
    if (!AppPath.endsWith(QDir::separator()))
        AppPath += QDir::separator();
    AppFileName = AppPath + u"APP"_s;

    if (!FileSystem::FileExists(AppFileName)) {
        ShowMessage(u"系统配置文件未找到！"_s, u"致命错"_s, TMsgIcon::Error);
        return false;
    }

    DebugMode = hasSwitch(arguments, u"debug"_s);

    {
        TqxIniFile app(AppFileName);
        // Taken for an empty file, an unreadable one would be replaced by
        // the configuration written at the end, and the installation with it.
        if (!app.LoadError().isEmpty()) {
            ShowMessage(u"系统配置文件无法读取！\n"_s + app.LoadError(), u"致命错"_s, TMsgIcon::Error);
            return false;
        }
        SoftwareInfo = app.ReadSectionValues(kSecSoftware);
        Paths = app.ReadSectionValues(kSecPaths);
        Files = app.ReadSectionValues(kSecFiles);
        FAppFileLoaded = true;
    }
    if (MarkRunOnStart)
        MarkRunning();

    // Found through the App value as stored, before it is replaced below.
    {
        const QString setupFile = GetFileName(kFileSetup);
        const TqxIniFile setup(setupFile);
        SetupValues = setup.ReadSectionValues(kSecSetup);
        Variants = setup.ReadSectionValues(kSecVariant);
        const QString shown = FileSystem::NativePath(setupFile);
        const QString defaults = u"窗口布局和公司信息暂用缺省值"_s;
        if (!setup.LoadError().isEmpty()) {
            FSetupUnreadable = true;
            StartProblems.append(setup.LoadError() + u'\n' + defaults + u"；为了不覆盖这个文件，本次运行不写入它。"_s);
        } else if (FileSystem::DirectoryExists(setupFile)) {
            FSetupUnreadable = true;
            StartProblems.append(u"配置文件 "_s + shown + u" 是一个文件夹，不是文件。\n"_s + defaults +
                                 u"，本次运行的设置无法保存。"_s);
        } else if (!FileSystem::FileExists(setupFile)) {
            StartProblems.append(u"找不到配置文件 "_s + shown + u"。\n"_s + defaults + u"，退出时重新建立这个文件。"_s);
        } else {
            SetupFileRead = true;
        }
    }
    {
        // Env.ini is only created at the first orderly end: missing is usual.
        const TqxIniFile env(GetFileName(kFileEnv));
        UserID = env.ReadString(kSecUser, u"ID"_s);
        UserExit = quint8(env.ReadInteger(kSecUser, u"Exit"_s, 0));
        if (!env.LoadError().isEmpty()) {
            FEnvUnreadable = true;
            StartProblems.append(env.LoadError() + u"\n为了不覆盖这个文件，本次运行不写入它。"_s);
        }
    }

    SetPath(u"App"_s, AppPath);

    FTitle = GetSoftwareInfo(u"SoftName"_s) + u" ("_s + GetSoftwareInfo(u"Version"_s) + u')';
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(FTitle);
    return true;
}

QString TAppGlobalInfo::ExpandMacros(const QString& text) const
{
    // Every substitution happens at the first "[", so the text before it is
    // final. The names being expanded at a position are kept with the end of
    // their value: a name met again inside its own value would never finish,
    // and expansion stops there with the rest left as it stands.
    struct Active {
        QString name;
        qsizetype end;
    };
    std::vector<Active> active;
    QString result = text;
    for (int guard = 0; guard < 10000; ++guard) {
        const qsizetype open = result.indexOf(u'[');
        const qsizetype close = result.indexOf(u']');
        if (open < 0 || close < 0 || close < open)
            break;
        const QString name = result.mid(open + 1, close - open - 1);
        std::erase_if(active, [&](const Active& a) { return a.end <= open; });
        if (std::any_of(active.begin(), active.end(),
                        [&](const Active& a) { return a.name.compare(name, Qt::CaseInsensitive) == 0; }))
            break;
        const QString value = Paths.Value(name);
        const qsizetype shift = value.size() - (close - open + 1);
        for (Active& a : active)
            a.end = a.end > close ? a.end + shift : open + value.size();
        active.push_back({name, open + value.size()});
        result = result.left(open) + value + result.mid(close + 1);
    }
    return result;
}

QString TAppGlobalInfo::GetPath(const QString& name) const
{
    if (name.compare(u"APP"_s, Qt::CaseInsensitive) == 0)
        return AppPath;
    return ExpandMacros(Paths.Value(name));
}

void TAppGlobalInfo::SetPath(const QString& name, const QString& value) { Paths.SetOrRemoveValue(name, value); }

QString TAppGlobalInfo::GetFileName(const QString& name) const { return ExpandMacros(Files.Value(name)); }

QString TAppGlobalInfo::GetSoftwareInfo(const QString& name) const
{
    if (!SoftwareInfo.HasName(name))
        throw EKavelinErr(u"不存在的系统信息项【"_s + name + u"】"_s);
    return SoftwareInfo.Value(name);
}

QString TAppGlobalInfo::GetSetupValue(const QString& name) const { return SetupValues.Value(name); }

void TAppGlobalInfo::SetSetupValue(const QString& name, const QString& value)
{
    SetupValues.SetOrRemoveValue(name, value);
}

QVariant TAppGlobalInfo::GetVariantValue(const QString& name) const
{
    const qsizetype i = Variants.IndexOfName(name);
    return i < 0 ? QVariant() : QVariant(Variants.ValueFromIndex(i));
}

void TAppGlobalInfo::SetVariantValue(const QString& name, const QVariant& value)
{
    Variants.SetValue(name, value.isNull() ? QString() : value.toString());
}

void TAppGlobalInfo::WriteSection(const QString& fileName, const QString& section, bool deleteMissing,
                                  const TNameValueList& list)
{
    TqxIniFile ini = openForRewrite(fileName);
    ApplySection(ini, section, deleteMissing, list);
    ini.UpdateFile();
}

void TAppGlobalInfo::ApplySection(TqxIniFile& ini, const QString& section, bool deleteMissing,
                                  const TNameValueList& list)
{
    if (deleteMissing) {
        const QStringList keys = ini.ReadSection(section);
        for (const QString& key : keys)
            if (!list.HasName(key))
                ini.DeleteKey(section, key);
    }
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const QString name = list.Name(i);
        if (!name.isEmpty())
            ini.WriteString(section, name, list.Value(name));
    }
}

void TAppGlobalInfo::SaveVariants()
{
    const QString setupFile = GetFileName(kFileSetup);
    refuseUnread(FSetupUnreadable, setupFile);
    WriteSection(setupFile, kSecVariant, false, Variants);
}

void TAppGlobalInfo::WriteBack(bool endOfRun)
{
    if (!FAppFileLoaded || FWrittenBack)
        return;
    // One write per file; the layout goes with the company settings, which
    // come first because they are what the user typed.
    CrashPoint::Reach(u"config.setup");
    tryWrite(u"公司信息和窗口布局没有保存。"_s, [&] {
        const QString setupFile = GetFileName(kFileSetup);
        refuseUnread(FSetupUnreadable, setupFile);
        TqxIniFile setup = openForRewrite(setupFile);
        ApplySection(setup, kSecSetup, true, SetupValues);
        ApplySection(setup, kSecVariant, false, Variants);
        setup.UpdateFile();
    });
    CrashPoint::Reach(u"config.env");
    tryWrite(u"用户设置没有保存。"_s, [&] {
        const QString envFile = GetFileName(kFileEnv);
        refuseUnread(FEnvUnreadable, envFile);
        TqxIniFile env = openForRewrite(envFile);
        env.WriteString(kSecUser, u"ID"_s, UserID);
        env.WriteInteger(kSecUser, u"Exit"_s, UserExit);
        env.UpdateFile();
    });
    // Last, and in the same write as the folders and files: the marker that
    // tells the next start this run ended in order.
    CrashPoint::Reach(u"config.app");
    tryWrite(u"系统配置文件没有保存，下次启动会当作程序没有正常退出。"_s, [&] {
        TqxIniFile app = openForRewrite(AppFileName);
        ApplySection(app, kSecPaths, true, Paths);
        ApplySection(app, kSecFiles, true, Files);
        if (endOfRun)
            app.WriteInteger(kSecOther, kQuitExcept, 0);
        app.UpdateFile();
    });
    FWrittenBack = endOfRun;
}
