// The report engine: templates read or refused, pages laid out so that no row
// is cut and table heads repeat, table rules joined into long lines, text
// shaped at layout painting as the painter would lay it out, values found in
// the right order, and the budget copied out of a project without disturbing
// its table.

#include "kvReport.h"
#include "kvReportProject.h"
#include "kvYssDataSet.h"
#include "kvQfbDataSet.h"
#include "qxErrors.h"

#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs each slot once. A slot that has a matching _data slot runs once per row that its
// _data slot supplies.
class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedTemplates_data();
    void refusedTemplates();
    void tablePagination();
    void groupBands();
    void groupHeadKeepsWithItsFirstRow();
    void tableRulesJoined();
    void shapedTextPaintsAsText_data();
    void shapedTextPaintsAsText();
    void namedValues_data();
    void namedValues();
    void conditionalLines();
    void budgetRowsLeaveTheTableAlone();
    void feeBasis_data();
    void feeBasis();
    void pdfFile();

};

namespace {

using Op = TkvPreparedReport::Op;

// Returns the text of each DrawText op on one page, in paint order, so that tests can compare
// positions with indexOf.
QStringList texts(const TkvPreparedReport& r, int page)
{
    QStringList out;
    for (const Op& op : r.PageAt(page).Ops)
        if (op.What == Op::DrawText)
            out.append(op.Text);
    return out;
}

// Item i of group g has price 10.5 and quantity i. Four items per group therefore make 10.5 ×
// (1+2+3+4) = 105 per group. Group g's place is "地点g", which is the text the grouphead prints.
TkvReportRows budgetRows(int groups, int perGroup)
{
    TkvReportRows rows;
    rows.Fields = {u"序号"_s, u"项目名称"_s, u"组号"_s, u"施工地点"_s, u"单价"_s, u"数量"_s};
    for (int g = 1; g <= groups; ++g)
        for (int i = 1; i <= perGroup; ++i)
            rows.Rows.append({i, u"项目%1-%2"_s.arg(g).arg(i), g, u"地点%1"_s.arg(g), 10.5, double(i)});
    return rows;
}

// Grouped by 组号. Each group prints its place as a head, then its items, then a subtotal spanning
// four columns. A total and the total in words come last. The header prints the project name and
// the footer prints the page numbers.
const QString kBudgetTemplate = uR"(
page size=A4 margins=20,15,20,15
[header]
text size=9 right | {工程名称}
rule
[footer]
text size=9 center | 第 {页号} 页 共 {总页数} 页
[body]
text size=18 bold center | 预算书
table data=kvYssDS_Main group=组号 border=grid
columns | 8 center | 40 | 12 right | 12 right | 16 right
head bold center | 序号 | 项目名称 | 单价 | 数量 | 金额
grouphead bold | {施工地点}
row | {序号} | {项目名称} | {单价:money} | {数量:qty} | {单价:money}
groupfoot bold | <4>小计（{count} 项） | {sum.单价*数量:money}
total bold | <4>合计 | {sum.单价*数量:money}
total | 大写：{sum.单价*数量:rmb}
end
)"_s;

} // namespace

// Each row pairs a refused template with a fragment that the error message must contain. Some
// fragments include the offending line number.
void TestReport::refusedTemplates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown directive") << u"text | a\nbox | b"_s << u"第 2 行有误：不认识的指令“box”"_s;
    QTest::newRow("table not ended") << u"table data=kvQfbDS\ncolumns | 1\nrow | a"_s << u"表格没有用 end 结束"_s;
    QTest::newRow("row before columns") << u"table\nrow | a\nend"_s << u"第 2 行有误：表格的行之前要先用 columns 定义列"_s;
    QTest::newRow("bad size") << u"text size=big | a"_s << u"“big”不是一个有效的数值"_s;
    QTest::newRow("bad colour") << u"text color=#zz | a"_s << u"“#zz”不是一个有效的颜色"_s;
    QTest::newRow("unknown section") << u"[side]"_s << u"不认识的段落“side”"_s;
    QTest::newRow("table in header") << u"[header]\ntable\nend"_s << u"不认识的指令“table”"_s;
    QTest::newRow("unpaired quote") << u"page font=\"Sans"_s << u"引号没有配对"_s;
    QTest::newRow("margins") << u"page margins=1,2,3"_s << u"页边距要写四个数"_s;
}

