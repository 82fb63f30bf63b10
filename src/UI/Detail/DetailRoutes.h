#pragma once

// Fills the routes to the app detail screen (UI/Widgets/ScreenRoutes.h): showAppDetailWithApp,
// showAppDetailWithId and makeAppDetail. The application calls it once at start-up.
void installDetailRoutes();
