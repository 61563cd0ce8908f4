// The preview page on a copy of the shipped installation: which report comes
// up for which page and view, what the budget report leaves out, what a
// missing template does, and printing and PDF export through their seams.

#include "AppClasses.h"
#include "GbkText.h"
#include "KvTestSupport.h"
#include "Win_ProjectPreview.h"
#include "kvPrintChooser.h"
#include "kvQfbDataSet.h"
#include "kvYssDataSet.h"
#include "qxScriptedPrompter.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// Answers the page's print dialog from the test: counts each call, records the page count it was
// offered and always points the printer at a PDF file, so a printout that goes ahead leaves a file
// the test can read.
class ScriptedPrintChooser final : public TkvPrintChooser {
public:
    // False reports the dialog as cancelled; print() uses it to check that no file is written.
    bool Answer = true;
    QString OutputFile;
    // Stays 0 when Print is called with nothing prepared, since the dialog is never opened then.
    int Asked = 0;
    int PageCount = 0;
    bool ChoosePrinter(QPrinter& printer, int pageCount, QWidget*) override
    {
        ++Asked;
        PageCount = pageCount;
        // The printer is set up even when Answer is false, so the missing file after a cancel
        // shows that the page did not print.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(OutputFile);
        return Answer;
    }
};

// Report source handed to the page: it ignores which page is asked for and rebuilds the data from
// the budget, fees, information lines and remarks on every call, so a field a test changes shows
// up on the next trigger.
class ProjectSource final : public TkvReportSource {
public:
    TkvYssDataSet Budget;
    TkvQfbDataSet Fees;
    // key=value lines; companyValueWins checks that a value set in the configuration under the
    // same key replaces the one given here.
    QStringList Information = {u"工程名称=样板间"_s, u"客户姓名=张先生"_s, u"地址=文三路 88 号"_s};
    QString Remarks = u"老房翻新"_s;
    // Returned by GroupField; budgetTemplateByView sets it to place, category or empty to pick the
    // budget template, and the default matches the group field init sets on Budget.
    QString View = u"施工地点"_s;

    TkvReportData ReportData(TkvReportPage) override
    {
        return ProjectReport::Data(Budget, Fees, Information, Remarks);
    }
    QString GroupField() const override { return View; }
    QString ProjectName() const override { return u"样板间"_s; }
};

} // namespace

// Each test function runs on a fresh copy and page built by init and destroyed by cleanup.
class TestProjectPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void actions_data();
    void actions();
    void showForLastPage_data();
    void showForLastPage();
    void budgetTemplateByView_data();
    void budgetTemplateByView();
    void budgetLeavesOutGeneratedAndNamelessRows();
    void missingTemplates();
    void damagedTemplate();
    void companyValueWins();
    void print();
    void exportPdf();
    void wholeDocument();

private:
    // Appends one item row at quantity 2; an empty name leaves the name field unset, and the
    // budget report drops such rows.
    void addItem(const QString& place, const QString& kind, const QString& name, double price);
    QString path(const QString& name) const { return FDir->path() + u'/' + name; }

    // The page is built from references to the config, prompter, chooser and source, so cleanup
    // must destroy it before them.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TAppGlobalInfo> FConfig;
    std::unique_ptr<TqxScriptedPrompter> FPrompter;
    std::unique_ptr<ScriptedPrintChooser> FChooser;
    std::unique_ptr<ProjectSource> FSource;
    std::unique_ptr<TProjectPreview> FPage;
};

void TestProjectPreview::addItem(const QString& place, const QString& kind, const QString& name, double price)
{
    TkvYssDataSet& b = FSource->Budget;
    b.Append();
    b.FieldByName(u"行类型"_s)->SetAsInteger(rtItem);
    b.FieldByName(u"施工地点"_s)->SetAsString(place);
    b.FieldByName(u"项目类别"_s)->SetAsString(kind);
    if (!name.isEmpty())
        b.FieldByName(u"项目名称"_s)->SetAsString(name);
    b.FieldByName(u"单位"_s)->SetAsString(u"平方米"_s);
    b.FieldByName(u"单价"_s)->SetAsFloat(price);
    // With the quantity fixed at 2, line totals are twice the price: 50 and 120 for the two named
    // items, 1975.30 for the nameless one.
    b.FieldByName(u"数量"_s)->SetAsFloat(2);
    b.Post();
}

