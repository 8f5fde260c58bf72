#include "Quorlith/Platform/HostInfo.h"

#include <QFile>
#include <QSysInfo>

namespace {

// A small file's first line, trimmed; empty when it cannot be read. Device-tree strings end with a
// zero byte.
QString firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.read(4096);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    const qsizetype newline = bytes.indexOf('\n');
    if (newline >= 0) bytes.truncate(newline);
    return QString::fromUtf8(bytes).trimmed();
}

// The value of KEY= in a shell-style key file (os-release, machine-info), unquoted.
QString keyFileValue(const QString& path, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray prefix = key + '=';
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (!line.startsWith(prefix)) continue;
        QByteArray value = line.mid(prefix.size());
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value).trimmed();
    }
    return {};
}

// Placeholders firmware leaves in the DMI fields.
bool placeholder(const QString& text) {
    const QString lower = text.toLower();
    return lower.isEmpty() || lower.contains(QLatin1String("to be filled")) || lower == QLatin1String("default string") ||
           lower == QLatin1String("system product name") || lower == QLatin1String("not specified");
}

}

HostInfo HostInfo::current() { return {hardwareModel(), systemName(), computerName()}; }

QString HostInfo::hardwareModel(const QString& sysRoot) {
    const QString vendor = firstLine(sysRoot + QStringLiteral("/sys/class/dmi/id/sys_vendor"));
    const QString product = firstLine(sysRoot + QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!placeholder(product)) return placeholder(vendor) ? product : vendor + QLatin1Char(' ') + product;
    return firstLine(sysRoot + QStringLiteral("/proc/device-tree/model"));
}

QString HostInfo::systemName(const QString& osRelease) {
    const QStringList candidates = osRelease.isEmpty()
                                       ? QStringList{QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}
                                       : QStringList{osRelease};
    for (const QString& path : candidates) {
        const QString pretty = keyFileValue(path, "PRETTY_NAME");
        if (!pretty.isEmpty()) return pretty;
        const QString name = keyFileValue(path, "NAME");
        if (!name.isEmpty()) return name;
    }
    return osRelease.isEmpty() ? QSysInfo::prettyProductName() : QString();
}

QString HostInfo::computerName(const QString& machineInfo) {
    // The name the owner gave the computer, read from the file where systemd-hostnamed keeps it rather
    // than asked of hostnamed over D-Bus: this runs on the GUI thread (at launch, at an account's first
    // decision), and a bus that is slow to answer would hold the window for as long as it takes.
    const QString pretty =
        keyFileValue(machineInfo.isEmpty() ? QStringLiteral("/etc/machine-info") : machineInfo, "PRETTY_HOSTNAME");
    if (!pretty.isEmpty()) return pretty;
    return QSysInfo::machineHostName();
}
