/*
 * Converts between UTF-16 text and GBK bytes through lookup tables built once, on first use, by
 * asking the system GBK codec about every single byte and every lead and trail pair. Decode walks
 * the bytes into a QString sized for the worst case and cuts it to what was written. Every
 * encoding entry point goes through appendEncoded. CanEncode, ByteLength and FirstUnencodable only
 * consult the encode table. FitLength and FitProblem keep text within the byte limit of a stored
 * field.
 */
#include "GbkText.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;
#include <array>
#include <memory>

namespace {

// Lead bytes 0x81..0xFE, trail bytes 0x40..0xFE: the whole two-byte GBK plane.
constexpr int kLeadFirst = 0x81;
constexpr int kTrailFirst = 0x40;
// 0xFF - 0x40 = 191 slots per lead byte, for trails 0x40..0xFE; the slot for trail 0x7F is never
// filled and stays kInvalid.
constexpr int kTrailCount = 0xFF - kTrailFirst;
constexpr char16_t kInvalid = 0xFFFF;

struct Tables {
    std::array<char16_t, 256> single{};
    std::array<char16_t, (0xFF - kLeadFirst) * kTrailCount> dbl{};
    // Indexed by one UTF-16 unit; a two-byte code holds the lead in its high byte and the trail in
    // its low byte.
    std::array<quint16, 0x10000> encode{}; // 0 = not encodable
};

const Tables& tables()
{
    // The lambda runs on the first call only, and C++ makes that initialization thread-safe; the
    // tables live on the heap because of their size.
    static const std::unique_ptr<Tables> t = [] {
        auto tb = std::make_unique<Tables>();
        tb->dbl.fill(kInvalid);
        for (int b = 0; b < 0x80; ++b) {
            tb->single[b] = char16_t(b);
            tb->encode[b] = quint16(b);
        }
        for (int b = 0x80; b < 0x100; ++b)
            tb->single[b] = kInvalid;

        // The codec is asked once for every code; afterwards plain arrays answer.
        QStringDecoder dec("GBK", QStringDecoder::Flag::Stateless);
        auto decodeOne = [&](const char* bytes, int n) -> char16_t {
            const QString s = dec.decode(QByteArrayView(bytes, n));
            // A result that is not exactly one UTF-16 unit, or is the replacement character,
            // counts as no mapping.
            if (s.size() != 1 || s.at(0) == QChar::ReplacementCharacter)
                return kInvalid;
            return s.at(0).unicode();
        };
        if (dec.isValid()) {
            const char euro = char(0x80);
            const char16_t e = decodeOne(&euro, 1);
            if (e != kInvalid) {
                tb->single[0x80] = e;
                tb->encode[e] = 0x80;
            }
            for (int lead = kLeadFirst; lead < 0xFF; ++lead) {
                for (int trail = kTrailFirst; trail < 0xFF; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    const char pair[2] = {char(lead), char(trail)};
                    const char16_t c = decodeOne(pair, 2);
                    // A surrogate unit is not a character on its own; it is kept out of both
                    // tables, so any surrogate encodes as unencodable.
                    if (c == kInvalid || (c >= 0xD800 && c <= 0xDFFF))
                        continue;
                    tb->dbl[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)] = c;
                    // When several pairs decode to one character, the first met in lead-then-trail
                    // order is the one encoding writes.
                    if (tb->encode[c] == 0)
                        tb->encode[c] = quint16((lead << 8) | trail);
                }
            }
        }
        return tb;
    }();
    return *t;
}

inline bool isLead(uchar b) { return b >= kLeadFirst && b < 0xFF; }

// Encoded form of one UTF-16 unit; 0 when GBK has no such character.
inline quint16 codeOf(const Tables& t, char16_t c)
{
    // ASCII maps to itself, including U+0000, whose code 0 would read as unencodable; callers
    // therefore test c < 0x80 before trusting a 0.
    if (c < 0x80)
        return c;
    return t.encode[c];
}

// Codes above 0xFF are lead and trail pairs (0x8140 takes two bytes); ASCII and 0x80 take one.
inline int widthOf(quint16 code) { return code > 0xFF ? 2 : 1; }

