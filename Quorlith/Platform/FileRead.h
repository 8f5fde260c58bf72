#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

// Reading a file a person picked or dropped. The path is outside input: it may name a link, a pipe
// that never ends, a device or a file that grew since its size was read. The file is opened without
// following a last link and without waiting on a pipe, read only when it is a regular file, and never
// past its limit.
namespace FileRead {

enum class Outcome {
    read,      // `bytes` holds the whole file
    unopened,  // missing, unreadable, a link, or a read that failed
    notAFile,  // a folder, pipe, socket or device
    tooLarge,  // more than the limit: nothing is kept
};

struct Result {
    Outcome outcome = Outcome::unopened;
    QByteArray bytes;
    friend bool operator==(const Result&, const Result&) = default;
};

// The limit of a read whose caller names none; callers with a rule of their own pass it.
inline constexpr qint64 defaultLimit = qint64(32) * 1024 * 1024;

// Reads on the calling thread: at most `limit` + 1 bytes are read, and one byte more than `limit`
// gives tooLarge.
[[nodiscard]] Result readUpTo(const QString& path, qint64 limit);

}

// FileRead::readUpTo on a worker thread.
[[nodiscard]] QFuture<FileRead::Result> readFileOffThread(QString path, qint64 limit);
// The bytes of a file (at most FileRead::defaultLimit), read on a worker thread; none when it cannot be
// opened, is no regular file or is larger.
[[nodiscard]] QFuture<std::optional<QByteArray>> readFileOffThread(QString path);
