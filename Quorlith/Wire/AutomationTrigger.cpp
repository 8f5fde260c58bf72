#include "Quorlith/Wire/AutomationTrigger.h"

#include "Quorlith/Wire/LocaleText.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <set>

namespace AutomationTriggers {

namespace {

struct Row {
    AutomationTrigger trigger;
    const char* raw;
    const char* label;
    const char* icon;
};

constexpr Row rows[] = {
    {AutomationTrigger::once, "once", "Once", "1.circle"},
    {AutomationTrigger::hourly, "hourly", "Hourly", "clock"},
    {AutomationTrigger::daily, "daily", "Daily", "sun.max"},
    {AutomationTrigger::weekdays, "weekdays", "Weekdays", "briefcase"},
    {AutomationTrigger::weekly, "weekly", "Weekly", "calendar"},
    {AutomationTrigger::monthly, "monthly", "Monthly", "calendar.badge.clock"},
    {AutomationTrigger::annually, "annually", "Annually", "gift"},
    {AutomationTrigger::newLead, "newLead", "New lead", "person.crop.circle.badge.plus"},
    {AutomationTrigger::missedCall, "missedCall", "Missed call", "phone.arrow.down.left"},
    {AutomationTrigger::newEmail, "newEmail", "New email", "envelope.badge"},
    {AutomationTrigger::formSubmitted, "formSubmitted", "Form submitted", "list.bullet.rectangle"},
    {AutomationTrigger::webhook, "webhook", "Webhook", "arrow.triangle.branch"},
};

const Row& rowOf(AutomationTrigger trigger) { return rows[int(trigger)]; }

// Floor division and a modulo that is never negative, as the cron arithmetic needs.
int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int positiveMod(int a, int b) { return ((a % b) + b) % b; }

std::optional<int> readNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);  // an optional leading sign is read
    if (!ok) return std::nullopt;
    return value;
}

QString joined(const std::set<int>& numbers) {
    QStringList parts;
    for (int n : numbers) parts.append(QString::number(n));
    return parts.join(QLatin1Char(','));
}

QString timeText(const QDateTime& time, const QLocale& locale) { return LocaleText::timeOfDay(time.time(), locale); }

}  // namespace

const QList<AutomationTrigger>& all() {
    static const QList<AutomationTrigger> triggers = [] {
        QList<AutomationTrigger> list;
        for (const Row& row : rows) list.append(row.trigger);
        return list;
    }();
    return triggers;
}

QString rawValue(AutomationTrigger trigger) { return QString::fromLatin1(rowOf(trigger).raw); }

std::optional<AutomationTrigger> fromRawValue(const QString& raw) {
    for (const Row& row : rows)
        if (raw == QLatin1String(row.raw)) return row.trigger;
    return std::nullopt;
}

QString label(AutomationTrigger trigger) { return QString::fromLatin1(rowOf(trigger).label); }
QString icon(AutomationTrigger trigger) { return QString::fromLatin1(rowOf(trigger).icon); }
bool isScheduled(AutomationTrigger trigger) { return int(trigger) <= int(AutomationTrigger::annually); }
QString groupTitle(bool scheduled) {
    return scheduled ? QStringLiteral("General") : QStringLiteral("When something happens");
}

QString hourLabel(int hour, const QLocale& asked) {
    const QTime time(std::clamp(hour, 0, 23), 0);
    const QLocale locale = LocaleText::writing(asked);
    // The hour alone with the day period where the locale writes one ("9 AM"), else the 24-hour form.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("AP"), Qt::CaseInsensitive)) return locale.toString(time, QStringLiteral("h AP"));
    return locale.toString(time, QStringLiteral("H"));
}

QString summary(AutomationTrigger trigger, const QDateTime& time, int from, int to, const QLocale& locale) {
    const QDate date = time.date();
    switch (trigger) {
    case AutomationTrigger::once:
        return LocaleText::monthDay(time, locale, time.timeZone()) + QStringLiteral(" at ") + timeText(time, locale);
    case AutomationTrigger::hourly:
        return QStringLiteral("Every hour from ") + hourLabel(from, locale) + QStringLiteral(" to ") + hourLabel(to, locale);
    case AutomationTrigger::daily: return QStringLiteral("Every day at ") + timeText(time, locale);
    case AutomationTrigger::weekdays: return QStringLiteral("Monday to Friday at ") + timeText(time, locale);
    case AutomationTrigger::weekly:
        return QStringLiteral("Every ") + locale.toString(date, QStringLiteral("dddd")) + QStringLiteral(" at ") + timeText(time, locale);
    case AutomationTrigger::monthly:
        return QStringLiteral("On day ") + QString::number(date.day()) + QStringLiteral(" of each month at ") + timeText(time, locale);
    case AutomationTrigger::annually:
        return QStringLiteral("Every ") + LocaleText::skeleton(time, QStringLiteral("MMMMd"), locale, time.timeZone())
               + QStringLiteral(" at ") + timeText(time, locale);
    case AutomationTrigger::newLead: return QStringLiteral("When a lead comes in");
    case AutomationTrigger::missedCall: return QStringLiteral("When a call goes unanswered");
    case AutomationTrigger::newEmail: return QStringLiteral("When an email arrives in a connected inbox");
    case AutomationTrigger::formSubmitted: return QStringLiteral("When a form on your site is sent");
    case AutomationTrigger::webhook: return QStringLiteral("When a connected app calls in");
    }
    return {};
}