// Besides the reason, the message must name the file given to Parse, so a user can tell which
// template failed.
void TestReport::refusedTemplates()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        TkvReportTemplate::Parse(text, u"t.frf"_s);
        QFAIL("accepted");
    } catch (const EKavelinErr& e) {
        QVERIFY2(e.Message.contains(message), qPrintable(e.Message));
        QVERIFY(e.Message.contains(u"t.frf"_s));
    }
}

// Four groups of 60 give 240 items over several A4 pages. Each page must show its footer
// numbering, the header value and the repeated table head, and no body text may reach the footer.
void TestReport::tablePagination()
{
    TkvReportData data;
    data.Budget = budgetRows(4, 60);
    // A remark long enough to wrap over several lines in its cell.
    data.Budget.Rows[100][1] = QString(u"很长的项目名称"_s).repeated(30);
    data.Information = {{u"工程名称"_s, u"样本工程"_s}};
    const TkvPreparedReport r = TkvPreparedReport::Prepare(TkvReportTemplate::Parse(kBudgetTemplate), data);
    QVERIFY(r.PageCount() >= 5);

    // Dots per millimetre. An A4 page is 297 mm high.
    const double mmDots = TkvPreparedReport::DotsPerInch / 25.4;
    const double pageHeight = 297 * mmDots;
    int items = 0;
    for (int p = 0; p < r.PageCount(); ++p) {
        const QStringList t = texts(r, p);
        QVERIFY2(t.contains(u"第 %1 页 共 %2 页"_s.arg(p + 1).arg(r.PageCount())), qPrintable(t.join(u' ')));
        QVERIFY(t.contains(u"样本工程"_s));
        QVERIFY2(t.contains(u"项目名称"_s), "the table head repeats on every page");
        // Without footer text the footer top stays at the page bottom. The header value is skipped
        // because it stands above the body.
        double footerTop = pageHeight;
        double lowestBody = 0;
        for (const Op& op : r.PageAt(p).Ops) {
            if (op.What != Op::DrawText)
                continue;
            if (op.Text.startsWith(u"第 "_s))
                footerTop = op.Rect.top();
            else if (op.Text != u"样本工程"_s)
                lowestBody = std::max(lowestBody, op.Rect.bottom());
            // The head cell "项目名称" also starts with "项目", so it is excluded from the item count.
            if (op.Text.startsWith(u"项目"_s) && op.Text != u"项目名称"_s)
                ++items;
        }
        QVERIFY2(lowestBody < footerTop, "no row runs into the footer");
        // The footer must sit above the 15 mm bottom margin, with one dot of slack for rounding.
        QVERIFY(footerTop < pageHeight - 15 * mmDots + 1);
    }
    QCOMPARE(items, 239); // and the one with the long name
    // The long name was broken into lines inside its own row.
    bool wrapped = false;
    for (int p = 0; p < r.PageCount(); ++p)
        for (const Op& op : r.PageAt(p).Ops)
            wrapped = wrapped || (op.What == Op::DrawText && op.Text.startsWith(u"很长"_s) && op.Text.count(u'\n') >= 2);
    QVERIFY(wrapped);
}

// Three groups of four fit on one page.
void TestReport::groupBands()
{
    TkvReportData data;
    data.Budget = budgetRows(3, 4);
    const TkvPreparedReport r = TkvPreparedReport::Prepare(TkvReportTemplate::Parse(kBudgetTemplate), data);
    QCOMPARE(r.PageCount(), 1);
    const QStringList t = texts(r, 0);
    // Each group: its head, four items, its subtotal of price × quantity.
    const qsizetype head2 = t.indexOf(u"地点2"_s);
    QVERIFY(head2 > 0);
    // The text right after the head "地点2" must be item number "1", so each head directly precedes
    // its own first row.
    QCOMPARE(t.mid(head2 + 1, 1), QStringList{u"1"_s});
    QCOMPARE(t.count(u"小计（4 项）"_s), 3);
    QCOMPARE(t.count(u"105.00"_s), 3); // 10.5 × (1 + 2 + 3 + 4)
    // 315.00 is the sum of the three subtotals. The rmb format spells the same amount in words.
    QVERIFY(t.contains(u"315.00"_s));
    QVERIFY(t.contains(u"大写：叁佰壹拾伍元整"_s));
    QVERIFY(t.indexOf(u"地点1"_s) < t.indexOf(u"地点2"_s));
    QVERIFY(t.indexOf(u"地点2"_s) < t.indexOf(u"地点3"_s));
}

