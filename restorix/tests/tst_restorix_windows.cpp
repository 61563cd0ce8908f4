// Restorix's windows driven as a user would, every question answered by script.

#include "AppClasses.h"
#include "GbkText.h"
#include "BaseDataPackets.h"
#include "KvMnemonics.h"
#include "KvTestSupport.h"
#include "Win_BackUpData.h"
#include "Win_RestorixMain.h"
#include "Win_RestoreData.h"
#include "qxCtrls_HeadPanel.h"
#include "qxCtrls_Label.h"
#include "qxScriptedPrompter.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test runs on the installation that init rebuilds in FDir. The tests queue FPrompter's
// answers before a click and read its Records afterwards, so the order of queued answers must
// match the order in which the window asks.
class TestRestorixWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void mainWindow();
    void backupDialogRows();
    void backUp();
    void backUpCancelledOrFailing();
    void restore();
    void restoreRefusedOrUnchecked();
    void unreadableBackup_data();
    void unreadableBackup();
    void pathsAreReadWhole_data();
    void pathsAreReadWhole();
    void mnemonicsDoNotClash();

private:
    // Builds the path of a table under the Data folder that the App file in init names for data.
    QString data(const QString& name) const { return FDir.path() + u"/Data/"_s + name; }
    void fillTables(const QByteArray& tag);
    QString backUpAll();

    // One temporary folder serves every test. init empties and refills it, so nothing written by
    // one test (b.KVB, bad.KVB) reaches the next.
    QTemporaryDir FDir;
    std::unique_ptr<TAppGlobalInfo> FInfo;
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
};

const QStringList kFiles{u"ItemsDB"_s, u"ItemCateDB"_s, u"MemoDB"_s, u"MeasureUnit"_s, u"WordsDb"_s};

// Builds a five-table installation whose tables all hold "old:" content, then loads it into FInfo.
void TestRestorixWindows::init()
{
    // A new prompter for each test keeps Records starting at zero, which the exact size checks and
    // the Records.at(0) reads depend on.
    FPrompter = std::make_unique<TqxScriptedPrompter>();
    // removeRecursively deletes the folder itself, so the Data and 备份 folders must be made again
    // right after it.
    QDir(FDir.path()).removeRecursively();
    QDir().mkpath(FDir.path() + u"/Data"_s);
    QDir().mkpath(FDir.path() + u"/备份"_s);
    const QString app =
        u"[Software]\r\nSoftName=Kavelin\r\nVersion=1.0\r\n[Files]\r\n系统项目库=[数据]ItemsDB\r\n"
        "系统项目类别库=[数据]ItemCateDB\r\n计量单位库=[数据]MeasureUnit\r\n工艺材料=[数据]MemoDB\r\n"
        "单词库=[数据]WordsDb\r\n[Paths]\r\nApp=\r\n数据=[App]Data\\\r\n备份=[App]备份\\\r\n"_s;
    // The App file is written as GBK bytes, so Initialize reads the Chinese keys only if it
    // decodes GBK.
    KvTest::WriteBytes(FDir.path() + u"/App"_s, Gbk::Encode(app));
    FInfo = std::make_unique<TAppGlobalInfo>();
    FInfo->WriteBackOnFree = false;
    QVERIFY(FInfo->Initialize(FDir.path(), {}));
    // Every table starts as TablePacket(name, "old:" + name). Tests later write "new:" so they can
    // tell restored bytes from current ones.
    fillTables("old:");
}

void TestRestorixWindows::cleanup()
{
    FInfo.reset();
    FPrompter.reset();
}

// QVERIFY inside a helper only returns from the helper. A failed write marks the test failed, but
// the calling test carries on.
void TestRestorixWindows::fillTables(const QByteArray& tag)
{
    for (const QString& f : kFiles)
        QVERIFY(KvTest::WriteBytes(data(f), KvTest::TablePacket(f, tag + f.toLatin1())));
}

// Runs the backup dialog without showing it: it queues the save path and clicks Action. The path
// is returned whether or not the backup was written. The success message is also recorded, which
// is why restore resets the prompter afterwards.
QString TestRestorixWindows::backUpAll()
{
    const QString path = FDir.path() + u"/备份/all.KVB"_s;
    TForm_BackUpData dialog(*FInfo);
    FPrompter->AnswerFiles({path});
    dialog.Button_Action->click();
    return path;
}

