// The project window hosted in a plain MDI area, on a private copy of the
// shipped files: opening, new projects, saving and the close query, the
// budget page's drawing, group and clipboard commands, the fee page, and the
// notices to the main window.

#include "AppClasses.h"
#include "DataModule_App.h"
#include "GbkText.h"
#include "KvTestSupport.h"
#include "Win_Project.h"
#include "Win_ProjectBudget.h"
#include "Win_ProjectFees.h"
#include "Win_ProjectPreview.h"
#include "Win_RecordFind.h"
#include "kvLookupPanel.h"
#include "qxCtrls_InputLimit.h"
#include "qxCtrls_ValueListEditor.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxNumbers.h"
#include "kvMoneyText.h"
#include "qxDBCtrls_GridDelegate.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxNotices.h"
#include "qxScriptedPrompter.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtEndian>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTest>
#include <QMap>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Hears what the project windows it listens to tell, as the main window does.
class TTarget : public QObject {
public:
    QList<qintptr> Codes;

    void Listen(TForm_Project* window)
    {
        connect(window, &TForm_Child::Notice, this, [this](TChildNotify code) { Codes.append(code); });
    }
};

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

QStringList toolBarNames(const QToolBar* bar)
{
    QStringList out;
    for (const QAction* a : bar->actions())
        out << (a->isSeparator() ? u"-"_s : a->objectName());
    return out;
}

} // namespace

class TestProjectWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openSample();
    void newFromTemplate();
    void saveNewProject();
    void saveAsKeepsTheWindowBound();
    void chineseDate_data();
    void chineseDate();
    void templateWithoutTheCustomer_data();
    void templateWithoutTheCustomer();
    void failedSaveKeepsTheWindow_data();
    void failedSaveKeepsTheWindow();
    void layoutHidesColumns();
    void columnsAndSwitchLiveInTheDocument();
    void gridsUseTheWindowsWidth_data();
    void gridsUseTheWindowsWidth();
    void drawing_data();
    void drawing();
    void rowSelectionAndInput();
    void newRowFromAHeaderIsMarkedAndInView();
    void groupCommands();
    void pasteIntoGroup();
    void feePage();
    void openingComputesWithoutAQuestion();
    void unsavedWorkIsKeptForACrash();
    void commandsAndNotices();
    void damagedFilesClose_data();
    void damagedFilesClose();
    void damagedVariantsAreRefused_data();
    void damagedVariantsAreRefused();
    void passwordCommand();
    void roundTripThroughTheWindow();
    void typedQuantity();
    void informationEditor();
    void quickInputTakesAnItem();
    void quickInputWaitsOnAFilledCell();
    void quickInputFollowsTheWindow();
    void previewShowsThePageLeft_data();
    void previewShowsThePageLeft();
    void budgetReportLeavesTheGridWhole();
    void hiddenGroupColumnIsNeverEntered_data();
    void hiddenGroupColumnIsNeverEntered();
    void budgetCellsHoldWhatTheirFieldsHold_data();
    void budgetCellsHoldWhatTheirFieldsHold();
    void informationAndRemarksTakeOnlyGbk_data();
    void informationAndRemarksTakeOnlyGbk();
    void groupNamesTheFieldCannotHold_data();
    void groupNamesTheFieldCannotHold();
    void pagesByKeyboard_data();
    void pagesByKeyboard();
    void totalsUnderTheGrids();
    void enterAfterTheQuantity_data();
    void enterAfterTheQuantity();
    void clickOnAnEmptyCellOfTheCurrentRow();
    void menuKeyOpensTheSheetCommands();
    void newItemStartsOnItsName_data();
    void newItemStartsOnItsName();
    void groupMovesAndFindByKeys_data();
    void groupMovesAndFindByKeys();

private:
    QString path(const QString& rel) const { return FDir.path() + u'/' + rel; }
    // The sample on its budget page, the window active and the grid focused.
    TForm_Project* openBudget();
    QString sample() const { return path(u"工程/预算示例.KVP"_s); }
    TForm_Project* open(const QString& file);
    TForm_Project::TListen listen() const
    {
        return [target = FTarget.get()](TForm_Project* w) { target->Listen(w); };
    }
    // A variant of the sample, changed through its container.
    QString variant(const std::function<void(TKVFile&)>& change);

    QTemporaryDir FDir;
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
    std::unique_ptr<TAppGlobalInfo> FInfo;
    std::unique_ptr<TDataModule_Data> FData;
    std::unique_ptr<QMdiArea> FArea;
    std::unique_ptr<TTarget> FTarget;
};

void TestProjectWindow::init()
{
    QDir(FDir.path()).removeRecursively();
    copyTree(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR"), FDir.path());
    FPrompter = std::make_unique<TqxScriptedPrompter>();
    FInfo = std::make_unique<TAppGlobalInfo>();
    FInfo->WriteBackOnFree = false;
    QVERIFY(FInfo->Initialize(FDir.path(), {}));
    FData = std::make_unique<TDataModule_Data>();
    FData->DataModuleCreate(*FInfo);
    FTarget = std::make_unique<TTarget>();
    FArea = std::make_unique<QMdiArea>();
    FArea->resize(1000, 700);
    FArea->show();
}

void TestProjectWindow::cleanup()
{
    for (QMdiSubWindow* w : FArea->subWindowList())
        delete w;
    FArea.reset();
    FData.reset();
    FInfo.reset();
    FPrompter.reset();
}

TForm_Project* TestProjectWindow::open(const QString& file)
{
    return TForm_Project::OpenProject(FArea.get(), *FInfo, *FData, file, listen());
}

QString TestProjectWindow::variant(const std::function<void(TKVFile&)>& change)
{
    TKVFile file;
    file.LoadFromFile(sample());
    change(file);
    const QString to = path(u"工程/变体.KVP"_s);
    file.SaveToFile(to);
    return to;
}

void TestProjectWindow::openSample()
{
    TForm_Project* w = open(sample());
    QVERIFY(w);
    QCOMPARE(FTarget->Codes.mid(0, 2), (QList<qintptr>{cnShown, cnActivated}));
    QCOMPARE(FTarget->Codes.mid(FTarget->Codes.size() - 2), (QList<qintptr>{cnOpened, cnNotModified}));
    QVERIFY(FTarget->Codes.contains(cnCaptionChanged));
    QVERIFY(!FTarget->Codes.contains(cnModified));
    QVERIFY(w->isMaximized());
    QCOMPARE(w->windowTitle(), u"工程预算样本"_s);
    QVERIFY(!w->Loading() && !w->Modified());
    QVERIFY(w->Label_Loading->isHidden());
    QVERIFY(w->Notebook_Main->isVisible() && w->TabSet_Main->isVisible());

    // The tabs in order, the information page first.
    QStringList tabs;
    for (int i = 0; i < w->TabSet_Main->count(); ++i)
        tabs << w->TabSet_Main->tabText(i);
    QCOMPARE(tabs, TForm_Project::PageCaptions);
    QCOMPARE(w->CurrentPage(), u"工程信息"_s);
    QCOMPARE(w->qxVLE_ProjectInfo->Values(u"工程名称"_s), u"工程预算样本"_s);
    QVERIFY(!w->Memo_Project->toPlainText().isEmpty());

    w->TabSet_Main->setCurrentIndex(1);
    QCOMPARE(w->CurrentPage(), u"预算书"_s);
    QCOMPARE(w->LastPage(), u"工程信息"_s);
    TProjectBudgetPage* budget = w->BudgetPage;
    QCOMPARE(budget->DataSet().GroupCount(), 7);
    QVERIFY(w->findChild<QAction*>(u"View_Place"_s)->isChecked());
    QVERIFY(!budget->qxDBGrid_Yss->FindColumn(u"施工地点"_s)->Visible());
    QVERIFY(budget->qxDBGrid_Yss->FindColumn(u"项目类别"_s)->Visible());
    QCOMPARE(budget->qxDBGrid_Yss->FindColumn(u"金额"_s)->Title(), u"合计"_s);
    QCOMPARE(toolBarNames(budget->ToolBar_Yss),
             (QStringList{u"View_ItemKind"_s, u"View_Place"_s, u"-"_s, u"Row_New"_s, u"Row_Insert"_s,
                          u"Row_Delete"_s, u"Row_InputPanel"_s, u"Row_Copy"_s, u"Row_Paste"_s, u"Row_Find"_s, u"-"_s,
                          u"Group_New"_s, u"Group_Modify"_s, u"Group_Delete"_s, u"Group_MoveUp"_s,
                          u"Group_MoveDown"_s}));
    QStringList menu;
    for (const QAction* a : budget->PopupMenu_Yss->actions())
        menu << (a->isSeparator() ? u"-"_s : a->objectName());
    QCOMPARE(menu, (QStringList{u"Row_New"_s, u"Row_Insert"_s, u"Row_Delete"_s, u"-"_s, u"Row_Copy"_s, u"Row_Paste"_s,
                                u"-"_s, u"Row_Find"_s, u"Row_FindNext"_s, u"-"_s, u"Group_New"_s, u"Group_Modify"_s,
                                u"Group_Delete"_s, u"Group_MoveToHead"_s, u"Group_MoveToTail"_s, u"Group_MoveUp"_s,
                                u"Group_MoveDown"_s, u"-"_s, u"View_Place"_s, u"View_ItemKind"_s}));
    QCOMPARE(w->findChild<QAction*>(u"Row_New"_s)->shortcut(), QKeySequence(u"Ctrl+R"_s));
    QCOMPARE(w->findChild<QAction*>(u"Row_Insert"_s)->shortcut(), QKeySequence(u"Ctrl+I"_s));
    QCOMPARE(w->findChild<QAction*>(u"Row_Find"_s)->text(), u"查找项目(&F)..."_s);
    QVERIFY(budget->InputPanelAction()->isChecked());
    QCOMPARE(w->FeePage->qxDBGrid_Qfb->Model()->rowCount(), 4);
    QCOMPARE(w->FeePage->qxDBGrid_Qfb->Model()->index(1, 0).data().toString(), u"[2]"_s);

    // The record-find dialog stays open beside the grid.
    w->findChild<QAction*>(u"Row_Find"_s)->trigger();
    auto* find = budget->qxDBGrid_Yss->window()->findChild<TForm_RecordFind*>();
    QVERIFY(find && find->isVisible() && !find->isModal());
    QCOMPARE(find->Grid(), budget->qxDBGrid_Yss);
    find->close();

    // Switching the view regroups and swaps the hidden column.
    w->findChild<QAction*>(u"View_ItemKind"_s)->trigger();
    QVERIFY(budget->qxDBGrid_Yss->FindColumn(u"施工地点"_s)->Visible());
    QVERIFY(!budget->qxDBGrid_Yss->FindColumn(u"项目类别"_s)->Visible());
    QVERIFY(w->findChild<QAction*>(u"Group_New"_s)->isEnabled());
    QVERIFY(FPrompter->Records.empty());
}

void TestProjectWindow::newFromTemplate()
{
    TForm_Project* w = TForm_Project::NewStandardProject(FArea.get(), *FInfo, *FData, listen());
    QVERIFY(w);
    QCOMPARE(FTarget->Codes.mid(FTarget->Codes.size() - 2), (QList<qintptr>{cnOpened, cnModified}));
    QCOMPARE(w->windowTitle(), u"新工程"_s);
    QVERIFY(TForm_Project::IsNewOf(w));
    QCOMPARE(w->Document().View(), kvProject::ViewKind);
    QCOMPARE(w->BudgetPage->DataSet().RecordCount(), 0);
    QCOMPARE(w->qxVLE_ProjectInfo->Values(u"编制日期"_s), TForm_Project::TodayText());
    QCOMPARE(w->Document().ProjectInfo.Value(u"编制日期"_s), TForm_Project::TodayText());
    QVERIFY(!w->Modified());
    QPointer<TForm_Project> alive = w;
    FTarget->Codes.clear();
    QVERIFY(w->close());
    QVERIFY(FPrompter->Records.empty()); // nothing to ask
    QTRY_VERIFY(alive.isNull());
    QVERIFY(!FTarget->Codes.contains(cnDestroying)); // never saved
}

void TestProjectWindow::saveNewProject()
{
    TForm_Project* w = TForm_Project::NewStandardProject(FArea.get(), *FInfo, *FData, listen());
    w->qxVLE_ProjectInfo->SetValue(w->qxVLE_ProjectInfo->FindRow(u"工程名称"_s), u"李宅"_s);
    QVERIFY(w->Modified());

    // Closing asks; Yes saves; a cancelled dialog keeps the window and its changes.
    FPrompter->AnswerButton(mbYes).AnswerCancel();
    QVERIFY(!w->close());
    const auto& ask = FPrompter->Records.at(1).file;
    QCOMPARE(FPrompter->Records.at(0).message.Text, u"工程【新工程】已被修改，是否保存？"_s);
    QCOMPARE(ask.Title, u"保存工程"_s);
    QCOMPARE(ask.FileName, u"李宅"_s);
    QCOMPARE(ask.Filter, TForm_Project::ProjectFilter);
    QCOMPARE(ask.DefaultExt, u"KVP"_s);
    QVERIFY(w->Modified());

    const QString file = path(u"工程/李宅.KVP"_s);
    FPrompter->AnswerFiles({file});
    QVERIFY(w->SaveProject());
    QVERIFY(!w->Modified());
    QCOMPARE(w->windowTitle(), u"李宅"_s);
    QCOMPARE(TForm_Project::FileNameOf(w), file);
    QPointer<TForm_Project> alive = w;
    QVERIFY(w->close());
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(FTarget->Codes.last(), qintptr(cnDestroying));

    TForm_Project* again = open(file);
    QVERIFY(again);
    QCOMPARE(TForm_Project::ProjectNameOf(again), u"李宅"_s);
    QCOMPARE(again->Document().kvQfbDS.RecordCount(), 4);
}

void TestProjectWindow::saveAsKeepsTheWindowBound()
{
    TForm_Project* w = open(sample());
    w->Memo_Project->appendPlainText(u"另加一条"_s);
    QVERIFY(w->Modified());
    const QString copy = path(u"模板/我的模板.KVT"_s);
    FPrompter->AnswerButton(mbNo).AnswerFiles({copy});
    QVERIFY(w->SaveAsTemplate());
    QCOMPARE(FPrompter->Last().file.Title, u"工程另存为模板"_s);
    QCOMPARE(FPrompter->Last().file.Filter, TForm_Project::TemplateFilter);
    QCOMPARE(QDir(FPrompter->Last().file.InitialDir).canonicalPath(), QDir(path(u"模板"_s)).canonicalPath());
    QCOMPARE(w->windowTitle(), u"工程预算样本 *"_s); // still its own, with its unsaved changes
    QCOMPARE(TForm_Project::FileNameOf(w), sample());
    QVERIFY(w->Modified());

    kvProject doc;
    QVERIFY(doc.OpenFile(copy));
    QVERIFY(doc.Remarks.contains(u"另加一条"_s));
}

void TestProjectWindow::chineseDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("one-digit month and day") << QDate(2026, 3, 5) << u"2026年3月5日"_s;
    QTest::newRow("two-digit month and day") << QDate(2026, 12, 13) << u"2026年12月13日"_s;
}

