#include "Quorlith/Wire/MindLabels.h"

#include <QTextBoundaryFinder>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

// A moment in the locale's pattern for an ICU skeleton ("jmm", "EEEEjmm", "yMMMd"), in `zone`;
// nothing when ICU cannot make the pattern.
std::optional<QString> icuText(const QDateTime& moment, const char* skeleton, const QTimeZone& zone, const QLocale& locale) {
    const QByteArray id = locale.name().toLatin1();
    const icu::Locale icuLocale(locale == QLocale::c() ? "en_US_POSIX" : id.constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8(skeleton), icuLocale, status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    const QByteArray zoneId = zone.id();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData())));
    icu::UnicodeString out;
    format->format(UDate(moment.toMSecsSinceEpoch()), out);
    if (out.isEmpty()) return std::nullopt;
    return QString::fromUtf16(out.getBuffer(), out.length());
}

}  // namespace

namespace MindLabels {

QString asOfText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    const QDateTime local = date.toTimeZone(zone);
    const QDateTime localNow = now.toTimeZone(zone);
    if (local.date() == localNow.date())
        return icuText(date, "jmm", zone, locale).value_or(locale.toString(local.time(), QLocale::ShortFormat));
    // Whole days from the date to now by the wall clock: a day counts only once its time of day came.
    qint64 days = local.date().daysTo(localNow.date());
    if (days > 0 && local.time() > localNow.time()) --days;
    if (days < 0 && local.time() < localNow.time()) ++days;
    if (days > 6) {
        return icuText(date, "yMMMd", zone, locale)
            .value_or(locale.toString(local.date(), QLocale::ShortFormat));
    }
    return icuText(date, "EEEEjmm", zone, locale)
        .value_or(locale.toString(local.date(), QStringLiteral("dddd")) + QLatin1Char(' ') +
                  locale.toString(local.time(), QLocale::ShortFormat));
}

QString noteSourceLabel(const QString& source) {
    if (source == QLatin1String("chat")) return QStringLiteral("From chat");
    if (source == QLatin1String("owner")) return QStringLiteral("Written by you");
    if (source == QLatin1String("agent")) return QStringLiteral("Learned on the job");
    if (source == QLatin1String("import")) return QStringLiteral("Brought in");
    if (source.isEmpty()) return source;
    // The first user-perceived character, so an accented or combined letter stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = finder.toNextBoundary();
    const qsizetype cut = end > 0 ? end : 1;
    return source.left(cut).toUpper() + source.mid(cut);
}

}