void TestRestorixWindows::mainWindow()
{
    // The title is passed in and shown as given.
    TForm_RestorixMain window(*FInfo, u"Kavelin 工具 - 数据维护"_s);
    QCOMPARE(window.windowTitle(), u"Kavelin 工具 - 数据维护"_s);
    QCOMPARE(window.qxHeadPanel1->Description(), u"数据维护 － 备份与恢复"_s);
    QCOMPARE(window.Label_BackUp->text(), u"开始备份..."_s);
    QCOMPARE(window.Label_Restore->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(window.Label_Restore->font().underline());
    // A restore started from the window and cancelled at the file choice does nothing more.
    FPrompter->AnswerCancel();
    window.show();
    QTest::mouseClick(window.Label_Restore, Qt::LeftButton);
    QCOMPARE(FPrompter->Records.size(), size_t(1));
    QCOMPARE(FPrompter->Last().file.Title, u"选择所需恢复的备份文件..."_s);

    // By keyboard: Tab goes from one link to the other, Enter starts it.
    window.activateWindow();
    // Keyboard focus and Tab handling need an active window, so the test waits for activation
    // before sending keys.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.Label_BackUp->setFocus();
    // The focused link shows a box frame and loses it when focus moves on.
    QCOMPARE(window.Label_BackUp->frameShape(), QFrame::Box);
    QTest::keyClick(window.Label_BackUp, Qt::Key_Tab);
    QVERIFY(window.Label_Restore->hasFocus());
    QCOMPARE(window.Label_BackUp->frameShape(), QFrame::NoFrame);
    FPrompter->AnswerCancel();
    // Return on the focused restore link starts the same file choice as a click, so a second
    // record appears.
    QTest::keyClick(window.Label_Restore, Qt::Key_Return);
    QCOMPARE(FPrompter->Records.size(), size_t(2));
    QCOMPARE(FPrompter->Last().file.Title, u"选择所需恢复的备份文件..."_s);
}

void TestRestorixWindows::backupDialogRows()
{
    // The rows come from the App file, not from the disk, so a missing table is still listed and
    // checked.
    QFile::remove(data(u"MemoDB"_s)); // listed all the same
    TForm_BackUpData dialog(*FInfo);
    QCOMPARE(dialog.windowTitle(), u"数据备份..."_s);
    QTableWidget* list = dialog.ListView_Files;
    QCOMPARE(list->rowCount(), 5);
    QCOMPARE(list->horizontalHeaderItem(2)->text(), u"文件路径"_s);
    QStringList captions;
    for (int r = 0; r < 5; ++r) {
        captions << list->item(r, 0)->text();
        QCOMPARE(list->item(r, 0)->checkState(), Qt::Checked);
    }
    QCOMPARE(captions, (QStringList{u"系统项目库"_s, u"系统项目类别库"_s, u"工艺材料"_s, u"计量单位库"_s, u"单词库"_s}));
    QCOMPARE(list->item(3, 2)->text(), FDir.path() + u"/Data/MeasureUnit"_s);

    // All rows start checked, so Invert leaves them all unchecked. Row 1 is then checked by hand,
    // and a second Invert gives row 0 checked and row 1 unchecked. Rows() follows the check boxes.
    dialog.Button_Invert->click();
    QCOMPARE(list->item(0, 0)->checkState(), Qt::Unchecked);
    list->item(1, 0)->setCheckState(Qt::Checked);
    dialog.Button_Invert->click();
    QCOMPARE(dialog.Rows()[0].Checked, true);
    QCOMPARE(dialog.Rows()[1].Checked, false);
    dialog.Button_All->click();
    for (const TDataFileRow& r : dialog.Rows())
        QVERIFY(r.Checked);
}

void TestRestorixWindows::backUp()
{
    TForm_BackUpData dialog(*FInfo);
    // Today is set before the click. Only the ending 备份 of the suggested file name is checked
    // below.
    dialog.Today = QDate(2026, 12, 11);
    const QString path = FDir.path() + u"/备份/b.KVB"_s;
    FPrompter->AnswerFiles({path});
    dialog.show();
    dialog.Button_Action->click();

    const TFileRequest& ask = FPrompter->Records.at(0).file;
    QCOMPARE(ask.Kind, TFileDialogKind::Save);
    QCOMPARE(ask.Title, u"备份数据到文件..."_s);
    QCOMPARE(ask.Filter, u"Kavelin 备份文件(*.KVB)|*.KVB"_s);
    QCOMPARE(ask.DefaultExt, u"KVB"_s);
    QVERIFY(ask.OverwritePrompt); // the question on an existing name
    // This is the backup folder from the App file with its backslash kept.
    QCOMPARE(ask.InitialDir, FDir.path() + u"/备份\\"_s);
    QVERIFY(ask.FileName.endsWith(u"备份"_s));

    const TMessageRequest& done = FPrompter->Last().message;
    QCOMPARE(done.Text, u"备份数据到文件："_s + path + u" 成功！"_s);
    QCOMPARE(done.Caption, u"备份成功"_s);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // The table bytes appear unchanged inside the backup file.
    QVERIFY(KvTest::ReadBytes(path).contains("old:WordsDb"));
}

void TestRestorixWindows::backUpCancelledOrFailing()
{
    TForm_BackUpData dialog(*FInfo);
    dialog.show();
    FPrompter->AnswerCancel();
    dialog.Button_Action->click();
    // Cancelling the save question brings no message, and the dialog stays open for another try.
    QCOMPARE(FPrompter->Records.size(), size_t(1)); // no message after a cancel
    QVERIFY(dialog.isVisible());

    // The folder does not exist, so writing fails, the failure message appears and the dialog
    // stays open.
    FPrompter->AnswerFiles({FDir.path() + u"/nosuch/folder/x.KVB"_s});
    dialog.Button_Action->click();
    QCOMPARE(FPrompter->Last().message.Text, u"不能备份数据，请检查您是否有读写权限！"_s);
    QCOMPARE(FPrompter->Last().message.Caption, u"备份失败"_s);
    QVERIFY(dialog.isVisible()); // stays open
}

void TestRestorixWindows::restore()
{
    const QString backup = backUpAll();
    fillTables("new:");
    // Records now start at the file choice, so at(1) below is the confirmation question.
    FPrompter->Reset();

    TForm_RestoreData dialog;
    FPrompter->AnswerFiles({backup});
    QVERIFY(dialog.ChooseBackup(*FInfo));
    QCOMPARE(dialog.windowTitle(), u"数据恢复..."_s);
    QCOMPARE(dialog.ListView_Files->rowCount(), 5);
    QCOMPARE(dialog.ListView_Files->horizontalHeaderItem(2)->text(), u"目标文件路径"_s);
    QCOMPARE(dialog.ListView_Files->item(4, 1)->text(), u"名称中所含的单词，以便快速查找过滤"_s);

    dialog.show();
    // Answers the confirmation. Without it the restore would not run.
    FPrompter->AnswerButton(mbYes);
    dialog.Button_Action->click();
    const TMessageRequest& ask = FPrompter->Records.at(1).message;
    QCOMPARE(ask.Text, u"您是否真的需要恢复，该动作不可恢复！"_s);
    QCOMPARE(ask.Caption, u"警告"_s);
    QCOMPARE(ask.Icon, TMsgIcon::Warning);
    QCOMPARE(ask.Buttons, mbYes | mbNo);
    QCOMPARE(FPrompter->Last().message.Text, u"基本数据恢复成功！"_s);
    QCOMPARE(FPrompter->Last().message.Caption, u"恢复成功"_s);
    QVERIFY(!dialog.isVisible());
    // Every table is back to the "old:" bytes that backUpAll saved.
    for (const QString& f : kFiles)
        QCOMPARE(KvTest::ReadBytes(data(f)), KvTest::TablePacket(f, "old:" + f.toLatin1()));
}

void TestRestorixWindows::restoreRefusedOrUnchecked()
{
    const QString backup = backUpAll();
    fillTables("new:");
    TForm_RestoreData dialog;
    FPrompter->AnswerFiles({backup});
    QVERIFY(dialog.ChooseBackup(*FInfo));
    dialog.show();

    // Answering No must leave both the dialog and the tables untouched.
    FPrompter->AnswerButton(mbNo);
    dialog.Button_Action->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(KvTest::ReadBytes(data(u"ItemsDB"_s)), KvTest::TablePacket(u"ItemsDB"_s, "new:ItemsDB"));

    // Row 0 is ItemsDB. Unchecked, it keeps its "new:" bytes while the checked WordsDb returns to
    // "old:".
    dialog.ListView_Files->item(0, 0)->setCheckState(Qt::Unchecked);
    FPrompter->AnswerButton(mbYes);
    dialog.Button_Action->click();
    QCOMPARE(KvTest::ReadBytes(data(u"ItemsDB"_s)), KvTest::TablePacket(u"ItemsDB"_s, "new:ItemsDB"));
    QCOMPARE(KvTest::ReadBytes(data(u"WordsDb"_s)), KvTest::TablePacket(u"WordsDb"_s, "old:WordsDb"));
}

void TestRestorixWindows::unreadableBackup_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The explicit length of 13 keeps the embedded zero bytes; without it QByteArray would stop at
    // the first zero.
    QTest::newRow("damaged") << QByteArray("\x40\x00\x00\x00<SECTION>", 13) << u"已损坏"_s;
    QTest::newRow("empty") << QByteArray() << u"不是备份文件"_s;
}

