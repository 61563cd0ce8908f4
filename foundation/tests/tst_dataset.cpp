// The table store as the windows use it: field kinds, navigation, editing,
// events, clone cursors, the change log, bookmarks and files; read-only rows,
// the notice of a completed change, and one cursor's changes taken back.

#include "GbkText.h"
#include "KvTestSupport.h"
#include "TableTestSupport.h"
#include "qxChangeRecorder.h"
#include "qxErrors.h"
#include "qxNumbers.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace KvTable;

class TestDataSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldKindsRoundTrip();
    void moneyRounding_data();
    void moneyRounding();
    void numberForms_data();
    void numberForms();
    void textGivenAsGbk_data();
    void textGivenAsGbk();
    void navigation();
    void appendInsertAndDelete();
    void editAndCancel();
    void insertWithoutChangesIsDropped();
    void fieldAccessRules();
    void requiredField();
    void eventOrder();
    void beforePostAbort();
    void subclassHooks();
    void cloneSharesRowsAndChanges();
    void cloneHasOwnOrderFilterAndPosition();
    void changeLog();
    void cancelRestoresTheMergedOrder_data();
    void cancelRestoresTheMergedOrder();
    void bookmarks();
    void disableControlsNests();
    void tableFiles();
    void readOnlyRefusesEveryEdit();
    void completedChangesAreTold();
    void ownChangesTakenBack_data();
    void ownChangesTakenBack();
};

namespace {

// Builds the three-row fixture a, b, c with categories 木, 木, 砖 that most tests start from. It
// merges the change log so ChangeCount starts at 0 and CancelUpdates cannot remove these rows,
// then puts the cursor on a.
void fillAbc(TqxDataSet& t)
{
    Create(t, ItemDefs());
    Fill(t, {{u"a"_s, u"木"_s}, {u"b"_s, u"木"_s}, {u"c"_s, u"砖"_s}});
    t.MergeChangeLog();
    t.First();
}

} // namespace

void TestDataSet::fieldKindsRoundTrip()
{
    TqxDataSet t;
    // The name field holds at most 6 bytes of GBK text. Each Chinese character takes 2 bytes, so
    // 木工安装 (8 bytes) is cut to 木工安 and abc木工 (7 bytes) to abc木. ab木工 is exactly 6 bytes and stays
    // whole.
    Create(t, {{u"名称"_s, TqxFieldKind::String, 6, false},
               {u"整数"_s, TqxFieldKind::Integer, 0, false},
               {u"小数"_s, TqxFieldKind::Float, 0, false},
               {u"金额"_s, TqxFieldKind::Money, 0, false},
               {u"标志"_s, TqxFieldKind::Boolean, 0, true},
               {u"日期"_s, TqxFieldKind::Date, 0, false},
               {u"时刻"_s, TqxFieldKind::DateTime, 0, false}});
    const QDateTime when(QDate(2006, 10, 6), QTime(19, 44, 27, 984));
    // The second row gives only five values, and the last row gives money 0.0. The expected rows
    // show that missing trailing values read back as null. Money is stored to 4 decimals, so
    // 12.34565 becomes 12.3457.
    Fill(t, {{u"木工安装"_s, -5, 0.1, 12.34565, true, QDate(2006, 10, 6), when},
             {QVariant(), QVariant(), QVariant(), QVariant(), false},
             {u"ab木工"_s, std::numeric_limits<qint32>::min(), 1e300, -0.5, true},
             {u"abc木工"_s, std::numeric_limits<qint32>::max(), -0.0, 0.0, false}});
    // Text is cut to 6 GBK bytes at a character boundary; money keeps 4 decimals.
    const QList<QVariantList> expected = {
        {u"木工安"_s, -5, 0.1, 12.3457, true, QDate(2006, 10, 6), when},
        {QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant()},
        {u"ab木工"_s, std::numeric_limits<qint32>::min(), 1e300, -0.5, true, QVariant(), QVariant()},
        {u"abc木"_s, std::numeric_limits<qint32>::max(), -0.0, 0.0, false, QVariant(), QVariant()},
    };

    TqxDataSet u;
    // A round trip through bytes must keep both the field definitions and every value, including
    // the null ones.
    u.LoadFromBytes(t.SaveToBytes(), u"test"_s);
    QCOMPARE(u.FieldDefs(), t.FieldDefs());
    QCOMPARE(u.RecordCount(), 4);
    // The same expectations are checked on the original table and on the reloaded one. This shows
    // that saving changes nothing the original reports.
    for (TqxDataSet* ds : {&t, &u}) {
        ds->First();
        for (const QVariantList& row : expected) {
            for (int f = 0; f < ds->FieldCount(); ++f) {
                QCOMPARE(ds->Fields(f)->IsNull(), !row[f].isValid());
                QCOMPARE(ds->Fields(f)->AsVariant(), row[f]);
            }
            ds->Next();
        }
    }
    u.First();
    // The money field stores 4 decimals but its display text keeps 2, so the stored 12.3457 is
    // shown as 12.35.
    QCOMPARE(u.FieldByName(u"金额"_s)->DisplayText(), u"12.35"_s);
    QCOMPARE(u.FieldByName(u"时刻"_s)->AsString(), u"2006-10-06 19:44:27.984"_s);
    QCOMPARE(u.FieldByName(u"标志"_s)->AsString(), u"True"_s);
    u.Next();
    // On the all-null row, the money display text is empty, yet an integer read of a null field
    // gives 0 rather than an error.
    QCOMPARE(u.FieldByName(u"金额"_s)->DisplayText(), QString());
    QCOMPARE(u.FieldByName(u"整数"_s)->AsInteger(), 0);
}

