/*
 * Drives the mode store of a ChatWorld through scripted service answers and a scripted owner
 * check, then compares what it says of modes, locks, texts, efforts and picks. A test starts on a
 * new world, but the preferences belong to the test object and outlive it. A test about stored
 * values therefore writes them first and then builds another world, whose store starts from them.
 * Service answers and owner results must be scripted before the call that uses them.
 */
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QTest>

namespace {

const QString modesPath = QStringLiteral("/api/world/modes");
// The form chatKey() gives a chat without a bot: "main:" and the chat's id.
const QString key = QStringLiteral("main:main");

// The five entries cover the cases the tests need. "plan" and "recon" both mean plan, "clearance"
// (ask) is locked without a reason, "command" (auto) is locked with one, and "weird" is no mode.
// Full ops is left out on purpose of the lock tests. The extra text lands after the list's closing
// bracket, so it has to begin with a comma.
QByteArray modesAnswer(const QString& defaultMode, const QString& extra = QString()) {
    return QStringLiteral(R"({"default":"%1","modes":[{"id":"plan","label":"Plan it","chip":"plan chip","sentence":"Only plans."},
        {"id":"recon","label":"Recon"},{"id":"clearance","allowed":false},{"id":"command","allowed":false,"lockedWhy":"Your admin said no."},
        {"id":"weird"}]%2})").arg(defaultMode, extra).toUtf8();
}

}

class TestChatModes : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<ChatWorld> world;
    // Looks the store up anew at each call, so it follows a world replaced in mid-test. A
    // reference kept across such a replacement would dangle.
    ChatModes& modes() { return *world->modes; }
    // Waits for the load to end, so the checks that follow see the answer already taken or
    // refused.
    void loadModes(const QByteArray& body) {
        world->service->on(QStringLiteral("GET"), modesPath, FakeService::Response::json(body));
        await(modes().load());
    }

