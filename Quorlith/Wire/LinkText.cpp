#include "Quorlith/Wire/LinkText.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QRegularExpression>
#include <QUrl>

QStringList splitLinks(const QString& text) {
    QStringList links;
    QString piece;
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char(',')) {
            if (!piece.isEmpty()) links.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty()) links.append(piece);
    return links;
}

bool looksLikeWebAddress(const QString& link) {
    const QString trimmed = trimBlanksAndLineBreaks(link);
    if (trimmed.isEmpty()) return false;
    for (const QChar c : trimmed)
        if (c.isSpace() || isBlankOrLineBreak(c)) return false;
    QString rest = trimmed.toLower();
    if (rest.startsWith(QLatin1String("https://"))) rest = rest.mid(8);
    if (rest.startsWith(QLatin1String("http://"))) rest = rest.mid(7);
    QString host;
    for (const QString& piece : rest.split(QRegularExpression(QStringLiteral("[/?#]")), Qt::SkipEmptyParts)) {
        host = piece;
        break;
    }
    if (host.isEmpty()) return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2) return false;
    for (const QString& label : labels) {
        if (label.isEmpty()) return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-')) return false;
    }
    const QString& last = labels.last();
    if (last.size() < 2) return false;
    for (const QChar c : last)
        if (!c.isLetter()) return false;
    return true;
}

QString webAddressText(const QString& link) {
    const QString trimmed = trimBlanksAndLineBreaks(link);
    if (trimmed.contains(QLatin1String("://"))) return trimmed;
    return QStringLiteral("https://") + trimmed;
}

std::optional<QString> displayHost(const QString& link) {
    const QUrl url(webAddressText(link), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty()) return std::nullopt;
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    return host;
}
