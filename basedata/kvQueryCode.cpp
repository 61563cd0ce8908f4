/*
 * Checks whether the 查询码 of the row being posted is already used by another row, by walking a
 * clone of the cursor. The watch wraps the cursor's own BeforePost and AfterPost: the check runs
 * in BeforePost, and its warning is held until AfterPost. The watch keeps the earlier handlers and
 * puts them back in its destructor, so it must be destroyed before the cursor.
 */
#include "kvQueryCode.h"

using namespace Qt::StringLiterals;

namespace {

const QString fQueryCode = u"查询码"_s;

bool SameCode(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QString QueryCodeTakenBy(TqxDataSet& cursor, const QString& nameField)
{
    const TqxField* codeField = cursor.FindField(fQueryCode);
    if (!codeField || !cursor.Editing())
        return {};
    const QString code = codeField->AsString();
    if (code.isEmpty())
        return {};
    // An edited row is still stored with its old values; a row being
    // inserted is not stored yet.
    const bool editing = cursor.State() == TqxDataSetState::Edit;
    const TqxBookmark self = editing ? cursor.GetBookmark() : TqxBookmark();

    TqxDataSet walk;
    walk.CloneCursor(cursor);
    const TqxField* walkCode = walk.FieldByName(fQueryCode);
    const TqxField* walkName = walk.FieldByName(nameField);
    // An inserted row has no stored copy to pass, so selfSeen starts true. The walk stops only
    // once an owner is found and, when editing, the row's own stored copy has been passed. For
    // example, editing row 3 to "t" while row 1 has "t": row 1 is found, and the walk goes on to
    // row 3; if row 3 already held "T", nothing is told.
    bool selfSeen = !editing;
    bool found = false;
    QString owner;
    for (walk.First(); !walk.Eof() && !(found && selfSeen); walk.Next()) {
        if (editing && walk.GetBookmark() == self) {
            if (SameCode(walkCode->AsString(), code))
                return {}; // the code it already had: nothing new to tell
            selfSeen = true;
        } else if (!found && SameCode(walkCode->AsString(), code)) {
            found = true;
            owner = walkName->AsString();
        }
    }
    if (!found)
        return {};
    return owner.isEmpty() ? u"另一行"_s : owner;
}

QString QueryCodeWarning(const QString& code, const QString& owner)
{
    return u"查询码“"_s + code + u"”已被“"_s + owner + u"”使用。"_s;
}

TkvQueryCodeWatch::TkvQueryCodeWatch(TqxDataSet& cursor, QString nameField, TTell tell)
    : FCursor(cursor), FNameField(std::move(nameField)), FTell(std::move(tell)), FBeforePost(cursor.BeforePost),
      FAfterPost(cursor.AfterPost)
{
    FCursor.BeforePost = [this](TqxDataSet* ds) {
        // Each post starts with no pending message, whatever an earlier post left behind.
        FPending.clear();
        if (FBeforePost)
            FBeforePost(ds);
        // This runs after the cursor's own BeforePost, so the code it reads is the one those rules
        // left.
        const QString owner = QueryCodeTakenBy(*ds, FNameField);
        if (!owner.isEmpty())
            FPending = QueryCodeWarning(ds->FieldByName(fQueryCode)->AsString(), owner);
    };
    FCursor.AfterPost = [this](TqxDataSet* ds) {
        if (FAfterPost)
            FAfterPost(ds);
        // FPending is emptied before tell runs, so a message is told at most once.
        const QString message = std::exchange(FPending, QString());
        if (!message.isEmpty() && FTell)
            FTell(message);
    };
}

TkvQueryCodeWatch::~TkvQueryCodeWatch()
{
    FCursor.BeforePost = FBeforePost;
    FCursor.AfterPost = FAfterPost;
}
