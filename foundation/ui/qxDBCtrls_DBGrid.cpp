#include "qxDBCtrls_DBGrid.h"

#include "qxDBCtrls_GridDelegate.h"
#include "qxDBCtrls_GridHeaders.h"
#include "qxDBCtrls_InplaceEdit.h"
#include "qxDataSetModel.h"
#include "qxErrors.h"
#include "qxUiFunctions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {

// Latin letters in any case; everything else as it is.
bool sameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
        if (upper(x) != upper(y))
            return false;
    }
    return true;
}

// A tag's number in a group value: the text between the first opening tag
// and the closing tag after it; none when the tag is absent or malformed.
std::optional<qint64> readTag(const QString& value, const QString& name)
{
    const QString open = u'<' + name + u'>';
    const qsizetype start = value.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + open.size();
    const qsizetype end = value.indexOf(u"</"_s + name + u'>', from);
    if (end < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 n = value.mid(from, end - from).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QColor ColorFromNumber(qint64 number)
{
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

const TDBGridOptions TqxDBGrid::DefaultOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                                 dgRowLines | dgTabs | dgCancelOnExit;

TqxDBGrid::TqxDBGrid(QWidget* parent)
    : QTableView(parent), FModel(new TqxDataSetModel(nullptr, this)), FTitle(new TqxDBGridTitle(this)),
      FIndicator(new TqxDBGridIndicator(this)), FOptions(DefaultOptions), FBoolDisplay(u"√;"_s)
{
    setHorizontalHeader(FTitle);
    setVerticalHeader(FIndicator);
    setItemDelegate(new TqxDBGridDelegate(this));
    setSelectionMode(NoSelection);
    setShowGrid(false);
    setWordWrap(false);
    setDragEnabled(false);
    setAutoScroll(false);
    viewport()->setAcceptDrops(true);

    // Structural changes move the view's current cell by themselves; the
    // table's own position is what counts, so the guard is taken before the
    // view hears of the change and released after it has dealt with it.
    const auto guard = [this] { ++FModelChanging; };
    connect(FModel, &QAbstractItemModel::rowsAboutToBeInserted, this, guard);
    connect(FModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, guard);
    connect(FModel, &QAbstractItemModel::rowsAboutToBeMoved, this, guard);
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, guard);
    connect(FModel, &QAbstractItemModel::layoutAboutToBeChanged, this, guard);
    setModel(FModel);
    const auto done = [this] { AfterModelChange(false); };
    connect(FModel, &QAbstractItemModel::rowsInserted, this, done);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, done);
    connect(FModel, &QAbstractItemModel::rowsMoved, this, done);
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { AfterModelChange(true); });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { AfterModelChange(false); });
    connect(FModel, &TqxDataSetModel::currentRowChanged, this, [this] { SyncFromDataSet(); });
    connect(FModel, &TqxDataSetModel::errorOccurred, this, &ShowExceptionMessage);

    connect(FTitle, &QHeaderView::sectionResized, this, [this](int view, int, int size) {
        TqxColumn* column = Columns(ColumnOfView(view));
        if (FApplyingColumns || !column || size <= 0)
            return;
        // The user's width is the column's own; the stretching others make room or fill up.
        column->FWidth = std::max(0, size - LineWidth());
        column->FExtra = 0;
        StretchColumns(column->Index());
        Q_EMIT LayoutChanged();
    });
    connect(qApp, &QApplication::focusChanged, this, &TqxDBGrid::FocusMoved);

    // The corner is the indicator cell of the title row: a click there toggles every row.
    FCorner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (FCorner) {
        FCorner->disconnect();
        FCorner->installEventFilter(this);
    }
    UpdateRowHeight();
    ApplyOptions();
}

TqxDBGrid::~TqxDBGrid()
{
    FDestroying = true;
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, &TqxDBGrid::FocusMoved);
}

// ---------------------------------------------------------------- the table