void TestDataSet::moneyRounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    // Each row gives the input, the value the money field stores after rounding to 4 decimals, and
    // the text shown with 2 decimals.
    QTest::newRow("half up at the 5th decimal") << 1.00005 << 1.0001 << u"1.00"_s;
    QTest::newRow("half away from zero") << -2.34565 << -2.3457 << u"-2.35"_s;
    // 2.675 cannot be held exactly in binary and sits just below the half. It is still shown as
    // 2.68, so display rounding follows the decimal value and not the binary one.
    QTest::newRow("binary value below the half") << 2.675 << 2.675 << u"2.68"_s;
    QTest::newRow("shown half") << 0.125 << 0.125 << u"0.13"_s;
    QTest::newRow("below the half") << 1.00004999 << 1.0 << u"1.00"_s;
    // -0.00004 rounds to zero at 4 decimals. The test below also requires that this zero carries
    // no minus sign.
    QTest::newRow("tiny negative") << -0.00004 << 0.0 << u"0.00"_s;
    QTest::newRow("large") << 123456789.12345 << 123456789.1235 << u"123456789.12"_s;
    QTest::newRow("amount") << 6297.6 << 6297.6 << u"6297.60"_s;
}

void TestDataSet::moneyRounding()
{
    QFETCH(double, value);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    TqxDataSet t;
    Create(t, ItemDefs());
    // The fourth value of the row goes to the field read below as 单价, and the middle two are left
    // null.
    t.AppendRecord({u"x"_s, QVariant(), QVariant(), value});
    TqxField* price = t.FieldByName(u"单价"_s);
    QCOMPARE(price->AsFloat(), stored);
    QCOMPARE(price->DisplayText(), shown);
    // A result that rounds to zero must not be negative zero. Only a truly negative stored value
    // may have its sign bit set.
    QVERIFY(!std::signbit(price->AsFloat()) || stored < 0);
}

void TestDataSet::numberForms_data()
{
    // One text form for numbers wherever they are printed or shown unformatted:
    // the formulas' FLOATTOSTR general format, money with at most 4 decimals.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("money");
    QTest::newRow("small") << 0.0001 << u"0.0001"_s << u"0.0001"_s;
    // Both forms keep at most 15 significant digits and drop trailing zeros. 0.00001 switches the
    // general form to exponent notation, while money rounds it to 4 decimals and so prints 0.
    QTest::newRow("smaller: exponent form") << 0.00001 << u"1E-5"_s << u"0"_s;
    QTest::newRow("large") << 1e20 << u"1E20"_s << u"1E20"_s;
    QTest::newRow("15 digits") << 1.0 / 3 << u"0.333333333333333"_s << u"0.3333"_s;
    // 148392205.18229997 has 9 integer digits, which leaves 6 decimals in 15 significant digits.
    // That gives 148392205.182300, and dropping the trailing zeros leaves .1823 in both forms.
    QTest::newRow("binary noise") << 148392205.18229997 << u"148392205.1823"_s << u"148392205.1823"_s;
    QTest::newRow("whole") << -2.0 << u"-2"_s << u"-2"_s;
}

void TestDataSet::numberForms()
{
    QFETCH(double, value);
    QFETCH(QString, number);
    QFETCH(QString, money);
    QCOMPARE(FloatToStr(value), number);
    QCOMPARE(MoneyToStr(value), money);
    TqxDataSet t;
    Create(t, {{u"数"_s, TqxFieldKind::Float}, {u"金额"_s, TqxFieldKind::Money}});
    // The helper functions and the field text must agree. A Float field prints through FloatToStr,
    // and a Money field prints through MoneyToStr.
    t.AppendRecord({value, value});
    QCOMPARE(t.Fields(0)->AsString(), number);
    QCOMPARE(t.Fields(0)->DisplayText(), number); // what the grid shows
    QCOMPARE(t.Fields(1)->AsString(), money);
}

void TestDataSet::textGivenAsGbk_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("fits") << u"项目名称"_s << u"木门"_s;
    QTest::newRow("cut between characters") << u"项目名称"_s << u"木工安装abc"_s;
    QTest::newRow("cut inside a character") << u"项目名称"_s << u"abc木工安装"_s;
    QTest::newRow("empty is null") << u"类别"_s << QString();
    QTest::newRow("number field reads the text") << u"单价"_s << u"12.34567"_s;
}

// Text handed over already encoded is kept as the same text given as a string.
void TestDataSet::textGivenAsGbk()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    TqxDataSet t;
    Create(t, ItemDefs());
    // Two rows are written with the same text, the first as a string and the second as GBK bytes.
    // The rows are then compared value for value.
    for (const bool encoded : {false, true}) {
        t.Append();
        // 项目名称 must have a value before a row can be posted, so it gets a placeholder when another
        // field is being tested.
        if (field != u"项目名称"_s)
            t.FieldByName(u"项目名称"_s)->SetAsString(u"x"_s);
        if (encoded)
            t.FieldByName(field)->SetAsGbk(Gbk::Encode(text));
        else
            t.FieldByName(field)->SetAsString(text);
        t.Post();
    }
    t.First();
    const QVariant viaText = t.FieldByName(field)->AsVariant();
    t.Next();
    QCOMPARE(t.FieldByName(field)->AsVariant(), viaText);
    // An empty text, whether given as a string or as bytes, leaves the field null rather than an
    // empty string.
    QCOMPARE(t.FieldByName(field)->IsNull(), text.isEmpty());
}