void TestProjectWindow::chineseDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    // The form is the same whatever language the desktop speaks.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString got = TForm_Project::ChineseDate(date);
    QLocale::setDefault(old);
    QCOMPARE(got, text);
}

void TestProjectWindow::templateWithoutTheCustomer_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("cleared") << int(mbYes);
    QTest::newRow("kept") << int(mbNo);
    QTest::newRow("cancelled") << int(mbCancel);
}

void TestProjectWindow::templateWithoutTheCustomer()
{
    QFETCH(int, answer);
    TForm_Project* w = open(sample());
    w->Memo_Project->appendPlainText(u"客户要求"_s);
    w->qxVLE_ProjectInfo->SetValue(w->qxVLE_ProjectInfo->FindRow(u"客户姓名"_s), u"张先生"_s);
    const TNameValueList info = w->Document().ProjectInfo;
    const QStringList remarks = w->Document().Remarks;
    QCOMPARE(info.Value(u"客户姓名"_s), u"张先生"_s);
    const QString copy = path(u"模板/我的模板.KVT"_s);
    FPrompter->AnswerButton(answer).AnswerFiles({copy});
    QCOMPARE(w->SaveAsTemplate(), answer != mbCancel);
    QCOMPARE(FPrompter->Records.at(0).message.Buttons, mbYes | mbNo | mbCancel);
    QVERIFY(FPrompter->Records.at(0).message.Text.contains(u"客户信息"_s));
    // The open project keeps its customer whatever went into the template.
    QCOMPARE(w->Document().ProjectInfo, info);
    QCOMPARE(w->Document().Remarks, remarks);
    QCOMPARE(w->qxVLE_ProjectInfo->Values(u"客户姓名"_s), info.Value(u"客户姓名"_s));
    if (answer == mbCancel) {
        QCOMPARE(FPrompter->Records.size(), size_t(1));
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    kvProject doc;
    QVERIFY(doc.OpenFile(copy));
    const bool cleared = answer == mbYes;
    for (const QString& key : TForm_Project::CustomerInfoKeys())
        if (info.HasName(key))
            QCOMPARE(doc.ProjectInfo.Value(key).isEmpty(), cleared || info.Value(key).isEmpty());
    QCOMPARE(doc.ProjectInfo.Value(u"工程名称"_s), info.Value(u"工程名称"_s));
    QCOMPARE(doc.Remarks.isEmpty(), cleared);
}

void TestProjectWindow::failedSaveKeepsTheWindow_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only file") << true;
}

void TestProjectWindow::failedSaveKeepsTheWindow()
{
    QFETCH(bool, readOnly);
    const QByteArray old = KvTest::ReadBytes(sample());
    TForm_Project* w = open(sample());
    w->Memo_Project->appendPlainText(u"改动"_s);
    FPrompter->AnswerButton(mbYes);
    if (readOnly) {
        QFile::setPermissions(sample(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(!w->close());
        QFile::setPermissions(sample(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    } else {
        KvTest::FileSizeLimit limit(64);
        QVERIFY(!w->close());
    }
    const QStringList told = FPrompter->MessageTexts();
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.first(), u"工程【工程预算样本】已被修改，是否保存？"_s);
    // The known text, then why: a read-only file and a full disk need different remedies.
    QCOMPARE(told.last().section(u'\n', 0, 0), u"保存文件失败，检查文件是否可写！"_s);
    QVERIFY2(told.last().contains(readOnly ? u"只读"_s : u"磁盘空间不足"_s), qPrintable(told.last()));
    QVERIFY(w->isVisible());
    QVERIFY(w->Modified());
    QCOMPARE(KvTest::ReadBytes(sample()), old);

    // The command to close from the main window, answered No, closes without saving.
    FPrompter->AnswerButton(mbNo);
    QPointer<TForm_Project> alive = w;
    w->close();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(KvTest::ReadBytes(sample()), old);
}

void TestProjectWindow::layoutHidesColumns()
{
    const QString file = variant([](TKVFile& f) {
        f.WriteValue(u"视图"_s, QString());
        f.SaveSection(u"预算书网格布局"_s, Gbk::Encode(u"序号=-1,60\r\n施工地点=0,-1\r\n没有的列=-1,5\r\n"_s));
    });
    TForm_Project* w = open(file);
    QVERIFY(w);
    const TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(!grid->FindColumn(u"施工地点"_s)->Visible());
    QVERIFY(!grid->FindColumn(u"项目类别"_s)->Visible()); // the category view's group field
    QCOMPARE(grid->FindColumn(u"序号"_s)->Width(), 60);

    // Saved back, the layout holds every column in order.
    QVERIFY(w->SaveProject());
    TKVFile saved;
    saved.LoadFromFile(file);
    const QStringList lines = Gbk::Decode(*saved.SectionData(u"预算书网格布局"_s)).split(u"\r\n"_s);
    QCOMPARE(lines.mid(0, 3), (QStringList{u"序号=-1,60"_s, u"施工地点=0,-1"_s, u"项目类别=0,-1"_s}));
    QCOMPARE(lines.size(), 10);

    // A damaged layout stops the open and closes the window.
    const QString bad = variant([](TKVFile& f) { f.SaveSection(u"取费表网格布局"_s, Gbk::Encode(u"金额=100\r\n"_s)); });
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, open(bad));
    QTRY_COMPARE(FArea->subWindowList().size(), 1);
}

// The document holds the grids' layouts and the input-panel switch as they
// change, whoever changed them, and the window follows the document; a save
// writes what the document holds, and none of it is a change to save.
void TestProjectWindow::columnsAndSwitchLiveInTheDocument()
{
    TForm_Project* w = open(sample());
    QVERIFY(w);
    w->ShowPage(u"预算书"_s);
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    kvProject& doc = w->Document();
    const auto kept = [&](const QString& field) {
        const QList<TColumnLayout> found = ParseGridLayout(doc.BudgetLayout.value_or(QByteArray()), {field});
        return found.value(0);
    };
    QCOMPARE(kept(u"序号"_s).Width, grid->FindColumn(u"序号"_s)->Width());

    // The user widens a column in the title row.
    const TqxColumn* unit = grid->FindColumn(u"单位"_s);
    const int before = unit->Width();
    grid->horizontalHeader()->resizeSection(unit->Index(), before + 40);
    QVERIFY(unit->Width() > before);
    QCOMPARE(kept(u"单位"_s), (TColumnLayout{u"单位"_s, true, unit->Width()}));
    // A layout that gives a shown column no width leaves it the width it has.
    const int width = unit->Width();
    grid->ApplyLayout({{u"单位"_s, true, 0}});
    QCOMPARE(unit->Width(), width);
    QVERIFY(!w->Modified());

    // The other view swaps the hidden group column.
    w->findChild<QAction*>(u"View_ItemKind"_s)->trigger();
    QVERIFY(kept(u"施工地点"_s).Visible);
    QVERIFY(!kept(u"项目类别"_s).Visible);

    // The switch: the user's choice reaches the document, the document's the tool bar.
    QAction* inputPanel = w->BudgetPage->InputPanelAction();
    inputPanel->trigger();
    QVERIFY(!doc.InputPanel());
    doc.SetInputPanel(true);
    QVERIFY(inputPanel->isChecked());

    const QByteArray layout = *doc.BudgetLayout;
    QVERIFY(w->SaveProject());
    TKVFile saved;
    saved.LoadFromFile(sample());
    QCOMPARE(*saved.SectionData(u"预算书网格布局"_s), layout);
    QCOMPARE(saved.ReadValue(u"录入板"_s), u"-1"_s);
}

void TestProjectWindow::gridsUseTheWindowsWidth_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("stretching");
    QTest::addColumn<QString>("layoutSection");
    QTest::addColumn<QString>("ownColumn"); // given its own width by the saved layout
    QTest::newRow("budget") << u"预算书"_s << QStringList{u"项目名称"_s, u"备注"_s} << u"预算书网格布局"_s
                            << u"项目名称"_s;
    QTest::newRow("fees") << u"取费表"_s << QStringList{u"计算公式"_s, u"说明"_s} << u"取费表网格布局"_s
                          << u"说明"_s;
}

// A wide window's spare width goes to the long texts and comes back when the
// window narrows; the widths the user gave, saved with the project, stay his.
void TestProjectWindow::gridsUseTheWindowsWidth()
{
    QFETCH(QString, page);
    QFETCH(QStringList, stretching);
    QFETCH(QString, layoutSection);
    QFETCH(QString, ownColumn);
    const QString file = variant([&](TKVFile& f) {
        f.SaveSection(layoutSection, Gbk::Encode(QString(ownColumn + u"=-1,150\r\n"_s)));
    });
    TForm_Project* w = open(file);
    QVERIFY(w);
    w->ShowPage(page);
    TqxDBGrid* grid = page == u"预算书"_s ? w->BudgetPage->qxDBGrid_Yss : w->FeePage->qxDBGrid_Qfb;
    QMdiSubWindow* frame = FArea->subWindowList().constLast();
    QMap<QString, int> own;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        own[grid->Columns(i)->FieldName()] = grid->Columns(i)->Width();
    QCOMPARE(own[ownColumn], 150);
    const auto shownTotal = [&] {
        int total = 0;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (grid->Columns(i)->Visible())
                total += grid->columnWidth(i);
        return total;
    };

    for (const int width : {1900, 1200}) {
        frame->resize(width, 600);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(shownTotal(), grid->viewport()->width()); // nothing spare, nothing hidden
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            const TqxColumn* c = grid->Columns(i);
            if (!c->Visible())
                continue;
            QCOMPARE(c->Width(), own[c->FieldName()]);
            if (stretching.contains(c->FieldName()))
                QVERIFY2(grid->columnWidth(i) > own[c->FieldName()] + 1, qPrintable(c->FieldName()));
            else
                QCOMPARE(grid->columnWidth(i), own[c->FieldName()] + 1);
        }
    }
    // Narrow: the long texts give back down to their own widths, then the grid scrolls.
    frame->resize(400, 600);
    QCoreApplication::sendPostedEvents();
    for (const QString& name : stretching)
        QCOMPARE(grid->columnWidth(grid->FindColumn(name)->Index()), own[name] + 1);
    QVERIFY(grid->horizontalScrollBar()->maximum() > 0);

    // Saved wide, the layout holds the own widths, not the stretched ones.
    frame->resize(1900, 600);
    QCoreApplication::sendPostedEvents();
    QVERIFY(w->SaveProject());
    TKVFile saved;
    saved.LoadFromFile(file);
    const QStringList lines = Gbk::Decode(*saved.SectionData(layoutSection)).split(u"\r\n"_s);
    QVERIFY2(lines.contains(ownColumn + u"=-1,150"_s), qPrintable(lines.join(u' ')));
    for (const QString& name : stretching)
        QVERIFY2(lines.contains(name + u"=-1,"_s + QString::number(own[name])), qPrintable(name));
}

