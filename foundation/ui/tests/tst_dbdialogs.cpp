// The dialogs that work on tables: lookup selection and record find, built,
// shown and worked through their controls; message boxes are answered by the
// scripted prompter and no modal loop runs.

#include "qxCtrls.h"
#include "qxDBCtrls.h"
#include "qxDialogs.h"
#include "qxErrors.h"
#include "qxScriptedPrompter.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Shows and activates the window, then waits until the window system reports it active, so that
// key clicks reach it; false when it never becomes active.
bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Types text as keys; characters beyond ASCII come as key events carrying
// the text, the way a keyboard layout delivers them.
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // A code below 128 is its own key for QTest::keyClick; a Chinese character has no key
        // code, so it is sent as Key_unknown with the character as the event's text.
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Places and categories with query codes, in stored order.
void fillCategories(TqxDataSet& t)
{
    // The 父类别 column splits the rows: 1, 14 and 16 are 施工地点, while 2, 13 and 15 are 项目类别. The
    // names mix letter case (Abc, abd, ABx), so "ab" begins three of them but not xab, where it
    // sits in the middle.
    t.SetFieldDefs({{u"编号"_s, TqxFieldKind::Integer},
                    {u"类别名称"_s, TqxFieldKind::String, 20},
                    {u"查询码"_s, TqxFieldKind::String, 10},
                    {u"父类别"_s, TqxFieldKind::String, 20}});
    t.CreateDataSet();
    t.AppendRecord({1, u"客厅"_s, u"kt"_s, u"施工地点"_s});
    t.AppendRecord({2, u"木工"_s, u"mg"_s, u"项目类别"_s});
    t.AppendRecord({13, u"Abc工程"_s, u"abc"_s, u"项目类别"_s});
    t.AppendRecord({14, u"abd安装"_s, u"abd"_s, u"施工地点"_s});
    t.AppendRecord({15, u"xab"_s, u"xab"_s, u"项目类别"_s});
    t.AppendRecord({16, u"ABx卫生间"_s, u"abx"_s, u"施工地点"_s});
}

// Reads the field of each record the data set holds now, by bookmark and position, so the list
// shows what the filter leaves, in stored order, without moving the current record.
QStringList names(TqxDataSet& t, const QString& field = u"类别名称"_s)
{
    QStringList out;
    const int f = t.FieldByName(field)->Index();
    for (int i = 0; i < t.RecordCount(); ++i)
        out.append(t.TextAt(t.BookmarkAt(i), f));
    return out;
}

// The field's value at the current record.
QString current(TqxDataSet& t, const QString& field = u"类别名称"_s)
{
    return t.FieldByName(field)->AsString();
}

} // namespace

class TestDBDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookupFiltersAndRestores();
    void lookupChooses();
    void lookupByNumber();
    void lookupSetupFailure();

    void recordFindSetup();
    void recordFindBoolean_data();
    void recordFindBoolean();
    void recordFindMatching_data();
    void recordFindMatching();
    void recordFindBlankOrMissing();
    void recordFindTypedContent();
    void recordFindLookupColumn();
    void recordFindClearAndClose();
    void recordFindNext();
    void recordFindShowsTheRow();
};

// ---------------------------------------------------------------- lookup selection

