#pragma once
// The project document under a project window: the container, the budget,
// the fee table with its evaluator, the project information and the remarks,
// the input-panel switch and the grid layouts. It moves the document between
// these objects and the container's sections and properties, keeps the
// modified state and tells the notices that state causes. The window asks for
// file names and answers, follows what the document holds and tells it what
// the user changed; the document does the work, so kvtool and the reports use
// it without a window.

#include "KavelinFiles.h"
#include "kvQfbDataSet.h"
#include "kvYssDataSet.h"
#include "qxExpression.h"
#include "qxGridLayout.h"
#include "qxNotices.h"
#include "qxStrings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The group orders of both views as the text of their own section: one line
// a group, in order, "施工地点=客厅", or "施工地点/新建=阳台" for a group the
// user made that stays without items. Lines of other views are left out.
QByteArray FormatGroupOrders(const TkvYssDataSet& budget);
void ParseGroupOrders(const QByteArray& text, TkvYssDataSet& budget);

class kvProject : public QObject {
    Q_OBJECT
public:
    static const QString ViewPlace; // "施工地点"
    static const QString ViewKind;  // "项目类别"
    static const QString GroupOrderSection; // "分组顺序"

    kvProject();

    TKVFile KVFile_Main;
    TkvYssDataSet kvYssDS_Main;
    TkvQfbDataSet kvQfbDS;
    TqxExp qxExp_Main;

    TNameValueList ProjectInfo; // "工程名称=..." and the other keys, in order
    QStringList Remarks;        // the remarks memo, one entry a line
    // The layouts of the budget and fee grids, as text: what the file held,
    // then what the window's grids show, which the window tells as they change.
    // Absent while a file without them has no window.
    std::optional<QByteArray> BudgetLayout;
    std::optional<QByteArray> FeeLayout;

    // The input-panel switch: on until a document or the user says otherwise.
    bool InputPanel() const { return FInputPanel; }
    void SetInputPanel(bool on);

    // ---- opening and new documents
    // Loads the file, asks for the password when it has one, reads the
    // document. False after telling the user (wrong password, not a project
    // file); a missing or damaged file raises.
    bool OpenFile(const QString& path);
    // A new, unnamed document started from a template or another project (or
    // empty, when there is no such file). A protected file is read only after
    // its password was given, as on opening; false, with nothing read, after
    // telling the user. The password stays in the new document.
    bool NewFromFile(const QString& path);
    // Reads a file into the document without a password and without binding
    // to it, for the tools; false when the file is empty.
    bool ReadFromFile(const QString& path);
    // Reads every section into the document; a damaged table packet raises
    // an error naming the file and the section.
    bool ReadDocument();
    void WriteDocument();

    // ---- saving. Each returns false after telling the user why.
    // To the bound file; a new document must be named first with NameNewFile.
    bool Save();
    void NameNewFile(const QString& fileName); // names a new document without loading
    // A copy under another name; the document stays bound to its own file.
    bool SaveAs(const QString& fileName);
    bool SaveAsTemplate(const QString& fileName) { return SaveAs(fileName); }
    // Takes effect in the file at the next save; empty removes the password.
    void SetPassword(const QString& password);

    // ---- recovery of unsaved work
    // The header property of a recovery file that names the project's own file.
    static const QString RecoveryOriginal; // "恢复_原文件"
    // The whole document as it stands into a recovery file (through a
    // temporary file), the project's own file untouched; raises on failure.
    void WriteRecovery(const QString& fileName);
    // A document from a recovery file, asking for its password as opening
    // does: bound to its own file when it had one (a never-saved project
    // stays new), and modified. False after telling the user.
    bool OpenRecovered(const QString& fileName);

    // ---- the view
    const QString& View() const { return kvYssDS_Main.GroupField(); }
    // "施工地点" gives the place view; anything else the category view.
    void SetView(const QString& text);

    // ---- the fee table
    // The fees are computed whenever the budget or the fee rows change and
    // when a document is read; kvQfbDS.ComputeError() says when they could
    // not be. The computation as the user starts it ("计算取费") raises
    // EKavelinErr naming the row and the reason when a formula is rejected.
    void ComputeFees();
    // The same, the failure told to the user; false when it stopped.
    bool RunFeeComputation();
    // Replaces the fee table with a fee template and computes it; false
    // after telling the user when the file cannot be used.
    bool LoadFeeTemplate(const QString& fileName);
    bool SaveFeeTemplate(const QString& fileName);

    // ---- state
    bool Modified() const { return FModified; }
    bool Loading() const { return FLoading; }
    void SetModified();
    void ClearModified();
    void NotifyModified();
    // "新工程" for a document never saved, else the project name.
    QString Caption() const;
    void UpdateCaption();
    QString ProjectName() const { return KVFile_Main.ProjectName(); }
    QString FileName() const { return KVFile_Main.FileName(); }
    bool IsNew() const { return KVFile_Main.IsNew(); }

    // While a document is read, after its sections are in: the window fills
    // its controls and applies the layouts (Loading is still true).
    std::function<void()> OnAfterRead;
    // After every fee computation, whether it succeeded or not.
    std::function<void()> OnFeesComputed;

Q_SIGNALS:
    // The notices the document's state causes, one code each, in the order
    // they happen: cnModified after every change (never while it is read),
    // cnNotModified once it is saved, cnCaptionChanged when its caption may
    // have changed. The window passes them on as its own.
    void Notice(TChildNotify code);
    void InputPanelChanged(bool on);

private:
    void Notify(TChildNotify code) { Q_EMIT Notice(code); }
    bool WriteFile(const std::function<void()>& write);
    static void ShowSaveFailure(const QString& reason);
    // The computation that follows a change or a read; a failure stays in
    // the fee table's state and is shown there, not in a message.
    void RecomputeFees();
    void FeesComputed();

    bool FModified = false;
    bool FLoading = true;
    bool FUnknownFormat = false;
    bool FInputPanel = true;
    QString FSourceName; // the template a new document came from, for messages
};
