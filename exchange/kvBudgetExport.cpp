/*
 * Turns a project's budget, fee table and project information into an export model, then writes
 * that model as an Excel workbook or as a CSV file. The constructor reads the project once and
 * fills Rows, Fees, Information, Remarks and the header texts; WriteXlsx and WriteCsv are const
 * and read only those members, so the constructor must run first. The workbook gets three sheets
 * through libxlsxwriter. Item amounts, subtotals, the direct cost and fee amounts become live
 * formulas wherever the stored numbers agree with them; otherwise the stored number is written.
 * Each file is first written in full, then replaces the target in one atomic write.
 */
#include "kvBudgetExport.h"

#include "kvCsv.h"
#include "kvFeeFormulaExcel.h"
#include "kvProject.h"
#include "kvRmbText.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxNumbers.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

// Sheet names in the workbook. BudgetSheet is also quoted inside the fee formulas' reference to
// the direct cost.
const QString TkvBudgetExport::BudgetSheet = u"预算书"_s;
const QString TkvBudgetExport::FeeSheet = u"取费表"_s;
const QString TkvBudgetExport::InformationSheet = u"工程信息"_s;
// This order fixes the column indices cNo through cRemark (0 to 7) in WriteXlsx and the budget
// header of the CSV file. Changing it means changing those indices too.
const QStringList TkvBudgetExport::BudgetColumns{YssField::No,       YssField::Place, YssField::Name,
                                                 YssField::Unit,     YssField::Quantity, YssField::Price,
                                                 YssField::Amount,   YssField::Note};

namespace {

std::optional<double> numberOf(const TqxField* field)
{
    // A missing or null field gives nullopt, so the export writes a blank cell rather than 0.
    if (!field || field->IsNull())
        return std::nullopt;
    return field->AsFloat();
}

QString textOf(const TqxDataSet& t, const QString& name)
{
    // A field the dataset lacks reads as an empty string instead of failing.
    const TqxField* f = t.FindField(name);
    return f ? f->AsString() : QString();
}

} // namespace

