#include "kvCategoryFilter.h"

#include "GbkText.h"
#include "qxDataSet.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString upperLatin(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return text;
}

// What the decoder makes of stored bytes: which two-byte codes (and whether
// the single byte 0x80) stand for a character, and which characters have a
// second code besides their own. A value free of those characters matches
// stored text exactly where its own bytes do, read character by character as
// the decoder reads them, so rows need no decoding.
struct TCodes {
    std::array<quint8, 0x10000> Mapped{}; // by lead << 8 | trail; [0x80] for the single byte
    QSet<char16_t> Ambiguous;
};

const TCodes& codes()
{
    static const std::unique_ptr<TCodes> codes = [] {
        auto t = std::make_unique<TCodes>();
        auto check = [&](const QByteArray& bytes, int at) {
            const QString c = Gbk::Decode(bytes);
            if (c.size() != 1 || c.at(0) == QChar::ReplacementCharacter)
                return;
            t->Mapped[size_t(at)] = 1;
            if (Gbk::Encode(c) != bytes)
                t->Ambiguous.insert(c.at(0).unicode());
        };
        check(QByteArray(1, char(0x80)), 0x80);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char code[2] = {char(lead), char(trail)};
                check(QByteArray(code, 2), (lead << 8) | trail);
            }
        }
        return t;
    }();
    return *codes;
}

inline uchar upperLatinByte(uchar c) { return c >= 'a' && c <= 'z' ? uchar(c - 32) : c; }

// Whether the stored text at p holds the value's bytes (m of them, Latin
// letters in upper case), a two-byte character as it is, a single byte with
// its letter case folded.
inline bool matchesAt(const uchar* p, const uchar* v, qsizetype m)
{
    for (qsizetype j = 0; j < m;) {
        if (v[j] >= 0x81 && v[j] <= 0xFE) {
            if (p[j] != v[j] || p[j + 1] != v[j + 1])
                return false;
            j += 2;
        } else {
            if (upperLatinByte(p[j]) != v[j])
                return false;
            ++j;
        }
    }
    return true;
}

// Where the decoder starts the next character after the one at i.
inline qsizetype nextCharacter(const uchar* p, qsizetype n, qsizetype i, const std::array<quint8, 0x10000>& mapped)
{
    const uchar b = p[i];
    if (b >= 0x81 && b <= 0xFE && i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] != 0xFF && mapped[size_t((b << 8) | p[i + 1])])
        return i + 2;
    return i + 1;
}

bool containsStored(QByteArrayView text, const QByteArray& value, const std::array<quint8, 0x10000>& mapped)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const auto* v = reinterpret_cast<const uchar*>(value.constData());
    const qsizetype n = text.size();
    const qsizetype m = value.size();
    if (m == 0)
        return true;
    for (qsizetype i = 0; n - i >= m; i = nextCharacter(p, n, i, mapped))
        if (upperLatinByte(p[i]) == v[0] && matchesAt(p + i, v, m))
            return true;
    return false;
}

bool passesStep(int mode, const QString& f, const QString& v)
{
    return mode == fmEquals ? f == v : f.contains(v);
}

} // namespace

TItemCate TItemCate::FromRow(const TqxDataSet& categories)
{
    TItemCate c;
    c.Name = categories.FieldByName(u"类别名称"_s)->AsString();
    c.Parent = categories.FieldByName(u"父类别"_s)->AsString();
    c.IsSystem = categories.FieldByName(u"系统"_s)->AsBoolean();
    c.FilterValue = categories.FieldByName(u"过滤内容"_s)->AsString();
    c.ConditionField = categories.FieldByName(u"条件字段"_s)->AsString();
    c.FilterMode = categories.FieldByName(u"过滤模式"_s)->AsInteger();
    return c;
}

bool PassesCategoryFilter(const QList<const TItemCate*>& rootToNode, const TqxDataSet& items)
{
    bool accept = true;
    for (const TItemCate* cate : rootToNode) {
        if (!accept)
            break;
        const TqxField* field = cate->ConditionField.isEmpty() ? nullptr : items.FindField(cate->ConditionField);
        if (!field)
            continue;
        const QString f = upperLatin(field->AsString());
        const QString v = upperLatin(cate->FilterValue);
        switch (cate->FilterMode) {
        case fmAll: accept = true; break;
        case fmEquals: accept = f == v; break;
        case fmContains: accept = f.contains(v); break;
        default: break;
        }
    }
    return accept;
}

