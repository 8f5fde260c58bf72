/*
 * Cuts typed text into links, judges them, completes them and shortens them for show. splitLinks
 * makes the pieces, and the other three functions each take one link: looksLikeWebAddress goes by
 * spelling alone, while displayHost completes the link with webAddressText and has QUrl parse it.
 * No state is kept and no network is used.
 */
#include "Quorlith/Wire/LinkText.h"

#include "Quorlith/Wire/FirstRunRecords.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Letters of a host label, counted by code point: a combining mark belongs to the letter it follows
// (many scripts write their names with them), and a letter beyond the first plane is one letter.
bool isLetterOrMark(char32_t c) { return QChar::isLetter(c) || QChar::isMark(c); }
bool isAlphanumeric(char32_t c) { return isLetterOrMark(c) || QChar::isNumber(c); }

// Empty text passes, so a caller that minds must rule it out first, as the label loop below does.
template <class Test>
bool allOf(const QString& text, Test test) {
    for (const char32_t c : text.toUcs4())
        if (!test(c)) return false;
    return true;
}

}  // namespace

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
    // The host is the first non-empty piece before a slash, question mark or hash: "x.yz/b?c"
    // leaves "x.yz".
    for (const QString& piece : rest.split(QRegularExpression(QStringLiteral("[/?#]")), Qt::SkipEmptyParts)) {
        host = piece;
        break;
    }
    if (host.isEmpty()) return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2) return false;
    for (const QString& label : labels) {
        if (label.isEmpty()) return false;
        // A colon or an at sign fails here, which is what turns away ports and user names.
        if (!allOf(label, [](char32_t c) { return isAlphanumeric(c) || c == U'-'; })) return false;
    }
    const QString& last = labels.last();
    // Counted in code points, because QString::size() would count one letter beyond the first
    // plane as two.
    if (last.toUcs4().size() < 2) return false;
    return allOf(last, isLetterOrMark);
}

QString webAddressText(const QString& link) {
    const QString trimmed = trimBlanksAndLineBreaks(link);
    if (trimmed.contains(QLatin1String("://"))) return trimmed;
    return QStringLiteral("https://") + trimmed;
}

std::optional<QString> displayHost(const QString& link) {
    // StrictMode has QUrl refuse malformed text instead of repairing it.
    const QUrl url(webAddressText(link), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty()) return std::nullopt;
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    return host;
}
