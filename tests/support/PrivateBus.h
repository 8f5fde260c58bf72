#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/prctl.h>

namespace QLTest {

// A session bus of the test's own: its address, or empty when dbus-daemon did not start. The bus is
// left running and ends with the test process (a connection to it stays open until the process ends,
// and the bus library ends a process whose session bus goes away).
inline QByteArray startPrivateBus() {
    // Held in static storage, so the leak check at exit sees them still in use.
    static QProcess* buses[8] = {};
    static int made = 0;
    if (made == 8) return {};
    QProcess*& bus = buses[made++];
    bus = new QProcess;
    bus->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus->waitForStarted(5000)) return {};
    const QDeadlineTimer started(5000);
    while (!bus->canReadLine() && !started.hasExpired()) bus->waitForReadyRead(100);
    return bus->readLine().trimmed();
}

}  // namespace QLTest