void TestDBDialogs::lookupFiltersAndRestores()
{
    TqxDataSet table;
    fillCategories(table);
    // A non-default option, so the end of the test can see that the dialog swapped the options and
    // then put them back.
    table.SetFilterOptions(foNoPartialCompare);
    table.SetFilter(u"父类别='施工地点'"_s);
    table.SetFiltered(true);
    // The current record inside the caller's filter; the dialog must return to it when it is
    // destroyed.
    table.Locate(u"类别名称"_s, u"abd安装"_s);
    {
        // The arguments are the table, the field searched by typing, the field returned as Value,
        // and the dialog's own starting filter, which replaces the caller's filter while the
        // dialog lives.
        TForm_SelectLookup dialog(&table, u"类别名称"_s, u"查询码"_s, u"父类别='项目类别'"_s);
        QVERIFY(showActive(&dialog));
        QCOMPARE(dialog.windowTitle(), u"查找选择..."_s);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(dialog.Edit_Search->EditLabel()->text(), u"类别名称(&F):"_s);
        QCOMPARE(dialog.Button_OK->text(), u"确定(&O)"_s);
        QCOMPARE(dialog.Button_Cancel->text(), u"取消(&C)"_s);
        QCOMPARE(dialog.Button_Refresh->text(), u"刷新(&R)"_s);
        QVERIFY(dialog.qxDBGrid_Lookup->Options() & dgRowSelect);
        // The caller's filter, with the options of a text search.
        QCOMPARE(names(table), (QStringList{u"木工"_s, u"Abc工程"_s, u"xab"_s}));
        QCOMPARE(table.FilterOptions(), TqxFilterOptions(foCaseInsensitive));

        // Typing replaces it: the rows beginning with the text, in any letter case.
        QTest::keyClicks(dialog.Edit_Search, u"ab"_s);
        // "ab" begins Abc工程, abd安装 and ABx卫生间 in any letter case, but not xab; the grid's model
        // shows the same three rows.
        QCOMPARE(names(table), (QStringList{u"Abc工程"_s, u"abd安装"_s, u"ABx卫生间"_s}));
        QCOMPARE(dialog.qxDBGrid_Lookup->Model()->rowCount(), 3);
        QTest::keyClick(dialog.Edit_Search, u'x');
        QCOMPARE(names(table), QStringList{u"ABx卫生间"_s});
        // An empty edit shows every row; the caller's filter is gone.
        dialog.Edit_Search->clear();
        QCOMPARE(names(table).size(), 6);
        QTest::keyClicks(dialog.Edit_Search, u"a"_s);
        // After "a" the rows are Abc工程, abd安装 and ABx卫生间 with the first one current, so Down moves
        // the table to abd安装.
        QTest::keyClick(dialog.Edit_Search, Qt::Key_Down);
        QCOMPARE(current(table), u"abd安装"_s);
        QCOMPARE(dialog.Edit_Search->text(), u"a"_s); // the arrows are not passed on
        QTest::keyClick(dialog.Edit_Search, Qt::Key_Escape);
        // Escape rejects the dialog, and the scope ends right after, which runs the restoring
        // destructor.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Gone: the table's own filter, options and row are back.
    QCOMPARE(table.Filter(), u"父类别='施工地点'"_s);
    QVERIFY(table.Filtered());
    QCOMPARE(table.FilterOptions(), TqxFilterOptions(foNoPartialCompare));
    QCOMPARE(names(table), (QStringList{u"客厅"_s, u"abd安装"_s, u"ABx卫生间"_s}));
    // The row comes back by its record: abd安装 is current again under the caller's filter.
    QCOMPARE(current(table), u"abd安装"_s);
}

void TestDBDialogs::lookupChooses()
{
    TqxDataSet table;
    fillCategories(table);
    // The table starts on its last row, ABx卫生间; the chosen row must come from the typed text.
    table.Last();
    TForm_SelectLookup dialog(&table, u"类别名称"_s, u"查询码"_s, QString());
    QVERIFY(showActive(&dialog));
    // 木 begins only 木工, so Return accepts that row and Value reads its 查询码, mg.
    typeText(dialog.Edit_Search, u"木"_s);
    QTest::keyClick(dialog.Edit_Search, Qt::Key_Return); // OK is the default button
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Value(), QVariant(u"mg"_s));

    // Nothing to choose: OK does not close the dialog.
    TForm_SelectLookup empty(&table, u"类别名称"_s, u"查询码"_s, QString());
    QVERIFY(showActive(&empty));
    // No name begins with 没有, so the filtered table is empty.
    typeText(empty.Edit_Search, u"没有"_s);
    QCOMPARE(table.RecordCount(), 0);
    QTest::mouseClick(empty.Button_OK, Qt::LeftButton);
    // With no row to return, OK leaves the dialog open.
    QVERIFY(empty.isVisible());
    // Refresh reopens the table under the same filter.
    QTest::mouseClick(empty.Button_Refresh, Qt::LeftButton);
    QVERIFY(table.Active());
    QCOMPARE(table.RecordCount(), 0);
}

