/*
 * An MDI child window that shows one kvProject document on four pages (information, budget, fees
 * and preview), picked through a bottom tab bar kept in step with a stacked widget. The static
 * entry functions build the window and show it with a loading label. They then read or create the
 * document, reveal the pages and send the opened and modified or not-modified notices. The
 * information editor and the remarks memo write each edit back into the document, and FFilling
 * blocks that path while the window fills them from the document. Document notices are forwarded,
 * and a modification schedules a recovery file on a single-shot timer; a save or an orderly close
 * drops it.
 */
#include "Win_Project.h"

#include "AppClasses.h"
#include "DataModule_App.h"
#include "Win_NewPassword.h"
#include "Win_ProjectBudget.h"
#include "Win_ProjectFees.h"
#include "Win_ProjectPreview.h"
#include "kvWorkbookExport.h"
#include "qxActionTable.h"
#include "qxEditCommands.h"
#include "kvLookupPanel.h"
#include "kvPrintChooser.h"
#include "kvRecovery.h"
#include "qxCrashPoint.h"
#include "qxCtrls_InputLimit.h"
#include "qxCtrls_ValueListEditor.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxNotices.h"
#include "qxPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each caption's position is the index of its page in Notebook_Main and of its tab in TabSet_Main,
// so the constructor adds pages in this same order.
const QStringList TForm_Project::PageCaptions{u"工程信息"_s, u"预算书"_s, u"取费表"_s, u"预览"_s};
const QString TForm_Project::ProjectFilter = u"家装工程书(*.KVP)|*.KVP"_s;
const QString TForm_Project::TemplateFilter = u"家装工程模板(*.KVT)|*.KVT"_s;
// Milliseconds. ScheduleRecovery keeps every delay between 1000 and this value.
int TForm_Project::RecoveryInterval = 60000;

namespace {

const QString kProjectName = u"工程名称"_s;
// Also listed in CustomerInfoKeys, so saving a template without the customer blanks the date too.
const QString kDateKey = u"编制日期"_s;

// The layout text names only some columns, and may name some the grid lacks.
void applyLayout(TqxDBGrid* grid, const std::optional<QByteArray>& text)
{
    // With no stored layout the grid keeps the columns it already has.
    if (!text)
        return;
    QStringList names;
    for (const TColumnLayout& c : grid->CollectLayout())
        names.append(c.FieldName);
    grid->ApplyLayout(ParseGridLayout(*text, names));
}

// What the preview reads of the open project: the document as it stands; the
// information and remarks pages put every change back into it as it is made.
class TProjectReportSource final : public TkvReportSource {
public:
    // Holds a reference, not a copy, so each report reads the document as it is at that moment.
    explicit TProjectReportSource(kvProject& document) : FDoc(document) {}
    // The page argument is ignored: every page gets the same data.
    TkvReportData ReportData(TkvReportPage) override { return ProjectReport::Data(FDoc); }
    QString GroupField() const override { return FDoc.View(); }
    QString ProjectName() const override { return FDoc.ProjectInfo.Value(kProjectName); }

private:
    kvProject& FDoc;
};

} // namespace