void TestProjectWindow::drawing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text");
    QTest::newRow("header") << int(rtGroupHeader) << u"项目名称"_s << u"1"_s << u"【厨房】"_s;
    QTest::newRow("header amount") << int(rtGroupHeader) << u"金额"_s << u"1"_s << u"【厨房】"_s;
    QTest::newRow("header number") << int(rtGroupHeader) << u"序号"_s << QString() << u"2"_s;
    QTest::newRow("subtotal name") << int(rtSubtotal) << u"项目类别"_s << u"2"_s << u"小计: "_s;
    QTest::newRow("subtotal unit") << int(rtSubtotal) << u"单价"_s << u"3"_s << u"项目数：%n 条"_s;
    QTest::newRow("subtotal amount") << int(rtSubtotal) << u"金额"_s << u"4"_s << u"%1"_s;
    QTest::newRow("subtotal remark") << int(rtSubtotal) << u"备注"_s << QString() << QString();
    QTest::newRow("item number") << int(rtItem) << u"序号"_s << QString() << u"2-2"_s;
}

// The grid draws one row while the cursor stands on another: the texts come
// from the drawn row.
void TestProjectWindow::drawing()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, group);
    QFETCH(QString, text);
    TForm_Project* w = open(sample());
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    const int groupNo = 2; // 厨房
    if (type == rtItem) {
        QVERIFY(ds.LocateHeader(groupNo));
        ds.Next();
        ds.Next();
    } else if (type == rtGroupHeader) {
        QVERIFY(ds.LocateHeader(groupNo));
    } else {
        QVERIFY(ds.LocateSubtotal(groupNo));
    }
    if (text == u"%1"_s)
        text = QString::asprintf("%5.2f", ds.FieldByName(u"金额"_s)->AsFloat());
    text.replace(u"%n"_s, QString::number(ds.FieldByName(u"数量"_s)->AsInteger()));
    const TqxBookmark drawn = ds.GetBookmark();
    const int row = grid->Model()->RowOf(drawn);
    QVERIFY(ds.LocateHeader(5)); // the cursor elsewhere

    TqxColumn* column = grid->FindColumn(field);
    TqxCellCanvas canvas{grid->font(), Qt::white, Qt::black, row, drawn};
    QString shown = grid->Model()->index(row, column->Index()).data().toString();
    grid->OnDrawCellCanvas(shown, column, canvas);
    QString named;
    grid->OnDrawGroupCell(grid, column, named, shown, canvas);
    QCOMPARE(named, group);
    QCOMPARE(shown, text);
    QCOMPARE(canvas.Font.bold(), type != rtItem);
    if (type == rtGroupHeader)
        QCOMPARE(canvas.BrushColor, QColor(233, 232, 228));
    if (type == rtSubtotal)
        QCOMPARE(canvas.BrushColor, QColor(224, 222, 218));
}

void TestProjectWindow::rowSelectionAndInput()
{
    TForm_Project* w = open(sample());
    w->ShowPage(u"预算书"_s);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(ds.LocateHeader(1));
    QVERIFY(grid->Options() & dgRowSelect);
    bool can = true;
    grid->OnCellCanInput(grid, grid->Columns(3), can);
    QVERIFY(!can);
    can = true;
    grid->OnBeforeRowSelect(grid, can);
    QVERIFY(!can);
    ds.Next();
    QVERIFY(!(grid->Options() & dgRowSelect));
    // Column 1 is the hidden place of the place view: the first shown one after it.
    QCOMPARE(grid->SelectedIndex(), 2);
    can = true;
    grid->OnCellCanInput(grid, grid->Columns(3), can);
    QVERIFY(can);

    // Selecting rows enables copying and deleting them.
    QAction* copy = w->findChild<QAction*>(u"Row_Copy"_s);
    QVERIFY(!copy->isEnabled());
    copy->setEnabled(true);
    copy->trigger();
    QCOMPARE(FPrompter->MessageTexts(), QStringList{u"您没有选中项目，请先选择项目！"_s});
    grid->SetCurrentRowSelected(true);
    Q_EMIT grid->OnAfterRowSelect();
    QVERIFY(copy->isEnabled());
    QVERIFY(w->findChild<QAction*>(u"Row_Delete"_s)->isEnabled());
    const int before = ds.RecordCount();
    w->findChild<QAction*>(u"Row_Delete"_s)->trigger();
    QCOMPARE(ds.RecordCount(), before - 1);
    QVERIFY(grid->SelectedRows().IsEmpty());
    QVERIFY(w->Modified());

    // A quantity typed into an item row sets its amount.
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    ds.Edit();
    ds.FieldByName(u"单价"_s)->SetAsFloat(12.5);
    ds.FieldByName(u"数量"_s)->SetAsFloat(3.33335);
    ds.Post();
    QCOMPARE(ds.FieldByName(u"金额"_s)->AsFloat(), 41.6675);
}

// A new row made while a group header is current: the view goes to it and
// its current cell carries the frame, whichever group it lands in.
void TestProjectWindow::newRowFromAHeaderIsMarkedAndInView()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    for (int group = 1; group <= ds.GroupCount(); ++group) {
        QVERIFY(ds.LocateHeader(group));
        QVERIFY(grid->Options() & dgRowSelect);
        w->findChild<QAction*>(u"Row_New"_s)->trigger();
        QVERIFY(!(grid->Options() & dgRowSelect));
        const QModelIndex current = grid->currentIndex();
        QCOMPARE(current.row(), ds.RecNo() - 1);
        const QRect cell = grid->visualRect(current);
        QVERIFY2(grid->viewport()->rect().contains(cell), qPrintable(u"group %1"_s.arg(group)));
        const QImage image = grid->viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(cell.left(), cell.center().y()), TqxDBGridDelegate::FocusFrameColor);
        QCOMPARE(image.pixelColor(cell.left() + 4, cell.top()), TqxDBGridDelegate::FocusFrameColor);
        ds.Cancel();
    }
}

void TestProjectWindow::groupCommands()
{
    TForm_Project* w = open(sample());
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    QVERIFY(ds.LocateHeader(3)); // 客厅

    FPrompter->AnswerButton(mbNo);
    w->findChild<QAction*>(u"Group_Delete"_s)->trigger();
    const auto& m = FPrompter->Last().message;
    QCOMPARE(m.Text, u"您真的要删除施工地点为【客厅】吗？"_s);
    QCOMPARE(m.Caption, u"删除"_s);
    QCOMPARE(m.Buttons, mbYes | mbNo);
    QCOMPARE(m.DefaultButton, int(mbNo));
    QCOMPARE(ds.GroupCount(), 7);

    FPrompter->AnswerButton(mbYes);
    w->findChild<QAction*>(u"Group_Delete"_s)->trigger();
    QCOMPARE(ds.GroupCount(), 6);
    for (int i = 0; i < ds.GroupCount(); ++i)
        QCOMPARE(ds.Groups(i)->GroupNo, i + 1);
    QVERIFY(!ds.FindGroup(u"客厅"_s));

    // A new group offers the places; a name in use is refused with its message.
    FPrompter->AnswerText(u"阳台"_s);
    w->findChild<QAction*>(u"Group_New"_s)->trigger();
    QCOMPARE(FPrompter->Last().input.Caption, u"新建施工地点"_s);
    QCOMPARE(FPrompter->Last().input.Prompt, u"请输入一个施工地点"_s);
    QVERIFY(!FPrompter->Last().input.Choices.isEmpty());
    QVERIFY(ds.FindGroup(u"阳台"_s));
    FPrompter->AnswerText(u"厨房"_s);
    w->findChild<QAction*>(u"Group_New"_s)->trigger();
    QCOMPARE(FPrompter->MessageTexts().last(), u"该组“厨房”已存在！"_s);

    // Renaming the current group.
    QVERIFY(ds.LocateHeader(1));
    FPrompter->AnswerText(u"饭厅"_s);
    w->findChild<QAction*>(u"Group_Modify"_s)->trigger();
    QCOMPARE(FPrompter->Last().input.Value, u"餐厅"_s);
    QCOMPARE(ds.Groups(0)->GroupName(), u"饭厅"_s);
}