void TqxDBGrid::SetDataSource(TqxDataSource* source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->disconnect(this);
    FDataSource = source;
    if (FDataSource) {
        connect(FDataSource, &TqxDataSource::DataSetAssigned, this, &TqxDBGrid::DataSourceChanged);
        connect(FDataSource, &TqxDataSource::UpdateRecordRequested, this, &TqxDBGrid::CommitEditor);
        connect(FDataSource, &QObject::destroyed, this, [this] { FModel->SetDataSet(nullptr); });
    }
    DataSourceChanged();
}

void TqxDBGrid::DataSourceChanged()
{
    DiscardEditor();
    FSelectedRows.Clear();
    FModel->SetDataSet(FDataSource ? FDataSource->DataSet() : nullptr);
}

TqxDataSet* TqxDBGrid::DataSet() const { return FModel->DataSet(); }

bool TqxDBGrid::TableOpen() const { return DataSet() && DataSet()->Active(); }

// ---------------------------------------------------------------- columns

TqxColumn* TqxDBGrid::Columns(int index) const
{
    return index >= 0 && index < ColumnCount() ? FColumns[size_t(index)].get() : nullptr;
}

TqxColumn* TqxDBGrid::AddColumn(const QString& fieldName, const QString& title, int width)
{
    if (FDefaultColumns) {
        FColumns.clear();
        FDefaultColumns = false;
    }
    FColumns.push_back(std::unique_ptr<TqxColumn>(new TqxColumn(this, fieldName)));
    TqxColumn* column = FColumns.back().get();
    column->FTitle = title;
    column->FWidth = std::max(0, width);
    SetModelColumns();
    return column;
}

void TqxDBGrid::ClearColumns()
{
    FColumns.clear();
    FDefaultColumns = true;
    SetModelColumns();
}

TqxColumn* TqxDBGrid::FindColumn(const QString& fieldName) const
{
    for (const auto& c : FColumns)
        if (sameName(c->FieldName(), fieldName))
            return c.get();
    return nullptr;
}

void TqxDBGrid::ApplyLayout(const QList<TColumnLayout>& layout)
{
    for (const TColumnLayout& l : layout) {
        TqxColumn* c = FindColumn(l.FieldName);
        if (!c)
            continue;
        c->SetVisible(l.Visible);
        // A shown column given no width would take the keyboard where nobody
        // sees it or can grab it: it keeps the width it has.
        if (l.Visible && l.Width > 0)
            c->SetWidth(l.Width);
    }
}

QList<TColumnLayout> TqxDBGrid::CollectLayout() const
{
    QList<TColumnLayout> out;
    for (const auto& c : FColumns)
        out.append({c->FieldName(), c->Visible(), c->Width()});
    return out;
}

int TqxDBGrid::ViewOfColumn(int column) const
{
    return column >= 0 && column < int(FViewOfColumn.size()) ? FViewOfColumn[size_t(column)] : -1;
}

int TqxDBGrid::ColumnOfView(int view) const
{
    return view >= 0 && view < int(FColumnOfView.size()) ? FColumnOfView[size_t(view)] : -1;
}

bool TqxDBGrid::ColumnShown(int column) const
{
    const TqxColumn* c = Columns(column);
    return c && c->Visible() && ViewOfColumn(column) >= 0;
}

int TqxDBGrid::NearestShownColumn(int column) const
{
    if (ColumnShown(column))
        return column;
    for (int c = std::max(column + 1, 0); c < ColumnCount(); ++c)
        if (ColumnShown(c))
            return c;
    for (int c = std::min(column - 1, ColumnCount() - 1); c >= 0; --c)
        if (ColumnShown(c))
            return c;
    return -1;
}

void TqxDBGrid::SetModelColumns()
{
    DiscardEditor();
    QStringList names;
    if (!FDefaultColumns)
        for (const auto& c : FColumns)
            names.append(c->FieldName());
    FModel->SetColumns(names); // resets the model, which rebuilds the column map
}

