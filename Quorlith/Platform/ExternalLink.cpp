#include "Quorlith/Platform/ExternalLink.h"

#include <QDesktopServices>

bool isExternalLink(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openExternalLink(const QUrl& url) {
    if (!isExternalLink(url)) return false;
    return QDesktopServices::openUrl(url);
}
