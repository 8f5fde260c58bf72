// The workspace's computers as the client lists them: the connected ones and those seen before, with
// whether each may take work and which one is the workspace's default. Also the home base's status,
// the bots' task list, the machine tokens and one-time install codes (a code's computer comes online
// a few looks at the list after it was issued), a computer's first job and signing a tool in again.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <memory>
#include <optional>

namespace {

// Scans the whole job list for one claimed or running job of this computer. A queued job does not
// count, so a computer whose job nobody has claimed yet still reads as not busy.
bool busy(const Workspace& ws, const Machine& machine) {
    for (const Job& job : ws.jobs)
        if (job.machineId == machine.id && (job.state == QLatin1String("claimed") || job.state == QLatin1String("running")))
            return true;
    return false;
}

bool online(const Machine& machine) { return machineOnline(machine); }

// Builds the list entry the client gets for one computer; the list route and the PUT route share
// it, so both answers have the same shape. An empty platform goes out as "unknown".
QJsonObject machineJson(const Workspace& ws, const Machine& machine) {
    QJsonObject json{{QStringLiteral("name"), machine.name},
                     {QStringLiteral("platform"), machine.platform.isEmpty() ? QStringLiteral("unknown") : machine.platform},
                     {QStringLiteral("online"), online(machine)},
                     {QStringLiteral("busy"), busy(ws, machine)},
                     {QStringLiteral("enabled"), machine.enabled},
                     {QStringLiteral("preferred"), machine.preferred}};
    // Fields without a value are left out rather than sent as empty text, so a reader has to cope
    // with a missing key here and for the runner version.
    if (!machine.lastSeenAt.isEmpty()) json.insert(QStringLiteral("lastSeenAt"), machine.lastSeenAt);
    if (!machine.runnerVersion.isEmpty()) json.insert(QStringLiteral("runnerVersion"), machine.runnerVersion);
    // Only engines the client can read: each names its provider.
    QJsonArray engines;
    // An entry that is not an object turns into an empty object in toObject(), has no provider
    // text and is dropped too. The array itself is sent even when it ends up empty.
    for (const QJsonValue& engine : machine.engines)
        if (engine.toObject().value(QStringLiteral("provider")).isString()) engines.append(engine);
    json.insert(QStringLiteral("engines"), engines);
    return json;
}


// What these routes keep beside the workspace (read and written under the store's lock).
struct MachineDesk {
    // An install code is a computer entry whose token is not yet a machine token.
    struct Code {
        QString businessId;
        // Milliseconds on the same clock as Http::nowMs(). A code counts as expired once this
        // value is smaller than now; in the exact millisecond it still holds.
        qint64 expiresAtMs = 0;
        int looksLeft = 3;  // looks at the machine list until its computer comes online
    };
    // An id stays in this map while its code waits and also after it has expired; look() takes it
    // out when the computer comes online. Being in the map is what keeps an entry out of the
    // connected computers.
    QHash<QString, Code> codes;                // by the entry's id
    // Holds business ids. Once an id is in here the demo computers are not added again, even if
    // they have been revoked or removed since.
    QSet<QString> seeded;                      // workspaces that hold the demo computers
    QHash<QString, int> signInLooks;           // sign-in job id -> follow answers given
    // Keeps the computer's name and not a pointer, because the machine list can move in memory
    // between the start of a sign-in and the answers that follow it.
    QHash<QString, QPair<QString, QString>> signInJobs;  // job id -> computer, engine
    // One counter for all workspaces, so two workspaces do not get the same code number while this
    // desk lives.
    int nextCode = 1;
};

// Fifteen minutes, 900,000 milliseconds.
constexpr qint64 codeLifetimeMs = 15 * 60 * 1000;
// look() recognises the demo server by this name, so the seeding and the refreshing have to use
// the same constant.
const QString demoServer = QStringLiteral("build-server");

// True for waiting and expired codes alike. Code that picks computers to work with has to ask this
// as well as check revoked, since a code's entry sits in the same list as real computers.
bool isCode(const MachineDesk& desk, const Machine& machine) { return desk.codes.contains(machine.id); }

// The flag reaches the first tool; the second is signed out either way. Neither entry has a
// "name", so the home base shows the provider in its place.
QJsonArray engineList(bool signedIn) {
    return QJsonArray{QJsonObject{{QStringLiteral("provider"), QStringLiteral("claude-code")},
                                  {QStringLiteral("signedIn"), signedIn},
                                  {QStringLiteral("version"), QStringLiteral("2.0.14")},
                                  {QStringLiteral("signIn"), QStringLiteral("claude /login")}},
                      QJsonObject{{QStringLiteral("provider"), QStringLiteral("codex-cli")},
                                  {QStringLiteral("signedIn"), false},
                                  {QStringLiteral("version"), QStringLiteral("0.46.0")}}};
}

// The demo's two other computers: an offline Windows PC and an online Linux server.
void seedOnce(MachineDesk& desk, Workspace& ws) {
    // Callers may run this on each request: the check makes repeat calls free of effect. It
    // appends to the machine list, so pointers into that list must be taken after it, not before.
    if (desk.seeded.contains(ws.businessId)) return;
    desk.seeded.insert(ws.businessId);
    // This computer gets no engines and no entry in the desk's codes, so it is listed as connected
    // with an empty tool list.
    Machine pc;
    pc.id = ws.newId(QStringLiteral("machine-"));
    pc.name = QStringLiteral("Office PC");
    pc.platform = QStringLiteral("windows");
    pc.token = QStringLiteral("qlm_") + Http::randomToken(16);
    // Two days back from now: 2 * 24 * 3600 * 1000 is 172,800,000 milliseconds.
    pc.lastSeenAt = Http::isoAt(Http::nowMs() - 2 * 24 * 3600 * 1000LL);
    pc.runnerVersion = QStringLiteral("1.8.2+win.3");
    // The order of the two appends matters to homeBaseJson(): with no default set and no earlier
    // computer, the first one in the list becomes the home base, which is this PC and not the
    // server.
    ws.machines.append(pc);
    Machine server;
    server.id = ws.newId(QStringLiteral("machine-"));
    server.name = demoServer;
    server.platform = QStringLiteral("linux");
    server.token = QStringLiteral("qlm_") + Http::randomToken(16);
    server.lastSeenAt = Http::isoNow();
    server.runnerVersion = QStringLiteral("1.8.2");
    server.engines = engineList(true);
    server.reportsIn = true;
    ws.machines.append(server);
}

// A look at the list: the demo server keeps reporting in, and a code's computer counts down to online.
void look(MachineDesk& desk, Workspace& ws) {
    // Seeding comes before the loop because it appends to the list the loop walks; doing it inside
    // would upset the iteration.
    seedOnce(desk, ws);
    for (Machine& machine : ws.machines) {
        // A revoked entry is passed over before its code is touched, so revoking a waiting code
        // also stops its countdown.
        if (machine.revoked) continue;
        if (machine.name == demoServer) machine.lastSeenAt = Http::isoNow();
        const auto code = desk.codes.find(machine.id);
        // The expiry is tested before the countdown, so a late look cannot bring an expired code
        // online. The expired code stays in the map, which lets the token list show it as
        // "expired".
        if (code == desk.codes.end() || code->expiresAtMs < Http::nowMs()) continue;
        // With looksLeft at 3, the first look leaves 2, the second 1, and the third reaches 0 and
        // goes on below. The computer is therefore already online in the answer to that third
        // look.
        if (--code->looksLeft > 0) continue;
        // From here isCode() is false for this entry, and listed(), connectedByName() and
        // homeBaseJson() begin to see it. The iterator must not be used after the erase.
        desk.codes.erase(code);
        // The install token is replaced by a machine token, so the hint in the token list changes
        // too. The entry keeps its id, name and platform.
        machine.token = QStringLiteral("qlm_") + Http::randomToken(16);
        machine.lastSeenAt = Http::isoNow();
        machine.runnerVersion = QStringLiteral("1.8.2");
        // Both tools start signed out, so the client has a sign-in to offer on a new computer.
        machine.engines = engineList(false);
    }
}

// Finds the first match by exact name and returns null when there is none. Past computers are not
// searched, and nothing is seeded here. The pointer leads into ws.machines and holds until that
// list is changed.
Machine* connectedByName(Workspace& ws, const MachineDesk& desk, const QString& name) {
    for (Machine& machine : ws.machines)
        if (!machine.revoked && machine.name == name && !isCode(desk, machine)) return &machine;
    return nullptr;
}

// The demo workspace whose Home shows the quick start's job running ("Read the last month of shop
// orders"): the ops tasks list it as working, and the home base counts it as running.
bool showsQuickStartJob(const Workspace& ws) { return ws.businessId == QLatin1String("biz_harbor"); }

// Puts together the home base's status: it picks the base computer, counts the jobs, lists the
// latest runs, then adds the tools of the connected computers. A set forcedOnline overrides the
// online state and the state word, and leaves the counts and tools as they are.
QJsonObject homeBaseJson(Workspace& ws, const MachineDesk& desk, std::optional<bool> forcedOnline) {
    // The home base: the default computer, else the first connected one.
    const Machine* base = nullptr;
    for (const Machine& machine : ws.machines) {
        if (machine.revoked || isCode(desk, machine)) continue;
        // The first computer is taken, and a later one replaces it just when it is the default and
        // the current pick is not. With A plain, B default and C plain, the pick goes from A to B
        // and stays there. Being offline or switched off for work does not rule a computer out.
        if (!base || (machine.preferred && !base->preferred)) base = &machine;
    }
    QJsonObject answer;
    int queued = 0;
    int running = 0;
    QJsonArray runs;
    // The quick start's job runs too (the ops tasks list it as working).
    if (showsQuickStartJob(ws)) ++running;
    // These counts cover the whole workspace, not just the jobs of the base computer.
    for (const Job& job : ws.jobs) {
        if (job.state == QLatin1String("queued")) ++queued;
        if (job.state == QLatin1String("claimed") || job.state == QLatin1String("running")) ++running;
    }
    // Walks from the end, where new jobs are appended, so the newest come first. Of ten jobs it
    // gives the tenth down to the third.
    for (auto it = ws.jobs.crbegin(); it != ws.jobs.crend() && runs.size() < 8; ++it) {
        QJsonObject run{{QStringLiteral("id"), it->id}, {QStringLiteral("title"), it->title}, {QStringLiteral("state"), it->state},
                        {QStringLiteral("createdAt"), it->createdAt}};
        if (!it->finishedAt.isEmpty()) run.insert(QStringLiteral("finishedAt"), it->finishedAt);
        const QString error = it->result.value(QStringLiteral("error")).toString();
        // The error text is sent for failed jobs alone; one left in the result of a job in another
        // state is not shown.
        if (it->state == QLatin1String("failed") && !error.isEmpty()) run.insert(QStringLiteral("error"), error);
        runs.append(run);
    }
    // Inserted before the branch below, so an answer without a base computer has its queue and
    // runs as well.
    answer.insert(QStringLiteral("queue"), QJsonObject{{QStringLiteral("waiting"), queued}, {QStringLiteral("running"), running}});
    answer.insert(QStringLiteral("runs"), runs);
    // After look() has seeded the workspace, this is reached when each entry of the list is
    // revoked or still a code. The answer then has no "runner" or "health".
    if (!base) {
        // No computer connected yet: the demo's home base itself counts as online unless switched off.
        answer.insert(QStringLiteral("state"), QStringLiteral("none"));
        answer.insert(QStringLiteral("name"), QStringLiteral("Studio computer"));
        answer.insert(QStringLiteral("online"), forcedOnline.value_or(true));
        answer.insert(QStringLiteral("engines"), QJsonArray());
        return answer;
    }
    // This local hides the helper online() from its own declaration on, which is why the call goes
    // to machineOnline() directly.
    bool online = machineOnline(*base);
    // The engines are every tool a computer reported, as engine routes ("sub:<tool>@<computer>", ready
    // when signed in); Claude Code's sign-in on the home base is its health's login.
    QJsonArray engines;
    bool claude = false;
    for (const Machine& machine : ws.machines) {
        if (machine.revoked || isCode(desk, machine)) continue;
        for (const QJsonValue& value : machine.engines) {
            const QJsonObject engine = value.toObject();
            const QString provider = engine.value(QStringLiteral("provider")).toString();
            // A tool without a provider cannot form a route id, so it is left out here just as in
            // machineJson().
            if (provider.isEmpty()) continue;
            const bool signedIn = engine.value(QStringLiteral("signedIn")).toBool();
            // Comparing addresses works because both loops walk the same list and nothing is added
            // to it in between. A signed-in tool on another computer does not count for the home
            // base's login.
            if (&machine == base && provider == QLatin1String("claude-code") && signedIn) claude = true;
            // For the demo server this gives "sub:claude-code@build-server". The two-argument
            // arg() fills both places in one pass, so a computer name that itself contains "%1" is
            // left as it is.
            engines.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sub:%1@%2").arg(provider, machine.name)},
                                       {QStringLiteral("name"), engine.value(QStringLiteral("name")).toString(provider)},
                                       {QStringLiteral("kind"), QStringLiteral("subscription")},
                                       {QStringLiteral("state"), signedIn ? QStringLiteral("ready") : QStringLiteral("signed_out")},
                                       {QStringLiteral("machine"), machine.name},
                                       {QStringLiteral("source"), QStringLiteral("home-base")}});
        }
    }
    // The override comes after the computer's own state has been read and before the first use of
    // "online", so the state word and the flag agree.
    if (forcedOnline) online = *forcedOnline;
    answer.insert(QStringLiteral("state"), online ? QStringLiteral("online") : QStringLiteral("offline"));
    answer.insert(QStringLiteral("name"), base->name);
    answer.insert(QStringLiteral("runner"), base->runnerVersion);
    if (!base->lastSeenAt.isEmpty()) answer.insert(QStringLiteral("lastSeenAt"), base->lastSeenAt);
    answer.insert(QStringLiteral("online"), online);
    // "running" is the workspace's count from above, the quick start's job included, and the
    // concurrency is a fixed number that limits nothing here.
    answer.insert(QStringLiteral("health"), QJsonObject{{QStringLiteral("machine"), base->name},
                                                        {QStringLiteral("runnerVersion"), base->runnerVersion},
                                                        {QStringLiteral("claudeLogin"), claude ? QStringLiteral("ok") : QStringLiteral("needs_login")},
                                                        {QStringLiteral("concurrency"), 2},
                                                        {QStringLiteral("running"), running}});
    answer.insert(QStringLiteral("engines"), engines);
    return answer;
}

