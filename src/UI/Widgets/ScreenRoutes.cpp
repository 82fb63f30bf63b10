#include "UI/Widgets/ScreenRoutes.h"

ScreenRoutes& screenRoutes() {
    static ScreenRoutes routes;
    return routes;
}
