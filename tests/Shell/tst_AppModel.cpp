/*
 * Checks how AppModel decides a bot's name and look, and what it keeps, forgets or announces as
 * answers, snapshots and saves arrive. The test functions build a model over a FakeService and
 * test preferences, feed it through setters, snapshots or refresh, and read names, looks,
 * overrides and changed notices back. The service is made anew for each function, but the
 * preferences and the snapshot cache live as long as the test object. What one function leaves in
 * those two is there for the next, so init drops the stored main bot and the snapshot test clears
 * up after itself.
 */
#include "Quorlith/BotFace/FaceStore.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/ChatRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The role matters beyond display: lower-cased, it is the key of the bot's override. A bot made
// with "Writer" is found under "writer", one without a role under its id.
Agent bot(const QString& id, const QString& name, std::optional<QString> role = std::nullopt) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.role = std::move(role);
    agent.status = QStringLiteral("on");
    return agent;
}

// Leaves colour, shape and head unset. A name set to an empty string is still a name that is
// present, unlike the unset one of AgentIdentityOverride{}; displayNames uses both.
AgentIdentityOverride named(const QString& name) {
    AgentIdentityOverride over;
    over.name = name;
    return over;
}

// Serves both as a stored snapshot and as the service's answer. Only b1 has a role, so an override
// for it goes under "writer".
const QByteArray twoBots = R"({"enabled":true,"agents":[
    {"id":"b1","name":"Nova","status":"on","role":"Writer"},
    {"id":"b2","name":"Zev","status":"on"}]})";

}

