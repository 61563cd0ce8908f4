#pragma once
// The fee table of a project: charges on top of the budget, each with a
// formula over the budget's direct cost ("[工程直接费]") and the amounts of
// other rows ("[1]"), numbered densely from 1.
//
// The table behaves as a spreadsheet column does: a formula may name any
// row, the computation takes the rows in the order their formulas need them,
// and inserting or deleting a row rewrites the references so that every
// formula keeps its meaning. A computation that cannot finish says why and
// leaves the rows it could not compute empty, never with an old amount.

#include "kvQfbFields.h"
#include "qxDataSet.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class TkvYssDataSet;
class TqxExp;
class TqxVariant;

class TkvQfbDataSet : public TqxDataSet {
public:
    TkvQfbDataSet();

    // The five fields, in their stored order.
    static TqxFieldDefs FeeFieldDefs();

    TqxExp* qxExp = nullptr; // the evaluator Compute uses; not owned
    // The budget whose total "[工程直接费]" is; not owned.
    const TkvYssDataSet* Budget = nullptr;

    int CurrentNo() const;
    void ShiftNo(int delta);
    void InsertRowNo(int no);
    void AppendRow();
    // Inserts a row before the current one; the rows from there on move down
    // by one and every reference to them follows.
    void InsertRow();
    // Deletes the current row; the rows after it move up and every reference
    // to them follows. A reference to the deleted row becomes DeletedReference
    // and fails the next computation.
    void DeleteRow();
    // The stored amount of a row (empty counts 0); 0 when no row has that number.
    double AmountOfRow(int no) const;
    // Evaluates every formula, each after the rows it refers to, and rounds
    // each amount to the fen before another row uses it. Throws EKavelinErr
    // naming the row(s) when a formula is rejected, refers to itself, to a
    // circle of rows, to a missing row or to an unknown name, or gives no
    // number; the rows it could not compute are then left empty and
    // ComputeError() holds the message until a computation succeeds.
    // The user's current row stays where it is.
    void Compute();
    // The message of the last computation that failed; empty when the
    // amounts are those of the last successful computation.
    const QString& ComputeError() const { return FError; }
    bool Computing() const { return FComputing; }

    // The fee page's commands, without the window.
    void InsertCommand(); // on the first row it appends
    // Refused on row 1 (false): the caller tells the user "第一行不能够被删除！".
    bool DeleteCommand();
    // The computation as the user starts it.
    void ComputeFees();

    // Fee templates: the fee table alone as a packet file.
    // Replaces the whole table, then computes; a packet without the fee
    // fields raises EFileError and changes nothing.
    void LoadTemplate(const QString& fileName);
    void SaveTemplate(const QString& fileName);

    // Called once at the end of every change of rows made by the user (a
    // post or delete, a whole insert or delete command), never for the
    // computation's own amounts: the owner recomputes there.
    std::function<void()> OnFeesChanged;

    // What a reference to a deleted row becomes: "[已删除的第3行]".
    static QString DeletedReference(int no);
    // The formula with every row reference "[n]" (outside quoted text)
    // renumbered by map, which gives the new number, or 0 for a reference
    // to a row that is gone.
    static QString RenumberReferences(const QString& formula, const std::function<int(int)>& map);

protected:
    void DoAfterPost() override;
    void DoAfterDelete() override;

private:
    // The variables of a formula while Compute runs: "工程直接费" is the
    // budget's total, a row number that row's amount, at any depth of the
    // formula; anything else stays null and fails the computation.
    void VariableValue(const QString& name, TqxVariant& value);
    // The value of "[n]". A row not yet computed is noted as needed (and
    // counts 0 for now).
    void RowValue(int no, TqxVariant& value);
    // A name that is neither the direct cost nor a row: the computation fails.
    void UnknownName(const QString& name);
    void FeesChanged();
    // Rewrites every formula through map; runs inside a bulk change.
    void RenumberAllReferences(const std::function<int(int)>& map);
    class Bulk;
    class Quiet;

    struct TRow {
        TqxBookmark Bookmark;
        int No = 0;
        QString Formula; // trimmed
        std::optional<double> Amount;
        enum : quint8 { Pending, Running, Done } State = Pending;
        int Parent = -1; // the row whose formula asked for this one
    };
    // While Compute runs.
    std::vector<TRow> FRows;
    std::unordered_map<int, int> FRowOfNo; // the first row of each number
    std::vector<int> FNeeded;
    QList<int> FMissing;
    QStringList FUnknown;
    std::optional<double> FDirectCost;
    bool FComputing = false;
    int FBulk = 0;
    QString FError;
};
