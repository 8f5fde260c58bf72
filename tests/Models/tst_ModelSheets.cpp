/*
 * Drives the sheets that connect an AI against a fake service that answers by method and path, and
 * checks what ends up on screen, in the sheets' state and in the requests sent. Two tests call the
 * static list builders directly with hand-made rows; the others register answers, build a sheet on
 * the signed-in account's api and model store, and then find its widgets by object name. Answers
 * have to be registered before the load that reads them, so they come ahead of the sheet or of the
 * store refresh. Loads, sends and layout finish in the event loop, so their effects are awaited
 * with the QTRY macros or await() before anything that depends on them is read.
 */
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ProviderKeySheet.h"
#include "Quorlith/Models/UseSubscriptionSheet.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QTest>

namespace {

// Builds a provider in the state "available". With withField false its field list stays empty,
// which is what separates the claude-code cases in keyRows_data(): the row without fields is
// dropped, the one with a field is kept.
ModelProviderRow row(const QString& id, const QString& name, bool withField = true) {
    ModelProviderRow provider;
    provider.id = id;
    provider.name = name;
    provider.state = QStringLiteral("available");
    if (withField) provider.fields = QList<ModelProviderRow::Field>{{"token", "API key", true, std::nullopt, std::nullopt}};
    return provider;
}

// Keeps the order of the rows, so comparing the result checks the order of the list as well as its
// members.
QStringList ids(const QList<ModelProviderRow>& rows) {
    QStringList list;
    for (const auto& provider : rows) list.append(provider.id);
    return list;
}

using Options = QList<UseSubscriptionSheet::SubOption>;

// The entries of the sheet's "Machine" picker on screen (a rebuild leaves the old one hidden until it goes).
QStringList machineChoices(const QWidget& sheet) {
    for (const QLPicker* picker : sheet.findChildren<QLPicker*>("subscription.machine")) {
        // findChildren() also returns hidden widgets, so a picker that is out of use has to be
        // passed over here or its old entries could be read as the current ones.
        if (!picker->isVisibleTo(&sheet)) continue;
        QStringList texts;
        for (int index = 0; index < picker->control()->count(); ++index) texts << picker->control()->itemText(index);
        return texts;
    }
    // No visible picker gives an empty list, which machinesAreTheMergedList() uses as its sign to
    // keep waiting.
    return {};
}

}  // namespace

