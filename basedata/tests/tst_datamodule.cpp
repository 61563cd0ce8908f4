// The base-data module over a copy of the staged installation's tables:
// lists, the clipboard, writing what is posted at once, what the exit still
// writes, and damaged table files (never written over, told in words).

#include "AppClasses.h"
#include "DataModule_App.h"
#include "KvTestSupport.h"
#include "qxErrors.h"
#include "qxScriptedPrompter.h"

#include <QDir>
#include <QMap>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDataModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void shippedLists();
    void clipboard();
    void clipboardSkipsVanishedRows();
    void copyItemFieldsNeedsTables();
    void itemWithoutNameIsRefused();
    void newCategoryDefaults();
    void postedChangesAreWrittenAtOnce_data();
    void postedChangesAreWrittenAtOnce();
    void saveItemsWritesOnce();
    void libraryIsWrittenInItsOrder_data();
    void libraryIsWrittenInItsOrder();
    void exitWritesWhatFailedBefore_data();
    void exitWritesWhatFailedBefore();
    void damagedTableFile_data();
    void damagedTableFile();
    void damagedTableMessage_data();
    void damagedTableMessage();
    void failedSaveAtExit();

private:
    QString file(const QString& name) const { return FDir.path() + u"/Data/"_s + name; }
    TqxDataSet& table(const QString& fileName) const;
    void create();
    QList<TqxBookmark> itemBookmarks(int count);

    QTemporaryDir FDir;
    std::unique_ptr<TAppGlobalInfo> FInfo;
    std::unique_ptr<TDataModule_Data> FData;
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
    QList<int> FCounts;
};

void TestDataModule::init()
{
    // A private copy of the shipped App file and tables, so tests may change them.
    const QString stage = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
    QDir(FDir.path()).removeRecursively();
    QDir().mkpath(FDir.path() + u"/Data"_s);
    QVERIFY(QFile::copy(stage + u"/App"_s, FDir.path() + u"/App"_s));
    for (const QString& f : {u"ItemsDB"_s, u"ItemCateDB"_s, u"MeasureUnit"_s, u"MemoDB"_s, u"WordsDb"_s})
        QVERIFY(QFile::copy(stage + u"/Data/"_s + f, file(f)));
    FPrompter = std::make_unique<TqxScriptedPrompter>();
    FInfo = std::make_unique<TAppGlobalInfo>();
    FInfo->WriteBackOnFree = false;
    QVERIFY(FInfo->Initialize(FDir.path(), {}));
    FCounts.clear();
}

void TestDataModule::cleanup()
{
    FData.reset();
    FInfo.reset();
    FPrompter.reset();
}

TqxDataSet& TestDataModule::table(const QString& fileName) const
{
    if (fileName == u"ItemsDB"_s)
        return FData->CDS_SYSItems;
    if (fileName == u"ItemCateDB"_s)
        return FData->CDS_SYSItemCate;
    if (fileName == u"MeasureUnit"_s)
        return FData->CDS_MeasureUnit;
    if (fileName == u"MemoDB"_s)
        return FData->CDS_Memos;
    return FData->CDS_Words;
}

namespace {

// The text field a test changes in each table.
QString textField(const QString& fileName)
{
    if (fileName == u"ItemsDB"_s)
        return u"项目名称"_s;
    if (fileName == u"ItemCateDB"_s)
        return u"类别名称"_s;
    if (fileName == u"MeasureUnit"_s)
        return u"单位"_s;
    if (fileName == u"MemoDB"_s)
        return u"备注"_s;
    return u"单词"_s;
}

const QStringList kTableFiles{u"ItemsDB"_s, u"ItemCateDB"_s, u"MeasureUnit"_s, u"MemoDB"_s, u"WordsDb"_s};

// Whether a table file holds a row with this text in the field.
bool fileHolds(const QString& path, const QString& field, const QString& value)
{
    TqxDataSet t;
    t.LoadFromFile(path);
    return t.Locate(field, value);
}

} // namespace

