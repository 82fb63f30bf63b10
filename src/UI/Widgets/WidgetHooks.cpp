#include "UI/Widgets/WidgetHooks.h"

WidgetHooks& widgetHooks() {
    static WidgetHooks hooks;
    return hooks;
}
