// Every demo bot's page, as the bot page reads it: its learned items open notes that exist, its
// computer is one of the demo's computers; and the admin view of a page shows what a save left.

#include "Quorlith/Wire/BotPageRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace StandinHarness;

// Compares routes with each other instead of with fixed values: the ids and names found on the
// bots' pages must also turn up in the lists that the brain and machines routes give.
class TestBotPageDemoRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT

    QSet<QString> valuesOf(const QJsonArray& list, const char* key) {
        // A set drops duplicates and makes the lookups simple. An entry without the key adds an
        // empty string, since a missing JSON value reads as one.
        QSet<QString> values;
        for (const QJsonValue& value : list) values.insert(value.toObject().value(key).toString());
        return values;
    }

private Q_SLOTS:
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void everyBotsPageNamesWhatExists() {
        // The limit has to be large enough to bring back every note a page refers to; a note cut
        // off from this list would be reported as one that does not exist.
        const QSet<QString> notes =
            valuesOf(client->send("GET", "/api/world/brain?limit=500&sort=newest", token).json().value("facts").toArray(), "slug");
        const QSet<QString> machines =
            valuesOf(client->send("GET", "/api/world/machines", token).json().value("machines").toArray(), "name");
        // The threads route answers with a bare array, so the body is parsed as a document here
        // instead of being read as an object through json().
        const QSet<QString> bots = valuesOf(QJsonDocument::fromJson(client->send("GET", "/api/world/threads", token).body).array(), "agentId");
        // Without this floor an empty bot list would skip the loop.
        QVERIFY(bots.size() >= 5);
        int learned = 0;
        for (const QString& bot : bots) {
            const Answer answer = client->send("GET", "/api/world/bots/" + bot, token);
            QCOMPARE(answer.status, 200);
            const BotPageView page = BotPageView::fromJson(Json::parse(answer.body));
            for (const auto& item : page.learned) {
                // Learned items without a note have nothing to look up, and they do not count
                // towards the total either.
                if (!item.noteId) continue;
                QVERIFY2(notes.contains(*item.noteId), qPrintable(bot + ": " + *item.noteId));
                ++learned;
            }
            if (page.computer && page.computer->name)
                QVERIFY2(machines.contains(*page.computer->name), qPrintable(bot + ": " + *page.computer->name));
        }
        // The total runs over all bots together, so a single bot may have no linked notes, but the
        // demo as a whole must have at least five.
        QVERIFY(learned >= 5);
    }

    void theAdminViewShowsWhatASaveLeft() {
        const QJsonObject change{{"kind", "purpose"}, {"purpose", "Books, invoices and the bank"}};
        QCOMPARE(client->send("PATCH", "/api/world/bots/finance", token, QJsonObject{{"change", change}}).status, 200);
        // The save went through the client's route and is read back through the admin one, which
        // shows that both work on the same stored page.
        const Answer held = client->admin("/standin/bots/finance");
        QCOMPARE(held.status, 200);
        QCOMPARE(held.json().value("purpose").toString(), QStringLiteral("Books, invoices and the bank"));
        // The same path that just answered 200 to the admin call is refused with 403 when it is
        // sent without credentials.
        QCOMPARE(client->send("GET", "/standin/bots/finance").status, 403);
        QCOMPARE(client->admin("/standin/bots/nobody").status, 404);
    }
};

QL_TEST(TestBotPageDemoRoutes)
#include "tst_BotPageDemoRoutes.moc"