void TestDataModule::create()
{
    FData = std::make_unique<TDataModule_Data>();
    FData->OnClipboardCount = [this](int count) { FCounts << count; };
    FData->DataModuleCreate(*FInfo);
}

QList<TqxBookmark> TestDataModule::itemBookmarks(int count)
{
    QList<TqxBookmark> rows;
    for (int i = 1; i <= count; ++i) {
        FData->CDS_SYSItems.SetRecNo(i);
        rows << FData->CDS_SYSItems.GetBookmark();
    }
    return rows;
}

void TestDataModule::shippedLists()
{
    create();
    QCOMPARE(FData->CDS_SYSItems.RecordCount(), 292);
    QCOMPARE(FData->CDS_SYSItems.IndexFieldNames(), u"项目类别;项目名称"_s);
    QCOMPARE(FData->CDS_Memos.IndexFieldNames(), u"备注"_s);

    QStringList places{u"已有"_s}; // lists are appended to, not replaced
    FData->ListPlaces(places);
    QCOMPARE(places.size(), 17);
    QCOMPARE(places[1], u"厨房"_s);
    QCOMPARE(places.last(), u"整体"_s);

    QStringList kinds;
    FData->ListItemCategories(kinds);
    QCOMPARE(kinds.size(), 13);
    QCOMPARE(kinds.first(), u"材料"_s);
    QCOMPARE(kinds.last(), u"装修工程"_s);

    QStringList words;
    FData->ListWords(u"项目名称"_s, words);
    QCOMPARE(words, (QStringList{u"木"_s, u"安装"_s, u"修理"_s, u"砌"_s, u"安装"_s}));

    QStringList units;
    FData->ListUnits(units);
    QCOMPARE(units.size(), 18);
    QCOMPARE(units.first(), u"立方米"_s);
    QCOMPARE(units.last(), u"M*M"_s);
}

void TestDataModule::clipboard()
{
    create();
    TqxDataSet& items = FData->CDS_SYSItems;
    const QList<TqxBookmark> rows = itemBookmarks(3);
    items.SetRecNo(5);
    const TqxBookmark keep = items.GetBookmark();
    FData->CopyToClipboard(rows, &items);
    QCOMPARE(FData->ClipboardCount(), 3);
    QCOMPARE(FCounts, QList<int>{3});
    QCOMPARE(items.CompareBookmarks(items.GetBookmark(), keep), 0); // the source stays where it was

    TqxDataSet target;
    target.SetFieldDefs(TDataModule_Data::ItemFieldDefs());
    target.CreateDataSet();
    QCOMPARE(FData->PasteFromClipboard(&target, -1), 3);
    QCOMPARE(target.RecordCount(), 3);
    items.SetRecNo(1);
    target.First();
    QCOMPARE(target.FieldByName(u"项目名称"_s)->AsString(), items.FieldByName(u"项目名称"_s)->AsString());
    QCOMPARE(target.FieldByName(u"单价"_s)->AsFloat(), items.FieldByName(u"单价"_s)->AsFloat());
    QVERIFY(target.FieldByName(u"查询码"_s)->IsNull()); // not among the copied fields

    target.Append(); // the caller appends; the paste fills it
    QCOMPARE(FData->PasteFromClipboard(&target, 1), 1);
    items.SetRecNo(2);
    QCOMPARE(target.FieldByName(u"项目名称"_s)->AsString(), items.FieldByName(u"项目名称"_s)->AsString());
    QCOMPARE(target.RecordCount(), 4);
    QCOMPARE(FData->PasteFromClipboard(&target, 3), 0); // index equal to the count
    QCOMPARE(target.RecordCount(), 4);

    FData->DeleteClipboardItem();
    FData->ClearClipboard();
    FData->DeleteClipboardItem(); // empty: nothing, no notice
    QCOMPARE(FCounts, (QList<int>{3, 2, 0}));
}

void TestDataModule::clipboardSkipsVanishedRows()
{
    create();
    TqxDataSet& items = FData->CDS_SYSItems;
    const QList<TqxBookmark> rows = itemBookmarks(3);
    items.GotoBookmark(rows[1]);
    items.Delete();
    FData->CopyToClipboard(rows, &items);
    QCOMPARE(FData->ClipboardCount(), 2);
    QCOMPARE(FPrompter->MessageTexts(), QStringList{u"记录已经不存在!"_s});
    QCOMPARE(FPrompter->Last().message.Caption, u"出错"_s);
}

