// The project document: opening, new documents, saving and the round trip of
// every section, passwords, grid layout texts, the modified state and its
// notices, and the fee computation as the user starts it.

#include "GbkText.h"
#include "KvTestSupport.h"
#include "kvProject.h"
#include "kvReportProject.h"
#include "qxNumbers.h"
#include "qxErrors.h"
#include "qxGridLayout.h"
#include "qxNotices.h"
#include "qxScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Group names in the dataset's current order, which changes with the view and with MoveGroup.
QStringList groupNames(const TkvYssDataSet& ds)
{
    QStringList out;
    for (int i = 0; i < ds.GroupCount(); ++i)
        out << ds.Groups(i)->GroupName();
    return out;
}

// The names of a file's sections and properties, in the order they are written.
QStringList headerNames(const TKVFile& file)
{
    QStringList out;
    // Section lines carry TKVFile::SectionPrefix before their name, as
    // groupOrderSavedWithTheProject checks for the last header line.
    for (const QString& line : file.HeaderLines())
        out << TNameValueList::NameOf(line);
    return out;
}

} // namespace

// Each private slot is one QTest case; init gives every case fresh copies of the sample project
// and the standard template, and each case makes its own TqxScriptedPrompter, which records the
// questions and messages the document produces and hands back the answers queued on it.
class TestProject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void openSample();
    void viewProperty_data();
    void viewProperty();
    void newFromTemplate();
    void roundTripKeepsEverySection();
    void newProjectSavedReopens();
    void saveAsWritesACopy();
    void failedSaveKeepsDocumentAndFile();
    void password_data();
    void password();
    void notAProjectFile();
    void damagedPacket_data();
    void damagedPacket();
    void gridLayout_data();
    void gridLayout();
    void gridLayoutFormat();
    void modifiedNotices();
    void feesFollowTheBudget();
    void feeComputation();
    void recoveryKeepsTheWorkNotTheFile_data();
    void recoveryKeepsTheWorkNotTheFile();
    void groupOrderSavedWithTheProject();
    void groupOrderSectionAsFound_data();
    void groupOrderSectionAsFound();

private:
    // Paths inside FDir that init fills again before each case.
    QString sample() const { return FDir.filePath(u"预算示例.KVP"_s); }
    QString standard() const { return FDir.filePath(u"Standard.kvt"_s); }
    // The sample with one change made through the container.
    QString variant(const std::function<void(TKVFile&)>& change);
    // Static because it reads only the dataset it is given.
    static QStringList rows(TqxDataSet& t);

    // One temporary folder for the whole test object, shared by all cases and removed with the
    // object.
    QTemporaryDir FDir;
};

void TestProject::init()
{
    QVERIFY(FDir.isValid());
    // The folder must contain 工程/预算示例.KVP and Data/Standard.kvt; if it does not, the copies fail
    // and init stops the case.
    const QString stage = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
    // QFile::copy will not overwrite an existing file, so the previous case's copies are removed
    // first.
    QFile::remove(sample());
    QFile::remove(standard());
    QVERIFY(QFile::copy(stage + u"/工程/预算示例.KVP"_s, sample()));
    QVERIFY(QFile::copy(stage + u"/Data/Standard.kvt"_s, standard()));
    // Owner read and write are set so the cases can save over the copies.
    QFile::setPermissions(sample(), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(standard(), QFile::ReadOwner | QFile::WriteOwner);
}

// Loads the pristine sample each time, applies the change and always writes to 变体.KVP, so a second
// call in one case replaces the first variant.
QString TestProject::variant(const std::function<void(TKVFile&)>& change)
{
    TKVFile file;
    file.LoadFromFile(sample());
    change(file);
    const QString path = FDir.filePath(u"变体.KVP"_s);
    file.SaveToFile(path);
    return path;
}

QStringList TestProject::rows(TqxDataSet& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList values;
        for (int i = 0; i < t.FieldCount(); ++i)
            values << t.Fields(i)->AsString();
        // One text per record, its field values joined by '|'; the list is sorted so records
        // compare the same whatever order a reload gives.
        out << values.join(u'|');
    }
    out.sort();
    return out;
}

void TestProject::openSample()
{
    TqxScriptedPrompter prompter;
    kvProject doc;
    QList<int> notices;
    // Every notice code the document emits is collected for the checks below.
    QObject::connect(&doc, &kvProject::Notice, [&](int code) { notices << code; });
    QVERIFY(doc.OpenFile(sample()));
    QCOMPARE(doc.ProjectInfo.Value(u"工程名称"_s), u"工程预算样本"_s);
    QCOMPARE(doc.Caption(), u"工程预算样本"_s);
    QCOMPARE(doc.View(), kvProject::ViewPlace);
    QCOMPARE(doc.kvYssDS_Main.GroupCount(), 7);
    QCOMPARE(doc.kvQfbDS.RecordCount(), 4);
    QVERIFY(doc.InputPanel());
    QVERIFY(!doc.Remarks.isEmpty());
    QVERIFY(!doc.Modified());
    QVERIFY(!doc.Loading());
    // Opening neither marks the document modified nor announces it, and the caption change is the
    // last notice.
    QVERIFY(!notices.contains(cnModified));
    QCOMPARE(notices.last(), int(cnCaptionChanged));
    // Opening an unprotected file asks nothing and shows no message.
    QVERIFY(prompter.Records.empty());

    // "工程直接费" and row numbers reach the evaluator through the document.
    QVERIFY(doc.RunFeeComputation());
    // Row 1 is [工程直接费], so it must equal the budget total.
    QCOMPARE(doc.kvQfbDS.AmountOfRow(1), doc.kvYssDS_Main.TotalAmount());
    QCOMPARE(doc.kvQfbDS.AmountOfRow(4), 203309.04);
}

