#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

// When an automation runs: once, on a repeating calendar rule, or when something happens in a connected
// system. Each trigger has its label, icon and group, the sentence that tells the owner when it runs,
// and, for the time-based ones, the cron text in UTC that a repeat job is saved with. Pure computation.
enum class AutomationTrigger {
    once, hourly, daily, weekdays, weekly, monthly, annually,
    newLead, missedCall, newEmail, formSubmitted, webhook
};

namespace AutomationTriggers {

// Every trigger, in the order every list shows them.
[[nodiscard]] const QList<AutomationTrigger>& all();
[[nodiscard]] QString rawValue(AutomationTrigger trigger);
// Exactly one of the twelve raw values (case-exact), else nothing.
[[nodiscard]] std::optional<AutomationTrigger> fromRawValue(const QString& raw);
[[nodiscard]] QString label(AutomationTrigger trigger);
[[nodiscard]] QString icon(AutomationTrigger trigger);
// The first seven run on the clock; the last five on an event.
[[nodiscard]] bool isScheduled(AutomationTrigger trigger);
// "General" or "When something happens".
[[nodiscard]] QString groupTitle(bool scheduled);

// "9 AM", "5 PM": a whole hour of the local day in the locale's form.
[[nodiscard]] QString hourLabel(int hour, const QLocale& locale = QLocale());
// The sentence that says when the automation runs ("Every day at 9:00 AM").
[[nodiscard]] QString summary(AutomationTrigger trigger, const QDateTime& time, int from, int to,
                              const QLocale& locale = QLocale());

// The five-field cron text in UTC of a time-based trigger, from the zone's offset at `time` (daylight
// saving of that date counts). Nothing for `once`, the events, or a day that leaves 1..28 when moved.
// An hourly window that ends before it starts runs through midnight (18 to 6: 18..23 and 0..6).
[[nodiscard]] std::optional<QString> utcCron(AutomationTrigger trigger, const QDateTime& time, int from, int to,
                                             const QTimeZone& zone = QTimeZone::systemTimeZone());
// The local cron of the calendar triggers other than hourly, from `time`'s local fields.
[[nodiscard]] std::optional<QString> localCron(AutomationTrigger trigger, const QDateTime& time);
// A local five-field cron moved by `offsetMinutes` (east of UTC) into UTC; nothing when it cannot be.
[[nodiscard]] std::optional<QString> cronInUTC(const QString& cron, int offsetMinutes);

}  // namespace AutomationTriggers