void TestDataModule::copyItemFieldsNeedsTables()
{
    create();
    try {
        TDataModule_Data::CopyItemFields(&FData->CDS_SYSItems, nullptr);
        QFAIL("a missing table must be refused");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"空数据集！"_s);
    }
}

void TestDataModule::itemWithoutNameIsRefused()
{
    create();
    TqxDataSet& items = FData->CDS_SYSItems;
    items.Append();
    items.FieldByName(u"单价"_s)->SetAsFloat(12);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, items.Post());
    QCOMPARE(items.State(), TqxDataSetState::Browse);
    QCOMPARE(items.RecordCount(), 292);

    items.First();
    const QString name = items.FieldByName(u"项目名称"_s)->AsString();
    items.Edit();
    items.FieldByName(u"项目名称"_s)->Clear();
    try {
        items.Post();
        QFAIL("an item without a name must be refused");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"保存项目出错：项目名称不能为空！"_s);
    }
    QCOMPARE(items.FieldByName(u"项目名称"_s)->AsString(), name);
    QCOMPARE(items.ChangeCount(), 0);

    // A window's own clone carries only the rules it gives itself.
    TqxDataSet clone;
    clone.CloneCursor(items);
    clone.Append();
    clone.FieldByName(u"单价"_s)->SetAsFloat(1);
    clone.Post();
    QCOMPARE(items.RecordCount(), 293);
}

void TestDataModule::newCategoryDefaults()
{
    create();
    TqxDataSet& cates = FData->CDS_SYSItemCate;
    cates.Append();
    QVERIFY(cates.FieldByName(u"父类别"_s)->IsNull());
    QVERIFY(!cates.FieldByName(u"系统"_s)->IsNull());
    QCOMPARE(cates.FieldByName(u"系统"_s)->AsBoolean(), false);
    cates.Cancel();
}

void TestDataModule::postedChangesAreWrittenAtOnce_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("throughClone");
    QTest::newRow("items, in a window's view") << u"ItemsDB"_s << true;
    QTest::newRow("categories") << u"ItemCateDB"_s << false;
    QTest::newRow("places, in a window's view") << u"ItemCateDB"_s << true;
    QTest::newRow("units") << u"MeasureUnit"_s << false;
    QTest::newRow("remarks, in a window's view") << u"MemoDB"_s << true;
    QTest::newRow("words") << u"WordsDb"_s << false;
}

void TestDataModule::postedChangesAreWrittenAtOnce()
{
    QFETCH(QString, fileName);
    QFETCH(bool, throughClone);
    create();
    const QString field = textField(fileName);
    TqxDataSet clone;
    if (throughClone)
        clone.CloneCursor(table(fileName));
    TqxDataSet& t = throughClone ? clone : table(fileName);

    t.First();
    const QString first = t.FieldByName(field)->AsString();
    t.Edit();
    t.FieldByName(field)->SetAsString(u"改过"_s);
    QVERIFY(!fileHolds(file(fileName), field, u"改过"_s)); // typed is not posted
    t.Post();
    QVERIFY(fileHolds(file(fileName), field, u"改过"_s));
    QVERIFY(!fileHolds(file(fileName), field, first));
    t.Append();
    t.FieldByName(field)->SetAsString(u"新增"_s);
    t.Post();
    QVERIFY(fileHolds(file(fileName), field, u"新增"_s));
    t.Delete();
    QVERIFY(!fileHolds(file(fileName), field, u"新增"_s));
    QCOMPARE(t.ChangeCount(), 0);
    QVERIFY(FPrompter->Records.empty());

    // Nothing is left for the exit to write or ask about.
    const QByteArray written = KvTest::ReadBytes(file(fileName));
    FData->DataModuleDestroy();
    QVERIFY(FPrompter->Records.empty());
    QCOMPARE(KvTest::ReadBytes(file(fileName)), written);
}

