/*
 * Exercises the store behind a bot's page: loads by GET, saves by PATCH, and what happens when
 * their answers overlap. BotPages hands out one store per id, and the tests read its state after
 * awaiting a call. A refused load shows up in problem(), while a refused save hands its text back
 * in the result. The overlap tests hold one answer open with a stream, start another request, then
 * release the first and check which page stands.
 */
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString get = QStringLiteral("GET");
const QString patch = QStringLiteral("PATCH");
const QString pagePath = QStringLiteral("/api/world/bots/b1");

// The name goes into the JSON as it is, so it must hold no quote or backslash.
QByteArray pageNamed(const char* name) {
    return QByteArray(R"({"id":"b1","name":")") + name + R"("})";
}

std::optional<QString> nameOf(const BotPageStore& store) {
    return store.page() ? store.page()->name : std::nullopt;
}

}

class TestBotPageStore : public QObject {
    Q_OBJECT
    TestNet net;
    FixedTokens tokens;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<BotPages> pages;

    BotPageStore& store(const QString& id = QStringLiteral("b1")) { return pages->store(id); }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        pages = std::make_unique<BotPages>(net.api(service->base(), &tokens));
    }
    void cleanup() {
        // Open requests end first, then the stores go, and the service they talk to goes last.
        net.endOpenRequests();
        pages.reset();
        service.reset();
    }

    void loadKeepsThePageWhenItFails() {
        service->onSequence(get, pagePath,
                            {FakeService::Response::json(pageNamed("Nova")),
                             FakeService::Response::json(R"({"error":"That bot is resting now."})", 409),
                             FakeService::Response::json(pageNamed("Nova 2"))});
        QVERIFY(await(store().load()).ok());
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Nova")));
        QVERIFY(!store().problem() && !store().loading());

        QSignalSpy changed(&store(), &BotPageStore::changed);
        // ok() holds although the service answers 409: the refusal is found in problem() instead,
        // and the page from the first load stays in place.
        QVERIFY(await(store().load()).ok());
        QCOMPARE(store().problem(), std::optional<QString>(QStringLiteral("That bot is resting now.")));
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Nova")));
        QVERIFY(!store().loading());
        QVERIFY(changed.count() >= 2);  // loading on, then problem and loading off

        QVERIFY(await(store().load()).ok());
        QVERIFY(!store().problem());
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Nova 2")));
    }

    void anIdIsOneEncodedSegment() {
        // The id must stay one path segment, so the space becomes %20, the slash %2F and the
        // question mark %3F. Left bare, the slash would split the path and the question mark would
        // begin a query.
        service->on(get, QStringLiteral("/api/world/bots/a%20b%2F..%3F"), FakeService::Response::json(pageNamed("X")));
        BotPageStore& odd = store(QStringLiteral("a b/..?"));
        QVERIFY(await(odd.load()).ok());
        QCOMPARE(nameOf(odd), std::optional<QString>(QStringLiteral("X")));
        QCOMPARE(&pages->store(QStringLiteral("a b/..?")), &odd);  // one store per bot
    }

    void saveAppliesTheAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");  // the page's name afterwards
        QTest::addColumn<QString>("said");  // "-" for none
        QTest::newRow("words and page") << QByteArray(R"({"words":["Got it.","I will ask first."],"page":{"id":"b1","name":"New"}})")
                                        << "New" << "Got it. I will ask first.";
        QTest::newRow("words, no page") << QByteArray(R"({"words":["Got it."]})") << "Old" << "Got it.";
        // An empty word list sets said to an empty string, while an answer without words leaves it
        // unset. The page lacks its id, so it is ignored and Old stays, yet the save still
        // succeeds.
        QTest::newRow("page without id") << QByteArray(R"({"words":[],"page":{"name":"New"}})") << "Old" << "";
        QTest::newRow("empty answer") << QByteArray("{}") << "Old" << "-";
    }
    void saveAppliesTheAnswer() {
        QFETCH(QByteArray, answer);
        service->on(get, pagePath, FakeService::Response::json(pageNamed("Old")));
        service->on(patch, pagePath, FakeService::Response::json(answer));
        QVERIFY(await(store().load()).ok());
        const auto result = await(store().save({BotChange::purpose(QStringLiteral("Invoices"))}));
        QVERIFY(result.ok());
        // The result carries an optional text: none means saved, a text is the reason it was not.
        QVERIFY(!result.value->has_value());
        QTEST(nameOf(store()).value_or(QString()), "name");
        QTEST(store().said().value_or(QStringLiteral("-")), "said");
        const auto sent = service->requests(patch, pagePath);
        QCOMPARE(Json::parse(sent.last().body).toObject(),
                 (QJsonObject{{"change", QJsonObject{{"kind", "purpose"}, {"purpose", "Invoices"}}}}));
    }

    void aFailedSaveChangesNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("conflict with words") << QByteArray(R"({"error":"Someone changed it just now."})") << 409
                                             << "Someone changed it just now.";
        QTest::newRow("words not a list") << QByteArray(R"({"words":"Got it."})") << 200
                                          << "The server sent something unreadable.";
    }
    void aFailedSaveChangesNothing() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        service->on(get, pagePath, FakeService::Response::json(pageNamed("Old")));
        // The first save succeeds and leaves its words in said, so there is something the failing
        // second one could wrongly wipe.
        service->onSequence(patch, pagePath,
                            {FakeService::Response::json(R"({"words":["Earlier."]})"), FakeService::Response::json(body, status)});
        QVERIFY(await(store().load()).ok());
        QVERIFY(await(store().save({BotChange::dailyLimit(20)})).ok());
        // The spy starts after the good save, so a count of 0 means that the failing one did not
        // signal even a passing state.
        QSignalSpy changed(&store(), &BotPageStore::changed);
        const auto result = await(store().save({BotChange::dailyLimit(25)}));
        QTEST(result.value->value_or(QString()), "text");
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store().said(), std::optional<QString>(QStringLiteral("Earlier.")));
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Old")));
    }

    void savesGoOutOneAfterTheOther() {
        // The stream leaves the first save unanswered until finish(), and waiting for opened()
        // makes sure it has reached the service before the second is made.
        auto first = service->stream(patch, pagePath, 200, "application/json");
        auto one = store().save({BotChange::purpose(QStringLiteral("first"))});
        QTRY_VERIFY(first->opened());
        // Later saves are answered at once; they must not leave before the first is answered.
        service->on(patch, pagePath, FakeService::Response::json(R"({"page":{"id":"b1","name":"Second"}})"));
        auto two = store().save({BotChange::purpose(QStringLiteral("second"))});
        QVERIFY(requestBarrier(net.network, *service));
        // Two saves were asked for, but one PATCH has arrived: the second is still queued.
        QCOMPARE(service->count(patch, pagePath), 1);

        // This answer lets the queued save go out. The answers are applied in the order of the
        // saves, so Second is the name that remains.
        first->push(R"({"page":{"id":"b1","name":"First"}})");
        first->finish();
        QVERIFY(await(std::move(one)).ok());
        QVERIFY(await(std::move(two)).ok());
        const auto sent = service->requests(patch, pagePath);
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.last().body.contains("second"));
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Second")));
    }

    void aLoadOlderThanASaveIsDropped() {
        service->on(get, pagePath, FakeService::Response::json(pageNamed("Old")));
        QVERIFY(await(store().load()).ok());
        auto held = service->stream(get, pagePath, 200, "application/json");
        auto loading = store().load();
        QTRY_VERIFY(held->opened());
        QVERIFY(store().loading());
        service->on(patch, pagePath, FakeService::Response::json(R"({"page":{"id":"b1","name":"Saved"}})"));
        QVERIFY(await(store().save({BotChange::askLevel(QStringLiteral("often"))})).ok());
        // The load left before the save was answered: its page is older and must not win.
        held->push(pageNamed("Stale"));
        held->finish();
        // The late load still ends as ok and only its page is dropped. It must also switch loading
        // off, or the store would seem busy for ever.
        QVERIFY(await(std::move(loading)).ok());
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Saved")));
        QVERIFY(!store().loading() && !store().problem());
    }

    void theNewestLoadWins() {
        // The same race between two loads: the first is held, the second is sent and answered with
        // Newer, and only then does Older arrive. What counts is the order in which loads were
        // started, not that of their answers.
        auto slow = service->stream(get, pagePath, 200, "application/json");
        auto first = store().load();
        QTRY_VERIFY(slow->opened());
        service->on(get, pagePath, FakeService::Response::json(pageNamed("Newer")));
        QVERIFY(await(store().load()).ok());
        slow->push(pageNamed("Older"));
        slow->finish();
        QVERIFY(await(std::move(first)).ok());
        QCOMPARE(nameOf(store()), std::optional<QString>(QStringLiteral("Newer")));
        QVERIFY(!store().loading());
    }
};

QL_TEST(TestBotPageStore)
#include "tst_BotPageStore.moc"