void TestDBDialogs::lookupByNumber()
{
    TqxDataSet table;
    fillCategories(table);
    TForm_SelectLookup dialog(&table, u"编号"_s, u"类别名称"_s, QString());
    QVERIFY(showActive(&dialog));
    // A number field gets no filter options: case-insensitivity has no meaning for it.
    QCOMPARE(table.FilterOptions(), TqxFilterOptions());
    // A number is looked for by its start, without filtering.
    QTest::keyClicks(dialog.Edit_Search, u"1"_s);
    QCOMPARE(current(table), u"客厅"_s);
    QTest::keyClick(dialog.Edit_Search, u'5');
    QCOMPARE(current(table), u"xab"_s);
    QCOMPARE(table.RecordCount(), 6);
    // Value reads the returned field, here 类别名称, of the record found.
    QCOMPARE(dialog.Value(), QVariant(u"xab"_s));
}

void TestDBDialogs::lookupSetupFailure()
{
    TqxDataSet table;
    fillCategories(table);
    table.SetFilter(u"编号>1"_s);
    table.SetFiltered(true);
    table.Last();
    // An unknown search field and a filter with an unclosed quote both throw while the dialog is
    // being built.
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, TForm_SelectLookup(&table, u"没有"_s, u"查询码"_s, QString()));
    QVERIFY_THROWS_EXCEPTION(EKavelinErr, TForm_SelectLookup(&table, u"类别名称"_s, u"查询码"_s, u"父类别='"_s));
    // A failed construction leaves the table as it was: filter 编号>1, five rows, and the last row
    // current.
    QCOMPARE(table.Filter(), u"编号>1"_s);
    QCOMPARE(table.RecordCount(), 5);
    QCOMPARE(current(table), u"ABx卫生间"_s);
    // The launcher reports it and leaves the value alone.
    TqxScriptedPrompter prompter;
    QVariant value(u"原值"_s);
    // SelectLookup catches the failure, reports it through the prompter as one error message,
    // returns false and leaves value as it was.
    QVERIFY(!SelectLookup(&table, u"没有"_s, u"查询码"_s, value, QString()));
    QCOMPARE(value, QVariant(u"原值"_s));
    QCOMPARE(prompter.Records.size(), size_t(1));
    QCOMPARE(prompter.Last().message.Icon, TMsgIcon::Error);
}

// ---------------------------------------------------------------- record find

namespace {

// Items whose 类别编号 column shows the category name through a lookup.
struct TFindFixture {
    // The lookup table behind the 类别 column: its 编号 is matched to an item's 类别编号.
    TqxDataSet Categories;
    TqxDataSet Items;
    // Binds Items to the grid; the grid follows the data set's current record through it.
    TqxDataSource Source{&Items};
    QWidget Window;
    // Owned by Window, which is its parent widget.
    TqxDBGrid* Grid;
    // Collects the messages that the find shows, such as the not-found notice, so the tests can
    // check them without a modal box.
    TqxScriptedPrompter Prompter;

