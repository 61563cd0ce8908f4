/*
 * The preview page shows one prepared report, or a message in its place, in a stack of two
 * widgets. A report command finds the template file through the configuration, fills it with the
 * report source's data into FPrepared, and then either shows the result or shows a message
 * instead. Printing, PDF export and zoom all work from FPrepared, and they are enabled only while
 * it holds pages and the preview is on top. The preview widget draws through Paint whenever it
 * asks for pages. Printing and export use their own printer or file, so they leave the preview's
 * printer untouched.
 */
#include "Win_ProjectPreview.h"

#include "AppClasses.h"
#include "kvPrintChooser.h"
#include "qxActionTable.h"
#include "qxErrors.h"
#include "qxFileSystem.h"
#include "qxPrompter.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// This text takes the place of the budget report, and of the whole document, when no template file
// is found.
const QString TProjectPreview::MissingTemplateText = u"相应的报表文件不存在！如有必要，请重新安装本软件！"_s;

TProjectPreview::TProjectPreview(const TAppGlobalInfo& config, TqxPrompter& prompter, TkvPrintChooser& printChooser,
                                 TkvReportSource& source, QWidget* parent)
    : QWidget(parent), FConfig(config), FPrompter(prompter), FPrintChooser(printChooser), FSource(source)
{
    setObjectName(u"Page_Preview"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(u"ToolBar_Preview"_s);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToolBar->setIconSize(QSize(16, 16));
    auto* header = new QLabel(u"预览、打印当前的预算书..."_s, FToolBar);
    header->setObjectName(u"Label_PreviewHeader"_s);
    header->setContentsMargins(6, 0, 12, 0);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    FToolBar->addWidget(header);
    layout->addWidget(FToolBar);

    // The preview draws through this printer. It has no parent, so the destructor deletes it after
    // the preview.
    FPrinter = new QPrinter(QPrinter::HighResolution);
    FPrinter->setFullPage(true);
    FStack = new QStackedWidget(this);
    FPreview = new QPrintPreviewWidget(FPrinter, FStack);
    FPreview->setObjectName(u"frPreview_Yss"_s);
    FPreview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    FMessage = new QLabel(FStack);
    FMessage->setObjectName(u"Label_PreviewMessage"_s);
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    // The stack's current widget decides whether the report or the message is shown; ShownMessage
    // and the prepared check both read it.
    FStack->addWidget(FPreview);
    FStack->addWidget(FMessage);
    layout->addWidget(FStack, 1);
    // Each updatePreview makes the widget ask again, and Paint draws FPrepared for it.
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this, &TProjectPreview::Paint);

    BuildActions();
    // The first enabling can only run once BuildActions has made the actions.
    UpdateActions();
}

TProjectPreview::~TProjectPreview()
{
    // The preview paints through the printer until it is gone.
    delete FPreview;
    delete FPrinter;
}

QAction* TProjectPreview::Action(const QString& name) const { return ActionOf(this, name); }

