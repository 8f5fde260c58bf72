// The workspace's computers as the client lists them: the connected ones and those seen before, with
// whether each may take work and which one is the workspace's default; and the home base's status, whose
// engines are the command-line tools the computers reported.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <memory>
#include <optional>

namespace {

// A computer that checked in within this long counts as online.
constexpr qint64 onlineWithinMs = 90 * 1000;

bool busy(const Workspace& ws, const Machine& machine) {
    for (const Job& job : ws.jobs)
        if (job.machineId == machine.id && (job.state == QLatin1String("claimed") || job.state == QLatin1String("running")))
            return true;
    return false;
}

bool online(const Machine& machine) {
    const qint64 seen = machine.lastSeenAt.isEmpty() ? 0 : QDateTime::fromString(machine.lastSeenAt, Qt::ISODateWithMs).toMSecsSinceEpoch();
    return seen > 0 && Http::nowMs() - seen < onlineWithinMs;
}

QJsonObject machineJson(const Workspace& ws, const Machine& machine) {
    QJsonObject json{{QStringLiteral("name"), machine.name},
                     {QStringLiteral("platform"), machine.platform.isEmpty() ? QStringLiteral("unknown") : machine.platform},
                     {QStringLiteral("online"), online(machine)},
                     {QStringLiteral("busy"), busy(ws, machine)},
                     {QStringLiteral("enabled"), machine.enabled},
                     {QStringLiteral("preferred"), machine.preferred}};
    if (!machine.lastSeenAt.isEmpty()) json.insert(QStringLiteral("lastSeenAt"), machine.lastSeenAt);
    if (!machine.runnerVersion.isEmpty()) json.insert(QStringLiteral("runnerVersion"), machine.runnerVersion);
    // Only engines the client can read: each names its provider.
    QJsonArray engines;
    for (const QJsonValue& engine : machine.engines)
        if (engine.toObject().value(QStringLiteral("provider")).isString()) engines.append(engine);
    json.insert(QStringLiteral("engines"), engines);
    return json;
}

// Every computer of the workspace, connected ones first.
QList<Machine*> listed(Workspace& ws) {
    QList<Machine*> out;
    for (Machine& machine : ws.machines)
        if (!machine.revoked) out.append(&machine);
    for (Machine& machine : ws.pastMachines) out.append(&machine);
    return out;
}

}