    TFindFixture()
    {
        fillCategories(Categories);
        Items.SetFieldDefs({{u"项目名称"_s, TqxFieldKind::String, 20},
                            {u"编码"_s, TqxFieldKind::String, 10},
                            {u"数量"_s, TqxFieldKind::Integer},
                            {u"系统"_s, TqxFieldKind::Boolean},
                            {u"类别编号"_s, TqxFieldKind::Integer},
                            {u"备注"_s, TqxFieldKind::String, 20}});
        Items.CreateDataSet();
        // Five values leave 备注 blank. The codes A100, 123, 12 and B200 are chosen so that "12"
        // partly matches 123 before it exactly matches 12. The quantities 5, 7, 7, 9 make 9
        // unique.
        Items.AppendRecord({u"石膏板"_s, u"A100"_s, 5, true, 1});
        Items.AppendRecord({u"乳胶漆"_s, u"123"_s, 7, false, 2});
        Items.AppendRecord({u"木地板"_s, u"12"_s, 7, true, 2});
        Items.AppendRecord({u"石膏线"_s, u"B200"_s, 9, false, 1});
        // Each test starts on the last row, 石膏线, so a successful find has to move the record and a
        // failed one leaves it there.
        Items.Last();
        Window.resize(500, 300);
        Grid = new TqxDBGrid(&Window);
        Grid->resize(500, 300);
        Grid->SetDataSource(&Source);
        Grid->AddColumn(u"项目名称"_s);
        // The second argument is the column title; the find list shows titles and maps them back
        // to field names.
        Grid->AddColumn(u"编码"_s, u"项目编码"_s);
        Grid->AddColumn(u"数量"_s);
        Grid->AddColumn(u"系统"_s, u"系统项目"_s);
        // The column shows the 类别名称 of the category whose 编号 equals the item's 类别编号.
        Grid->AddColumn(u"类别编号"_s, u"类别"_s)->SetLookup({&Categories, u"编号"_s, u"类别名称"_s});
        // A hidden column gets no row in the find list.
        Grid->AddColumn(u"备注"_s)->SetVisible(false);
    }

    // The window is shown first because the dialog opens as its child. ShowRecordFind returns null
    // when there is no grid or no open table.
    TForm_RecordFind* Open()
    {
        Window.show();
        TForm_RecordFind* dialog = ShowRecordFind(Grid);
        if (dialog)
            dialog->activateWindow();
        return dialog;
    }

    // Fills the list by title; the rest stays blank.
    static void Fill(TForm_RecordFind* d, const QMap<QString, QString>& contents)
    {
        // Clears every content first, so rows not named in contents are blank; FindRow turns a
        // title into its row in the list.
        d->ClearContents();
        for (auto it = contents.begin(); it != contents.end(); ++it)
            d->qxVLE_Find->SetValue(d->qxVLE_Find->FindRow(it.key()), it.value());
    }

    QString Current() { return Items.FieldByName(u"项目名称"_s)->AsString(); }
};

} // namespace

void TestDBDialogs::recordFindSetup()
{
    TFindFixture f;
    TForm_RecordFind* d = f.Open();
    QVERIFY(d);
    QCOMPARE(d->parentWidget(), &f.Window);
    QCOMPARE(d->windowTitle(), u"查找..."_s);
    QCOMPARE(d->qxHeadPanel1->Description(), u"根据查找字段填写查找内容，有选择的进行查找记录..."_s);
    QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(d->qxVLE_Find->horizontalHeaderItem(0)->text(), u"<查找字段>"_s);
    QCOMPARE(d->qxVLE_Find->horizontalHeaderItem(1)->text(), u"<查找内容>"_s);
    // One row per shown column, in column order, with blank contents.
    QCOMPARE(d->qxVLE_Find->Strings(),
             (QStringList{u"项目名称="_s, u"项目编码="_s, u"数量="_s, u"系统项目="_s, u"类别="_s}));
    QCOMPARE(d->FieldMap(), (QStringList{u"项目名称=项目名称"_s, u"项目编码=编码"_s, u"数量=数量"_s,
                                          u"系统项目=系统"_s, u"类别=类别编号"_s}));
    // The boolean row offers 是/否 to pick, the lookup row has an ellipsis button, and a text row is
    // a plain edit.
    QCOMPARE(d->qxVLE_Find->ItemProp(3).EditStyle, esPickList);
    QCOMPARE(d->qxVLE_Find->ItemProp(3).PickList, (QStringList{u"是"_s, u"否"_s}));
    QCOMPARE(d->qxVLE_Find->ItemProp(4).EditStyle, esEllipsis);
    QCOMPARE(d->qxVLE_Find->ItemProp(0).EditStyle, esSimple);
    QVERIFY(!d->CheckBox_Exact->isChecked() && !d->CheckBox_Case->isChecked());
    QCOMPARE(d->CheckBox_Exact->text(), u"完全匹配"_s);
    QCOMPARE(d->CheckBox_Case->text(), u"区分大小写"_s);
    QCOMPARE(d->Button_Find->text(), u"查找(&F)"_s);
    QVERIFY(d->Button_Find->isDefault());
    QCOMPARE(d->Button_Close->text(), u"关闭(&C)"_s);
    QCOMPARE(d->Button_Clear->text(), u"清除内容(&L)"_s);

    // No table behind the grid: nothing opens.
    f.Items.Close();
    // Once Items is closed the grid has no open table, and a null grid also gives null.
    QCOMPARE(ShowRecordFind(f.Grid), nullptr);
    QCOMPARE(ShowRecordFind(nullptr), nullptr);
}