// Group g has (g*7)%13+1 items, between 1 and 13; for example, g=1 has 8 and g=2 has 2. No page
// may end with a group head, whose text starts with "地点".
void TestReport::groupHeadKeepsWithItsFirstRow()
{
    // Groups of many sizes, so that some head falls on the last line of a page.
    TkvReportData data;
    // This call is made only for the field list. The rows are appended below.
    data.Budget = budgetRows(0, 0);
    for (int g = 1; g <= 80; ++g)
        for (int i = 1; i <= (g * 7) % 13 + 1; ++i)
            data.Budget.Rows.append({i, u"项目%1-%2"_s.arg(g).arg(i), g, u"地点%1"_s.arg(g), 10.5, double(i)});
    const TkvPreparedReport r = TkvPreparedReport::Prepare(TkvReportTemplate::Parse(kBudgetTemplate), data);
    QVERIFY(r.PageCount() > 5);
    for (int p = 0; p < r.PageCount(); ++p) {
        QString last;
        for (const Op& op : r.PageAt(p).Ops)
            if (op.What == Op::DrawText && !op.Text.startsWith(u"第 "_s))
                last = op.Text;
        QVERIFY2(!last.startsWith(u"地点"_s), qPrintable(u"page %1 ends with %2"_s.arg(p + 1).arg(last)));
    }
}

void TestReport::tableRulesJoined()
{
    TkvReportData data;
    data.Budget = budgetRows(3, 4);
    const TkvPreparedReport r = TkvPreparedReport::Prepare(TkvReportTemplate::Parse(kBudgetTemplate), data);
    QCOMPARE(r.PageCount(), 1);
    const QList<Op>& ops = r.PageAt(0).Ops;
    // Where the cells that span columns stand: the subtotals, the total and
    // the total in words.
    QList<QRectF> spanned;
    // left and right bound the table's text. The header, title and footer are excluded.
    double left = 1e9, right = 0;
    for (const Op& op : ops) {
        if (op.What != Op::DrawText || op.Text == u"样本工程"_s || op.Text == u"预算书"_s || op.Text.startsWith(u"第 "_s))
            continue;
        left = std::min(left, op.Rect.left());
        right = std::max(right, op.Rect.right());
        if (op.Text.startsWith(u"小计"_s) || op.Text == u"合计"_s || op.Text.startsWith(u"大写"_s))
            spanned.append(op.Rect);
    }
    // Three subtotals, plus 合计, plus the total in words, make 5.
    QCOMPARE(spanned.size(), 5);
    // Grid rules are 0.2 mm wide. Lines of any other width are not counted as table rules.
    const double gridWidth = 0.2 / 25.4 * TkvPreparedReport::DotsPerInch;
    QList<Op> across, down;
    qsizetype firstRule = -1;
    for (qsizetype i = 0; i < ops.size(); ++i)
        if (ops[i].What == Op::DrawLine && std::abs(ops[i].Width - gridWidth) < 1e-6) {
            (ops[i].Rect.top() == ops[i].Rect.bottom() ? across : down).append(ops[i]);
            if (firstRule < 0)
                firstRule = i;
        }
    // One line for each rule between rows: head, 3 × (group head, 4 items,
    // subtotal), total, total in words make 21 rows and 22 rules.
    QCOMPARE(across.size(), 22);
    // The extreme horizontal rules mark the table's top and bottom edges.
    double top = 1e9, bottom = 0;
    for (qsizetype i = 0; i < across.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j)
            QVERIFY2(std::abs(across[i].Rect.top() - across[j].Rect.top()) > 1, "a rule drawn in pieces");
        top = std::min(top, across[i].Rect.top());
        bottom = std::max(bottom, across[i].Rect.top());
    }
    // The frame's sides run from the table's top to its bottom in one line;
    // a column rule stops at each cell that spans over it.
    int sides = 0;
    for (const Op& d : down) {
        QVERIFY(d.Rect.top() < d.Rect.bottom());
        // A vertical line outside the text's horizontal extent is a frame side.
        if (d.Rect.left() < left || d.Rect.left() > right) {
            ++sides;
            QCOMPARE(d.Rect.top(), top);
            QCOMPARE(d.Rect.bottom(), bottom);
            continue;
        }
        // A column rule that falls inside a spanning cell's width must end above that cell or
        // start below it, within one dot.
        for (const QRectF& cell : spanned)
            if (d.Rect.left() > cell.left() && d.Rect.left() < cell.right())
                QVERIFY2(d.Rect.bottom() < cell.top() + 1 || d.Rect.top() > cell.bottom() - 1,
                         "a column rule crosses a cell that spans over it");
    }
    // Exactly two frame sides. More than two vertical lines means column rules are drawn too.
    QCOMPARE(sides, 2);
    QVERIFY(down.size() > 2);
    // The rules lie over the rows: the table draws nothing after them.
    for (qsizetype i = firstRule; i < ops.size(); ++i)
        QVERIFY(ops[i].What == Op::DrawLine);
}

