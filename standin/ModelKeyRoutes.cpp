// Connecting AIs and steering them: a provider's key checked and stored, a subscription sign-in sent
// to one of the workspace's computers, and the routing rules with what they may name. Key values are
// kept per workspace and never written to the log.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <QDateTime>
#include <QHash>

#include <httplib.h>

namespace {

// One workspace's routing rules as the service keeps them. One rule is of a form the application does
// not read (a primary without an engine): the application must send it back as it came.
struct Routing {
    // Holds "kinds", "bots" and "computers" without the stamp. routingView adds the stamp to a
    // copy on the way out.
    QJsonObject rules;
    // Doubles as the version of the rules: a PUT compares it, as text, with the value the client
    // loaded.
    QString updatedAt;
    QString updatedBy;
};

// Finds the workspace's rules or makes the demo ones on first use. The hash is static, so the GET
// and PUT routes work on the same entry. The result is a reference into it and should not be held
// while another workspace's entry is added, as growth can move the entries.
Routing& routingOf(const Workspace* workspace) {
    static QHash<const Workspace*, Routing> all;
    auto found = all.find(workspace);
    if (found != all.end()) return *found;
    Routing routing;
    routing.rules = QJsonObject{
        {QStringLiteral("kinds"),
         QJsonObject{{QStringLiteral("chat"), QJsonObject{{QStringLiteral("primary"), QJsonObject{{QStringLiteral("engine"), QStringLiteral("key:anthropic")}}},
                                                          {QStringLiteral("fallbacks"), QJsonArray{QStringLiteral("key:openai")}}}},
                     {QStringLiteral("research"), QJsonObject{{QStringLiteral("primary"), QJsonObject{{QStringLiteral("model"), QStringLiteral("deep")}}}}}}},
        {QStringLiteral("bots"), QJsonObject{}},
        {QStringLiteral("computers"), QJsonObject{}},
    };
    routing.updatedAt = QStringLiteral("2026-01-05T09:00:00.000Z");
    routing.updatedBy = QStringLiteral("demo");
    // Returns the entry inside the hash, not the local variable, so that the PUT route's
    // assignments last beyond the request.
    return *all.insert(workspace, routing);
}

bool isOnline(const Machine& machine) { return machineOnline(machine); }

// Builds the whole answer for both routing routes: the stamped rules, and the engines and
// computers that rules may name. It reads the machines afresh on each call, so a machine that is
// added or revoked shows up in the next answer without any change to the stored rules.
QJsonObject routingView(const Workspace& ws, const Routing& routing) {
    // A copy, so the two stamp fields below never get into the stored rules.
    QJsonObject rules = routing.rules;
    rules.insert(QStringLiteral("updatedAt"), routing.updatedAt);
    rules.insert(QStringLiteral("updatedBy"), routing.updatedBy);

    // The key engines come first and the loop below appends those of the computers. An engine that
    // cannot run says so with ready false and a reason; the others carry no "ready" field at all.
    QJsonArray engines{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("key:anthropic")}, {QStringLiteral("provider"), QStringLiteral("anthropic")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("key:openai")}, {QStringLiteral("provider"), QStringLiteral("openai")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("key:mistral")}, {QStringLiteral("provider"), QStringLiteral("mistral")},
                    {QStringLiteral("ready"), false}, {QStringLiteral("reason"), QStringLiteral("The Mistral key ran out of credit.")}},
    };
    QJsonArray computers;
    for (const Machine& machine : ws.machines) {
        // A revoked machine is left out of both lists, so neither it nor its engines are offered
        // to a rule.
        if (machine.revoked) continue;
        QJsonArray names;
        for (const QJsonValue& engine : machine.engines) {
            // A machine may list an engine as an object with an "id" or as plain text. Both come
            // down to the id here, and an entry that yields none is skipped.
            const QString id = engine.isObject() ? engine.toObject().value(QStringLiteral("id")).toString() : engine.toString();
            if (id.isEmpty()) continue;
            names.append(id);
            // An engine "codex" on a machine named "Studio" becomes "cli:codex@Studio". The
            // machine's name keeps the same engine on two computers apart.
            engines.append(QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("cli:") + id + QLatin1Char('@') + machine.name)},
                                       {QStringLiteral("provider"), id},
                                       {QStringLiteral("machine"), machine.name}});
        }
        // "engines" here holds the bare ids, such as "codex", while the top-level list has the
        // full "cli:" form.
        computers.append(QJsonObject{{QStringLiteral("name"), machine.name}, {QStringLiteral("online"), isOnline(machine)},
                                     {QStringLiteral("engines"), names}});
    }
    return {{QStringLiteral("routing"), rules},
            {QStringLiteral("engines"), engines},
            {QStringLiteral("computers"), computers},
            {QStringLiteral("taskKinds"), QJsonArray{QStringLiteral("chat"), QStringLiteral("scheduled"), QStringLiteral("computer"),
                                                     QStringLiteral("voice")}}};
}

}  // namespace

