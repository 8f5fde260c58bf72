/*
 * Writes amounts, counts, percentages and moments in a locale's style, and supplies Qt patterns
 * for time and date fields. Money, percentages and skeleton dates go through ICU, with the QLocale
 * turned into an ICU id by localeId; counts and the short patterns stay with QLocale. A failure
 * reported by ICU comes back as empty text, so callers must be ready for that. The one state that
 * changes between calls is a per-thread cache of date formatters, whose time zone skeleton() sets
 * before it formats.
 */
#include "Quorlith/Wire/LocaleText.h"

#include <QRegularExpression>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace {

// Both libraries hold UTF-16, so the units are copied as they are. The length is passed because
// getBuffer() promises no terminating null.
QString fromIcu(const icu::UnicodeString& text) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// ICU's locale id for a QLocale; the C locale writes as American English does.
QByteArray localeId(const QLocale& locale) {
    if (locale.language() == QLocale::C) return QByteArrayLiteral("en_US");
    return locale.name().toLatin1();
}

// One formatter per locale and skeleton, made once per thread: the pattern search is the slow part,
// and a long list of events formats hundreds of times.
icu::SimpleDateFormat* dateFormat(const QByteArray& locale, const QString& skeleton) {
    thread_local std::map<std::pair<QByteArray, QString>, std::unique_ptr<icu::SimpleDateFormat>> formats;
    const auto key = std::make_pair(locale, skeleton);
    if (const auto found = formats.find(key); found != formats.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // Failures are not cached: the same locale and skeleton go through the whole search again on
    // the next call.
    if (U_FAILURE(status)) return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status)) return nullptr;
    // The map owns the formatter. The caller must not delete the pointer or hand it to another
    // thread, but may keep it across calls, since std::map leaves its nodes in place when others
    // are added.
    return formats.emplace(key, std::move(format)).first->second.get();
}

}

namespace LocaleText {

QString usd(double amount, const QLocale& locale, std::optional<int> fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit dollars(u"USD", status);
    if (U_FAILURE(status)) return {};
    auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(localeId(locale).constData())).unit(dollars);
    // A negative count is raised to 0. With 0 digits, 1234.56 reads "$1,235" in en_US.
    if (fractionDigits) formatter = formatter.precision(icu::number::Precision::fixedFraction(qMax(0, *fractionDigits)));
    const icu::number::FormattedNumber formatted = formatter.formatDouble(amount, status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString text = formatted.toString(status);
    return U_FAILURE(status) ? QString() : fromIcu(text);
}

QString grouped(qint64 number, const QLocale& locale) {
    QLocale copy = locale;
    // Cleared on a copy, so the caller's locale keeps its own number options.
    copy.setNumberOptions(copy.numberOptions() & ~QLocale::OmitGroupSeparator);
    return copy.toString(number);
}

// The percent unit only adds the sign; the scale does the multiplying, by ten to the power of 2.
// So 0.426 becomes 42.6 and, rounded to an integer, "43%" in en_US.
QString percent(double fraction, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = icu::number::NumberFormatter::withLocale(icu::Locale(localeId(locale).constData()))
                                                       .unit(icu::NoUnit::percent())
                                                       .scale(icu::number::Scale::powerOfTen(2))
                                                       .precision(icu::number::Precision::integer())
                                                       .formatDouble(fraction, status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString text = formatted.toString(status);
    return U_FAILURE(status) ? QString() : fromIcu(text);
}

QString skeleton(const QDateTime& moment, const QString& skeleton, const QLocale& locale, const QTimeZone& zone) {
    if (!moment.isValid()) return {};
    icu::SimpleDateFormat* format = dateFormat(localeId(locale), skeleton);
    if (!format) return {};
    // An invalid zone means UTC, not the system's zone.
    const QByteArray zoneId = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    // The cached format keeps its zone: a new one is made only when another zone is asked for.
    const icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(zoneId.constData());
    icu::UnicodeString current;
    // The formatter is shared by calls for different zones, so without this step a moment would be
    // written in the zone of the call before. adoptTimeZone takes ownership of the new zone, so it
    // is not deleted here.
    if (format->getTimeZone().getID(current) != wanted) format->adoptTimeZone(icu::TimeZone::createTimeZone(wanted));
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch, as Qt's value does, so no scaling is needed.
    format->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString monthDay(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    return skeleton(moment, QStringLiteral("MMMd"), locale, zone);
}

QString weekdayTime(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    // In a skeleton, j stands for the hour in the cycle the locale prefers, so one skeleton serves
    // 12-hour and 24-hour locales alike.
    return skeleton(moment, QStringLiteral("EEEjmm"), locale, zone);
}

QString shortTime(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    return skeleton(moment, QStringLiteral("jmm"), locale, zone);
}

QLocale writing(const QLocale& locale) {
    if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString timePattern(const QLocale& locale) {
    QString pattern = writing(locale).timeFormat(QLocale::ShortFormat);
    // Some locales' short form still carries seconds; a field of hours and minutes has no use for them.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    // The separator goes with the seconds: "h:mm:ss AP" loses ":ss" and becomes "h:mm AP".
    // Trimming then removes a space left at the end where the seconds came last.
    pattern.remove(seconds);
    return pattern.trimmed();
}

QString datePattern(const QLocale& locale) { return writing(locale).dateFormat(QLocale::ShortFormat); }

QString abbreviatedDatePattern(const QLocale& locale) {
    const QLocale written = writing(locale);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(localeId(written).constData())));
    // createDateInstance promises only the base class and can return null. The cast gives null in
    // both cases, and Qt's short date steps in.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return written.dateFormat(QLocale::ShortFormat);
    icu::UnicodeString icuPattern;
    simple->toPattern(icuPattern);
    // ICU's fields written as Qt's: the letters differ for the year, the stand-alone month and the
    // weekday; quoted words stay as they are; an era has no field in Qt and goes.
    const QString from = fromIcu(icuPattern);
    QString out;
    // Each pass takes one quoted part or one run of equal characters and moves i past it, so "d
    // MMM y" becomes "d MMM yyyy".
    for (qsizetype i = 0; i < from.size();) {
        const QChar c = from.at(i);
        if (c == u'\'') {
            // Without this branch a quoted word would be read as fields: the letters of 'de' would
            // come out as "d" and "ddd". A quote with no partner takes the rest of the pattern.
            const qsizetype end = from.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? from.size() : end + 1;
            out += from.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < from.size() && from.at(i + run) == c) ++run;
        switch (c.unicode()) {
        case 'y':
        case 'Y':
        // ICU's single y is the full year, which Qt spells "yyyy"; just a run of two means a
        // two-digit year.
        case 'u': out += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case 'M':
        // Qt's longest month field is "MMMM", so ICU's narrow month of five letters becomes the
        // full name.
        case 'L': out += QString(std::min<qsizetype>(run, 4), u'M'); break;
        case 'd': out += QString(std::min<qsizetype>(run, 2), u'd'); break;
        case 'E':
        case 'c':
        case 'e': out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"); break;
        case 'G': break;
        default: out += QString(run, c); break;
        }
        i += run;
    }
    // Dropping an era can leave a space at either end, as in "y G".
    out = out.trimmed();
    return out.isEmpty() ? written.dateFormat(QLocale::ShortFormat) : out;
}

QString timeOfDay(const QTime& time, const QLocale& locale) {
    if (!time.isValid()) return {};
    // The pattern and the AM or PM text both come from writing(locale), so they cannot belong to
    // different locales.
    return writing(locale).toString(time, timePattern(locale));
}

}
