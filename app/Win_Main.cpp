/*
 * Builds and runs the program's main window: an MDI area of project windows with a tab strip above
 * it, menus, a tool bar and a status bar, whose commands are created once by name and then looked
 * up by name for menus and buttons. It keeps the recent-projects history and the window layout in
 * the configuration, reading both in the constructor and writing them again as projects open and
 * close and when the window is destroyed. Project windows report through their Notice signal once
 * ListenTo has connected them; the tab strip, the history and the enabled state of commands follow
 * those notices. Start must be called after construction to show the window, ask for the company
 * name if none is set, and offer recovered projects.
 */
#include "Win_Main.h"

#include "AppClasses.h"
#include "DataModule_App.h"
#include "Win_About.h"
#include "Win_BasicData.h"
#include "Win_ConfigTools.h"
#include "Win_EveryDayTip.h"
#include "Win_KavelinDialog.h"
#include "Win_Project.h"
#include "kvRecovery.h"
#include "Win_Setup.h"
#include "qxActionTable.h"
#include "qxEditCommands.h"
#include "kvItemWindows.h"
#include "kvMakerInfo.h"
#include "kvToolsMenu.h"
#include "qxCtrls_ChildWinSet.h"
#include "qxCtrls_Label.h"
#include "qxCtrls_StatusBar.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxFunctions.h"
#include "qxNotices.h"
#include "qxPrompter.h"
#include "qxUiFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using FileSystem::FileExists;
using FileSystem::NativePath;

namespace {

// Two entries, each a description and a pattern separated by "|".
const QString ProjectOrTemplateFilter = u"家装工程(*.KVP)|*.KVP|家装工程模板(*.KVT)|*.KVT"_s;

// The layout as the shipped Setup.ini holds it: what a key that is missing
// or not a number stands for, so that a damaged file costs only its own values.
struct TShippedLayout {
    const char16_t* Key;
    int Value;
};
// Looked up by ShippedLayout in a linear search; it holds every key RestoreLayout reads.
const TShippedLayout kShippedLayout[] = {
    {u"TW_Visible", 1},     {u"TW_Left", 98},     {u"TW_Top", 145},          {u"TW_Width", 624},
    {u"TW_Height", 334},    {u"CW_Visible", 0},   {u"CW_Left", 127},         {u"CW_Top", 195},
    {u"CW_Width", 509},     {u"CW_Height", 269},  {u"PW_Visible", 0},        {u"PW_Width", 200},
    {u"MW_WindowState", 2}, {u"MW_Top", -4},      {u"MW_Left", -4},          {u"MW_Height", 580},
    {u"MW_Width", 808},     {u"AutoShowEveryDayTip", 1},
};

// Returns the table value for key, for example 2 for "MW_WindowState", which SaveLayout writes for
// a maximised window; a key not in the table gives 0.
int ShippedLayout(const QString& key)
{
    for (const TShippedLayout& k : kShippedLayout)
        if (key == QStringView(k.Key))
            return k.Value;
    return 0;
}

// Captions built from paths must not grow accelerators from a "&".
QString PlainCaption(const QString& text)
{
    // Doubling each ampersand makes "A&B" show as A&B instead of underlining B.
    QString out = text;
    return out.replace(u'&', u"&&"_s);
}

} // namespace