class TestAppModel : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    TestNet net;
    // A pointer, so that init can replace the service and its recorded requests. The models are
    // locals of the test functions and are gone before cleanup resets it.
    std::unique_ptr<FakeService> service;
    FixedTokens tokens;
    // Not handed to the models: one made after a write here has to find the snapshot by itself.
    SnapshotCache snapshots;

    // Needs the service that init makes. Each call gives a fresh model over the same preferences,
    // so a second call shows what a restart would read back. No FaceStore is passed; the test of
    // the faces builds its own model.
    [[nodiscard]] std::unique_ptr<AppModel> makeModel() {
        return std::make_unique<AppModel>(net.api(service->base(), &tokens), preferences.app());
    }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        // A new model reads this preference, so a main bot left by the function before would spoil
        // the cases that start without one.
        preferences.app().remove(AppModel::mainBotPreference);
    }
    void cleanup() { service.reset(); }

    void displayNames() {
        auto model = makeModel();
        model->setAgents({bot("b1", "Nova", QStringLiteral("Writer")), bot("b2", "Zev"), bot("b3", "Ask Zev")});
        // No main agent: the service's default name is the main bot's name.
        QCOMPARE(model->displayName(*model->agent("b2")), QStringLiteral("quorlith"));
        // "Zev" and "Ask Zev" stand for the main bot, so b2 and b3 now both show b1's name.
        model->setMainBotID(QStringLiteral("b1"));
        QCOMPARE(model->displayName(*model->agent("b2")), QStringLiteral("Nova"));
        QCOMPARE(model->displayName(*model->agent("b3")), QStringLiteral("Nova"));

        // The key (role, lower-cased) wins over the id; the id counts when the key's entry has no name.
        QMap<QString, AgentIdentityOverride> overrides;
        // b1's role is "Writer", so "writer" is its key and "b1" only the second place to look.
        overrides.insert(QStringLiteral("writer"), named(QStringLiteral("Quill")));
        overrides.insert(QStringLiteral("b1"), named(QStringLiteral("ById")));
        model->setOverrides(overrides);
        QCOMPARE(model->displayName(*model->agent("b1")), QStringLiteral("Quill"));
        // The entry is still there but has no name, which is what lets the one under the id count.
        overrides.insert(QStringLiteral("writer"), AgentIdentityOverride{});
        model->setOverrides(overrides);
        QCOMPARE(model->displayName(*model->agent("b1")), QStringLiteral("ById"));
        // An empty override name falls back to the bot's own.
        overrides.insert(QStringLiteral("writer"), named(QString()));
        // With the id's entry gone too, nothing but the agent's own name is left to fall back to.
        overrides.remove(QStringLiteral("b1"));
        model->setOverrides(overrides);
        QCOMPARE(model->displayName(*model->agent("b1")), QStringLiteral("Nova"));
        // A "Zev" override on the main bot itself gives the main bot's name.
        overrides.insert(QStringLiteral("writer"), named(QStringLiteral("Zev")));
        // b1 is the main bot here, so "use the main bot's name" would lead back to itself; the
        // service's default name ends that circle.
        model->setOverrides(overrides);
        QCOMPARE(model->displayName(*model->agent("b1")), QStringLiteral("quorlith"));
        QCOMPARE(model->botName(QStringLiteral("nobody")), QStringLiteral("quorlith"));
    }

    void mainBotName_data() {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << " \tAda  " << "Ada";
        QTest::newRow("blank") << "   " << "quorlith";
        QTest::newRow("Zev") << "Zev" << "quorlith";
        QTest::newRow("Ask Zev") << "Ask Zev" << "quorlith";
        // Spaces and tabs are trimmed but a line break is not, so QString::trimmed() in the model
        // would fail this row.
        QTest::newRow("line break kept") << "Ada\n" << "Ada\n";
    }
    void mainBotName() {
        QFETCH(QString, override);
        QFETCH(QString, expected);
        auto model = makeModel();
        // While no main agent is set, the main bot's name is read from the override under "ops".
        model->setOverrides({{QStringLiteral("ops"), named(override)}});
        QCOMPARE(model->mainBotName(), expected);
    }

    void looks() {
        auto model = makeModel();
        AgentIdentityOverride over;
        over.head = QStringLiteral("star");
        over.shape = QStringLiteral("cloud");
        over.color = QStringLiteral("blue");
        model->setOverrides({{QStringLiteral("k"), over}});
        BotLook look = model->lookForKey(QStringLiteral("k"));
        // Head and shape are both set and both name a known shape: the head wins, so star and not
        // cloud.
        QCOMPARE(toString(look.shape), QStringLiteral("star"));
        QCOMPARE(look.hex, QStringLiteral("#4F7FD9"));

        over.head = QStringLiteral("nothing");
        over.color = QStringLiteral("Blue");  // names are case-sensitive: the default colour stays
        model->setOverrides({{QStringLiteral("k"), over}});
        look = model->lookForKey(QStringLiteral("k"));
        // "nothing" is no known shape, so the head is passed over and the shape counts.
        QCOMPARE(toString(look.shape), QStringLiteral("cloud"));
        // The default colour is worked out from the key, so it is compared with defaultLook for
        // the same key rather than with a fixed value.
        QCOMPARE(look.hex, BotLook::defaultLook(u"k").hex);

        // The fallback key is used only when the key has no override.
        model->setOverrides({{QStringLiteral("id9"), AgentIdentityOverride{QStringLiteral("#010203"), std::nullopt, std::nullopt, std::nullopt}}});
        // "role" has no entry of its own, so the one under "id9" gives the colour.
        QCOMPARE(model->lookForKey(QStringLiteral("role"), QStringLiteral("id9")).hex, QStringLiteral("#010203"));

        // "fernhook" is fixed whatever the overrides say.
        model->setOverrides({{QStringLiteral("fernhook"), over}});
        look = model->lookForKey(QStringLiteral("fernhook"));
        QCOMPARE(look, (BotLook{BotShapeKind::circle, QStringLiteral("#22D3EE"), std::nullopt}));
    }

    void aChangeOfTheFacesRedrawsTheLooks() {
        FaceStore faces(preferences.app());
        // The store sits on the shared preferences. Emptying it before the spy exists makes the
        // next setCodes a real change, and the only one counted.
        faces.setCodes({});
        const AppModel model(net.api(service->base(), &tokens), preferences.app(), &faces);
        QSignalSpy changed(&model, &AppModel::changed);
        faces.setCodes({{QStringLiteral("k"), QStringLiteral("f1.round.smile")}});
        QCOMPARE(changed.count(), 1);
        // The code names eyes and a mouth but nothing worn, which reads as BotWear::none.
        QVERIFY(model.lookForKey(QStringLiteral("k")).face == (BotFace{BotEyeStyle::round, BotMouth::smile, BotWear::none}));
        faces.setCodes({{QStringLiteral("k"), QStringLiteral("f1.round.smile")}});  // the same codes: no redraw
        QCOMPARE(changed.count(), 1);
    }

    void mainBotLookWithoutMainAgent() {
        auto model = makeModel();
        QCOMPARE(model->mainBotLook(), (BotLook{BotShapeKind::squircle, QStringLiteral("#4F7FD9"), std::nullopt}));
        AgentIdentityOverride over;
        over.shape = QStringLiteral("gem");
        over.head = QStringLiteral("star");  // not consulted on this path
        over.color = QStringLiteral("Blue");
        model->setOverrides({{QStringLiteral("ops"), over}});
        // The gem comes from the shape, although lookForKey would have taken the head first.
        // "Blue" is not a known name, so the default colour stays.
        QCOMPARE(model->mainBotLook(), (BotLook{BotShapeKind::gem, QStringLiteral("#4F7FD9"), std::nullopt}));
        // With a main agent its own key's look.
        model->setAgents({bot("b1", "Nova")});
        model->setMainBotID(QStringLiteral("b1"));
        // b1 has no role, so its key and its fallback key are both its id.
        QCOMPARE(model->mainBotLook(), model->lookForKey(QStringLiteral("b1"), QStringLiteral("b1")));
    }

    void rowCasts() {
        auto model = makeModel();
        model->setAgents({bot("b1", "Nova", QStringLiteral("Writer"))});
        AskThreadMessage message;
        // A message without an employeeId is cast as the main bot, under the key "ops".
        RowCast cast = model->rowCast(message);
        QCOMPARE(cast.key, QStringLiteral("ops"));
        QCOMPARE(cast.name, QStringLiteral("quorlith"));
        QCOMPARE(cast.look, model->mainBotLook());
        message.employeeId = QStringLiteral("b1");
        cast = model->rowCast(message);
        QCOMPARE(cast.key, QStringLiteral("writer"));
        QCOMPARE(cast.name, QStringLiteral("Nova"));
        message.employeeId = QStringLiteral("ghost");
        cast = model->rowCast(message);
        // An id that no agent has stays the row's key, while the look is borrowed from the main
        // bot.
        QCOMPARE(cast.key, QStringLiteral("ghost"));
        QCOMPARE(cast.look, model->mainBotLook());
    }

    void fillsFromTheLaunchSnapshots() {
        snapshots.write(twoBots, QStringLiteral("/api/world/state"), snapshots.generation());
        snapshots.write(R"({"overrides":{"writer":{"name":"Quill"}}})", QStringLiteral("/api/world/agent-identity"),
                        snapshots.generation());
        // Snapshots are written in the background; a model made before they are done could start
        // empty.
        snapshots.waitForWrites();
        auto model = makeModel();
        QCOMPARE(model->agents().size(), 2);
        QCOMPARE(model->displayName(model->agents().first()), QStringLiteral("Quill"));
        // The bots and the override were there from construction, without one request to the
        // service.
        QVERIFY(service->requests().isEmpty());
        // Otherwise the first snapshots would still be there beside the broken one, and later
        // models would start filled.
        snapshots.clear();
        snapshots.waitForWrites();
        // Undecodable snapshots are skipped.
        snapshots.write("{not json", QStringLiteral("/api/world/state"), snapshots.generation());
        snapshots.waitForWrites();
        QVERIFY(makeModel()->agents().isEmpty());
        snapshots.clear();
        snapshots.waitForWrites();
    }

    void refreshAppliesBothAnswers() {
        service->on("GET", "/api/world/state", FakeService::Response::json(twoBots));
        service->on("GET", "/api/world/agent-identity",
                    FakeService::Response::json(R"({"overrides":{"ops":{"name":"Ada"}}})"));
        auto model = makeModel();
        // Neither of the two bots in the answer has this id, which is what makes refresh forget
        // it.
        model->setMainBotID(QStringLiteral("gone"));
        model->setLoadError(QStringLiteral("old"));
        QVERIFY(await(model->refresh()).ok());
        QCOMPARE(model->agents().size(), 2);
        QVERIFY(!model->loadError());
        // The stored main bot is no longer in the workspace: forgotten, preference included.
        QVERIFY(!model->mainBotID());
        QVERIFY(!preferences.app().contains(AppModel::mainBotPreference));
        // With the main bot forgotten, the name comes from the "ops" override that the same
        // refresh brought.
        QCOMPARE(model->mainBotName(), QStringLiteral("Ada"));
    }

    void refreshFailureKeepsWhatIsKnown() {
        service->on("GET", "/api/world/state", FakeService::Response::json("{}", 500));
        service->on("GET", "/api/world/agent-identity",
                    FakeService::Response::json(R"({"overrides":{"ops":{"name":"New"}},"note":"not stored"})"));
        auto model = makeModel();
        model->setAgents({bot("b1", "Nova")});
        model->setMainBotID(QStringLiteral("b1"));
        model->setOverrides({{QStringLiteral("ops"), named(QStringLiteral("Old"))}});
        // The task ends well even though the service answered 500: a failed load is told through
        // loadError, not through the awaited result.
        QVERIFY(await(model->refresh()).ok());
        QVERIFY(model->loadError().has_value());
        QVERIFY(!model->loadError()->isEmpty());
        QCOMPARE(model->agents().size(), 1);
        // A failed answer says nothing about which bots exist, so the main bot must not be
        // forgotten as it is after a good one.
        QCOMPARE(model->mainBotID(), std::optional<QString>(QStringLiteral("b1")));
        QCOMPARE(preferences.app().string(AppModel::mainBotPreference), std::optional<QString>(QStringLiteral("b1")));
        // An identity answer with a note leaves the overrides alone.
        QCOMPARE(model->overrides().value(QStringLiteral("ops")).name, std::optional<QString>(QStringLiteral("Old")));
    }

    // Two refreshes whose answers cross: the older's, landing last, takes nothing back (its failure
    // does not show over the newer answer, its overrides do not replace the newer ones), and whoever
    // awaited the older refresh finds the newer answers in place.
    void anOlderRefreshLandingLastTakesNothingBack() {
        // Holds back the first answer of each sequence; the second ones go out at once.
        const auto late = FakeService::hold();
        service->onSequence("GET", "/api/world/state",
                            {FakeService::Response::json("{}", 500).held(late), FakeService::Response::json(twoBots)});
        service->onSequence("GET", "/api/world/agent-identity",
                            {FakeService::Response::json(R"({"overrides":{"ops":{"name":"Old"}}})").held(late),
                             FakeService::Response::json(R"({"overrides":{"ops":{"name":"New"}}})")});
        auto model = makeModel();
        QCoro::Task<> older = model->refresh();
        // Both requests of the older refresh must have reached the service before the newer one
        // starts. Otherwise the newer could take the held answers and the two would change places.
        // It also shows that refresh sends both without waiting for either.
        QTRY_COMPARE(late->waiting(), 2);
        QVERIFY(await(model->refresh()).ok());
        QCOMPARE(model->agents().size(), 2);
        // Only now do the older refresh's 500 and its "Old" name arrive, after the newer answers
        // have been applied.
        late->release();
        QVERIFY(await(std::move(older)).ok());
        QCOMPARE(model->agents().size(), 2);
        QVERIFY(!model->loadError());
        QCOMPARE(model->overrides().value(QStringLiteral("ops")).name, std::optional<QString>(QStringLiteral("New")));
    }

    void saveIdentityIsOptimisticAndRollsBack() {
        auto model = makeModel();
        // The last two share the override key "ops", one by its id and the other by its role, but
        // they are saved to different pages.
        model->setAgents({bot("b1", "Nova", QStringLiteral("Writer")), bot("ops", "Zev"), bot("o", "Ops", QStringLiteral("ops"))});
        // The fields are colour, shape, name and head, in that order.
        AgentIdentityOverride kept{QStringLiteral("red"), QStringLiteral("gem"), QStringLiteral("Kept"), QStringLiteral("cat")};
        model->setOverrides({{QStringLiteral("writer"), kept}});

        // Refused: the store's words come back and the override returns.
        service->on("PATCH", "/api/world/bots/b1",
                    FakeService::Response::json(R"({"error":"That look is not allowed here."})", 409));
        QSignalSpy changed(model.get(), &AppModel::changed);
        auto failed = await(model->saveIdentity(*model->agent("b1"), QStringLiteral("star"), QStringLiteral("#112233")));
        // The outer optional is the awaited value, the inner one the error text: an empty inner
        // optional means saved.
        QCOMPARE(failed.value, std::optional<std::optional<QString>>(QStringLiteral("That look is not allowed here.")));
        QCOMPARE(changed.count(), 2);  // shown at once, then put back
        QCOMPARE(model->overrides().value(QStringLiteral("writer")), kept);
        const auto sent = service->requests("PATCH", "/api/world/bots/b1");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(Json::parse(sent.first().body).toObject(),
                 (QJsonObject{{"change", QJsonObject{{"kind", "look"}, {"shape", "star"}, {"color", "#112233"}}}}));

        // Saved: the new look stays, with the name kept and the head dropped. The page is the bot's
        // id; only the bot whose id is "ops" saves to "main".
        service->on("PATCH", "/api/world/bots/b1", FakeService::Response::json("{}"));
        QVERIFY(await(model->saveIdentity(*model->agent("b1"), QStringLiteral("star"), QStringLiteral("plum"))).value->has_value() == false);
        // The old head has to go, since a head wins over a shape: "cat" left in place could hide
        // the star just chosen.
        QCOMPARE(model->overrides().value(QStringLiteral("writer")),
                 (AgentIdentityOverride{QStringLiteral("plum"), QStringLiteral("star"), QStringLiteral("Kept"), std::nullopt}));
        service->on("PATCH", "/api/world/bots/main", FakeService::Response::json("{}"));
        service->on("PATCH", "/api/world/bots/o", FakeService::Response::json("{}", 500));
        QVERIFY(!await(model->saveIdentity(*model->agent("ops"), QStringLiteral("gem"), QStringLiteral("blue"))).value->has_value());
        // A failed save of a bot without an override removes the entry again.
        model->setOverrides({});
        // The overrides were emptied first, so there is no earlier value to put back under "ops"
        // and the entry itself must go.
        QVERIFY(await(model->saveIdentity(*model->agent("o"), QStringLiteral("gem"), QStringLiteral("blue"))).value->has_value());
        QVERIFY(!model->overrides().contains(QStringLiteral("ops")));
        // Still the one save of the bot with the id "ops": the bot with that role went to its own
        // page, "o".
        QCOMPARE(service->requests("PATCH", "/api/world/bots/main").size(), 1);
    }

    void aRollbackNeverUndoesALaterShowing() {
        auto model = makeModel();
        const QString key = QStringLiteral("writer");
        const AgentIdentityOverride first{QStringLiteral("red"), std::nullopt, std::nullopt, std::nullopt};
        const AgentIdentityOverride second{QStringLiteral("blue"), std::nullopt, std::nullopt, std::nullopt};
        // showOverride returns a mark for this one showing, and rollBackOverride acts only while
        // that showing is the one in force. A late failure of an older save therefore cannot wipe
        // out a newer choice.
        const auto a = model->showOverride(key, first);
        const auto b = model->showOverride(key, second);
        QVERIFY(!model->rollBackOverride(a));  // b is in force
        QCOMPARE(model->overrides().value(key), second);
        QVERIFY(model->rollBackOverride(b));
        // Rolling back b restores what was there before it, which is a's value: the refused
        // rollback of a changed nothing.
        QCOMPARE(model->overrides().value(key), first);

        // An equal value shown again is a showing of its own; loaded identities win over both.
        const auto c = model->showOverride(key, first);
        const auto d = model->showOverride(key, first);
        // c and d carry equal values, so comparing values would wrongly let c be rolled back; the
        // mark tells them apart.
        QVERIFY(!model->rollBackOverride(c));
        model->setOverrides({{key, second}});
        // setOverrides ends d's showing, so its mark no longer undoes anything.
        QVERIFY(!model->rollBackOverride(d));
        QCOMPARE(model->overrides().value(key), second);
    }

    void appliesAPagesLook() {
        auto model = makeModel();
        model->setAgents({bot("b1", "Nova", QStringLiteral("Writer"))});
        AgentIdentityOverride old{QStringLiteral("#000000"), QStringLiteral("gem"), QStringLiteral("Q"), QStringLiteral("star")};
        model->setOverrides({{QStringLiteral("writer"), old}});
        QSignalSpy changed(model.get(), &AppModel::changed);
        // No look, or a look for a bot the model does not know, must change nothing and send no
        // notice.
        model->applyIdentityOverride(std::nullopt, QStringLiteral("b1"));
        model->applyIdentityOverride(AppModel::PageLook{QStringLiteral("cloud"), std::nullopt, std::nullopt}, QStringLiteral("ghost"));
        QCOMPARE(changed.count(), 0);
        model->applyIdentityOverride(AppModel::PageLook{QStringLiteral("cloud"), std::nullopt, std::nullopt}, QStringLiteral("b1"));
        const AgentIdentityOverride now = model->overrides().value(QStringLiteral("writer"));
        // The look brought only a shape: colour and name are kept, and the head is dropped so that
        // the new shape shows.
        QCOMPARE(now, (AgentIdentityOverride{QStringLiteral("#000000"), QStringLiteral("cloud"), QStringLiteral("Q"), std::nullopt}));
        model->applyIdentityOverride(AppModel::PageLook{QStringLiteral("cloud"), std::nullopt, std::nullopt}, QStringLiteral("b1"));
        // The second, equal look sends no notice, so the count stays at the one from the first.
        QCOMPARE(changed.count(), 1);
    }

    void mainBotIdPersistsOnEveryWrite() {
        auto model = makeModel();
        QSignalSpy changed(model.get(), &AppModel::changed);
        model->setMainBotID(QStringLiteral("b1"));
        // Removed behind the model's back, so that finding it again proves that the equal write
        // below stored it.
        preferences.app().remove(AppModel::mainBotPreference);
        model->setMainBotID(QStringLiteral("b1"));  // equal: stored again, no notice
        QCOMPARE(changed.count(), 1);
        QCOMPARE(preferences.app().string(AppModel::mainBotPreference), std::optional<QString>(QStringLiteral("b1")));
        // A second model starts with the stored id, without any setter being called on it.
        QCOMPARE(makeModel()->mainBotID(), std::optional<QString>(QStringLiteral("b1")));
    }
};

QL_TEST(TestAppModel)
#include "tst_AppModel.moc"
