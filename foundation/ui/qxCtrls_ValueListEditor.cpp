/*
 * A two-column key/value QTableWidget whose cells and frames are painted by its own header view
 * and item delegate, because the built-in grid is switched off. Both painters read the line
 * colour, key font and key alignment from the editor each time they paint, so the setters only
 * need to schedule a repaint. Each row's editing style is a TItemProp kept in the value item's
 * UserRole. createEditor reads it to choose between a combo box and a line edit, and the line edit
 * may carry an ellipsis button that emits EditButtonClick. Strings and SetStrings convert the rows
 * to and from "key=value" lines.
 */
#include "qxCtrls_ValueListEditor.h"

#include "qxCtrls_InputLimit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The frame around every cell. Neighbouring frames share their line, so each
// cell draws its right and bottom edge and the outer cells the rest.
void drawCellFrame(QPainter* painter, const QRect& cell, const QColor& color, bool left, bool top)
{
    painter->setPen(color);
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (left)
        painter->drawLine(cell.topLeft(), cell.bottomLeft());
    if (top)
        painter->drawLine(cell.topLeft(), cell.topRight());
}

} // namespace

// The lines sit in the middle of their row, the name beside its value; a
// value taller than its row starts at the top, where its first line is seen.
int TqxValueListEditor::TextTop(const QRect& cell, int lines, int lineHeight)
{
    // Cell top 100, height 20, one line of 14: (20-14)/2 = 3, so the text starts at 103. With
    // three lines: (20-42)/2 = -11, and the floor of 2 gives 102.
    return cell.top() + std::max(2, (cell.height() - lines * lineHeight) / 2);
}

namespace {

class TTitleRow final : public QHeaderView {
public:
    explicit TTitleRow(TqxValueListEditor* editor) : QHeaderView(Qt::Horizontal, editor), FEditor(editor) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        painter->setFont(FEditor->KeyFont());
        painter->setPen(palette().color(QPalette::ButtonText));
        const QString text = model()->headerData(logicalIndex, Qt::Horizontal).toString();
        const int textWidth = painter->fontMetrics().horizontalAdvance(text);
        int x = 2;
        // The offset is inside the section: width 120 with text 50 wide gives 68 when
        // right-justified. A text wider than its section goes negative and is cut by the clip.
        if (FEditor->KeyAlignment() == taRightJustify)
            x = rect.width() - textWidth - 2;
        else if (FEditor->KeyAlignment() == taCenter)
            x = (rect.width() - textWidth) / 2;
        painter->setClipRect(rect);
        painter->drawText(QRect(rect.left() + x, rect.top(), textWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        painter->setClipping(false);
        // The title row is the top of the grid, so it always draws its top edge; only the first
        // section draws a left edge.
        drawCellFrame(painter, rect, FEditor->LineColor(), logicalIndex == 0, true);
        painter->restore();
    }

private:
    TqxValueListEditor* FEditor;
};

class TValueDelegate final : public QStyledItemDelegate {
public:
    explicit TValueDelegate(TqxValueListEditor* editor) : QStyledItemDelegate(editor), FEditor(editor) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        QColor text = option.palette.color(QPalette::Text);
        // The key column keeps button colours even when it is selected.
        if (index.column() == 0) {
            painter->fillRect(cell, option.palette.color(QPalette::Button));
            text = option.palette.color(QPalette::ButtonText);
        } else if (selected) {
            painter->fillRect(cell, option.palette.color(QPalette::Highlight));
            text = option.palette.color(QPalette::HighlightedText);
        } else {
            painter->fillRect(cell, option.palette.color(QPalette::Base));
        }
        painter->setFont(option.font);
        painter->setPen(text);
        painter->setClipRect(cell);
        const int lineHeight = painter->fontMetrics().height();
        // Lines are split only at CR LF; a lone LF stays inside one line, which TextSingleLine
        // draws as one line.
        const QStringList lines = index.data().toString().split(u"\r\n"_s);
        const int top = TqxValueListEditor::TextTop(cell, int(lines.size()), lineHeight);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter->drawText(QRect(cell.left() + 2, top + int(i) * lineHeight, cell.width() - 2, lineHeight),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines.at(i));
        painter->setClipping(false);
        // Row 0 draws the top edge only while the title row is hidden; otherwise the header's
        // frame supplies that line.
        drawCellFrame(painter, cell, FEditor->LineColor(), index.column() == 0, index.row() == 0 && !FEditor->ShowTitle());
        painter->restore();
    }