void TestProjectWindow::pasteIntoGroup()
{
    TForm_Project* w = open(sample());
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    QAction* paste = w->findChild<QAction*>(u"Row_Paste"_s);
    QVERIFY(!paste->isEnabled());

    // Two items of 厨房 on the clipboard.
    TGroupInfo* kitchen = ds.FindGroup(u"厨房"_s);
    QList<TqxBookmark> rows;
    QVERIFY(ds.LocateHeader(kitchen->GroupNo));
    ds.Next();
    rows << ds.GetBookmark();
    const QString firstName = ds.FieldByName(u"项目名称"_s)->AsString();
    ds.Next();
    rows << ds.GetBookmark();
    const QString secondName = ds.FieldByName(u"项目名称"_s)->AsString();
    FData->CopyToClipboard(rows, &ds);
    SendMessageTo(w, MSG_CLIPBOARD_COUNT, 1, FData->ClipboardCount());
    QVERIFY(paste->isEnabled());

    TGroupInfo* living = ds.FindGroup(u"客厅"_s);
    const int livingNo = living->GroupNo;
    const double countBefore = [&] {
        ds.LocateSubtotal(livingNo);
        return ds.FieldByName(u"数量"_s)->AsFloat();
    }();
    QVERIFY(ds.LocateHeader(livingNo));
    paste->trigger();

    QVERIFY(ds.LocateSubtotal(livingNo));
    const int last = ds.FieldByName(u"序号"_s)->AsInteger() - 1;
    QCOMPARE(ds.FieldByName(u"数量"_s)->AsFloat(), countBefore + 2);
    QStringList tail;
    ds.Prior();
    for (int i = 0; i < 2; ++i, ds.Prior()) {
        QCOMPARE(ds.FieldByName(u"施工地点"_s)->AsString(), u"客厅"_s);
        QCOMPARE(ds.FieldByName(u"组号"_s)->AsInteger(), livingNo);
        tail.prepend(ds.FieldByName(u"项目名称"_s)->AsString());
    }
    QCOMPARE(tail, (QStringList{firstName, secondName}));
    QVERIFY(last > 2);
    QVERIFY(w->Modified());
}

void TestProjectWindow::feePage()
{
    TForm_Project* w = open(sample());
    TkvQfbDataSet& fees = w->Document().kvQfbDS;
    fees.First();
    w->findChild<QAction*>(u"Qfb_Delete"_s)->trigger();
    QCOMPARE(FPrompter->MessageTexts(), QStringList{u"第一行不能够被删除！"_s});
    QCOMPARE(fees.RecordCount(), 4);

    // A rejected formula: the page says which row and why as soon as it is
    // posted, the preview refuses the fee report, "计算取费" tells it too.
    QLabel* error = w->FeePage->Label_FeeError;
    QVERIFY(error->isHidden());
    QVERIFY(fees.Locate(u"序号"_s, 2));
    fees.Edit();
    fees.FieldByName(u"计算公式"_s)->SetAsString(u"[1]*"_s);
    fees.Post();
    w->ShowPage(u"取费表"_s);
    QVERIFY(error->isVisible());
    QVERIFY2(error->text().contains(u"第 2 行"_s), qPrintable(error->text()));
    w->ShowPage(u"预览"_s);
    QVERIFY(w->PreviewPage->Action(u"Preview_Qfb"_s)->isChecked());
    QVERIFY2(w->PreviewPage->ShownMessage().contains(u"取费表没有计算完成"_s),
             qPrintable(w->PreviewPage->ShownMessage()));
    QVERIFY(!w->PreviewPage->Action(u"Preview_Print"_s)->isEnabled());
    w->ShowPage(u"取费表"_s);
    w->findChild<QAction*>(u"Qfb_Comput"_s)->trigger();
    QVERIFY(FPrompter->MessageTexts().last().contains(u"第 2 行"_s));
    QVERIFY(w->Modified());
    QVERIFY(fees.Locate(u"序号"_s, 2));
    fees.Edit();
    fees.FieldByName(u"计算公式"_s)->SetAsString(u"[1]*0.17"_s);
    fees.Post();
    QVERIFY(error->isHidden());

    // The fee template dialogs start in the data folder.
    const QString kvd = path(u"Data/我的取费.KVD"_s);
    FPrompter->AnswerFiles({kvd});
    w->findChild<QAction*>(u"Qfb_SaveToTemp"_s)->trigger();
    QCOMPARE(FPrompter->Last().file.Title, u"保存取费表"_s);
    QCOMPARE(FPrompter->Last().file.Filter, TProjectFeePage::TemplateFilter);
    QVERIFY(QFile::exists(kvd));
    FPrompter->AnswerFiles({kvd});
    w->findChild<QAction*>(u"Qfb_LoadFromTemp"_s)->trigger();
    QCOMPARE(fees.RecordCount(), 4);
}

// Amounts of an older budget in the file are computed afresh on opening;
// that is no change of the user's, and closing asks nothing.
void TestProjectWindow::openingComputesWithoutAQuestion()
{
    const QString stale = variant([](TKVFile& file) {
        TkvQfbDataSet fees;
        fees.LoadFromBytes(*file.SectionData(u"取费表"_s));
        for (fees.First(); !fees.Eof(); fees.Next()) {
            fees.Edit();
            fees.FieldByName(u"金额"_s)->SetAsFloat(1);
            fees.Post();
        }
        fees.MergeChangeLog();
        file.SaveSection(u"取费表"_s, fees.SaveToBytes());
    });
    QPointer<TForm_Project> w = open(stale);
    QVERIFY(w);
    const QAbstractItemModel* model = w->FeePage->qxDBGrid_Qfb->Model();
    QCOMPARE(model->index(0, 3).data().toString(), u"169424.20"_s);
    QCOMPARE(model->index(3, 3).data().toString(), u"203309.04"_s);
    QVERIFY(!w->Modified());
    QVERIFY(!FTarget->Codes.contains(cnModified));
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(FPrompter->Records.empty());
}

// While a project has unsaved changes its work is written to a recovery
// file, never while a cell is being typed into; saving or closing without
// saving takes the file away, and the project's own file is only written by
// a save.
void TestProjectWindow::unsavedWorkIsKeptForACrash()
{
    const int interval = TForm_Project::RecoveryInterval;
    TForm_Project::RecoveryInterval = 1500;
    struct Restore {
        int value;
        ~Restore() { TForm_Project::RecoveryInterval = value; }
    } restore{interval};
    const QByteArray before = KvTest::ReadBytes(sample());
    QPointer<TForm_Project> w = openBudget();
    QVERIFY(w);
    QVERIFY(w->RecoveryFile().isEmpty());
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    QTest::keyClicks(grid, u"4"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QVERIFY(w->Modified());
    // The first change after a quiet spell is kept within a second or so.
    QTRY_VERIFY_WITH_TIMEOUT(!w->RecoveryFile().isEmpty() && QFile::exists(w->RecoveryFile()), 3000);
    const QString recovery = w->RecoveryFile();
    QCOMPARE(QFileInfo(recovery).absolutePath(), QDir(path(u"恢复"_s)).absolutePath());
    QCOMPARE(KvTest::ReadBytes(sample()), before);

    // A later change waits for the interval, and for the cell being typed into.
    const QDateTime first = QFileInfo(recovery).lastModified();
    QTest::qWait(50);
    QTest::keyClicks(grid, u"5"_s);
    QVERIFY(grid->EditorMode());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QTest::keyClicks(grid, u"6"_s); // and the next cell is being typed into
    QVERIFY(grid->EditorMode());
    QTest::qWait(2 * TForm_Project::RecoveryInterval);
    QCOMPARE(QFileInfo(recovery).lastModified(), first);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(recovery).lastModified() != first, 3000);
    kvProject kept;
    QVERIFY(kept.OpenRecovered(recovery));
    QVERIFY(kept.kvYssDS_Main.Locate(u"数量"_s, 5.0));

    // Saved: the project's file holds the work, the recovery file is gone.
    QVERIFY(w->SaveProject());
    QVERIFY(!QFile::exists(recovery));
    QVERIFY(w->RecoveryFile().isEmpty());

    // Changed again and closed without saving: nothing is left to recover.
    QTest::keyClicks(grid, u"7"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!w->RecoveryFile().isEmpty() && QFile::exists(w->RecoveryFile()), 3000);
    const QString second = w->RecoveryFile();
    FPrompter->AnswerButton(mbNo);
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(!QFile::exists(second));
}

void TestProjectWindow::commandsAndNotices()
{
    TForm_Project* first = open(sample());
    TForm_Project* second = TForm_Project::NewStandardProject(FArea.get(), *FInfo, *FData, listen());
    FTarget->Codes.clear();
    FArea->setActiveSubWindow(first);
    QCOMPARE(FTarget->Codes, (QList<qintptr>{cnActivated, cnNotModified}));
    FTarget->Codes.clear();
    FArea->setActiveSubWindow(second);
    QCOMPARE(FTarget->Codes, (QList<qintptr>{cnActivated, cnModified})); // a new document counts as modified

    // Save as, as the main window's command gives it.
    FPrompter->AnswerFiles({path(u"工程/另存.KVP"_s)});
    first->SaveProjectAs();
    QCOMPARE(FPrompter->Last().file.Title, u"工程另存为"_s);
    QVERIFY(QFile::exists(path(u"工程/另存.KVP"_s)));

    QPointer<TForm_Project> alive = first;
    FTarget->Codes.clear();
    first->close();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(FTarget->Codes.first(), qintptr(cnClosing));
    QVERIFY(FTarget->Codes.contains(cnDestroying));
}

void TestProjectWindow::damagedFilesClose_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("budget") << u"预算书"_s;
    QTest::newRow("fees") << u"取费表"_s;
}

void TestProjectWindow::damagedFilesClose()
{
    QFETCH(QString, section);
    TForm_Project* other = open(sample());
    const QString file = variant([&](TKVFile& f) {
        const QByteArray bytes = *f.SectionData(section);
        f.SaveSection(section, bytes.left(bytes.size() - 7));
    });
    try {
        open(file);
        QFAIL("opened");
    } catch (const Exception& e) {
        QVERIFY(e.Message.contains(file) && e.Message.contains(u'[' + section + u']'));
    }
    QTRY_COMPARE(FArea->subWindowList().size(), 1);
    QCOMPARE(FArea->subWindowList().first(), other);

    // A wrong password is told and the window closes; an empty file likewise.
    const QString locked = variant([](TKVFile& f) { f.SetPassWord(u"pw"_s); });
    FPrompter->AnswerText(u"PW"_s);
    QVERIFY(!open(locked));
    QCOMPARE(FPrompter->MessageTexts().last(), u"您输入的密码不正确！"_s);
    QTRY_COMPARE(FArea->subWindowList().size(), 1);
}