void TestProject::viewProperty_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("groups");
    // The stored 视图 value decides the grouping; a missing or unknown value falls back to ViewKind.
    QTest::newRow("place") << u"施工地点"_s << kvProject::ViewPlace << 7;
    // Zero means no exact count is expected, only that items were grouped at all.
    QTest::newRow("missing") << QString() << kvProject::ViewKind << 0;
    QTest::newRow("unknown") << u"楼层"_s << kvProject::ViewKind << 0;
}

void TestProject::viewProperty()
{
    QFETCH(QString, stored);
    QFETCH(QString, view);
    QFETCH(int, groups);
    TqxScriptedPrompter prompter;
    kvProject doc;
    // The change first removes 视图 and writes it again only when the row gives a value.
    QVERIFY(doc.OpenFile(variant([&](TKVFile& f) {
        f.WriteValue(u"视图"_s, QString()); // removes the line
        if (!stored.isEmpty())
            f.WriteValue(u"视图"_s, stored);
    })));
    QCOMPARE(doc.View(), view);
    if (groups)
        QCOMPARE(doc.kvYssDS_Main.GroupCount(), groups);
    else
        QVERIFY(doc.kvYssDS_Main.GroupCount() > 0);
}

void TestProject::newFromTemplate()
{
    TqxScriptedPrompter prompter;
    kvProject doc;
    doc.NewFromFile(standard());
    // A document made from a template stays new and unnamed until it is saved.
    QVERIFY(doc.IsNew());
    QCOMPARE(doc.Caption(), u"新工程"_s);
    QCOMPARE(doc.View(), kvProject::ViewKind);
    QCOMPARE(doc.kvYssDS_Main.RecordCount(), 0);
    QCOMPARE(doc.kvQfbDS.RecordCount(), 4);
    QCOMPARE(doc.ProjectInfo.Name(0), u"工程名称"_s);
    QVERIFY(!doc.Modified());

    // Without a template file the project starts empty.
    kvProject empty;
    // A missing template is no error: the document is new, its fee table empty, and nothing is
    // asked.
    empty.NewFromFile(FDir.filePath(u"没有这个文件.kvt"_s));
    QVERIFY(empty.IsNew());
    QCOMPARE(empty.kvQfbDS.RecordCount(), 0);
    QVERIFY(prompter.Records.empty());
}

void TestProject::roundTripKeepsEverySection()
{
    TqxScriptedPrompter prompter;
    // A shipped file carries the streamed column section the program never reads.
    const QByteArray carried("\x01\x02streamed columns\x00\xff", 20);
    const QString path = variant([&](TKVFile& f) {
        f.SaveSection(u"网格布局"_s, carried);
        f.SaveSection(u"预算书网格布局"_s, Gbk::Encode(u"序号=-1,44\r\n施工地点=0,-1\r\n"_s));
    });
    TKVFile before;
    before.LoadFromFile(path);

    kvProject doc;
    QVERIFY(doc.OpenFile(path));
    QStringList budgetRows = rows(doc.kvYssDS_Main);
    QStringList feeRows = rows(doc.kvQfbDS);
    QVERIFY(doc.Save());
    QVERIFY(!doc.Modified());

    TKVFile after;
    after.LoadFromFile(path);
    const QStringList names = headerNames(after), namesBefore = headerNames(before);
    // The saved file starts with the same header names in the same order; anything extra may only
    // follow them.
    QCOMPARE(names.mid(0, namesBefore.size()), namesBefore); // nothing moved
    // These sections must come back byte for byte, including the one the program never reads.
    for (const QString& section : {u"工程信息"_s, u"备注"_s, u"网格布局"_s, u"预算书网格布局"_s})
        QCOMPARE(*after.SectionData(section), *before.SectionData(section));
    for (const QString& property : {u"工程名称"_s, u"录入板"_s, u"视图"_s})
        QCOMPARE(after.ReadValue(property), before.ReadValue(property));

    kvProject again;
    QVERIFY(again.OpenFile(path));
    QCOMPARE(rows(again.kvYssDS_Main), budgetRows);
    QCOMPARE(rows(again.kvQfbDS), feeRows);
}