// Saving the library with an item being typed posts and writes it once: a
// failure reaches the caller, which tells it, and is not told twice.
void TestDataModule::saveItemsWritesOnce()
{
    create();
    TqxDataSet& items = FData->CDS_SYSItems;
    items.First();
    items.Edit();
    items.FieldByName(u"项目名称"_s)->SetAsString(u"改过"_s);
    {
        KvTest::FileSizeLimit full(16);
        QVERIFY_THROWS_EXCEPTION(EFileError, FData->SaveItems());
    }
    QVERIFY(FPrompter->Records.empty());
    QCOMPARE(items.State(), TqxDataSetState::Browse);
    QVERIFY(items.ChangeCount() > 0);
    FData->SaveItems();
    QVERIFY(fileHolds(file(u"ItemsDB"_s), u"项目名称"_s, u"改过"_s));
    QVERIFY(FPrompter->Records.empty());
}

// The item library is written in the order it is opened in (category, then
// name), whatever order it was loaded or edited in, so that the next start
// finds it sorted; the other tables keep their stored order.
void TestDataModule::libraryIsWrittenInItsOrder_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("item moved to another category") << u"move"_s;
    QTest::newRow("item appended") << u"append"_s;
    QTest::newRow("item being typed, saved") << u"save"_s;
}

void TestDataModule::libraryIsWrittenInItsOrder()
{
    QFETCH(QString, edit);
    create();
    TqxDataSet& items = FData->CDS_SYSItems;
    TqxDataSet stored;
    stored.CloneCursor(items);
    const auto column = [](TqxDataSet& t) {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(u"项目类别"_s)->AsString() + u'/' + t.FieldByName(u"项目名称"_s)->AsString();
        return out;
    };
    items.Last();
    if (edit == u"move"_s) {
        items.Edit();
        items.FieldByName(u"项目类别"_s)->SetAsString(u"材料"_s);
        items.Post();
    } else if (edit == u"append"_s) {
        items.AppendRecord({QString(), QString(), u"吊顶工程"_s, u"新的吊顶"_s});
    } else {
        items.Edit();
        items.FieldByName(u"项目类别"_s)->SetAsString(u"材料"_s);
        items.FieldByName(u"项目名称"_s)->SetAsString(u"A改过"_s);
        FData->SaveItems();
    }
    const QStringList sorted = column(items);
    const QStringList inSession = column(stored);
    QVERIFY(sorted != inSession); // the session keeps its stored order

    TqxDataSet written;
    written.LoadFromFile(file(u"ItemsDB"_s));
    QCOMPARE(column(written), sorted);
    FData.reset();
    create();
    QCOMPARE(column(FData->CDS_SYSItems), sorted);
}

// A write that fails when a change is posted (a full disk) is told then, and
// the exit tries again: the categories, remarks, units and words without
// asking, the item library after asking.
void TestDataModule::exitWritesWhatFailedBefore_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("save items") << int(mbYes);
    QTest::newRow("drop items") << int(mbNo);
}

void TestDataModule::exitWritesWhatFailedBefore()
{
    QFETCH(int, answer);
    QMap<QString, QByteArray> before;
    for (const QString& f : kTableFiles)
        before[f] = KvTest::ReadBytes(file(f));
    create();
    {
        KvTest::FileSizeLimit full(16);
        for (const QString& f : kTableFiles) {
            TqxDataSet& t = table(f);
            t.First();
            t.Edit();
            t.FieldByName(textField(f))->SetAsString(u"改过"_s);
            t.Post();
        }
    }
    QCOMPARE(FPrompter->Records.size(), size_t(kTableFiles.size())); // each failure told as it happened
    QCOMPARE(FPrompter->Last().message.Caption, u"保存失败"_s);
    for (const QString& f : kTableFiles)
        QCOMPARE(KvTest::ReadBytes(file(f)), before[f]); // whole, as they were

    FPrompter->Reset();
    FPrompter->AnswerButton(answer);
    FData->DataModuleDestroy();
    QCOMPARE(FPrompter->Records.size(), size_t(1)); // only the item library is asked about
    const TMessageRequest& q = FPrompter->Last().message;
    QCOMPARE(q.Text, u"系统项目数据库已被修改，是否保存？"_s);
    QCOMPARE(q.Caption, u"保存"_s);
    QCOMPARE(q.Buttons, mbYes | mbNo);
    for (const QString& f : kTableFiles) {
        const bool saved = f != u"ItemsDB"_s || answer == mbYes;
        QCOMPARE(fileHolds(file(f), textField(f), u"改过"_s), saved);
        if (!saved)
            QCOMPARE(KvTest::ReadBytes(file(f)), before[f]);
    }
}

