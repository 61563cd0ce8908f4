// The MDI child base: its life notices to whoever listens, in order, and
// nothing at all without a listener.

#include "Win_Child.h"
#include "qxNotices.h"

#include <QMdiArea>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each notice is kept as a pair of the sending window's handle and the notice code, so one list
// holds the notices of several children in the order they arrived.
class TTarget : public QObject {
public:
    QList<QPair<quintptr, qintptr>> Received;

    void Listen(TForm_Child* window)
    {
        // The handle is taken once, when listening starts, and captured by value, so a notice sent
        // while the window is closing still carries that window's handle.
        connect(window, &TForm_Child::Notice, this,
                [this, w = HandleOf(window)](TChildNotify code) { Received.append({w, code}); });
    }
};

// Picks out one window's codes from Received in arrival order by comparing handles, so notices
// from other children are ignored.
QList<qintptr> codesOf(const TTarget& t, const QObject* window)
{
    QList<qintptr> out;
    for (const auto& [w, l] : t.Received)
        if (w == HandleOf(window))
            out << l;
    return out;
}

} // namespace

class TestChild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notices();
    void noTarget();
};

void TestChild::notices()
{
    TTarget target;
    QMdiArea area;
    area.resize(600, 400);
    area.show();

    auto* first = new TForm_Child(&area);
    target.Listen(first);
    QVERIFY(codesOf(target, first).isEmpty());
    first->Show();
    QVERIFY(first->isMaximized());
    // A child opened with Show comes up maximized and sends cnShown before cnActivated.
    QCOMPARE(codesOf(target, first), (QList<qintptr>{cnShown, cnActivated}));

    auto* second = new TForm_Child(&area);
    target.Listen(second);
    second->Show();
    QCOMPARE(codesOf(target, second), (QList<qintptr>{cnShown, cnActivated}));
    // Cleared so that the checks below see only the notices caused by switching the active window.
    target.Received.clear();
    area.setActiveSubWindow(first);
    QCOMPARE(codesOf(target, first), QList<qintptr>{cnActivated});
    QVERIFY(codesOf(target, second).isEmpty());

    target.Received.clear();
    QPointer<TForm_Child> gone = first;
    QVERIFY(first->close());
    // Only the first code is checked, because closing may send more notices after cnClosing.
    QCOMPARE(codesOf(target, gone.data()).first(), qintptr(cnClosing));
    QTRY_VERIFY(gone.isNull()); // freed on close
}

void TestChild::noTarget()
{
    QMdiArea area;
    area.show();
    // No listener is connected here: showing and closing must still work.
    QPointer<TForm_Child> child = new TForm_Child(&area);
    child->Show();
    QVERIFY(child->close());
    QTRY_VERIFY(child.isNull());
}

QTEST_MAIN(TestChild)
#include "tst_child.moc"
