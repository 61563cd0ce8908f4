// Text, path and small-function helpers of the foundation library.

#include "GbkText.h"
#include "KvTestSupport.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxFunctions.h"
#include "qxStrings.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test case, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestFoundationText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gbkRoundTrip();
    void gbkCutAtCharacterBoundary_data();
    void gbkCutAtCharacterBoundary();
    void gbkInvalidBytes();
    void gbkFitProblem_data();
    void gbkFitProblem();
    void gbkMeasuredEncoding_data();
    void gbkMeasuredEncoding();

    void nameValueSetters();

    void splitHead_data();
    void splitHead();
    void splitHeadConsumesList();
    void textToBool_data();
    void textToBool();
    void shellOpenAndMail();

    void nativePathIgnoresCase();
    void atomicWriteKeepsOldFileOnFailure();
};

void TestFoundationText::gbkRoundTrip()
{
    const QString text = u"工程预算样本 ABC 面积（平方米）€"_s;
    const QByteArray bytes = Gbk::Encode(text);
    // 工 is B9 A4 in GBK; the euro sign is the single byte 0x80 of code page 936.
    QCOMPARE(bytes.left(2), QByteArray("\xB9\xA4"));
    QCOMPARE(bytes.right(1), QByteArray("\x80"));
    // ByteLength has to agree with the encoded size, so a width can be measured without encoding.
    QCOMPARE(Gbk::ByteLength(text), bytes.size());
    // Decoding gives back the exact text, including the one-byte euro sign next to the two-byte
    // characters.
    QCOMPARE(Gbk::Decode(bytes), text);
}

void TestFoundationText::gbkCutAtCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("kept");
    QTest::newRow("fits") << u"ab木"_s << 4 << u"ab木"_s;
    // a and b take 2 bytes, and 木 would need 2 more, making 4 > 3. So 木 is dropped whole, not
    // split into half a pair.
    QTest::newRow("inside a character") << u"ab木"_s << 3 << u"ab"_s;
    QTest::newRow("on a boundary") << u"木工安装"_s << 4 << u"木工"_s;
    // Three characters make 6 bytes. A fourth would need 8, so the odd last byte stays unused.
    QTest::newRow("odd width, all Chinese") << u"木工安装"_s << 7 << u"木工安"_s;
    QTest::newRow("zero") << u"木"_s << 0 << QString();
}

void TestFoundationText::gbkCutAtCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, kept);
    // The comparison is made after decoding, so a cut in the middle of a pair would show up as a
    // replacement character in the result.
    QCOMPARE(Gbk::Decode(Gbk::EncodeLimited(text, width)), kept);
}

void TestFoundationText::gbkInvalidBytes()
{
    // A lead byte at the end and an unmapped pair decode to the replacement
    // character instead of being dropped silently or read past the end.
    QCOMPARE(Gbk::Decode(QByteArray("a\xB9")), u"a\uFFFD"_s);
    // A character outside GBK, here a surrogate pair, encodes to one '?' byte rather than one per
    // surrogate.
    QCOMPARE(Gbk::Encode(u"\U0001F600"_s), QByteArray("?"));
}

void TestFoundationText::gbkFitProblem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("problem");
    const QString tooLong = u"超出了该栏的长度：最多 4 个字节（一个汉字占 2 个字节）"_s;
    QTest::newRow("fits exactly") << u"木工"_s << 4 << QString();
    QTest::newRow("one byte over") << u"木工a"_s << 4 << tooLong;
    // Width 0 turns the length check off, so 600 bytes pass.
    QTest::newRow("no width") << QString(300, u'木') << 0 << QString();
    // Even without a width, a non-GBK character is reported. It is quoted as the whole character,
    // not as a surrogate half.
    QTest::newRow("emoji, whole") << u"木\U0001F600工"_s << 0 << u"“\U0001F600”不能保存在文件中（不是 GBK 字符）"_s;
    // 木工 already fills the 4 bytes, yet the Korean character is reported instead of the length.
    // The encodability problem comes first.
    QTest::newRow("Korean before the length") << u"木工안녕"_s << 4 << u"“안”不能保存在文件中（不是 GBK 字符）"_s;
    // The euro sign is one byte, so "€1" is exactly 2 bytes.
    QTest::newRow("euro sign is GBK") << u"€1"_s << 2 << QString();
}

