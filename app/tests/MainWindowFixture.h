#pragma once
// The main window as the program builds it, on a private copy of the staged
// installation, with every question answered by the scripted prompter; and a
// person's hands on it: keys to whatever has the keyboard, clicks on a
// project's tabs. Whole-task tests derive from it.

#include "AppStage.h"
#include "DataModule_App.h"
#include "Win_EveryDayTip.h"
#include "Win_Main.h"
#include "Win_Project.h"
#include "Win_ProjectBudget.h"
#include "kvItemWindows.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxNotices.h"
#include "qxScriptedPrompter.h"
#include "qxUiFunctions.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QtTest>
#include <memory>

class TMainWindowFixture : public QObject {
protected:
    // The installation copy with a company name (so no settings dialog comes
    // at start), the prompter and the data module; the main window is made
    // by MakeMain or StartMain.
    void CreateStage()
    {
        FStage = std::make_unique<TAppStage>();
        QVERIFY(FStage->Create());
        FStage->Info->SetVariantValue(QStringLiteral("单位名称"), QStringLiteral("安居装饰"));
        FPrompter = std::make_unique<TqxScriptedPrompter>();
        FData = std::make_unique<TDataModule_Data>();
        FData->DataModuleCreate(*FStage->Info);
    }

    // The main window, wired as the program wires it, with the commands that would open other programs' dialogs stubbed.
    void MakeMain()
    {
        // As the program's entry wires it: every window hears the clipboard's count.
        FData->OnClipboardCount = [](int count) { BroadcastMessage(MSG_CLIPBOARD_COUNT, 1, count); };
        FMain = std::make_unique<TForm_Main>(*FStage->Info, *FData, CreateItemWindows(*FStage->Info, *FData));
        FMain->OnCompanySettings = [] {};
        FMain->OnAbout = [] {};
        FMain->OnBasicData = [] {};
    }

    // Stage and main window, started and active, as after the program's start.
    void StartMain()
    {
        CreateStage();
        if (QTest::currentTestFailed())
            return;
        MakeMain();
        FMain->Start();
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
    }

    // Project windows go before the main window that holds their documents' data.
    void CloseProjects()
    {
        if (FMain)
            for (QMdiSubWindow* w : FMain->MdiArea->subWindowList())
                delete w;
    }

    void Release()
    {
        CloseProjects();
        FMain.reset();
        FData.reset();
        FPrompter.reset();
        FStage.reset();
    }

    TForm_Project* Project() const { return FMain->ActiveProject(); }
    TqxDBGrid* Budget() const { return Project()->BudgetPage->qxDBGrid_Yss; }

    // The tip of the day comes a moment after the start; it is read and closed,
    // and the main window is active again as the window manager leaves it.
    void CloseTip()
    {
        QWidget* tip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tip = FMain->findChild<TForm_EveryDayTip*>()) && tip->isVisible(), 6000);
        Key(Qt::Key_Return); // 关闭
        QTRY_VERIFY(!tip->isVisible());
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
    }

    void ClickTab(const QString& caption)
    {
        QTabBar* tabs = Project()->TabSet_Main;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    }

    // Text typed to the widget that has the focus, as a keyboard sends it;
    // a Chinese character arrives as an input method hands it over.
    static void Keys(const QString& text)
    {
        for (const QChar c : text) {
            ++KeyCount;
            QWidget* to = QApplication::focusWidget();
            QVERIFY2(to, "no widget has the keyboard");
            if (c.unicode() < 0x80)
                QTest::keyClick(to, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // An open menu has the keyboard; before anything has the focus, keys go to the active window.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ++KeyCount;
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                      : QApplication::focusWidget()      ? QApplication::focusWidget()
                                                         : QApplication::activeWindow();
        QVERIFY2(to, "no window has the keyboard");
        QTest::keyClick(to, key, modifiers);
    }

    // Every key pressed so far, for tests that count them.
    static inline int KeyCount = 0;

    std::unique_ptr<TAppStage> FStage;
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
    std::unique_ptr<TDataModule_Data> FData;
    std::unique_ptr<TForm_Main> FMain;
};
