// The real prompter's dialogs, built and inspected without being run.

#include "qxFunctions.h"
#include "qxQtPrompter.h"
#include "qxScriptedPrompter.h"
#include "qxUiFunctions.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <QTreeView>
#include <QHeaderView>
#include <QListView>

using namespace Qt::StringLiterals;

class TestQtPrompter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameFilters_data();
    void nameFilters();
    void messageBox_data();
    void messageBox();
    void saveDialog();
    void openDialog();
    void folderDialog();
    void fileDialogColumns_data();
    void fileDialogColumns();
    void overwriteQuestion();
    void installedServices();
};

void TestQtPrompter::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Each filter is description then patterns, separated by "|"; each pair becomes one Qt name
    // filter with the patterns in parentheses.
    QTest::newRow("project") << u"家装工程书(*.KVP)|*.KVP"_s << QStringList{u"家装工程书(*.KVP) (*.KVP)"_s};
    QTest::newRow("two pairs, every file")
        << u"工程模板(*.KVT)|*.KVT|所有文件(*.*)|*.*"_s
        << QStringList{u"工程模板(*.KVT) (*.KVT)"_s, u"所有文件(*.*) (*)"_s};
    // Patterns separated by ";" become space-separated: "图片|*.jpg;*.bmp" gives "图片 (*.jpg *.bmp)".
    QTest::newRow("several patterns") << u"图片|*.jpg;*.bmp"_s << QStringList{u"图片 (*.jpg *.bmp)"_s};
    // An empty description is replaced by the pattern itself.
    QTest::newRow("pattern only") << u"|*.KVD"_s << QStringList{u"*.KVD (*.KVD)"_s};
    QTest::newRow("empty") << QString() << QStringList();
}

void TestQtPrompter::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(TqxQtPrompter::NameFilters(filter), expected);
}

void TestQtPrompter::messageBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("expectedDefault");
    QTest::addColumn<int>("expectedEscape");
    QTest::newRow("OK") << int(mbOK) << int(mbNone) << QStringList{u"确定"_s} << int(mbOK) << int(mbOK);
    // Button texts are compared as sorted sets, so their order here does not matter.
    QTest::newRow("yes/no/cancel, default no") << (mbYes | mbNo | mbCancel) << int(mbNo)
                                               << QStringList{u"取消"_s, u"是(&Y)"_s, u"否(&N)"_s} << int(mbNo)
                                               << int(mbCancel);
    // With no default given, the default is expected to be Yes and Escape to map to No.
    QTest::newRow("yes/no") << (mbYes | mbNo) << int(mbNone) << QStringList{u"是(&Y)"_s, u"否(&N)"_s} << int(mbYes)
                            << int(mbNo);
    // A default not among the buttons is expected to fall back to OK.
    QTest::newRow("default not in the set") << (mbOK | mbCancel) << int(mbYes) << QStringList{u"确定"_s, u"取消"_s}
                                            << int(mbOK) << int(mbCancel);
    // Abort, retry and ignore are expected to leave no escape button.
    QTest::newRow("abort/retry/ignore") << (mbAbort | mbRetry | mbIgnore) << int(mbRetry)
                                        << QStringList{u"中止(&A)"_s, u"重试(&R)"_s, u"忽略(&I)"_s} << int(mbRetry)
                                        << int(mbNone);
}

void TestQtPrompter::messageBox()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(QStringList, texts);
    QFETCH(int, expectedDefault);
    QFETCH(int, expectedEscape);
    // The request lists text, caption, icon, button set and default button.
    const auto box = TqxQtPrompter::BuildMessageBox(
        {u"工程已修改，是否保存？"_s, u"提示"_s, TMsgIcon::Question, buttons, defaultButton});
    QCOMPARE(box->windowTitle(), u"提示"_s);
    QCOMPARE(box->text(), u"工程已修改，是否保存？"_s);
    QCOMPARE(box->icon(), QMessageBox::Question);
    QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
    QStringList shown;
    for (QAbstractButton* b : box->buttons())
        shown.append(b->text());
    // Both lists are sorted because only which buttons exist is checked, not their order.
    shown.sort();
    texts.sort();
    QCOMPARE(shown, texts);
    // ButtonOf maps a Qt button back to its mb value, so defaults and escapes compare as mb
    // values.
    QCOMPARE(TqxQtPrompter::ButtonOf(box->defaultButton()), expectedDefault);
    QCOMPARE(TqxQtPrompter::ButtonOf(box->escapeButton()), expectedEscape);
    // The answer is the button clicked.
    box->show();
    // Clicking the button that matches the expected default must make it the clicked button.
    for (QAbstractButton* b : box->buttons())
        if (TqxQtPrompter::ButtonOf(b) == expectedDefault)
            b->click();
    QCOMPARE(TqxQtPrompter::ButtonOf(box->clickedButton()), expectedDefault);
}

