#include "Quorlith/Wire/ServerText.h"

#include "Quorlith/Wire/LocaleText.h"

#include <QCache>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/ures.h>

namespace {

// Host names of the service, old and new. The first former host ends with the second, so it is
// replaced first.
const QString legacyDomainText = QStringLiteral("kovsolutions.com");
const QStringList legacyHosts = {QStringLiteral("app.quorlith.kovsolutions.com"),
                                 QStringLiteral("quorlith.kovsolutions.com"),
                                 QStringLiteral("api.kovsolutions.com")};
const QString appHost = QStringLiteral("app.quorlith.invalid");
const QString appBaseText = QStringLiteral("https://app.quorlith.invalid");
const QString mcpEndpointText = QStringLiteral("https://service.quorlith.invalid/api/mcp");
const QString previewSuffix = QStringLiteral(".hosting-preview.invalid");

bool isFormerOrPreviewHost(const QString& host) {
    const QString lower = host.toLower();
    return legacyHosts.contains(lower) || lower.endsWith(previewSuffix);
}

}

const QUrl& appBaseURL() {
    static const QUrl url(appBaseText);
    return url;
}

const QUrl& hostedMCPEndpoint() {
    static const QUrl url(mcpEndpointText);
    return url;
}

QString appHostName() { return appHost; }
const QStringList& legacyServiceHosts() { return legacyHosts; }
QString legacyDomain() { return legacyDomainText; }
QString previewHostSuffix() { return previewSuffix; }

QString replaceLegacyDomains(const QString& text) {
    if (!text.contains(legacyDomainText, Qt::CaseInsensitive)) return text;
    QString result = text;
    for (const QString& host : legacyHosts) result.replace(host, appHost, Qt::CaseInsensitive);
    return result;
}

QUrl canonicalAppURL(const QUrl& link) {
    if (link.host().isEmpty()) return link;
    if (!isFormerOrPreviewHost(link.host())) return link;
    if (!link.isValid()) return link;
    QUrl moved = link;
    moved.setScheme(QStringLiteral("https"));
    moved.setHost(appBaseURL().host());
    moved.setPort(-1);
    return moved.isValid() ? moved : appBaseURL();
}