void TqxDBGrid::ColumnChanged(const TqxColumn* column, bool fields)
{
    // The column holds its new state already; whoever keeps the layout takes it now.
    Q_EMIT LayoutChanged();
    if (fields) {
        FDefaultColumns = false;
        SetModelColumns();
        return;
    }
    const int view = ViewOfColumn(column->Index());
    if (view < 0)
        return;
    const bool hidesCurrent = !column->Visible() && column->Index() == FCurrentColumn;
    // What was typed into the cell was seen: it is kept before the cell goes.
    if (hidesCurrent && EditorMode())
        CommitEditor();
    FApplyingColumns = true;
    setColumnHidden(view, !column->Visible());
    if (column->Visible())
        FTitle->resizeSection(view, column->FWidth + column->FExtra + LineWidth());
    FApplyingColumns = false;
    StretchColumns();
    if (hidesCurrent)
        SetSelectedIndex(FCurrentColumn);
    FTitle->viewport()->update();
    viewport()->update();
}

// The model shows every column, in order; one whose field the table lacks
// shows empty cells (and still takes part in group cells).
void TqxDBGrid::RebuildColumnMap()
{
    const TqxDataSet* ds = DataSet();
    if (FDefaultColumns) { // no table: no columns
        std::vector<std::unique_ptr<TqxColumn>> columns;
        for (int view = 0; view < FModel->columnCount(); ++view) {
            const QString name = ds->Fields(FModel->FieldOfColumn(view))->FieldName();
            auto it = std::find_if(FColumns.begin(), FColumns.end(),
                                   [&](const auto& c) { return c && c->FieldName() == name; });
            columns.push_back(it != FColumns.end() ? std::move(*it)
                                                   : std::unique_ptr<TqxColumn>(new TqxColumn(this, name)));
        }
        FColumns = std::move(columns);
    }
    FViewOfColumn.assign(FColumns.size(), -1);
    FColumnOfView.clear();
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (ds) {
            FViewOfColumn[i] = int(FColumnOfView.size());
            FColumnOfView.push_back(int(i));
        }
    }
    if (FCurrentColumn >= ColumnCount() || (FCurrentColumn < 0 && ColumnCount() > 0))
        FCurrentColumn = ColumnCount() > 0 ? 0 : -1;
    ApplyColumnsToView();
}

void TqxDBGrid::ApplyColumnsToView()
{
    FApplyingColumns = true;
    for (int view = 0; view < int(FColumnOfView.size()); ++view) {
        const TqxColumn* c = FColumns[size_t(FColumnOfView[size_t(view)])].get();
        setColumnHidden(view, !c->Visible());
        FTitle->resizeSection(view, c->FWidth + c->FExtra + LineWidth());
    }
    FApplyingColumns = false;
    StretchColumns();
}

void TqxDBGrid::StretchColumns(int keep)
{
    std::vector<TqxColumn*> stretching;
    int used = 0;
    int weight = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        TqxColumn* c = FColumns[size_t(i)].get();
        if (!ColumnShown(i)) {
            c->FExtra = 0;
            continue;
        }
        used += c->FWidth + LineWidth();
        if (i == keep) {
            used += c->FExtra;
        } else if (c->FStretch) {
            stretching.push_back(c);
            weight += std::max(1, c->FWidth);
        }
    }
    if (stretching.empty())
        return;
    // Shared in proportion to the widths given, the rounding to the last.
    int spare = std::max(0, viewport()->width() - used);
    const int total = spare;
    const bool applying = FApplyingColumns;
    FApplyingColumns = true;
    for (size_t k = 0; k < stretching.size(); ++k) {
        TqxColumn* c = stretching[k];
        const int share = k + 1 == stretching.size() ? spare : total * std::max(1, c->FWidth) / weight;
        c->FExtra = share;
        spare -= share;
        const int view = ViewOfColumn(c->Index());
        if (FTitle->sectionSize(view) != c->FWidth + c->FExtra + LineWidth())
            FTitle->resizeSection(view, c->FWidth + c->FExtra + LineWidth());
    }
    FApplyingColumns = applying;
}

bool TqxDBGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize && !FDestroying)
        StretchColumns();
    return QTableView::viewportEvent(event);
}

// ---------------------------------------------------------------- options and look