void TestFoundationText::gbkFitProblem()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, problem);
    QCOMPARE(Gbk::FitProblem(text, width), problem);
    // For every row, FirstUnencodable is empty exactly when CanEncode is true.
    QCOMPARE(Gbk::FirstUnencodable(text).isEmpty(), Gbk::CanEncode(text));
}

void TestFoundationText::gbkMeasuredEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<bool>("unencodable");
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("Latin") << u"abc 123"_s << false << false;
    QTest::newRow("Chinese and euro") << u"面积（平方米）€"_s << false << false;
    // An embedded zero is flagged but still counts as encodable.
    QTest::newRow("zero character") << u"a\0木"_s << true << false;
    QTest::newRow("emoji, one question mark") << u"门\U0001F6AA窗"_s << false << true;
    // A lone surrogate cannot be encoded, even though it is a single QChar.
    QTest::newRow("lone surrogate") << u"木"_s + QChar(0xDC00) << false << true;
    QTest::newRow("Korean and a zero") << u"안"_s + QChar(0) << true << true;
    // 5000 two-byte characters plus 5000 one-byte characters make 15000 bytes, well past a
    // one-byte length.
    QTest::newRow("long") << QString(5000, u'木') + QString(5000, u'a') << false << false;
}

// One pass tells what the separate checks tell, and writes what Encode writes
// after whatever the buffer already holds.
void TestFoundationText::gbkMeasuredEncoding()
{
    QFETCH(QString, text);
    QFETCH(bool, zero);
    QFETCH(bool, unencodable);
    // The existing prefix checks that AppendMeasured appends rather than overwrites.
    QByteArray out("head");
    const Gbk::Measure m = Gbk::AppendMeasured(out, text);
    QCOMPARE(out, QByteArray("head") + Gbk::Encode(text));
    QCOMPARE(m.Bytes, Gbk::ByteLength(text));
    QCOMPARE(m.HasZero, zero);
    QCOMPARE(m.Unencodable, unencodable);
    QCOMPARE(m.Unencodable, !Gbk::CanEncode(text));
}

void TestFoundationText::nameValueSetters()
{
    // Lookup ignores case, so "B" finds "b=2". Only the first '=' splits a line, so "C=3=4" gives
    // "3=4".
    TNameValueList l(QStringList{u"A=1"_s, u"b=2"_s, u"x"_s, u"C=3=4"_s});
    QCOMPARE(l.Value(u"B"_s), u"2"_s);
    QCOMPARE(l.Value(u"c"_s), u"3=4"_s);
    QCOMPARE(l.Value(u"x"_s), QString()); // a line without "=" has no name
    // The value is replaced in place, and the line keeps its own spelling "A".
    l.SetOrRemoveValue(u"a"_s, u"9"_s);
    // An empty value removes the line "b=2".
    l.SetOrRemoveValue(u"B"_s, QString());
    l.SetOrRemoveValue(u"new"_s, QString());
    // Unlike SetOrRemoveValue, SetValue with an empty value keeps the line as "C=".
    l.SetValue(u"c"_s, QString());
    QCOMPARE(l.Lines(), (QStringList{u"A=9"_s, u"x"_s, u"C="_s, u"new="_s}));
}

void TestFoundationText::splitHead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("rest");
    QTest::newRow("found, removed") << u"门窗;地面;"_s << u";"_s << true << u"门窗"_s << u"地面;"_s;
    QTest::newRow("found, kept") << u"门窗;地面;"_s << u";"_s << false << u"门窗"_s << u"门窗;地面;"_s;
    // Without the separator and with remove set, the whole text becomes the head and the text is
    // emptied.
    QTest::newRow("not found, removed") << u"门窗"_s << u";"_s << true << u"门窗"_s << QString();
    QTest::newRow("not found, kept") << u"门窗"_s << u";"_s << false << u"门窗"_s << u"门窗"_s;
    QTest::newRow("long separator") << u"a<->b"_s << u"<->"_s << true << u"a"_s << u"b"_s;
    QTest::newRow("empty text") << QString() << u";"_s << true << QString() << QString();
}