void TestDBDialogs::recordFindBoolean_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("found");
    // 石膏板 is the first true row and 乳胶漆 the first false row, so each case names the row that its
    // truth value finds first.
    QTest::newRow("否: the first false row") << u"否"_s << u"乳胶漆"_s;
    QTest::newRow("是: the first true row") << u"是"_s << u"石膏板"_s;
    QTest::newRow("yes in any case") << u"yes"_s << u"石膏板"_s;
    QTest::newRow("a letter of a true word counts as true") << u"t"_s << u"石膏板"_s;
    QTest::newRow("anything else is false") << u"no"_s << u"乳胶漆"_s;
}

void TestDBDialogs::recordFindBoolean()
{
    QFETCH(QString, content);
    QFETCH(QString, found);
    TFindFixture f;
    TForm_RecordFind* d = f.Open();
    // Both letter-case settings must give the same row, because a boolean match ignores the case
    // checkbox.
    for (bool caseSensitive : {false, true}) {
        // Every round starts again from the last row, so the find has to move the record.
        f.Items.Last();
        d->CheckBox_Case->setChecked(caseSensitive);
        TFindFixture::Fill(d, {{u"系统项目"_s, content}});
        QList<TFindField> criteria;
        QVERIFY(d->Criteria(criteria));
        QCOMPARE(criteria.size(), 1);
        QCOMPARE(criteria.first().FieldName, u"系统"_s);
        // The text content is turned into a Bool criterion on the field 系统, not a text one.
        QCOMPARE(criteria.first().Value.typeId(), QMetaType::Bool);
        QTest::mouseClick(d->Button_Find, Qt::LeftButton);
        QCOMPARE(f.Current(), found);
    }
    QVERIFY(f.Prompter.Records.empty());
}

