#pragma once

// Fills the routes to the article screen (UI/Widgets/ScreenRoutes.h). The application calls it once at
// start-up.
void installNewsRoutes();
