// The installation wizard driven as a user would, offscreen, every question
// answered by script.

#include "KvMnemonics.h"
#include "SetupTestSupport.h"
#include "Win_SetupMain.h"
#include "kvInstallFiles.h"
#include "kvSetup.h"
#include "qxCtrls_LabeledEdit.h"
#include "qxScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// One wizard under test: a scripted prompter, a setup built over a test root, and the form on top
// of them. The form is built from the setup and the prompter, so both are declared and constructed
// before it.
struct Wizard {
    explicit Wizard(const QString& root, bool asRoot = false) : setup(environment(root, asRoot)), window(setup, prompter, {0, 0, 0})
    {
        // Each program the form would launch is recorded in started and reported as launched.
        // Tests can then check what Finish starts without running anything.
        window.StartProgram = [this](const QString& program) {
            started << program;
            return true;
        };
    }
    // Temp and home lie under the test root, so anything the installer writes stays inside the
    // test's temporary folder. The asRoot flag selects the system defaults (/opt/…) instead of the
    // home ones (~/.local/opt/…), as defaultFolders shows.
    static TkvSetupEnvironment environment(const QString& root, bool asRoot)
    {
        TkvSetupEnvironment env;
        env.TempPath = root + u"/tmp"_s;
        env.Home = root + u"/home"_s;
        env.Root = asRoot;
        env.ResourceRoot = u":/"_s;
        env.Desktop = TkvDesktopFolders::ForHome(env.Home);
        return env;
    }
    // Builds one digit per button in the order Prev, Next, Cancel, Finish; 1 means enabled. For
    // example, "0110" means only Next and Cancel are enabled, as on the folders page.
    QString buttons() const
    {
        QString s;
        for (const QPushButton* b : {window.Button_Prev, window.Button_Next, window.Button_Cancel, window.Button_Finish})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }

    TqxScriptedPrompter prompter;
    TkvSetup setup;
    TForm_SetupMain window;
    QStringList started;
};

} // namespace

// Each test builds its own Wizard over the fresh root that init makes, so no state carries over
// between tests or data rows.
class TestSetupWizard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void defaultFolders_data();
    void defaultFolders();
    void agreementBackAndForth();
    void mnemonicsOnEveryPage();
    void incompleteFolder_data();
    void incompleteFolder();
    void install_data();
    void install();
    void stopQuestion_data();
    void stopQuestion();
    void failureInTheMiddle();
    void reinstall_data();
    void reinstall();
    void cancelWhileAsking();
    void temporaryFolderFails();

private:
    // Shows the window and waits up to 10 s for the wizard to reach the folders page by itself. It
    // returns false on timeout, so callers wrap it in QVERIFY.
    bool toFolders(Wizard& w);
    // From the folders page through the agreement into the copying.
    void accept(Wizard& w);
    // Lists files recursively, hidden ones included, but not folders. An empty result therefore
    // means no file is left, even if empty folders remain.
    QStringList filesUnder(const QString& dir) const;

    // Replaced in init before every test function and data row; resetting the pointer destroys the
    // previous temporary folder.
    std::unique_ptr<QTemporaryDir> FRoot;
};

// Runs once for the whole run; a failure here skips every test.
void TestSetupWizard::initTestCase() { QVERIFY(RegisterInstallFiles()); }

void TestSetupWizard::init()
{
    FRoot = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(FRoot->path() + u"/home"_s));
    // The file-type tools write into the user's folders: this home's.
    qputenv("HOME", QFile::encodeName(FRoot->path() + u"/home"_s));
    // Without these variables the file-type tools fall back to paths under HOME, which now points
    // into the test root.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

bool TestSetupWizard::toFolders(Wizard& w)
{
    w.window.show();
    return QTest::qWaitFor([&] { return w.window.CurrentPage() == TForm_SetupMain::pgFolders; }, 10000);
}

// The Yes is queued before the second Next because that click asks the confirmation synchronously.
// Callers check the final page right after this returns, so the click runs the whole installation
// before it comes back.
void TestSetupWizard::accept(Wizard& w)
{
    w.window.Button_Next->click();
    w.window.Radio_Accept->click();
    w.prompter.AnswerButton(mbYes);
    w.window.Button_Next->click();
}

