// The notes of each workspace's shared memory: the brain summary (GET /api/world/brain without a
// query), the listing (with one: limit, sort, cursor, needs, from, q), one note, writing and
// confirming a note, bringing notes in (dry runs and writes in batches with an import id), and the
// same notes as the memory's facts (GET /api/world/memory) with forgetting one (DELETE
// /api/world/memory?slug=): one book, so a forgotten fact leaves the notes too. Each workspace starts
// with the demo notes (DemoNotes.h) that the demo graph draws as well.
//
// Registered after the graph routes, so "/api/world/brain/graph" stays theirs.

#include "DemoNotes.h"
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

using Note = DemoNote;

// One workspace's notes with their settings. Slugs identify notes, so code that adds one first
// checks with find that its slug is free. nextImport numbers the imports that arrive without an id
// of their own.
struct Notes {
    QList<Note> notes;
    bool memoryOn = true;
    int nextImport = 1;

    // Returns a pointer into the list itself, so callers edit the note in place. Appending to or
    // removing from notes may move the elements, so a pointer must not be kept across either.
    Note* find(const QString& slug) {
        for (Note& n : notes)
            if (n.slug == slug) return &n;
        return nullptr;
    }
};
using NoteBook = QHash<QString, Notes>;

// Links both ways, counted once per pair.
QHash<QString, int> degrees(const Notes& book) {
    // All slugs are gathered first, because a note may link to one that comes later in the list.
    QSet<QString> known;
    for (const Note& n : book.notes) known.insert(n.slug);
    QSet<QString> pairs;
    QHash<QString, int> degree;
    for (const Note& n : book.notes) {
        for (const QString& target : n.links()) {
            // Links to slugs that are not in the book and links from a note to itself count for
            // nothing.
            if (!known.contains(target) || target == n.slug) continue;
            // The smaller slug always goes first, so both directions give one key: a linking to b
            // and b linking to a both make "a|b", and each of the two gets a degree of 1, not 2.
            const QString key = n.slug < target ? n.slug + QLatin1Char('|') + target : target + QLatin1Char('|') + n.slug;
            if (pairs.contains(key)) continue;
            pairs.insert(key);
            ++degree[n.slug];
            ++degree[target];
        }
    }
    // Notes without a counted link have no entry here; readers use value(), which gives 0 for
    // them.
    return degree;
}

QJsonObject cardOf(const Note& n, int degree) {
    QJsonObject card{{QStringLiteral("slug"), n.slug}, {QStringLiteral("description"), n.description},
                     {QStringLiteral("origin"), n.origin}, {QStringLiteral("source"), n.source()},
                     {QStringLiteral("updatedAt"), n.updatedAt}, {QStringLiteral("degree"), degree},
                     {QStringLiteral("stale"), n.stale}, {QStringLiteral("orphan"), n.orphan}};
    // Name, conflicts and import id are left out when the note has none, rather than sent as null
    // or empty.
    if (n.name) card.insert(QStringLiteral("name"), *n.name);
    if (!n.conflictsWith.isEmpty()) card.insert(QStringLiteral("conflictsWith"), QJsonArray::fromStringList(n.conflictsWith));
    if (!n.importId.isEmpty()) card.insert(QStringLiteral("importId"), n.importId);
    return card;
}

// Turns a name or file path into a slug of a-z, 0-9 and single hyphens: "Docs/Price List.md"
// becomes "docs-price-list". Different texts can give the same slug, so callers have to deal with
// clashes.
QString slugify(const QString& text) {
    QString slug = text.toLower();
    // The ending has to go before the next replacement, which would turn its dot into a hyphen and
    // leave "-md" in the slug. Both patterns know only small letters, hence toLower first.
    slug.replace(QRegularExpression(QStringLiteral("\\.(md|markdown|txt|json)$")), QString());
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-'))) slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-'))) slug.chop(1);
    // Text without a single a-z or 0-9 character leaves nothing over, and a slug must not be
    // empty: an empty one means a new note when writing and is refused when forgetting.
    return slug.isEmpty() ? QStringLiteral("note") : slug;
}

// A note as the memory lists it: a fact always has a name, so a nameless note is named by its first line.
QJsonObject factOf(const Note& n) {
    QJsonObject fact{{QStringLiteral("slug"), n.slug},
                     {QStringLiteral("name"), n.name.value_or(n.description.section(QLatin1Char('\n'), 0, 0).left(60))},
                     {QStringLiteral("source"), n.source()},
                     {QStringLiteral("updatedAt"), n.updatedAt}};
    if (!n.description.isEmpty()) fact.insert(QStringLiteral("description"), n.description);
    return fact;
}

