/*
 * Imports a supplier's price list, read from an xlsx workbook or a CSV file, into the item data
 * set. ReadPriceList turns the file into trimmed headers plus non-blank data rows, each with the
 * line it came from. GuessColumns and MapColumn build the map from column index to item field.
 * TkvPriceListImport then runs the rows against the items, matching them by code or by name and
 * unit, and counts each row as added, updated, unchanged or skipped. Plan runs the same steps on a
 * copy of the items, and Apply runs them through a cursor cloned from the items.
 */
#include "kvPriceListImport.h"

#include "GbkText.h"
#include "kvCsv.h"
#include "kvItemFields.h"
#include "kvXlsxReader.h"
#include "qxDataSet.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxNumbers.h"

#include <QHash>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

const QString& fCode = ItemField::Code;
const QString& fName = ItemField::Name;
const QString& fUnit = ItemField::Unit;

// A row counts as blank when every cell is empty after trimming, and so does a row with no cells.
bool isBlankRow(const QStringList& row)
{
    return std::all_of(row.begin(), row.end(), [](const QString& v) { return v.trimmed().isEmpty(); });
}

QString decodeText(const QByteArray& bytes)
{
    // A UTF-8 byte-order mark settles the encoding and is left out of the text; without one,
    // strict UTF-8 is tried first.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Spreadsheets on Chinese systems save CSV in the system's code page.
    return utf8.hasError() ? Gbk::Decode(bytes) : text;
}

// A header as suppliers write it, reduced to compare: no blanks, no unit in
// brackets ("单价（元）"), Latin letters in upper case.
QString headerKey(QString header)
{
    header = header.trimmed();
    // A bracket cuts the header only when it is not the first character: "单价（元）" gives "单价" and
    // "Price (USD)" gives "PRICE", but "(单价)" stays whole apart from upper case.
    for (const QString& open : {u"("_s, u"（"_s, u"["_s, u"【"_s}) {
        const qsizetype at = header.indexOf(open);
        if (at > 0)
            header.truncate(at);
    }
    // ASCII spaces, ideographic spaces and tabs are removed inside the header too, so "单 价"
    // matches "单价".
    header.remove(QChar(u' ')).remove(QChar(0x3000)).remove(QChar(u'\t'));
    return header.toUpper();
}

const QList<std::pair<QString, QStringList>>& fieldWords()
{
    // Order matters: GuessColumns tries the fields in this order and gives a column to the first
    // field whose words hold its key. A field not listed here is never guessed.
    static const QList<std::pair<QString, QStringList>> words = {
        {fCode, {u"项目编码"_s, u"编码"_s, u"编号"_s, u"货号"_s, u"代码"_s, u"物料编码"_s}},
        {fName, {u"项目名称"_s, u"名称"_s, u"品名"_s, u"商品名称"_s, u"材料名称"_s, u"产品名称"_s, u"项目"_s}},
        {fUnit, {u"单位"_s, u"计量单位"_s}},
        {ItemField::Price, {u"单价"_s, u"价格"_s, u"售价"_s, u"报价"_s, u"含税单价"_s, u"价钱"_s}},
        {ItemField::Kind, {u"项目类别"_s, u"类别"_s, u"分类"_s}},
        {ItemField::QueryCode, {u"查询码"_s, u"简码"_s, u"助记码"_s}},
        {ItemField::Note, {u"备注"_s, u"规格"_s, u"规格型号"_s, u"型号"_s, u"说明"_s}},
        {ItemField::Place, {u"施工地点"_s, u"地点"_s}},
        {ItemField::Quantity, {u"数量"_s}},
    };
    return words;
}

// A price as price lists write it: "1,280.00", "¥35", "12.5元".
std::optional<double> priceOf(QString text)
{
    text = text.trimmed();
    // Currency signs, grouping commas of either width, 元 and spaces are removed before reading, so
    // "1,280.00" gives 1280 and "￥35" gives 35. A text that is still no number, or that reads as
    // infinite or NaN, gives nullopt.
    for (const QString& noise : {u"¥"_s, u"￥"_s, u","_s, u"，"_s, u"元"_s, u" "_s})
        text.remove(noise);
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int columnOfLetters(const QString& text)
{
    // Spreadsheet column letters become a 0-based index, with case ignored: A is 0, Z is 25, AA is
    // 26 and XFD is 16383. Any other character, an empty text or a column past XFD gives -1.
    int column = 0;
    for (const QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return -1;
        column = column * 26 + (u - u'A' + 1);
        if (column > 16384)
            return -1;
    }
    return column - 1;
}

} // namespace