void TestProject::newProjectSavedReopens()
{
    TqxScriptedPrompter prompter;
    const QString path = FDir.filePath(u"新家.KVP"_s);
    {
        kvProject doc;
        doc.NewFromFile(standard());
        doc.ProjectInfo.SetValue(u"工程名称"_s, u"新家"_s);
        doc.Remarks = QStringList{u"第一行"_s, u"第二行"_s};
        doc.SetView(kvProject::ViewPlace);
        // One item at 25 × 40, so the reloaded total is 1000.
        TGroupInfo* group = doc.kvYssDS_Main.AddGroup(u"客厅"_s);
        doc.kvYssDS_Main.AppendItem(group);
        doc.kvYssDS_Main.Edit();
        doc.kvYssDS_Main.FieldByName(u"项目名称"_s)->SetAsString(u"墙面乳胶漆"_s);
        doc.kvYssDS_Main.FieldByName(u"单价"_s)->SetAsFloat(25);
        doc.kvYssDS_Main.FieldByName(u"数量"_s)->SetAsFloat(40);
        doc.kvYssDS_Main.Post();
        QVERIFY(doc.Modified());
        doc.BudgetLayout = FormatGridLayout({{u"序号"_s, true, 44}});
        // The password is set before saving, so reopening below asks for it and gets the answer
        // queued at prompter.AnswerText.
        doc.SetPassword(u"秘密"_s);
        // Only binds the new document to a path; Save is what writes it.
        doc.NameNewFile(path);
        QVERIFY(doc.IsNew()); // naming does not load
        QVERIFY(doc.Save());
        QVERIFY(!doc.IsNew());
        QVERIFY(!doc.Modified());
        QCOMPARE(doc.Caption(), u"新家"_s);
    }
    prompter.AnswerText(u"秘密"_s);
    kvProject doc;
    QVERIFY(doc.OpenFile(path));
    QCOMPARE(doc.ProjectName(), u"新家"_s);
    QCOMPARE(doc.Remarks, (QStringList{u"第一行"_s, u"第二行"_s}));
    QCOMPARE(doc.View(), kvProject::ViewPlace);
    QCOMPARE(doc.kvYssDS_Main.GroupCount(), 1);
    QCOMPARE(doc.kvYssDS_Main.TotalAmount(), 1000.0);
    QCOMPARE(doc.kvQfbDS.RecordCount(), 4);
    // The layout bytes survive the save and reload unchanged.
    QCOMPARE(Gbk::Decode(*doc.BudgetLayout), u"序号=-1,44\r\n"_s);
}

void TestProject::saveAsWritesACopy()
{
    TqxScriptedPrompter prompter;
    kvProject doc;
    QVERIFY(doc.OpenFile(sample()));
    doc.ProjectInfo.SetValue(u"客户姓名"_s, u"王先生"_s);
    doc.SetModified();
    const QString copy = FDir.filePath(u"副本.KVT"_s);
    // Writes the copy without rebinding: the document keeps its file, its edits and its modified
    // state.
    QVERIFY(doc.SaveAsTemplate(copy));
    QCOMPARE(doc.FileName(), sample());
    doc.NameNewFile(copy); // a bound document is not renamed (nor reloaded)
    QCOMPARE(doc.FileName(), sample());
    QCOMPARE(doc.ProjectInfo.Value(u"客户姓名"_s), u"王先生"_s);
    QVERIFY(doc.Modified());
    QCOMPARE(doc.Caption(), u"工程预算样本"_s);

    kvProject other;
    QVERIFY(other.OpenFile(copy));
    QCOMPARE(other.ProjectInfo.Value(u"客户姓名"_s), u"王先生"_s);
}

// The write fails the way a full disk makes it fail: the document stays
// modified and bound, and the file on disk is the one that was there.
void TestProject::failedSaveKeepsDocumentAndFile()
{
    TqxScriptedPrompter prompter;
    const QByteArray old = KvTest::ReadBytes(sample());
    kvProject doc;
    QVERIFY(doc.OpenFile(sample()));
    doc.ProjectInfo.SetValue(u"客户姓名"_s, u"王先生"_s);
    doc.SetModified();
    {
        // The size limit holds only inside this block, so later writes are not limited.
        KvTest::FileSizeLimit limit(64);
        QVERIFY(!doc.Save());
    }
    // The known text, then the reason the file system gave, naming the file.
    QCOMPARE(prompter.MessageTexts(), QStringList{u"保存文件失败，检查文件是否可写！\n写入文件 "_s + sample() +
                                                  u" 失败：磁盘空间不足或文件过大"_s});
    QCOMPARE(prompter.Last().message.Caption, u"保存失败"_s);
    QVERIFY(doc.Modified());
    QCOMPARE(doc.FileName(), sample());
    // The file on disk still has the bytes it had before the save was tried.
    QCOMPARE(KvTest::ReadBytes(sample()), old);

    // A folder that went away after opening fails the same way.
    QDir(FDir.path()).mkdir(u"sub"_s);
    const QString inSub = FDir.filePath(u"sub/a.KVP"_s);
    QVERIFY(QFile::copy(sample(), inSub));
    kvProject gone;
    QVERIFY(gone.OpenFile(inSub));
    // The folder is removed and a plain file takes its name, so the save cannot write into that
    // path.
    QVERIFY(QDir(FDir.filePath(u"sub"_s)).removeRecursively());
    QVERIFY(KvTest::WriteBytes(FDir.filePath(u"sub"_s), "plain file"));
    QVERIFY(!gone.Save());
    QCOMPARE(gone.FileName(), inSub);
    QVERIFY2(prompter.MessageTexts().last().contains(inSub), qPrintable(prompter.MessageTexts().last()));
}