// The page's commands, category "预览", by keyboard while the page is shown.
void TProjectPreview::BuildActions()
{
    // Print, export and the three zoom commands share this check: something is prepared, and the
    // preview, not a message, is on top.
    const auto prepared = [this] { return !FPrepared.IsEmpty() && FStack->currentWidget() == FPreview; };
    const QList<QAction*> actions = CreateActions(this, {
        {.Name = u"Preview_Cover"_s, .Caption = u"封面"_s, .Shortcut = QKeySequence(u"Alt+1"_s),
         .Handler = [this] { ShowReport(TkvReportPage::Cover); }, .Icon = u"document-properties"_s, .Checkable = true,
         .Hint = u"预览封面"_s},
        {.Name = u"Preview_ProjectInfo"_s, .Caption = u"工程信息"_s, .Shortcut = QKeySequence(u"Alt+2"_s),
         .Handler = [this] { ShowReport(TkvReportPage::ProjectInfo); }, .Icon = u"documentinfo"_s, .Checkable = true,
         .Hint = u"预览工程信息"_s},
        {.Name = u"Preview_Yss"_s, .Caption = u"预算书"_s, .Shortcut = QKeySequence(u"Alt+3"_s),
         .Handler = [this] { ShowReport(TkvReportPage::Budget); }, .Icon = u"view-list-details"_s, .Checkable = true,
         .Hint = u"预览预算书"_s},
        {.Name = u"Preview_Qfb"_s, .Caption = u"取费表"_s, .Shortcut = QKeySequence(u"Alt+4"_s),
         .Handler = [this] { ShowReport(TkvReportPage::Fees); }, .Icon = u"accessories-calculator"_s,
         .Checkable = true, .Hint = u"预览取费表"_s},
        {.Name = u"Preview_All"_s, .Caption = u"全部"_s, .Shortcut = QKeySequence(u"Alt+5"_s),
         .Handler = [this] { ShowWholeDocument(); }, .Icon = u"document-multiple"_s, .Checkable = true,
         .Hint = u"预览整份文件：封面、工程信息、预算书和取费表"_s},
        {.Name = u"Preview_Print"_s, .Caption = u"打印"_s, .Shortcut = QKeySequence(QKeySequence::Print),
         .Handler = [this] { Print(); }, .Icon = u"document-print"_s, .Hint = u"打印内容"_s, .Enabled = prepared},
        {.Name = u"Preview_ExportPdf"_s, .Caption = u"导出PDF..."_s, .Shortcut = QKeySequence(u"Ctrl+E"_s),
         .Handler = [this] { ExportPdf(); }, .Icon = u"document-export"_s, .Hint = u"把预览中的报表保存为 PDF 文件"_s,
         .Enabled = prepared},
        {.Name = u"Preview_ZoomIn"_s, .Caption = u"放大"_s, .Shortcut = QKeySequence(u"Ctrl+="_s),
         .Handler = [this] { FPreview->zoomIn(); }, .Icon = u"zoom-in"_s, .Hint = u"放大预览"_s, .Enabled = prepared},
        {.Name = u"Preview_ZoomOut"_s, .Caption = u"缩小"_s, .Shortcut = QKeySequence(u"Ctrl+-"_s),
         .Handler = [this] { FPreview->zoomOut(); }, .Icon = u"zoom-out"_s, .Hint = u"缩小预览"_s,
         .Enabled = prepared},
        {.Name = u"Preview_FitWidth"_s, .Caption = u"页宽"_s, .Shortcut = QKeySequence(u"Ctrl+0"_s),
         .Handler = [this] { FPreview->fitToWidth(); }, .Icon = u"zoom-fit-width"_s, .Hint = u"按页面宽度显示"_s,
         .Enabled = prepared},
    });
    // The five checkable report actions form one exclusive group, so checking one in ShowReport or
    // ShowWholeDocument clears the one checked before.
    FReportGroup = new QActionGroup(this);
    FReportGroup->setExclusive(true);
    for (QAction* a : actions) {
        a->setProperty("category", u"预览"_s);
        // The hints name the keys.
        a->setToolTip(a->toolTip() + u" ("_s + a->shortcut().toString(QKeySequence::NativeText) + u")"_s);
        if (a->isCheckable())
            FReportGroup->addAction(a);
    }
    // Ctrl++ is added as a second key for zooming in; the tool tip was built from the first key
    // only and still names just Ctrl+=.
    Action(u"Preview_ZoomIn"_s)->setShortcuts({QKeySequence(u"Ctrl+="_s), QKeySequence(u"Ctrl++"_s)});
    FillToolBar(FToolBar, this,
                {u"Preview_Cover"_s, u"Preview_ProjectInfo"_s, u"Preview_Yss"_s, u"Preview_Qfb"_s, u"Preview_All"_s,
                 u"-"_s, u"Preview_Print"_s, u"Preview_ExportPdf"_s, u"-"_s, u"Preview_ZoomIn"_s, u"Preview_ZoomOut"_s,
                 u"Preview_FitWidth"_s});
}

