// The item library over a copy of the shipped tables: the category tree and
// its dialog, the library window's commands, the item editor, the clipboard
// window and drag and drop between the library and a budget grid (the drop
// handlers are called with real rows: a real drag cannot run offscreen).

#include "BaseDataFixture.h"
#include "qxFileSystem.h"
#include "KvMnemonics.h"
#include "KvTestSupport.h"
#include "KavelinFiles.h"
#include "Win_EditItem.h"
#include "Win_EditItemCate.h"
#include "Win_ItemClipboard.h"
#include "Win_ItemTemplate.h"
#include "kvBudgetDrop.h"
#include "kvTreeView.h"
#include "kvYssDataSet.h"
#include "qxActionTable.h"
#include "qxDBCtrls.h"
#include "qxCtrls_InputLimit.h"
#include "qxCtrls_LabeledComboBox.h"
#include "qxCtrls_LabeledEdit.h"
#include "qxDragInfo.h"
#include "qxErrors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <memory>

namespace {

const QString kName = u"项目名称"_s;
const QString kKind = u"项目类别"_s;

// Sends the whole string as one key event with Qt::Key_unknown, so the widget gets it as a single
// typed or pasted text rather than key by key; an input limit then judges the text as a whole.
void typeText(QWidget* widget, const QString& text)
{
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// The values a cursor shows, in its order and filter (its own filter handler included).
QStringList shown(TqxDataSet& view, const QString& field)
{
    QStringList values;
    // The field index is looked up once, and each row is read by its position through a bookmark,
    // from 0 to RecordCount() - 1; an empty view gives an empty list.
    const int f = view.FieldByName(field)->Index();
    for (int r = 0; r < view.RecordCount(); ++r)
        values << view.TextAt(view.BookmarkAt(r), f);
    return values;
}

// Walks a cloned cursor of the table from first to last and keeps the names for which keep(kind,
// name) is true, so the expected lists come in table order and are built without the window's
// filter.
QStringList library(TqxDataSet& items, const std::function<bool(const QString& kind, const QString& name)>& keep)
{
    QStringList names;
    TqxDataSet walk;
    walk.CloneCursor(items);
    for (walk.First(); !walk.Eof(); walk.Next())
        if (keep(walk.FieldByName(kKind)->AsString(), walk.FieldByName(kName)->AsString()))
            names << walk.FieldByName(kName)->AsString();
    return names;
}

QStringList childNames(QTreeWidgetItem* node)
{
    QStringList names;
    // A null node gives an empty list, because the loop condition tests the node before
    // childCount().
    for (int i = 0; node && i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
}

// Selects the rows of the view at these positions, in this order.
void selectRows(TqxDBGrid* grid, const QList<int>& rows)
{
    // Each position is made current and then marked selected, so the grid's selection is built in
    // the order given; the copy tests rely on that order, e.g. {2, 0, 1} reaches the clipboard as
    // rows 2, 0, 1.
    TqxDataSet* ds = grid->DataSet();
    for (int r : rows) {
        ds->GotoBookmark(ds->BookmarkAt(r));
        grid->SetCurrentRowSelected(true);
    }
}

// Counts the shown rows whose name is exactly this one; 2 after a paste means the original and its
// copy.
int rowsNamed(TqxDataSet& table, const QString& name) { return shown(table, kName).count(name); }

} // namespace

// Qt Test calls init before each test slot and cleanup after it, so every test starts on a fresh
// fixture and a fresh drag state.
class TestItemLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A failed fixture setup fails the test here, before any window is built on the data.
        QVERIFY(F.SetUp());
        Drag = std::make_unique<TqxDragInfo>();
    }
    void cleanup()
    {
        // The window is destroyed first, because it was built with references to the fixture's
        // data and info and to the drag info.
        Win.reset();
        Drag.reset();
        F.TearDown();
    }

    void treeLoadsLazily();
    void treeWithoutTable();
    void categoryFilter_data();
    void categoryFilter();
    void latinCaseIgnored();
    void categoryValidation_data();
    void categoryValidation();
    void editDialogsShowEveryCaptionWhole_data();
    void editDialogsShowEveryCaptionWhole();
    void renameMovesSubCategories_data();
    void renameMovesSubCategories();
    void newCategoryUnderNode();
    void deleteCategory();
    void refreshKeepsTheFilterSound();
    void actionsAndMenus();
    void copyAndPaste();
    void itemsPickedByMouseAndKeys();
    void deleteItems();
    void newItemCategory_data();
    void newItemCategory();
    void editorOpensOnSelectedItem();
    void editorNoneCategory();
    void editorCloseQuestion_data();
    void editorCloseQuestion();
    void editorTellsACodeInUse();
    void categoryTellsACodeInUse();
    void editorsHoldWhatTheFieldsHold_data();
    void editorsHoldWhatTheFieldsHold();
    void minimumSize();
    void gridLayoutKept();
    void clipboardWindow();
    void dropBudgetRowsOnLibrary();
    void priceListFromTheGridMenu();
    void dropLibraryRowsOnBudget();
    void dragOverAcceptsOnlyTheOtherSide();
    void unreadableTableIsReadOnly_data();
    void unreadableTableIsReadOnly();

private:
    TForm_ItemTemp& Window()
    {
        // Any earlier window is replaced by a new one over the current data; calling Window()
        // again is how a test reopens the library, for example to read back a saved grid layout.
        Win = std::make_unique<TForm_ItemTemp>(*F.Data, *F.Info, *Drag);
        return *Win;
    }
    // Selects the node at this path of captions below the root.
    QTreeWidgetItem* Choose(const QStringList& path)
    {
        // FindPath takes captions below the root, so the root itself cannot be reached this way; a
        // path that is not found returns null and leaves the selection unchanged, which is why
        // callers check the result.
        QTreeWidgetItem* node = Win->kvTreeView1->FindPath(path);
        if (node)
            Win->kvTreeView1->setCurrentItem(node);
        return node;
    }
    // The window's action is found by its object name.
    QAction* Action(const QString& name) { return ActionOf(Win.get(), name); }

    TBaseDataFixture F;
    std::unique_ptr<TqxDragInfo> Drag;
    std::unique_ptr<TForm_ItemTemp> Win;
};

void TestItemLibrary::treeLoadsLazily()
{
    TqxDataSource source(&F.Data->CDS_SYSItemCate);
    TkvTreeView tree;
    tree.SetDataSource(&source);
    tree.SetRootName(u"项目类别树"_s);
    // -1 marks that OnTreeFilter has not run yet.
    int childrenAtFilter = -1;
    tree.OnTreeFilter = [&](TkvTreeView*, QTreeWidgetItem* node, TItemCate* cate) {
        childrenAtFilter = node->childCount();
        // The handler gets the category held by the node it is called for.
        QCOMPARE(cate, TkvTreeView::CateOf(node));
    };
    tree.LoadTree();
    QTreeWidgetItem* root = tree.topLevelItem(0);
    QCOMPARE(root->text(0), u"项目类别树"_s);
    QVERIFY(TkvTreeView::CateOf(root)->IsRoot);
    // The places hang under 施工地点, which no root reaches.
    QCOMPARE(childNames(root), (QStringList{u"项目类别"_s, u"关键词"_s, u"其它"_s}));
    QTreeWidgetItem* trades = root->child(0);
    QCOMPARE(trades->childCount(), 0);
    // The node has no children yet but still shows an expand indicator, so its children are read
    // only when it is selected; 其它 has none to offer and shows no indicator.
    QCOMPARE(trades->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QVERIFY(root->child(2)->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator);

    tree.setCurrentItem(trades);
    // 13 children were present when OnTreeFilter ran, so selecting a node reads its children first
    // and filters afterwards.
    QCOMPARE(childrenAtFilter, 13);
    QCOMPARE(tree.SelectedCategory()->Name, u"项目类别"_s);
    QTreeWidgetItem* material = trades->child(0);
    QCOMPARE(material->text(0), u"材料"_s);
    tree.setCurrentItem(material);
    // The children of 材料 appear only after it has been selected, and each child records its parent
    // by the parent's name.
    QCOMPARE(childNames(material), (QStringList{u"砖"_s, u"板"_s, u"缸"_s}));
    QCOMPARE(TkvTreeView::CateOf(material->child(0))->Parent, u"材料"_s);

    // Loading the tree again keeps the root and drops what was loaded below it.
    tree.LoadTree();
    QCOMPARE(tree.topLevelItemCount(), 1);
    // The first child of the root is back to no children after the reload.
    QCOMPARE(tree.topLevelItem(0)->child(0)->childCount(), 0);
}

void TestItemLibrary::treeWithoutTable()
{
    TkvTreeView tree;
    try {
        tree.LoadTree();
        // QFAIL is reached only when the call throws nothing.
        QFAIL("no error");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"类别树没有连接类别数据表！"_s);
    }
    try {
        // Adding a node fails the same way when the tree has no data source.
        tree.AddCategoryNode(nullptr, TItemCate());
        QFAIL("no error");
    } catch (const EKavelinErr& e) {
        QCOMPARE(e.Message, u"类别数没有连接类别数据表！"_s);
    }
}

