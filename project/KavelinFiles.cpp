/*
 * Keeps a sectioned container in memory as a list of header lines, where any section line may
 * carry its own bytes. The byte form is a 4-byte little-endian header length, then the GBK header
 * text with CRLF line ends, then each section's bytes in header order. Each section's size is
 * taken from the value on its line. Names are matched case-insensitively on the text before the
 * first '='. LoadFromBytes and ToBytes mirror each other, and Load, Save and SetFileName wrap them
 * with the file name, the new flag and the events.
 */
#include "KavelinFiles.h"

#include "GbkText.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxIniFile.h"
#include "qxPrompter.h"
#include "qxStrings.h"

#include <QIODevice>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

const QString kPassWord = u"密码"_s;
const QString kProjectName = u"工程名称"_s;

QString damaged(const QString& fileName, const QString& what)
{
    return u"文件 "_s + fileName + u" 已损坏："_s + what;
}

} // namespace

QStringList TKVFile::HeaderLines() const
{
    QStringList lines;
    lines.reserve(qsizetype(FLines.size()));
    for (const Line& l : FLines)
        lines.append(l.text);
    return lines;
}

// Returns the first line whose text before its first '=' matches, ignoring case. A line without
// '=' never matches, and -1 means the name is absent.
qsizetype TKVFile::IndexOfName(const QString& name) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        const QString& t = FLines[i].text;
        const qsizetype eq = t.indexOf(u'=');
        if (eq >= 0 && QStringView(t).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    }
    return -1;
}

qsizetype TKVFile::IndexOfSection(const QString& name) const { return IndexOfName(SectionPrefix + name); }

QString TKVFile::ReadValue(const QString& name) const
{
    const qsizetype i = IndexOfName(name);
    return i < 0 ? QString() : TNameValueList::ValueOf(FLines[size_t(i)].text);
}

// An absent name is appended even with an empty value, giving "name=". An existing line keeps its
// stored spelling of the name, and an empty value removes that line.
void TKVFile::WriteValue(const QString& name, const QString& value)
{
    const qsizetype i = IndexOfName(name);
    if (i < 0)
        FLines.push_back({name + u'=' + value});
    else if (!value.isEmpty())
        FLines[size_t(i)].text = TNameValueList::NameOf(FLines[size_t(i)].text) + u'=' + value;
    else
        FLines.erase(FLines.begin() + i);
}

QString TKVFile::PassWord() const { return ReadValue(kPassWord); }

void TKVFile::SetPassWord(const QString& value) { WriteValue(kPassWord, value); }

QString TKVFile::ProjectName() const { return FLines.empty() ? QString() : ReadValue(kProjectName); }

void TKVFile::SetProjectName(const QString& value)
{
    // Returning here keeps an empty name from appending a bare "工程名称=" line.
    if (value.isEmpty() && IndexOfName(kProjectName) < 0)
        return;
    WriteValue(kProjectName, value);
}

bool TKVFile::HasSection(const QString& name) const { return IndexOfSection(name) >= 0; }

void TKVFile::SaveSection(const QString& name, QIODevice* stream)
{
    if (!stream)
        throw EKavelinErr(u"无法保存空数据区！"_s);
    QByteArray data;
    // The data is read from position 0. atEnd confirms the whole content was read, otherwise
    // saving throws.
    bool ok = stream->seek(0);
    if (ok) {
        data = stream->readAll();
        ok = stream->atEnd();
    }
    if (!ok)
        throw EKavelinErr(u"保存数据区["_s + name + u"]失败！"_s);
    SaveSection(name, data);
}

void TKVFile::SaveSection(const QString& name, const QByteArray& data)
{
    qsizetype i = IndexOfSection(name);
    if (i < 0) {
        // A new section starts as "name=0", then takes the real size below. For example, 9789
        // bytes gives "<SECTION>预算书=9789".
        FLines.push_back({SectionPrefix + name + u"=0"_s});
        i = qsizetype(FLines.size()) - 1;
    }
    Line& line = FLines[size_t(i)];
    line.text = TNameValueList::NameOf(line.text) + u'=' + QString::number(data.size());
    line.hasBuffer = true;
    line.buffer = data;
}

void TKVFile::LoadSection(const QString& name, QIODevice* stream)
{
    // An empty component asks nothing of the stream and reports nothing.
    if (FLines.empty())
        return;
    const qsizetype i = IndexOfSection(name);
    if (i < 0) {
        ShowMessage(u"无法读取不存在的数据区["_s + name + u"]！"_s, u"读取出错"_s, TMsgIcon::Error);
        return;
    }
    const Line& line = FLines[size_t(i)];
    // A section without bytes leaves the stream untouched and does not rewind it.
    if (!line.hasBuffer || line.buffer.isEmpty())
        return;
    if (!stream || stream->write(line.buffer) != line.buffer.size() || !stream->seek(0))
        throw EKavelinErr(u"读取数据区["_s + name + u"]失败！"_s);
}

std::optional<QByteArray> TKVFile::SectionData(const QString& name) const
{
    const qsizetype i = IndexOfSection(name);
    if (i < 0)
        return std::nullopt;
    // A section whose size was zero or unreadable still exists, so this yields an empty array
    // rather than nullopt.
    return FLines[size_t(i)].buffer;
}

