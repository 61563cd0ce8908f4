/*
 * Copies a project's budget and fee table out of their data sets into report rows, turns
 * "key=value" information lines into pairs, and bundles these with the remarks into one report
 * data object. The data sets are read through a cloned cursor, so the caller's cursor position and
 * filter are left as they were. Fee rows gain one derived column whose text FeeBasis builds from a
 * number-to-name map taken from the same rows. UseConfiguration is a separate later step that
 * binds value and path lookups to a configuration.
 */
#include "kvReportProject.h"

#include "AppClasses.h"
#include "kvProject.h"
#include "kvQfbDataSet.h"
#include "kvQfbFields.h"
#include "kvYssDataSet.h"
#include "qxStrings.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ProjectReport {

namespace {

// The order here is the column order of every budget row.
const QStringList kBudgetFields = {YssField::No,    YssField::Name,  YssField::GroupNo,  YssField::Kind,
                                   YssField::Place, YssField::Unit,  YssField::Price,    YssField::Quantity,
                                   YssField::Amount, YssField::Note};
const QStringList kFeeFields = {QfbField::No, QfbField::Name, QfbField::Formula, QfbField::Amount, QfbField::Note};

// Each field is looked up once before the walk. A name the data set lacks gives a null field and a
// column of invalid QVariants. The walk from First to Eof leaves the cursor at the end, which is
// one reason callers pass a clone.
TkvReportRows copyRows(TqxDataSet& clone, const QStringList& names)
{
    TkvReportRows out;
    out.Fields = names;
    QList<TqxField*> fields;
    for (const QString& n : names)
        fields.append(clone.FindField(n));
    out.Rows.reserve(clone.RecordCount());
    for (clone.First(); !clone.Eof(); clone.Next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (TqxField* f : fields)
            row.append(f && !f->IsNull() ? f->AsVariant() : QVariant());
        out.Rows.append(std::move(row));
    }
    return out;
}

} // namespace

// Pages other than the budget ignore groupField. For the budget, any group field other than the
// two known ones, the empty one included, selects the ungrouped template.
QString TemplateKey(TkvReportPage page, const QString& groupField)
{
    switch (page) {
    case TkvReportPage::Cover:
        return u"封面"_s;
    case TkvReportPage::ProjectInfo:
        return u"工程信息"_s;
    case TkvReportPage::Fees:
        return u"取费表"_s;
    case TkvReportPage::Budget:
        break;
    }
    if (groupField == YssField::Kind)
        return u"按项目类别打印"_s;
    if (groupField == YssField::Place)
        return u"按施工地点打印"_s;
    return u"无分组打印"_s;
}

TkvReportRows BudgetRows(TkvYssDataSet& budget)
{
    // An inactive data set still yields the field list, so a template can find its columns, but no
    // rows.
    if (!budget.Active())
        return TkvReportRows{kBudgetFields, {}};
    TqxDataSet clone;
    // The filter goes on the clone only, so the table keeps its filter state and record count.
    clone.CloneCursor(budget, true);
    // Keeps rows that have a non-empty name and a row type equal to 1. The test shows 8 records
    // (two heads, four items, two subtotals) with one nameless item yielding 3 rows.
    clone.SetFilter(YssField::Name + u"<>''"_s + u" And "_s + YssField::RowType + u"="_s + u"1"_s);
    clone.SetFiltered(true);
    return copyRows(clone, kBudgetFields);
}

