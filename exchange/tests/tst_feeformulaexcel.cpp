// Fee formulas as spreadsheet formulas: the grouping of the formula language
// kept by brackets, references turned into cells, and everything a
// spreadsheet would compute otherwise left untranslated.

#include "kvFeeFormulaExcel.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Data-driven check of FeeFormulaToExcel: each row pairs a fee formula with the spreadsheet
// formula expected, every result wrapped in ROUND(...,2), or with an empty string where the
// translation returns nothing.
class TestFeeFormulaExcel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translate_data();
    void translate();
};

void TestFeeFormulaExcel::translate_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("excel"); // empty: not translated

    // A bracketed name is the direct cost, so it becomes the cell given as DirectCost.
    QTest::newRow("direct cost") << u"[工程直接费]"_s << u"ROUND('预算书'!$G$40,2)"_s;
    // A number in brackets is a fee row: FeeRow maps row 1 to $D$4, and every operation gets its
    // own brackets.
    QTest::newRow("rate") << u"[1]*0.17"_s << u"ROUND(($D$4*0.17),2)"_s;
    QTest::newRow("leading point") << u"[1]*.03"_s << u"ROUND(($D$4*0.03),2)"_s;
    QTest::newRow("sum, from the left") << u"[1]+[2]+[3]"_s << u"ROUND((($D$4+$D$5)+$D$6),2)"_s;
    QTest::newRow("difference, from the left") << u"[1]-[2]-[3]"_s << u"ROUND((($D$4-$D$5)-$D$6),2)"_s;
    // The expected text follows the evaluator's grouping: it reduces pending operators only before
    // + and -, so 8/4/2 is 8/(4/2), that is 4 and not 1.
    QTest::newRow("division from the right") << u"8/4/2"_s << u"ROUND((8/(4/2)),2)"_s;
    QTest::newRow("product before sum") << u"1+2*[1]"_s << u"ROUND((1+(2*$D$4)),2)"_s;
    QTest::newRow("brackets") << u"([1]+[2])*2"_s << u"ROUND((($D$4+$D$5)*2),2)"_s;
    // At the very start a minus begins the number word, so -2 stays one literal.
    QTest::newRow("negative number") << u"-2*[1]"_s << u"ROUND((-2*$D$4),2)"_s;
    // After * the minus is an operator, not a sign, so the formula is rejected before any
    // translation.
    QTest::newRow("minus after an operator") << u"[1]*-2"_s << QString();
    QTest::newRow("whole power") << u"[1]^2"_s << u"ROUND(POWER($D$4,2),2)"_s;
    QTest::newRow("tier") << u"IIF([1]>50000,[1]*0.05,[1]*0.03)"_s
                          << u"ROUND(IF(($D$4>50000),($D$4*0.05),($D$4*0.03)),2)"_s;
    QTest::newRow("nested function") << u"iif([1]>=1, FLOAT([2]), 0)"_s << u"ROUND(IF(($D$4>=1),($D$5),0),2)"_s;
    // Row 6 is the last one FeeRow knows: 6 + 3 gives $D$9.
    QTest::newRow("later row") << u"[6]*2"_s << u"ROUND(($D$9*2),2)"_s;

    // FeeRow returns nothing for 9, so the whole formula is left untranslated.
    QTest::newRow("no such row") << u"[9]*2"_s << QString();
    QTest::newRow("unknown name") << u"[管理费]*2"_s << QString();
    QTest::newRow("remainder") << u"[1]\\3"_s << QString();
    // The evaluator groups this as 2^(3*2), so the exponent is a product and not a literal.
    QTest::newRow("power of a sum") << u"2^3*2"_s << QString();
    QTest::newRow("power below one") << u"[1]^0"_s << QString();
    QTest::newRow("truth value") << u"[1]>2"_s << QString();
    QTest::newRow("truth in a sum") << u"([1]>2)+1"_s << QString();
    QTest::newRow("logic") << u"[1]>1 AND [2]>1"_s << QString();
    QTest::newRow("text") << u"\"abc\""_s << QString();
    QTest::newRow("other function") << u"INT([1])"_s << QString();
    QTest::newRow("minus before a name") << u"-[1]"_s << QString();
    QTest::newRow("unfinished") << u"[1]+"_s << QString();
    // 1.2.3 is read as one number word but is no valid number.
    QTest::newRow("bad number") << u"1.2.3*[1]"_s << QString();
    // The evaluator refuses a second relation while the first is still pending.
    QTest::newRow("chained relation") << u"1<[1]<3"_s << QString();
    QTest::newRow("empty") << u""_s << QString();
}

void TestFeeFormulaExcel::translate()
{
    QFETCH(QString, formula);
    QFETCH(QString, excel);
    TkvFeeCells cells;
    cells.DirectCost = u"'预算书'!$G$40"_s;
    // Fee rows 1 to 6 sit in column D from row 4 down; any other number has no cell.
    cells.FeeRow = [](int no) -> std::optional<QString> {
        if (no < 1 || no > 6)
            return std::nullopt;
        return u"$D$%1"_s.arg(no + 3);
    };
    const std::optional<QString> got = FeeFormulaToExcel(formula, cells);
    // value_or turns "not translated" into the empty string that the table uses for it.
    QCOMPARE(got.value_or(QString()), excel);
}

QTEST_GUILESS_MAIN(TestFeeFormulaExcel)
#include "tst_feeformulaexcel.moc"
