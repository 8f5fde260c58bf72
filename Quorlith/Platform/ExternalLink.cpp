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

QUrl phoneLink(const QString& number) {
    QString dialled;
    bool digit = false;
    for (const QChar c : number) {
        if (c.isDigit() || c == QLatin1Char('+')) dialled.append(c);
        digit = digit || c.isDigit();
    }
    return digit ? QUrl(QStringLiteral("tel:") + dialled) : QUrl();
}

bool openPhoneLink(const QString& number) {
    const QUrl link = phoneLink(number);
    return link.isValid() && QDesktopServices::openUrl(link);
}