void TestItemLibrary::categoryFilter_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("which");
    // which: 0 all, 1 材料, 2 材料 with 砖 in the name, 3 nothing, 4 吊顶 trades, 5 安装 in the name
    QTest::newRow("root") << QStringList() << 0;
    QTest::newRow("项目类别 tests no field") << QStringList{u"项目类别"_s} << 0;
    QTest::newRow("材料 equals") << QStringList{u"项目类别"_s, u"材料"_s} << 1;
    QTest::newRow("砖 below 材料") << QStringList{u"项目类别"_s, u"材料"_s, u"砖"_s} << 2;
    QTest::newRow("其它: equal to an empty value") << QStringList{u"其它"_s} << 3;
    QTest::newRow("吊顶工程 contains") << QStringList{u"项目类别"_s, u"吊顶工程"_s} << 4;
    QTest::newRow("安装 under a mode-0 parent") << QStringList{u"关键词"_s, u"安装"_s} << 5;
}

void TestItemLibrary::categoryFilter()
{
    QFETCH(QStringList, path);
    QFETCH(int, which);
    Window();
    // The root is selected directly, since Choose cannot reach it.
    if (!path.isEmpty())
        QVERIFY(Choose(path));
    else
        Win->kvTreeView1->setCurrentItem(Win->kvTreeView1->topLevelItem(0));
    // The expected names are built from the full library in table order, so the comparison checks
    // both which rows the window shows and their order.
    const QStringList expected = library(F.Data->CDS_SYSItems, [&](const QString& kind, const QString& name) {
        switch (which) {
        case 0: return true;
        case 1: return kind == u"材料"_s;
        case 2: return kind == u"材料"_s && name.contains(u'砖');
        case 3: return false;
        case 4: return kind.contains(u"吊顶工程"_s);
        default: return name.contains(u"安装"_s);
        }
    });
    // Only the 其它 case may expect nothing; in every other case an empty expectation would let a
    // filter that shows nothing pass.
    if (which != 3)
        QVERIFY(!expected.isEmpty());
    QCOMPARE(shown(Win->CDS_SYSItems, kName), expected);
    // The view is a cursor of its own: the library is not narrowed.
    QVERIFY(F.Data->CDS_SYSItems.RecordCount() >= Win->CDS_SYSItems.RecordCount());
    QVERIFY(!F.Data->CDS_SYSItems.Filtered());
}

void TestItemLibrary::latinCaseIgnored()
{
    TqxDataSet& items = F.Data->CDS_SYSItems;
    items.Append();
    items.FieldByName(kKind)->SetAsString(u"材料"_s);
    items.FieldByName(kName)->SetAsString(u"XQZ扣板"_s);
    items.Post();
    TqxDataSet& cates = F.Data->CDS_SYSItemCate;
    // Two categories under 材料 that differ only in name, code and filter text: one filters on
    // lowercase Latin letters, the other on their full-width forms.
    cates.AppendRecord({u"材料"_s, u"塑料"_s, kName, false, u"sl"_s, u"xqz"_s, 2});
    cates.AppendRecord({u"材料"_s, u"全角"_s, kName, false, u"qj"_s, u"ｘｑｚ"_s, 2});
    Window();
    QVERIFY(Choose({u"项目类别"_s, u"材料"_s, u"塑料"_s}));
    // The item named with uppercase XQZ is found by the lowercase filter.
    QCOMPARE(shown(Win->CDS_SYSItems, kName), QStringList{u"XQZ扣板"_s});
    // Only a to z fold: wide letters compare as they are.
    QVERIFY(Choose({u"项目类别"_s, u"材料"_s, u"全角"_s}));
    QCOMPARE(shown(Win->CDS_SYSItems, kName), QStringList());
}

void TestItemLibrary::categoryValidation_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");
    // Columns: whether the dialog starts a new category under 材料 or modifies 砖, the name, field
    // and mode typed in, and then the expected prompt, its caption and the control given focus; an
    // empty message means the dialog must accept.
    QTest::newRow("empty name") << true << QString() << kName << 2 << u"分类名称不能为空，请重新输入！"_s
                                << u"重新输入"_s << u"Edit_Name"_s;
    // A name of a single space counts as empty, and the name is checked before the field.
    QTest::newRow("empty name before empty field") << true << u" "_s << QString() << 2
                                                   << u"分类名称不能为空，请重新输入！"_s << u"重新输入"_s
                                                   << u"Edit_Name"_s;
    QTest::newRow("no field with mode 2") << true << u"瓷砖"_s << QString() << 2 << u"分类内容不能为空！"_s
                                          << u"为空"_s << u"ComboBox_Field"_s;
    // With mode 0 an empty field is accepted.
    QTest::newRow("no field with mode 0") << true << u"瓷砖"_s << QString() << 0 << QString() << QString()
                                          << QString();
    // 厨房 clashes with an existing category, like 砖; yet the two modify rows accept both its own
    // name and 厨房.
    QTest::newRow("named like a place") << true << u"厨房"_s << kName << 2 << u"类别已存在，请重新输入类别名称！"_s
                                        << u"重复类别"_s << u"Edit_Name"_s;
    QTest::newRow("named like a category") << true << u"砖"_s << kName << 2
                                           << u"类别已存在，请重新输入类别名称！"_s << u"重复类别"_s
                                           << u"Edit_Name"_s;
    QTest::newRow("modify keeps its name") << false << u"砖"_s << kName << 2 << QString() << QString() << QString();
    QTest::newRow("modify to a place name") << false << u"厨房"_s << kName << 2 << QString() << QString()
                                            << QString();
}

void TestItemLibrary::editDialogsShowEveryCaptionWhole_data()
{
    QTest::addColumn<bool>("category");
    QTest::newRow("category") << true;
    QTest::newRow("item") << false;
}

// Each button and box is as large as its caption needs and lies inside its
// parent; no two controls answer the same Alt+letter.
void TestItemLibrary::editDialogsShowEveryCaptionWhole()
{
    QFETCH(bool, category);
    std::unique_ptr<QDialog> dialog;
    if (category)
        dialog = std::make_unique<TForm_EditItemCate>(F.Data->CDS_SYSItemCate);
    else
        dialog = std::make_unique<TForm_EditItem>(*F.Data);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        // Only visible buttons, radio buttons and check boxes are measured.
        if (!widget->isVisibleTo(dialog.get()) || !qobject_cast<QAbstractButton*>(widget))
            continue;
        const QString name = widget->objectName() + u' ' + static_cast<QAbstractButton*>(widget)->text();
        // A push button draws its caption inside the style's margin; a radio
        // button or check box cuts it at its own edge.
        if (!qobject_cast<QPushButton*>(widget))
            QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(name));
        QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), qPrintable(name));
        // Each widget and every ancestor up to the dialog must lie inside its own parent, so a
        // control pushed past the edge of a group box is found as well.
        for (QWidget* w = widget; w != dialog.get(); w = w->parentWidget())
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(name + u" in "_s + w->objectName()));
    }
    // ClashingMnemonics lists the clashing shortcuts; an empty list means none.
    QCOMPARE(KvTest::ClashingMnemonics(dialog.get()), QStringList());
}

