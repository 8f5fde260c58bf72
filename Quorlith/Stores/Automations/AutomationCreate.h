#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/AutomationTrigger.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class RepeatJobsStore;

// What the new-automation form hands to Create: the inputs read when it was pressed.
struct AutomationDraft {
    QString name;
    AutomationTrigger trigger = AutomationTrigger::daily;
    QDateTime time;
    int fromHour = 9;
    int toHour = 17;
    QString instructions;
    bool push = true;
    bool email = false;
    std::optional<QString> botName;  // the chosen bot's display name, when the bot is known
};

// Creating an automation: a repeat job saved on the service (the instructions as its request, the
// trigger as a UTC cron, one judgment step), or, for a trigger without a cron or a service without
// saved jobs, a prepared chat message for the main bot.
namespace AutomationCreate {

// The service's limits, in what a person counts.
inline constexpr qsizetype requestLimit = 1000;
inline constexpr qsizetype promptLimit = 4000;

// " Have Scout do it." (leading blank), or empty.
[[nodiscard]] QString botClause(const AutomationDraft& draft);
// "a push", "an email", both joined by " and ", or empty.
[[nodiscard]] QString channels(const AutomationDraft& draft);
// The judgment step's prompt, uncut: instructions, the bot line, the channels line.
[[nodiscard]] QString prompt(const AutomationDraft& draft);
// The POST body for a cron, or nothing when the trigger yields none in the zone.
[[nodiscard]] std::optional<QJsonObject> body(const AutomationDraft& draft, const QTimeZone& zone = QTimeZone::systemTimeZone());
// "Set up an automation called ...": the chat road's text.
[[nodiscard]] QString chatText(const AutomationDraft& draft, const QLocale& locale = QLocale());

struct Outcome {
    enum class Road { saved, chat, failed };
    Road road = Road::failed;
    QString text;  // the chat text, or the failure's sentence
    // The chat road was taken after the service turned the job down for want of saved jobs; the
    // sentence of when it runs may then be written afresh from the form's time as it stands now.
    bool fellBack = false;
};

// Sends the job (nothing is sent on the chat road); after a save the shared list is reloaded before
// the outcome is given. A service without the saved-jobs route (404, 405, 501, not on server) takes the
// chat road. Never throws.
QCoro::Task<Outcome> create(API api, QPointer<RepeatJobsStore> store, AutomationDraft draft);

inline const QString path = QStringLiteral("/api/world/saved-jobs");
inline constexpr double timeout = 20;

}  // namespace AutomationCreate