void TestProjectPreview::init()
{
    // A private copy of the shipped installation that knows where it is.
    FDir = std::make_unique<QTemporaryDir>();
    // Each test works on its own copy of the pristine stage, so deleting or damaging templates
    // affects only that test.
    KvTest::CopyTree(qEnvironmentVariable("KV_PRISTINE_STAGE_DIR"), FDir->path());
    QString app = Gbk::Decode(KvTest::ReadBytes(path(u"App"_s)));
    // Only an App= line that is empty and framed by CRLF endings is rewritten to the copy's native
    // path plus a slash; the file is decoded and encoded as GBK so its other text survives the
    // round trip.
    app.replace(u"\r\nApp=\r\n"_s, u"\r\nApp="_s + QDir::toNativeSeparators(FDir->path()) + u"/\r\n"_s);
    QVERIFY(KvTest::WriteBytes(path(u"App"_s), Gbk::Encode(app)));
    FPrompter = std::make_unique<TqxScriptedPrompter>();
    FConfig = std::make_unique<TAppGlobalInfo>();
    FConfig->WriteBackOnFree = false;
    QVERIFY(FConfig->Initialize(FDir->path(), {}));
    // The company name in the settings is what the cover and whole-document tests search for.
    FConfig->SetVariantValue(u"单位名称"_s, u"杭州美家装饰"_s);

    FSource = std::make_unique<ProjectSource>();
    addItem(u"客厅"_s, u"油漆工程"_s, u"墙面乳胶漆"_s, 25);
    addItem(u"餐厅"_s, u"地板工程"_s, u"地砖铺贴"_s, 60);
    // Same place as the first row, so the place subtotal shows whether the nameless row was
    // counted.
    addItem(u"客厅"_s, u"地板工程"_s, QString(), 987.65); // a row without a name
    // Grouping by place matches ProjectSource's default View.
    FSource->Budget.SetGroupField(u"施工地点"_s);
    FSource->Fees.AppendRow();
    FSource->Fees.Edit();
    // One fee row whose amount the reports show as 1,234.50, with thousands separator and two
    // decimals.
    FSource->Fees.FieldByName(u"取费名称"_s)->SetAsString(u"总费用"_s);
    FSource->Fees.FieldByName(u"金额"_s)->SetAsFloat(1234.5);
    FSource->Fees.Post();

    FChooser = std::make_unique<ScriptedPrintChooser>();
    FChooser->OutputFile = path(u"printed.pdf"_s);
    // Built only after the source is filled; sized and shown so key clicks and visibility checks
    // have a real window.
    FPage = std::make_unique<TProjectPreview>(*FConfig, *FPrompter, *FChooser, *FSource);
    FPage->resize(900, 700);
    FPage->show();
}

void TestProjectPreview::cleanup()
{
    // Reverse order of construction, ending with the temporary directory, which removes the copy.
    FPage.reset();
    FChooser.reset();
    FSource.reset();
    FConfig.reset();
    FPrompter.reset();
    FDir.reset();
}

// One row per toolbar action: the five report actions are checkable members of an action group,
// print and export are plain actions.
void TestProjectPreview::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("radio");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("cover") << u"Preview_Cover"_s << u"封面"_s << u"预览封面"_s << true << QKeySequence(u"Alt+1"_s);
    QTest::newRow("info") << u"Preview_ProjectInfo"_s << u"工程信息"_s << u"预览工程信息"_s << true
                          << QKeySequence(u"Alt+2"_s);
    QTest::newRow("budget") << u"Preview_Yss"_s << u"预算书"_s << u"预览预算书"_s << true << QKeySequence(u"Alt+3"_s);
    QTest::newRow("fees") << u"Preview_Qfb"_s << u"取费表"_s << u"预览取费表"_s << true << QKeySequence(u"Alt+4"_s);
    QTest::newRow("all") << u"Preview_All"_s << u"全部"_s << u"预览整份文件：封面、工程信息、预算书和取费表"_s << true
                         << QKeySequence(u"Alt+5"_s);
    QTest::newRow("print") << u"Preview_Print"_s << u"打印"_s << u"打印内容"_s << false
                           << QKeySequence(QKeySequence::Print);
    QTest::newRow("pdf") << u"Preview_ExportPdf"_s << u"导出PDF..."_s << u"把预览中的报表保存为 PDF 文件"_s << false
                         << QKeySequence(u"Ctrl+E"_s);
}

