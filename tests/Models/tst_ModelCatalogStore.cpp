/*
 * Drives a model catalog store against a scripted fake service and checks its state, the requests
 * it sent and the preferences it wrote. Cases build their own ModelsFixture, script answers for
 * GET and PUT on one path, and await the store's tasks. A task's ok() tells that it ran through;
 * the optional string inside its value is the service's refusal, empty on success. Calling make()
 * within a case builds the store again over the same preferences, which stands for a relaunch.
 * Where a case has to look at the store between request and answer, it holds the answer and
 * releases it later.
 */
#include "Quorlith/Platform/Notices.h"
#include "tests/Models/ModelsFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString path = QStringLiteral("/api/world/models/catalog");

// The two makers differ on purpose: claude has three routes and a model, gemini has neither and so
// counts as unable to run. Bot b1 has the only pick, so a lookup for another scope has nothing to
// find.
QJsonObject catalogJson(const QJsonArray& recent = {}) {
    const auto route = [](const char* id, int order) {
        return QJsonObject{{"id", id}, {"kind", "key"}, {"title", QString::fromLatin1(id).toUpper()}, {"order", order}};
    };
    QJsonObject json{{"makers", QJsonArray{QJsonObject{{"id", "claude"}, {"name", "Claude"}, {"logo", "claude-logo"},
                                                       {"routes", QJsonArray{route("a", 1), route("b", 2), route("c", 3)}},
                                                       {"models", QJsonArray{QJsonObject{{"id", "opus"}, {"name", "Claude Opus"}}}}},
                                           QJsonObject{{"id", "gemini"}, {"name", "Gemini"}}}},
                     {"picks", QJsonObject{{"bots", QJsonObject{{"b1", QJsonObject{{"maker", "claude"}, {"model", "opus"}}}}}}}};
    // Left out when empty instead of being sent as an empty array, because a present but empty
    // list has a meaning of its own: it overrides the local recents.
    if (!recent.isEmpty()) json.insert("recent", recent);
    return json;
}

// Call it only after a load that brought in claude, since the catalog and the maker are
// dereferenced directly. The order of the ids is the store's current route order.
QStringList routeIds(const ModelCatalogStore& store) {
    QStringList ids;
    for (const ModelCatalogView::Route& route : store.catalog()->maker(QStringLiteral("claude"))->routes) ids << route.id;
    return ids;
}

}

class TestModelCatalogStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chatPickStaysOnThisComputer() {
        ModelsFixture f;
        // chatPick() is empty while nothing is chosen, whereas pick() answers automatic for the
        // same state.
        QVERIFY(f.catalog->chatPick() == std::nullopt);
        QCOMPARE(f.catalog->pick(ModelScope::chat()), CatalogPick::automatic());
        // The star opens the task's value; the optional left over is the refusal, so an empty one
        // means the pick was taken.
        QCOMPARE(*await(f.catalog->setPick(CatalogPick::model("claude", "opus"), ModelScope::chat())).value, std::optional<QString>());
        QCOMPARE(f.service.requests().size(), 0);
        // Compared byte for byte: compact JSON with the keys in the sorted order QJsonObject
        // writes.
        QCOMPARE(f.preferences.app().data(ModelCatalogStore::pickKey), QByteArray(R"({"maker":"claude","model":"opus"})"));
        // The next launch reads it back.
        f.make();
        QCOMPARE(f.catalog->pick(ModelScope::chat()), CatalogPick::model("claude", "opus"));
        // No catalog is loaded here, so the name is built from the id "opus". With a loaded
        // catalog the same model is called "Claude Opus", as savesAnswerWithASentence expects.
        QCOMPARE(f.catalog->chatPickModelName(), QStringLiteral("Opus"));
        QCOMPARE(f.catalog->chatPickLogo(), QStringLiteral("claude"));
        // Auto clears it and its preference.
        QVERIFY(await(f.catalog->setPick(CatalogPick::automatic(), ModelScope::chat())).ok());
        QVERIFY(!f.catalog->chatPick());
        QVERIFY(!f.preferences.app().contains(ModelCatalogStore::pickKey));
        QVERIFY(!f.catalog->chatPickLogo());
    }

    void recentsDeduplicateAndKeepThree() {
        ModelsFixture f;
        // The list grows as a; b a; a b; c a b; d c a. Picking "a" again moves it to the front
        // instead of adding it twice, and "d" pushes "b" out as the fourth entry.
        for (const char* model : {"a", "b", "a", "c", "d"})
            QVERIFY(await(f.catalog->setPick(CatalogPick::model("m", model), ModelScope::chat())).ok());
        QStringList models;
        for (const ModelCatalogView::Recent& entry : f.catalog->localRecent()) models << entry.model;
        QCOMPARE(models, (QStringList{"d", "c", "a"}));
        f.make();
        QCOMPARE(f.catalog->recents().size(), 3);
        QCOMPARE(f.catalog->recents().at(0).model, QStringLiteral("d"));
    }

    void recentsFromTheCatalog() {
        ModelsFixture f;
        // Puts an entry into the local list first, so that the checks below can tell the service's
        // list from the local one.
        QVERIFY(await(f.catalog->setPick(CatalogPick::model("claude", "opus"), ModelScope::chat())).ok());
        f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson(QJsonArray{
                                          QJsonObject{{"maker", "gemini"}, {"model", "g"}},  // a maker that cannot run
                                          QJsonObject{{"maker", "elsewhere"}, {"model", "e"}}}))));
        QVERIFY(await(f.catalog->load()).ok());
        // Gemini is dropped because the catalog knows it and it has no routes. "elsewhere" is not
        // in the catalog at all and still stays, so an unknown maker is no reason to drop an
        // entry.
        QCOMPARE(f.catalog->recents().size(), 1);
        QCOMPARE(f.catalog->recents().at(0).model, QStringLiteral("e"));
        // An empty list of the service wins over the local one.
        f.service.on("GET", path, FakeService::Response::json(bytes(QJsonObject{{"makers", QJsonArray{}}, {"recent", QJsonArray{}}})));
        QVERIFY(await(f.catalog->load()).ok());
        QVERIFY(f.catalog->recents().isEmpty());
    }

    void loadKeepsTheCatalogOnFailure() {
        ModelsFixture f;
        f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(f.catalog->load()).ok());
        // Copied before the clock moves on by 60 seconds below; a failed load that stamped its own
        // time would then show up as a difference.
        const QDateTime loadedAt = *f.catalog->lastLoaded();
        QCOMPARE(f.catalog->pick(ModelScope::bot("b1", "Nova")), CatalogPick::model("claude", "opus"));
        QCOMPARE(f.catalog->pick(ModelScope::bot("b2", "Other")), CatalogPick::automatic());
        QCOMPARE(f.catalog->pick(ModelScope::account()), CatalogPick::automatic());

        f.service.on("GET", path, FakeService::Response::json("{\"error\":\"Not there.\"}", 404));
        f.service.clearRequests();
        f.now = f.now.addSecs(60);
        // The task is ok() even for a 404. The failure is seen through failed(), with the earlier
        // makers and load time left as they were.
        QVERIFY(await(f.catalog->load()).ok());
        QCOMPARE(f.service.count("GET", path), 1);  // a 404 is not repeated
        QVERIFY(f.catalog->failed());
        QVERIFY(!f.catalog->loading());
        QCOMPARE(f.catalog->catalog()->makers.size(), 2);
        QCOMPARE(*f.catalog->lastLoaded(), loadedAt);
    }

    void savesAnswerWithASentence() {
        ModelsFixture f;
        f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(f.catalog->load()).ok());
        // A refusal: its words, and the model is still recent.
        f.service.on("PUT", path, FakeService::Response::json(R"({"error":"That bot is locked by the owner."})", 403));
        // A 403 does not fail the task either: the text under "error" arrives word for word as the
        // value.
        QCOMPARE(*await(f.catalog->setPick(CatalogPick::model("claude", "opus"), ModelScope::bot("b2", "Nova"))).value,
                 std::optional<QString>(QStringLiteral("That bot is locked by the owner.")));
        QCOMPARE(f.lastBody("PUT", path), (QJsonObject{{"scope", "bot"}, {"id", "b2"}, {"pick", QJsonObject{{"maker", "claude"}, {"model", "opus"}}}}));
        QCOMPARE(f.catalog->localRecent().at(0).name, QStringLiteral("Claude Opus"));
        // All three routes of claude have the kind "key", so the label is the same whichever route
        // the entry was made from.
        QCOMPARE(f.catalog->localRecent().at(0).route, QStringLiteral("your key"));
        // An answer without makers keeps the catalog and counts as success.
        f.service.on("PUT", path, FakeService::Response::json(R"({"makers":[]})"));
        QCOMPARE(*await(f.catalog->setPick(CatalogPick::automatic(), ModelScope::account())).value, std::optional<QString>());
        QCOMPARE(f.catalog->catalog()->makers.size(), 2);
    }

    void routeOrderIsUndoneOnFailure() {
        ModelsFixture f;
        f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(f.catalog->load()).ok());
        // Unknown maker: nothing is sent.
        QVERIFY(!*await(f.catalog->setRouteOrder("nobody", {"a"})).value);
        // An unknown maker ends with an empty refusal, just as a success does, so the request
        // count is what shows that nothing went out.
        QCOMPARE(f.service.count("PUT", path), 0);

        // Holding the answer keeps the PUT in flight, which makes the order shown before the
        // refusal observable.
        const auto refusing = FakeService::hold();
        f.service.on("PUT", path, FakeService::Response::json(R"({"error":"That order did not take."})", 409).held(refusing));
        // Forgets the first load, so that the GET counted at the end can only be the reload.
        f.service.clearRequests();
        // Kept unawaited, because its answer is not released until further down.
        auto task = f.catalog->setRouteOrder("claude", {"c", "a"});
        // Shown at once, with only the named routes.
        QCOMPARE(routeIds(*f.catalog), (QStringList{"c", "a"}));
        QTRY_COMPARE(refusing->waiting(), 1);
        QCOMPARE(routeIds(*f.catalog), (QStringList{"c", "a"}));
        refusing->release();
        const auto outcome = await(std::move(task));
        QCOMPARE(*outcome.value, std::optional<QString>(QStringLiteral("That order did not take.")));
        // Route "b" is back too, although the shown order had left it out: the undo restores the
        // whole former list.
        QCOMPARE(routeIds(*f.catalog), (QStringList{"a", "b", "c"}));
        QCOMPARE(f.lastBody("PUT", path), (QJsonObject{{"maker", "claude"}, {"routes", QJsonArray{"c", "a"}}}));
        // The catalog is read again after a failed order.
        QTRY_COMPARE(f.service.count("GET", path), 1);
        // Lets the reload finish before the fixture is destroyed.
        QTRY_VERIFY(!f.catalog->loading());
    }

    void picksOfOneScopeAreQueued() {
        ModelsFixture f;
        const auto putting = FakeService::hold();
        f.service.on("PUT", path, FakeService::Response::json(bytes(catalogJson())).held(putting));
        const auto pick = [](const char* model) { return CatalogPick::model("claude", model); };
        auto first = f.catalog->setPick(pick("one"), ModelScope::kind("voice"));
        // The first voice pick must be in flight before the next ones are made, otherwise they
        // would have nothing to queue behind.
        QTRY_COMPARE(putting->waiting(), 1);
        auto second = f.catalog->setPick(pick("two"), ModelScope::kind("voice"));
        auto third = f.catalog->setPick(pick("three"), ModelScope::kind("voice"));
        auto other = f.catalog->setPick(pick("four"), ModelScope::kind("chat"));  // another scope goes at once
        QTRY_COMPARE(putting->waiting(), 2);
        // Four picks were made and two are sent: "one" for voice and "four" for chat.
        QCOMPARE(f.service.count("PUT", path), 2);  // the voice picks wait for the first one's answer
        putting->release();
        QVERIFY(await(std::move(third)).ok());
        QVERIFY(await(std::move(first)).ok());
        // The second pick is never sent, yet its task still completes with ok().
        QVERIFY(await(std::move(second)).ok());
        QVERIFY(await(std::move(other)).ok());
        QStringList sent;
        for (const FakeService::Request& request : f.service.requests("PUT", path))
            sent << QJsonDocument::fromJson(request.body).object().value("pick").toObject().value("model").toString();
        // "two" was still waiting when "three" arrived for the same scope and was replaced by it,
        // so three requests serve four picks.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0), QStringLiteral("one"));
        QVERIFY(sent.contains("three") && sent.contains("four") && !sent.contains("two"));
    }

    void accountChangeForgetsThePickAndRecents() {
        ModelsFixture f;
        QVERIFY(await(f.catalog->setPick(CatalogPick::model("claude", "opus"), ModelScope::chat())).ok());
        // The checks follow without waiting, so the store has to clear its state and both
        // preferences while the notice is being posted.
        f.net.notices.post(NoticeName::accountChanged);
        QVERIFY(!f.catalog->chatPick());
        QVERIFY(f.catalog->localRecent().isEmpty());
        QVERIFY(!f.preferences.app().contains(ModelCatalogStore::pickKey));
        QVERIFY(!f.preferences.app().contains(ModelCatalogStore::recentKey));
    }
};

QL_TEST(TestModelCatalogStore)
#include "tst_ModelCatalogStore.moc"