    // Names and values end up in GBK files (the project information) or are
    // looked for in GBK tables, so keys and values take only GBK characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only value cells carry a prop; the key column falls back to the defaults.
        const TItemProp prop = index.column() == 1 ? FEditor->ItemProp(index.row()) : TItemProp();
        if (prop.EditStyle == esPickList) {
            auto* combo = new QComboBox(parent);
            // A read-only pick list gives a combo that only allows choosing from its items.
            combo->setEditable(!prop.ReadOnly);
            // Typed text is not added to the list of items.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(prop.PickList);
            if (combo->lineEdit())
                LimitGbkInput(combo->lineEdit(), 0);
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        // 0 means any length, but only GBK characters.
        LimitGbkInput(edit, 0);
        edit->setReadOnly(prop.ReadOnly);
        if (prop.EditStyle == esEllipsis) {
            auto* button = new QToolButton(edit);
            button->setObjectName(u"EllipsisButton"_s);
            button->setText(u"..."_s);
            button->setCursor(Qt::ArrowCursor);
            button->setFocusPolicy(Qt::NoFocus);
            const int row = index.row();
            // The signal is emitted on the grid with the row the editor was opened for.
            QObject::connect(button, &QToolButton::clicked, FEditor, [editor = FEditor, row] {
                Q_EMIT editor->EditButtonClick(row);
            });
        }
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // An editable combo takes the cell text even when it is not in the list. A fixed combo
        // selects the matching item and keeps its current item when there is no match.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data().toString();
            const int at = combo->findText(text);
            if (combo->isEditable())
                combo->setEditText(text);
            else if (at >= 0)
                combo->setCurrentIndex(at);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The rectangle is one pixel smaller, so the cell's right and bottom frame lines stay
        // visible under the editor.
        editor->setGeometry(TqxValueListEditor::EditorRect(option.rect));
        if (auto* button = editor->findChild<QToolButton*>(u"EllipsisButton"_s, Qt::FindDirectChildrenOnly)) {
            const int h = editor->height();
            // A square button as tall as the editor sits at its right end, and the right text
            // margin keeps typed text from running under it.
            button->setGeometry(editor->width() - h, 0, h, h);
            static_cast<QLineEdit*>(editor)->setTextMargins(0, 0, h, 0);
        }
    }

private:
    TqxValueListEditor* FEditor;
};

QTableWidgetItem* keyItem(const QString& key)
{
    auto* item = new QTableWidgetItem(key);
    // Enabled only, so a key cell can't be selected or edited.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The key font starts as the widget's own font; the two columns are fixed from construction.
TqxValueListEditor::TqxValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent), FKeyFont(font())
{
    setHorizontalHeader(new TTitleRow(this));
    setItemDelegate(new TValueDelegate(this));
    SetTitleCaptions(u"名称"_s, u"值"_s);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    // The key column starts 120 px wide; the value column fills the rest through
    // stretchLastSection.
    setColumnWidth(0, 120);
    setShowGrid(false);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    // The key column is not for editing: the cursor stays in the value column.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // A click or key move onto a key cell moves to the value of the same row; row is -1 when
        // the current cell is cleared.
        if (row >= 0 && column == 0)
            setCurrentCell(row, 1);
    });
}

void TqxValueListEditor::SetLineColor(const QColor& color)
{
    FLineColor = color;
    // Both the cells and the title row draw frames in this colour, so both viewports repaint.
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TqxValueListEditor::SetKeyFont(const QFont& font)
{
    FKeyFont = font;
    // Only the title row's painting reads the key font, so only the header repaints.
    horizontalHeader()->viewport()->update();
}

void TqxValueListEditor::SetKeyAlignment(TAlignment alignment)
{
    FKeyAlignment = alignment;
    horizontalHeader()->viewport()->update();
}

// isHidden reflects the setting even before the editor itself is shown, unlike isVisible.
bool TqxValueListEditor::ShowTitle() const { return !horizontalHeader()->isHidden(); }

void TqxValueListEditor::SetShowTitle(bool show) { horizontalHeader()->setVisible(show); }

void TqxValueListEditor::SetTitleCaptions(const QString& keyTitle, const QString& valueTitle)
{
    setHorizontalHeaderLabels({keyTitle, valueTitle});
}

QStringList TqxValueListEditor::Strings() const
{
    QStringList lines;
    for (int row = 0; row < rowCount(); ++row)
        lines.append(Key(row) + u'=' + Value(row));
    return lines;
}

void TqxValueListEditor::SetStrings(const QStringList& lines)
{
    // All existing rows are dropped first, so the lines replace the contents.
    setRowCount(0);
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(u'=');
        // The split is at the first '=': "a=b=c" gives key "a" and value "b=c", and "abc" gives
        // key "abc" with an empty value.
        InsertRow(at < 0 ? line : line.left(at), at < 0 ? QString() : line.mid(at + 1));
    }
}

int TqxValueListEditor::InsertRow(const QString& key, const QString& value)
{
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, keyItem(key));
    // The value item keeps the default flags, so it can be edited.
    setItem(row, 1, new QTableWidgetItem(value));
    return row;
}

QString TqxValueListEditor::Key(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->text() : QString();
}

QString TqxValueListEditor::Value(int row) const
{
    const QTableWidgetItem* cell = item(row, 1);
    return cell ? cell->text() : QString();
}

void TqxValueListEditor::SetValue(int row, const QString& value)
{
    if (QTableWidgetItem* cell = item(row, 1))
        cell->setText(value);
}

int TqxValueListEditor::FindRow(const QString& key) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (Key(row).compare(key, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

// A missing key gives row -1; item(-1, 1) is null, so the result is an empty string.
QString TqxValueListEditor::Values(const QString& key) const { return Value(FindRow(key)); }

// The editing style travels with the row's value cell, so it stays with its
// row however rows are inserted or removed.
TItemProp TqxValueListEditor::ItemProp(int row) const
{
    const QTableWidgetItem* cell = item(row, 1);
    // A cell never given a prop holds an invalid QVariant, which converts to the default
    // TItemProp: esSimple and editable.
    return cell ? cell->data(Qt::UserRole).value<TItemProp>() : TItemProp();
}

void TqxValueListEditor::SetItemProp(int row, const TItemProp& prop)
{
    // Rows without a value item are ignored.
    if (QTableWidgetItem* cell = item(row, 1))
        cell->setData(Qt::UserRole, QVariant::fromValue(prop));
}
