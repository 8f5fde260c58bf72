#pragma once

#include <QCache>
#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <optional>

// Small helpers for texts that come from the service.

// Rewrites the maker's former web host to the application's own, when the text mentions the former
// domain; any other text comes back unchanged.
[[nodiscard]] QString replaceLegacyDomains(const QString& text);

// The display name of the AI maker behind an engine or provider id ("codex-cli" gives "OpenAI").
[[nodiscard]] QString makerDisplayName(const QString& id);

// Foundation's "capitalized": the first letter of each word upper case, the rest lower case.
[[nodiscard]] QString capitalizeWords(const QString& text);

// The text with its spaces and tabs (not other white space: line breaks stay) cut from both ends.
[[nodiscard]] QString trimSpacesAndTabs(const QString& text);
// The text with its tabs and space separators (the space, the no-break space and the rest of Unicode's
// category Zs) cut from both ends; line breaks stay.
[[nodiscard]] QString trimInlineSpace(const QString& text);

// The number of user-perceived characters (grapheme clusters) in a text.
[[nodiscard]] qsizetype graphemeCount(const QString& text);

// The first `count` graphemes of a text.
[[nodiscard]] QString graphemePrefix(const QString& text, qsizetype count);

// --- Service links ---------------------------------------------------------------------------------

// The built-in addresses and host names of the service (settings of the deployment).
[[nodiscard]] const QUrl& appBaseURL();
[[nodiscard]] const QUrl& hostedMCPEndpoint();
[[nodiscard]] QString appHostName();
// The former service hosts, lower case, the longer one (which ends with the second) first.
[[nodiscard]] const QStringList& legacyServiceHosts();
[[nodiscard]] QString legacyDomain();
// The hosting provider's deployment domain, with a leading dot.
[[nodiscard]] QString previewHostSuffix();

// A link to a former or deployment host, moved to https on the app's host without a port (path,
// query, fragment and user information kept); any other link unchanged.
[[nodiscard]] QUrl canonicalAppURL(const QUrl& link);
// The MCP server address to show: the server's when it is https on a current host, else the
// built-in endpoint.
[[nodiscard]] QString trustedServiceLink(const std::optional<QString>& address);

// --- Texts from the service -------------------------------------------------------------------------

// The main bot's name before the workspace's bots are known.
inline const QString defaultMainBotName = QStringLiteral("quorlith");

// Replaces the server's default bot name in a few fixed places: "What should Zev do?", "CDT" as a
// word, "Ask Zev", "Zev is listening", and a text that is exactly "Zev". `botName` is the main bot's
// display name in the signed-in workspace.
[[nodiscard]] QString tidyServerText(const QString& text, const QString& botName);
// For texts in which the main bot speaks of itself: "Ask Zev to send it" becomes "Send it", "Let Zev
// look" becomes "Let me look", "Zev is busy" becomes "I am busy", "Zev's notes" become "my notes".
[[nodiscard]] QString firstPersonText(const QString& text, const QString& botName);
// The display pipeline: former hosts rewritten, tidied, and ISO-8601 timestamps in the text turned
// into short local dates ("Tue, Dec 15, 3:04 PM").
[[nodiscard]] QString friendlyText(const QString& text, const QString& botName);

// friendlyText through a cache of 2000 entries keyed by bot name and text. Owned by whoever shows
// one account's texts, so the cache dies with that account's session. Safe to use from any thread.
class FriendlyTextCache final {
public:
    [[nodiscard]] QString text(const QString& text, const QString& botName);
private:
    QMutex lock_;
    QCache<QString, QString> cache_{2000};
};

// An ISO-8601 date and time with a zone ("2025-03-01T10:20:30Z", with or without a fraction of a
// second); nothing for an absent or unreadable text.
[[nodiscard]] std::optional<QDateTime> parseISODate(const std::optional<QString>& text);
// The same moment as milliseconds since the epoch, without making a date-time (for sorting many).
[[nodiscard]] std::optional<qint64> parseISOMilliseconds(const std::optional<QString>& text);
// "3 hours ago", "yesterday", "in 2 days" from `now`; empty when there is no date. Under a day it
// counts clock time; from a day on, calendar days in `zone`. Words in the locale's language where ICU
// has them, else in English.
[[nodiscard]] QString relativeDateText(const std::optional<QString>& text,
                                       const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                       const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                       const QLocale& locale = QLocale());
// The short time for a moment today, else month, day, hour and minute; empty when there is no date.
[[nodiscard]] QString shortDateTimeText(const std::optional<QString>& text);
