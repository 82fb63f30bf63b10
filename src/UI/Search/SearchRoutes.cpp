#include "UI/Search/SearchRoutes.h"

#include "UI/Search/QRCodeScanner.h"
#include "UI/Widgets/ScreenRoutes.h"

void installSearchRoutes() {
    screenRoutes().showQRScanner = [](ui::ViewController* presenter) { QRCodeScanner::start(presenter); };
}