// Once a category refuses a row nothing above can accept it again, and "all
// items" or an unknown mode leaves the answer as it is: only the steps that
// compare are kept, in order.
TCategoryFilter::TCategoryFilter(const QList<const TItemCate*>& rootToNode)
{
    for (const TItemCate* cate : rootToNode) {
        if (cate->ConditionField.isEmpty() || (cate->FilterMode != fmEquals && cate->FilterMode != fmContains))
            continue;
        TStep step{cate->ConditionField, cate->FilterMode, upperLatin(cate->FilterValue), {}, false};
        // A value with a character the decoder also makes of another code
        // (or none at all) is compared decoded, row by row.
        const QSet<char16_t>& ambiguous = codes().Ambiguous;
        step.ByBytes = Gbk::CanEncode(step.Value) &&
                       std::none_of(step.Value.begin(), step.Value.end(),
                                    [&](QChar c) { return ambiguous.contains(c.unicode()); });
        if (step.ByBytes)
            step.Bytes = Gbk::Encode(step.Value);
        FSteps.push_back(std::move(step));
    }
}

// Fields are found again whenever the table's fields may have changed (a
// reload with another structure): a step whose field is gone stops narrowing.
void TCategoryFilter::Resolve(const TqxDataSet& items) const
{
    for (const TStep& step : FSteps) {
        const TqxField* field = items.FindField(step.FieldName);
        step.Field = field ? field->Index() : -1;
        step.FieldObject = field;
        step.FieldNameData = field ? field->FieldName().constData() : nullptr;
        step.Stored = step.ByBytes && field && field->Kind() == TqxFieldKind::String;
    }
    FItems = &items;
    FFieldCount = items.FieldCount();
}

// Asked for every row, so kept to comparing pointers: a field that a reload
// replaced is another object, and its name another string.
bool TCategoryFilter::Resolved(const TqxDataSet& items) const
{
    if (FItems != &items || FFieldCount != items.FieldCount())
        return false;
    for (const TStep& step : FSteps) {
        if (step.Field < 0)
            continue;
        const TqxField* field = items.Fields(step.Field);
        if (field != step.FieldObject || field->FieldName().constData() != step.FieldNameData ||
            field->FieldName().size() != step.FieldName.size())
            return false;
    }
    return true;
}

bool TCategoryFilter::Passes(const TqxDataSet& items) const
{
    struct Active {
        QByteArrayView Gbk(const TqxField* f) const { return f->AsGbk(); }
        QString Text(const TqxField* f) const { return f->AsString(); }
    };
    return Check(items, Active{});
}

bool TCategoryFilter::Passes(const TqxDataSet& items, const TqxRowView& row) const
{
    struct Stored {
        const TqxRowView& Row;
        QByteArrayView Gbk(const TqxField* f) const { return f->GbkOf(Row); }
        QString Text(const TqxField* f) const { return f->StringOf(Row); }
    };
    return Check(items, Stored{row});
}

template <class Read>
bool TCategoryFilter::Check(const TqxDataSet& items, const Read& read) const
{
    if (FSteps.empty())
        return true;
    if (!Resolved(items))
        Resolve(items);
    const std::array<quint8, 0x10000>& mapped = codes().Mapped;
    for (const TStep& step : FSteps) {
        if (step.Field < 0)
            continue;
        const TqxField* field = step.FieldObject;
        bool pass;
        if (step.Stored) {
            const QByteArrayView text = read.Gbk(field);
            if (step.Mode == fmEquals)
                pass = text.size() == step.Bytes.size() &&
                       matchesAt(reinterpret_cast<const uchar*>(text.data()),
                                 reinterpret_cast<const uchar*>(step.Bytes.constData()), text.size());
            else
                pass = containsStored(text, step.Bytes, mapped);
        } else {
            pass = passesStep(step.Mode, upperLatin(read.Text(field)), step.Value);
        }
        if (!pass)
            return false;
    }
    return true;
}