QString trustedServiceLink(const std::optional<QString>& address) {
    const QString builtIn = hostedMCPEndpoint().toString();
    if (!address) return builtIn;
    const QUrl url(*address, QUrl::StrictMode);
    // The scheme must be exactly "https" as written (the parser would lower-case "HTTPS").
    if (!url.isValid() || !address->startsWith(QLatin1String("https:")) || url.scheme() != QLatin1String("https") ||
        url.host().isEmpty())
        return builtIn;
    if (isFormerOrPreviewHost(url.host())) return builtIn;
    return *address;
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

// makerDisplayName lives with the table of AI names, in EngineTexts.cpp.

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

QString trimInlineSpace(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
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

// --- Texts from the service -------------------------------------------------------------------------

namespace {

// Patterns are compiled once; QRegularExpression is safe to use from several threads once made.
QRegularExpression pattern(const QString& text, QRegularExpression::PatternOptions options = {}) {
    QRegularExpression compiled(text, options | QRegularExpression::UseUnicodePropertiesOption);
    compiled.optimize();
    return compiled;
}

struct FirstPersonRule {
    QRegularExpression find;
    QString replacement;
};

// The server writes about the main bot under its default name "Zev"; older texts call it "Ops". Both
// names are put into the first person.
const QList<FirstPersonRule>& firstPersonRules() {
    static const QList<FirstPersonRule> rules = {
        {pattern(QStringLiteral("\\b((?i:ask|tell|let|have|for|to|with)) Zev\\b")), QStringLiteral("\\1 me")},
        {pattern(QStringLiteral("\\b(?:Ops|Zev) is\\b")), QStringLiteral("I am")},
        {pattern(QStringLiteral("\\b(?:Ops|Zev) will\\b")), QStringLiteral("I will")},
        {pattern(QStringLiteral("\\b(?:Ops|Zev) can\\b")), QStringLiteral("I can")},
        {pattern(QStringLiteral("\\b(?:Ops|Zev)['\\x{2019}]?s\\b")), QStringLiteral("my")},
        {pattern(QStringLiteral("\\b(?:Ops|Zev)\\b")), QStringLiteral("I")},
    };
    return rules;
}

// Upper-cases the first character (a whole code point; the result may be longer).
QString capitalizeFirst(const QString& text) {
    if (text.isEmpty()) return text;
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

// Reads "yyyy-MM-ddTHH:mm:ss[.f]zone" with the zone "Z", "+hh:mm" or "+hhmm" as milliseconds since
// the epoch. Seconds and a zone are required; the fraction, when present, has 1 to 9 digits (kept to
// the millisecond). Read by hand: lists of thousands of records sort on these, and a pattern match and
// a date-time made per text cost microseconds each.
std::optional<qint64> readISOMilliseconds(QStringView text) {
    qsizetype at = 0;
    const auto digit = [&](qsizetype i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    const auto number = [&](int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i, ++at) {
            if (!digit(at)) return false;
            value = value * 10 + (text[at].unicode() - u'0');
        }
        return true;
    };
    const auto mark = [&](char16_t c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(4, year) || !mark(u'-') || !number(2, month) || !mark(u'-') || !number(2, day) || !mark(u'T') || !number(2, hour) ||
        !mark(u':') || !number(2, minute) || !mark(u':') || !number(2, second))
        return std::nullopt;
    int millisecond = 0;
    if (mark(u'.')) {
        int count = 0;
        for (; digit(at); ++at, ++count)
            if (count < 3) millisecond = millisecond * 10 + (text[at].unicode() - u'0');
        if (count < 1 || count > 9) return std::nullopt;
        for (; count < 3; ++count) millisecond *= 10;
    }
    int offset = 0;
    if (!mark(u'Z')) {
        const bool behind = at < text.size() && text[at] == u'-';
        if (!mark(u'+') && !mark(u'-')) return std::nullopt;
        int hours = 0, minutes = 0;
        if (!number(2, hours)) return std::nullopt;
        mark(u':');
        if (!number(2, minutes) || hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (behind ? -1 : 1);
    }
    if (at != text.size()) return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    constexpr qint64 epochDay = 2440588;  // the Julian day of 1970-01-01
    return (date.toJulianDay() - epochDay) * 86400000 + time.msecsSinceStartOfDay() - qint64(offset) * 1000;
}

std::optional<QDateTime> readISO(const QString& text) {
    const std::optional<qint64> milliseconds = readISOMilliseconds(text);
    if (!milliseconds) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
}

// Whether the locale writes the day before the month.
bool dayFirst(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    return format.indexOf(QLatin1Char('d')) < format.indexOf(QLatin1Char('M'));
}

// Month, day, hour and minute (with the weekday when asked) in the user's locale and time zone.
QString skeletonDate(const QDateTime& moment, bool weekday) {
    // Written as the locale's other dates are (the C locale as en_US), so one screen has one date form.
    const QLocale locale = LocaleText::writing();
    const QDateTime local = moment.toLocalTime();
    QString date = dayFirst(locale) ? QStringLiteral("d MMM") : QStringLiteral("MMM d");
    if (weekday) date = (dayFirst(locale) ? QStringLiteral("ddd ") : QStringLiteral("ddd, ")) + date;
    return locale.toString(local.date(), date) + QStringLiteral(", ") + LocaleText::timeOfDay(local.time(), locale);
}

}

QString tidyServerText(const QString& text, const QString& botName) {
    static const QRegularExpression cdt = pattern(QStringLiteral("\\bCDT\\b"));
    QString result = text;
    result.replace(QStringLiteral("What should Zev do?"), QStringLiteral("What should I do?"));
    result.replace(cdt, QStringLiteral("CT"));
    const QString& name = botName;
    result.replace(QStringLiteral("Ask Zev"), name);
    result.replace(QStringLiteral("Zev is listening"), QStringLiteral("Listening"));
    if (result == QLatin1String("Zev")) return name;
    return result;
}

QString firstPersonText(const QString& text, const QString& botName) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == QLatin1Char(' ') || text.at(start) == QLatin1Char('\t'))) ++start;
    while (end > start && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t'))) --end;
    const QStringView trimmed = QStringView(text).mid(start, end - start);
    if (trimmed == QLatin1String("Zev") || trimmed == QLatin1String("Ask Zev")) return tidyServerText(text, botName);

    static const QRegularExpression askTo = pattern(QStringLiteral("^Ask Zev to (.+)"));
    QString result = text;
    const QRegularExpressionMatch match = askTo.match(text);
    if (match.hasMatch()) {
        // Only the first line is kept, without its "Ask Zev to ".
        result = capitalizeFirst(match.captured(0).mid(QStringLiteral("Ask Zev to ").size()));
    }
    for (const FirstPersonRule& rule : firstPersonRules()) result.replace(rule.find, rule.replacement);
    return tidyServerText(result, botName);
}

QString friendlyText(const QString& text, const QString& botName) {
    QString result = tidyServerText(replaceLegacyDomains(text), botName);
    if (!result.contains(QLatin1Char('T'))) return result;
    static const QRegularExpression timestamp = pattern(QStringLiteral(
        "\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,9})?)?(?:Z|[+-]\\d{2}:?\\d{2})"));
    static const QRegularExpression longFraction = pattern(QStringLiteral("(\\.\\d{3})\\d+"));
    if (!timestamp.isValid()) return result;
    QList<QRegularExpressionMatch> matches;
    for (auto it = timestamp.globalMatch(result); it.hasNext();) matches.append(it.next());
    // From the last to the first, so a replacement never moves a match still to visit.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        QString stamp = it->captured(0);
        stamp.replace(longFraction, QStringLiteral("\\1"));
        const std::optional<QDateTime> moment = readISO(stamp);
        if (!moment) continue;
        result.replace(it->capturedStart(0), it->capturedLength(0), skeletonDate(*moment, true));
    }
    return result;
}

QString FriendlyTextCache::text(const QString& text, const QString& botName) {
    const QString key = botName + QChar(0x1F) + text;
    {
        QMutexLocker locked(&lock_);
        if (const QString* hit = cache_.object(key)) return *hit;
    }
    const QString result = friendlyText(text, botName);
    QMutexLocker locked(&lock_);
    cache_.insert(key, new QString(result));
    return result;
}

std::optional<QDateTime> parseISODate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return readISO(*text);
}

