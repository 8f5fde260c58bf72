/*
 * Finds the first day or time phrase in a text by collecting every candidate and then choosing by
 * position. dayMatches() and timeMatches() run one pattern after another, so their lists are
 * ordered by pattern and not by place in the text, and leftmost() picks the winner. first() then
 * starts from whichever kind comes earlier and lets an adjoining match of the other kind extend
 * the phrase and complete the date.
 */
#include "Quorlith/Stores/Inbox/DatePhrases.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A half-open range of QString positions: `end` is the index just past the last character, so the
// length is `end - start`.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
};

struct DayMatch {
    Span span;
    QDate day;
    std::optional<QTime> time;  // "tonight" brings its own
};

struct TimeMatch {
    Span span;
    QTime time;
};

const QRegularExpression::PatternOptions caseless = QRegularExpression::CaseInsensitiveOption;

const QStringList& weekdayNames() {
    static const QStringList names{QStringLiteral("monday"), QStringLiteral("tuesday"),  QStringLiteral("wednesday"),
                                   QStringLiteral("thursday"), QStringLiteral("friday"), QStringLiteral("saturday"),
                                   QStringLiteral("sunday")};
    return names;
}

int monthOf(const QString& word) {
    static const QStringList starts{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                                    QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                                    QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // Three letters tell the months apart, so "Sept" and "September" both give 9. An unknown word
    // gives 0, which makes no valid date.
    return int(starts.indexOf(word.left(3).toLower())) + 1;
}

// Brings exactly one capture group of its own, which shifts the numbering of groups in the
// patterns it is inserted into: the month is group 1 in `monthFirst` but group 2 in `dayFirst`.
const QString monthPattern = QStringLiteral(
    "(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|"
    "nov(?:ember)?|dec(?:ember)?)\\.?");

// A day of a month without a year: this year's, or next year's once this year's has passed.
QDate comingDay(int month, int day, const QDate& today) {
    QDate date(today.year(), month, day);
    // Today itself has not passed: on 16 December 2026 "Dec 16" stays in 2026, while "Dec 15"
    // becomes 2027. An impossible day such as February 30 is returned invalid, for addDay() to
    // drop.
    if (date.isValid() && date < today) date = QDate(today.year() + 1, month, day);
    return date;
}

void addDay(QList<DayMatch>& found, const QRegularExpressionMatch& match, const QDate& day, std::optional<QTime> time = {}) {
    // The patterns check only the shape of the digits; this check throws out days that do not
    // exist, such as "13/45".
    if (day.isValid()) found.append({{match.capturedStart(), match.capturedEnd()}, day, time});
}

QList<DayMatch> dayMatches(const QString& text, const QDate& today) {
    QList<DayMatch> found;
    static const QRegularExpression words(QStringLiteral("\\b(today|tonight|tomorrow)\\b"), caseless);
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString word = m.captured(1).toLower();
        // The 20:00 is only a default: in "tonight at 9pm" the adjoining time replaces it in
        // first().
        if (word == QLatin1String("tonight"))
            addDay(found, m, today, QTime(20, 0));
        else
            addDay(found, m, word == QLatin1String("today") ? today : today.addDays(1));
    }
    static const QRegularExpression weekday(
        QStringLiteral("\\b(next\\s+)?(monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\b"), caseless);
    for (auto it = weekday.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int wanted = int(weekdayNames().indexOf(m.captured(2).toLower())) + 1;
        // Qt counts Monday as 1, like `wanted`. Adding 7 keeps the remainder from going negative:
        // on a Wednesday (3), "monday" gives (1 - 3 + 7) % 7 = 5 days ahead.
        int ahead = (wanted - today.dayOfWeek() + 7) % 7;
        // The day's own name means a week on, not today. On a Wednesday "wednesday" is 7 days
        // ahead, "friday" 2 and "next friday" 9.
        if (ahead == 0) ahead = 7;
        if (!m.captured(1).isEmpty()) ahead += 7;
        addDay(found, m, today.addDays(ahead));
    }
    static const QRegularExpression in(QStringLiteral("\\bin\\s+(\\d{1,3}|an?)\\s+(days?|weeks?)\\b"), caseless);
    for (auto it = in.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString count = m.captured(1).toLower();
        // "a" and "an" both stand for 1. "in 2 weeks" gives n = 2 and so 14 days.
        const int n = count.startsWith(QLatin1Char('a')) ? 1 : count.toInt();
        addDay(found, m, today.addDays(m.captured(2).toLower().startsWith(QLatin1Char('w')) ? 7 * n : n));
    }
    // The word boundary after the day number keeps "December 2027" from being read as December 20.
    static const QRegularExpression monthFirst(
        QStringLiteral("\\b%1\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b(?:,?\\s+(\\d{4})\\b)?").arg(monthPattern), caseless);
    for (auto it = monthFirst.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int month = monthOf(m.captured(1));
        const int day = m.captured(2).toInt();
        // A written year is taken as it stands, even if the date has passed; only a date without
        // one goes through comingDay().
        addDay(found, m, m.captured(3).isEmpty() ? comingDay(month, day, today) : QDate(m.captured(3).toInt(), month, day));
    }
    // The look-ahead demands that the month's word ends there, so "5 marbles" is not read as 5
    // March.
    static const QRegularExpression dayFirst(
        QStringLiteral("\\b(\\d{1,2})(?:st|nd|rd|th)?\\s+%1(?:,?\\s+(\\d{4})\\b)?(?![a-z])").arg(monthPattern), caseless);
    for (auto it = dayFirst.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int month = monthOf(m.captured(2));
        const int day = m.captured(1).toInt();
        addDay(found, m, m.captured(3).isEmpty() ? comingDay(month, day, today) : QDate(m.captured(3).toInt(), month, day));
    }
    static const QRegularExpression numeric(QStringLiteral("\\b(\\d{1,2})/(\\d{1,2})(?:/(\\d{4}))?\\b"));
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        // The month is always the first number: "13/05" is dropped as invalid, not turned round.
        const auto m = it.next();
        const int month = m.captured(1).toInt();
        const int day = m.captured(2).toInt();
        addDay(found, m, m.captured(3).isEmpty() ? comingDay(month, day, today) : QDate(m.captured(3).toInt(), month, day));
    }
    static const QRegularExpression iso(QStringLiteral("\\b(\\d{4})-(\\d{2})-(\\d{2})\\b"));
    for (auto it = iso.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addDay(found, m, QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    }
    return found;
}

