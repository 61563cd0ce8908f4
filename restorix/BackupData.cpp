/*
 * Decides which base-data table files go into a backup and which come back out, and carries out
 * both directions. BaseDataTables fixes the tables; BackupRows and RestoreRows turn them into rows
 * that pair a section name with this installation's file path. BuildBackup copies the checked
 * files into sections. RestoreFiles runs CheckRestore over every checked section before it reads
 * any of them out, and only then replaces the files through a journaled FileSet::Replace while
 * holding the instance lock. RestoreBlocker and FinishRestoreAtStart probe the same lock, either
 * to refuse a restore or to finish one that was cut short.
 */
#include "BackupData.h"

#include "AppClasses.h"
#include "DataModule_App.h"
#include "KavelinFiles.h"
#include "kvInstanceLock.h"
#include "qxErrors.h"
#include "qxFileSet.h"
#include "qxFileSystem.h"
#include "qxPacket.h"

#include <QBuffer>
#include <QLocale>

using namespace Qt::StringLiterals;

const QList<TBaseDataTable>& BaseDataTables()
{
    // Built once as a function-local static. Its order is the order of both lists and of the
    // sections BuildBackup writes. The last table's backup and restore texts differ only in word
    // order, and the tests check each one.
    static const QList<TBaseDataTable> tables{
        {u"系统项目库"_s, u"系统项目信息库，包含所有项目"_s, u"系统项目信息库，包含所有项目"_s},
        {u"系统项目类别库"_s, u"项目类别、施工地点等信息"_s, u"项目类别、施工地点等信息"_s},
        {u"工艺材料"_s, u"项目的工艺材料、备注描述信息"_s, u"项目的工艺材料、备注描述信息"_s},
        {u"计量单位库"_s, u"计量单位信息"_s, u"计量单位信息"_s},
        {u"单词库"_s, u"名称中所含的单词，以便快速过滤查找"_s, u"名称中所含的单词，以便快速查找过滤"_s},
    };
    return tables;
}

QList<TDataFileRow> BackupRows(const TAppGlobalInfo& info)
{
    QList<TDataFileRow> rows;
    for (const TBaseDataTable& t : BaseDataTables())
        rows.append({t.Key, t.BackupText, info.GetFileName(t.Key), true});
    return rows;
}

void BuildBackup(TKVFile& backup, const QList<TDataFileRow>& rows)
{
    // Starts the container afresh; with no section saved it is written out as four zero bytes, as
    // the tests expect.
    backup.New();
    for (const TDataFileRow& row : rows) {
        // Unchecked rows and files missing on disk are skipped without any message.
        if (!row.Checked || !FileSystem::FileExists(row.Path))
            continue;
        // The section is named by the row's caption, which for these rows is the table key, and
        // holds the file's bytes whole.
        backup.SaveSection(row.Caption, FileSystem::ReadFile(row.Path));
    }
}

QList<TDataFileRow> RestoreRows(const TKVFile& backup, const TAppGlobalInfo& info)
{
    QList<TDataFileRow> rows;
    for (const TBaseDataTable& t : BaseDataTables())
        if (backup.HasSection(t.Key))
            rows.append({t.Key, t.RestoreText, info.GetFileName(t.Key), true});
    return rows;
}

namespace {

// The fields a section's packet must carry, by table key; an unknown key gives none, so only the
// packet read itself is checked.
TqxFieldDefs expectedFields(const QString& key)
{
    using D = TDataModule_Data;
    if (key == D::ItemsKey)
        return D::ItemFieldDefs();
    if (key == D::ItemCateKey)
        return D::ItemCateFieldDefs();
    if (key == D::UnitsKey)
        return D::MeasureUnitFieldDefs();
    if (key == D::MemosKey)
        return D::MemoFieldDefs();
    if (key == D::WordsKey)
        return D::WordFieldDefs();
    return {};
}

} // namespace

