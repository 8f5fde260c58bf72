/*
 * Checks model routing on three levels: the JSON records and how they are written back, the edits
 * on a RoutingRules value, and the RoutingEditor window working against a fake service. The first
 * two levels work on values made from JSON literals. The editor tests call openEditor, which
 * returns once the first answer is on the page, then act through the editor's methods or its named
 * widgets and compare rules(), phase() and the body that was sent. init registers standardView as
 * the answer to the GET for each test, and a test that needs another answer registers it over the
 * same path.
 */
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Models/RoutingEditor.h"
#include "Quorlith/Models/RoutingEdits.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/RoutingRecords.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/ListedBot.h"
#include "tests/support/InkLightness.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTest>

#include <algorithm>

using RoutingEdits::Scope;

namespace {

// Text that does not parse, or that is not an object, comes out as an empty object, so a slip in a
// literal shows up as missing members and not as an error.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

RoutingView viewFrom(const char* json) { return RoutingView::fromJson(object(json)); }

// The editor tests count on these details: no "taskKinds", a chat rule with a primary and no
// backups, an empty rule for b1 in array form, a Claude Code engine that is not ready, and no rule
// for the computer Studio.
const char* const standardView = R"({
  "routing": {"kinds": {"chat": {"primary": {"engine": "key:anthropic"}, "fallbacks": []}},
              "bots": {"b1": []}, "computers": {}, "updatedAt": "2026-01-01T00:00:00Z"},
  "engines": [{"id": "key:anthropic", "provider": "anthropic"},
              {"id": "cli:claude-code@Studio", "provider": "claude-code", "ready": false},
              {"id": "cli:codex-cli@Studio", "provider": "codex-cli"}],
  "computers": [{"name": "Studio", "online": true, "engines": ["claude-code", "codex-cli"]}]
})";

}  // namespace

class RoutingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reading leniently and writing back: what reads comes back as objects, what does not read comes
    // back exactly as it came.
    void wireRoundTrip_data() {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QByteArray>("written");
        // The first element becomes the primary and the others backups. A bare text turns into an
        // object with just "engine", and the part after "@" stays in the id.
        QTest::newRow("array rule: primary then backups, strings kept whole")
            << QByteArray(R"({"kinds":{"chat":["cli:claude-code@Studio","b",{"engine":"c","model":"m"}]}})")
            << QByteArray(R"({"bots":{},"computers":{},"kinds":{"chat":{"primary":{"engine":"cli:claude-code@Studio"},)"
                          R"("fallbacks":[{"engine":"b"},{"engine":"c","model":"m"}]}}})");
        // With no primary the member is left out of what is written, not sent as null; the same
        // goes for the null primary in the next row.
        QTest::newRow("empty array rule")
            << QByteArray(R"({"kinds":{"chat":[]}})")
            << QByteArray(R"({"bots":{},"computers":{},"kinds":{"chat":{"fallbacks":[]}}})");
        QTest::newRow("null primary, no fallbacks")
            << QByteArray(R"({"kinds":{"chat":{"primary":null}}})")
            << QByteArray(R"({"bots":{},"computers":{},"kinds":{"chat":{"fallbacks":[]}}})");
        // One entry that does not read puts the whole list back in its raw form: "b" stays a bare
        // text here and does not become {"engine":"b"}. The primary beside it is still written as
        // an object.
        QTest::newRow("backups with one that does not read go back as they came")
            << QByteArray(R"({"kinds":{"chat":{"primary":"a","fallbacks":["b",{"model":"x"},"c"]}}})")
            << QByteArray(R"({"bots":{},"computers":{},"kinds":{"chat":{"primary":{"engine":"a"},)"
                          R"("fallbacks":["b",{"model":"x"},"c"]}}})");
        // What is kept raw is one entry of a map, not the whole map: the 5 makes all of "chat"
        // raw, "voice" fails by itself, and the bot's rule is read and rewritten as usual.
        QTest::newRow("an unreadable kind is kept as it came, the others read")
            << QByteArray(R"({"kinds":{"chat":["a",5],"voice":"v"},"bots":{"x":["a"]}})")
            << QByteArray(R"({"bots":{"x":{"primary":{"engine":"a"},"fallbacks":[]}},"computers":{},)"
                          R"("kinds":{"chat":["a",5],"voice":"v"}})");
        // {"limit":1} has no "engines", which is what makes it unreadable as a computer rule.
        QTest::newRow("an unreadable computer rule is kept, the readable one too")
            << QByteArray(R"({"computers":{"A":{"limit":1},"B":{"engines":["x"]}}})")
            << QByteArray(R"({"bots":{},"computers":{"A":{"limit":1},"B":{"engines":["x"]}},"kinds":{}})");
        // Unknown members are carried on the engine reference ("effort"), on the rule ("pool") and
        // on the computer ("hours"). The rule still gains the empty "fallbacks" it came without.
        QTest::newRow("members this client does not know go back as they came")
            << QByteArray(R"({"kinds":{"chat":{"primary":{"engine":"a","effort":"high"},"pool":"p"}},)"
                          R"("computers":{"A":{"engines":["x"],"hours":"9-5"}}})")
            << QByteArray(R"({"bots":{},"computers":{"A":{"engines":["x"],"hours":"9-5"}},)"
                          R"("kinds":{"chat":{"primary":{"engine":"a","effort":"high"},"fallbacks":[],"pool":"p"}}})");
        QTest::newRow("maps of the wrong shape read as empty")
            << QByteArray(R"({"bots":null,"kinds":[],"computers":"x"})")
            << QByteArray(R"({"bots":{},"computers":{},"kinds":{}})");
        QTest::newRow("updatedAt and updatedBy are held, never sent back")
            << QByteArray(R"({"updatedAt":"t1","updatedBy":"ada"})")
            << QByteArray(R"({"bots":{},"computers":{},"kinds":{}})");
        // A number in place of the text must not make the whole read fail. Just the written form
        // is compared, and updatedAt has no place in it.
        QTest::newRow("updatedAt as a number")
            << QByteArray(R"({"updatedAt":5})") << QByteArray(R"({"bots":{},"computers":{},"kinds":{}})");
    }
    void wireRoundTrip() {
        QFETCH(QByteArray, rules);
        QFETCH(QByteArray, written);
        const RoutingRules read = RoutingRules::fromJson(QJsonDocument::fromJson(rules).object());
        // The expected text is parsed and written out again as well, so the order of members and
        // the spacing in the literals above do not matter.
        QCOMPARE(QJsonDocument(read.toJson()).toJson(QJsonDocument::Compact),
                 QJsonDocument::fromJson(written).toJson(QJsonDocument::Compact));
    }

    // Unlike the rules inside it, the view does not forgive: one engine without an id or one
    // computer without a name refuses the whole answer. Of its members just "routing" has to be
    // there, and an empty object is enough.
    void viewIsStrict_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("no routing") << QByteArray(R"({"engines":[]})") << false;
        QTest::newRow("routing null") << QByteArray(R"({"routing":null})") << false;
        QTest::newRow("routing empty") << QByteArray(R"({"routing":{}})") << true;
        QTest::newRow("engine without id") << QByteArray(R"({"routing":{},"engines":[{"provider":"x"}]})") << false;
        QTest::newRow("ready as text") << QByteArray(R"({"routing":{},"engines":[{"id":"a","ready":"no"}]})") << false;
        QTest::newRow("computer without name") << QByteArray(R"({"routing":{},"computers":[{"online":true}]})") << false;
        QTest::newRow("task kinds not texts") << QByteArray(R"({"routing":{},"taskKinds":[1]})") << false;
    }
    void viewIsStrict() {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        bool ok = true;
        // DecodingError alone counts as a refusal; another exception type would leave the test
        // function and fail it.
        try {
            (void)RoutingView::fromJson(QJsonDocument::fromJson(json).object());
        } catch (const DecodingError&) {
            ok = false;
        }
        QCOMPARE(ok, reads);
    }

    void taskKinds() {
        // A missing "taskKinds" gives the four built-in kinds, while an empty list that was sent
        // is taken at its word and gives none.
        QCOMPARE(viewFrom(R"({"routing":{}})").kinds(),
                 QStringList({"chat", "scheduled", "computer", "voice"}));
        QCOMPARE(viewFrom(R"({"routing":{},"taskKinds":[]})").kinds(), QStringList());
        QCOMPARE(routingKindTitle("scheduled"), QString("Scheduled work"));
        QCOMPARE(routingKindTitle("computer"), QString("Computer jobs"));
        // A kind without a title of its own gets a capital on each word, so "deep research"
        // becomes "Deep Research" and "Chat" stays as it is.
        QCOMPARE(routingKindTitle("Chat"), QString("Chat"));
        QCOMPARE(routingKindTitle("research"), QString("Research"));
        QCOMPARE(routingKindTitle("deep research"), QString("Deep Research"));
    }

    void choices() {
        const RoutingView view = viewFrom(R"({"routing":{},"engines":[
            {"id":"cli:codex-cli@A","provider":"codex-cli"},
            {"id":"key:openai","provider":"openai","ready":false},
            {"id":"cli:claude-code@A","provider":"claude-code"},
            {"id":"cli:claude-code@B","provider":"claude-code"},
            {"id":"cli:x@A"}]})");
        const QList<RoutingEdits::Choice> list = RoutingEdits::choices(view);
        QStringList ids;
        for (const auto& choice : list) ids.append(choice.id);
        // The five engines keep the order of the answer, then come the ids that name no computer.
        // The two claude-code engines share one such entry, and it stands before codex-cli
        // although codex-cli was listed first. The key engine and the one without a provider add
        // none.
        QCOMPARE(ids, QStringList({"cli:codex-cli@A", "key:openai", "cli:claude-code@A", "cli:claude-code@B", "cli:x@A",
                                   "cli:claude-code", "cli:codex-cli"}));
        QCOMPARE(list[1].ready, false);
        // An engine that does not mention "ready" counts as ready.
        QCOMPARE(list[0].ready, true);
        // Index 5 is the first entry after the five listed engines.
        QVERIFY(list[5].label.startsWith("Any computer with "));
        QVERIFY(RoutingEdits::choices(std::nullopt).isEmpty());
    }

    void ruleEdits() {
        RoutingRules rules;
        // Backups: deduplicated among themselves only, moved, removed.
        RoutingEdits::choosePrimary(rules, Scope::kind, "chat", "a");
        // The primary is already "a", yet "a" is accepted as a backup too. The second "b" below is
        // dropped, which leaves [a, b] and a size of 2.
        RoutingEdits::addBackup(rules, Scope::kind, "chat", "a");
        RoutingEdits::addBackup(rules, Scope::kind, "chat", "b");
        RoutingEdits::addBackup(rules, Scope::kind, "chat", "b");
        QCOMPARE(rules.kinds["chat"].fallbacks.size(), 2);
        // Moving index 1 up swaps it with index 0, so [a, b] becomes [b, a].
        RoutingEdits::moveUp(rules, Scope::kind, "chat", 1);
        QCOMPARE(rules.kinds["chat"].fallbacks[0].engine, QString("b"));
        QCOMPARE(rules.kinds["chat"].fallbacks[1].engine, QString("a"));

        // A kind whose rule becomes empty leaves the map ("Default" included); a bot's empty rule stays.
        RoutingEdits::removeBackup(rules, Scope::kind, "chat", 0);
        RoutingEdits::removeBackup(rules, Scope::kind, "chat", 0);
        // Both backups are gone, but the primary "a" still keeps the rule from being empty.
        QVERIFY(rules.kinds.contains("chat"));
        RoutingEdits::clearPrimary(rules, Scope::kind, "chat");
        QVERIFY(!rules.kinds.contains("chat"));
        RoutingEdits::addBotRule(rules, "b1");
        RoutingEdits::addBackup(rules, Scope::bot, "b1", "x");
        RoutingEdits::removeBackup(rules, Scope::bot, "b1", 0);
        QVERIFY(rules.bots.contains("b1"));
        QVERIFY(rules.bots["b1"].isEmpty());
        RoutingEdits::removeBotRule(rules, "b1");
        QVERIFY(rules.bots.isEmpty());

        // Two good backups and one without an engine read as no backups, the primary intact; the
        // list the person then builds replaces the one that did not read.
        RoutingRules bad = RoutingRules::fromJson(
            object(R"({"bots":{"x":{"primary":{"engine":"p"},"fallbacks":[{"engine":"b"},{"model":"m"},"c"]}}})"));
        QVERIFY(bad.bots["x"].fallbacks.isEmpty());
        QCOMPARE(bad.bots["x"].primary->engine, QString("p"));
        QVERIFY(!bad.bots["x"].isEmpty());
        RoutingEdits::addBackup(bad, Scope::bot, "x", "d");
        // The raw list must not win over the edited one here: "b" and "c", readable on their own,
        // are not written again either.
        QCOMPARE(bad.toJson()["bots"].toObject()["x"].toObject()["fallbacks"].toArray(),
                 QJsonArray({QJsonObject{{"engine", "d"}}}));

        // An edit of a key whose entry did not read replaces it; other raw entries stay.
        RoutingRules raw = RoutingRules::fromJson(object(R"({"kinds":{"chat":5,"voice":6}})"));
        RoutingEdits::choosePrimary(raw, Scope::kind, "chat", "a");
        // The key leaves otherKinds when it gets a rule in kinds; standing in both, it would have
        // two values to write.
        QVERIFY(!raw.otherKinds.contains("chat"));
        QVERIFY(raw.otherKinds.contains("voice"));
    }

    void computerToggles() {
        const RoutingView::Computer studio{"Studio", true, QStringList({"a", "b", "c"})};
        RoutingRules rules;
        // A computer without an entry allows all of its engines. An entry with an empty list means
        // the opposite, none allowed, so the two must not be mixed up.
        QCOMPARE(RoutingEdits::allowedEngines(rules, studio), QStringList({"a", "b", "c"}));
        RoutingEdits::setEngine(rules, studio, "b", false);
        QCOMPARE(rules.computers["Studio"].engines, QStringList({"a", "c"}));
        RoutingEdits::setEngine(rules, studio, "b", true);
        // With "b" back on, the list would be the full [a, b, c] again; the entry is removed,
        // which returns the computer to having no rule.
        QVERIFY(!rules.computers.contains("Studio"));
        for (const char* engine : {"c", "a", "b"}) RoutingEdits::setEngine(rules, studio, engine, false);
        // Turning off the last engine must leave an empty entry behind. Dropping it would switch
        // all three back on.
        QVERIFY(rules.computers.contains("Studio"));
        QCOMPARE(rules.computers["Studio"].engines, QStringList());
        RoutingEdits::setEngine(rules, studio, "c", true);
        RoutingEdits::setEngine(rules, studio, "a", true);
        // "c" was turned on before "a", but the list follows the computer's own order and not the
        // order of the clicks.
        QCOMPARE(rules.computers["Studio"].engines, QStringList({"a", "c"}));
    }

    void init() {
        world = std::make_unique<AppWorld>();
        world->service().on("GET", "/api/world/models/routing", FakeService::Response::json(standardView));
        QVERIFY(world->signIn());
        session = world->account();
        // b1 has a rule in standardView and b2 has none, so the menu for adding a bot rule has
        // just one bot to offer.
        session->model().setAgents({listedBot("b1", "Scout"), listedBot("b2", "Scribe")});
    }
    // The editor was built on the api, model and kit of this world, so it has to be destroyed
    // first.
    void cleanup() {
        editor.reset();
        world.reset();
    }

    void editorShowsSectionsAndSaves() {
        openEditor();
        // standardView sends no "taskKinds", so these are the four built-in kinds.
        QCOMPARE(editor->view()->kinds().size(), 4);
        auto* chat = editor->findChild<QWidget*>("routing.kind.chat");
        QVERIFY(chat);
        QCOMPARE(chat->findChild<QToolButton*>("routing.primary")->text(), QString("Claude (Anthropic key)"));
        QCOMPARE(editor->findChild<QWidget*>("routing.kind.voice")->findChild<QToolButton*>("routing.primary")->text(),
                 QString("Default"));
        QCOMPARE(editor->botTitle("b1"), QString("Scout"));
        QVERIFY(editor->findChild<QWidget*>("routing.bot.b1"));

        // The bot menu offers only bots without a rule.
        QMenu* bots = editor->findChild<QLMenuButton*>("routing.addBot")->popup();
        QCOMPARE(bots->actions().size(), 1);
        QCOMPARE(bots->actions()[0]->text(), QString("Scribe"));

        // A computer without a rule has every toggle on; turning one off limits it.
        auto* codex = editor->findChild<QAbstractButton*>("routing.engine.codex-cli");
        // The toggle is named after the bare engine name in the computer's list, not after an id
        // such as "cli:codex-cli@Studio".
        QVERIFY(codex && codex->isChecked());
        codex->setChecked(false);
        QCOMPARE(editor->rules().computers["Studio"].engines, QStringList({"claude-code"}));
        editor->addBackup(Scope::kind, "chat", "cli:codex-cli@Studio");
        QVERIFY(editor->hasUnsavedEdits());

        // The handler answers with the rules it was sent plus a later updatedAt, so after the save
        // the editor's rules show both the edits and the new mark.
        world->service().on("PUT", "/api/world/models/routing", [](const FakeService::Request& request) {
            QJsonObject answer = object(standardView);
            QJsonObject routing = QJsonDocument::fromJson(request.body).object();
            routing["updatedAt"] = "2026-01-02T00:00:00Z";
            answer["routing"] = routing;
            return FakeService::Response::json(QJsonDocument(answer).toJson());
        });
        // The save section is rebuilt on each phase, and a new button shows on the next event pass.
        QTRY_VERIFY(saveButton());
        saveButton()->click();
        QCOMPARE(editor->phase(), QLButtonPhase::loading());
        QTRY_COMPARE(editor->saved(), 1);
        QTRY_VERIFY(saveButton() && saveButton()->text() == QString("Saved"));
        QVERIFY(!editor->hasUnsavedEdits());
        // The new mark can only have come from the answer, which shows that the editor took the
        // answer's rules over after saving.
        QCOMPARE(editor->rules().updatedAt, std::optional<QString>("2026-01-02T00:00:00Z"));

        // The body: all three maps, the edits and the unchanged bot rule as an object; the service's
        // own marks stay home.
        const QJsonObject sent = QJsonDocument::fromJson(world->service().requests("PUT", "/api/world/models/routing")[0].body).object();
        QVERIFY(!sent.contains("updatedAt"));
        QCOMPARE(sent["bots"].toObject()["b1"].toObject()["fallbacks"].toArray().size(), 0);
        QCOMPARE(sent["kinds"].toObject()["chat"].toObject()["fallbacks"].toArray()[0].toObject()["engine"].toString(),
                 QString("cli:codex-cli@Studio"));
        QCOMPARE(sent["computers"].toObject()["Studio"].toObject()["engines"].toArray().size(), 1);
        QVERIFY(!sent.contains("updatedBy"));
        // The editor goes from success back to idle by itself after showing "Saved", so this wait
        // has its own time limit.
        QTRY_COMPARE_WITH_TIMEOUT(editor->phase(), QLButtonPhase::idle(), QLTest::waitMs);
        QTRY_VERIFY(saveButton() && saveButton()->text() == QString("Save routing"));

        // The menus drive the same edits: the primary's menu holds the choices alone (nothing takes it
        // back to "Default") and a pick replaces it; a bot's "Remove" drops its rule.
        QTRY_VERIFY(editor->findChild<QWidget*>("routing.kind.chat"));
        QMenu* primary = editor->findChild<QWidget*>("routing.kind.chat")->findChild<QLMenuButton*>("routing.primary")->popup();
        // The menu follows the order of choices(), so index 1 is the Claude Code engine marked not
        // ready. QMenu shows what follows the tab in a column of its own.
        QCOMPARE(primary->actions()[1]->text(), QString("Claude Code on Studio\tNot ready"));
        for (const QAction* action : primary->actions()) QVERIFY(action->text() != QLatin1String("Default") && !action->isSeparator());
        QCOMPARE(primary->actions().size(), editor->choices().size());
        // An engine that is not ready can still be picked.
        primary->actions()[1]->trigger();
        QCOMPARE(editor->rules().kinds["chat"].primary->engine, editor->choices()[1].id);
        QAction* removeBot = editor->findChild<QWidget*>("routing.bot.b1")->findChild<QAction*>("routing.removeBot");
        removeBot->trigger();
        QVERIFY(!editor->rules().bots.contains("b1"));
        QVERIFY(editor->hasUnsavedEdits());
    }

    // The menus' chevrons take the secondary colour of the appearance in force, also after a switch.
    void menuChevronsFollowTheAppearance() {
        openEditor();
        QTRY_VERIFY(editor->findChild<QWidget*>("routing.kind.chat"));
        auto* primary = editor->findChild<QWidget*>("routing.kind.chat")->findChild<QLMenuButton*>("routing.primary");
        // The lightness of the chevron's most covered pixel.
        const auto ink = [primary] {
            // The icon is fetched and painted afresh at each call, so the result follows what the
            // button holds at that moment and not what it held when the test began.
            return inkLightness(primary->icon().pixmap(QSize(10, 10)).toImage());
        };
        // The middle of the range from 0 to 255 divides dark ink from light: it is dark at the
        // start, light after the switch with true, and dark again after the switch with false.
        QVERIFY(ink() < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(ink() > 128);
        // The application is shared by the tests that run after this one, so the switch is also
        // taken back for their sake.
        switchDesktopTo(settings, false);
        QVERIFY(ink() < 128);
    }

    // Closing with unsaved edits asks without waiting: the editor stays open behind the question;
    // Cancel keeps it and its edits, "Discard" closes it. A clean editor closes at once.
    void closingWithUnsavedEditsAsks() {
        openEditor();
        editor->addBackup(Scope::kind, "chat", "cli:codex-cli@Studio");
        QVERIFY(!editor->close());
        // The question deletes itself after its answer. The QPointer turns null then, which the
        // wait after Cancel relies on; a plain pointer would be left dangling.
        QPointer<QLConfirmSheet> question = editor->findChild<QLConfirmSheet*>("routing.leaveQuestion");
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->messageText()->text(), QString("Your routing changes are not saved. Leave without saving?"));
        QVERIFY(!editor->close());  // asked again: the same question
        QCOMPARE(editor->findChildren<QLConfirmSheet*>("routing.leaveQuestion").size(), 1);
        question->findChild<QAbstractButton*>("routing.leaveQuestion.cancel")->click();
        QTRY_VERIFY(!question);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->hasUnsavedEdits());

        QVERIFY(!editor->close());
        question = editor->findChild<QLConfirmSheet*>("routing.leaveQuestion");
        QVERIFY(question);
        question->findChild<QAbstractButton*>("routing.leaveQuestion.discard")->click();
        // Unlike the question's own end, the editor's closing is checked without a wait: it
        // happens within the click.
        QVERIFY(!editor->isVisible());
        QVERIFY(!editor->hasUnsavedEdits());

        // Closing hid the window but did not destroy it, so the same editor can be shown again.
        // Discarding cleared its edits, and the next close goes through unasked.
        editor->show();
        QVERIFY(editor->close());
        // The answered question deletes itself once control returns; no new one was asked.
        QTRY_VERIFY(!editor->findChild<QLConfirmSheet*>("routing.leaveQuestion"));
    }

    // A refused save keeps the edits and says so in red; a stale write (409) is refused the same way.
    void failedSaveKeepsEdits_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The 409 has a sentence of its own, while for the 400 the service's "error" text is shown
        // as it came.
        QTest::newRow("stale") << 409 << QByteArray("{}") << "That changed on the server. Refresh and try again.";
        QTest::newRow("server words") << 400 << QByteArray(R"({"error":"No such engine here."})") << "No such engine here.";
        // The status is 200, but without "routing" the view does not read, so the save counts as
        // failed and the edits stay.
        QTest::newRow("unreadable answer") << 200 << QByteArray(R"({"engines":[]})") << "The server sent something unreadable.";
    }
    void failedSaveKeepsEdits() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        openEditor();
        editor->choosePrimary(Scope::kind, "voice", "key:anthropic");
        world->service().on("PUT", "/api/world/models/routing", FakeService::Response::json(body, status));
        editor->save();
        QTRY_VERIFY(editor->problem().has_value());
        QCOMPARE(*editor->problem(), text);
        // The phase is idle again as soon as the problem is set, so the person can save once more
        // without waiting.
        QCOMPARE(editor->phase(), QLButtonPhase::idle());
        QVERIFY(editor->rules().kinds.contains("voice"));
        QTRY_VERIFY(editor->findChild<QWidget*>("routing.problem"));
        QCOMPARE(editor->saved(), 0);
    }

    // The first load's placeholder lies over the middle of the list at every size until the answer.
    void firstLoadPlaceholderStaysCentred() {
        const auto held = FakeService::hold();
        world->service().on("GET", "/api/world/models/routing",
                            FakeService::Response::json(R"({"routing":{},"taskKinds":["chat"]})").held(held));
        // openEditor cannot be used here: it waits for the sections, and they do not come while
        // the answer is held.
        editor = std::make_unique<RoutingEditor>(session->api(), session->model(), world->kit());
        editor->resize(600, 900);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        QWidget* loading = editor->findChild<QWidget*>("routing.loading");
        QVERIFY(loading && loading->isVisible());
        for (const QSize size : {QSize(600, 900), QSize(820, 640)}) {
            // Both centres are in the parent's coordinates. The distance adds the horizontal and
            // vertical offsets, so one pixel of rounding in each direction, 1 + 1 = 2, still
            // passes.
            editor->resize(size);
            QTRY_VERIFY((loading->geometry().center() - loading->parentWidget()->rect().center()).manhattanLength() <= 2);
        }
        held->release();
        QTRY_VERIFY(!loading->isVisible());
    }

    // A reload does not replace unsaved edits; a failed refresh keeps the sections under its problem.
    void reloads() {
        openEditor();
        editor->choosePrimary(Scope::kind, "voice", "key:anthropic");
        world->service().on("GET", "/api/world/models/routing",
                            FakeService::Response::json(R"({"routing":{"updatedAt":"later"},"taskKinds":["chat","voice"]})"));
        editor->load();
        // Two kinds where there were four show that the second answer has arrived; before that,
        // the checks below would pass without proving anything.
        QTRY_COMPARE(editor->view()->kinds().size(), 2);
        QVERIFY(editor->rules().kinds.contains("voice"));
        // The view and the rules part ways here: the view is the new answer, while the rules keep
        // the edit and the mark of the answer they were based on.
        QCOMPARE(editor->rules().updatedAt, std::optional<QString>("2026-01-01T00:00:00Z"));

        world->service().on("GET", "/api/world/models/routing", FakeService::Response::json("{}", 500));
        editor->load();
        QTRY_VERIFY(editor->loadProblem().has_value());
        QCOMPARE(*editor->loadProblem(), QString("The server could not do that right now. Try again."));
        QTRY_VERIFY(editor->findChild<QWidget*>("routing.loadProblem"));
        // The chat section still stands although the 500 brought no view, because the last good
        // one stays in use.
        QVERIFY(editor->findChild<QWidget*>("routing.kind.chat"));
    }

    // The form changes in place: the control with the keyboard is the same widget, with the keyboard,
    // after a pick from its own menu, an edit elsewhere, the bots' names changing, a reload bringing a
    // different answer and each phase of a save; a rule whose kind went takes its row with it, and a
    // backup the keyboard moves keeps its line.
    void changesInPlace() {
        openEditor();
        editor->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // without this wait the focus checks could not hold.
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        // The controls are kept in QPointers, so one that was deleted and built anew gives null
        // here and fails, even if its replacement got the focus.
        const auto holds = [](QWidget* control) { return control && QApplication::focusWidget() == control; };

        // A pick from the primary's menu.
        const QPointer<QLMenuButton> primary = editor->findChild<QWidget*>("routing.kind.chat")->findChild<QLMenuButton*>("routing.primary");
        primary->setFocus(Qt::TabFocusReason);
        QVERIFY(holds(primary));
        QAction* codex = nullptr;
        // The actions carry the engine id as their data, which is steadier to search by than a
        // label or a position.
        for (QAction* action : primary->popup()->actions())
            if (action->data().toString() == "cli:codex-cli@Studio") codex = action;
        QVERIFY(codex);
        codex->trigger();
        QCOMPARE(editor->rules().kinds["chat"].primary->engine, QString("cli:codex-cli@Studio"));
        QCOMPARE(primary->text(), enginePickLabel("cli:codex-cli@Studio"));
        QVERIFY(holds(primary));

        // Edits elsewhere, and the bots' names changing.
        editor->addBackup(Scope::bot, "b1", "key:anthropic");
        session->model().setAgents({listedBot("b1", "Scout Two"), listedBot("b2", "Scribe")});
        // Lets updates that are queued in the event loop run before the checks look at the page.
        QCoreApplication::processEvents();
        QVERIFY(holds(primary));
        QCOMPARE(editor->findChild<QWidget*>("routing.bot.b1")->findChild<QLText*>()->text(), QString("Scout Two"));

        // Backups: the one the keyboard moves up keeps its line; the one taken out leaves with its line.
        for (const char* engine : {"key:anthropic", "cli:claude-code@Studio", "cli:codex-cli"})
            editor->addBackup(Scope::kind, "chat", engine);
        QWidget* chat = editor->findChild<QWidget*>("routing.kind.chat");
        const QPointer<QAbstractButton> up = chat->findChild<QAbstractButton*>("routing.moveUp.2");
        up->setFocus(Qt::TabFocusReason);
        QTest::keyClick(up, Qt::Key_Space);
        QCOMPARE(editor->rules().kinds["chat"].fallbacks[1].engine, QString("cli:codex-cli"));
        QVERIFY(holds(up));
        // The line kept its button and took the new position's name: "cli:codex-cli" went from
        // index 2 to 1, so moveUp.2 is now moveUp.1.
        QCOMPARE(up->objectName(), QString("routing.moveUp.1"));
        // Since the move, index 2 belongs to "cli:claude-code@Studio". Its line has to be fetched
        // now, because the name "routing.remove.2" goes away together with it.
        const QPointer<QWidget> lastLine = chat->findChild<QAbstractButton*>("routing.remove.2")->parentWidget();
        chat->findChild<QAbstractButton*>("routing.remove.2")->click();
        QTRY_VERIFY(!lastLine);
        QCOMPARE(editor->rules().kinds["chat"].fallbacks.size(), 2);

        // A bot rule added from the menu: the button keeps the keyboard, and Tab reaches the new rule's
        // controls where they stand on the page, before "Save routing".
        const QPointer<QLMenuButton> addBot = editor->findChild<QLMenuButton*>("routing.addBot");
        addBot->setFocus(Qt::TabFocusReason);
        QCOMPARE(addBot->popup()->actions().size(), 1);
        addBot->popup()->actions().first()->trigger();
        QVERIFY(editor->rules().bots.contains("b2"));
        QVERIFY(holds(addBot));
        // b1 and b2 both have rules now, so no bot is left to offer.
        QVERIFY(addBot->popup()->actions().isEmpty());
        // An empty text means that no control is out of order; otherwise the failure names the two
        // that are.
        QCOMPARE(outOfTabOrder(editor->findChild<QWidget*>("formColumn")), QString());

        // A second, different answer: fewer kinds, one more AI. The unsaved edits stay.
        primary->setFocus(Qt::TabFocusReason);
        // "voice" is missing from the kinds of the next answer. The pointer turning null shows
        // that its row was deleted and not just hidden.
        const QPointer<QWidget> voice = editor->findChild<QWidget*>("routing.kind.voice");
        QVERIFY(voice);
        QJsonObject second = object(standardView);
        second["taskKinds"] = QJsonArray{"chat", "scheduled"};
        QJsonArray engines = second["engines"].toArray();
        engines.append(QJsonObject{{"id", "key:openai"}, {"provider", "openai"}});
        second["engines"] = engines;
        world->service().on("GET", "/api/world/models/routing", FakeService::Response::json(QJsonDocument(second).toJson()));
        editor->load();
        QTRY_COMPARE(editor->view()->kinds().size(), 2);
        QTRY_VERIFY(!voice);
        QVERIFY(holds(primary));
        QVERIFY(editor->hasUnsavedEdits());
        // The button is the same widget as before, but its menu must have been filled again to
        // offer the engine that came with the reload.
        QVERIFY(std::any_of(primary->popup()->actions().cbegin(), primary->popup()->actions().cend(),
                            [](const QAction* action) { return action->data().toString() == "key:openai"; }));

        // Each phase of a save, started with the keyboard.
        world->service().on("PUT", "/api/world/models/routing", FakeService::Response::json(standardView));
        const QPointer<QAbstractButton> save = saveButton();
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Space);
        QCOMPARE(editor->phase(), QLButtonPhase::loading());
        QVERIFY(holds(save));
        QTRY_COMPARE(editor->phase(), QLButtonPhase::success());
        QCOMPARE(save->text(), QString("Saved"));
        QVERIFY(holds(save));
        QTRY_COMPARE_WITH_TIMEOUT(editor->phase(), QLButtonPhase::idle(), QLTest::waitMs);
        QCOMPARE(save->text(), QString("Save routing"));
        QVERIFY(holds(save));
        // Looking the button up again must give the same widget, so no second one took its place
        // during the phases.
        QVERIFY(holds(saveButton()));
    }

