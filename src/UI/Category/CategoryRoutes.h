#pragma once

// Fills the screen routes to the category tab's screens: album detail (from a card, the favourites or the
// home tab, and from an app's detail), an app's related albums and a developer's apps.
void installCategoryRoutes();
