#pragma once
// An installed copy of the system in a folder of its own: the shipped files
// and the programs, with the App file naming that folder, as the setup
// program leaves an installation. Tests start the real programs on it.

#include "KvTestSupport.h"
#include "qxIniFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace KvTest {

class StageCopy {
public:
    // Copies the pristine shipped files and the named programs of the build.
    // The company has a name, so no settings dialog waits for an answer.
    bool Create(const QStringList& programs = {QStringLiteral("Kavelin")})
    {
        const QString pristine = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
        const QString stage = qEnvironmentVariable("KV_STAGE_DIR");
        if (!FDir.isValid() || pristine.isEmpty() || !QFileInfo::exists(pristine))
            return false;
        CopyTree(pristine, FDir.path());
        for (const QString& program : programs) {
            if (!QFile::copy(stage + u'/' + program, Path(program)))
                return false;
            QFile::setPermissions(Path(program), QFile::permissions(stage + u'/' + program));
        }
        TqxIniFile app(Path(QStringLiteral("App")));
        app.WriteString(QStringLiteral("Paths"), QStringLiteral("App"), FDir.path() + u'/');
        app.UpdateFile();
        TqxIniFile setup(Path(QStringLiteral("IniFiles/Setup.ini")));
        setup.WriteString(QStringLiteral("Variant"), QStringLiteral("单位名称"), QStringLiteral("安居装饰"));
        setup.UpdateFile();
        return true;
    }

    QString Root() const { return FDir.path(); }
    QString Path(const QString& relative) const { return FDir.path() + u'/' + relative; }

private:
    QTemporaryDir FDir;
};

// Waits until the file is there (a program has come far enough to write it).
inline bool WaitForFile(const QString& path, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A program of the copy started and left running, as a user leaves it open;
// killed at the end of the test if it is still there.
class RunningProgram {
public:
    RunningProgram(const QString& program, const QStringList& args,
                   const QList<std::pair<QString, QString>>& environment = {}, const QString& workingDir = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDir.isEmpty())
            FProcess.setWorkingDirectory(workingDir);
        FProcess.start(program, args);
        FProcess.waitForStarted();
    }
    ~RunningProgram() { Kill(); }

    // Ends it as a crash or a kill would: nothing of its shut-down runs.
    void Kill()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.kill();
        FProcess.waitForFinished();
    }
    // The exit code once it ended by itself in time; -1 otherwise.
    int WaitForEnd(int timeoutMs = 30000)
    {
        if (!FProcess.waitForFinished(timeoutMs) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        return FProcess.exitCode();
    }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    QString Output() { return QString::fromUtf8(FProcess.readAll()); }

private:
    QProcess FProcess;
};

} // namespace KvTest
