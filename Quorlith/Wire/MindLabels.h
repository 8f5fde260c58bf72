#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Small texts of Mind that the Mind page and the notes screens share.
namespace MindLabels {

// The short "as of" time after "Up to date as of ": the time alone for a moment today ("9:05 AM"),
// the weekday and time up to six whole days away, past or future ("Tuesday 3:42 PM"), else the
// abbreviated date ("Mar 4, 2026"). In the locale's own patterns and order.
[[nodiscard]] QString asOfText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTimeUtc(),
                               const QTimeZone& zone = QTimeZone::systemTimeZone(), const QLocale& locale = QLocale());

// Where a note came from: "chat" -> "From chat", "owner" -> "Written by you", "agent" -> "Learned on
// the job", "import" -> "Brought in" (compared exactly); any other source with its first character
// upper-cased and the rest unchanged.
[[nodiscard]] QString noteSourceLabel(const QString& source);

}