// A table file that cannot be read is told at start, and its table stays
// empty and read-only for the run: nothing posted to it could be saved, and
// its file, which may still hold what the user needs, is never written over.
void TestDataModule::damagedTableFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const auto shipped = [](const QString& f) {
        return KvTest::ReadBytes(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR") + u"/Data/"_s + f);
    };
    const auto cut = [&](const QString& f) {
        const QByteArray b = shipped(f);
        return b.left(b.size() * 2 / 3);
    };
    QTest::newRow("categories cut short") << u"ItemCateDB"_s << cut(u"ItemCateDB"_s) << u"已损坏"_s;
    QTest::newRow("items cut short") << u"ItemsDB"_s << cut(u"ItemsDB"_s) << u"已损坏"_s;
    QTest::newRow("units, an empty file") << u"MeasureUnit"_s << QByteArray() << u"不是表数据文件"_s;
    QTest::newRow("remarks, no packet") << u"MemoDB"_s << QByteArray("this is no table") << u"不是表数据文件"_s;
    TqxDataSet other; // a sound packet of another table
    other.SetFieldDefs(TDataModule_Data::WordFieldDefs());
    other.CreateDataSet();
    QTest::newRow("remarks, another table") << u"MemoDB"_s << other.SaveToBytes() << u"缺少字段“项目类别”"_s;
    QTest::newRow("words cut short") << u"WordsDb"_s << cut(u"WordsDb"_s) << u"已损坏"_s;
}

void TestDataModule::damagedTableFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QVERIFY(KvTest::WriteBytes(file(fileName), bytes));
    create();
    QCOMPARE(FPrompter->Records.size(), size_t(1));
    const TMessageRequest told = FPrompter->Last().message;
    QVERIFY2(told.Text.contains(fileName) && told.Text.contains(message), qPrintable(told.Text));
    QVERIFY2(told.Text.contains(u"只读"_s), qPrintable(told.Text));
    QCOMPARE(told.Icon, TMsgIcon::Error);

    // Empty and read-only; the other tables load and can be edited.
    TqxDataSet& damaged = table(fileName);
    QVERIFY(damaged.Active());
    QCOMPARE(damaged.RecordCount(), 0);
    QVERIFY(damaged.FindField(textField(fileName)));
    QVERIFY(damaged.ReadOnly());
    QVERIFY(FData->ReadOnlyNote(damaged).contains(fileName));
    for (const QString& f : kTableFiles) {
        if (f == fileName)
            continue;
        QVERIFY(!table(f).ReadOnly());
        QVERIFY(table(f).RecordCount() > 0);
        QVERIFY(FData->ReadOnlyNote(table(f)).isEmpty());
    }

    // Nothing can be posted to it, through the table or a window's view.
    TqxDataSet view;
    view.CloneCursor(damaged);
    QVERIFY(FData->ReadOnlyNote(view).contains(fileName));
    for (TqxDataSet* t : {&damaged, &view}) {
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, t->Append());
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, t->AppendRecord({u"新增"_s}));
    }
    QVERIFY(FData->SaveTable(damaged));
    if (fileName == u"ItemsDB"_s)
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, FData->SaveItems());

    // The orderly end leaves the file as it was.
    FPrompter->Reset();
    FData->DataModuleDestroy();
    QVERIFY(FPrompter->Records.empty());
    QCOMPARE(KvTest::ReadBytes(file(fileName)), bytes);
}