// Damaged variants of the sample, made from its bytes or through its
// container: each is told (a message box, or the error the main window
// shows), the window closes and the file keeps its bytes.
void TestProjectWindow::damagedVariantsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"empty", "truncated header", "truncated in the budget", "truncated in the fees",
                             "header size bit-flipped", "budget magic bit-flipped", "budget version bit-flipped",
                             "sections swapped", "budget size too small", "budget size past the end",
                             "fees size negative", "layout without comma", "fee packet of another table",
                             "budget packet of the fees"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestProjectWindow::damagedVariantsAreRefused()
{
    QFETCH(QString, kind);
    const QByteArray pristine = FileSystem::ReadFile(sample());
    const quint32 headerLength = qFromLittleEndian<quint32>(pristine.constData());
    const qsizetype data = 4 + qsizetype(headerLength);
    const auto header = [&](const QString& from, const QString& to) {
        QByteArray bytes = pristine;
        const QByteArray f = Gbk::Encode(from), t = Gbk::Encode(to);
        const qsizetype at = bytes.indexOf(f);
        if (at < 0 || at >= data)
            qFatal("no such header text");
        bytes.replace(at, f.size(), t);
        qToLittleEndian<quint32>(quint32(headerLength + t.size() - f.size()), bytes.data());
        return bytes;
    };
    const auto flipped = [&](qsizetype at, char mask) {
        QByteArray bytes = pristine;
        bytes[at] = char(bytes[at] ^ mask);
        return bytes;
    };

    QString file = path(u"工程/变体.KVP"_s);
    std::optional<QByteArray> bytes;
    if (kind == u"empty"_s)
        bytes = QByteArray();
    else if (kind == u"truncated header"_s)
        bytes = pristine.left(data - 10);
    else if (kind == u"truncated in the budget"_s)
        bytes = pristine.left(data + 2000);
    else if (kind == u"truncated in the fees"_s)
        bytes = pristine.left(pristine.size() - 100);
    else if (kind == u"header size bit-flipped"_s)
        bytes = flipped(2, 0x10);
    else if (kind == u"budget magic bit-flipped"_s)
        bytes = flipped(data, 0x01);
    else if (kind == u"budget version bit-flipped"_s)
        bytes = flipped(data + 4, 0x04);
    else if (kind == u"sections swapped"_s) {
        // The fee section's line first: every section reads another's bytes.
        const QString budget = u"<SECTION>预算书="_s, fees = u"<SECTION>取费表="_s;
        const QStringList lines = Gbk::Decode(pristine.mid(4, headerLength)).split(u"\r\n"_s);
        QStringList swapped = lines;
        const auto at = [&](const QString& prefix) {
            return std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); }) -
                   lines.begin();
        };
        const qsizetype b = at(budget), f = at(fees);
        QVERIFY(b < lines.size() && f < lines.size());
        swapped.swapItemsAt(b, f);
        bytes = header(lines.join(u"\r\n"_s), swapped.join(u"\r\n"_s));
    } else if (kind == u"budget size too small"_s || kind == u"budget size past the end"_s) {
        const QString line = Gbk::Decode(pristine.mid(4, headerLength)).section(u"\r\n"_s, 0, 0);
        QVERIFY(line.startsWith(u"<SECTION>预算书="_s));
        const int size = line.section(u'=', 1).toInt();
        bytes = header(line, u"<SECTION>预算书="_s +
                                 QString::number(kind.endsWith(u"small"_s) ? size - 3 : size + 1000000));
    } else if (kind == u"fees size negative"_s) {
        bytes = header(u"<SECTION>取费表=295"_s, u"<SECTION>取费表=-295"_s);
    } else if (kind == u"layout without comma"_s) {
        file = variant([](TKVFile& f) { f.SaveSection(u"预算书网格布局"_s, Gbk::Encode(u"序号=-1\r\n"_s)); });
    } else if (kind == u"fee packet of another table"_s) {
        file = variant([](TKVFile& f) { f.SaveSection(u"取费表"_s, *f.SectionData(u"预算书"_s)); });
    } else if (kind == u"budget packet of the fees"_s) {
        file = variant([](TKVFile& f) { f.SaveSection(u"预算书"_s, *f.SectionData(u"取费表"_s)); });
    } else {
        QFAIL("unknown variant");
    }
    if (bytes) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(out.write(*bytes) == bytes->size());
    }
    const QByteArray before = FileSystem::ReadFile(file);
    QCOMPARE(before.isEmpty(), kind == u"empty"_s);

    const qsizetype messages = FPrompter->MessageTexts().size();
    QString told;
    try {
        QVERIFY(!open(file));
        QVERIFY(FPrompter->MessageTexts().size() > messages);
        told = FPrompter->MessageTexts().last();
    } catch (const Exception& e) {
        told = e.Message;
    }
    QVERIFY2(!told.isEmpty(), qPrintable(kind));
    QTRY_VERIFY(FArea->subWindowList().isEmpty());
    QCOMPARE(FileSystem::ReadFile(file), before);
}

void TestProjectWindow::passwordCommand()
{
    TForm_Project* w = open(sample());
    QString offered = u"x"_s;
    w->AskNewPassword = [&](QString& password) {
        offered = password;
        password = u"新密码"_s;
        return true;
    };
    w->findChild<QAction*>(u"ProjectInfo_Password"_s)->trigger();
    QCOMPARE(offered, QString());
    QVERIFY(w->Modified());
    QVERIFY(w->SaveProject());
    TKVFile saved;
    saved.LoadFromFile(sample());
    QCOMPARE(saved.PassWord(), u"新密码"_s);
}

// Open, change nothing, save: the texts come back byte for byte, the tables
// row for row, and the window's own switch and layouts are written.
void TestProjectWindow::roundTripThroughTheWindow()
{
    TKVFile before;
    before.LoadFromFile(sample());
    kvProject original;
    QVERIFY(original.OpenFile(sample()));
    const int budgetRows = original.kvYssDS_Main.RecordCount();

    TForm_Project* w = open(sample());
    w->BudgetPage->InputPanelAction()->setChecked(false);
    w->SaveProject();
    TKVFile after;
    after.LoadFromFile(sample());
    for (const QString& section : {u"工程信息"_s, u"备注"_s})
        QCOMPARE(*after.SectionData(section), *before.SectionData(section));
    QCOMPARE(after.ReadValue(u"录入板"_s), u"0"_s);
    QCOMPARE(after.ReadValue(u"视图"_s), u"施工地点"_s);
    QCOMPARE(after.ProjectName(), u"工程预算样本"_s);
    QCOMPARE(Gbk::Decode(*after.SectionData(u"取费表网格布局"_s)).count(u"\r\n"_s), 5);

    kvProject reread;
    QVERIFY(reread.OpenFile(sample()));
    QCOMPARE(reread.kvYssDS_Main.RecordCount(), budgetRows);
    QCOMPARE(reread.kvYssDS_Main.TotalAmount(), original.kvYssDS_Main.TotalAmount());
    QCOMPARE(reread.kvQfbDS.SaveToBytes(), original.kvQfbDS.SaveToBytes());
    QVERIFY(!reread.InputPanel());
}

void TestProjectWindow::informationEditor()
{
    TForm_Project* w = open(sample());
    TqxValueListEditor* vle = w->qxVLE_ProjectInfo;
    // A key may not repeat: the edit is taken back.
    vle->item(1, 0)->setText(u"工程名称"_s);
    QCOMPARE(FPrompter->MessageTexts(), QStringList{u"“工程名称”已经存在，名称不能重复！"_s});
    QCOMPARE(vle->Key(1), u"客户姓名"_s);
    QVERIFY(!w->Modified());

    // Enter moves on to the next value; a changed value names the project.
    vle->setCurrentCell(0, 1);
    QTest::keyClick(vle, Qt::Key_Return);
    QCOMPARE(vle->currentRow(), 1);
    vle->SetValue(0, u"新名称"_s);
    QVERIFY(w->Modified());
    QCOMPARE(w->Document().ProjectInfo.Value(u"工程名称"_s), u"新名称"_s);
    QVERIFY(w->SaveProject());
    QCOMPARE(w->windowTitle(), u"新名称"_s);

    // The panel is centred, never nearer the edges than 5 and 50 pixels.
    QWidget* page = w->Panel_Project->parentWidget();
    w->ShowPage(u"工程信息"_s);
    page->resize(2000, 1500);
    QCOMPARE(w->Panel_Project->pos(), QPoint((2000 - w->Panel_Project->width()) / 2, (1500 - w->Panel_Project->height()) / 2));
    page->resize(100, 100);
    QCOMPARE(w->Panel_Project->pos(), QPoint(5, 50));
}

// A quantity typed into the grid: the amount, the group's subtotal and the
// modified notice follow.
void TestProjectWindow::typedQuantity()
{
    TForm_Project* w = open(sample());
    w->ShowPage(u"预算书"_s);
    FArea->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FArea.get()));
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    grid->setFocus();
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    const double price = ds.FieldByName(u"单价"_s)->AsFloat();
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    FTarget->Codes.clear();
    const TqxBookmark item = ds.GetBookmark();
    QTest::keyClicks(grid, u"4"_s);
    QVERIFY(grid->EditorMode());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    // Enter went on to the next item's name.
    QCOMPARE(ds.RowOf(ds.GetBookmark()), ds.RowOf(item) + 1);
    QCOMPARE(grid->SelectedField()->FieldName(), u"项目名称"_s);
    ds.GotoBookmark(item);
    QCOMPARE(ds.FieldByName(u"数量"_s)->AsFloat(), 4.0);
    QCOMPARE(ds.FieldByName(u"金额"_s)->AsFloat(), price * 4);
    QVERIFY(w->Modified());
    QVERIFY(FTarget->Codes.contains(cnModified));
    QVERIFY(ds.LocateSubtotal(1));
    QCOMPARE(ds.FieldByName(u"金额"_s)->AsFloat(), ds.FindGroupByNo(1)->FieldSum(u"金额"_s));
}

TForm_Project* TestProjectWindow::openBudget()
{
    TForm_Project* w = open(sample());
    if (!w)
        return nullptr;
    w->ShowPage(u"预算书"_s);
    FArea->activateWindow();
    if (!QTest::qWaitForWindowActive(FArea.get()))
        return nullptr;
    w->BudgetPage->qxDBGrid_Yss->setFocus();
    return w;
}

// The estimator's fast path: a new row, the start of a query code typed into
// the empty name cell, the panel comes, the rest of the code, Enter. The
// library item lands in the row and the quantity is next.
void TestProjectWindow::quickInputTakesAnItem()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TProjectBudgetPage* page = w->BudgetPage;
    TkvYssDataSet& ds = page->DataSet();
    TqxDBGrid* grid = page->qxDBGrid_Yss;
    TkvLookupPanel* panel = page->qxFloatPanel_Selected;
    QCOMPARE(panel->parentWidget(), grid);
    QCOMPARE(panel->objectName(), u"qxFloatPanel_Selected"_s);
    QVERIFY(!panel->isVisible());

    QVERIFY(ds.LocateHeader(2));
    const QString group = ds.CurrentGroup()->GroupName();
    // The new row's name, with the lookup open on it at once.
    w->findChild<QAction*>(u"Row_New"_s)->trigger();
    QCOMPARE(grid->SelectedField()->FieldName(), u"项目名称"_s);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->ActivePage(), u"项目名称"_s);
    QVERIFY(grid->PopWindow());
    QVERIFY(panel->Edit_SelectInput->hasFocus());
    QTest::keyClicks(panel->Edit_SelectInput, u"mtjxaz"_s);
    QCOMPARE(panel->Edit_SelectInput->text(), u"mtjxaz"_s);
    QCOMPARE(panel->CurrentText(), u"木踢脚线安装"_s);
    QTest::keyClick(panel->Edit_SelectInput, Qt::Key_Return);

    QVERIFY(!panel->isVisible());
    QVERIFY(!grid->PopWindow());
    QCOMPARE(ds.FieldByName(u"项目名称"_s)->AsString(), u"木踢脚线安装"_s);
    QCOMPARE(ds.FieldByName(u"单价"_s)->AsFloat(), 25.0);
    QCOMPARE(ds.FieldByName(u"单位"_s)->AsString(), u"米"_s);
    QCOMPARE(ds.FieldByName(u"备注"_s)->AsString(), u"人工费"_s);
    QCOMPARE(ds.FieldByName(u"项目类别"_s)->AsString(), u"地板工程"_s);
    QCOMPARE(ds.FieldByName(u"施工地点"_s)->AsString(), group); // stays in its room
    QCOMPARE(ds.FieldByName(u"组号"_s)->AsInteger(), 2);
    QVERIFY(ds.FieldByName(u"数量"_s)->IsNull());
    QCOMPARE(grid->SelectedField()->FieldName(), u"数量"_s);
    QVERIFY(grid->hasFocus());
    QVERIFY(w->Modified());

    // The quantity cell takes the next keys; Enter then makes the room's next
    // item, the lookup open on its name.
    const TqxBookmark taken = ds.GetBookmark();
    const int rows = ds.RecordCount();
    QTest::keyClicks(grid, u"3"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QCOMPARE(ds.ValueAt(taken, ds.FieldByName(u"金额"_s)->Index()).toDouble(), 75.0);
    QCOMPARE(ds.ValueAt(taken, ds.FieldByName(u"项目名称"_s)->Index()).toString(), u"木踢脚线安装"_s);
    QCOMPARE(ds.RecordCount(), rows + 1);
    QCOMPARE(ds.RowOf(ds.GetBookmark()), ds.RowOf(taken) + 1);
    QCOMPARE(ds.FieldByName(u"组号"_s)->AsInteger(), 2);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->ActivePage(), u"项目名称"_s);
    // Esc: no further item after all; the row made for it goes again.
    QTest::keyClick(panel->Edit_SelectInput, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QCOMPARE(ds.RecordCount(), rows);
}