void TestDataSet::navigation()
{
    TqxDataSet t;
    Create(t, ItemDefs());
    // On an empty table, First sets both Bof and Eof, RecNo is 0 and fields read as null. MoveBy
    // returns how many rows it actually moved, which is 0 here.
    t.First();
    QVERIFY(t.Bof() && t.Eof());
    QCOMPARE(t.RecNo(), 0);
    QVERIFY(t.FieldByName(u"项目名称"_s)->IsNull());
    QCOMPARE(t.MoveBy(3), 0);

    fillAbc(t);
    QVERIFY(t.Bof() && !t.Eof());
    QCOMPARE(Current(t), u"a"_s);
    t.Next();
    QVERIFY(!t.Bof());
    t.Next();
    QCOMPARE(Current(t), u"c"_s);
    QVERIFY(!t.Eof());
    // Next on the last row only sets Eof; the current row stays c.
    t.Next();
    QVERIFY(t.Eof());
    QCOMPARE(Current(t), u"c"_s);
    t.Prior();
    QVERIFY(!t.Eof());
    QCOMPARE(t.RecNo(), 2);
    // From row 2, only one step back is possible, so MoveBy(-5) returns -1 and sets Bof. From row
    // 1, MoveBy(10) can go two steps to c.
    QCOMPARE(t.MoveBy(-5), -1);
    QVERIFY(t.Bof());
    QCOMPARE(t.MoveBy(10), 2);
    QVERIFY(t.Eof());
    // RecNo counts from 1, so record number 2 is b.
    t.SetRecNo(2);
    QCOMPARE(Current(t), u"b"_s);
    t.Last();
    QVERIFY(t.Eof() && !t.Bof());
    QCOMPARE(t.RecordCount(), 3);
}

void TestDataSet::appendInsertAndDelete()
{
    TqxDataSet t;
    fillAbc(t);
    t.Next();
    // Insert places the new row before the current row b, giving a, x, b, c with the cursor on x
    // at number 2. Append always adds at the end.
    t.Insert();
    t.FieldByName(u"项目名称"_s)->SetAsString(u"x"_s);
    t.Post();
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"x"_s, u"b"_s, u"c"_s}));
    QCOMPARE(t.RecNo(), 2);
    t.Append();
    t.FieldByName(u"项目名称"_s)->SetAsString(u"y"_s);
    t.Post();
    QCOMPARE(Current(t), u"y"_s);

    t.Delete(); // the last row: the new last becomes current
    QCOMPARE(Current(t), u"c"_s);
    t.SetRecNo(3);
    // After x was inserted, b is record 3. Deleting a row in the middle makes the following row,
    // c, current.
    t.Delete(); // b: the next row takes its place
    QCOMPARE(Current(t), u"c"_s);
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"x"_s, u"c"_s}));
    while (!t.IsEmpty())
        t.Delete();
    QVERIFY(t.Bof() && t.Eof());
    // Delete on an empty table throws instead of doing nothing.
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.Delete());
}

void TestDataSet::editAndCancel()
{
    TqxDataSet t;
    fillAbc(t);
    TqxDataSet other;
    // The clone shares t's rows, so it shows what t posts but not what t only holds in its edit
    // buffer.
    other.CloneCursor(t);
    t.Next();
    t.Edit();
    t.FieldByName(u"数量"_s)->SetAsInteger(5);
    QVERIFY(t.Modified());
    QCOMPARE(t.FieldByName(u"数量"_s)->AsInteger(), 5); // the buffer
    other.Next();
    QVERIFY(other.FieldByName(u"数量"_s)->IsNull()); // not posted yet
    t.Cancel();
    QVERIFY(t.FieldByName(u"数量"_s)->IsNull());
    // Cancel throws away the buffer, so nothing reaches the change log.
    QCOMPARE(t.ChangeCount(), 0);

    t.Edit();
    // Text written to an integer field is trimmed before it is parsed, so " 7 " is read as 7.
    t.FieldByName(u"数量"_s)->SetAsString(u" 7 "_s);
    t.Post();
    QCOMPARE(t.State(), TqxDataSetState::Browse);
    QCOMPARE(other.FieldByName(u"数量"_s)->AsInteger(), 7);
    QCOMPARE(t.ChangeCount(), 1);

    // Edit on an empty table inserts.
    TqxDataSet e;
    Create(e, ItemDefs());
    e.Edit();
    QCOMPARE(e.State(), TqxDataSetState::Insert);
}

void TestDataSet::insertWithoutChangesIsDropped()
{
    TqxDataSet t;
    fillAbc(t);
    // A value set by OnNewRecord does not count as typed input. The first Append below is
    // therefore still seen as untouched.
    t.OnNewRecord = [](TqxDataSet* ds) { ds->FieldByName(u"类别"_s)->SetAsString(u"默认"_s); };
    t.Append();
    // Leaving an untouched inserted row drops it, while leaving a row with typed input posts it.
    // Here the cursor moves with First.
    t.First(); // nothing typed: dropped, like a blank grid row left behind
    QCOMPARE(t.RecordCount(), 3);
    t.Append();
    t.FieldByName(u"项目名称"_s)->SetAsString(u"d"_s);
    t.First(); // typed: posted
    QCOMPARE(t.RecordCount(), 4);
    t.Last();
    QCOMPARE(Current(t, u"类别"_s), u"默认"_s);
}

void TestDataSet::fieldAccessRules()
{
    TqxDataSet t;
    Create(t, {{u"Name"_s, TqxFieldKind::String, 10, false}, {u"数量"_s, TqxFieldKind::Integer, 0, false}});
    t.AppendRecord({u"x"_s, 1});
    // FindField ignores case and returns null for an unknown name. FieldByName throws, and its
    // message names the field.
    QCOMPARE(t.FindField(u"name"_s), t.Fields(0));
    QVERIFY(!t.FindField(u"单价"_s));
    try {
        t.FieldByName(u"单价"_s);
        QFAIL("no error");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"字段“单价”不存在！"_s);
    }
    try {
        // Writing a field outside Edit or Insert throws, and the message names the field.
        t.Fields(0)->SetAsString(u"y"_s);
        QFAIL("written outside an edit");
    } catch (const EKavelinErr& e) {
        QVERIFY(e.Message.contains(u"Name"_s));
    }
    t.Edit();
    // An integer field refuses text that does not parse and numbers outside the 32-bit range, such
    // as 1e12.
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.Fields(1)->SetAsString(u"12a"_s));
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.Fields(1)->SetAsFloat(1e12));
    t.Fields(1)->SetAsVariant(2.5); // rounds half away from zero
    QCOMPARE(t.Fields(1)->AsInteger(), 3);
    t.Fields(0)->SetAsString(QString());
    QVERIFY(t.Fields(0)->IsNull()); // empty text is null
    t.Post();
}

