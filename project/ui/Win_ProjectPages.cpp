// The project window's pages by keyboard, and the mark of unsaved work in its
// caption.

#include "Win_Project.h"

#include "Win_ProjectBudget.h"
#include "Win_ProjectFees.h"
#include "Win_ProjectPreview.h"
#include "qxActionTable.h"
#include "qxCtrls_ValueListEditor.h"
#include "qxDBCtrls_DBGrid.h"

#include <QAction>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QStackedWidget>
#include <QTabBar>

using namespace Qt::StringLiterals;

void TForm_Project::CreatePageKeys()
{
    QList<TActionDef> defs{
        {u"Page_Next"_s, u"下一页"_s, QKeySequence(u"Ctrl+PgDown"_s), [this] { StepPage(1); }},
        {u"Page_Prior"_s, u"上一页"_s, QKeySequence(u"Ctrl+PgUp"_s), [this] { StepPage(-1); }},
    };
    // Each page gets an action: the first is Page_1 on Ctrl+1, the second Page_2 on Ctrl+2, and so
    // on. The index is captured by value, so each handler keeps its own page.
    for (int i = 0; i < PageCaptions.size(); ++i)
        defs.append({u"Page_%1"_s.arg(i + 1), PageCaptions.at(i), QKeySequence(u"Ctrl+%1"_s.arg(i + 1)),
                     [this, i] { ShowPage(PageCaptions.at(i)); }});
    CreateActions(this, defs);
    const QString turn = u"\n下一页 %1，上一页 %2"_s.arg(QKeySequence(u"Ctrl+PgDown"_s).toString(QKeySequence::NativeText),
                                                     QKeySequence(u"Ctrl+PgUp"_s).toString(QKeySequence::NativeText));
    // Each tab's tool tip names its own Ctrl+n key and the two keys that turn pages, in the
    // platform's own notation.
    for (int i = 0; i < TabSet_Main->count(); ++i)
        TabSet_Main->setTabToolTip(
            i, PageCaptions.at(i) + u"  "_s +
                   QKeySequence(u"Ctrl+%1"_s.arg(i + 1)).toString(QKeySequence::NativeText) + turn);
}

void TForm_Project::StepPage(int step)
{
    // While the notebook is hidden the keys do nothing.
    if (!Notebook_Main->isVisible())
        return;
    const int count = int(PageCaptions.size());
    // Adding count keeps the value non-negative before the %: with four pages, one step back from
    // page 0 gives (0 - 1 + 4) % 4 = 3, the last page, and one step on from 3 comes back to 0.
    ShowPage(PageCaptions.at((Notebook_Main->currentIndex() + step + count) % count));
}

void TForm_Project::FocusPage()
{
    QWidget* to = nullptr;
    switch (Notebook_Main->currentIndex()) {
    case 0: to = qxVLE_ProjectInfo; break;
    case 1: to = BudgetPage->qxDBGrid_Yss; break;
    case 2: to = FeePage->qxDBGrid_Qfb; break;
    case 3: // the view inside the preview scrolls with the keys
        to = PreviewPage->Preview()->findChild<QGraphicsView*>();
        if (!to)
            to = PreviewPage->Preview();
        break;
    default: break;
    }
    // Focus moves only while the notebook is shown.
    if (to && Notebook_Main->isVisible())
        to->setFocus(Qt::OtherFocusReason);
}

bool TForm_Project::ModifiedOf(const QObject* window)
{
    // qobject_cast gives null for any other kind of window, and such a window counts as
    // unmodified.
    const auto* w = qobject_cast<const TForm_Project*>(window);
    return w && w->FDoc.Modified();
}

// " *" follows the document's caption only while it has unsaved changes.
QString TForm_Project::MarkedCaption() const { return FDoc.Caption() + (FDoc.Modified() ? u" *"_s : QString()); }

void TForm_Project::UpdateTitle() { setWindowTitle(MarkedCaption()); }