// Builds the actions and the widget tree with the pages hidden behind the loading label. Reading
// happens later, through the entry functions.
TForm_Project::TForm_Project(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data)
    : TForm_Child(area), FInfo(info), FData(data)
{
    setObjectName(u"TForm_Project"_s);
    // Replaceable hook; ChangePassword calls it only when it is set.
    AskNewPassword = [](QString& password) { return GetNewPassword(password); };
    // Starts at the project folder, then follows the folder of the last file chosen or exported.
    FDialogFolder = FileSystem::NativePath(FInfo.GetPath(u"工程"_s));
    connect(&FDoc, &kvProject::Notice, this, &TForm_Project::ForwardNotice);
    // Runs after each read of the document, by which time the pages below exist.
    FDoc.OnAfterRead = [this] { FillControls(); };

    CreateActions(this, {
        {u"ProjectInfo_Password"_s, u"加密"_s, {}, [this] { ChangePassword(); }, u"document-encrypt"_s},
        {u"Project_ExportExcel"_s, u"导出Excel..."_s, {}, [this] { ExportWorkbook(); }, u"x-office-spreadsheet"_s, {},
         false, u"把预算书、取费表和工程信息导出为 Excel 工作簿，金额是公式"_s},
        {u"EditCut1"_s, u"剪切(&T)"_s, QKeySequence(u"Ctrl+X"_s), [] { EditFocused(TqxEditCommand::Cut); }},
        {u"EditCopy1"_s, u"复制(&C)"_s, QKeySequence(u"Ctrl+C"_s), [] { EditFocused(TqxEditCommand::Copy); }},
        {u"EditPaste1"_s, u"粘贴"_s, QKeySequence(u"Ctrl+V"_s), [] { EditFocused(TqxEditCommand::Paste); }},
        {u"EditSelectAll1"_s, u"全选(&A)"_s, QKeySequence(u"Ctrl+A"_s),
         [] { EditFocused(TqxEditCommand::SelectAll); }},
        {u"EditUndo1"_s, u"撤消(&U)"_s, QKeySequence(u"Ctrl+Z"_s), [] { EditFocused(TqxEditCommand::Undo); }},
        {u"EditDelete1"_s, u"删除(&D)"_s, {}, [] { EditFocused(TqxEditCommand::Delete); }},
    });

    // Laid out top to bottom: the loading label, then the stacked pages and the tab bar, which
    // ShowDocument swaps in for the label.
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Label_Loading = new QLabel(u"正在载入工程，请稍候..."_s, central);
    Label_Loading->setObjectName(u"Label_Loading"_s);
    Label_Loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label_Loading, 1);

    Notebook_Main = new QStackedWidget(central);
    Notebook_Main->setObjectName(u"Notebook_Main"_s);
    auto* infoPage = new QWidget;
    infoPage->setObjectName(u"Page_Info"_s);
    CreateInfoPage(infoPage);
    BudgetPage = new TProjectBudgetPage(FDoc, FData);
    BudgetPage->setObjectName(u"Page_Yss"_s);
    BudgetPage->AttachDragInfo(*FInfo.DragInfo);
    FeePage = new TProjectFeePage(FDoc, FInfo);
    FeePage->setObjectName(u"Page_Qfb"_s);
    // After the fees are computed, the fee page's state and both pages' totals are brought up to
    // date.
    FDoc.OnFeesComputed = [this] {
        FeePage->UpdateComputeState();
        FeePage->UpdateTotal();
        BudgetPage->UpdateTotal();
    };
    // Whatever changes a column, the user or the program, the document holds the layout to save.
    for (const TqxDBGrid* grid : {BudgetPage->qxDBGrid_Yss, FeePage->qxDBGrid_Qfb})
        connect(grid, &TqxDBGrid::LayoutChanged, this, [this, grid] {
            // FDestroying is set before the central widget is deleted, so grids torn down in the
            // destructor write no layout into the document.
            if (!FDestroying)
                KeepLayout(grid);
        });
    // The window owns the report source and print chooser; the preview gets them by reference.
    FReportSource = std::make_unique<TProjectReportSource>(FDoc);
    FPrintChooser = std::make_unique<TkvQtPrintChooser>();
    PreviewPage = new TProjectPreview(FInfo, Prompter(), *FPrintChooser, *FReportSource);
    for (QWidget* page : {infoPage, static_cast<QWidget*>(BudgetPage), static_cast<QWidget*>(FeePage),
                          static_cast<QWidget*>(PreviewPage)})
        Notebook_Main->addWidget(page);
    layout->addWidget(Notebook_Main, 1);

    TabSet_Main = new QTabBar(central);
    TabSet_Main->setObjectName(u"TabSet_Main"_s);
    TabSet_Main->setShape(QTabBar::RoundedSouth);
    TabSet_Main->setExpanding(false);
    for (const QString& caption : PageCaptions)
        TabSet_Main->addTab(caption);
    layout->addWidget(TabSet_Main);
    // value() turns an index with no caption, such as -1, into an empty string, which ShowPage
    // ignores.
    connect(TabSet_Main, &QTabBar::currentChanged, this, [this](int index) { ShowPage(PageCaptions.value(index)); });
    CreatePageKeys();
    Notebook_Main->hide();
    TabSet_Main->hide();
    // The information page counts as the last page until the user moves.
    FLastPage = PageCaptions.first();
    setWidget(central);

    // Each time the window is about to activate, Activated announces its save state again.
    connect(this, &QMdiSubWindow::aboutToActivate, this, &TForm_Project::Activated);
    // Another child taking over: the lookup panel does not wait behind it.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        // Fires only on the step from active to inactive.
        if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
            BudgetPage->qxFloatPanel_Selected->HideLookup();
    });
    // Single-shot: each write is started explicitly by ScheduleRecovery or by WriteRecovery
    // retrying.
    FRecoveryTimer = new QTimer(this);
    FRecoveryTimer->setSingleShot(true);
    connect(FRecoveryTimer, &QTimer::timeout, this, &TForm_Project::WriteRecovery);
}

