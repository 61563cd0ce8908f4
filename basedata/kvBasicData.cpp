#include "kvBasicData.h"

#include "DataModule_App.h"
#include "kvQueryCode.h"
#include "qxErrors.h"
#include "qxPrompter.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

const QString kPlaceParent = u"施工地点"_s;
const QString fCategories = u"项目类别"_s;
const QString fWordKind = u"类别"_s;

// A remark being inserted into an empty table is a row all the same.
bool HasRow(const TqxDataSet& table)
{
    return !table.IsEmpty() || table.State() == TqxDataSetState::Insert;
}

} // namespace

const QString TkvBasicData::AllCategories = u"<所有类别>"_s;

const QStringList& TkvBasicData::WordKinds()
{
    static const QStringList kinds = u"<无分类>,项目名称,项目类别,施工地点,备注"_s.split(u',');
    return kinds;
}

TkvBasicData::TkvBasicData(TDataModule_Data& data, QObject* parent) : QObject(parent), FData(data)
{
    TellError = [](const QString& message) {
        ShowMessage(message, QCoreApplication::applicationName(), TMsgIcon::Error);
    };
    FCategoryEntries = {AllCategories};
    FData.ListItemCategories(FCategoryEntries);

    cds_Place.BeforePost = [this](TqxDataSet* ds) { PlaceBeforePost(ds); };
    cds_Words.BeforePost = [this](TqxDataSet* ds) { WordsBeforePost(ds); };
    cds_Memos.OnNewRecord = [](TqxDataSet* ds) { ds->FieldByName(fCategories)->SetAsString(QString()); };
    cds_Memos.AfterScroll = [this](TqxDataSet*) { Q_EMIT MemoChanged(); };
    cds_Memos.AfterCancel = [this](TqxDataSet*) { Q_EMIT MemoChanged(); };

    cds_Place.CloneCursor(FData.CDS_SYSItemCate);
    cds_Place.SetFilter(u"父类别='"_s + kPlaceParent + u'\'');
    cds_Place.SetFiltered(true);
    cds_Place.First();
    cds_Words.CloneCursor(FData.CDS_Words);
    cds_Words.First();
    cds_Memos.CloneCursor(FData.CDS_Memos);
    cds_Memos.First();

    // After the table rules, which the watches keep running first.
    const auto tell = [](const QString& message) { ShowMessage(message, u"提示"_s, TMsgIcon::Information); };
    FCodeWatches.push_back(std::make_unique<TkvQueryCodeWatch>(FData.CDS_MeasureUnit, u"单位"_s, tell));
    FCodeWatches.push_back(std::make_unique<TkvQueryCodeWatch>(cds_Memos, u"备注"_s, tell));
    FCodeWatches.push_back(std::make_unique<TkvQueryCodeWatch>(cds_Place, u"类别名称"_s, tell));

    for (int table = 0; table < TableCount; ++table)
        FOwnChanges.Record(*Table(table));
}

TkvBasicData::~TkvBasicData() = default;

TqxDataSet* TkvBasicData::Table(int table)
{
    switch (table) {
    case tbUnit:
        return &FData.CDS_MeasureUnit;
    case tbMemo:
        return &cds_Memos;
    case tbPlace:
        return &cds_Place;
    case tbWords:
        return &cds_Words;
    default:
        return nullptr;
    }
}

QString TkvBasicData::ReadOnlyNote(int table)
{
    const TqxDataSet* cursor = Table(table);
    return cursor ? FData.ReadOnlyNote(*cursor) : QString();
}

// ---------------------------------------------------------------- saving and closing

bool TkvBasicData::HasChanges()
{
    // A typed row is not posted to be asked about: posting writes it, and
    // the answer may well be to drop it.
    for (int table = 0; table < TableCount; ++table) {
        const TqxDataSet* cursor = Table(table);
        if (cursor->Editing() && cursor->Modified())
            return true;
    }
    return FOwnChanges.HasChanges();
}

