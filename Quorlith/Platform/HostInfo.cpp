#include "Quorlith/Platform/HostInfo.h"

#include <QSysInfo>

HostInfo HostInfo::current() { return {hardwareModel(), systemName(), computerName()}; }
QString HostInfo::hardwareModel(const QString&) { return {}; }
QString HostInfo::systemName(const QString&) { return QSysInfo::prettyProductName(); }
QString HostInfo::computerName() { return QSysInfo::machineHostName(); }