TForm_Project::~TForm_Project()
{
    // Notices and callbacks are cut first, so nothing the document does during teardown reaches
    // this half-destroyed window.
    disconnect(&FDoc, nullptr, this, nullptr);
    FDoc.OnAfterRead = nullptr;
    FDoc.OnFeesComputed = nullptr;
    // A new document that was never saved sends no cnDestroying notice.
    if (!FDoc.IsNew())
        Notify(cnDestroying);
    // The pages and grids go before the document they show, and hear nothing of the window after.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    // Closed in an orderly way, saved or not as the user chose: no work of
    // this window is left to recover.
    DropRecovery();
    qxVLE_ProjectInfo->removeEventFilter(this);
    Panel_Project->parentWidget()->removeEventFilter(this);
    // Set before the delete, so eventFilter and the LayoutChanged handlers do nothing while
    // children are freed.
    FDestroying = true;
    // widget() is the central widget set in the constructor. Deleting it frees the four pages,
    // grids and editors now, while FDoc is still alive.
    delete widget();
}

// The panel is placed by fixed geometry: the editor spans 0–330, the label 338–358 and the memo
// 360–490, matching the panel's 560×490 size. FormResize centres the panel on the page.
void TForm_Project::CreateInfoPage(QWidget* page)
{
    ToolBar_Project = new QToolBar(page);
    ToolBar_Project->setObjectName(u"ToolBar_Project"_s);
    ToolBar_Project->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FillToolBar(ToolBar_Project, this, {u"ProjectInfo_Password"_s, u"Project_ExportExcel"_s});

    Panel_Project = new QWidget(page);
    Panel_Project->setObjectName(u"Panel_Project"_s);
    Panel_Project->resize(560, 490);
    qxVLE_ProjectInfo = new TqxValueListEditor(Panel_Project);
    qxVLE_ProjectInfo->setObjectName(u"qxVLE_ProjectInfo"_s);
    qxVLE_ProjectInfo->SetTitleCaptions(u"工程信息"_s, u"内容"_s);
    qxVLE_ProjectInfo->SetEnterToNext(true);
    qxVLE_ProjectInfo->setGeometry(0, 0, 560, 330);
    // The filter handles Insert, Ctrl+Delete and Enter in the editor.
    qxVLE_ProjectInfo->installEventFilter(this);
    auto* label = new QLabel(u"备注(&M):"_s, Panel_Project);
    label->setGeometry(0, 338, 560, 20);
    Memo_Project = new TqxMemo(Panel_Project);
    Memo_Project->setObjectName(u"Memo_Project"_s);
    Memo_Project->setGeometry(0, 360, 560, 130);
    label->setBuddy(Memo_Project);

    connect(qxVLE_ProjectInfo, &QTableWidget::itemChanged, this, [this] { InfoChanged(); });
    connect(Memo_Project, &QPlainTextEdit::textChanged, this, &TForm_Project::RemarksChanged);
    // The page is watched for Resize so the panel can be re-centred.
    page->installEventFilter(this);
}

