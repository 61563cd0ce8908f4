#include "kvLookupQuery.h"

#include "DataModule_App.h"
#include "kvYssFields.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The budget's columns the panel serves.
const QString kPlace = YssField::Place;
const QString kKind = YssField::Kind;
const QString kName = YssField::Name;
const QString kUnit = YssField::Unit;
const QString kMemo = YssField::Note;
const QString kQueryCode = u"查询码"_s;
const QString kParent = u"父类别"_s;
const QString kCategoryName = u"类别名称"_s;

QString UpperLatin(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return text;
}

} // namespace

TkvLookupQuery::TkvLookupQuery(TDataModule_Data& data) : FData(data)
{
    CDS_LookUp.OnFilterRecord = [this](TqxDataSet* ds, bool& accept) { FilterRecord(ds, accept); };
}

bool TkvLookupQuery::LooksUp(const QString& fieldName) { return !DisplayField(fieldName).isEmpty(); }

QString TkvLookupQuery::DisplayField(const QString& fieldName)
{
    if (fieldName == kPlace || fieldName == kKind)
        return kCategoryName;
    if (fieldName == kName || fieldName == kUnit || fieldName == kMemo)
        return fieldName;
    return QString();
}

// ---------------------------------------------------------------- the source and its filter

bool TkvLookupQuery::Open(const QString& fieldName, const QString& kind,
                          const std::function<void(TqxDataSet& all)>& measure)
{
    if (!LooksUp(fieldName))
        return false;
    // Every opening starts from the whole list: the last keyword is gone
    // before the new source is filtered.
    FKeyword.clear();
    if (fieldName == kPlace || fieldName == kKind)
        SetSource(fieldName, FData.CDS_SYSItemCate, kParent, fmEquals, fieldName, measure);
    else if (fieldName == kName)
        kind.isEmpty() ? SetSource(fieldName, FData.CDS_SYSItems, QString(), fmNone, QString(), measure)
                       : SetSource(fieldName, FData.CDS_SYSItems, kKind, fmEquals, kind, measure);
    else if (fieldName == kUnit)
        SetSource(fieldName, FData.CDS_MeasureUnit, QString(), fmNone, QString(), measure);
    else
        kind.isEmpty() ? SetSource(fieldName, FData.CDS_Memos, QString(), fmNone, QString(), measure)
                       : SetSource(fieldName, FData.CDS_Memos, kKind, fmContains, kind, measure);
    return true;
}

void TkvLookupQuery::SetSource(const QString& fieldName, TqxDataSet& table, const QString& filterField,
                               TFilterMode filterMode, const QString& filterValue,
                               const std::function<void(TqxDataSet& all)>& measure)
{
    FField = fieldName;
    FFilterField = filterField;
    FFilterMode = filterMode;
    FFilterValue = UpperLatin(filterValue);
    FMatch = {};
    FInputFromLookup = false;
    CDS_LookUp.SetFiltered(false);
    CDS_LookUp.CloneCursor(table);
    if (measure)
        measure(CDS_LookUp);
    const TqxField* filterFieldOf = filterField.isEmpty() ? nullptr : CDS_LookUp.FindField(filterField);
    FFilterFieldIndex = filterFieldOf ? filterFieldOf->Index() : -1;
    const QString display = DisplayField(fieldName);
    const TqxField* displayField = display.isEmpty() ? nullptr : CDS_LookUp.FindField(display);
    FDisplayFieldIndex = displayField ? displayField->Index() : -1;
    CDS_LookUp.SetFiltered(true);
    CDS_LookUp.First();
}

void TkvLookupQuery::FilterRecord(TqxDataSet* dataSet, bool& accept)
{
    if (!FFilterField.isEmpty() && FFilterMode != fmNone) {
        const QString text = FFilterFieldIndex >= 0 ? UpperLatin(dataSet->Fields(FFilterFieldIndex)->AsString())
                                                    : QString();
        accept = FFilterMode == fmEquals ? text == FFilterValue : text.contains(FFilterValue);
    }
    if (accept && !FKeyword.isEmpty()) {
        const QString text = FDisplayFieldIndex >= 0
                                 ? UpperLatin(dataSet->Fields(FDisplayFieldIndex)->AsString())
                                 : QString();
        accept = text.contains(FKeyword);
    }
}