void TestDataSet::requiredField()
{
    TqxDataSet t;
    fillAbc(t);
    t.Append();
    t.FieldByName(u"类别"_s)->SetAsString(u"木"_s);
    try {
        // 项目名称 is required. A failed Post leaves the row in Insert state so it can still be
        // corrected or cancelled.
        t.Post();
        QFAIL("posted without a name");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"字段“项目名称”必须有值，不能为空！"_s);
    }
    QCOMPARE(t.State(), TqxDataSetState::Insert);
    t.Cancel();
    QCOMPARE(t.RecordCount(), 3);
}

void TestDataSet::eventOrder()
{
    TqxDataSet t;
    fillAbc(t);
    QStringList log;
    auto record = [&](const QString& name) {
        // Each handler checks that it was called with t as the sender before it writes its name to
        // the log.
        return [&log, name, &t](TqxDataSet* sender) {
            QCOMPARE(sender, &t);
            log.append(name);
        };
    };
    t.BeforeInsert = record(u"BeforeInsert"_s);
    t.AfterInsert = record(u"AfterInsert"_s);
    t.OnNewRecord = record(u"NewRecord"_s);
    t.BeforeEdit = record(u"BeforeEdit"_s);
    t.AfterEdit = record(u"AfterEdit"_s);
    t.BeforePost = record(u"BeforePost"_s);
    t.AfterPost = record(u"AfterPost"_s);
    t.BeforeCancel = record(u"BeforeCancel"_s);
    t.AfterCancel = record(u"AfterCancel"_s);
    t.BeforeDelete = record(u"BeforeDelete"_s);
    t.AfterDelete = record(u"AfterDelete"_s);
    t.BeforeScroll = record(u"BeforeScroll"_s);
    t.AfterScroll = record(u"AfterScroll"_s);
    for (int f = 0; f < t.FieldCount(); ++f)
        t.Fields(f)->OnChange = [&log](TqxField* sender) { log.append(u"Change "_s + sender->FieldName()); };

    t.Append();
    t.FieldByName(u"项目名称"_s)->SetAsString(u"d"_s);
    t.Post();
    t.Edit();
    t.FieldByName(u"数量"_s)->SetAsInteger(2);
    t.Post();
    t.Delete();
    t.Append();
    t.Cancel();
    t.Next();
    // Append and Delete both scroll inside their before/after pair. A cancelled insert scrolls
    // back once after AfterCancel.
    QCOMPARE(log, (QStringList{u"BeforeInsert"_s, u"BeforeScroll"_s, u"NewRecord"_s, u"AfterInsert"_s, u"AfterScroll"_s,
                               u"Change 项目名称"_s, u"BeforePost"_s, u"AfterPost"_s,
                               u"BeforeEdit"_s, u"AfterEdit"_s, u"Change 数量"_s, u"BeforePost"_s, u"AfterPost"_s,
                               u"BeforeDelete"_s, u"BeforeScroll"_s, u"AfterDelete"_s, u"AfterScroll"_s,
                               u"BeforeInsert"_s, u"BeforeScroll"_s, u"NewRecord"_s, u"AfterInsert"_s, u"AfterScroll"_s,
                               u"BeforeCancel"_s, u"AfterCancel"_s, u"AfterScroll"_s,
                               u"BeforeScroll"_s})); // Next on the last row does not scroll
}

void TestDataSet::beforePostAbort()
{
    TqxDataSet t;
    fillAbc(t);
    // A handler that throws in BeforePost aborts the post. The row stays in Edit state, and
    // neither the clone nor the change log sees the value.
    t.BeforePost = [](TqxDataSet* ds) {
        if (ds->FieldByName(u"数量"_s)->AsInteger() < 0)
            throw EKavelinErr(u"数量不能为负！"_s);
    };
    TqxDataSet view;
    view.CloneCursor(t);
    t.Edit();
    t.FieldByName(u"数量"_s)->SetAsInteger(-1);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.Post());
    QCOMPARE(t.State(), TqxDataSetState::Edit); // the user may correct the value
    QVERIFY(view.FieldByName(u"数量"_s)->IsNull());
    QCOMPARE(t.ChangeCount(), 0);
    t.FieldByName(u"数量"_s)->SetAsInteger(1);
    t.Post();
    QCOMPARE(view.FieldByName(u"数量"_s)->AsInteger(), 1);

    // The item library's rule: cancel the pending edit, then refuse.
    t.BeforePost = [](TqxDataSet* ds) {
        if (ds->FieldByName(u"项目名称"_s)->AsString().isEmpty()) {
            ds->Cancel();
            throw EKavelinErr(u"保存项目出错：项目名称不能为空！"_s);
        }
    };
    t.Append();
    t.FieldByName(u"类别"_s)->SetAsString(u"木"_s);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, t.Post());
    QCOMPARE(t.State(), TqxDataSetState::Browse);
    QCOMPARE(t.RecordCount(), 3);
}

namespace {

// A table whose bulk operations keep the user's events quiet, as the budget does.
class TQuietTable : public TqxDataSet {
public:
    int Updating = 0;
    int Changed = 0;

protected:
    // The table's own AfterPost handler runs only when Updating is 0. Changed counts every post
    // anyway, and each post is merged at once, so ChangeCount stays 0.
    void DoAfterPost() override
    {
        if (Updating == 0)
            TqxDataSet::DoAfterPost();
        ++Changed;
        MergeChangeLog();
    }
};

} // namespace

