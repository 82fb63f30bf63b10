#pragma once

// Fills the routes to the search library's screens (the QR scanner). The application calls it once.
void installSearchRoutes();