void TestProjectPreview::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(bool, radio);
    QFETCH(QKeySequence, key);
    QAction* a = FPage->findChild<QAction*>(name);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    // The hint, and in the tool tip the key too.
    QCOMPARE(a->statusTip(), hint);
    // Tool tip is the hint, a space and the shortcut's native text in parentheses, e.g. the
    // cover's hint followed by (Alt+1) where NativeText renders it that way.
    QCOMPARE(a->toolTip(), hint + u" ("_s + key.toString(QKeySequence::NativeText) + u")"_s);
    QCOMPARE(a->shortcut(), key);
    QCOMPARE(a->isCheckable(), radio);
    QCOMPARE(a->actionGroup() != nullptr, radio);
    QVERIFY(FPage->ToolBar()->actions().contains(a));
    QVERIFY(FPage->findChild<QPrintPreviewWidget*>(u"frPreview_Yss"_s));
    QCOMPARE(FPage->findChild<QLabel*>(u"Label_PreviewHeader"_s)->text(), u"预览、打印当前的预算书..."_s);
    // Nothing to print or export before a report is prepared.
    QVERIFY(!FPage->Action(u"Preview_Print"_s)->isEnabled());
    QVERIFY(!FPage->Action(u"Preview_ExportPdf"_s)->isEnabled());
    // A report by its key, the keyboard anywhere on the page.
    if (radio) {
        // The window must be active for the shortcut to fire; sending the key to the preview
        // widget proves it works with focus away from the toolbar.
        FPage->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FPage.get()));
        FPage->Preview()->setFocus();
        // key[0] is the sequence's first chord, split into key and modifiers as keyClick needs.
        QTest::keyClick(FPage->Preview(), Qt::Key(key[0].key()), key[0].keyboardModifiers());
        QVERIFY(a->isChecked());
    }
}

// ShowFor takes the name of the page the user came from; three names map to a report, anything
// else leaves nothing prepared and no report action checked.
void TestProjectPreview::showForLastPage_data()
{
    QTest::addColumn<QString>("lastPage");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("shows");
    QTest::newRow("from the budget") << u"预算书"_s << u"Preview_Yss"_s << u"墙面乳胶漆"_s;
    QTest::newRow("from the information") << u"工程信息"_s << u"Preview_ProjectInfo"_s << u"文三路 88 号"_s;
    QTest::newRow("from the fees") << u"取费表"_s << u"Preview_Qfb"_s << u"1,234.50"_s;
    QTest::newRow("from elsewhere") << u"预览"_s << QString() << QString();
}

void TestProjectPreview::showForLastPage()
{
    QFETCH(QString, lastPage);
    QFETCH(QString, checked);
    QFETCH(QString, shows);
    FPage->ShowFor(lastPage);
    if (checked.isEmpty()) {
        QVERIFY(FPage->Prepared().IsEmpty());
        for (const QString& n : {u"Preview_Cover"_s, u"Preview_ProjectInfo"_s, u"Preview_Yss"_s, u"Preview_Qfb"_s})
            QVERIFY(!FPage->Action(n)->isChecked());
        return;
    }
    QVERIFY(FPage->Action(checked)->isChecked());
    QVERIFY2(FPage->Prepared().Text().contains(shows), qPrintable(FPage->Prepared().Text()));
    QVERIFY(FPage->Action(u"Preview_Print"_s)->isEnabled());
    // Showing a report normally raises no prompt at all.
    QVERIFY(FPrompter->Records.empty());
}

void TestProjectPreview::budgetTemplateByView_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("title");
    QTest::newRow("place") << u"施工地点"_s << u"（按施工地点）"_s;
    QTest::newRow("category") << u"项目类别"_s << u"（按项目类别）"_s;
    // Without a view the template has no group titles, and its total counts 2 items because the
    // nameless row is left out.
    QTest::newRow("none") << QString() << u"工程直接费合计（2 项）"_s;
}

void TestProjectPreview::budgetTemplateByView()
{
    QFETCH(QString, view);
    QFETCH(QString, title);
    FSource->View = view;
    FPage->Action(u"Preview_Yss"_s)->trigger();
    QVERIFY2(FPage->Prepared().Text().contains(title), qPrintable(FPage->Prepared().Text()));
}

