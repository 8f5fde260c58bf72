// The workspace memory graph: the compact columnar form and the full form in pages, both with entity
// tags (304 when unchanged), the plain full form, and decisions on suggested links. Each workspace
// gets a seeded demo graph (notes, bots, spirits, documents, rules, skills, plumbing, communities,
// suggestions, flags, times over months), cut or filled to `--graph-nodes` nodes when that is given; a decision
// changes it and its tag.
// Its first note nodes are the demo notes of the notes routes ("memory:" + slug, ref id = slug, linked
// as their [[links]] say), so a note's related notes and "See in Orbit" meet the same note; made-up
// notes fill the rest of a graph asked for at a size.

#include "DemoNotes.h"
#include "Http.h"
#include "Options.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QHash>

#include <memory>
#include <random>

namespace {

// Nodes, edges and suggestions are what the revision is made from, so code that changes one of
// them has to call stamp() afterwards, or clients keep getting 304 for the old graph. Communities
// and staleDays are not part of it: a change to those alone leaves the tag as it was.
struct Graph {
    QJsonArray nodes;  // full node objects
    QJsonArray edges;  // {from, to, kind}
    QJsonArray suggestions;
    QJsonArray communities;
    QString revision;
    QString generatedAt;
    int staleDays = 90;
};
using Graphs = QHash<QString, Graph>;

// A community's number is an index into this list, and only the first five topics are used that
// way. Reordering the list renames the communities.
const QStringList topics = {QStringLiteral("beans"), QStringLiteral("roasting"), QStringLiteral("suppliers"), QStringLiteral("customers"),
                            QStringLiteral("pricing"), QStringLiteral("staff"), QStringLiteral("wholesale"), QStringLiteral("events")};
// demoGraph() reads indexes 0 to 9 of this list directly for community and suggestion terms, so it
// must keep at least ten words. The made-up notes pick from its whole length.
const QStringList words = {QStringLiteral("ethiopia"), QStringLiteral("grinder"), QStringLiteral("invoice"), QStringLiteral("latte"),
                           QStringLiteral("delivery"), QStringLiteral("espresso"), QStringLiteral("schedule"), QStringLiteral("cupping"),
                           QStringLiteral("oat"), QStringLiteral("subscription"), QStringLiteral("harvest"), QStringLiteral("menu"),
                           QStringLiteral("refund"), QStringLiteral("packaging"), QStringLiteral("loyalty"), QStringLiteral("filter")};

QString capitalised(const QString& word) { return word.left(1).toUpper() + word.mid(1); }

// The revision is the first 12 hex digits of a SHA-1 over the three arrays in compact JSON. The
// time of generation is set beside it and not hashed, so stamping unchanged content again gives
// the same revision with a newer time.
void stamp(Graph& graph) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QJsonDocument(graph.nodes).toJson(QJsonDocument::Compact));
    hash.addData(QJsonDocument(graph.edges).toJson(QJsonDocument::Compact));
    hash.addData(QJsonDocument(graph.suggestions).toJson(QJsonDocument::Compact));
    graph.revision = QString::fromLatin1(hash.result().toHex().left(12));
    graph.generatedAt = Http::isoNow();
}