void TqxDBGrid::SetOptions(TDBGridOptions options)
{
    if (options == FOptions)
        return;
    FOptions = options;
    ApplyOptions();
}

void TqxDBGrid::ApplyOptions()
{
    const bool rowSelect = FOptions & dgRowSelect;
    if (rowSelect)
        CommitEditor();
    FTitle->setVisible(FOptions & dgTitles);
    FIndicator->setVisible(FOptions & dgIndicator);
    FTitle->setSectionResizeMode(FOptions & dgColumnResize ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(FOptions & dgTabs);
    setSelectionBehavior(rowSelect ? SelectRows : SelectItems);
    setEditTriggers(FOptions & dgEditing && !rowSelect
                        ? EditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed)
                        : EditTriggers(NoEditTriggers));
    UpdateRowHeight();
    ApplyColumnsToView();
    viewport()->update();
}

void TqxDBGrid::UpdateRowHeight()
{
    // Setting it walks every row, so only when it changes.
    const int height = fontMetrics().height() + 4 + RowLineWidth();
    if (height != FIndicator->defaultSectionSize())
        FIndicator->setDefaultSectionSize(height);
}

void TqxDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateRowHeight();
}

void TqxDBGrid::SetGroups(const QStringList& lines)
{
    FGroups = lines;
    FGroupDefs.clear();
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(u'=');
        if (at < 0)
            continue;
        TGroup g{line.left(at), line.mid(at + 1), std::nullopt, std::nullopt};
        if (const auto a = readTag(g.Value, u"Alignment"_s))
            g.Alignment = int(*a);
        if (const auto c = readTag(g.Value, u"Color"_s))
            g.Color = ColorFromNumber(*c);
        FGroupDefs.push_back(std::move(g));
    }
    viewport()->update();
}

void TqxDBGrid::SetBoolDisplay(const QString& text)
{
    FBoolDisplay = text;
    viewport()->update();
}

const TqxDBGrid::TGroup* TqxDBGrid::FindGroup(const QString& key) const
{
    // As a name=value list reads: names in any letter case, the first one counts.
    for (const TGroup& g : FGroupDefs)
        if (g.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

// A group cell spreads over the neighbouring columns its group names, then
// stays inside the data area, so its text is seen whatever the scrolling.
QRect TqxDBGrid::WidenGroupRect(QRect rect, int column, const QString& groupValue) const
{
    const auto inGroup = [&](int c) {
        const QString& name = FColumns[size_t(c)]->FieldName();
        return !name.isEmpty() && groupValue.contains(name);
    };
    const auto span = [&](int c) { return (ColumnShown(c) ? FColumns[size_t(c)]->ShownWidth() : -1) + LineWidth(); };
    int left = rect.left();
    int right = rect.left() + rect.width(); // one past the last pixel
    for (int c = column - 1; c >= 1 && inGroup(c); --c)
        left -= span(c);
    for (int c = column + 1; c < ColumnCount() && inGroup(c); ++c)
        right += span(c);
    left = std::max(left, 0);
    right = std::min(right, viewport()->width());
    return QRect(left, rect.top(), std::max(0, right - left), rect.height());
}

bool TqxDBGrid::CellHighlighted(const QModelIndex& index) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() != index.row())
        return false;
    if (!(FOptions & dgRowSelect) && current.column() != index.column())
        return false;
    return hasFocus() || InplaceEditorFocused() || (FOptions & dgAlwaysShowSelection);
}

QRect TqxDBGrid::ShownRowRect(int top, int height) const
{
    bool any = false;
    int left = 0;
    int right = 0; // one past the last pixel
    for (int view = 0; view < FModel->columnCount(); ++view) {
        if (isColumnHidden(view))
            continue;
        const int x = columnViewportPosition(view);
        if (!any)
            left = x;
        any = true;
        right = x + columnWidth(view) - LineWidth();
    }
    return any ? QRect(left, top, std::max(0, right - left), height) : QRect();
}

