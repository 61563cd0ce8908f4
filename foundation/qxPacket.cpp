/*
 * Reads the binary table files into TqxRowData and writes them back out. Reader walks the bytes
 * once: a fixed header, one descriptor per field with optional properties, the table properties
 * (of which only CHANGE_LOG is used), and then the rows. Each row is a status byte, two null bits
 * per field, and the values that are present. Values that a changed row leaves unchanged are
 * resolved after all rows are read, by following the change log back to the row it replaces.
 * TqxPacket::Write sizes one buffer up front, fills it through Out and trims it to what was
 * written. CheckDefs rejects definitions the format cannot hold.
 */
#include "qxPacket.h"

#include "GbkText.h"
#include "qxErrors.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

constexpr char kMagic[4] = {char(0x96), char(0x19), char(0xE0), char(0xBD)};
// The magic, version, header size, field count and row count take 18 bytes; the writer fills the
// last six with a 32-bit value and a 16-bit value.
constexpr int kHeaderSize = 24;

enum : quint16 {
    ptInteger = 1,
    ptUnsigned = 2,
    ptBoolean = 3,
    ptDouble = 4,
    ptDate = 6,
    ptTime = 7,
    ptDateTime = 8,
    ptString = 0x49,
    ptVarying = 0x40,
    ptArray = 0x80,
};

// A row is part of the table unless it is an old copy, deleted or unused.
constexpr quint8 kNotInTable = 0x01 | 0x02 | 0x20;

// How one field's values sit in the rows.
struct Layout {
    TqxFieldKind kind;
    int size;      // bytes of a fixed value, or of a text's length prefix
    bool isSigned; // integers
};

quint32 uintAt(const char* p, int size)
{
    // Reads little-endian, up to four bytes: the bytes 0x34 0x12 give 0x1234.
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint32(quint8(p[i])) << (8 * i);
    return v;
}

// The longest head of GBK bytes within width that ends on a character boundary.
qsizetype fitWidth(QByteArrayView text, qsizetype width)
{
    // A lead byte counts as two bytes together with the byte after it; as the very last byte it
    // counts as one. For "a" followed by one double-byte character with width 2, the character
    // does not fit and the result is 1.
    qsizetype pos = 0;
    while (pos < text.size()) {
        const auto b = quint8(text[pos]);
        const int w = b >= 0x81 && b <= 0xFE && pos + 1 < text.size() ? 2 : 1;
        if (pos + w > width)
            break;
        pos += w;
    }
    return pos;
}

bool IsFieldName(const QString& name)
{
    // An empty name passes this test; ReadField rejects empty names before calling it.
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.isPrint() && c != QChar::ReplacementCharacter; });
}

// Lengths read from the file are checked against the bytes left before use, and a shortfall ends
// in EFileError naming the file.
class Reader {
public:
    Reader(QByteArrayView bytes, const QString& source) : FData(bytes), FSource(source) {}
    TqxRowData Read();

private:
    struct Property {
        QByteArrayView name;
        quint16 size = 0;
        quint16 type = 0;
        QByteArrayView value; // varying: without its prefix; array: the elements
        quint32 count = 0;    // array elements
    };

    [[noreturn]] void Fail(const QString& what) const
    {
        throw EFileError(u"表文件“"_s + FSource + u"”已损坏："_s + what);
    }
    qsizetype Left() const { return FData.size() - FPos; }
    void Need(qsizetype n, const QString& what) const
    {
        // A negative n fails just as one beyond the end does.
        if (n < 0 || Left() < n)
            Fail(what + u"超出了文件末尾。"_s);
    }
    // These read without checking; callers call Need or test Left() before them.
    quint8 U8() { return quint8(FData[FPos++]); }
    quint16 U16()
    {
        const auto v = qFromLittleEndian<quint16>(FData.data() + FPos);
        FPos += 2;
        return v;
    }
    quint32 U32()
    {
        const auto v = qFromLittleEndian<quint32>(FData.data() + FPos);
        FPos += 4;
        return v;
    }
    QString FieldOf(int f) const { return u"字段“"_s + FDefs[size_t(f)].Name + u"”"_s; }
    [[noreturn]] void FailValue(qsizetype row, int f) const
    {
        Fail(u"第 "_s + QString::number(row + 1) + u" 行"_s + FieldOf(f) + u"的数据超出了文件末尾。"_s);
    }