// A negative size means no limit and no made-up notes. Otherwise nodes go in by rank (bots with
// spirits, fixed things, demo notes, made-up notes) until the size is reached, so a small graph
// loses the later kinds first. Size 0 gives no nodes, edges or suggestions, but still the five
// communities.
Graph demoGraph(const Workspace& ws, int size) {
    // The seed is constant and the draws are reduced with a plain modulo, so the same input
    // repeats the same choices on each run. Adding, removing or reordering a pick() call shifts
    // all the draws after it. The dates still move, as they are counted back from the present.
    std::mt19937 random(20260101u);
    // Gives 0 to n - 1, and 0 for an empty range instead of dividing by zero. Index 0 is still not
    // valid in an empty list, so callers check for that first.
    const auto pick = [&](int n) { return int(random() % unsigned(std::max(1, n))); };
    const qint64 now = Http::nowMs();
    const qint64 day = 24LL * 3600 * 1000;
    Graph graph;
    QSet<QString> edgeKeys;
    // Drops self-links and a second edge in the same direction, whatever its kind: after a>b as
    // "uses", a>b as "link" is ignored, while b>a is kept. It does not check that the ends are
    // nodes of the graph; that is left to the callers.
    const auto link = [&](const QString& from, const QString& to, const QString& kind) {
        if (from == to || edgeKeys.contains(from + QLatin1Char('>') + to)) return;
        edgeKeys.insert(from + QLatin1Char('>') + to);
        graph.edges.append(QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("kind"), kind}});
    };
    const bool sized = size >= 0;
    // False means the graph is full and the node was not added, so the caller must not link to it.
    // Without a size it always succeeds.
    const auto add = [&](QJsonObject node) {
        if (sized && graph.nodes.size() >= size) return false;
        graph.nodes.append(node);
        return true;
    };

    // The id equals the topic's index, which is how notes refer to it. For c = 3 the label is
    // "Customers" and the terms are "customers" and "schedule" (word 6).
    for (int c = 0; c < 5; ++c)
        graph.communities.append(QJsonObject{{QStringLiteral("id"), c}, {QStringLiteral("label"), capitalised(topics.at(c))},
                                             {QStringLiteral("terms"), QJsonArray{topics.at(c), words.at(c * 2)}}});

    // Bots, each with its spirit.
    QStringList botIds;
    for (const auto& value : ws.agents) botIds.append(value.toObject().value(QStringLiteral("id")).toString());
    // The list must not be empty from here on: owners and users are chosen with i % botIds.size(),
    // which would divide by zero.
    if (botIds.isEmpty()) botIds = {QStringLiteral("ops"), QStringLiteral("writer")};
    for (int b = 0; b < botIds.size(); ++b) {
        const QString id = botIds.at(b);
        // The capitalised id is only a fallback, kept when no agent has this id or the agent's
        // name is not a string.
        QString name = capitalised(id);
        for (const auto& value : ws.agents)
            if (value.toObject().value(QStringLiteral("id")).toString() == id) name = value.toObject().value(QStringLiteral("name")).toString(name);
        QJsonObject bot{{QStringLiteral("slug"), QString(QStringLiteral("bot:") + id)}, {QStringLiteral("name"), name}, {QStringLiteral("kind"), QStringLiteral("bot")},
                        {QStringLiteral("ref"), QJsonObject{{QStringLiteral("type"), QStringLiteral("bot")}, {QStringLiteral("id"), id}}},
                        {QStringLiteral("createdAt"), Http::isoAt(now - 240 * day)}};
        if (b == 0) bot.insert(QStringLiteral("lead"), true);
        if (!add(bot)) break;
        // A bot that took the last place stays without a spirit and without the "has" edge; the
        // next bot then fails to fit and ends the loop. With size 1 the graph is one bot alone.
        if (add(QJsonObject{{QStringLiteral("slug"), QString(QStringLiteral("spirit:") + id)}, {QStringLiteral("name"), QString(name + QStringLiteral("'s spirit"))},
                            {QStringLiteral("kind"), QStringLiteral("spirit")}, {QStringLiteral("updatedAt"), Http::isoAt(now - pick(30) * day)}}))
            link(QStringLiteral("bot:") + id, QStringLiteral("spirit:") + id, QStringLiteral("has"));
    }
    // A few of each other kind.
    const QList<DemoGraphThing> fixed = demoGraphThings();
    QStringList plumbing, docs;
    // The slug is the kind plus the position in the list, so two things of one kind still differ.
    // The dates are spread by position as well: item 3 was created 170 days ago and updated 23
    // days ago.
    for (int i = 0; i < fixed.size(); ++i) {
        const auto& [kind, name] = fixed.at(i);
        const QString slug = kind + QLatin1Char(':') + QString::number(i);
        if (!add(QJsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), name}, {QStringLiteral("kind"), kind},
                             {QStringLiteral("createdAt"), Http::isoAt(now - (200 - i * 10) * day)},
                             {QStringLiteral("updatedAt"), Http::isoAt(now - (20 + i) * day)}}))
            break;
        // Things are dealt out to the bots in turn. Reaching this line means the thing fitted, and
        // so all the bots before it did too, which is why the edge can't start at a missing node.
        const QString owner = QStringLiteral("bot:") + botIds.at(i % botIds.size());
        link(owner, slug, QStringLiteral("uses"));
        if (kind == QLatin1String("computer") || kind == QLatin1String("app") || kind == QLatin1String("work")) plumbing.append(slug);
        if (kind == QLatin1String("doc") || kind == QLatin1String("page")) docs.append(slug);
    }

    // The demo notes first, linked as they link each other and used by the bots.
    QList<QStringList> byCommunity(5);
    const QList<DemoNote> notes = demoNotes();
    // Links are drawn in a second pass over the notes, because a note may link to one that comes
    // later in the list. This set tells that pass which notes made it into the graph.
    QSet<QString> drawn;
    // The loop condition already checks for room, so the body appends to the nodes directly and
    // need not handle a refused add().
    for (int i = 0; i < notes.size() && (!sized || graph.nodes.size() < size); ++i) {
        const DemoNote& demo = notes.at(i);
        // Demo notes are dealt round the five communities by position: note 0 goes to community 0,
        // note 7 to community 2.
        const int community = i % 5;
        const QString slug = QStringLiteral("memory:") + demo.slug;
        // A note without a name of its own is shown under the first line of its description, which
        // is also its preview.
        QJsonObject note{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), demo.name.value_or(demo.description.section(QLatin1Char('\n'), 0, 0))},
                         {QStringLiteral("kind"), QStringLiteral("memory")}, {QStringLiteral("community"), community},
                         {QStringLiteral("ref"), QJsonObject{{QStringLiteral("type"), QStringLiteral("memory")}, {QStringLiteral("id"), demo.slug}}},
                         {QStringLiteral("createdAt"), demo.updatedAt}, {QStringLiteral("updatedAt"), demo.updatedAt},
                         {QStringLiteral("type"), demo.type}, {QStringLiteral("preview"), demo.description.section(QLatin1Char('\n'), 0, 0)}};
        if (demo.stale) note.insert(QStringLiteral("stale"), true);
        if (demo.orphan) note.insert(QStringLiteral("orphan"), true);
        QJsonArray conflicts;
        for (const QString& other : demo.conflictsWith) conflicts.append(QString(QStringLiteral("memory:") + other));
        // The key is left out when there is nothing to name, because health() and compactOf() test
        // only whether it is present: an empty array would count as a conflict.
        if (!conflicts.isEmpty()) note.insert(QStringLiteral("conflictsWith"), conflicts);
        const QString user = botIds.at(i % botIds.size());
        if (!demo.orphan) note.insert(QStringLiteral("usedBy"), QJsonArray{user});
        graph.nodes.append(note);
        drawn.insert(demo.slug);
        // The "uses" edge and the "usedBy" field name the same bot and are both left out for an
        // orphan. Keep the two in step.
        if (!demo.orphan) link(QStringLiteral("bot:") + user, slug, QStringLiteral("uses"));
        byCommunity[community].append(slug);
    }
    // Links to notes not drawn (a small graph) are left out.
    for (const DemoNote& demo : notes) {
        if (!drawn.contains(demo.slug)) continue;
        for (const QString& target : demo.links())
            if (drawn.contains(target)) link(QStringLiteral("memory:") + demo.slug, QStringLiteral("memory:") + target, QStringLiteral("link"));
    }

    // Made-up notes fill the rest: linked within their community, used by bots, some stale, orphaned or at odds.
    int n = 0;
    // Each pass appends exactly one node, so the loop ends at the requested size. The counter n
    // numbers the made-up notes only and decides their special traits by remainder.
    while (sized && graph.nodes.size() < size) {
        const int community = pick(5);
        const QString a = words.at(pick(words.size())), b = words.at(pick(words.size()));
        // Words can repeat, even within one note, so the trailing counter is what makes the slug
        // unique. Positions and edges are looked up by slug, so a repeated one would merge two
        // nodes there.
        const QString slug = QStringLiteral("memory:%1-%2-%3").arg(a, b).arg(n);
        const qint64 created = now - qint64(10 + pick(230)) * day;
        // The traits follow n, not chance: notes 5, 16 and 27 are stale, notes 9, 26 and 43 are
        // orphans, and note 60 is both.
        const bool stale = n % 11 == 5;
        const bool orphan = n % 17 == 9;
        // A stale note was last updated 100 to 159 days ago, past the graph's 90 stale days.
        // Others get up to 39 days after their creation, capped at the present: created 10 days
        // ago plus 39 days would otherwise lie in the future.
        const qint64 updated = stale ? now - qint64(100 + pick(60)) * day : std::min(now, created + qint64(pick(40)) * day);
        QJsonObject note{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), QString(capitalised(a) + QLatin1Char(' ') + b)},
                         {QStringLiteral("kind"), QStringLiteral("memory")}, {QStringLiteral("community"), community},
                         {QStringLiteral("createdAt"), Http::isoAt(created)}, {QStringLiteral("updatedAt"), Http::isoAt(updated)},
                         {QStringLiteral("type"), n % 3 == 0 ? QStringLiteral("feedback") : QStringLiteral("reference")},
                         {QStringLiteral("preview"), QStringLiteral("Notes on %1 and %2 for the %3 work.").arg(a, b, topics.at(community))}};
        if (stale) note.insert(QStringLiteral("stale"), true);
        if (orphan) note.insert(QStringLiteral("orphan"), true);
        // Names the note most recently added to the same community, as notes 7 and 30 do. The
        // check for an empty list is needed because last() requires an element. Only this note
        // carries the mark; the other one is left as it is.
        if (n % 23 == 7 && !byCommunity[community].isEmpty())
            note.insert(QStringLiteral("conflictsWith"), QJsonArray{byCommunity[community].last()});
        QString user;
        if (!orphan) {
            user = botIds.at(pick(botIds.size()));
            note.insert(QStringLiteral("usedBy"), QJsonArray{user});
            if (n % 4 == 0)
                note.insert(QStringLiteral("loadedBy"), QJsonArray{QJsonObject{{QStringLiteral("bot"), user}, {QStringLiteral("count30d"), 1 + pick(20)},
                                                                               {QStringLiteral("lastAt"), Http::isoAt(now - pick(10) * day)}}});
        }
        graph.nodes.append(note);
        if (!orphan) {
            // The note joins its peers only after its links are drawn, so it can't pick itself.
            // The reference stays valid because byCommunity keeps its five entries throughout.
            QStringList& peers = byCommunity[community];
            if (!peers.isEmpty()) link(slug, peers.at(pick(int(peers.size()))), QStringLiteral("link"));
            // Even-numbered notes try for a second link once there are at least four peers. The
            // draw may hit the same peer again, in which case link() drops it and the note keeps
            // one.
            if (peers.size() > 3 && n % 2 == 0) link(slug, peers.at(pick(int(peers.size()))), QStringLiteral("link"));
            link(QStringLiteral("bot:") + user, slug, QStringLiteral("uses"));
            // These edges appear in both forms of the graph, but compactOf() leaves them out of a
            // node's degree.
            if (!docs.isEmpty() && n % 9 == 0) link(slug, docs.at(pick(int(docs.size()))), QStringLiteral("reads"));
            peers.append(slug);
        }
        ++n;
    }
    // Suggested links between notes of one community that are not linked yet.
    for (int c = 0; c < 5 && graph.suggestions.size() < 4; ++c) {
        const QStringList& peers = byCommunity.at(c);
        if (peers.size() < 4) continue;
        graph.suggestions.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("sug-%1").arg(c)}, {QStringLiteral("from"), peers.at(1)},
                                             {QStringLiteral("to"), peers.at(peers.size() - 1)},
                                             {QStringLiteral("terms"), QJsonArray{topics.at(c), words.at(c), words.at(c + 5)}}});
    }
    Q_UNUSED(plumbing);
    // Has to come last, when nodes, edges and suggestions are all in place, because the revision
    // covers their final content.
    stamp(graph);
    return graph;
}

