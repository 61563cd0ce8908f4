#pragma once
// Text on disk is GBK (code page 936). The conversion is table driven: tables
// hold tens of thousands of strings, and a per-call codec would dominate the
// time of loading them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Gbk {

QString Decode(QByteArrayView bytes);
QByteArray Encode(QStringView text);

// The text encoded and cut to at most maxBytes bytes, never inside a
// two-byte character.
QByteArray EncodeLimited(QStringView text, qsizetype maxBytes);

// Appends the encoding to out; faster than Encode when building large buffers.
void AppendEncoded(QByteArray& out, QStringView text);

// Whether every character of the text has a GBK code; those that have none
// are written as "?".
bool CanEncode(QStringView text);

// Number of bytes the text takes in GBK.
qsizetype ByteLength(QStringView text);

// What encoding a text changed: whether it holds a zero character (a stored
// text reads as ending there), whether it holds characters GBK has no code
// for (written as "?"), and the bytes written (ByteLength).
struct Measure {
    bool HasZero = false;
    bool Unencodable = false;
    qsizetype Bytes = 0;
};

// AppendEncoded that also tells what the encoding changed, for bulk work that
// must warn about it without encoding every text twice.
Measure AppendMeasured(QByteArray& out, QStringView text);

// How many bytes of GBK text fit in maxBytes without splitting a two-byte
// character (EncodeLimited cuts there).
qsizetype FitLength(QByteArrayView bytes, qsizetype maxBytes);

// The first character of the text that GBK has no code for (a character
// beyond the basic plane whole); empty when every one has a code.
QString FirstUnencodable(QStringView text);

// Why the text cannot be kept in a GBK field of maxBytes bytes (0: of any
// length), in words for the user; empty when it can. A character without a
// GBK code is named first: it would be saved as "?", whatever the length.
QString FitProblem(QStringView text, qsizetype maxBytes);

} // namespace Gbk