// ---------------------------------------------------------------- entry operations

TForm_Project* TForm_Project::OpenProject(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                          const QString& path, const TListen& listen)
{
    // The window is shown before the read so the loading label is visible. If the read fails, the
    // window is closed and null returned; if it throws, the window is closed and the exception
    // passed on.
    auto* window = new TForm_Project(area, info, data);
    // The listener is attached before anything is read, so it hears every notice from the first
    // on.
    if (listen)
        listen(window);
    window->Show();
    try {
        if (!window->OpenFile(path)) {
            window->close();
            return nullptr;
        }
    } catch (...) {
        window->close();
        throw;
    }
    window->ShowDocument();
    window->Notify(cnOpened);
    // A file just read has no unsaved changes.
    window->Notify(cnNotModified);
    return window;
}

TForm_Project* TForm_Project::NewProject(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                         const QString& path, const TListen& listen)
{
    // Same steps as OpenProject, but the document is built from a template file. It ends marked
    // modified because it has no file of its own yet.
    auto* window = new TForm_Project(area, info, data);
    if (listen)
        listen(window);
    window->Show();
    try {
        if (!window->NewFromFile(path)) {
            window->close();
            return nullptr;
        }
    } catch (...) {
        window->close();
        throw;
    }
    window->ShowDocument();
    window->Notify(cnOpened);
    window->Notify(cnModified);
    return window;
}

TForm_Project* TForm_Project::NewStandardProject(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                                 const TListen& listen)
{
    // The standard template's path comes from the application's file table.
    return NewProject(area, info, data, info.GetFileName(u"标准预算书"_s), listen);
}

TForm_Project* TForm_Project::OpenRecovered(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                            const QString& recoveryFile, const TListen& listen)
{
    auto* window = new TForm_Project(area, info, data);
    if (listen)
        listen(window);
    window->Show();
    try {
        if (!window->FDoc.OpenRecovered(recoveryFile)) {
            window->close();
            return nullptr;
        }
    } catch (...) {
        window->close();
        throw;
    }
    // The recovered work stays in its file until this window saves it or
    // the user closes it without saving.
    window->FRecoveryFile = recoveryFile;
    // Starting the clock counts the recovered file as just written. The first change then waits a
    // full interval: 60000 − 0 = 60000 ms.
    window->FLastRecovery.start();
    window->ShowDocument();
    window->Notify(cnOpened);
    window->Notify(cnModified);
    return window;
}

QString TForm_Project::ProjectNameOf(const QObject* window)
{
    // qobject_cast gives null for null or for any other window type, so these helpers return an
    // empty string or false for them.
    const auto* w = qobject_cast<const TForm_Project*>(window);
    return w ? w->FDoc.ProjectName() : QString();
}

QString TForm_Project::FileNameOf(const QObject* window)
{
    const auto* w = qobject_cast<const TForm_Project*>(window);
    return w ? w->FDoc.FileName() : QString();
}

bool TForm_Project::IsNewOf(const QObject* window)
{
    const auto* w = qobject_cast<const TForm_Project*>(window);
    return w && w->FDoc.IsNew();
}

// ---------------------------------------------------------------- document

bool TForm_Project::OpenFile(const QString& path)
{
    // repaint paints at once rather than queuing a paint, since the read that follows keeps the
    // event loop busy.
    Label_Loading->repaint(); // the loading text shows while the file is read
    return FDoc.OpenFile(path);
}

bool TForm_Project::NewFromFile(const QString& path)
{
    Label_Loading->repaint();
    // On failure the template's date is left as it was.
    if (!FDoc.NewFromFile(path))
        return false;
    // Whatever date the template carries, a new project is drawn up today.
    FDoc.ProjectInfo.SetValue(kDateKey, TodayText());
    // The editor is refilled because the date changed after any fill done while reading. FFilling
    // keeps InfoChanged from treating this as a user edit.
    FFilling = true;
    qxVLE_ProjectInfo->SetStrings(FDoc.ProjectInfo.Lines());
    FFilling = false;
    return true;
}