void TestRestorixWindows::unreadableBackup()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = FDir.path() + u"/备份/bad.KVB"_s;
    QVERIFY(KvTest::WriteBytes(path, bytes));
    TForm_RestoreData dialog;
    FPrompter->AnswerFiles({path});
    // An unreadable file makes ChooseBackup return false after two records: the file choice and
    // the error message.
    QVERIFY(!dialog.ChooseBackup(*FInfo));
    QCOMPARE(FPrompter->Records.size(), size_t(2));
    QVERIFY2(FPrompter->Last().message.Text.contains(message), qPrintable(FPrompter->Last().message.Text));
    QCOMPARE(FPrompter->Last().message.Icon, TMsgIcon::Error);
}

// QTEST_MAIN creates the application object and runs every slot. The methods below are already
// declared in the class, so placing it here changes nothing.
QTEST_MAIN(TestRestorixWindows)

void TestRestorixWindows::pathsAreReadWhole_data()
{
    // Each folder is tried in both dialogs. The short one fits its column, while the deep one is
    // meant to overflow it.
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("folder");
    QTest::newRow("backup, short path") << false << u"/home/王/Data"_s;
    QTest::newRow("restore, short path") << true << u"/home/王/Data"_s;
    QTest::newRow("backup, deep path")
        << false << u"/home/装饰公司/文档/二〇二六年的数据/项目库与单词库的每一份备份/恢复之前先备份/Kavelin/Data"_s;
    QTest::newRow("restore, deep path")
        << true << u"/home/装饰公司/文档/二〇二六年的数据/项目库与单词库的每一份备份/恢复之前先备份/Kavelin/Data"_s;
}

