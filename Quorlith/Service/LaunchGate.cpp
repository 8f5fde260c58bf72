#include "Quorlith/Service/LaunchGate.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <ctime>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLaunch, "com.kovsolutions.quorlith.launch")

LaunchGate::LaunchGate(QObject* parent) : QObject(parent) {}

qint64 LaunchGate::processAgeMs() {
    // Field 22 of /proc/self/stat is the process's start in clock ticks after boot; the boot-time
    // clock gives "now" on the same scale. The command name (field 2) may hold spaces and
    // parentheses, so the fields are counted after its closing parenthesis.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // After the name: field 3 (state) is index 0, so field 22 is index 19.
    if (fields.size() < 20) return 0;
    bool ok = false;
    const qint64 startTicks = fields.at(19).toLongLong(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ok || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const qint64 startMs = startTicks * 1000 / ticksPerSecond;
    return qMax<qint64>(0, nowMs - startMs);
}

void LaunchGate::firstContent(const QString& label) {
    if (!logged_) {
        logged_ = true;
        const QByteArray line =
            QStringLiteral("QLLAUNCH first content (%1) %2 ms").arg(label).arg(processAgeMs()).toUtf8();
        qCInfo(lcLaunch).noquote() << line;
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }
    setContentReady(true);
}

void LaunchGate::setContentReady(bool ready) {
    if (contentReady_ || !ready) return;  // it never goes back to false
    contentReady_ = true;
    Q_EMIT changed();
}

#include "moc_LaunchGate.cpp"
