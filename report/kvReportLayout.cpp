// The layout of a template with its data: the body flows down the pages, a
// table row is never cut by a page break, table head rows repeat on every
// page, a group head never stays alone at the foot of a page, and header and
// footer are laid out last, once the number of pages is known.

#include "kvReport.h"
#include "kvRmbText.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxNumbers.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every measure of the layout is in dots of 1/600 inch; mm() converts millimetres, so mm(25.4) is
// 600 dots and the cell padding mm(1.3) is about 30.7 dots.
constexpr double kDpi = TkvPreparedReport::DotsPerInch;
double mm(double v) { return v / 25.4 * kDpi; }

const double kCellPadX = mm(1.3);
const double kCellPadY = mm(0.9);
const QRgb kLineColour = qRgb(0x40, 0x40, 0x40);

// Inserts a comma every three digits of the whole part of an already fixed-point number, working
// from the decimal point leftwards so earlier insert positions stay valid. "-1234567.89": end 8,
// begin 1, commas go in at 5 then 2, giving "-1,234,567.89"; pos -1 stops. The sign is never
// separated from the digits, and "123" gets no comma because pos 0 is not past begin.
QString withThousands(const QString& fixed)
{
    const qsizetype dot = fixed.indexOf(u'.');
    qsizetype end = dot < 0 ? fixed.size() : dot;
    const qsizetype begin = fixed.startsWith(u'-') ? 1 : 0;
    QString out = fixed;
    for (qsizetype pos = end - 3; pos > begin; pos -= 3)
        out.insert(pos, u',');
    return out;
}

// Small whole numbers as Chinese numerals, for headings: 1 一, 12 十二, 40 四十.
QString chineseNumber(double d)
{
    static constexpr QChar kDigits[] = {u'零', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'};
    // Rounds first; only 1 to 99 are written as numerals, so 0, negatives and 100 or more fall
    // back to ordinary digits. Tens below 20 omit the leading one: 12 gives the ten sign then 二,
    // and 40 gives 四 and the ten sign with no trailing digit because 40 % 10 is 0.
    const int n = int(std::lround(d));
    if (n < 1 || n > 99)
        return QString::number(n);
    QString out;
    if (n >= 10) {
        if (n >= 20)
            out += kDigits[n / 10];
        out += u'十';
    }
    if (n % 10)
        out += kDigits[n % 10];
    return out;
}

// Turns a value into cell text under a template format. A null value prints empty. Without a
// format, doubles and floats go through MoneyToStr and anything else prints as its string. With a
// format, a string is parsed as a number, and a value that is neither numeric nor parses prints
// unchanged. An unknown format also prints the value unchanged.
QString formatted(const QVariant& v, const QString& format)
{
    if (v.isNull())
        return QString();
    const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                         v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Float;
    if (format.isEmpty()) {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return MoneyToStr(v.toDouble());
        return v.toString();
    }
    bool ok = numeric;
    const double d = numeric ? v.toDouble() : v.toString().trimmed().toDouble(&ok);
    if (!ok)
        return v.toString();
    if (format == u"money"_s)
        return withThousands(FormatFixed(d, 2));
    if (format == u"0.00"_s)
        return FormatFixed(d, 2);
    if (format == u"qty"_s)
        return MoneyToStr(d);
    if (format == u"rmb"_s) {
        const QString capital = RmbCapital(d);
        // An empty line where the total in words belongs reads as a blank
        // cheque; such an amount is a mistake to be told.
        if (capital.isEmpty())
            throw EReportRefused(u"金额 %1 太大，不能写成人民币大写，请检查预算和取费。"_s.arg(FloatToStr(d)));
        return capital;
    }
    if (format == u"cn"_s)
        return chineseNumber(d);
    return v.toString();
}

// A text laid out once, the way QPainter::drawText lays out a text in a box
// without wrapping (lines end only at line breaks, each line starts on a
// whole dot), so that no painter has to shape it again.
class ShapedText {
public:
    // Line breaks become Unicode line separators, so QTextLayout breaks there. The huge line width
    // keeps every line unwrapped; wrapping is done beforehand by Layout::Wrap.
    ShapedText(const QString& text, const QFont& font, double leading)
        : FLayout(QString(text).replace(u'\n', QChar::LineSeparator), font)
    {
        QTextOption option;
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        FLayout.setTextOption(option);
        FLayout.setCacheEnabled(true); // keeps the glyphs for Glyphs()
        FLayout.beginLayout();
        // Starting at minus the leading puts the first line at ceil(0) = 0. Each following line
        // starts at the whole dot at or below the previous bottom plus the leading, and FHeight
        // ends as the bottom of the last line.
        FHeight = -leading;
        for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
            line.setLineWidth(0x01000000);
            FHeight = std::ceil(FHeight + leading);
            line.setPosition(QPointF(0, FHeight));
            FHeight += line.ascent() + line.descent();
        }
        FLayout.endLayout();
    }
    // The glyphs aligned in a box of that size, relative to its top-left
    // corner. Each glyph sits on a whole dot (1/600 inch, finer than any
    // printer shows): the PDF then states every position as a short whole
    // number, which keeps the page description small and quick to compress.
    QList<QGlyphRun> Glyphs(int flags, const QSizeF& box) const
    {
        // The block of lines is shifted as a whole. For a box 100 dots high and 60 dots of text,
        // AlignVCenter gives y = 20 and AlignBottom gives 40; with neither flag the text starts at
        // the top.
        const double y = flags & Qt::AlignBottom    ? box.height() - FHeight
                         : flags & Qt::AlignVCenter ? (box.height() - FHeight) / 2
                                                    : 0;
        QList<QGlyphRun> out;
        for (int i = 0; i < FLayout.lineCount(); ++i) {
            const QTextLine line = FLayout.lineAt(i);
            const double advance = line.horizontalAdvance();
            // Each line is aligned on its own, by its own advance, so lines of different length
            // centre or right-align separately.
            const double x = flags & Qt::AlignRight     ? box.width() - advance
                             : flags & Qt::AlignHCenter ? (box.width() - advance) / 2
                                                        : 0;
            for (QGlyphRun run : line.glyphRuns()) {
                QList<QPointF> at = run.positions();
                for (QPointF& p : at)
                    p = QPointF(std::round(p.x() + x), std::round(p.y() + y));
                run.setPositions(at);
                out.append(run);
            }
        }
        return out;
    }

private:
    QTextLayout FLayout;
    double FHeight = 0;
};

