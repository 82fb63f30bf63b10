#pragma once

#include <QString>

#include "Platform/Ui/Image.h"

// Pictures of the shell (bar backgrounds, tab icons, the saver, the guides, the launch pictures) are
// read from the application package by path: <resources>/images/<name>.png, with "@2x" added to the name
// on a screen of scale 2. Not cached. A missing @2x file falls back to the plain one.
ui::Image packageImage(const QString& name);
// The path packageImage reads for a name and scale.
QString packageImagePath(const QString& name, double scale);
