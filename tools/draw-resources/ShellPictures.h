#pragma once

#include <QList>

#include "Pictures.h"

// The application shell's pictures: bar backgrounds, tab icons, the download screen saver, the six
// first-use guides (for the 480- and 568-point screens) and the launch pictures. Shapes only.
QList<Picture> shellPictures();