void TkvLookupQuery::SetKeyword(const QString& keyword, bool all, const QString& input)
{
    FKeyword = UpperLatin(keyword);
    if (!CDS_LookUp.Active())
        return;
    CDS_LookUp.SetFiltered(false);
    CDS_LookUp.SetFiltered(!all);
    FollowMatch(input);
}

void TkvLookupQuery::SetAll(bool all, const QString& input)
{
    if (!CDS_LookUp.Active())
        return;
    CDS_LookUp.SetFiltered(!all);
    FollowMatch(input);
}

// ---------------------------------------------------------------- matching

void TkvLookupQuery::InputTyped(const QString& input)
{
    FInputFromLookup = false;
    MatchInput(input);
}

// A full code wins over a longer code it starts ("smfhdb" is 实木复合地板, not
// 实木复合地板铺设 listed before it), and a full name over a longer one.
// Nothing found leaves the lookup where it was, with nothing matched.
void TkvLookupQuery::MatchInput(const QString& input)
{
    FMatch = {};
    struct Told {
        const std::function<void()>& tell;
        ~Told()
        {
            if (tell)
                tell();
        }
    } told{OnMatch};
    if (input.isEmpty() || FField == kMemo || !CDS_LookUp.Active())
        return;
    const QString display = FDisplayFieldIndex >= 0 ? DisplayField(FField) : QString();
    const std::pair<QString, TqxLocateOptions> tiers[] = {{kQueryCode, loCaseInsensitive},
                                                          {kQueryCode, loCaseInsensitive | loPartialKey},
                                                          {display, loCaseInsensitive},
                                                          {display, loCaseInsensitive | loPartialKey}};
    for (const auto& [field, options] : tiers) {
        if (!field.isEmpty() && CDS_LookUp.Locate(field, input, options)) {
            FMatch = CDS_LookUp.GetBookmark();
            return;
        }
    }
}

// A text taken from the lookup is the entry itself: searching with it again
// could land on an earlier entry of the same name.
void TkvLookupQuery::TakeCurrent()
{
    FInputFromLookup = true;
    FMatch = FField != kMemo && HasEntries() ? CDS_LookUp.GetBookmark() : TqxBookmark();
    if (OnMatch)
        OnMatch();
}

// A typed text is matched again against what is shown now, so that a wider
// list brings back a better match; an entry taken from the lookup stays
// taken as long as it is shown.
void TkvLookupQuery::FollowMatch(const QString& input)
{
    if (FField == kMemo || !CDS_LookUp.Active())
        return;
    if (FInputFromLookup && Matched())
        CDS_LookUp.GotoBookmark(FMatch);
    else
        MatchInput(input);
}

bool TkvLookupQuery::Matched() const
{
    return !FMatch.IsNull() && CDS_LookUp.Active() && CDS_LookUp.BookmarkValid(FMatch);
}

// The list keeps a current row whatever was typed; when the text matched
// none, Enter stores the text itself.
bool TkvLookupQuery::Unmatched(const QString& input) const
{
    return !input.isEmpty() && FField != kMemo && !Matched();
}

bool TkvLookupQuery::GotoMatch()
{
    if (!Matched())
        return false;
    CDS_LookUp.GotoBookmark(FMatch);
    return true;
}

// ---------------------------------------------------------------- entries

bool TkvLookupQuery::HasEntries() const { return CDS_LookUp.Active() && !CDS_LookUp.IsEmpty(); }

QString TkvLookupQuery::CurrentText() const
{
    if (!HasEntries() || FDisplayFieldIndex < 0)
        return QString();
    return CDS_LookUp.Fields(FDisplayFieldIndex)->AsString();
}

QString TkvLookupQuery::JoinedTexts(QList<TqxBookmark> rows)
{
    if (FDisplayFieldIndex < 0)
        return QString();
    std::sort(rows.begin(), rows.end(),
              [this](const TqxBookmark& a, const TqxBookmark& b) { return CDS_LookUp.RowOf(a) < CDS_LookUp.RowOf(b); });
    QStringList texts;
    for (const TqxBookmark& row : rows)
        if (CDS_LookUp.BookmarkValid(row))
            texts << CDS_LookUp.TextAt(row, FDisplayFieldIndex);
    return texts.join(u',');
}
