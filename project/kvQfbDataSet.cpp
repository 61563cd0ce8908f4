/*
 * Keeps the fee table's rows numbered densely and its formulas evaluated in the order they need
 * each other. The insert and delete commands first collect the rows to move as bookmarks, then
 * renumber them, then rewrite every formula's "[n]" references through RenumberReferences, all
 * inside one Bulk so the owner hears of a single change. Compute copies the rows into FRows and
 * evaluates them from an explicit stack. The evaluator's name callback, through VariableValue and
 * RowValue, records rows still needed, missing rows and unknown names. Compute then writes the
 * amounts back through a cursor of its own. FBulk and FComputing keep the posts of bulk steps and
 * of the computation from announcing changes.
 */
#include "kvQfbDataSet.h"

#include "kvYssDataSet.h"
#include "qxErrors.h"
#include "qxExpression.h"
#include "qxFileSystem.h"
#include "qxNumbers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString fNo = QfbField::No;
const QString fFormula = QfbField::Formula;
const QString fAmount = QfbField::Amount;

bool isRowNumber(QStringView name)
{
    // Only ASCII digits count, so "-1", " 1" or "1.5" are names rather than row numbers and are
    // never renumbered.
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString rowList(const QList<int>& rows)
{
    QStringList out;
    for (int no : rows)
        out << QString::number(no);
    return out.join(u'、');
}

} // namespace

// Row renumbering inside one command: the posts it makes are no changes of
// their own, the command is one change when it ends.
class TkvQfbDataSet::Bulk {
public:
    // Bulks nest: only the outermost one's end sends the single FeesChanged for the whole command.
    explicit Bulk(TkvQfbDataSet& fees) : FFees(fees), FLock(fees) { ++FFees.FBulk; }
    ~Bulk()
    {
        if (--FFees.FBulk == 0)
            FFees.FeesChanged();
    }
    Bulk(const Bulk&) = delete;
    Bulk& operator=(const Bulk&) = delete;

private:
    TkvQfbDataSet& FFees;
    TqxControlsLock FLock;
};