void TForm_Project::ShowDocument()
{
    Label_Loading->hide();
    Notebook_Main->show();
    TabSet_Main->show();
    ShowPage(PageCaptions.first());
    FormResize();
}

// While the document is read: its information, remarks and layouts. The
// layouts the grids end up with are the document's from then on: a file may
// name only some columns, or none.
void TForm_Project::FillControls()
{
    // With FFilling set, the itemChanged and textChanged handlers return at once.
    FFilling = true;
    qxVLE_ProjectInfo->SetStrings(FDoc.ProjectInfo.Lines());
    // Joined by newline; RemarksChanged splits on the same character, so the lines round-trip.
    Memo_Project->setPlainText(FDoc.Remarks.join(u'\n'));
    FFilling = false;
    applyLayout(BudgetPage->qxDBGrid_Yss, FDoc.BudgetLayout);
    applyLayout(FeePage->qxDBGrid_Qfb, FDoc.FeeLayout);
    // Written back from the grids themselves. For example, a file naming 3 of a grid's 10 columns
    // leaves all 10 in the document's layout.
    KeepLayout(BudgetPage->qxDBGrid_Yss);
    KeepLayout(FeePage->qxDBGrid_Qfb);
    BudgetPage->UpdateActions();
}

void TForm_Project::KeepLayout(const TqxDBGrid* grid)
{
    // Any grid other than the budget grid is taken as the fee grid.
    std::optional<QByteArray>& kept = grid == BudgetPage->qxDBGrid_Yss ? FDoc.BudgetLayout : FDoc.FeeLayout;
    kept = FormatGridLayout(grid->CollectLayout());
}

void TForm_Project::InfoChanged()
{
    if (FFilling || FDoc.Loading())
        return;
    // The lines are captured before the check, but they are stored only if no key repeats.
    const QStringList lines = qxVLE_ProjectInfo->Strings();
    // Keys are unique: an edit that repeats a key is taken back.
    QStringList keys;
    // Rows are compared case-insensitively, so keys "Tel" and "tel" clash. Empty keys are never
    // reported as a clash.
    for (int row = 0; row < qxVLE_ProjectInfo->rowCount(); ++row) {
        const QString key = qxVLE_ProjectInfo->Key(row);
        if (!key.isEmpty() && keys.contains(key, Qt::CaseInsensitive)) {
            FFilling = true;
            // Refilling from the document discards the offending edit.
            qxVLE_ProjectInfo->SetStrings(FDoc.ProjectInfo.Lines());
            FFilling = false;
            ShowMessage(u"“"_s + key + u"”已经存在，名称不能重复！"_s, u"提示"_s, TMsgIcon::Warning);
            return;
        }
        keys.append(key);
    }
    FDoc.ProjectInfo.SetLines(lines);
    FDoc.SetModified();
}

void TForm_Project::RemarksChanged()
{
    if (FFilling || FDoc.Loading())
        return;
    // Empty text splits into one empty line, not an empty list.
    FDoc.Remarks = Memo_Project->toPlainText().split(u'\n');
    FDoc.SetModified();
}

// ---------------------------------------------------------------- saving

bool TForm_Project::SaveProject()
{
    // A new document has no file yet, so a name is asked for, with the project name as the
    // suggested file name.
    if (FDoc.IsNew()) {
        TFileRequest ask;
        ask.Kind = TFileDialogKind::Save;
        ask.Title = u"保存工程"_s;
        ask.Filter = ProjectFilter;
        ask.DefaultExt = u"KVP"_s;
        ask.InitialDir = FDialogFolder;
        ask.FileName = FDoc.ProjectInfo.Value(kProjectName);
        ask.OverwritePrompt = true;
        const QStringList chosen = Prompter().ChooseFiles(ask);
        // A cancelled dialog saves nothing and reports failure.
        if (chosen.isEmpty())
            return false;
        FDialogFolder = QFileInfo(chosen.first()).absolutePath();
        FDoc.NameNewFile(chosen.first());
    }
    return FDoc.Save();
}