void TestItemLibrary::categoryValidation()
{
    QFETCH(bool, isNew);
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(int, mode);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, focus);
    TqxDataSet& cates = F.Data->CDS_SYSItemCate;
    // The count before lets the test check that exactly one row is added for a new category and
    // none on a modify or a refusal.
    const int before = cates.RecordCount();
    TForm_EditItemCate dialog(cates);
    QCOMPARE(dialog.windowTitle(), u"项目分类定义"_s);
    if (isNew) {
        // Starting a new category under 材料 preselects mode 2 and shows 材料 as the parent.
        dialog.BeginNew(u"材料"_s);
        QVERIFY(dialog.RadioButton_Mode[2]->isChecked());
        QCOMPARE(dialog.Label_Parent->text(), u"材料"_s);
    } else {
        QVERIFY(dialog.BeginModify(u"材料"_s, u"砖"_s));
    }
    dialog.Edit_Name->setText(name);
    dialog.ComboBox_Field->setEditText(field);
    dialog.RadioButton_Mode[mode]->setChecked(true);
    // OKClick runs the checks; when they pass there is no prompt and the result is Accepted.
    dialog.OKClick();
    if (message.isEmpty()) {
        QVERIFY(F.Prompter->Records.empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // After Finish(true) the row is found under 材料 with the mode chosen.
        dialog.Finish(true);
        QCOMPARE(cates.RecordCount(), before + (isNew ? 1 : 0));
        QVERIFY(cates.Locate(u"父类别;类别名称"_s, QVariantList{u"材料"_s, name}));
        QCOMPARE(cates.FieldByName(u"过滤模式"_s)->AsInteger(), mode);
    } else {
        QCOMPARE(F.Prompter->MessageTexts(), QStringList{message});
        QCOMPARE(F.Prompter->Last().message.Caption, caption);
        QCOMPARE(F.Prompter->Last().message.Icon, TMsgIcon::Information);
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
        QCOMPARE(dialog.result(), 0);
        // On a refusal the table is left in edit or insert so the input can be corrected;
        // Finish(false) then cancels and the row count returns to its earlier value.
        QVERIFY(cates.State() != TqxDataSetState::Browse); // still open for correction
        dialog.Finish(false);
        QCOMPARE(cates.RecordCount(), before);
    }
}

void TestItemLibrary::renameMovesSubCategories_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("childrenParent");
    QTest::newRow("renamed") << u"建材"_s << u"建材"_s;
    // Here the name stays 材料 and only the filter value changes, so the children keep 材料 as their
    // parent.
    QTest::newRow("only the filter changed") << u"材料"_s << u"材料"_s;
}

void TestItemLibrary::renameMovesSubCategories()
{
    QFETCH(QString, newName);
    QFETCH(QString, childrenParent);
    TqxDataSet& cates = F.Data->CDS_SYSItemCate;
    Window();
    QTreeWidgetItem* material = Choose({u"项目类别"_s, u"材料"_s});
    QVERIFY(material);
    bool modifyMode = false;
    // The window calls RunDialog instead of showing the dialog, so this lambda fills it, presses
    // OK and returns its result.
    Win->RunDialog = [&](QDialog& d) {
        auto& dialog = static_cast<TForm_EditItemCate&>(d);
        modifyMode = !dialog.IsNew();
        dialog.Edit_Name->setText(newName);
        dialog.Edit_Value->setText(u"主材"_s);
        dialog.OKClick();
        return dialog.result();
    };
    Win->ModifyCategory();
    QVERIFY(modifyMode);
    const QStringList subs{u"砖"_s, u"板"_s, u"缸"_s};
    for (const QString& sub : subs) {
        QVERIFY(cates.Locate(u"类别名称"_s, sub));
        // Each of the three subcategories now names the new parent.
        QCOMPARE(cates.FieldByName(u"父类别"_s)->AsString(), childrenParent);
    }
    QVERIFY(cates.Locate(u"类别名称"_s, newName));
    QCOMPARE(cates.FieldByName(u"过滤内容"_s)->AsString(), u"主材"_s);
    // The parent node was read again and shows the category under its new name with its children.
    QTreeWidgetItem* renamed = Win->kvTreeView1->FindPath({u"项目类别"_s, newName});
    QVERIFY(renamed);
    Win->kvTreeView1->setCurrentItem(renamed);
    QCOMPARE(childNames(renamed), subs);
}

void TestItemLibrary::newCategoryUnderNode()
{
    Window();
    QTreeWidgetItem* material = Choose({u"项目类别"_s, u"材料"_s});
    // Collapsed first, so the check below shows that adding a child does not expand it.
    material->setExpanded(false);
    QString parentShown;
    Win->RunDialog = [&](QDialog& d) {
        auto& dialog = static_cast<TForm_EditItemCate&>(d);
        parentShown = dialog.Label_Parent->text();
        dialog.Edit_Name->setText(u"瓷砖"_s);
        dialog.ComboBox_Field->setEditText(kName);
        dialog.Edit_Value->setText(u"瓷"_s);
        dialog.OKClick();
        return dialog.result();
    };
    Win->NewCategory();
    QCOMPARE(parentShown, u"材料"_s);
    // The new category is appended after the existing children.
    QCOMPARE(childNames(material), (QStringList{u"砖"_s, u"板"_s, u"缸"_s, u"瓷砖"_s}));
    QVERIFY(!material->isExpanded());
    // Cancelled: no row is left behind.
    const int rows = F.Data->CDS_SYSItemCate.RecordCount();
    // A rejected dialog leaves no appended row and puts the table back in Browse.
    Win->RunDialog = [](QDialog&) { return int(QDialog::Rejected); };
    Win->NewCategory();
    QCOMPARE(F.Data->CDS_SYSItemCate.RecordCount(), rows);
    QCOMPARE(F.Data->CDS_SYSItemCate.State(), TqxDataSetState::Browse);
}

void TestItemLibrary::deleteCategory()
{
    TqxDataSet& cates = F.Data->CDS_SYSItemCate;
    const int rows = cates.RecordCount();
    Window();
    QTreeWidgetItem* material = Choose({u"项目类别"_s, u"材料"_s});
    // Delete is enabled on a node with children; the refusal comes only when the command runs.
    QVERIFY(Action(u"Action_DeleteCate"_s)->isEnabled());
    Win->DeleteCategory();
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"请先删除子类别！"_s});
    QCOMPARE(cates.RecordCount(), rows);
    QCOMPARE(material->childCount(), 3);

    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    Win->DeleteCategory();
    // A leaf category is removed from both the table and the tree.
    QCOMPARE(cates.RecordCount(), rows - 1);
    QVERIFY(!cates.Locate(u"类别名称"_s, u"砖"_s));
    QCOMPARE(childNames(material), (QStringList{u"板"_s, u"缸"_s}));
}

void TestItemLibrary::refreshKeepsTheFilterSound()
{
    Window();
    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    const QStringList bricks = shown(Win->CDS_SYSItems, kName);
    // Reading the tree again frees the nodes; an item posted afterwards is
    // still judged by a filter that stands.
    Win->RefreshTree();
    TqxDataSet& items = F.Data->CDS_SYSItems;
    items.Append();
    items.FieldByName(kKind)->SetAsString(u"材料"_s);
    items.FieldByName(kName)->SetAsString(u"新地砖"_s);
    items.Post();
    // The window's view must still answer after the refresh has freed the nodes its filter came
    // from.
    QVERIFY(shown(Win->CDS_SYSItems, kName).size() >= bricks.size());
    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    // Selecting the node again shows the new brick after the earlier ones.
    QCOMPARE(shown(Win->CDS_SYSItems, kName), bricks + QStringList{u"新地砖"_s});
}

