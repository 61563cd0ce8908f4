// Several files replaced as one: a child process killed at every step, an
// error at every phase, and the next start always finds the whole old set or
// the whole new set.

#include "KvTestSupport.h"
#include "qxCrashPoint.h"
#include "qxErrors.h"
#include "qxFileSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Two files that exist and one that the replacement creates.
const QStringList kNames{u"a"_s, u"b"_s, u"c"_s};

QString journalOf(const QString& dir) { return dir + u"/J"_s; }

void replaceAll(const QString& dir)
{
    QList<FileSet::TChange> changes;
    for (const QString& n : kNames)
        changes.append({dir + u'/' + n, "new:" + n.toLatin1(), u"表"_s + n});
    FileSet::Replace(journalOf(dir), changes, u"set"_s, u"备份.KVB"_s);
}

} // namespace

class TestFileSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void undoneFromEveryReplacement_data();
    void undoneFromEveryReplacement();
    void failureLeavesOldSet_data();
    void failureLeavesOldSet();
    void refusedBeforeAnythingChanges_data();
    void refusedBeforeAnythingChanges();
    void damagedJournal();
    void linkAndModeKept();

private:
    void checkSet(const QString& which, const QStringList& allowedExtra = {});
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void TestFileSet::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FPath = FDir->path();
    QVERIFY(KvTest::WriteBytes(FPath + u"/a"_s, "old:a"));
    QVERIFY(KvTest::WriteBytes(FPath + u"/b"_s, "old:b"));
}

// The folder holds the old or the new set and nothing else: no journal, no
// file of the replacement left behind.
void TestFileSet::checkSet(const QString& which, const QStringList& allowedExtra)
{
    QStringList expected = which == u"new"_s ? kNames : QStringList{u"a"_s, u"b"_s};
    for (const QString& n : expected)
        QCOMPARE(KvTest::ReadBytes(FPath + u'/' + n), which.toLatin1() + ':' + n.toLatin1());
    expected += allowedExtra;
    expected.sort();
    QStringList found = QDir(FPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found.sort();
    QCOMPARE(found, expected);
}

void TestFileSet::killedAtEveryStep_data()
{
    QTest::addColumn<QString>("crashAt");
    QTest::addColumn<QString>("recoverCrashAt"); // a second kill, while the next start finishes
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("outcome");
    const int nothing = int(FileSet::TOutcome::Nothing);
    const int undone = int(FileSet::TOutcome::Undone);
    const int completed = int(FileSet::TOutcome::Completed);
    QTest::newRow("not killed") << QString() << QString() << u"new"_s << nothing;
    QTest::newRow("before the journal") << u"set.prepare"_s << QString() << u"old"_s << nothing;
    QTest::newRow("writing the first new file") << u"set.stage"_s << QString() << u"old"_s << undone;
    QTest::newRow("writing the last new file") << u"set.stage#3"_s << QString() << u"old"_s << undone;
    QTest::newRow("before the new set is complete") << u"set.commit"_s << QString() << u"old"_s << undone;
    // Two existing files (each moved aside, then replaced) and a new one.
    for (int i = 1; i <= 5; ++i)
        QTest::addRow("replacement %d of 5", i) << u"set.replace#%1"_s.arg(i) << QString() << u"new"_s << completed;
    QTest::newRow("removing the old files") << u"set.finish"_s << QString() << u"new"_s << completed;
    QTest::newRow("killed again while finishing") << u"set.replace"_s << u"set.recover#2"_s << u"new"_s << completed;
    QTest::newRow("killed again with the first file in place")
        << u"set.replace#3"_s << u"set.recover"_s << u"new"_s << completed;
}

void TestFileSet::killedAtEveryStep()
{
    QFETCH(QString, crashAt);
    QFETCH(QString, recoverCrashAt);
    QFETCH(QString, set);
    QFETCH(int, outcome);
    const QString self = QCoreApplication::applicationFilePath();
    const KvTest::ProgramRun run = KvTest::RunProgram(self, {u"--replace"_s, FPath}, {{u"KV_CRASH_AT"_s, crashAt}});
    QCOMPARE(run.Code, crashAt.isEmpty() ? 0 : CrashPoint::CrashExitCode);
    if (!recoverCrashAt.isEmpty()) {
        const KvTest::ProgramRun again =
            KvTest::RunProgram(self, {u"--recover"_s, FPath}, {{u"KV_CRASH_AT"_s, recoverCrashAt}});
        QCOMPARE(again.Code, CrashPoint::CrashExitCode);
    }

    QCOMPARE(FileSet::Pending(journalOf(FPath)), outcome != int(FileSet::TOutcome::Nothing));
    const FileSet::TRecovery done = FileSet::Recover(journalOf(FPath), u"set"_s);
    QCOMPARE(int(done.Outcome), outcome);
    if (done.Outcome != FileSet::TOutcome::Nothing) {
        QCOMPARE(done.Labels, (QStringList{u"表a"_s, u"表b"_s, u"表c"_s}));
        QCOMPARE(done.Note, u"备份.KVB"_s);
        QVERIFY(done.Started.isValid());
    }
    checkSet(set);
    // Once finished, nothing is pending any more.
    QCOMPARE(int(FileSet::Recover(journalOf(FPath), u"set"_s).Outcome), int(FileSet::TOutcome::Nothing));
}

void TestFileSet::undoneFromEveryReplacement_data()
{
    QTest::addColumn<QString>("crashAt");
    for (int i = 1; i <= 5; ++i)
        QTest::addRow("replacement %d of 5", i) << u"set.replace#%1"_s.arg(i);
    QTest::newRow("every file in place") << u"set.finish"_s;
}

// A replacement that fails half-way undoes what it did: the journal says so
// first, so that a kill during the undo is undone by the next start. Here the
// process is killed at a replacement and the journal is then switched as the
// failing writer switches it.
void TestFileSet::undoneFromEveryReplacement()
{
    QFETCH(QString, crashAt);
    const KvTest::ProgramRun run = KvTest::RunProgram(QCoreApplication::applicationFilePath(),
                                                      {u"--replace"_s, FPath}, {{u"KV_CRASH_AT"_s, crashAt}});
    QCOMPARE(run.Code, CrashPoint::CrashExitCode);
    QByteArray journal = KvTest::ReadBytes(journalOf(FPath));
    QVERIFY(journal.contains("\"commit\""));
    QVERIFY(KvTest::WriteBytes(journalOf(FPath), journal.replace("\"commit\"", "\"rollback\"")));
    QCOMPARE(int(FileSet::Recover(journalOf(FPath), u"set"_s).Outcome), int(FileSet::TOutcome::Undone));
    checkSet(u"old"_s);
}

void TestFileSet::failureLeavesOldSet_data()
{
    // A folder where the replacement must put a file of its own makes that
    // step fail; the first file has been written (or replaced) by then.
    QTest::addColumn<QString>("blocked");
    QTest::newRow("writing a new file") << u".b.replace-new"_s;
    QTest::newRow("a leftover that cannot be removed") << u".b.replace-old"_s;
}

void TestFileSet::failureLeavesOldSet()
{
    QFETCH(QString, blocked);
    QVERIFY(QDir().mkpath(FPath + u'/' + blocked + u"/x"_s));
    try {
        replaceAll(FPath);
        QFAIL("the replacement went through");
    } catch (const EFileError& e) {
        QVERIFY2(e.Message.contains(FPath + u"/."_s), qPrintable(e.Message));
    }
    QVERIFY(!FileSet::Pending(journalOf(FPath)));
    checkSet(u"old"_s, {blocked});
}

void TestFileSet::refusedBeforeAnythingChanges_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("message");
    QTest::newRow("a write-protected file") << u"read-only"_s << u"只读"_s;
    QTest::newRow("an earlier replacement not finished") << u"journal"_s << u"没有完成"_s;
}