// What a value request can see while a row is printed: the data set and its field index, the
// current row (-1 for none), the inclusive row range that count, sum., first. and last. cover, and
// the page number and page count (0 while unknown, which makes those values null).
struct Scope {
    const TkvReportRows* Rows = nullptr;
    const QHash<QString, int>* Index = nullptr;
    qsizetype Row = -1;
    qsizetype First = 0, Last = -1; // inclusive range of the aggregates
    int Page = 0, Pages = 0;
};

// Lays out one template over one data set. Run measures header and footer, flows the body through
// Place and the table methods onto FPages, then adds header and footer to each page. FY is the
// shared cursor, and FRules collects table lines until a page is finished.
class Layout {
public:
    Layout(const TkvReportTemplate& t, const TkvReportData& d);
    QList<TkvPreparedReport::Page> Run();

private:
    // A table row built once and placed at FY by Put. Its ops are relative to the row's top, so
    // the same Row can be repeated as a table head on several pages.
    struct Row {
        QList<TkvPreparedReport::Op> Ops; // relative to the row's top
        double Height = 0;
    };

    int Font(double size, bool bold);
    const QFontMetricsF& Metrics(int font) { return FMetrics[font]; }
    QVariant Value(const QString& name, const Scope& s) const;
    QString Text(const TkvReportText& text, const Scope& s) const;
    bool Skip(const QString& ifName, const Scope& s) const;
    // Breaks text into lines that fit the width.
    QStringList Wrap(int font, const QString& text, double width);
    // The width of a line of text; the glyphs of a text in a box. A budget
    // repeats most of its texts (numbers, units, prices, remarks), so each
    // is measured and shaped once for the whole report.
    double Advance(int font, const QString& text);
    QList<QGlyphRun> Glyphs(int font, const QString& text, int flags, const QSizeF& box);

    void NewPage();
    double Place(const QList<TkvReportItem>& items, double y, const Scope& s, bool measureOnly);
    void TableItem(const TkvReportTable& table);
    void TableRows(const TkvReportTable& table);
    Row MakeRow(const TkvReportTable& table, const TkvReportRowDef& def, const Scope& s);
    void Put(const Row& row); // at FY on the current page
    // Puts the table rules gathered on the current page at its end, joined.
    void FlushRules();
    const TkvReportRows* Rows(const QString& name, const QHash<QString, int>*& index);

    const TkvReportTemplate& T;
    const TkvReportData& D;
    // The fonts and images shared by every page of this report; NewPage gives each page this same
    // pointer.
    std::shared_ptr<TkvPreparedReport::Resources> FRes = std::make_shared<TkvPreparedReport::Resources>();
    QList<QFontMetricsF> FMetrics;
    // Key: the pixel size shifted left by one, with the bold flag in the low bit.
    QHash<quint32, int> FFontIndex;
    // The expanded file name maps to the picture index, or -1 when loading failed, so a missing
    // picture is tried only once.
    QHash<QString, int> FImageIndex;
    QPageLayout FLayout;
    double FWidth = 0, FHeight = 0; // paper, dots
    double FLeft = 0, FRight = 0, FTop = 0, FBottom = 0;
    double FY = 0;
    QList<TkvPreparedReport::Page> FPages;
    TkvReportRows FInfoRows;
    QHash<QString, int> FBudgetIndex, FFeeIndex, FInfoIndex;
    // Table columns of the table being laid out: left edges and the right edge.
    QList<double> FColX;
    QList<Row> FHeadRows;
    QList<TkvPreparedReport::Op> FRules; // of the table rows on the current page
    struct GlyphsKey {
        QString Text;
        int Font, Flags;
        double Width, Height;
        bool operator==(const GlyphsKey&) const = default;
        friend size_t qHash(const GlyphsKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.Text, k.Font, k.Flags, k.Width, k.Height);
        }
    };
    QHash<GlyphsKey, QList<QGlyphRun>> FGlyphs;
    QHash<std::pair<int, QString>, double> FAdvances;
    // Set by Run while header and footer are placed on each page in turn, so Place writes into
    // that page and not into the last one.
    int FTarget = -1; // the page header and footer are placed on; -1: the last page
};