void TestItemLibrary::actionsAndMenus()
{
    Window();
    QCOMPARE(Win->windowTitle(), u"项目库"_s);
    QVERIFY(Win->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(Win->TabSet1->count(), 1);
    QCOMPARE(Win->TabSet1->tabText(0), u"系统项目库"_s);
    QCOMPARE(Win->kvTreeView1->topLevelItem(0)->text(0), u"项目类别树"_s);
    // Nothing chosen yet: the category commands that need a node are off.
    QVERIFY(!Action(u"Action_ModifyCate"_s)->isEnabled());
    QVERIFY(!Action(u"Action_DeleteCate"_s)->isEnabled());
    QVERIFY(!Action(u"Action_PasteItem"_s)->isEnabled());
    QCOMPARE(Action(u"Action_NewCate"_s)->text(), u"新建分类(&N)..."_s);
    QCOMPARE(Action(u"Action_NewCate"_s)->toolTip(), u"新建分类"_s);
    QCOMPARE(Action(u"Action_Find"_s)->text(), u"查找项目..."_s);

    // With the root selected, the category cannot be modified or deleted.
    Win->kvTreeView1->setCurrentItem(Win->kvTreeView1->topLevelItem(0));
    QVERIFY(!Action(u"Action_ModifyCate"_s)->isEnabled());
    QVERIFY(!Action(u"Action_DeleteCate"_s)->isEnabled());
    Choose({u"项目类别"_s}); // a system category
    QVERIFY(Action(u"Action_ModifyCate"_s)->isEnabled());
    // 项目类别 can be modified but not deleted.
    QVERIFY(!Action(u"Action_DeleteCate"_s)->isEnabled());
    Choose({u"项目类别"_s, u"材料"_s});
    QVERIFY(Action(u"Action_DeleteCate"_s)->isEnabled());

    // Lists object names, with "-" for each separator, so both the order of the commands and the
    // place of the separators are compared.
    auto menuTexts = [](QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions())
            t << (a->isSeparator() ? u"-"_s : a->objectName());
        return t;
    };
    QCOMPARE(menuTexts(Win->PopupMenu_Tree),
             (QStringList{u"Action_Expand"_s, u"Action_InExpand"_s, u"-"_s, u"Action_NewCate"_s,
                          u"Action_ModifyCate"_s, u"Action_DeleteCate"_s}));
    QCOMPARE(menuTexts(Win->PopupMenu_Grid),
             (QStringList{u"Action_CopyItem"_s, u"Action_PasteItem"_s, u"-"_s, u"Action_NewItem"_s,
                          u"Action_ModifyItem"_s, u"Action_DeleteItem"_s, u"-"_s, u"Action_Find"_s,
                          u"Action_ImportPrices"_s}));

    // Refresh reads the tree again.
    Win->RefreshTree();
    // After the refresh the first child of the root has no children loaded again.
    QCOMPARE(Win->kvTreeView1->topLevelItem(0)->child(0)->childCount(), 0);
}

void TestItemLibrary::copyAndPaste()
{
    Window();
    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    // With no row selected, copying only prompts and leaves the clipboard empty.
    Win->CopyItems();
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"请您先选择项目行，然后在做复制！"_s});
    QCOMPARE(F.Prompter->Last().message.Caption, u"提示"_s);
    QCOMPARE(F.Data->ClipboardCount(), 0);
    F.Prompter->Reset();

    const QStringList bricks = shown(Win->CDS_SYSItems, kName);
    QVERIFY(bricks.size() >= 3);
    // Rows are selected in the order 2, 0, 1, and the clipboard keeps that order.
    selectRows(Win->qxDBGrid1, {2, 0, 1});
    Win->CopyItems();
    QCOMPARE(F.Data->ClipboardCount(), 3);
    QCOMPARE(shown(F.Data->CDS_TempItems, kName), (QStringList{bricks[2], bricks[0], bricks[1]}));
    QVERIFY(!Action(u"Action_PasteItem"_s)->isEnabled()); // until the module tells the count
    Win->SetClipboardCount(F.Data->ClipboardCount());
    QVERIFY(Action(u"Action_PasteItem"_s)->isEnabled());

    const int libraryRows = F.Data->CDS_SYSItems.RecordCount();
    Action(u"Action_PasteItem"_s)->trigger();
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"成功粘贴了 3 条项目到项目库！"_s});
    QCOMPARE(F.Prompter->Last().message.Icon, TMsgIcon::Information);
    QCOMPARE(F.Data->CDS_SYSItems.RecordCount(), libraryRows + 3);
    // The first brick is now there twice: the original and the pasted copy.
    QCOMPARE(rowsNamed(Win->CDS_SYSItems, bricks[0]), 2);
    // Written to the library file at once.
    QCOMPARE(F.Reread()->CDS_SYSItems.RecordCount(), libraryRows + 3);

    // A count of 0 turns paste off again.
    Win->SetClipboardCount(0);
    QVERIFY(!Action(u"Action_PasteItem"_s)->isEnabled());
}

// Items are picked as in any list, by mouse or by keys, and copied with Ctrl+C.
void TestItemLibrary::itemsPickedByMouseAndKeys()
{
    Window();
    Win->show();
    Win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Win.get()));
    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    const QStringList bricks = shown(Win->CDS_SYSItems, kName);
    QVERIFY(bricks.size() >= 4);
    TqxDBGrid* grid = Win->qxDBGrid1;
    // Gives the centre of a cell in viewport coordinates, where the mouse clicks are sent.
    const auto cell = [&](int row, int column) { return grid->visualRect(grid->Model()->index(row, column)).center(); };

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(1, 0));
    // A Shift-click from row 1 to row 3 selects three whole rows, even though it lands in another
    // column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(3, 2));
    QCOMPARE(grid->SelectedRows().Count(), 3);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(shown(F.Data->CDS_TempItems, kName), bricks.mid(1, 3));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(2, 1));
    // A plain click on row 2 and then a Ctrl-click on row 0 select two rows, and they are copied
    // in the order they were clicked.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(0, 1));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(shown(F.Data->CDS_TempItems, kName), (QStringList{bricks[2], bricks[0]}));

    // By keys alone: from the first item down with Shift.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(shown(F.Data->CDS_TempItems, kName), bricks.mid(0, 2));
    // No copy in this sequence found an empty selection.
    QVERIFY(F.Prompter->MessageTexts().isEmpty());
}

void TestItemLibrary::deleteItems()
{
    Window();
    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    const int libraryRows = F.Data->CDS_SYSItems.RecordCount();
    Win->DeleteItems();
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"请先选择项目，然后再做删除！"_s});
    QCOMPARE(F.Data->CDS_SYSItems.RecordCount(), libraryRows);

    const QStringList bricks = shown(Win->CDS_SYSItems, kName);
    // Rows 0 and 2 are selected, and then row 2 is deleted straight from the library.
    selectRows(Win->qxDBGrid1, {0, 2});
    // A selected row deleted elsewhere in the meantime is passed over.
    F.Data->CDS_SYSItems.Locate(kName, bricks[2]);
    F.Data->CDS_SYSItems.Delete();
    F.Prompter->Reset();
    Win->DeleteItems();
    QVERIFY(F.Prompter->Records.empty());
    // Two rows fewer: one deleted by the test, one by the command, with no prompt about the row
    // that was already gone.
    QCOMPARE(F.Data->CDS_SYSItems.RecordCount(), libraryRows - 2);
    QVERIFY(Win->qxDBGrid1->SelectedRows().IsEmpty());
    // The window is left showing the second brick and all bricks from the fourth on.
    QCOMPARE(shown(Win->CDS_SYSItems, kName), bricks.mid(1, 1) + bricks.mid(3));
    QCOMPARE(F.Reread()->CDS_SYSItems.RecordCount(), libraryRows - 2);
}

void TestItemLibrary::newItemCategory_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("category");
    QTest::newRow("材料") << QStringList{u"项目类别"_s, u"材料"_s} << u"材料"_s;
    // Only 材料, whose filter tests the kind for equality (see categoryFilter_data), gives new items
    // a default category; 砖 and the keyword 安装 give none.
    QTest::newRow("砖 below 材料") << QStringList{u"项目类别"_s, u"材料"_s, u"砖"_s} << QString();
    QTest::newRow("a keyword") << QStringList{u"关键词"_s, u"安装"_s} << QString();
}