void TKVFile::Clear() { FLines.clear(); }

void TKVFile::New()
{
    FFileName.clear();
    FIsNew = true;
    Fire(OnFileNameChanged);
    Clear();
}

void TKVFile::SetFileName(const QString& value)
{
    // A name equal apart from case changes nothing.
    if (value.compare(FFileName, Qt::CaseInsensitive) == 0)
        return;
    FFileName = value;
    // A bound component loads the new name before the event. If loading throws, the name has
    // changed but no event fires.
    if (!FIsNew)
        Load();
    Fire(OnFileNameChanged);
}

void TKVFile::BindTo(const QString& fileName)
{
    FFileName = fileName;
    FIsNew = false;
    Fire(OnFileNameChanged);
}

void TKVFile::Load()
{
    if (!FileSystem::FileExists(FFileName))
        throw EKavelinErr(u"文件 "_s + FFileName + u" 不存在！"_s);
    // OnAfterLoad fires only when the bytes were accepted.
    if (LoadFromFile(FFileName))
        Fire(OnAfterLoad);
}

bool TKVFile::Save()
{
    if (!SaveToFile(FFileName))
        return false;
    FIsNew = false;
    Fire(OnAfterSave);
    return true;
}

bool TKVFile::LoadFromFile(const QString& fileName)
{
    Clear();
    return LoadFromBytes(FileSystem::ReadFile(fileName), fileName);
}

bool TKVFile::LoadFromBytes(const QByteArray& file, const QString& fileName)
{
    Clear();
    // An empty file is an unknown format rather than damage: it reports through OnError and
    // returns false.
    if (file.isEmpty()) {
        FireError(feUnknownFormat);
        return false;
    }

    // Every size is checked against the bytes actually there before anything
    // is kept, so a damaged file leaves the component empty, never half loaded.
    if (file.size() < 4)
        throw EKavelinErr(damaged(fileName, u"文件头长度不完整。"_s));
    const quint32 headerLength = qFromLittleEndian<quint32>(file.constData());
    const qsizetype available = file.size() - 4;
    // For example, a 10-byte file that declares 7 header bytes has only 6 after the prefix, so it
    // is refused.
    if (headerLength > quint64(available))
        throw EKavelinErr(damaged(fileName, u"文件头长度 %1 字节超出了文件的大小（%2 字节）。"_s
                                                .arg(headerLength).arg(file.size())));
    QByteArrayView header(file.constData() + 4, qsizetype(headerLength));
    // Header text ends at the first NUL within the declared length.
    if (const qsizetype nul = header.indexOf('\0'); nul >= 0)
        header = header.first(nul);

    std::vector<Line> lines;
    for (const QString& text : TqxIniFile::SplitLines(Gbk::Decode(header)))
        lines.push_back({text});

    // Section bytes follow the header in line order. With a 20-byte header and sizes 5 and 3, they
    // are bytes 24–28 and 29–31. Any bytes after the last section are ignored.
    qsizetype pos = 4 + qsizetype(headerLength);
    for (Line& line : lines) {
        if (!line.text.startsWith(SectionPrefix))
            continue;
        // Every section line is marked as having a buffer, even with a bad or non-positive size.
        // Such a line takes no bytes and leaves pos where it was.
        line.hasBuffer = true;
        bool ok = false;
        const qint32 size = TNameValueList::ValueOf(line.text).toInt(&ok);
        if (!ok || size <= 0)
            continue;
        if (size > file.size() - pos) {
            const QString name = TNameValueList::NameOf(line.text).mid(SectionPrefix.size());
            throw EKavelinErr(damaged(fileName, u"数据区[%1]的大小 %2 字节超出了文件的末尾。"_s.arg(name).arg(size)));
        }
        line.buffer = file.mid(pos, size);
        pos += size;
    }

    FLines = std::move(lines);
    QString given;
    // The handler is asked only when the file holds a password. A mismatch is only reported: the
    // content stays loaded and the call still returns true.
    if (!PassWord().isEmpty() && OnPassWord)
        OnPassWord(this, given);
    if (given != PassWord())
        FireError(feWrongPassWord);
    return true;
}

QByteArray TKVFile::ToBytes() const
{
    QByteArray header;
    for (const Line& l : FLines) {
        Gbk::AppendEncoded(header, l.text);
        header.append("\r\n", 2);
    }
    QByteArray out;
    // The total is only a reservation hint. The output is exactly the prefix, the header, and the
    // buffers of the flagged lines in order.
    qsizetype total = 4 + header.size();
    for (const Line& l : FLines)
        total += l.hasBuffer ? l.buffer.size() : 0;
    out.reserve(total);
    char len[4];
    qToLittleEndian<quint32>(quint32(header.size()), len);
    out.append(len, 4);
    out.append(header);
    for (const Line& l : FLines)
        if (l.hasBuffer)
            out.append(l.buffer);
    return out;
}

bool TKVFile::SaveToFile(const QString& fileName)
{
    try {
        FileSystem::WriteFileAtomic(fileName, ToBytes());
    } catch (...) {
        FireError(feSaveFailed);
        throw;
    }
    return true;
}
