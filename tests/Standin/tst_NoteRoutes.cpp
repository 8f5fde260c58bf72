// The stand-in's notes: the brain summary, the listing read through the client's own records, one
// note, writing and confirming a note, and bringing notes in.

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Notes/NoteRecords.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

namespace {
using StandinHarness::Answer;
// Parses the raw body into the client's own record, so the tests check what the application would
// read and not just the JSON.
NotesPage pageOf(const Answer& answer) { return NotesPage::fromJson(Json::parse(answer.body)); }
}

class TestNoteRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so the notes written or imported by one test cannot shift
    // the counts and pages another one checks.
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void summaryAndListing() {
        const QJsonObject summary = client->send("GET", QStringLiteral("/api/world/brain"), token).json();
        QVERIFY(summary.value("totals").toObject().value("notes").toInt() >= 50);
        QVERIFY(!summary.value("totals").toObject().value("newestAt").toString().isEmpty());

        const NotesPage first = pageOf(client->send("GET", QStringLiteral("/api/world/brain?limit=50&sort=newest"), token));
        QVERIFY(first.facts && first.page);
        QCOMPARE(first.facts->size(), 50);
        // A full page has to come with a cursor for the next one and a total above 50. A missing
        // total counts as 0 and fails.
        QVERIFY(first.page->next && first.page->total.value_or(0) > 50);
        bool nameless = false, flagged = false, linked = false;
        QSet<QString> origins;
        for (const NotesCard& card : *first.facts) {
            nameless = nameless || !card.name;
            flagged = flagged || card.needsLook();
            linked = linked || card.degree.value_or(0) > 0;
            origins.insert(card.origin.value_or(QString()));
        }
        // The flags were gathered with "or" over the page, so one card of each sort is enough: one
        // without a name, one that needs a look and one with links.
        QVERIFY(nameless && flagged && linked);
        // A card without an origin was entered as an empty string, which would add a fifth member
        // to the set and fail here.
        QCOMPARE(origins, (QSet<QString>{"you", "chat", "job", "import"}));
        // The cursor is opaque text from the service and has to be encoded before it goes into the
        // query.
        const NotesPage rest = pageOf(client->send(
            "GET", QStringLiteral("/api/world/brain?limit=50&sort=newest&cursor=") + API::encodeQueryValue(*first.page->next), token));
        // No further cursor means the second page is the last, so the notes at the start number
        // from 51 to 100. Adding seed notes past that breaks this check.
        QVERIFY(rest.facts && !rest.facts->isEmpty() && !rest.page->next);

        const NotesPage mine = pageOf(client->send("GET", QStringLiteral("/api/world/brain?limit=50&sort=linked&from=you&needs=look"), token));
        QVERIFY(mine.facts && !mine.facts->isEmpty());
        // The two filters work together: a card must meet both, not either one.
        for (const NotesCard& card : *mine.facts) QVERIFY(card.origin == QStringLiteral("you") && card.needsLook());
        // The search text decodes to "&nothing+". Sent bare, the ampersand would end the q value
        // early. A search without hits still returns a list, just an empty one.
        const NotesPage none = pageOf(client->send("GET", QStringLiteral("/api/world/brain?limit=50&sort=newest&q=%26nothing%2B"), token));
        QVERIFY(none.facts && none.facts->isEmpty());
    }

    void writeReadConfirm() {
        // No slug is sent, so the service makes one from the name: "Oat milk supplier" becomes
        // "oat-milk-supplier".
        const Answer made = client->send("POST", QStringLiteral("/api/world/brain"), token,
                                         QJsonObject{{"kind", "memory"}, {"name", "Oat milk supplier"}, {"type", "reference"},
                                                     {"body", "We buy from [[reference-beans-0]]."}});
        QCOMPARE(made.status, 200);
        const QString slug = made.json().value("slug").toString();
        QCOMPARE(slug, QStringLiteral("oat-milk-supplier"));
        const BrainNote note = BrainNote::fromJson(Json::parse(client->send("GET", QStringLiteral("/api/world/brain/") + slug, token).body));
        // The link in double brackets comes back as it was written; reading a note does not
        // resolve it.
        QCOMPARE(note.body, std::optional<QString>(QStringLiteral("We buy from [[reference-beans-0]].")));
        QCOMPARE(note.title, std::optional<QString>(QStringLiteral("Oat milk supplier")));
        // A change keeps the name when none is sent.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/brain"), token,
                              QJsonObject{{"kind", "memory"}, {"slug", slug}, {"type", "project"}, {"body", "Changed."}}).status, 200);
        QCOMPARE(BrainNote::fromJson(Json::parse(client->send("GET", QStringLiteral("/api/world/brain/") + slug, token).body)).name,
                 std::optional<QString>(QStringLiteral("Oat milk supplier")));
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/brain/no-such-note"), token).status, 404);

        // Asks for 100 notes so that the starting notes fit on one page. Which stale note is found
        // does not matter; the loop keeps the last.
        const NotesPage stale = pageOf(client->send("GET", QStringLiteral("/api/world/brain?limit=100&sort=newest&needs=look"), token));
        QString staleSlug;
        for (const NotesCard& card : *stale.facts)
            if (card.stale.value_or(false)) staleSlug = card.slug;
        QVERIFY(!staleSlug.isEmpty());
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/brain/") + staleSlug + QStringLiteral("/confirm"), token).status, 200);
        // Looks the note up by its slug and leaves out needs=look, since a confirmed note may no
        // longer pass that filter.
        const NotesPage after = pageOf(client->send("GET", QStringLiteral("/api/world/brain?limit=100&sort=newest&q=") + staleSlug, token));
        for (const NotesCard& card : *after.facts)
            if (card.slug == staleSlug) QVERIFY(!card.stale.value_or(false));
    }

    void bringIn() {
        const QJsonArray files{QJsonObject{{"path", "sub/a.md"}, {"text", "Alpha"}}, QJsonObject{{"path", "b.txt"}, {"text", "Beta"}}};
        const ImportAnswer dry = ImportAnswer::fromJson(Json::parse(client->send(
            "POST", QStringLiteral("/api/world/notes/import"), token, QJsonObject{{"source", "markdown"}, {"files", files}, {"dryRun", true}}).body));
        // The dry run counts both files as new but leaves "written" out altogether, which is
        // different from reporting 0.
        QCOMPARE(dry.fresh, std::optional<qint64>(2));
        QVERIFY(!dry.written);
        const ImportAnswer wrote = ImportAnswer::fromJson(Json::parse(client->send(
            "POST", QStringLiteral("/api/world/notes/import"), token,
            QJsonObject{{"source", "markdown"}, {"files", files}, {"dryRun", false}, {"importId", "imp-x"}}).body));
        // Both files are still there to be written after the dry run, so the dry run stored
        // nothing.
        QCOMPARE(wrote.written, std::optional<qint64>(2));
        QCOMPARE(wrote.importId, std::optional<QString>(QStringLiteral("imp-x")));
        const NotesPage imported = pageOf(client->send("GET", QStringLiteral("/api/world/brain?limit=50&sort=newest&q=Alpha"), token));
        // The search matches the text of the first file and not the second, and the note found
        // carries the importId sent with the import.
        QCOMPARE(imported.facts->size(), 1);
        QCOMPARE(imported.facts->at(0).importId, std::optional<QString>(QStringLiteral("imp-x")));
        // An unknown source is refused even for a dry run.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/notes/import"), token,
                              QJsonObject{{"source", "elsewhere"}, {"files", files}, {"dryRun", true}}).status, 400);
    }
};

QL_TEST(TestNoteRoutes)
#include "tst_NoteRoutes.moc"
