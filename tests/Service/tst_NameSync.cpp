/*
 * Runs NameSync against a fake service to check that a name is kept the same here and there. A
 * push stores the name in the preferences and sends it with a PUT; if that fails, a pending flag
 * stays behind, and a later pull uses it to decide whether to send the name again or to follow the
 * service. The pull's value is true when no name is known at all. The tests look at three things:
 * the PUT bodies received, the stored own name and the pending flag.
 */
#include "Quorlith/Service/NameSync.h"
#include "Quorlith/Service/YourNameStore.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace {

const QString path = QStringLiteral("/api/world/account/name");


}

class TestNameSync : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FixedTokens> tokens;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<YourNameStore> names;
    std::unique_ptr<NameSync> sync;

    // Gives the bodies of the PUTs received so far in order, so a test can check what was sent,
    // how often and in which sequence.
    [[nodiscard]] QList<QJsonObject> putBodies() const {
        QList<QJsonObject> bodies;
        for (const auto& request : service->requests("PUT", path)) bodies << QJsonDocument::fromJson(request.body).object();
        return bodies;
    }
    [[nodiscard]] std::optional<QString> own() const { return preferences.app().string(YourNameStore::ownNameKey); }
    // A flag that was never set reads as not pending.
    [[nodiscard]] bool pending() const { return preferences.app().flag(YourNameStore::pendingKey).value_or(false); }

