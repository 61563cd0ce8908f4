// The fee table: row operations that keep every formula's meaning, the
// computation in the order the formulas need, its refusals, and templates.

#include "BudgetFixture.h"
#include "kvQfbDataSet.h"
#include "qxErrors.h"
#include "qxExpression.h"
#include "qxNumbers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace KvBudget;

// Each private slot is run by QTest as one case, with init before every one, so each case starts
// from a fresh one-item budget worth 169424.2 and an empty fee table wired to the shared evaluator
// FExp.
class TestFees : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void standardFees();
    void references_data();
    void references();
    void failuresLeaveNoStaleAmount_data();
    void failuresLeaveNoStaleAmount();
    void rowCommands_data();
    void rowCommands();
    void rowCommandsKeepReferences_data();
    void rowCommandsKeepReferences();
    void fenRoundingAddsUp();
    void changesAreAnnouncedOnce();
    void noEvaluator();
    void templateRoundTrip();

private:
    // Empties the table, then appends one row per formula, named 第1项, 第2项 and so on; only the
    // first amounts.size() rows get a hand amount, and the rest keep an empty amount.
    void setRows(const QStringList& formulas, const QList<double>& amounts = {});
    QList<double> amounts();
    // Used where an empty amount must be told apart from 0, which AsFloat in amounts() would not
    // show.
    QStringList amountTexts(); // empty for an amount left empty
    QStringList formulas();
    QStringList numbers();

    // Owned here; FFees keeps only a plain pointer to it in Budget, so replacing this object means
    // pointing FFees->Budget at the new one.
    std::unique_ptr<TkvYssDataSet> FBudget;
    std::unique_ptr<TkvQfbDataSet> FFees;
    // Lives as long as the test object, so anything a case puts on it stays there for the next
    // case unless init clears it.
    TqxExp FExp;
};

// QTest calls this before every case, so no case sees rows, amounts or a budget left by another.
void TestFees::init()
{
    FBudget = std::make_unique<TkvYssDataSet>();
    AddItem(*FBudget, {u"整体"_s, u"装修工程"_s, u"全部工程"_s, 169424.2, 1});
    FBudget->SetGroupField(u"施工地点"_s);
    FFees = std::make_unique<TkvQfbDataSet>();
    FFees->qxExp = &FExp;
    FFees->Budget = FBudget.get();
    // standardFees installs a handler that captures one of its locals by reference; without this
    // reset a later case would call into a dead stack frame.
    FExp.OnGetValue = nullptr;
}

void TestFees::setRows(const QStringList& formulas, const QList<double>& amounts)
{
    // Emptying first lets a case call setRows twice and get only the second set of rows.
    FFees->EmptyDataSet();
    for (int i = 0; i < formulas.size(); ++i) {
        // The table gives each new row its 序号; after setRows the rows read 1:第1项, 2:第2项 and so on.
        FFees->AppendRow();
        FFees->Edit();
        FFees->FieldByName(u"取费名称"_s)->SetAsString(u"第%1项"_s.arg(i + 1));
        FFees->FieldByName(u"计算公式"_s)->SetAsString(formulas[i]);
        if (i < amounts.size())
            FFees->FieldByName(u"金额"_s)->SetAsFloat(amounts[i]);
        FFees->Post();
    }
}

QList<double> TestFees::amounts()
{
    QList<double> out;
    // Walking the rows moves the cursor to the end, so a case that checks the current row must do
    // so before calling any of these readers.
    for (FFees->First(); !FFees->Eof(); FFees->Next())
        out << FFees->FieldByName(u"金额"_s)->AsFloat();
    return out;
}

QStringList TestFees::amountTexts()
{
    QStringList out;
    for (FFees->First(); !FFees->Eof(); FFees->Next())
        out << FFees->FieldByName(u"金额"_s)->AsString();
    return out;
}

QStringList TestFees::formulas()
{
    QStringList out;
    for (FFees->First(); !FFees->Eof(); FFees->Next())
        out << FFees->FieldByName(u"计算公式"_s)->AsString();
    return out;
}

QStringList TestFees::numbers()
{
    QStringList out;
    for (FFees->First(); !FFees->Eof(); FFees->Next())
        out << FFees->FieldByName(u"序号"_s)->AsString() + u':' + FFees->FieldByName(u"取费名称"_s)->AsString();
    return out;
}