void TestDBDialogs::recordFindMatching_data()
{
    QTest::addColumn<QStringList>("contents"); // title, content, title, content...
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("found"); // empty: not found
    // Wraps a brace list as a QStringList, so that each row can give any number of title/content
    // pairs.
    const auto pairs = [](std::initializer_list<QString> l) { return QStringList(l); };
    // Partial matching finds 123 on row 2 before the exact 12 on row 3; an exact match skips 123.
    QTest::newRow("partial: 12 finds 123") << pairs({u"项目编码"_s, u"12"_s}) << false << false << u"乳胶漆"_s;
    QTest::newRow("exact: 12 finds 12") << pairs({u"项目编码"_s, u"12"_s}) << true << false << u"木地板"_s;
    QTest::newRow("any letter case") << pairs({u"项目编码"_s, u"a1"_s}) << false << false << u"石膏板"_s;
    // A1 holds an upper-case A, so a case-sensitive "a1" matches no row.
    QTest::newRow("letter case counts") << pairs({u"项目编码"_s, u"a1"_s}) << false << true << QString();
    QTest::newRow("a number by its start") << pairs({u"数量"_s, u"9"_s}) << false << false << u"石膏线"_s;
    // 石膏 matches rows 1 and 4, and quantity 9 only row 4, so only 石膏线 has both.
    QTest::newRow("two criteria: both must match")
        << pairs({u"项目名称"_s, u"石膏"_s, u"数量"_s, u"9"_s}) << false << false << u"石膏线"_s;
    QTest::newRow("partial: the middle of a name") << pairs({u"项目名称"_s, u"胶漆"_s}) << false << false << u"乳胶漆"_s;
    QTest::newRow("partial: the end of a code") << pairs({u"项目编码"_s, u"200"_s}) << false << false << u"石膏线"_s;
    QTest::newRow("exact: a part finds nothing") << pairs({u"项目名称"_s, u"胶漆"_s}) << true << false << QString();
    // 木 matches only 木地板, whose code is 12, and B matches only B200, so no row has both.
    QTest::newRow("two criteria, no row has both")
        << pairs({u"项目名称"_s, u"木"_s, u"项目编码"_s, u"B"_s}) << false << false << QString();
}

void TestDBDialogs::recordFindMatching()
{
    QFETCH(QStringList, contents);
    QFETCH(bool, exact);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, found);
    TFindFixture f;
    TForm_RecordFind* d = f.Open();
    QMap<QString, QString> fill;
    // Reads the flat list two items at a time as title and content; an odd last item is ignored.
    for (qsizetype i = 0; i + 1 < contents.size(); i += 2)
        fill.insert(contents.at(i), contents.at(i + 1));
    TFindFixture::Fill(d, fill);
    d->CheckBox_Exact->setChecked(exact);
    d->CheckBox_Case->setChecked(caseSensitive);
    f.Items.Last();
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    if (found.isEmpty()) {
        // Nothing found: the current record stays where it was and one information message is
        // recorded.
        QCOMPARE(f.Current(), u"石膏线"_s); // not moved
        QCOMPARE(f.Prompter.Records.size(), size_t(1));
        QCOMPARE(f.Prompter.Last().message.Text, u"对不起，没有找到您所需匹配的记录！"_s);
        QCOMPARE(f.Prompter.Last().message.Caption, u"没找到"_s);
        QCOMPARE(f.Prompter.Last().message.Icon, TMsgIcon::Information);
        return;
    }
    QCOMPARE(f.Current(), found);
    QVERIFY(f.Prompter.Records.empty());
    // Every search starts at the first row: again, the same row.
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    QCOMPARE(f.Current(), found);
    // The grid counts rows from 0 and RecNo from 1, so the found record is the grid's current row.
    QCOMPARE(f.Grid->Model()->CurrentRow(), f.Items.RecNo() - 1); // the grid follows
}

void TestDBDialogs::recordFindBlankOrMissing()
{
    TFindFixture f;
    TForm_RecordFind* d = f.Open();
    // Content made only of spaces counts as blank, so nothing is searched, no message is shown and
    // the record stays on 石膏线.
    TFindFixture::Fill(d, {{u"项目名称"_s, u"   "_s}});
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    QCOMPARE(f.Current(), u"石膏线"_s);
    QVERIFY(f.Prompter.Records.empty());
    QList<TFindField> criteria;
    // The return value is not checked here; only the empty list matters.
    d->Criteria(criteria);
    QVERIFY(criteria.isEmpty());
}

void TestDBDialogs::recordFindTypedContent()
{
    TFindFixture f;
    TForm_RecordFind* d = f.Open();
    QVERIFY(QTest::qWaitForWindowActive(d));
    // Typed into the list and not yet confirmed when Find is pressed.
    d->qxVLE_Find->setCurrentCell(0, 1);
    d->qxVLE_Find->editItem(d->qxVLE_Find->item(0, 1));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && d->qxVLE_Find->isAncestorOf(editor));
    typeText(editor, u"乳"_s);
    // Find first commits the editor, so the list holds 乳 and the search uses it.
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    QCOMPARE(d->qxVLE_Find->Value(0), u"乳"_s);
    QCOMPARE(f.Current(), u"乳胶漆"_s);
}

