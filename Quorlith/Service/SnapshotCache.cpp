/*
 * Keeps answers of the service as files in the user's cache folder. Writes and clears are queued
 * to one worker thread, while reads run on the calling thread. A shared generation number links
 * them: a write carries the number its caller got earlier, and clear raises it, so writes from
 * before a clear are dropped.
 */
#include "Quorlith/Service/SnapshotCache.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>

namespace {

// 32 MiB, or 33,554,432 bytes; read treats a larger file as no snapshot.
constexpr qint64 largestSnapshot = 32 * 1024 * 1024;

QString snapshotFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/quorlith/snapshots");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

}

SnapshotCache::SnapshotCache()
    : writer_(std::make_unique<QThreadPool>()), generation_(std::make_shared<std::atomic<int>>(0)) {
    // One thread: writes and clears run in the order they were asked for.
    writer_->setMaxThreadCount(1);
    writer_->setObjectName(QStringLiteral("quorlith.snapshot.write"));
}

// Queued jobs finish before the object goes away.
SnapshotCache::~SnapshotCache() { waitForWrites(); }

// The match is exact, query included: "/api/world/state?x=1" is not a key.
bool SnapshotCache::isKey(const QString& key) {
    static const QStringList keys = {
        QStringLiteral("/api/world/home?parts=state,approvals,brief,events,results"),
        QStringLiteral("/api/world/state"),
        QStringLiteral("/api/world/agent-identity"),
        QStringLiteral("/api/world/ask/thread?since=0"),
    };
    return keys.contains(key);
}

// Keys contain "/" and "?", so the name is their base64url form.
QString SnapshotCache::filePath(const QString& key) {
    const QByteArray name = key.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return snapshotFolder() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".json");
}

void SnapshotCache::write(const QByteArray& body, const QString& key, int generation) {
    if (!isKey(key) || generation != generation_->load()) return;
    const QString path = filePath(key);
    writer_->start([body, path, made = generation, current = generation_] {
        if (made != current->load()) return;  // a clear was queued after this write
        // QSaveFile replaces the target only on commit, so a reader finds the old or the new
        // content, not half of one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(body);
        file.commit();  // failures are not reported: the next launch simply has no snapshot
    });
}

QString SnapshotCache::namedFilePath(const QString& name) { return snapshotFolder() + QLatin1Char('/') + name; }

void SnapshotCache::writeNamed(const QString& name, const QByteArray& body, int generation) {
    // Names such as "a/b" or "../x" are refused, which keeps the file directly in the folder.
    if (generation != generation_->load() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) return;
    const QString path = namedFilePath(name);
    writer_->start([body, path, made = generation, current = generation_] {
        if (made != current->load()) return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(body);
        file.commit();
    });
}

// Does not wait for queued writes, so it may return the previous snapshot.
std::optional<QByteArray> SnapshotCache::read(const QString& key) {
    QFile file(filePath(key));
    if (!file.exists() || file.size() > largestSnapshot || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

void SnapshotCache::clear() {
    // Raised before the removal is queued: a waiting write made at 3 finds 4 and skips.
    ++*generation_;
    const QString folder = snapshotFolder();
    writer_->start([folder] { QDir(folder).removeRecursively(); });
}

void SnapshotCache::waitForWrites() { writer_->waitForDone(); }