// A row appended by Enter and left untouched is dropped, not saved as an empty row.
bool TkvBasicData::PostPendingEdits()
{
    for (const int table : {tbMemo, tbPlace, tbUnit, tbWords}) {
        try {
            Table(table)->CheckBrowseMode();
        } catch (const Exception& e) {
            Q_EMIT TableToMend(table);
            TellError(e.Message);
            return false;
        }
    }
    return true;
}

bool TkvBasicData::Save()
{
    if (!PostPendingEdits())
        return false;
    // Posting wrote the tables; what a failed write left unsaved is written
    // again here, and a failure keeps the changes counted.
    bool saved = true;
    for (const int table : {tbUnit, tbMemo, tbPlace, tbWords})
        saved = FData.SaveTable(*Table(table)) && saved;
    if (saved)
        FOwnChanges.Forget();
    return saved;
}

void TkvBasicData::Cancel()
{
    for (int table = 0; table < TableCount; ++table)
        Table(table)->Cancel();
    // Each table that changes back is written again at once.
    try {
        FOwnChanges.TakeBack();
    } catch (const Exception& e) {
        TellError(e.Message);
    }
    Q_EMIT MemoChanged();
}

bool TkvBasicData::CloseQuery()
{
    if (!HasChanges())
        return true;
    switch (ShowMessage(u"数据已被修改，是否保存？"_s, u"提示"_s, TMsgIcon::Question, mbYes | mbNo | mbCancel)) {
    case mbYes:
        return Save(); // what could not be saved keeps the editing going
    case mbNo:
        Cancel();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- table rules

void TkvBasicData::PlaceBeforePost(TqxDataSet* dataSet)
{
    dataSet->FieldByName(u"父类别"_s)->SetAsString(kPlaceParent);
}

void TkvBasicData::WordsBeforePost(TqxDataSet* dataSet)
{
    const int kind = FWordKind;
    // While all words are shown, an edited word keeps the kind it has; only
    // a new one becomes a word for all kinds.
    if (kind <= 0 && dataSet->State() != TqxDataSetState::Insert)
        return;
    dataSet->FieldByName(fWordKind)->SetAsString(kind > 0 ? WordKinds()[kind] : QString());
}

void TkvBasicData::SetWordKind(int kind)
{
    // A word still being typed gets the kind it was typed under.
    cds_Words.CheckBrowseMode();
    FWordKind = kind;
    try {
        if (kind <= 0) {
            cds_Words.SetFiltered(false);
        } else {
            cds_Words.SetFilter(fWordKind + u"='"_s + WordKinds()[kind] + u'\'');
            cds_Words.SetFiltered(true);
        }
    } catch (const Exception& e) {
        TellError(e.Message);
    }
}

// ---------------------------------------------------------------- remark categories

bool TkvBasicData::HasMemo() const { return HasRow(cds_Memos); }

QList<bool> TkvBasicData::MemoCategoryChecks()
{
    QList<bool> checks(FCategoryEntries.size(), false);
    if (!HasMemo())
        return checks;
    const QString value = cds_Memos.FieldByName(fCategories)->AsString();
    if (value.isEmpty()) {
        checks[0] = true;
        return checks;
    }
    for (const QString& part : value.split(u';'))
        for (qsizetype i = 0; i < FCategoryEntries.size(); ++i)
            if (FCategoryEntries[i] == part)
                checks[i] = true;
    return checks;
}

QString TkvBasicData::CategoriesAfterTick(QList<bool>& checks, int entry) const
{
    QString text;
    if (checks.size() <= 1 || entry < 0 || entry >= checks.size())
        return text;
    if (entry == 0) {
        if (checks[0])
            for (qsizetype i = 1; i < checks.size(); ++i)
                checks[i] = false;
        return text;
    }
    if (checks[entry])
        checks[0] = false;
    QStringList ticked;
    for (qsizetype i = 1; i < checks.size() && i < FCategoryEntries.size(); ++i)
        if (checks[i])
            ticked << FCategoryEntries[i];
    return ticked.join(u';');
}

void TkvBasicData::SetMemoCategories(const QString& categories)
{
    try {
        if (!cds_Memos.Editing())
            cds_Memos.Edit();
        cds_Memos.FieldByName(fCategories)->SetAsString(categories);
    } catch (const Exception& e) {
        TellError(e.Message);
    }
}