void TestProject::password_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right") << false << u"abc"_s << true;
    QTest::newRow("wrong") << false << u"ABC"_s << false;
    QTest::newRow("cancelled") << true << QString() << false;
}

void TestProject::password()
{
    QFETCH(bool, cancel);
    QFETCH(QString, given);
    QFETCH(bool, opens);
    // A copy of the sample protected with the password abc.
    const QString path = variant([](TKVFile& f) { f.SetPassWord(u"abc"_s); });
    TqxScriptedPrompter prompter;
    if (cancel)
        prompter.AnswerCancel();
    else
        prompter.AnswerText(given);
    kvProject doc;
    QCOMPARE(doc.OpenFile(path), opens);
    // The first record is the password question, asked with masked input.
    QCOMPARE(prompter.Records.front().input.Caption, u"输入密码"_s);
    QCOMPARE(prompter.Records.front().input.Prompt, u"请输入密码"_s);
    QVERIFY(prompter.Records.front().input.Password);
    if (!opens) {
        QCOMPARE(prompter.MessageTexts(), QStringList{u"您输入的密码不正确！"_s});
        QCOMPARE(prompter.Last().message.Caption, u"密码错"_s);
    }
    // A new project from the protected file asks the same question: only the
    // right password reads it, and the new project keeps that password.
    prompter.Reset();
    if (cancel)
        prompter.AnswerCancel();
    else
        prompter.AnswerText(given);
    kvProject copy;
    QCOMPARE(copy.NewFromFile(path), opens);
    // A wrong or cancelled answer adds an error message after the question, giving two records.
    QCOMPARE(int(prompter.Records.size()), opens ? 1 : 2);
    QCOMPARE(prompter.Records.front().input.Caption, u"输入密码"_s);
    QCOMPARE(prompter.Records.front().input.Prompt, u"请输入密码"_s);
    QVERIFY(prompter.Records.front().input.Password);
    if (!opens) {
        QCOMPARE(prompter.MessageTexts(), QStringList{u"您输入的密码不正确！"_s});
        QCOMPARE(prompter.Last().message.Caption, u"密码错"_s);
        QCOMPARE(prompter.Last().message.Icon, TMsgIcon::Error);
    }
    // A refused new project stays empty: no items, no project info, no header lines and no
    // password; an accepted one keeps abc.
    QCOMPARE(copy.kvYssDS_Main.RecordCount() > 0, opens);
    QCOMPARE(copy.ProjectInfo.Count() > 0, opens);
    QCOMPARE(copy.KVFile_Main.HeaderLines().isEmpty(), !opens);
    QCOMPARE(copy.KVFile_Main.PassWord(), opens ? u"abc"_s : QString());
}

void TestProject::notAProjectFile()
{
    TqxScriptedPrompter prompter;
    const QString empty = FDir.filePath(u"空.KVP"_s);
    // An empty file is read as an unknown format and gets a message, while a missing file throws.
    QVERIFY(KvTest::WriteBytes(empty, QByteArray()));
    kvProject doc;
    QVERIFY(!doc.OpenFile(empty));
    QCOMPARE(prompter.MessageTexts(), QStringList{u"文件格式不能识别！"_s});
    QCOMPARE(prompter.Last().message.Caption, u"格式错"_s);

    kvProject missing;
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, missing.OpenFile(FDir.filePath(u"没有.KVP"_s)));
}

void TestProject::damagedPacket_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("budget") << u"预算书"_s;
    QTest::newRow("fees") << u"取费表"_s;
}

void TestProject::damagedPacket()
{
    QFETCH(QString, section);
    TqxScriptedPrompter prompter;
    const QString path = variant([&](TKVFile& f) {
        QByteArray bytes = *f.SectionData(section);
        // Keeping only the first half of the section's bytes makes its packet unreadable.
        f.SaveSection(section, bytes.left(bytes.size() / 2));
    });
    kvProject doc;
    try {
        doc.OpenFile(path);
        QFAIL("a damaged packet was read");
    } catch (const Exception& e) {
        // The error names both the file and the section, in brackets.
        QVERIFY2(e.Message.contains(path) && e.Message.contains(u'[' + section + u']'), qPrintable(e.Message));
    }
    // A failed open must not leave the document in its loading state.
    QVERIFY(!doc.Loading());
}

