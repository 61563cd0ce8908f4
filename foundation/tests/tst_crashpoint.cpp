// A crash point stops the program only at the step (and occurrence) the
// environment names, and stops it dead: nothing after it runs.

#include "KvTestSupport.h"
#include "qxCrashPoint.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

class TestCrashPoint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stopsAtTheNamedStep_data();
    void stopsAtTheNamedStep();
};

void TestCrashPoint::stopsAtTheNamedStep_data()
{
    QTest::addColumn<QString>("crashAt");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");
    QTest::newRow("no crash asked") << QString() << 0 << u"a1 a2 b end"_s;
    QTest::newRow("first occurrence") << u"step.a"_s << int(CrashPoint::CrashExitCode) << u""_s;
    QTest::newRow("second occurrence") << u"step.a#2"_s << int(CrashPoint::CrashExitCode) << u"a1"_s;
    QTest::newRow("another step") << u"step.b"_s << int(CrashPoint::CrashExitCode) << u"a1 a2"_s;
    QTest::newRow("a step never reached") << u"step.c"_s << 0 << u"a1 a2 b end"_s;
}

void TestCrashPoint::stopsAtTheNamedStep()
{
    QFETCH(QString, crashAt);
    const KvTest::ProgramRun run = KvTest::RunProgram(QCoreApplication::applicationFilePath(), {u"--child"_s},
                                                      {{u"KV_CRASH_AT"_s, crashAt}});
    QTEST(run.Code, "code");
    QTEST(run.Output.trimmed(), "output");
}

// The child: steps a, a, b, each after printing; what is printed before a
// crash point is out, nothing after it is.
static int child()
{
    CrashPoint::Reach(u"step.a");
    std::printf("a1");
    std::fflush(stdout);
    CrashPoint::Reach(u"step.a");
    std::printf(" a2");
    std::fflush(stdout);
    CrashPoint::Reach(u"step.b");
    std::printf(" b");
    std::fflush(stdout);
    std::printf(" end\n");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child();
    QCoreApplication app(argc, argv);
    TestCrashPoint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashpoint.moc"