QStringList TestSetupWizard::filesUnder(const QString& dir) const
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Every page with the buttons under it: one control per Alt+letter, and
// the letters move through the wizard.
void TestSetupWizard::mnemonicsOnEveryPage()
{
    // First pass: every notebook page is made current without showing the window, and the whole
    // window is checked for clashing letters. A failure names the page's object name and the
    // clashes.
    Wizard w(FRoot->path());
    for (int page = 0; page < w.window.Notebook1->count(); ++page) {
        w.window.Notebook1->setCurrentIndex(page);
        QVERIFY2(KvTest::ClashingMnemonics(&w.window).isEmpty(),
                 qPrintable(w.window.Notebook1->widget(page)->objectName() + u" "_s +
                            KvTest::ClashingMnemonics(&w.window).join(u"; "_s)));
    }
    // Back to the first page before showing, so startup runs to the folders page as it normally
    // does.
    w.window.Notebook1->setCurrentIndex(0);
    QVERIFY(toFolders(w));
    // Key events reach widgets only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Sends Alt+key to the focused widget, or to the window when nothing has focus.
    const auto alt = [&](Qt::Key key) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &w.window;
        QTest::keyClick(to, key, Qt::AltModifier);
    };
    // A button's letter clicks it the way a button is seen to be pressed: a moment later.
    alt(Qt::Key_D);
    // D moves to the agreement, A checks Accept, and U returns to the folders page.
    QTRY_COMPARE(w.window.CurrentPage(), TForm_SetupMain::pgLicense);
    alt(Qt::Key_A);
    QTRY_VERIFY(w.window.Radio_Accept->isChecked());
    QVERIFY(w.window.Button_Next->isEnabled());
    alt(Qt::Key_U);
    QTRY_COMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFolders);
}

void TestSetupWizard::defaultFolders_data()
{
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<QString>("program"); // under the home when it starts with "~"
    QTest::newRow("user") << false << u"~/.local/opt/Orbelle软件/Kavelin/"_s;
    QTest::newRow("root") << true << u"/opt/Orbelle软件/Kavelin/"_s;
}

void TestSetupWizard::defaultFolders()
{
    QFETCH(bool, asRoot);
    QFETCH(QString, program);
    // Expands "~" to the test home, so the user row expects a folder under FRoot/home.
    program.replace(u"~"_s, FRoot->path() + u"/home"_s);
    Wizard w(FRoot->path(), asRoot);
    QCOMPARE(w.window.windowTitle(), u"软件安装向导 － Kavelin"_s);
    QVERIFY(toFolders(w));
    QCOMPARE(w.setup.State, ssAsking);
    QCOMPARE(w.buttons(), u"0110"_s);
    QCOMPARE(w.window.qxHeadPanel1->Description(), u"选择您将本软件安装到的目录..."_s);
    // The preparation gauge has already reached its final value by the time the folders page
    // shows.
    QCOMPARE(w.window.Gauge_Prepare->value(), 6);
    QVERIFY(w.window.Memo_License->toPlainText().size() > 20);

    QCOMPARE(w.window.Edit_Program->text(), program);
    QCOMPARE(w.window.Edit_Project->text(), program + u"工程/"_s);
    QCOMPARE(w.window.Edit_Backup->text(), program + u"备份/"_s);
    QCOMPARE(w.window.Edit_Template->text(), program + u"模板/"_s);

    // The data folders follow the program folder until the user edits one.
    w.window.Edit_Backup->setFocus();
    // Typing over the selection counts as a user edit, so the backup folder stops following. The
    // setText on the program folder below is what drives the others to follow it, appending their
    // own names with a trailing separator.
    w.window.Edit_Backup->selectAll();
    QTest::keyClicks(w.window.Edit_Backup, u"/srv/backup"_s);
    w.window.Edit_Program->setText(u"/srv/Kavelin"_s);
    QCOMPARE(w.window.Edit_Project->text(), u"/srv/Kavelin/工程/"_s);
    QCOMPARE(w.window.Edit_Backup->text(), u"/srv/backup"_s);
    QCOMPARE(w.window.Edit_Template->text(), u"/srv/Kavelin/模板/"_s);

    // Browsing: the program folder gets "Kavelin" appended, the others not.
    w.prompter.AnswerText(u"/data/apps"_s).AnswerText(u"/data/templates"_s).AnswerCancel();
    w.window.Edit_Program->SpeedButton()->click();
    QCOMPARE(w.prompter.Records.back().folderTitle, u"选择安装目录"_s);
    // The program folder's browse appends the product folder and a trailing separator to the
    // chosen folder.
    QCOMPARE(w.window.Edit_Program->text(), u"/data/apps/Kavelin/"_s);
    w.window.Edit_Template->SpeedButton()->click();
    QCOMPARE(w.window.Edit_Template->text(), u"/data/templates"_s);
    w.window.Edit_Project->SpeedButton()->click();
    // The cancelled browse leaves the project folder as it was, still following the program
    // folder.
    QCOMPARE(w.window.Edit_Project->text(), u"/data/apps/Kavelin/工程/"_s);
    w.window.Edit_Program->setText(u"/x/"_s);
    // A folder chosen by browsing counts as edited, so the template no longer follows the program
    // folder.
    QCOMPARE(w.window.Edit_Template->text(), u"/data/templates"_s);
    QCOMPARE(w.window.Edit_Project->text(), u"/x/工程/"_s);
}

