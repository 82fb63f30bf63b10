#pragma once

#include <QString>

// The device model: its machine identifier and its display name.
class UIDeviceHardware {
public:
    // The machine identifier ("hw.machine"), such as "iPhone4,1".
    QString platform() const;
    // The display name of this device.
    QString platformString() const;
    // The display name of a machine identifier; an identifier no rule names comes back unchanged.
    static QString platformString(const QString& machine);
};
