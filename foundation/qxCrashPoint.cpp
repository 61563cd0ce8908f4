/*
 * Reads KV_CRASH_AT once and ends the process the n-th time a step of the same name is reached.
 */
#include "qxCrashPoint.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace CrashPoint {

namespace {

struct Wanted {
    QString Step;
    int Occurrence = 1;
    int Seen = 0;
};

Wanted& wanted()
{
    static Wanted w = [] {
        Wanted out;
        const QString text = qEnvironmentVariable("KV_CRASH_AT");
        const qsizetype hash = text.lastIndexOf(u'#');
        bool ok = false;
        // Only a '#' after the first character, followed by a positive number, sets the
        // occurrence: "restore.replace#3" gives step "restore.replace" and occurrence 3. Otherwise
        // the whole text is the step and the occurrence is 1.
        const int n = hash > 0 ? text.mid(hash + 1).toInt(&ok) : 0;
        out.Step = ok && n > 0 ? text.left(hash) : text;
        out.Occurrence = ok && n > 0 ? n : 1;
        return out;
    }();
    return w;
}

} // namespace

void Reach(QStringView step)
{
    Wanted& w = wanted();
    if (w.Step.isEmpty() || step != w.Step)
        return;
    if (++w.Seen < w.Occurrence)
        return;
    // Flushes stderr so messages already written to it are not lost when the process exits.
    std::fflush(stderr);
    std::_Exit(CrashExitCode);
}

} // namespace CrashPoint
