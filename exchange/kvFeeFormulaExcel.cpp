/*
 * Translates a fee formula into spreadsheet formula text. Translator has TqxExp split the formula
 * into words and rebuilds it by operator precedence, with one stack of operands and one of
 * operators. Each operation becomes a bracketed spreadsheet expression, and the translator tracks
 * whether the result is a number or a truth value; function arguments go through recursive calls.
 * Anything it cannot map exactly throws Untranslatable, which FeeFormulaToExcel turns into
 * nullopt, and a numeric result is wrapped in ROUND to two places.
 */
#include "kvFeeFormulaExcel.h"

#include "qxExpression.h"
#include "qxNumbers.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Thrown where a spreadsheet would not compute what the formula computes.
struct Untranslatable {};

enum class TKind { Number, Boolean };

struct TOperand {
    QString Text;
    TKind Kind = TKind::Number;
    // Set only for a bare number word, and used by Binary to accept a power whose exponent is
    // written out as a whole number.
    std::optional<double> Literal; // a number word as it stands
};

class Translator {
public:
    explicit Translator(const TkvFeeCells& cells) : FCells(cells) {}

    TOperand Translate(const QString& text)
    {
        TqxExp exp;
        exp.Expression = text;
        exp.ClearWords();
        if (!exp.ParseWords() || !exp.CheckWords() || exp.Words.empty())
            throw Untranslatable();
        std::vector<TOperand> operands;
        std::vector<const TqxExpWord*> operators;
        auto topKind = [&] { return operators.empty() ? -1 : int(operators.back()->Kind); };
        auto apply = [&] {
            const TqxExpWord* op = operators.back();
            operators.pop_back();
            if (op->Kind != wkArithmetic && op->Kind != wkRelation)
                throw Untranslatable(); // "(" left over, or logic
            if (operands.size() < 2)
                throw Untranslatable();
            TOperand right = std::move(operands.back());
            operands.pop_back();
            TOperand left = std::move(operands.back());
            operands.pop_back();
            operands.push_back(Binary(op->Text, left, right));
        };
        for (const TqxExpWord& w : exp.Words) {
            switch (w.Kind) {
            case wkNumber: operands.push_back(Number(w.Text)); break;
            case wkVariable: operands.push_back(Variable(w.VarName)); break;
            case wkFunction: operands.push_back(Function(w.Text)); break;
            case wkOpenBracket: operators.push_back(&w); break;
            // Everything back to the matching "(" is applied, and then the "(" itself is dropped;
            // a ")" with none open empties the stack and is refused.
            case wkCloseBracket:
                while (topKind() != wkOpenBracket) {
                    if (operators.empty())
                        throw Untranslatable();
                    apply();
                }
                operators.pop_back();
                break;
            // "+" and "-" first apply every pending arithmetic operator, so they group from the
            // left: a-b-c gives ((a-b)-c). "*", "/" and "^" are pushed without applying anything
            // and wait for a later "+", "-", relation, ")" or the end, so they group from the
            // right: a*b/c gives (a*(b/c)), and a*b+c gives ((a*b)+c).
            case wkArithmetic:
                if (w.Text == u"+"_s || w.Text == u"-"_s)
                    while (topKind() == wkArithmetic)
                        apply();
                operators.push_back(&w);
                break;
            // A relation first applies all pending arithmetic, so both of its sides are whole
            // expressions. A second relation with no bracket between them is refused both before
            // and after that step, because the step can uncover one: in a<b+c<d the + is applied
            // and the first < is then on top.
            case wkRelation:
                if (topKind() == wkRelation)
                    throw Untranslatable();
                while (topKind() == wkArithmetic)
                    apply();
                if (topKind() == wkRelation)
                    throw Untranslatable();
                operators.push_back(&w);
                break;
            default: throw Untranslatable(); // texts, logic
            }
        }
        // A "(" still open at the end reaches apply and is refused there.
        while (!operators.empty())
            apply();
        if (operands.empty())
            throw Untranslatable();
        return operands.back();
    }

private:
    static TOperand Number(const QString& text)
    {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || text.startsWith(u'+'))
            throw Untranslatable();
        // The number is written back through FloatToStr, and its value is kept for the power
        // check.
        return {FloatToStr(v), TKind::Number, v};
    }

    TOperand Variable(const QString& name) const
    {
        if (name == u"工程直接费"_s)
            return {FCells.DirectCost, TKind::Number, {}};
        // Any other variable must be a fee row number in plain ASCII digits that fits an int, e.g.
        // "3" asks FeeRow(3) for its amount cell. An empty name, other characters, an overflowing
        // number, no FeeRow, or a row FeeRow does not know all leave the formula untranslated.
        const bool digits = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        bool inRange = false;
        const int no = digits ? name.toInt(&inRange) : 0;
        if (!inRange || !FCells.FeeRow)
            throw Untranslatable();
        const std::optional<QString> cell = FCells.FeeRow(no);
        if (!cell)
            throw Untranslatable();
        return {*cell, TKind::Number, {}};
    }

    static TOperand Binary(const QString& op, const TOperand& l, const TOperand& r)
    {
        if (op == u"+"_s || op == u"-"_s || op == u"*"_s || op == u"/"_s) {
            // A truth value counts -1 here and 1 in a spreadsheet.
            if (l.Kind != TKind::Number || r.Kind != TKind::Number)
                throw Untranslatable();
            return {u'(' + l.Text + op + r.Text + u')', TKind::Number, {}};
        }
        if (op == u"^"_s) {
            // The power repeats a multiplication a whole number of times.
            if (l.Kind != TKind::Number || !r.Literal || *r.Literal < 1 || *r.Literal != std::floor(*r.Literal) ||
                *r.Literal > 1024)
                throw Untranslatable();
            return {u"POWER("_s + l.Text + u',' + r.Text + u')', TKind::Number, {}};
        }
        static const QStringList relations{u"="_s, u"<>"_s, u"<"_s, u">"_s, u"<="_s, u">="_s};
        if (relations.contains(op)) {
            if (l.Kind != TKind::Number || r.Kind != TKind::Number)
                throw Untranslatable();
            // The result is a Boolean operand, which can serve only as an IIF condition:
            // arithmetic, relations, IIF branches and the final result all refuse it.
            return {u'(' + l.Text + op + r.Text + u')', TKind::Boolean, {}};
        }
        throw Untranslatable(); // the remainder "\", and relations the formulas do not know
    }

    TOperand Function(const QString& word)
    {
        const TqxFunctionCall call = SplitFunctionWord(word);
        // Names are compared after trimming and upper-casing, so iif and Iif count as IIF.
        const QString name = call.Name.trimmed().toUpper();
        const QStringList& args = call.Arguments;
        // Each argument is translated on its own by a recursive Translate, so nested calls and
        // brackets inside arguments follow the same rules.
        if (name == u"IIF"_s && args.size() == 3) {
            const TOperand condition = Translate(args[0]);
            const TOperand yes = Translate(args[1]);
            const TOperand no = Translate(args[2]);
            if (yes.Kind != TKind::Number || no.Kind != TKind::Number)
                throw Untranslatable();
            return {u"IF("_s + condition.Text + u',' + yes.Text + u',' + no.Text + u')', TKind::Number, {}};
        }
        // FLOAT and DOUBLE only bracket their argument, which must already be a number.
        if ((name == u"FLOAT"_s || name == u"DOUBLE"_s) && args.size() == 1) {
            const TOperand value = Translate(args[0]);
            if (value.Kind != TKind::Number)
                throw Untranslatable();
            return {u'(' + value.Text + u')', TKind::Number, {}};
        }
        throw Untranslatable();
    }

    const TkvFeeCells& FCells;
};

} // namespace

std::optional<QString> FeeFormulaToExcel(const QString& formula, const TkvFeeCells& cells)
{
    try {
        const TOperand result = Translator(cells).Translate(formula);
        // A formula that ends in a comparison would be a truth value in a spreadsheet, so it is
        // not translated.
        if (result.Kind != TKind::Number)
            return std::nullopt;
        return u"ROUND("_s + result.Text + u",2)"_s;
    } catch (const Untranslatable&) {
        return std::nullopt;
    }
}