// One node can count under several headings: a stale orphan adds one to each. A conflict is
// counted by the presence of its key, whatever it holds.
QJsonObject health(const QJsonArray& nodes) {
    int stale = 0, conflicts = 0, orphans = 0;
    for (const auto& value : nodes) {
        const QJsonObject node = value.toObject();
        stale += node.value(QStringLiteral("stale")).toBool();
        conflicts += node.contains(QStringLiteral("conflictsWith"));
        orphans += node.value(QStringLiteral("orphan")).toBool();
    }
    return {{QStringLiteral("stale"), stale}, {QStringLiteral("conflicts"), conflicts}, {QStringLiteral("orphans"), orphans}};
}

// Node fields become parallel arrays, where entry i of each column belongs to node i. The order of
// the passes matters: degrees are counted before the nodes are written, and the nodes fix the
// positions that the edges then refer to.
QJsonObject compactOf(const Graph& graph) {
    QJsonArray slug, name, kind, degree, community, updatedAt, flags, preview, bots, edges;
    QHash<QString, int> position;
    QHash<QString, int> counted;
    for (const auto& value : graph.edges) {
        const QJsonObject edge = value.toObject();
        if (edge.value(QStringLiteral("kind")).toString() == QLatin1String("reads")) continue;
        ++counted[edge.value(QStringLiteral("from")).toString()];
        ++counted[edge.value(QStringLiteral("to")).toString()];
    }
    for (int i = 0; i < graph.nodes.size(); ++i) {
        const QJsonObject node = graph.nodes.at(i).toObject();
        const QString s = node.value(QStringLiteral("slug")).toString();
        position.insert(s, i);
        slug.append(s);
        name.append(node.value(QStringLiteral("name")));
        kind.append(node.value(QStringLiteral("kind")).toString(QStringLiteral("memory")));
        degree.append(counted.value(s));
        // -1 stands for a node outside the communities, since 0 is a real community.
        community.append(node.value(QStringLiteral("community")).toInt(-1));
        const QDateTime at = QDateTime::fromString(node.value(QStringLiteral("updatedAt")).toString(), Qt::ISODateWithMs);
        // Whole seconds since the epoch, or 0 when the node has no readable update time, as with
        // the bots.
        updatedAt.append(at.isValid() ? double(at.toSecsSinceEpoch()) : 0.0);
        // A bit set: 1 stale, 2 orphan, 4 in conflict, 16 lead bot. Values add up, so a stale
        // orphan is 3. The bit for 8 is not set here.
        int f = 0;
        if (node.value(QStringLiteral("stale")).toBool()) f |= 1;
        if (node.value(QStringLiteral("orphan")).toBool()) f |= 2;
        if (node.contains(QStringLiteral("conflictsWith"))) f |= 4;
        if (node.value(QStringLiteral("lead")).toBool()) f |= 16;
        flags.append(f);
        preview.append(node.value(QStringLiteral("preview")).toString());
        if (node.value(QStringLiteral("kind")).toString() == QLatin1String("bot"))
            bots.append(QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("slug"), s}, {QStringLiteral("name"), node.value(QStringLiteral("name"))},
                                    {QStringLiteral("state"), QStringLiteral("on")}, {QStringLiteral("lead"), node.value(QStringLiteral("lead")).toBool()}});
    }
    // Edges are flattened into pairs of node positions, without their kind: [3, 7, 0, 3] means 3
    // to 7 and 0 to 3. An edge with an unknown end is skipped whole, as half a pair would shift
    // all those after it.
    for (const auto& value : graph.edges) {
        const QJsonObject edge = value.toObject();
        const auto from = position.constFind(edge.value(QStringLiteral("from")).toString());
        const auto to = position.constFind(edge.value(QStringLiteral("to")).toString());
        if (from == position.constEnd() || to == position.constEnd()) continue;
        edges.append(*from);
        edges.append(*to);
    }
    return {{QStringLiteral("revision"), graph.revision}, {QStringLiteral("total"), graph.nodes.size()},
            {QStringLiteral("nodes"), QJsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), name}, {QStringLiteral("kind"), kind},
                                                  {QStringLiteral("degree"), degree}, {QStringLiteral("community"), community},
                                                  {QStringLiteral("updatedAt"), updatedAt}, {QStringLiteral("flags"), flags}, {QStringLiteral("preview"), preview}}},
            {QStringLiteral("edges"), edges}, {QStringLiteral("communities"), graph.communities}, {QStringLiteral("bots"), bots}};
}