void TestFoundationText::splitHead()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, remove);
    QFETCH(QString, head);
    QCOMPARE(SplitHead(text, separator, remove), head);
    // SplitHead changes text through its reference, and QTEST compares what is left against the
    // rest column.
    QTEST(text, "rest");
}

void TestFoundationText::splitHeadConsumesList()
{
    QString list = u"材料;人工;"_s;
    QStringList heads;
    // The loop ends because each removing call shortens the list. The trailing ';' leaves an empty
    // list, not a final empty head.
    while (!list.isEmpty())
        heads.append(SplitHead(list, u";"_s, true));
    QCOMPARE(heads, (QStringList{u"材料"_s, u"人工"_s}));
}

void TestFoundationText::textToBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    QTest::newRow("TRUE") << u"TRUE"_s << true;
    QTest::newRow("Yes") << u"Yes"_s << true;
    QTest::newRow("是") << u"是"_s << true;
    QTest::newRow("True, as written") << BoolToText(true) << true;
    QTest::newRow("False, as written") << BoolToText(false) << false;
    // Only words are accepted, so "1" and "on" read as false.
    QTest::newRow("1") << u"1"_s << false;
    QTest::newRow("on") << u"on"_s << false;
    QTest::newRow("empty") << QString() << false;
    // No trimming is done, so the leading space makes this false.
    QTest::newRow("padded") << u" true"_s << false;
}

void TestFoundationText::textToBool()
{
    QFETCH(QString, text);
    QTEST(TextToBool(text), "value");
}

void TestFoundationText::shellOpenAndMail()
{
    QStringList opened;
    // The opener records each target and fails only for a bare "mailto:", so the result of each
    // call can be checked.
    SetShellOpener([&](const QString& t) {
        opened.append(t);
        return t != u"mailto:"_s;
    });
    QVERIFY(ShellOpen(u"https://example.com/"_s));
    QVERIFY(SendMailTo(u"sales@example.com"_s));
    // An empty address still reaches the opener as "mailto:", and its false result is passed back.
    QVERIFY(!SendMailTo(QString()));
    // The opener is reset so that nothing later calls a lambda that refers to this local list.
    SetShellOpener(nullptr);
    QCOMPARE(opened, (QStringList{u"https://example.com/"_s, u"mailto:sales@example.com"_s, u"mailto:"_s}));
}

void TestFoundationText::nativePathIgnoresCase()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"Data/模板"_s));
    QVERIFY(KvTest::WriteBytes(dir.path() + u"/Data/Standard.kvt"_s, "x"));
    const QString base = dir.path() + u'/';

    // Each existing component is matched regardless of case and replaced by its spelling on disk.
    // Backslashes become '/'.
    QCOMPARE(FileSystem::NativePath(base + u"data\\standard.KVT"_s), base + u"Data/Standard.kvt"_s);
    QVERIFY(FileSystem::FileExists(base + u"DATA\\Standard.kvt"_s));
    QVERIFY(FileSystem::DirectoryExists(base + u"data\\模板\\"_s));
    QVERIFY(!FileSystem::FileExists(base + u"data"_s)); // a folder is not a file
    // A file still to be created lands in the existing folder, whatever its case.
    QCOMPARE(FileSystem::NativePath(base + u"DATA\\New.kvp"_s), base + u"Data/New.kvp"_s);
    // The first component does not exist, so it and everything after it keep the case they were
    // given.
    QCOMPARE(FileSystem::NativePath(base + u"nosuch\\Data"_s), base + u"nosuch/Data"_s);
}

void TestFoundationText::atomicWriteKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/table"_s;
    FileSystem::WriteFileAtomic(path, "old contents");
    QCOMPARE(KvTest::ReadBytes(path), QByteArray("old contents"));
    {
        // The size limit lasts only for this block, so the failing write is the only one it
        // affects.
        KvTest::FileSizeLimit limit(64);
        QVERIFY_THROWS_EXCEPTION(EFileError, FileSystem::WriteFileAtomic(path, QByteArray(4096, 'n')));
    }
    // The failed write leaves the earlier contents in place.
    QCOMPARE(KvTest::ReadBytes(path), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"table"_s}); // no temporary left behind
}

QTEST_GUILESS_MAIN(TestFoundationText)
#include "tst_foundation_text.moc"