// The building steps run in a fixed order: the wizard panel must exist before it joins the
// splitter, the commands before the menus and tool bar that look them up by name, and the menus
// before BuildTools and BuildReopenMenu fill Menu_Tools and Menu_Reopen. RestoreLayout comes after
// the item dock and commands exist, since it shows windows and checks actions, and it sets
// FAutoShowTip before ShowTip is considered.
TForm_Main::TForm_Main(TAppGlobalInfo& info, TDataModule_Data& data, const TItemWindows& itemWindows,
                       QWidget* parent)
    : QMainWindow(parent), ItemTemp(itemWindows.ItemTemp), ItemClipboard(itemWindows.ItemClipboard), FInfo(info),
      FData(data)
{
    setObjectName(u"TForm_Main"_s);
    setWindowTitle(info.Title());
    // The window is not deleted by its own close; its destructor, which saves the state, runs only
    // when it is deleted elsewhere.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Undone in the destructor only while this window is still the target.
    SetNoticeTarget(this);

    // The clipboard floats over the main window, never behind it; the
    // library docks beside the project windows.
    if (ItemClipboard)
        ItemClipboard->setParent(this, ItemClipboard->windowFlags());

    // Stored as members; the Maintain_Setup, Maintain_BasicData and HelpAbout commands and Start
    // call through them, and ConfigTools through OnEditTools.
    OnCompanySettings = [this] { ShowCompanySettings(FInfo, this); };
    OnBasicData = [this] { EditBasicData(FData, FInfo, this); };
    OnAbout = [this] {
        // The picture path comes from the configuration; the box lives on the stack and exec
        // blocks until a click on the picture accepts it.
        TForm_About about(QPixmap(NativePath(FInfo.GetFileName(u"图片_关于"_s))), FInfo.Title(), this);
        about.exec();
    };
    OnEditTools = [this](QStringList& lines) { return EditTools(lines, this); };

    MdiArea = new QMdiArea;
    MdiArea->setObjectName(u"MdiArea"_s);
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter turns a double click on the empty MDI background into File_Open, in eventFilter.
    MdiArea->viewport()->installEventFilter(this);

    qxChildWinSet1 = new TqxChildWinSet;
    qxChildWinSet1->setObjectName(u"qxChildWinSet1"_s);
    qxChildWinSet1->SetNoWindowHide(true);
    qxChildWinSet1->setContextMenuPolicy(Qt::CustomContextMenu);
    qxChildWinSet1->hide();

    Splitter_Main = new QSplitter(Qt::Horizontal);
    Splitter_Main->setObjectName(u"Splitter_Main"_s);
    Splitter_Main->addWidget(MdiArea);
    CreateWizardPanel();
    Splitter_Main->addWidget(Panel_Wizard);
    // Only the MDI area takes extra width when the window grows; the wizard panel keeps its width.
    Splitter_Main->setStretchFactor(0, 1);
    Splitter_Main->setStretchFactor(1, 0);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(qxChildWinSet1);
    layout->addWidget(Splitter_Main, 1);
    setCentralWidget(central);

    CreateItemDock();
    CreateCommands();
    CreateMenus();
    CreateViewKeys();
    CreateToolBar();
    CreateStatusBar();
    // The tab strip's context menu is PopupMenu_WinSet, built in CreateMenus, shown at the click
    // position.
    connect(qxChildWinSet1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu_WinSet->popup(qxChildWinSet1->mapToGlobal(pos)); });

    // The tools and the recent projects. A file that cannot be read is told
    // and the program goes on without what it holds.
    try {
        const QString toolsFile = NativePath(FInfo.GetFileName(u"配置_外挂程序"_s));
        if (FileExists(toolsFile))
            FTools.LoadFromFile(toolsFile);
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
    // Runs whether or not loading succeeded, so the Tools menu is built from whatever FTools
    // holds.
    BuildTools();
    try {
        const QString historyFile = NativePath(FInfo.GetFileName(u"历史文件列表"_s));
        if (FileExists(historyFile))
            FHistory.LoadFromFile(historyFile);
    } catch (const Exception& e) {
        // Written over, the list would lose what the file still holds.
        FHistoryUnread = true;
        ShowExceptionMessage(e.Message + u"\n最近打开的工程列表暂时为空；为了不覆盖这个文件，本次运行不写入它。"_s);
    }
    BuildReopenMenu(Menu_Reopen);

    // What was wrong with Setup.ini: missing or unreadable (found at start),
    // or values of the layout that are missing or not numbers.
    const QStringList badKeys = RestoreLayout();
    // True only when every layout key was present and numeric.
    FLayoutRestored = badKeys.isEmpty();
    QStringList problems = FInfo.StartProblems;
    // Bad keys are reported only when the file itself was read; a missing or unreadable file is
    // already among StartProblems, and every key would be listed otherwise.
    if (!badKeys.isEmpty() && FInfo.SetupFileRead)
        problems << u"配置文件 "_s + NativePath(FInfo.GetFileName(u"配置_参数"_s)) + u" 已损坏：[Setup] 中 "_s +
                        badKeys.join(u"、"_s) + u" 的值缺失或无效。\n这些窗口布局暂用缺省值，退出时重新写入。"_s;
    for (const QString& problem : std::as_const(problems))
        ShowMessage(problem, u"读取出错"_s, TMsgIcon::Warning);
    // Passing false leaves the tip to appear on its own timer, which also waits while any modal
    // message is still open.
    if (FAutoShowTip)
        ShowTip(false);
    UpdateActions();
}

// Runs SaveState only if no end-of-run save happened yet, so an earlier SaveState(true) prevents a
// second write.
TForm_Main::~TForm_Main()
{
    // Shut-down order: the history file, then the layout. The data module and
    // the configuration go after the window, in the program entry.
    if (!FStateSaved)
        SaveState();
    // Another window may have become the notice target meanwhile; only this window's own
    // registration is cleared.
    if (NoticeTarget() == this)
        SetNoticeTarget(nullptr);
    // Project windows still there go with the main window's widgets, when
    // nothing of it is left to hear them.
    for (TForm_Project* p : findChildren<TForm_Project*>())
        disconnect(p, nullptr, this, nullptr);
}

// History first, then layout; the history call passes true, so a write failure is shown even if it
// was told before.
void TForm_Main::SaveState(bool endOfRun)
{
    WriteHistory(true);
    SaveLayout();
    // Once true, FStateSaved stays true; a mid-run call with false writes both but leaves the
    // destructor to write them again.
    FStateSaved = FStateSaved || endOfRun;
}

// ---------------------------------------------------------------- building