private Q_SLOTS:
    // The owner confirms unless a test scripts otherwise, so full ops can be turned on without
    // further setup. A world built later inside a test does not have this script and needs its
    // own.
    void init() {
        world = std::make_unique<ChatWorld>();
        world->owner.script(OwnerCheck::Result::confirmed);
    }
    // The store goes first, so none is alive to write the keys again once they are removed. Left
    // in place, they would reach the next test's store.
    void cleanup() {
        world.reset();
        for (const char* k : {"quorlith.chat.mode.v1", "quorlith.chat.effort.v1", "quorlith.chat.pick.v1"})
            preferences.app().remove(QLatin1String(k));
    }

    // The order of precedence: the chat's own valid stored mode, then the service's default, then
    // auto.
    void currentModeFallbacks() {
        QCOMPARE(modes().currentMode(key), PermissionMode::autoMode);
        loadModes(modesAnswer(QStringLiteral("clearance")));
        QCOMPARE(modes().currentMode(key), PermissionMode::ask);
        // Ids are matched by exact case, so "Recon" is unknown. The result is auto, not the ask
        // left by the answer before.
        loadModes(modesAnswer(QStringLiteral("Recon")));
        QCOMPARE(modes().currentMode(key), PermissionMode::autoMode);
        // Entries are judged one by one: the bad word for the main chat does not cost the bot its
        // valid one.
        preferences.app().setData(QStringLiteral("quorlith.chat.mode.v1"), R"({"main:main":"Plan","bot:x":"plan"})");
        world = std::make_unique<ChatWorld>();
        loadModes(modesAnswer(QStringLiteral("full_ops")));
        QCOMPARE(modes().currentMode(key), PermissionMode::bypass);  // "Plan" is no mode: the default holds
        QCOMPARE(modes().currentMode(QStringLiteral("bot:x")), PermissionMode::plan);
    }

    // Starts from ask, so an answer that is wrongly taken shows as a change of mode.
    void answersThatAreNotTaken() {
        loadModes(modesAnswer(QStringLiteral("clearance")));
        QVERIFY(modes().serverModes());
        // "recon" would give plan. That ask still stands shows the default was dropped along with
        // the rest of the answer.
        loadModes(R"({"on":false,"default":"recon"})");
        QCOMPARE(modes().currentMode(key), PermissionMode::ask);
        // One entry without an id is enough to refuse the whole answer, its valid default
        // included.
        loadModes(R"({"modes":[{"label":"no id"}],"default":"recon"})");
        QCOMPARE(modes().currentMode(key), PermissionMode::ask);
        // A default that is not text leaves the earlier one standing instead of falling back to
        // auto.
        loadModes(R"({"default":3})");
        QCOMPARE(modes().currentMode(key), PermissionMode::ask);
        loadModes(R"({"default":"recon"})");  // no "on": taken
        QCOMPARE(modes().currentMode(key), PermissionMode::plan);
    }

    void builtInTexts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("ask") << int(PermissionMode::ask) << "clearance mode" << "Asks you first before anything that changes something";
        QTest::newRow("auto") << int(PermissionMode::autoMode) << "command mode" << "Does the work and asks for sends, payments and deletes";
        QTest::newRow("plan") << int(PermissionMode::plan) << "recon mode" << "Reads and plans only, then waits for your go";
        QTest::newRow("bypass") << int(PermissionMode::bypass) << "full ops mode"
                                << "Acts, then reports. No approvals except your pinned hard gates";
    }
    // No answer is loaded here, so the texts are the store's own. The mode travels through the
    // table as an int and is cast back.
    void builtInTexts() {
        QFETCH(int, mode);
        QFETCH(QString, chip);
        QFETCH(QString, sentence);
        QCOMPARE(modes().chip(PermissionMode(mode)), chip);
        QCOMPARE(modes().sentence(PermissionMode(mode)), sentence);
    }

    void serverTextsAndLocks() {
        loadModes(modesAnswer(QStringLiteral("command")));
        // Two entries of the answer mean plan. The label is "Plan it" and not "Recon", so the
        // first one holds.
        QCOMPARE(modes().serverMode(PermissionMode::plan)->label, std::optional<QString>(QStringLiteral("Plan it")));
        QCOMPARE(modes().chip(PermissionMode::plan), QStringLiteral("plan chip"));
        QCOMPARE(modes().sentence(PermissionMode::plan), QStringLiteral("Only plans."));
        // Full ops is not in the answer, so its label is the built-in one.
        QCOMPARE(modes().label(PermissionMode::bypass), QStringLiteral("full ops"));
        // A lock without a reason gets the standard sentence; the next one brings its own.
        QCOMPARE(modes().lockedWhy(PermissionMode::ask), std::optional<QString>(QStringLiteral("Not available in this workspace.")));
        QCOMPARE(modes().lockedWhy(PermissionMode::autoMode), std::optional<QString>(QStringLiteral("Your admin said no.")));
        QVERIFY(!modes().lockedWhy(PermissionMode::plan));
        QVERIFY(!modes().lockedWhy(PermissionMode::bypass));  // not listed: never locked
    }

    // The default is plan, which is open, so a refused choice has something to fall back to.
    void lockedModesAreRefused() {
        loadModes(modesAnswer(QStringLiteral("plan")));
        await(modes().setMode(PermissionMode::ask, key));
        await(modes().setMode(PermissionMode::autoMode, key));
        QCOMPARE(modes().currentMode(key), PermissionMode::plan);
        // The current mode alone would not tell whether a refused choice was recorded; the map
        // shows that it was not.
        QVERIFY(!modes().modes().contains(key));
        await(modes().setMode(PermissionMode::bypass, key));
        QCOMPARE(modes().currentMode(key), PermissionMode::bypass);
    }

    // Takes the three results of the owner check in turn on one store, so each step also shows
    // what the one before left behind.
    void fullOpsAsksTheOwner() {
        world->owner.script(OwnerCheck::Result::failed);
        await(modes().setMode(PermissionMode::bypass, key));
        QCOMPARE(modes().currentMode(key), PermissionMode::autoMode);
        QCOMPARE(modes().unlockProblem(), std::optional<QString>(QStringLiteral("full ops stays off. Your password did not confirm it was you.")));
        QCOMPARE(world->owner.reasons, QStringList{QStringLiteral("Turn on full ops for this chat")});

        // Scripting a result also starts the list of reasons anew, which is why it is empty below
        // after the prompt above.
        world->owner.script(OwnerCheck::Result::unavailable);
        await(modes().setMode(PermissionMode::bypass, key));
        QCOMPARE(modes().currentMode(key), PermissionMode::autoMode);
        QVERIFY(world->owner.reasons.isEmpty());  // no way to ask: no prompt, not confirmed

        world->owner.script(OwnerCheck::Result::confirmed);
        await(modes().setMode(PermissionMode::bypass, key));
        QCOMPARE(modes().currentMode(key), PermissionMode::bypass);
        // A confirmed try clears the problem left by the failed ones, and it counts for sending
        // too.
        QVERIFY(!modes().unlockProblem());
        QVERIFY(!modes().needsConfirmationToSend(key));
        await(modes().setMode(PermissionMode::bypass, key));
        await(modes().setMode(PermissionMode::autoMode, key));
        // Three changes, one prompt: choosing full ops again while it is on does not ask, nor does
        // leaving it.
        QCOMPARE(world->owner.reasons.size(), 1);
        // Auto is written out as a choice and not removed from the map. The sender depends on the
        // difference, see modeToSend.
        QCOMPARE(preferences.app().data(QStringLiteral("quorlith.chat.mode.v1")), std::optional<QByteArray>(R"({"main:main":"auto"})"));
    }

    // A confirmation is not stored with the mode. The new store reads "bypass" back but wants the
    // owner once more before sending, and then remembers the answer.
    void storedFullOpsIsNotTrustedUntilConfirmed() {
        preferences.app().setData(QStringLiteral("quorlith.chat.mode.v1"), R"({"main:main":"bypass"})");
        world = std::make_unique<ChatWorld>();
        world->owner.script(OwnerCheck::Result::confirmed);
        QVERIFY(modes().needsConfirmationToSend(key));
        QVERIFY(!modes().needsConfirmationToSend(QStringLiteral("bot:x")));
        QVERIFY(*await(modes().confirmForSend(key)).value);
        QVERIFY(!modes().needsConfirmationToSend(key));
    }

    // The sender's rule: a valid stored mode goes as it is; else the current mode, but not "auto".
    void modeToSend_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("serverDefault");
        QTest::addColumn<QString>("sent");
        // "command" means auto, and an auto that nobody chose is left unsaid.
        QTest::newRow("nothing stored, default auto") << QByteArray("{}") << "command" << QString();
        QTest::newRow("nothing stored, no default") << QByteArray("{}") << QString() << QString();
        // The chosen auto wins over the default plan and is sent by name.
        QTest::newRow("auto stored") << QByteArray(R"({"main:main":"auto"})") << "recon" << "auto";
        QTest::newRow("nothing stored, default plan") << QByteArray("{}") << "recon" << "plan";
        // "AUTO" fails the exact match, so it counts as nothing stored and the default decides:
        // "clearance" gives ask.
        QTest::newRow("stored, but no mode") << QByteArray(R"({"main:main":"AUTO"})") << "clearance" << "ask";
    }
    void modeToSend() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, serverDefault);
        QFETCH(QString, sent);
        preferences.app().setData(QStringLiteral("quorlith.chat.mode.v1"), stored);
        world = std::make_unique<ChatWorld>();
        // An empty default in the table means no answer is loaded at all. The answer has neither
        // "on" nor "modes" and is still taken.
        if (!serverDefault.isEmpty()) loadModes(QStringLiteral(R"({"default":"%1"})").arg(serverDefault).toUtf8());
        QCOMPARE(modes().modeToSend(key).value_or(QString()), sent);
    }

    void effortsAndPicks() {
        // Without a model there is nothing to file the effort under, so the call changes nothing.
        modes().setEffort(QStringLiteral("high"), std::nullopt);
        QVERIFY(modes().efforts().isEmpty());
        modes().setEffort(QStringLiteral("high"), QStringLiteral("opus"));
        modes().setPick(QStringLiteral("fast"), QStringLiteral("claude"));
        modes().setPick(QStringLiteral("deep"), QStringLiteral("codex"));
        // A missing value removes the entry: "fast" for claude goes, and only codex is left to be
        // read back.
        modes().setPick(std::nullopt, QStringLiteral("claude"));
        world = std::make_unique<ChatWorld>();  // read back from the preferences
        QCOMPARE(modes().efforts(), (QMap<QString, QString>{{"opus", "high"}}));
        QCOMPARE(modes().picks(), (QMap<QString, QString>{{"codex", "deep"}}));
        // A stored map with a value that is not text reads as empty.
        preferences.app().setData(QStringLiteral("quorlith.chat.pick.v1"), R"({"a":"x","b":2})");
        // Here one bad value costs the whole map, so the valid "a" is gone too. An unknown word in
        // the stored modes costs only its own entry.
        world = std::make_unique<ChatWorld>();
        QVERIFY(modes().picks().isEmpty());
    }

    void effortLabel_data() {
        QTest::addColumn<QString>("effort");
        QTest::addColumn<QString>("label");
        // Case is ignored and other spellings are folded together. An effort that is not known
        // only gets a capital, so "ultra" becomes "Ultra", and an empty one stays empty.
        QTest::newRow("XHIGH") << "XHIGH" << "Extra high";
        QTest::newRow("extra-high") << "extra-high" << "Extra high";
        QTest::newRow("Maximum") << "Maximum" << "Max";
        QTest::newRow("minimal") << "minimal" << "Minimal";
        QTest::newRow("unknown") << "ultra" << "Ultra";
        QTest::newRow("empty") << "" << "";
    }
    void effortLabel() {
        QFETCH(QString, effort);
        QFETCH(QString, label);
        QCOMPARE(ChatModes::effortLabel(effort), label);
    }

    // Stored names and service ids are two vocabularies, both matched by exact case: full ops is
    // "bypass" in one and "full_ops" in the other.
    void permissionModes() {
        QCOMPARE(PermissionModes::toString(PermissionMode::autoMode), QStringLiteral("auto"));
        QCOMPARE(PermissionModes::fromString(QStringLiteral("bypass")), std::optional<PermissionMode>(PermissionMode::bypass));
        QVERIFY(!PermissionModes::fromString(QStringLiteral("Bypass")));
        QCOMPARE(PermissionModes::fromServerId(QStringLiteral("full_ops")), std::optional<PermissionMode>(PermissionMode::bypass));
        QVERIFY(!PermissionModes::fromServerId(QStringLiteral("Recon")));
        // With a bot the chat's id plays no part in the key, so a bot's chats share one entry;
        // without a bot each chat id has its own.
        QCOMPARE(ChatModes::chatKey(QStringLiteral("b1"), QStringLiteral("c1")), QStringLiteral("bot:b1"));
        QCOMPARE(ChatModes::chatKey(std::nullopt, QStringLiteral("c1")), QStringLiteral("main:c1"));
    }
};

QL_TEST(TestChatModes)
#include "tst_ChatModes.moc"
