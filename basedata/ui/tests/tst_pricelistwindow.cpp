// The price-list import as the user does it: the file asked for, the columns
// confirmed (one changed by keyboard) in the dialog, the plan confirmed, the
// library written once and the open library following; and cancelled at
// each step, nothing written.

#include "BaseDataFixture.h"
#include "GbkText.h"
#include "Win_PriceListImport.h"
#include "qxDataSet.h"
#include "qxFileSystem.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

class TestPriceListWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void importConfirmed();
    void cancelled_data();
    void cancelled();

private:
    TBaseDataFixture F;
    QString FPrices;
};

void TestPriceListWindow::init()
{
    QVERIFY(F.SetUp());
    // As spreadsheets on Chinese systems save CSV: GBK. The unit column's
    // header is no word the import knows; the user assigns it.
    FPrices = F.File(u"prices.csv"_s);
    FileSystem::WriteFileAtomic(FPrices, Gbk::Encode(u"名称,计价单位,价格(元)\r\n"
                                                     u"抛光地砖,平方米,\"1,230.50\"\r\n"
                                                     u"新品瓷砖,块,45\r\n"
                                                     u",个,3\r\n"_s));
}

void TestPriceListWindow::cleanup() { F.TearDown(); }

void TestPriceListWindow::importConfirmed()
{
    const QByteArray before = FileSystem::ReadFile(F.File(u"ItemsDB"_s));
    const int count = F.Data->CDS_SYSItems.RecordCount();
    F.Prompter->AnswerFiles({FPrices}).AnswerButton(mbYes);
    QString summary;
    const bool done = ImportPriceList(*F.Data, nullptr, [&](QDialog& d) -> int {
        auto& dialog = static_cast<TForm_PriceListImport&>(d);
        dialog.show();
        dialog.activateWindow();
        [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.Columns(), (TkvColumnMap{{0, u"项目名称"_s}, {2, u"单价"_s}}));
        QCOMPARE(dialog.Grid_Preview->rowCount(), 3);
        // The unit column by keyboard: Tab to its field box, arrows down to 单位.
        QComboBox* unit = dialog.ComboBox_Fields[1];
        dialog.ComboBox_Fields[0]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), unit);
        while (unit->currentText() != u"单位"_s && unit->currentIndex() < unit->count() - 1)
            QTest::keyClick(unit, Qt::Key_Down);
        QCOMPARE(dialog.Columns().value(1), u"单位"_s);
        QTRY_VERIFY2(dialog.Label_Summary->text().contains(u"新增 1 条，更新 1 条"_s),
                     qPrintable(dialog.Label_Summary->text()));
        summary = dialog.Label_Summary->text();
        QVERIFY(dialog.Button_Import->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(!dialog.isVisible()); // a button's letter clicks it a moment later
        }();
        return dialog.result();
    });
    QVERIFY2(done, qPrintable(F.Prompter->MessageTexts().join(u" / "_s)));
    QVERIFY2(summary.contains(u"跳过第 4 行：没有项目名称"_s), qPrintable(summary));
    QVERIFY(F.Prompter->Records.back().message.Text.startsWith(u"新增 1 条，更新 1 条，未变 0 条，跳过 1 条。"_s));
    QVERIFY(FileSystem::ReadFile(F.File(u"ItemsDB"_s)) != before);

    // The open library and the file agree.
    const std::unique_ptr<TDataModule_Data> reread = F.Reread();
    for (TqxDataSet* items : {&F.Data->CDS_SYSItems, &reread->CDS_SYSItems}) {
        QCOMPARE(items->RecordCount(), count + 1);
        QVERIFY(items->Locate(u"项目名称;单位"_s, QVariantList{u"抛光地砖"_s, u"平方米"_s}));
        QCOMPARE(items->FieldByName(u"单价"_s)->AsFloat(), 1230.5);
        QVERIFY(items->Locate(u"项目名称"_s, u"新品瓷砖"_s));
        QCOMPARE(items->FieldByName(u"单位"_s)->AsString(), u"块"_s);
    }
}

void TestPriceListWindow::cancelled_data()
{
    QTest::addColumn<int>("step"); // 0 the file, 1 the dialog, 2 the plan
    QTest::newRow("no file") << 0;
    QTest::newRow("dialog") << 1;
    QTest::newRow("plan") << 2;
}

void TestPriceListWindow::cancelled()
{
    QFETCH(int, step);
    const QByteArray before = FileSystem::ReadFile(F.File(u"ItemsDB"_s));
    const int count = F.Data->CDS_SYSItems.RecordCount();
    if (step == 0)
        F.Prompter->AnswerCancel();
    else
        F.Prompter->AnswerFiles({FPrices}).AnswerButton(mbNo);
    const bool done = ImportPriceList(*F.Data, nullptr, [&](QDialog& d) -> int {
        d.show();
        d.activateWindow();
        if (!QTest::qWaitForWindowActive(&d))
            return QDialog::Rejected;
        QTest::keyClick(&d, step == 1 ? Qt::Key_Escape : Qt::Key_Return);
        return d.result();
    });
    QVERIFY(!done);
    QCOMPARE(FileSystem::ReadFile(F.File(u"ItemsDB"_s)), before);
    QCOMPARE(F.Data->CDS_SYSItems.RecordCount(), count);
    QCOMPARE(F.Prompter->Unscripted, 0);
}

QTEST_MAIN(TestPriceListWindow)
#include "tst_pricelistwindow.moc"