TkvBudgetExport::TkvBudgetExport(kvProject& project, const std::function<QVariant(const QString&)>& companyValue)
{
    // companyValue may be an empty function. Company then stays empty, and the sheet titles fall
    // back to the project name.
    if (companyValue)
        Company = companyValue(u"单位名称"_s).toString();
    const TNameValueList& info = project.ProjectInfo;
    ProjectName = info.Value(u"工程名称"_s);
    Customer = info.Value(u"客户姓名"_s);
    Address = info.Value(u"地址"_s);
    Date = info.Value(u"编制日期"_s);
    // Only lines with an '=' become name and value pairs, kept in the order of the project
    // information.
    for (const QString& line : info.Lines())
        if (line.contains(u'='))
            Information.append({TNameValueList::NameOf(line), TNameValueList::ValueOf(line)});
    QStringList remarks = project.Remarks;
    // Only trailing empty lines are dropped, so {"a", "", "b", "", ""} joins to "a\n\nb".
    while (!remarks.isEmpty() && remarks.last().isEmpty())
        remarks.removeLast();
    Remarks = remarks.join(u'\n');

    // The budget in the order the window shows it: each group's head, its
    // items, its subtotal.
    TkvYssDataSet& budget = project.kvYssDS_Main;
    TqxDataSet walk;
    walk.CloneCursor(budget);
    walk.SetIndexFieldNames(TkvYssDataSet::GroupIndex);
    const TqxField* type = walk.FieldByName(YssField::RowType);
    const TqxField* groupNo = walk.FieldByName(YssField::GroupNo);
    for (walk.First(); !walk.Eof(); walk.Next()) {
        TkvExportRow row;
        // A row with no row type counts as an item.
        const int kind = type->IsNull() ? rtItem : type->AsInteger();
        row.Name = textOf(walk, YssField::Name);
        row.Amount = walk.FieldByName(YssField::Amount)->AsFloat();
        if (kind == rtGroupHeader) {
            row.Kind = TkvExportRow::Group;
            // A group head takes its name from the group info when the number is found. Otherwise
            // it keeps the row's name field.
            if (const TGroupInfo* g = budget.FindGroupByNo(groupNo->AsInteger()))
                row.Name = g->GroupName();
        } else if (kind == rtSubtotal) {
            row.Kind = TkvExportRow::Subtotal;
            row.Name = u"小计"_s;
        } else {
            row.Quantity = numberOf(walk.FieldByName(YssField::Quantity));
            row.Price = numberOf(walk.FieldByName(YssField::Price));
            // A row never filled in is no line of the quote.
            if (row.Name.trimmed().isEmpty() && row.Amount == 0 && !row.Quantity && !row.Price)
                continue;
            // The other text fields are read only after the empty-row check, so skipped rows cost
            // nothing more.
            row.No = textOf(walk, YssField::No);
            row.Place = textOf(walk, YssField::Place);
            row.Unit = textOf(walk, YssField::Unit);
            row.Remark = textOf(walk, YssField::Note);
        }
        Rows.append(row);
    }
    // The direct cost row is always appended, even when no other row is, and its amount is the
    // budget's TotalAmount. WriteXlsx needs this row for directCostRow, which the fee sheet refers
    // to.
    TkvExportRow total;
    total.Kind = TkvExportRow::DirectCost;
    total.Name = u"工程直接费"_s;
    total.Amount = budget.TotalAmount();
    Rows.append(total);

    TkvQfbDataSet& feeTable = project.kvQfbDS;
    // A non-empty FeeError makes the workbook write every fee amount as a plain number and leave
    // out the line in capital numerals.
    FeeError = feeTable.ComputeError();
    TqxDataSet fees;
    fees.CloneCursor(feeTable);
    fees.SetIndexFieldNames(QfbField::No);
    for (fees.First(); !fees.Eof(); fees.Next()) {
        TkvExportFee fee;
        fee.No = fees.FieldByName(QfbField::No)->AsInteger();
        fee.Name = textOf(fees, QfbField::Name);
        fee.Formula = textOf(fees, QfbField::Formula);
        fee.Amount = numberOf(fees.FieldByName(QfbField::Amount));
        fee.Note = textOf(fees, QfbField::Note);
        Fees.append(fee);
    }
}

// ------------------------------------------------------------------ workbook

namespace {

// Columns as wide as their longest text: a Chinese character takes two
// places, as spreadsheets measure it.
class TWidths {
public:
    // Characters from U+2E80 upward count as two, so "预算书" measures 6 and "A1" measures 2. The
    // list grows on demand to the highest column noted.
    void Note(int column, const QString& text)
    {
        int width = 0;
        for (const QChar c : text)
            width += c.unicode() >= 0x2E80 ? 2 : 1;
        if (column >= int(FWidths.size()))
            FWidths.resize(size_t(column) + 1, 0);
        FWidths[size_t(column)] = std::max(FWidths[size_t(column)], width);
    }
    // Two places of padding are added, then the width is clamped. For example, a widest text of 3
    // becomes 5 and is raised to the minimum of 6.
    void Apply(lxw_worksheet* ws, int minimum = 6, int maximum = 60) const
    {
        for (size_t c = 0; c < FWidths.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(FWidths[c] + 2, minimum, maximum),
                                 nullptr);
    }

private:
    std::vector<int> FWidths;
};

// Column letters are worked out in base 26 with no zero digit. For column 27, c=28 gives B, then
// c=1 gives A, so "AB"; with row 0 that is "AB1", or "$AB$1" when absolute. Column 0 is "A".
QString cellName(int row, int column, bool absolute = false)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    const QString number = QString::number(row + 1);
    return absolute ? QString(u'$' + letters + u'$' + number) : QString(letters + number);
}

