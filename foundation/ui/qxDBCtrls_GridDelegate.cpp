/*
 * Paints and edits the cells of a TqxDBGrid. paint fills each cell in a colour settled step by
 * step: the hook's canvas first, then the highlighted current cell, then a selected row, which
 * wins. It then draws the aligned, clipped text, a focus frame and the right and bottom grid
 * lines. A group name from OnDrawGroupCell widens the cell over neighbouring columns. Editing
 * reuses the grid's single editor: createEditor sets it up for each column, destroyEditor keeps
 * it, and the editor keeps the field's original text so unchanged text writes nothing back.
 */
#include "qxDBCtrls_GridDelegate.h"

#include "qxCtrls_InputLimit.h"
#include "qxDBCtrls_DBGrid.h"
#include "qxDBCtrls_InplaceEdit.h"
#include "qxDataSetModel.h"
#include "qxErrors.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

const QColor TqxDBGridDelegate::SelectedColor(223, 221, 255);
const QColor TqxDBGridDelegate::RowSelectedColor(122, 148, 194);
const QColor TqxDBGridDelegate::LineColor(192, 192, 192);
const QColor TqxDBGridDelegate::FocusFrameColor(0, 0, 0);

TqxDBGridDelegate::TqxDBGridDelegate(TqxDBGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

QString TqxDBGridDelegate::BoolText(const QString& boolDisplay, bool value)
{
    // For example, "Yes;No" gives "Yes" for true and "No" for false. With no ';', true gives an
    // empty string and false gives the whole string. The false part is cut to ten characters.
    const qsizetype at = boolDisplay.indexOf(u';');
    if (value)
        return at < 0 ? QString() : boolDisplay.left(at);
    return boolDisplay.mid(at + 1, 10);
}

// The cell without the grid lines at its right and bottom.
QRect TqxDBGridDelegate::ContentRect(const QRect& cell) const
{
    // For example, with both line widths 1, a 100x20 cell yields a 99x19 content rect. The strips
    // left over are where paint draws the lines.
    return cell.adjusted(0, 0, -FGrid->LineWidth(), -FGrid->RowLineWidth());
}

void TqxDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    QRect rect = ContentRect(cell);
    painter->save();
    // The canvas starts from the grid font and palette colours, and the draw hooks may change any
    // of them.
    TqxCellCanvas canvas{FGrid->font(), option.palette.color(QPalette::Base), option.palette.color(QPalette::Text),
                         index.row(), FGrid->FModel->BookmarkAt(index.row())};
    if (!FGrid->TableOpen()) {
        painter->fillRect(rect, canvas.BrushColor);
    } else {
        const int columnIndex = FGrid->ColumnOfView(index.column());
        TqxColumn* column = FGrid->Columns(columnIndex);
        QString text;
        try {
            const TqxField* field = column ? column->Field() : nullptr;
            if (field) {
                text = column->IsLookup() ? FGrid->LookupText(column, canvas.Bookmark) : index.data().toString();
                if (FGrid->OnDrawCellCanvas)
                    FGrid->OnDrawCellCanvas(text, column, canvas);
                // The Boolean text replaces whatever OnDrawCellCanvas put in text, so for Boolean
                // fields the hook can change only colours and font.
                if (field->Kind() == TqxFieldKind::Boolean && !column->IsLookup())
                    text = BoolText(FGrid->BoolDisplay(), index.data(TqxDataSetModel::ValueRole).toBool());
            }
            if (FGrid->CellHighlighted(index)) {
                canvas.BrushColor = SelectedColor;
                canvas.FontColor = Qt::black;
            }
            // The row-selection colour is applied after the highlight colour, so a selected row
            // shows its colour even on the current cell.
            if (FGrid->FSelectedRows.Contains(canvas.Bookmark)) {
                canvas.BrushColor = RowSelectedColor;
                canvas.FontColor = Qt::white;
            }
            QString group;
            if (FGrid->OnDrawGroupCell)
                FGrid->OnDrawGroupCell(FGrid, column, group, text, canvas);

            TAlignment alignment = column ? column->Alignment() : taLeftJustify;
            QColor fontColor = canvas.FontColor;
            if (!group.isEmpty()) {
                const TqxDBGrid::TGroup* def = FGrid->FindGroup(group);
                // The merged rect is used from here on, so the fill, text, frame and grid lines
                // all cover the widened area. A group alignment outside taLeftJustify..taCenter is
                // ignored.
                rect = FGrid->WidenGroupRect(rect, columnIndex, def ? def->Value : QString());
                if (def && def->Alignment && *def->Alignment >= taLeftJustify && *def->Alignment <= taCenter)
                    alignment = TAlignment(*def->Alignment);
                if (def && def->Color)
                    fontColor = *def->Color;
            }
            painter->fillRect(rect, canvas.BrushColor);

            const QFontMetrics metrics(canvas.Font);
            const int textWidth = metrics.horizontalAdvance(text);
            // For example, in a rect 99 wide with text 40 wide, right alignment puts x at
            // 99-40-CellTextMargin and centring puts x at (99-40)/2 = 29. The text is centred
            // vertically on its line height.
            int x = rect.left() + TqxDBGrid::CellTextMargin;
            if (alignment == taRightJustify)
                x = rect.left() + rect.width() - textWidth - TqxDBGrid::CellTextMargin;
            else if (alignment == taCenter)
                x = rect.left() + (rect.width() - textWidth) / 2;
            const int y = rect.top() + (rect.height() - metrics.height()) / 2;
            painter->setClipRect(rect);
            painter->setFont(canvas.Font);
            painter->setPen(fontColor);
            painter->drawText(QPoint(x, y + metrics.ascent()), text);
            painter->setClipping(false);
            if (FGrid->CellHighlighted(index))
                DrawFocusFrame(painter, rect);
        } catch (const Exception&) {
            // A failing text hook leaves the cell blank rather than breaking the paint.
            painter->fillRect(rect, canvas.BrushColor);
        }
    }
    // The grid lines, along the right and bottom of the (possibly merged) cell.
    painter->setPen(LineColor);
    // The lines sit just outside the content rect, in the strip ContentRect removed. The vertical
    // line is lengthened by RowLineWidth so the corner is filled.
    if (FGrid->LineWidth())
        painter->drawLine(rect.right() + 1, rect.top(), rect.right() + 1, rect.bottom() + FGrid->RowLineWidth());
    if (FGrid->RowLineWidth())
        painter->drawLine(rect.left(), rect.bottom() + 1, rect.right() + FGrid->LineWidth(), rect.bottom() + 1);
    painter->restore();
}

