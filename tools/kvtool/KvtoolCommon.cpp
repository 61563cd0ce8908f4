/*
 * Holds the helpers every kvtool subcommand shares: line output, messages, the final output check,
 * and the opening of projects and installations. Out writes UTF-8 lines to standard output and
 * keeps the errno of the first failed write in a file-local variable. FinishOutput, called once
 * with a subcommand's exit code, flushes and checks the stream, and turns any recorded failure
 * into Failed after a message on standard error. OpenProject checks that the file exists, reads
 * it, and then passes the main container to PasswordAccepted. ReadInstallation fills a
 * configuration from the App file of a given folder and from the setup file named through it.
 */
#include "KvtoolCommon.h"

#include "AppClasses.h"
#include "KavelinFiles.h"
#include "kvProject.h"
#include "qxFileSystem.h"
#include "qxIniFile.h"
#include "qxField.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Kvtool {

namespace {

int gOutErrno = 0; // the first failure of a write to standard output

} // namespace

void Out(const QString& text)
{
    // The text and its line feed go into one buffer, so a single fwrite either writes the whole
    // line or is counted as a failure.
    const QByteArray utf8 = text.toUtf8() + '\n';
    // Only the first failure is kept, since later ones leave gOutErrno alone; EIO is recorded when
    // the library left errno at zero.
    if (std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout) != size_t(utf8.size()) && gOutErrno == 0)
        gOutErrno = errno != 0 ? errno : EIO;
}

int FinishOutput(int code)
{
    // errno is cleared first, so a value left by an earlier call is not blamed on fflush.
    errno = 0;
    if (std::fflush(stdout) != 0 && gOutErrno == 0)
        gOutErrno = errno != 0 ? errno : EIO;
    // ferror also catches an error flag that was set without a short fwrite count being seen here.
    if (gOutErrno == 0 && std::ferror(stdout))
        gOutErrno = EIO;
    if (gOutErrno == 0)
        return code;
    // A full disk or a too-large file gets one plain message; any other errno is described by
    // strerror, decoded from the local encoding.
    const QString why = gOutErrno == ENOSPC || gOutErrno == EFBIG ? u"磁盘空间不足或文件过大"_s
                                                                 : QString::fromLocal8Bit(std::strerror(gOutErrno));
    Err(u"输出没有全部写入："_s + why + u"。"_s);
    // Output that did not all arrive turns even an Ok code into Failed.
    return Failed;
}

void Err(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Writes to standard error are neither checked nor recorded; only standard output feeds
    // FinishOutput.
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

QString FieldText(const TqxField* f)
{
    // A null field prints as an empty string; any other value is the field's own AsString.
    return f->IsNull() ? QString() : f->AsString();
}

bool PasswordAccepted(const TKVFile& file, const QString& fileName, const QString& password)
{
    const QString protection = file.PassWord();
    // An empty protection means no password. Otherwise the given password must match exactly, so
    // an empty --password fails for a protected file.
    if (protection.isEmpty() || protection == password)
        return true;
    Err(u"工程 "_s + fileName + u" 有密码保护，密码不对。"_s);
    return false;
}

int UsageError(const QString& usage)
{
    Err(u"用法："_s + usage);
    return Usage;
}

bool OpenProject(kvProject& project, const QString& fileName, const QString& password)
{
    if (!FileSystem::FileExists(fileName)) {
        Err(u"工程文件 "_s + fileName + u" 不存在。"_s);
        return false;
    }
    // Any false return from ReadFromFile is reported as an empty file.
    if (!project.ReadFromFile(fileName)) {
        Err(u"文件 "_s + fileName + u" 是空文件，不是工程或模板文件。"_s);
        return false;
    }
    return PasswordAccepted(project.KVFile_Main, fileName, password);
}

// The installation's App file and company values, read without touching
// them: a kvtool run is no program start and leaves no crash marker behind.
bool ReadInstallation(const QString& folder, TAppGlobalInfo& config)
{
    config.WriteBackOnFree = false;
    // AppPath ends with the native separator, so file names are formed by appending to it, as APP
    // is next.
    config.AppPath = QDir::toNativeSeparators(QDir(folder).absolutePath()) + QDir::separator();
    config.AppFileName = config.AppPath + u"APP"_s;
    if (!FileSystem::FileExists(config.AppFileName))
        return false;
    const TqxIniFile app(config.AppFileName);
    config.Paths = app.ReadSectionValues(u"Paths"_s);
    config.Files = app.ReadSectionValues(u"Files"_s);
    // The installation is where kvtool was told, whatever folder it runs in.
    config.SetPath(u"App"_s, config.AppPath);
    // The setup file is looked up through config, after Paths, Files and the App path are set.
    const TqxIniFile setup(config.GetFileName(u"配置_参数"_s));
    config.Variants = setup.ReadSectionValues(u"Variant"_s);
    return true;
}

} // namespace Kvtool