void TestItemLibrary::newItemCategory()
{
    QFETCH(QStringList, path);
    QFETCH(QString, category);
    Window();
    QVERIFY(Choose(path));
    QCOMPARE(Win->DefaultCategory(), category);
    TqxDataSet& items = F.Data->CDS_SYSItems;
    const int rows = items.RecordCount();
    bool ran = false;
    Win->RunDialog = [&](QDialog& d) {
        ran = true;
        auto& editor = static_cast<TForm_EditItem&>(d);
        // QCOMPARE and QVERIFY return from the function they are used in when they fail; wrapping
        // them in a lambda called at once lets them return from it, while the outer lambda still
        // returns the editor's result as an int.
        [&] {
            QCOMPARE(editor.windowTitle(), u"项目的维护"_s);
            QCOMPARE(items.State(), TqxDataSetState::Insert);
            QCOMPARE(items.FieldByName(kKind)->AsString(), category);
            QCOMPARE(editor.focusWidget(), static_cast<QWidget*>(editor.ComboBox_Category));
            // Another new item from inside the open editor.
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            typeText(editor.Edit_Name, u"新瓷砖"_s);
            // NewClick posts the typed item and starts another insert with the same default
            // category; focus goes to the category box when there is no default, and to the name
            // otherwise.
            editor.NewClick();
            QCOMPARE(items.State(), TqxDataSetState::Insert);
            QCOMPARE(items.FieldByName(kKind)->AsString(), category);
            QCOMPARE(editor.focusWidget(),
                     category.isEmpty() ? static_cast<QWidget*>(editor.ComboBox_Category) : editor.Edit_Name);
            typeText(editor.Edit_Name, u"新瓷砖二"_s);
            // Yes is scripted for the save question that reject asks; both new items, the one
            // posted and the one still being typed, are kept.
            F.Prompter->AnswerButton(mbYes);
            editor.reject();
        }();
        return editor.result();
    };
    Win->NewItem();
    QVERIFY(ran);
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"项目库已被修改，是否保存？"_s});
    QCOMPARE(items.RecordCount(), rows + 2);
    QCOMPARE(F.Reread()->CDS_SYSItems.RecordCount(), rows + 2);
    // New items show in the window when they pass its category.
    QCOMPARE(rowsNamed(Win->CDS_SYSItems, u"新瓷砖"_s), category.isEmpty() ? 0 : 1);
}

void TestItemLibrary::editorOpensOnSelectedItem()
{
    Window();
    Choose({u"项目类别"_s, u"材料"_s});
    // The library's own cursor is put on its first row while the window's view goes to row 4; the
    // editor must open on the window's row.
    F.Data->CDS_SYSItems.First();
    const QStringList materials = shown(Win->CDS_SYSItems, kName);
    Win->CDS_SYSItems.GotoBookmark(Win->CDS_SYSItems.BookmarkAt(4));
    QString opened;
    Win->RunDialog = [&](QDialog& d) {
        auto& editor = static_cast<TForm_EditItem&>(d);
        opened = editor.Edit_Name->text();
        // Returning 0 closes the editor without changing anything.
        return 0;
    };
    Win->ModifyItem();
    QCOMPARE(opened, materials[4]);
}

void TestItemLibrary::editorNoneCategory()
{
    TqxDataSet& items = F.Data->CDS_SYSItems;
    items.First();
    TForm_EditItem editor(*F.Data);
    // The first entry is "<无>", and the current text is the kind of the first item.
    QCOMPARE(editor.ComboBox_Category->itemText(0), u"<无>"_s);
    QCOMPARE(editor.ComboBox_Category->currentText(), items.FieldByName(kKind)->AsString());
    QCOMPARE(editor.ComboBox_Category->maxVisibleItems(), 20);
    editor.ComboBox_Category->setCurrentIndex(0);
    // textActivated is emitted by hand, because setCurrentIndex does not emit it; only user
    // interaction does.
    Q_EMIT editor.ComboBox_Category->textActivated(u"<无>"_s);
    // Choosing "<无>" puts the row in Edit and clears its kind.
    QCOMPARE(items.State(), TqxDataSetState::Edit);
    QCOMPARE(items.FieldByName(kKind)->AsString(), QString());
    items.Post();
    editor.ShowRow();
    QCOMPARE(editor.ComboBox_Category->currentText(), u"<无>"_s);
    // Leaving the field on "<无>": new items start without a category.
    editor.SetDefaultCategory(u"材料"_s);
    // The focus-out event is sent directly; leaving the box on "<无>" clears the default category.
    QEvent out(QEvent::FocusOut);
    QApplication::sendEvent(editor.ComboBox_Category, &out);
    QCOMPARE(editor.DefaultCategory(), QString());
}

void TestItemLibrary::editorCloseQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no discards") << int(mbNo);
    QTest::newRow("cancel keeps the editor") << int(mbCancel);
    QTest::newRow("yes saves") << int(mbYes);
}

void TestItemLibrary::editorCloseQuestion()
{
    QFETCH(int, answer);
    TqxDataSet& items = F.Data->CDS_SYSItems;
    const int rows = items.RecordCount();
    items.First();
    const QString firstName = items.FieldByName(kName)->AsString();
    TForm_EditItem editor(*F.Data);
    QCOMPARE(editor.Edit_Name->text(), firstName);
    // A changed item, an item appended and posted, one more being typed.
    typeText(editor.Edit_Name, u"改"_s);
    // NextClick moves on after the change, and the two NewClick calls post one new item and start
    // another.
    editor.NextClick();
    editor.NewClick();
    typeText(editor.Edit_Name, u"新增一"_s);
    editor.NewClick();
    typeText(editor.Edit_Name, u"新增二"_s);
    F.Prompter->AnswerButton(answer);
    editor.reject();
    const TMessageRequest& ask = F.Prompter->Last().message;
    QCOMPARE(ask.Text, u"项目库已被修改，是否保存？"_s);
    QCOMPARE(ask.Buttons, mbYes | mbNo | mbCancel);
    QCOMPARE(ask.Icon, TMsgIcon::Question);
    // Cancel keeps the editor open, with the second new item still being inserted.
    if (answer == mbCancel) {
        QCOMPARE(editor.result(), 0);
        QCOMPARE(items.State(), TqxDataSetState::Insert);
        return;
    }
    QCOMPARE(items.State(), TqxDataSetState::Browse);
    // Yes and No both leave no pending changes.
    QCOMPARE(items.ChangeCount(), 0);
    const bool kept = answer == mbYes;
    // No undoes even the rows already posted by NextClick and NewClick, so the table returns to
    // its earlier count and the first item keeps its old name; Yes keeps both new items and the
    // changed name.
    QCOMPARE(items.RecordCount(), rows + (kept ? 2 : 0));
    QCOMPARE(rowsNamed(items, firstName), kept ? 0 : 1);
    QCOMPARE(rowsNamed(items, u"新增一"_s), kept ? 1 : 0);
    QCOMPARE(F.Reread()->CDS_SYSItems.RecordCount(), rows + (kept ? 2 : 0));
}