// Field names map to their positions; a name listed twice keeps its later position, because insert
// replaces.
QHash<QString, int> indexOf(const TkvReportRows& rows)
{
    QHash<QString, int> h;
    for (int i = 0; i < rows.Fields.size(); ++i)
        h.insert(rows.Fields[i], i);
    return h;
}

Layout::Layout(const TkvReportTemplate& t, const TkvReportData& d) : T(t), D(d)
{
    // Any other page size name falls back to A4. The margins order is left, top, right, bottom:
    // [0] and [2] set the side edges here, [1] and [3] are used in Run.
    const QPageSize::PageSizeId id = t.PageSize == u"A3"_s   ? QPageSize::A3
                                     : t.PageSize == u"A5"_s ? QPageSize::A5
                                     : t.PageSize == u"B5"_s ? QPageSize::B5
                                                             : QPageSize::A4;
    FLayout = QPageLayout(QPageSize(id), t.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QSizeF paper = FLayout.fullRect(QPageLayout::Millimeter).size();
    FWidth = mm(paper.width());
    FHeight = mm(paper.height());
    FLeft = mm(t.Margins[0]);
    FRight = FWidth - mm(t.Margins[2]);

    // The information entries become a two-field data set, so a table can list them like any other
    // rows.
    FInfoRows.Fields = {ReportData::InfoItem, ReportData::InfoContent};
    for (const auto& [key, value] : d.Information)
        FInfoRows.Rows.append({key, value});
    FBudgetIndex = indexOf(d.Budget);
    FFeeIndex = indexOf(d.Fees);
    FInfoIndex = indexOf(FInfoRows);
}

int Layout::Font(double size, bool bold)
{
    // A size of 0 or less means the template's default size. Points become dots: 10.5 pt is 10.5 ×
    // 600 / 72 = 87.5, rounded to 88 dots. Equal size and weight reuse the same font index.
    if (size <= 0)
        size = T.FontSize;
    const int px = std::max(1, int(std::lround(size * kDpi / 72.0)));
    const quint32 key = quint32(px) << 1 | (bold ? 1u : 0u);
    if (auto it = FFontIndex.constFind(key); it != FFontIndex.constEnd())
        return *it;
    QFont f(T.FontFamily);
    f.setPixelSize(px);
    f.setBold(bold);
    // No hinting, so glyph widths do not depend on the device's resolution and a measured line
    // fits the same on screen and paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    const int index = int(FRes->Fonts.size());
    // An op stores its font index in a quint8, so the count of fonts is capped.
    if (index > 250)
        throw EKavelinErr(u"报表模板用到的字体太多。"_s);
    FRes->Fonts.append(f);
    FMetrics.append(QFontMetricsF(f));
    FFontIndex.insert(key, index);
    return index;
}

// Lookup order: page number and page count, then the aggregates and row fields of the current data
// set, then the data's named values. The aggregate names work whenever the scope has rows, even
// without a current row.
QVariant Layout::Value(const QString& name, const Scope& s) const
{
    if (name == u"页号"_s)
        return s.Page > 0 ? QVariant(s.Page) : QVariant();
    if (name == u"总页数"_s)
        return s.Pages > 0 ? QVariant(s.Pages) : QVariant();
    if (s.Rows) {
        if (name == u"count"_s)
            return qlonglong(std::max<qsizetype>(0, s.Last - s.First + 1));
        // "sum.a*b" multiplies the named fields of each row in the range and adds the products:
        // rows with 2×3 and 4×5 give 26. An unknown field has index -1 and reads as null, so it
        // counts as 0. An empty range gives 0.
        if (name.startsWith(u"sum."_s)) {
            QList<int> fields;
            for (const QString& f : name.mid(4).split(u'*'))
                fields.append(s.Index->value(f.trimmed(), -1));
            double total = 0;
            for (qsizetype r = s.First; r <= s.Last; ++r) {
                double product = 1;
                for (int f : fields)
                    product *= s.Rows->Value(r, f).toDouble();
                total += product;
            }
            return total;
        }
        if (name.startsWith(u"first."_s) || name.startsWith(u"last."_s)) {
            const bool first = name.startsWith(u"first."_s);
            const qsizetype r = first ? s.First : s.Last;
            // Only fails when the range is empty (Last below First), for example a total over no
            // rows.
            if (r < s.First || r > s.Last)
                return QVariant();
            return s.Rows->Value(r, s.Index->value(name.mid(first ? 6 : 5), -1));
        }
        // The current row's number, counted from 1.
        if (name == u"行号"_s && s.Row >= 0)
            return qlonglong(s.Row + 1);
        if (s.Row >= 0)
            if (auto it = s.Index->constFind(name); it != s.Index->constEnd())
                return s.Rows->Value(s.Row, *it);
    }
    return D.NamedValue(name);
}

QString Layout::Text(const TkvReportText& text, const Scope& s) const
{
    // A plain text with no tags is returned as it is, without going through formatted.
    if (text.Parts.size() == 1 && !text.Parts[0].IsTag)
        return text.Parts[0].Text;
    QString out;
    for (const auto& p : text.Parts)
        out += p.IsTag ? formatted(Value(p.Text, s), p.Format) : p.Text;
    return out;
}

bool Layout::Skip(const QString& ifName, const Scope& s) const
{
    // An item is skipped only when it names a condition and that value is empty after trimming; a
    // null value counts as empty.
    return !ifName.isEmpty() && Value(ifName, s).toString().trimmed().isEmpty();
}

double Layout::Advance(int font, const QString& text)
{
    // Cached per font and text for the whole report, since the same numbers and units recur on
    // many rows.
    const std::pair<int, QString> key{font, text};
    if (auto it = FAdvances.constFind(key); it != FAdvances.constEnd())
        return *it;
    return *FAdvances.insert(key, Metrics(font).horizontalAdvance(text));
}

QList<QGlyphRun> Layout::Glyphs(int font, const QString& text, int flags, const QSizeF& box)
{
    // The flags and the box size are part of the key, because the glyph positions depend on the
    // alignment inside that box.
    GlyphsKey key{text, font, flags, box.width(), box.height()};
    if (auto it = FGlyphs.constFind(key); it != FGlyphs.constEnd())
        return *it;
    return *FGlyphs.insert(std::move(key), ShapedText(text, FRes->Fonts[font], Metrics(font).leading()).Glyphs(flags, box));
}

QStringList Layout::Wrap(int font, const QString& text, double width)
{
    const QFontMetricsF& fm = Metrics(font);
    QStringList out;
    // Each paragraph is broken separately, and one that fits, or is empty, is kept whole without
    // shaping. An empty paragraph still yields an empty line, so blank lines keep their height.
    for (const QString& para : text.split(u'\n')) {
        QString line = para;
        line.remove(u'\r');
        if (line.isEmpty() || fm.horizontalAdvance(line) <= width) {
            out.append(line);
            continue;
        }
        QTextLayout tl(line, FRes->Fonts[font]);
        QTextOption opt;
        // Breaks at spaces where possible, and anywhere when a word is wider than the line, as
        // Chinese text has no spaces. Each piece is trimmed, so the spaces at a break do not shift
        // alignment.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
            l.setLineWidth(width);
            out.append(line.mid(l.textStart(), l.textLength()).trimmed());
        }
        tl.endLayout();
    }
    return out;
}

