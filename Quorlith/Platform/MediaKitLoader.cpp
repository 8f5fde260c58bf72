#include "Quorlith/Platform/MediaKitLoader.h"

#include "Quorlith/Platform/MediaKit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMedia, "com.kovsolutions.quorlith.media")

// The module's file name and the path this build writes it to come from the build (a definition on
// this file only, so the rest of the platform layer compiles the same in every build folder).
#ifndef QL_MEDIA_MODULE_FILE
#error "QL_MEDIA_MODULE_FILE (the media module's file name) must be defined by the build"
#endif
#ifndef QL_MEDIA_MODULE_BUILD_PATH
#error "QL_MEDIA_MODULE_BUILD_PATH (where the build writes the media module) must be defined by the build"
#endif

QStringList MediaKitLoader::candidates() {
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(QL_MEDIA_MODULE_FILE);
    paths << QString::fromUtf8(QL_MEDIA_MODULE_BUILD_PATH);
    return paths;
}

MediaKit* MediaKitLoader::kit() { return kitFrom(candidates()); }

MediaKit* MediaKitLoader::kitFrom(const QStringList& candidates) {
    QString path;
    for (const QString& candidate : candidates) {
        // An absolute path only: a bare name would send the dynamic loader down its search path.
        if (QFileInfo(candidate).isAbsolute() && QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        qCWarning(lcMedia).noquote() << QStringLiteral("The media module is missing (looked for %1); charts, videos, "
                                                      "read-aloud and voice samples are off")
                                            .arg(candidates.join(QLatin1String(", ")));
        return nullptr;
    }
    // A QLibrary left alive or destroyed without unload() keeps the library loaded.
    QLibrary library(path);
    const auto entry = reinterpret_cast<MediaKit::Entry>(library.resolve(MediaKit::entryName));
    if (!entry) {
        qCWarning(lcMedia).noquote() << "The media module did not load:" << library.errorString();
        return nullptr;
    }
    MediaKit* kit = entry(MediaKit::version);
    if (!kit) qCWarning(lcMedia).noquote() << "The media module at" << path << "was built for another version";
    return kit;
}
