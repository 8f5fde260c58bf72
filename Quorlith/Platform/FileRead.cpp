#include "Quorlith/Platform/FileRead.h"

#include "Quorlith/Platform/OnPool.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace FileRead {

Result readUpTo(const QString& path, qint64 limit) {
    if (path.isEmpty() || limit < 0) return {};
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer; it changes nothing for
    // a regular file.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return {Outcome::notAFile, {}};
    if (info.st_size > limit) return {Outcome::tooLarge, {}};

    // The size may change while it is read: read up to one byte past the limit, whatever stat said.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(info.st_size + 1, 1))));
    qint64 filled = 0;
    while (filled <= limit) {
        if (filled == bytes.size()) bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(bytes.size()) * 2)));
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (got == 0) break;
        filled += got;
    }
    if (filled > limit) return {Outcome::tooLarge, {}};
    bytes.resize(qsizetype(filled));
    return {Outcome::read, std::move(bytes)};
}

}

QFuture<FileRead::Result> readFileOffThread(QString path, qint64 limit) {
    return onPool([path, limit] { return FileRead::readUpTo(path, limit); });
}

QFuture<std::optional<QByteArray>> readFileOffThread(QString path) {
    return onPool([path] {
        FileRead::Result result = FileRead::readUpTo(path, FileRead::defaultLimit);
        return result.outcome == FileRead::Outcome::read ? std::optional<QByteArray>(std::move(result.bytes)) : std::nullopt;
    });
}
