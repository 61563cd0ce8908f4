/*
 * Reads and writes one field of the dataset's active row, converting between the stored cell and
 * text, numbers, booleans and QVariant. Getters take the row from FDataSet->ActiveRow() and switch
 * on the field kind. Setters convert first, then write the cell into FDataSet->Buffer() between
 * BeginFieldWrite and EndFieldWrite. Dates are stored as day numbers with 0001-01-01 as day 1,
 * times as milliseconds since midnight in 32 bits, and date-times as a double: day number times
 * 86400000 plus the time's milliseconds. Setters often forward to one another, e.g. a boolean into
 * a Float field goes SetAsBoolean, SetAsInteger, then SetAsFloat.
 */
#include "qxField.h"

#include "GbkText.h"
#include "qxDataSet.h"
#include "qxErrors.h"
#include "qxNumbers.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Julian day of 0001-01-01, so that date becomes day number 1: dayNumberOf(QDate(1,1,1)) is 1 and
// dateOf(1) gives it back; day 2 is the next day.
qint64 firstDay() { return QDate(1, 1, 1).toJulianDay(); }
QDate dateOf(qint64 dayNumber) { return QDate::fromJulianDay(firstDay() + dayNumber - 1); }
qint64 dayNumberOf(const QDate& d) { return d.toJulianDay() - firstDay() + 1; }

// Splits a stored date-time into day number and time of day: with ms = 86400000 + 3600000, days is
// 1, giving 0001-01-01 01:00:00. floor keeps the time of day non-negative for values below zero.
QDateTime dateTimeOf(double ms)
{
    const double days = std::floor(ms / double(kMsPerDay));
    if (!(std::fabs(days) < 1e9)) // also NaN: no date of a calendar
        return QDateTime();
    return QDateTime(dateOf(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms - days * double(kMsPerDay))));
}

// Inverse of dateTimeOf: the date's day number times 86400000 plus the milliseconds since
// midnight; only the date and time parts are read, not the zone.
double msOf(const QDateTime& dt)
{
    return double(dayNumberOf(dt.date())) * double(kMsPerDay) + dt.time().msecsSinceStartOfDay();
}

QString timeText(const QTime& t)
{
    // Milliseconds appear only when non-zero, so 08:30:00 and 08:30:00.250 both read back through
    // ISODateWithMs in SetAsString.
    return t.toString(t.msec() != 0 ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s);
}

