/*
 * Evaluates formula text in stages. ParseWords splits the text into words: numbers, strings,
 * bracketed variables, operators, and function calls kept whole with their argument text.
 * CheckWords tests each word against the kind before it and checks that brackets balance.
 * ResolveVariables asks a resolver for each variable's value, and CalcWords reduces the words with
 * one stack of operands and one of operator word indexes. CalcFunction evaluates each argument of
 * a function word in a nested evaluator one level deeper, then hands the call to a handler or to
 * CallBuiltin. Calculate runs the stages once per call, refuses a re-entrant call through FBusy,
 * and reports any failure only through Succeeded.
 */
#include "qxExpression.h"

#include "qxExpFunctions.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The tokenizer classifies characters by their GBK form: ASCII bytes by the
// rules below, and a two-byte character never counts as a digit, letter or
// operator. Walking the text's own characters, not its bytes, also keeps a
// second byte that looks like ASCII ("]" in 乚, "a" in 乤) part of its
// character instead of ending a variable or being upper-cased.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// An underscore counts as a letter; digits may continue a name but never start one.
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool isRelation(char16_t c) { return c == u'<' || c == u'=' || c == u'>'; }

// The unit a character takes in the text: two for a surrogate pair.
qsizetype charLength(const QString& s, qsizetype i)
{
    // A high surrogate without a following low surrogate counts as one unit.
    return s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// Operator words share static texts: the tokenizer allocates nothing for them.
const QString& operatorText(char16_t c)
{
    // The last text, ")", is reached through the default branch; only the listed characters are
    // passed in.
    static const QString texts[] = {u"*"_s, u"+"_s, u"-"_s, u"/"_s, u"\\"_s, u"^"_s,
                                    u"<"_s, u"="_s, u">"_s, u"("_s, u")"_s};
    switch (c) {
    case u'*': return texts[0];
    case u'+': return texts[1];
    case u'-': return texts[2];
    case u'/': return texts[3];
    case u'\\': return texts[4];
    case u'^': return texts[5];
    case u'<': return texts[6];
    case u'=': return texts[7];
    case u'>': return texts[8];
    case u'(': return texts[9];
    default: return texts[10];
    }
}

// Both tests depend on the word kinds being declared in ranges: from wkCloseBracket up to wkNumber
// are kinds that end an operand, and from wkArithmetic up to wkLogic are operators.
bool endsOperand(quint8 kind) { return kind >= wkCloseBracket && kind <= wkNumber; }
bool isOperator(quint8 kind) { return kind >= wkArithmetic && kind <= wkLogic; }

// The left operand raised to the right by repeated multiplication from 1.0,
// as the formulas always computed it. Exponents of millions are taken by
// squaring instead, without the wait: the result differs from the stepwise
// one only by the rounding error that millions of steps pile up.
double power(double base, int exponent)
{
    // 1 << 20 is 1048576. Up to that count the product is built one step at a time and stops early
    // at 0 or infinity. An exponent of 0 or below never enters the loop and gives 1.0, so the
    // unsigned branch only sees exponents above the bound.
    constexpr int kStepwise = 1 << 20;
    double p = 1.0;
    if (exponent <= kStepwise) {
        for (int k = 0; k < exponent && p != 0 && !std::isinf(p); ++k)
            p *= base;
    } else {
        // Binary exponentiation: for 5 (binary 101) p takes base, then base^4, giving base^5.
        for (unsigned e = unsigned(exponent); e != 0; e >>= 1, base *= base)
            if (e & 1)
                p *= base;
    }
    // Infinity, and NaN from a NaN base, both end as the overflow error.
    if (!std::isfinite(p))
        throw EqxExpErr(u"浮点运算溢出！"_s);
    return p;
}

// Used by CalcWords when relation and logic words appear in an order it cannot reduce.
EqxExpErr expressionError(const QString& word)
{
    return EqxExpErr(u"表达式错误，错误位置 "_s + word + u" ！"_s);
}

} // namespace

void TqxExp::Calculate(const QString& text, TqxVariant& Value)
{
    // The resolver is the OnGetValue member.
    Calculate(text, Value, OnGetValue);
}