QList<TimeMatch> timeMatches(const QString& text) {
    QList<TimeMatch> found;
    // The optional "at" belongs to the match, so the reported phrase covers it too.
    static const QRegularExpression twelve(QStringLiteral("\\b(?:at\\s+)?(\\d{1,2})(?::([0-5]\\d))?\\s*([ap])\\.?m\\b\\.?"), caseless);
    for (auto it = twelve.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int hour = m.captured(1).toInt();
        // Drops shapes that fit the pattern but are no twelve-hour time, such as "0am" or "15pm".
        if (hour < 1 || hour > 12) continue;
        const bool pm = m.captured(3).toLower() == QLatin1String("p");
        // The remainder turns 12 into 0 before the afternoon is added: 12am is 0:00, 12pm is 12:00
        // and 3pm is 15:00. Missing minutes are captured as an empty text, which converts to 0.
        found.append({{m.capturedStart(), m.capturedEnd()}, QTime(hour % 12 + (pm ? 12 : 0), m.captured(2).toInt())});
    }
    // The look-ahead leaves "3:30 pm" to the pattern above; without it the same digits would also
    // be found as 3:30 in the morning.
    static const QRegularExpression clock(QStringLiteral("\\b(?:at\\s+)?([01]?\\d|2[0-3]):([0-5]\\d)\\b(?!\\s*[ap]\\.?m\\b)"), caseless);
    for (auto it = clock.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        found.append({{m.capturedStart(), m.capturedEnd()}, QTime(m.captured(1).toInt(), m.captured(2).toInt())});
    }
    return found;
}

template <class T>
std::optional<T> leftmost(const QList<T>& items) {
    // Stays unset for an empty list. Of two items with the same span the earlier in the list is
    // kept.
    std::optional<T> best;
    for (const T& item : items)
        if (!best || item.span.start < best->span.start ||
            (item.span.start == best->span.start && item.span.end > best->span.end))
            best = item;
    return best;
}

// Whether only blanks (and the joining word, when given) stand between `from` and `to`.
bool joined(const QString& text, qsizetype from, qsizetype to, const QString& word) {
    if (to < from) return false;
    // trimmed() removes line breaks as well, so a time on the line below a day can still join it.
    QString between = text.mid(from, to - from).trimmed().toLower();
    if (between.isEmpty()) return true;
    return !word.isEmpty() && between == word;
}

}  // namespace

std::optional<DatePhrases::Found> DatePhrases::first(const QString& text, const QDateTime& now) {
    // "Today" depends on the time zone, so the date is taken only after converting to local time.
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const QList<DayMatch> days = dayMatches(text, today);
    const QList<TimeMatch> times = timeMatches(text);
    const std::optional<DayMatch> day = leftmost(days);
    const std::optional<TimeMatch> time = leftmost(times);
    if (!day && !time) return std::nullopt;

    if (day && (!time || day->span.start <= time->span.start)) {
        Span span = day->span;
        // Noon, or the day's own default, holds only if no adjoining time is found below.
        QTime at = day->time.value_or(QTime(12, 0));
        // A time right after the day joins it ("tomorrow at 3pm", "Dec 16, 15:00").
        for (const TimeMatch& t : times)
            if (t.span.start >= span.end && joined(text, span.end, t.span.start, QStringLiteral(","))) {
                // In "Dec 16, 15:00" the day covers 0 to 6 and the time starts at 8; only a comma
                // lies between, so the phrase grows to 0 to 13.
                span.end = t.span.end;
                at = t.time;
                break;
            }
        return Found{span.start, span.end - span.start, QDateTime(day->day, at)};
    }
    // The time comes first: a day right after it joins it ("at 3pm tomorrow", "3pm on friday").
    Span span = time->span;
    // A time alone is never moved on to tomorrow: "at 3pm" read at 16:00 gives today's 15:00.
    QDate on = today;
    for (const DayMatch& d : days)
        if (d.span.start >= span.end && joined(text, span.end, d.span.start, QStringLiteral("on"))) {
            span.end = d.span.end;
            // Only the date is taken from the day, so "9pm tonight" stays at 21:00 despite the
            // default of "tonight".
            on = d.day;
            break;
        }
    return Found{span.start, span.end - span.start, QDateTime(on, time->time)};
}