void TestSetupWizard::agreementBackAndForth()
{
    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    w.window.Button_Next->click();
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgLicense);
    // On the agreement, Prev and Cancel are enabled and Next is not, because Reject is the default
    // choice.
    QCOMPARE(w.buttons(), u"1010"_s);
    QVERIFY(w.window.Radio_Reject->isChecked());
    w.window.Radio_Accept->click();
    QCOMPARE(w.buttons(), u"1110"_s);

    // Back and forward again: "下一步" waits for a new choice.
    w.window.Button_Prev->click();
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFolders);
    w.window.Button_Next->click();
    // Accept stays checked after returning, yet Next stays disabled until a new click. Clicking
    // Reject keeps it disabled.
    QVERIFY(w.window.Radio_Accept->isChecked());
    QCOMPARE(w.buttons(), u"1010"_s);
    w.window.Radio_Reject->click();
    QCOMPARE(w.buttons(), u"1010"_s);
    w.window.Radio_Accept->click();
    QCOMPARE(w.buttons(), u"1110"_s);

    // No to the confirmation stays on the agreement.
    w.prompter.AnswerButton(mbNo);
    w.window.Button_Next->click();
    QCOMPARE(w.prompter.Last().message.Text, u"已获取足够的信息，下一步就开始复制文件，是否继续？"_s);
    QCOMPARE(w.prompter.Last().message.Caption, u"确认"_s);
    QCOMPARE(w.prompter.Last().message.Icon, TMsgIcon::Question);
    QCOMPARE(w.prompter.Last().message.Buttons, mbYes | mbNo);
    // Answering No leaves both the page and the asking state unchanged.
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgLicense);
    QCOMPARE(w.setup.State, ssAsking);
}

void TestSetupWizard::incompleteFolder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty program folder") << u"Edit_Program"_s << QString() << u"主程序安装目录:请输入一个完整的目录路径！"_s;
    QTest::newRow("blank backup folder") << u"Edit_Backup"_s << u"   "_s << u"备份数据存放目录:请输入一个完整的目录路径！"_s;
    QTest::newRow("relative template folder") << u"Edit_Template"_s << u"模板"_s << u"模板存放目录:请输入一个完整的目录路径！"_s;
}

void TestSetupWizard::incompleteFolder()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    // The data column holds the widget's object name, so each row's field must match a
    // TqxLabeledEdit name on the form.
    auto* edit = w.window.findChild<TqxLabeledEdit*>(field);
    QVERIFY(edit);
    edit->setText(text);
    // The OK answers the warning; exactly one prompt is recorded and the page does not advance.
    // Empty, blank and relative paths are all rejected.
    w.prompter.AnswerButton(mbOK);
    w.window.Button_Next->click();
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFolders);
    QCOMPARE(w.prompter.Records.size(), 1u);
    QTEST(w.prompter.Last().message.Text, "message");
    QCOMPARE(w.prompter.Last().message.Icon, TMsgIcon::Warning);
}

void TestSetupWizard::install_data()
{
    QTest::addColumn<bool>("run");
    QTest::newRow("run Kavelin") << true;
    QTest::newRow("run unchecked") << false;
}