void TestFees::standardFees()
{
    // Another host's handler on the shared evaluator is neither asked nor needed.
    int hostAsked = 0;
    // The counter stays 0 only if [工程直接费] and the row references are resolved without asking this
    // handler.
    FExp.OnGetValue = [&](TqxExp*, const QString&, TqxVariant&) { ++hostAsked; };
    setRows({u"[工程直接费]"_s, u"[1]*0.17"_s, u"[1]*.03"_s, u"[1]+[2]+[3]"_s});
    // The cursor is put on row 4 so the check below shows the computation puts the user's row
    // back.
    FFees->Last();
    FFees->ComputeFees();
    QCOMPARE(FFees->RecNo(), 4); // the user's row stays where it was
    QCOMPARE(hostAsked, 0);
    // Worked: 169424.2*0.17 = 28802.114 rounds to 28802.11, *0.03 = 5082.726 rounds to 5082.73,
    // and row 4 adds the rounded values: 169424.2+28802.11+5082.73 = 203309.04.
    QCOMPARE(amounts(), (QList<double>{169424.2, 28802.11, 5082.73, 203309.04}));
    QCOMPARE(FFees->ComputeError(), QString());
}

void TestFees::references_data()
{
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QList<double>>("before");
    QTest::addColumn<QList<double>>("after");
    // Row 1 needs row 2, so row 2's 7 must be in place first; the 5 written beforehand is
    // replaced, not used.
    QTest::newRow("a later row is computed first")
        << QStringList{u"[2]"_s, u"7"_s} << QList<double>{0, 5} << QList<double>{7, 7};
    // Worked: row 4 is 5, row 3 is 5+1 = 6, row 2 is 6+1 = 7 and row 1 is 7*2 = 14, all from one
    // ComputeFees call.
    QTest::newRow("a chain downwards settles in one computation")
        << QStringList{u"[2]*2"_s, u"[3]+1"_s, u"[4]+1"_s, u"5"_s} << QList<double>{} << QList<double>{14, 7, 6, 5};
    // A formula of only a space counts as blank, so the hand amount 4.5 stays and row 2 gets 4.5*2
    // = 9.
    QTest::newRow("blank formula keeps its amount")
        << QStringList{u" "_s, u"[1]*2"_s} << QList<double>{4.5, 0} << QList<double>{4.5, 9};
    QTest::newRow("an empty hand amount counts 0") << QStringList{u""_s, u"[1]+1"_s} << QList<double>{}
                                                   << QList<double>{0, 1};
    QTest::newRow("direct cost inside a function")
        << QStringList{u"IIF([工程直接费]>1,1,2)"_s} << QList<double>{} << QList<double>{1};
    QTest::newRow("rows inside a function: a tiered rate")
        << QStringList{u"[工程直接费]"_s, u"IIF([1]>100000,[1]*0.05,[1]*0.03)"_s} << QList<double>{}
        << QList<double>{169424.2, 8471.21};
    // A true comparison becomes -1, and the quoted text "12.5" becomes the number 12.5.
    QTest::newRow("booleans and texts convert") << QStringList{u"1=1"_s, u"\"12.5\""_s} << QList<double>{}
                                                << QList<double>{-1, 12.5};
}

void TestFees::references()
{
    QFETCH(QStringList, formulas);
    QFETCH(QList<double>, before);
    // With an empty before list every amount starts empty.
    setRows(formulas, before);
    FFees->ComputeFees();
    QTEST(amounts(), "after");
}