void TestDataSet::subclassHooks()
{
    TQuietTable t;
    fillAbc(t);
    // Changed is reset here so that only the two posts below are counted: one with user events and
    // one during Updating.
    t.Changed = 0;
    int userEvents = 0;
    t.AfterPost = [&](TqxDataSet*) { ++userEvents; };
    t.Edit();
    t.FieldByName(u"数量"_s)->SetAsInteger(1);
    t.Post();
    t.Updating = 1;
    t.AppendRecord({u"d"_s});
    QCOMPARE(userEvents, 1);
    QCOMPARE(t.Changed, 2);
    QCOMPARE(t.ChangeCount(), 0);
}

void TestDataSet::cloneSharesRowsAndChanges()
{
    TqxDataSet t;
    fillAbc(t);
    t.Last();
    TqxDataSet c;
    c.CloneCursor(t);
    // A clone starts on the first row, wherever the source cursor is.
    QCOMPARE(Current(c), u"a"_s); // a position of its own
    c.Last();
    c.Edit();
    c.FieldByName(u"数量"_s)->SetAsInteger(7);
    c.Post();
    // t is still on its last row, c, which is the row the clone changed, so t sees the new value
    // without moving.
    QCOMPARE(t.FieldByName(u"数量"_s)->AsInteger(), 7); // t's current row, seen at once
    c.AppendRecord({u"d"_s});
    t.First();
    t.Delete();
    QCOMPARE(Column(c, u"项目名称"_s), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
    // Both cursors report the same change log. The 3 changes are the edit, the append of d and the
    // delete of a.
    QCOMPARE(t.ChangeCount(), 3);
    QCOMPARE(c.ChangeCount(), 3);

    TqxDataSet saved;
    saved.LoadFromBytes(c.SaveToBytes());
    QCOMPARE(Column(saved, u"项目名称"_s), Column(t, u"项目名称"_s));

    // CancelUpdates on the clone undoes every logged change to the shared rows, including the one
    // made through t.
    c.CancelUpdates(); // reverts every change to the shared rows
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(Column(t, u"数量"_s), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(t.ChangeCount(), 0);

    t.AppendRecord({u"e"_s});
    // Merging through the clone clears the shared log. The later CancelUpdates on t therefore
    // keeps e, leaving 4 rows.
    c.MergeChangeLog();
    QCOMPARE(t.ChangeCount(), 0);
    t.CancelUpdates();
    QCOMPARE(c.RecordCount(), 4);
}

void TestDataSet::cloneHasOwnOrderFilterAndPosition()
{
    TqxDataSet t;
    fillAbc(t);
    // t is sorted by category and then name, and only 木 rows are shown, so t sees a, b and its
    // Last is b.
    t.SetIndexFieldNames(u"类别;项目名称"_s);
    t.SetFilter(u"类别='木'"_s);
    t.SetFiltered(true);
    int scrolls = 0;
    t.AfterScroll = [&](TqxDataSet*) { ++scrolls; };
    t.Last();
    QCOMPARE(Current(t), u"b"_s);
    scrolls = 0;

    TqxDataSet c;
    c.CloneCursor(t);
    // A plain clone takes neither the index nor the filter, so it sees all three rows in stored
    // order and starts on a.
    QCOMPARE(c.IndexFieldNames(), QString());
    QVERIFY(!c.Filtered());
    QCOMPARE(Column(c, u"项目名称"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(Current(c), u"a"_s);
    c.SetIndexFieldNames(u"项目名称"_s);
    c.Last();
    c.Edit();
    // Renaming c to "0" moves it to the front of c's own name order, and the cursor moves with the
    // row to number 1. The row's category is 砖, so t's filter still hides it.
    c.FieldByName(u"项目名称"_s)->SetAsString(u"0"_s); // now first in c's index
    c.Post();
    QCOMPARE(c.RecNo(), 1); // the cursor follows its row
    QCOMPARE(Current(c), u"0"_s);
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"b"_s})); // c's row is filtered out of t
    QCOMPARE(Current(t), u"b"_s);
    QCOMPARE(scrolls, 0); // t's events are its own

    TqxDataSet k;
    // With the second argument true, the clone takes t's index, filter and current row, so it
    // starts on b.
    k.CloneCursor(t, true);
    QCOMPARE(k.IndexFieldNames(), t.IndexFieldNames());
    QVERIFY(k.Filtered());
    QCOMPARE(Current(k), u"b"_s);
}

void TestDataSet::changeLog()
{
    TqxDataSet t;
    fillAbc(t);
    t.SetRecNo(2);
    t.Edit();
    // Writing the value a field already holds logs no change, so ChangeCount stays 0.
    t.FieldByName(u"项目名称"_s)->SetAsString(u"b"_s); // same value: nothing to log
    t.Post();
    QCOMPARE(t.ChangeCount(), 0);
    t.Edit();
    t.FieldByName(u"单价"_s)->SetAsFloat(3.5);
    t.Post();
    t.Insert();
    t.FieldByName(u"项目名称"_s)->SetAsString(u"x"_s);
    t.Post();
    t.Last();
    t.Delete();
    // The 3 changes are the price edit, the insert of x and the delete of c. Insert placed x
    // before b, and the delete leaves b as the last, current row.
    QCOMPARE(t.ChangeCount(), 3);
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"x"_s, u"b"_s}));
    QCOMPARE(Current(t), u"b"_s);
    t.CancelUpdates();
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // CancelUpdates restores the merged rows but keeps the cursor on the same row, b, rather than
    // on the same record number.
    QCOMPARE(Current(t), u"b"_s); // the cursor stays on its row
    QCOMPARE(Column(t, u"单价"_s), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(t.ChangeCount(), 0);

    t.EmptyDataSet(); // emptying is a change like any other
    QCOMPARE(t.RecordCount(), 0);
    // EmptyDataSet logs each of the 3 removed rows as a change, so CancelUpdates brings all of
    // them back.
    QCOMPARE(t.ChangeCount(), 3);
    t.CancelUpdates();
    QCOMPARE(t.RecordCount(), 3);

    t.AppendRecord({u"d"_s});
    t.MergeChangeLog();
    // Rows merged into the log are not undone by a later CancelUpdates, so d stays and there are 4
    // rows.
    t.CancelUpdates();
    QCOMPARE(t.RecordCount(), 4);
}