void TestQtPrompter::saveDialog()
{
    QTemporaryDir dir;
    TFileRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = u"工程另存为"_s;
    request.Filter = u"家装工程书(*.KVP)|*.KVP"_s;
    request.InitialDir = dir.path();
    request.DefaultExt = u".KVP"_s;
    request.FileName = u"张先生的家"_s;
    request.OverwritePrompt = true;
    const auto dialog = TqxQtPrompter::BuildFileDialog(request);
    QCOMPARE(dialog->windowTitle(), u"工程另存为"_s);
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    QCOMPARE(dialog->nameFilters(), QStringList{u"家装工程书(*.KVP) (*.KVP)"_s});
    // The ".KVP" default extension is stored without its dot.
    QCOMPARE(dialog->defaultSuffix(), u"KVP"_s);
    // The overwrite question is the prompter's own, asked in Chinese.
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));

    // A name without extension gets the default one.
    QCOMPARE(dialog->selectedFiles(), QStringList{QDir(dir.path()).absoluteFilePath(u"张先生的家.KVP"_s)});
}

void TestQtPrompter::openDialog()
{
    TFileRequest request;
    request.Filter = u"工程模板(*.KVT)|*.KVT|所有文件(*.*)|*.*"_s;
    // An initial folder that does not exist still gives a working dialog.
    request.InitialDir = u"[无此目录]"_s;
    // With no kind set the request is expected to open one existing file; MultiSelect turns this
    // into several.
    QCOMPARE(TqxQtPrompter::BuildFileDialog(request)->fileMode(), QFileDialog::ExistingFile);
    request.MultiSelect = true;
    const auto dialog = TqxQtPrompter::BuildFileDialog(request);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Two filter pairs give two name filters.
    QCOMPARE(dialog->nameFilters().size(), 2);
}

void TestQtPrompter::folderDialog()
{
    QTemporaryDir dir;
    const auto dialog = TqxQtPrompter::BuildFolderDialog(u"选择安装目录"_s, dir.path());
    QCOMPARE(dialog->windowTitle(), u"选择安装目录"_s);
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QCOMPARE(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
}

void TestQtPrompter::fileDialogColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("open") << u"open"_s;
    QTest::newRow("save") << u"save"_s;
    QTest::newRow("folder") << u"folder"_s;
}

// The dialogs open on their details with every column read whole: a long
// Chinese project name, its size, its type and its date.
void TestQtPrompter::fileDialogColumns()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString name = u"二〇二六年十二月 张先生的家 客厅与主卧室装修预算书（第三稿）"_s;
    // A folder and a 2048-byte .KVP file give the view rows to size its columns on.
    QVERIFY(QDir(dir.path()).mkdir(name + u"的附件"_s));
    QFile file(dir.filePath(name + u".KVP"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();
    TFileRequest request;
    request.Kind = kind == u"save"_s ? TFileDialogKind::Save : TFileDialogKind::Open;
    request.Filter = u"家装工程书(*.KVP)|*.KVP"_s;
    request.InitialDir = dir.path();
    const auto dialog = kind == u"folder"_s ? TqxQtPrompter::BuildFolderDialog(u"选择目录"_s, dir.path())
                                            : TqxQtPrompter::BuildFileDialog(request);
    QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
    // Shown and never run, so the test can inspect it and the dialog is freed when the row ends.
    dialog->show(); // shown, not run: nothing waits on it
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* tree = dialog->findChild<QTreeView*>(u"treeView"_s);
    QVERIFY(tree);
    QVERIFY(tree->isVisible());
    // The file system model fills rows asynchronously, hence the retrying compare; the folder
    // dialog lists only the folder, the file dialogs the folder and the .KVP.
    QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), kind == u"folder"_s ? 1 : 2);
    // Queued events are delivered so sizes set through posted events are in place before they are
    // measured.
    QCoreApplication::sendPostedEvents();
    auto* places = dialog->findChild<QListView*>(u"sidebar"_s);
    QVERIFY(places);
    // The side panel is wide enough for its widest entry.
    QVERIFY(places->viewport()->width() >= places->sizeHintForColumn(0));
    QHeaderView* header = tree->header();
    const QAbstractItemView* view = tree; // where the contents' hint is public
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // A column needs the larger of its header's hint and its contents' hint; hidden columns
        // are skipped.
        const int needed = std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
        QVERIFY2(header->sectionSize(column) >= needed,
                 qPrintable(u"column %1: %2 < %3"_s.arg(column).arg(header->sectionSize(column)).arg(needed)));
    }
}

void TestQtPrompter::overwriteQuestion()
{
    const TMessageRequest q = TqxQtPrompter::OverwriteQuestion(u"/home/u/张先生的家.KVP"_s, u"工程另存为"_s);
    // The question starts with the full path, so the user sees which file would be replaced.
    QVERIFY(q.Text.startsWith(u"/home/u/张先生的家.KVP"_s));
    QCOMPARE(q.Caption, u"工程另存为"_s);
    QCOMPARE(q.Buttons, mbYes | mbNo);
    // Enter must not replace a file by accident.
    QCOMPARE(q.DefaultButton, int(mbNo));
}

void TestQtPrompter::installedServices()
{
    // After installing, the global prompter is the Qt one.
    InstallUiServices();
    QVERIFY(dynamic_cast<TqxQtPrompter*>(&Prompter()));
    // Nothing to open is a failure, not a question to the desktop.
    QVERIFY(!ShellOpen(QString()));
    // Both services are set back to null so nothing installed here outlives the test.
    SetPrompter(nullptr);
    SetShellOpener(nullptr);
}

// Generates main() running every private slot of TestQtPrompter.
QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