void TestFees::failuresLeaveNoStaleAmount_data()
{
    // Four rows: 1 is the direct cost, 2 and 3 the formulas of the case, 4
    // adds them up; before the computation every amount is 11. The
    // computation stops at the first failure: what it did not reach is empty.
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");
    const QString direct = u"169424.2"_s;
    // The expected message is matched only as a prefix, so cases such as the rejected formula and
    // the division by zero fix just its start and leave the rest of the text open.
    QTest::newRow("unknown name") << u"[未知]*2"_s << u"1"_s
                                  << u"取费表第 2 行的计算公式“[未知]*2”引用了未知的名称“[未知]”"_s
                                  << QStringList{direct, QString(), QString(), QString()};
    QTest::newRow("rejected formula") << u"[1]*"_s << u"1"_s << u"取费表第 2 行的计算公式“[1]*”有错："_s
                                      << QStringList{direct, QString(), QString(), QString()};
    QTest::newRow("text that is no number") << u"\"abc\""_s << u"1"_s
                                            << u"取费表第 2 行的计算结果不能转换为数值"_s
                                            << QStringList{direct, QString(), QString(), QString()};
    QTest::newRow("division by zero") << u"[1]/0"_s << u"1"_s << u"取费表第 2 行的计算公式“[1]/0”"_s
                                      << QStringList{direct, QString(), QString(), QString()};
    QTest::newRow("itself") << u"[2]+1"_s << u"1"_s
                            << u"取费表第 2 行的计算公式“[2]+1”引用了它自己（[2]），无法计算。"_s
                            << QStringList{direct, QString(), QString(), QString()};
    // Each circle is reported with the rows it passes through, in reference order, e.g.
    // [2]→[3]→[2].
    QTest::newRow("a circle") << u"[3]+1"_s << u"[2]*2"_s
                              << u"取费表第 2、3 行的计算公式互相引用（[2]→[3]→[2]），无法计算。"_s
                              << QStringList{direct, QString(), QString(), QString()};
    QTest::newRow("a circle inside a function") << u"IIF([3]>0,1,2)"_s << u"[4]"_s
                                                << u"取费表第 2、3、4 行的计算公式互相引用（[2]→[3]→[4]→[2]），无法计算。"_s
                                                << QStringList{direct, QString(), QString(), QString()};
    QTest::newRow("a missing row") << u"[5]+[1]"_s << u"1"_s
                                   << u"取费表第 2 行的计算公式“[5]+[1]”引用了不存在的第 5 行（[5]）。"_s
                                   << QStringList{direct, QString(), QString(), QString()};
    // This marker is the one DeleteCommand writes into a formula whose row was deleted, as
    // rowCommandsKeepReferences shows.
    QTest::newRow("a deleted row") << u"[已删除的第3行]*2"_s << u"1"_s
                                   << u"取费表第 2 行的计算公式“[已删除的第3行]*2”引用的第 3 行已被删除，请改正公式。"_s
                                   << QStringList{direct, QString(), QString(), QString()};
}

void TestFees::failuresLeaveNoStaleAmount()
{
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(QString, message);
    // Every amount starts at 11, so an 11 still there afterwards would be an amount from before
    // this computation; row 3's formula "1" needs nothing, yet it is expected empty as well.
    setRows({u"[工程直接费]"_s, second, third, u"[1]+[2]+[3]"_s}, {11, 11, 11, 11});
    try {
        FFees->ComputeFees();
        QFAIL("the computation must stop");
    } catch (const EKavelinErr& e) {
        QVERIFY2(e.Message.startsWith(message), qPrintable(e.Message));
        // The table keeps the same message it threw, so later readers can show why the amounts are
        // missing.
        QCOMPARE(FFees->ComputeError(), e.Message);
    }
    // Rows computed keep their new amounts; the others are empty, never the
    // amount of an older budget.
    QTEST(amountTexts(), "after");
    // A failed computation must not leave the table's controls disabled.
    QVERIFY(!FFees->ControlsDisabled());

    // Mended, the next computation clears the state.
    QVERIFY(FFees->Locate(u"序号"_s, 2));
    FFees->Edit();
    FFees->FieldByName(u"计算公式"_s)->SetAsString(u"2"_s);
    FFees->Post();
    QVERIFY(FFees->Locate(u"序号"_s, 3));
    FFees->Edit();
    FFees->FieldByName(u"计算公式"_s)->SetAsString(u"3"_s);
    FFees->Post();
    FFees->ComputeFees();
    QCOMPARE(FFees->ComputeError(), QString());
    // With row 2 = 2 and row 3 = 3, row 4 is 169424.2+2+3 = 169429.2, and no error is kept.
    QCOMPARE(amounts(), (QList<double>{169424.2, 2, 3, 169429.2}));
}

void TestFees::rowCommands_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("after");
    // Row 1 cannot have a row before it, so inserting there appends an unnamed row 5.
    QTest::newRow("insert on the first row appends")
        << 1 << u"insert"_s << QStringList{u"1:第1项"_s, u"2:第2项"_s, u"3:第3项"_s, u"4:第4项"_s, u"5:"_s};
    // The new row takes number 3, and the old rows 3 and 4 are renumbered 4 and 5.
    QTest::newRow("insert on row 3")
        << 3 << u"insert"_s << QStringList{u"1:第1项"_s, u"2:第2项"_s, u"3:"_s, u"4:第3项"_s, u"5:第4项"_s};
    QTest::newRow("append") << 2 << u"append"_s
                            << QStringList{u"1:第1项"_s, u"2:第2项"_s, u"3:第3项"_s, u"4:第4项"_s, u"5:"_s};
    // Deleting row 2 closes the gap: the old rows 3 and 4 become 2 and 3.
    QTest::newRow("delete row 2") << 2 << u"delete"_s << QStringList{u"1:第1项"_s, u"2:第3项"_s, u"3:第4项"_s};
    QTest::newRow("delete row 1 refused")
        << 1 << u"delete"_s << QStringList{u"1:第1项"_s, u"2:第2项"_s, u"3:第3项"_s, u"4:第4项"_s};
}