// An item saved with another item's code is told and saved all the same.
void TestItemLibrary::editorTellsACodeInUse()
{
    TqxDataSet& items = F.Data->CDS_SYSItems;
    {
        TForm_EditItem editor(*F.Data);
        editor.SetDefaultCategory(u"地板工程"_s);
        editor.NewClick();
        typeText(editor.Edit_Name, u"实木地板"_s);
        typeText(editor.Edit_QueryCode, u"SMFHDB"_s);
        editor.SaveClick();
        // The prompt names the item that already holds the code, and the save goes ahead.
        QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"查询码“SMFHDB”已被“实木复合地板”使用。"_s});
        QCOMPARE(F.Prompter->Last().message.Caption, u"提示"_s);
        QCOMPARE(F.Prompter->Last().message.Icon, TMsgIcon::Information);
        // Changing its price keeps the code it has: nothing more is told.
        typeText(editor.Edit_Price, u"199"_s);
        editor.SaveClick();
        // Still one prompt: saving again with the same code tells nothing more.
        QCOMPARE(F.Prompter->Records.size(), size_t(1));
        editor.reject();
        QCOMPARE(F.Prompter->Records.size(), size_t(1)); // nothing left to ask about
    }
    const auto saved = F.Reread();
    QVERIFY(saved->CDS_SYSItems.Locate(kName, u"实木地板"_s));
    QCOMPARE(saved->CDS_SYSItems.FieldByName(u"查询码"_s)->AsString(), u"SMFHDB"_s);
    QCOMPARE(saved->CDS_SYSItems.FieldByName(u"单价"_s)->AsFloat(), 199.0);
    // The editor gone, posting the library tells nothing.
    items.Append();
    items.FieldByName(kName)->SetAsString(u"实木地板二"_s);
    items.FieldByName(u"查询码"_s)->SetAsString(u"smfhdb"_s);
    // The same code in lower case, posted straight to the table, adds no prompt.
    items.Post();
    QCOMPARE(F.Prompter->Records.size(), size_t(1));
}

void TestItemLibrary::categoryTellsACodeInUse()
{
    Window();
    QVERIFY(Choose({u"项目类别"_s, u"材料"_s}));
    Win->RunDialog = [&](QDialog& d) {
        auto& dialog = static_cast<TForm_EditItemCate&>(d);
        dialog.Edit_Name->setText(u"瓷砖"_s);
        dialog.ComboBox_Field->setEditText(kName);
        dialog.Edit_Value->setText(u"瓷"_s);
        dialog.Edit_QueryCode->setText(u"CL"_s);
        dialog.OKClick();
        return dialog.result();
    };
    Win->NewCategory();
    // CL is already held by the category 材料; the new category is saved with it all the same.
    QCOMPARE(F.Prompter->MessageTexts(), QStringList{u"查询码“CL”已被“材料”使用。"_s});
    QCOMPARE(F.Prompter->Last().message.Caption, u"提示"_s);
    TqxDataSet& cates = F.Data->CDS_SYSItemCate;
    QVERIFY(cates.Locate(u"类别名称"_s, u"瓷砖"_s));
    QCOMPARE(cates.FieldByName(u"查询码"_s)->AsString(), u"CL"_s);
}

void TestItemLibrary::editorsHoldWhatTheFieldsHold_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("refusal");
    // Builds the refusal text for a limit of n bytes.
    const auto tooLong = [](int n) -> QString {
        return u"超出了该栏的长度：最多 "_s + QString::number(n) + u" 个字节（一个汉字占 2 个字节）"_s;
    };
    // 100 × 砖 at 2 bytes each is 200 bytes and fits exactly; one more ASCII letter makes 201 and
    // is refused.
    QTest::newRow("item name, 200 bytes") << u"item"_s << u"Edit_Name"_s << QString(100, u'砖') << QString();
    QTest::newRow("item name, 201 bytes") << u"item"_s << u"Edit_Name"_s << QString(100, u'砖') + u'a' << tooLong(200);
    // 11 × 米 is 22 bytes, over the unit's limit of 20.
    QTest::newRow("item unit, too long") << u"item"_s << u"ComboBox_Unit"_s << QString(11, u'米') << tooLong(20);
    // Characters with no GBK encoding are refused whole, with the character named in the message.
    QTest::newRow("item remark, emoji") << u"item"_s << u"Edit_Memo"_s << u"含\U0001F600"_s
                                        << u"“\U0001F600”不能保存在文件中（不是 GBK 字符）"_s;
    // 26 × 类 is 52 bytes, over the limit of 50.
    QTest::newRow("category name, too long") << u"category"_s << u"Edit_Name"_s << QString(26, u'类') << tooLong(50);
    QTest::newRow("category value, Korean") << u"category"_s << u"Edit_Value"_s << u"한"_s
                                            << u"“한”不能保存在文件中（不是 GBK 字符）"_s;
}

// The item and category editors take, typed or pasted at once, only what
// their fields hold; the row never gets a text cut short or a "?".
void TestItemLibrary::editorsHoldWhatTheFieldsHold()
{
    QFETCH(QString, dialog);
    QFETCH(QString, edit);
    QFETCH(QString, input);
    QFETCH(QString, refusal);
    F.Data->CDS_SYSItems.First();
    F.Data->CDS_SYSItemCate.First();
    std::unique_ptr<QDialog> d;
    if (dialog == u"item"_s)
        d = std::make_unique<TForm_EditItem>(*F.Data);
    else
        d = std::make_unique<TForm_EditItemCate>(F.Data->CDS_SYSItemCate);
    QWidget* w = d->findChild<QWidget*>(edit);
    QVERIFY(w);
    auto* line = qobject_cast<QLineEdit*>(w);
    // A combo box is checked through its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        line = combo->lineEdit();
    QVERIFY(line);
    const QString before = line->text();
    // Everything is selected, so the input replaces the whole text: accepted, the text equals the
    // input exactly; refused, the old text stays unchanged.
    line->selectAll();
    typeText(line, input);
    QCOMPARE(line->text(), refusal.isEmpty() ? input : before);
    // LastInputRefusal is empty when the input was accepted.
    QCOMPARE(LastInputRefusal(line), refusal);
}

void TestItemLibrary::minimumSize()
{
    Window();
    Win->show();
    QVERIFY(QTest::qWaitForWindowExposed(Win.get()));
    // A size below the minimum is raised to 350×200; a wide but too low size keeps its width of
    // 600 and only its height is raised to 200.
    Win->resize(200, 120);
    QCOMPARE(Win->size(), QSize(350, 200));
    Win->resize(600, 150);
    QCOMPARE(Win->size(), QSize(600, 200));
}

void TestItemLibrary::gridLayoutKept()
{
    // Every price of the library (four figures among them) is shown whole,
    // also after a layout that left its column too narrow.
    const auto pricesWhole = [this] {
        TqxDBGrid* grid = Win->qxDBGrid1;
        const TqxColumn* price = grid->FindColumn(u"单价"_s);
        int widest = 0;
        for (int row = 0; row < grid->Model()->rowCount(); ++row)
            widest = std::max(widest, grid->fontMetrics().horizontalAdvance(grid->Model()->index(row, price->Index()).data().toString()));
        // A price fits when its widest text plus a margin on each side is within the column width;
        // an empty grid counts as a failure, so the check cannot pass with nothing to measure.
        return grid->Model()->rowCount() > 0 && widest + 2 * TqxDBGrid::CellTextMargin <= price->Width();
    };
    Window();
    QVERIFY(pricesWhole());
    const QString file = Win->GridLayoutFile();
    QVERIFY(!file.isEmpty());
    // No layout file exists until the window closes.
    QVERIFY(!QFile::exists(file));
    Win->qxDBGrid1->FindColumn(u"备注"_s)->SetWidth(211);
    Win->qxDBGrid1->FindColumn(u"单位"_s)->SetVisible(false);
    // The price column is narrowed to 20, so on reopening it must be widened again.
    Win->qxDBGrid1->FindColumn(u"单价"_s)->SetWidth(20);
    Win->show();
    // Closing the window writes the layout file.
    Win->close();
    QVERIFY(QFile::exists(file));
    Window();
    QCOMPARE(Win->qxDBGrid1->FindColumn(u"备注"_s)->Width(), 211);
    QVERIFY(!Win->qxDBGrid1->FindColumn(u"单位"_s)->Visible());
    QVERIFY(pricesWhole());
    QCOMPARE(Win->qxDBGrid1->FindColumn(kName)->Width(), 119);
    // A damaged file costs only the widths.
    QVERIFY(KvTest::WriteBytes(file, "项目名称=x\r\n"_ba));
    Window();
    QCOMPARE(Win->qxDBGrid1->FindColumn(u"备注"_s)->Width(), 143);
}