QString FeeBasis(const QString& formula, const QString& note, const QHash<int, QString>& namesByNumber)
{
    // A note made only of blanks counts as no note and falls through to the formula.
    if (!note.trimmed().isEmpty())
        return note.trimmed();
    // A customer reads "直接费 × 3%", not "[1]*.03": a row times a rate is
    // said so; anything richer is shown as written.
    static const QRegularExpression rowTimesRate(uR"(^\s*\[(\d+)\]\s*\*\s*(\d*\.?\d+)\s*$)"_s);
    // The rate may be written as ".03", "0.17" or "3". A row number in any other position, such as
    // "([1]+[2])*.03", matches neither pattern.
    static const QRegularExpression rateTimesRow(uR"(^\s*(\d*\.?\d+)\s*\*\s*\[(\d+)\]\s*$)"_s);
    QString number, rate;
    // For example, "[1]*.03" gives number "1" and rate ".03", and "0.17 * [1]" gives number "1"
    // and rate "0.17".
    if (const auto m = rowTimesRate.match(formula); m.hasMatch())
        number = m.captured(1), rate = m.captured(2);
    else if (const auto m2 = rateTimesRow.match(formula); m2.hasMatch())
        number = m2.captured(2), rate = m2.captured(1);
    else
        return formula;
    // A number that is missing from the map gives an empty name, which is shown as "第9项" for [9].
    const QString name = namesByNumber.value(number.toInt());
    const QString base = name.isEmpty() ? u"第"_s + number + u"项"_s : name;
    // Printing with ten significant digits rounds off the error of the multiplication, so .03
    // shows as "3" and 0.0125 shows as "1.25".
    return base + u" × "_s + QString::number(rate.toDouble() * 100, 'g', 10) + u"%"_s;
}

TkvReportRows FeeRows(TkvQfbDataSet& fees)
{
    if (!fees.Active())
        return TkvReportRows{kFeeFields, {}};
    TqxDataSet clone;
    clone.CloneCursor(fees, true);
    TkvReportRows rows = copyRows(clone, kFeeFields);
    // These indices are positions in kFeeFields. They are resolved from the copied field list, not
    // from the data set.
    const int number = rows.FieldIndex(QfbField::No), name = rows.FieldIndex(QfbField::Name),
              formula = rows.FieldIndex(QfbField::Formula), note = rows.FieldIndex(QfbField::Note);
    // A row number that appears twice keeps the later row's name. Numbers that are not numeric all
    // map to 0.
    QHash<int, QString> names;
    for (qsizetype r = 0; r < rows.Rows.size(); ++r)
        names.insert(rows.Value(r, number).toInt(), rows.Value(r, name).toString().trimmed());
    // The field name is appended before the values, so Fields and the length of each row stay in
    // step.
    rows.Fields.append(FeeBasisField);
    for (qsizetype r = 0; r < rows.Rows.size(); ++r)
        rows.Rows[r].append(
            FeeBasis(rows.Value(r, formula).toString(), rows.Value(r, note).toString(), names));
    return rows;
}

QList<std::pair<QString, QString>> InformationRows(const QStringList& lines)
{
    QList<std::pair<QString, QString>> out;
    // Lines without '=' are skipped.
    for (const QString& line : lines)
        if (line.contains(u'='))
            out.append({TNameValueList::NameOf(line), TNameValueList::ValueOf(line)});
    return out;
}

TkvReportData Data(TkvYssDataSet& budget, TkvQfbDataSet& fees, const QStringList& informationLines,
                   const QString& remarks)
{
    TkvReportData d;
    d.Budget = BudgetRows(budget);
    d.Fees = FeeRows(fees);
    d.Information = InformationRows(informationLines);
    d.Remarks = remarks;
    return d;
}

TkvReportData Data(kvProject& project)
{
    QStringList remarks = project.Remarks;
    // Only trailing blank lines are dropped. Blank lines between remarks are kept.
    while (!remarks.isEmpty() && remarks.last().isEmpty())
        remarks.removeLast();
    TkvReportData data =
        Data(project.kvYssDS_Main, project.kvQfbDS, project.ProjectInfo.Lines(), remarks.join(u'\n'));
    // FeeError is set after Data(...) returns, because the four-argument overload never touches
    // it.
    data.FeeError = project.kvQfbDS.ComputeError();
    return data;
}

void UseConfiguration(TkvReportData& data, const TAppGlobalInfo& config)
{
    // Both lambdas hold a reference to config, so config must outlive data and every use of these
    // members.
    data.Variant = [&config](const QString& name) { return config.GetVariantValue(name); };
    data.ExpandPath = [&config](const QString& path) { return config.ExpandMacros(path); };
}

} // namespace ProjectReport
