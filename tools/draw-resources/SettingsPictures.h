#pragma once

#include <QList>

#include "Pictures.h"

// The settings screens' pictures: the row icons, the row arrow, the feedback boxes' backgrounds and the
// about picture. Shapes only.
QList<Picture> settingsPictures();