void TqxExp::Calculate(const QString& text, TqxVariant& Value, const TqxGetValue& resolver)
{
    if (FBusy) {
        // A handler called back into the evaluator that is walking its words:
        // refused, and the outer call fails too, its state being disturbed.
        FReentered = true;
        Succeeded = false;
        return;
    }
    FBusy = true;
    // Kept so that CalcFunction hands the same resolver to the nested evaluations of arguments.
    FResolver = &resolver;
    FReentered = false;
    Succeeded = true;
    // Each call describes only itself: a message left from an earlier formula
    // would name the wrong fault.
    ErrorText.clear();
    ErrorPos = -1;
    bool ok = false;
    // Every exception ends here, so callers learn of failure only through Succeeded and ErrorText;
    // Value is written only on success.
    try {
        ClearWords();
        Expression = text;
        // A parse or check failure has already filled ErrorText; it is thrown so that every
        // failure takes the same exit.
        if (!ParseWords())
            throw EqxExpErr(ErrorText);
        if (!CheckWords())
            throw EqxExpErr(ErrorText);
        ResolveVariables(resolver);
        TqxVariant result;
        CalcWords(result);
        // A handler that re-entered this evaluator during the walk sets FReentered, so the result
        // is dropped even though the walk finished.
        ok = !FReentered;
        if (ok)
            Value = std::move(result);
    } catch (...) {
    }
    Succeeded = ok;
    FResolver = nullptr;
    FBusy = false;
}

// The returned index is what the operator stack holds; GetWord turns it back into the word.
int TqxExp::AddWord(const QString& Text, quint8 Kind, quint8 DataType)
{
    TqxExpWord& w = Words.emplace_back();
    w.Text = Text;
    w.Kind = Kind;
    w.DataType = DataType;
    return int(Words.size()) - 1;
}

TqxExpWord& TqxExp::GetWord(int Index)
{
    if (Index < 0 || size_t(Index) >= Words.size())
        throw EqxExpErr(u"单词下标超出范围！"_s);
    return Words[size_t(Index)];
}