void TForm_Main::CreateCommands()
{
    // The file commands act on the project being worked on, when there is one.
    auto onActive = [this](bool (TForm_Project::*command)()) {
        // Each command becomes a lambda that holds the member pointer and calls it on the active
        // project; with no active project it does nothing, and the bool result is dropped.
        return [this, command] {
            if (TForm_Project* p = ActiveProject())
                (p->*command)();
        };
    };
    // Whether a file command can run is asked of the project windows as they are now.
    const auto anyProject = [this] { return !Projects().isEmpty(); };
    // File_Save depends on the active project wanting a save, not merely on some project being
    // open.
    const auto saveWanted = [this] {
        const TForm_Project* active = ActiveProject();
        return active && active->SaveWanted();
    };
    // Each entry gives the action's object name, caption, shortcut and handler, then optional icon
    // name, tool-bar text, a flag (true only on the three View entries, whose handlers read
    // isChecked), tooltip and enable predicate; Internet_MaterialUpdate and Internet_OnlineUpdate
    // have no handler.
    CreateActions(this, {
        {u"File_New"_s, u"新建(&N)"_s, QKeySequence(u"Ctrl+N"_s), [this] { NewProjectFromFile(FInfo.GetFileName(u"标准预算书"_s)); },
         u"document-new"_s, u"新建"_s},
        {u"File_NewFromTemp"_s, u"新建从模板(&T)..."_s, {}, [this] { FileNewFromTemp(); }},
        {u"File_NewFromOther"_s, u"新建从其它(&Q)..."_s, {}, [this] { FileNewFromOther(); }},
        {u"File_Open"_s, u"打开(&O)"_s, QKeySequence(u"Ctrl+O"_s), [this] { FileOpen(); }, u"document-open"_s, u"打开"_s},
        {u"File_Close"_s, u"关闭(&C)"_s, {}, onActive(&TForm_Project::close), u"document-close"_s, u"关闭"_s, false, {},
         anyProject},
        {u"File_Save"_s, u"保存(&S)"_s, QKeySequence(u"Ctrl+S"_s), onActive(&TForm_Project::SaveProject), u"document-save"_s,
         u"保存"_s, false, {}, saveWanted},
        {u"File_SaveAs"_s, u"另存为(&A)..."_s, {}, onActive(&TForm_Project::SaveProjectAs), u"document-save-as"_s, {}, false,
         {}, anyProject},
        {u"File_SaveAsTemp"_s, u"另存为模板(&M)..."_s, {}, onActive(&TForm_Project::SaveAsTemplate), {}, {}, false, {},
         anyProject},
        {u"File_ExportExcel"_s, u"导出Excel(&X)..."_s, QKeySequence(u"Ctrl+Shift+E"_s),
         onActive(&TForm_Project::ExportWorkbook), u"x-office-spreadsheet"_s, {}, false,
         u"把预算书、取费表和工程信息导出为 Excel 工作簿，金额是公式"_s, anyProject},
        {u"File_Quit"_s, u"退出(&E)"_s, QKeySequence(u"Ctrl+Q"_s), [this] { close(); }, u"application-exit"_s, u"退出"_s},
        {u"EditUndo1"_s, u"撤销(&O)"_s, QKeySequence(u"Ctrl+Z"_s), [] { EditFocused(TqxEditCommand::Undo); },
         u"edit-undo"_s},
        {u"EditCopy1"_s, u"复制(&C)"_s, QKeySequence(u"Ctrl+C"_s), [] { EditFocused(TqxEditCommand::Copy); },
         u"edit-copy"_s},
        {u"EditCut1"_s, u"剪切(&U)"_s, QKeySequence(u"Ctrl+X"_s), [] { EditFocused(TqxEditCommand::Cut); },
         u"edit-cut"_s},
        {u"EditPaste1"_s, u"粘贴(&P)"_s, QKeySequence(u"Ctrl+V"_s), [] { EditFocused(TqxEditCommand::Paste); },
         u"edit-paste"_s},
        {u"EditDelete1"_s, u"删除(&D)"_s, QKeySequence(Qt::Key_Delete), [] { EditFocused(TqxEditCommand::Delete); },
         u"edit-delete"_s},
        {u"EditSelectAll1"_s, u"全选(&A)"_s, QKeySequence(u"Ctrl+A"_s), [] { EditFocused(TqxEditCommand::SelectAll); },
         u"edit-select-all"_s},
        {u"View_Wizard"_s, u"产品导购(&W)"_s, {}, [this] { ShowWizard(ActionOf(this, u"View_Wizard"_s)->isChecked()); },
         u"help-hint"_s, u"导购"_s, true},
        {u"View_ItemTemplate"_s, u"项目模板(&M)"_s, {}, [this] { ShowItemTemp(ActionOf(this, u"View_ItemTemplate"_s)->isChecked()); },
         u"view-list-details"_s, u"项目"_s, true},
        {u"View_ItemClipboard"_s, u"项目剪贴板(&I)"_s, {},
         [this] { ShowItemClipboard(ActionOf(this, u"View_ItemClipboard"_s)->isChecked()); }, u"edit-paste"_s,
         u"剪贴板"_s, true},
        {u"Maintain_Setup"_s, u"设置(&S)..."_s, {}, [this] { OnCompanySettings(); }, u"configure"_s, u"设置"_s},
        {u"Maintain_BasicData"_s, u"基础数据维护(&B)..."_s, {}, [this] { OnBasicData(); }, u"document-properties"_s},
        {u"Internet_MaterialUpdate"_s, u"材料库更新(&M)"_s, {}, {}},
        {u"Internet_OnlineUpdate"_s, u"在线升级(&U)"_s, {}, {}},
        // A failure of the desktop's handler is not the user's business here.
        {u"Internet_WWW"_s, u"我们的网址(&W)"_s, {}, [] { ShellOpen(MakerInfo::WebSite()); }, u"internet-web-browser"_s},
        {u"Internet_Email"_s, u"联系我们&Email"_s, {}, [] { SendMailTo(MakerInfo::Email()); }, u"mail-message-new"_s},
        {u"Tools_ConfigTools"_s, u"配置工具(&S)"_s, {}, [this] { ConfigTools(); }, u"configure"_s},
        {u"WindowCascade1"_s, u"层叠排放(&C)"_s, {}, [this] { MdiArea->cascadeSubWindows(); }, u"window-duplicate"_s},
        {u"WindowTileHorizontal1"_s, u"水平排放(&H)"_s, {}, [this] { TileWindows(Qt::Vertical); }},
        {u"WindowTileVertical1"_s, u"纵向排放(&V)"_s, {}, [this] { TileWindows(Qt::Horizontal); }},
        {u"WindowMinimizeAll1"_s, u"最小化所有(&A)"_s, {}, [this] { MinimizeAll(); }},
        {u"WindowArrange1"_s, u"排列图标(&G)"_s, {}, [this] { ArrangeIcons(); }},
        {u"HelpAbout"_s, u"关于(&A)..."_s, {}, [this] { OnAbout(); }, u"help-about"_s},
        {u"HelpEveryDayTip"_s, u"每日一贴(&T)"_s, {}, [this] { ShowTip(true); }, u"help-hint"_s},
    });
    // The focused control handles its own edit keys (and the project window
    // has edit commands of the same keys): the menu only shows the keys.
    for (const char* name : {"EditUndo1", "EditCopy1", "EditCut1", "EditPaste1", "EditDelete1", "EditSelectAll1"})
        ActionOf(this, QString::fromLatin1(name))->setShortcutContext(Qt::WidgetShortcut);
    // The remaining commands act wherever the focus is in the program's window.
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            a->setShortcutContext(Qt::WindowShortcut);
    // These start disabled; View_Wizard being disabled makes ShowWizard return at once, and the
    // two Internet commands have no handler to run.
    for (const char* name : {"View_Wizard", "Internet_MaterialUpdate", "Internet_OnlineUpdate", "File_Close", "File_Save",
                             "File_SaveAs", "File_SaveAsTemp", "File_ExportExcel"})
        ActionOf(this, QString::fromLatin1(name))->setEnabled(false);
}