void TProjectPreview::UpdateActions() { UpdateEnabling(this); }

void TProjectPreview::ShowFor(const QString& lastPage)
{
    // The page the user came from chooses the report. Any other caption triggers nothing, and the
    // preview keeps what it already shows.
    if (lastPage == u"工程信息"_s)
        Action(u"Preview_ProjectInfo"_s)->trigger();
    else if (lastPage == u"预算书"_s)
        Action(u"Preview_Yss"_s)->trigger();
    else if (lastPage == u"取费表"_s)
        Action(u"Preview_Qfb"_s)->trigger();
}

void TProjectPreview::ShowReport(TkvReportPage page)
{
    // Report pages map by their int value to action names; the static table is built only once.
    static const QHash<int, QString> kNames = {{int(TkvReportPage::Cover), u"Preview_Cover"_s},
                                               {int(TkvReportPage::ProjectInfo), u"Preview_ProjectInfo"_s},
                                               {int(TkvReportPage::Budget), u"Preview_Yss"_s},
                                               {int(TkvReportPage::Fees), u"Preview_Qfb"_s}};
    // The choice is checked before the report is prepared, so the tool bar shows it even when
    // preparing fails.
    Action(kNames[int(page)])->setChecked(true);
    const QString file = TemplateFile(page);
    // An empty name means that no template is configured or that the file does not exist.
    if (file.isEmpty()) {
        // Only the budget says so; the other reports quietly keep what is shown.
        if (page == TkvReportPage::Budget)
            ShowMessageInstead(MissingTemplateText);
        return;
    }
    // On failure Prepare has already put a message in place, so only success needs showing.
    if (Prepare([&] { return PrepareOne(page, file); }))
        ShowPrepared();
}

bool TProjectPreview::Prepare(const std::function<TkvPreparedReport()>& make)
{
    // Every failure ends with a message shown in place, and ShowMessageInstead clears FPrepared. A
    // refused report gets no dialog; file and other errors also get an error dialog with their own
    // title.
    try {
        FPrepared = make();
        return true;
    } catch (const EReportRefused& e) {
        // In place of the report, so nothing older stays on show to be printed.
        ShowMessageInstead(e.Message);
    } catch (const EFileError& e) {
        Report(u"读取出错"_s, e.Message);
        ShowMessageInstead(e.Message);
    } catch (const Exception& e) {
        Report(u"格式错"_s, e.Message);
        ShowMessageInstead(e.Message);
    }
    return false;
}

QString TProjectPreview::TemplateFile(TkvReportPage page) const
{
    // Only the budget's template key depends on the group field, so each budget view can have its
    // own layout; the other reports pass an empty field.
    const QString key = ProjectReport::TemplateKey(page, page == TkvReportPage::Budget ? FSource.GroupField() : QString());
    const QString file = FConfig.GetFileName(key);
    // An empty result is how callers learn that the template is missing.
    return !file.isEmpty() && FileSystem::FileExists(file) ? file : QString();
}

TkvPreparedReport TProjectPreview::PrepareOne(TkvReportPage page, const QString& file)
{
    // Loading and preparing may throw; the caller's Prepare catches what they throw.
    const TkvReportTemplate t = TkvReportTemplate::Load(file);
    TkvReportData data = FSource.ReportData(page);
    ProjectReport::UseConfiguration(data, FConfig);
    return TkvPreparedReport::Prepare(t, data);
}

// The four reports one after another, as the customer gets them: printed
// as one job, exported as one file. A missing template leaves its report out
// rather than the whole document; a refused one stops it, as it would alone.
void TProjectPreview::ShowWholeDocument()
{
    Action(u"Preview_All"_s)->setChecked(true);
    // All four reports are prepared inside one Prepare call, so an exception from any one of them
    // drops the whole document.
    const bool prepared = Prepare([this] {
        TkvPreparedReport all;
        for (TkvReportPage page :
             {TkvReportPage::Cover, TkvReportPage::ProjectInfo, TkvReportPage::Budget, TkvReportPage::Fees}) {
            const QString file = TemplateFile(page);
            if (!file.isEmpty())
                all.Append(PrepareOne(page, file));
        }
        return all;
    });
    if (!prepared)
        return;
    // With every template missing, nothing was appended and the message is shown instead.
    if (FPrepared.IsEmpty()) {
        ShowMessageInstead(MissingTemplateText);
        return;
    }
    ShowPrepared();
}

