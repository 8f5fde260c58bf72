/*
 * Turns the form's draft into a saved job on the service or into a chat message that asks for the
 * same thing. create tries body first; a draft without a cron goes straight to the chat text, and
 * so does one the service has no route for. The bot clause and the channel words are shared by the
 * job's prompt and the chat text, so both roads ask for the same work.
 */
#include "Quorlith/Stores/Automations/AutomationCreate.h"

#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "Quorlith/Wire/ServerText.h"

#include <QJsonArray>
#include <QLocale>
#include <QPointer>

namespace AutomationCreate {

namespace {
// Strips less than the instructions' trimming does, which also drops line breaks at the ends.
QString trimmedName(const QString& name) { return trimSpacesAndTabs(name); }
QString trimmedInstructions(const QString& text) { return text.trimmed(); }
}  // namespace

// The leading blank lets chatText append the clause straight after the instructions; prompt trims
// it off because there it starts a line.
QString botClause(const AutomationDraft& draft) {
    if (!draft.botName) return {};
    return QStringLiteral(" Have ") + *draft.botName + QStringLiteral(" do it.");
}

QString channels(const AutomationDraft& draft) {
    QStringList parts;
    if (draft.push) parts.append(QStringLiteral("a push"));
    if (draft.email) parts.append(QStringLiteral("an email"));
    return parts.join(QStringLiteral(" and "));
}

// Empty parts add no line, so a draft with instructions, no bot and no channel gives the
// instructions alone.
QString prompt(const AutomationDraft& draft) {
    QStringList lines;
    const QString instructions = trimmedInstructions(draft.instructions);
    if (!instructions.isEmpty()) lines.append(instructions);
    const QString bot = botClause(draft).trimmed();
    if (!bot.isEmpty()) lines.append(bot);
    const QString told = channels(draft);
    if (!told.isEmpty()) lines.append(QStringLiteral("When it is done, send the owner ") + told + QStringLiteral(" with what you found."));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QJsonObject> body(const AutomationDraft& draft, const QTimeZone& zone) {
    const std::optional<QString> cron =
        AutomationTriggers::utcCron(draft.trigger, draft.time, draft.fromHour, draft.toHour, zone);
    if (!cron) return std::nullopt;
    const QString name = trimmedName(draft.name);
    // The two texts are cut separately: instructions of 1200 characters keep their first 1000 in
    // "request" but stay whole in the step's prompt.
    const QJsonObject step{{QStringLiteral("kind"), QStringLiteral("judge")},
                           {QStringLiteral("title"), name},
                           {QStringLiteral("prompt"), graphemePrefix(prompt(draft), promptLimit)}};
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("request"), graphemePrefix(trimmedInstructions(draft.instructions), requestLimit)},
                       {QStringLiteral("cron"), *cron},
                       {QStringLiteral("steps"), QJsonArray{step}}};
}

// The summary is lowered because it stands in the middle of a sentence.
QString chatText(const AutomationDraft& draft, const QLocale& locale) {
    QString text = QStringLiteral("Set up an automation called ") + trimmedName(draft.name) + QStringLiteral(". It runs ") +
                   AutomationTriggers::summary(draft.trigger, draft.time, draft.fromHour, draft.toHour, locale).toLower() +
                   QStringLiteral(". ") + trimmedInstructions(draft.instructions) + botClause(draft);
    const QString told = channels(draft);
    if (!told.isEmpty()) text += QStringLiteral(" Send me ") + told + QStringLiteral(" when it runs.");
    return text;
}

QCoro::Task<Outcome> create(API api, QPointer<RepeatJobsStore> store, AutomationDraft draft) {
    const std::optional<QJsonObject> sent = body(draft);
    if (!sent) co_return Outcome{Outcome::Road::chat, chatText(draft)};
    // The errors are carried out of the try block and judged afterwards; an APIError is kept whole
    // because its kind and status choose the road, while another failure needs only its sentence.
    std::optional<APIError> refused;
    std::optional<QString> failure;
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), path, QJsonValue(*sent), timeout);
    } catch (const APIError& error) {
        refused = error;
    } catch (const Failure& error) {
        failure = error.text();
    }
    if (refused) {
        // A service that has no saved jobs takes the automation as a chat message instead.
        const bool lacksRoute = refused->kind() == APIError::Kind::notFound || refused->kind() == APIError::Kind::notOnServer ||
                                (refused->kind() == APIError::Kind::server &&
                                 (refused->status() == 404 || refused->status() == 405 || refused->status() == 501));
        // The flag separates this case from a draft that had no cron, where nothing was sent.
        if (lacksRoute) co_return Outcome{Outcome::Road::chat, chatText(draft), true};
        co_return Outcome{Outcome::Road::failed, refused->text()};
    }
    if (failure) co_return Outcome{Outcome::Road::failed, *failure};
    // The store may have gone while the request ran; the job is saved all the same, and only the
    // reload is left out.
    if (store) co_await store->load();
    co_return Outcome{Outcome::Road::saved, {}};
}

}  // namespace AutomationCreate