void TestDBDialogs::recordFindLookupColumn()
{
    TFindFixture f;
    TForm_RecordFind* d = f.Open();
    // The name is looked for in the category table; the items are searched by its number.
    TFindFixture::Fill(d, {{u"类别"_s, u"木"_s}});
    QList<TFindField> criteria;
    QVERIFY(d->Criteria(criteria));
    QCOMPARE(criteria.first().FieldName, u"类别编号"_s);
    QCOMPARE(criteria.first().Value.toInt(), 2);
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    QCOMPARE(f.Current(), u"乳胶漆"_s);
    // Looking up the name leaves the category table's current record on 6.
    QCOMPARE(f.Categories.RecNo(), 6); // the category table did not move

    // A name the category table lacks matches no item, not the items without a category.
    f.Items.Append();
    f.Items.FieldByName(u"项目名称"_s)->SetAsString(u"无类别"_s);
    f.Items.Post();
    f.Items.First();
    TFindFixture::Fill(d, {{u"类别"_s, u"没有这类"_s}});
    // Criteria returns false when a lookup name has no category. The find then reports not found
    // and stays on 石膏板, where First put it.
    QVERIFY(!d->Criteria(criteria));
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    QCOMPARE(f.Current(), u"石膏板"_s);
    QCOMPARE(f.Prompter.MessageTexts(), QStringList{u"对不起，没有找到您所需匹配的记录！"_s});
}

void TestDBDialogs::recordFindClearAndClose()
{
    TFindFixture f;
    QPointer<TForm_RecordFind> d = f.Open();
    TFindFixture::Fill(d, {{u"项目名称"_s, u"石"_s}, {u"数量"_s, u"5"_s}});
    QTest::mouseClick(d->Button_Clear, Qt::LeftButton);
    QCOMPARE(d->qxVLE_Find->Strings(),
             (QStringList{u"项目名称="_s, u"项目编码="_s, u"数量="_s, u"系统项目="_s, u"类别="_s}));
    QTest::mouseClick(d->Button_Close, Qt::LeftButton);
    // After Close the dialog is either already deleted or at least hidden; its deletion is
    // deferred, so the next line waits for it.
    QVERIFY(d.isNull() || !d->isVisible());
    QTRY_VERIFY(d.isNull()); // it frees itself
}