private Q_SLOTS:
    void init() {
        // The preferences are a member of the class and outlive each test, unlike the objects made
        // anew below.
        for (const QString& key : {YourNameStore::firstNameKey, YourNameStore::ownNameKey, YourNameStore::pendingKey})
            preferences.app().remove(key);
        service = std::make_unique<FakeService>();
        tokens = std::make_unique<FixedTokens>();
        network = std::make_unique<QNetworkAccessManager>();
        names = std::make_unique<YourNameStore>(preferences.app());
        // The API gets plain pointers to the tokens and the network, and NameSync a reference to
        // the names, so all of these must exist before sync and outlast it.
        API::Links links;
        links.network = network.get();
        sync = std::make_unique<NameSync>(API(service->base(), tokens.get(), links), *names);
        // A PUT succeeds unless a test says otherwise. No GET is set up here, so each test that
        // pulls has to supply its own answer.
        service->on("PUT", path, FakeService::Response::json("{}"));
    }
    void cleanup() {
        // The reverse of the order in init: sync goes first because it uses all the others.
        sync.reset();
        names.reset();
        network.reset();
        tokens.reset();
        service.reset();
    }

    void pushSendsTheStoredName() {
        QVERIFY(await(sync->push(QStringLiteral("  Ada  "))).ok());
        QCOMPARE(putBodies(), (QList<QJsonObject>{QJsonObject{{"name", "Ada"}}}));
        QCOMPARE(own(), std::optional<QString>(QStringLiteral("Ada")));
        QVERIFY(!pending());

        QVERIFY(await(sync->push(QString(40, QLatin1Char('z')))).ok());
        // The name sent is the shortened one, 30 of the 40 letters, not the text passed in.
        QCOMPARE(putBodies().last(), (QJsonObject{{"name", QString(30, QLatin1Char('z'))}}));
    }

    void emptyPushRemovesTheName() {
        preferences.app().setString(YourNameStore::ownNameKey, QStringLiteral("Ada"));
        QVERIFY(await(sync->push(QString())).ok());
        QVERIFY(!own());
        // Removing a name is sent as an object without the member, not as a null or an empty text.
        QCOMPARE(service->requests("PUT", path).first().body, QByteArray("{}"));
    }

    void failedPushKeepsPendingAndAnEmptyPullPushesAgain() {
        service->on("PUT", path, FakeService::Response::json(R"({"error":"Down for a moment."})", 503));
        // The push completes without an error even though the service answered 503. Only the
        // pending flag tells that the name hasn't arrived.
        QVERIFY(await(sync->push(QStringLiteral("Ada"))).ok());
        QVERIFY(pending());
        service->on("PUT", path, FakeService::Response::json("{}"));
        // A null name means that the service has none. As the flag is still set, the pull takes
        // the local name as unsent and doesn't delete it.
        service->on("GET", path, FakeService::Response::json(R"({"name":null})"));
        const auto pulled = await(sync->pull());
        QCOMPARE(*pulled.value, false);
        // The failed PUT and the one made by the pull. The second succeeds, which clears the flag.
        QCOMPARE(putBodies().size(), 2);
        QCOMPARE(putBodies().last(), (QJsonObject{{"name", "Ada"}}));
        QVERIFY(!pending());
    }

    void latestPushWins() {
        // The first PUT is slow: the later names must not be overtaken by it, and only the last one goes.
        const auto firstPut = FakeService::hold();
        auto puts = std::make_shared<std::atomic<int>>(0);
        service->on("PUT", path, [firstPut, puts](const FakeService::Request&) {
            const FakeService::Response response = FakeService::Response::json("{}");
            // fetch_add returns the count before adding, so 0 picks out the first PUT alone; later
            // ones are answered at once.
            return puts->fetch_add(1) == 0 ? response.held(firstPut) : response;
        });
        // None of the three is awaited yet, so the second and third are asked for while the first
        // is still unanswered.
        auto first = sync->push(QStringLiteral("Ada"));
        auto second = sync->push(QStringLiteral("Bea"));
        auto third = sync->push(QStringLiteral("Cy"));
        // The first request must have reached the service before it is released; otherwise the
        // test would not show what happens to names that come in during a running PUT.
        QVERIFY(QTest::qWaitFor([&] { return firstPut->waiting() == 1; }, QLTest::waitMs));
        firstPut->release();
        QVERIFY(await(std::move(first)).ok());
        QVERIFY(await(std::move(second)).ok());
        QVERIFY(await(std::move(third)).ok());
        // "Bea" was replaced by "Cy" while waiting and is never sent, yet its push still completes
        // without an error like the others.
        QCOMPARE(putBodies(), (QList<QJsonObject>{QJsonObject{{"name", "Ada"}}, QJsonObject{{"name", "Cy"}}}));
        QCOMPARE(own(), std::optional<QString>(QStringLiteral("Cy")));
        QVERIFY(!pending());
    }

    // The columns ending in Before, with firstName, set up the preferences; status and answer are
    // what the GET returns. puts is the number of PUTs the pull itself makes, and unknown is its
    // value.
    void pullTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("pendingBefore");
        QTest::addColumn<QString>("ownBefore");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("ownAfter");
        QTest::addColumn<bool>("pendingAfter");
        QTest::addColumn<int>("puts");
        QTest::addColumn<bool>("unknown");
        // A name held by the service wins even over an unsent local one: it is taken over, the
        // flag is cleared and nothing is sent.
        QTest::newRow("service name replaces a pending one") << 200 << QByteArray(R"({"name":"Bea"})") << true << "Ada" << ""
                                                            << "Bea" << false << 0 << false;
        QTest::newRow("service name, none here") << 200 << QByteArray(R"({"name":"Bea"})") << false << "" << ""
                                                 << "Bea" << false << 0 << false;
        QTest::newRow("none there, pending here: pushed") << 200 << QByteArray("{}") << true << "Ada" << ""
                                                          << "Ada" << false << 1 << false;
        // An empty name is treated like an absent one. With no local name there is nothing to
        // send, so no PUT is made and the flag stays set.
        QTest::newRow("none there, pending, nothing here") << 200 << QByteArray(R"({"name":""})") << true << "" << ""
                                                           << "" << true << 0 << true;
        // Without the flag the local name counts as already sent, so its absence on the service
        // means it was removed there, and it is removed here too.
        QTest::newRow("none there, not pending: removed") << 200 << QByteArray("{}") << false << "Ada" << ""
                                                          << "" << false << 0 << true;
        // The own name goes just as above, but a first name is enough for unknown to be false.
        QTest::newRow("removed, first name still known") << 200 << QByteArray("{}") << false << "Ada" << "Ada"
                                                         << "" << false << 0 << false;
        QTest::newRow("none anywhere") << 200 << QByteArray("{}") << false << "" << "" << "" << false << 0 << true;
        // A failed GET says nothing about the name, so neither the own name nor the flag changes,
        // and unknown depends on local names alone.
        QTest::newRow("failed, first name known") << 500 << QByteArray("{}") << true << "" << "Ada" << "" << true << 0 << false;
        QTest::newRow("failed, own name kept") << 503 << QByteArray("{}") << false << "Ada" << "" << "Ada" << false << 0 << false;
        QTest::newRow("failed, nothing known") << 500 << QByteArray("{}") << false << "" << "" << "" << false << 0 << true;
    }
    void pullTable() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, pendingBefore);
        QFETCH(QString, ownBefore);
        QFETCH(QString, firstName);
        QFETCH(QString, ownAfter);
        QFETCH(bool, pendingAfter);
        QFETCH(int, puts);
        QFETCH(bool, unknown);
        // Values are written only where the row has them, so an empty column means that the key is
        // absent, as init left it, and not that it holds an empty text.
        if (pendingBefore) preferences.app().setFlag(YourNameStore::pendingKey, true);
        if (!ownBefore.isEmpty()) preferences.app().setString(YourNameStore::ownNameKey, ownBefore);
        if (!firstName.isEmpty()) preferences.app().setString(YourNameStore::firstNameKey, firstName);
        service->on("GET", path, FakeService::Response::json(answer, status));
        const auto outcome = await(sync->pull());
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, unknown);
        QCOMPARE(own().value_or(QString()), ownAfter);
        QCOMPARE(pending(), pendingAfter);
        // Read as soon as the pull has completed, so a PUT that it makes must have reached the
        // service by then. Rows with 0 make sure that no needless one is sent.
        QCOMPARE(service->count("PUT", path), puts);
    }
};

QL_TEST(TestNameSync)
#include "tst_NameSync.moc"
