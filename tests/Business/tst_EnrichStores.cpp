// The enrichment store and the lead list against a local server: refusals, the bodies sent, the
// subject's encoding, the paid lookup, and what failures leave on show.

#include "Quorlith/Stores/Business/EnrichStore.h"
#include "Quorlith/Stores/Business/LeadListStore.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QTest>

namespace {
using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");

// Both arguments are pasted in without escaping, so id must be plain text and extra must begin
// with a comma: ,"leadId":"x" lands just after saved and before the closing brace.
QByteArray enrichment(const char* id, const char* extra = "") {
    return QByteArray(R"({"id":")") + id +
           R"(","subject":"s","phones":[],"emails":[],"socials":[],"sources":[],"offers":[],"costUsd":0,"checkedAt":"t","checkedBy":"b","saved":true)" +
           extra + "}";
}

// Member order matters. The stores' initialisers use server, net and tokens, so those are declared
// first; destruction runs in reverse, so the tokens both stores point to outlive them.
struct Rig {
    FakeService server;
    TestNet net;
    FixedTokens tokens;
    EnrichStore store{net.api(server.base(), &tokens)};
    LeadListStore leads{net.api(server.base(), &tokens)};
    // A destructor's body runs before the members are destroyed, so requests still open are ended
    // while the stores, tokens and server all exist.
    ~Rig() { net.endOpenRequests(); }

    // Call this only after a POST has reached the server, because last() needs a list that is not
    // empty.
    QJsonObject lastBody() const { return Json::parse(server.requests(POST, EnrichStore::enrichPath).last().body).toObject(); }
};
}  // namespace