// One page of the full form: nodes [offset, offset + max) and the edges that start on them.
QJsonObject pageOf(const Graph& graph, qsizetype offset, qsizetype max) {
    const qsizetype total = graph.nodes.size();
    // An offset past the end becomes the total, which gives an empty page that is not marked as
    // truncated. With 10 nodes, offset 8 and max 5, the page holds nodes 8 and 9.
    const qsizetype begin = std::clamp<qsizetype>(offset, 0, total);
    const qsizetype end = std::min(total, begin + max);
    QJsonArray nodes;
    QSet<QString> slugs;
    for (qsizetype i = begin; i < end; ++i) {
        nodes.append(graph.nodes.at(i));
        slugs.insert(graph.nodes.at(i).toObject().value(QStringLiteral("slug")).toString());
    }
    QJsonArray edges;
    // Choosing edges by their start alone puts each one on a single page when a client reads them
    // in turn. Its other end may lie on another page, so the client has to allow for nodes it does
    // not have yet.
    for (const auto& value : graph.edges)
        if (slugs.contains(value.toObject().value(QStringLiteral("from")).toString())) edges.append(value);
    // The total, the communities and the health figures describe the whole graph, not the page,
    // and so are the same on each page of one revision.
    QJsonObject page{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}, {QStringLiteral("total"), int(total)},
                     {QStringLiteral("truncated"), end < total}, {QStringLiteral("staleDays"), graph.staleDays},
                     {QStringLiteral("generatedAt"), graph.generatedAt}, {QStringLiteral("revision"), graph.revision},
                     {QStringLiteral("communities"), graph.communities}, {QStringLiteral("health"), health(graph.nodes)}};
    if (begin == 0) page.insert(QStringLiteral("suggestions"), graph.suggestions);
    return page;
}