void Layout::NewPage()
{
    // The finished page first gets its joined table rules, so rules always land on the page their
    // rows are on.
    FlushRules();
    TkvPreparedReport::Page p;
    p.Layout = FLayout;
    p.Res = FRes;
    FPages.append(p);
    FY = FTop;
}

// Header, footer and the non-table body items. Returns the y after them.
double Layout::Place(const QList<TkvReportItem>& items, double y, const Scope& s, bool measureOnly)
{
    using Op = TkvPreparedReport::Op;
    // ops is null while measuring, and before any page exists, so nothing is drawn then but y
    // still advances. During Run's header and footer pass FTarget picks the page.
    QList<Op>* ops = measureOnly || FPages.isEmpty() ? nullptr
                     : FTarget >= 0                  ? &FPages[FTarget].Ops
                                                     : &FPages.last().Ops;
    for (const TkvReportItem& item : items) {
        if (Skip(item.If, s))
            continue;
        switch (item.What) {
        case TkvReportItem::Space:
            y += mm(item.Size);
            break;
        case TkvReportItem::Rule:
            if (ops) {
                Op op;
                op.What = Op::DrawLine;
                // A rule of thickness t is drawn centred on y + t/2, so it fills y to y + t; the
                // item then takes t plus 0.8 mm.
                op.Rect = QRectF(QPointF(FLeft, y + mm(item.Size) / 2), QPointF(FRight, y + mm(item.Size) / 2));
                op.Width = mm(item.Size);
                op.Color = item.Style.Color.isValid() ? item.Style.Color.rgb() : kLineColour;
                ops->append(op);
            }
            y += mm(item.Size) + mm(0.8);
            break;
        case TkvReportItem::Image: {
            const QString path = Value(item.Name, s).toString();
            const QString file = D.ExpandPath ? D.ExpandPath(path) : path;
            // -2 means the file has not been looked up yet; -1 means it failed to load.
            int index = FImageIndex.value(file, -2);
            if (index == -2) {
                QImage img;
                if (!file.isEmpty())
                    img.load(FileSystem::NativePath(file));
                index = img.isNull() ? -1 : int(FRes->Images.size());
                if (index >= 0)
                    FRes->Images.append(img);
                FImageIndex.insert(file, index);
            }
            if (index < 0 || file.isEmpty())
                break;
            const QImage& img = FRes->Images[index];
            const double h = mm(item.Size);
            // The width follows the picture's aspect ratio, capped at the printable width: 20 mm
            // high is about 472 dots, so a 400×200 picture gets about 945 dots. The max(1, …)
            // keeps a zero height from dividing by zero.
            const double w = std::min(FRight - FLeft, h * img.width() / std::max(1, img.height()));
            const int align = item.Style.Align ? item.Style.Align : Qt::AlignHCenter;
            const double x = align == Qt::AlignLeft ? FLeft : align == Qt::AlignRight ? FRight - w : (FLeft + FRight - w) / 2;
            // Only body items break pages, and only when something is already on the page (y >
            // FTop), so a picture taller than the page is still placed rather than starting page
            // after page.
            if (!measureOnly && &items == &T.Body && y + h > FBottom && y > FTop) {
                NewPage();
                y = FTop;
                ops = &FPages.last().Ops;
            }
            if (ops) {
                Op op;
                op.What = Op::DrawImage;
                op.Rect = QRectF(x, y, w, h);
                op.Index = index;
                ops->append(op);
            }
            y += h;
            break;
        }
        case TkvReportItem::Text: {
            const int font = Font(item.Style.Size, item.Style.Bold);
            const QFontMetricsF& fm = Metrics(font);
            const QStringList lines = Wrap(font, Text(item.Content, s), FRight - FLeft);
            const int align = item.Style.Align ? item.Style.Align : Qt::AlignLeft;
            for (const QString& line : lines) {
                const double h = fm.lineSpacing();
                // Each wrapped line may go to a new page by itself; the same rule as for pictures
                // keeps an oversized line from looping.
                if (!measureOnly && &items == &T.Body && y + h > FBottom && y > FTop) {
                    NewPage();
                    y = FTop;
                    ops = &FPages.last().Ops;
                }
                if (ops && !line.isEmpty()) {
                    Op op;
                    op.What = Op::DrawText;
                    op.Font = quint8(font);
                    op.Flags = align | Qt::AlignVCenter;
                    op.Rect = QRectF(FLeft, y, FRight - FLeft, h);
                    op.Color = item.Style.Color.isValid() ? item.Style.Color.rgb() : 0xff000000;
                    op.Text = line;
                    op.Glyphs = Glyphs(font, line, op.Flags, op.Rect.size());
                    ops->append(op);
                }
                // Keep leaves y where it was, so the next item is drawn on the same line, for
                // example a left and a right text side by side.
                if (!item.Style.Keep)
                    y += h;
            }
            break;
        }
        case TkvReportItem::NewPage:
            // A page break item on a page that is still empty does nothing, so two breaks never
            // make a blank page.
            if (!measureOnly && y > FTop) {
                NewPage();
                y = FTop;
                ops = &FPages.last().Ops;
            }
            break;
        case TkvReportItem::Table:
            // Tables use the FY cursor; afterwards ops is pointed at the last page, because the
            // table may have added pages.
            FY = y;
            TableItem(T.Tables[item.TableIndex]);
            y = FY;
            ops = &FPages.last().Ops;
            break;
        }
    }
    return y;
}