// A cell that holds a value is edited in place; only its ellipsis button
// brings the panel, starting from the cell's text.
void TestProjectWindow::quickInputWaitsOnAFilledCell()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    TkvLookupPanel* panel = w->BudgetPage->qxFloatPanel_Selected;
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    const QString unit = ds.FieldByName(u"单位"_s)->AsString();
    QVERIFY(!unit.isEmpty());
    grid->SetSelectedIndex(grid->FindColumn(u"单位"_s)->Index());
    grid->SetEditorMode(true);
    QVERIFY(grid->EditorMode());
    QTest::qWait(2 * TkvLookupPanel::ShowDelay);
    QVERIFY(!panel->isVisible());
    QVERIFY(!panel->Timer_ShowPanel->isActive());

    QTest::mouseClick(grid->InplaceEditor()->EditButton(), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->ActivePage(), u"单位"_s);
    QCOMPARE(panel->Edit_SelectInput->text(), unit);
    QCOMPARE(panel->CurrentText(), unit);
    QTest::keyClick(panel->Edit_SelectInput, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QCOMPARE(ds.FieldByName(u"单位"_s)->AsString(), unit);
    QVERIFY(!w->Modified());
}

// What belongs to the window: "录入板" switches the automatic opening and is
// kept with the project, another child taking over hides the panel, and the
// close query stops a pending opening, also when the window stays.
void TestProjectWindow::quickInputFollowsTheWindow()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    TkvLookupPanel* panel = w->BudgetPage->qxFloatPanel_Selected;
    QAction* inputPanel = w->findChild<QAction*>(u"Row_InputPanel"_s);
    const auto openEmptyUnitCell = [&] {
        QVERIFY(ds.LocateHeader(1));
        w->findChild<QAction*>(u"Row_New"_s)->trigger();
        grid->setFocus();
        grid->SetSelectedIndex(grid->FindColumn(u"单位"_s)->Index());
        grid->SetEditorMode(true);
        QVERIFY(grid->EditorMode());
    };

    // Switched off from the tool bar while the panel shows: it goes and stays away.
    openEmptyUnitCell();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 3000);
    inputPanel->trigger();
    QVERIFY(!inputPanel->isChecked());
    QVERIFY(!panel->isVisible());
    QVERIFY(!w->Document().InputPanel());
    openEmptyUnitCell();
    QTest::qWait(2 * TkvLookupPanel::ShowDelay);
    QVERIFY(!panel->isVisible());
    inputPanel->trigger();

    // Another project window becomes the active one.
    openEmptyUnitCell();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 3000);
    TForm_Project* other = TForm_Project::NewStandardProject(FArea.get(), *FInfo, *FData, listen());
    QVERIFY(other);
    QCOMPARE(FArea->activeSubWindow(), other);
    QVERIFY(!panel->isVisible());
    QVERIFY(!grid->PopWindow());
    FArea->setActiveSubWindow(w);

    // The close query comes while the panel is on its way; the user keeps the window.
    grid->setFocus();
    openEmptyUnitCell();
    QVERIFY(panel->Timer_ShowPanel->isActive());
    w->Document().SetModified();
    FPrompter->AnswerButton(mbCancel);
    QVERIFY(!w->close());
    QCOMPARE(FPrompter->Last().message.Text, u"工程【工程预算样本】已被修改，是否保存？"_s);
    QVERIFY(!panel->Timer_ShowPanel->isActive());
    QTest::qWait(2 * TkvLookupPanel::ShowDelay);
    QVERIFY(!panel->isVisible());
}

void TestProjectWindow::previewShowsThePageLeft_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("report");
    QTest::newRow("预算书 by place") << u"预算书"_s << u"施工地点"_s << u"Preview_Yss"_s;
    QTest::newRow("预算书 by category") << u"预算书"_s << u"项目类别"_s << u"Preview_Yss"_s;
    QTest::newRow("工程信息") << u"工程信息"_s << QString() << u"Preview_ProjectInfo"_s;
    QTest::newRow("取费表") << u"取费表"_s << QString() << u"Preview_Qfb"_s;
}

// The tab "预览" opens on the report of the page the user came from, made
// from the project as it stands in the window.
void TestProjectWindow::previewShowsThePageLeft()
{
    QFETCH(QString, from);
    QFETCH(QString, view);
    QFETCH(QString, report);
    TForm_Project* w = open(sample());
    QVERIFY(w);
    kvProject& doc = w->Document();
    QString expected;
    if (from == u"预算书"_s) {
        w->findChild<QAction*>(view == u"施工地点"_s ? u"View_Place"_s : u"View_ItemKind"_s)->trigger();
        QVERIFY(doc.kvYssDS_Main.LocateHeader(1));
        expected = u"一、"_s + doc.kvYssDS_Main.CurrentGroup()->GroupName();
    } else if (from == u"工程信息"_s) {
        // An information value edited a moment ago.
        const int row = w->qxVLE_ProjectInfo->rowCount() - 1;
        w->qxVLE_ProjectInfo->item(row, 1)->setText(u"刚改过的内容"_s);
        expected = u"刚改过的内容"_s;
    } else {
        doc.kvQfbDS.First();
        expected = doc.kvQfbDS.FieldByName(u"取费名称"_s)->AsString();
    }
    w->ShowPage(from);

    w->TabSet_Main->setCurrentIndex(TForm_Project::PageCaptions.indexOf(u"预览"_s));
    TProjectPreview* preview = w->PreviewPage;
    QCOMPARE(w->Notebook_Main->currentWidget(), preview);
    QCOMPARE(w->LastPage(), from);
    QVERIFY(preview->Action(report)->isChecked());
    QVERIFY(preview->ShownMessage().isEmpty());
    QVERIFY2(preview->Prepared().Text().contains(expected), qPrintable(expected));
    QVERIFY(preview->Action(u"Preview_Print"_s)->isEnabled());
    QVERIFY(FPrompter->Records.empty());

    // Away and back from the fee page: the preview follows the page left.
    w->ShowPage(u"取费表"_s);
    QVERIFY(preview->Action(report)->isChecked()); // kept while away
    w->ShowPage(u"预览"_s);
    QVERIFY(preview->Action(u"Preview_Qfb"_s)->isChecked());
}

// Group heads, subtotals and rows without a name stay out of the budget
// report; the grid keeps every row and its place.
void TestProjectWindow::budgetReportLeavesTheGridWhole()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(ds.LocateHeader(1));
    const QString group = ds.CurrentGroup()->GroupName();
    int named = 0;
    {
        TqxDataSet rows;
        rows.CloneCursor(ds, true);
        for (rows.First(); !rows.Eof(); rows.Next())
            named += rows.FieldByName(u"组号"_s)->AsInteger() == 1 &&
                     rows.FieldByName(u"行类型"_s)->AsInteger() == rtItem &&
                     !rows.FieldByName(u"项目名称"_s)->AsString().isEmpty();
    }
    w->findChild<QAction*>(u"Row_New"_s)->trigger(); // a row without a name
    const int records = ds.RecordCount();
    const int shown = grid->Model()->rowCount();
    const int current = ds.RecNo();
    QCOMPARE(shown, records);

    w->ShowPage(u"预览"_s);
    const QString text = w->PreviewPage->Prepared().Text();
    QVERIFY(w->PreviewPage->Action(u"Preview_Yss"_s)->isChecked());
    QVERIFY2(text.contains(group + u"小计（%1 项）"_s.arg(named)), qPrintable(text));

    w->ShowPage(u"预算书"_s);
    QVERIFY(!ds.Filtered());
    QCOMPARE(ds.RecordCount(), records);
    QCOMPARE(grid->Model()->rowCount(), shown);
    QCOMPARE(ds.RecNo(), current);
    QVERIFY(ds.FieldByName(u"项目名称"_s)->IsNull());
}

namespace {

// Keys as a keyboard or an input method sends them: one event a character,
// a character beyond the basic plane whole.
void sendText(QWidget* w, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

const QString kEmoji = u"\U0001F600"_s;
const QString kNotGbk = u"“\U0001F600”不能保存在文件中（不是 GBK 字符）"_s;

} // namespace

void TestProjectWindow::hiddenGroupColumnIsNeverEntered_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("landsOn");
    const QString place = kvProject::ViewPlace, kind = kvProject::ViewKind;
    QTest::newRow("place view, Left") << place << u"项目类别"_s << int(Qt::Key_Left) << u"项目类别"_s;
    QTest::newRow("place view, Shift+Tab") << place << u"项目类别"_s << int(Qt::Key_Backtab) << u"项目类别"_s;
    QTest::newRow("place view, Home") << place << u"单价"_s << int(Qt::Key_Home) << u"项目类别"_s;
    QTest::newRow("place view, down from the header") << place << QString() << int(Qt::Key_Down) << u"项目类别"_s;
    QTest::newRow("category view, Left") << kind << u"项目名称"_s << int(Qt::Key_Left) << u"施工地点"_s;
    QTest::newRow("category view, Shift+Tab") << kind << u"项目名称"_s << int(Qt::Key_Backtab) << u"施工地点"_s;
    QTest::newRow("category view, down from the header") << kind << QString() << int(Qt::Key_Down) << u"施工地点"_s;
}

// The group field's column is hidden in its view (the group's name is in the
// header): no key leads into it, so what is typed never moves an item into
// a group the user did not see.
void TestProjectWindow::hiddenGroupColumnIsNeverEntered()
{
    QFETCH(QString, view);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, landsOn);
    TForm_Project* w = openBudget();
    QVERIFY(w);
    w->BudgetPage->InputPanelAction()->setChecked(false); // typing goes into the cell itself
    w->BudgetPage->SetView(view);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(grid->FindColumn(view)->Visible() == false);
    QVERIFY(ds.LocateHeader(2));
    if (!from.isEmpty()) {
        ds.Next();
        grid->SetSelectedIndex(grid->FindColumn(from)->Index());
        QCOMPARE(grid->SelectedField()->FieldName(), from);
    }
    QTest::keyClick(grid, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(ds.FieldByName(u"行类型"_s)->AsInteger(), int(rtItem));
    QCOMPARE(grid->SelectedField()->FieldName(), landsOn);

    const QString group = ds.FieldByName(view)->AsString();
    const TqxBookmark row = ds.GetBookmark();
    QTest::keyClicks(grid, u"X"_s);
    QVERIFY(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), u"YZ"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    ds.GotoBookmark(row);
    QCOMPARE(ds.FieldByName(view)->AsString(), group);
    QCOMPARE(ds.FieldByName(landsOn)->AsString(), u"XYZ"_s);
    ds.Regroup();
    QVERIFY(!ds.FindGroup(u"XYZ"_s));
}