void TestDBDialogs::recordFindNext()
{
    TFindFixture f;
    // Nothing looked for yet: the next find opens the dialog.
    QVERIFY(!LastRecordSearch(f.Grid));
    f.Window.show();
    // With no search remembered, FindNextRecord opens the find dialog as a child of the window and
    // returns false.
    QVERIFY(!FindNextRecord(f.Grid));
    QPointer<TForm_RecordFind> d = f.Window.findChild<TForm_RecordFind*>();
    QVERIFY(d);
    QCOMPARE(d->Button_FindNext->text(), u"查找下一个(&N)"_s);
    QVERIFY(QTest::qWaitForWindowActive(d));

    // 膏 matches 石膏板 on row 1 and 石膏线 on row 4. Find starts from the first row, F3 goes on to row
    // 4, and Find Next wraps round to row 1.
    TFindFixture::Fill(d, {{u"项目名称"_s, u"膏"_s}});
    QTest::mouseClick(d->Button_Find, Qt::LeftButton);
    QCOMPARE(f.Current(), u"石膏板"_s);
    // F3 in the dialog goes on to the next match, then round to the first again.
    QTest::keyClick(d, Qt::Key_F3);
    QCOMPARE(f.Current(), u"石膏线"_s);
    QTest::mouseClick(d->Button_FindNext, Qt::LeftButton);
    QCOMPARE(f.Current(), u"石膏板"_s);
    // The row found is the one selected row.
    QCOMPARE(f.Grid->SelectedRows().Count(), 1);
    QVERIFY(f.Grid->CurrentRowSelected());

    // The search outlives the dialog.
    QTest::mouseClick(d->Button_Close, Qt::LeftButton);
    QTRY_VERIFY(d.isNull());
    // The search is kept for the grid after the dialog has been freed, so FindNextRecord goes on
    // from 石膏板 to 石膏线 without a dialog.
    QVERIFY(LastRecordSearch(f.Grid));
    QVERIFY(FindNextRecord(f.Grid));
    QCOMPARE(f.Current(), u"石膏线"_s);
    QVERIFY(f.Prompter.Records.empty());

    // The only match found again from itself; none at all is told.
    TRecordSearch only{{{u"项目名称"_s, u"乳胶"_s}}};
    // True continues from the row after the current one and wraps, so the only match is found
    // again from itself.
    QVERIFY(RunRecordSearch(f.Grid, only, true));
    QVERIFY(RunRecordSearch(f.Grid, only, true));
    QCOMPARE(f.Current(), u"乳胶漆"_s);
    TRecordSearch none{{{u"项目名称"_s, u"瓷砖"_s}}};
    // A search with no match returns false, keeps the current record and records one not-found
    // message.
    QVERIFY(!RunRecordSearch(f.Grid, none, true));
    QCOMPARE(f.Current(), u"乳胶漆"_s);
    QCOMPARE(f.Prompter.MessageTexts(), QStringList{u"对不起，没有找到您所需匹配的记录！"_s});
}

void TestDBDialogs::recordFindShowsTheRow()
{
    TFindFixture f;
    // 300 more rows make 304, far more than the 300-pixel grid shows, so a found row can lie
    // outside the view.
    for (int i = 0; i < 300; ++i)
        f.Items.AppendRecord({u"墙砖%1"_s.arg(i), u"C%1"_s.arg(i), i, false, 1});
    f.Items.First();
    f.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
    // Checks that the grid's current row matches the data set's record and that its cell lies
    // inside the viewport.
    const auto rowInView = [&] {
        const QRect cell = f.Grid->visualRect(f.Grid->currentIndex());
        return f.Grid->Model()->CurrentRow() == f.Items.RecNo() - 1 && cell.isValid() &&
               f.Grid->viewport()->rect().contains(cell);
    };
    // A row brought into view stands in the middle, where the eye finds it.
    const auto rowInTheMiddle = [&] {
        const QRect cell = f.Grid->visualRect(f.Grid->currentIndex());
        const int height = f.Grid->viewport()->height();
        return cell.top() > height / 4 && cell.bottom() < height * 3 / 4;
    };
    // False searches from the first row. Only 墙砖250 contains 砖250, since the numbers stop at 299.
    QVERIFY(RunRecordSearch(f.Grid, {{{u"项目名称"_s, u"砖250"_s}}}, false));
    QCOMPARE(f.Current(), u"墙砖250"_s);
    QVERIFY(rowInView());
    QVERIFY(rowInTheMiddle());
    // One already in sight is not scrolled to.
    const int top = f.Grid->verticalScrollBar()->value();
    // 墙砖252 is two rows below and already visible, so the scroll bar's value must not change.
    QVERIFY(RunRecordSearch(f.Grid, {{{u"项目名称"_s, u"砖252"_s}}}, false));
    QCOMPARE(f.Grid->verticalScrollBar()->value(), top);
    // Back near the top, going on from the last row.
    QVERIFY(RunRecordSearch(f.Grid, {{{u"编码"_s, u"B2"_s}}}, true));
    QCOMPARE(f.Current(), u"石膏线"_s);
    QVERIFY(rowInView());
}

QTEST_MAIN(TestDBDialogs)
#include "tst_dbdialogs.moc"
