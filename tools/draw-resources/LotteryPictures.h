#pragma once

#include <QList>

#include "Pictures.h"

// The lottery's pictures: the prize board with its boxes and prizes (small and big), the panels and
// buttons of the board, the forms and the rank list, the rules picture and the six guide pages for both
// screen heights. Shapes only; numbers are drawn as segment digits.
QList<Picture> lotteryPictures();