// Picks a data set and its field index by name. Asking for the fee rows while FeeError is set
// refuses the whole report, and an unknown name is an error.
const TkvReportRows* Layout::Rows(const QString& name, const QHash<QString, int>*& index)
{
    if (name == ReportData::Budget) {
        index = &FBudgetIndex;
        return &D.Budget;
    }
    if (name == ReportData::Fees) {
        if (!D.FeeError.isEmpty())
            throw EReportRefused(u"取费表没有计算完成，不能打印：\n"_s + D.FeeError);
        index = &FFeeIndex;
        return &D.Fees;
    }
    if (name == ReportData::Information) {
        index = &FInfoIndex;
        return &FInfoRows;
    }
    throw EKavelinErr(u"报表模板用到了不存在的数据集“"_s + name + u"”。"_s);
}

Layout::Row Layout::MakeRow(const TkvReportTable& table, const TkvReportRowDef& def, const Scope& s)
{
    using Op = TkvPreparedReport::Op;
    Row row;
    const int font = Font(def.Style.Size, def.Style.Bold);
    const QFontMetricsF& fm = Metrics(font);
    const int columns = int(table.Columns.size());
    double height = fm.lineSpacing();
    QList<Op> texts;
    int col = 0;
    // The last cell always takes every remaining column, whatever its span. With 5 columns and
    // cells spanning 2 and 1, the first covers columns 0–1 and the second covers 2–4. Extra cells
    // beyond the columns are ignored.
    for (qsizetype c = 0; c < def.Cells.size() && col < columns; ++c) {
        const TkvReportText& cell = def.Cells[c];
        int span = std::clamp(cell.Span, 1, columns - col);
        if (c == def.Cells.size() - 1)
            span = columns - col;
        const double x0 = FColX[col], x1 = FColX[col + span];
        const int align = def.Style.Align ? def.Style.Align : table.Columns[col].Align;
        col += span;
        const QString text = Text(cell, s);
        // An empty cell still uses up its columns but adds no text and no height.
        if (text.isEmpty())
            continue;
        const double width = x1 - x0 - 2 * kCellPadX;
        QString shown = text;
        int lines = 1;
        if (text.contains(u'\n') || Advance(font, text) > width) {
            const QStringList broken = Wrap(font, text, width);
            lines = int(broken.size());
            shown = broken.join(u'\n');
        }
        // The row is as tall as its tallest cell: one cell wrapped to 3 lines makes the row 3 line
        // spacings plus the padding above and below.
        height = std::max(height, lines * fm.lineSpacing());
        Op op;
        op.What = Op::DrawText;
        op.Font = quint8(font);
        op.Flags = align | Qt::AlignVCenter;
        op.Rect = QRectF(x0 + kCellPadX, kCellPadY, width, 0);
        op.Color = def.Style.Color.isValid() ? def.Style.Color.rgb() : 0xff000000;
        op.Text = shown;
        texts.append(std::move(op));
    }
    row.Height = height + 2 * kCellPadY;
    const double left = FColX.first(), right = FColX.last();
    if (def.Style.Fill.isValid()) {
        Op op;
        op.What = Op::FillRect;
        op.Rect = QRectF(left, 0, right - left, row.Height);
        op.Color = def.Style.Fill.rgb();
        row.Ops.append(std::move(op));
    }
    // Text heights and glyphs are set only now, when the row height is known, so every cell
    // centres vertically in the same height.
    for (Op& op : texts) {
        op.Rect.setHeight(height);
        op.Glyphs = Glyphs(op.Font, op.Text, op.Flags, op.Rect.size());
        row.Ops.append(std::move(op));
    }
    auto line = [&](double x0, double y0, double x1, double y1, double w) {
        Op op;
        op.What = Op::DrawLine;
        op.Rect = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        op.Width = w;
        op.Color = kLineColour;
        row.Ops.append(std::move(op));
    };
    // Grid rows draw their own top, bottom and left lines plus a line at each cell's right edge;
    // neighbouring rows overlap on these lines, which FlushRules later joins.
    if (table.Frame == TkvReportTable::Grid) {
        const double w = mm(0.2);
        line(left, 0, right, 0, w);
        line(left, row.Height, right, row.Height, w);
        line(left, 0, left, row.Height, w);
        // Inner lines only where a cell ends, so spanned cells stay open.
        col = 0;
        for (qsizetype c = 0; c < def.Cells.size() && col < columns; ++c) {
            int span = std::clamp(def.Cells[c].Span, 1, columns - col);
            if (c == def.Cells.size() - 1)
                span = columns - col;
            col += span;
            line(FColX[col], 0, FColX[col], row.Height, w);
        }
        // A row with no cells still gets its right edge.
        if (def.Cells.isEmpty())
            line(right, 0, right, row.Height, w);
    } else if (table.Frame == TkvReportTable::Lines) {
        // Lines frames draw only a thin line under each row.
        line(left, row.Height, right, row.Height, mm(0.15));
    }
    return row;
}

