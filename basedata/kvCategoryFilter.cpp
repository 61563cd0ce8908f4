#include "kvCategoryFilter.h"

#include "GbkText.h"
#include "qxDataSet.h"

#include <QVarLengthArray>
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

// Which stored characters read back as themselves: a two-byte code (or the
// single byte 0x80) that decodes to a character whose own code it is. Text
// made only of these compares as bytes exactly as it compares decoded; any
// other byte (a code without a character, a second code of a character, a
// cut character) sends the row the slow way.
const std::array<quint8, 0x10000>& canonicalCodes()
{
    static const std::unique_ptr<std::array<quint8, 0x10000>> codes = [] {
        auto t = std::make_unique<std::array<quint8, 0x10000>>();
        t->fill(0);
        auto check = [&](const QByteArray& bytes, int at) {
            const QString c = Gbk::Decode(bytes);
            (*t)[size_t(at)] = c.size() == 1 && c.at(0) != QChar::ReplacementCharacter && Gbk::Encode(c) == bytes;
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

// The stored text with its Latin letters in upper case, and where its
// characters start; false when the text is not made of canonical codes.
using TFolded = QVarLengthArray<char, 256>;
using TStarts = QVarLengthArray<bool, 256>;

bool foldStored(QByteArrayView text, const std::array<quint8, 0x10000>& codes, TFolded& folded, TStarts* starts)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = text.size();
    folded.resize(n);
    if (starts)
        starts->resize(n);
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        if (starts)
            (*starts)[i] = true;
        if (b < 0x80) {
            folded[i++] = char(b >= 'a' && b <= 'z' ? b - 32 : b);
        } else if (b == 0x80) {
            if (!codes[0x80])
                return false;
            folded[i++] = char(b);
        } else {
            if (i + 1 >= n || !codes[size_t((b << 8) | p[i + 1])])
                return false;
            folded[i] = char(b);
            folded[i + 1] = char(p[i + 1]);
            if (starts)
                (*starts)[i + 1] = false;
            i += 2;
        }
    }
    return true;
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
        step.ByBytes = Gbk::CanEncode(step.Value);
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
    }
    FItems = &items;
    FFieldCount = items.FieldCount();
}

bool TCategoryFilter::Passes(const TqxDataSet& items) const
{
    if (FSteps.empty())
        return true;
    if (FItems != &items || FFieldCount != items.FieldCount() ||
        std::any_of(FSteps.begin(), FSteps.end(), [&](const TStep& s) {
            return s.Field >= 0 && items.Fields(s.Field)->FieldName() != s.FieldName;
        }))
        Resolve(items);
    const std::array<quint8, 0x10000>& codes = canonicalCodes();
    TFolded folded;
    TStarts starts;
    for (const TStep& step : FSteps) {
        if (step.Field < 0)
            continue;
        const TqxField* field = items.Fields(step.Field);
        bool pass;
        if (step.ByBytes && field->Kind() == TqxFieldKind::String &&
            foldStored(field->AsGbk(), codes, folded, step.Mode == fmContains ? &starts : nullptr)) {
            const QByteArrayView f(folded.constData(), folded.size());
            if (step.Mode == fmEquals) {
                pass = f == QByteArrayView(step.Bytes);
            } else {
                // A match counts only where a character starts: the trail
                // byte of one character and the lead of the next spell none.
                pass = step.Bytes.isEmpty();
                for (qsizetype at = f.indexOf(step.Bytes); !pass && at >= 0; at = f.indexOf(step.Bytes, at + 1))
                    pass = starts[at];
            }
        } else {
            pass = passesStep(step.Mode, upperLatin(field->AsString()), step.Value);
        }
        if (!pass)
            return false;
    }
    return true;
}
