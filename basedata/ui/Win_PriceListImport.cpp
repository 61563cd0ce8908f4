/*
 * Lets the user map each column of a price list to an item field, previews the first rows under
 * their mapping and shows what the import would do before anything is written. Each combo change
 * refreshes the preview at once, disables the import button and restarts a short timer; only when
 * the timer fires is the plan recomputed, because it reads the whole library. ImportPriceList
 * drives the whole command: file choice, this dialog, a plan applied to a copy of the library, a
 * yes/no question, then one write of the table file and a reload of the open library.
 */
#include "Win_PriceListImport.h"

#include "DataModule_App.h"
#include "qxDataSet.h"
#include "qxErrors.h"
#include "qxPrompter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// First entry of every combo (index 0); any index above 0 names a field, which is how Columns,
// UpdatePreview and UpdateSummary tell a mapped column from an ignored one.
const QString kNone = u"（不导入）"_s;
constexpr int kPreviewRows = 20;

} // namespace

TForm_PriceListImport::TForm_PriceListImport(const TkvPriceList& list, const TqxDataSet& items, QWidget* parent)
    : TForm_CustomBasicDialog(parent), FList(list), FItems(items)
{
    setObjectName(u"TForm_PriceListImport"_s);
    setWindowTitle(u"导入价格表"_s);
    qxHeadPanel1->SetDescription(u"价格表 "_s + QFileInfo(list.Source).fileName() + u"：请确认每一列对应项目库的哪个字段"_s);
    SetClientSize(720, 560);
    for (int i = 0; i < items.FieldCount(); ++i)
        FFields << items.Fields(i)->FieldName();

    auto* body = new QWidget(this);
    body->setGeometry(8, HeadHeight + 6, 704, 560 - HeadHeight - 52);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(170);
    auto* form = new QWidget(scroll);
    auto* columns = new QFormLayout(form);
    // Each combo starts on the guessed field for its column, or on kNone when the guess has no
    // entry for that column.
    const TkvColumnMap guess = GuessColumns(list.Headers, FFields);
    for (qsizetype c = 0; c < list.Headers.size(); ++c) {
        auto* combo = new QComboBox(form);
        combo->setObjectName(u"ComboBox_Field%1"_s.arg(c));
        combo->addItem(kNone);
        combo->addItems(FFields);
        combo->setCurrentText(guess.value(int(c), kNone));
        // A column with an empty header is labelled by its 1-based position, so column index 2
        // shows "（第 3 列）".
        const QString header = list.Headers[c].isEmpty() ? u"（第 %1 列）"_s.arg(c + 1) : list.Headers[c];
        auto* label = new QLabel(header + u"："_s, form);
        label->setBuddy(combo);
        columns->addRow(label, combo);
        // Connected only after the guessed text is set, so filling the combos does not start the
        // timer; the constructor runs the preview and summary itself below.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c] { ColumnChanged(int(c)); });
        ComboBox_Fields << combo;
    }
    scroll->setWidget(form);
    auto* columnsTitle = new QLabel(u"列的对应(&L)："_s, body);
    // Gives the title's shortcut to the first combo; with no columns value(0) yields nullptr and
    // the title gets no buddy.
    columnsTitle->setBuddy(ComboBox_Fields.value(0));
    layout->addWidget(columnsTitle);
    layout->addWidget(scroll);

    auto* previewTitle = new QLabel(u"前 %1 行(&P)："_s.arg(kPreviewRows), body);
    Grid_Preview = new QTableWidget(body);
    Grid_Preview->setObjectName(u"Grid_Preview"_s);
    Grid_Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Preview->verticalHeader()->setDefaultSectionSize(22);
    previewTitle->setBuddy(Grid_Preview);
    layout->addWidget(previewTitle);
    layout->addWidget(Grid_Preview, 1);

    Label_Summary = new QLabel(body);
    Label_Summary->setObjectName(u"Label_Summary"_s);
    Label_Summary->setWordWrap(true);
    layout->addWidget(Label_Summary);

    Button_Import = AddButton(u"导入(&I)"_s, QRect(520, 560 - 38, 90, 28), true);
    Button_Import->setObjectName(u"Button_Import"_s);
    connect(Button_Import, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = AddButton(u"取消(&C)"_s, QRect(620, 560 - 38, 90, 28));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A plan reads the whole library: it waits until the choices settle.
    FSummaryTimer = new QTimer(this);
    FSummaryTimer->setSingleShot(true);
    // Single-shot and restarted by each change, so a burst of choices within 200 ms costs one
    // plan, made for the last choice.
    FSummaryTimer->setInterval(200);
    connect(FSummaryTimer, &QTimer::timeout, this, &TForm_PriceListImport::UpdateSummary);
    UpdatePreview();
    UpdateSummary();
}

TkvColumnMap TForm_PriceListImport::Columns() const
{
    TkvColumnMap map;
    // Combos at index 0 are left out, so combos at [0, 2, 0] give a map holding only column 1 with
    // the second field name.
    for (qsizetype c = 0; c < ComboBox_Fields.size(); ++c)
        if (ComboBox_Fields[c]->currentIndex() > 0)
            map.insert(int(c), ComboBox_Fields[c]->currentText());
    return map;
}

void TForm_PriceListImport::SetColumn(int column, const QString& field)
{
    // Indexes outside the combos are ignored; setting a new field emits currentIndexChanged and so
    // runs ColumnChanged like a user choice.
    if (column >= 0 && column < ComboBox_Fields.size())
        ComboBox_Fields[column]->setCurrentText(field.isEmpty() ? kNone : field);
}

void TForm_PriceListImport::ColumnChanged(int)
{
    UpdatePreview();
    // Nothing is imported by columns whose plan is not known yet.
    Button_Import->setEnabled(false);
    Label_Summary->setText(u"正在计算……"_s);
    FSummaryTimer->start();
}

void TForm_PriceListImport::UpdatePreview()
{
    const int columns = int(FList.Headers.size());
    // At most kPreviewRows rows are shown; a 5-row list shows 5.
    const int rows = int(std::min<qsizetype>(kPreviewRows, FList.Rows.size()));
    Grid_Preview->setColumnCount(columns);
    Grid_Preview->setRowCount(rows);
    QStringList titles;
    for (int c = 0; c < columns; ++c) {
        const QString field = ComboBox_Fields[c]->currentIndex() > 0 ? ComboBox_Fields[c]->currentText() : QString();
        titles << FList.Headers[c] + (field.isEmpty() ? u"（不导入）"_s : u" → "_s + field);
    }
    Grid_Preview->setHorizontalHeaderLabels(titles);
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        // The vertical header shows each row's line number in the source file rather than its
        // position in the grid; a missing entry shows 0.
        lines << QString::number(FList.Lines.value(r));
        for (int c = 0; c < columns; ++c)
            Grid_Preview->setItem(r, c, new QTableWidgetItem(FList.Rows[r].value(c)));
    }
    Grid_Preview->setVerticalHeaderLabels(lines);
    Grid_Preview->resizeColumnsToContents();
}