// border=none leaves text as the only ink. The rows cover alignment, bold and colour, wrapping
// inside a cell, and blanks around values.
void TestReport::shapedTextPaintsAsText_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("left, right, centred") << u"row | {序号} | {项目名称} | {单价:money} | {数量:qty} | x"_s;
    QTest::newRow("bold, coloured") << u"row bold color=#1f3a5f | {序号} | {项目名称} | 1,234.50 | 2 | 中"_s;
    QTest::newRow("wrapped in its cell")
        << u"row | {序号} | {项目名称}{项目名称}{项目名称}{项目名称}{项目名称} | 3 | 4 | 很长的说明很长的说明很长的说明"_s;
    QTest::newRow("blanks around") << u"row |  {序号}  | {项目名称}   | 3 | 4 |  5 "_s;
}

void TestReport::shapedTextPaintsAsText()
{
    // PDF and images get the glyphs shaped at layout; the preview's pictures
    // get the text and shape it themselves. Both must put the same letters
    // in the same places, on every page (the page numbers differ).
    QFETCH(QString, row);
    TkvReportData data;
    data.Budget = budgetRows(3, 30);
    data.Information = {{u"工程名称"_s, u"样本工程"_s}};
    const QString text = uR"(
page size=A5 margins=15,12,15,12
[header]
text size=9 right | {工程名称}
[footer]
text size=9 center | 第 {页号} 页 共 {总页数} 页
[body]
text size=16 bold center | 预算书
table data=kvYssDS_Main border=none
columns | 8 center | 40 | 12 right | 12 right | 16 center
)"_s + row + u"\nend\n"_s;
    const TkvPreparedReport r = TkvPreparedReport::Prepare(TkvReportTemplate::Parse(text), data);
    QVERIFY(r.PageCount() >= 2);
    // Both renderings use the same 150 dpi. Only the first and last pages are compared.
    const double dpi = 150;
    for (int page : {0, r.PageCount() - 1}) {
        const QImage glyphs = r.PageImage(page, dpi);
        QPicture picture;
        {
            QPainter painter(&picture);
            r.PaintPage(painter, page, dpi);
        }
        // The recorded picture is replayed onto a white image of the same size as the glyph
        // rendering.
        QImage texts(glyphs.size(), QImage::Format_RGB32);
        texts.fill(Qt::white);
        {
            QPainter painter(&texts);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            picture.play(&painter);
        }
        // Glyphs sit on whole dots of 1/600 inch, and the two ways round to
        // pixels their own way: every dark pixel of one picture must have a
        // dark one next to it in the other, or a letter is out of place.
        auto dark = [](const QImage& img, int x, int y) {
            return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
        };
        // Counts the dark pixels of a that have no dark pixel in the 3×3 neighbourhood at the same
        // place in b, and adds each dark pixel of a to *inked.
        auto strays = [&](const QImage& a, const QImage& b, int* inked) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    if (!dark(a, x, y))
                        continue;
                    ++*inked;
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx)
                            near = dark(b, x + dx, y + dy);
                    count += !near;
                }
            return count;
        };
        int inked = 0, inkedToo = 0;
        // Checking both directions catches ink that is missing from either rendering.
        const int apart = strays(glyphs, texts, &inked) + strays(texts, glyphs, &inkedToo);
        // More than 2000 dark pixels shows that text was actually drawn.
        QVERIFY(inked > 2000);
        // The two dark-pixel totals must agree within 5%.
        QVERIFY(std::abs(inked - inkedToo) * 20 < inked);
        // Fewer than one dark pixel in a thousand may stray.
        QVERIFY2(apart * 1000 < inked, qPrintable(u"page %1: %2 of %3 dark pixels stray"_s.arg(page + 1).arg(apart).arg(inked)));
    }
}