void TestProject::gridLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // name:visible:width
    QTest::addColumn<bool>("fails");
    const QStringList fields{u"序号"_s, u"施工地点"_s, u"项目名称"_s};
    // A value of -1 or True means visible and 0 hidden; the width follows the comma, and -1 is
    // kept for a hidden column.
    QTest::newRow("shipped") << u"序号=-1,44\r\n施工地点=0,-1\r\n"_s << QStringList{u"序号:1:44"_s, u"施工地点:0:-1"_s}
                             << false;
    QTest::newRow("unknown names are left alone")
        << u"没有的列=-1,10\r\n项目名称=-1,115\r\n"_s << QStringList{u"项目名称:1:115"_s} << false;
    // Columns come back in the order of the field list given to ParseGridLayout, not the order of
    // the text.
    QTest::newRow("field order, not text order")
        << u"项目名称=True,90\n序号=0,-1\n"_s << QStringList{u"序号:0:-1"_s, u"项目名称:1:90"_s} << false;
    // A known column with no comma in its value makes the whole layout fail, while the same fault
    // in a column not in the field list is passed over.
    QTest::newRow("value without a comma") << u"施工地点=0\r\n"_s << QStringList() << true;
    QTest::newRow("bad text only in an unknown column") << u"别的=0\r\n"_s << QStringList() << false;
}

void TestProject::gridLayout()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);
    const QStringList fields{u"序号"_s, u"施工地点"_s, u"项目名称"_s};
    if (fails) {
        try {
            ParseGridLayout(Gbk::Encode(text), fields);
            QFAIL("no error");
        } catch (const EKavelinErr& e) {
            QCOMPARE(e.Message, u"网格流格式不正确！"_s);
        }
        return;
    }
    QStringList got;
    for (const TColumnLayout& c : ParseGridLayout(Gbk::Encode(text), fields))
        got << u"%1:%2:%3"_s.arg(c.FieldName).arg(int(c.Visible)).arg(c.Width);
    QCOMPARE(got, expected);
}

void TestProject::gridLayoutFormat()
{
    const QList<TColumnLayout> columns{{u"序号"_s, true, 44}, {u"施工地点"_s, false, 79}};
    const QByteArray text = FormatGridLayout(columns);
    // A hidden column is written with width -1, so its 79 does not survive formatting and parsing.
    QCOMPARE(Gbk::Decode(text), u"序号=-1,44\r\n施工地点=0,-1\r\n"_s);
    QCOMPARE(ParseGridLayout(text, {u"序号"_s, u"施工地点"_s}),
             (QList<TColumnLayout>{{u"序号"_s, true, 44}, {u"施工地点"_s, false, -1}}));
}

void TestProject::modifiedNotices()
{
    TqxScriptedPrompter prompter;
    kvProject doc;
    QList<int> notices;
    QObject::connect(&doc, &kvProject::Notice, [&](int code) { notices << code; });
    QVERIFY(doc.OpenFile(sample()));
    notices.clear();

    // An item edit: its subtotal, the modified state, one notice.
    TkvYssDataSet& budget = doc.kvYssDS_Main;
    QVERIFY(budget.LocateHeader(1));
    budget.Next();
    budget.Edit();
    budget.FieldByName(u"数量"_s)->SetAsFloat(3);
    budget.Post();
    QVERIFY(doc.Modified());
    // A single item edit gives exactly one cnModified notice.
    QCOMPARE(notices, QList<int>{cnModified});

    notices.clear();
    doc.kvQfbDS.AppendRow();
    QVERIFY(notices.contains(cnModified));

    notices.clear();
    QVERIFY(doc.Save());
    QVERIFY(!doc.Modified());
    // Saving announces the cleared modified state first, then the caption change.
    QCOMPARE(notices, (QList<int>{cnNotModified, cnCaptionChanged}));
}

// The fees follow the budget and their own rows as a spreadsheet does; the
// computation that only follows from opening changes nothing the user made.
void TestProject::feesFollowTheBudget()
{
    TqxScriptedPrompter prompter;
    // A file whose amounts are of an older budget.
    const QString stale = variant([](TKVFile& file) {
        // Every amount in the file's fee packet is set to 1, and the change log is merged before
        // the packet is written back.
        TkvQfbDataSet fees;
        fees.LoadFromBytes(*file.SectionData(u"取费表"_s));
        for (fees.First(); !fees.Eof(); fees.Next()) {
            fees.Edit();
            fees.FieldByName(u"金额"_s)->SetAsFloat(1);
            fees.Post();
        }
        fees.MergeChangeLog();
        file.SaveSection(u"取费表"_s, fees.SaveToBytes());
    });
    kvProject doc;
    QList<int> notices;
    QObject::connect(&doc, &kvProject::Notice, [&](int code) { notices << code; });
    int computed = 0;
    doc.OnFeesComputed = [&] { ++computed; };
    QVERIFY(doc.OpenFile(stale));
    TkvQfbDataSet& fees = doc.kvQfbDS;
    QCOMPARE(fees.AmountOfRow(1), 169424.2);
    QCOMPARE(fees.AmountOfRow(4), 203309.04);
    // Opening computes the fees exactly once and does not mark the document modified.
    QCOMPARE(computed, 1);
    QVERIFY(!doc.Modified());
    QVERIFY(!notices.contains(cnModified));

    // A quantity edit shows in the fees at once.
    TkvYssDataSet& budget = doc.kvYssDS_Main;
    QVERIFY(budget.LocateHeader(1));
    budget.Next();
    const double before = budget.FieldByName(u"金额"_s)->AsFloat();
    budget.Edit();
    budget.FieldByName(u"数量"_s)->SetAsFloat(budget.FieldByName(u"数量"_s)->AsFloat() + 1);
    budget.Post();
    const double total = budget.TotalAmount();
    // The total moves by exactly the edited item's change in amount, compared to the fen.
    QCOMPARE(RoundDecimal(total - 169424.2, 2), RoundDecimal(budget.FieldByName(u"金额"_s)->AsFloat() - before, 2));
    QCOMPARE(fees.AmountOfRow(1), RoundDecimal(total, 2));
    QVERIFY(doc.Modified());
    QCOMPARE(fees.ComputeError(), QString());

    // So does a fee row the user changes; the user's row stays current.
    QVERIFY(fees.Locate(u"序号"_s, 3));
    fees.Edit();
    fees.FieldByName(u"计算公式"_s)->SetAsString(u"[1]*0.1"_s);
    fees.Post();
    // Posting a formula recomputes the fees and leaves the user on row 3.
    QCOMPARE(fees.CurrentNo(), 3);
    QCOMPARE(fees.AmountOfRow(3), RoundDecimal(fees.AmountOfRow(1) * 0.1, 2));
    QCOMPARE(fees.AmountOfRow(4), RoundDecimal(fees.AmountOfRow(1) + fees.AmountOfRow(2) + fees.AmountOfRow(3), 2));
    QVERIFY(prompter.Records.empty()); // computing as one types asks nothing
}