void TestProjectWindow::budgetCellsHoldWhatTheirFieldsHold_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("told");
    const QString ten = u"平方米平方米平方米平"_s; // 20 bytes, the width of 单位
    QTest::newRow("单位, typed up to its width") << u"单位"_s << false << ten << ten << QString();
    QTest::newRow("单位, typed past its width")
        << u"单位"_s << false << ten + u"米"_s << ten << u"超出了该栏的长度：最多 20 个字节（一个汉字占 2 个字节）"_s;
    QTest::newRow("项目名称, emoji typed") << u"项目名称"_s << false << u"吊顶"_s + kEmoji << u"吊顶"_s << kNotGbk;
    QTest::newRow("备注, a pasted text too long")
        << u"备注"_s << true << QString(101, u'漆') << QString()
        << u"超出了该栏的长度：最多 200 个字节（一个汉字占 2 个字节）"_s;
    QTest::newRow("施工地点 (shown in the category view), emoji pasted")
        << u"施工地点"_s << true << u"卧室"_s + kEmoji << QString() << kNotGbk;
}

// A budget cell refuses what its field cannot hold as it is typed or pasted,
// and says why at the cell; what the cell showed is what is stored.
void TestProjectWindow::budgetCellsHoldWhatTheirFieldsHold()
{
    QFETCH(QString, column);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    QFETCH(QString, told);
    TForm_Project* w = openBudget();
    QVERIFY(w);
    w->BudgetPage->InputPanelAction()->setChecked(false);
    w->BudgetPage->SetView(kvProject::ViewKind);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    grid->SetSelectedIndex(grid->FindColumn(column)->Index());
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->EditorMode());
    TqxInplaceEdit* editor = grid->InplaceEditor();
    editor->clear();
    if (paste) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        sendText(editor, input);
    }
    QCOMPARE(editor->text(), kept);
    QCOMPARE(LastInputRefusal(editor), told);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(ds.FieldByName(column)->AsString(), kept);
}

void TestProjectWindow::informationAndRemarksTakeOnlyGbk_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("taken");
    QTest::newRow("value, Chinese typed") << u"value"_s << false << u"王先生"_s << true;
    QTest::newRow("value, emoji typed") << u"value"_s << false << kEmoji << false;
    QTest::newRow("value, Korean pasted") << u"value"_s << true << u"김"_s << false;
    QTest::newRow("key, Chinese typed") << u"key"_s << false << u"楼层"_s << true;
    QTest::newRow("key, emoji pasted") << u"key"_s << true << u"楼"_s + kEmoji << false;
    QTest::newRow("remarks, Chinese typed") << u"remarks"_s << false << u"另加"_s << true;
    QTest::newRow("remarks, emoji typed") << u"remarks"_s << false << kEmoji << false;
    QTest::newRow("remarks, emoji pasted") << u"remarks"_s << true << u"另"_s + kEmoji << false;
}

// The information's names and values and the remarks have no width, but a
// character GBK has no code for is refused at once, with the reason; the
// document never holds it, so nothing becomes "?" when it is saved.
void TestProjectWindow::informationAndRemarksTakeOnlyGbk()
{
    QFETCH(QString, where);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(bool, taken);
    TForm_Project* w = open(sample());
    w->ShowPage(u"工程信息"_s);
    FArea->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FArea.get()));
    TqxValueListEditor* vle = w->qxVLE_ProjectInfo;
    const QStringList infoBefore = w->Document().ProjectInfo.Lines();
    const QStringList remarksBefore = w->Document().Remarks;

    QWidget* edit = w->Memo_Project;
    if (where == u"remarks"_s) {
        w->Memo_Project->setFocus();
        w->Memo_Project->moveCursor(QTextCursor::End);
    } else {
        vle->setFocus();
        // A new row (Insert) for a name; the address for a value.
        if (where == u"key"_s)
            QTest::keyClick(vle, Qt::Key_Insert);
        const int row = where == u"key"_s ? vle->currentRow() : vle->FindRow(u"地址"_s);
        vle->edit(vle->model()->index(row, where == u"key"_s ? 0 : 1));
        auto* line = vle->viewport()->findChild<QLineEdit*>();
        QVERIFY(line);
        line->selectAll();
        edit = line;
    }
    if (paste) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        sendText(edit, input);
    }
    const QString told = LastInputRefusal(edit);
    QCOMPARE(told.isEmpty(), taken);
    if (!taken)
        QVERIFY2(told.endsWith(u"”不能保存在文件中（不是 GBK 字符）"_s), qPrintable(told));
    if (where != u"remarks"_s)
        QTest::keyClick(edit, Qt::Key_Return);

    const kvProject& doc = w->Document();
    const auto all = [&]() -> QString { return doc.ProjectInfo.Lines().join(u'\n') + doc.Remarks.join(u'\n'); };
    QTRY_COMPARE(all().contains(input), taken); // the name/value editor commits after the key
    QVERIFY(!all().contains(kEmoji));
    if (!taken) {
        QCOMPARE(doc.Remarks, remarksBefore);
        QCOMPARE(doc.ProjectInfo.Value(u"地址"_s), TNameValueList(infoBefore).Value(u"地址"_s));
    }
}

void TestProjectWindow::groupNamesTheFieldCannotHold_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("told");
    const QString tooLong = u"超出了该栏的长度：最多 100 个字节（一个汉字占 2 个字节），请重新输入施工地点。"_s;
    const QString notGbk = kNotGbk + u"，请重新输入施工地点。"_s;
    const QString longest = QString(50, u'间'); // 100 bytes
    QTest::newRow("new, 100 bytes") << u"Group_New"_s << longest << QString();
    QTest::newRow("new, 101 bytes") << u"Group_New"_s << longest + u'a' << tooLong;
    QTest::newRow("new, emoji") << u"Group_New"_s << u"阳台"_s + kEmoji << notGbk;
    QTest::newRow("rename, 100 bytes") << u"Group_Modify"_s << longest << QString();
    QTest::newRow("rename, too long") << u"Group_Modify"_s << longest + u'间' << tooLong;
    QTest::newRow("rename, emoji") << u"Group_Modify"_s << kEmoji << notGbk;
}

// A group's name is written into the place (or category) of its items, 100
// bytes wide: a name that does not fit is refused with the reason, not cut.
void TestProjectWindow::groupNamesTheFieldCannotHold()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, told);
    TForm_Project* w = open(sample());
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    QVERIFY(ds.LocateHeader(1));
    const QStringList before = [&] {
        QStringList names;
        for (int i = 0; i < ds.GroupCount(); ++i)
            names << ds.Groups(i)->GroupName();
        return names;
    }();
    FPrompter->AnswerText(name);
    w->findChild<QAction*>(command)->trigger();
    QCOMPARE(FPrompter->MessageTexts(), told.isEmpty() ? QStringList() : QStringList{told});
    if (!told.isEmpty()) {
        QCOMPARE(FPrompter->Last().message.Caption, u"提示"_s);
        QCOMPARE(ds.GroupCount(), before.size());
        QCOMPARE(ds.Groups(0)->GroupName(), before.first());
        QVERIFY(!w->Modified());
        return;
    }
    // A name that fits is taken whole, and its items carry it whole.
    QVERIFY(ds.FindGroup(name));
    if (command == u"Group_Modify"_s) {
        QVERIFY(ds.LocateHeader(1));
        ds.Next();
        QCOMPARE(ds.FieldByName(kvProject::ViewPlace)->AsString(), name);
    }
}

void TestProjectWindow::pagesByKeyboard_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("next") << u"工程信息"_s << int(Qt::Key_PageDown) << u"预算书"_s;
    QTest::newRow("next from the fees") << u"取费表"_s << int(Qt::Key_PageDown) << u"预览"_s;
    QTest::newRow("next from the last") << u"预览"_s << int(Qt::Key_PageDown) << u"工程信息"_s;
    QTest::newRow("prior from the first") << u"工程信息"_s << int(Qt::Key_PageUp) << u"预览"_s;
    QTest::newRow("prior") << u"取费表"_s << int(Qt::Key_PageUp) << u"预算书"_s;
    QTest::newRow("Ctrl+1") << u"预算书"_s << int(Qt::Key_1) << u"工程信息"_s;
    QTest::newRow("Ctrl+2") << u"工程信息"_s << int(Qt::Key_2) << u"预算书"_s;
    QTest::newRow("Ctrl+3") << u"预览"_s << int(Qt::Key_3) << u"取费表"_s;
    QTest::newRow("Ctrl+4") << u"预算书"_s << int(Qt::Key_4) << u"预览"_s;
}

// Each page by its key, with the keyboard in the page's own control; the tabs
// name the keys.
void TestProjectWindow::pagesByKeyboard()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    TForm_Project* w = open(sample());
    QVERIFY(w);
    FArea->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FArea.get()));
    w->ShowPage(from);
    w->FocusPage();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && w->Notebook_Main->currentWidget()->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->CurrentPage(), to);
    QCOMPARE(w->TabSet_Main->currentIndex(), TForm_Project::PageCaptions.indexOf(to));
    focus = QApplication::focusWidget();
    QVERIFY(focus && w->Notebook_Main->currentWidget()->isAncestorOf(focus));
    const int index = TForm_Project::PageCaptions.indexOf(to);
    const QString tip = w->TabSet_Main->tabToolTip(index);
    QVERIFY2(tip.contains(QKeySequence(u"Ctrl+%1"_s.arg(index + 1)).toString(QKeySequence::NativeText)), qPrintable(tip));
    QVERIFY2(tip.contains(QKeySequence(u"Ctrl+PgDown"_s).toString(QKeySequence::NativeText)), qPrintable(tip));
}

// The price is always in sight: the budget's total under its grid, the fee
// table's last row under the fee grid, following every change.
void TestProjectWindow::totalsUnderTheGrids()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TkvQfbDataSet& fees = w->Document().kvQfbDS;
    QLabel* budgetTotal = w->BudgetPage->Label_YssTotal;
    QLabel* feeTotal = w->FeePage->Label_QfbTotal;
    const auto lastFee = [&] {
        return fees.ValueAt(fees.BookmarkAt(fees.RecordCount() - 1), fees.FieldByName(u"金额"_s)->Index()).toDouble();
    };
    QCOMPARE(budgetTotal->text(), u"工程直接费："_s + GroupedMoney(ds.TotalAmount()));
    QCOMPARE(feeTotal->text(), u"工程总造价："_s + GroupedMoney(lastFee()));
    QVERIFY(budgetTotal->isVisible());

    // A quantity typed: both follow.
    const double before = ds.TotalAmount();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    const TqxBookmark item = ds.GetBookmark();
    const int amount = ds.FieldByName(u"金额"_s)->Index();
    const double old = ds.ValueAt(item, amount).toDouble();
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    QTest::keyClicks(grid, u"1"_s);
    QTest::keyClicks(grid->InplaceEditor(), u"000"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    const double after = ds.TotalAmount();
    QCOMPARE(ds.ValueAt(item, ds.FieldByName(u"数量"_s)->Index()).toDouble(), 1000.0);
    QVERIFY(after != before);
    QCOMPARE(after, RoundMoney(before - old + ds.ValueAt(item, amount).toDouble()));
    QCOMPARE(budgetTotal->text(), u"工程直接费："_s + GroupedMoney(after));
    QVERIFY(budgetTotal->text().contains(u','));
    QCOMPARE(feeTotal->text(), u"工程总造价："_s + GroupedMoney(lastFee()));

    // Fees that cannot be computed give no price rather than an old one.
    fees.Last();
    fees.Edit();
    fees.FieldByName(u"计算公式"_s)->SetAsString(u"[1]+"_s);
    fees.Post();
    QVERIFY(!fees.ComputeError().isEmpty());
    QCOMPARE(feeTotal->text(), u"工程总造价：—"_s);
}