void TForm_PriceListImport::UpdateSummary()
{
    // A field fills one column; the user says which (arrows pass over other
    // fields on the way, so nothing is taken from another column by itself).
    QMap<QString, QStringList> columnsOf;
    // Groups column headers by chosen field; a field chosen for two columns blocks the plan until
    // the user picks one, e.g. two columns both set to one price field.
    for (qsizetype c = 0; c < ComboBox_Fields.size(); ++c)
        if (ComboBox_Fields[c]->currentIndex() > 0)
            columnsOf[ComboBox_Fields[c]->currentText()] << FList.Headers.value(c);
    for (auto it = columnsOf.cbegin(); it != columnsOf.cend(); ++it)
        if (it.value().size() > 1) {
            Label_Summary->setText(u"“%1”对应了 %2 列（%3），请只给它选一列。"_s.arg(it.key())
                                       .arg(it.value().size())
                                       .arg(it.value().join(u"、"_s)));
            Button_Import->setEnabled(false);
            return;
        }
    try {
        // The plan is made against the library the dialog was given and only reports; nothing is
        // written here.
        const TkvImportPlan plan = TkvPriceListImport(FList, Columns()).Plan(FItems);
        QString text = u"共 %1 行：%2。"_s.arg(FList.Rows.size()).arg(plan.Summary());
        // Only the first three skipped lines are listed, followed by an ellipsis when there are
        // more.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, plan.Skipped.size()); ++i)
            text += u"\n跳过第 %1 行：%2。"_s.arg(plan.Skipped[i].Line).arg(plan.Skipped[i].Reason);
        if (plan.Skipped.size() > 3)
            text += u"\n……"_s;
        Label_Summary->setText(text);
        // Import is offered only when the plan adds or updates at least one item.
        Button_Import->setEnabled(plan.Added + plan.Updated > 0);
    } catch (const Exception& e) {
        Label_Summary->setText(e.Message);
        Button_Import->setEnabled(false);
    }
}