void addMachineRoutes(Router& router, Services& services) {
    Q_UNUSED(services);

    // The home base: the workspace's computer that runs the bots' jobs, online when a connected
    // computer checked in lately (with none connected, the demo's home base counts as online). The
    // admin switch forces it: {"online": false} takes it offline, {"online": null} goes back.
    auto forced = std::make_shared<std::optional<bool>>();
    router.add("GET", QStringLiteral("/api/world/home-base"), Guard::User, [forced](Call& call) {
        Workspace& ws = *call.workspace;
        QString name = QStringLiteral("Studio computer");
        std::optional<bool> online;
        for (const Machine* machine : listed(ws)) {
            if (machine->revoked) continue;
            const QJsonObject json = machineJson(ws, *machine);
            name = machine->name;
            online = json.value(QStringLiteral("online")).toBool();
            if (machine->preferred) break;
        }
        const bool shown = forced->value_or(online.value_or(true));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("online"), shown}, {QStringLiteral("name"), name}});
    });
    router.add("POST", QStringLiteral("/standin/home-base"), Guard::Admin, [forced](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QJsonValue online = body->value(QStringLiteral("online"));
        if (online.isBool()) *forced = online.toBool();
        else *forced = std::nullopt;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("online"), forced->has_value() ? QJsonValue(**forced) : QJsonValue()}});
    });

    router.add("GET", QStringLiteral("/api/world/machines"), Guard::User, [](Call& call) {
        Workspace& ws = *call.workspace;
        QJsonArray machines;
        QString defaultMachine;
        for (const Machine* machine : listed(ws)) {
            machines.append(machineJson(ws, *machine));
            if (machine->preferred) defaultMachine = machine->name;
        }
        QJsonObject answer{{QStringLiteral("machines"), machines}};
        if (!defaultMachine.isEmpty()) answer.insert(QStringLiteral("defaultMachine"), defaultMachine);
        Http::sendJson(call.res, 200, answer);
    });

    // The home base: the first connected computer's status, the queue, its jobs and, as engine
    // routes, every tool a computer reported ("sub:<tool>@<computer>", ready when signed in).
    router.add("GET", QStringLiteral("/api/world/home-base"), Guard::User, [](Call& call) {
        Workspace& ws = *call.workspace;
        QJsonObject answer;
        QJsonArray engines;
        for (const Machine* machine : listed(ws)) {
            if (!answer.contains(QStringLiteral("name")) && !machine->id.startsWith(QLatin1String("past-"))) {
                answer.insert(QStringLiteral("name"), machine->name);
                answer.insert(QStringLiteral("online"), online(*machine));
                if (!machine->lastSeenAt.isEmpty()) answer.insert(QStringLiteral("lastSeenAt"), machine->lastSeenAt);
                answer.insert(QStringLiteral("health"), QJsonObject{{QStringLiteral("machine"), machine->name},
                                                                    {QStringLiteral("runnerVersion"), machine->runnerVersion}});
            }
            for (const QJsonValue& value : machine->engines) {
                const QJsonObject engine = value.toObject();
                const QString provider = engine.value(QStringLiteral("provider")).toString();
                if (provider.isEmpty()) continue;
                const bool signedIn = engine.value(QStringLiteral("signedIn")).toBool();
                engines.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sub:%1@%2").arg(provider, machine->name)},
                                           {QStringLiteral("name"), engine.value(QStringLiteral("name")).toString(provider)},
                                           {QStringLiteral("kind"), QStringLiteral("subscription")},
                                           {QStringLiteral("state"), signedIn ? QStringLiteral("ready") : QStringLiteral("signed_out")},
                                           {QStringLiteral("machine"), machine->name},
                                           {QStringLiteral("source"), QStringLiteral("home-base")}});
            }
        }
        int waiting = 0;
        int running = 0;
        QJsonArray runs;
        for (const Job& job : std::as_const(ws.jobs)) {
            if (job.state == QLatin1String("queued")) ++waiting;
            if (job.state == QLatin1String("claimed") || job.state == QLatin1String("running")) ++running;
            QJsonObject run{{QStringLiteral("id"), job.id}, {QStringLiteral("title"), job.title}, {QStringLiteral("state"), job.state},
                            {QStringLiteral("createdAt"), job.createdAt}};
            if (!job.finishedAt.isEmpty()) run.insert(QStringLiteral("finishedAt"), job.finishedAt);
            runs.append(run);
        }
        answer.insert(QStringLiteral("state"), answer.contains(QStringLiteral("name")) ? QStringLiteral("connected") : QStringLiteral("none"));
        answer.insert(QStringLiteral("queue"), QJsonObject{{QStringLiteral("waiting"), waiting}, {QStringLiteral("running"), running}});
        answer.insert(QStringLiteral("runs"), runs);
        answer.insert(QStringLiteral("engines"), engines);
        Http::sendJson(call.res, 200, answer);
    });

    // Changes a computer by its name: {"enabled": bool} and/or {"preferred": bool}.
    router.add("PUT", QStringLiteral("/api/world/machines/:name"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        Machine* found = nullptr;
        for (Machine* machine : listed(ws))
            if (machine->name == call.param("name")) found = machine;
        if (!found) return Http::sendError(call.res, 404, QStringLiteral("That computer is not in this workspace."));
        const QJsonValue enabled = body->value(QStringLiteral("enabled"));
        const QJsonValue preferred = body->value(QStringLiteral("preferred"));
        if ((!enabled.isUndefined() && !enabled.isBool()) || (!preferred.isUndefined() && !preferred.isBool()) ||
            (enabled.isUndefined() && preferred.isUndefined()))
            return Http::sendError(call.res, 400, QStringLiteral("Send \"enabled\" or \"preferred\" as true or false."));
        if (enabled.isBool()) found->enabled = enabled.toBool();
        if (preferred.isBool()) {
            // One default computer at most.
            if (preferred.toBool())
                for (Machine* machine : listed(ws)) machine->preferred = false;
            found->preferred = preferred.toBool();
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("machine"), machineJson(ws, *found)}});
    });
}