void TestProjectWindow::enterAfterTheQuantity_data()
{
    QTest::addColumn<bool>("lastOfItsRoom");
    QTest::addColumn<bool>("inputPanel");
    QTest::addColumn<int>("rowsAdded");
    QTest::addColumn<int>("rowsOn"); // from the row of the quantity
    QTest::addColumn<bool>("panelOpen");
    QTest::newRow("an item follows") << false << true << 0 << 1 << false;
    QTest::newRow("an item follows, 录入板 off") << false << false << 0 << 1 << false;
    QTest::newRow("last of its room") << true << true << 1 << 1 << true;
    QTest::newRow("last of its room, 录入板 off") << true << false << 0 << 0 << false;
}

// Enter after a quantity stores it and goes on to the next item's name; at
// the end of a room it makes the next item while "录入板" is on.
void TestProjectWindow::enterAfterTheQuantity()
{
    QFETCH(bool, lastOfItsRoom);
    QFETCH(bool, inputPanel);
    QFETCH(int, rowsAdded);
    QFETCH(int, rowsOn);
    QFETCH(bool, panelOpen);
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    TkvLookupPanel* panel = w->BudgetPage->qxFloatPanel_Selected;
    w->BudgetPage->Row_InputPanel->setChecked(inputPanel);
    QVERIFY(lastOfItsRoom ? ds.LocateSubtotal(1) : ds.LocateHeader(1));
    lastOfItsRoom ? ds.Prior() : ds.Next();
    const TqxBookmark item = ds.GetBookmark();
    const int rows = ds.RecordCount();
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    QTest::keyClicks(grid, u"7"_s);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QCOMPARE(ds.ValueAt(item, ds.FieldByName(u"数量"_s)->Index()).toDouble(), 7.0);
    QVERIFY(!ds.Editing());
    QCOMPARE(ds.RecordCount(), rows + rowsAdded);
    QCOMPARE(ds.RowOf(ds.GetBookmark()), ds.RowOf(item) + rowsOn);
    QCOMPARE(grid->SelectedField()->FieldName(), rowsOn ? u"项目名称"_s : u"数量"_s);
    QCOMPARE(panel->isVisible(), panelOpen);
    if (rowsAdded) {
        QCOMPARE(ds.FieldByName(u"组号"_s)->AsInteger(), 1);
        // Ctrl+R on the untouched new row makes no second one.
        QTest::keyClick(panel->Edit_SelectInput, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(ds.RecordCount(), rows + 1);
        QVERIFY(panel->isVisible());
    }
}

// A single click on an empty looked-up cell of the row already current opens
// the panel after the usual delay; a click that changes the row does not.
void TestProjectWindow::clickOnAnEmptyCellOfTheCurrentRow()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    TkvLookupPanel* panel = w->BudgetPage->qxFloatPanel_Selected;
    const auto click = [&](const QString& field) {
        const QRect cell = grid->visualRect(grid->Model()->index(ds.RowOf(ds.GetBookmark()), grid->FindColumn(field)->Index()));
        QVERIFY(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    QVERIFY(ds.LocateHeader(1));
    ds.Next();
    ds.Edit();
    ds.FieldByName(u"备注"_s)->Clear();
    ds.Post();
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    click(u"备注"_s);
    QVERIFY(grid->EditorMode());
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 3000);
    QCOMPARE(panel->ActivePage(), u"备注"_s);
    QTest::keyClick(panel->Edit_SelectInput, Qt::Key_Escape);

    // Onto another row: only the row changes.
    const TqxBookmark first = ds.GetBookmark();
    ds.Next();
    ds.Edit();
    ds.FieldByName(u"备注"_s)->Clear();
    ds.Post();
    ds.GotoBookmark(first);
    grid->SetSelectedIndex(grid->FindColumn(u"数量"_s)->Index());
    const QRect below = grid->visualRect(grid->Model()->index(ds.RowOf(first) + 1, grid->FindColumn(u"备注"_s)->Index()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, below.center());
    QCOMPARE(ds.RowOf(ds.GetBookmark()), ds.RowOf(first) + 1);
    QVERIFY(!grid->EditorMode());
    QTest::qWait(2 * TkvLookupPanel::ShowDelay);
    QVERIFY(!panel->isVisible());

    // From a room's header, a click on an item's quantity lands on the
    // quantity (keys from a header land on the first column after 序号).
    QVERIFY(ds.LocateHeader(1));
    QVERIFY(grid->Options() & dgRowSelect);
    const int quantity = grid->FindColumn(u"数量"_s)->Index();
    const QRect item = grid->visualRect(grid->Model()->index(ds.RowOf(ds.GetBookmark()) + 1, quantity));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, item.center());
    QVERIFY(!(grid->Options() & dgRowSelect));
    QCOMPARE(grid->SelectedIndex(), quantity);
}

// The sheet's commands without the mouse: the menu key opens them at the
// current cell.
void TestProjectWindow::menuKeyOpensTheSheetCommands()
{
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        QTest::keyClick(grid, key.key(), key.keyboardModifiers());
        QMenu* menu = w->BudgetPage->PopupMenu_Yss;
        QVERIFY(menu->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(menu));
        const QRect cell = grid->visualRect(grid->currentIndex());
        QCOMPARE(menu->pos(), grid->viewport()->mapToGlobal(cell.bottomLeft()));
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!menu->isVisible());
    }
}

void TestProjectWindow::newItemStartsOnItsName_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("inputPanel");
    QTest::newRow("新增项目") << u"Row_New"_s << true;
    QTest::newRow("插入项目") << u"Row_Insert"_s << true;
    QTest::newRow("新增项目, 录入板 off") << u"Row_New"_s << false;
    QTest::newRow("插入项目, 录入板 off") << u"Row_Insert"_s << false;
}

// By its key, from a cell of another column: the new row's name is current,
// with the lookup open on it (or its editor, without "录入板"); Esc takes the
// untouched row back.
void TestProjectWindow::newItemStartsOnItsName()
{
    QFETCH(QString, command);
    QFETCH(bool, inputPanel);
    TForm_Project* w = openBudget();
    QVERIFY(w);
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    TkvLookupPanel* panel = w->BudgetPage->qxFloatPanel_Selected;
    w->BudgetPage->Row_InputPanel->setChecked(inputPanel);
    QVERIFY(ds.LocateHeader(2));
    ds.Next();
    const int at = ds.RowOf(ds.GetBookmark());
    const int rows = ds.RecordCount();
    grid->SetSelectedIndex(grid->FindColumn(u"备注"_s)->Index());
    QAction* action = w->findChild<QAction*>(command);
    QTest::keyClick(grid, Qt::Key(action->shortcut()[0].key()), action->shortcut()[0].keyboardModifiers());
    QCOMPARE(ds.RecordCount(), rows + 1);
    QCOMPARE(ds.FieldByName(u"组号"_s)->AsInteger(), 2);
    QVERIFY(ds.FieldByName(u"项目名称"_s)->IsNull());
    if (command == u"Row_Insert"_s)
        QCOMPARE(ds.RowOf(ds.GetBookmark()), at);
    QCOMPARE(grid->SelectedField()->FieldName(), u"项目名称"_s);
    QCOMPARE(panel->isVisible(), inputPanel);
    if (inputPanel) {
        QCOMPARE(panel->ActivePage(), u"项目名称"_s);
        QVERIFY(panel->Edit_SelectInput->hasFocus());
        QVERIFY(!w->Modified());
        QTest::keyClick(panel->Edit_SelectInput, Qt::Key_Escape);
        QCOMPARE(ds.RecordCount(), rows);
        QVERIFY(!w->Modified()); // nothing was changed after all
        QVERIFY(!w->windowTitle().contains(u'*'));
    } else {
        QVERIFY(grid->EditorMode());
        QVERIFY(grid->InplaceEditor()->hasFocus());
    }
}

void TestProjectWindow::groupMovesAndFindByKeys_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("up") << u"Group_MoveUp"_s << u"上移组"_s << QKeySequence(u"Ctrl+Shift+Up"_s);
    QTest::newRow("down") << u"Group_MoveDown"_s << u"下移组"_s << QKeySequence(u"Ctrl+Shift+Down"_s);
    QTest::newRow("find") << u"Row_Find"_s << u"查找项目(&F)..."_s << QKeySequence(u"Ctrl+F"_s);
    QTest::newRow("find next") << u"Row_FindNext"_s << u"查找下一个"_s << QKeySequence(Qt::Key_F3);
}

// The commands by their keys on the focused grid.
void TestProjectWindow::groupMovesAndFindByKeys()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    TForm_Project* w = openBudget();
    QVERIFY(w);
    QAction* a = w->findChild<QAction*>(action);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    TqxDBGrid* grid = w->BudgetPage->qxDBGrid_Yss;
    TkvYssDataSet& ds = w->BudgetPage->DataSet();
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < ds.GroupCount(); ++i)
            out << ds.Groups(i)->GroupName();
        return out;
    };
    QVERIFY(ds.LocateHeader(3)); // 客厅, on its first item
    ds.Next();
    const QString item = ds.FieldByName(u"项目名称"_s)->AsString();
    w->BudgetPage->UpdateActions();
    if (action.startsWith(u"Group_"_s)) {
        const bool up = action == u"Group_MoveUp"_s;
        QVERIFY(a->isEnabled());
        // Also while a price is being typed: the keys reach the command from the cell's editor.
        grid->SetSelectedIndex(grid->FindColumn(u"单价"_s)->Index());
        grid->SetEditorMode(true);
        QWidget* keys = QApplication::focusWidget();
        QVERIFY(keys && (keys == grid || grid->isAncestorOf(keys)));
        QTest::keyClick(keys, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        if (!up)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(names().indexOf(u"客厅"_s), up ? 1 : 2);
        QCOMPARE(ds.FieldByName(u"项目名称"_s)->AsString(), item); // the cursor went along
        QCOMPARE(grid->SelectedField()->FieldName(), u"单价"_s);   // and the cell too
        QVERIFY(w->Modified());
        // At either end the move that leads out is off.
        QVERIFY(ds.LocateHeader(up ? 1 : ds.GroupCount()));
        w->BudgetPage->UpdateActions();
        QVERIFY(!a->isEnabled());
        QTest::keyClick(grid, up ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(ds.CurrentGroup()->GroupNo, up ? 1 : ds.GroupCount());
        return;
    }
    // Nothing looked for yet: F3 opens the dialog, as Ctrl+F does.
    QTest::keyClick(grid, shortcut[0].key(), shortcut[0].keyboardModifiers());
    auto* find = grid->window()->findChild<TForm_RecordFind*>();
    QVERIFY(find && find->isVisible());
    QCOMPARE(find->Grid(), grid);
    find->qxVLE_Find->SetValue(find->qxVLE_Find->FindRow(u"项目名称"_s), u"乳胶漆"_s);
    find->Find();
    QCOMPARE(ds.FieldByName(u"项目名称"_s)->AsString(), u"墙面乳胶漆两遍"_s); // in the middle of the name
    const int first = ds.RecNo();
    QVERIFY(grid->CurrentRowSelected());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F3);
    QVERIFY(ds.RecNo() > first);
    QCOMPARE(ds.FieldByName(u"项目名称"_s)->AsString(), u"顶面乳胶漆两遍"_s);
    QVERIFY(w->findChild<QAction*>(u"Row_Copy"_s)->isEnabled()); // the row found is selected
    find->close();
    QVERIFY(FPrompter->Records.empty());
}

QTEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"