void Layout::Put(const Row& row)
{
    // The row is shifted to FY. Its lines wait in FRules until the page ends, and everything else
    // goes onto the page at once.
    QList<TkvPreparedReport::Op>& ops = FPages.last().Ops;
    for (TkvPreparedReport::Op op : row.Ops) {
        op.Rect.translate(0, FY);
        (op.What == TkvPreparedReport::Op::DrawLine ? FRules : ops).append(std::move(op));
    }
    FY += row.Height;
}

void Layout::FlushRules()
{
    using Op = TkvPreparedReport::Op;
    if (FRules.isEmpty())
        return;
    // Each row draws its own frame, so neighbouring rows repeat the rule
    // between them and continue each other's column rules. Joined, a page
    // carries one line for each rule instead of four for each cell. They go
    // after the rows, over any fill, which is where each row put them.
    QList<Op> across, down, other;
    for (const Op& op : std::as_const(FRules)) {
        // Only horizontal and vertical lines are joined; any sloped line is kept as it is.
        if (op.Rect.top() == op.Rect.bottom())
            across.append(op);
        else if (op.Rect.left() == op.Rect.right())
            down.append(op);
        else
            other.append(op);
    }
    FRules.clear();
    constexpr double kTouch = 1e-6;
    QList<Op>& ops = FPages.last().Ops;
    // `along` is the coordinate the rule runs along, `at` where it stands.
    auto join = [&](QList<Op>& rules, auto at, auto begin, auto end, auto setEnd) {
        // Sorting by width, colour, position and start puts the lines that can merge next to each
        // other, in order along their run.
        std::sort(rules.begin(), rules.end(), [&](const Op& a, const Op& b) {
            return std::tuple(a.Width, a.Color, at(a), begin(a)) < std::tuple(b.Width, b.Color, at(b), begin(b));
        });
        for (qsizetype i = 0; i < rules.size();) {
            Op rule = rules[i];
            qsizetype j = i + 1;
            for (; j < rules.size(); ++j) {
                const Op& next = rules[j];
                // A following line is merged while it has the same width and colour, stands at the
                // same position, and starts no later than the current end; overlapping or touching
                // column lines of stacked rows, (x,0)–(x,100) and (x,100)–(x,200), become
                // (x,0)–(x,200), and repeated row borders collapse into one.
                if (next.Width != rule.Width || next.Color != rule.Color || std::abs(at(next) - at(rule)) > kTouch ||
                    begin(next) > end(rule) + kTouch)
                    break;
                if (end(next) > end(rule))
                    setEnd(rule, end(next));
            }
            ops.append(rule);
            i = j;
        }
    };
    join(
        across, [](const Op& op) { return op.Rect.top(); }, [](const Op& op) { return op.Rect.left(); },
        [](const Op& op) { return op.Rect.right(); }, [](Op& op, double x) { op.Rect.setRight(x); });
    join(
        down, [](const Op& op) { return op.Rect.left(); }, [](const Op& op) { return op.Rect.top(); },
        [](const Op& op) { return op.Rect.bottom(); }, [](Op& op, double y) { op.Rect.setBottom(y); });
    ops += other;
}