QString TqxDBGrid::LookupText(const TqxColumn* column, const TqxBookmark& row) const
{
    TqxDataSet* ds = DataSet();
    TqxDataSet* lookup = column->Lookup().DataSet;
    const TqxField* key = column->Field();
    if (!ds || !key || !lookup || !lookup->Active())
        return QString();
    const QVariant value = ds->ValueAt(row, key->Index());
    if (!value.isValid())
        return QString();
    return lookup->Lookup(column->Lookup().KeyField, value, column->Lookup().ResultField).toString();
}

void TqxDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Merged cells keep their text inside the visible area, so a sideways
    // scroll changes what they show, not only where.
    if (dx != 0)
        viewport()->update();
}

// ---------------------------------------------------------------- the current cell

void TqxDBGrid::SetSelectedIndex(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    if (const int shown = NearestShownColumn(column); shown >= 0)
        column = shown;
    const int view = ViewOfColumn(column);
    const QModelIndex current = currentIndex();
    if (view >= 0 && current.isValid()) {
        setCurrentIndex(FModel->index(current.row(), view));
    } else if (column != FCurrentColumn) {
        FCurrentColumn = column;
        Q_EMIT OnColEnter();
    }
}

TqxField* TqxDBGrid::SelectedField() const
{
    const TqxColumn* column = SelectedColumn();
    return column ? column->Field() : nullptr;
}

void TqxDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The view's own moves skip hidden columns; any other move that lands on
    // one goes on to the nearest shown column, on the same row.
    if (current.isValid()) {
        const int column = ColumnOfView(current.column());
        const int shown = NearestShownColumn(column);
        if (shown >= 0 && shown != column) {
            selectionModel()->setCurrentIndex(FModel->index(current.row(), ViewOfColumn(shown)),
                                              QItemSelectionModel::NoUpdate);
            viewport()->update();
            return;
        }
    }
    const int oldColumn = FCurrentColumn;
    if (current.isValid())
        FCurrentColumn = ColumnOfView(current.column());
    if (!FSyncing && !FModelChanging && current.isValid() && current.row() != FModel->CurrentRow()) {
        FModel->SetCurrentRow(current.row());
        if (FModel->CurrentRow() != current.row())
            SyncFromDataSet(); // the table refused to move (a post failed)
    }
    if (FCurrentColumn != oldColumn)
        Q_EMIT OnColEnter();
    // Keys, Enter and the host move the current cell; the user must see
    // where it went. A press is left alone: the row under the mouse is
    // already in sight, and jumping now would move it away from the mouse.
    if (current.isValid() && !FSyncing && !FMousePressing && TableOpen() && !DataSet()->ControlsDisabled())
        scrollTo(current);
    if (current.row() != previous.row() || (FOptions & dgRowSelect)) {
        viewport()->update();
        FIndicator->viewport()->update();
    }
}

void TqxDBGrid::AfterModelChange(bool reset)
{
    if (FModelChanging > 0)
        --FModelChanging;
    if (reset)
        RebuildColumnMap();
    SyncFromDataSet();
}

// The view follows the table's position (moved by code, a navigator, a filter).
void TqxDBGrid::SyncFromDataSet()
{
    if (FModelChanging > 0)
        return;
    const int row = FModel->CurrentRow();
    int view = ViewOfColumn(NearestShownColumn(FCurrentColumn));
    if (view < 0 && FModel->columnCount() > 0)
        view = 0;
    const QModelIndex wanted = row >= 0 && view >= 0 ? FModel->index(row, view) : QModelIndex();
    if (wanted != currentIndex()) {
        // An edit left on another row would be written there; the table has moved on.
        if (FEditor && state() == EditingState && currentIndex().row() != row)
            DiscardEditor();
        ++FSyncing;
        selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
        --FSyncing;
        FScrollPending = wanted.isValid();
    }
    // A move made while the table's controls were off is shown once they are on again.
    if (FScrollPending && wanted.isValid() && !DataSet()->ControlsDisabled()) {
        FScrollPending = false;
        scrollTo(wanted);
    }
    FIndicator->viewport()->update();
}

// ---------------------------------------------------------------- the in-place editor