bool TForm_Project::AskFileAndSaveCopy(const QString& title, const QString& filter, const QString& ext,
                                       const QString& folder)
{
    // The folder is reset even if the dialog is cancelled.
    FDialogFolder = folder;
    TFileRequest ask;
    ask.Kind = TFileDialogKind::Save;
    ask.Title = title;
    ask.Filter = filter;
    ask.DefaultExt = ext;
    ask.InitialDir = FDialogFolder;
    ask.OverwritePrompt = true;
    const QStringList chosen = Prompter().ChooseFiles(ask);
    if (chosen.isEmpty())
        return false;
    FDialogFolder = QFileInfo(chosen.first()).absolutePath();
    // The result is whatever the document's SaveAs reports.
    return FDoc.SaveAs(chosen.first());
}

bool TForm_Project::SaveProjectAs()
{
    // Always opens in the project folder, not the last folder used.
    return AskFileAndSaveCopy(u"工程另存为"_s, ProjectFilter, u"KVP"_s, FileSystem::NativePath(FInfo.GetPath(u"工程"_s)));
}

bool TForm_Project::SaveAsTemplate()
{
    // Yes clears the customer fields first, No saves the project as it is, and Cancel saves
    // nothing.
    const int answer = ShowMessage(u"是否清除客户信息（客户姓名、地址、电话、编制日期和备注）后再保存为模板？"_s,
                                   u"另存为模板"_s, TMsgIcon::Question, mbYes | mbNo | mbCancel);
    if (answer == mbCancel)
        return false;
    auto save = [this] {
        return AskFileAndSaveCopy(u"工程另存为模板"_s, TemplateFilter, u"KVT"_s,
                                  FileSystem::NativePath(FInfo.GetPath(u"模板"_s)));
    };
    if (answer != mbYes)
        return save();
    // Only the template goes out without the customer: the open project keeps
    // all it holds, whatever the save does.
    const TNameValueList info = FDoc.ProjectInfo;
    const QStringList remarks = FDoc.Remarks;
    // The destructor runs on any exit from this function, return or exception, and puts back the
    // copies. The copies are declared before it, so they are destroyed after it.
    struct TRestore {
        kvProject& Doc;
        const TNameValueList& Info;
        const QStringList& Remarks;
        ~TRestore()
        {
            Doc.ProjectInfo = Info;
            Doc.Remarks = Remarks;
        }
    } restore{FDoc, info, remarks};
    // Only keys the project already has are blanked; absent keys are not added.
    for (const QString& key : CustomerInfoKeys())
        if (FDoc.ProjectInfo.HasName(key))
            FDoc.ProjectInfo.SetValue(key, QString());
    FDoc.Remarks.clear();
    return save();
}

bool TForm_Project::ExportWorkbook()
{
    const QString file = ExportProjectWorkbook(FDoc, FInfo, FDialogFolder);
    // An empty name means no workbook was written, and the folder is left unchanged.
    if (file.isEmpty())
        return false;
    FDialogFolder = QFileInfo(file).absolutePath();
    return true;
}

const QStringList& TForm_Project::CustomerInfoKeys()
{
    static const QStringList keys{u"客户姓名"_s, u"地址"_s, u"电话"_s, u"手机"_s, u"传呼"_s, kDateKey};
    return keys;
}

QString TForm_Project::TodayText() { return ChineseDate(QDate::currentDate()); }