// The rows show the lookup order: Variant comes first, then information entries with letter case
// ignored, then remarks under 备注. An unknown name gives an empty value.
void TestReport::namedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("company value") << u"单位名称"_s << u"杭州美家装饰"_s;
    QTest::newRow("company value wins over information") << u"地址"_s << u"公司地址"_s;
    QTest::newRow("information entry") << u"客户姓名"_s << u"张先生"_s;
    QTest::newRow("information, any letter case") << u"qq"_s << u"12345"_s;
    QTest::newRow("remarks") << u"备注"_s << u"第一行\n第二行"_s;
    QTest::newRow("unknown") << u"没有"_s << QString();
}

// NamedValue and a "{name}" field in a template must agree. The brackets keep an empty value
// visible as "[]".
void TestReport::namedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    TkvReportData data;
    data.Information = {{u"客户姓名"_s, u"张先生"_s}, {u"地址"_s, u"客户地址"_s}, {u"QQ"_s, u"12345"_s}};
    data.Remarks = u"第一行\n第二行"_s;
    data.Variant = [](const QString& n) {
        if (n == u"单位名称"_s)
            return QVariant(u"杭州美家装饰"_s);
        if (n == u"地址"_s)
            return QVariant(u"公司地址"_s);
        return QVariant();
    };
    QCOMPARE(data.NamedValue(name).toString(), value);
    const TkvPreparedReport r =
        TkvPreparedReport::Prepare(TkvReportTemplate::Parse(u"text | ["_s + u"{"_s + name + u"}]"_s), data);
    QCOMPARE(texts(r, 0).join(u'\n'), u"["_s + value + u"]"_s);
}

// A line or row with if= is kept only when its named value is non-empty. 传真 is present but empty,
// so both its text line and its table row are dropped.
void TestReport::conditionalLines()
{
    TkvReportData data;
    data.Information = {{u"电话"_s, u"0571-1"_s}, {u"传真"_s, QString()}};
    const auto t = TkvReportTemplate::Parse(u"text if=电话 | 电话：{电话}\ntext if=传真 | 传真：{传真}\n"
                                            u"table border=none\ncolumns | 1 | 1\nrow if=传真 | 传真 | {传真}\n"
                                            u"row | 电话 | {电话}\nend"_s);
    QCOMPARE(texts(TkvPreparedReport::Prepare(t, data), 0), (QStringList{u"电话：0571-1"_s, u"电话"_s, u"0571-1"_s}));
}

// Builds a budget table grouped by place and checks that BudgetRows returns only named items,
// leaving the table's records and filter unchanged.
void TestReport::budgetRowsLeaveTheTableAlone()
{
    TkvYssDataSet budget;
    // Appends and posts one item row with quantity 2. The name is left unset when it is empty.
    auto add = [&](const QString& place, const QString& name, double price) {
        budget.Append();
        budget.FieldByName(u"行类型"_s)->SetAsInteger(rtItem);
        budget.FieldByName(u"施工地点"_s)->SetAsString(place);
        if (!name.isEmpty())
            budget.FieldByName(u"项目名称"_s)->SetAsString(name);
        budget.FieldByName(u"单价"_s)->SetAsFloat(price);
        budget.FieldByName(u"数量"_s)->SetAsFloat(2);
        budget.Post();
    };
    add(u"客厅"_s, u"墙面乳胶漆"_s, 25);
    add(u"餐厅"_s, u"地砖铺贴"_s, 60);
    add(u"客厅"_s, QString(), 99); // nameless: never printed
    add(u"客厅"_s, u"吊顶"_s, 80);
    budget.SetGroupField(u"施工地点"_s);
    const int before = budget.RecordCount();
    QCOMPARE(before, 8); // two heads, four items, two subtotals

    const TkvReportRows rows = ProjectReport::BudgetRows(budget);
    QStringList names;
    for (const auto& row : rows.Rows)
        names.append(row[rows.FieldIndex(u"项目名称"_s)].toString());
    QCOMPARE(names, (QStringList{u"地砖铺贴"_s, u"墙面乳胶漆"_s, u"吊顶"_s})); // group order: 餐厅 before 客厅
    QCOMPARE(budget.RecordCount(), before);
    QVERIFY(!budget.Filtered());
    // 10 is the length of kBudgetFields.
    QCOMPARE(rows.Fields.size(), 10);

    QCOMPARE(ProjectReport::TemplateKey(TkvReportPage::Budget, u"施工地点"_s), u"按施工地点打印"_s);
    QCOMPARE(ProjectReport::TemplateKey(TkvReportPage::Budget, u"项目类别"_s), u"按项目类别打印"_s);
    QCOMPARE(ProjectReport::TemplateKey(TkvReportPage::Budget, QString()), u"无分组打印"_s);
}