void TestProject::feeComputation()
{
    TqxScriptedPrompter prompter;
    kvProject doc;
    QVERIFY(doc.OpenFile(sample()));
    TkvQfbDataSet& fees = doc.kvQfbDS;
    QVERIFY(fees.Locate(u"序号"_s, 3));
    fees.Edit();
    // The unclosed parenthesis makes row 3's formula fail.
    fees.FieldByName(u"计算公式"_s)->SetAsString(u"[1]*(2"_s);
    fees.Post();
    // The edit itself computes: no question, the state says why, and no
    // row shows an amount of the formula that was replaced.
    QVERIFY(prompter.Records.empty());
    QVERIFY2(fees.ComputeError().contains(u"第 3 行"_s), qPrintable(fees.ComputeError()));
    QVERIFY(fees.Locate(u"序号"_s, 3));
    // Rows 3 and 4 show no amount at all, not the amount of the formula that was replaced.
    QVERIFY(fees.FieldByName(u"金额"_s)->IsNull());
    QVERIFY(fees.Locate(u"序号"_s, 4));
    QVERIFY(fees.FieldByName(u"金额"_s)->IsNull());
    // The report data carries the same error text the fee table keeps.
    QCOMPARE(ProjectReport::Data(doc).FeeError, fees.ComputeError());

    // "计算取费" says it in a message.
    QVERIFY(!doc.RunFeeComputation());
    QCOMPARE(prompter.MessageTexts().size(), 1);
    const QString text = prompter.MessageTexts().first();
    QVERIFY2(text.contains(u"第 3 行"_s) && text.contains(u"[1]*(2"_s), qPrintable(text));
    QVERIFY(doc.Modified());

    // A fee template replaces the table and computes it.
    const QString kvd = FDir.filePath(u"取费.KVD"_s);
    // The fee table is reduced to a single row, which then computes without error.
    fees.EmptyDataSet();
    fees.AppendRow();
    fees.Edit();
    fees.FieldByName(u"计算公式"_s)->SetAsString(u"[工程直接费]*2"_s);
    fees.Post();
    QCOMPARE(fees.ComputeError(), QString());
    QVERIFY(doc.SaveFeeTemplate(kvd));
    kvProject other;
    QVERIFY(other.OpenFile(sample()));
    // Loading the template replaces the other document's four rows and computes: one row at the
    // budget total × 2, rounded to the fen, and the document is modified.
    QVERIFY(other.LoadFeeTemplate(kvd));
    QCOMPARE(other.kvQfbDS.RecordCount(), 1);
    QCOMPARE(other.kvQfbDS.AmountOfRow(1), RoundDecimal(other.kvYssDS_Main.TotalAmount() * 2, 2));
    QVERIFY(other.Modified());
}

// Unsaved work goes to a recovery file of its own, the project's file
// untouched; brought back, it is the same work, modified, bound to its own
// file (or new when it never had one), behind the same password question.
void TestProject::recoveryKeepsTheWorkNotTheFile_data()
{
    QTest::addColumn<QString>("source"); // "sample", "new" or "protected"
    QTest::addColumn<QString>("password"); // answered when asked
    QTest::addColumn<bool>("opens");
    QTest::newRow("a saved project") << u"sample"_s << QString() << true;
    QTest::newRow("a project never saved") << u"new"_s << QString() << true;
    QTest::newRow("protected, right password") << u"protected"_s << u"abc"_s << true;
    QTest::newRow("protected, wrong password") << u"protected"_s << u"x"_s << false;
}