// "-" in a name list marks a separator. Menu_Tools is left empty here for BuildTools, and
// Menu_Reopen is filled later by BuildReopenMenu.
void TForm_Main::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MenuBar_Main"_s);
    auto menu = [&](const QString& name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    QMenu* file = menu(u"Menu_File"_s, u"文件(&F)"_s);
    FillMenu(file, this, {u"File_New"_s, u"File_NewFromTemp"_s, u"File_NewFromOther"_s, u"File_Open"_s});
    Menu_Reopen = file->addMenu(u"重新打开(&R)"_s);
    Menu_Reopen->setObjectName(u"Menu_Reopen"_s);
    FillMenu(file, this, {u"File_Close"_s, u"-"_s, u"File_Save"_s, u"File_SaveAs"_s, u"File_SaveAsTemp"_s, u"-"_s,
                          u"File_ExportExcel"_s, u"-"_s, u"File_Quit"_s});
    FillMenu(menu(u"Menu_Edit"_s, u"编辑(&E)"_s), this,
             {u"EditUndo1"_s, u"-"_s, u"EditCopy1"_s, u"EditCut1"_s, u"EditPaste1"_s, u"EditDelete1"_s, u"-"_s,
              u"EditSelectAll1"_s});
    FillMenu(menu(u"Menu_View"_s, u"查看(&V)"_s), this,
             {u"View_Wizard"_s, u"View_ItemTemplate"_s, u"View_ItemClipboard"_s});
    FillMenu(menu(u"Menu_Maintain"_s, u"维护(&S)"_s), this, {u"Maintain_Setup"_s, u"Maintain_BasicData"_s});
    FillMenu(menu(u"Menu_Internet"_s, u"&Internet"_s), this,
             {u"Internet_MaterialUpdate"_s, u"Internet_OnlineUpdate"_s, u"-"_s, u"Internet_WWW"_s,
              u"Internet_Email"_s});
    Menu_Tools = menu(u"Menu_Tools"_s, u"工具(&T)"_s);
    FillMenu(menu(u"Menu_Window"_s, u"窗口(&W)"_s), this,
             {u"WindowCascade1"_s, u"WindowTileHorizontal1"_s, u"WindowTileVertical1"_s, u"WindowMinimizeAll1"_s,
              u"WindowArrange1"_s});
    FillMenu(menu(u"Menu_Help"_s, u"帮助(&H)"_s), this, {u"HelpAbout"_s, u"-"_s, u"HelpEveryDayTip"_s});

    PopupMenu_WinSet = new QMenu(this);
    PopupMenu_WinSet->setObjectName(u"PopupMenu_WinSet"_s);
    FillMenu(PopupMenu_WinSet, this,
             {u"File_Close"_s, u"-"_s, u"File_New"_s, u"File_Open"_s, u"File_Save"_s, u"File_SaveAs"_s});
    // The default action is drawn in bold in the tab strip's menu.
    PopupMenu_WinSet->setDefaultAction(ActionOf(this, u"File_Close"_s));
}

void TForm_Main::CreateToolBar()
{
    ToolBar_Main = addToolBar(u"工具栏"_s);
    ToolBar_Main->setObjectName(u"ToolBar_Main"_s);
    ToolBar_Main->setIconSize(QSize(24, 24));
    ToolBar_Main->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar_Main->setMovable(false);
    FillToolBar(ToolBar_Main, this,
                {u"File_New"_s, u"File_Open"_s, u"File_Save"_s, u"File_Close"_s, u"-"_s, u"View_ItemTemplate"_s,
                 u"View_Wizard"_s, u"View_ItemClipboard"_s, u"-"_s, u"Maintain_Setup"_s, u"-"_s, u"File_Quit"_s});
    Menu_History = new QMenu(this);
    Menu_History->setObjectName(u"Menu_History"_s);
    // Rebuilt each time it opens, so the tool button's list matches FHistory at that moment;
    // Menu_Reopen is rebuilt only on notices.
    connect(Menu_History, &QMenu::aboutToShow, this, [this] { BuildReopenMenu(Menu_History); });
    // The cast needs the tool bar to have made a QToolButton for File_Open; with MenuButtonPopup a
    // click opens a file and the arrow shows the recent list.
    ToolButton_Open = qobject_cast<QToolButton*>(ToolBar_Main->widgetForAction(ActionOf(this, u"File_Open"_s)));
    ToolButton_Open->setObjectName(u"ToolButton_Open"_s);
    ToolButton_Open->setMenu(Menu_History);
    ToolButton_Open->setPopupMode(QToolButton::MenuButtonPopup);
}

void TForm_Main::CreateStatusBar()
{
    StatusBar1 = new TqxStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    setStatusBar(StatusBar1);
    StatusBar1->AddPanel(120, u"欢迎您使用本软件！"_s);
    StatusBar1->AddPanel(150);
    StatusBar1->AddPanel(120);
    StatusBar1->AddPanel(130);
    // Each link label gets its kind, web or mail, and the address from the maker info, and sits at
    // the right end as a permanent widget.
    auto link = [this](const QString& name, const QString& caption, TLabelUsed used, const QString& value) {
        auto* l = new TqxLabel(caption, StatusBar1);
        l->setObjectName(name);
        l->SetLabelUsed(used);
        l->SetUsedValue(value);
        l->setStyleSheet(u"color: blue;"_s);
        StatusBar1->addPermanentWidget(l);
    };
    link(u"Label_WWW"_s, u"访问我们的网站"_s, luHttp, MakerInfo::WebSite());
    link(u"Label_Email"_s, u"给我们写信"_s, luEmail, MakerInfo::Email());
    // Panel 1 repeats the tooltip being shown.
    qApp->installEventFilter(this);
}