void TestSetupWizard::install()
{
    QFETCH(bool, run);
    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    // A project folder chosen without a trailing separator.
    const QString projects = FRoot->path() + u"/我的工程"_s;
    // The program browse yields FRoot/apps/Kavelin/ and the project browse yields the folder
    // exactly as typed, with no trailing separator.
    w.prompter.AnswerText(FRoot->path() + u"/apps"_s).AnswerText(projects);
    w.window.Edit_Program->SpeedButton()->click();
    w.window.Edit_Project->SpeedButton()->click();
    const QString program = FRoot->path() + u"/apps/Kavelin/"_s;
    // The close box while configuring does nothing at all.
    bool closedWhileConfiguring = false;
    // A zero-interval timer fires each time the event loop runs during the copying. The first time
    // the configure page is current, it tries to close the window once. The wizard must then still
    // reach the finish page.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &w.window, [&] {
        if (!closedWhileConfiguring && w.window.CurrentPage() == TForm_SetupMain::pgConfigure) {
            closedWhileConfiguring = true;
            w.window.close();
        }
    });
    poll.start(0);
    accept(w);
    poll.stop();
    QVERIFY(closedWhileConfiguring);

    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFinish);
    QCOMPARE(w.setup.State, ssFinished);
    QCOMPARE(w.buttons(), u"0001"_s);
    QCOMPARE(w.window.qxHeadPanel1->Description(), u"安装向导已完成软件Kavelin的安装。"_s);
    QCOMPARE(w.window.Gauge_Copy->value(), w.window.Gauge_Copy->maximum());
    // The status label keeps the text of the last step.
    QCOMPARE(w.window.Label_Status->text(), u"安装程序正在创建快捷方式..."_s);
    // Check_Run starts checked.
    QVERIFY(w.window.Check_Run->isChecked());

    SetupTest::VerifyInstalledFiles(SetupTest::FoldersUnder(program, projects, program + u"备份"_s, program + u"模板"_s));
    QVERIFY(QFileInfo(projects + u"/预算示例.KVP"_s).isFile());
    // The settings store the project folder with the trailing separator added.
    QCOMPARE(TqxIniFile(program + u"App"_s).ReadString(u"PATHS"_s, u"工程"_s), projects + u'/');
    QVERIFY(QFileInfo(FRoot->path() + u"/home/Desktop/Kavelin 1.0.desktop"_s).isFile());

    w.window.Check_Run->setChecked(run);
    w.window.Button_Finish->click();
    QVERIFY(!w.window.isVisible());
    // Only a checked box launches the program, as FRoot/apps/Kavelin/Kavelin.
    QCOMPARE(w.started, run ? QStringList{program + u"Kavelin"_s} : QStringList());
    QCOMPARE(w.prompter.Records.size(), 3); // two folders and the confirmation, no question at the end
    // No file remains in the temporary folder; filesUnder ignores folders.
    QCOMPARE(filesUnder(FRoot->path() + u"/tmp"_s), QStringList());
    // Closing after a success removes nothing.
    SetupTest::VerifyInstalledFiles(SetupTest::FoldersUnder(program, projects, program + u"备份"_s, program + u"模板"_s));
}

void TestSetupWizard::stopQuestion_data()
{
    // The answer is stored as int so the row can carry either button value.
    QTest::addColumn<int>("answer");
    QTest::newRow("No: the copying goes on") << int(mbNo);
    QTest::newRow("Yes: the copying stops") << int(mbYes);
}

void TestSetupWizard::stopQuestion()
{
    QFETCH(int, answer);
    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    w.window.Edit_Program->setText(FRoot->path() + u"/p"_s);
    // The close box is clicked while the files are being copied.
    int lines = 0;
    // The single shot fires the first time the event loop runs. The check against LineCount below
    // shows this happened mid-copy: it records the gauge, then clicks the close box.
    QTimer::singleShot(0, &w.window, [&] {
        lines = w.window.Gauge_Copy->value();
        w.window.close();
    });
    w.window.Button_Next->click();
    w.window.Radio_Accept->click();
    // Yes answers the confirmation; the row's answer goes to the stop question that closing
    // raises.
    w.prompter.AnswerButton(mbYes).AnswerButton(answer);
    w.window.Button_Next->click();

    QCOMPARE(w.prompter.Records.size(), 2);
    const TMessageRequest& ask = w.prompter.Last().message;
    QCOMPARE(ask.Text, u"真的不继续安装软件Kavelin？"_s);
    QCOMPARE(ask.Caption, u"退出"_s);
    QCOMPARE(ask.Buttons, mbYes | mbNo);
    QCOMPARE(ask.DefaultButton, int(mbNo));
    QVERIFY(lines < w.setup.LineCount);

    // With No, the copying runs to the finish page and the window stays open.
    if (answer == mbNo) {
        QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFinish);
        QVERIFY(w.window.isVisible());
        return;
    }
    // With Yes, only Finish is enabled. Once the window closes, no file at all is left anywhere
    // under the root.
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgError);
    QCOMPARE(w.window.Label_Reason->text(), u"失败原因：用户中止！"_s);
    QCOMPARE(w.buttons(), u"0001"_s);
    QVERIFY(w.window.isVisible());
    w.window.Button_Finish->click();
    QVERIFY(!w.window.isVisible());
    QCOMPARE(filesUnder(FRoot->path()), QStringList());
    QCOMPARE(w.started, QStringList());
}

