#include "Quorlith/Service/SnapshotCache.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLaunch, "com.kovsolutions.quorlith.launch")

namespace {

constexpr qint64 largestSnapshot = 32 * 1024 * 1024;

// One thread: writes and clears run in the order they were asked for.
QThreadPool& writer() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("quorlith.snapshot.write"));
        return made;
    }();
    return *pool;
}

// Bumped by every clear; a write made for an older generation is dropped.
std::atomic<int> generation{0};

QString snapshotFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/quorlith/snapshots");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

}

bool isSnapshotKey(const QString& key) {
    static const QStringList keys = {
        QStringLiteral("/api/world/home?parts=state,approvals,brief,events,results"),
        QStringLiteral("/api/world/state"),
        QStringLiteral("/api/world/agent-identity"),
        QStringLiteral("/api/world/ask/thread?since=0"),
    };
    return keys.contains(key);
}

QString snapshotFilePath(const QString& key) {
    const QByteArray name = key.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return snapshotFolder() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".json");
}

void writeSnapshot(const QByteArray& body, const QString& key) {
    if (!isSnapshotKey(key)) return;
    const QString path = snapshotFilePath(key);
    const int made = generation.load();
    writer().start([body, path, made] {
        if (made != generation.load()) return;  // a clear came after this answer
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(body);
        file.commit();  // failures are not reported: the next launch simply has no snapshot
    });
}

std::optional<QByteArray> readSnapshot(const QString& key) {
    QFile file(snapshotFilePath(key));
    if (!file.exists() || file.size() > largestSnapshot || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

void clearSnapshots() {
    ++generation;
    const QString folder = snapshotFolder();
    writer().start([folder] { QDir(folder).removeRecursively(); });
}

void waitForSnapshotWrites() { writer().waitForDone(); }

qint64 processAgeMs() {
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

void logFirstContent(const QString& label) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        const QByteArray line =
            QStringLiteral("QLLAUNCH first content (%1) %2 ms").arg(label).arg(processAgeMs()).toUtf8();
        qCInfo(lcLaunch).noquote() << line;
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }
    LaunchGate::shared().setContentReady(true);
}

LaunchGate& LaunchGate::shared() {
    static LaunchGate gate;
    return gate;
}

void LaunchGate::setContentReady(bool ready) {
    if (contentReady_ || !ready) return;  // it never goes back to false
    contentReady_ = true;
    Q_EMIT changed();
}
