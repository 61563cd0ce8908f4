#pragma once

#include <QIcon>
#include <QImage>
#include <QPainterPath>

// The house on blue of the Orbelle programs, drawn at the sizes window
// managers, task bars and the MDI children's system menu ask for. Drawn here
// rather than read from the installation, so a window never falls back to
// Qt's own logo when a picture is missing.
QIcon AppIcon();

// The icon at one size, for the files the installation carries.
QImage AppIconImage(int size);

// The house alone, fitted into r: also the firm's mark on the sample pictures.
QPainterPath HouseShape(const QRectF& r);