void TForm_Main::CreateWizardPanel()
{
    Panel_Wizard = new QWidget;
    Panel_Wizard->setObjectName(u"Panel_Wizard"_s);
    auto* layout = new QVBoxLayout(Panel_Wizard);
    auto* head = new QLabel(u"产品导购..."_s, Panel_Wizard);
    head->setStyleSheet(u"font-weight: bold;"_s);
    layout->addWidget(head);
    auto* label = new QLabel(u"搜索(&F):"_s, Panel_Wizard);
    auto* edit = new QLineEdit(Panel_Wizard);
    edit->setObjectName(u"Edit_WizardSearch"_s);
    // The buddy makes Alt+F move focus to the search box.
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addStretch(1);
    // Hidden until ShowWizard shows it; its width comes from PW_Width in RestoreLayout.
    Panel_Wizard->hide();
}

void TForm_Main::BuildTools()
{
    // The window carries only the commands with a key, so that a long list
    // costs no more than its length.
    for (const QPointer<QAction>& command : std::as_const(FToolKeys))
        if (command)
            removeAction(command);
    // Each tool command launches line i of FTools.Lines when triggered.
    FTools.BuildCommands(this, [this](int i) { LaunchTool(FTools.Lines, i, FInfo); });
    const QList<QAction*> keyed = FTools.ShortcutCommands();
    FToolKeys.clear();
    for (QAction* command : keyed)
        FToolKeys.append(command);
    // Only the keyed commands are added to the window, so their shortcuts work while the Tools
    // menu is closed.
    addActions(keyed);
    BuildToolsMenu(*Menu_Tools, *ActionOf(this, u"Tools_ConfigTools"_s), FTools);
}

void TForm_Main::BuildReopenMenu(QMenu* menu)
{
    // Clearing first drops the old entries. The caption, not the path, is captured, and the path
    // is looked up only when the entry is chosen, so an entry gone from FHistory by then opens
    // nothing.
    menu->clear();
    const QStringList captions = FHistory.MenuCaptions();
    for (const QString& caption : captions) {
        QAction* a = menu->addAction(PlainCaption(caption));
        connect(a, &QAction::triggered, this, [this, caption] {
            const QString path = FHistory.PathOfCaption(caption);
            if (!path.isEmpty())
                OpenProjectFile(path);
        });
    }
    if (captions.isEmpty())
        menu->addAction(u"<无>"_s)->setEnabled(false);
}

// ---------------------------------------------------------------- layout

QStringList TForm_Main::RestoreLayout()
{
    // Every key that had to fall back is collected here in the order it was read; the constructor
    // reports the list and treats an empty one as a full restore.
    QStringList bad;
    // A value such as " 145 " is trimmed and read as 145; "14x" or a missing key adds the key to
    // bad and returns the shipped value, 145 for TW_Top.
    auto integer = [&](const QString& key) {
        bool ok = false;
        const int value = FInfo.GetSetupValue(key).trimmed().toInt(&ok);
        if (ok)
            return value;
        bad << key;
        return ShippedLayout(key);
    };
    // Only presence is checked: a present value is read by TextToBool whatever it holds, while a
    // missing key is marked bad and falls back to the table, where a nonzero value means shown.
    auto flag = [&](const QString& key) {
        if (FInfo.SetupValues.HasName(key))
            return TextToBool(FInfo.GetSetupValue(key));
        bad << key;
        return ShippedLayout(key) != 0;
    };
    // All four keys are read even when the widget is null, so a damaged value is still reported.
    auto bounds = [&](QWidget* w, const QString& prefix) {
        const int left = integer(prefix + u"Left"_s);
        const int top = integer(prefix + u"Top"_s);
        const int width = integer(prefix + u"Width"_s);
        const int height = integer(prefix + u"Height"_s);
        if (w) {
            w->move(left, top);
            w->resize(width, height);
        }
    };
    {
        const int left = integer(u"TW_Left"_s);
        const int top = integer(u"TW_Top"_s);
        const int width = integer(u"TW_Width"_s);
        const int height = integer(u"TW_Height"_s);
        // The item template goes through PlaceItemTemp instead of move and resize, since it may
        // sit in the dock.
        PlaceItemTemp(QRect(left, top, width, height));
    }
    if (flag(u"TW_Visible"_s))
        ShowItemTemp(true);
    bounds(ItemClipboard, u"CW_"_s);
    if (flag(u"CW_Visible"_s))
        ShowItemClipboard(true);
    // Kept in FWizardWidth because SaveLayout cannot read the width of a hidden panel.
    FWizardWidth = integer(u"PW_Width"_s);
    Panel_Wizard->resize(FWizardWidth, Panel_Wizard->height());
    if (flag(u"PW_Visible"_s))
        ShowWizard(true);
    // Only state 0 places the window here; for 1 or 2, Start shows it minimised or maximised and
    // the stored size is not applied, but all four values are still read so damage is reported.
    FWindowState = integer(u"MW_WindowState"_s);
    const int width = integer(u"MW_Width"_s);
    const int top = integer(u"MW_Top"_s);
    const int left = integer(u"MW_Left"_s);
    const int height = integer(u"MW_Height"_s);
    if (FWindowState == 0) {
        move(left, top);
        resize(width, height);
    }
    // Read last, and before the constructor's ShowTip check.
    FAutoShowTip = flag(u"AutoShowEveryDayTip"_s);
    return bad;
}

