#include "qxEditCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>

namespace {

const char* signatureOf(TqxEditCommand command)
{
    switch (command) {
    case TqxEditCommand::Undo: return "undo()";
    case TqxEditCommand::Cut: return "cut()";
    case TqxEditCommand::Copy: return "copy()";
    case TqxEditCommand::Paste: return "paste()";
    case TqxEditCommand::SelectAll: return "selectAll()";
    case TqxEditCommand::Delete: break;
    }
    return nullptr;
}

} // namespace

void EditFocused(TqxEditCommand command) { EditControl(QApplication::focusWidget(), command); }

void EditControl(QWidget* control, TqxEditCommand command)
{
    if (!control)
        return;
    if (command == TqxEditCommand::Delete) {
        // A line edit has a command of its own; anything else hears the key,
        // so that a read-only text says no as it does to the key.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->del();
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &press);
        return;
    }
    // Text controls of every kind (line, plain and rich text, spin boxes)
    // offer these as slots of the same names.
    const QMetaObject* meta = control->metaObject();
    const int index = meta->indexOfMethod(signatureOf(command));
    if (index >= 0)
        meta->method(index).invoke(control, Qt::DirectConnection);
}