void TestSetupWizard::failureInTheMiddle()
{
    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    const QString program = FRoot->path() + u"/p/"_s;
    w.window.Edit_Program->setText(program);
    // Something else already holds the place of the item library; an older
    // licence and the user's own category table lie where the list writes.
    QVERIFY(QDir().mkpath(program + u"Data/ItemsDB/mine"_s));
    // A folder holding a file takes the place where the Data/ItemsDB file goes, so copying that
    // entry fails. The two other files give the rollback something to restore.
    QVERIFY(KvTest::WriteBytes(program + u"Data/ItemsDB/mine/keep.txt"_s, "mine"));
    QVERIFY(KvTest::WriteBytes(program + u"License.TXT"_s, "older"));
    QVERIFY(KvTest::WriteBytes(program + u"Data/ItemCateDB"_s, "mine"));
    accept(w);

    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgError);
    QCOMPARE(w.window.Label_Reason->text(), u"失败原因：复制文件 "_s + program + u"Data/ItemsDB 失败！"_s);
    QCOMPARE(w.window.qxHeadPanel1->Description(), u"安装过程发生错误，停止安装！"_s);
    QCOMPARE(w.buttons(), u"0001"_s);
    // Already while the failure shows, every file is as it was before: the
    // older licence is back, nothing new and nothing half-written is left.
    const QStringList before{program + u"Data/ItemCateDB"_s, program + u"Data/ItemsDB/mine/keep.txt"_s,
                             program + u"License.TXT"_s};
    QStringList files = filesUnder(program);
    files.sort();
    QCOMPARE(files, before);
    QCOMPARE(KvTest::ReadBytes(program + u"License.TXT"_s), QByteArray("older"));
    QCOMPARE(KvTest::ReadBytes(program + u"Data/ItemCateDB"_s), QByteArray("mine"));

    w.window.Button_Finish->click();
    QVERIFY(!w.window.isVisible());
    // Closing removes only the working folder; the folders made stay.
    files = filesUnder(FRoot->path());
    files.sort();
    QCOMPARE(files, before);
    // Every folder the copying created stays in place after closing.
    for (const QString& dir : {u"Data"_s, u"IniFiles/Grids"_s, u"Bin"_s, u"Picture"_s, u"Help"_s, u"工程"_s, u"备份"_s,
                               u"模板"_s})
        QVERIFY2(QFileInfo(program + dir).isDir(), qPrintable(dir));
    QCOMPARE(w.started, QStringList());
}

void TestSetupWizard::reinstall_data()
{
    QTest::addColumn<bool>("fresh");
    // mbNone marks rows where no fresh-start question is expected.
    QTest::addColumn<int>("answer"); // to the fresh-start question
    QTest::addColumn<bool>("replaced");
    QTest::newRow("the user's files kept") << false << int(mbNone) << false;
    QTest::newRow("fresh start confirmed") << true << int(mbYes) << true;
    QTest::newRow("fresh start declined, then kept") << true << int(mbNo) << false;
}

