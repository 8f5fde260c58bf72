#include "Workspace.h"

#include "Http.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

void putText(QJsonObject& json, const char* key, const QString& value) {
    if (!value.isEmpty()) json.insert(QLatin1String(key), value);
}

}

QJsonObject Message::toJson() const {
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("seq"), seq},
        {QStringLiteral("at"), at},
        {QStringLiteral("updatedAt"), updatedAt},
        {QStringLiteral("role"), role},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("state"), state},
        {QStringLiteral("threadId"), threadId},
    };
    putText(json, "employeeId", employeeId);
    putText(json, "replyTo", replyTo);
    putText(json, "clientId", clientId);
    putText(json, "step", step);
    putText(json, "approvalId", approvalId);
    putText(json, "approvalStatus", approvalStatus);
    putText(json, "jobId", jobId);
    if (!stepTool.isEmpty()) json.insert(QStringLiteral("stepTool"), stepTool);
    if (!ranOn.isEmpty()) json.insert(QStringLiteral("ranOn"), ranOn);
    if (!toolsUsed.isEmpty()) json.insert(QStringLiteral("toolsUsed"), toolsUsed);
    if (!surfaces.isEmpty()) json.insert(QStringLiteral("surfaces"), surfaces);
    if (!cards.isEmpty()) json.insert(QStringLiteral("cards"), cards);
    if (!actions.isEmpty()) json.insert(QStringLiteral("actions"), actions);
    // Set but empty still counts here: an empty ui array is sent as [], while an empty cards array
    // leaves no key.
    if (ui) json.insert(QStringLiteral("ui"), *ui);
    if (hasContext) json.insert(QStringLiteral("hasContext"), true);
    return json;
}

void Message::setBody(const QString& text) {
    // Compared before the old text is overwritten: "Hel" to "Hello" continues it, "Hello" to
    // "Help" adds a reset. The change number stays as it is, so a catch-up needs a touch as well.
    if (!text.startsWith(body)) ++resets;
    body = text;
}

QJsonObject Chat::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("kind"), kind}, {QStringLiteral("title"), title}};
    putText(json, "userTitle", userTitle);
    putText(json, "botKey", botKey);
    putText(json, "updatedAt", updatedAt);
    return json;
}

QJsonObject Job::claimJson() const {
    // The tools flag follows from toolset: "read" gives true, and only "none" gives false.
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), QStringLiteral("machine.task")},
        {QStringLiteral("title"), title},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("tools"), toolset != QLatin1String("none")},
        {QStringLiteral("toolset"), toolset},
        {QStringLiteral("timeoutMs"), timeoutMs},
    };
    putText(json, "engine", engine);
    putText(json, "model", model);
    if (!input.isEmpty()) json.insert(QStringLiteral("input"), input);
    return json;
}

QJsonObject Job::summaryJson() const {
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("state"), state},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("steps"), steps},
    };
    putText(json, "machine", machineId);
    putText(json, "claimedAt", claimedAt);
    putText(json, "finishedAt", finishedAt);
    putText(json, "partial", partial);
    if (!result.isEmpty()) json.insert(QStringLiteral("result"), result);
    return json;
}

// Searches from the newest end. The pointer survives a later add, because push_back on a deque
// leaves references to its elements valid.
Message* Workspace::message(const QString& id) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

// The pointer goes stale when the list changes, so do not keep it across noteChatActivity, which
// removes and reinserts the chat.
Chat* Workspace::chat(const QString& id) {
    for (Chat& chat : chats)
        if (chat.id == id) return &chat;
    return nullptr;
}

Job* Workspace::job(const QString& id) {
    for (Job& job : jobs)
        if (job.id == id) return &job;
    return nullptr;
}

Machine* Workspace::machineById(const QString& id) {
    for (Machine& machine : machines)
        if (machine.id == id) return &machine;
    return nullptr;
}

std::optional<QJsonObject> Workspace::agent(const QString& id) const {
    for (const auto& value : agents)
        if (value.toObject().value(QStringLiteral("id")).toString() == id) return value.toObject();
    return std::nullopt;
}