std::optional<qint64> parseISOMilliseconds(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return readISOMilliseconds(*text);
}

namespace {

// The units of a relative date, largest last.
enum class DateUnit { second, minute, hour, day, week, month, year };

// The built-in English words: numbers for seconds to hours, a word for one day, week, month or year
// ("yesterday", "next week").
QString englishRelative(qint64 count, DateUnit unit, bool future) {
    static const char* const names[] = {"second", "minute", "hour", "day", "week", "month", "year"};
    static const char* const lastWords[] = {nullptr, nullptr, nullptr, "yesterday", "last week", "last month", "last year"};
    static const char* const nextWords[] = {nullptr, nullptr, nullptr, "tomorrow", "next week", "next month", "next year"};
    const int index = int(unit);
    if (count == 1 && lastWords[index]) return QString::fromLatin1(future ? nextWords[index] : lastWords[index]);
    const QString words = QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(names[index]) +
                          (count == 1 ? QString() : QStringLiteral("s"));
    return future ? QStringLiteral("in ") + words : words + QStringLiteral(" ago");
}

// ICU's formatter for the locale, or null when ICU has no words of that language (its root data
// would give abbreviations such as "-2 d"). One per thread, kept while the locale stays the same.
const icu::RelativeDateTimeFormatter* icuFormatter(const QLocale& locale) {
    thread_local QString cachedName;
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> cached;
    const QString name = locale.name();
    if (name == cachedName) return cached.get();
    cachedName = name;
    cached.reset();
    const QByteArray id = name.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(nullptr, id.constData(), &status);
    const bool known = U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
    ures_close(bundle);
    if (!known) return nullptr;
    status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(id.constData()), status);
    if (U_SUCCESS(status)) cached = std::move(formatter);
    return cached.get();
}