void Layout::TableItem(const TkvReportTable& table)
{
    // The rules are flushed here as well, so the table's last lines are added before any item that
    // follows it on the same page.
    TableRows(table);
    FlushRules();
}

void Layout::TableRows(const TkvReportTable& table)
{
    // Column edges.
    double total = 0;
    // Column widths are relative: with widths 1 and 3 over 800 dots the edges are x, x+200 and
    // x+800. The table is no wider than the space between the margins.
    for (const auto& c : table.Columns)
        total += c.Width;
    const double avail = FRight - FLeft;
    const double width = table.Width > 0 ? std::min(avail, mm(table.Width)) : avail;
    double x = table.Align == Qt::AlignLeft    ? FLeft
               : table.Align == Qt::AlignRight ? FRight - width
                                               : FLeft + (avail - width) / 2;
    FColX.clear();
    for (const auto& c : table.Columns) {
        FColX.append(x);
        x += width * c.Width / total;
    }
    FColX.append(x);

    Scope none;
    FHeadRows.clear();
    double headHeight = 0;
    // Head rows are built once, with no data scope, and reused on every page.
    for (const auto& def : table.Head)
        if (!Skip(def.If, none)) {
            FHeadRows.append(MakeRow(table, def, none));
            headHeight += FHeadRows.last().Height;
        }

    bool headOnPage = false;
    // Starts a new page when the rows do not fit below; repeats the head.
    auto room = [&](double needed) {
        if (FY + needed > FBottom && FY > FTop) {
            NewPage();
            headOnPage = false;
        }
        if (!headOnPage) {
            for (const Row& r : FHeadRows)
                Put(r);
            headOnPage = true;
        }
    };
    auto put = [&](const Row& r, double keepWith = 0) {
        // keepWith adds the height that must follow on the same page. The break happens only when
        // the page holds more than its head (the 0.5 dot allows for rounding), so a row taller
        // than the page is placed rather than breaking again and again.
        if (FY + r.Height + keepWith > FBottom && FY > FTop + (headOnPage ? headHeight : 0) + 0.5) {
            NewPage();
            headOnPage = false;
        }
        room(r.Height);
        Put(r);
    };

    // A table with no data set prints its row definitions once, with no scope. Its head still
    // appears even when every row is skipped.
    if (table.Data.isEmpty()) {
        for (const auto& def : table.Row)
            if (!Skip(def.If, none))
                put(MakeRow(table, def, none));
        if (!headOnPage && !FHeadRows.isEmpty())
            room(headHeight);
        return;
    }

    const QHash<QString, int>* index = nullptr;
    const TkvReportRows* rows = Rows(table.Data, index);
    const int groupField = table.GroupField.isEmpty() ? -1 : index->value(table.GroupField, -1);
    const qsizetype n = rows->Rows.size();
    Scope s;
    s.Rows = rows;
    s.Index = index;
    qsizetype groupStart = 0;
    for (qsizetype r = 0; r < n; ++r) {
        // Groups are runs of consecutive rows with equal values in the group field; rows that are
        // not sorted by it make several groups with the same value.
        const bool groupBegins = groupField >= 0 && (r == 0 || rows->Value(r, groupField) != rows->Value(r - 1, groupField));
        if (groupBegins) {
            groupStart = r;
            qsizetype end = r;
            while (end + 1 < n && rows->Value(end + 1, groupField) == rows->Value(r, groupField))
                ++end;
            Scope g = s;
            g.Row = r;
            g.First = r;
            g.Last = end;
            QList<Row> heads;
            for (const auto& def : table.GroupHead)
                if (!Skip(def.If, g))
                    heads.append(MakeRow(table, def, g));
            // A group head goes to the next page with the group's first row.
            Scope first = s;
            first.Row = r;
            double firstHeight = 0;
            for (const auto& def : table.Row)
                if (!Skip(def.If, first))
                    firstHeight += MakeRow(table, def, first).Height;
            double headsHeight = 0;
            for (const Row& h : heads)
                headsHeight += h.Height;
            // Each head is kept with the heads after it and the first row: heads of 50 and 40
            // before a first row of 60 need 150 and then 100 dots.
            for (qsizetype i = 0; i < heads.size(); ++i) {
                headsHeight -= heads[i].Height;
                put(heads[i], headsHeight + firstHeight);
            }
        }
        Scope item = s;
        item.Row = r;
        // Aggregates in a row are running totals: from the group's first row to this one, or from
        // row 0 when there is no grouping, since groupStart then stays 0.
        item.First = groupStart;
        item.Last = r;
        for (const auto& def : table.Row)
            if (!Skip(def.If, item))
                put(MakeRow(table, def, item));
        const bool groupEnds = groupField >= 0 && (r + 1 == n || rows->Value(r + 1, groupField) != rows->Value(r, groupField));
        if (groupEnds) {
            // A group foot sees the whole group, and its plain field values come from the group's
            // first row.
            Scope g = s;
            g.Row = groupStart;
            g.First = groupStart;
            g.Last = r;
            for (const auto& def : table.GroupFoot)
                if (!Skip(def.If, g))
                    put(MakeRow(table, def, g));
        }
    }
    Scope all = s;
    // Totals cover every row; with no rows, Row is -1 and First is above Last, so fields read as
    // null, count is 0 and sums are 0.
    all.Row = n - 1;
    all.First = 0;
    all.Last = n - 1;
    for (const auto& def : table.Total)
        if (!Skip(def.If, all))
            put(MakeRow(table, def, all));
    if (!headOnPage && !FHeadRows.isEmpty())
        room(headHeight);
}

