// The notes of each workspace's shared memory: the brain summary (GET /api/world/brain without a
// query), the listing (with one: limit, sort, cursor, needs, from, q), one note, writing and
// confirming a note, and bringing notes in (dry runs and writes in batches with an import id). Each
// workspace starts with about 60 demo notes that link to each other with [[slug]] links, of every
// origin and flag; some have no name, some open with front matter.
//
// Registered after the graph routes, so "/api/world/brain/graph" stays theirs.

#include "Http.h"
#include "Router.h"
#include "Workspace.h"

#include <httplib.h>

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

struct Note {
    QString slug;
    std::optional<QString> name;
    QString description;
    QString body;
    QString type = QStringLiteral("reference");
    QString origin;      // "you", "chat", "job", "import"
    QString updatedAt;
    bool stale = false;
    bool orphan = false;
    QStringList conflictsWith;
    QString importId;
};

struct Notes {
    QList<Note> notes;
    int nextImport = 1;

    Note* find(const QString& slug) {
        for (Note& n : notes)
            if (n.slug == slug) return &n;
        return nullptr;
    }
};
using NoteBook = QHash<QString, Notes>;

const QRegularExpression& linkPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\[\\[([^\\]|]+)(?:\\|[^\\]]+)?\\]\\]"));
    return pattern;
}

// Links both ways, counted once per pair.
QHash<QString, int> degrees(const Notes& book) {
    QSet<QString> known;
    for (const Note& n : book.notes) known.insert(n.slug);
    QSet<QString> pairs;
    QHash<QString, int> degree;
    for (const Note& n : book.notes) {
        auto it = linkPattern().globalMatch(n.body);
        while (it.hasNext()) {
            const QString target = it.next().captured(1).trimmed();
            if (!known.contains(target) || target == n.slug) continue;
            const QString key = n.slug < target ? n.slug + QLatin1Char('|') + target : target + QLatin1Char('|') + n.slug;
            if (pairs.contains(key)) continue;
            pairs.insert(key);
            ++degree[n.slug];
            ++degree[target];
        }
    }
    return degree;
}

QString sourceOf(const QString& origin) {
    if (origin == QLatin1String("you")) return QStringLiteral("owner");
    if (origin == QLatin1String("job")) return QStringLiteral("agent");
    return origin;
}

QJsonObject cardOf(const Note& n, int degree) {
    QJsonObject card{{QStringLiteral("slug"), n.slug}, {QStringLiteral("description"), n.description},
                     {QStringLiteral("origin"), n.origin}, {QStringLiteral("source"), sourceOf(n.origin)},
                     {QStringLiteral("updatedAt"), n.updatedAt}, {QStringLiteral("degree"), degree},
                     {QStringLiteral("stale"), n.stale}, {QStringLiteral("orphan"), n.orphan}};
    if (n.name) card.insert(QStringLiteral("name"), *n.name);
    if (!n.conflictsWith.isEmpty()) card.insert(QStringLiteral("conflictsWith"), QJsonArray::fromStringList(n.conflictsWith));
    if (!n.importId.isEmpty()) card.insert(QStringLiteral("importId"), n.importId);
    return card;
}

QString slugify(const QString& text) {
    QString slug = text.toLower();
    slug.replace(QRegularExpression(QStringLiteral("\\.(md|markdown|txt|json)$")), QString());
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("note") : slug;
}

Notes demoNotes() {
    const qint64 now = Http::nowMs();
    const qint64 day = 24LL * 3600 * 1000;
    const QStringList topics = {QStringLiteral("beans"),     QStringLiteral("roasting"), QStringLiteral("suppliers"),
                                QStringLiteral("customers"), QStringLiteral("pricing"),  QStringLiteral("staff"),
                                QStringLiteral("wholesale"), QStringLiteral("events"),   QStringLiteral("packaging"),
                                QStringLiteral("loyalty")};
    const QStringList kinds = {QStringLiteral("reference"), QStringLiteral("project"), QStringLiteral("feedback"), QStringLiteral("user")};
    const QStringList origins = {QStringLiteral("you"), QStringLiteral("chat"), QStringLiteral("job"), QStringLiteral("import")};
    Notes book;
    for (int i = 0; i < 60; ++i) {
        const QString topic = topics.at(i % topics.size());
        Note n;
        n.slug = QStringLiteral("%1-%2-%3").arg(kinds.at(i % 4), topic).arg(i);
        const QString title = QStringLiteral("%1 note %2").arg(topic.left(1).toUpper() + topic.mid(1)).arg(i);
        // Every seventh note has no name: lists show its first line instead.
        if (i % 7 != 3) n.name = title;
        n.description = QStringLiteral("What we know about %1, part %2.\nMore in the body.").arg(topic).arg(i);
        const QString next = QStringLiteral("%1-%2-%3").arg(kinds.at((i + 1) % 4), topics.at((i + 1) % topics.size())).arg(i + 1);
        const QString back = i >= 10 ? QStringLiteral("%1-%2-%3").arg(kinds.at((i - 10) % 4), topic).arg(i - 10) : QString();
        QString body;
        if (i % 5 == 2) body += QStringLiteral("---\ntitle: %1\ntags: [%2]\n---\n").arg(title, topic);
        body += QStringLiteral("# %1\n\nWhat the bots keep about **%2**: orders come in on Mondays, the `%2` list is kept by the shop.\n\n"
                               "- Ask before changing it\n- See [[%3]] for what comes next\n")
                    .arg(title, topic, next);
        if (!back.isEmpty()) body += QStringLiteral("- Earlier: [[%1|the first %2 note]]\n").arg(back, topic);
        n.body = i == 59 ? QString() : body;
        n.type = kinds.at(i % 4);
        n.origin = origins.at(i % 4);
        n.updatedAt = Http::isoAt(now - qint64(i) * 3 * day - qint64(i) * 3600 * 1000);
        n.stale = i % 11 == 5;
        n.orphan = i % 13 == 12;
        if (i % 17 == 8) n.conflictsWith = {QStringLiteral("%1-%2-%3").arg(kinds.at((i + 3) % 4), topics.at((i + 3) % topics.size())).arg(i + 3)};
        if (n.origin == QLatin1String("import")) n.importId = QStringLiteral("imp-demo");
        book.notes.append(n);
    }
    return book;
}

