// kvtool table dump FILE [--csv]: the fields and rows of a table file.
// kvtool table import FILE --csv CSV: rows of a CSV file appended to a table file.
// kvtool table import FILE --xlsx PRICES [--sheet NAME] [--map 列=字段]... [--dry-run]:
// a supplier's price list (a workbook or a CSV file) into the item library.

#include "kvCsv.h"
#include "kvPriceListImport.h"
#include "GbkText.h"
#include "KvtoolCommon.h"
#include "qxDataSet.h"
#include "qxErrors.h"
#include "qxFileSystem.h"

#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace Kvtool {

namespace {

// The usage text covers three forms: dump, CSV import and price-list import.
const QString kUsage = u"kvtool table dump FILE [--csv] | kvtool table import FILE --csv CSV\n"
                        u"       kvtool table import FILE --xlsx 价格表 [--sheet 工作表] [--map 列=字段]... [--dry-run]"_s;

// Builds a line from the name, the kind and, for text fields, the size, plus 必填 when the field is
// required. For example, a required string of size 40 gives "name  <kind>(40)  必填".
QString describe(const TqxField* f)
{
    QString kind = FieldKindName(f->Kind());
    if (f->Kind() == TqxFieldKind::String)
        kind += u"("_s + QString::number(f->Size()) + u")"_s;
    return f->FieldName() + u"  "_s + kind + (f->Required() ? u"  必填"_s : QString());
}

// Prints CSV when csv is set: a header line, then one line per record. Otherwise it prints the
// field descriptions followed by the records, each numbered by RecNo.
int dump(const QString& fileName, bool csv)
{
    TqxDataSet t;
    t.LoadFromFile(fileName);
    QStringList names;
    for (int i = 0; i < t.FieldCount(); ++i)
        names.append(t.Fields(i)->FieldName());
    if (csv) {
        Out(Csv::Line(names));
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (int i = 0; i < t.FieldCount(); ++i)
                values.append(FieldText(t.Fields(i)));
            Out(Csv::Line(values));
        }
        return Ok;
    }
    Out(u"字段（"_s + QString::number(t.FieldCount()) + u"）："_s);
    for (int i = 0; i < t.FieldCount(); ++i)
        Out(u"  "_s + describe(t.Fields(i)));
    Out(u"记录（"_s + QString::number(t.RecordCount()) + u"）："_s);
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList values;
        for (int i = 0; i < t.FieldCount(); ++i) {
            const TqxField* f = t.Fields(i);
            // Null values show as (空) in the text form, so they differ from empty text; the CSV
            // form has no such marker.
            values.append(f->FieldName() + u'=' + (f->IsNull() ? u"(空)"_s : FieldText(f)));
        }
        Out(u"  ["_s + QString::number(t.RecNo()) + u"] "_s + values.join(u"，"_s));
    }
    return Ok;
}

