#include "Quorlith/Stores/Bots/BotIdentityOps.h"

#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotRequests.h"
#include "Quorlith/Wire/ServerText.h"

namespace BotIdentityOps {

namespace {
using BotRequests::requestTimeout;
}

std::optional<QString> acceptedName(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty() || graphemeCount(name) > nameLimit) return std::nullopt;
    return name;
}

QJsonObject renameBody(const QString& key, const QString& name, const std::optional<AgentIdentityOverride>& previous) {
    QJsonObject body{{QStringLiteral("key"), key}, {QStringLiteral("name"), name}};
    if (previous && previous->color) body.insert(QStringLiteral("color"), *previous->color);
    if (previous && previous->shape) body.insert(QStringLiteral("shape"), *previous->shape);
    return body;
}

QString letGoPath(const QString& botId) {
    return QStringLiteral("/api/world/hires/") + API::encodePathSegment(botId) + QStringLiteral("/let-go");
}

QString failureWords(const QString& text) { return text.isEmpty() ? tryAgain : text; }

QCoro::Task<std::optional<QString>> rename(API api, QPointer<AppModel> model, Agent agent, QString name) {
    if (!model) co_return failureWords({});
    const QString key = agent.roleKey();
    std::optional<AgentIdentityOverride> previous;
    if (model->overrides().contains(key)) previous = model->overrides().value(key);

    // What the request sends is what is shown: the colour and shape kept, the new name, no head.
    AgentIdentityOverride mine;
    if (previous) {
        mine.color = previous->color;
        mine.shape = previous->shape;
    }
    mine.name = name;
    const AppModel::ShownOverride shown = model->showOverride(key, mine);

    try {
        co_await api.request<JSONValue>(QStringLiteral("PUT"), identityPath, renameBody(key, name, previous), requestTimeout);
        co_return std::nullopt;
    } catch (const Failure& failure) {
        // A later rename, look change or identity load stands; only this showing is taken back.
        if (model) model->rollBackOverride(shown);
        co_return failureWords(failure.text());
    }
}

QCoro::Task<std::optional<QString>> removeBot(API api, QPointer<AppModel> model, QString botId, std::function<void()> removed) {
    try {
        co_await api.request<JSONValue>(QStringLiteral("POST"), letGoPath(botId), QJsonObject{}, requestTimeout);
    } catch (const Failure& failure) {
        co_return failureWords(failure.text());
    }
    // The stored choice goes before the list reloads, so no screen picks the removed bot as main.
    if (model && model->mainBotID() == botId) model->setMainBotID(std::nullopt);
    if (removed) removed();
    if (!model) co_return std::nullopt;
    co_await model->refresh();
    co_return std::nullopt;
}

}  // namespace BotIdentityOps
