#include "Quorlith/Service/SnapshotCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>

Q_LOGGING_CATEGORY(lcLaunch, "com.kovsolutions.quorlith.launch")

namespace {

// Started when the program's static objects are made, before main: the closest this process has to
// its start time without asking the kernel.
const QElapsedTimer processClock = [] {
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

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

void logFirstContent(const QString& label) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        qCInfo(lcLaunch).noquote() << "first content:" << label << "after" << processClock.elapsed() << "ms";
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