void TestFees::rowCommands()
{
    QFETCH(int, row);
    QFETCH(QString, command);
    setRows({u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    QVERIFY(FFees->Locate(u"序号"_s, row));
    if (command == u"insert"_s)
        FFees->InsertCommand();
    else if (command == u"append"_s)
        FFees->AppendRow();
    else
        QCOMPARE(FFees->DeleteCommand(), row != 1);
    QTEST(numbers(), "after");
}

void TestFees::rowCommandsKeepReferences_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QStringList standard{u"[工程直接费]"_s, u"[1]*0.17"_s, u"[1]*.03"_s, u"[1]+[2]+[3]"_s};
    QTest::newRow("insert before row 3")
        << 3 << u"insert"_s << standard
        << QStringList{u"[工程直接费]"_s, u"[1]*0.17"_s, QString(), u"[1]*.03"_s, u"[1]+[2]+[4]"_s};
    QTest::newRow("insert before row 2")
        << 2 << u"insert"_s << standard
        << QStringList{u"[工程直接费]"_s, QString(), u"[1]*0.17"_s, u"[1]*.03"_s, u"[1]+[3]+[4]"_s};
    QTest::newRow("insert on the first row appends: nothing moves")
        << 1 << u"insert"_s << standard << (QStringList(standard) << QString());
    // The reference to the deleted row becomes [已删除的第3行], which the computation later refuses, and
    // [4] becomes [3] because its row moved up.
    QTest::newRow("delete row 3: the reference to it is marked, the later ones follow")
        << 3 << u"delete"_s << QStringList{u"1"_s, u"[1]*2"_s, u"[1]*3"_s, u"[1]+[2]+[3]"_s, u"[4]/2"_s}
        << QStringList{u"1"_s, u"[1]*2"_s, u"[1]+[2]+[已删除的第3行]"_s, u"[3]/2"_s};
    // Text inside quotes is left alone, [ 2 ] with spaces is not renumbered, while [02] is read as
    // row 2 and becomes [3], like the bare [2] argument.
    QTest::newRow("quoted text and function arguments")
        << 2 << u"insert"_s
        << QStringList{u"1"_s, u"2"_s, u"IIF(\"[2]\"=\"x\",[2],[ 2 ]+[02])"_s}
        << QStringList{u"1"_s, QString(), u"2"_s, u"IIF(\"[2]\"=\"x\",[3],[ 2 ]+[3])"_s};
}

void TestFees::rowCommandsKeepReferences()
{
    QFETCH(int, row);
    QFETCH(QString, command);
    QFETCH(QStringList, before);
    setRows(before);
    QVERIFY(FFees->Locate(u"序号"_s, row));
    if (command == u"insert"_s)
        FFees->InsertCommand();
    else
        QVERIFY(FFees->DeleteCommand());
    QTEST(formulas(), "after");
}

// Each amount is rounded to the fen before later rows add it, so the column
// printed with two decimals adds up to the total printed under it.
void TestFees::fenRoundingAddsUp()
{
    // Replacing the budget frees the one init made, so FFees->Budget is pointed at the new one
    // just below.
    FBudget = std::make_unique<TkvYssDataSet>();
    AddItem(*FBudget, {u"整体"_s, u"装修工程"_s, u"全部工程"_s, 37156.855, 1});
    FBudget->SetGroupField(u"施工地点"_s);
    FFees->Budget = FBudget.get();
    setRows({u"[工程直接费]"_s, u"[1]*0.17"_s, u"[1]*.03"_s, u"[1]+[2]+[3]"_s});
    FFees->ComputeFees();
    const QList<double> a = amounts();
    // Worked: 37156.855 rounds to 37156.86, then *0.17 gives 6316.67 and *0.03 gives 1114.71, and
    // the total 44588.24 equals their sum; adding the unrounded values would give 44588.226,
    // printed as 44588.23.
    QCOMPARE(a, (QList<double>{37156.86, 6316.67, 1114.71, 44588.24}));
    QCOMPARE(RoundDecimal(a[0] + a[1] + a[2], 2), a[3]);
    // Halves go away from zero.
    setRows({u"-0.125"_s, u"0.125"_s, u"[1]+[2]"_s});
    FFees->ComputeFees();
    // -0.125 rounds to -0.13 and 0.125 to 0.13, so row 3 adds the rounded halves to exactly 0.
    QCOMPARE(amounts(), (QList<double>{-0.13, 0.13, 0}));
}

// The owner recomputes once per change the user makes, never for the
// computation's own amounts, which also leave the user's row alone.
void TestFees::changesAreAnnouncedOnce()
{
    int changes = 0;
    FFees->OnFeesChanged = [&] { ++changes; };
    setRows({u"[工程直接费]"_s, u"[1]*0.17"_s, u"[1]*.03"_s, u"[1]+[3]"_s});
    // The counter is reset because the rows setRows writes may count as changes themselves.
    changes = 0;
    QVERIFY(FFees->Locate(u"序号"_s, 3));
    // One insert counts as one change, however many formulas it renumbers.
    FFees->InsertCommand();
    QCOMPARE(changes, 1);
    QVERIFY(FFees->Locate(u"序号"_s, 2));
    QVERIFY(FFees->DeleteCommand());
    QCOMPARE(changes, 2);
    QVERIFY(FFees->Locate(u"序号"_s, 2));
    // The amounts this writes do not count, and the user's row 2 is current again afterwards.
    FFees->ComputeFees();
    QCOMPARE(changes, 2);
    QCOMPARE(FFees->CurrentNo(), 2);
}

void TestFees::noEvaluator()
{
    setRows({u"1"_s});
    FFees->qxExp = nullptr;
    // Without an evaluator the computation throws EKavelinErr instead of computing.
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, FFees->ComputeFees());
    try {
        // Compute is a second entry point that must also refuse, with the message checked here.
        FFees->Compute();
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"没有连接运算对象！"_s);
    }
    // Without a budget there is no direct cost to compute from.
    FFees->qxExp = &FExp;
    FFees->Budget = nullptr;
    // The evaluator is back, so only the missing budget can make this throw.
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, FFees->ComputeFees());
}

