// The routes of Mind's own records: each bot's spirit and the workspace document every bot reads (an
// edit of the rules waits for the owner's approval). The memory's facts are the notes, served with
// them (NoteRoutes.cpp). Each workspace starts from the same demo and keeps its changes while the
// stand-in runs.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QHash>
#include <QJsonArray>
#include <memory>

namespace {

// The longest spirit the PUT route accepts, measured with Http::graphemeCount. The same number
// goes out as "max" in a spirit's JSON, so the limit a client shows and the limit enforced here
// cannot drift apart.
constexpr qint64 spiritMax = 600;

// The demo list fills this struct by position, so a field added or moved here shifts the values in
// demo() unless its rows change with it.
struct Section {
    QString key;
    QString title;
    // True for a section the service writes itself: the PUT route answers 409 for it whatever the
    // text.
    bool generated = false;
    // Zero means no limit: the length check is skipped and sectionJson leaves "max" out.
    qint64 max = 0;
    QString text;
    // ISO time as text. Empty means never written, as for "goals" in the demo.
    QString updatedAt;
};

struct MindDesk {
    QHash<QString, QJsonObject> spirits;  // by agent id
    QList<Section> sections;
    // Number for the next rules approval, counted per workspace from 1.
    int nextApproval = 1;
};


MindDesk demo() {
    MindDesk desk;
    // Only "main" starts with a stored spirit. Any other bot gets the blank one that spiritFor
    // makes.
    desk.spirits.insert(QStringLiteral("main"), QJsonObject{{QStringLiteral("agentId"), QStringLiteral("main")},
                                                            {QStringLiteral("text"), QStringLiteral("Warm, brief, and always offers a next step.")},
                                                            {QStringLiteral("updatedAt"), Http::isoMinutesAgo(60 * 5)},
                                                            {QStringLiteral("updatedBy"), QStringLiteral("Ada")},
                                                            {QStringLiteral("max"), spiritMax}});
    // Taken once so the four generated sections carry the very same time.
    const QString now = Http::isoMinutesAgo(0);
    // The list order is the order in which the GET route returns the sections. Times are given in
    // minutes back from now: 60 * 24 * 2 is 2880 minutes, or two days.
    desk.sections = {
        {QStringLiteral("rules"), QStringLiteral("Rules"), false, 2000,
         QStringLiteral("Never promise a delivery date before the warehouse confirms it.\nAsk before any refund above 200."), Http::isoMinutesAgo(60 * 2)},
        {QStringLiteral("about"), QStringLiteral("About"), false, 2000,
         QStringLiteral("Harbor & Pine Coffee: a small roaster selling bags, subscriptions and wholesale to cafés."), Http::isoMinutesAgo(60 * 24 * 2)},
        {QStringLiteral("voice"), QStringLiteral("Voice"), false, 1000, QStringLiteral("Friendly and plain. No jargon."), Http::isoMinutesAgo(60 * 24 * 5)},
        {QStringLiteral("goals"), QStringLiteral("Goals"), false, 1000, QString(), QString()},
        {QStringLiteral("team"), QStringLiteral("Team"), true, 0, QStringLiteral("Ada (owner), Sam (orders)."), now},
        {QStringLiteral("notes_map"), QStringLiteral("Notes map"), true, 0, QStringLiteral("Pricing, Refunds, Suppliers, Opening hours."), now},
        {QStringLiteral("skills"), QStringLiteral("Skills"), true, 0, QStringLiteral("Quotes, reorders, weekly report."), now},
        {QStringLiteral("engines"), QStringLiteral("Engines"), true, 0, QStringLiteral("Claude Code on build-server."), now},
    };
    return desk;
}

// Optional facts are left out rather than sent as zero or empty text: "goals" goes out with its
// max of 1000 but no updatedAt, and "team" with an updatedAt but no max.
QJsonObject sectionJson(const Section& section) {
    QJsonObject json{{QStringLiteral("key"), section.key}, {QStringLiteral("title"), section.title},
                     {QStringLiteral("generated"), section.generated},
                     {QStringLiteral("chars"), Http::graphemeCount(section.text)}, {QStringLiteral("text"), section.text}};
    if (section.max > 0) json.insert(QStringLiteral("max"), section.max);
    if (!section.updatedAt.isEmpty()) json.insert(QStringLiteral("updatedAt"), section.updatedAt);
    return json;
}

// Returns a copy, so a caller that changes it must insert it back into desk.spirits. A bot without
// a record gets a blank spirit that is not stored, and reading one therefore leaves no trace. The
// blank one has no updatedAt or updatedBy until its first save.
QJsonObject spiritFor(MindDesk& desk, const QString& agent) {
    const auto found = desk.spirits.constFind(agent);
    if (found != desk.spirits.constEnd()) return *found;
    return QJsonObject{{QStringLiteral("agentId"), agent}, {QStringLiteral("text"), QString()}, {QStringLiteral("max"), spiritMax}};
}

}  // namespace

