#pragma once

#include <QString>

namespace platform::device {

// Facts of the phone this desktop window stands in for. Each can be overridden by an environment
// variable so tests and demos can play another device.
QString model();            // "iPhone"            (YOQUEL_DEVICE_MODEL)
QString systemName();       // "iPhone OS"
QString systemVersion();    // "6.1.3"             (YOQUEL_SYSTEM_VERSION)
QString hardwareMachine();  // "iPhone5,2"         (YOQUEL_DEVICE_MACHINE), the sysctl hw.machine string
bool isPadIdiom();          // false               (YOQUEL_DEVICE_IDIOM=pad makes it true)
double screenScale();       // 2.0

}  // namespace platform::device
