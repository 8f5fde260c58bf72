#include "Quorlith/Service/RequestPath.h"

namespace RequestPath {

namespace {

bool sameOrigin(const QUrl& url, const QUrl& base) {
    return url.isValid() && url.scheme() == base.scheme() && url.host() == base.host() && url.port(-1) == base.port(-1);
}

}

bool isHome(const QString& path) {
    // "//host/x" and "\\host" are references to another host.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        return false;
    qsizetype end = path.size();
    for (const QChar mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = path.indexOf(mark);
        if (at >= 0) end = std::min(end, at);
    }
    // A segment that reads "." or ".." once decoded would walk the path up past what was meant.
    for (const QString& segment : path.left(end).split(QLatin1Char('/'))) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) return false;
    }
    return true;
}

std::optional<QUrl> resolve(const QUrl& base, const QString& path) {
    if (!isHome(path)) return std::nullopt;
    const QUrl relative(path, QUrl::StrictMode);
    // Any scheme ("https:") or host makes the reference absolute.
    if (!relative.isValid() || !relative.scheme().isEmpty() || !relative.host().isEmpty()) return std::nullopt;
    const QUrl resolved = base.resolved(relative);
    if (!sameOrigin(resolved, base)) return std::nullopt;
    return resolved;
}

std::optional<QUrl> resolveUnder(const QUrl& base, const QString& path) {
    if (!isHome(path) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#'))) return std::nullopt;
    QUrl url = base;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
    url.setPath(prefix + path, QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    if (!sameOrigin(url, base)) return std::nullopt;
    return url;
}

}
