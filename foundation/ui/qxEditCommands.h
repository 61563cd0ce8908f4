#pragma once
// The standard edit commands of the Edit menu and of a project window: undo,
// cut, copy, paste, delete and select all act on the control that has the
// keyboard, as that control's own commands of the same names do.

class QWidget;

enum class TqxEditCommand { Undo, Cut, Copy, Paste, Delete, SelectAll };

// On the focused control of the active window; nothing when there is none.
void EditFocused(TqxEditCommand command);
// On the given control. A control without that command (a grid, a tab bar)
// is left alone; Delete reaches any control as its Delete key.
void EditControl(QWidget* control, TqxEditCommand command);
