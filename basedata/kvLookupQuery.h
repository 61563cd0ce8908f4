#pragma once
// What the quick-input panel of the budget sheet offers for a column, and how
// a typed text finds its entry there. Places and categories come from the
// category table by their parent, library items from the item library (of
// the row's category, when it has one), units from the unit table, remarks
// from the remark table (those naming the row's category, when it has one).
// A keyword narrows what is offered to entries whose name contains it.
//
// A typed text is matched by exact query code, query-code prefix, exact name,
// then name prefix: the first shown entry of the first of these that has one
// becomes the match. Remarks are joined, never matched. An entry taken from
// the lookup is the match itself, as long as it is shown.
//
// Latin letters compare in either case and nothing else is folded: a
// Chinese text is compared as it stands.

#include "qxDataSet.h"

#include <QList>
#include <QString>
#include <functional>

class TDataModule_Data;

class TkvLookupQuery {
public:
    enum TFilterMode { fmNone = 0, fmEquals = 1, fmContains = 2 };

    explicit TkvLookupQuery(TDataModule_Data& data);
    TkvLookupQuery(const TkvLookupQuery&) = delete;
    TkvLookupQuery& operator=(const TkvLookupQuery&) = delete;

    // The lookup: a clone over the table that serves the column, filtered.
    TqxDataSet CDS_LookUp;

    // Whether a budget field is looked up (施工地点, 项目类别, 项目名称, 单位, 备注).
    static bool LooksUp(const QString& fieldName);
    // The field of a column's entries that is shown first and matched by name.
    static QString DisplayField(const QString& fieldName);

    // Opens the lookup for a budget field; kind is the category of the
    // budget's row. The keyword is cleared and nothing is matched. measure
    // sees every entry of the source before the filter applies, so that what
    // a keyword or "all" shows later fits too. False for a field not looked up.
    bool Open(const QString& fieldName, const QString& kind,
              const std::function<void(TqxDataSet& all)>& measure = {});
    // Serves the lookup from table, filtered by a field; fmNone shows it all.
    void SetSource(const QString& fieldName, TqxDataSet& table, const QString& filterField, TFilterMode filterMode,
                   const QString& filterValue, const std::function<void(TqxDataSet& all)>& measure = {});
    // The field the lookup is open for; empty before the first opening.
    const QString& Field() const { return FField; }

    // The keyword narrows the entries; all shows the whole source, without
    // the column's filter or the keyword. Both match input again (FollowMatch).
    void SetKeyword(const QString& keyword, bool all, const QString& input);
    void SetAll(bool all, const QString& input);

    // The user typed input: the match is sought afresh.
    void InputTyped(const QString& input);
    // The input is the lookup's current entry (picked with the keys or the
    // mouse): it is the match, except on the remark page.
    void TakeCurrent();
    // After the filter changed: back onto the entry taken from the lookup
    // while it is shown, or else a match of input among what is shown now.
    void FollowMatch(const QString& input);
    // Whether the input names a shown entry.
    bool Matched() const;
    // Whether a non-empty input matched nothing (the remark page matches
    // nothing and says nothing).
    bool Unmatched(const QString& input) const;
    // Makes the match the lookup's current entry; false without one.
    bool GotoMatch();

    // Whether the lookup shows any entry.
    bool HasEntries() const;
    // The current entry's display text; empty when the lookup shows no rows.
    QString CurrentText() const;
    // The display texts of rows, in the lookup's order, joined by ",";
    // rows no longer there are left out.
    QString JoinedTexts(QList<TqxBookmark> rows);
    bool HasDisplayField() const { return FDisplayFieldIndex >= 0; }

    // Told after every matching of input, also one that failed.
    std::function<void()> OnMatch;

private:
    void MatchInput(const QString& input);
    void FilterRecord(TqxDataSet* dataSet, bool& accept);

    TDataModule_Data& FData;
    QString FField;
    QString FFilterField;
    QString FFilterValue; // Latin letters already in upper case
    TFilterMode FFilterMode = fmNone;
    QString FKeyword;     // likewise
    int FFilterFieldIndex = -1;
    int FDisplayFieldIndex = -1;
    TqxBookmark FMatch;            // the entry the input matched; null: none
    bool FInputFromLookup = false; // the input is an entry's text, not typed
};