std::optional<QString> localCron(AutomationTrigger trigger, const QDateTime& time) {
    // A moment without a time or a date reads as 09:00 on Monday 1 January.
    const QTime clock = time.time().isValid() ? time.time() : QTime(9, 0);
    const QDate date = time.date().isValid() ? time.date() : QDate(2024, 1, 1);
    const QString m = QString::number(clock.minute());
    const QString h = QString::number(clock.hour());
    switch (trigger) {
    case AutomationTrigger::daily: return m + u' ' + h + QStringLiteral(" * * *");
    case AutomationTrigger::weekdays: return m + u' ' + h + QStringLiteral(" * * 1-5");
    case AutomationTrigger::weekly: return m + u' ' + h + QStringLiteral(" * * ") + QString::number(date.dayOfWeek() % 7);
    case AutomationTrigger::monthly: return m + u' ' + h + u' ' + QString::number(date.day()) + QStringLiteral(" * *");
    case AutomationTrigger::annually:
        return m + u' ' + h + u' ' + QString::number(date.day()) + u' ' + QString::number(date.month()) + QStringLiteral(" *");
    default: return std::nullopt;
    }
}

std::optional<QString> cronInUTC(const QString& cron, int offsetMinutes) {
    const QStringList fields = cron.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 5) return std::nullopt;
    const std::optional<int> minute = readNumber(fields[0]);
    const std::optional<int> hour = readNumber(fields[1]);
    if (!minute || !hour) return std::nullopt;
    const int t = *hour * 60 + *minute - offsetMinutes;
    const int dayShift = floorDiv(t, 1440);
    const int minuteOfDay = positiveMod(t, 1440);
    QString day = fields[2];
    const QString& month = fields[3];
    QString weekday = fields[4];
    if (dayShift != 0) {
        if (day != QLatin1String("*")) {
            const std::optional<int> d = readNumber(day);
            if (!d || *d + dayShift < 1 || *d + dayShift > 28) return std::nullopt;
            day = QString::number(*d + dayShift);
        }
        if (weekday != QLatin1String("*")) {
            std::set<int> days;
            for (const QString& piece : weekday.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                QList<int> found;
                const QStringList ends = piece.split(QLatin1Char('-'));
                if (ends.size() == 2) {
                    const std::optional<int> a = readNumber(ends[0]);
                    const std::optional<int> b = readNumber(ends[1]);
                    if (a && b && *a <= *b && *b - *a < 7) {
                        for (int n = *a; n <= *b; ++n) found.append(n);
                    } else {
                        if (a) found.append(*a);
                        if (b) found.append(*b);
                    }
                } else if (const std::optional<int> one = readNumber(piece)) {
                    found.append(*one);
                }
                if (found.isEmpty()) return std::nullopt;
                for (int n : found) days.insert(positiveMod(n + dayShift, 7));
            }
            weekday = joined(days);
        }
    }
    return QString::number(minuteOfDay % 60) + u' ' + QString::number(minuteOfDay / 60) + u' ' + day + u' ' + month + u' ' + weekday;
}

std::optional<QString> utcCron(AutomationTrigger trigger, const QDateTime& time, int from, int to, const QTimeZone& zone) {
    const int offset = zone.offsetFromUtc(time) / 60;
    if (trigger == AutomationTrigger::hourly) {
        const int d = time.time().minute() - offset;
        const int shift = floorDiv(d, 60);
        const int minute = positiveMod(d, 60);
        std::set<int> hours;
        auto take = [&](int first, int last) {
            for (int k = first; k <= last; ++k) hours.insert(positiveMod(k + shift, 24));
        };
        // A window that ends before it starts runs through midnight.
        if (to >= from) take(from, to);
        else {
            take(from, 23);
            take(0, to);
        }
        return QString::number(minute) + u' ' + joined(hours) + QStringLiteral(" * * *");
    }
    const std::optional<QString> local = localCron(trigger, time);
    if (!local) return std::nullopt;
    return cronInUTC(*local, offset);
}

}  // namespace AutomationTriggers