// The locale's words, or nothing when ICU cannot give them.
std::optional<QString> localRelative(const QLocale& locale, qint64 count, DateUnit unit, bool future) {
    const icu::RelativeDateTimeFormatter* formatter = icuFormatter(locale);
    if (!formatter) return std::nullopt;
    static const URelativeDateTimeUnit units[] = {UDAT_REL_UNIT_SECOND, UDAT_REL_UNIT_MINUTE, UDAT_REL_UNIT_HOUR,
                                                  UDAT_REL_UNIT_DAY,    UDAT_REL_UNIT_WEEK,   UDAT_REL_UNIT_MONTH,
                                                  UDAT_REL_UNIT_YEAR};
    const double offset = double(future ? count : -count);
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    // Clock units always show their number; calendar units may use a word ("gestern").
    if (unit <= DateUnit::hour) formatter->formatNumeric(offset, units[int(unit)], out, status);
    else formatter->format(offset, units[int(unit)], out, status);
    if (U_FAILURE(status) || out.isEmpty()) return std::nullopt;
    return QString::fromUtf16(out.getBuffer(), out.length());
}

std::optional<QString> localNow(const QLocale& locale) {
    const icu::RelativeDateTimeFormatter* formatter = icuFormatter(locale);
    if (!formatter) return std::nullopt;
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    if (U_FAILURE(status) || out.isEmpty()) return std::nullopt;
    return QString::fromUtf16(out.getBuffer(), out.length());
}

}

QString relativeDateText(const std::optional<QString>& text, const QDateTime& now, const QTimeZone& zone,
                         const QLocale& locale) {
    const std::optional<QDateTime> moment = parseISODate(text);
    if (!moment) return {};
    const qint64 seconds = now.secsTo(*moment);
    const bool future = seconds > 0;
    const qint64 span = std::llabs(seconds);
    // English keeps the built-in words; other languages take ICU's where it has them.
    const bool english = locale.language() == QLocale::English || locale.language() == QLocale::C;
    const auto phrase = [&](qint64 count, DateUnit unit) -> QString {
        if (!english) {
            if (auto local = localRelative(locale, count, unit, future)) return *local;
        }
        return englishRelative(count, unit, future);
    };
    if (span < 1) {
        if (!english) {
            if (auto local = localNow(locale)) return *local;
        }
        return QStringLiteral("now");
    }
    if (span < 60) return phrase(span, DateUnit::second);
    if (span < 3600) return phrase(span / 60, DateUnit::minute);
    if (span < 86400) return phrase(span / 3600, DateUnit::hour);
    // From a day on, days are calendar days where the user lives: the evening two dates back is "2 days
    // ago" though under 48 hours have passed. A day of 25 hours (clocks turned back) can hold a whole
    // 24 hours; that still counts as one day.
    const QDate today = now.toTimeZone(zone).date();
    const QDate then = moment->toTimeZone(zone).date();
    const qint64 days = std::max<qint64>(1, std::llabs(today.daysTo(then)));
    if (days < 7) return phrase(days, DateUnit::day);
    if (days < 30) return phrase(days / 7, DateUnit::week);
    if (days < 365) return phrase(days / 30, DateUnit::month);
    return phrase(days / 365, DateUnit::year);
}

QString shortDateTimeText(const std::optional<QString>& text) {
    const std::optional<QDateTime> moment = parseISODate(text);
    if (!moment) return {};
    const QDateTime local = moment->toLocalTime();
    if (local.date() == QDate::currentDate()) return LocaleText::timeOfDay(local.time());
    return skeletonDate(*moment, false);
}