bool TqxExp::ParseWords()
{
    const QString& s = Expression;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s.at(i).unicode();
        // A minus is a sign only at the start or right after a "(" word: "(-2" reads one number,
        // while "[1]*-2" reads two operators in a row and fails the check.
        const bool minusStartsNumber = c == u'-' && (Words.empty() || Words.back().Text.startsWith(u'('));
        if (c == u'*' || c == u'+' || c == u'/' || c == u'\\' || c == u'^' || (c == u'-' && !minusStartsNumber)) {
            AddWord(operatorText(c), wkArithmetic, wdOther);
            ++i;
        } else if (isRelation(c)) {
            // Two relation characters always join into one word; pairs other than <=, >= and <>
            // fail later in ApplyTop as unknown relation operators.
            if (i + 1 < n && isRelation(s.at(i + 1).unicode())) {
                AddWord(s.sliced(i, 2), wkRelation, wdOther);
                i += 2;
            } else {
                AddWord(operatorText(c), wkRelation, wdOther);
                ++i;
            }
        } else if (c == 7 || c == 10 || c == 13 || c == 32) {
            ++i;
        } else if (c == u'-' || c == u'.' || isDigit(c)) {
            qsizetype j = i + 1;
            while (j < n && (s.at(j) == u'.' || isDigit(s.at(j).unicode())))
                ++j;
            AddWord(s.sliced(i, j - i), wkNumber, wdNumber);
            i = j;
        } else if (isLetter(c)) {
            qsizetype j = i + 1;
            while (j < n && (isLetter(s.at(j).unicode()) || isDigit(s.at(j).unicode())))
                ++j;
            bool closed = true;
            // The call text is taken only when "(" follows the name directly; the word then runs
            // to the matching ")".
            if (j < n && s.at(j) == u'(') {
                // Only round brackets count, also inside quoted strings.
                int depth = 0;
                closed = false;
                for (; j < n; ++j) {
                    if (s.at(j) == u'(') {
                        ++depth;
                    } else if (s.at(j) == u')' && --depth == 0) {
                        ++j;
                        closed = true;
                        break;
                    }
                }
            }
            const QString word = s.sliced(i, j - i);
            const QString upper = UpperAscii(word);
            // AND, OR and NOT are recognised in any case and stored upper-case. Any other name is
            // a function word, even without brackets: TODAY alone is a call with no arguments.
            if (upper == u"AND"_s || upper == u"OR"_s || upper == u"NOT"_s)
                AddWord(upper, wkLogic, wdOther);
            else
                AddWord(word, wkFunction, wdOther);
            i = j;
            if (!closed) {
                ErrorText = u"未结束的括号，缺少 ) "_s;
                return false;
            }
        } else if (c == u'(' || c == u')') {
            AddWord(operatorText(c), c == u'(' ? wkOpenBracket : wkCloseBracket, wdOther);
            ++i;
        } else if (c == u'[') {
            // Variable brackets nest, and the scan steps by whole characters so a surrogate pair
            // is never split.
            int depth = 0;
            qsizetype j = i;
            for (; j < n; j += charLength(s, j)) {
                if (s.at(j) == u'[') {
                    ++depth;
                } else if (s.at(j) == u']' && --depth == 0) {
                    break;
                }
            }
            // The unfinished variable is still added, so the word list shows where the parse
            // stopped.
            if (j >= n) {
                AddWord(s.sliced(i), wkVariable, wdOther);
                ErrorText = u"未结束的变量单词，缺少 ]"_s;
                return false;
            }
            const QString name = UpperAscii(s.sliced(i + 1, j - i - 1));
            // Both Text and VarName hold the name without its brackets, upper-cased in ASCII only.
            Words[size_t(AddWord(name, wkVariable, wdOther))].VarName = name;
            i = j + 1;
        } else if (c == u'"') {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                const qsizetype quote = s.indexOf(u'"', j);
                if (quote < 0) {
                    text += QStringView(s).sliced(j);
                    j = n;
                    break;
                }
                text += QStringView(s).sliced(j, quote - j);
                // A doubled quote inside a string stands for one quote character.
                if (quote + 1 < n && s.at(quote + 1) == u'"') {
                    text += u'"';
                    j = quote + 2;
                } else {
                    j = quote + 1;
                    closed = true;
                    break;
                }
            }
            AddWord(text, wkString, wdString);
            i = j;
            if (!closed) {
                ErrorText = u"未结束的字符串，缺少 \""_s;
                return false;
            }
        } else {
            // The unknown character is taken whole, two units for a surrogate pair, so the message
            // shows it intact.
            const QString ch = s.sliced(i, charLength(s, i));
            AddWord(ch, wkUnknown, wdOther);
            ErrorText = u"未知字符 "_s + ch;
            return false;
        }
    }
    return true;
}

bool TqxExp::CheckWords()
{
    ErrorPos = -1;
    int depth = 0;
    // Each word is tested only against the kind of the word before it. "[1]>2 <3" passes here and
    // is refused later by CalcWords; "()" fails because a close bracket needs an operand before
    // it.
    for (size_t i = 0; i < Words.size(); ++i) {
        const TqxExpWord& w = Words[i];
        const bool first = i == 0;
        const quint8 prev = first ? quint8(wkUnknown) : Words[i - 1].Kind;
        bool ok = false;
        switch (w.Kind) {
        case wkOpenBracket:
            ok = first || isOperator(prev);
            if (ok)
                ++depth;
            break;
        case wkCloseBracket:
            ok = !first && depth > 0 && endsOperand(prev);
            if (ok)
                --depth;
            break;
        case wkVariable:
        case wkFunction:
        case wkNumber:
            ok = first || prev == wkOpenBracket || isOperator(prev);
            break;
        case wkString:
            // A string may follow an open bracket, an arithmetic or a relation word, but not a
            // logic word.
            ok = first || prev == wkOpenBracket || prev == wkArithmetic || prev == wkRelation;
            break;
        case wkArithmetic:
        case wkRelation:
            ok = !first && endsOperand(prev);
            break;
        case wkLogic:
            if (w.Text == u"NOT"_s)
                ok = first || prev == wkOpenBracket || prev == wkRelation || prev == wkLogic;
            else
                ok = !first && endsOperand(prev);
            break;
        default:
            ok = false;
        }
        if (!ok) {
            ErrorText = u"在单词 "_s + w.Text + u" 处有错"_s;
            ErrorPos = int(i);
            return false;
        }
    }
    // An unclosed bracket leaves ErrorPos at -1, since no single word is at fault.
    if (depth > 0) {
        ErrorText = u"未结束的括号"_s;
        return false;
    }
    return true;
}