void TForm_Main::SaveLayout()
{
    auto put = [this](const QString& key, const QString& value) { FInfo.SetSetupValue(key, value); };
    auto putInt = [&](const QString& key, int value) { put(key, QString::number(value)); };
    // Visibility is taken from the action's check mark, not the widget, so windows hidden because
    // the program is closing are still stored as shown. ItemTemp's rectangle comes from
    // ItemTempBounds, and a null window stores all zeros.
    auto bounds = [&](QWidget* w, const QString& prefix, const QString& action) {
        put(prefix + u"Visible"_s, BoolToText(ActionOf(this, action)->isChecked()));
        const QRect r = w == ItemTemp ? ItemTempBounds() : w ? QRect(w->pos(), w->size()) : QRect();
        putInt(prefix + u"Left"_s, r.left());
        putInt(prefix + u"Top"_s, r.top());
        putInt(prefix + u"Width"_s, r.width());
        putInt(prefix + u"Height"_s, r.height());
    };
    bounds(ItemTemp, u"TW_"_s, u"View_ItemTemplate"_s);
    bounds(ItemClipboard, u"CW_"_s, u"View_ItemClipboard"_s);
    put(u"PW_Visible"_s, BoolToText(Panel_Wizard->isVisible()));
    // A hidden panel has no width of its own in the splitter: it keeps the stored one.
    putInt(u"PW_Width"_s, Panel_Wizard->isVisible() ? Panel_Wizard->width() : FWizardWidth);
    // isMinimized is tested first, giving 1 for minimised, 2 for maximised and 0 otherwise, the
    // values RestoreLayout and Start read back.
    putInt(u"MW_WindowState"_s, isMinimized() ? 1 : isMaximized() ? 2 : 0);
    // Position and size are stored in every state; RestoreLayout applies them only for state 0.
    putInt(u"MW_Top"_s, y());
    putInt(u"MW_Left"_s, x());
    putInt(u"MW_Height"_s, height());
    putInt(u"MW_Width"_s, width());
    put(u"AutoShowEveryDayTip"_s, BoolToText(FAutoShowTip));
    // After the keys every older reader knows.
    put(ItemDockKey, ItemDockText());
}

void TForm_Main::WriteHistory(bool endOfRun, const QMdiSubWindow* leaving)
{
    // After a failed read the file is left as it was for the whole run.
    if (FHistoryUnread)
        return;
    // The projects still open go on top, the active one first, as if they
    // had just been closed: a crash must not take them off the list.
    QList<std::pair<QString, QString>> open;
    // The activation history lists the most recently active window last, so walking it backwards
    // puts the active project first.
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it != leaving && !TForm_Project::IsNewOf(*it) && !TForm_Project::FileNameOf(*it).isEmpty())
            open.append({TForm_Project::ProjectNameOf(*it), TForm_Project::FileNameOf(*it)});
    // A history that cannot be written is told, once while the program runs
    // and again at its end; the rest of the shut-down still runs.
    try {
        FHistory.SaveToFile(NativePath(FInfo.GetFileName(u"历史文件列表"_s)), open);
        // Reset on success, so a later failure is told again.
        FHistoryFailureTold = false;
    } catch (const Exception& e) {
        // After one failure told mid-run, the next mid-run failure stays silent, but an end-of-run
        // write shows it.
        if (endOfRun || !FHistoryFailureTold)
            ShowMessage(e.Message, u"保存失败"_s, TMsgIcon::Error);
        FHistoryFailureTold = true;
    }
}

// ---------------------------------------------------------------- start-up

void TForm_Main::Start()
{
    // FWindowState comes from RestoreLayout: 2 maximised, 1 minimised, anything else normal.
    if (FWindowState == 2)
        showMaximized();
    else if (FWindowState == 1)
        showMinimized();
    else
        show();
    // Pending show and layout events are handled before SettleItemDock runs.
    QCoreApplication::processEvents();
    SettleItemDock();
    // Also after a damaged or missing Setup.ini: the company still needs a name.
    if (FInfo.GetVariantValue(u"单位名称"_s).toString().isEmpty())
        OnCompanySettings();
    OfferRecoveredProjects();
}

void TForm_Main::OfferRecoveredProjects()
{
    // One question per recovered file, asked in turn.
    const QList<TkvRecoveredProject> found = ProjectRecovery::List(ProjectRecovery::Folder(FInfo));
    for (const TkvRecoveredProject& r : found) {
        // An unnamed project is called 新工程, a named one is shown in quotation marks.
        const QString name = r.ProjectName.isEmpty() ? u"新工程"_s : u"“"_s + r.ProjectName + u"”"_s;
        const QString whose = r.Original.isEmpty() ? u"这个工程还没有保存过，打开后是一个新工程。"_s
                                                   : u"打开后保存，会写入原来的文件：\n"_s + r.Original;
        const QString text = (FInfo.LastQuitAbnormal ? u"上次程序没有正常退出。"_s : QString()) + u"工程"_s + name +
                             u"有 "_s + r.Written.toString(u"yyyy-MM-dd HH:mm"_s) +
                             u" 时没有保存的修改，已经找回。\n"_s + whose +
                             u"\n\n“是”打开找回的工程；“否”丢弃找回的修改；“取消”暂不处理，下次启动时再问。"_s;
        const int answer =
            ShowMessage(text, u"恢复工程"_s, TMsgIcon::Question, mbYes | mbNo | mbCancel, mbYes);
        // No deletes the recovered file; Cancel leaves it for the next start; a failure to open
        // one is told and the loop goes on.
        if (answer == mbNo) {
            ProjectRecovery::Remove(r.File);
        } else if (answer == mbYes) {
            try {
                // The opened window is wired through ListenTo like any other project.
                TForm_Project::OpenRecovered(MdiArea, FInfo, FData, r.File,
                                             [this](TForm_Project* w) { ListenTo(w); });
            } catch (const Exception& e) {
                ShowExceptionMessage(e.Message);
            }
        }
    }
}

void TForm_Main::OpenCommandLine(const QStringList& arguments)
{
    // arguments[0] is the program; only the second argument is used, only when it names an
    // existing regular file, and it is passed on as an absolute path.
    if (arguments.size() < 2)
        return;
    const QString path = arguments.at(1);
    if (QFileInfo(path).isFile())
        OpenProjectFile(QFileInfo(path).absoluteFilePath());
}

