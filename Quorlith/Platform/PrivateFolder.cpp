#include "Quorlith/Platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes one level (0700) unless it is there; then checks what is there, never following a link.
bool makePrivate(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    return PrivateFolder::isPrivateFolder(path);
}

// Each level of a relative path under a private folder, made and checked; "." and ".." refused.
std::optional<QString> inside(QString path, const QString& relativePath) {
    const QStringList levels = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& level : levels) {
        if (level == QLatin1String(".") || level == QLatin1String("..")) return std::nullopt;
        path += QLatin1Char('/') + level;
        if (!makePrivate(path)) return std::nullopt;
    }
    return path;
}

}

namespace PrivateFolder {

bool isPrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) return false;
    if (::lstat(name.constData(), &info) != 0) return false;
    return (info.st_mode & 077) == 0;
}

std::optional<QString> root() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) return std::nullopt;
    // The base itself belongs to this user (Qt checks the runtime folder; the cache folder is made here).
    QDir().mkpath(base);
    const QString folder = QDir::cleanPath(base) + QStringLiteral("/quorlith");
    if (!makePrivate(folder)) return std::nullopt;
    return folder;
}

std::optional<QString> folder(const QString& relativePath) {
    std::optional<QString> path = root();
    if (!path) return std::nullopt;
    return inside(*path, relativePath);
}

std::optional<QString> lastingFolder(const QString& relativePath) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return std::nullopt;
    QDir().mkpath(base);
    const QString top = QDir::cleanPath(base) + QStringLiteral("/quorlith");
    if (!makePrivate(top)) return std::nullopt;
    return inside(top, relativePath);
}

}