// Names and descriptions are shown whole and the paths take the rest; a path
// too long for its column loses its middle, never the file's name, and its
// tip holds it whole.
void TestRestorixWindows::pathsAreReadWhole()
{
    QFETCH(bool, restore);
    QFETCH(QString, folder);
    // Both dialogs share TForm_DataFiles, so SetRows and ListView_Files are tested the same way
    // for each.
    std::unique_ptr<TForm_DataFiles> dialog;
    if (restore)
        dialog = std::make_unique<TForm_RestoreData>();
    else
        dialog = std::make_unique<TForm_BackUpData>(*FInfo);
    QList<TDataFileRow> rows;
    // Row 0 gets a longer caption than the file names used for the other rows.
    for (const QString& file : kFiles)
        rows.append({file == u"ItemsDB"_s ? u"系统项目类别库"_s : file, u"项目库、项目类别与施工地点"_s,
                     folder + u'/' + file, true});
    dialog->SetRows(rows);
    dialog->show();
    // Column widths are only final once the dialog is laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTableWidget* list = dialog->ListView_Files;
    const QAbstractItemView* view = list;
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    for (int column = 0; column < 2; ++column)
        QVERIFY2(list->columnWidth(column) >= view->sizeHintForColumn(column),
                 qPrintable(list->horizontalHeaderItem(column)->text()));
    QVERIFY(list->columnWidth(2) >= list->viewport()->width() / 3);
    // The three columns fill the viewport exactly.
    QCOMPARE(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), list->viewport()->width());
    // This estimates the room for text in the path cell: the column width less the focus margin on
    // both sides and two more pixels. For example, a 300 px column with a 1 px margin leaves 296
    // px.
    const int textRoom = list->columnWidth(2) - 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 2;
    for (int r = 0; r < rows.size(); ++r) {
        const QString path = list->item(r, 2)->text();
        QCOMPARE(list->item(r, 2)->toolTip(), path);
        const QString shown = list->fontMetrics().elidedText(path, Qt::ElideMiddle, textRoom);
        // Middle elision keeps the end of the path, so the file name must survive with either
        // separator.
        QVERIFY2(shown.endsWith(u'/' + kFiles[r]) || shown.endsWith(u'\\' + kFiles[r]), qPrintable(shown));
        // "/home/王/Data" has 12 characters and must show whole, without elision.
        if (folder.size() < 20)
            QCOMPARE(shown, path);
    }
}

void TestRestorixWindows::mnemonicsDoNotClash()
{
    TForm_RestorixMain window(*FInfo, u"Kavelin 工具 - 数据维护"_s);
    window.show();
    // ClashingMnemonics must find no two controls sharing an & shortcut in any of the three
    // windows.
    QCOMPARE(KvTest::ClashingMnemonics(&window), QStringList());
    TForm_BackUpData backup(*FInfo);
    backup.show();
    QCOMPARE(KvTest::ClashingMnemonics(&backup), QStringList());
    TForm_RestoreData restore;
    restore.show();
    QCOMPARE(KvTest::ClashingMnemonics(&restore), QStringList());
}

#include "tst_restorix_windows.moc"