void TestProject::recoveryKeepsTheWorkNotTheFile()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    TqxScriptedPrompter prompter;
    // Only the protected case works on a password copy; the others use the sample itself.
    const QString file = source == u"protected"_s ? variant([](TKVFile& f) { f.SetPassWord(u"abc"_s); }) : sample();
    const QByteArray before = KvTest::ReadBytes(file);
    const QString recovery = FDir.filePath(u"恢复.KVP"_s);
    {
        kvProject doc;
        if (source == u"new"_s) {
            doc.NewFromFile(standard());
            doc.ProjectInfo.SetValue(u"工程名称"_s, u"李宅"_s);
        } else {
            // Queued in case a password is asked; opening an unprotected file does not ask for it.
            prompter.AnswerText(u"abc"_s);
            QVERIFY(doc.OpenFile(file));
        }
        TkvYssDataSet& budget = doc.kvYssDS_Main;
        budget.AddGroup(u"阳台"_s);
        budget.AppendItem(budget.FindGroup(u"阳台"_s));
        budget.Edit();
        budget.FieldByName(u"项目名称"_s)->SetAsString(u"防腐木地板"_s);
        budget.FieldByName(u"单价"_s)->SetAsFloat(320);
        budget.FieldByName(u"数量"_s)->SetAsFloat(6);
        budget.Post();
        QVERIFY(doc.Modified());
        doc.WriteRecovery(recovery);
        // Writing the recovery file leaves the project's file byte for byte as it was.
        QCOMPARE(KvTest::ReadBytes(file), before); // the project's own file is untouched
        // The document's own header does not pick up the kvProject::RecoveryOriginal entry after
        // writing the recovery file.
        QVERIFY(!doc.KVFile_Main.HeaderLines().join(u'\n').contains(kvProject::RecoveryOriginal));
    }
    prompter.Reset();
    if (source == u"protected"_s)
        prompter.AnswerText(password);
    kvProject back;
    QList<int> notices;
    QObject::connect(&back, &kvProject::Notice, [&](int code) { notices << code; });
    QCOMPARE(back.OpenRecovered(recovery), opens);
    // A password question comes only for the protected file.
    QCOMPARE(prompter.Records.empty(), source != u"protected"_s);
    if (!opens) {
        QCOMPARE(prompter.MessageTexts(), QStringList{u"您输入的密码不正确！"_s});
        // A wrong password leaves the document without any items.
        QVERIFY(back.kvYssDS_Main.IsEmpty());
        return;
    }
    QVERIFY(back.Modified());
    QVERIFY(notices.contains(cnModified));
    QCOMPARE(back.IsNew(), source == u"new"_s);
    QCOMPARE(back.FileName(), source == u"new"_s ? QString() : file);
    QCOMPARE(back.Caption(), source == u"new"_s ? u"新工程"_s : u"工程预算样本"_s);
    QVERIFY(back.kvYssDS_Main.FindGroup(u"阳台"_s));
    QVERIFY(back.kvYssDS_Main.Locate(u"项目名称"_s, u"防腐木地板"_s));
    // Worked: 320 × 6 = 1920.
    QCOMPARE(back.kvYssDS_Main.FieldByName(u"金额"_s)->AsFloat(), 1920.0);
    QVERIFY(!back.KVFile_Main.HeaderLines().join(u'\n').contains(kvProject::RecoveryOriginal));
    QCOMPARE(KvTest::ReadBytes(file), before); // nothing written until the user saves
    if (source != u"new"_s) {
        // Saving the recovered work writes to the project's own file, which then opens with the
        // new item.
        QVERIFY(back.Save());
        kvProject saved;
        prompter.AnswerText(u"abc"_s);
        QVERIFY(saved.OpenFile(file));
        QVERIFY(saved.kvYssDS_Main.Locate(u"项目名称"_s, u"防腐木地板"_s));
    }
}