// Each test makes its own Rig, sets the server's answer, then awaits the store call. Awaiting
// gives ok() even when a lookup is refused or fails, so the outcome has to be read from error(),
// result() and the server's request count. Setting an answer again for the same route replaces the
// earlier one.
class TestEnrichStores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Phone and location are filled in to show that they do not make a request worth sending
    // without a lead, company, website or the like.
    void emptyRequestIsRefusedUnsent() {
        Rig rig;
        QLEnrichRequest request;
        request.website = QStringLiteral(" \n ");
        request.phone = QStringLiteral("555");
        request.location = QStringLiteral("Portland");
        QVERIFY(await(rig.store.enrich(request)).ok());
        QCOMPARE(rig.store.error(), std::optional<QString>(EnrichStore::emptyRequestWords));
        // Counts requests of every kind, so the refusal happens before anything goes out.
        QCOMPARE(rig.server.requests().size(), 0);
        QVERIFY(!rig.store.running());
        // A refused request is not remembered either: last() still equals a default request.
        QCOMPARE(rig.store.last(), QLEnrichRequest{});
    }

    void runSendsTrimmedFieldsThenPaidOnce() {
        Rig rig;
        rig.server.on(POST, EnrichStore::enrichPath, Response::json(enrichment("e1")));
        QLEnrichRequest request;
        request.company = QStringLiteral("  Tidewater Bakery \n");
        // An email that is set but blank and a paid list that is set but empty both drop out,
        // leaving company alone in the body.
        request.email = QString();
        request.paid = QStringList{};
        QVERIFY(await(rig.store.enrich(request)).ok());
        QCOMPARE(rig.lastBody(), QJsonObject({{QStringLiteral("company"), QStringLiteral("Tidewater Bakery")}}));
        QCOMPARE(rig.store.result()->id, QStringLiteral("e1"));
        QVERIFY(!rig.store.running());

        // runPaid takes no request of its own. It repeats the fields of the last run, already
        // trimmed, and adds the offer's source as the one paid entry.
        QLPaidOffer offer;
        offer.source = QStringLiteral("google_places");
        QVERIFY(await(rig.store.runPaid(offer)).ok());
        QCOMPARE(rig.lastBody(), QJsonObject({{QStringLiteral("company"), QStringLiteral("Tidewater Bakery")},
                                              {QStringLiteral("paid"), QJsonArray{QStringLiteral("google_places")}}}));
        // One POST for each call: the free run and the paid one.
        QCOMPARE(rig.server.count(POST, EnrichStore::enrichPath), 2);
    }

    void failedRunKeepsTheResult() {
        Rig rig;
        rig.server.on(POST, EnrichStore::enrichPath, Response::json(enrichment("e1")));
        QLEnrichRequest request;
        request.website = QStringLiteral("a.test");
        QVERIFY(await(rig.store.enrich(request)).ok());
        // The status is a failure but the body has its own words, and those are what error() must
        // show.
        rig.server.on(POST, EnrichStore::enrichPath, Response::json(R"({"error":"The lookup is busy right now."})", 429));
        QVERIFY(await(rig.store.enrich(request)).ok());
        // The earlier answer stays on show beside the error, so a busy service does not blank the
        // page.
        QCOMPARE(rig.store.result()->id, QStringLiteral("e1"));
        QCOMPARE(rig.store.error(), std::optional<QString>(QStringLiteral("The lookup is busy right now.")));
        QVERIFY(!rig.store.running());
        QCOMPARE(rig.server.count(POST, EnrichStore::enrichPath), 2);  // never repeated by itself
        // A good run clears the error.
        rig.server.on(POST, EnrichStore::enrichPath, Response::json(enrichment("e2")));
        QVERIFY(await(rig.store.enrich(request)).ok());
        QCOMPARE(rig.store.error(), std::nullopt);
    }

    void latestIsOneEncodedParameterAndLoadsOnce() {
        Rig rig;
        // The colon, ampersand and equals sign are escaped. Left bare, the ampersand would end the
        // subject at lead:x and start a second parameter, y.
        QCOMPARE(EnrichStore::latestPath(QStringLiteral("lead:x&y=z")), QStringLiteral("/api/world/enrich?subject=lead%3Ax%26y%3Dz"));
        // A plus sign must become %2B because many servers read a bare one as a space. The slash
        // and question mark may stand as they are inside a query.
        QCOMPARE(EnrichStore::latestPath(QStringLiteral("a b+c/d?")), QStringLiteral("/api/world/enrich?subject=a%20b%2Bc/d?"));
        // The route is given without its query, while the request recorded below keeps the full
        // path with it.
        rig.server.on(GET, QStringLiteral("/api/world/enrich"), Response::json("{}"));
        QVERIFY(await(rig.store.loadLatest(QStringLiteral("lead:x&y=z"))).ok());
        const FakeService::Request sent = rig.server.requests(GET, QStringLiteral("/api/world/enrich")).last();
        QCOMPARE(sent.path, QStringLiteral("/api/world/enrich?subject=lead%3Ax%26y%3Dz"));
        // An answer without an enrichment means nothing has been looked up yet: no result, and no
        // error either.
        QCOMPARE(rig.store.result(), std::nullopt);
        QCOMPARE(rig.store.error(), std::nullopt);

        rig.server.on(GET, QStringLiteral("/api/world/enrich"), Response::json("{\"enrichment\":" + enrichment("e7", R"(,"leadId":"x")") + "}"));
        QVERIFY(await(rig.store.loadLatest(QStringLiteral("lead:x"))).ok());
        QCOMPARE(rig.store.result()->id, QStringLiteral("e7"));
        // The same subject again, now with e7 on show. The count of 2 below is one GET for the
        // empty answer and one for e7, with none for this call.
        QVERIFY(await(rig.store.loadLatest(QStringLiteral("lead:x"))).ok());
        QCOMPARE(rig.server.count(GET, QStringLiteral("/api/world/enrich")), 2);  // nothing sent with a result on show
    }

    void paidLookupOnALoadedLeadResult() {
        // A lead's page names its lead before anything runs, so the paid lookup of a loaded result is sent.
        Rig rig;
        // This enrichment has no leadId key, so the lead id in the body checked below cannot have
        // been read from it.
        rig.server.on(GET, QStringLiteral("/api/world/enrich"), Response::json("{\"enrichment\":" + enrichment("e7") + "}"));
        rig.server.on(POST, EnrichStore::enrichPath, Response::json(enrichment("e8")));
        QLEnrichRequest lead;
        lead.leadId = QStringLiteral("lead-1");
        // Gives runPaid a request to build on, since no enrich() call comes before it here. It has
        // to come before the paid lookup.
        rig.store.startFrom(lead);
        QVERIFY(await(rig.store.loadLatest(QStringLiteral("lead:lead-1"))).ok());
        QLPaidOffer offer;
        offer.source = QStringLiteral("google_places");
        QVERIFY(await(rig.store.runPaid(offer)).ok());
        QCOMPARE(rig.store.error(), std::nullopt);
        QCOMPARE(rig.lastBody(), QJsonObject({{QStringLiteral("leadId"), QStringLiteral("lead-1")},
                                              {QStringLiteral("paid"), QJsonArray{QStringLiteral("google_places")}}}));
        // The paid answer replaces the loaded e7.
        QCOMPARE(rig.store.result()->id, QStringLiteral("e8"));
    }

    // Walks through the list's states in order: not loaded, loaded without a readable list, loaded
    // with rows, a failure that keeps those rows, and truly empty.
    void leadStates() {
        Rig rig;
        const QString path = LeadListStore::leadsPath;
        QVERIFY(!rig.leads.loaded());
        rig.server.on(GET, path, Response::json("{}"));
        QVERIFY(await(rig.leads.load()).ok());
        // loaded() says that a load has finished, not that it succeeded, so it is true here
        // together with an error.
        QVERIFY(rig.leads.loaded());
        QCOMPARE(rig.leads.error(), std::optional<QString>(QStringLiteral("Leads could not be read right now. Press F5 to try again.")));
        // The ids are out of alphabetical order so that sorting in the store would show, and only
        // the first lead has a phone, which is optional.
        rig.server.on(GET, path, Response::json(R"({"leads":[{"id":"b","source":"Call","createdAt":"t","phone":"555"},{"id":"a","source":"Form","createdAt":"t"}]})"));
        QVERIFY(await(rig.leads.load()).ok());
        QCOMPARE(rig.leads.error(), std::nullopt);
        QCOMPARE(rig.leads.leads().size(), 2);
        QCOMPARE(rig.leads.leads().first().id, QStringLiteral("b"));  // the service's order
        // A failure keeps the rows; so does a lead that breaks the record, which fails the whole answer.
        rig.server.on(GET, path, Response::json(R"({"leads":[{"id":"c","createdAt":"t"}]})"));
        QVERIFY(await(rig.leads.load()).ok());
        // Lead c has no source. A broken record gets different words from a missing list, and the
        // two earlier rows remain.
        QCOMPARE(rig.leads.error(), std::optional<QString>(QStringLiteral("The server sent something unreadable.")));
        QCOMPARE(rig.leads.leads().size(), 2);
        // An empty array is a good answer, unlike the missing key at the start: it clears both the
        // error and the old rows.
        rig.server.on(GET, path, Response::json(R"({"leads":[]})"));
        QVERIFY(await(rig.leads.load()).ok());
        QCOMPARE(rig.leads.error(), std::nullopt);
        QVERIFY(rig.leads.leads().isEmpty());
    }
};

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp rather
// than a header.
QL_TEST(TestEnrichStores)
#include "tst_EnrichStores.moc"