// Qt Test calls each private slot as a test, except init() and cleanup(), which it runs around
// them, and the slots ending in _data, which supply the rows for the test of the same name.
class ModelSheetsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and again before every data row, so answers registered and requests
    // counted in one row don't carry over to the next. A failed sign-in here keeps the test body
    // from running, and the bodies can therefore use world->account() without checking it.
    void init() {
        world = std::make_unique<AppWorld>();
        QVERIFY(world->signIn());
    }
    // The sheets are locals of the test bodies and are gone by now. That order matters, because
    // they are built on the api and the store that belong to this world.
    void cleanup() { world.reset(); }

    // Each row gives the providers the service knows and the ids the key step should list, in
    // order. The custom server, "openai-compatible", is added at the end unless one of the
    // providers already plays that part.
    void keyRows_data() {
        QTest::addColumn<QList<ModelProviderRow>>("providers");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("empty: only the custom server") << QList<ModelProviderRow>{} << QStringList{"openai-compatible"};
        QTest::newRow("claude-code without fields is hidden, with fields kept")
            << QList<ModelProviderRow>{row("claude-code", "Claude Code", false), row("xai", "xAI")}
            << QStringList{"xai", "openai-compatible"};
        QTest::newRow("claude-code with a field") << QList<ModelProviderRow>{row("claude-code", "Claude Code")}
                                                  << QStringList{"claude-code", "openai-compatible"};
        // Having no fields does not drop this row, unlike claude-code above, and its id alone is
        // enough to keep "openai-compatible" from being added.
        QTest::newRow("a custom row suppresses the custom server")
            << QList<ModelProviderRow>{row("custom", "Mine", false), row("mistral", "Mistral")} << QStringList{"custom", "mistral"};
        // The id "other" suppresses the custom server in the same way as "custom".
        QTest::newRow("other") << QList<ModelProviderRow>{row("other", "Other")} << QStringList{"other"};
    }
    void keyRows() {
        QFETCH(QList<ModelProviderRow>, providers);
        QFETCH(QStringList, listed);
        QCOMPARE(ids(AddYourAISheet::keyRows(providers)), listed);
    }

    // The options start with the fixed services, followed by the providers and then the engines
    // that add something new. Of the providers only "openai" gets in: "x1" carries the label
    // Claude, which is already taken, "chatgpt" repeats a fixed id, and "claude-code" and
    // "openai-compatible" are left out. Of the engines, "claude" repeats a fixed id and
    // "local-llm" is new.
    void subscriptionOptions() {
        AIEngine known{"claude", "Claude again", {}, {}, {}, {}};
        AIEngine fresh{"local-llm", "OpenAI", {}, {}, {}, {}};
        const Options options = UseSubscriptionSheet::options(
            {row("openai", "OpenAI"), row("x1", "Claude"), row("claude-code", "CC"), row("openai-compatible", "Compat"),
             row("chatgpt", "Other name")},
            {known, fresh});
        // The last two entries share the label OpenAI under different ids: an engine is not
        // dropped for having the same label as a provider listed before it.
        QCOMPARE(options, (Options{{"chatgpt", "ChatGPT"},
                                   {"claude", "Claude"},
                                   {"supergrok", "SuperGrok"},
                                   {"gemini", "Gemini"},
                                   {"muse", "Muse"},
                                   {"openrouter", "OpenRouter"},
                                   {"openai", "OpenAI"},
                                   {"local-llm", "OpenAI"}}));
    }

    // The computer preselected: the first online, else the first; none leaves the button off.
    void machinePreselect_data() {
        QTest::addColumn<QByteArray>("machines");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("online wins") << QByteArray(R"({"machines":[{"name":"Attic","online":false},{"name":"Studio","online":true}]})")
                                     << "Studio";
        QTest::newRow("first offline") << QByteArray(R"({"machines":[{"name":"Attic","online":false},{"name":"Den","online":false}]})")
                                       << "Attic";
        // An empty name stands for no computer chosen; the test derives the state of the button
        // and of the notice from it.
        QTest::newRow("none") << QByteArray(R"({"machines":[]})") << "";
    }
    void machinePreselect() {
        QFETCH(QByteArray, machines);
        QFETCH(QString, chosen);
        world->service().on("GET", "/api/world/machines", FakeService::Response::json(machines));
        UseSubscriptionSheet sheet(world->account()->api(), world->account()->models(), {});
        // The service is preselected at construction, before any list has been loaded.
        QCOMPARE(sheet.engineID(), QString("claude"));
        sheet.show();
        QTRY_VERIFY(sheet.machinesLoaded());
        QCOMPARE(sheet.machineName(), chosen);
        QTRY_VERIFY(sheet.findChild<QAbstractButton*>("subscription.send"));
        // The button and the notice are opposites: with a computer chosen, sending is on and the
        // "no computer" text is hidden; without one it is the other way round.
        QTRY_COMPARE(sheet.findChild<QAbstractButton*>("subscription.send")->isEnabled(), !chosen.isEmpty());
        QTRY_COMPARE(sheet.findChild<QLText*>("subscription.noComputer")->isVisibleTo(&sheet), chosen.isEmpty());
    }

    // A choice and a reload of the lists set the pickers in place: the picker in use keeps the keyboard
    // and what it shows.
    void pickersStayAcrossChoicesAndReloads() {
        world->service().on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[{"name":"Studio","online":true}]})"));
        UseSubscriptionSheet sheet(world->account()->api(), world->account()->models(), {});
        sheet.show();
        // Keyboard focus goes to a widget only in an active window, so the focus checks below
        // would mean nothing without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTRY_COMPARE(sheet.machineName(), QString("Studio"));
        auto* service = sheet.findChild<QLPicker*>("subscription.service");
        QComboBox* control = service->control();
        control->setFocus(Qt::TabFocusReason);
        // The entry is looked up by the id stored as its data, not by its label or position. An id
        // that isn't there would give index -1 and clear the choice, and the next line would then
        // fail.
        control->setCurrentIndex(control->findData(QStringLiteral("chatgpt")));
        QCOMPARE(sheet.engineID(), QString("chatgpt"));
        // Two reloads follow one another: the store's own lists, then what the sheet fetches in
        // prepare().
        QVERIFY(await(world->account()->models().refresh()).ok());
        sheet.prepare();
        QTRY_VERIFY(sheet.machinesLoaded());
        // Comparing pointers shows that the picker is the same widget and not an equal one built
        // in its place.
        QCOMPARE(sheet.findChild<QLPicker*>("subscription.service"), service);
        QCOMPARE(QApplication::focusWidget(), control);
        QCOMPARE(control->currentData().toString(), QStringLiteral("chatgpt"));
        QCOMPARE(machineChoices(sheet), QStringList{QStringLiteral("Studio (on)")});
        // This count includes hidden pickers, which machineChoices() skips, so it also rules out
        // an old one left behind.
        QCOMPARE(sheet.findChildren<QLPicker*>("subscription.machine").size(), 1);
    }

    // The computers are the merged list the Computer screen shows, in its order: one the sessions list
    // alone knows (online there), one only an install code names, and the machine list's own.
    void machinesAreTheMergedList() {
        // Each of the three lists names a different computer, so an entry missing from the picker
        // points to the list that was not merged. Den is the only one online and is therefore
        // preselected.
        world->service().on("GET", "/api/world/sessions",
                            FakeService::Response::json(R"({"machines":[{"name":"Den","online":true,"lastSeenAt":"2026-12-01T09:00:00Z"}]})"));
        world->service().on("GET", "/api/world/home-base/machines",
                            FakeService::Response::json(R"({"machines":[{"id":"c1","machine":"Office PC","install":"waiting"}]})"));
        world->service().on("GET", "/api/world/machines",
                            FakeService::Response::json(R"({"machines":[{"name":"Attic","online":false,"lastSeenAt":"2026-11-30T08:00:00Z"}]})"));
        UseSubscriptionSheet sheet(world->account()->api(), world->account()->models(), {});
        sheet.show();
        QTRY_VERIFY(sheet.machinesLoaded());
        QCOMPARE(sheet.machineName(), QString("Den"));
        QStringList shown;
        // The assignment sits inside the condition because QTRY_VERIFY evaluates it again on each
        // try, which leaves the last reading in shown for the comparison below.
        QTRY_VERIFY(!(shown = machineChoices(sheet)).isEmpty());
        QCOMPARE(shown, (QStringList{"Den (on)", "Attic", "Office PC"}));
        QCOMPARE(world->service().count("GET", "/api/world/sessions"), 1);
    }

    // Each row pairs the service's answer to the sign-in request with the sentence the sheet
    // should show. A success needs no body, as the 204 row shows, and 404, 501 and 503 share one
    // text, with or without an error code in the answer.
    void signInOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("accepted") << 200 << QByteArray("{}")
                                  << "A sign-in job was sent to Studio. Open the official app or command line on that computer and "
                                     "finish signing in.";
        QTest::newRow("accepted, empty") << 204 << QByteArray() << "A sign-in job was sent to Studio. Open the official app or command "
                                                                   "line on that computer and finish signing in.";
        QTest::newRow("404") << 404 << QByteArray("{}") << UseSubscriptionSheet::notReady;
        QTest::newRow("501") << 501 << QByteArray("{}") << UseSubscriptionSheet::notReady;
        QTest::newRow("503") << 503 << QByteArray("{}") << UseSubscriptionSheet::notReady;
        QTest::newRow("not on this server") << 404 << QByteArray(R"({"code":"not_on_server"})") << UseSubscriptionSheet::notReady;
        QTest::newRow("forbidden") << 403 << QByteArray("{}") << "This account is not allowed to do that.";
        QTest::newRow("other status") << 500 << QByteArray("{}") << "The server could not do that right now. Try again.";
    }
    void signInOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        world->service().on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[{"name":"Studio","online":true}]})"));
        FakeService::Response response = FakeService::Response::json(answer, status);
        world->service().on("POST", "/api/world/home-base/engines/sign-in", response);
        // Counts calls of the sheet's callback, which has to run once for an accepted sign-in and
        // not at all for a refused one.
        int changed = 0;
        UseSubscriptionSheet sheet(world->account()->api(), world->account()->models(), [&changed] { ++changed; });
        sheet.show();
        QTRY_COMPARE(sheet.machineName(), QString("Studio"));
        // Differs from the preselected "claude", so the request body checked below proves that the
        // choice is what gets sent.
        sheet.setEngineID("chatgpt");
        sheet.send();
        // Read before control returns to the event loop, while the answer cannot have been handled
        // yet.
        QVERIFY(sheet.sending());
        QTRY_VERIFY(!sheet.sending());
        QCOMPARE(sheet.result(), std::optional<QString>(text));
        // Among the statuses in the table this holds for 200 and 204 only.
        const bool accepted = status < 300;
        QCOMPARE(changed, accepted ? 1 : 0);
        const auto sent = world->service().requests("POST", "/api/world/home-base/engines/sign-in");
        QCOMPARE(sent.size(), 1);
        // Compares the whole object, so an extra key in the request would fail as well as a wrong
        // value.
        QCOMPARE(QJsonDocument::fromJson(sent[0].body).object(), QJsonObject({{"engine", "chatgpt"}, {"machine", "Studio"}}));
        QTRY_COMPARE(sheet.findChild<QLText*>("subscription.result")->text(), text);
    }

    // The key step follows the store in place: a reload keeps the row with the keyboard and shows the
    // new state of the others.
    void keyRowsStayAcrossAReload() {
        const QByteArray before = R"({"providers":[
          {"id":"mistral","name":"Mistral","state":"available","fields":[{"key":"token","label":"API key"}]},
          {"id":"openai","name":"OpenAI","state":"available","fields":[{"key":"token","label":"API key"}]}]})";
        world->service().on("GET", "/api/world/models/providers", FakeService::Response::json(before));
        ModelStore& store = world->account()->models();
        QVERIFY(await(store.refresh()).ok());
        AddYourAISheet sheet(world->account()->api(), store, [] {});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        sheet.setPath(AddYourAISheet::Path::key);
        auto* mistral = sheet.findChild<QAbstractButton*>("addAI.provider.mistral");
        QVERIFY(mistral);
        mistral->setFocus();
        // The number of rows made so far; if it is unchanged after a reload, the list updated its
        // rows and built none.
        const qsizetype made = sheet.keyRowList()->madeCount();
        QVERIFY(await(store.refresh()).ok());
        QCOMPARE(sheet.keyRowList()->madeCount(), made);

        QByteArray after = before;
        // The pattern covers id, name and state together because both providers have the same
        // state text. Replacing the state alone would turn Mistral to connected too.
        after.replace(R"("id":"openai","name":"OpenAI","state":"available")", R"("id":"openai","name":"OpenAI","state":"connected")");
        world->service().on("GET", "/api/world/models/providers", FakeService::Response::json(after));
        QVERIFY(await(store.refresh()).ok());
        QCOMPARE(sheet.findChild<QAbstractButton*>("addAI.provider.mistral"), mistral);
        QCOMPARE(QApplication::focusWidget(), mistral);
        auto* openai = sheet.findChild<QAbstractButton*>("addAI.provider.openai");
        // Both rows contain the mark whatever their state, so it is its visibility within the row
        // that tells them apart, not whether it exists.
        QVERIFY(openai->findChild<QWidget*>("addAI.connected")->isVisibleTo(openai));
        QVERIFY(!mistral->findChild<QWidget*>("addAI.connected")->isVisibleTo(mistral));
        QCOMPARE(openai->accessibleName(), QStringLiteral("OpenAI, Connected"));
        QCOMPARE(sheet.keyRowList()->madeCount(), made);
    }

    // Until the store has loaded, the key step shows the rows it has (the custom server's alone) under
    // a spinner that stays in the list's middle when the sheet is resized.
    void keyStepSpinnerWhileTheStoreLoads() {
        AddYourAISheet sheet(world->account()->api(), world->account()->models(), [] {});
        sheet.resize(480, 560);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.setPath(AddYourAISheet::Path::key);
        // Guards the premise of the test: no refresh is awaited before this point, and a loaded
        // store would have no spinner to measure.
        QVERIFY(!world->account()->models().loaded());
        QVERIFY(sheet.findChild<QAbstractButton*>("addAI.provider.openai-compatible"));
        auto* spinner = sheet.findChild<QWidget*>("addAI.loading");
        QVERIFY(spinner && spinner->isVisible());
        // The first size is the one the sheet already has, so the position is checked once as
        // shown and once after growing.
        for (const QSize size : {QSize(480, 560), QSize(640, 720)}) {
            sheet.resize(size);
            QTRY_COMPARE(sheet.size(), size);
            const QWidget* step = spinner->parentWidget();
            // The spinner's geometry is in its parent's coordinates, so it can be compared
            // directly with the centre of the parent's rect(). QRect::center() works in whole
            // pixels, hence the tolerance of 2 in x and y together, and the new layout may come
            // only after the resize, hence the retry.
            QTRY_VERIFY((spinner->geometry().center() - step->rect().center()).manhattanLength() <= 2);
        }
    }

    // Walks one sheet through both ways of connecting an AI. The counter runs through the whole
    // walk: 1 after the subscription is sent, still 1 while moving between steps, 2 after the key
    // is saved.
    void addAISteps() {
        world->service().on("GET", "/api/world/machines", FakeService::Response::json(R"({"machines":[{"name":"Studio","online":true}]})"));
        world->service().on("POST", "/api/world/home-base/engines/sign-in", FakeService::Response::json("{}"));
        // The path comes from the key sheet's own function, so the answer is registered where the
        // sheet will post.
        world->service().on("POST", ProviderKeySheet::keyPath("openai-compatible"), FakeService::Response::json(R"({"ok":true})"));
        int changed = 0;
        AddYourAISheet sheet(world->account()->api(), world->account()->models(), [&changed] { ++changed; });
        sheet.show();
        auto* close = sheet.findChild<QAbstractButton*>("addAI.close");
        auto* back = sheet.findChild<QAbstractButton*>("addAI.back");
        QVERIFY(close->isVisible() && !back->isVisible());
        QCOMPARE(sheet.findChild<QLText*>("addAI.title")->text(), QString("Connect an AI"));
        for (const auto& [row, spoken] : {std::pair{"addAI.useKey", "Use an API key"}, std::pair{"addAI.useSubscription", "Use my subscription"}})
            QCOMPARE(QAccessible::queryAccessibleInterface(sheet.findChild<QWidget*>(row))->text(QAccessible::Name), QString(spoken));

        // The subscription step keeps its result only until it is left.
        sheet.findChild<QAbstractButton*>("addAI.useSubscription")->click();
        QCOMPARE(sheet.path(), AddYourAISheet::Path::subscription);
        QVERIFY(!close->isVisible() && back->isVisible());
        QTRY_COMPARE(sheet.subscription()->machineName(), QString("Studio"));
        sheet.subscription()->send();
        QTRY_VERIFY(sheet.subscription()->result().has_value());
        QCOMPARE(changed, 1);
        // An accepted sign-in leaves the sheet open with its result on screen, whereas a saved key
        // closes it at the end of this test.
        QVERIFY(sheet.isVisible());
        back->click();
        sheet.findChild<QAbstractButton*>("addAI.useSubscription")->click();
        QVERIFY(!sheet.subscription()->result().has_value());

        // A saved key reports once and closes the whole sheet.
        back->click();
        sheet.findChild<QAbstractButton*>("addAI.useKey")->click();
        QCOMPARE(sheet.findChild<QLText*>("addAI.title")->text(), QString("Use an API key"));
        // The store is not refreshed in this test; the custom server's row is offered without any
        // provider from the service.
        QTRY_VERIFY(sheet.findChild<QAbstractButton*>("addAI.provider.openai-compatible"));
        sheet.findChild<QAbstractButton*>("addAI.provider.openai-compatible")->click();
        QVERIFY(sheet.keySheet());
        // The value is set under the key of the field it belongs to, and before save(), which
        // sends what has been entered so far.
        sheet.keySheet()->setValue("token", "sk-1");
        sheet.keySheet()->save();
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(changed, 2);
    }

private:
    // Held by pointer so that init() can build a new world for each run and cleanup() can end it,
    // while the test object itself lives through all of them.
    std::unique_ptr<AppWorld> world;
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QL_TEST(ModelSheetsTest)
#include "tst_ModelSheets.moc"
