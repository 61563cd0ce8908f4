// Reading and saving files safely: what a save may replace and how, and what
// a read refuses. Every saver of the system (tables, containers, INI files,
// backups, restores) goes through these two functions.

#include "KvTestSupport.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

using namespace Qt::StringLiterals;

// Each slot sets up files in a fresh temporary folder, then checks what
// FileSystem::WriteFileAtomic or FileSystem::ReadFile leaves there. QTest runs init before every
// slot, so no test sees another test's files.
class TestSaveFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readOnlyTargetRefused();
    void replacedFileKeepsMode();
    void symlinkSavedThroughToTarget();
    void hardLinkedFileRefused();
    void shortWriteSaysDiskFull();
    void onlyRegularFilesRead_data();
    void onlyRegularFilesRead();
    void leftoversOfInterruptedSaves_data();
    void leftoversOfInterruptedSaves();

private:
    // Valid only after init has set FDir. Every path a test touches lies inside that test's own
    // folder.
    QString File(const QString& name) const { return FDir->filePath(name); }
    // What a failed save must leave: the old bytes, no temporary file.
    void Unchanged(const QString& path, const QByteArray& bytes, int files);
    std::unique_ptr<QTemporaryDir> FDir;
};

// Replacing the pointer destroys the previous QTemporaryDir, and with it the previous test's
// folder.
void TestSaveFiles::init() { FDir = std::make_unique<QTemporaryDir>(); }

// Compares the bytes, then counts every entry in the folder, including hidden and system ones. A
// dot-named temporary file left beside the target would therefore raise the count.
void TestSaveFiles::Unchanged(const QString& path, const QByteArray& bytes, int files)
{
    QCOMPARE(KvTest::ReadBytes(path), bytes);
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), files);
}

void TestSaveFiles::readOnlyTargetRefused()
{
    // The rename would go around the bits, and these tests may run as root,
    // for whom the kernel ignores them: the save itself must look.
    const QString path = File(u"ItemsDB"_s);
    QVERIFY(KvTest::WriteBytes(path, "old"));
    // Mode 0444 has no write bit for anyone. The check at the end requires exactly these bits to
    // survive the refused save.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(path, readOnly));
    try {
        FileSystem::WriteFileAtomic(path, "new");
        QFAIL("a read-only file was replaced");
    } catch (const EFileError& e) {
        // The message must name the path as well as give the reason, so the user can tell which
        // file was refused.
        QVERIFY2(e.Message.contains(path) && e.Message.contains(u"只读"_s), qPrintable(e.Message));
    }
    Unchanged(path, "old", 1);
    QCOMPARE(std::filesystem::status(QFile::encodeName(path).toStdString()).permissions(), std::filesystem::perms(0444));
}

void TestSaveFiles::replacedFileKeepsMode()
{
    const QString path = File(u"Project.KVP"_s);
    QVERIFY(KvTest::WriteBytes(path, "old"));
    // The new file must carry the old file's mode, 0640, rather than whatever mode a freshly
    // created file would get.
    const std::filesystem::perms mode = std::filesystem::perms(0640);
    std::filesystem::permissions(QFile::encodeName(path).toStdString(), mode);
    FileSystem::WriteFileAtomic(path, "new");
    QCOMPARE(KvTest::ReadBytes(path), QByteArray("new"));
    QCOMPARE(std::filesystem::status(QFile::encodeName(path).toStdString()).permissions(), mode);
}

