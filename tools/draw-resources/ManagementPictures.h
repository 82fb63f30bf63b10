#pragma once

#include <QList>

#include "Pictures.h"

// The management tab's pictures: the round action buttons of the download and app-list rows (normal and
// pressed), the retry button of the upgrade check and the icon placeholder. Shapes only.
QList<Picture> managementPictures();