// Owns the libxlsxwriter workbook. Close() reports a failed write as an exception. The destructor
// closes the workbook only if Close() was never reached, for example after a throw, and ignores
// any error.
class TWorkbook {
public:
    explicit TWorkbook(const QString& fileName) : FFileName(fileName)
    {
        FBook = workbook_new(QFile::encodeName(fileName).constData());
        if (!FBook)
            throw EKavelinErr(u"无法创建 Excel 文件 "_s + fileName + u"。"_s);
    }
    ~TWorkbook()
    {
        if (FBook)
            workbook_close(FBook);
    }
    void Close()
    {
        // The pointer is cleared before closing, so the destructor never closes the same workbook
        // a second time.
        lxw_workbook* book = std::exchange(FBook, nullptr);
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            throw EKavelinErr(u"写 Excel 文件 %1 失败：%2"_s.arg(FFileName, QString::fromUtf8(lxw_strerror(error))));
    }
    lxw_worksheet* Sheet(const QString& name)
    {
        return workbook_add_worksheet(FBook, name.toUtf8().constData());
    }
    lxw_format* Format() { return workbook_add_format(FBook); }

private:
    lxw_workbook* FBook = nullptr;
    QString FFileName;
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw EKavelinErr(u"写 Excel 文件失败："_s + QString::fromUtf8(lxw_strerror(error)));
}

// An empty value writes a blank cell only when a format is given, so bordered tables keep their
// borders and unformatted cells stay untouched.
void text(lxw_worksheet* ws, int row, int col, const QString& value, lxw_format* format = nullptr)
{
    if (value.isEmpty()) {
        if (format)
            check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), format));
        return;
    }
    check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), value.toUtf8().constData(), format));
}

// A missing number still gets a formatted blank, so its borders and number format stay in place.
void number(lxw_worksheet* ws, int row, int col, const std::optional<double>& value, lxw_format* format)
{
    if (value)
        check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), *value, format));
    else
        check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), format));
}

// The value is stored as the formula's cached result, which a reader sees before the formula is
// recalculated. The '=' is added here.
void formula(lxw_worksheet* ws, int row, int col, const QString& f, double value, lxw_format* format)
{
    check(worksheet_write_formula_num(ws, lxw_row_t(row), lxw_col_t(col), (u'=' + f).toUtf8().constData(), format,
                                      value));
}

void comment(lxw_worksheet* ws, int row, int col, const QString& note)
{
    check(worksheet_write_comment(ws, lxw_row_t(row), lxw_col_t(col), note.toUtf8().constData()));
}

void merged(lxw_worksheet* ws, int row, int first, int last, const QString& value, lxw_format* format)
{
    check(worksheet_merge_range(ws, lxw_row_t(row), lxw_col_t(first), lxw_row_t(row), lxw_col_t(last),
                                value.toUtf8().constData(), format));
}

// The sheet is fitted to one page wide and any number of pages tall. The title row repeats on
// every printed page and stays frozen above the rows below it. The footer shows the current page
// and the page count.
void pageSetup(lxw_worksheet* ws, int titleRow)
{
    worksheet_set_paper(ws, 9); // A4
    worksheet_set_portrait(ws);
    worksheet_fit_to_pages(ws, 1, 0);
    check(worksheet_repeat_rows(ws, lxw_row_t(titleRow), lxw_row_t(titleRow)));
    check(worksheet_set_footer(ws, "&C第 &P 页 共 &N 页"));
    worksheet_freeze_panes(ws, lxw_row_t(titleRow + 1), 0);
}