// Decodes the whole file as UTF-8. Any invalid byte sets hasError and aborts with a message
// instead of importing replacement characters.
QString readCsv(const QString& fileName)
{
    const QByteArray bytes = FileSystem::ReadFile(fileName);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw EKavelinErr(u"CSV 文件 "_s + fileName + u" 不是 UTF-8 编码的文本。"_s);
    // Drops a leading byte-order mark, so the first header name can match a field name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// A plain decimal number, the form nearly every price and quantity of a
// spreadsheet has: read here, as the field would read it, without the field's
// general number reading, which costs more than the rest of the row.
// Anything else goes to the field, with its own checks and messages.
std::optional<double> plainNumber(QStringView value)
{
    // Longer values go to the field before anything is copied into the fixed 64-character buffer.
    constexpr qsizetype kLongest = 64;
    if (value.size() > kLongest)
        return std::nullopt;
    char ascii[kLongest];
    qsizetype i = 0;
    const qsizetype n = value.size();
    // Advances i over a run of ASCII digits and reports whether it consumed at least one.
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && value[i] >= u'0' && value[i] <= u'9')
            ++i;
        return i > from;
    };
    // -?digits(.digits)?([eE][-+]?digits)?
    if (i < n && value[i] == u'-')
        ++i;
    // A digit must come first, so ".5" and "+5" are left to the field.
    if (!digits())
        return std::nullopt;
    // A dot must be followed by digits, so "5." is left to the field.
    if (i < n && value[i] == u'.') {
        ++i;
        if (!digits())
            return std::nullopt;
    }
    // The exponent is optional and signed, as in "1.2e-3"; "1e" alone is rejected.
    if (i < n && (value[i] == u'e' || value[i] == u'E')) {
        ++i;
        if (i < n && (value[i] == u'-' || value[i] == u'+'))
            ++i;
        if (!digits())
            return std::nullopt;
    }
    // Trailing characters, as in "12 " or "1,000", send the value to the field.
    if (i != n)
        return std::nullopt;
    // The grammar admitted only ASCII characters, so narrowing each one to char keeps it exact.
    for (qsizetype k = 0; k < n; ++k)
        ascii[k] = char(value[k].unicode());
    double v = 0;
    // std::from_chars ignores the locale. An out-of-range value such as "1e999" reports an error
    // code and falls back to the field.
    const std::from_chars_result r = std::from_chars(ascii, ascii + n, v);
    if (r.ec != std::errc() || r.ptr != ascii + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A value of a field other than text.
void setValue(TqxField* f, QStringView value)
{
    // An empty cell clears the field instead of storing zero or empty text.
    if (value.isEmpty()) {
        f->Clear();
        return;
    }
    // Only Float and Money fields use the fast path. Other kinds, and numbers the grammar rejects,
    // are set from text.
    if (f->Kind() == TqxFieldKind::Float || f->Kind() == TqxFieldKind::Money) {
        if (const std::optional<double> v = plainNumber(value)) {
            f->SetAsFloat(*v);
            return;
        }
    }
    // The text stays where it was parsed; the field copies what it keeps.
    f->SetAsString(QString::fromRawData(value.data(), value.size()));
}

// The CSV's first row names the fields, and every later row becomes one appended, posted record. A
// failure anywhere throws before SaveTableFile, so the table file is written only when every row
// succeeds.
int import(const QString& fileName, const QString& csvName)
{
    TqxDataSet t;
    t.LoadFromFile(fileName);
    const Csv::Records records(readCsv(csvName));
    if (records.Count() == 0)
        throw EKavelinErr(u"CSV 文件 "_s + csvName + u" 是空的，第一行应为字段名。"_s);

    QStringList known;
    for (int i = 0; i < t.FieldCount(); ++i)
        known.append(t.Fields(i)->FieldName());
    std::vector<TqxField*> columns;
    // Header names are trimmed and looked up as fields. An unknown name fails with the list of
    // field names, and a name that reaches an already-used field pointer fails as a duplicate.
    for (qsizetype c = 0; c < records.FieldCount(0); ++c) {
        const QString name = records.Field(0, c).trimmed().toString();
        TqxField* f = t.FindField(name);
        if (!f)
            throw EKavelinErr(u"CSV 文件的列“"_s + name + u"”不是表的字段。表的字段有："_s + known.join(u"、"_s) +
                              u"。"_s);
        if (std::find(columns.begin(), columns.end(), f) != columns.end())
            throw EKavelinErr(u"CSV 文件的列“"_s + name + u"”出现了两次。"_s);
        columns.push_back(f);
    }

    QByteArray gbk; // one text field's value, encoded once
    int added = 0;
    int changed = 0; // values the table cannot hold as they were given
    // Starts at 1 to skip the header row; messages use the source line number from records.Line.
    for (qsizetype r = 1; r < records.Count(); ++r) {
        // The texts that name the place are made only for a message.
        const auto where = [&]() -> QString { return u"CSV 文件第 "_s + QString::number(records.Line(r)) + u" 行："_s; };
        // Each row must have exactly as many values as the header has names.
        if (records.FieldCount(r) != qsizetype(columns.size()))
            throw EKavelinErr(where() + u"有 "_s + QString::number(records.FieldCount(r)) + u" 列，应为 "_s +
                              QString::number(columns.size()) + u" 列。"_s);
        // Errors from appending, setting or posting are rethrown with the CSV line prefixed.
        try {
            t.Append();
            for (size_t c = 0; c < columns.size(); ++c) {
                TqxField* f = columns[c];
                const QStringView value = records.Field(r, qsizetype(c));
                // Text values are GBK-encoded and measured. Each problem is reported but the row
                // is still stored, and changed counts fields, not rows. For example, 45 bytes for
                // a field of size 40 gives one truncation notice.
                if (f->Kind() == TqxFieldKind::String) {
                    gbk.truncate(0); // keeps its room for the next value
                    const Gbk::Measure m = Gbk::AppendMeasured(gbk, value);
                    const bool cut = m.Bytes > f->Size();
                    if (m.HasZero || m.Unencodable || cut) {
                        const QString field = u"注意："_s + where() + u"“"_s + f->FieldName() + u"”"_s;
                        if (m.HasZero)
                            Err(field + u"含有空字符，其后的内容不会保存。"_s);
                        if (m.Unencodable)
                            Err(field + u"含有 GBK 编码无法表示的字符，已替换为“?”。"_s);
                        if (cut)
                            Err(field + u"超过 "_s + QString::number(f->Size()) + u" 字节，已截断。"_s);
                        ++changed;
                    }
                    f->SetAsGbk(gbk);
                } else {
                    setValue(f, value);
                }
            }
            t.Post();
        } catch (const Exception& e) {
            throw EKavelinErr(where() + e.Message);
        }
        // Counted only after Post succeeds.
        ++added;
    }
    t.SaveTableFile(fileName);
    Out(u"已向 "_s + fileName + u" 追加 "_s + QString::number(added) + u" 条记录。"_s +
        (changed > 0 ? u"其中 "_s + QString::number(changed) + u" 个值未能原样保存（见上面的注意）。"_s : QString()));
    return Ok;
}

// Options after the table file: --map may repeat, and --dry-run plans without writing.
int importPrices(const QString& fileName, const QStringList& options)
{
    QString prices, sheet;
    QStringList maps;
    bool dryRun = false;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        const bool hasValue = i + 1 < options.size();
        if (a == u"--xlsx"_s && hasValue)
            prices = options[++i];
        else if (a == u"--sheet"_s && hasValue)
            sheet = options[++i];
        else if (a == u"--map"_s && hasValue)
            maps << options[++i];
        else if (a == u"--dry-run"_s)
            dryRun = true;
        else
            return UsageError(kUsage);
    }
    if (prices.isEmpty())
        return UsageError(kUsage);
    TqxDataSet items;
    items.LoadFromFile(fileName);
    QStringList fields;
    for (int i = 0; i < items.FieldCount(); ++i)
        fields << items.Fields(i)->FieldName();
    const TkvPriceList list = ReadPriceList(prices, sheet);
    // Columns are first guessed from the headers, then each --map entry is applied in the order
    // given.
    TkvColumnMap columns = GuessColumns(list.Headers, fields);
    for (const QString& m : maps)
        MapColumn(columns, m, list.Headers, fields);
    QStringList used;
    // Keys are header indexes; each mapping prints as header=field.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        used << list.Headers.value(it.key()) + u'=' + it.value();
    Out(u"列的对应："_s + used.join(u"，"_s));
    const TkvPriceListImport import(list, columns);
    // Plan only reports what would change; Apply changes the loaded items.
    const TkvImportPlan plan = dryRun ? import.Plan(items) : import.Apply(items);
    for (const TkvImportPlan::Skip& s : plan.Skipped)
        Err(u"跳过第 %1 行：%2。"_s.arg(s.Line).arg(s.Reason));
    // Saves only on a real run that added or updated something; skipped rows are reported either
    // way.
    if (!dryRun && plan.Added + plan.Updated > 0)
        items.SaveTableFile(fileName);
    Out((dryRun ? u"（未写入）"_s : QString()) + plan.Summary() + u"。"_s);
    return Ok;
}

} // namespace

// args[0] is the command and args[1] the table file. "import" with exactly "--csv CSV" goes to the
// CSV import, and "import" with anything else at position 2 goes to the price import. So "import T
// --csv a.csv extra" matches neither and ends in the usage text.
int RunTable(const QStringList& args)
{
    if (args.size() < 2)
        return UsageError(kUsage);
    const QString& command = args.at(0);
    const QString& fileName = args.at(1);
    try {
        if (command == u"dump"_s && args.size() <= 3) {
            if (args.size() == 3 && args.at(2) != u"--csv"_s)
                return UsageError(kUsage);
            return dump(fileName, args.size() == 3);
        }
        if (command == u"import"_s && args.size() == 4 && args.at(2) == u"--csv"_s)
            return import(fileName, args.at(3));
        if (command == u"import"_s && args.size() >= 4 && args.at(2) != u"--csv"_s)
            return importPrices(fileName, args.mid(2));
    } catch (const Exception& e) {
        Err(e.Message);
        return Failed;
    }
    return UsageError(kUsage);
}

} // namespace Kvtool