TqxInplaceEdit* TqxDBGrid::EnsureEditor(QWidget* parent)
{
    if (!FEditor) {
        FEditor = new TqxInplaceEdit(parent);
        connect(FEditor, &TqxInplaceEdit::ButtonClicked, this, &TqxDBGrid::OnEditButtonClick);
    } else if (FEditor->parentWidget() != parent) {
        FEditor->setParent(parent);
    }
    FEditor->setText(QString()); // clears the modified flag left by the last cell
    return FEditor;
}

bool TqxDBGrid::InplaceEditorFocused() const { return FEditor && FEditor->hasFocus(); }

int TqxDBGrid::EntriesWidth(TqxDataSet& source, const QString& fieldName, int maxRows) const
{
    const TqxField* field = source.Active() ? source.FindField(fieldName) : nullptr;
    if (!field)
        return 0;
    const QFontMetrics metrics(font());
    int widest = 0;
    const int rows = std::min(source.RecordCount(), maxRows);
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(source.DisplayTextAt(source.BookmarkAt(row), field->Index())));
    return widest + 2 * CellTextMargin;
}

bool TqxDBGrid::EditorMode() const { return FEditor && state() == EditingState && FEditor->isVisible(); }

void TqxDBGrid::SetEditorMode(bool on)
{
    if (on && !EditorMode() && currentIndex().isValid())
        edit(currentIndex(), AllEditTriggers, nullptr);
    else if (!on)
        CommitEditor();
}

void TqxDBGrid::CommitEditor()
{
    if (!FEditor || state() != EditingState)
        return;
    commitData(FEditor);
    if (state() == EditingState)
        closeEditor(FEditor, QAbstractItemDelegate::NoHint);
}

void TqxDBGrid::DiscardEditor()
{
    if (FEditor && state() == EditingState)
        closeEditor(FEditor, QAbstractItemDelegate::RevertModelCache);
}

void TqxDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The view gives the focus back before it hides the editor; the editor
    // counts as hidden already, as it is by the time the grid has the focus.
    FClosingEditor = editor == FEditor;
    QTableView::closeEditor(editor, hint);
    FClosingEditor = false;
}

void TqxDBGrid::GetEditorBounds(QRect& rect) const
{
    if (FEditor)
        rect = QRect(FEditor->mapTo(this, QPoint(0, 0)), FEditor->size());
}

bool TqxDBGrid::CanEditShow(const QModelIndex& index)
{
    TqxColumn* column = Columns(ColumnOfView(index.column()));
    if (!column)
        return false;
    const TqxDataSet* ds = DataSet();
    const bool editing = ds && ds->Editing();
    const TqxField* field = column->Field();
    // A hidden column is never edited: the user would not see what was typed.
    const bool allowed = TableOpen() && ColumnShown(column->Index()) && (FOptions & dgEditing) &&
                          !(FOptions & dgRowSelect) && !FReadOnly && field && !field->ReadOnly() &&
                          !column->ReadOnly() && !column->IsLookup() &&
                          (FModel->flags(index) & Qt::ItemIsEditable) &&
                          (editing || !FDataSource || FDataSource->AutoEdit());
    bool canInput = true;
    if (OnCellCanInput)
        OnCellCanInput(this, column, canInput);
    return allowed && canInput;
}