void addModelKeyRoutes(Router& router, Services& services) {
    // The routing PUT captures this reference, so the store has to outlive the router's handlers.
    Store& store = services.store;

    // A provider's values: refused when any of them reads "bad"; otherwise kept for the workspace.
    router.add("POST", QStringLiteral("/api/world/models/providers/:id/key"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QJsonValue values = body->value(QStringLiteral("values"));
        if (!values.isObject() || values.toObject().isEmpty()) {
            Http::sendError(call.res, 400, QStringLiteral("Send the values the provider asks for."));
            return;
        }
        // Turns true once one value holds more than white space. A key of two spaces alone is
        // answered with ok false, while a filled key next to an empty second field is accepted.
        bool usable = false;
        // QJsonObject goes through its keys in sorted order and the first problem decides the
        // answer: {"a": "bad", "b": 5} gets ok false, but {"a": 5, "b": "bad"} gets a 400.
        for (const QJsonValue& value : values.toObject()) {
            if (!value.isString()) {
                Http::sendError(call.res, 400, QStringLiteral("Every value must be text."));
                return;
            }
            // A refused key is a normal result, sent as 200 with ok false; a 400 is kept for a
            // request of the wrong shape. The match is exact, so "Bad" or "bad " does not count.
            if (value.toString() == QLatin1String("bad")) {
                Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), false}});
                return;
            }
            usable = usable || !value.toString().trimmed().isEmpty();
        }
        if (!usable) {
            Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), false}});
            return;
        }
        // Reached only after the whole set has passed, so a refused attempt leaves the values
        // stored earlier as they were. The new set replaces the old one for this provider and is
        // not merged with it.
        call.workspace->modelKeys.insert(call.param("id"), values.toObject());
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    // A subscription sign-in job for a named computer of the workspace.
    router.add("POST", QStringLiteral("/api/world/home-base/engines/sign-in"), Guard::User, [](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString engine = body->value(QStringLiteral("engine")).toString();
        const QString name = body->value(QStringLiteral("machine")).toString();
        if (engine.isEmpty() || name.isEmpty()) {
            Http::sendError(call.res, 400, QStringLiteral("Name the subscription and the computer."));
            return;
        }
        for (const Machine& machine : call.workspace->machines) {
            // The name must match exactly, including case. Skipping revoked machines lets the
            // search go on to a live one that has the same name.
            if (machine.revoked || machine.name != name) continue;
            // The sign-in itself happens on that computer; the demo only acknowledges the job.
            Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true},
                                                      {QStringLiteral("job"), QJsonObject{{QStringLiteral("id"), call.workspace->newId(QStringLiteral("signin-"))}}}});
            return;
        }
        Http::sendError(call.res, 400, QStringLiteral("There is no computer by that name in this workspace."));
    });

    router.add("GET", QStringLiteral("/api/world/models/routing"), Guard::User, [](Call& call) {
        Http::sendJson(call.res, 200, routingView(*call.workspace, routingOf(call.workspace)));
    });

    // The whole rule set. A save made over older rules (its updatedAt is not the current one) is refused.
    router.add("PUT", QStringLiteral("/api/world/models/routing"), Guard::User, [&store](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        // A missing key reads as undefined, which is not an object, so all three must be present.
        // An empty object will do.
        for (const char* key : {"bots", "kinds", "computers"})
            if (!body->value(QLatin1String(key)).isObject()) {
                Http::sendError(call.res, 400, QStringLiteral("Send bots, kinds and computers, each as an object."));
                return;
            }
        Routing& routing = routingOf(call.workspace);
        const QJsonValue seen = body->value(QStringLiteral("updatedAt"));
        // With stored time T2, a save that still carries T1 gets a 409 and changes nothing. The
        // comparison is made only when the body has updatedAt as text.
        if (seen.isString() && seen.toString() != routing.updatedAt) {
            Http::sendError(call.res, 409, QStringLiteral("The routing changed since you loaded it. Reload and try again."));
            return;
        }
        // Rebuilt from the three known keys, because a client that sends back what it loaded also
        // includes updatedAt and updatedBy. What is inside each object is kept as it came, so rule
        // forms the service does not know survive the round trip.
        routing.rules = QJsonObject{{QStringLiteral("bots"), body->value(QStringLiteral("bots"))},
                                    {QStringLiteral("kinds"), body->value(QStringLiteral("kinds"))},
                                    {QStringLiteral("computers"), body->value(QStringLiteral("computers"))}};
        // From here on, a client still holding the previous time is out of date. The answer
        // carries the new one, so the client that saved can save again without reloading.
        routing.updatedAt = Http::isoNow();
        routing.updatedBy = store.account.email;
        Http::sendJson(call.res, 200, routingView(*call.workspace, routing));
    });
}
