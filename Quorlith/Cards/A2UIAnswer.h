#pragma once

#include "Quorlith/Cards/A2UIDateMode.h"
#include "Quorlith/Wire/CardActionRecords.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct A2UISurface;

// The words a card settles into once answered, and the small parts of an answer request.
namespace A2UIAnswer {

// "You chose Tuesday.", "You set Tue, Dec 15 at 9:30 AM.", "You said no." or "You said yes.".
[[nodiscard]] QString answerLine(const A2UIActionRequest& request, const A2UISurface& surface);
// A stored date and time value in words ("Tue, Dec 15 at 9:30 AM"); unreadable text comes back as it is.
[[nodiscard]] QString cardValueText(const QString& value, A2UIDateMode mode);
// "2026-12-15" as "Tue, Dec 15"; nothing unless it holds a year, a month 1-12 and a day 1-31.
[[nodiscard]] std::optional<QString> cardDateText(const QString& text);
// "09:30" as "9:30 AM"; nothing unless it holds an hour 0-23 and a minute 0-59.
[[nodiscard]] std::optional<QString> cardTimeText(const QString& text);

// "ca_" and the 32 lower-case hex digits of a fresh random UUID (the chat post's client id is the
// 36-character UUID text instead, and made elsewhere).
[[nodiscard]] QString newClientId();
// A press time as the service reads it: UTC with milliseconds, ending in "Z".
[[nodiscard]] QString timestamp(const QDateTime& moment);

}
