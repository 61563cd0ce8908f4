#pragma once

#include <QIcon>

// The house on blue of the Orbelle programs, drawn at the sizes window
// managers, task bars and the MDI children's system menu ask for. Drawn here
// rather than read from the installation, so a window never falls back to
// Qt's own logo when a picture is missing.
QIcon AppIcon();