// Posts that are part of something larger and announce nothing themselves.
class TkvQfbDataSet::Quiet {
public:
    // Raises FBulk as Bulk does, so DoAfterPost stays silent, but its end announces nothing
    // either; the caller reports or computes afterwards.
    explicit Quiet(TkvQfbDataSet& fees) : FFees(fees) { ++FFees.FBulk; }
    ~Quiet() { --FFees.FBulk; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    TkvQfbDataSet& FFees;
};

TkvQfbDataSet::TkvQfbDataSet()
{
    SetFieldDefs(FeeFieldDefs());
    CreateDataSet();
    SetIndexFieldNames(fNo);
}

TqxFieldDefs TkvQfbDataSet::FeeFieldDefs()
{
    using K = TqxFieldKind;
    return {{fNo, K::Integer}, {QfbField::Name, K::String, 100}, {fFormula, K::String, 100}, {fAmount, K::Money},
            {QfbField::Note, K::String, 200}};
}

int TkvQfbDataSet::CurrentNo() const { return FieldByName(fNo)->AsInteger(); }

// Does nothing on an empty table; otherwise it moves the current row's number by delta in one
// post.
void TkvQfbDataSet::ShiftNo(int delta)
{
    if (IsEmpty())
        return;
    Edit();
    FieldByName(fNo)->SetAsInteger(CurrentNo() + delta);
    Post();
}

void TkvQfbDataSet::InsertRowNo(int no)
{
    Insert();
    FieldByName(fNo)->SetAsInteger(no);
    Post();
}

// With the index on the number, Last is the highest row, so rows 1..5 get a row 6.
void TkvQfbDataSet::AppendRow()
{
    if (IsEmpty()) {
        InsertRowNo(1);
        return;
    }
    Last();
    InsertRowNo(CurrentNo() + 1);
}

void TkvQfbDataSet::InsertRow()
{
    if (IsEmpty()) {
        InsertRowNo(1);
        return;
    }
    // Example: rows 1..5 with row 3 current. Rows 5, 4 and 3 are collected and become 6, 5 and 4,
    // [3] becomes [4] in every formula, and a new row 3 is inserted.
    Bulk bulk(*this);
    const int a = CurrentNo();
    // The rows to move are taken first: a renumbered row changes its place in
    // the order, and a walk that follows it could meet it again.
    std::vector<TqxBookmark> later;
    // The walk runs from the highest number downwards while numbers are at least a, and stops
    // after the first record.
    for (Last(); !IsEmpty() && CurrentNo() >= a; Prior()) {
        later.push_back(GetBookmark());
        if (RecNo() == 1)
            break;
    }
    for (const TqxBookmark& row : later) {
        GotoBookmark(row);
        ShiftNo(+1);
    }
    RenumberAllReferences([a](int no) { return no >= a ? no + 1 : no; });
    InsertRowNo(a);
}

void TkvQfbDataSet::DeleteRow()
{
    if (IsEmpty())
        return;
    // Example: rows 1..5 with row 3 deleted. Rows 4 and 5 become 3 and 4, then row 3 goes, [3]
    // becomes "[已删除的第3行]" and [4] and [5] become [3] and [4].
    Bulk bulk(*this);
    const TqxBookmark row = GetBookmark();
    const int d = CurrentNo();
    std::vector<TqxBookmark> later;
    for (Next(); !Eof(); Next())
        later.push_back(GetBookmark());
    for (const TqxBookmark& b : later) {
        GotoBookmark(b);
        ShiftNo(-1);
    }
    // After the shift two rows carry number 3, so the deleted row is found again by its bookmark,
    // not by its number.
    GotoBookmark(row);
    Delete();
    RenumberAllReferences([d](int no) { return no == d ? 0 : no > d ? no - 1 : no; });
}

QString TkvQfbDataSet::DeletedReference(int no) { return u"[已删除的第%1行]"_s.arg(no); }

// Copies unchanged stretches only when a reference changes, and returns the formula itself when
// none does. Example: with no >= 2 mapped to no + 1, "[2]*0.05+[工程直接费]" becomes
// "[3]*0.05+[工程直接费]".
QString TkvQfbDataSet::RenumberReferences(const QString& formula, const std::function<int(int)>& map)
{
    QString out;
    const qsizetype n = formula.size();
    qsizetype i = 0;
    qsizetype copied = 0;
    while (i < n) {
        const QChar c = formula.at(i);
        if (c == u'"') {
            // Quoted text is no reference; a doubled quote stays inside it.
            for (++i; i < n; ++i) {
                if (formula.at(i) != u'"')
                    continue;
                if (i + 1 < n && formula.at(i + 1) == u'"')
                    ++i;
                else
                    break;
            }
            ++i;
            continue;
        }
        if (c != u'[') {
            ++i;
            continue;
        }
        // A bracketed name ends at its matching "]", as the formula reads it.
        int depth = 0;
        // Brackets are counted in depth, so a bracketed name that holds brackets is taken as a
        // whole and skipped past as one name.
        qsizetype j = i;
        for (; j < n; ++j) {
            if (formula.at(j) == u'[')
                ++depth;
            else if (formula.at(j) == u']' && --depth == 0)
                break;
        }
        // An unclosed "[" ends the scan; the rest of the formula is kept as it stands.
        if (j >= n)
            break;
        const QStringView name = QStringView(formula).sliced(i + 1, j - i - 1);
        bool inRange = false;
        // Digits too large for an int leave inRange false, and the reference is left as written.
        const int no = isRowNumber(name) ? name.toInt(&inRange) : 0;
        if (inRange) {
            const int now = map(no);
            if (now != no) {
                out += QStringView(formula).sliced(copied, i - copied);
                // A map result of 0 or below turns the reference into the deleted-row text, which
                // the next computation rejects by name.
                out += now > 0 ? u"[%1]"_s.arg(now) : DeletedReference(no);
                copied = j + 1;
            }
        }
        i = j + 1;
    }
    if (copied == 0)
        return formula;
    out += QStringView(formula).sliced(copied);
    return out;
}

void TkvQfbDataSet::RenumberAllReferences(const std::function<int(int)>& map)
{
    // A cloned cursor walks the rows, so the current row stays where it was. Only formulas that
    // actually change are posted.
    TqxDataSet walk;
    walk.CloneCursor(*this);
    TqxField* formula = walk.FieldByName(fFormula);
    for (walk.First(); !walk.Eof(); walk.Next()) {
        const QString text = formula->AsString();
        const QString now = RenumberReferences(text, map);
        if (now == text)
            continue;
        walk.Edit();
        formula->SetAsString(now);
        walk.Post();
    }
}

double TkvQfbDataSet::AmountOfRow(int no) const
{
    TqxDataSet look;
    look.CloneCursor(const_cast<TkvQfbDataSet&>(*this));
    if (!look.Locate(fNo, no))
        return 0;
    return look.FieldByName(fAmount)->AsFloat();
}

// An unknown number is recorded once in FMissing and leaves value untouched. A row with no formula
// gives its typed amount, or 0 when it has none.
void TkvQfbDataSet::RowValue(int no, TqxVariant& value)
{
    const auto it = FRowOfNo.find(no);
    if (it == FRowOfNo.end()) {
        if (!FMissing.contains(no))
            FMissing.append(no);
        return;
    }
    const TRow& row = FRows[size_t(it->second)];
    if (row.Formula.isEmpty() || row.State == TRow::Done) {
        value = row.Amount.value_or(0.0);
        return;
    }
    // Asked for before it was computed: computed first, then this formula again.
    FNeeded.push_back(it->second);
    value = 0.0;
}

void TkvQfbDataSet::VariableValue(const QString& name, TqxVariant& value)
{
    if (name == u"工程直接费"_s) {
        // Taken once per computation.
        if (!FDirectCost)
            FDirectCost = Budget->TotalAmount();
        value = *FDirectCost;
        return;
    }
    // Rows resolve inside function arguments too ("IIF([1]>50000,[1]*0.05,[1]*0.03)"):
    // a tiered rate is what such a formula is written for.
    if (!isRowNumber(name)) {
        UnknownName(name);
        return;
    }
    bool inRange = false;
    const int no = name.toInt(&inRange);
    if (inRange)
        RowValue(no, value);
    else
        UnknownName(name);
}

void TkvQfbDataSet::UnknownName(const QString& name)
{
    // Names are recorded only while Compute runs, each one once, in the order they were met.
    if (FComputing && !FUnknown.contains(name))
        FUnknown.append(name);
}

void TkvQfbDataSet::Compute()
{
    // Both pointers must be set before any computation.
    if (!qxExp || !Budget)
        throw EKavelinErr(u"没有连接运算对象！"_s);
    // A row being typed into is part of the table the user sees; its post
    // needs no computation of its own, this one follows.
    {
        // Posting the pending edit under Quiet sends no change, so no recomputation starts from
        // inside this one.
        Quiet quiet(*this);
        CheckBrowseMode();
    }

    // Clears the per-run state and FComputing on every exit, including the throws below.
    struct Computing {
        TkvQfbDataSet& fees;
        ~Computing()
        {
            fees.FComputing = false;
            fees.FRows.clear();
            fees.FRowOfNo.clear();
            fees.FDirectCost.reset();
        }
    } computing{*this};
    // The amounts are written through a cursor of their own, so the user's
    // current row and edit stay as they are and no post of it is a change
    // made by the user.
    TqxDataSet walk;
    walk.CloneCursor(*this, true);
    TqxField* no = walk.FieldByName(fNo);
    TqxField* formula = walk.FieldByName(fFormula);
    TqxField* amount = walk.FieldByName(fAmount);
    FRows.clear();
    FRowOfNo.clear();
    FRows.reserve(size_t(walk.RecordCount()));
    for (walk.First(); !walk.Eof(); walk.Next()) {
        TRow row;
        row.Bookmark = walk.GetBookmark();
        row.No = no->AsInteger();
        row.Formula = formula->AsString().trimmed();
        if (!amount->IsNull())
            row.Amount = amount->AsFloat();
        // When two rows share a number, references resolve to the first one read.
        FRowOfNo.try_emplace(row.No, int(FRows.size()));
        FRows.push_back(std::move(row));
    }
    FDirectCost.reset();
    FComputing = true;
    const TqxGetValue resolver = [this](TqxExp*, const QString& name, TqxVariant& value) {
        VariableValue(name, value);
    };

    QString failure;
    std::vector<int> stack;
    // Depth-first over the rows. Example: row 1 is "[2]*2" and row 2 is "[工程直接费]*0.1". Row 1 asks
    // for row 2, row 2 is pushed with row 1 as its parent, computed and popped, and then row 1 is
    // evaluated again with the real value.
    for (size_t start = 0; start < FRows.size() && failure.isEmpty(); ++start) {
        if (FRows[start].Formula.isEmpty() || FRows[start].State == TRow::Done)
            continue;
        stack.assign(1, int(start));
        while (!stack.empty() && failure.isEmpty()) {
            const int r = stack.back();
            TRow& row = FRows[size_t(r)];
            if (row.State == TRow::Done) {
                stack.pop_back();
                continue;
            }
            // A row asked for while it is Running is part of a circle. It is set back to Running
            // each time it is evaluated again.
            row.State = TRow::Running;
            FNeeded.clear();
            FMissing.clear();
            FUnknown.clear();
            TqxVariant result = TqxVariant::Null();
            qxExp->Calculate(row.Formula, result, resolver);
            const auto where = [&row] { return u"取费表第 %1 行的计算公式“%2”"_s.arg(row.No).arg(row.Formula); };

            // Rows asked for before they were computed go first; one that is
            // still running asked for this one in turn.
            bool waits = false;
            for (const int need : FNeeded) {
                TRow& needed = FRows[size_t(need)];
                if (needed.State == TRow::Done)
                    continue;
                if (needed.State == TRow::Running) {
                    if (need == r) {
                        failure = where() + u"引用了它自己（[%1]），无法计算。"_s.arg(row.No);
                    } else {
                        // The circle is rebuilt through the Parent chain. Example: [1] needs [2]
                        // and [2] needs [1], which gives "[1]→[2]→[1]" and rows "1、2".
                        QList<int> circle{row.No};
                        for (int at = r; at != need && at >= 0;) {
                            at = FRows[size_t(at)].Parent;
                            if (at >= 0)
                                circle.prepend(FRows[size_t(at)].No);
                        }
                        QStringList path;
                        for (int n : circle)
                            path << u"[%1]"_s.arg(n);
                        path << u"[%1]"_s.arg(circle.first());
                        QList<int> sorted = circle;
                        std::sort(sorted.begin(), sorted.end());
                        failure = u"取费表第 %1 行的计算公式互相引用（%2），无法计算。"_s.arg(rowList(sorted),
                                                                                           path.join(u"→"_s));
                    }
                    break;
                }
                needed.Parent = r;
                stack.push_back(need);
                waits = true;
            }
            // A waiting row stays on the stack under the rows it needs and is evaluated again
            // after them.
            if (!failure.isEmpty() || waits)
                continue;

            if (!FMissing.isEmpty()) {
                QStringList refs;
                for (int n : FMissing)
                    refs << u"[%1]"_s.arg(n);
                failure = where() + u"引用了不存在的第 %1 行（%2）。"_s.arg(rowList(FMissing), refs.join(u'、'));
                break;
            }
            if (!FUnknown.isEmpty()) {
                // A deleted-row marker reaches the evaluator as an unknown name and gets its own
                // message.
                static const QRegularExpression deleted(u"^已删除的第(\\d+)行$"_s);
                const QRegularExpressionMatch m = deleted.match(FUnknown.first());
                failure = m.hasMatch()
                              ? where() + u"引用的第 %1 行已被删除，请改正公式。"_s.arg(m.captured(1))
                              : where() + u"引用了未知的名称“[%1]”：只能引用[工程直接费]和行号，如[1]。"_s.arg(
                                            FUnknown.first());
                break;
            }
            // A rejected formula does not inherit another row's result.
            if (!qxExp->Succeeded) {
                const QString why = qxExp->ErrorText.isEmpty() ? u"公式无法计算"_s : qxExp->ErrorText;
                failure = where() + u"有错："_s + why;
                break;
            }
            double value = 0;
            try {
                value = result.ToDouble();
            } catch (const Exception& e) {
                failure = u"取费表第 %1 行的计算结果不能转换为数值：%2"_s.arg(row.No).arg(e.Message);
                break;
            }
            if (!std::isfinite(value)) {
                failure = where() + u"的结果不是一个有限的数值（除数为零？）。"_s;
                break;
            }
            // Rounded to the fen before any other row adds it up, so the
            // printed column sums to the printed total.
            row.Amount = RoundDecimal(value, 2);
            row.State = TRow::Done;
            stack.pop_back();
        }
    }

    // Write what changed; on a failure every formula row not computed is
    // emptied rather than left with an amount of an older budget.
    {
        TqxControlsLock hold(*this);
        // Rows without a formula keep what the user typed. Rows whose stored amount already
        // matches are not posted again.
        for (const TRow& row : FRows) {
            if (row.Formula.isEmpty())
                continue;
            const bool computed = row.State == TRow::Done && row.Amount.has_value();
            const double value = computed ? *row.Amount : 0.0;
            walk.GotoBookmark(row.Bookmark);
            const bool same = computed ? !amount->IsNull() && amount->AsFloat() == value : amount->IsNull();
            if (same)
                continue;
            walk.Edit();
            if (computed)
                amount->SetAsFloat(value);
            else
                amount->Clear();
            walk.Post();
        }
    }
    // Set on success too, which clears an older message; the throw comes only after the amounts
    // are written.
    FError = failure;
    if (!failure.isEmpty())
        throw EKavelinErr(failure);
}

void TkvQfbDataSet::InsertCommand()
{
    // On the first record the new row goes to the end rather than before row 1.
    if (!IsEmpty() && RecNo() == 1)
        AppendRow();
    else
        InsertRow();
}

bool TkvQfbDataSet::DeleteCommand()
{
    // On an empty table DeleteRow does nothing, yet the command still returns true.
    if (!IsEmpty() && CurrentNo() == 1)
        return false;
    DeleteRow();
    return true;
}

void TkvQfbDataSet::ComputeFees() { Compute(); }

void TkvQfbDataSet::LoadTemplate(const QString& fileName)
{
    // A packet of another table would replace the fee table with one that
    // cannot be numbered or computed: it is refused before anything changes.
    const QByteArray bytes = FileSystem::ReadFile(fileName);
    // The probe checks the packet for all five fee fields before the table itself is touched.
    TqxDataSet probe;
    probe.LoadFromBytes(bytes, fileName);
    for (const TqxFieldDef& d : FeeFieldDefs())
        if (!probe.FindField(d.Name))
            throw EFileError(u"文件“"_s + fileName + u"”不是取费表模板：其中没有字段“"_s + d.Name + u"”。"_s);
    {
        // The load announces no change; the computation that follows may still throw after the
        // table was replaced.
        Quiet quiet(*this);
        LoadFromBytes(bytes, fileName);
        SetIndexFieldNames(fNo);
    }
    ComputeFees();
}

void TkvQfbDataSet::SaveTemplate(const QString& fileName) { SaveToFile(fileName); }

void TkvQfbDataSet::DoAfterPost()
{
    TqxDataSet::DoAfterPost();
    // Posts made inside Bulk or Quiet, or by the computation, send no notice.
    if (FBulk == 0 && !FComputing)
        FeesChanged();
}

void TkvQfbDataSet::DoAfterDelete()
{
    TqxDataSet::DoAfterDelete();
    if (FBulk == 0 && !FComputing)
        FeesChanged();
}

void TkvQfbDataSet::FeesChanged()
{
    // Without an owner's callback a change goes unannounced.
    if (OnFeesChanged)
        OnFeesChanged();
}