private:
    // The first control that Tab reaches after one standing below it on the page, if any.
    static QString outOfTabOrder(QWidget* root) {
        // Queued layout work has to run first, as the comparison rests on where the controls
        // stand.
        QCoreApplication::processEvents();
        QList<QWidget*> order;
        QWidget* first = nullptr;
        // Any visible control that takes Tab will do as a start, because the chain is a ring and
        // is turned to begin at the top further down.
        for (QWidget* control : root->findChildren<QWidget*>())
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(root)) {
                first = control;
                break;
            }
        // The focus chain covers the whole window, so widgets outside root are passed over but
        // still followed. The walk ends when it comes back to a control it has already listed.
        for (QWidget* next = first; next && !order.contains(next); next = next->nextInFocusChain())
            if (root->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(root)) order.append(next);
        const auto top = [root](QWidget* control) { return control->mapTo(root, QPoint()).y(); };
        // The chain runs round: start it at the control highest on the page.
        const auto highest = std::min_element(order.cbegin(), order.cend(), [&](QWidget* a, QWidget* b) { return top(a) < top(b); });
        // For example, controls at heights 300, 40 and 120 become 40, 120, 300. Without the turn,
        // the step from 300 to 40 would be reported although Tab merely went round.
        if (highest != order.cend()) std::rotate(order.begin(), order.begin() + (highest - order.cbegin()), order.end());
        // Just a smaller height than the one before counts as wrong, so controls whose tops are
        // level may follow each other in either order.
        for (qsizetype i = 1; i < order.size(); ++i)
            if (top(order.at(i)) < top(order.at(i - 1))) return order.at(i)->objectName() + " after " + order.at(i - 1)->objectName();
        return {};
    }
    void openEditor() {
        editor = std::make_unique<RoutingEditor>(session->api(), session->model(), world->kit());
        editor->resize(600, 900);
        editor->show();
        // Two waits, because the view being set and the sections standing on the page are separate
        // events; tests look for section widgets right after this returns.
        QTRY_VERIFY(editor->view().has_value());
        QTRY_VERIFY(editor->findChild<QWidget*>("routing.kind.chat"));
    }
    // Returns the visible save button, the last one if there are several, or null while none is
    // shown yet. Callers that may come too early therefore wrap it in QTRY_VERIFY.
    QAbstractButton* saveButton() {
        QAbstractButton* button = nullptr;
        for (auto* candidate : editor->findChildren<QAbstractButton*>("routing.save"))
            if (candidate->isVisible()) button = candidate;
        return button;
    }

    std::unique_ptr<AppWorld> world;
    // Points to the account of the current world without owning it, so init has to set it again
    // for each test.
    AccountSession* session = nullptr;
    // Declared after world, so it is also destroyed before it when the test object itself goes.
    std::unique_ptr<RoutingEditor> editor;
};

QL_TEST(RoutingTest)
#include "tst_Routing.moc"