void TestProjectPreview::budgetLeavesOutGeneratedAndNamelessRows()
{
    // Taken first to prove the report's filtering neither deletes rows nor leaves a filter on the
    // data set.
    const int rows = FSource->Budget.RecordCount();
    FPage->Action(u"Preview_Yss"_s)->trigger();
    const QString text = FPage->Prepared().Text();
    QVERIFY(text.contains(u"地砖铺贴"_s));
    QVERIFY(!text.contains(u"987.65"_s));
    QVERIFY(text.contains(u"客厅小计（1 项）"_s)); // the template's own subtotal, of the named item only
    // The nameless row's 1975.30 is not part of this sum.
    QVERIFY(text.contains(u"170.00"_s));           // 25 × 2 + 60 × 2
    QCOMPARE(FSource->Budget.RecordCount(), rows);
    QVERIFY(!FSource->Budget.Filtered());
}

void TestProjectPreview::missingTemplates()
{
    FPage->Action(u"Preview_Qfb"_s)->trigger();
    QVERIFY(FPage->Prepared().Text().contains(u"1,234.50"_s));

    // A missing cover leaves the fee report in the preview, without a word.
    QVERIFY(QFile::remove(path(u"Data/ProjectCover.frf"_s)));
    FPage->Action(u"Preview_Cover"_s)->trigger();
    QVERIFY(FPage->Prepared().Text().contains(u"1,234.50"_s));
    QVERIFY(FPage->ShownMessage().isEmpty());

    // A missing budget template says so in the preview.
    QVERIFY(QFile::remove(path(u"Data/PrintYss_Place.frf"_s)));
    FPage->Action(u"Preview_Yss"_s)->trigger();
    QCOMPARE(FPage->ShownMessage(), u"相应的报表文件不存在！如有必要，请重新安装本软件！"_s);
    QVERIFY(FPage->findChild<QLabel*>(u"Label_PreviewMessage"_s)->isVisible());
    QVERIFY(!FPage->Action(u"Preview_Print"_s)->isEnabled());
    QVERIFY(FPrompter->Records.empty());
    // A failed template load must still leave the budget unfiltered.
    QVERIFY(!FSource->Budget.Filtered());

    // Switching to a report whose template exists clears the message and brings the preview back.
    FPage->Action(u"Preview_ProjectInfo"_s)->trigger();
    QVERIFY(FPage->ShownMessage().isEmpty());
    QVERIFY(FPage->Preview()->isVisible());
}

void TestProjectPreview::damagedTemplate()
{
    QVERIFY(KvTest::WriteBytes(path(u"Data/ProjectQfb.frf"_s), Gbk::Encode(u"table data=kvQfbDS\nrow | x\n"_s)));
    FPage->Action(u"Preview_Qfb"_s)->trigger();
    QCOMPARE(FPrompter->Records.size(), size_t(1));
    QCOMPARE(FPrompter->Last().message.Caption, u"格式错"_s);
    QVERIFY(FPrompter->Last().message.Text.contains(u"第 2 行"_s));
}

void TestProjectPreview::companyValueWins()
{
    FPage->Action(u"Preview_Cover"_s)->trigger();
    QVERIFY(FPage->Prepared().Text().contains(u"张先生"_s));
    QVERIFY(FPage->Prepared().Text().contains(u"杭州美家装饰"_s));
    // The cover is rebuilt on the next trigger, and a configuration value under the same key
    // replaces the source's information line.
    FConfig->SetVariantValue(u"客户姓名"_s, u"设置中的客户"_s);
    FPage->Action(u"Preview_Cover"_s)->trigger();
    QVERIFY(FPage->Prepared().Text().contains(u"设置中的客户"_s));
    QVERIFY(!FPage->Prepared().Text().contains(u"张先生"_s));
}

void TestProjectPreview::print()
{
    FPage->Print(); // nothing prepared: no dialog
    QCOMPARE(FChooser->Asked, 0);

    FPage->Action(u"Preview_Yss"_s)->trigger();
    FChooser->Answer = false;
    FPage->Action(u"Preview_Print"_s)->trigger();
    QCOMPARE(FChooser->Asked, 1);
    // The chooser is offered the prepared report's page count.
    QCOMPARE(FChooser->PageCount, FPage->Prepared().PageCount());
    QVERIFY(!QFile::exists(FChooser->OutputFile));

    FChooser->Answer = true;
    FPage->Action(u"Preview_Print"_s)->trigger();
    // A file beginning with %PDF shows the printer really wrote output after a yes.
    QVERIFY(KvTest::ReadBytes(FChooser->OutputFile).startsWith("%PDF"));
}