// The texts a boolean is read from: True/False as written, and the words the
// configuration files use.
std::optional<bool> parseBoolText(const QString& text)
{
    const QString t = text.trimmed();
    // Comparison is case-insensitive on the trimmed text, so " TRUE " and "-1" both give true;
    // text not listed gives nullopt, which AsBoolean and SetAsString turn into BadValue.
    for (const char16_t* w : {u"true", u"yes", u"是", u"1", u"-1"})
        if (t.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return true;
    for (const char16_t* w : {u"false", u"no", u"否", u"0"})
        if (t.compare(QStringView(w), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

QString boolText(bool v) { return v ? u"True"_s : u"False"_s; }

} // namespace

std::optional<bool> TqxField::ParseBool(const QString& text)
{
    return parseBoolText(text);
}

// Kind names shown in BadValue's message; a value outside the listed kinds gives empty text.
QString FieldKindName(TqxFieldKind kind)
{
    switch (kind) {
    case TqxFieldKind::String:
        return u"字符串"_s;
    case TqxFieldKind::Integer:
        return u"整数"_s;
    case TqxFieldKind::Float:
        return u"浮点数"_s;
    case TqxFieldKind::Money:
        return u"货币"_s;
    case TqxFieldKind::Boolean:
        return u"布尔"_s;
    case TqxFieldKind::Date:
        return u"日期"_s;
    case TqxFieldKind::Time:
        return u"时间"_s;
    case TqxFieldKind::DateTime:
        return u"日期时间"_s;
    }
    return QString();
}

TqxField::TqxField(TqxDataSet* dataSet, int index, const TqxFieldDef& def)
    : FDataSet(dataSet), FIndex(index), FDef(def)
{
}

bool TqxField::IsNumeric() const
{
    return FDef.Kind == TqxFieldKind::Integer || FDef.Kind == TqxFieldKind::Float || FDef.Kind == TqxFieldKind::Money;
}

bool TqxField::IsNull() const
{
    const TqxRowView row = FDataSet->ActiveRow();
    return row.IsNull(FIndex);
}

QByteArrayView TqxField::AsGbk() const
{
    return GbkOf(FDataSet->ActiveRow());
}

QString TqxField::AsString() const
{
    return StringOf(FDataSet->ActiveRow());
}

QString TqxField::StringOf(const TqxRowView& row) const
{
    // Null gives empty text for every kind, before the kind is looked at.
    if (row.IsNull(FIndex))
        return QString();
    switch (FDef.Kind) {
    case TqxFieldKind::String:
        // Stored bytes are GBK and are decoded on each call, which AsGbk avoids.
        return Gbk::Decode(row.Bytes(FIndex));
    case TqxFieldKind::Integer:
        return QString::number(row.Int(FIndex));
    case TqxFieldKind::Float:
        return FloatToStr(row.Float(FIndex));
    case TqxFieldKind::Money:
        return MoneyToStr(row.Float(FIndex));
    case TqxFieldKind::Boolean:
        return boolText(row.Bool(FIndex));
    case TqxFieldKind::Date:
        return dateOf(row.Int(FIndex)).toString(Qt::ISODate);
    case TqxFieldKind::Time:
        // A time cell is read as its value cut to 32 bits, unsigned: milliseconds since midnight.
        return timeText(QTime::fromMSecsSinceStartOfDay(int(quint32(row.Cells[FIndex]))));
    case TqxFieldKind::DateTime: {
        // Formatted as the ISO date, a space, then timeText, e.g. 0001-01-01 01:00:00.
        const QDateTime dt = dateTimeOf(row.Float(FIndex));
        return dt.date().toString(Qt::ISODate) + u' ' + timeText(dt.time());
    }
    }
    return QString();
}

qint32 TqxField::AsInteger() const
{
    const TqxRowView row = FDataSet->ActiveRow();
    // Null reads as 0 for every kind; the switch only sees stored values.
    if (row.IsNull(FIndex))
        return 0;
    switch (FDef.Kind) {
    case TqxFieldKind::String: {
        bool ok = false;
        const QString text = AsString();
        // Text must be a whole number once trimmed: " 42 " gives 42, while "4.2" or "abc" raise
        // BadValue, which never returns.
        const qint32 v = text.trimmed().toInt(&ok);
        if (!ok)
            BadValue(text);
        return v;
    }
    case TqxFieldKind::Float:
    case TqxFieldKind::Money:
    case TqxFieldKind::DateTime: {
        // std::round rounds halves away from zero (2.5 gives 3, -2.5 gives -3); a date-time gives
        // its millisecond count, which mostly overflows. The negated range test also rejects NaN.
        const double v = std::round(row.Float(FIndex));
        if (!(v >= double(std::numeric_limits<qint32>::min()) && v <= double(std::numeric_limits<qint32>::max())))
            throw EKavelinErr(u"字段“"_s + FDef.Name + u"”的值 "_s + AsString() + u" 超出了整数的范围！"_s);
        return qint32(v);
    }
    case TqxFieldKind::Boolean:
        return row.Bool(FIndex) ? 1 : 0;
    case TqxFieldKind::Time:
        return qint32(quint32(row.Cells[FIndex]));
    default:
        // Integer and Date: a date gives its day number.
        return row.Int(FIndex);
    }
}

double TqxField::AsFloat() const
{
    const TqxRowView row = FDataSet->ActiveRow();
    if (row.IsNull(FIndex))
        return 0;
    switch (FDef.Kind) {
    case TqxFieldKind::String: {
        bool ok = false;
        const QString text = AsString();
        // As in AsInteger, the trimmed text must parse or BadValue is raised.
        const double v = text.trimmed().toDouble(&ok);
        if (!ok)
            BadValue(text);
        return v;
    }
    case TqxFieldKind::Float:
    case TqxFieldKind::Money:
    case TqxFieldKind::DateTime:
        return row.Float(FIndex);
    case TqxFieldKind::Boolean:
        return row.Bool(FIndex) ? 1 : 0;
    case TqxFieldKind::Time:
        return double(quint32(row.Cells[FIndex]));
    default:
        return row.Int(FIndex);
    }
}

bool TqxField::AsBoolean() const
{
    const TqxRowView row = FDataSet->ActiveRow();
    if (row.IsNull(FIndex))
        return false;
    switch (FDef.Kind) {
    case TqxFieldKind::String: {
        const QString text = AsString();
        const std::optional<bool> v = TqxField::ParseBool(text);
        if (!v)
            BadValue(text);
        // BadValue never returns, so *v is only reached with a value.
        return *v;
    }
    case TqxFieldKind::Boolean:
        return row.Bool(FIndex);
    default:
        // Every other kind is true when its number is non-zero: a time of exactly midnight reads
        // false, and a date reads true unless its day number is 0.
        return AsFloat() != 0;
    }
}

QVariant TqxField::AsVariant() const
{
    const TqxRowView row = FDataSet->ActiveRow();
    if (row.IsNull(FIndex))
        return QVariant();
    switch (FDef.Kind) {
    case TqxFieldKind::String:
        return AsString();
    case TqxFieldKind::Integer:
        return row.Int(FIndex);
    case TqxFieldKind::Float:
    case TqxFieldKind::Money:
        return row.Float(FIndex);
    case TqxFieldKind::Boolean:
        return row.Bool(FIndex);
    // Dates and times come back as QDate, QTime and QDateTime rather than as their stored numbers.
    case TqxFieldKind::Date:
        return dateOf(row.Int(FIndex));
    case TqxFieldKind::Time:
        return QTime::fromMSecsSinceStartOfDay(int(quint32(row.Cells[FIndex])));
    case TqxFieldKind::DateTime:
        return dateTimeOf(row.Float(FIndex));
    }
    return QVariant();
}

void TqxField::BadValue(const QString& text) const
{
    // The message names the rejected text, the field name and the kind's name from FieldKindName.
    throw EKavelinErr(u"“"_s + text + u"”不是字段“"_s + FDef.Name + u"”的有效"_s + FieldKindName(FDef.Kind) +
                      u"值！"_s);
}

void TqxField::Clear()
{
    FDataSet->BeginFieldWrite(this);
    FDataSet->Buffer().SetNull(FIndex);
    FDataSet->EndFieldWrite(this);
}

void TqxField::SetAsString(const QString& value)
{
    FDataSet->BeginFieldWrite(this);
    TqxRecord& buffer = FDataSet->Buffer();
    // Text fields skip trimming and the blank test: the text is encoded and cut to FDef.Size with
    // its whitespace as given.
    if (FDef.Kind == TqxFieldKind::String) {
        buffer.SetBytes(FIndex, Gbk::EncodeLimited(value, FDef.Size));
        FDataSet->EndFieldWrite(this);
        return;
    }
    const QString t = value.trimmed();
    // For every other kind, blank text after trimming clears the field to null.
    if (t.isEmpty()) {
        buffer.SetNull(FIndex);
        FDataSet->EndFieldWrite(this);
        return;
    }
    bool ok = false;
    quint64 bits = 0;
    switch (FDef.Kind) {
    case TqxFieldKind::Integer:
        // ok stays false on a bad integer, so the check below raises BadValue.
        bits = qxCell::FromInt(t.toInt(&ok));
        break;
    case TqxFieldKind::Float:
    case TqxFieldKind::Money: {
        // toDouble takes "nan" and "inf"; neither is an amount or a quantity,
        // and either would spread through every total computed from it.
        const double v = t.toDouble(&ok);
        ok = ok && std::isfinite(v);
        // Money is rounded by RoundMoney before storing; Float is stored as parsed.
        bits = qxCell::FromFloat(FDef.Kind == TqxFieldKind::Money ? RoundMoney(v) : v);
        break;
    }
    case TqxFieldKind::Boolean:
        if (const std::optional<bool> b = TqxField::ParseBool(t)) {
            bits = qxCell::FromBool(*b);
            ok = true;
        }
        break;
    case TqxFieldKind::Date:
        if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid()) {
            // Stored as a day number: the ISO date text goes through dayNumberOf.
            bits = qxCell::FromInt(qint32(dayNumberOf(d)));
            ok = true;
        }
        break;
    case TqxFieldKind::Time:
        if (const QTime tm = QTime::fromString(t, Qt::ISODateWithMs); tm.isValid()) {
            // ISODateWithMs takes 08:30:00 or 08:30:00.250; the latter stores 30600250.
            bits = quint32(tm.msecsSinceStartOfDay());
            ok = true;
        }
        break;
    case TqxFieldKind::DateTime: {
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
        if (dt.isValid()) {
            bits = qxCell::FromFloat(msOf(dt));
            ok = true;
        }
        break;
    }
    case TqxFieldKind::String:
        break;
    }
    // One check for all kinds; the message quotes the text as given, untrimmed.
    if (!ok)
        BadValue(value);
    // The cell is written only after a successful parse.
    buffer.SetCell(FIndex, bits);
    FDataSet->EndFieldWrite(this);
}

void TqxField::SetAsGbk(QByteArrayView bytes)
{
    if (FDef.Kind != TqxFieldKind::String) {
        // Non-text kinds decode the bytes and parse them as text, so they trim, turn blank into
        // null and validate just as SetAsString does.
        SetAsString(Gbk::Decode(bytes));
        return;
    }
    FDataSet->BeginFieldWrite(this);
    // FitLength gives how many leading bytes fit FDef.Size; only that prefix is stored.
    FDataSet->Buffer().SetBytes(FIndex, bytes.first(Gbk::FitLength(bytes, FDef.Size)));
    FDataSet->EndFieldWrite(this);
}

void TqxField::SetAsInteger(qint32 value)
{
    switch (FDef.Kind) {
    case TqxFieldKind::Integer:
    case TqxFieldKind::Date:
        FDataSet->BeginFieldWrite(this);
        // Integer and Date store the value as is; for a date it is a day number, so 1 means
        // 0001-01-01.
        FDataSet->Buffer().SetCell(FIndex, qxCell::FromInt(value));
        FDataSet->EndFieldWrite(this);
        return;
    case TqxFieldKind::Boolean:
        SetAsBoolean(value != 0);
        return;
    case TqxFieldKind::String:
        SetAsString(QString::number(value));
        return;
    default:
        // Float, Money, Time and DateTime go through SetAsFloat, which rounds money and
        // range-checks a time.
        SetAsFloat(value);
        return;
    }
}

void TqxField::SetAsFloat(double value)
{
    quint64 bits = 0;
    switch (FDef.Kind) {
    case TqxFieldKind::String:
        SetAsString(FloatToStr(value));
        return;
    case TqxFieldKind::Boolean:
        SetAsBoolean(value != 0);
        return;
    case TqxFieldKind::Integer:
    case TqxFieldKind::Date:
    case TqxFieldKind::Time: {
        const double v = std::round(value);
        // Integer and Date accept the qint32 range, Time 0 to 86399999 ms. After rounding,
        // 86399999.4 is kept but 86399999.6 becomes 86400000 and is refused; NaN fails the negated
        // test too.
        const double lo = FDef.Kind == TqxFieldKind::Time ? 0 : double(std::numeric_limits<qint32>::min());
        const double hi = FDef.Kind == TqxFieldKind::Time ? double(kMsPerDay - 1) : double(std::numeric_limits<qint32>::max());
        if (!(v >= lo && v <= hi))
            throw EKavelinErr(u"数值 "_s + QString::number(value, 'g', 15) + u" 超出了字段“"_s + FDef.Name +
                              u"”的范围！"_s);
        // Computed before BeginFieldWrite, so an out-of-range value throws before any write
        // begins.
        bits = FDef.Kind == TqxFieldKind::Time ? quint64(quint32(v)) : qxCell::FromInt(qint32(v));
        break;
    }
    case TqxFieldKind::Money:
        bits = qxCell::FromFloat(RoundMoney(value));
        break;
    default:
        // Float and DateTime are stored without a range check; DateTime takes the millisecond
        // count that msOf produces.
        bits = qxCell::FromFloat(value);
        break;
    }
    FDataSet->BeginFieldWrite(this);
    FDataSet->Buffer().SetCell(FIndex, bits);
    FDataSet->EndFieldWrite(this);
}

void TqxField::SetAsBoolean(bool value)
{
    // Text fields store the words True or False.
    if (FDef.Kind == TqxFieldKind::String) {
        SetAsString(boolText(value));
        return;
    }
    // Other non-boolean kinds store 1 or 0 through SetAsInteger, so a Float field gets 1.0 and a
    // Date field gets day 1.
    if (FDef.Kind != TqxFieldKind::Boolean) {
        SetAsInteger(value ? 1 : 0);
        return;
    }
    FDataSet->BeginFieldWrite(this);
    FDataSet->Buffer().SetCell(FIndex, qxCell::FromBool(value));
    FDataSet->EndFieldWrite(this);
}

void TqxField::SetAsVariant(const QVariant& value)
{
    // An invalid or null variant clears the field whatever its kind.
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        SetAsBoolean(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // Integers that fit qint32 go to SetAsInteger; larger ones, e.g. 3000000000, go to
        // SetAsFloat, which refuses them for Integer and Date fields but stores them in Float
        // ones.
        if (ok && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
            SetAsInteger(qint32(v));
        else
            SetAsFloat(value.toDouble());
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        SetAsFloat(value.toDouble());
        return;
    case QMetaType::QDate:
        if (FDef.Kind == TqxFieldKind::Date || FDef.Kind == TqxFieldKind::DateTime) {
            // A QDate reaches a Date or DateTime field as ISO text parsed back by SetAsString; a
            // DateTime field then takes midnight.
            SetAsString(value.toDate().toString(Qt::ISODate));
            return;
        }
        break;
    case QMetaType::QDateTime:
        if (FDef.Kind == TqxFieldKind::DateTime) {
            // A QDateTime keeps its time of day for a DateTime field; a Date field keeps only the
            // date.
            SetAsFloat(msOf(value.toDateTime()));
            return;
        }
        if (FDef.Kind == TqxFieldKind::Date) {
            SetAsString(value.toDateTime().date().toString(Qt::ISODate));
            return;
        }
        break;
    default:
        break;
    }
    // Every other type, and a date sent to a non-date field, goes through its text, so a QDate
    // into a String field stores its toString form.
    SetAsString(value.toString());
}

QString TqxField::DefaultText(bool display) const
{
    // Only a money field's display text differs: two decimals via FormatFixed, while editing shows
    // the full stored value from AsString.
    if (display && FDef.Kind == TqxFieldKind::Money) {
        const TqxRowView row = FDataSet->ActiveRow();
        return row.IsNull(FIndex) ? QString() : FormatFixed(row.Float(FIndex), 2);
    }
    return AsString();
}

QString TqxField::DisplayText() const
{
    QString text = DefaultText(true);
    // The handler receives the default text and may overwrite it; const_cast is needed because the
    // event takes a non-const sender.
    if (OnGetText)
        OnGetText(const_cast<TqxField*>(this), text, true);
    return text;
}

QString TqxField::Text() const
{
    QString text = DefaultText(false);
    if (OnGetText)
        OnGetText(const_cast<TqxField*>(this), text, false);
    return text;
}