void TestProject::groupOrderSavedWithTheProject()
{
    TqxScriptedPrompter prompter;
    TKVFile before;
    before.LoadFromFile(sample());
    // The sample has no group order section, so the first open lists groups by name.
    QVERIFY(!before.HasSection(kvProject::GroupOrderSection));
    const QStringList byName{u"餐厅"_s, u"厨房"_s, u"客厅"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s};

    kvProject doc;
    QVERIFY(doc.OpenFile(sample()));
    TkvYssDataSet& ds = doc.kvYssDS_Main;
    QCOMPARE(groupNames(ds), byName); // a file without the order: by name
    // 客厅 first, a new empty 阳台 last; in the other view 装修工程 first.
    QVERIFY(ds.MoveGroup(ds.FindGroup(u"客厅"_s), -1));
    QVERIFY(ds.MoveGroup(ds.FindGroup(u"客厅"_s), -1));
    ds.AddGroup(u"阳台"_s);
    QVERIFY(doc.Modified());
    const QStringList places{u"客厅"_s, u"餐厅"_s, u"厨房"_s, u"书房"_s, u"卫生间"_s, u"整体"_s, u"主卧室"_s, u"阳台"_s};
    QCOMPARE(groupNames(ds), places);
    doc.SetView(kvProject::ViewKind);
    const QStringList kindsByName = groupNames(ds);
    // Moving the last kind group up one place makes the kind order differ from the order by name.
    QVERIFY(ds.MoveGroup(ds.Groups(ds.GroupCount() - 1), -1));
    const QStringList kinds = groupNames(ds);
    QVERIFY(kinds != kindsByName);
    doc.SetView(kvProject::ViewPlace);
    QVERIFY(doc.Save());

    // The order has a section of its own, after every section and property
    // that was there: a reader that does not know it passes over its bytes.
    TKVFile after;
    QVERIFY(after.LoadFromFile(sample()));
    const QStringList names = headerNames(after), namesBefore = headerNames(before);
    QCOMPARE(names.mid(0, namesBefore.size()), namesBefore);
    // The order section is the last header entry, after everything the file already had.
    QCOMPARE(names.last(), QString(TKVFile::SectionPrefix.toString() + kvProject::GroupOrderSection));
    const QStringList lines = Gbk::Decode(*after.SectionData(kvProject::GroupOrderSection)).split(u"\r\n"_s);
    // Each line is the view's field name followed by a group name; a group kept although empty is
    // marked with /新建 after the field name.
    QCOMPARE(lines.first(), u"施工地点=客厅"_s);
    QVERIFY(lines.contains(u"施工地点/新建=阳台"_s));
    QVERIFY(lines.contains(u"项目类别="_s + kinds.first()));
    QCOMPARE(*after.SectionData(u"工程信息"_s), *before.SectionData(u"工程信息"_s));

    kvProject again;
    QVERIFY(again.OpenFile(sample()));
    QCOMPARE(groupNames(again.kvYssDS_Main), places);
    // The printed budget goes room by room in the same order.
    const TkvReportRows printed = ProjectReport::BudgetRows(again.kvYssDS_Main);
    QStringList printedRooms;
    for (const QVariantList& row : printed.Rows)
        if (const QString room = row[printed.FieldIndex(u"施工地点"_s)].toString(); !printedRooms.contains(room))
            printedRooms << room;
    // Printing follows the saved room order; 阳台 has no items and is left out.
    QCOMPARE(printedRooms, places.mid(0, 7)); // the empty 阳台 has nothing to print
    again.SetView(kvProject::ViewKind);
    QCOMPARE(groupNames(again.kvYssDS_Main), kinds);
    QVERIFY(prompter.Records.empty());

    // Without the section (an empty one reads the same) the groups come by name again.
    after.SaveSection(kvProject::GroupOrderSection, QByteArray());
    const QString cleared = FDir.filePath(u"无顺序.KVP"_s);
    after.SaveToFile(cleared);
    kvProject third;
    QVERIFY(third.OpenFile(cleared));
    QCOMPARE(groupNames(third.kvYssDS_Main), byName);
}

void TestProject::groupOrderSectionAsFound_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("first"); // the leading groups; the rest follow by name
    const auto gbk = [](const QString& text) { return Gbk::Encode(text); };
    // Bytes that give no usable line leave every group in name order, so 餐厅 comes first.
    QTest::newRow("bytes that are no text") << QByteArray("\xff\x00\x81=\r\n\x01", 7) << QStringList{u"餐厅"_s};
    // Lines for another view, without an equals sign or without a group name are skipped; only
    // 施工地点=客厅 counts.
    QTest::newRow("other views and lines without a name")
        << gbk(u"视图=客厅\r\n没有等号\r\n=书房\r\n施工地点=客厅\r\n"_s) << QStringList{u"客厅"_s, u"餐厅"_s};
    // A room listed again keeps its first place.
    QTest::newRow("a room twice") << gbk(u"施工地点=客厅\r\n施工地点=书房\r\n施工地点=客厅\r\n"_s)
                                  << QStringList{u"客厅"_s, u"书房"_s, u"餐厅"_s};
    // A kept group without a name is skipped, so no empty-named group appears.
    QTest::newRow("a kept group without a name") << gbk(u"施工地点/新建=\r\n施工地点=书房\r\n"_s)
                                                 << QStringList{u"书房"_s, u"餐厅"_s};
    // A room no item is in and not marked as kept is dropped, so 整体 leads.
    QTest::newRow("a room no item is in any more") << gbk(u"施工地点=阳台\r\n施工地点=整体\r\n"_s)
                                                   << QStringList{u"整体"_s, u"餐厅"_s};
    // With the /新建 mark the empty 阳台 is kept and placed first, making eight groups.
    QTest::newRow("a kept room without items") << gbk(u"施工地点/新建=阳台\r\n施工地点=整体\r\n"_s)
                                               << QStringList{u"阳台"_s, u"整体"_s, u"餐厅"_s};
}

// A section from another program or a damaged file opens: what it says that
// makes sense is taken, the rest is passed over.
void TestProject::groupOrderSectionAsFound()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, first);
    TqxScriptedPrompter prompter;
    const QString path = variant([&](TKVFile& f) { f.SaveSection(kvProject::GroupOrderSection, section); });
    kvProject doc;
    QVERIFY(doc.OpenFile(path));
    const QStringList names = groupNames(doc.kvYssDS_Main);
    QCOMPARE(names.mid(0, first.size()), first);
    QVERIFY(!names.contains(QString()));
    // The sample has seven groups; only a kept 阳台 adds one.
    QCOMPARE(names.size(), 7 + (first.contains(u"阳台"_s) ? 1 : 0));
    // Whatever the section holds, opening asks nothing and shows no message.
    QVERIFY(prompter.Records.empty());
}

QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