QList<TkvPreparedReport::Page> Layout::Run()
{
    // The bands' heights, measured with page numbers of a wide enough size.
    Scope sample;
    // Page number and page count set to a three-digit value, so texts measured here are as wide as
    // they will be once the real page numbers are known.
    sample.Page = 888;
    sample.Pages = 888;
    const double headerHeight = Place(T.Header, 0, sample, true);
    const double footerHeight = Place(T.Footer, 0, sample, true);
    const double top = mm(T.Margins[1]);
    const double bottom = FHeight - mm(T.Margins[3]);
    // The body area lies between the header and the footer, with 3 mm of space next to each band
    // that is not empty.
    FTop = top + headerHeight + (headerHeight > 0 ? mm(3) : 0);
    FBottom = bottom - footerHeight - (footerHeight > 0 ? mm(3) : 0);
    // The body and the printable width must each be at least 30 mm.
    if (FBottom - FTop < mm(30) || FRight - FLeft < mm(30))
        throw EKavelinErr(u"报表模板的页边距太大，页面上放不下内容。"_s);

    NewPage();
    // The body goes first, so the page count is known before any header or footer is laid out.
    Place(T.Body, FTop, Scope(), false);

    const int pages = int(FPages.size());
    for (int i = 0; i < pages; ++i) {
        Scope s;
        s.Page = i + 1;
        s.Pages = pages;
        // Header and footer go first in the page's list, the body after them.
        QList<TkvPreparedReport::Op> body = std::move(FPages[i].Ops);
        FPages[i].Ops = {};
        FTarget = i;
        Place(T.Header, top, s, false);
        // The footer is laid out from the bottom margin up by its measured height.
        Place(T.Footer, bottom - footerHeight, s, false);
        FPages[i].Ops.reserve(FPages[i].Ops.size() + body.size());
        for (TkvPreparedReport::Op& op : body)
            FPages[i].Ops.append(std::move(op));
    }
    FTarget = -1;
    return FPages;
}

} // namespace

// Each call builds a fresh Layout; its caches and resources belong to that report alone.
TkvPreparedReport TkvPreparedReport::Prepare(const TkvReportTemplate& t, const TkvReportData& data)
{
    TkvPreparedReport r;
    r.FPages = Layout(t, data).Run();
    return r;
}