void TestItemLibrary::clipboardWindow()
{
    TForm_ItemClipboard clip(*F.Data);
    QCOMPARE(clip.windowTitle(), u"项目剪贴板"_s);
    QVERIFY(clip.windowFlags() & Qt::WindowStaysOnTopHint);
    QStringList columns;
    for (int i = 0; i < clip.qxDBGrid_Clip->ColumnCount(); ++i)
        columns << clip.qxDBGrid_Clip->Columns(i)->FieldName();
    QCOMPARE(columns, (QStringList{u"施工地点"_s, kKind, kName, u"单位"_s, u"单价"_s, u"备注"_s}));
    // The clipboard grid cannot be edited.
    QVERIFY(clip.qxDBGrid_Clip->ReadOnly());
    TqxDataSet view;
    view.CloneCursor(F.Data->CDS_SYSItems);
    QList<TqxBookmark> rows;
    // Bookmarks of the first three rows are taken from a clone of the library.
    for (int i = 0; i < 3; ++i) {
        rows << view.GetBookmark();
        view.Next();
    }
    F.Data->CopyToClipboard(rows, &view);
    QCOMPARE(clip.qxDBGrid_Clip->Model()->rowCount(), 3);
    // The first clipboard row is made current, so the delete button removes that row.
    F.Data->CDS_TempItems.First();
    clip.ToolButton_Delete->click();
    QCOMPARE(F.Data->ClipboardCount(), 2);
    // Del in the list does the same.
    clip.show();
    clip.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&clip));
    // The grid needs focus for Del to reach it.
    clip.qxDBGrid_Clip->setFocus();
    QTest::keyClick(clip.qxDBGrid_Clip, Qt::Key_Delete);
    QCOMPARE(F.Data->ClipboardCount(), 1);
    clip.ToolButton_Clear->click();
    QCOMPARE(F.Data->ClipboardCount(), 0);
    QCOMPARE(clip.qxDBGrid_Clip->Model()->rowCount(), 0);
}

namespace {

// The shipped sample budget in a grid of its own, as a project window shows it.
struct TBudgetHost {
    // The members are declared in this order because Source is built from &Budget, and the grid,
    // destroyed first, refers to Source.
    TkvYssDataSet Budget;
    TqxDataSource Source{&Budget};
    TqxDBGrid Grid;

    explicit TBudgetHost(const QString& view)
    {
        TKVFile sample;
        const QString stage = qEnvironmentVariable("KV_PRISTINE_STAGE_DIR");
        // When the sample cannot be loaded the budget stays empty; the drop test checks for this.
        if (sample.LoadFromFile(stage + u"/工程/预算示例.KVP"_s))
            Budget.LoadBudget(sample.SectionData(u"预算书"_s).value_or(QByteArray()));
        // The budget is grouped by the field given, which here is the item kind.
        Budget.SetGroupField(view);
        Grid.setObjectName(u"qxDBGrid_Yss"_s);
        Grid.SetDataSource(&Source);
        for (const QString& f : {u"序号"_s, u"施工地点"_s, kKind, kName, u"单位"_s, u"单价"_s, u"数量"_s,
                                 u"金额"_s, u"备注"_s})
            Grid.AddColumn(f);
        Grid.resize(800, 400);
    }
    // Item rows of the budget, by name.
    QStringList Items()
    {
        QStringList names;
        TqxDataSet walk;
        // Only item rows are kept; other row types are passed over.
        walk.CloneCursor(Budget, true);
        for (walk.First(); !walk.Eof(); walk.Next())
            if (walk.FieldByName(u"行类型"_s)->AsInteger() == rtItem)
                names << walk.FieldByName(kName)->AsString();
        return names;
    }
};

} // namespace

void TestItemLibrary::dropBudgetRowsOnLibrary()
{
    TBudgetHost host(kKind);
    QVERIFY(!host.Budget.IsEmpty());
    Window();
    Choose({u"项目类别"_s, u"材料"_s});
    const QStringList materials = shown(Win->CDS_SYSItems, kName);
    // One budget row named like a shown material, one new name, one named
    // like an item of another category (not shown here).
    TqxDataSet& b = host.Budget;
    // The first item whose kind is 吊顶工程: in the library, but not shown under 材料.
    const QString elsewhere = library(F.Data->CDS_SYSItems, [](const QString& kind, const QString&) {
                                  return kind == u"吊顶工程"_s;
                              }).value(0);
    QVERIFY(!elsewhere.isEmpty());
    const QStringList names{materials[0], u"特制防水砂浆"_s, elsewhere};
    b.First();
    int row = 0;
    // The first three item rows are renamed and each is selected; rows of any other type are
    // skipped.
    for (b.First(); !b.Eof() && row < names.size(); b.Next()) {
        if (b.FieldByName(u"行类型"_s)->AsInteger() != rtItem)
            continue;
        b.Edit();
        b.FieldByName(kName)->SetAsString(names[row++]);
        b.Post();
        host.Grid.SetCurrentRowSelected(true);
    }
    QCOMPARE(row, 3);
    const int libraryRows = F.Data->CDS_SYSItems.RecordCount();
    // The drag is marked as coming from the budget grid.
    Drag->BeginDrag(TqxDragInfo::skBudgetGrid, &host.Grid, true);
    QVERIFY(Win->DropBudgetRows(&host.Grid));
    QCOMPARE(Drag->State, TqxDragInfo::dsDropped);
    // Two rows are added: the name already shown under 材料 is skipped, while the 吊顶工程 name is added
    // again because the window does not show it, so names are matched against the window's view.
    QCOMPARE(F.Data->CDS_SYSItems.RecordCount(), libraryRows + 2);
    QCOMPARE(rowsNamed(F.Data->CDS_SYSItems, materials[0]), 1);
    QCOMPARE(rowsNamed(F.Data->CDS_SYSItems, u"特制防水砂浆"_s), 1);
    QCOMPARE(rowsNamed(F.Data->CDS_SYSItems, elsewhere), 2);
    QCOMPARE(F.Reread()->CDS_SYSItems.RecordCount(), libraryRows + 2);
    // Dropped again: every name is there now.
    QVERIFY(!Win->DropBudgetRows(&host.Grid));
    QCOMPARE(F.Data->CDS_SYSItems.RecordCount(), libraryRows + 2);
}

void TestItemLibrary::dropLibraryRowsOnBudget()
{
    TBudgetHost host(kKind);
    TkvBudgetDrop drop(host.Grid, host.Budget, *Drag);
    Window();
    Choose({u"项目类别"_s, u"材料"_s, u"砖"_s});
    const QStringList bricks = shown(Win->CDS_SYSItems, kName);
    QVERIFY(bricks.size() >= 2);
    // Rows 1 and then 0 are selected, so the drop handles them in that order.
    selectRows(Win->qxDBGrid1, {1, 0});
    // The current budget row: the first item of the first group.
    TkvYssDataSet& b = host.Budget;
    // Moves to the first item row; the loop has no body.
    for (b.First(); b.FieldByName(u"行类型"_s)->AsInteger() != rtItem; b.Next()) {
    }
    const QString group = b.CurrentGroup()->GroupName();
    const QString before = b.FieldByName(kName)->AsString();
    const QStringList items = host.Items();
    Drag->BeginDrag(TqxDragInfo::skItemLibrary, Win->qxDBGrid1, true);
    QVERIFY(drop.DropRows(Win->qxDBGrid1));
    QCOMPARE(Drag->State, TqxDragInfo::dsDropped);
    QCOMPARE(host.Items().size(), items.size() + 2);
    // Each row goes before the current one, so the last dropped stands first.
    const qsizetype at = host.Items().indexOf(bricks[0]);
    QCOMPARE(host.Items().mid(at, 3), (QStringList{bricks[0], bricks[1], before}));
    QVERIFY(b.Locate(kName, bricks[1]));
    // A dropped row takes the current group's name as its kind, since the budget is grouped by
    // kind.
    QCOMPARE(b.FieldByName(kKind)->AsString(), group);
    QCOMPARE(b.CurrentGroup()->GroupName(), group);
    // The quantity column is selected, ready for entry.
    QCOMPARE(host.Grid.SelectedColumn()->FieldName(), u"数量"_s);

    // A source that is not a grid, or no selection: nothing.
    QVERIFY(!drop.DropRows(this));
    // The budget grid itself is refused as a source.
    QVERIFY(!drop.DropRows(&host.Grid));
    Win->qxDBGrid1->ClearSelectedRows();
    QVERIFY(!drop.DropRows(Win->qxDBGrid1));
    QCOMPARE(host.Items().size(), items.size() + 2);
}