void TestDataSet::cancelRestoresTheMergedOrder_data()
{
    // Enough inserts into one gap of the stored order renumber it as a whole;
    // the order at the last merge must survive that.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("deletes at both ends and inside") << 0 << QStringList{u"b"_s, u"d"_s};
    QTest::newRow("many inserts into one gap") << 1 << QStringList{u"a"_s};
    QTest::newRow("a row deleted, then many inserts where it stood") << 2 << QStringList{u"a"_s};
    QTest::newRow("emptied, then filled again") << 3 << QStringList{u"p"_s, u"q"_s};
    QTest::newRow("many inserts at the front, then deletes") << 4 << QStringList{u"b"_s, u"d"_s};
}

void TestDataSet::cancelRestoresTheMergedOrder()
{
    QFETCH(int, operation);
    QFETCH(QStringList, changed);
    TqxDataSet t;
    Create(t, ItemDefs());
    Fill(t, {{u"a"_s, u"一"_s}, {u"b"_s, u"二"_s}, {u"c"_s, u"三"_s}, {u"d"_s, u"四"_s}, {u"e"_s, u"五"_s}});
    t.MergeChangeLog();
    // Insert goes before the current row, and after Post the new row is current. Each pass
    // therefore lands before the previous one: inserting 3 before c gives n2, n1, n0, c.
    const auto insertBefore = [&](const QString& name, int count) {
        t.Locate(u"项目名称"_s, name);
        for (int i = 0; i < count; ++i) { // each before the one inserted last
            t.Insert();
            t.FieldByName(u"项目名称"_s)->SetAsString(u"n%1"_s.arg(i));
            t.Post();
        }
    };
    const auto remove = [&](const QString& name) {
        QVERIFY(t.Locate(u"项目名称"_s, name));
        t.Delete();
    };
    // Every case starts with one edit to c's category that has not been merged, which the cancel
    // must also undo.
    t.Locate(u"项目名称"_s, u"c"_s);
    t.Edit();
    t.FieldByName(u"类别"_s)->SetAsString(u"改"_s);
    t.Post();
    switch (operation) {
    case 0:
        remove(u"a"_s);
        remove(u"e"_s);
        remove(u"c"_s);
        break;
    case 1:
        insertBefore(u"c"_s, 60);
        remove(u"d"_s);
        break;
    case 2:
        remove(u"c"_s);
        insertBefore(u"d"_s, 60);
        remove(u"b"_s);
        break;
    case 3:
        t.EmptyDataSet();
        Fill(t, {{u"p"_s}, {u"q"_s}});
        break;
    case 4:
        insertBefore(u"a"_s, 70);
        remove(u"a"_s);
        remove(u"e"_s);
        break;
    }
    // After the operation, the rows that still exist are edited once more, so the log also holds
    // edits to rows it inserted or kept.
    for (const QString& name : changed) {
        QVERIFY(t.Locate(u"项目名称"_s, name));
        t.Edit();
        t.FieldByName(u"数量"_s)->SetAsInteger(9);
        t.Post();
    }
    t.CancelUpdates();
    QCOMPARE(t.ChangeCount(), 0);
    QCOMPARE(Column(t, u"项目名称"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    QCOMPARE(Column(t, u"类别"_s), (QStringList{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s}));
    // QStringList(5) holds five null strings, one for each row whose 数量 was never merged.
    QCOMPARE(Column(t, u"数量"_s), QStringList(5));
    // What was merged stays merged: the next cancel keeps this order.
    insertBefore(u"b"_s, 30);
    t.MergeChangeLog();
    remove(u"a"_s);
    t.CancelUpdates();
    QCOMPARE(t.RecordCount(), 35);
    QCOMPARE(Column(t, u"项目名称"_s).first(), u"a"_s);
    QCOMPARE(Column(t, u"项目名称"_s)[31], u"b"_s);
}

void TestDataSet::bookmarks()
{
    TqxDataSet t;
    fillAbc(t);
    t.Next();
    // A bookmark points at a row, not at a record number. Changing the index keeps it valid, but a
    // filter that hides the row makes it invalid.
    TqxBookmark b = t.GetBookmark();
    t.Last();
    t.GotoBookmark(b);
    QCOMPARE(Current(t), u"b"_s);

    t.SetIndexFieldNames(u"类别;项目名称"_s);
    QVERIFY(t.BookmarkValid(b));
    t.SetFilter(u"类别='砖'"_s);
    t.SetFiltered(true);
    QVERIFY(!t.BookmarkValid(b)); // hidden by the filter
    t.SetFiltered(false);
    QVERIFY(t.BookmarkValid(b));

    t.GotoBookmark(b);
    t.Delete();
    QVERIFY(!t.BookmarkValid(b));
    try {
        t.GotoBookmark(b);
        QFAIL("went to a deleted row");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"记录已经不存在！"_s);
    }
    // The bookmark is valid again once CancelUpdates has brought its row back.
    t.CancelUpdates(); // the row is back, and so is its bookmark
    QVERIFY(t.BookmarkValid(b));

    // Reloading the same bytes builds new rows, so old bookmarks no longer match, even for rows
    // with equal values.
    t.LoadFromBytes(t.SaveToBytes());
    QVERIFY(!t.BookmarkValid(b)); // other rows now, even if equal
    t.FreeBookmark(b);
    QVERIFY(b.IsNull());
}

namespace {

// rows counts notices about single rows, and changed counts notices that the whole set changed.
struct Counter : TqxDataSetObserver {
    int rows = 0;
    int changed = 0;
    void DataSetRowInserted(int) override { ++rows; }
    void DataSetRowRemoved(int) override { ++rows; }
    void DataSetRowChanged(int) override { ++rows; }
    void DataSetChanged() override { ++changed; }
};

} // namespace

void TestDataSet::disableControlsNests()
{
    TqxDataSet t;
    fillAbc(t);
    Counter seen;
    t.AddObserver(&seen);
    // Disabling nests: controls come back only after as many EnableControls calls as
    // DisableControls calls.
    t.DisableControls();
    t.DisableControls();
    QVERIFY(t.ControlsDisabled());
    t.AppendRecord({u"d"_s});
    t.First();
    t.Delete();
    t.EnableControls();
    QCOMPARE(seen.changed, 0);
    t.EnableControls();
    QVERIFY(!t.ControlsDisabled());
    QCOMPARE(seen.rows, 0);
    // What happened while controls were disabled is reported once, as one whole-set notice, with
    // no notices about single rows.
    QCOMPARE(seen.changed, 1);
    // An EnableControls without a matching disable leaves the count at zero, so the next change is
    // reported as a single row again.
    t.EnableControls(); // unbalanced: ignored
    t.AppendRecord({u"e"_s});
    QCOMPARE(seen.rows, 1);
    t.RemoveObserver(&seen);
}

void TestDataSet::tableFiles()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"MeasureUnit"_s);
    TqxDataSet t;
    t.SetFieldDefs(ItemDefs());
    // A missing file is not an error. OpenTableFile returns false and leaves the table active and
    // empty.
    QVERIFY(!t.OpenTableFile(name)); // no file: an empty table, no error
    QVERIFY(t.Active());
    Fill(t, {{u"立方米"_s}, {u"吨"_s}});
    t.SaveTableFile(name);
    // Saving to the file merges the log, and the file holds the same bytes that SaveToBytes gives.
    QCOMPARE(t.ChangeCount(), 0);
    QCOMPARE(KvTest::ReadBytes(name), t.SaveToBytes());

    TqxDataSet u;
    u.SetFieldDefs(ItemDefs());
    QVERIFY(u.OpenTableFile(name));
    QCOMPARE(Column(u, u"项目名称"_s), (QStringList{u"立方米"_s, u"吨"_s}));

    const QByteArray before = KvTest::ReadBytes(name);
    u.AppendRecord({u"公斤"_s});
    {
        // The limit stops the file from growing past its old size, so saving the extra row fails
        // with EFileError.
        KvTest::FileSizeLimit limit(before.size());
        QVERIFY_THROWS_EXCEPTION(EFileError, u.SaveTableFile(name));
    }
    // After the failed save, the file on disk is unchanged and the table keeps its change log.
    QCOMPARE(KvTest::ReadBytes(name), before);
    QCOMPARE(u.ChangeCount(), 1); // still unsaved, so still offered for saving
}

