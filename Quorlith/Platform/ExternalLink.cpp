#include "Quorlith/Platform/ExternalLink.h"

#include <QDesktopServices>

bool isExternalLink(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return false;
}

bool openExternalLink(const QUrl& url) {
    if (!isExternalLink(url)) return false;
    return QDesktopServices::openUrl(url);
}
