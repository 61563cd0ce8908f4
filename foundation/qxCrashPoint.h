#pragma once
// Named steps at which a test may make the program stop dead, as a crash, a
// kill or a power cut would: the environment variable KV_CRASH_AT names the
// step ("restore.replace"), optionally with the occurrence to stop at
// ("restore.replace#3", counted from 1). Without the variable a crash point
// costs one comparison. The program ends with _exit(CrashExitCode): no
// destructor, no buffered write, no orderly shut-down runs.

#include <QStringView>

namespace CrashPoint {

constexpr int CrashExitCode = 86;

// Stops the process here when the test asked for this step (and occurrence).
void Reach(QStringView step);

} // namespace CrashPoint
