#pragma once
// Kavelin's main window: the MDI area of the project windows with the menus,
// tool bars, window switcher and status bar around it. It owns no document:
// it listens to the project windows it creates and gives its file commands to
// the active one; what it enables and its caption it reads off the active
// project and the list of project windows, as they are. It keeps the recent
// projects and the tools list, and the window layout in [Setup].

#include "kvExternalTools.h"
#include "kvHistoryList.h"
#include "qxNotices.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class TAppGlobalInfo;
class TDataModule_Data;
class TForm_KavelinDialog;
class TForm_Project;
class TqxChildWinSet;
class TqxStatusBar;
struct TItemWindows;

class TForm_Main : public QMainWindow {
    Q_OBJECT
public:
    // The main window adopts the two item windows. It becomes the notice
    // target, which the dialogs tell their lives.
    TForm_Main(TAppGlobalInfo& info, TDataModule_Data& data, const TItemWindows& itemWindows,
               QWidget* parent = nullptr);
    // Writes the history file and the window layout, unless SaveState did.
    ~TForm_Main() override;

    // The main window's part of the orderly end: the history file, then the
    // layout into [Setup]. With endOfRun false (the program goes on) the
    // window's destruction writes them again.
    void SaveState(bool endOfRun = true);

    // Shows the window as the layout says, lets it paint, then asks for the
    // company settings when the company has no name yet.
    void Start();
    // The first argument after the program, when it names an existing file.
    void OpenCommandLine(const QStringList& arguments);
    // Work a crash left unsaved, project by project: opened again (modified,
    // bound to its own file), thrown away, or kept for the next start.
    void OfferRecoveredProjects();

    // The file commands; a project already open is brought up instead of
    // being loaded a second time. nullptr when nothing was opened.
    TForm_Project* OpenProjectFile(const QString& path);
    TForm_Project* NewProjectFromFile(const QString& path);
    TForm_Project* ActiveProject() const;
    QList<TForm_Project*> Projects() const;

    // Asks every project window to close; false when one refused. Those that
    // agreed are gone when it returns.
    bool CloseAllProjects();

    int OpenProjectCount() const { return int(Projects().size()); }
    TkvHistoryList& History() { return FHistory; }
    TkvToolList& Tools() { return FTools; }
    bool AutoShowTip() const { return FAutoShowTip; }
    // Whether the layout could be read whole; a missing or bad value takes
    // the shipped one, and the user is told which.
    bool LayoutRestored() const { return FLayoutRestored; }

    // The history menus as they are now (the open button's menu is rebuilt as it drops down).
    void BuildReopenMenu(QMenu* menu);
    void UpdateActions();
    // The program's title, and the active project's caption (with "*" while
    // it holds unsaved changes).
    QString CaptionWanted() const;
    void UpdateCaption();
    // The keyboard's way to the project windows: the active one gets the
    // keyboard on the page it shows; the next or the previous one comes up.
    void GoToProject(int step = 0);

    // The modal dialogs behind the commands; tests put their own in place.
    std::function<void()> OnCompanySettings;
    std::function<void()> OnBasicData;
    std::function<void()> OnAbout;
    std::function<bool(QStringList& toolLines)> OnEditTools;

    QMdiArea* MdiArea;
    QSplitter* Splitter_Main;
    QWidget* Panel_Wizard;
    QToolBar* ToolBar_Main;
    QToolButton* ToolButton_Open;
    TqxChildWinSet* qxChildWinSet1;
    TqxStatusBar* StatusBar1;
    QMenu* Menu_Reopen;
    QMenu* Menu_Tools;
    QMenu* Menu_History; // the open button's drop-down
    QMenu* PopupMenu_WinSet;
    TForm_KavelinDialog* ItemTemp;
    QDockWidget* Dock_ItemTemp = nullptr; // the library's frame beside the project windows
    TForm_KavelinDialog* ItemClipboard;

    // Where the library is: at the left or right edge, or floating (no area).
    Qt::DockWidgetArea ItemDockArea() const;
    // The library's bounds as the layout keeps them.
    QRect ItemTempBounds() const;
    // The [Setup] key of the library's place: "Right", "Left" or "None" (floating).
    static const QString ItemDockKey;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateCommands();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    // The View menu's keys: the item windows and the project windows, from
    // any window of the program.
    void CreateViewKeys();
    // The key of an item window's command: shows it and gives it the
    // keyboard, or, when it has the keyboard already, hides it.
    void ItemWindowKey(QAction* action, QWidget* window);
    void CreateWizardPanel();
    void CreateItemDock();
    // The library's place from the layout's bounds and TW_Dock.
    void PlaceItemTemp(const QRect& bounds);
    void ApplyItemDockWidth();
    // Once the main window is shown: the docked width again, a floating library over it.
    void SettleItemDock();
    QString ItemDockText() const;
    bool ItemTempHasKeyboard() const;
    void FocusItemTemp();
    // The keys that were missing or not numbers.
    QStringList RestoreLayout();
    void SaveLayout();
    // Writes the history file with the projects still open on top (but the
    // one whose window is leaving, already on the list).
    void WriteHistory(bool endOfRun, const QMdiSubWindow* leaving = nullptr);
    void BuildTools();

    // A project window just created: its tab, and what it tells from now on.
    void ListenTo(TForm_Project* window);
    void ProjectNotice(TForm_Project* window, TChildNotify code);
    void DialogNotice(quintptr handle, int code);
    QString TabTextOf(QMdiSubWindow* window) const;

    QString ChooseProjectFile(const QString& title, const QString& filter, const QString& folderKey);
    void FileNewFromTemp();
    void FileNewFromOther();
    void FileOpen();
    void ShowItemTemp(bool visible);
    void ShowItemClipboard(bool visible);
    void ShowWizard(bool visible);
    void ShowTip(bool now);
    void ConfigTools();
    void TileWindows(Qt::Orientation orientation);
    void MinimizeAll();
    void ArrangeIcons();

    TAppGlobalInfo& FInfo;
    TDataModule_Data& FData;
    TkvToolList FTools;
    TkvHistoryList FHistory;
    bool FAutoShowTip = true;
    bool FLayoutRestored = false;
    int FWindowState = 0;
    int FWizardWidth = 200;
    int FItemDockWidth = 0; // the docked library's width, also while it is hidden
    bool FClosing = false;
    bool FCaptionQueued = false;
    bool FCaptionFollows = false; // from when the MDI area is there
    bool FStateSaved = false;
    bool FHistoryUnread = false;      // the file is there but could not be read: never written over
    bool FHistoryFailureTold = false; // a failing history write is told once while the program runs
    QList<QPointer<QAction>> FToolKeys; // the tool commands the window carries for their keys
    QString FOpenDefaultExt; // once set, the open dialog keeps it
};