QJsonObject summaryOf(const Notes& book) {
    QString newest;
    int look = 0;
    for (const Note& n : book.notes) {
        newest = std::max(newest, n.updatedAt);
        look += n.stale || n.orphan || !n.conflictsWith.isEmpty();
    }
    QJsonObject totals{{QStringLiteral("notes"), int(book.notes.size())}, {QStringLiteral("total"), int(book.notes.size())},
                       {QStringLiteral("skills"), 2}};
    if (!newest.isEmpty()) totals.insert(QStringLiteral("newestAt"), newest);
    QJsonObject freshness{{QStringLiteral("needsLook"), look}, {QStringLiteral("revision"), QString::number(book.notes.size())}};
    if (!newest.isEmpty()) freshness.insert(QStringLiteral("asOf"), newest);
    return {{QStringLiteral("counts"), QJsonObject{{QStringLiteral("facts"), int(book.notes.size())}}},
            {QStringLiteral("totals"), totals},
            {QStringLiteral("rules"), QJsonObject{{QStringLiteral("body"), QStringLiteral("Be kind. Never promise delivery dates.")},
                                                  {QStringLiteral("updatedAt"), Http::isoAt(Http::nowMs() - 86400000LL * 9)}}},
            {QStringLiteral("freshness"), freshness}};
}

QJsonObject listingOf(Notes& book, Call& call) {
    const QHash<QString, int> degree = degrees(book);
    const QString from = call.query("from");
    const bool needs = call.query("needs") == QLatin1String("look");
    const QString q = call.query("q").trimmed();
    QList<const Note*> chosen;
    for (const Note& n : book.notes) {
        if (!from.isEmpty() && n.origin != from) continue;
        if (needs && !(n.stale || n.orphan || !n.conflictsWith.isEmpty())) continue;
        if (!q.isEmpty() && !n.name.value_or(QString()).contains(q, Qt::CaseInsensitive) && !n.description.contains(q, Qt::CaseInsensitive) &&
            !n.body.contains(q, Qt::CaseInsensitive))
            continue;
        chosen.append(&n);
    }
    if (call.query("sort") == QLatin1String("linked"))
        std::stable_sort(chosen.begin(), chosen.end(), [&](const Note* a, const Note* b) { return degree.value(a->slug) > degree.value(b->slug); });
    else
        std::stable_sort(chosen.begin(), chosen.end(), [](const Note* a, const Note* b) { return a->updatedAt > b->updatedAt; });
    bool ok = false;
    int limit = call.query("limit").toInt(&ok);
    if (!ok || limit < 1) limit = 50;
    const int offset = std::max(0, call.query("cursor").toInt());
    QJsonArray facts;
    for (int i = offset; i < std::min<int>(int(chosen.size()), offset + limit); ++i) facts.append(cardOf(*chosen.at(i), degree.value(chosen.at(i)->slug)));
    QJsonObject page{{QStringLiteral("limit"), limit}, {QStringLiteral("total"), int(chosen.size())}};
    if (offset + limit < chosen.size()) page.insert(QStringLiteral("next"), QString::number(offset + limit));
    return {{QStringLiteral("facts"), facts}, {QStringLiteral("page"), page}};
}