void TestItemLibrary::dragOverAcceptsOnlyTheOtherSide()
{
    TBudgetHost host(kKind);
    TkvBudgetDrop drop(host.Grid, host.Budget, *Drag);
    host.Grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.Grid));
    const QRect cell = host.Grid.visualRect(host.Grid.Model()->index(3, 3));
    // visualRect is in viewport coordinates; adding the viewport's top-left gives grid
    // coordinates, which DragOver takes.
    const QPoint at = cell.center() + host.Grid.viewport()->geometry().topLeft();
    Drag->BeginDrag(TqxDragInfo::skBudgetGrid, &host.Grid, true);
    // A drag that starts from the budget is refused over the budget.
    QVERIFY(!drop.DragOver(at.x(), at.y()));
    Drag->BeginDrag(TqxDragInfo::skItemLibrary, this, true);
    // A point on the header, not on a row, is refused.
    QVERIFY(!drop.DragOver(2, 2)); // the title row's corner
    QVERIFY(drop.DragOver(at.x(), at.y()));
    QCOMPARE(Drag->State, TqxDragInfo::dsOver);
    // Model row 3 is record 4, since RecNo counts from 1.
    QCOMPARE(host.Budget.RecNo(), 4);

    Window();
    bool accept = true;
    // The drag still comes from the library, so the library grid refuses it.
    Win->qxDBGrid1->OnDragOver(Win->qxDBGrid1, this, 40, 40, dsDragMove, accept);
    QVERIFY(!accept);
    Drag->BeginDrag(TqxDragInfo::skBudgetGrid, &host.Grid, true);
    accept = true;
    Win->qxDBGrid1->OnDragOver(Win->qxDBGrid1, this, 40, 40, dsDragMove, accept);
    QVERIFY(accept);
    Drag->EndDrag();
    // EndDrag ends the drag and clears the dragging flag.
    QCOMPARE(Drag->State, TqxDragInfo::dsEnded);
    QVERIFY(!Drag->Dragging);
}

// A table that could not be read at start: the window says so, its commands
// are off, and the file stays as it was.
void TestItemLibrary::unreadableTableIsReadOnly_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<QStringList>("on");
    const QStringList cateActions{u"Action_NewCate"_s, u"Action_ModifyCate"_s, u"Action_DeleteCate"_s};
    const QStringList itemActions{u"Action_NewItem"_s, u"Action_ModifyItem"_s, u"Action_DeleteItem"_s,
                                  u"Action_PasteItem"_s};
    QTest::newRow("categories") << u"ItemCateDB"_s << cateActions << itemActions;
    // With the items table damaged, new category and copy stay on; the item commands go off.
    QTest::newRow("items") << u"ItemsDB"_s << itemActions << QStringList{u"Action_NewCate"_s, u"Action_CopyItem"_s};
}

void TestItemLibrary::unreadableTableIsReadOnly()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, off);
    QFETCH(QStringList, on);
    const QByteArray shipped = KvTest::ReadBytes(F.File(fileName));
    // Half of the shipped file is kept, so the table cannot be read.
    const QByteArray damaged = shipped.left(shipped.size() / 2);
    QVERIFY(KvTest::WriteBytes(F.File(fileName), damaged));
    F.Data = F.Reread();
    // Reading the damaged table prompts exactly once.
    QCOMPARE(F.Prompter->Records.size(), size_t(1));
    Window();
    // A clipboard count of 1 would turn paste on if the table could be written.
    Win->SetClipboardCount(1);
    QVERIFY(!Win->Label_ReadOnly->isHidden());
    QVERIFY2(Win->Label_ReadOnly->text().contains(fileName), qPrintable(Win->Label_ReadOnly->text()));
    QVERIFY(Win->Label_ReadOnly->text().contains(u"只读"_s));
    // For the items table a category with items is chosen, so the item commands have a node to act
    // on; for the categories the root is selected.
    if (fileName == u"ItemsDB"_s)
        Choose({u"项目类别"_s, u"材料"_s});
    else
        Win->kvTreeView1->setCurrentItem(Win->kvTreeView1->topLevelItem(0));
    for (const QString& a : off)
        QVERIFY2(!Action(a)->isEnabled(), qPrintable(a));
    for (const QString& a : on)
        QVERIFY2(Action(a)->isEnabled(), qPrintable(a));
    // The grid is read-only only when the items table is damaged.
    QCOMPARE(Win->qxDBGrid1->ReadOnly(), fileName == u"ItemsDB"_s);

    // Run anyway (a double-click, a drop), the commands do nothing.
    bool ran = false;
    Win->RunDialog = [&](QDialog&) {
        ran = true;
        return 0;
    };
    if (fileName == u"ItemsDB"_s) {
        Win->ModifyItem();
        Win->NewItem();
        bool accept = true;
        Drag->BeginDrag(TqxDragInfo::skBudgetGrid, this, true);
        // A drag from the budget is refused over a read-only library.
        Win->qxDBGrid1->OnDragOver(Win->qxDBGrid1, this, 40, 40, dsDragMove, accept);
        QVERIFY(!accept);
        Drag->EndDrag();
    } else {
        Win->NewCategory();
    }
    QVERIFY(!ran);
    Win.reset();
    // Closing the data module writes nothing: the file keeps its damaged bytes and there is no
    // further prompt.
    F.Data->DataModuleDestroy();
    QCOMPARE(KvTest::ReadBytes(F.File(fileName)), damaged);
    QCOMPARE(F.Prompter->Records.size(), size_t(1));
}

// A supplier's list brought in from the grid's menu, by keys: the window
// shows the new item at once, and the file holds it.
void TestItemLibrary::priceListFromTheGridMenu()
{
    Window();
    Win->show();
    Win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Win.get()));
    const int before = Win->CDS_SYSItems.RecordCount();
    const QString prices = F.File(u"prices.csv"_s);
    // A price list with a header line and one item.
    FileSystem::WriteFileAtomic(prices, u"名称,单位,价格\r\n新品瓷砖,块,45\r\n"_s.toUtf8());
    // The file dialog is answered with this file and the question that follows with Yes.
    F.Prompter->AnswerFiles({prices}).AnswerButton(mbYes);
    Win->RunDialog = [](QDialog& d) -> int {
        d.show();
        QTest::keyClick(&d, Qt::Key_Return); // the columns as guessed
        return d.result();
    };
    Win->qxDBGrid1->setFocus();
    // The menu key is sent through the window handle, so it reaches the focused grid as a key from
    // the keyboard would.
    QTest::keyClick(Win->windowHandle(), Qt::Key_Menu); // through the window, as a keyboard sends it
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // At most 12 Down presses are made, so the loop ends even if the import command is never
    // reached.
    for (int i = 0; i < 12 && menu->activeAction() != Action(u"Action_ImportPrices"_s); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), Action(u"Action_ImportPrices"_s));
    QTest::keyClick(menu, Qt::Key_Return);
    // QTRY_COMPARE waits, because the import may finish only after events have been processed.
    QTRY_COMPARE(Win->CDS_SYSItems.RecordCount(), before + 1);
    // Every question asked had a scripted answer.
    QCOMPARE(F.Prompter->Unscripted, 0);
    TqxDataSet saved;
    saved.LoadFromFile(F.File(u"ItemsDB"_s));
    QVERIFY(saved.Locate(u"项目名称"_s, u"新品瓷砖"_s));
}

// QTEST_MAIN creates the application and runs each test slot in turn.
QTEST_MAIN(TestItemLibrary)
#include "tst_itemlibrary.moc"