void addMindRoutes(Router& router, Services& services) {
    Q_UNUSED(services);
    // Shared ownership keeps the desks alive after this function returns: deskOf holds one
    // pointer, and every route below keeps its own copy of deskOf.
    auto desks = std::make_shared<QHash<QString, MindDesk>>();
    auto deskOf = [desks](Call& call) -> MindDesk& {
        const QString id = call.workspace->businessId;
        // The demo is built only when the workspace has no desk yet. Inserting without this check
        // would throw away its edits on each request.
        if (!desks->contains(id)) desks->insert(id, demo());
        // A reference into the hash, so handlers change the desk in place. It must not be kept
        // past the request, because inserting another workspace's desk may move the entries.
        return (*desks)[id];
    };

    router.add("GET", QStringLiteral("/api/world/spirit"), Guard::User, [deskOf](Call& call) {
        const QString agent = call.query("agent");
        if (agent.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Name the bot."));
        Http::sendJson(call.res, 200, spiritFor(deskOf(call), agent));
    });

    router.add("PUT", QStringLiteral("/api/world/spirit"), Guard::User, [deskOf](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString agent = body->value(QStringLiteral("agentId")).toString();
        // Kept as a JSON value so that a missing text can be told from an empty one: the first is
        // refused below, the second clears the spirit.
        const QJsonValue text = body->value(QStringLiteral("text"));
        if (agent.isEmpty() || !text.isString()) return Http::sendError(call.res, 400, QStringLiteral("Send the bot and the text."));
        // Exactly 600 is accepted and 601 is refused. The check comes before deskOf, so a refused
        // text changes nothing.
        if (Http::graphemeCount(text.toString()) > spiritMax)
            return Http::sendError(call.res, 400, QStringLiteral("That is longer than a spirit can be."));
        MindDesk& desk = deskOf(call);
        // Starting from the present record, or the blank one, carries agentId and max over. The
        // three inserts below then replace just the text and its stamp.
        QJsonObject spirit = spiritFor(desk, agent);
        spirit.insert(QStringLiteral("text"), text.toString());
        spirit.insert(QStringLiteral("updatedAt"), Http::isoNow());
        spirit.insert(QStringLiteral("updatedBy"), QStringLiteral("you"));
        desk.spirits.insert(agent, spirit);
        Http::sendJson(call.res, 200, spirit);
    });

    router.add("GET", QStringLiteral("/api/world/docs/workspace"), Guard::User, [deskOf](Call& call) {
        QJsonArray sections;
        for (const Section& section : deskOf(call).sections) sections.append(sectionJson(section));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("sections"), sections}});
    });

    // A change of the rules waits for the owner's approval (the text stays as it was); any other
    // section the owner writes changes at once. The service's own sections cannot be written.
    router.add("PUT", QStringLiteral("/api/world/docs/workspace"), Guard::User, [deskOf](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        // Without a body the handler stops and sends nothing of its own.
        if (!body) return;
        const QString key = body->value(QStringLiteral("key")).toString();
        const QJsonValue text = body->value(QStringLiteral("text"));
        if (key.isEmpty() || !text.isString()) return Http::sendError(call.res, 400, QStringLiteral("Send the section and its text."));
        MindDesk& desk = deskOf(call);
        // The loop variable must be a reference, since the save below writes through it into the
        // desk's own list.
        for (Section& section : desk.sections) {
            if (section.key != key) continue;
            // The order of the checks matters: a generated section is refused before its length is
            // looked at, and a rules text that is too long is refused before it uses up an
            // approval number.
            if (section.generated) return Http::sendError(call.res, 409, QStringLiteral("I keep that section myself."));
            if (section.max > 0 && Http::graphemeCount(text.toString()) > section.max)
                return Http::sendError(call.res, 400, QStringLiteral("That is longer than this section can be."));
            if (key == QLatin1String("rules")) {
                // The first rules edit in a workspace gives "apr-rules-1", the next "apr-rules-2".
                // The return below leaves before section.text is assigned, which is what keeps the
                // current rules in force.
                const QString approval = QStringLiteral("apr-rules-") + QString::number(desk.nextApproval++);
                return Http::sendJson(call.res, 200,
                                      QJsonObject{{QStringLiteral("words"), QStringLiteral("I sent the new rules to you for approval.")},
                                                  {QStringLiteral("approvalId"), approval}});
            }
            section.text = text.toString();
            section.updatedAt = Http::isoNow();
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("words"), QStringLiteral("Saved. Every bot reads it from now on.")}});
        }
        // Every matching key returns inside the loop, so this line is reached only when no section
        // has that key.
        Http::sendError(call.res, 404, QStringLiteral("There is no such section."));
    });
}
