#pragma once

#include <QString>

// This computer's description as the service and the screens show it: the hardware model, the system's
// name and version, and the name the owner gave the computer.
class HostInfo final {
public:
    QString model;  // DMI vendor and product ("LENOVO 21CB"), else the device tree's model; may be empty
    QString os;     // the system's pretty name from os-release ("Debian GNU/Linux 12 (bookworm)")
    QString name;   // the pretty host name (systemd-hostnamed's machine-info), else the host name

    friend bool operator==(const HostInfo&, const HostInfo&) = default;

    // Reads the system once (a few small files); call it once, not on every paint.
    [[nodiscard]] static HostInfo current();

    // The parts, each from its own source, for callers that need only one.
    [[nodiscard]] static QString hardwareModel(const QString& sysRoot = QString());
    [[nodiscard]] static QString systemName(const QString& osRelease = QString());
    // `machineInfo`: the machine-info file to read (none: /etc/machine-info). Never asks D-Bus.
    [[nodiscard]] static QString computerName(const QString& machineInfo = QString());
};
