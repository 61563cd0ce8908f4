#pragma once
// Every file of the system is GBK and every string field has a width in GBK
// bytes, so an editor takes only what its field can hold: a keystroke or a
// paste that would overflow the field, or that brings a character GBK has no
// code for, is refused at once and a tip under the editor says why. Nothing
// is cut or turned into "?" later, without a word, when the text is stored.

#include <QPlainTextEdit>
#include <QValidator>
#include <algorithm>

class QLineEdit;
class TqxField;

class TqxGbkValidator final : public QValidator {
    Q_OBJECT
public:
    // maxBytes 0: any length, only GBK characters.
    explicit TqxGbkValidator(int maxBytes, QObject* parent = nullptr);

    int MaxBytes() const { return FMaxBytes; }
    void SetMaxBytes(int maxBytes) { FMaxBytes = std::max(0, maxBytes); }
    State validate(QString& input, int& pos) const override;
    // Why the last refused text was refused, and the character without a
    // GBK code that was the reason (empty when the length was).
    const QString& Refusal() const { return FRefusal; }
    const QString& RefusedCharacter() const { return FCharacter; }

private:
    int FMaxBytes;
    mutable QString FRefusal;
    mutable QString FCharacter;
};

// Limits a line edit (also a combo box's edit line) to maxBytes GBK bytes (0:
// any length) of GBK characters. The edit keeps one such limit; a second call
// changes its width, and setValidator(nullptr) sets it aside until the next
// call. Text set by the program is not checked.
TqxGbkValidator* LimitGbkInput(QLineEdit* edit, int maxBytes);
// The same to the width of a text field; nothing for a missing edit or field.
void LimitGbkInput(QLineEdit* edit, const TqxField* field);

// Tells the user at once why the control refused the input: a tip under it.
// The last message stays readable through LastInputRefusal.
void ShowInputRefusal(QWidget* control, const QString& message);
QString LastInputRefusal(const QWidget* control);

// A multi-line text editor that takes only GBK characters: typing, input
// methods, pasting and dropping text are refused with a tip when they bring
// any other.
class TqxMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TqxMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool Refused(const QString& text);
};