void TqxExp::ResolveVariables(const TqxGetValue& resolver)
{
    // Without a resolver each variable keeps whatever Value its word already holds.
    if (!resolver)
        return;
    for (TqxExpWord& w : Words) {
        if (w.Kind != wkVariable)
            continue;
        // The resolver receives the current value and may leave it unchanged.
        TqxVariant value = w.Value;
        resolver(this, w.VarName, value);
        w.Value = std::move(value);
    }
}

int TqxExp::TopKind(const TqxStack& operators)
{
    // The kinds are quint8, so -1 matches no kind and every loop comparing it stops on an empty
    // stack.
    if (operators.IsEmpty())
        return -1;
    TqxVar top;
    operators.Peek(top);
    return GetWord(top.Value.AsInteger()).Kind;
}

// Pops one operator index. NOT takes one operand and every other operator takes two, the right
// operand popped first.
void TqxExp::ApplyTop(TqxStack& operands, TqxStack& operators)
{
    TqxVariant index;
    operators.Pop(index);
    const TqxExpWord& op = GetWord(index.AsInteger());
    const QString& t = op.Text;
    if (op.Kind == wkLogic && t == u"NOT"_s) {
        TqxVariant a;
        operands.Pop(a);
        operands.Push(QString(), TqxVariant::Not(a), dtLogic);
        return;
    }
    if (op.Kind != wkArithmetic && op.Kind != wkRelation && op.Kind != wkLogic)
        throw EqxExpErr(u"未知的算术运算符 "_s + t + u" !"_s);
    TqxVariant right, left;
    operands.Pop(right);
    operands.Pop(left);
    if (op.Kind == wkArithmetic) {
        TqxVariant r;
        if (t == u"+"_s)
            r = TqxVariant::Add(left, right);
        else if (t == u"-"_s)
            r = TqxVariant::Subtract(left, right);
        else if (t == u"*"_s)
            r = TqxVariant::Multiply(left, right);
        else if (t == u"/"_s)
            r = TqxVariant::Divide(left, right);
        else if (t == u"\\"_s)
            r = TqxVariant::Modulus(left, right);
        else if (t == u"^"_s)
            r = TqxVariant(power(left.ToDouble(), right.ToInteger()));
        else
            throw EqxExpErr(u"未知的算术运算符 "_s + t + u" !"_s);
        operands.Push(QString(), r, dtNumber);
        return;
    }
    if (op.Kind == wkRelation) {
        bool r;
        if (t == u"="_s)
            r = TqxVariant::Compare(left, right) == 0;
        else if (t == u"<>"_s)
            r = TqxVariant::Compare(left, right) != 0;
        else if (t == u"<"_s)
            r = TqxVariant::Compare(left, right) < 0;
        else if (t == u">"_s)
            r = TqxVariant::Compare(left, right) > 0;
        else if (t == u"<="_s)
            r = TqxVariant::Compare(left, right) <= 0;
        else if (t == u">="_s)
            r = TqxVariant::Compare(left, right) >= 0;
        else
            throw EqxExpErr(u"未知的关系运算符 "_s + t + u" ！"_s);
        operands.Push(QString(), TqxVariant(r), dtLogic);
        return;
    }
    // AND and OR results are reduced to a plain boolean.
    if (t == u"AND"_s)
        operands.Push(QString(), TqxVariant(TqxVariant::And(left, right).ToBoolean()), dtLogic);
    else if (t == u"OR"_s)
        operands.Push(QString(), TqxVariant(TqxVariant::Or(left, right).ToBoolean()), dtLogic);
    else
        throw EqxExpErr(u"不是 NOT 运算符！"_s);
}