void TForm_Main::ShowTip(bool now)
{
    // A fresh window each time, parented to this window and deleting itself on close; FAutoShowTip
    // is passed by reference, so the check box writes straight into it and SaveLayout stores it.
    auto* tip = new TForm_EveryDayTip(FAutoShowTip, this);
    try {
        tip->LoadFromFile(NativePath(FInfo.GetFileName(u"每日一贴"_s)));
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message); // the window says it has no tip
    }
    // -1 is out of range, so a random tip is chosen; with no tips loaded the window says it has
    // none.
    tip->SelectTip(-1);
    // With now false the window shows itself after its own delay.
    if (now)
        tip->show();
}

// ---------------------------------------------------------------- file commands

TForm_Project* TForm_Main::ActiveProject() const
{
    // The current window also while the main window itself is not active.
    return qobject_cast<TForm_Project*>(MdiArea->currentSubWindow());
}

QList<TForm_Project*> TForm_Main::Projects() const
{
    QList<TForm_Project*> out;
    // Sub-windows that are not project windows are skipped.
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (auto* p = qobject_cast<TForm_Project*>(w))
            out.append(p);
    return out;
}

TForm_Project* TForm_Main::OpenProjectFile(const QString& path)
{
    // A second copy of an open project would overwrite the first on save.
    const QString wanted = QFileInfo(NativePath(path)).canonicalFilePath();
    for (TForm_Project* p : Projects()) {
        const QString file = TForm_Project::FileNameOf(p);
        if (!wanted.isEmpty() && !file.isEmpty() && QFileInfo(NativePath(file)).canonicalFilePath() == wanted) {
            // The existing window is activated and returned instead of opening a second one.
            MdiArea->setActiveSubWindow(p);
            return p;
        }
    }
    try {
        // A failure while opening is told here and gives nullptr.
        return TForm_Project::OpenProject(MdiArea, FInfo, FData, path, [this](TForm_Project* w) { ListenTo(w); });
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
        return nullptr;
    }
}

TForm_Project* TForm_Main::NewProjectFromFile(const QString& path)
{
    try {
        return TForm_Project::NewProject(MdiArea, FInfo, FData, path, [this](TForm_Project* w) { ListenTo(w); });
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
        return nullptr;
    }
}

QString TForm_Main::ChooseProjectFile(const QString& title, const QString& filter, const QString& folderKey)
{
    TFileRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = title;
    request.Filter = filter;
    request.InitialDir = NativePath(FInfo.GetPath(folderKey));
    // FOpenDefaultExt is member state: FileNewFromOther sets it to KVP and it stays for later
    // requests.
    request.DefaultExt = FOpenDefaultExt;
    const QStringList files = Prompter().ChooseFiles(request);
    // Returns the first chosen file, or an empty string when nothing was chosen, since value(0) of
    // an empty list is empty.
    return files.value(0);
}

void TForm_Main::FileNewFromTemp()
{
    const QString file = ChooseProjectFile(u"选择家装工程模板..."_s, u"家装工程模板(*.KVT)|*.KVT"_s, u"模板"_s);
    if (!file.isEmpty())
        NewProjectFromFile(file);
}

void TForm_Main::FileNewFromOther()
{
    FOpenDefaultExt = u"KVP"_s;
    const QString file = ChooseProjectFile(u"选择家装工程或模板..."_s, ProjectOrTemplateFilter, u"工程"_s);
    if (!file.isEmpty())
        NewProjectFromFile(file);
}

void TForm_Main::FileOpen()
{
    const QString file = ChooseProjectFile(u"打开家装工程..."_s, ProjectOrTemplateFilter, u"工程"_s);
    if (!file.isEmpty())
        OpenProjectFile(file);
}

bool TForm_Main::CloseAllProjects()
{
    // Stops at the first window that refuses to close; windows closed before it stay closed and
    // deleted.
    for (QMdiSubWindow* w : MdiArea->subWindowList()) {
        if (!w->close())
            return false;
        // Closed windows were only scheduled for deletion; they go now, so
        // that each tells its history entry while the main window listens.
        delete w;
    }
    return true;
}

void TForm_Main::closeEvent(QCloseEvent* event)
{
    // One refusal keeps the whole program open.
    if (!CloseAllProjects()) {
        event->ignore();
        return;
    }
    // The item windows close with their owner; that is not the user hiding
    // them, and the layout keeps them shown for the next start.
    FClosing = true;
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- other commands

void TForm_Main::ShowItemClipboard(bool visible)
{
    // The check mark follows visible even when there is no clipboard window.
    ActionOf(this, u"View_ItemClipboard"_s)->setChecked(visible);
    if (ItemClipboard)
        ItemClipboard->setVisible(visible);
}

void TForm_Main::ShowWizard(bool visible)
{
    // The product guide has nothing behind it yet: its command stays disabled.
    QAction* a = ActionOf(this, u"View_Wizard"_s);
    if (!a->isEnabled())
        return;
    a->setChecked(visible);
    Panel_Wizard->setVisible(visible);
}

void TForm_Main::ConfigTools()
{
    // A copy is edited, so a cancelled dialog leaves FTools untouched.
    QStringList lines = FTools.Lines;
    if (!OnEditTools(lines))
        return;
    FTools.Lines = lines;
    try {
        FTools.SaveToFile(NativePath(FInfo.GetFileName(u"配置_外挂程序"_s)));
    } catch (const Exception& e) {
        // A failed save is told, but the edited lines still apply for this run.
        ShowMessage(e.Message, u"保存失败"_s, TMsgIcon::Error);
    }
    BuildTools();
}

// Qt::Vertical stacks the windows top to bottom, each full width (the 水平排放 command), and
// Qt::Horizontal puts them side by side; with 3 windows and a 300-pixel-high area each gets 100
// pixels at y 0, 100 and 200, and pixels left over from the division stay empty at the end.
void TForm_Main::TileWindows(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = MdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows.at(i);
        // Restored first, so minimised or maximised windows take the new geometry.
        w->showNormal();
        if (orientation == Qt::Vertical) {
            const int h = area.height() / n;
            w->setGeometry(0, i * h, area.width(), h);
        } else {
            const int width = area.width() / n;
            w->setGeometry(i * width, 0, width, area.height());
        }
    }
}