// An id that no agent has gives the main bot's name. An override wins unless its name is empty;
// for the role "Sales" it is read under "sales", so agents with the same role share it.
QString Workspace::agentName(const QString& id) const {
    const std::optional<QJsonObject> bot = agent(id);
    if (!bot) return mainBotName();
    const QString overridden = overrides.value(identityKey(*bot)).toObject().value(QStringLiteral("name")).toString();
    return overridden.isEmpty() ? bot->value(QStringLiteral("name")).toString() : overridden;
}

QString Workspace::identityKey(const QJsonObject& agent) {
    const QString role = agent.value(QStringLiteral("role")).toString();
    return (role.isEmpty() ? agent.value(QStringLiteral("id")).toString() : role).toLower();
}

QString Workspace::mainBotName() const {
    const QString name = overrides.value(QStringLiteral("ops")).toObject().value(QStringLiteral("name")).toString();
    return name.isEmpty() ? QStringLiteral("quorlith") : name;
}

QJsonObject Workspace::stateJson() const {
    return {{QStringLiteral("enabled"), enabled}, {QStringLiteral("established"), established},
            {QStringLiteral("agents"), agents}};
}

// Times already filled in are kept. The counter only grows, so appending keeps messages in seq
// order.
Message& Workspace::add(Message message) {
    message.seq = bump();
    message.change = message.seq;
    if (message.at.isEmpty()) message.at = Http::isoNow();
    if (message.updatedAt.isEmpty()) message.updatedAt = message.at;
    messages.push_back(std::move(message));
    return messages.back();
}

// seq stays, so the message keeps its place. One added as 5 and touched when the counter is at 9
// gets change 10, which a reader with cursor 7 picks up.
void Workspace::touch(Message& message) {
    message.change = bump();
    message.updatedAt = Http::isoNow();
}

void Workspace::noteChatActivity(const QString& threadId, const QString& at, const QString& question) {
    for (qsizetype i = 0; i < chats.size(); ++i) {
        Chat chat = chats.at(i);
        if (chat.id != threadId) continue;
        chat.updatedAt = at;
        // Only a chat whose automatic title is still "New chat" gets named, so later questions do
        // not rename it. A user title stays the shown one.
        if (!question.isEmpty() && chat.autoTitle == QLatin1String("New chat")) {
            const QString title = titleFromMessage(question);
            if (!title.isEmpty()) {
                chat.autoTitle = title;
                if (chat.userTitle.isEmpty()) chat.title = title;
            }
        }
        // The main chat stays first; the others are listed newest first.
        chats.removeAt(i);
        // With main, A, B, activity in B leaves main, A and then gives main, B, A. Index 0 also
        // serves a list the removal emptied, where 1 would be out of range.
        chats.insert(chat.kind == QLatin1String("main") || chats.isEmpty() ? 0 : 1, chat);
        return;
    }
}

Workspace* Store::workspace(const QString& business) {
    auto it = workspaces.find(business.isEmpty() ? defaultBusiness : business);
    return it == workspaces.end() ? nullptr : &it->second;
}

std::pair<Workspace*, Machine*> Store::machineForToken(const QString& token) {
    // Without this, an empty token would match a machine that has none set.
    if (token.isEmpty()) return {nullptr, nullptr};
    for (auto& [id, workspace] : workspaces)
        for (Machine& machine : workspace.machines)
            if (!machine.revoked && machine.token == token) return {&workspace, &machine};
    return {nullptr, nullptr};
}

bool machineOnline(const Machine& machine) {
    if (machine.reportsIn) return true;
    constexpr qint64 onlineWithinMs = 90 * 1000;
    // A machine never seen counts as 0 and is offline. The limit is strict: 89,999 ms ago is
    // online, 90,000 ms is not.
    const qint64 seen = machine.lastSeenAt.isEmpty() ? 0 : QDateTime::fromString(machine.lastSeenAt, Qt::ISODateWithMs).toMSecsSinceEpoch();
    return seen > 0 && Http::nowMs() - seen < onlineWithinMs;
}

QString titleFromMessage(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = piece.trimmed().split(spaces, Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (line.isEmpty()) continue;
        // Counted in graphemes, so the cut does not split a visible character. 57 of them plus
        // three dots make 60 at most.
        if (Http::graphemeCount(line) <= 60) return line;
        return Http::graphemePrefix(line, 57).trimmed() + QStringLiteral("...");
    }
    return {};
}