TkvPriceList ReadPriceList(const QString& fileName, const QString& sheet)
{
    TkvPriceList list;
    list.Source = fileName;
    if (!FileSystem::FileExists(fileName))
        throw EKavelinErr(u"价格表文件 "_s + fileName + u" 不存在。"_s);
    const QByteArray bytes = FileSystem::ReadFile(fileName);
    QList<QStringList> rows;
    QList<int> lines;
    // An xlsx workbook is a ZIP archive, which starts with these four bytes; any other file is
    // read as CSV text.
    if (bytes.startsWith("PK\x03\x04")) {
        rows = TkvXlsxReader(fileName).Rows(sheet);
        // Workbook rows are numbered by their position in the list the reader returns, starting at
        // 1.
        for (qsizetype i = 0; i < rows.size(); ++i)
            lines << int(i + 1);
    } else {
        // A sheet name only applies to a workbook, so naming one for a CSV file is an error.
        if (!sheet.isEmpty())
            throw EKavelinErr(u"文件 "_s + fileName + u" 不是 Excel 工作簿，没有工作表“"_s + sheet + u"”。"_s);
        for (const Csv::Record& r : Csv::Parse(decodeText(bytes))) {
            rows << r.fields;
            lines << r.line;
        }
    }
    // A title line above the headers ("某某建材报价单" across the columns)
    // fills one cell: the headers are the first row that fills two.
    const auto filled = [](const QStringList& row) {
        return std::count_if(row.begin(), row.end(), [](const QString& v) { return !v.trimmed().isEmpty(); });
    };
    qsizetype first = 0;
    while (first < rows.size() && filled(rows[first]) < 2)
        ++first;
    // When no row fills two cells, the first non-blank row becomes the headers, so a one-column
    // list still imports.
    if (first == rows.size()) {
        first = 0;
        while (first < rows.size() && isBlankRow(rows[first]))
            ++first;
    }
    if (first == rows.size())
        throw EKavelinErr(u"价格表 "_s + fileName + u" 是空的：第一行应为列名（项目名称、单位、单价……）。"_s);
    list.Headers = rows[first];
    for (QString& h : list.Headers)
        h = h.trimmed();
    // Blank rows below the headers are dropped, and Lines keeps, for each row kept, the line it
    // came from, so skipped rows can be reported by line.
    for (qsizetype i = first + 1; i < rows.size(); ++i) {
        if (isBlankRow(rows[i]))
            continue;
        list.Rows << rows[i];
        list.Lines << lines[i];
    }
    return list;
}

TkvColumnMap GuessColumns(const QStringList& headers, const QStringList& fields)
{
    TkvColumnMap map;
    QSet<QString> taken;
    // A column named exactly as a field wins over a supplier's word for it.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype c = 0; c < headers.size(); ++c) {
            // A column matched in the first pass is not looked at again, and taken keeps each
            // field to one column: the leftmost one that matches in the earliest pass.
            if (map.contains(int(c)))
                continue;
            const QString key = headerKey(headers[c]);
            for (const auto& [field, words] : fieldWords()) {
                if (taken.contains(field) || !fields.contains(field))
                    continue;
                // Pass 0 compares the reduced header with the field name itself and pass 1 with
                // the supplier words; only fields listed in fields are offered.
                const bool match = pass == 0 ? key == field : words.contains(key);
                if (match) {
                    map.insert(int(c), field);
                    taken.insert(field);
                    break;
                }
            }
        }
    }
    return map;
}

void MapColumn(TkvColumnMap& map, const QString& assignment, const QStringList& headers, const QStringList& fields)
{
    const qsizetype eq = assignment.indexOf(u'=');
    if (eq < 0)
        throw EKavelinErr(u"列的对应“"_s + assignment + u"”应写成 列=字段，例如 价格=单价。"_s);
    const QString column = assignment.left(eq).trimmed();
    const QString field = assignment.mid(eq + 1).trimmed();
    // A column is found by its header text first and only then by its letters, so a header that
    // reads "A" wins over the first column.
    int c = int(headers.indexOf(column));
    if (c < 0)
        c = columnOfLetters(column);
    if (c < 0 || c >= headers.size())
        throw EKavelinErr(u"价格表里没有列“"_s + column + u"”。列有："_s + headers.join(u"、"_s) + u"。"_s);
    if (!field.isEmpty() && !fields.contains(field))
        throw EKavelinErr(u"项目库没有字段“"_s + field + u"”。字段有："_s + fields.join(u"、"_s) + u"。"_s);
    // Any column already holding this field lets go of it, so each field comes from one column;
    // the insert then replaces whatever field column c had. An empty field, as in 价格=, only unmaps
    // the column.
    for (auto it = map.begin(); it != map.end();)
        it = it.value() == field ? map.erase(it) : std::next(it);
    if (field.isEmpty())
        map.remove(c);
    else
        map.insert(c, field);
}

