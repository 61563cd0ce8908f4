#pragma once
// The project window: one open project in an MDI child. The shell holds the
// four pages and the tab set under them, the information page, the save
// commands with their dialogs, the close query and the notices to whoever
// created it (its Notice signal, the document's passed on among them); the
// budget and fee pages hold their own grids and commands. The document under
// it (kvProject) does the reading, writing and computing and holds what the
// window shows; the window follows it and tells it what the user changed.

#include "Win_Child.h"
#include "kvProject.h"

#include <QElapsedTimer>
#include <functional>
#include <memory>

class QDate;
class QLabel;
class QMdiArea;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class TAppGlobalInfo;
class TDataModule_Data;
class TProjectBudgetPage;
class TProjectFeePage;
class TProjectPreview;
class TkvPrintChooser;
class TkvReportSource;
class TqxDBGrid;
class TqxMemo;
class TqxValueListEditor;

class TForm_Project : public TForm_Child {
    Q_OBJECT
public:
    static const QStringList PageCaptions; // 工程信息, 预算书, 取费表, 预览
    static const QString ProjectFilter;    // "家装工程书(*.KVP)|*.KVP"
    static const QString TemplateFilter;   // "家装工程模板(*.KVT)|*.KVT"

    TForm_Project(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data);
    ~TForm_Project() override;

    // ---- entry operations of the main window. A window that cannot be
    // opened is closed: nullptr after the user was told (password, not a
    // project file); other errors are raised after closing it, for the
    // caller to report. A protected project or template shows nothing,
    // opened or copied into a new project, before its password was given.
    // The creator connects to the window in listen, before it is shown or
    // anything is read into it.
    using TListen = std::function<void(TForm_Project* window)>;
    static TForm_Project* OpenProject(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                      const QString& path, const TListen& listen = {});
    static TForm_Project* NewProject(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                     const QString& path, const TListen& listen = {});
    static TForm_Project* NewStandardProject(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                             const TListen& listen = {});
    // A project brought back from a recovery file after a crash: bound to its
    // own file (or new), modified, and keeping that recovery file as its own
    // until it is saved or closed. nullptr after telling the user.
    static TForm_Project* OpenRecovered(QMdiArea* area, const TAppGlobalInfo& info, TDataModule_Data& data,
                                       const QString& recoveryFile, const TListen& listen = {});
    // The main window's window list; empty answers for other windows.
    static QString ProjectNameOf(const QObject* window);
    static QString FileNameOf(const QObject* window);
    static bool IsNewOf(const QObject* window);
    // Whether closing the window would ask to save it.
    static bool ModifiedOf(const QObject* window);
    // The window's caption with "*" while it holds unsaved changes.
    QString MarkedCaption() const;

    kvProject& Document() { return FDoc; }
    bool Modified() const { return FDoc.Modified(); }
    // Whether saving means anything: unsaved changes, or a document never
    // saved (a new one counts as modified).
    bool SaveWanted() const { return FDoc.Modified() || FDoc.IsNew(); }
    bool Loading() const { return FDoc.Loading(); }
    const QString& LastPage() const { return FLastPage; }
    QString CurrentPage() const;
    void ShowPage(const QString& caption);
    // The next or the previous page, round the four.
    void StepPage(int step);
    // The control a page is worked in gets the keyboard.
    void FocusPage();

    // Each false after telling the user (wrong or no password, not a project file).
    bool OpenFile(const QString& path);
    bool NewFromFile(const QString& path);
    // Each false when cancelled or failed; the window stays open either way.
    bool SaveProject();
    bool SaveProjectAs();
    bool SaveAsTemplate();
    // The project as it stands into a workbook (or CSV), asking where; false
    // when cancelled or failed.
    bool ExportWorkbook();
    // The lines of the information page that say who the customer is.
    static const QStringList& CustomerInfoKeys();
    static QString ChineseDate(const QDate& date);
    static QString TodayText();
    void ChangePassword();

    // The new-password dialog; tests answer it.
    std::function<bool(QString& password)> AskNewPassword;

    // Unsaved work is written to a recovery file at most this often (ms),
    // and soon after the first change that follows a quiet spell.
    static int RecoveryInterval;
    // The recovery file of this window's unsaved work; empty when there is none.
    const QString& RecoveryFile() const { return FRecoveryFile; }

    QLabel* Label_Loading;
    QStackedWidget* Notebook_Main;
    QTabBar* TabSet_Main;
    QWidget* Panel_Project;
    TqxValueListEditor* qxVLE_ProjectInfo;
    TqxMemo* Memo_Project;
    QToolBar* ToolBar_Project;
    TProjectBudgetPage* BudgetPage;
    TProjectFeePage* FeePage;
    TProjectPreview* PreviewPage;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateInfoPage(QWidget* page);
    void CreatePageKeys();
    void UpdateTitle();
    void ShowDocument();
    void FormResize();
    void Activated();
    void ForwardNotice(TChildNotify code);
    void InfoChanged();
    void RemarksChanged();
    void FillControls();
    // A grid's layout as it is now, into the document.
    void KeepLayout(const TqxDBGrid* grid);
    bool AskFileAndSaveCopy(const QString& title, const QString& filter, const QString& ext, const QString& folder);
    void ScheduleRecovery();
    void WriteRecovery();
    void DropRecovery();
    bool UserIsTyping() const;

    kvProject FDoc;
    const TAppGlobalInfo& FInfo;
    std::unique_ptr<TkvReportSource> FReportSource;
    std::unique_ptr<TkvPrintChooser> FPrintChooser;
    TDataModule_Data& FData;
    QString FLastPage;
    QString FDialogFolder; // where the save dialog was last pointed
    bool FFilling = false;
    bool FDestroying = false; // the pages are going: their events concern nobody
    QTimer* FRecoveryTimer = nullptr;
    QString FRecoveryFile;
    QElapsedTimer FLastRecovery; // invalid until the first recovery write
};