QJsonObject importInto(Notes& book, const QJsonObject& body, bool& bad) {
    const QJsonArray files = body.value(QStringLiteral("files")).toArray();
    if (!body.value(QStringLiteral("files")).isArray() || files.size() > 400) {
        bad = true;
        return {};
    }
    const bool dryRun = body.value(QStringLiteral("dryRun")).toBool(true);
    QString importId = body.value(QStringLiteral("importId")).toString();
    if (importId.isEmpty()) importId = QStringLiteral("imp-%1").arg(book.nextImport++);
    int fresh = 0, changed = 0, unchanged = 0, duplicates = 0, written = 0;
    QSet<QString> seen;
    for (const auto& value : files) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        const QString text = file.value(QStringLiteral("text")).toString();
        const QString slug = slugify(path);
        if (seen.contains(slug)) {
            ++duplicates;
            continue;
        }
        seen.insert(slug);
        Note* existing = book.find(slug);
        if (existing && existing->body == text) {
            ++unchanged;
            continue;
        }
        existing ? ++changed : ++fresh;
        if (dryRun) continue;
        if (!existing) {
            book.notes.append(Note{});
            existing = &book.notes.last();
            existing->slug = slug;
            existing->name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            existing->origin = QStringLiteral("import");
        }
        existing->body = text;
        existing->description = text.section(QLatin1Char('\n'), 0, 0).left(200);
        existing->updatedAt = Http::isoNow();
        existing->importId = importId;
        ++written;
    }
    QJsonObject answer{{QStringLiteral("found"), int(files.size())}, {QStringLiteral("new"), fresh}, {QStringLiteral("changed"), changed},
                       {QStringLiteral("unchanged"), unchanged}, {QStringLiteral("duplicates"), duplicates},
                       {QStringLiteral("importId"), importId}};
    if (!dryRun) answer.insert(QStringLiteral("written"), written);
    return answer;
}

}  // namespace

void addNoteRoutes(Router& router, Services&) {
    auto book = std::make_shared<NoteBook>();
    // Every call of a guarded route runs with the store locked, so the notes need no lock of their own.
    const auto notesOf = [book](Workspace& ws) -> Notes& {
        auto found = book->find(ws.businessId);
        if (found == book->end()) found = book->insert(ws.businessId, demoNotes());
        return *found;
    };

    router.add("GET", QStringLiteral("/api/world/brain"), Guard::User, [notesOf](Call& call) {
        Notes& notes = notesOf(*call.workspace);
        // Without a query the Mind page's summary; with one, a page of the listing.
        if (call.req.params.empty()) return Http::sendJson(call.res, 200, summaryOf(notes));
        Http::sendJson(call.res, 200, listingOf(notes, call));
    });

    router.add("GET", QStringLiteral("/api/world/brain/:slug"), Guard::User, [notesOf](Call& call) {
        Note* note = notesOf(*call.workspace).find(call.param("slug"));
        if (!note) return Http::sendError(call.res, 404, QStringLiteral("There is no note with that name."));
        QJsonObject doc{{QStringLiteral("body"), note->body}, {QStringLiteral("type"), note->type}};
        if (note->name) doc.insert(QStringLiteral("name"), *note->name);
        QJsonObject answer{{QStringLiteral("doc"), doc}, {QStringLiteral("slug"), note->slug}};
        if (note->name) answer.insert(QStringLiteral("title"), *note->name);
        Http::sendJson(call.res, 200, answer);
    });

    router.add("POST", QStringLiteral("/api/world/brain"), Guard::User, [notesOf](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        Notes& notes = notesOf(*call.workspace);
        const QString text = body->value(QStringLiteral("body")).toString();
        const QString slug = body->value(QStringLiteral("slug")).toString();
        const QJsonValue name = body->value(QStringLiteral("name"));
        Note* note = slug.isEmpty() ? nullptr : notes.find(slug);
        if (!slug.isEmpty() && !note) return Http::sendError(call.res, 404, QStringLiteral("There is no note with that name."));
        if (!note) {
            if (name.toString().trimmed().isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("A new note needs a name."));
            QString fresh = slugify(name.toString());
            for (int i = 2; notes.find(fresh); ++i) fresh = slugify(name.toString()) + QStringLiteral("-%1").arg(i);
            notes.notes.append(Note{});
            note = &notes.notes.last();
            note->slug = fresh;
            note->origin = QStringLiteral("you");
        }
        if (name.isString()) note->name = name.toString();
        note->body = text;
        note->type = body->value(QStringLiteral("type")).toString(QStringLiteral("reference"));
        note->description = text.section(QLatin1Char('\n'), 0, 0).left(200);
        note->updatedAt = Http::isoNow();
        note->stale = false;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("slug"), note->slug}});
    });

    router.add("POST", QStringLiteral("/api/world/brain/:slug/confirm"), Guard::User, [notesOf](Call& call) {
        Note* note = notesOf(*call.workspace).find(call.param("slug"));
        if (!note) return Http::sendError(call.res, 404, QStringLiteral("There is no note with that name."));
        note->stale = false;
        note->updatedAt = Http::isoNow();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("POST", QStringLiteral("/api/world/notes/import"), Guard::User, [notesOf](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString source = body->value(QStringLiteral("source")).toString();
        if (source != QLatin1String("markdown") && source != QLatin1String("chatgpt_memory") && source != QLatin1String("claude_memory"))
            return Http::sendError(call.res, 400, QStringLiteral("That is not a kind of notes I can read."));
        bool bad = false;
        const QJsonObject answer = importInto(notesOf(*call.workspace), *body, bad);
        if (bad) return Http::sendError(call.res, 400, QStringLiteral("Send at most 400 files at a time."));
        Http::sendJson(call.res, 200, answer);
    });
}
