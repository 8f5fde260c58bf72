#include "Quorlith/Wire/ServerText.h"

#include <QTextBoundaryFinder>

namespace {

// Host names of the service, old and new. The first former host ends with the second, so it is
// replaced first.
const QString legacyDomain = QStringLiteral("kovsolutions.com");
const QString legacyServiceHosts[] = {QStringLiteral("app.quorlith.kovsolutions.com"),
                                      QStringLiteral("quorlith.kovsolutions.com"),
                                      QStringLiteral("api.kovsolutions.com")};
const QString appHostName = QStringLiteral("app.quorlith.invalid");

}

QString replaceLegacyDomains(const QString& text) {
    if (!text.contains(legacyDomain, Qt::CaseInsensitive)) return text;
    QString result = text;
    for (const QString& host : legacyServiceHosts) result.replace(host, appHostName, Qt::CaseInsensitive);
    return result;
}

QString capitalizeWords(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            result += atWordStart ? c.toUpper() : c.toLower();
            atWordStart = false;
        } else {
            result += c;
            // Any separator starts a new word, except an apostrophe inside one ("don't").
            atWordStart = c != QLatin1Char('\'') && c != QChar(0x2019);
        }
    }
    return result;
}

QString makerDisplayName(const QString& id) {
    const QString key = id.toLower();
    static const QHash<QString, QString> makers = {
        {QStringLiteral("xai"), QStringLiteral("xAI")},
        {QStringLiteral("grok"), QStringLiteral("xAI")},
        {QStringLiteral("grok-cli"), QStringLiteral("xAI")},
        {QStringLiteral("openai"), QStringLiteral("OpenAI")},
        {QStringLiteral("codex-cli"), QStringLiteral("OpenAI")},
        {QStringLiteral("codex"), QStringLiteral("OpenAI")},
        {QStringLiteral("anthropic"), QStringLiteral("Anthropic")},
        {QStringLiteral("claude-code"), QStringLiteral("Anthropic")},
        {QStringLiteral("google"), QStringLiteral("Google")},
        {QStringLiteral("gemini"), QStringLiteral("Google")},
        {QStringLiteral("gemini-cli"), QStringLiteral("Google")},
        {QStringLiteral("openrouter"), QStringLiteral("OpenRouter")},
        {QStringLiteral("meta"), QStringLiteral("Meta")},
        {QStringLiteral("meta-llama"), QStringLiteral("Meta")},
        {QStringLiteral("muse"), QStringLiteral("Meta")},
        {QStringLiteral("muse-code"), QStringLiteral("Meta")},
        {QStringLiteral("openai-compatible"), QStringLiteral("Custom server")},
    };
    const auto found = makers.constFind(key);
    return found != makers.constEnd() ? found.value() : capitalizeWords(id);
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count) {
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count && (position = finder.toNextBoundary()) != -1) ++seen;
    return seen < count ? text : text.left(position);
}