void CheckRestore(const TKVFile& backup, const QList<TDataFileRow>& rows)
{
    // Names the backup in messages even when the container has no file name.
    const QString backupName = backup.FileName().isEmpty() ? u"备份"_s : backup.FileName();
    for (const TDataFileRow& row : rows) {
        if (!row.Checked)
            continue;
        try {
            const std::optional<QByteArray> section = backup.SectionData(row.Caption);
            if (!section)
                throw EKavelinErr(u"无法读取不存在的数据区["_s + row.Caption + u"]！"_s);
            // Any Exception thrown while reading the packet is caught below and rewrapped.
            const TqxRowData table = TqxPacket::Read(*section, backupName + u" ["_s + row.Caption + u"]"_s);
            for (const TqxFieldDef& def : expectedFields(row.Caption)) {
                const auto& defs = table.Defs();
                // Each expected field must be present, matched by name without regard to case;
                // extra fields are allowed. This rejects a well-formed packet of another table.
                if (std::none_of(defs.begin(), defs.end(), [&](const TqxFieldDef& d) {
                        return d.Name.compare(def.Name, Qt::CaseInsensitive) == 0;
                    }))
                    throw EKavelinErr(u"其中的表缺少字段“"_s + def.Name + u"”，不是"_s + row.Caption + u"。"_s);
            }
        } catch (const Exception& e) {
            // Every failure, including the missing-field one thrown just above, leaves with the
            // backup's name and the quoted caption, followed by the inner message.
            throw EKavelinErr(u"备份文件 "_s + backupName + u" 中的“"_s + row.Caption +
                              u"”不能恢复，没有改动任何文件："_s + e.Message);
        }
    }
}

void RestoreFiles(const TAppGlobalInfo& info, TKVFile& backup, const QList<TDataFileRow>& rows)
{
    // Runs before any section is read out and before the lock is taken, so a bad section leaves
    // every file as it was.
    CheckRestore(backup, rows);
    QList<FileSet::TChange> changes;
    for (const TDataFileRow& row : rows) {
        if (!row.Checked)
            continue;
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        backup.LoadSection(row.Caption, &stream);
        changes.append({row.Path, stream.data(), row.Caption});
    }
    // With nothing checked, no lock is taken and no journal is written.
    if (changes.isEmpty())
        return;

    // Held while the files are replaced, so that no Kavelin starts on a
    // half-restored set (a second start waits for it).
    TkvInstanceLock lock(info);
    if (lock.TryLock() == TkvInstanceLock::TState::HeldByOther)
        throw EKavelinErr(RestoreRefusal(lock.Holder()));
    // A journal still pending from an earlier restore is finished first, so the new replace does
    // not start on top of it. An error from that earlier restore stops this one.
    if (FileSet::Pending(RestoreJournalPath(info))) {
        const TRestoreNotice earlier = FinishInterruptedRestore(info);
        if (earlier.Icon == TMsgIcon::Error)
            throw EKavelinErr(earlier.Text);
    }
    FileSet::Replace(RestoreJournalPath(info), changes, QString::fromUtf16(RestoreArea), backup.FileName());
}

QString RestoreRefusal(const QString& holder)
{
    // The holder's name is compared without regard to case; any other holder is treated as
    // Kavelin.
    if (holder.compare(u"Restorix"_s, Qt::CaseInsensitive) == 0)
        return u"另一个 Restorix 正在恢复这个安装的基本数据，请等它完成后再恢复！"_s;
    return u"请先退出 Kavelin，再恢复数据！Kavelin 正在运行，它退出时会把自己的数据写回，覆盖恢复的数据。"_s;
}

QString RestoreBlocker(const TAppGlobalInfo& info)
{
    TkvInstanceLock lock(info);
    // Only probes the lock and returns the refusal text, or an empty string when the lock is free.
    return lock.TryLock() == TkvInstanceLock::TState::HeldByOther ? RestoreRefusal(lock.Holder()) : QString();
}

TRestoreNotice FinishRestoreAtStart(const TAppGlobalInfo& info)
{
    TkvInstanceLock lock(info);
    // When another program holds the lock, an empty notice is returned and the pending restore is
    // left to that holder.
    if (lock.TryLock() == TkvInstanceLock::TState::HeldByOther)
        return {};
    return FinishInterruptedRestore(info);
}

QString DefaultBackupName(const QDate& today)
{
    // The short date format may use slashes, for example a US-English date; the loop below turns
    // each such character into a dash.
    QString name = QLocale().toString(today, QLocale::ShortFormat) + u"备份"_s;
    for (QChar& c : name)
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    return name;
}