QString TkvImportPlan::Summary() const
{
    // Skipped is counted by its entries, each of which keeps its line and reason.
    return u"新增 %1 条，更新 %2 条，未变 %3 条，跳过 %4 条"_s.arg(Added).arg(Updated).arg(Unchanged).arg(
        Skipped.size());
}

TkvPriceListImport::TkvPriceListImport(const TkvPriceList& list, const TkvColumnMap& columns)
    : FList(list), FColumns(columns)
{
}

// The plan is the import done on a copy: it answers exactly what Apply will do.
TkvImportPlan TkvPriceListImport::Plan(const TqxDataSet& items) const
{
    TqxDataSet copy;
    copy.LoadFromBytes(items.SaveToBytes());
    return Run(copy);
}

TkvImportPlan TkvPriceListImport::Apply(TqxDataSet& items) const
{
    TqxDataSet walk;
    walk.CloneCursor(items);
    return Run(walk);
}

TkvImportPlan TkvPriceListImport::Run(TqxDataSet& items) const
{
    struct Column {
        int Source;
        TqxField* Field;
        bool Number;
    };
    std::vector<Column> columns;
    int nameColumn = -1, codeColumn = -1, unitColumn = -1;
    // Each mapped field is checked against the data set before any row is read, so an unknown
    // field stops the whole import. The name column is required, while the code and unit columns
    // are optional.
    for (auto it = FColumns.begin(); it != FColumns.end(); ++it) {
        TqxField* f = items.FindField(it.value());
        if (!f)
            throw EKavelinErr(u"项目库没有字段“"_s + it.value() + u"”。"_s);
        columns.push_back({it.key(), f, f->IsNumeric()});
        if (it.value() == fName)
            nameColumn = it.key();
        else if (it.value() == fCode)
            codeColumn = it.key();
        else if (it.value() == fUnit)
            unitColumn = it.key();
    }
    if (nameColumn < 0)
        throw EKavelinErr(u"价格表中没有对应“项目名称”的列，无法导入。请指定哪一列是项目名称。"_s);

    // The items as they are, by code and by name and unit: the first of equals.
    const auto nameKey = [](const QString& name, const QString& unit) -> QString { return name + QChar(0x1F) + unit; };
    // An item without a code is the supplier's coded row of the same name
    // and unit too: it is updated and takes the code.
    QHash<QString, TqxBookmark> byCode, byName, uncoded;
    TqxField* code = items.FindField(fCode);
    TqxField* name = items.FieldByName(fName);
    TqxField* unit = items.FindField(fUnit);
    byCode.reserve(items.RecordCount());
    byName.reserve(items.RecordCount());
    for (items.First(); !items.Eof(); items.Next()) {
        const QString key = nameKey(name->AsString().trimmed(), unit ? unit->AsString().trimmed() : QString());
        const QString itemCode = code ? code->AsString().trimmed() : QString();
        const auto first = [&items](QHash<QString, TqxBookmark>& hash, const QString& k) {
            if (!hash.contains(k))
                hash.insert(k, items.GetBookmark());
        };
        // A coded item goes into byCode and an uncoded one into uncoded; every item also goes into
        // byName under its name and unit.
        if (!itemCode.isEmpty())
            first(byCode, itemCode);
        else
            first(uncoded, key);
        first(byName, key);
    }

    TkvImportPlan plan;
    for (qsizetype r = 0; r < FList.Rows.size(); ++r) {
        const QStringList& row = FList.Rows[r];
        const int line = FList.Lines.value(r);
        // A column that is not mapped reads as empty, and so does a cell past the end of a short
        // row.
        const auto value = [&row](int c) { return c >= 0 ? row.value(c).trimmed() : QString(); };
        const QString itemName = value(nameColumn);
        if (itemName.isEmpty()) {
            plan.Skipped.append({line, u"没有项目名称"_s});
            continue;
        }
        // Every number is read before anything is written: a row is taken whole or not at all.
        std::vector<std::optional<double>> numbers(columns.size());
        QString bad;
        // Only the first bad value of a row is reported. An empty number cell is not read, and its
        // entry in numbers stays empty.
        for (size_t i = 0; i < columns.size() && bad.isEmpty(); ++i) {
            if (!columns[i].Number || value(columns[i].Source).isEmpty())
                continue;
            numbers[i] = priceOf(value(columns[i].Source));
            if (!numbers[i])
                bad = u"%1“%2”不是数字"_s.arg(columns[i].Field->FieldName(), value(columns[i].Source));
        }
        // A text the field cannot hold as it stands would be stored otherwise
        // than the list has it, and found by no later import: it is told.
        for (size_t i = 0; i < columns.size() && bad.isEmpty(); ++i) {
            const TqxField* f = columns[i].Field;
            const QString v = value(columns[i].Source);
            if (columns[i].Number || v.isEmpty() || f->Kind() != TqxFieldKind::String)
                continue;
            // Lengths are counted in GBK bytes against the field's size: two Chinese characters
            // take 4 bytes, so they fit a field of size 4 but not one of size 3.
            if (!Gbk::CanEncode(v))
                bad = u"%1“%2”含有 GBK 编码无法表示的字符"_s.arg(f->FieldName(), v);
            else if (Gbk::ByteLength(v) > f->Size())
                bad = u"%1“%2”超过 %3 字节"_s.arg(f->FieldName(), v).arg(f->Size());
        }
        if (!bad.isEmpty()) {
            plan.Skipped.append({line, bad});
            continue;
        }

        const QString itemCode = value(codeColumn);
        const QString key = nameKey(itemName, value(unitColumn));
        std::optional<TqxBookmark> found;
        // A coded row matches only the item with that code, or failing that an uncoded item of the
        // same name and unit; it never takes an item that has another code. A row without a code
        // matches the first item of its name and unit, coded or not.
        if (!itemCode.isEmpty()) {
            if (const auto it = byCode.constFind(itemCode); it != byCode.cend())
                found = *it;
            else if (const auto same = uncoded.constFind(key); same != uncoded.cend())
                found = *same;
        } else if (const auto it = byName.constFind(key); it != byName.cend()) {
            found = *it;
        }
        if (found) {
            items.GotoBookmark(*found);
            bool same = true;
            for (size_t i = 0; i < columns.size() && same; ++i) {
                const TqxField* f = columns[i].Field;
                const QString v = value(columns[i].Source);
                // An empty cell counts as equal. A null field differs from any number; money
                // fields are compared after RoundMoney, other numbers exactly, and texts after
                // trimming the item's value.
                if (columns[i].Number)
                    same = v.isEmpty() ||
                           (!f->IsNull() && (f->Kind() == TqxFieldKind::Money
                                                 ? RoundMoney(f->AsFloat()) == RoundMoney(*numbers[i])
                                                 : f->AsFloat() == *numbers[i]));
                else
                    same = v.isEmpty() || f->AsString().trimmed() == v;
            }
            // A row that would change nothing is only counted, and the item is neither edited nor
            // posted.
            if (same) {
                ++plan.Unchanged;
                continue;
            }
            ++plan.Updated;
            items.Edit();
        } else {
            ++plan.Added;
            items.Append();
        }
        // An empty cell leaves the item's value as it was.
        for (size_t i = 0; i < columns.size(); ++i) {
            const QString v = value(columns[i].Source);
            if (v.isEmpty())
                continue;
            if (columns[i].Number)
                columns[i].Field->SetAsFloat(*numbers[i]);
            else
                columns[i].Field->SetAsString(v);
        }
        items.Post();
        // An uncoded item that has just taken the supplier's code moves from uncoded to byCode, so
        // later rows with that code find it, and later coded rows of the same name and unit cannot
        // claim it.
        if (found && !itemCode.isEmpty() && uncoded.remove(key))
            byCode.insert(itemCode, *found);
        // A new item is indexed at once, so a later row with the same code, or with no code and
        // the same name and unit, updates it instead of appending a duplicate.
        if (!found) {
            if (!itemCode.isEmpty())
                byCode.insert(itemCode, items.GetBookmark());
            if (!byName.contains(key))
                byName.insert(key, items.GetBookmark());
        }
    }
    return plan;
}