// Formats are created on the workbook and belong to it; this struct only holds pointers to them.
struct TFormats {
    lxw_format *Title, *Line, *Head, *Text, *Number, *Money, *Group, *GroupMoney, *Sum, *SumMoney, *Wrap;
    explicit TFormats(TWorkbook& book)
    {
        auto bordered = [&book](bool bold, const char* numbers, lxw_color_t fill) {
            lxw_format* f = book.Format();
            format_set_border(f, LXW_BORDER_THIN);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            if (bold)
                format_set_bold(f);
            if (numbers)
                format_set_num_format(f, numbers);
            if (fill)
                format_set_bg_color(f, fill);
            return f;
        };
        Title = book.Format();
        format_set_bold(Title);
        format_set_font_size(Title, 16);
        format_set_align(Title, LXW_ALIGN_CENTER);
        format_set_align(Title, LXW_ALIGN_VERTICAL_CENTER);
        Line = book.Format();
        Head = bordered(true, nullptr, 0xD9E1F2);
        format_set_align(Head, LXW_ALIGN_CENTER);
        Text = bordered(false, nullptr, 0);
        Number = bordered(false, nullptr, 0);
        Money = bordered(false, "#,##0.00", 0);
        Group = bordered(true, nullptr, 0xEDEDED);
        GroupMoney = bordered(true, "#,##0.00", 0xEDEDED);
        Sum = bordered(true, nullptr, 0);
        SumMoney = bordered(true, "#,##0.00", 0);
        Wrap = book.Format();
        format_set_text_wrap(Wrap);
        format_set_align(Wrap, LXW_ALIGN_VERTICAL_TOP);
    }
};

} // namespace