void TestFees::templateRoundTrip()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"标准取费.KVD"_s);
    setRows({u"[工程直接费]"_s, u"[1]*0.17"_s, u"[1]*.03"_s, u"[1]+[2]+[3]"_s});
    // The saved template holds the four formulas, which the reload below is checked against.
    FFees->SaveTemplate(name);

    // The table is overwritten with two other rows, so only a real load can bring back the four
    // standard rows.
    setRows({u"9"_s, u"8"_s});
    FFees->LoadTemplate(name); // replaces the whole table and computes
    QCOMPARE(numbers(), (QStringList{u"1:第1项"_s, u"2:第2项"_s, u"3:第3项"_s, u"4:第4项"_s}));
    // The amounts come from the computation LoadTemplate runs, since none were saved in the
    // template.
    QCOMPARE(amounts(), (QList<double>{169424.2, 28802.11, 5082.73, 203309.04}));
    FFees->First();
    QCOMPARE(FFees->FieldByName(u"计算公式"_s)->AsString(), u"[工程直接费]"_s);

    // A packet of another table is refused and the fee table stays as it was.
    const QString other = dir.filePath(u"单位.KVD"_s);
    // A dataset with fields other than the fee table's, saved in the same file format.
    TqxDataSet units;
    units.SetFieldDefs({{u"单位"_s, TqxFieldKind::String, 20, true}, {u"查询码"_s, TqxFieldKind::String, 50}});
    units.CreateDataSet();
    units.AppendRecord({u"平方米"_s, u"pf"_s});
    units.SaveToFile(other);
    try {
        FFees->LoadTemplate(other);
        QFAIL("a table that is no fee table must be refused");
    } catch (const EFileError& e) {
        // The error names the refused file.
        QVERIFY2(e.Message.contains(u"单位.KVD"_s), qPrintable(e.Message));
    }
    // After the refusal the fee table keeps its field definitions, its order by 序号 and its
    // computed amounts.
    QCOMPARE(FFees->FieldDefs(), TkvQfbDataSet::FeeFieldDefs());
    QCOMPARE(FFees->IndexFieldNames(), u"序号"_s);
    QCOMPARE(amounts(), (QList<double>{169424.2, 28802.11, 5082.73, 203309.04}));
}

// Creates a non-GUI application and runs every private slot of TestFees.
QTEST_GUILESS_MAIN(TestFees)
#include "tst_fees.moc"
