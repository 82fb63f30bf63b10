#pragma once

#include <QList>

#include "Pictures.h"

// The snake game's pictures (the pieces of the snake, the food, the board, the pause button and the
// first-run guide) and the game home screen's (header, footer, the six home buttons, the page arrows,
// the quit button and the pause / game-over panel), and the application icon the lottery's tip panel
// shows. Shapes only.
QList<Picture> gamePictures();