void TkvBudgetExport::WriteXlsx(const QString& fileName, bool cachedValues) const
{
    // The workbook is drafted in a scratch folder, and the target file is only replaced once the
    // draft has closed without error.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw EKavelinErr(u"无法建立临时文件夹，不能导出 Excel 文件。"_s);
    const QString draft = scratch.filePath(u"export.xlsx"_s);
    // With cachedValues false, every formula carries 0 as its cached result instead of the amount.
    const auto cached = [cachedValues](double v) { return cachedValues ? v : 0.0; };
    {
        TWorkbook book(draft);
        const TFormats f(book);

        // ---- the budget
        lxw_worksheet* ws = book.Sheet(BudgetSheet);
        // last is the final column index, 7 for the eight budget columns.
        const int last = int(BudgetColumns.size()) - 1;
        TWidths widths;
        merged(ws, 0, 0, last, Company.isEmpty() ? ProjectName : Company, f.Title);
        check(worksheet_set_row(ws, 0, 28, nullptr));
        merged(ws, 1, 0, 3, u"工程名称："_s + ProjectName, f.Line);
        merged(ws, 1, 4, last, u"客户："_s + Customer, f.Line);
        merged(ws, 2, 0, 3, u"地址："_s + Address, f.Line);
        merged(ws, 2, 4, last, u"日期："_s + Date, f.Line);
        const int titleRow = HeaderRows;
        for (int c = 0; c <= last; ++c) {
            text(ws, titleRow, c, BudgetColumns[c], f.Head);
            widths.Note(c, BudgetColumns[c]);
        }
        constexpr int cNo = 0, cPlace = 1, cName = 2, cUnit = 3, cQuantity = 4, cPrice = 5, cAmount = 6, cRemark = 7;
        // Item, group and total rows start on the line below the column titles.
        int row = titleRow + 1;
        int groupFirst = -1; // the first item row of the group being written
        QStringList subtotals;
        int firstItem = -1, lastItem = -1;
        int directCostRow = -1;
        for (const TkvExportRow& r : Rows) {
            switch (r.Kind) {
            case TkvExportRow::Group:
                merged(ws, row, 0, last, r.Name, f.Group);
                groupFirst = row + 1;
                break;
            case TkvExportRow::Item: {
                text(ws, row, cNo, r.No, f.Text);
                text(ws, row, cPlace, r.Place, f.Text);
                text(ws, row, cName, r.Name, f.Text);
                text(ws, row, cUnit, r.Unit, f.Text);
                number(ws, row, cQuantity, r.Quantity, f.Number);
                number(ws, row, cPrice, r.Price, f.Money);
                // The amount is the quantity (to 4 decimals) times the price,
                // kept to 4 decimals; a row whose stored amount says
                // otherwise (written by another program) keeps it.
                const double q = r.Quantity.value_or(0), p = r.Price.value_or(0);
                // Only a quantity that does not already have four decimals gets its own ROUND. For
                // example, q=2.5 and p=120 with a stored 300 give ROUND(E5*F5,4) on row index 4,
                // while q=1.23456 gives ROUND(ROUND(E5,4)*F5,4).
                const bool qExact = RoundMoney(q) == q;
                if (RoundMoney(RoundMoney(q) * p) == r.Amount) {
                    const QString qCell = cellName(row, cQuantity);
                    formula(ws, row, cAmount,
                            u"ROUND(%1*%2,4)"_s.arg(qExact ? qCell : u"ROUND(%1,4)"_s.arg(qCell),
                                                   cellName(row, cPrice)),
                            cached(r.Amount), f.Money);
                } else {
                    number(ws, row, cAmount, r.Amount, f.Money);
                    comment(ws, row, cAmount, u"金额不等于数量×单价，按工程文件中的金额导出。"_s);
                }
                text(ws, row, cRemark, r.Remark, f.Text);
                // The first and last item rows are kept for the direct cost sum used when the
                // budget has no groups.
                if (firstItem < 0)
                    firstItem = row;
                lastItem = row;
                for (const auto& [c, t] : {std::pair{cNo, r.No}, {cPlace, r.Place}, {cName, r.Name}, {cUnit, r.Unit},
                                          {cRemark, r.Remark}})
                    widths.Note(c, t);
                widths.Note(cQuantity, r.Quantity ? FloatToStr(*r.Quantity) : QString());
                widths.Note(cPrice, r.Price ? MoneyToStr(*r.Price) + u"  "_s : QString());
                widths.Note(cAmount, MoneyToStr(r.Amount) + u"  "_s);
                break;
            }
            case TkvExportRow::Subtotal: {
                for (int c = 0; c <= last; ++c)
                    text(ws, row, c, c == cName ? r.Name : QString(), f.Sum);
                // A subtotal is a formula only when its group wrote at least one item row since
                // the group head. An empty group, or a subtotal with no head before it, keeps the
                // stored amount.
                const bool items = groupFirst >= 0 && groupFirst < row;
                if (items)
                    formula(ws, row, cAmount,
                            u"ROUND(SUM(%1:%2),4)"_s.arg(cellName(groupFirst, cAmount), cellName(row - 1, cAmount)),
                            cached(r.Amount), f.SumMoney);
                else
                    number(ws, row, cAmount, r.Amount, f.SumMoney);
                // Every subtotal cell is collected for the direct cost formula.
                subtotals << cellName(row, cAmount);
                groupFirst = -1;
                break;
            }
            case TkvExportRow::DirectCost: {
                for (int c = 0; c <= last; ++c)
                    text(ws, row, c, c == cName ? r.Name : QString(), f.Sum);
                // Subtotals when there are groups, else the items themselves;
                // a function takes at most 255 arguments, so they go in parts.
                QString sum;
                if (!subtotals.isEmpty()) {
                    // Every 200 cells form one SUM. For example, 450 subtotals give SUM(200
                    // cells)+SUM(200 cells)+SUM(50 cells).
                    for (qsizetype i = 0; i < subtotals.size(); i += 200)
                        sum += (sum.isEmpty() ? u"SUM("_s : u"+SUM("_s) + subtotals.mid(i, 200).join(u',') + u')';
                } else if (firstItem >= 0) {
                    sum = u"SUM(%1:%2)"_s.arg(cellName(firstItem, cAmount), cellName(lastItem, cAmount));
                }
                // A formula text of 8000 characters or more is replaced by the stored number.
                if (!sum.isEmpty() && sum.size() < 8000)
                    formula(ws, row, cAmount, sum, cached(r.Amount), f.SumMoney);
                else
                    number(ws, row, cAmount, r.Amount, f.SumMoney);
                directCostRow = row;
                break;
            }
            }
            ++row;
        }
        // The name column is also widened to fit the 工程名称 line written above the table.
        widths.Note(cName, u"工程名称："_s + ProjectName);
        widths.Apply(ws);
        pageSetup(ws, titleRow);

        // ---- the fees
        lxw_worksheet* fs = book.Sheet(FeeSheet);
        const QStringList feeColumns{QfbField::No, QfbField::Name, QfbField::Formula, QfbField::Amount, QfbField::Note};
        const int feeLast = int(feeColumns.size()) - 1;
        TWidths feeWidths;
        merged(fs, 0, 0, feeLast, Company.isEmpty() ? ProjectName : Company, f.Title);
        check(worksheet_set_row(fs, 0, 28, nullptr));
        merged(fs, 1, 0, feeLast, u"工程名称："_s + ProjectName, f.Line);
        const int feeTitle = 2;
        for (int c = 0; c <= feeLast; ++c) {
            text(fs, feeTitle, c, feeColumns[c], f.Head);
            feeWidths.Note(c, feeColumns[c]);
        }
        std::map<int, int> rowOfNo;
        // try_emplace keeps the first row when two fees share a number. For example, fee 3 at
        // index 2 lands on row 5, which FeeRow gives as $D$6.
        for (qsizetype i = 0; i < Fees.size(); ++i)
            rowOfNo.try_emplace(Fees[i].No, feeTitle + 1 + int(i));
        TkvFeeCells cells;
        // The sheet name is quoted because it is not plain letters. cAmount is column G, so this
        // reads like '预算书'!$G$n.
        cells.DirectCost = u'\'' + BudgetSheet + u"'!"_s + cellName(directCostRow, cAmount, true);
        // Gives the absolute amount cell of the fee with that number, in column D (index 3). A
        // number no fee row carries gives nullopt.
        cells.FeeRow = [&rowOfNo](int no) -> std::optional<QString> {
            const auto it = rowOfNo.find(no);
            if (it == rowOfNo.end())
                return std::nullopt;
            return cellName(it->second, 3, true);
        };
        row = feeTitle + 1;
        for (const TkvExportFee& fee : Fees) {
            text(fs, row, 0, u"[%1]"_s.arg(fee.No), f.Text);
            text(fs, row, 1, fee.Name, f.Text);
            text(fs, row, 2, fee.Formula, f.Text);
            const QString trimmed = fee.Formula.trimmed();
            // A fee amount is a formula only when there is a formula, the fee table has no error,
            // an amount exists and the translation into an Excel formula succeeds. Otherwise the
            // amount Kavelin worked out is written.
            const std::optional<QString> live =
                trimmed.isEmpty() || !FeeError.isEmpty() || !fee.Amount ? std::nullopt
                                                                         : FeeFormulaToExcel(trimmed, cells);
            if (live)
                formula(fs, row, 3, *live, cached(*fee.Amount), f.Money);
            else
                number(fs, row, 3, fee.Amount, f.Money);
            // A fee whose formula could not be carried over gets a cell comment explaining that
            // the number was worked out by Kavelin.
            if (!trimmed.isEmpty() && !live)
                comment(fs, row, 3, u"公式“%1”在 Excel 中无法照样计算，这里是 Kavelin 算出的金额。"_s.arg(trimmed));
            text(fs, row, 4, fee.Note, f.Text);
            feeWidths.Note(0, u"[%1]"_s.arg(fee.No));
            feeWidths.Note(1, fee.Name);
            feeWidths.Note(2, fee.Formula);
            feeWidths.Note(3, fee.Amount ? MoneyToStr(*fee.Amount) + u"  "_s : QString());
            feeWidths.Note(4, fee.Note);
            ++row;
        }
        // The total in capital numerals, as the printed fee table ends.
        if (!Fees.isEmpty() && Fees.last().Amount && FeeError.isEmpty()) {
            const QString capital = RmbCapital(*Fees.last().Amount);
            if (!capital.isEmpty())
                merged(fs, row + 1, 0, feeLast, u"人民币（大写）："_s + capital, f.Line);
        }
        feeWidths.Apply(fs);
        pageSetup(fs, feeTitle);

        // ---- the project information
        lxw_worksheet* is = book.Sheet(InformationSheet);
        TWidths infoWidths;
        text(is, 0, 0, u"工程信息"_s, f.Head);
        text(is, 0, 1, u"内容"_s, f.Head);
        row = 1;
        for (const auto& [name, value] : Information) {
            text(is, row, 0, name, f.Text);
            text(is, row, 1, value, f.Text);
            infoWidths.Note(0, name);
            infoWidths.Note(1, value);
            ++row;
        }
        // Remarks go below the information pairs, after one empty row. Each remark line is
        // measured on its own, because the cell wraps.
        if (!Remarks.isEmpty()) {
            text(is, row + 1, 0, u"备注"_s, f.Sum);
            text(is, row + 1, 1, Remarks, f.Wrap);
            for (const QString& line : Remarks.split(u'\n'))
                infoWidths.Note(1, line);
        }
        // The information sheet allows wider columns, from 10 to 80.
        infoWidths.Apply(is, 10, 80);
        pageSetup(is, 0);
        // Closing inside this block writes the draft in full before it is read back, and a failed
        // write throws before the target is touched.
        book.Close();
    }
    FileSystem::WriteFileAtomic(fileName, FileSystem::ReadFile(draft));
}