QJsonObject summaryOf(const Notes& book) {
    QString newest;
    int look = 0;
    for (const Note& n : book.notes) {
        // The stamps are compared as text, which matches time order as long as they share one ISO
        // format.
        newest = std::max(newest, n.updatedAt);
        // Adds 0 or 1 per note, so one that is both stale and orphaned counts once. The test is
        // the same as for needs=look in listingOf; change both together or the number and the list
        // will disagree.
        look += n.stale || n.orphan || !n.conflictsWith.isEmpty();
    }
    QJsonObject totals{{QStringLiteral("notes"), int(book.notes.size())}, {QStringLiteral("total"), int(book.notes.size())},
                       {QStringLiteral("skills"), 2}};
    // An empty book has no newest stamp, so newestAt here and asOf below are left out.
    if (!newest.isEmpty()) totals.insert(QStringLiteral("newestAt"), newest);
    QJsonObject freshness{{QStringLiteral("needsLook"), look}, {QStringLiteral("revision"), QString::number(book.notes.size())}};
    if (!newest.isEmpty()) freshness.insert(QStringLiteral("asOf"), newest);
    return {{QStringLiteral("counts"), QJsonObject{{QStringLiteral("facts"), int(book.notes.size())}}},
            {QStringLiteral("totals"), totals},
            {QStringLiteral("rules"), QJsonObject{{QStringLiteral("body"), QStringLiteral("Be kind. Never promise delivery dates.")},
                                                  {QStringLiteral("updatedAt"), Http::isoAt(Http::nowMs() - 86400000LL * 9)}}},
            {QStringLiteral("freshness"), freshness}};
}

// Filters, sorts, then cuts out one page. The filters add up: a note has to pass each one that is
// set. The chosen pointers refer into book.notes, which must not change until the page is built.
QJsonObject listingOf(Notes& book, Call& call) {
    const QHash<QString, int> degree = degrees(book);
    const QString from = call.query("from");
    const bool needs = call.query("needs") == QLatin1String("look");
    const QString q = call.query("q").trimmed();
    QList<const Note*> chosen;
    for (const Note& n : book.notes) {
        if (!from.isEmpty() && n.origin != from) continue;
        if (needs && !(n.stale || n.orphan || !n.conflictsWith.isEmpty())) continue;
        // The search ignores case and accepts a hit in the name, the description or the body; a
        // nameless note is searched as if its name were empty.
        if (!q.isEmpty() && !n.name.value_or(QString()).contains(q, Qt::CaseInsensitive) && !n.description.contains(q, Qt::CaseInsensitive) &&
            !n.body.contains(q, Qt::CaseInsensitive))
            continue;
        chosen.append(&n);
    }
    // Both sorts are stable, so notes with equal degree or equal stamp keep their book order and
    // do not jump between pages.
    if (call.query("sort") == QLatin1String("linked"))
        std::stable_sort(chosen.begin(), chosen.end(), [&](const Note* a, const Note* b) { return degree.value(a->slug) > degree.value(b->slug); });
    else
        std::stable_sort(chosen.begin(), chosen.end(), [](const Note* a, const Note* b) { return a->updatedAt > b->updatedAt; });
    bool ok = false;
    int limit = call.query("limit").toInt(&ok);
    // A limit that is missing, not a number or below 1 becomes 50.
    if (!ok || limit < 1) limit = 50;
    // The cursor is simply the number of notes to skip. A missing or unreadable one reads as 0,
    // and a negative one is raised to 0.
    const int offset = std::max(0, call.query("cursor").toInt());
    QJsonArray facts;
    for (int i = offset; i < std::min<int>(int(chosen.size()), offset + limit); ++i) facts.append(cardOf(*chosen.at(i), degree.value(chosen.at(i)->slug)));
    // The total counts everything that passed the filters, not just this page.
    QJsonObject page{{QStringLiteral("limit"), limit}, {QStringLiteral("total"), int(chosen.size())}};
    // With 120 matches and a limit of 50, cursor 50 answers next "100"; cursor 100 returns the
    // last 20 and no next, which tells the caller to stop.
    if (offset + limit < chosen.size()) page.insert(QStringLiteral("next"), QString::number(offset + limit));
    return {{QStringLiteral("facts"), facts}, {QStringLiteral("page"), page}};
}