void TestDataSet::readOnlyRefusesEveryEdit()
{
    TqxDataSet t;
    fillAbc(t);
    t.SetReadOnly(true);
    TqxDataSet c; // a window's clone is refused as well
    // The read-only setting belongs to the shared rows, so a clone made afterwards reports it as
    // well.
    c.CloneCursor(t);
    QVERIFY(c.ReadOnly());
    const QByteArray before = t.SaveToBytes();
    // Every way of changing rows throws, and both cursors stay in Browse state.
    for (TqxDataSet* ds : {&t, &c}) {
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, ds->Append());
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, ds->Insert());
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, ds->Edit());
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, ds->Delete());
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, ds->EmptyDataSet());
        QVERIFY_THROWS_EXCEPTION(EKavelinErr, ds->AppendRecord({u"d"_s}));
        QCOMPARE(ds->State(), TqxDataSetState::Browse);
    }
    QCOMPARE(t.SaveToBytes(), before);
    QCOMPARE(t.ChangeCount(), 0);

    // A row being edited when the rows became read-only is not posted.
    t.SetReadOnly(false);
    c.Edit();
    c.FieldByName(u"数量"_s)->SetAsInteger(5);
    // Setting read-only during an edit does not cancel the edit, but the Post then throws and
    // nothing is logged.
    t.SetReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, c.Post());
    QCOMPARE(t.ChangeCount(), 0);
    c.Cancel();
    t.SetReadOnly(false);
    t.AppendRecord({u"d"_s});
    QCOMPARE(c.RecordCount(), 4);
}

void TestDataSet::completedChangesAreTold()
{
    TqxDataSet t;
    fillAbc(t);
    int told = 0;
    int countWhenTold = -1;
    // The notice fires for each change posted through any cursor on these rows. When it fires,
    // ChangeCount already includes the change.
    t.SetOnCommitted([&] {
        ++told;
        countWhenTold = t.ChangeCount();
    });
    TqxDataSet c;
    c.CloneCursor(t);
    c.AppendRecord({u"d"_s}); // through a clone: the same notice
    QCOMPARE(told, 1);
    QCOMPARE(countWhenTold, 1); // the change is in place when it is told
    t.Edit();
    t.FieldByName(u"数量"_s)->SetAsInteger(2);
    // Typing into a field does not send the notice; only Post does. Post and Delete bring the
    // count from 1 to 3.
    QCOMPARE(told, 1); // typed, not yet posted
    t.Post();
    t.Delete();
    QCOMPARE(told, 3);

    // Refused or dropped: nothing to tell.
    c.BeforePost = [](TqxDataSet*) { throw EKavelinErr(u"不行"_s); };
    c.Append();
    c.FieldByName(u"项目名称"_s)->SetAsString(u"e"_s);
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, c.Post());
    c.Cancel();
    c.BeforePost = nullptr;
    t.Append();
    t.Cancel();
    QCOMPARE(told, 3);

    // A bulk edit is told once, when the outermost hold ends.
    {
        // Holds nest, even across t and its clone. Everything done while a hold is open is
        // reported once, when the outermost hold ends, and a hold with no changes reports nothing.
        const TqxCommitHold outer(t);
        {
            const TqxCommitHold inner(c);
            c.AppendRecord({u"f"_s});
            c.AppendRecord({u"g"_s});
        }
        t.First();
        t.Delete();
        QCOMPARE(told, 3);
    }
    QCOMPARE(told, 4);
    {
        const TqxCommitHold idle(t); // nothing changed: nothing told
    }
    c.EmptyDataSet();
    // Emptying the table sends one notice, not one per row.
    QCOMPARE(told, 5);
}