// ------------------------------------------------------------------ CSV

namespace {

// Each line ends in CRLF, as spreadsheets on Windows expect.
QString csvLine(const QStringList& fields) { return Csv::Line(fields) + u"\r\n"_s; }

// A text a spreadsheet would take for a formula ("-拆除旧墙", "=...") is
// marked as text, as spreadsheets mark it.
QString csvText(const QString& text)
{
    // For example, "-拆除旧墙" is written as "'-拆除旧墙". Amounts do not pass through here, so negative
    // numbers stay numbers.
    if (!text.isEmpty() && QStringView(u"=+-@").contains(text.front()))
        return u'\'' + text;
    return text;
}

QString optionalNumber(const std::optional<double>& v, bool money)
{
    return v ? (money ? MoneyToStr(*v) : FloatToStr(*v)) : QString();
}

} // namespace

// Writes the budget rows, one empty line, then the fee table with its own header. Group names go
// in the name column, the third.
void TkvBudgetExport::WriteCsv(const QString& fileName) const
{
    QString out;
    out += csvLine(BudgetColumns);
    for (const TkvExportRow& r : Rows) {
        switch (r.Kind) {
        case TkvExportRow::Group: out += csvLine({QString(), QString(), csvText(r.Name)}); break;
        case TkvExportRow::Item:
            out += csvLine({r.No, csvText(r.Place), csvText(r.Name), csvText(r.Unit), optionalNumber(r.Quantity, false),
                            optionalNumber(r.Price, true), MoneyToStr(r.Amount), csvText(r.Remark)});
            break;
        case TkvExportRow::Subtotal:
        case TkvExportRow::DirectCost:
            // Subtotal and direct cost names are fixed texts from the constructor, so they skip
            // csvText.
            out += csvLine({QString(), QString(), r.Name, QString(), QString(), QString(), MoneyToStr(r.Amount)});
            break;
        }
    }
    out += u"\r\n"_s;
    out += csvLine({QfbField::No, QfbField::Name, QfbField::Formula, QfbField::Amount, QfbField::Note});
    for (const TkvExportFee& fee : Fees)
        out += csvLine({QString::number(fee.No), csvText(fee.Name), csvText(fee.Formula), optionalNumber(fee.Amount, true),
                        csvText(fee.Note)});
    // The text is encoded as UTF-8 and replaces the file in one atomic write, as the workbook
    // does.
    FileSystem::WriteFileAtomic(fileName, "\xEF\xBB\xBF" + out.toUtf8());
}