// Both forms share one revision, so the letter keeps their tags apart. The quotes belong to the
// ETag syntax and are part of the comparison.
QString tagOf(const Graph& graph, const char* form) { return QStringLiteral("\"%1-%2\"").arg(QLatin1String(form), graph.revision); }

// Answers 304 when the client holds this tag; otherwise the body with the tag.
void sendTagged(Call& call, const QString& tag, const std::function<QJsonObject()>& body) {
    call.res.set_header("ETag", tag.toStdString());
    if (Http::header(call.req, "If-None-Match") == tag) {
        call.res.status = 304;
        return;
    }
    Http::sendJson(call.res, 200, body());
}

}

void addGraphRoutes(Router& router, Services& services) {
    // The handlers share ownership of the graphs through this pointer, as it has to outlive this
    // function. Decisions last as long as the process keeps it.
    auto graphs = std::make_shared<Graphs>();
    const int size = services.options.graphNodes;
    // Every call of a guarded route runs with the store locked, so the graphs need no lock of their own.
    const auto graphOf = [graphs, size](Workspace& ws) -> Graph& {
        // The graph is built at the first request for a workspace and then kept, so agents changed
        // later do not show in it. The returned reference points into the hash, where a later
        // insert may move entries: use it within the same call and do not store it.
        auto found = graphs->find(ws.businessId);
        if (found == graphs->end()) found = graphs->insert(ws.businessId, demoGraph(ws, size));
        return *found;
    };

    router.add("GET", QStringLiteral("/api/world/brain/graph/compact"), Guard::User, [graphOf](Call& call) {
        const Graph& graph = graphOf(*call.workspace);
        sendTagged(call, tagOf(graph, "c"), [&] { return compactOf(graph); });
    });

    router.add("GET", QStringLiteral("/api/world/brain/graph"), Guard::User, [graphOf](Call& call) {
        const Graph& graph = graphOf(*call.workspace);
        // Without "max" the whole graph is sent as a single page, with no tag and so with no 304.
        if (!Http::hasQuery(call.req, QStringLiteral("max"))) return Http::sendJson(call.res, 200, pageOf(graph, 0, graph.nodes.size()));
        // The offset is optional, so its flag starts as true and only a value that fails to parse
        // clears it. "max" is known to be present here and has to prove itself.
        bool maxOk = false, offsetOk = true;
        const qsizetype max = call.query("max").toLongLong(&maxOk);
        const qsizetype offset = Http::hasQuery(call.req, QStringLiteral("offset")) ? call.query("offset").toLongLong(&offsetOk) : 0;
        if (!maxOk || !offsetOk || max < 1 || offset < 0) return Http::sendError(call.res, 400, QStringLiteral("Bad page."));
        // Only the first page is conditional; later pages belong to the answer that the tag names.
        if (offset > 0) return Http::sendJson(call.res, 200, pageOf(graph, offset, max));
        sendTagged(call, tagOf(graph, "f"), [&] { return pageOf(graph, 0, max); });
    });

    router.add("POST", QStringLiteral("/api/world/brain/graph/suggestions"), Guard::User, [graphOf](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString id = body->value(QStringLiteral("id")).toString();
        const QString action = body->value(QStringLiteral("action")).toString();
        if (action != QLatin1String("accept") && action != QLatin1String("dismiss"))
            return Http::sendError(call.res, 400, QStringLiteral("The action must be accept or dismiss."));
        Graph& graph = graphOf(*call.workspace);
        for (qsizetype i = 0; i < graph.suggestions.size(); ++i) {
            const QJsonObject suggestion = graph.suggestions.at(i).toObject();
            if (suggestion.value(QStringLiteral("id")).toString() != id) continue;
            if (action == QLatin1String("accept"))
                graph.edges.append(QJsonObject{{QStringLiteral("from"), suggestion.value(QStringLiteral("from"))},
                                               {QStringLiteral("to"), suggestion.value(QStringLiteral("to"))},
                                               {QStringLiteral("kind"), QStringLiteral("link")}});
            // Both decisions take the suggestion out, so even a dismissal changes the revision,
            // and deciding the same one twice gives 404. Removing inside the loop is fine because
            // the handler returns before the index is used again.
            graph.suggestions.removeAt(i);
            stamp(graph);
            return Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
        }
        Http::sendError(call.res, 404, QStringLiteral("That suggestion is not here any more."));
    });
}