QString TForm_Project::ChineseDate(const QDate& date)
{
    // Numbers are not padded: month 3 gives "3月", not "03月".
    return u"%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

void TForm_Project::ChangePassword()
{
    // The dialog starts from the current password, and the document is changed only when the
    // dialog returns true.
    QString password = FDoc.KVFile_Main.PassWord();
    if (AskNewPassword && AskNewPassword(password))
        FDoc.SetPassword(password);
}

// ---------------------------------------------------------------- pages and notices

QString TForm_Project::CurrentPage() const { return PageCaptions.value(Notebook_Main->currentIndex()); }

void TForm_Project::ShowPage(const QString& caption)
{
    const int index = PageCaptions.indexOf(caption);
    if (index < 0)
        return;
    // FLastPage changes only on a real switch, so re-selecting the current page leaves the
    // preview's source page alone.
    const bool changed = index != Notebook_Main->currentIndex();
    if (changed)
        FLastPage = CurrentPage();
    Notebook_Main->setCurrentIndex(index);
    // Setting the tab emits currentChanged, which calls back here. By then the stacked widget is
    // already on that index, so the second call changes nothing.
    if (TabSet_Main->currentIndex() != index)
        TabSet_Main->setCurrentIndex(index);
    // The preview opens on the report of the page the user came from.
    if (changed && Notebook_Main->currentWidget() == PreviewPage)
        PreviewPage->ShowFor(FLastPage);
    if (changed)
        FocusPage();
}

void TForm_Project::ForwardNotice(TChildNotify code)
{
    // A save sends cnNotModified, so the recovery file goes as soon as the project's own file
    // holds the work.
    if (code == cnModified)
        ScheduleRecovery();
    else if (code == cnNotModified)
        DropRecovery(); // saved: the project's own file holds the work now
    if (code == cnCaptionChanged || code == cnModified || code == cnNotModified)
        UpdateTitle();
    Notify(code);
}

// ---------------------------------------------------------------- recovery

// At most once a minute while changes go on, and soon after the first change
// that follows a quiet minute, so a crash costs at most a minute of work.
void TForm_Project::ScheduleRecovery()
{
    // A pending write is not pushed back by further changes, so steady editing still writes once
    // per interval.
    if (!FRecoveryTimer || FRecoveryTimer->isActive())
        return;
    // Worked cases: a write 20 s ago gives a 40000 ms delay; a write 70 s ago gives −10000, raised
    // to 1000; no write yet gives 0, also raised to 1000.
    const qint64 since = FLastRecovery.isValid() ? FLastRecovery.elapsed() : RecoveryInterval;
    FRecoveryTimer->start(int(std::clamp<qint64>(RecoveryInterval - since, 1000, RecoveryInterval)));
}

bool TForm_Project::UserIsTyping() const
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus inside the editor but not on the editor itself means a cell editor is open.
    const bool infoEditor = focus && focus != qxVLE_ProjectInfo && qxVLE_ProjectInfo->isAncestorOf(focus);
    return BudgetPage->qxDBGrid_Yss->EditorMode() || FeePage->qxDBGrid_Qfb->EditorMode() ||
           FDoc.kvYssDS_Main.Editing() || FDoc.kvQfbDS.Editing() || BudgetPage->qxFloatPanel_Selected->isVisible() ||
           infoEditor;
}

void TForm_Project::WriteRecovery()
{
    // Nothing is written while reading or with no unsaved change.
    if (!FDoc.Modified() || FDoc.Loading())
        return;
    // Never under the user's fingers: a cell being typed into is part of
    // the document only once it is posted.
    if (UserIsTyping()) {
        // Tries again in a second until the user stops typing.
        FRecoveryTimer->start(1000);
        return;
    }
    const QString folder = ProjectRecovery::Folder(FInfo);
    // The name is chosen once and reused for every later write of this window.
    if (FRecoveryFile.isEmpty())
        FRecoveryFile = ProjectRecovery::NewFileName(folder);
    try {
        QDir().mkpath(folder);
        FDoc.WriteRecovery(FRecoveryFile);
        CrashPoint::Reach(u"recovery.written");
    } catch (const Exception&) {
        // The project itself is untouched; the next change tries again.
    }
    // The clock restarts even after a failed write, so the retry waits out the interval.
    FLastRecovery.start();
}