// Sorts the files into new, changed, unchanged and duplicate, and writes the new and changed ones
// unless it is a dry run. A refused call sets bad before any note or the import counter is
// touched.
QJsonObject importInto(Notes& book, const QJsonObject& body, bool& bad) {
    const QJsonArray files = body.value(QStringLiteral("files")).toArray();
    // toArray gives an empty array for a missing or wrong value, so isArray is what separates that
    // from a real empty list, which is accepted and answers zeros. Exactly 400 files still pass.
    if (!body.value(QStringLiteral("files")).isArray() || files.size() > 400) {
        bad = true;
        return {};
    }
    // Writing has to be asked for: anything but a JSON false, including a missing value or the
    // string "false", means a dry run.
    const bool dryRun = body.value(QStringLiteral("dryRun")).toBool(true);
    QString importId = body.value(QStringLiteral("importId")).toString();
    // The id goes back in the answer, so a caller can send it along with further batches and have
    // all their notes carry the same one.
    if (importId.isEmpty()) importId = QStringLiteral("imp-%1").arg(book.nextImport++);
    int fresh = 0, changed = 0, unchanged = 0, duplicates = 0, written = 0;
    QSet<QString> seen;
    for (const auto& value : files) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        const QString text = file.value(QStringLiteral("text")).toString();
        const QString slug = slugify(path);
        // Within one call the first file with a slug wins: after "a b.md", "a-b.txt" is a
        // duplicate even if its text differs. The set lasts for this call only; a later batch is
        // compared with the book instead.
        if (seen.contains(slug)) {
            ++duplicates;
            continue;
        }
        seen.insert(slug);
        Note* existing = book.find(slug);
        // Identical text leaves the note wholly untouched, with its old stamp and import id, so
        // repeating an import does not make notes look new.
        if (existing && existing->body == text) {
            ++unchanged;
            continue;
        }
        // Counting comes before the dry run check, so a dry run reports the numbers a real one
        // would.
        existing ? ++changed : ++fresh;
        if (dryRun) continue;
        // Only a new note gets a slug, name and origin; a changed one keeps its own, so a note
        // written by hand does not turn into an imported one.
        if (!existing) {
            book.notes.append(Note{});
            existing = &book.notes.last();
            existing->slug = slug;
            // The last part of the path up to its first dot, in its original case: "Docs/Price
            // List.md" gives "Price List".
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

// The handlers share one book, kept alive by the shared pointer that each copy of notesOf holds
// after this function has returned.
void addNoteRoutes(Router& router, Services&) {
    auto book = std::make_shared<NoteBook>();
    // Every call of a guarded route runs with the store locked, so the notes need no lock of their own.
    const auto notesOf = [book](Workspace& ws) -> Notes& {
        auto found = book->find(ws.businessId);
        // Demo notes go in only when a workspace is first seen, so one whose notes have all been
        // forgotten stays empty. The returned reference points into the hash and is meant for the
        // current call only, as a later insert may move it.
        if (found == book->end()) found = book->insert(ws.businessId, Notes{demoNotes()});
        return *found;
    };

    router.add("GET", QStringLiteral("/api/world/brain"), Guard::User, [notesOf](Call& call) {
        Notes& notes = notesOf(*call.workspace);
        // Without a query the Mind page's summary; with one, a page of the listing.
        if (call.req.params.empty()) return Http::sendJson(call.res, 200, summaryOf(notes));
        // Any parameter leads here, even one the listing does not read.
        Http::sendJson(call.res, 200, listingOf(notes, call));
    });

    router.add("GET", QStringLiteral("/api/world/brain/:slug"), Guard::User, [notesOf](Call& call) {
        const QString slug = call.param("slug");
        Note* note = notesOf(*call.workspace).find(slug);
        if (!note) {
            // The graph's documents and pages read like notes: a title and a line about them.
            const QList<DemoGraphThing> things = demoGraphThings();
            // Graph things have slugs made of kind, colon and position in the list. Text after the
            // colon that is not a number reads as 0, which the comparison below has to catch.
            const qsizetype index = slug.section(QLatin1Char(':'), 1).toInt();
            // The bounds are tested before at(index) is reached. Rebuilding the slug and comparing
            // it demands the exact spelling: position "03" reads as 3 but is rebuilt as "3", so it
            // is not found.
            const bool known = slug.contains(QLatin1Char(':')) && index >= 0 && index < things.size() &&
                               slug == things.at(index).kind + QLatin1Char(':') + QString::number(index) &&
                               things.at(index).readable();
            if (!known) return Http::sendError(call.res, 404, QStringLiteral("There is no note with that name."));
            const QString name = things.at(index).name;
            Http::sendJson(call.res, 200, QJsonObject{
                {QStringLiteral("doc"), QJsonObject{{QStringLiteral("body"), QStringLiteral("# %1\n\nKept by the team.").arg(name)},
                                                    {QStringLiteral("type"), QStringLiteral("reference")},
                                                    {QStringLiteral("name"), name}}},
                {QStringLiteral("slug"), slug}, {QStringLiteral("title"), name}});
            return;
        }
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
        // A slug means editing that note, no slug means a new one. An unknown slug is answered
        // with 404 rather than quietly creating a note.
        Note* note = slug.isEmpty() ? nullptr : notes.find(slug);
        if (!slug.isEmpty() && !note) return Http::sendError(call.res, 404, QStringLiteral("There is no note with that name."));
        if (!note) {
            if (name.toString().trimmed().isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("A new note needs a name."));
            QString fresh = slugify(name.toString());
            // Counts up until the slug is free: a second "Price List" becomes "price-list-2", a
            // third "price-list-3".
            for (int i = 2; notes.find(fresh); ++i) fresh = slugify(name.toString()) + QStringLiteral("-%1").arg(i);
            notes.notes.append(Note{});
            // Taken after the append, since growing the list may move its notes.
            note = &notes.notes.last();
            note->slug = fresh;
            note->origin = QStringLiteral("you");
        }
        // An edit without a name keeps the old one. A new name leaves the slug as it is, so links
        // to the note still hold.
        if (name.isString()) note->name = name.toString();
        note->body = text;
        note->type = body->value(QStringLiteral("type")).toString(QStringLiteral("reference"));
        note->description = text.section(QLatin1Char('\n'), 0, 0).left(200);
        note->updatedAt = Http::isoNow();
        // Writing a note also confirms it. Its orphan mark and conflicts stay, so it may still be
        // listed under needs=look.
        note->stale = false;
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("slug"), note->slug}});
    });

    router.add("POST", QStringLiteral("/api/world/brain/:slug/confirm"), Guard::User, [notesOf](Call& call) {
        Note* note = notesOf(*call.workspace).find(call.param("slug"));
        if (!note) return Http::sendError(call.res, 404, QStringLiteral("There is no note with that name."));
        note->stale = false;
        // The new stamp also moves the note to the front of the listing's default order.
        note->updatedAt = Http::isoNow();
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    router.add("GET", QStringLiteral("/api/world/memory"), Guard::User, [notesOf](Call& call) {
        const Notes& notes = notesOf(*call.workspace);
        QJsonArray facts;
        for (const Note& n : notes.notes) facts.append(factOf(n));
        Http::sendJson(call.res, 200, QJsonObject{{QStringLiteral("on"), notes.memoryOn}, {QStringLiteral("facts"), facts}});
    });

    router.add("DELETE", QStringLiteral("/api/world/memory"), Guard::User, [notesOf](Call& call) {
        const QString slug = call.query("slug");
        if (slug.isEmpty()) return Http::sendError(call.res, 400, QStringLiteral("Name the note to forget."));
        QList<Note>& notes = notesOf(*call.workspace).notes;
        for (qsizetype i = 0; i < notes.size(); ++i) {
            if (notes.at(i).slug != slug) continue;
            // Removing shifts the later notes down by one, so the loop ends here instead of going
            // on with its index.
            notes.removeAt(i);
            call.res.status = 204;
            return;
        }
        Http::sendError(call.res, 404, QStringLiteral("There is no such note."));
    });

    router.add("POST", QStringLiteral("/api/world/notes/import"), Guard::User, [notesOf](Call& call) {
        const std::optional<QJsonObject> body = call.body();
        if (!body) return;
        const QString source = body->value(QStringLiteral("source")).toString();
        // The source is only checked; all three kinds go through the same import.
        if (source != QLatin1String("markdown") && source != QLatin1String("chatgpt_memory") && source != QLatin1String("claude_memory"))
            return Http::sendError(call.res, 400, QStringLiteral("That is not a kind of notes I can read."));
        bool bad = false;
        const QJsonObject answer = importInto(notesOf(*call.workspace), *body, bad);
        if (bad) return Http::sendError(call.res, 400, QStringLiteral("Send at most 400 files at a time."));
        Http::sendJson(call.res, 200, answer);
    });
}
