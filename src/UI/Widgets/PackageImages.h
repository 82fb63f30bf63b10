#pragma once

#include <QString>

#include "Platform/Ui/Image.h"

// Pictures read from the application package by path: <resources>/images/<name>.png, with "@2x" added to
// the name on a screen of scale 2 (the shell's bar backgrounds, tab icons, saver and guide pictures, and
// the screens' separators). Not cached. A missing @2x file falls back to the plain one.
ui::Image packageImage(const QString& name);
// The path packageImage reads for a name and scale.
QString packageImagePath(const QString& name, double scale);
// The file packageImage reads for a name on this screen (the @2x one, or the plain one when it is missing).
QString packageImageFile(const QString& name);