// One cursor's changes are recorded; another cursor changes the same rows in
// between. Steps: "own" or "other", then append NAME, edit NAME FIELD VALUE,
// delete NAME, or empty.
void TestDataSet::ownChangesTakenBack_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("names");
    // Each expected list gives the column after taking back, in the order t shows it. A null
    // string stands for a null field.
    QTest::addColumn<QStringList>("amounts"); // 数量 after taking back
    QTest::addColumn<QStringList>("prices");  // 单价 after taking back
    const QStringList none{QString(), QString(), QString()};
    // The recorder undoes only the fields its own cursor wrote. 数量 goes back to null, but the
    // other cursor's 单价 of 2 stays.
    QTest::newRow("edits: only the own fields go back")
        << QStringList{u"own edit b 数量 7"_s, u"other edit b 单价 2"_s, u"own edit b 数量 8"_s}
        << QStringList{u"a"_s, u"b"_s, u"c"_s} << none << QStringList{QString(), u"2"_s, QString()};
    // Taking back removes d and restores a and c in their places. The other cursor's e is kept.
    QTest::newRow("inserts and deletes, among another's")
        << QStringList{u"own append d"_s, u"other append e"_s, u"own delete a"_s, u"own delete c"_s}
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"e"_s} << QStringList{QString(), QString(), QString(), QString()}
        << QStringList{QString(), QString(), QString(), QString()};
    QTest::newRow("a row made, changed and deleted")
        << QStringList{u"own append d"_s, u"own edit d 数量 3"_s, u"own delete d"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << none << none;
    QTest::newRow("neighbours deleted back to front")
        << QStringList{u"own delete c"_s, u"own delete b"_s, u"own delete a"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << none << none;
    // A row another cursor added, then edited and deleted through the own cursor, comes back as it
    // stood before the own edit.
    QTest::newRow("another's row deleted by the own cursor")
        << QStringList{u"other append e"_s, u"own edit e 数量 4"_s, u"own delete e"_s}
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"e"_s} << QStringList{QString(), QString(), QString(), QString()}
        << QStringList{QString(), QString(), QString(), QString()};
    QTest::newRow("emptied") << QStringList{u"own edit a 数量 1"_s, u"own empty"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s}
                             << none << none;
    // When another cursor deletes a row that the own cursor had edited, the row stays deleted
    // after taking back.
    QTest::newRow("a row another deleted stays deleted")
        << QStringList{u"own edit b 数量 7"_s, u"other delete b"_s} << QStringList{u"a"_s, u"c"_s}
        << QStringList{QString(), QString()} << QStringList{QString(), QString()};
}

void TestDataSet::ownChangesTakenBack()
{
    QFETCH(QStringList, steps);
    TqxDataSet t;
    fillAbc(t);
    int told = 0;
    t.SetOnCommitted([&] { ++told; });
    TqxDataSet own;
    own.CloneCursor(t);
    // The own cursor is sorted by name, unlike t and the other cursor, so taking back must restore
    // t's stored order and not this one.
    own.SetIndexFieldNames(u"项目名称"_s);
    TqxDataSet other;
    other.CloneCursor(t);
    TqxChangeRecorder recorder;
    QVERIFY(!recorder.HasChanges());
    recorder.Record(own);
    for (const QString& step : steps) {
        // A step splits into who does it, the action, the row name, and for an edit the field and
        // its new value.
        const QStringList w = step.split(u' ');
        TqxDataSet& ds = w[0] == u"own"_s ? own : other;
        if (w[1] == u"append"_s) {
            ds.AppendRecord({w[2]});
        } else if (w[1] == u"empty"_s) {
            ds.EmptyDataSet();
        } else {
            QVERIFY(ds.Locate(u"项目名称"_s, w[2]));
            if (w[1] == u"delete"_s) {
                ds.Delete();
            } else {
                ds.Edit();
                ds.FieldByName(w[3])->SetAsString(w[4]);
                ds.Post();
            }
        }
    }
    QVERIFY(recorder.HasChanges());
    // The count is reset so that only notices sent by TakeBack are counted, and there must be
    // exactly one.
    told = 0;
    recorder.TakeBack();
    QVERIFY(!recorder.HasChanges());
    QCOMPARE(told, 1); // the owner of the rows hears once
    QTEST(Column(t, u"项目名称"_s), "names");
    QTEST(Column(t, u"数量"_s), "amounts");
    QTEST(Column(t, u"单价"_s), "prices");

    // What the other cursor does is never recorded; a recorder that goes
    // stops recording.
    other.AppendRecord({u"x"_s});
    QVERIFY(!recorder.HasChanges());
    {
        // The recorder ends at the close of this block. The append below must then run without it
        // and without reaching the first recorder.
        TqxChangeRecorder brief;
        brief.Record(other);
    }
    other.AppendRecord({u"y"_s}); // no recorder left behind to tell
    QVERIFY(!recorder.HasChanges());
}

// Runs the tests with a plain core application, so no window system is needed.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