void TestSetupWizard::reinstall()
{
    QFETCH(bool, fresh);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    const QString program = FRoot->path() + u"/p/"_s;
    {
        Wizard first(FRoot->path());
        QVERIFY(toFolders(first));
        first.window.Edit_Program->setText(program);
        QCOMPARE(first.window.Label_Existing->text(), QString());
        accept(first);
        QCOMPARE(first.window.CurrentPage(), TForm_SetupMain::pgFinish);
        first.window.Check_Run->setChecked(false);
        first.window.Button_Finish->click();
    }
    // The installation in use: the user's library and sample, an older licence.
    QVERIFY(KvTest::WriteBytes(program + u"Data/ItemsDB"_s, "my items"));
    QVERIFY(KvTest::WriteBytes(program + u"工程/预算示例.KVP"_s, "my sample"));
    QVERIFY(KvTest::WriteBytes(program + u"License.TXT"_s, "older licence"));

    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    w.window.Edit_Program->setText(program);
    // Setting the program folder to an existing installation shows this note; the fresh-start box
    // starts unchecked.
    QCOMPARE(w.window.Label_Existing->text(), u"此目录中已安装 Kavelin：重新安装将保留您的项目库、设置和工程等数据。"_s);
    QVERIFY(!w.window.Check_FreshStart->isChecked());
    if (fresh)
        w.window.Check_FreshStart->click();
    // An answer is queued only when a question is expected. With the box unchecked, Next goes
    // straight to the agreement.
    if (answer != mbNone)
        w.prompter.AnswerButton(answer);
    w.window.Button_Next->click();
    if (answer != mbNone) {
        QCOMPARE(w.prompter.Records.size(), 1);
        const TMessageRequest& ask = w.prompter.Last().message;
        QVERIFY2(ask.Text.startsWith(u"全新安装将用安装程序带的文件替换下列文件，您对它们所做的修改将全部丢失："_s),
                 qPrintable(ask.Text));
        // The question lists the data and settings files that would be replaced; License.TXT is
        // not listed.
        for (const QString& file : {u"Data/ItemsDB"_s, u"Data/ItemCateDB"_s, u"IniFiles/Setup.Ini"_s,
                                    u"IniFiles/ExternalProgram.lst"_s, u"工程/预算示例.KVP"_s})
            QVERIFY2(ask.Text.contains(program + file), qPrintable(file));
        QVERIFY(!ask.Text.contains(u"License.TXT"_s));
        QCOMPARE(ask.Caption, u"确认"_s);
        QCOMPARE(ask.Icon, TMsgIcon::Warning);
        QCOMPARE(ask.DefaultButton, int(mbNo));
    }
    // No keeps the wizard on the folders page. Unchecking the box then lets Next go on without
    // asking again.
    if (answer == mbNo) {
        QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFolders);
        w.window.Check_FreshStart->click();
        w.window.Button_Next->click();
    }
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgLicense);
    w.window.Radio_Accept->click();
    w.prompter.AnswerButton(mbYes);
    w.window.Button_Next->click();
    QCOMPARE(w.window.CurrentPage(), TForm_SetupMain::pgFinish);

    // The user's files are replaced only in the confirmed row.
    QCOMPARE(KvTest::ReadBytes(program + u"Data/ItemsDB"_s) == "my items", !replaced);
    QCOMPARE(KvTest::ReadBytes(program + u"工程/预算示例.KVP"_s) == "my sample", !replaced);
    // The program's own files are always those of this installer.
    QCOMPARE(KvTest::ReadBytes(program + u"License.TXT"_s),
             KvTest::ReadBytes(SetupTest::PristineDir() + u"/License.TXT"_s));
}

void TestSetupWizard::cancelWhileAsking()
{
    Wizard w(FRoot->path());
    QVERIFY(toFolders(w));
    w.prompter.AnswerButton(mbNo);
    w.window.Button_Cancel->click();
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.prompter.Last().message.Text, u"真的不继续安装软件Kavelin？"_s);
    // While asking, the temporary folder holds exactly one working folder.
    QCOMPARE(QDir(FRoot->path() + u"/tmp"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    w.prompter.AnswerButton(mbYes);
    // Escape asks the same question; this time Yes closes the window, and the working folder and
    // every file are removed.
    QTest::keyClick(&w.window, Qt::Key_Escape);
    QVERIFY(!w.window.isVisible());
    QCOMPARE(QDir(FRoot->path() + u"/tmp"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(filesUnder(FRoot->path()), QStringList());
}

void TestSetupWizard::temporaryFolderFails()
{
    // The temporary folder's place is taken by a file.
    QVERIFY(KvTest::WriteBytes(FRoot->path() + u"/tmp"_s, "x"));
    Wizard w(FRoot->path());
    w.window.show();
    // The failure happens during startup, before the folders page is reached.
    QVERIFY(QTest::qWaitFor([&] { return w.window.CurrentPage() == TForm_SetupMain::pgError; }, 10000));
    QCOMPARE(w.window.Label_Reason->text(), u"失败原因：不能创建临时目录，请检查您是否有读写文件的权限！"_s);
    QCOMPARE(w.setup.State, ssFailed);
    QCOMPARE(w.buttons(), u"0001"_s);
    w.window.Button_Finish->click();
    QVERIFY(!w.window.isVisible());
    // The failure is shown on the error page only; the prompter is never called.
    QCOMPARE(w.prompter.Records.size(), 0u);
}

QTEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"