// A damaged unit table is told with its file and the trouble, never with the
// bytes of the file: a damaged length must not carry the rows into the message.
void TestDataModule::damagedTableMessage_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("trouble");
    // The shipped unit table: 24 header bytes, then 单位 (name length at 24,
    // its WIDTH property's name length at 37), then 查询码 (name length at 49).
    QTest::newRow("first field name too long") << 24 << 0x80 << u"第 1 个字段的描述中的字段名无效"_s;
    QTest::newRow("first field name shorter") << 24 << 0x07 << u"第 1 个字段的描述中的字段名无效"_s;
    QTest::newRow("second field name too long") << 49 << 0x41 << u"第 2 个字段的描述中的字段名无效"_s;
    QTest::newRow("property name too long") << 37 << 0x41 << u"字段“单位”的属性没有有效的名称"_s;
    QTest::newRow("property count too high") << 35 << 0x07 << u"字段“单位”的属性"_s;
    QTest::newRow("cut in the rows") << -150 << 0 << u"超出了文件末尾"_s;
}

void TestDataModule::damagedTableMessage()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QString, trouble);
    QByteArray bytes = KvTest::ReadBytes(file(u"MeasureUnit"_s));
    QCOMPARE(bytes.at(24), char(4)); // the layout the rows assume
    QCOMPARE(bytes.at(37), char(5));
    QCOMPARE(bytes.at(49), char(6));
    if (offset < 0)
        bytes.chop(-offset);
    else
        bytes[offset] = char(value);
    QVERIFY(KvTest::WriteBytes(file(u"MeasureUnit"_s), bytes));
    create();
    QCOMPARE(FPrompter->Records.size(), size_t(1));
    const QString text = FPrompter->Last().message.Text;
    QVERIFY2(text.contains(u"MeasureUnit"_s) && text.contains(trouble), qPrintable(text));
    for (const QChar c : text)
        QVERIFY2(c == u'\n' || (c.isPrint() && c != QChar::ReplacementCharacter && (c.unicode() < 0x80 || c.unicode() > 0xFF)),
                 qPrintable(u"not text: U+%1 in "_s.arg(uint(c.unicode()), 4, 16, QChar(u'0')) + text));
    for (const QString& unit : {u"lfm"_s, u"立方米"_s, u"WIDTH"_s})
        QVERIFY2(!text.contains(unit), qPrintable(text));
}

void TestDataModule::failedSaveAtExit()
{
    create();
    // The category file cannot be replaced: a folder stands in its place;
    // the others cannot be written while the disk is full.
    QVERIFY(QFile::remove(file(u"ItemCateDB"_s)));
    QVERIFY(QDir().mkdir(file(u"ItemCateDB"_s)));
    {
        KvTest::FileSizeLimit full(16);
        for (TqxDataSet* t : {&FData->CDS_SYSItemCate, &FData->CDS_SYSItems, &FData->CDS_Memos}) {
            t->First();
            t->Edit();
            t->FieldByName(u"查询码"_s)->SetAsString(u"qq"_s);
            t->Post();
        }
    }
    QCOMPARE(FPrompter->Records.size(), size_t(3));
    FPrompter->Reset();
    FPrompter->AnswerButton(mbYes);
    FData->DataModuleDestroy();

    // Told, and the other tables are still asked about and saved.
    QCOMPARE(FPrompter->Records.size(), size_t(2));
    QCOMPARE(FPrompter->Records[0].message.Caption, u"保存失败"_s);
    QVERIFY2(FPrompter->Records[0].message.Text.contains(u"ItemCateDB"_s), qPrintable(FPrompter->Records[0].message.Text));
    QCOMPARE(FPrompter->Records[1].message.Text, u"系统项目数据库已被修改，是否保存？"_s);
    TqxDataSet check;
    check.LoadFromFile(file(u"ItemsDB"_s));
    QVERIFY(check.Locate(u"查询码"_s, u"qq"_s));
    check.LoadFromFile(file(u"MemoDB"_s));
    QVERIFY(check.Locate(u"查询码"_s, u"qq"_s));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
