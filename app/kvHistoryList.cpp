/*
 * Keeps the recent projects as name=path lines, newest first and at most MaxCount long, with paths
 * compared without regard to case. Add moves a path already listed to the top instead of listing
 * it twice. SaveToFile writes a copy with the open projects on top, leaving the kept list
 * unchanged. MenuCaptions numbers the entries from 1 and PathOfCaption reads that number back.
 */
#include "kvHistoryList.h"

#include "qxFileSystem.h"
#include "qxTextFile.h"

using namespace Qt::StringLiterals;

void TkvHistoryList::Remove(const QString& path)
{
    // Walks backwards so a deletion does not shift entries not yet checked; every duplicate of the
    // path goes.
    for (qsizetype i = FEntries.Count() - 1; i >= 0; --i)
        if (FEntries.ValueFromIndex(i).compare(path, Qt::CaseInsensitive) == 0)
            FEntries.Delete(i);
}

void TkvHistoryList::Add(const QString& projectName, const QString& path)
{
    Remove(path);
    QStringList lines = FEntries.Lines();
    lines.prepend(projectName + u'=' + path);
    // When the list is full, the oldest entries at the bottom are dropped.
    while (lines.size() > MaxCount)
        lines.removeLast();
    FEntries.SetLines(std::move(lines));
}

void TkvHistoryList::LoadFromFile(const QString& fileName)
{
    if (!FileSystem::FileExists(fileName))
        return;
    FEntries.SetLines(TextFile::ReadLines(fileName));
}

void TkvHistoryList::SaveToFile(const QString& fileName, const QList<std::pair<QString, QString>>& open) const
{
    TkvHistoryList written = *this;
    // Added in reverse so the first open project ends on top: open A, B gives A, B, then the older
    // entries.
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        written.Add(it->first, it->second);
    TextFile::WriteLines(fileName, written.FEntries.Lines());
}

QStringList TkvHistoryList::MenuCaptions(const std::function<bool(const QString&)>& fileExists)
{
    QStringList captions;
    qsizetype i = 0;
    while (i < FEntries.Count()) {
        const QString path = FEntries.ValueFromIndex(i);
        if (!fileExists(path)) {
            // Entries whose file is gone are removed from the list itself, so caption "3. ..."
            // always names entry index 2, as PathOfCaption expects.
            FEntries.Delete(i);
            continue;
        }
        captions.append(QString::number(i + 1) + u". "_s + FEntries.Name(i) + u" ["_s + path + u']');
        ++i;
    }
    return captions;
}

QStringList TkvHistoryList::MenuCaptions()
{
    return MenuCaptions([](const QString& path) { return FileSystem::FileExists(path); });
}

QString TkvHistoryList::PathOfCaption(const QString& caption) const
{
    const qsizetype dot = caption.indexOf(u". "_s);
    // The first ". " ends the number; a missing or empty number gives an empty path.
    if (dot <= 0)
        return QString();
    bool ok = false;
    const int n = caption.left(dot).toInt(&ok);
    if (!ok || n < 1 || n > FEntries.Count())
        return QString();
    return FEntries.ValueFromIndex(n - 1);
}
