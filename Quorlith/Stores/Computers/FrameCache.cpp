/*
 * Keeps one picture per machine on disk, with its time in the preferences, and turns base64 text
 * or cached files into images. A received frame is checked and decoded first, and the bytes that
 * come out with the image are what `save` expects. `load` brings both parts back for the same
 * machine id. The file is found by a hash and the time by the raw id, so `clear` has to wipe the
 * two places separately.
 */
#include "Quorlith/Stores/Computers/FrameCache.h"

#include "Quorlith/Platform/ImageDecode.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

namespace {

// Checks length and alphabet only: "QUJD" passes, "QUJ" fails on its length and "QUJ-" on its last
// character. Where "=" may stand is left to the decoder that `decodeNow` calls next.
bool isStrictBase64(const QByteArray& text) {
    if (text.isEmpty() || text.size() % 4 != 0) return false;
    for (const char c : text) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                              c == '/' || c == '=';
        if (!alphabet) return false;
    }
    return true;
}

// Runs `work` on the global thread pool and hands its result over through a future. QPromise can
// only be moved, so a shared pointer lets the queued task own it after this function returns.
template <class T, class Work>
QFuture<T> onPool(Work work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// mkpath also succeeds for a folder that exists, so the owner-only permissions are applied again
// at each save.
bool makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

}

FrameCache::FrameCache(Preferences& preferences, Notices& notices, QString folder, QObject* parent)
    : QObject(parent), preferences_(preferences), folder_(std::move(folder)) {
    // With `this` as the context object, the connection ends when the cache is destroyed.
    connect(&notices, &Notices::posted, this, [this](const QString& name) {
        if (name == NoticeName::accountChanged || name == NoticeName::unauthorized) clear();
    });
}

QString FrameCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/computer-frames");
}

// A hash of the raw id: ids that differ only in punctuation ("office-pc", "office.pc") never share
// a file, and no id can name a path outside the folder.
QString FrameCache::fileName(const QString& machine) {
    // An id of any length gives 64 hex digits plus ".jpg", a name of 68 characters.
    return QString::fromLatin1(QCryptographicHash::hash(machine.toUtf8(), QCryptographicHash::Sha256).toHex()) +
           QStringLiteral(".jpg");
}

QString FrameCache::filePath(const QString& machine) const { return folder_ + QLatin1Char('/') + fileName(machine); }

// Runs on the calling thread; `decodeFrame` is the same work moved to the pool. The decoded bytes
// are returned beside the image so that the cache can store the original picture without encoding
// it again.
std::optional<FrameCache::Decoded> FrameCache::decodeNow(const QString& base64) {
    const QByteArray text = base64.toLatin1();
    if (base64.size() != text.size() || !isStrictBase64(text)) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QImage image = ImageDecode::fromBytes(*decoded, ImageDecode::defaultLimitMB, ImageDecode::Turn::asStored);
    if (image.isNull()) return std::nullopt;
    return Decoded{std::move(image), *decoded};
}

QFuture<std::optional<FrameCache::Decoded>> FrameCache::decodeFrame(QString base64) {
    return onPool<std::optional<Decoded>>([base64 = std::move(base64)] { return decodeNow(base64); });
}

void FrameCache::save(const QByteArray& bytes, const QString& machine, const QString& at) {
    if (makePrivateFolder(folder_)) {
        QSaveFile file(filePath(machine));
        if (file.open(QIODevice::WriteOnly)) {
            // Set before the first byte is written, so the picture is never on disk with wider
            // permissions. The file takes its final name only at commit, and until then an earlier
            // picture stays in place.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(bytes);
            file.commit();
        }
    }
    preferences_.setString(atKeyPrefix + machine, at);
}

QFuture<std::optional<FrameCache::Cached>> FrameCache::load(const QString& machine) const {
    // The preferences are read here, on the caller's thread. The task captures only the path and
    // `at`, so it doesn't touch this object and may outlive it.
    const std::optional<QString> at = preferences_.string(atKeyPrefix + machine);
    return onPool<std::optional<Cached>>([path = filePath(machine), at]() -> std::optional<Cached> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QImage image = ImageDecode::fromBytes(file.readAll(), ImageDecode::defaultLimitMB, ImageDecode::Turn::asStored);
        if (image.isNull()) return std::nullopt;
        return Cached{std::move(image), at};
    });
}

void FrameCache::clear() {
    // The folder goes too; the next `save` creates it again.
    QDir(folder_).removeRecursively();
    for (const QString& key : preferences_.keys(atKeyPrefix)) preferences_.remove(key);
}

#include "moc_FrameCache.cpp"