QString TProjectPreview::ShownMessage() const
{
    return FStack->currentWidget() == FMessage ? FMessage->text() : QString();
}

void TProjectPreview::ShowMessageInstead(const QString& text)
{
    // Clearing FPrepared here disables printing, export and zoom once UpdateActions reads the
    // prepared check again.
    FPrepared = TkvPreparedReport();
    FMessage->setText(text);
    FStack->setCurrentWidget(FMessage);
    UpdateActions();
}

void TProjectPreview::ShowPrepared()
{
    FStack->setCurrentWidget(FPreview);
    // The preview's printer takes the first page's layout before the preview redraws, and
    // updatePreview asks Paint for the pages again.
    FPrinter->setPageLayout(FPrepared.FirstPageLayout());
    FPreview->updatePreview();
    // Another report starts at its top, not where the last one was scrolled to.
    FPreview->setCurrentPage(1);
    UpdateActions();
}

void TProjectPreview::Paint(QPrinter* printer)
{
    printer->setFullPage(true);
    FPrepared.Paint(*printer);
}

void TProjectPreview::Report(const QString& caption, const QString& text)
{
    TMessageRequest r;
    r.Text = text;
    r.Caption = caption;
    r.Icon = TMsgIcon::Error;
    FPrompter.Message(r);
}

void TProjectPreview::Print()
{
    if (FPrepared.IsEmpty())
        return;
    // A printer of its own, so what the print dialog sets does not change the preview's printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(FPrepared.FirstPageLayout());
    printer.setDocName(u"Kavelin 打印"_s);
    // False means the user turned the print dialog down.
    if (!FPrintChooser.ChoosePrinter(printer, FPrepared.PageCount(), this))
        return;
    printer.setFullPage(true);
    const bool range = printer.printRange() == QPrinter::PageRange;
    // With a page range, its first and last pages are passed; otherwise 0 and 0, the values
    // QPrinter itself reports when no range is set.
    FPrepared.Paint(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

void TProjectPreview::ExportPdf()
{
    if (FPrepared.IsEmpty())
        return;
    TFileRequest r;
    r.Kind = TFileDialogKind::Save;
    r.Title = u"导出PDF"_s;
    r.Filter = u"PDF 文件(*.pdf)|*.pdf"_s;
    r.DefaultExt = u"pdf"_s;
    // The dialog starts in the "工程" folder, with the file named after the project.
    r.InitialDir = FConfig.GetPath(u"工程"_s);
    r.FileName = FSource.ProjectName();
    r.OverwritePrompt = true;
    const QStringList files = FPrompter.ChooseFiles(r);
    if (files.isEmpty())
        return;
    QString file = files.first();
    // An extension is added only when there is none: "abc" becomes "abc.pdf", while "abc.v2" stays
    // as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += u".pdf"_s;
    try {
        FPrepared.SavePdf(file, FSource.ProjectName());
    } catch (const Exception& e) {
        // A failed save shows only the error, never the success message.
        Report(u"保存失败"_s, e.Message);
        return;
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    TMessageRequest done;
    done.Caption = u"导出PDF"_s;
    done.Text = u"已导出到 "_s + shown + u"（共 "_s + QString::number(FPrepared.PageCount()) +
                u" 页）。\n要打开它所在的文件夹吗？"_s;
    done.Icon = TMsgIcon::Information;
    done.Buttons = mbYes | mbNo;
    // No is the default, so Enter alone does not open a folder.
    done.DefaultButton = mbNo;
    if (FPrompter.Message(done) == mbYes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}
