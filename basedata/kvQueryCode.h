#pragma once
// Query codes are typed by hand, so two rows of one table can end up with the
// same code, and the lookup then reaches only the first of them by it. Such a
// row is still saved (the shipped units share codes on purpose: 桶, 台, 樘 and
// 套 are all "t"), but whoever saves it is told, so that a shared code is a
// choice and not a slip of the keyboard.

#include "qxDataSet.h"

#include <QString>
#include <functional>

// The row that cursor is posting (in edit or insert mode) against the other
// rows of its table, in stored order and whatever the cursor's own filter: the
// nameField text of the first other row whose 查询码 equals the posted one
// without regard to letter case. Empty when the posted code is empty, when an
// edit leaves the row's code as it was, or when no other row has it; an empty
// name of the other row is given as "另一行". One walk of the table.
QString QueryCodeTakenBy(TqxDataSet& cursor, const QString& nameField);

// What the user is told: 查询码“xx”已被“实木复合地板”使用。
QString QueryCodeWarning(const QString& code, const QString& owner);

// Watches the posts of one cursor over the item, category, unit or remark
// table for as long as it lives: after a post that gave a row a code another
// row already has, tell hears the warning. The cursor's own BeforePost and
// AfterPost still run (its rules first), and are given back when the watch goes.
class TkvQueryCodeWatch {
public:
    using TTell = std::function<void(const QString& message)>;
    TkvQueryCodeWatch(TqxDataSet& cursor, QString nameField, TTell tell);
    ~TkvQueryCodeWatch();
    TkvQueryCodeWatch(const TkvQueryCodeWatch&) = delete;
    TkvQueryCodeWatch& operator=(const TkvQueryCodeWatch&) = delete;

private:
    TqxDataSet& FCursor;
    QString FNameField;
    TTell FTell;
    TqxDataSetNotifyEvent FBeforePost;
    TqxDataSetNotifyEvent FAfterPost;
    QString FPending; // found before the post, told after it succeeded
};