    Property ReadProperty(const QString& owner);
    void ReadField(int index);
    // Reads one value into the table, or passes over it when rec < 0.
    void ReadValue(TqxRowData& data, TqxRecId rec, int f, qsizetype row);
    void ResolveUnchanged(TqxRowData& data, TqxRecId rec, int f, quint32 row);

    QByteArrayView FData;
    const QString& FSource;
    qsizetype FPos = 0;
    TqxFieldDefs FDefs;
    std::vector<QByteArray> FNameKeys;
    std::vector<Layout> FLayouts;
    int FNullBytes = 0;
    std::vector<qsizetype> FRowStart;
    std::unordered_map<quint32, quint32> FReplaces; // stored row -> the row it replaces (1-based)
};

Reader::Property Reader::ReadProperty(const QString& owner)
{
    const QString what = owner + u"的属性"_s;
    Need(1, what);
    const int nameLen = U8();
    // The name and the 16-bit size and type must all be there before any of them is read.
    Need(nameLen + 4, what);
    Property p;
    p.name = FData.sliced(FPos, nameLen);
    FPos += nameLen;
    p.size = U16();
    // The top bit of the type is dropped, so the tests below see only the kind and the ptVarying
    // and ptArray bits.
    p.type = U16() & 0x7FFF;
    // Property names are Latin words ("WIDTH"); other bytes here mean the
    // length before them was damaged, and are not shown to the user.
    if (p.name.isEmpty() || !std::all_of(p.name.begin(), p.name.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        Fail(what + u"没有有效的名称。"_s);
    const QString named = owner + u"的属性 "_s + QString::fromLatin1(p.name) + u" "_s;
    if (p.type & ptArray) {
        Need(4, named);
        p.count = U32();
        // The count is checked against the bytes left divided by the element size, so count times
        // size cannot overflow: 100 elements of 4 bytes need 400 bytes left.
        if (p.size != 0 && p.count > quint64(Left()) / p.size)
            Fail(named + u"超出了文件末尾。"_s);
        const qsizetype n = qsizetype(p.count) * p.size;
        p.value = FData.sliced(FPos, n);
        FPos += n;
    } else if (p.type & ptVarying) {
        // A varying value starts with a length prefix whose size is 1, 2 or 4 bytes; the value
        // follows it.
        if (p.size != 1 && p.size != 2 && p.size != 4)
            Fail(named + u"的长度前缀（"_s + QString::number(p.size) + u" 字节）无效。"_s);
        Need(p.size, named);
        const quint32 n = uintAt(FData.data() + FPos, p.size);
        FPos += p.size;
        if (n > quint64(Left()))
            Fail(named + u"超出了文件末尾。"_s);
        p.value = FData.sliced(FPos, qsizetype(n));
        FPos += qsizetype(n);
    } else {
        Need(p.size, named);
        p.value = FData.sliced(FPos, p.size);
        FPos += p.size;
    }
    return p;
}

void Reader::ReadField(int index)
{
    const QString what = u"第 "_s + QString::number(index + 1) + u" 个字段的描述"_s;
    Need(1, what);
    const int nameLen = U8();
    // This covers the name plus four 16-bit values: size, type, attributes and property count.
    Need(nameLen + 8, what);
    TqxFieldDef def;
    def.Name = Gbk::Decode(FData.sliced(FPos, nameLen));
    FPos += nameLen;
    if (def.Name.isEmpty())
        Fail(what + u"没有字段名。"_s);
    // A name holding control characters or bytes that are no text is the
    // sign of a damaged length before it: the name took in the bytes of the
    // fields and rows after it, which are not shown to the user.
    if (!IsFieldName(def.Name))
        Fail(what + u"中的字段名无效。"_s);
    // Compared as they will be written again: bytes that are no GBK text
    // must not turn two names into one on the next save.
    const QByteArray key = Gbk::Encode(def.Name);
    for (const QByteArray& k : FNameKeys)
        if (qxCompare::Equal(k, key, true))
            Fail(u"字段名“"_s + def.Name + u"”重复。"_s);
    FNameKeys.push_back(key);
    const QString named = u"字段“"_s + def.Name + u"”"_s;
    const quint16 size = U16();
    const quint16 type = U16();
    const quint16 attributes = U16();
    const int propCount = U16();
    // Attribute bit 4 marks a required field, and the writer sets the same bit.
    def.Required = attributes & 4;

    int width = 0;
    bool money = false;
    // Each property takes at least five bytes (name length, size and type), so a count the rest of
    // the file cannot hold fails before any property is read.
    if (qsizetype(propCount) * 5 > Left())
        Fail(named + u"的属性超出了文件末尾。"_s);
    for (int i = 0; i < propCount; ++i) {
        const Property p = ReadProperty(named);
        // WIDTH is used only as a fixed value of 1 to 4 bytes and is capped at 0xFFFF. Properties
        // with other names are read and dropped.
        if (p.name == "WIDTH" && !(p.type & (ptArray | ptVarying)) && p.size >= 1 && p.size <= 4) {
            width = int(std::min<quint32>(uintAt(p.value.data(), p.size), 0xFFFF));
        } else if (p.name == "SUBTYPE") {
            QByteArray value = p.value.toByteArray();
            // Zero bytes are removed before the comparison, so "Money" followed by a zero byte
            // still marks a money field.
            value.replace('\0', QByteArray());
            money = value == "Money";
        }
    }

    const auto unsupported = [&]() {
        throw EFileError(u"表文件“"_s + FSource + u"”中"_s + named + u"的类型（0x"_s +
                         QString::number(type, 16).toUpper().rightJustified(2, u'0') + u"，"_s +
                         QString::number(size) + u" 字节）不受支持。"_s);
    };
    // For strings, size is the byte count of the length prefix before each text, not the width of
    // the field.
    Layout l{TqxFieldKind::String, size, false};
    switch (type) {
    case ptInteger:
    case ptUnsigned:
        // Signed integers may take 1, 2 or 4 bytes and unsigned ones only 1 or 2; every value
        // lands in a 32-bit cell.
        if (size != 1 && size != 2 && (size != 4 || type == ptUnsigned))
            unsupported();
        l = {TqxFieldKind::Integer, size, type == ptInteger};
        break;
    case ptBoolean:
        if (size < 1 || size > 4)
            unsupported();
        l = {TqxFieldKind::Boolean, size, false};
        break;
    case ptDouble:
        if (size != 8)
            unsupported();
        // An 8-byte float is Money only when its SUBTYPE property named it so.
        l = {money ? TqxFieldKind::Money : TqxFieldKind::Float, size, true};
        break;
    case ptDate:
    case ptTime:
        if (size != 4)
            unsupported();
        l = {type == ptDate ? TqxFieldKind::Date : TqxFieldKind::Time, size, false};
        break;
    case ptDateTime:
        if (size != 8)
            unsupported();
        l = {TqxFieldKind::DateTime, size, true};
        break;
    case ptString:
        if (size != 1 && size != 2)
            unsupported();
        // Without a WIDTH property, the width is the largest the prefix allows: 255 for a 1-byte
        // prefix and 65535 for a 2-byte one.
        def.Size = width > 0 ? width : (size == 1 ? 0xFF : 0xFFFF);
        break;
    default:
        unsupported();
    }
    def.Kind = l.kind;
    FDefs.push_back(def);
    FLayouts.push_back(l);
}

void Reader::ReadValue(TqxRowData& data, TqxRecId rec, int f, qsizetype row)
{
    const Layout& l = FLayouts[size_t(f)];
    // Fixed values and text length prefixes both take l.size bytes here.
    if (Left() < l.size)
        FailValue(row, f);
    const char* p = FData.data() + FPos;
    FPos += l.size;
    if (l.kind != TqxFieldKind::String) {
        // Rows outside the table come with rec < 0; their bytes are consumed but nothing is
        // stored.
        if (rec < 0)
            return;
        quint64 bits = 0;
        switch (l.kind) {
        case TqxFieldKind::Integer: {
            const quint32 raw = uintAt(p, l.size);
            qint32 v = qint32(raw);
            // Sign extension of 1- and 2-byte signed values: for size 2 and the bytes 0xFE 0xFF,
            // raw 0xFFFE is shifted left by 16 and back arithmetically, giving -2.
            if (l.isSigned && l.size < 4) {
                const int shift = 32 - 8 * l.size;
                v = qint32(raw << shift) >> shift;
            }
            bits = qxCell::FromInt(v);
            break;
        }
        case TqxFieldKind::Boolean:
            bits = qxCell::FromBool(uintAt(p, l.size) != 0);
            break;
        case TqxFieldKind::Date:
        case TqxFieldKind::Time:
            // Dates and times keep their four stored bytes as the cell's bits.
            bits = uintAt(p, 4);
            break;
        default:
            // DateTime, Float and Money keep their eight stored bytes as the cell's bits.
            bits = qFromLittleEndian<quint64>(p);
            break;
        }
        data.SetCell(rec, f, bits);
        return;
    }
    // The prefix gives the length of the text. The text is consumed in full even for skipped rows,
    // so the next value starts right after it.
    const quint32 n = uintAt(p, l.size);
    if (quint64(Left()) < n)
        FailValue(row, f);
    QByteArrayView text = FData.sliced(FPos, qsizetype(n));
    FPos += qsizetype(n);
    if (rec < 0)
        return;
    // Some shipped values are a single zero byte: text ends at the first zero.
    if (const void* zero = std::memchr(text.data(), 0, size_t(text.size())))
        text = text.first(static_cast<const char*>(zero) - text.data());
    const int width = FDefs[size_t(f)].Size;
    // A text longer than the field width is cut at a GBK character boundary, so no double-byte
    // character is split.
    if (text.size() > width)
        text = text.first(fitWidth(text, width));
    data.SetBytes(rec, f, text);
}

// A changed row marks the values it did not change; they are those of the
// row it replaces, which the change log names.
void Reader::ResolveUnchanged(TqxRowData& data, TqxRecId rec, int f, quint32 row)
{
    // The change log counts rows from 1, so the row index is converted to that form.
    quint32 current = row + 1;
    // The chain is followed for at most one step per stored row, so a log that loops cannot keep
    // the reader going forever.
    for (size_t steps = 0; steps < FRowStart.size(); ++steps) {
        const auto it = FReplaces.find(current);
        if (it == FReplaces.end() || it->second == 0 || it->second > FRowStart.size())
            return;
        current = it->second;
        // The search moves FPos, which is why it runs only after all rows are read; the row's
        // status byte is skipped.
        FPos = FRowStart[current - 1] + 1;
        const char* nulls = FData.data() + FPos;
        FPos += FNullBytes;
        // Values before f are passed over by reading them with rec < 0, because only values that
        // are present take bytes.
        for (int g = 0; g <= f; ++g) {
            const int code = (quint8(nulls[g / 4]) >> (2 * (g % 4))) & 3;
            if (g < f) {
                if (code == 0)
                    ReadValue(data, -1, g, current - 1);
            } else if (code == 0) {
                ReadValue(data, rec, f, current - 1);
                return;
            } else if (code != 2) {
                return;
            }
        }
    }
}

TqxRowData Reader::Read()
{
    // The file must be at least as long as the fixed header and must begin with the magic bytes.
    if (FData.size() < kHeaderSize || std::memcmp(FData.data(), kMagic, 4) != 0)
        throw EFileError(u"文件“"_s + FSource + u"”不是表数据文件。"_s);
    FPos = 4;
    const quint32 version = U32();
    if (version != 1 && version != 2)
        throw EFileError(u"表文件“"_s + FSource + u"”的版本 "_s + QString::number(version) + u" 不受支持。"_s);
    const quint32 headerSize = U32();
    const int fieldCount = U16();
    const quint32 rowCount = U32();
    if (headerSize < kHeaderSize || headerSize > quint64(FData.size()))
        Fail(u"文件头的长度无效。"_s);
    // The descriptors start at the stated header length, so any bytes between the fixed header and
    // that point are skipped.
    FPos = qsizetype(headerSize);
    if (fieldCount == 0)
        Fail(u"没有字段。"_s);
    // Each descriptor takes at least nine bytes: the name length and eight fixed bytes.
    if (qsizetype(fieldCount) * 9 > Left())
        Fail(u"字段数 "_s + QString::number(fieldCount) + u" 超出了文件的大小。"_s);
    FDefs.reserve(size_t(fieldCount));
    FLayouts.reserve(size_t(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        ReadField(i);

    Need(2, u"表属性"_s);
    const int propCount = U16();
    if (qsizetype(propCount) * 5 > Left())
        Fail(u"表属性超出了文件末尾。"_s);
    for (int i = 0; i < propCount; ++i) {
        const Property p = ReadProperty(u"表"_s);
        if (p.name == "CHANGE_LOG" && (p.type & ptArray) && p.size == 4) {
            // Entries are triples of 32-bit values. Only the first two are used here, the stored
            // row and the row it replaces, both counted from 1; a partial triple at the end is
            // ignored.
            for (quint32 e = 0; e + 2 < p.count; e += 3) {
                const quint32 stored = uintAt(p.value.data() + 4 * e, 4);
                const quint32 replaced = uintAt(p.value.data() + 4 * (e + 1), 4);
                if (replaced != 0)
                    FReplaces[stored] = replaced;
            }
        }
    }

    // There are two null bits per field, four fields per byte, so 5 fields need 2 bytes.
    FNullBytes = (fieldCount + 3) / 4;
    const qsizetype minRow = 1 + FNullBytes;
    // Each row takes at least its status byte and its null bytes, so a row count the rest of the
    // file cannot hold fails before anything is reserved.
    if (rowCount > quint64(Left()) / quint64(minRow))
        Fail(u"记录数 "_s + QString::number(rowCount) + u" 超出了文件的大小。"_s);
    TqxRowData data(FDefs);
    data.Reserve(qsizetype(rowCount), Left());
    FRowStart.reserve(rowCount);
    struct Unchanged {
        TqxRecId rec;
        int f;
        quint32 row;
    };
    std::vector<Unchanged> unchanged;
    for (quint32 row = 0; row < rowCount; ++row) {
        if (Left() < minRow)
            Fail(u"第 "_s + QString::number(row + 1) + u" 行超出了文件末尾。"_s);
        FRowStart.push_back(FPos);
        const quint8 status = U8();
        const char* nulls = FData.data() + FPos;
        FPos += FNullBytes;
        // Only rows whose status has none of the kNotInTable bits become table rows; the rest are
        // still parsed so that the next row can be reached.
        const TqxRecId rec = (status & kNotInTable) == 0 ? data.AppendRow() : -1;
        for (int f = 0; f < fieldCount; ++f) {
            // Code 0 means a value follows and code 2 that the value is that of the replaced row;
            // any other code reads no bytes.
            const int code = (quint8(nulls[f / 4]) >> (2 * (f % 4))) & 3;
            if (code == 0)
                ReadValue(data, rec, f, row);
            else if (code == 2 && rec >= 0)
                unchanged.push_back({rec, f, row});
        }
    }
    // The row count is trusted by nothing else: bytes after the last row mean
    // it was damaged, and loading only the rows it names would lose the rest
    // for good on the next save.
    if (Left() != 0)
        Fail(u"记录数 "_s + QString::number(rowCount) + u" 之后还有 "_s + QString::number(Left()) +
             u" 字节的数据。"_s);
    for (const Unchanged& u : unchanged)
        ResolveUnchanged(data, u.rec, u.f, u.row);
    return data;
}

// Appends little-endian values to a buffer sized beforehand.
class Out {
public:
    // Out checks no bounds; Write computes the buffer size before using it.
    explicit Out(char* p) : FP(p) {}
    void U8(quint8 v) { *FP++ = char(v); }
    void U16(quint16 v)
    {
        qToLittleEndian(v, FP);
        FP += 2;
    }
    void U32(quint32 v)
    {
        qToLittleEndian(v, FP);
        FP += 4;
    }
    void U64(quint64 v)
    {
        qToLittleEndian(v, FP);
        FP += 8;
    }
    void Bytes(const char* p, qsizetype n)
    {
        std::memcpy(FP, p, size_t(n));
        FP += n;
    }
    char* Pos() const { return FP; }

private:
    char* FP;
};

// Widths below 255 get a 1-byte length prefix and all others a 2-byte one, so width 255 already
// needs two bytes.
int prefixSize(const TqxFieldDef& d) { return d.Size < 0xFF ? 1 : 2; }

// The bytes a value takes in a row: the prefix for text, 2 for Boolean, 4 for Integer, Date and
// Time, and 8 for the rest.
int valueSize(const TqxFieldDef& d)
{
    switch (d.Kind) {
    case TqxFieldKind::String:
        return prefixSize(d);
    case TqxFieldKind::Boolean:
        return 2;
    case TqxFieldKind::Integer:
    case TqxFieldKind::Date:
    case TqxFieldKind::Time:
        return 4;
    default:
        return 8;
    }
}

// Float and Money both map to the double type; Money is told apart by its SUBTYPE property.
quint16 typeCode(TqxFieldKind kind)
{
    switch (kind) {
    case TqxFieldKind::String:
        return ptString;
    case TqxFieldKind::Integer:
        return ptInteger;
    case TqxFieldKind::Boolean:
        return ptBoolean;
    case TqxFieldKind::Date:
        return ptDate;
    case TqxFieldKind::Time:
        return ptTime;
    case TqxFieldKind::DateTime:
        return ptDateTime;
    default:
        return ptDouble;
    }
}

QByteArray descriptors(const TqxFieldDefs& defs)
{
    QByteArray out;
    for (const TqxFieldDef& d : defs) {
        // The name is limited to 255 GBK bytes so that its length fits the single length byte
        // written before it.
        const QByteArray name = Gbk::EncodeLimited(d.Name, 0xFF);
        out.append(char(name.size())).append(name);
        char fixed[8];
        qToLittleEndian<quint16>(quint16(valueSize(d)), fixed);
        qToLittleEndian<quint16>(typeCode(d.Kind), fixed + 2);
        qToLittleEndian<quint16>(d.Required ? 4 : 0, fixed + 4);
        // The property count announces the one property appended below for text and Money fields.
        const bool prop = d.Kind == TqxFieldKind::String || d.Kind == TqxFieldKind::Money;
        qToLittleEndian<quint16>(prop ? 1 : 0, fixed + 6);
        out.append(fixed, 8);
        if (d.Kind == TqxFieldKind::String) {
            char width[2];
            qToLittleEndian<quint16>(quint16(d.Size), width);
            // The property is laid out the way ReadProperty parses it: name length, name, 16-bit
            // size and type, then the value. The reader takes WIDTH back as the field width.
            out.append("\x05WIDTH\x02\x00\x02\x00", 10).append(width, 2);
        } else if (d.Kind == TqxFieldKind::Money) {
            // The SUBTYPE value ends in a zero byte, which the reader strips before comparing it
            // with "Money".
            out.append("\x07SUBTYPE\x02\x00\x49\x00\x06\x00Money\x00", 20);
        }
    }
    return out;
}

} // namespace

TqxRowData TqxPacket::Read(QByteArrayView bytes, const QString& sourceName)
{
    return Reader(bytes, sourceName).Read();
}

QByteArray TqxPacket::Write(const TqxRowData& data)
{
    // Writes every row of the data in its current order.
    return Write(data, data.Order());
}

QByteArray TqxPacket::Write(const TqxRowData& data, const std::vector<TqxRecId>& rows)
{
    const TqxFieldDefs& defs = data.Defs();
    const int n = int(defs.size());
    const int nullBytes = (n + 3) / 4;
    const QByteArray head = descriptors(defs);
    qsizetype fixedPerRow = 1 + nullBytes;
    for (const TqxFieldDef& d : defs)
        fixedPerRow += valueSize(d);
    // This is an upper bound: every row with all values present, plus data.TextSize() for the
    // texts. Null values write nothing, so the buffer is trimmed at the end.
    const qsizetype bound = kHeaderSize + head.size() + 2 + qsizetype(rows.size()) * fixedPerRow + data.TextSize();

    QByteArray out(bound, Qt::Uninitialized);
    Out w(out.data());
    w.Bytes(kMagic, 4);
    w.U32(1);
    w.U32(kHeaderSize);
    w.U16(quint16(n));
    w.U32(quint32(rows.size()));
    // Rows begin right after the header, the descriptors and the two-byte count of table
    // properties.
    const qsizetype firstRow = kHeaderSize + head.size() + 2;
    w.U32(firstRow <= 0xFFFF ? 3 : 1); // the offset field holds only 16 bits
    w.U16(quint16(firstRow <= 0xFFFF ? firstRow : 0));
    w.Bytes(head.constData(), head.size());
    // No table properties are written, so there is no change log and no unchanged values: each row
    // holds its own values.
    w.U16(0);

    std::vector<quint8> nullBits(static_cast<size_t>(nullBytes));
    for (const TqxRecId r : rows) {
        const TqxRowView row = data.Row(r);
        // Status 0 means each written row is part of the table.
        w.U8(0);
        std::fill(nullBits.begin(), nullBits.end(), 0);
        // A null field gets code 1 in its two bits; field 5, for example, sets bit 2 of the second
        // byte. All other fields keep code 0 and carry a value.
        for (int f = 0; f < n; ++f)
            if (row.IsNull(f))
                nullBits[size_t(f / 4)] |= quint8(1 << (2 * (f % 4)));
        w.Bytes(reinterpret_cast<const char*>(nullBits.data()), nullBytes);
        for (int f = 0; f < n; ++f) {
            if (row.IsNull(f))
                continue;
            const TqxFieldDef& d = defs[size_t(f)];
            switch (d.Kind) {
            case TqxFieldKind::String: {
                const QByteArrayView text = row.Bytes(f);
                // A text longer than its prefix allows is cut to 255 or 65535 bytes.
                const qsizetype len = std::min<qsizetype>(text.size(), prefixSize(d) == 1 ? 0xFF : 0xFFFF);
                if (prefixSize(d) == 1)
                    w.U8(quint8(len));
                else
                    w.U16(quint16(len));
                w.Bytes(text.data(), len);
                break;
            }
            case TqxFieldKind::Boolean:
                // Booleans always take two bytes, holding 1 or 0, while the reader accepts 1 to 4
                // bytes.
                w.U16(row.Bool(f) ? 1 : 0);
                break;
            case TqxFieldKind::Integer:
            case TqxFieldKind::Date:
            case TqxFieldKind::Time:
                w.U32(quint32(row.Cells[f]));
                break;
            default:
                w.U64(row.Cells[f]);
                break;
            }
        }
    }
    // Null values and texts shorter than the bound counted leave part of the buffer unused; only
    // the written part is returned.
    out.truncate(w.Pos() - out.constData());
    return out;
}

// Checks the definitions against what Write and Reader accept: at least one field, names that are
// not blank, names of at most 255 GBK bytes, names unique without regard to case, and text widths
// from 1 to 65535.
void TqxPacket::CheckDefs(const TqxFieldDefs& defs)
{
    if (defs.empty())
        throw EKavelinErr(u"表没有定义字段，无法创建！"_s);
    for (size_t i = 0; i < defs.size(); ++i) {
        const TqxFieldDef& d = defs[i];
        if (d.Name.trimmed().isEmpty())
            throw EKavelinErr(u"第 "_s + QString::number(i + 1) + u" 个字段没有名称！"_s);
        // The name's byte count must fit the one length byte of its descriptor.
        if (Gbk::ByteLength(d.Name) > 0xFF)
            throw EKavelinErr(u"字段名“"_s + d.Name + u"”太长！"_s);
        for (size_t j = 0; j < i; ++j)
            if (defs[j].Name.compare(d.Name, Qt::CaseInsensitive) == 0)
                throw EKavelinErr(u"字段名“"_s + d.Name + u"”重复！"_s);
        if (d.Kind == TqxFieldKind::String && (d.Size < 1 || d.Size > 0xFFFF))
            throw EKavelinErr(u"字段“"_s + d.Name + u"”的宽度 "_s + QString::number(d.Size) + u" 无效！"_s);
    }
}