void TqxExp::CalcWords(TqxVariant& Value)
{
    TqxStack operands;
    TqxStack operators;
    for (size_t i = 0; i < Words.size(); ++i) {
        const TqxExpWord& w = Words[i];
        const int index = int(i);
        switch (w.Kind) {
        case wkNumber: {
            const std::optional<double> d = TryStrToFloat(w.Text);
            if (!d)
                throw EqxExpErr(u"\"%1\" 不是有效的数值！"_s.arg(w.Text));
            operands.Push(w.Text, TqxVariant(*d), dtNumber);
            break;
        }
        case wkString:
            operands.Push(w.Text, TqxVariant(w.Text), dtString);
            break;
        case wkVariable:
            operands.Push(w.Text, w.Value, dtOther);
            break;
        case wkFunction: {
            TqxVariant v;
            // A function word carries its own argument text, so its inner brackets never reach the
            // bracket cases here.
            CalcFunction(index, v);
            operands.Push(w.Text, v, dtOther);
            break;
        }
        case wkOpenBracket:
            operators.Push(QString(), TqxVariant(index), dtOther);
            break;
        case wkCloseBracket:
            // A close bracket reduces back to its open bracket and then drops it.
            while (TopKind(operators) != wkOpenBracket)
                ApplyTop(operands, operators);
            {
                TqxVariant open;
                operators.Pop(open);
            }
            break;
        case wkArithmetic:
            if (w.Text == u"+"_s || w.Text == u"-"_s) {
                while (TopKind(operators) == wkArithmetic)
                    ApplyTop(operands, operators);
            }
            operators.Push(QString(), TqxVariant(index), dtOther);
            break;
        case wkRelation:
            // A second relation while one is pending is refused, both before and after the
            // arithmetic in between is reduced: "1<[1]<3" fails here.
            if (TopKind(operators) == wkRelation)
                throw expressionError(w.Text);
            while (TopKind(operators) == wkArithmetic)
                ApplyTop(operands, operators);
            if (TopKind(operators) == wkRelation)
                throw expressionError(w.Text);
            operators.Push(QString(), TqxVariant(index), dtOther);
            break;
        case wkLogic:
            // Before AND or OR, a pending arithmetic operator is refused, one pending relation is
            // applied, and earlier AND and OR are reduced from the left. NOT is pushed without
            // reducing anything.
            if (w.Text != u"NOT"_s) {
                if (TopKind(operators) == wkArithmetic)
                    throw expressionError(w.Text);
                if (TopKind(operators) == wkRelation)
                    ApplyTop(operands, operators);
                while (TopKind(operators) == wkLogic)
                    ApplyTop(operands, operators);
            }
            operators.Push(QString(), TqxVariant(index), dtOther);
            break;
        default:
            throw EqxExpErr(u"在单词 "_s + w.Text + u" 处有错"_s);
        }
    }
    // The operators left are applied from the top, and the operand left on top is the result.
    while (!operators.IsEmpty())
        ApplyTop(operands, operators);
    operands.Pop(Value);
}

// Splits a function word into its name and argument texts. "IIF([1]>0, 1, 2)" gives the name IIF
// and the arguments "[1]>0", " 1" and " 2"; arguments are not trimmed one by one, and the nested
// tokenizer skips the blanks. A word without "(" is all name and has no arguments.
TqxFunctionCall SplitFunctionWord(const QString& text)
{
    TqxFunctionCall call;
    const qsizetype open = text.indexOf(u'(');
    call.Name = open < 0 ? text : text.left(open);
    // The argument text lies between the "(" and the last character, the ")".
    const qsizetype argLength = open < 0 ? 0 : std::max<qsizetype>(0, text.size() - open - 2);
    const QString argText = TrimBlanks(QStringView(text).sliced(open + 1, argLength)).toString();
    if (argText.isEmpty())
        return call;
    // Commas split outside quotes and outside round brackets; brackets
    // count regardless of quotes, as the tokenizer counts them.
    bool quoted = false;
    // Each quote flips the state, so a doubled quote leaves it as it was.
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < argText.size(); ++i) {
        const QChar c = argText.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && !quoted && depth == 0) {
            call.Arguments << argText.sliced(from, i - from);
            from = i + 1;
        }
    }
    // The text after the last comma is always added; an empty argument between two commas keeps a
    // Null value, as CalcFunction skips it.
    call.Arguments << argText.sliced(from);
    return call;
}