// Written through a pointer into room made once: appending byte by byte
// costs more than the table lookups. Two bytes a character at most.
Gbk::Measure appendEncoded(QByteArray& out, QStringView text)
{
    const Tables& t = tables();
    Gbk::Measure m;
    const qsizetype start = out.size();
    // Two bytes per UTF-16 unit always suffices: a surrogate pair uses two units but writes one
    // "?". The truncate below returns the unused room.
    out.resize(start + text.size() * 2);
    char* const begin = out.data() + start;
    char* dst = begin;
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            // The zero unit is still written as byte 0; only the flag records it.
            m.HasZero |= c == 0;
            *dst++ = char(c);
            continue;
        }
        quint16 code = codeOf(t, c);
        // Both halves of a pair are consumed so the pair becomes a single "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1]))
            ++i; // a character beyond the basic plane: GBK has none
        if (code == 0) {
            m.Unencodable = true;
            code = '?';
        }
        if (code > 0xFF)
            *dst++ = char(code >> 8);
        *dst++ = char(code & 0xFF);
    }
    m.Bytes = dst - begin;
    out.truncate(start + m.Bytes);
    return m;
}

} // namespace

namespace Gbk {

QString Decode(QByteArrayView bytes)
{
    const Tables& t = tables();
    // At most one unit per byte, since a two-byte code yields a single unit.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype n = 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype len = bytes.size();
    for (qsizetype i = 0; i < len; ++i) {
        const uchar b = p[i];
        if (b < 0x80) {
            dst[n++] = b;
        } else if (isLead(b) && i + 1 < len && p[i + 1] >= kTrailFirst && p[i + 1] < 0xFF) {
            const char16_t c = t.dbl[(b - kLeadFirst) * kTrailCount + (p[i + 1] - kTrailFirst)];
            if (c != kInvalid) {
                dst[n++] = c;
                ++i;
            } else {
                // Only the lead is replaced and i is not advanced, so the trail is read again on
                // its own: lead 0x81 with trail 0x7F gives a replacement character, then 0x7F as
                // ASCII.
                dst[n++] = QChar::ReplacementCharacter;
            }
        } else {
            // A lead byte at the end, or before an out-of-range trail, lands here and becomes the
            // replacement character.
            const char16_t c = t.single[b];
            dst[n++] = c != kInvalid ? c : char16_t(QChar::ReplacementCharacter);
        }
    }
    out.truncate(n);
    return out;
}

void AppendEncoded(QByteArray& out, QStringView text)
{
    appendEncoded(out, text);
}

Measure AppendMeasured(QByteArray& out, QStringView text)
{
    return appendEncoded(out, text);
}

qsizetype FitLength(QByteArrayView bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes.size();
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Trail bytes overlap the lead range, so pairs can only be told apart by walking from the
        // start. Example: "a", lead, trail with maxBytes 2 gives 1, since 1 + 2 > 2. A lead as the
        // last byte counts as one.
        const int w = isLead(uchar(bytes[pos])) && pos + 1 < bytes.size() ? 2 : 1;
        if (pos + w > maxBytes)
            break;
        pos += w;
    }
    return pos;
}

QByteArray Encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    AppendEncoded(out, text);
    return out;
}

QByteArray EncodeLimited(QStringView text, qsizetype maxBytes)
{
    QByteArray out = Encode(text);
    out.truncate(FitLength(out, maxBytes));
    return out;
}

bool CanEncode(QStringView text)
{
    const Tables& t = tables();
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && codeOf(t, c.unicode()) == 0)
            return false;
    return true;
}

qsizetype ByteLength(QStringView text)
{
    const Tables& t = tables();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            ++n;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const quint16 code = codeOf(t, c);
        // A character without a code counts one byte, for the "?" appendEncoded writes, so this
        // equals Measure.Bytes.
        n += code == 0 ? 1 : widthOf(code);
    }
    return n;
}

QString FirstUnencodable(QStringView text)
{
    const Tables& t = tables();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || codeOf(t, c) != 0)
            continue;
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return text.sliced(i, pair ? 2 : 1).toString();
    }
    return QString();
}

QString FitProblem(QStringView text, qsizetype maxBytes)
{
    const QString bad = FirstUnencodable(text);
    if (!bad.isEmpty())
        return u"“"_s + bad + u"”不能保存在文件中（不是 GBK 字符）"_s;
    // maxBytes of zero or less means no length limit. Example: two two-byte characters and "ab"
    // take 6 bytes, over a limit of 5.
    if (maxBytes > 0 && ByteLength(text) > maxBytes)
        return u"超出了该栏的长度：最多 "_s + QString::number(maxBytes) + u" 个字节（一个汉字占 2 个字节）"_s;
    return QString();
}

} // namespace Gbk
