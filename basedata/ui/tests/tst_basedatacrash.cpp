// Nothing posted in a base-data window is lost when the program dies right
// after. The child is this test program running the real windows over a copy
// of the installation; it is stopped dead at a named step right after the
// post (or while its file is being written). Then a real Kavelin starts on
// that copy and ends in order, and the files are read as the next run sees them.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "KvTestSupport.h"
#include "Win_BasicData.h"
#include "Win_EditItem.h"
#include "Win_EditItemCate.h"
#include "Win_ItemTemplate.h"
#include "kvTreeView.h"
#include "qxCrashPoint.h"
#include "qxCtrls_LabeledComboBox.h"
#include "qxCtrls_LabeledEdit.h"
#include "qxDBCtrls.h"
#include "qxDragInfo.h"
#include "qxIniFile.h"
#include "qxScriptedPrompter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// What the child does, by name; each ends with a post that is written at once.
void RunAction(const QString& action, TDataModule_Data& data, const TAppGlobalInfo& info)
{
    if (action == u"category"_s || action == u"rename"_s || action == u"paste"_s) {
        TqxDragInfo drag;
        TForm_ItemTemp library(data, info, drag);
        const QStringList path = action == u"category"_s ? QStringList{u"项目类别"_s}
                                                         : QStringList{u"项目类别"_s, u"材料"_s};
        library.kvTreeView1->setCurrentItem(library.kvTreeView1->FindPath(path));
        library.RunDialog = [&](QDialog& d) {
            auto& dialog = static_cast<TForm_EditItemCate&>(d);
            if (action == u"category"_s) {
                dialog.Edit_Name->setText(u"智能家居"_s);
                dialog.ComboBox_Field->setEditText(u"项目类别"_s);
                dialog.Edit_Value->setText(u"智能家居"_s);
            } else {
                dialog.Edit_Name->setText(u"建材"_s);
            }
            dialog.OKClick();
            return dialog.result();
        };
        if (action == u"category"_s) {
            library.NewCategory();
        } else if (action == u"rename"_s) {
            library.ModifyCategory();
        } else {
            TqxDataSet* shown = library.qxDBGrid1->DataSet();
            for (int r : {0, 1, 2}) {
                shown->GotoBookmark(shown->BookmarkAt(r));
                library.qxDBGrid1->SetCurrentRowSelected(true);
            }
            library.CopyItems();
            library.SetClipboardCount(data.ClipboardCount());
            library.PasteItems();
        }
        return;
    }
    if (action == u"item"_s) {
        TForm_EditItem editor(data);
        editor.SetDefaultCategory(u"材料"_s);
        editor.NewClick();
        QTest::sendKeyEvent(QTest::Click, editor.Edit_Name, Qt::Key_unknown, u"新瓷砖"_s, Qt::NoModifier);
        editor.PriorClick(); // moving to another item posts this one
        return;
    }
    // The basic data window, by its navigator: a new row on the action's page.
    const struct {
        const char* Action;
        int Page;
        const char16_t* Field;
        const char16_t* Value;
    } pages[] = {{"place", TForm_BasicData::pgPlace, u"类别名称", u"花园"},
                 {"unit", TForm_BasicData::pgUnit, u"单位", u"延米"},
                 {"memo", TForm_BasicData::pgMemo, u"备注", u"辅料"},
                 {"word", TForm_BasicData::pgWords, u"单词", u"翻新"}};
    for (const auto& p : pages) {
        if (action != QLatin1StringView(p.Action))
            continue;
        TForm_BasicData window(data, info);
        window.PageControl_Basic->setCurrentIndex(p.Page);
        window.qxDBNavigator_Basic->Button(nbInsert)->click();
        window.PageTable(p.Page)->FieldByName(QString::fromUtf16(p.Field))->SetAsString(QString::fromUtf16(p.Value));
        window.qxDBNavigator_Basic->Button(nbPost)->click();
        return;
    }
}

int Child(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString action = QString::fromLocal8Bit(argv[3]);
    TqxScriptedPrompter prompter;
    TAppGlobalInfo info;
    info.WriteBackOnFree = false;
    if (!info.Initialize(dir, {}))
        return 2;
    TDataModule_Data data;
    data.DataModuleCreate(info);
    RunAction(action, data, info);
    // Still alive: the post was never written where the crash point waits.
    for (const TqxScriptedPrompter::Record& r : prompter.Records)
        std::printf("%s\n", qPrintable(r.message.Text));
    return 3;
}

} // namespace

class TestBaseDataCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void postThenKill_data();
    void postThenKill();
};

