// The budget page's commands that move whole groups and repeat a find.

#include "Win_ProjectBudget.h"

#include "Win_RecordFind.h"
#include "kvProject.h"
#include "qxDBCtrls_DBGrid.h"

using namespace Qt::StringLiterals;

void TProjectBudgetPage::MoveGroupUp() { MoveGroup(-1); }

void TProjectBudgetPage::MoveGroupDown() { MoveGroup(1); }

void TProjectBudgetPage::MoveGroup(int delta)
{
    TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    TGroupInfo* group = ds.CurrentGroup();
    if (!group)
        return;
    // Bookmarks of the selection stay valid: the rows only change places.
    // The grid is told of a whole new order, which would put an open cell
    // back on the first column; the user stays in the cell they were in.
    const int column = qxDBGrid_Yss->SelectedIndex();
    if (ds.MoveGroup(group, delta)) {
        if (column >= 0 && !(qxDBGrid_Yss->Options() & dgRowSelect))
            qxDBGrid_Yss->SetSelectedIndex(column);
        qxDBGrid_Yss->scrollTo(qxDBGrid_Yss->currentIndex());
    }
    UpdateActions();
}

int TProjectBudgetPage::CurrentGroupIndex() const
{
    const TkvYssDataSet& ds = FDoc.kvYssDS_Main;
    const TGroupInfo* group = ds.CurrentGroup();
    int index = -1;
    for (int i = 0; group && i < ds.GroupCount(); ++i)
        if (ds.Groups(i) == group)
            index = i;
    return index;
}

void TProjectBudgetPage::FindNextRow() { FindNextRecord(qxDBGrid_Yss); }