// The rows cover: a trimmed note winning over the formula, row × rate in either order, a row
// number missing from the map, and other shapes kept as written. A note of blanks counts as no
// note.
void TestReport::feeBasis_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("shown");
    QTest::newRow("note wins") << u"[1]*.03"_s << u" 按直接费的 3% 计取 "_s << u"按直接费的 3% 计取"_s;
    QTest::newRow("row times rate") << u"[1]*.03"_s << QString() << u"直接费 × 3%"_s;
    QTest::newRow("rate times row") << u"0.17 * [1]"_s << QString() << u"直接费 × 17%"_s;
    QTest::newRow("fraction of a percent") << u"[2]*0.0125"_s << QString() << u"管理费 × 1.25%"_s;
    QTest::newRow("unknown row") << u"[9]*.5"_s << QString() << u"第9项 × 50%"_s;
    QTest::newRow("sum kept") << u"[1]+[2]"_s << QString() << u"[1]+[2]"_s;
    QTest::newRow("rate of a sum kept") << u"([1]+[2])*.03"_s << QString() << u"([1]+[2])*.03"_s;
    QTest::newRow("named value kept") << u"[工程直接费]"_s << u"  "_s << u"[工程直接费]"_s;
}

// Only rows 1 and 2 have names, so [9] falls back to its number.
void TestReport::feeBasis()
{
    QFETCH(QString, formula);
    QFETCH(QString, note);
    QFETCH(QString, shown);
    const QHash<int, QString> names = {{1, u"直接费"_s}, {2, u"管理费"_s}};
    QCOMPARE(ProjectReport::FeeBasis(formula, note, names), shown);
}

// The saved file must start with the PDF signature. A path in a missing folder must throw
// EFileError and leave no file behind.
void TestReport::pdfFile()
{
    QTemporaryDir dir;
    TkvReportData data;
    data.Budget = budgetRows(2, 3);
    const TkvPreparedReport r = TkvPreparedReport::Prepare(TkvReportTemplate::Parse(kBudgetTemplate), data);
    const QString file = dir.filePath(u"预算书.pdf"_s);
    r.SavePdf(file, u"预算书"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5).startsWith("%PDF"));
    QVERIFY_THROWS_EXCEPTION(EFileError, r.SavePdf(dir.filePath(u"no/such/folder/x.pdf"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"no/such/folder/x.pdf"_s)));

    // The glyphs in the file read back as the report's text.
    if (!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {
        QProcess p;
        p.start(u"pdftotext"_s, {file, u"-"_s});
        QVERIFY(p.waitForFinished(30000));
        // Whitespace is removed from both sides, because the extracted text breaks lines and
        // places spaces differently from the ops.
        auto squeezed = [](QString t) {
            t.removeIf([](QChar c) { return c.isSpace(); });
            return t;
        };
        const QString read = squeezed(QString::fromUtf8(p.readAllStandardOutput()));
        for (const QString& t : texts(r, 0))
            QVERIFY2(read.contains(squeezed(t)), qPrintable(t));
    }

    // The same pages paint on a picture.
    const QImage img = r.PageImage(0, 50);
    // A4 width is 210 mm; at 50 dpi that is int(413.4) = 413 pixels.
    QCOMPARE(img.width(), int(210 / 25.4 * 50));
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    // More than 200 dark pixels shows the page painted its text.
    QVERIFY(dark > 200);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