void TestBaseDataCrash::postThenKill_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("crashAt");
    QTest::addColumn<bool>("kept");
    QTest::newRow("category in the item library") << u"category"_s << u"basedata.saved"_s << true;
    QTest::newRow("category renamed with its sub-categories") << u"rename"_s << u"basedata.saved"_s << true;
    QTest::newRow("items pasted into the library") << u"paste"_s << u"basedata.saved"_s << true;
    QTest::newRow("item in the item editor") << u"item"_s << u"basedata.saved"_s << true;
    QTest::newRow("place in basic data") << u"place"_s << u"basedata.saved"_s << true;
    QTest::newRow("unit in basic data") << u"unit"_s << u"basedata.saved"_s << true;
    QTest::newRow("remark in basic data") << u"memo"_s << u"basedata.saved"_s << true;
    QTest::newRow("word in basic data") << u"word"_s << u"basedata.saved"_s << true;
    // Killed while the file is written: the previous file, whole.
    QTest::newRow("category, killed while writing") << u"category"_s << u"basedata.saving"_s << false;
    QTest::newRow("rename, killed while writing") << u"rename"_s << u"basedata.saving"_s << false;
}

void TestBaseDataCrash::postThenKill()
{
    QFETCH(QString, action);
    QFETCH(QString, crashAt);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    KvTest::CopyTree(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR"), dir.path());
    const QString kavelin = dir.filePath(u"Kavelin"_s);
    QVERIFY(QFile::copy(QStringLiteral(KV_KAVELIN_PROGRAM), kavelin));
    QVERIFY(QFile::setPermissions(kavelin, QFile::permissions(kavelin) | QFile::ExeOwner));
    {
        // A company name, so the next start opens no settings dialog.
        TqxIniFile setup(dir.filePath(u"IniFiles/Setup.ini"_s));
        setup.WriteString(u"Variant"_s, u"单位名称"_s, u"测试装饰公司"_s);
        setup.UpdateFile();
    }
    const QStringList tables{u"ItemsDB"_s, u"ItemCateDB"_s, u"MeasureUnit"_s, u"MemoDB"_s, u"WordsDb"_s};
    QMap<QString, QByteArray> before;
    for (const QString& t : tables)
        before[t] = KvTest::ReadBytes(dir.filePath(u"Data/"_s + t));

    const KvTest::ProgramRun child = KvTest::RunProgram(QCoreApplication::applicationFilePath(),
                                                        {u"--child"_s, dir.path(), action}, {{u"KV_CRASH_AT"_s, crashAt}});
    QVERIFY2(child.Code == CrashPoint::CrashExitCode, qPrintable(u"child ended with %1: "_s.arg(child.Code) + child.Output));

    // The next start: a real Kavelin on the same installation, ended in order.
    const KvTest::ProgramRun next = KvTest::RunProgram(kavelin, {}, {{u"KV_QUIT_AFTER_START"_s, u"1"_s}}, 60000, dir.path());
    QVERIFY2(next.Code == 0, qPrintable(u"Kavelin ended with %1: "_s.arg(next.Code) + next.Output));

    TqxScriptedPrompter prompter;
    TAppGlobalInfo info;
    info.WriteBackOnFree = false;
    QVERIFY(info.Initialize(dir.path(), {}));
    TDataModule_Data data;
    data.DataModuleCreate(info);
    QVERIFY(prompter.Records.empty()); // every table reads
    if (!kept) {
        for (const QString& t : tables)
            QCOMPARE(KvTest::ReadBytes(dir.filePath(u"Data/"_s + t)), before[t]);
        return;
    }
    QStringList list;
    if (action == u"category"_s) {
        data.ListItemCategories(list);
        QVERIFY(list.contains(u"智能家居"_s));
    } else if (action == u"rename"_s) {
        data.ListItemCategories(list);
        QVERIFY(list.contains(u"建材"_s) && !list.contains(u"材料"_s));
        // The sub-categories were written with their parent, not after it.
        TqxDataSet cates;
        cates.CloneCursor(data.CDS_SYSItemCate);
        QVERIFY(!cates.Locate(u"父类别"_s, u"材料"_s));
        int children = 0;
        for (cates.First(); !cates.Eof(); cates.Next())
            children += cates.FieldByName(u"父类别"_s)->AsString() == u"建材"_s;
        QCOMPARE(children, 3);
    } else if (action == u"paste"_s) {
        // All three rows in the one write the kill came after.
        QCOMPARE(data.CDS_SYSItems.RecordCount(), 295);
    } else if (action == u"item"_s) {
        QVERIFY(data.CDS_SYSItems.Locate(u"项目名称"_s, u"新瓷砖"_s));
        QCOMPARE(data.CDS_SYSItems.FieldByName(u"项目类别"_s)->AsString(), u"材料"_s);
    } else if (action == u"place"_s) {
        data.ListPlaces(list);
        QVERIFY(list.contains(u"花园"_s));
    } else if (action == u"unit"_s) {
        data.ListUnits(list);
        QVERIFY(list.contains(u"延米"_s));
    } else if (action == u"memo"_s) {
        QVERIFY(data.CDS_Memos.Locate(u"备注"_s, u"辅料"_s));
    } else {
        data.ListWords(u"项目名称"_s, list);
        QVERIFY(list.contains(u"翻新"_s));
    }
}

int main(int argc, char** argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--child") == 0)
        return Child(argc, argv);
    QApplication app(argc, argv);
    TestBaseDataCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_basedatacrash.moc"