bool TqxDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opens = index.isValid() && state() != EditingState &&
                       (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (opens && !CanEditShow(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TqxDBGrid::keyboardSearch(const QString&)
{
    // Typing into a cell that takes no input does not jump to another row.
}

// Focus moving between the grid and its editor is how the host learns
// about the editor; leaving the grid altogether may drop an empty new row.
void TqxDBGrid::FocusMoved(QWidget* old, QWidget* now)
{
    if (FDestroying)
        return;
    if (FEditor && old == FEditor && now == this) {
        Q_EMIT OnInplaceEditorExit();
    } else if (FEditor && old == this && now == FEditor) {
        Q_EMIT OnInplaceEditorEnter();
    } else {
        const bool leftGrid = old && (old == this || isAncestorOf(old)) && !(now && (now == this || isAncestorOf(now)));
        TqxDataSet* ds = DataSet();
        if (leftGrid && (FOptions & dgCancelOnExit) && TableOpen() && ds->State() == TqxDataSetState::Insert &&
            !ds->Modified())
            ds->Cancel();
        // An editor closed by the focus going elsewhere tells nobody, but the
        // next one shown is news again.
        if (FEditor && old == FEditor)
            FEditorVisible = FEditor->isVisible() && !FClosingEditor;
        return;
    }
    const bool visible = FEditor->isVisible() && !FClosingEditor;
    if (visible != FEditorVisible) {
        FEditorVisible = visible;
        if (visible)
            Q_EMIT OnInplaceEditorShow();
        else
            Q_EMIT OnInplaceEditorHide();
    }
}

void TqxDBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TqxDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------- keyboard

// Enter: with EnterToNext the next shown column, or the first shown column of
// the next row (a new row after the last one with EofCanAppend); then Enter
// shows the editor, or leaves it closed when it was open. False when it did nothing.
bool TqxDBGrid::EnterKey()
{
    const bool wasEditing = EditorMode();
    CommitEditor();
    bool acted = wasEditing;
    if (FEnterToNext && TableOpen()) {
        int next = -1;
        for (int c = FCurrentColumn + 1; c < ColumnCount() && next < 0; ++c)
            if (ColumnShown(c))
                next = c;
        try {
            if (next >= 0) {
                SetSelectedIndex(next);
            } else {
                TqxDataSet* ds = DataSet();
                ds->Next();
                if (ds->Eof() && FEofCanAppend)
                    ds->Append();
                SetSelectedIndex(0);
            }
        } catch (const Exception& e) {
            ShowExceptionMessage(e.Message);
        }
        acted = true;
    }
    if (!wasEditing && currentIndex().isValid() && edit(currentIndex(), AllEditTriggers, nullptr))
        acted = true;
    return acted;
}

void TqxDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (!TableOpen()) {
        event->ignore();
        return;
    }
    TqxDataSet* ds = DataSet();
    try {
        if (RowSelectKey(event))
            return;
        switch (event->key()) {
        case Qt::Key_Insert:
            event->accept();
            return;
        case Qt::Key_Down:
            // The last row stays the last: no new row appears.
            if (ds->RecNo() >= ds->RecordCount()) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->setAccepted(EnterKey());
            return;
        case Qt::Key_Escape:
            if (ds->Editing()) {
                ds->Cancel();
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
        QTableView::keyPressEvent(event);
    } catch (const Exception& e) {
        ShowExceptionMessage(e.Message);
    }
}

namespace {

bool movesRows(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

// Rows are selected by keyboard as by mouse: Shift with the keys that move
// the current row selects from where the selection began to the new row
// (Ctrl as well keeps the rows selected before); Ctrl+Space selects or
// unselects the current row. Any other move starts the next range afresh.
bool TqxDBGrid::RowSelectKey(QKeyEvent* event)
{
    if (!FRowSelect || !movesRows(event->key()) ) {
        if (FRowSelect && event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
            SelectCurrentRow(true);
            Q_EMIT OnAfterRowSelect();
            event->accept();
            return true;
        }
        return false;
    }
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        FSelectAnchor = TqxBookmark();
        return false;
    }
    TqxDataSet* ds = DataSet();
    if (!ds->BookmarkValid(FSelectAnchor) && ds->State() != TqxDataSetState::Insert && !ds->IsEmpty())
        FSelectAnchor = ds->GetBookmark();
    // The move itself is the view's, without the Shift it would read as a selection of cells.
    const Qt::KeyboardModifiers plain = event->modifiers() & ~Qt::ShiftModifier;
    if (!(event->key() == Qt::Key_Down && ds->RecNo() >= ds->RecordCount())) {
        QKeyEvent move(event->type(), event->key(), plain, event->text(), event->isAutoRepeat(), event->count());
        QTableView::keyPressEvent(&move);
    }
    SelectRange(event->modifiers() & Qt::ControlModifier);
    Q_EMIT OnAfterRowSelect();
    event->accept();
    return true;
}
