#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Finds the first date or time phrase in English free text, the way a person writes a to-do's day:
//
//   days     "today", "tonight" (20:00), "tomorrow"; a weekday ("friday": the next one after today,
//            1 to 7 days on), "next friday" (a week after that); "in 3 days", "in 2 weeks", "in a week";
//            "Dec 16", "December 16th", "16 Dec", with ", 2027" or " 2027" for a year (without one, this
//            year's, or next year's once it has passed); "12/16" and "12/16/2027" (month first);
//            "2027-12-16"
//   times    "at 3pm", "3:30 pm", "15:00", "at 15:00"; a time next to a day joins it ("tomorrow at 3pm",
//            "at 3pm tomorrow"); a time alone is today at that time
//
// Letter case is ignored and a phrase must stand as whole words. A day without a time carries noon.
// Only the first phrase counts (leftmost, the longer of two that start together).
namespace DatePhrases {

struct Found {
    qsizetype start = 0;
    qsizetype length = 0;
    QDateTime at;  // local time
};

[[nodiscard]] std::optional<Found> first(const QString& text, const QDateTime& now);

}