void TestSaveFiles::symlinkSavedThroughToTarget()
{
    QVERIFY(QDir(FDir->path()).mkdir(u"real"_s));
    const QString target = File(u"real/Project.KVP"_s);
    const QString link = File(u"Project.KVP"_s);
    QVERIFY(KvTest::WriteBytes(target, "old"));
    // A relative link target is resolved from the link's own folder, so the link points at
    // real/Project.KVP.
    QVERIFY(QFile::link(u"real/Project.KVP"_s, link)); // relative, as users make them
    FileSystem::WriteFileAtomic(link, "new");
    // The link must stay a link and the target must receive the bytes. The real folder must hold
    // one file only, so no temporary file is left beside the target.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(KvTest::ReadBytes(target), QByteArray("new"));
    QCOMPARE(QDir(File(u"real"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestSaveFiles::hardLinkedFileRefused()
{
    // Renaming over one name would part it from the others silently; the
    // save is refused and says why.
    const QString path = File(u"ItemsDB"_s);
    const QString other = File(u"ItemsDB.link"_s);
    QVERIFY(KvTest::WriteBytes(path, "old"));
    // The second name leaves two names for one file; a save renamed over one of them would part
    // them.
    std::filesystem::create_hard_link(QFile::encodeName(path).toStdString(), QFile::encodeName(other).toStdString());
    try {
        FileSystem::WriteFileAtomic(path, "new");
        QFAIL("a hard-linked file was parted from its other name");
    } catch (const EFileError& e) {
        QVERIFY2(e.Message.contains(u"硬链接"_s), qPrintable(e.Message));
    }
    // Two entries: both names remain, and no temporary file is left.
    Unchanged(path, "old", 2);
    QCOMPARE(KvTest::ReadBytes(other), QByteArray("old"));
}

void TestSaveFiles::shortWriteSaysDiskFull()
{
    const QString path = File(u"table"_s);
    FileSystem::WriteFileAtomic(path, "old contents");
    try {
        // The limit object lives only until the end of the try block. A write of 4096 bytes
        // against a limit of 64 must end in the disk-full message, and the checks after the block
        // run without the limit.
        KvTest::FileSizeLimit limit(64);
        FileSystem::WriteFileAtomic(path, QByteArray(4096, 'n'));
        QFAIL("a write beyond the size limit succeeded");
    } catch (const EFileError& e) {
        QVERIFY2(e.Message.contains(u"磁盘空间不足或文件过大"_s), qPrintable(e.Message));
    }
    Unchanged(path, "old contents", 1);
}

void TestSaveFiles::onlyRegularFilesRead_data()
{
    QTest::addColumn<QString>("path");
    // Reading this device to its end would never finish, so the refusal has to come from the
    // file's kind.
    QTest::newRow("endless device") << u"/dev/zero"_s;
    // The empty path stands for the test's own folder, which exists only once init has run.
    QTest::newRow("folder") << QString();
}

void TestSaveFiles::onlyRegularFilesRead()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        path = FDir->path();
    if (!QFileInfo::exists(path))
        QSKIP("no such device here");
    try {
        FileSystem::ReadFile(path);
        QFAIL("read");
    } catch (const EFileError& e) {
        QVERIFY2(e.Message.contains(u"不是普通文件"_s), qPrintable(e.Message));
    }
}

void TestSaveFiles::leftoversOfInterruptedSaves_data()
{
    QTest::addColumn<QString>("name");   // beside Setup.ini
    QTest::addColumn<bool>("folder");    // a folder of that name
    QTest::addColumn<bool>("held");      // a save is writing it now
    QTest::addColumn<bool>("removed");
    // Only this row expects removal. The other rows keep their leftover because it is locked,
    // because it belongs to Setup.ini2, because its tail is a different shape, or because it is a
    // folder.
    QTest::newRow("an interrupted save") << u".Setup.ini.aB3xY9"_s << false << false << true;
    QTest::newRow("a save still writing") << u".Setup.ini.Qw12er"_s << false << true << false;
    QTest::newRow("another file's") << u".Setup.ini2.aB3xY9"_s << false << false << false;
    QTest::newRow("not a temporary name") << u".Setup.ini.backup1"_s << false << false << false;
    QTest::newRow("the file's own copy") << u".Setup.ini.old"_s << false << false << false;
    QTest::newRow("a folder") << u".Setup.ini.abcdef"_s << true << false << false;
}

void TestSaveFiles::leftoversOfInterruptedSaves()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, held);
    QFETCH(bool, removed);
    const QString target = File(u"Setup.ini"_s);
    FileSystem::WriteFileAtomic(target, "old");
    const QString leftover = File(name);
    if (folder)
        QVERIFY(QDir().mkdir(leftover));
    else
        QVERIFY(KvTest::WriteBytes(leftover, "half"));
    // The QFile is declared outside the if, so its handle, and the lock on it, stay open through
    // the save below.
    QFile writing(leftover);
    if (held) {
#ifdef Q_OS_UNIX
        QVERIFY(writing.open(QIODevice::ReadWrite));
        // LOCK_EX | LOCK_NB takes an exclusive lock without waiting, the way a save still writing
        // would hold its file.
        QCOMPARE(::flock(writing.handle(), LOCK_EX | LOCK_NB), 0);
#else
        QSKIP("the lock of a running save is a Unix matter here");
#endif
    }
    FileSystem::WriteFileAtomic(target, "new");
    QCOMPARE(KvTest::ReadBytes(target), QByteArray("new"));
    QCOMPARE(!QFileInfo::exists(leftover), removed);
    // Nothing else beside the file: the save's own temporary file is gone too.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             removed ? 1 : 2);
}

// Builds a main that runs every slot without a GUI application object.
QTEST_GUILESS_MAIN(TestSaveFiles)
#include "tst_savefiles.moc"