void TForm_Project::DropRecovery()
{
    // Stopping the timer keeps a pending write from creating the file again after it is removed.
    if (FRecoveryTimer)
        FRecoveryTimer->stop();
    ProjectRecovery::Remove(FRecoveryFile);
    FRecoveryFile.clear();
}

void TForm_Project::Activated()
{
    if (FDoc.Loading())
        return;
    // Nothing is sent while the document is still being read.
    Notify(SaveWanted() ? cnModified : cnNotModified);
}

void TForm_Project::FormResize()
{
    QWidget* page = Panel_Project->parentWidget();
    // Centres the panel with floors. A page 800 wide with a 560-wide panel gives left 120; a page
    // 500 wide gives −30, raised to 5. Top is never above 50.
    const int left = std::max(5, (page->width() - Panel_Project->width()) / 2);
    const int top = std::max(50, (page->height() - Panel_Project->height()) / 2);
    Panel_Project->move(left, top);
}

bool TForm_Project::eventFilter(QObject* watched, QEvent* event)
{
    // The sub-window watches its page area, which sends events while its
    // children (the controls named below) are freed.
    if (FDestroying)
        return TForm_Child::eventFilter(watched, event);
    if (watched == Panel_Project->parentWidget() && event->type() == QEvent::Resize)
        FormResize();
    if (watched == qxVLE_ProjectInfo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert) {
            // With no current row, currentRow is −1, so the new row goes first.
            const int row = std::max(0, qxVLE_ProjectInfo->currentRow() + 1);
            qxVLE_ProjectInfo->insertRow(row);
            qxVLE_ProjectInfo->setCurrentCell(row, 0);
            return true;
        }
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier) &&
            qxVLE_ProjectInfo->currentRow() >= 0) {
            qxVLE_ProjectInfo->removeRow(qxVLE_ProjectInfo->currentRow());
            // Removing a row changes no item and so emits no itemChanged; the document is updated
            // here directly.
            InfoChanged();
            return true;
        }
        // Enter moves on to the next value.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // On the last row Enter is still consumed, and the cell stays where it is.
            const int next = qxVLE_ProjectInfo->currentRow() + 1;
            if (next < qxVLE_ProjectInfo->rowCount())
                qxVLE_ProjectInfo->setCurrentCell(next, 1);
            return true;
        }
    }
    return TForm_Child::eventFilter(watched, event);
}

bool TForm_Project::event(QEvent* event)
{
    if (event->type() != TqxMessageEvent::EventType())
        return TForm_Child::event(event);
    // What is told to every window: the count of the item clipboard.
    auto* m = static_cast<TqxMessageEvent*>(event);
    // Only the clipboard-count message with WParam 1 is acted on. Every message event is reported
    // as handled, whatever its content.
    if (m->Msg == MSG_CLIPBOARD_COUNT && m->WParam == 1)
        BudgetPage->SetClipboardCount(int(m->LParam));
    return true;
}

// A save that fails or is cancelled keeps the window: nothing is lost.
void TForm_Project::closeEvent(QCloseEvent* event)
{
    // No panel may pop up over the question or a closing window.
    BudgetPage->qxFloatPanel_Selected->Timer_ShowPanel->stop();
    if (FDoc.Modified()) {
        // Asked in turn at the end of the program: the project asked about is in front.
        if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this)
            area->setActiveSubWindow(this);
        const int answer = ShowMessage(u"工程【"_s + FDoc.Caption() + u"】已被修改，是否保存？"_s, u"提示"_s,
                                       TMsgIcon::Question, mbYes | mbNo | mbCancel);
        // A Yes whose save fails, is cancelled, or leaves the document still modified keeps the
        // window open, just like Cancel.
        if (answer == mbCancel || (answer == mbYes && (!SaveProject() || FDoc.Modified()))) {
            event->ignore();
            return;
        }
    }
    // Reached only when nothing is unsaved or the user declined to save.
    TForm_Child::closeEvent(event);
}
