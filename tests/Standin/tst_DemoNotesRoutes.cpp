// The stand-in's demo keeps one book of notes: the memory's facts are the notes (forgetting one takes
// it from the notes too), the demo graph's note nodes and the bots' learned items name notes that exist.

#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

// Each test opens its own session in init, because the first one deletes a note and the second
// compares the graph and a bot's page with the full listing.
class TestDemoNotesRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    // The slugs of every note the listing holds.
    QSet<QString> listed() {
        // The tests compare this set with the memory's facts and with the total count, so the
        // limit has to stay above the number of notes; a listing cut short would break both
        // comparisons.
        const QJsonObject listing = client->send("GET", QStringLiteral("/api/world/brain?limit=500&sort=newest"), token).json();
        QSet<QString> slugs;
        for (const QJsonValue& card : listing.value("facts").toArray()) slugs.insert(card.toObject().value("slug").toString());
        return slugs;
    }

private Q_SLOTS:
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void forgettingAFactForgetsTheNote() {
        const QSet<QString> before = listed();
        QSet<QString> facts;
        for (const QJsonValue& fact : client->send("GET", QStringLiteral("/api/world/memory"), token).json().value("facts").toArray())
            facts.insert(fact.toObject().value("slug").toString());
        QCOMPARE(facts, before);  // one book for both

        // The note must be there first; otherwise the 404 after the DELETE would prove nothing.
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/brain/pricing"), token).status, 200);
        QCOMPARE(client->send("DELETE", QStringLiteral("/api/world/memory?slug=pricing"), token).status, 204);
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/brain/pricing"), token).status, 404);
        // The expected set is the old one less a single slug. Comparing whole sets also catches a
        // delete that takes other notes with it.
        QSet<QString> after = before;
        after.remove(QStringLiteral("pricing"));
        QCOMPARE(listed(), after);
        const QJsonObject summary = client->send("GET", QStringLiteral("/api/world/brain"), token).json();
        // The summary's count has to drop too. The cast is there because QCOMPARE wants both sides
        // of one type, and size() is wider than int.
        QCOMPARE(summary.value("totals").toObject().value("notes").toInt(), int(after.size()));
    }

    void graphAndLearnedItemsNameTheNotes() {
        const QSet<QString> notes = listed();
        const QJsonObject graph = client->send("GET", QStringLiteral("/api/world/brain/graph?full=1"), token).json();
        int noteNodes = 0, noteLinks = 0;
        QSet<QString> slugs;
        for (const QJsonValue& value : graph.value("nodes").toArray()) {
            const QJsonObject node = value.toObject();
            const QString id = node.value("ref").toObject().value("id").toString();
            // Leaves out nodes of other kinds and memory nodes that point at no note; only nodes
            // with a note's id are checked and counted.
            if (node.value("kind").toString() != QLatin1String("memory") || id.isEmpty()) continue;
            QVERIFY2(notes.contains(id), qPrintable(id));
            // The node's slug is the note's id with a prefix: a note "pricing" would be
            // "memory:pricing". Edges use the prefixed form, which is why that form is collected.
            QCOMPARE(node.value("slug").toString(), QStringLiteral("memory:") + id);
            slugs.insert(node.value("slug").toString());
            ++noteNodes;
        }
        for (const QJsonValue& value : graph.value("edges").toArray()) {
            const QJsonObject edge = value.toObject();
            // The bool adds 1 when both ends are note nodes and 0 otherwise. The loop over nodes
            // must come first, as it fills the set looked up here.
            noteLinks += slugs.contains(edge.value("from").toString()) && slugs.contains(edge.value("to").toString());
        }
        // The lower bounds keep the test from passing on an empty graph, where the loops above
        // would check nothing.
        QVERIFY(noteNodes >= 50);
        QVERIFY(noteLinks >= 50);  // the notes' own [[links]], so related notes show

        const QJsonObject page = client->send("GET", QStringLiteral("/api/world/bots/finance"), token).json();
        int learnedNotes = 0;
        for (const QJsonValue& value : page.value("learned").toArray()) {
            const QString noteId = value.toObject().value("noteId").toString();
            // A learned item need not come from a note. Those without an id are passed over, and
            // the count at the end demands at least one that has it.
            if (noteId.isEmpty()) continue;
            QVERIFY2(notes.contains(noteId), qPrintable(noteId));
            ++learnedNotes;
        }
        QVERIFY(learnedNotes > 0);
    }
};

QL_TEST(TestDemoNotesRoutes)
#include "tst_DemoNotesRoutes.moc"
