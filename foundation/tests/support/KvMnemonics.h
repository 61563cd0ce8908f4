#pragma once

// Finds mnemonics that clash in a window: two controls the user can reach at
// once with the same Alt+letter, where only the first would ever answer.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace KvTest {

inline QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// Only controls visible in the window as it stands count: the pages of a tab
// widget behind the current one are never reachable together with it.
inline QStringList ClashingMnemonics(const QWidget* window)
{
    QMap<QChar, QStringList> owners;
    auto note = [&](const QString& text) {
        const QChar letter = MnemonicOf(text);
        if (!letter.isNull())
            owners[letter] << text;
    };
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window))
            continue;
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            note(button->text());
        else if (auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            note(label->text());
        else if (auto* box = qobject_cast<const QGroupBox*>(widget); box && box->isCheckable())
            note(box->title());
        else if (auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                note(tabs->tabText(i));
    }
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            clashes << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return clashes;
}

} // namespace KvTest
