#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// Money and dates the way the user's locale writes them, from ICU where QLocale falls short: QLocale
// cannot write a foreign currency code in the locale's own style, and it has no date skeletons (the
// locale picks the order and punctuation of the fields it is asked for).
namespace LocaleText {

// An amount in US dollars ("$1,234.50" in en_US, "1.234,50 $" in de_DE), with grouping. Without
// `fractionDigits` the currency's usual two digits; with it exactly that many (0 for whole budgets).
[[nodiscard]] QString usd(double amount, const QLocale& locale = QLocale(), std::optional<int> fractionDigits = std::nullopt);

// A fraction as a whole percentage the way the locale writes it ("42%" in en_US, "42 %" in de_DE,
// "%42" in tr_TR).
[[nodiscard]] QString percent(double fraction, const QLocale& locale = QLocale());

// A count with the locale's digit grouping, also where the locale would leave it out by default
// ("1,234" rather than "1234").
[[nodiscard]] QString grouped(qint64 number, const QLocale& locale = QLocale());

// A moment written from an ICU skeleton ("MMMd", "EEEjmm") in the locale and the time zone.
[[nodiscard]] QString skeleton(const QDateTime& moment, const QString& skeleton, const QLocale& locale = QLocale(),
                               const QTimeZone& zone = QTimeZone::systemTimeZone());

// The abbreviated month and the day, no year ("Dec 15", "15. Dez.").
[[nodiscard]] QString monthDay(const QDateTime& moment, const QLocale& locale = QLocale(),
                               const QTimeZone& zone = QTimeZone::systemTimeZone());
// The abbreviated weekday with the short time ("Tue 3:04 PM", "Di., 15:04").
[[nodiscard]] QString weekdayTime(const QDateTime& moment, const QLocale& locale = QLocale(),
                                  const QTimeZone& zone = QTimeZone::systemTimeZone());
// Hours and minutes in the locale's own hour cycle ("3:04 PM", "15:04").
[[nodiscard]] QString shortTime(const QDateTime& moment, const QLocale& locale = QLocale(),
                                const QTimeZone& zone = QTimeZone::systemTimeZone());

// The locale texts are written in: the C locale (a bare environment with no language set) writes as
// en_US does, as the ICU texts above do, so a time never reads "09:00:00" there.
[[nodiscard]] QLocale writing(const QLocale& locale = QLocale());
// Qt's patterns of the locale's short time and short date, never with seconds, for time and date
// fields; written in `writing(locale)`.
[[nodiscard]] QString timePattern(const QLocale& locale = QLocale());
[[nodiscard]] QString datePattern(const QLocale& locale = QLocale());
// Qt's pattern of the locale's abbreviated date ("MMM d, yyyy" in en_US: "Dec 30, 2026"; "d MMM yyyy" in
// en_GB), taken from ICU's medium date style, for date fields; written in `writing(locale)`.
[[nodiscard]] QString abbreviatedDatePattern(const QLocale& locale = QLocale());
// A time of day as the locale writes it, without seconds ("9:00 AM", "09:00").
[[nodiscard]] QString timeOfDay(const QTime& time, const QLocale& locale = QLocale());

}