void TForm_Main::MinimizeAll()
{
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        w->showMinimized();
}

void TForm_Main::ArrangeIcons()
{
    // Minimised windows in a row along the foot of the area.
    int x = 0;
    const int bottom = MdiArea->viewport()->height();
    for (QMdiSubWindow* w : MdiArea->subWindowList()) {
        if (!w->isMinimized())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

// ---------------------------------------------------------------- notices

QString TForm_Main::TabTextOf(QMdiSubWindow* window) const
{
    // A project with no name uses the window title as it stands; a named one gets " *" while
    // modified, so "A" shows as "A *".
    const QString name = TForm_Project::ProjectNameOf(window);
    if (name.isEmpty())
        return window->windowTitle(); // it carries the mark itself
    return TForm_Project::ModifiedOf(window) ? name + u" *"_s : name;
}

void TForm_Main::ListenTo(TForm_Project* window)
{
    // The notice is tied to this window pointer, and the window joins the tab strip under its
    // current tab text.
    connect(window, &TForm_Child::Notice, this, [this, window](TChildNotify code) { ProjectNotice(window, code); });
    qxChildWinSet1->AddWindow(window, TabTextOf(window));
    UpdateActions();
    UpdateCaption();
}

void TForm_Main::ProjectNotice(TForm_Project* window, TChildNotify code)
{
    // The tab is found by the window's handle.
    const THandle tab = HandleOf(window);
    switch (code) {
    // The tab says whether the project holds unsaved changes.
    case cnModified: qxChildWinSet1->RenameWindow(tab, TabTextOf(window)); break;
    case cnNotModified:
        qxChildWinSet1->RenameWindow(tab, TabTextOf(window));
        // Saved (or just opened): the list on disk has it on top.
        if (!FClosing)
            WriteHistory(false);
        break;
    case cnClosing: qxChildWinSet1->RemoveWindow(tab); break;
    case cnOpened:
        // An opened project leaves the recent list while it is open; WriteHistory puts open
        // projects on top of the file instead.
        FHistory.Remove(TForm_Project::FileNameOf(window));
        BuildReopenMenu(Menu_Reopen);
        break;
    case cnDestroying:
        // New projects were never saved and are not added; others go back on top of the list,
        // which is written without the leaving window, still in the MDI list at this point.
        if (!TForm_Project::IsNewOf(window)) {
            FHistory.Add(TForm_Project::ProjectNameOf(window), TForm_Project::FileNameOf(window));
            BuildReopenMenu(Menu_Reopen);
            WriteHistory(false, window);
        }
        break;
    case cnCaptionChanged: qxChildWinSet1->RenameWindow(tab, TabTextOf(window)); break;
    case cnActivated:
        // Only the tab follows: the window is already coming up.
        if (const int index = qxChildWinSet1->IndexOfWindow(tab); index >= 0) {
            // Signals of the tab strip are blocked while its index changes, so only the tab moves.
            const QSignalBlocker quiet(qxChildWinSet1);
            qxChildWinSet1->setCurrentIndex(index);
        }
        break;
    default: break;
    }
    // Every notice, handled or not, refreshes the commands and the caption.
    UpdateActions();
    UpdateCaption();
}

void TForm_Main::DialogNotice(quintptr handle, int code)
{
    // Only closing notices count, and none while the main window is closing, so the layout keeps
    // these windows as shown.
    if (code != dnClosed || FClosing)
        return;
    if (ItemTemp && handle == HandleOf(ItemTemp))
        ShowItemTemp(false); // closed inside its dock (Esc): the dock goes too
    else if (ItemClipboard && handle == HandleOf(ItemClipboard))
        ActionOf(this, u"View_ItemClipboard"_s)->setChecked(false);
}

void TForm_Main::UpdateActions() { UpdateEnabling(this); }

bool TForm_Main::event(QEvent* event)
{
    // The MDI area puts a maximised child's title into ours by itself; ours
    // follows the active project, so it is put right once the area is done.
    if (event->type() == QEvent::WindowTitleChange && FCaptionFollows && !FCaptionQueued &&
        windowTitle() != CaptionWanted()) {
        // The pending flag lets at most one correction be queued, and none is queued while the
        // title already equals CaptionWanted(); the zero-delay timer runs after the MDI area has
        // set its title.
        FCaptionQueued = true;
        QTimer::singleShot(0, this, [this] {
            FCaptionQueued = false;
            UpdateCaption();
        });
    }
    // Every message event is taken here and never reaches QMainWindow, whether or not its message
    // is one of the two handled.
    if (event->type() == TqxMessageEvent::EventType()) {
        auto* m = static_cast<TqxMessageEvent*>(event);
        if (m->Msg == MSG_DIALOG_NOTIFY)
            DialogNotice(m->WParam, int(m->LParam));
        // Docked, the library is no window of its own: what is told to every
        // window reaches it through the main window.
        else if (m->Msg == MSG_CLIPBOARD_COUNT && ItemTemp && !ItemTemp->isWindow())
            m->Result = SendMessageTo(ItemTemp, m->Msg, m->WParam, m->LParam);
        return true;
    }
    return QMainWindow::event(event);
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the empty background opens a project and is consumed.
    if (watched == MdiArea->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ActionOf(this, u"File_Open"_s)->trigger();
        return true;
    }
    // Tooltips of widgets inside this window last 5 seconds and are copied to status panel 1; the
    // event is passed on, so the tooltip still shows.
    if (event->type() == QEvent::ToolTip) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this) {
            w->setToolTipDuration(5000);
            StatusBar1->SetPanelText(1, w->toolTip());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
