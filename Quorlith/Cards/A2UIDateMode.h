#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

struct A2UIComponent;

// Which parts a card's date and time value holds, and its stored form: local wall-clock text without
// a zone, "yyyy-MM-ddTHH:mm", "yyyy-MM-dd" or "HH:mm".
enum class A2UIDateMode { date, time, dateAndTime };

namespace A2UIDates {

// The mode of a "DateTimeInput": "enableDate" and "enableTime" count as true unless they are false;
// with both false the input holds a date.
[[nodiscard]] A2UIDateMode modeOf(const A2UIComponent& input);
[[nodiscard]] QString pattern(A2UIDateMode mode);
[[nodiscard]] int textLength(A2UIDateMode mode);
// "Date and time", "Date" or "Time".
[[nodiscard]] QString defaultLabel(A2UIDateMode mode);

// The moment in the stored form of the mode, as wall-clock time in `zone`.
[[nodiscard]] QString format(const QDateTime& moment, A2UIDateMode mode,
                             const QTimeZone& zone = QTimeZone::systemTimeZone());
// A stored text read back as a moment: its leading part, as long as the mode's pattern, read as
// wall-clock time in `zone` (a full timestamp "2026-12-15T10:30:00Z" reads as 10:30 there; what
// follows the leading part, a zone included, is not looked at). A time alone falls on the day of
// `day`. Nothing for text that does not read.
[[nodiscard]] std::optional<QDateTime> read(const QString& text, A2UIDateMode mode, const QDate& day,
                                            const QTimeZone& zone = QTimeZone::systemTimeZone());
// The first moment after `now` whose minute is 0 on the wall clock of `zone` (a gap in the clock is
// stepped over, so the hour after 01:41 on a spring-forward night is 03:00).
[[nodiscard]] QDateTime nextFullHour(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());

}