void TqxExp::CalcFunction(int Index, TqxVariant& Value)
{
    // Each parameter is named by its argument text and stays Null until it is evaluated.
    const TqxFunctionCall call = SplitFunctionWord(GetWord(Index).Text);
    const QString& name = call.Name;
    TqxVariantList params;
    for (const QString& argument : call.Arguments)
        params.Add(argument, TqxVariant::Null());

    // Each nested evaluator runs one level deeper, so argument nesting stops at MaxCallDepth
    // levels.
    if (FDepth >= MaxCallDepth)
        throw EqxExpErr(u"函数调用嵌套过深，不得超过%1层！"_s.arg(MaxCallDepth));
    TqxExp nested;
    nested.FDepth = FDepth + 1;
    nested.OnGetFunctionValue = OnGetFunctionValue;
    // Arguments resolve their variables through the resolver of the running Calculate call, or
    // through OnGetValue outside one.
    const TqxGetValue& resolver = FResolver ? *FResolver : OnGetValue;
    TqxVariant result = TqxVariant::Null();

    // The handler sees the raw argument texts with Null values before any argument is evaluated. A
    // non-Null result ends the call, so the handler can take over any name, built-in ones
    // included; a Null result falls through to the built-ins.
    if (OnGetFunctionValue) {
        OnGetFunctionValue(this, name, params, result);
        if (!result.IsNull()) {
            Value = std::move(result);
            return;
        }
    }
    for (int i = 0; i < params.Count(); ++i) {
        TqxVar& arg = params.Items(i);
        if (arg.Name.isEmpty())
            continue;
        // An argument that cannot be evaluated fails the call: handing the
        // function some earlier value instead would compute a wrong amount.
        TqxVariant value;
        // Arguments run in a separate evaluator, so this object's FBusy guard is not hit.
        nested.Calculate(arg.Name, value, resolver);
        if (!nested.Succeeded)
            throw EqxExpErr(u"函数 %1 的参数 %2 有错！"_s.arg(name, arg.Name));
        params.Items(i).Value = std::move(value);
    }
    CallBuiltin(name, params, result);
    Value = std::move(result);
}

// Dispatches on the name, trimmed and upper-cased; arguments are read by position.
void CallBuiltin(const QString& Name, TqxVariantList& Params, TqxVariant& Value)
{
    const QString name = UpperAscii(TrimBlanks(Name).toString());
    const auto arg = [&](int index) {
        TqxVar item;
        Params.GetItem(index, item);
        return item.Value;
    };
    if (name == u"STRTOFLOAT"_s) {
        // Text that does not convert gives 0.
        Value = TqxVariant(TryStrToFloat(arg(0).ToString()).value_or(0.0));
    } else if (name == u"STRTOINT"_s) {
        Value = TqxVariant(TryStrToInt(arg(0).ToString()).value_or(0));
    } else if (name == u"FLOATTOSTR"_s) {
        const TqxVariant v = arg(0);
        QString text;
        // A conversion error from FloatToStr gives an empty text instead of failing the call.
        try {
            text = FloatToStr(v.ToDouble());
        } catch (const EqxError&) {
        }
        Value = TqxVariant(text);
    } else if (name == u"TIMETOSTR"_s) {
        Value = TqxVariant(TimeToStr(arg(0).ToDouble()));
    } else if (name == u"DATETOSTR"_s) {
        Value = TqxVariant(DateToStr(arg(0).ToDouble()));
    } else if (name == u"TODAY"_s) {
        // TODAY is the date of ExpNow at midnight; NOW keeps the time of day.
        Value = TqxVariant::FromDate(DateTimeToDayNumber(QDateTime(ExpNow().date(), QTime(0, 0))));
    } else if (name == u"NOW"_s) {
        Value = TqxVariant::FromDate(DateTimeToDayNumber(ExpNow()));
    } else if (name == u"IIF"_s) {
        // Both branches were already evaluated by CalcFunction, so a fault in the branch not
        // chosen still fails the call.
        const TqxVariant otherwise = arg(2);
        const TqxVariant then = arg(1);
        Value = arg(0).ToBoolean() ? then : otherwise;
    } else if (name == u"FLOAT"_s || name == u"DOUBLE"_s) {
        Value = TqxVariant(arg(0).ToDouble());
    } else if (name == u"INT"_s || name == u"INTEGER"_s) {
        Value = TqxVariant(arg(0).ToInteger());
    } else if (name == u"STR"_s || name == u"STRING"_s) {
        Value = TqxVariant(arg(0).ToString());
    } else if (name == u"FORMAT"_s) {
        Value = FuncFormat(Params);
    } else {
        // Calculate turns this error into a failed evaluation.
        throw EqxExpErr(u"未知函数<"_s + name + u">！"_s);
    }
}