void TestFileSet::refusedBeforeAnythingChanges()
{
    QFETCH(QString, trouble);
    QFETCH(QString, message);
    QStringList extra;
    if (trouble == u"read-only"_s) {
        QFile::setPermissions(FPath + u"/b"_s, QFile::ReadOwner);
    } else {
        QVERIFY(KvTest::WriteBytes(journalOf(FPath), "{}"));
        extra << u"J"_s;
    }
    try {
        replaceAll(FPath);
        QFAIL("the replacement went through");
    } catch (const EFileError& e) {
        QVERIFY2(e.Message.contains(message), qPrintable(e.Message));
    }
    checkSet(u"old"_s, extra);
}

void TestFileSet::damagedJournal()
{
    QVERIFY(KvTest::WriteBytes(journalOf(FPath), "{\"state\": \"comm"));
    QVERIFY(FileSet::Pending(journalOf(FPath)));
    try {
        FileSet::Recover(journalOf(FPath), u"set"_s);
        QFAIL("a damaged journal was followed");
    } catch (const EFileError& e) {
        QVERIFY2(e.Message.contains(u"已损坏"_s), qPrintable(e.Message));
    }
    // It guides nothing, so it does not stay to be reported at every start.
    QVERIFY(!FileSet::Pending(journalOf(FPath)));
    checkSet(u"old"_s);
}

void TestFileSet::linkAndModeKept()
{
    // b is a link to a file in a folder beside it, which is where the new
    // contents go; the link stays a link and the file keeps its mode.
    QVERIFY(QDir().mkpath(FPath + u"/real"_s));
    QVERIFY(QFile::rename(FPath + u"/b"_s, FPath + u"/real/b"_s));
    QVERIFY(QFile::link(FPath + u"/real/b"_s, FPath + u"/b"_s));
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(FPath + u"/real/b"_s, mode));
    replaceAll(FPath);
    QVERIFY(QFileInfo(FPath + u"/b"_s).isSymLink());
    QCOMPARE(KvTest::ReadBytes(FPath + u"/real/b"_s), QByteArray("new:b"));
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(FPath + u"/real/b"_s) & modeBits, mode);
    QCOMPARE(QDir(FPath + u"/real"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"b"_s});
}

// The child: one replacement, or the next start's recovery, in the folder given.
static int child(const char* mode, const char* dir)
{
    const QString path = QString::fromLocal8Bit(dir);
    try {
        if (qstrcmp(mode, "--replace") == 0)
            replaceAll(path);
        else
            FileSet::Recover(journalOf(path), u"set"_s);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && (qstrcmp(argv[1], "--replace") == 0 || qstrcmp(argv[1], "--recover") == 0))
        return child(argv[1], argv[2]);
    QCoreApplication app(argc, argv);
    TestFileSet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileset.moc"
