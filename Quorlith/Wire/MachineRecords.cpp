#include "Quorlith/Wire/MachineRecords.h"

WorldMachineEngine WorldMachineEngine::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    WorldMachineEngine e;
    e.provider = r.string(QStringLiteral("provider"));
    e.signedIn = r.looseBool(QStringLiteral("signedIn"));
    e.health = r.looseString(QStringLiteral("health"));
    e.version = r.looseString(QStringLiteral("version"));
    e.signIn = r.looseString(QStringLiteral("signIn"));
    e.models = r.looseElements<EngineModel>(QStringLiteral("models"));
    return e;
}

QJsonObject WorldMachineEngine::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("provider"), provider)
        .set(QStringLiteral("signedIn"), signedIn)
        .set(QStringLiteral("health"), health)
        .set(QStringLiteral("version"), version)
        .set(QStringLiteral("signIn"), signIn)
        .object();
}

WorldMachine WorldMachine::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    WorldMachine m;
    m.name = r.string(QStringLiteral("name"));
    m.platform = r.optString(QStringLiteral("platform"));
    m.online = r.boolean(QStringLiteral("online"));
    m.lastSeenAt = r.optString(QStringLiteral("lastSeenAt"));
    m.runnerVersion = r.optString(QStringLiteral("runnerVersion"));
    m.busy = r.optBool(QStringLiteral("busy"));
    m.engines = r.optList<WorldMachineEngine>(QStringLiteral("engines"));
    m.keys = r.optStrings(QStringLiteral("keys"));
    m.enabled = r.optBool(QStringLiteral("enabled"));
    m.preferred = r.optBool(QStringLiteral("preferred"));
    return m;
}

QJsonObject WorldMachine::toJson() const {
    return JsonWriter()
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("platform"), platform)
        .set(QStringLiteral("online"), online)
        .set(QStringLiteral("lastSeenAt"), lastSeenAt)
        .set(QStringLiteral("runnerVersion"), runnerVersion)
        .set(QStringLiteral("busy"), busy)
        .set(QStringLiteral("engines"), engines)
        .set(QStringLiteral("keys"), keys)
        .set(QStringLiteral("enabled"), enabled)
        .set(QStringLiteral("preferred"), preferred)
        .object();
}

WorldMachines WorldMachines::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optList<Lenient<WorldMachine>>(QStringLiteral("machines")), r.optString(QStringLiteral("defaultMachine"))};
}

QList<WorldMachine> WorldMachines::list() const {
    return machines ? compacted(*machines) : QList<WorldMachine>();
}

MachineInstallCode::Commands MachineInstallCode::Commands::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("unix")), r.optString(QStringLiteral("windows"))};
}

MachineInstallCode MachineInstallCode::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optString(QStringLiteral("code")), r.optString(QStringLiteral("expiresAt")),
            r.optString(QStringLiteral("command")), r.optRecord<Commands>(QStringLiteral("commands"))};
}

std::optional<QString> MachineInstallCode::serverLine() const {
    std::optional<QString> line = commands && commands->unix ? commands->unix : command;
    if (line && line->isEmpty()) return std::nullopt;
    return line;
}

std::optional<QString> MachineInstallCode::windowsLine() const {
    std::optional<QString> line = commands ? commands->windows : std::nullopt;
    if (line && line->isEmpty()) return std::nullopt;
    return line;
}

QString MachineInstallCode::serverLineMissing() {
    return QStringLiteral("The server did not send an install command. Try again.");
}

QString MachineInstallCode::windowsLineMissing() {
    return QStringLiteral("The server did not send a line for Windows. Try again.");
}

MachineJobStarted::Job MachineJobStarted::Job::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("id")), r.optString(QStringLiteral("machine")), r.optString(QStringLiteral("state")),
            r.optString(QStringLiteral("title"))};
}

MachineJobStarted MachineJobStarted::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.optRecord<Job>(QStringLiteral("job"))};
}

SessionMachineRow SessionMachineRow::fromJson(const QJsonValue& json) {
    const JsonReader r(json);
    return {r.string(QStringLiteral("name")), r.boolean(QStringLiteral("online")), r.optString(QStringLiteral("lastSeenAt")),
            r.optStrings(QStringLiteral("roots")), r.optString(QStringLiteral("agentVersion")),
            r.optString(QStringLiteral("claudeVersion"))};
}