void TestProjectPreview::exportPdf()
{
    FPage->Action(u"Preview_Qfb"_s)->trigger();
    // A cancelled save dialog still records the suggested file name, the source's project name.
    FPrompter->AnswerCancel();
    FPage->Action(u"Preview_ExportPdf"_s)->trigger();
    QCOMPARE(FPrompter->Last().file.Kind, TFileDialogKind::Save);
    QCOMPARE(FPrompter->Last().file.FileName, u"样板间"_s);

    // Given without an extension; the page adds .pdf.
    FPrompter->AnswerFiles({path(u"取费表"_s)});
    FPage->Action(u"Preview_ExportPdf"_s)->trigger();
    QVERIFY(KvTest::ReadBytes(path(u"取费表.pdf"_s)).startsWith("%PDF"));
    // Where it went, with the folder offered (and not opened by default).
    QCOMPARE(FPrompter->Last().message.Caption, u"导出PDF"_s);
    QVERIFY2(FPrompter->Last().message.Text.contains(QDir::toNativeSeparators(path(u"取费表.pdf"_s))),
             qPrintable(FPrompter->Last().message.Text));
    // Yes/No with No as default, so pressing Enter does not open the folder.
    QCOMPARE(FPrompter->Last().message.Buttons, int(mbYes | mbNo));
    QCOMPARE(FPrompter->Last().message.DefaultButton, int(mbNo));

    // Cleared so the count below holds only this attempt: the save dialog and the failure message.
    FPrompter->Reset();
    FPrompter->AnswerFiles({path(u"no/such/folder/x.pdf"_s)});
    FPage->Action(u"Preview_ExportPdf"_s)->trigger();
    QCOMPARE(FPrompter->Records.size(), size_t(2));
    QCOMPARE(FPrompter->Last().message.Caption, u"保存失败"_s);
}

// The four reports as one document: shown, exported and printed whole, in
// the order the customer reads them.
void TestProjectPreview::wholeDocument()
{
    // Sum of the four reports' page counts, which the whole document must match.
    int separate = 0;
    for (const QString& name : {u"Preview_Cover"_s, u"Preview_ProjectInfo"_s, u"Preview_Yss"_s, u"Preview_Qfb"_s}) {
        FPage->Action(name)->trigger();
        separate += FPage->Prepared().PageCount();
    }
    FPage->Action(u"Preview_All"_s)->trigger();
    QVERIFY(FPage->Action(u"Preview_All"_s)->isChecked());
    // Preview_All belongs to the same exclusive group, so checking it unchecks the fee report.
    QVERIFY(!FPage->Action(u"Preview_Qfb"_s)->isChecked());
    QCOMPARE(FPage->Prepared().PageCount(), separate);
    const QString text = FPage->Prepared().Text();
    const qsizetype cover = text.indexOf(u"杭州美家装饰"_s), info = text.indexOf(u"文三路 88 号"_s),
                    budget = text.indexOf(u"墙面乳胶漆"_s), fees = text.indexOf(u"总费用"_s);
    // Order is checked through the first position of a string found in only one report.
    QVERIFY(cover >= 0 && info > cover && budget > info && fees > budget);

    // Another report starts at its top.
    FPage->Preview()->setCurrentPage(separate);
    QCOMPARE(FPage->Preview()->currentPage(), separate);
    FPage->Action(u"Preview_Yss"_s)->trigger();
    QCOMPARE(FPage->Preview()->currentPage(), 1);

    FPage->Action(u"Preview_All"_s)->trigger();
    FPrompter->AnswerFiles({path(u"全部"_s)});
    FPage->Action(u"Preview_ExportPdf"_s)->trigger();
    const QByteArray pdf = KvTest::ReadBytes(path(u"全部.pdf"_s));
    // Counts page objects by "/Type /Page" followed by a line end, which excludes the "/Type
    // /Pages" tree node.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), separate);
    QVERIFY(FPrompter->Last().message.Text.contains(u"共 %1 页"_s.arg(separate)));

    FPage->Action(u"Preview_Print"_s)->trigger();
    // Printing the whole document offers the chooser the same total page count.
    QCOMPARE(FChooser->PageCount, separate);
}

// Creates the application and runs each test function between init and cleanup.
QTEST_MAIN(TestProjectPreview)
#include "tst_projectpreview.moc"