bool ImportPriceList(TDataModule_Data& data, QWidget* owner, const TDialogRunner& run)
{
    TqxDataSet& library = data.CDS_SYSItems;
    try {
        // A library that could not be read at start is refused before any file is asked for.
        if (library.ReadOnly())
            throw EKavelinErr(data.ReadOnlyNote(library));
        TFileRequest ask;
        ask.Title = u"导入价格表"_s;
        ask.Filter = u"价格表(*.xlsx;*.csv)|*.xlsx;*.csv|Excel 工作簿(*.xlsx)|*.xlsx|CSV 文件(*.csv)|*.csv"_s;
        const QStringList chosen = Prompter().ChooseFiles(ask);
        if (chosen.isEmpty())
            return false;
        const TkvPriceList list = ReadPriceList(chosen.first());
        TForm_PriceListImport dialog(list, library, owner);
        if (run(dialog) != QDialog::Accepted)
            return false;
        const TkvPriceListImport import(list, dialog.Columns());

        // The library is written whole once, from a copy: a failed write
        // leaves both the file and the open library as they were. An item
        // being edited goes with it.
        if (library.Editing())
            library.Post();
        TqxDataSet copy;
        // The copy gets its records through a byte round trip, and Apply works on the copy only,
        // so a failure up to the save leaves the open library untouched.
        copy.LoadFromBytes(library.SaveToBytes());
        const TkvImportPlan plan = import.Apply(copy);
        // A plan that changes nothing ends the command with an information message and writes
        // nothing.
        if (plan.Added + plan.Updated == 0) {
            ShowMessage(u"价格表中没有需要导入的项目："_s + plan.Summary() + u"。"_s, u"导入价格表"_s,
                        TMsgIcon::Information);
            return false;
        }
        QString question = plan.Summary() + u"。"_s;
        // The question lists up to ten skipped lines and then gives the total skipped count.
        for (qsizetype i = 0; i < std::min<qsizetype>(10, plan.Skipped.size()); ++i)
            question += u"\n跳过第 %1 行：%2。"_s.arg(plan.Skipped[i].Line).arg(plan.Skipped[i].Reason);
        if (plan.Skipped.size() > 10)
            question += u"\n……（共跳过 %1 行）"_s.arg(plan.Skipped.size());
        question += u"\n\n确定导入吗？"_s;
        if (ShowMessage(question, u"导入价格表"_s, TMsgIcon::Question, mbYes | mbNo) != mbYes)
            return false;
        // The copy takes the library's index fields and save order so the file is written in the
        // order the library uses.
        copy.SetIndexFieldNames(library.IndexFieldNames());
        copy.SetSaveInIndexOrder(library.SaveInIndexOrder());
        const QString file = data.TableFile(library);
        copy.SaveTableFile(file);
        // The open library is reloaded from the file just written, so it matches the file.
        library.LoadFromFile(file);
        return true;
    } catch (const Exception& e) {
        ShowMessage(e.Message, u"导入价格表"_s, TMsgIcon::Error);
        return false;
    }
}