// The current cell carries a frame of its own, so the eye finds it whatever
// the host painted it with (a selected row, a header, a subtotal). In
// whole-row selection the frame goes round the shown part of the row; each
// cell draws its share of it.
void TqxDBGridDelegate::DrawFocusFrame(QPainter* painter, const QRect& rect) const
{
    QRect frame = rect;
    if (FGrid->Options() & dgRowSelect) {
        const QRect row = FGrid->ShownRowRect(rect.top(), rect.height());
        // In whole-row selection, an empty shown row rect means no frame is drawn.
        if (row.isEmpty())
            return;
        frame = row;
    }
    painter->save();
    // Clipping to the cell lets each cell draw only its own share of a row-wide frame. The -1
    // keeps the 1-pixel pen inside the frame.
    painter->setClipRect(rect);
    painter->setPen(QPen(FocusFrameColor, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->restore();
}

QWidget* TqxDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    TqxInplaceEdit* editor = FGrid->EnsureEditor(parent);
    const TqxColumn* column = FGrid->Columns(FGrid->ColumnOfView(index.column()));
    // The ellipsis button is shown only for cbsEllipsis columns. imClose turns input methods off
    // and hints at Latin-only input.
    editor->SetButtonVisible(column && column->ButtonStyle() == cbsEllipsis);
    const TImeMode ime = column ? column->ImeMode() : imDontCare;
    editor->setAttribute(Qt::WA_InputMethodEnabled, ime != imClose);
    editor->setInputMethodHints(ime == imClose ? Qt::ImhLatinOnly : Qt::ImhNone);
    // A text cell takes what its field holds; a number cell reads its text itself.
    const TqxField* field = column ? column->Field() : nullptr;
    if (field && field->Kind() == TqxFieldKind::String)
        LimitGbkInput(editor, field->Size());
    else
        editor->setValidator(nullptr);
    return editor;
}

void TqxDBGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The grid's editor is kept for the next cell.
    if (editor != FGrid->FEditor)
        QStyledItemDelegate::destroyEditor(editor, index);
}

void TqxDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<TqxInplaceEdit*>(editor);
    if (!edit)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    // The original text is always refreshed, so setModelData compares against the latest stored
    // value even when the typing is kept.
    edit->SetOriginalText(text);
    // A value arriving while the user types (another cursor posted the row) does not overwrite the typing.
    if (!edit->isModified())
        edit->setText(text);
}

void TqxDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<TqxInplaceEdit*>(editor);
    // Text left as it was changes nothing: no edit, no post, no modified table.
    if (edit && edit->text() != edit->OriginalText() && model->setData(index, edit->text(), Qt::EditRole))
        edit->SetOriginalText(edit->text());
}

void TqxDBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    editor->setGeometry(ContentRect(option.rect));
}

bool TqxDBGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* edit = qobject_cast<TqxInplaceEdit*>(object);
    if (edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter never reach the editor. Ctrl with Enter clicks a visible ellipsis
        // button, and otherwise the grid's EnterKey handles the key.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if ((key->modifiers() & Qt::ControlModifier) && edit->ButtonVisible())
                edit->EditButton()->click();
            else
                FGrid->EnterKey();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