// Every computer of the workspace, connected ones first.
QList<Machine*> listed(Workspace& ws, const MachineDesk& desk) {
    // The pointers lead into the workspace's own two lists, so callers can change computers
    // through them. They hold until either list grows or shrinks; call look() or seedOnce() first.
    QList<Machine*> out;
    for (Machine& machine : ws.machines)
        if (!machine.revoked && !isCode(desk, machine)) out.append(&machine);
    for (Machine& machine : ws.pastMachines) out.append(&machine);
    return out;
}

}

// Registers the routes and makes the state they share. Handlers capture the shared pointers by
// value, so the desk and the switch live on after this function returns, for as long as a handler
// does. Each call makes a new, empty desk, and nothing here writes it to disk.
void addMachineRoutes(Router& router, Services& services) {
    Q_UNUSED(services);
    auto desk = std::make_shared<MachineDesk>();

    // The admin switch of the home base's state: {"online": false} takes it offline, {"online": null}
    // goes back to what its computers say.
    auto forced = std::make_shared<std::optional<bool>>();
    // The switch has three states: forced on, forced off and not forced. It is one value for all
    // workspaces and affects the home-base answer; the machine list goes on showing each
    // computer's own state.
    router.add("POST", QStringLiteral("/standin/home-base"), Guard::Admin, [forced](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QJsonValue online = body->value(QStringLiteral("online"));
        // A missing "online", or one that is a number or text, clears the switch in the same way
        // as null does.
        if (online.isBool()) *forced = online.toBool();
        else *forced = std::nullopt;
        // The first star goes through the shared pointer, the second through the optional. The
        // second is allowed only when a value is there, hence the has_value() test; without one
        // the answer holds null.
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("online"), forced->has_value() ? QJsonValue(**forced) : QJsonValue()}});
    });

    router.add("GET", QStringLiteral("/api/world/machines"), Guard::User, [desk](Call& call) {
        Workspace& ws = *call.workspace;
        // Must come before listed(): it may append computers, which would leave earlier pointers
        // dangling, and it may bring a code's computer online in time for this answer.
        look(*desk, ws);
        QJsonArray machines;
        QString defaultMachine;
        for (const Machine* machine : listed(ws, *desk)) {
            machines.append(machineJson(ws, *machine));
            if (machine->preferred) defaultMachine = machine->name;
        }
        QJsonObject answer{{QStringLiteral("machines"), machines}};
        // Without a default computer the key is absent, not empty.
        if (!defaultMachine.isEmpty()) answer.insert(QStringLiteral("defaultMachine"), defaultMachine);
        Http::sendJson(call.res, 200, answer);
    });


    // Changes a computer by its name: {"enabled": bool} and/or {"preferred": bool}.
    router.add("PUT", QStringLiteral("/api/world/machines/:name"), Guard::User, [desk](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        Machine* found = nullptr;
        // Past computers can be changed here too, unlike in the job and sign-in routes. An entry
        // that is still an install code is not in the list and ends in the 404 below.
        for (Machine* machine : listed(ws, *desk))
            if (machine->name == call.param("name")) found = machine;
        if (!found) return Http::sendError(call.res, 404, QStringLiteral("That computer is not in this workspace."));
        const QJsonValue enabled = body->value(QStringLiteral("enabled"));
        const QJsonValue preferred = body->value(QStringLiteral("preferred"));
        // A missing key reads as undefined, while a null sent by the client does not, so
        // {"enabled": null} is refused. Both values are checked before either is stored:
        // {"enabled": true, "preferred": "yes"} gets a 400 and changes nothing.
        if ((!enabled.isUndefined() && !enabled.isBool()) || (!preferred.isUndefined() && !preferred.isBool()) ||
            (enabled.isUndefined() && preferred.isUndefined()))
            return Http::sendError(call.res, 400, QStringLiteral("Send \"enabled\" or \"preferred\" as true or false."));
        if (enabled.isBool()) found->enabled = enabled.toBool();
        // Setting true first clears the mark on all listed computers, past ones included, and then
        // sets it on this one. Setting false picks no successor, so the home base falls back to
        // the first connected computer unless another is marked.
        if (preferred.isBool()) {
            // One default computer at most.
            if (preferred.toBool())
                for (Machine* machine : listed(ws, *desk)) machine->preferred = false;
            found->preferred = preferred.toBool();
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("machine"), machineJson(ws, *found)}});
    });

    router.add("GET", QStringLiteral("/api/world/home-base"), Guard::User, [desk, forced](Call& call) {
        // Asking for the home base counts as a look as well. A client that reads this route and
        // the machine list in turn brings a new computer online on the third request of the two
        // together.
        look(*desk, *call.workspace);
        Http::sendJson(call.res, 200, homeBaseJson(*call.workspace, *desk, *forced));
    });

    // The bots' tasks: the stand-in's jobs, sorted by where they stand.
    router.add("GET", QStringLiteral("/api/world/ops-tasks"), Guard::User, [](Call& call) {
        QJsonArray working;
        QJsonArray done;
        for (const Job& job : call.workspace->jobs) {
            // A job in any other state, a queued one among them, lands under "working". The same
            // flag sets the item's group and the array it goes to, so the two cannot differ.
            const bool finished = job.state == QLatin1String("done") || job.state == QLatin1String("failed") ||
                                  job.state == QLatin1String("canceled");
            QJsonObject item{{QStringLiteral("id"), job.id},           {QStringLiteral("group"), finished ? QStringLiteral("done") : QStringLiteral("working")},
                             {QStringLiteral("source"), QStringLiteral("job")}, {QStringLiteral("title"), job.title},
                             {QStringLiteral("kindWords"), QStringLiteral("Job")}, {QStringLiteral("state"), job.state},
                             {QStringLiteral("homeJobId"), job.id}};
            // A job that was not claimed has no start time to give, so the key is left out; the
            // same goes for the finish time of an open job.
            if (!job.claimedAt.isEmpty()) item.insert(QStringLiteral("startedAt"), job.claimedAt);
            if (!job.finishedAt.isEmpty()) item.insert(QStringLiteral("finishedAt"), job.finishedAt);
            (finished ? done : working).append(item);
        }
        // The quick start's running job (Home's getting-started card) is work under way too.
        if (showsQuickStartJob(*call.workspace))
            working.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("qs-1")},
                                       {QStringLiteral("group"), QStringLiteral("working")},
                                       {QStringLiteral("source"), QStringLiteral("job")},
                                       {QStringLiteral("title"), QStringLiteral("Read the last month of shop orders")},
                                       {QStringLiteral("kindWords"), QStringLiteral("Job")},
                                       {QStringLiteral("state"), QStringLiteral("running")},
                                       {QStringLiteral("startedAt"), Http::isoMinutesAgo(20)}});
        // What waits on the owner: the first pending approval of the workspace.
        QJsonArray needsYou;
        // The loop stops after its first hit, so "needsYou" holds one entry or none and
        // "needsYouCount" is 1 or 0, however many approvals are pending.
        for (const QJsonValue& value : call.workspace->approvals) {
            const QJsonObject approval = value.toObject();
            if (approval.value(QStringLiteral("status")).toString() != QLatin1String("pending")) continue;
            // The item's own id has a prefix while "approvalId" keeps the bare one: approval "a7"
            // becomes item "needs-a7". A client has to use "approvalId" to act on the approval.
            needsYou.append(QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("needs-") + approval.value(QStringLiteral("id")).toString())},
                                        {QStringLiteral("group"), QStringLiteral("needsYou")},
                                        {QStringLiteral("source"), QStringLiteral("approval")},
                                        {QStringLiteral("title"), approval.value(QStringLiteral("title")).toString()},
                                        {QStringLiteral("kindWords"), QStringLiteral("Approval")},
                                        {QStringLiteral("state"), QStringLiteral("waiting")},
                                        {QStringLiteral("approvalId"), approval.value(QStringLiteral("id")).toString()}});
            break;
        }
        // Two failed runs, each with a proposed fix (the heal routes).
        const auto failedRun = [](const QString& id, const QString& title, int minutesAgo) {
            // The run is given a length of three minutes: with 90 as minutesAgo it started 93
            // minutes ago and finished 90 minutes ago. The times are worked out per request, so
            // the run does not age.
            return QJsonObject{{QStringLiteral("id"), id},
                               {QStringLiteral("group"), QStringLiteral("done")},
                               {QStringLiteral("source"), QStringLiteral("job")},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("kindWords"), QStringLiteral("Job")},
                               {QStringLiteral("state"), QStringLiteral("failed")},
                               {QStringLiteral("startedAt"), Http::isoMinutesAgo(minutesAgo + 3)},
                               {QStringLiteral("finishedAt"), Http::isoMinutesAgo(minutesAgo)},
                               {QStringLiteral("homeJobId"), id}};
        };
        // These two are added for each workspace, after its real jobs, so "done" is not empty even
        // where no job has run.
        done.append(failedRun(QStringLiteral("job-t10"), QStringLiteral("Update the opening hours online"), 90));
        done.append(failedRun(QStringLiteral("job-sync-1"), QStringLiteral("Copy new orders to the books"), 240));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("working"), working}, {QStringLiteral("needsYou"), needsYou},
                                                  {QStringLiteral("done"), done}, {QStringLiteral("needsYouCount"), int(needsYou.size())}});
    });

    // Machine tokens and install codes; a revoked one stays listed with its time.
    router.add("GET", QStringLiteral("/api/world/home-base/machines"), Guard::User, [desk](Call& call) {
        Workspace& ws = *call.workspace;
        // Seeds without calling look(), so reading this list does not bring a waiting code's
        // computer any nearer to online.
        seedOnce(*desk, ws);
        QJsonArray rows;
        // Unlike listed(), this loop keeps revoked entries and codes, because the route is about
        // tokens and not about computers that can work.
        for (const Machine& machine : ws.machines) {
            QJsonObject row{{QStringLiteral("id"), machine.id}, {QStringLiteral("machine"), machine.name},
                            {QStringLiteral("hint"), machine.token.right(4)}};
            // While an entry has a code, the row tells how the install stands. Once look() has
            // removed the code, the same row shows when the computer was last seen.
            const auto code = desk->codes.constFind(machine.id);
            if (code != desk->codes.constEnd())
                row.insert(QStringLiteral("install"), code->expiresAtMs < Http::nowMs() ? QStringLiteral("expired") : QStringLiteral("waiting"));
            else if (!machine.lastSeenAt.isEmpty())
                row.insert(QStringLiteral("lastUsedAt"), machine.lastSeenAt);
            if (machine.revoked) row.insert(QStringLiteral("revokedAt"), Http::isoNow());
            rows.append(row);
        }
        // Past computers get neither a token hint nor an install state.
        for (const Machine& machine : ws.pastMachines)
            rows.append(QJsonObject{{QStringLiteral("id"), machine.id}, {QStringLiteral("machine"), machine.name},
                                    {QStringLiteral("lastUsedAt"), machine.lastSeenAt}});
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("machines"), rows}});
    });

    // A one-time install line for a Windows PC or a server.
    router.add("POST", QStringLiteral("/api/world/home-base/machines/codes"), Guard::User, [desk](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        // Seeding before the count below means the two demo computers take two of the twenty
        // places while they are not revoked.
        seedOnce(*desk, ws);
        // Trimmed before the check, so a name made of blanks counts as empty and is refused.
        const QString name = body->value(QStringLiteral("machine")).toString().trimmed();
        const QString platform = body->value(QStringLiteral("platform")).toString();
        if (name.isEmpty() || Http::graphemeCount(name) > 80)
            return Http::sendError(call.res, 400, QStringLiteral("Give the computer a name of up to 80 characters."));
        // Exact, lower-case words: "Linux" is refused.
        if (platform != QLatin1String("linux") && platform != QLatin1String("windows"))
            return Http::sendError(call.res, 400, QStringLiteral("Say \"linux\" or \"windows\" as the platform."));
        int active = 0;
        // Counts what is not revoked, codes included, whether waiting or expired. With 19 such
        // entries a new code is still given out; with 20 it is refused until one is revoked or
        // removed.
        for (const Machine& machine : ws.machines) active += machine.revoked ? 0 : 1;
        if (active >= 20)
            return Http::sendError(call.res, 409, QStringLiteral("You have 20 computers and codes. Remove one in Computer, then try again."));
        Machine entry;
        entry.id = ws.newId(QStringLiteral("code-"));
        entry.name = name;
        entry.platform = platform;
        // A placeholder token with its own prefix; look() swaps it for a machine token when the
        // computer comes online.
        entry.token = QStringLiteral("qlc_") + Http::randomToken(16);
        ws.machines.append(entry);
        const qint64 expires = Http::nowMs() + codeLifetimeMs;
        // Has to go with the append above: without this entry in the desk, the new row would pass
        // for a connected computer at once. The last number is the count of looks before it comes
        // online.
        desk->codes.insert(entry.id, MachineDesk::Code{ws.businessId, expires, 3});
        // The number is padded to four digits: 1 gives "QL-0001". From 10000 on it simply grows
        // longer.
        const QString code = QStringLiteral("QL-%1").arg(desk->nextCode++, 4, 10, QLatin1Char('0'));
        // Taking the address from the request makes the install line point to the host and port by
        // which the client itself reached this server.
        const QString host = QString::fromStdString(call.req.get_header_value("Host"));
        const QString unix = QStringLiteral("curl -fsSL http://%1/install.sh | sh -s -- %2").arg(host, code);
        const QString windows = QStringLiteral("irm http://%1/install.ps1?code=%2 | iex").arg(host, code);
        // The expiry is by this server's clock; the client counts it from the answer's date.
        call.res.set_header("Date", QLocale::c()
                                        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                        .toStdString());
        Http::sendJson(call.res, 201, QJsonObject{{QStringLiteral("code"), code},
                                                  {QStringLiteral("expiresAt"), Http::isoAt(expires)},
                                                  {QStringLiteral("command"), unix},
                                                  {QStringLiteral("commands"), QJsonObject{{QStringLiteral("unix"), unix},
                                                                                           {QStringLiteral("windows"), windows}}}});
    });

    // A job for one computer by its name (the first job of a new computer).
    router.add("POST", QStringLiteral("/api/world/machines/jobs"), Guard::User, [desk](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString name = body->value(QStringLiteral("machine")).toString();
        const QString prompt = body->value(QStringLiteral("prompt")).toString().trimmed();
        if (prompt.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Say what the job should do."));
        // Looks among connected computers alone, so a past computer or a code that is still
        // waiting gets the 404.
        const Machine* machine = connectedByName(ws, *desk, name);
        if (!machine) return Http::sendError(call.res, 404, QStringLiteral("That computer is not in this workspace."));
        // Being offline is not tested: an offline computer that is enabled is still given the job.
        if (!machine->enabled) return Http::sendError(call.res, 409, QStringLiteral("That computer does not take work right now."));
        Job job;
        // The state is not set here, so the job starts with the one a new Job has, and the answer
        // below reports that same value.
        job.id = ws.newId(QStringLiteral("job-"));
        job.title = prompt;
        job.prompt = prompt;
        job.engine = QStringLiteral("cli:claude-code");
        job.machineId = machine->id;
        job.createdAt = Http::isoNow();
        // The list gets its own copy, and the local job remains for the answer. The machine
        // pointer also stays good, since the append touches the jobs and not the computers.
        ws.jobs.append(job);
        Http::sendJson(call.res, 201, QJsonObject{{QStringLiteral("job"), QJsonObject{{QStringLiteral("id"), job.id},
                                                                                      {QStringLiteral("machine"), machine->name},
                                                                                      {QStringLiteral("state"), job.state},
                                                                                      {QStringLiteral("title"), job.title}}}});
    });

    // Signing a tool in again on a computer: working, then waiting for the owner, then signed in.
    router.add("POST", QStringLiteral("/api/world/machines/sign-in"), Guard::User, [desk](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Workspace& ws = *call.workspace;
        const QString name = body->value(QStringLiteral("machine")).toString();
        const QString engine = body->value(QStringLiteral("engine")).toString();
        // Built once, on the first request. These names are not the provider names of
        // engineList(): the route takes "claude", not "claude-code".
        static const QStringList engines{QStringLiteral("claude"), QStringLiteral("chatgpt"), QStringLiteral("supergrok"),
                                         QStringLiteral("gemini")};
        if (!engines.contains(engine)) return Http::sendError(call.res, 400, QStringLiteral("That tool cannot be signed in from here."));
        if (!connectedByName(ws, *desk, name)) return Http::sendError(call.res, 404, QStringLiteral("That computer is not in this workspace."));
        const QString id = ws.newId(QStringLiteral("signin-"));
        desk->signInJobs.insert(id, {name, engine});
        // Starts at zero; the GET route below counts up from here with each answer it gives.
        desk->signInLooks.insert(id, 0);
        Http::sendJson(call.res, 201, QJsonObject{{QStringLiteral("state"), QStringLiteral("starting")},
                                                  {QStringLiteral("words"), QString(QStringLiteral("Starting the sign-in on ") + name + QStringLiteral("."))},
                                                  {QStringLiteral("job"), QJsonObject{{QStringLiteral("id"), id}}}});
    });

    router.add("GET", QStringLiteral("/api/world/machines/sign-in"), Guard::User, [desk](Call& call) {
        const QString id = call.query("job");
        const auto found = desk->signInJobs.constFind(id);
        if (found == desk->signInJobs.constEnd()) return Http::sendError(call.res, 404, QStringLiteral("That sign-in is not known."));
        // Counted after the check for a known id, because operator[] would otherwise create an
        // entry for any id that is asked for.
        const int looks = ++desk->signInLooks[id];
        const QString host = QString::fromStdString(call.req.get_header_value("Host"));
        // The first and second answers say "waiting_for_you"; the third and all later ones go on
        // to "signed_in". The change follows the number of requests, not the time or what happens
        // on the page.
        if (looks < 3) {
            Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("state"), QStringLiteral("waiting_for_you")},
                                                      {QStringLiteral("url"), QStringLiteral("http://%1/sign-in-page").arg(host)},
                                                      {QStringLiteral("code"), QStringLiteral("WXYZ-1234")},
                                                      {QStringLiteral("words"), QStringLiteral("Open the page and give the code.")},
                                                      {QStringLiteral("job"), QJsonObject{{QStringLiteral("id"), id}}}});
            return;
        }
        // Signed in: the computer's tool now says so.
        if (Machine* machine = connectedByName(*call.workspace, *desk, found->first)) {
            // The loop below works on copies of the JSON values, so the changed tools are gathered
            // in a new array, which then replaces the computer's old one.
            QJsonArray engines;
            for (const QJsonValue& value : machine->engines) {
                QJsonObject engine = value.toObject();
                engine.insert(QStringLiteral("signedIn"), true);
                engines.append(engine);
            }
            // The next machine list and home-base answer read this array, so the tools show as
            // "ready" there without a further step. Later polls store the same result again.
            machine->engines = engines;
        }
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("state"), QStringLiteral("signed_in")},
                                                  {QStringLiteral("words"), QString(QStringLiteral("Signed in on ") + found->first + QStringLiteral("."))},
                                                  {QStringLiteral("job"), QJsonObject{{QStringLiteral("id"), id}}}});
    });
}
