#include "qxCtrls_InputLimit.h"

#include "GbkText.h"
#include "qxField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

const char* const kRefusalProperty = "qxInputRefusal";

} // namespace

TqxGbkValidator::TqxGbkValidator(int maxBytes, QObject* parent) : QValidator(parent), FMaxBytes(std::max(0, maxBytes))
{
}

QValidator::State TqxGbkValidator::validate(QString& input, int&) const
{
    const QString problem = Gbk::FitProblem(input, FMaxBytes);
    if (problem.isEmpty())
        return Acceptable;
    FRefusal = problem;
    FCharacter = Gbk::FirstUnencodable(input);
    return Invalid;
}

void LimitGbkInput(QLineEdit* edit, const TqxField* field)
{
    if (edit && field)
        LimitGbkInput(edit, field->Size());
}

TqxGbkValidator* LimitGbkInput(QLineEdit* edit, int maxBytes)
{
    // An editor moved from cell to cell keeps its one limit, set aside while
    // it sits on a cell without one.
    if (auto* own = edit->findChild<TqxGbkValidator*>(QString(), Qt::FindDirectChildrenOnly)) {
        own->SetMaxBytes(maxBytes);
        edit->setValidator(own);
        return own;
    }
    auto* validator = new TqxGbkValidator(maxBytes, edit);
    edit->setValidator(validator);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator] {
        // Another validator may have been set since; its refusals are its own.
        if (edit->validator() != validator)
            return;
        // A masked edit does not show what was typed, in the tip neither.
        const bool masked = edit->echoMode() != QLineEdit::Normal && !validator->RefusedCharacter().isEmpty();
        ShowInputRefusal(edit, masked ? u"输入的字符不能保存在文件中（不是 GBK 字符）"_s : validator->Refusal());
    });
    return validator;
}

void ShowInputRefusal(QWidget* control, const QString& message)
{
    control->setProperty(kRefusalProperty, message);
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), message, control);
}

QString LastInputRefusal(const QWidget* control) { return control->property(kRefusalProperty).toString(); }

// ---------------------------------------------------------------- memo

TqxMemo::TqxMemo(QWidget* parent) : QPlainTextEdit(parent) {}

bool TqxMemo::Refused(const QString& text)
{
    const QString problem = Gbk::FitProblem(text, 0);
    if (problem.isEmpty())
        return false;
    ShowInputRefusal(this, problem);
    return true;
}

void TqxMemo::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && Refused(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TqxMemo::inputMethodEvent(QInputMethodEvent* event)
{
    // The composition still ends; only its result stays out.
    if (!isReadOnly() && Refused(event->commitString()))
        event->setCommitString(QString());
    QPlainTextEdit::inputMethodEvent(event);
}

void TqxMemo::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && Refused(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}
