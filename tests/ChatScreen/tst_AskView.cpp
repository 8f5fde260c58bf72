#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/ChatBotHeader.h"
#include "Quorlith/ChatScreen/ChatHeaderIcon.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/ChatScreen/ComposerGlyphButton.h"
#include "Quorlith/ChatScreen/ConnectAICard.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/ChatScreen/EngineUnavailableCard.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/ChatScreen/QueuedTurnsStrip.h"
#include "Quorlith/ChatScreen/StatusNote.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/LaunchGate.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatDrafts.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "Quorlith/Voice/Dictation.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/StoredTurn.h"
#include "Quorlith/Platform/Haptics.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

AskThreadMessage message(const QString& id, qint64 seq, const QString& role, const QString& body,
                         const QString& state = QStringLiteral("done")) {
    AskThreadMessage m;
    m.id = id;
    m.seq = seq;
    m.role = role;
    m.kind = role == QLatin1String("user") ? QStringLiteral("question") : QStringLiteral("answer");
    m.body = body;
    m.state = state;
    m.at = m.updatedAt = QStringLiteral("2026-12-16T10:00:00Z");
    return m;
}

Agent agent(const QString& id, const QString& name) {
    Agent a;
    a.id = id;
    a.name = name;
    a.status = QStringLiteral("on");
    return a;
}

// A microphone that hears what the test says.
class HeardDictation final : public Dictation {
public:
    QCoro::Task<> toggle(QString prefix, std::function<void(QString)> onWords) override {
        if (listening()) {
            stop();
            co_return;
        }
        setListening(true);
        prefix_ = prefix;
        onWords_ = std::move(onWords);
    }
    void hear(const QString& words) {
        if (onWords_) onWords_(prefix_.isEmpty() ? words : prefix_ + QLatin1Char(' ') + words);
    }

private:
    QString prefix_;
    std::function<void(QString)> onWords_;
};

}

class AskViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    FakeService* service = nullptr;
    AccountSession* account = nullptr;
    AppModel* model = nullptr;
    AskStore* store = nullptr;

    std::unique_ptr<AskView> makeView() { return std::make_unique<AskView>(*window, *account); }
    // The workspace's AIs as the engines answer gives them, loaded into the account's model store.
    void serveEngines(const QByteArray& engines) {
        service->on("GET", "/api/world/engines", FakeService::Response::json(engines));
        service->on("GET", "/api/world/models/providers", FakeService::Response::json(R"({"providers":[]})"));
        service->on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service->on("GET", "/api/world/machines",
                    FakeService::Response::json(R"({"machines":[{"name":"studio","platform":"darwin","online":true,"enabled":true}],
                                                   "defaultMachine":"studio"})"));
        service->on("GET", "/api/world/home-base", FakeService::Response::json("{}"));
        service->on("POST", "/api/world/engines", FakeService::Response::json("{}"));
        service->on("POST", "/api/world/models", FakeService::Response::json("{}"));
        QVERIFY(await(account->models().refresh()).ok());
    }
    // The routes the screen opened, in order, through the window's registry: pages and sheets named
    // "route.<kind>.<id>".
    QList<Route> opened;
    void recordRoutes() {
        const auto name = [](const Route& route) -> QString {
            return QStringLiteral("route.") + Route::kindName(route.kind) + QLatin1Char('.') + route.id;
        };
        for (Route::Kind kind : {Route::Kind::botPage, Route::Kind::computerPage, Route::Kind::automations})
            world->screens().addPage(kind, [this, name](Navigator&, const Route& route, QWidget* parent) -> QWidget* {
                opened.append(route);
                auto* page = new QWidget(parent);
                page->setObjectName(name(route));
                return page;
            });
        for (Route::Kind kind : {Route::Kind::botChatSettings, Route::Kind::knew, Route::Kind::liveScreen})
            world->screens().addSheet(kind, [this, name](Navigator&, const Route& route, std::function<void(const QString&)>,
                                                         QWidget* parent) -> QDialog* {
                opened.append(route);
                auto* sheet = new QDialog(parent);
                sheet->setObjectName(name(route));
                return sheet;
            });
    }
    QList<QJsonObject> posts() const {
        QList<QJsonObject> bodies;
        for (const FakeService::Request& request : service->requests("POST", "/api/world/ask/thread"))
            bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }
    static void type(AskView& view, const QString& words) {
        view.composer()->field()->setPlainText(words);
        QTest::keyClick(view.composer()->field(), Qt::Key_Return);
    }
    QMap<QString, QString> storedDrafts() {
        const QJsonObject object =
            QJsonDocument::fromJson(world->context().preferences().data(ChatDrafts::preferenceKey).value_or("{}")).object();
        QMap<QString, QString> map;
        for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), it.value().toString());
        return map;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        service = &world->service();
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        for (const QString& key : {ChatDrafts::preferenceKey, QStringLiteral("quorlith.chat.mode.v1"),
                                   QStringLiteral("quorlith.chat.effort.v1"), QStringLiteral("quorlith.chat.pick.v1"),
                                   QStringLiteral("ql.mac.chat.bot")})
            world->context().preferences().remove(key);
        account = world->signIn();
        QVERIFY(account);
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        model = &account->model();
        store = &account->ask();
        model->setAgents({agent("b1", "Zed"), agent("b2", "Ada")});
        model->setMainBotID(QStringLiteral("b1"));
        opened.clear();
        recordRoutes();
    }
    void cleanup() {
        window.reset();
        world.reset();
    }

    // --- Reading ------------------------------------------------------------------------------

    // The first read fails: the chat says so in its error row. F5 (or Ctrl+R) reads the chat again from
    // its start; the chat that comes takes the error row's place.
    void reloadKeysReadTheChatAgain() {
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"error":"Down."})", 500));
        auto view = makeView();
        view->resize(800, 700);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        ChatTimelineModel& rows = view->timeline()->rows();
        QTRY_VERIFY(rows.rowOf(QStringLiteral("#error")) >= 0);

        const QByteArray chat = R"({"stored":true,"cursor":5,"messages":[
            {"id":"m1","seq":1,"role":"user","kind":"question","body":"Hello","state":"done","at":"2026-12-16T10:00:00Z"}]})";
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(chat));
        service->clearRequests();
        view->composer()->field()->setFocus();
        QTest::keyClick(view->composer()->field(), Qt::Key_F5);
        QTRY_VERIFY(rows.rowOf(QStringLiteral("m1")) >= 0);
        QCOMPARE(rows.rowOf(QStringLiteral("#error")), -1);
        QVERIFY(!service->requests("GET", "/api/world/ask/thread").isEmpty());
        QCOMPARE(QUrlQuery(QUrl(service->requests("GET", "/api/world/ask/thread").first().path).query()).queryItemValue("since"),
                 QStringLiteral("0"));

        // With the chat loaded the poll asks from the cursor on; the reload asks for all of it again.
        QTRY_COMPARE(store->cursor(), 5);
        service->clearRequests();
        QTest::keyClick(view->composer()->field(), Qt::Key_R, Qt::ControlModifier);
        const auto readFromTheStart = [this] {
            const QList<FakeService::Request> reads = service->requests("GET", "/api/world/ask/thread");
            return std::any_of(reads.cbegin(), reads.cend(), [](const FakeService::Request& request) {
                return QUrlQuery(QUrl(request.path).query()).queryItemValue("since") == QLatin1String("0");
            });
        };
        QTRY_VERIFY(readFromTheStart());
        QCOMPARE(rows.rowOf(QStringLiteral("m1")) >= 0, true);
    }

    // --- Sending --------------------------------------------------------------------------------

    // Return sends the draft; Shift or Alt+Return adds a line break at the end, wherever the caret is;
    // a draft of spaces sends nothing.
    void returnSendsAndShiftReturnBreaksAtTheEnd() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Plan\nthe week", "Sure."));
        auto view = makeView();
        ComposerField* field = view->composer()->field();
        QCOMPARE(field->objectName(), QStringLiteral("composer.field"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Message Zed"));

        field->setPlainText(QStringLiteral("   \n "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(view->sent(), 0);

        field->setPlainText(QStringLiteral("Plan"));
        QTextCursor start = field->textCursor();
        start.movePosition(QTextCursor::Start);
        field->setTextCursor(start);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(view->draft(), QStringLiteral("Plan\n"));
        QTest::keyClick(field, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(view->draft(), QStringLiteral("Plan\n\n"));
        view->setDraft(QStringLiteral("Plan\nthe week"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(view->draft().isEmpty());
        QCOMPARE(view->sent(), 1);
        QVERIFY(store->messages().last().id.startsWith(QStringLiteral("local-a-")));
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Plan\nthe week"));
        QVERIFY(!posts().first().contains("agentId"));
        QTRY_VERIFY(!store->sending());
    }

    // What travels with a turn: the mode stored for this chat (auto left out when it is only the
    // default), the effort only for a model with efforts (stored before default), the engine's pick.
    void turnCarriesModeEffortAndPick_data() {
        QTest::addColumn<QString>("storedMode");   // empty: none
        QTest::addColumn<QStringList>("efforts");  // the model's
        QTest::addColumn<QString>("defaultEffort");
        QTest::addColumn<QString>("storedEffort");
        QTest::addColumn<QString>("mode");         // empty: not sent
        QTest::addColumn<QString>("effort");
        QTest::newRow("nothing stored, default auto") << "" << QStringList{} << "" << "" << "" << "";
        QTest::newRow("auto stored is sent") << "auto" << QStringList{} << "" << "" << "auto" << "";
        QTest::newRow("plan stored") << "plan" << QStringList{} << "" << "" << "plan" << "";
        QTest::newRow("no efforts: none even when stored") << "" << QStringList{} << "high" << "high" << "" << "";
        QTest::newRow("default effort") << "" << QStringList{"low", "high"} << "low" << "" << "" << "low";
        QTest::newRow("stored beats default") << "" << QStringList{"low", "high"} << "low" << "high" << "" << "high";
    }
    void turnCarriesModeEffortAndPick() {
        QFETCH(QString, storedMode);
        QFETCH(QStringList, efforts);
        QFETCH(QString, defaultEffort);
        QFETCH(QString, storedEffort);
        QFETCH(QString, mode);
        QFETCH(QString, effort);
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Go", "Done."));
        ChatModes& modes = account->modes();
        if (!storedMode.isEmpty()) {
            QObject waiter;
            bool done = false;
            [](PermissionMode m, ChatModes* modes, bool* done) -> QCoro::Task<> {
                co_await modes->setMode(m, QStringLiteral("main:main"));
                *done = true;
            }(*PermissionModes::fromString(storedMode), &modes, &done);
            QTRY_VERIFY(done);
        }
        if (!storedEffort.isEmpty()) modes.setEffort(storedEffort, QStringLiteral("m-1"));
        modes.setPick(QStringLiteral("fast"), QStringLiteral("eng"));
        QJsonObject m1{{"id", "m-1"}, {"name", "Model one"}};
        if (!efforts.isEmpty()) m1.insert("efforts", QJsonArray::fromStringList(efforts));
        if (!defaultEffort.isEmpty()) m1.insert("defaultEffort", defaultEffort);
        const QJsonObject engine{{"id", "eng"}, {"kind", "key"}, {"provider", "openai"}, {"label", "OpenAI"},
                                 {"ready", true}, {"models", QJsonArray{m1}}};
        serveEngines(QJsonDocument(QJsonObject{{"engines", QJsonArray{engine}}}).toJson());
        ModelStore& models = account->models();
        models.choose(*models.engine(QStringLiteral("eng")), QStringLiteral("m-1"));
        auto view = makeView();
        QCOMPARE(view->composer()->modelLogo(), QStringLiteral("openai"));
        type(*view, QStringLiteral("Go"));
        QTRY_COMPARE(posts().size(), 1);
        const QJsonObject body = posts().first();
        QCOMPARE(body.value("permissionMode").toString(), mode);
        QCOMPARE(body.value("effort").toString(), effort);
        QCOMPARE(body.value("engine").toString(), QStringLiteral("eng"));
        QCOMPARE(body.value("machine").toString(), QStringLiteral("studio"));
        QCOMPARE(body.value("pick").toString(), QStringLiteral("fast"));
    }

    // A message that only switches the model sends nothing; no AI or a blocked engine shows its card
    // and keeps the draft; a dismissed card goes away.
    void checksBeforeSending() {
        serveEngines(R"({"engines":[
          {"id":"sub:claude-code@studio","kind":"subscription","provider":"claude-code","label":"Claude Code","ready":true,
           "machine":"studio","models":[{"id":"opus","name":"Claude Opus"}]},
          {"id":"sub:codex-cli@attic","kind":"subscription","provider":"codex-cli","label":"Codex","ready":false,
           "machine":"attic","reason":"Codex is signed out on attic."}]})");
        ModelStore& models = account->models();
        auto view = makeView();
        type(*view, QStringLiteral("use opus"));
        QVERIFY(view->draft().isEmpty());
        QCOMPARE(view->sent(), 0);
        QCOMPARE(models.selection()->model, std::optional<QString>(QStringLiteral("opus")));

        models.choose(*models.engine(QStringLiteral("sub:codex-cli@attic")), std::nullopt);
        type(*view, QStringLiteral("Hello"));
        QVERIFY(view->askedUnavailable());
        QVERIFY(qobject_cast<EngineUnavailableCard*>(view->engineCard()));
        QCOMPARE(view->draft(), QStringLiteral("Hello"));

        serveEngines(R"({"engines":[],"needsAi":true})");
        QVERIFY(!view->engineCard());
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QCOMPARE(view->draft(), QStringLiteral("Hello"));
        QVERIFY(view->askedWithoutAI());
        QVERIFY(qobject_cast<ConnectAICard*>(view->connectAICard()));
        view->connectAICard()->findChild<QAbstractButton*>(QStringLiteral("approval-connect-ai-later"))->click();
        QTRY_VERIFY(!view->askedWithoutAI());
        QVERIFY(!view->connectAICard());

        // On screen, the card comes up from 12 below as it fades in (the ask's spring) and goes back
        // down as it fades out (the dismissal's), then is gone.
        view->resize(800, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QPointer<QWidget> card = view->connectAICard();
        QVERIFY(card);
        std::optional<QLTransition::Run> run = QLTransition::lastRun(card);
        QVERIFY(run && run->transition == QLTransition::Transition::arrival && run->moves);
        QCOMPARE(run->animation.response, 0.4);
        card->findChild<QAbstractButton*>(QStringLiteral("approval-connect-ai-later"))->click();
        QTRY_VERIFY(!view->connectAICard());
        run = QLTransition::lastRun(card);
        QVERIFY(run && run->transition == QLTransition::Transition::leave && run->moves);
        QCOMPARE(run->animation.response, 0.3);
        QTRY_VERIFY(!card);
        QCOMPARE(view->sent(), 0);
        QVERIFY(posts().isEmpty());
    }

    // While a post runs, a second message waits (and counts as sent); "Send now" keeps it waiting; it
    // goes out when the reply ends.
    void busyQueuesAndHandsOff() {
        const auto posting = FakeService::hold();
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("First", "One.", posting));
        auto view = makeView();
        const int impacts = world->kit().haptics().mediumImpactCount();
        type(*view, QStringLiteral("First"));
        QVERIFY(store->sending());
        QTRY_COMPARE(posting->waiting(), 1);
        QCOMPARE(view->composer()->sendLabel(), QStringLiteral("Voice mode"));
        view->setDraft(QStringLiteral("Second"));
        QCOMPARE(view->composer()->sendLabel(), QStringLiteral("Send, it reaches Zed next"));
        QVERIFY(view->composer()->stopButton()->isVisibleTo(view.get()));
        const std::optional<QLTransition::Run> grew = QLTransition::lastRun(view->composer()->stopButton());
        QVERIFY(grew && grew->transition == QLTransition::Transition::arrival);
        QVERIFY(view->composer()->sendButton()->isVisibleTo(view.get()));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QCOMPARE(view->sent(), 2);
        // Each turn sent or queued plays a medium impact.
        QCOMPARE(world->kit().haptics().mediumImpactCount(), impacts + 2);
        QCOMPARE(store->queued().size(), 1);
        QCOMPARE(view->composer()->strip()->turns().size(), 1);
        view->sendQueuedNow(store->queued().first());
        QCOMPARE(store->queued().size(), 1);
        QCOMPARE(posts().size(), 1);

        posting->release();
        QTRY_COMPARE(posts().size(), 2);
        QCOMPARE(posts().at(1).value("message").toString(), QStringLiteral("Second"));
        QVERIFY(store->queued().isEmpty());
    }

    // On screen, a turn that waits comes into the strip on the queueing spring (the strip's own for
    // others), scaled from its corner as it fades in.
    void aQueuedTurnComesOnTheQueueingSpring() {
        const auto posting = FakeService::hold();
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("First", "One.", posting));
        // An AI is connected (the screen reloads the models when it shows).
        serveEngines(R"({"engines":[{"id":"sub:claude-code@studio","kind":"subscription","provider":"claude-code",
          "label":"Claude Code","ready":true,"machine":"studio","models":[{"id":"opus","name":"Claude Opus"}]}]})");
        auto view = makeView();
        view->resize(800, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->setDraft(QStringLiteral("First"));
        view->composer()->submit();
        QTRY_COMPARE(posting->waiting(), 1);
        view->setDraft(QStringLiteral("Second"));
        view->composer()->submit();
        QTRY_COMPARE(view->composer()->strip()->turns().size(), 1);
        QWidget* row = view->composer()->strip()->findChild<QWidget*>(QStringLiteral("chat.queue.sendNow"));
        while (row && row->parentWidget() != view->composer()->strip()) row = row->parentWidget();
        const std::optional<QLTransition::Run> queued = QLTransition::lastRun(row);
        QVERIFY(queued && queued->transition == QLTransition::Transition::arrival && !queued->atOnce);
        if (queued->animation.isSpring) QCOMPARE(queued->animation.response, 0.25);
        else QCOMPARE(queued->animation.durationMs, 180);
        posting->release();
        QTRY_COMPARE(posts().size(), 2);
    }

    // "Try again" on a reply asks the question before it again as the composer would: with the
    // composer's files, emptying the composer, and through the checks before sending.
    void tryAgainGoesThroughAsk() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Old question", "Again."));
        auto view = makeView();
        store->apply({message("q1", 1, "user", "Old question"), message("a1", 2, "assistant", "Meh.")}, false);
        view->setDraft(QStringLiteral("my next words"));
        view->files().setFiles({{QStringLiteral("a.txt"), QStringLiteral("text/plain"), QStringLiteral("aGk=")}});
        view->tryAgain(store->messages().at(1));
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Old question"));
        QCOMPARE(posts().first().value("attachments").toArray().size(), 1);
        QVERIFY(view->draft().isEmpty());
        QVERIFY(view->files().files().isEmpty());

        // With no AI connected it shows the card and sends nothing.
        serveEngines(R"({"engines":[],"needsAi":true})");
        store->apply({message("q2", 3, "user", "Another"), message("a2", 4, "assistant", "Hm.")}, false);
        view->tryAgain(store->messages().last());
        QTRY_VERIFY(view->askedWithoutAI());
        QCOMPARE(posts().size(), 1);

        // A question that only switched the model switches it again and sends nothing.
        serveEngines(R"({"engines":[{"id":"sub:claude-code@studio","kind":"subscription","provider":"claude-code",
          "label":"Claude Code","ready":true,"machine":"studio","models":[{"id":"opus","name":"Claude Opus"}]}]})");
        store->apply({message("q3", 5, "user", "use opus"), message("a3", 6, "assistant", "Switched.")}, false);
        view->tryAgain(store->messages().last());
        QTRY_COMPARE(account->models().selection()->model, std::optional<QString>(QStringLiteral("opus")));
        QCOMPARE(posts().size(), 1);
    }

    // Editing puts the message into the composer with its banner; sending clears the mode and adds a
    // new question, the old one stays.
    void editingTheLastMessage() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Better words", "OK."));
        auto view = makeView();
        store->apply({message("q1", 1, "user", "Old words"), message("a1", 2, "assistant", "Hm.")}, false);
        view->editMessage(store->messages().first());
        QCOMPARE(view->draft(), QStringLiteral("Old words"));
        QVERIFY(view->editing());
        QVERIFY(view->composer()->editingBanner()->isVisibleTo(view.get()));
        // The banner rises in from the bottom edge.
        const std::optional<QLTransition::Run> rose = QLTransition::lastRun(view->composer()->editingBanner());
        QVERIFY(rose && rose->transition == QLTransition::Transition::arrival);
        view->setDraft(QStringLiteral("Better words"));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QVERIFY(!view->editing());
        QCOMPARE(store->messages().first().body, QStringLiteral("Old words"));
        QCOMPARE(store->messages().at(2).body, QStringLiteral("Better words"));
        // "Stop editing" leaves the mode and empties the draft.
        view->editMessage(store->messages().first());
        view->composer()->stopEditing();
        QVERIFY(!view->editing());
        QVERIFY(view->draft().isEmpty());
    }

    // A finished reply's "ask" action fills an empty composer, only in the main chat with nothing
    // waiting and no edit.
    void suggestionFillsAnEmptyComposer() {
        auto view = makeView();
        AskThreadMessage working = message("a1", 2, "assistant", "", "working");
        store->apply({message("q1", 1, "user", "Hi"), working}, false);
        AskThreadMessage done = working;
        done.state = QStringLiteral("done");
        done.body = QStringLiteral("Hello.");
        AskReplyAction suggestion;
        suggestion.kind = QStringLiteral("ask");
        suggestion.label = QStringLiteral("Show me the plan");
        done.actions = {suggestion};
        done.updatedAt = QStringLiteral("2026-12-16T10:00:05Z");
        store->apply({done}, false);
        QCOMPARE(view->draft(), QStringLiteral("Show me the plan"));

        // The service's default bot name in a suggestion is the main bot's.
        view->setDraft(QString());
        done.actions.first().label = QStringLiteral("Ask Zev");
        done.updatedAt = QStringLiteral("2026-12-16T10:00:06Z");
        store->apply({done}, false);
        view->suggestFollowUp(QStringLiteral("a1"), std::nullopt);
        QCOMPARE(view->draft(), QStringLiteral("Zed"));

        view->setDraft(QString());
        view->setSelectedAgentID(QStringLiteral("b2"));
        view->suggestFollowUp(QStringLiteral("a1"), std::nullopt);
        QVERIFY(view->draft().isEmpty());
    }

    // A message of files alone goes out with the words "(see the attached image)"; with nothing to
    // send the send button opens voice mode.
    void filesAloneAndVoiceMode() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("(see the attached image)", "Nice."));
        auto view = makeView();
        QCOMPARE(view->composer()->sendButton()->accessibleName(), QStringLiteral("Voice mode"));
        QVERIFY(view->composer()->talkButton()->isVisibleTo(view.get()));
        view->composer()->sendButton()->click();
        QTRY_VERIFY(view->findChild<QDialog*>(QStringLiteral("composer.voiceMode")));

        view->files().setFiles({{QStringLiteral("Photo 1.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("aGk=")}});
        QCOMPARE(view->composer()->sendButton()->accessibleName(), QStringLiteral("Send"));
        QVERIFY(!view->composer()->talkButton()->isVisibleTo(view.get()));
        QTest::keyClick(view->composer()->field(), Qt::Key_Return);
        QVERIFY(view->files().isEmpty());
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("(see the attached image)"));
        QCOMPARE(posts().first().value("attachments").toArray().size(), 1);
    }

    // A turn sent while the bot still writes its reply waits; it goes out once the reply is done.
    void queueGoesOutWhenTheReplyEnds() {
        service->on("POST", "/api/world/ask/thread", StoredTurn::answer("Next", "Sure."));
        auto view = makeView();
        AskThreadMessage working = message("a1", 2, "assistant", "Writing", "working");
        store->apply({message("q1", 1, "user", "Hi"), working}, false);
        type(*view, QStringLiteral("Next"));
        QCOMPARE(store->queued().size(), 1);
        QVERIFY(posts().isEmpty());
        AskThreadMessage done = working;
        done.state = QStringLiteral("done");
        done.updatedAt = QStringLiteral("2026-12-16T10:00:07Z");
        store->apply({done}, false);
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().value("message").toString(), QStringLiteral("Next"));
        QVERIFY(store->queued().isEmpty());
    }

    // Dictation writes after the draft; "Cancel" puts the exact draft back, "Done" keeps the words.
    void dictation() {
        auto* heard = new HeardDictation;
        ComposerAttachments files;
        Composer composer(world->kit(), *model, *store, account->modes(), files, account->models(), account->modelCatalog(),
                          *window, account->api(), {}, std::unique_ptr<Dictation>(heard));
        composer.setDraft(QStringLiteral("Draft  "));
        composer.toggleDictation();
        QVERIFY(composer.listening());
        QVERIFY(composer.listeningRow()->isVisibleTo(&composer));
        QVERIFY(!composer.inputRow()->isVisibleTo(&composer));
        heard->hear(QStringLiteral("and more"));
        QCOMPARE(composer.draft(), QStringLiteral("Draft   and more"));
        composer.cancelDictation();
        QCOMPARE(composer.draft(), QStringLiteral("Draft  "));
        QVERIFY(!composer.listening());
        composer.toggleDictation();
        heard->hear(QStringLiteral("kept"));
        composer.finishDictation();
        QCOMPARE(composer.draft(), QStringLiteral("Draft   kept"));
        QVERIFY(composer.inputRow()->isVisibleTo(&composer));
    }

    // The search's message goes to its row after the wait, with every entry built, and the list stays
    // there (the wider window is the same chat, not a new opening); "main" as a chat is the main chat.
    void searchResults() {
        auto view = makeView();
        view->resize(800, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QList<AskThreadMessage> many;
        for (int i = 1; i <= 60; ++i) many.append(message(QStringLiteral("m%1").arg(i), i, "user", "x"));
        store->apply(many, false);
        ChatTimelineView* timeline = view->timeline();
        QTRY_VERIFY(timeline->keeper().revealed() && !timeline->keeper().nextDue());
        view->setSelectedAgentID(QStringLiteral("b2"));
        view->openSearchedMessage(QStringLiteral("m3"));
        QCOMPARE(view->selectedAgentID(), std::nullopt);
        QCOMPARE(timeline->rows().window(), ChatTimelineModel::unlimited);
        QVERIFY(timeline->target().isEmpty());
        QTRY_COMPARE(timeline->target(), QStringLiteral("m3"));
        const int row = timeline->rows().rowOf(QStringLiteral("m3"));
        QVERIFY(row >= 0);
        // Once the keeper has nothing more to do, the hit is still in view and nothing follows the bottom.
        QTRY_VERIFY(!timeline->keeper().nextDue());
        const QRect hit = timeline->list()->visualRect(timeline->list()->model()->index(row, 0));
        QVERIFY2(timeline->list()->viewport()->rect().intersects(hit), qPrintable(QStringLiteral("m3 at %1").arg(hit.y())));
        QVERIFY(!timeline->keeper().follow());

        view->openSearchedChat(QStringLiteral("c-2"));
        QCOMPARE(store->chatId(), std::optional<QString>(QStringLiteral("c-2")));
        QCOMPARE(view->draftKey(), QStringLiteral("main:c-2"));
        view->openSearchedChat(QStringLiteral("main"));
        QCOMPARE(store->chatId(), std::nullopt);
    }

    // The shell's other notices open their sheets; a bot made there is picked once the list has it.
    void sheetsFromNotices() {
        std::function<void(const QString&)> made;
        world->screens().addSheet(Route::Kind::newBot, [&](Navigator&, const Route&, std::function<void(const QString&)> done,
                                                           QWidget* parent) -> QDialog* {
            made = done;
            auto* sheet = new QDialog(parent);
            sheet->setObjectName(QStringLiteral("made"));
            return sheet;
        });
        auto view = makeView();
        Notices& notices = world->context().notices();
        notices.post(AskView::searchChatsNotice);
        QVERIFY(view->findChild<QDialog*>(QStringLiteral("sheet.search")));
        notices.post(AskView::makeBotNotice);
        QVERIFY(view->findChild<QDialog*>(QStringLiteral("made")));
        QVERIFY(made);
        made(QStringLiteral("unknown"));
        made(QStringLiteral("b2"));
        QTRY_COMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
    }

    // The bot picked last comes back when the screen shows, if it is in the list then.
    void reopensTheLastBot() {
        world->context().preferences().setString(QStringLiteral("ql.mac.chat.bot"), QStringLiteral("b2"));
        auto view = makeView();
        QCOMPARE(view->selectedAgentID(), std::nullopt);
        view->show();
        QCOMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
        view->setSelectedAgentID(std::nullopt);
        QVERIFY(!world->context().preferences().contains(QStringLiteral("ql.mac.chat.bot")));
    }

    // --- Drafts and notices ------------------------------------------------------------------------

    // Each conversation keeps its own unsent text, across a restart; an emptied draft removes its entry.
    void draftsPerConversation() {
        {
            auto view = makeView();
            view->setDraft(QStringLiteral("for the main chat"));
            view->setSelectedAgentID(QStringLiteral("b2"));
            QVERIFY(view->draft().isEmpty());
            QCOMPARE(view->draftKey(), QStringLiteral("bot:b2"));
            view->setDraft(QStringLiteral("for Ada"));
            view->setSelectedAgentID(std::nullopt);
            QCOMPARE(view->draft(), QStringLiteral("for the main chat"));
            QTRY_COMPARE(storedDrafts(), (QMap<QString, QString>{{"main:main", "for the main chat"}, {"bot:b2", "for Ada"}}));
            view->setDraft(QString());
            QTRY_COMPARE(storedDrafts(), (QMap<QString, QString>{{"bot:b2", "for Ada"}}));
        }
        auto again = makeView();
        again->setSelectedAgentID(QStringLiteral("b2"));
        QCOMPARE(again->draft(), QStringLiteral("for Ada"));

        world->context().preferences().setData(ChatDrafts::preferenceKey, R"({"main:main":3})");
        QVERIFY(ChatDrafts(world->context().preferences()).all().isEmpty());
    }

    // A draft that cannot be saved is said under the composer, until a save goes through.
    void aDraftThatCannotBeSavedIsSaid() {
        auto view = makeView();
        QLabel* note = view->composer()->draftNote();
        QVERIFY(note->isHidden());
        // A folder where the preferences file was: no write reaches it.
        const QString path = world->context().preferences().filePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        view->setDraft(QStringLiteral("words at risk"));
        view->setSelectedAgentID(QStringLiteral("b2"));  // another conversation: written at once
        QTRY_VERIFY(!note->isHidden());
        QCOMPARE(note->text(), QStringLiteral("Could not save this draft."));
        QVERIFY(QDir(path).removeRecursively());
        view->setDraft(QStringLiteral("words kept"));
        view->setSelectedAgentID(std::nullopt);
        QTRY_VERIFY(note->isHidden());
        QCOMPARE(storedDrafts().value(QStringLiteral("bot:b2")), QStringLiteral("words kept"));
    }

    void notices() {
        auto view = makeView();
        Notices& notices = world->context().notices();
        notices.post(AskView::openBotNotice, QStringLiteral("b2"));
        QCOMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
        QVERIFY(view->conversation());
        notices.post(AskView::openBotNotice, QVariant(42));
        QCOMPARE(view->selectedAgentID(), std::nullopt);

        // A new chat from a bot's conversation returns to the main chat and empties the composer, also
        // when the service refuses the new chat.
        service->on("POST", "/api/world/ask/chats", FakeService::Response::json(R"({"error":"no"})", 500));
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setSelectedAgentID(QStringLiteral("b2"));
        view->setDraft(QStringLiteral("half a thought"));
        notices.post(AskView::newChatNotice);
        QCOMPARE(view->selectedAgentID(), std::nullopt);
        QTRY_VERIFY(view->draft().isEmpty());
        QTRY_VERIFY(view->composer()->field()->hasFocus());
    }

    void handedDraftIsTakenOnce() {
        window->router().setAskDraft(QStringLiteral("from the home page"));
        auto view = makeView();
        QCOMPARE(view->draft(), QStringLiteral("from the home page"));
        QCOMPARE(window->router().askDraft(), std::nullopt);
    }

    // --- Timeline -----------------------------------------------------------------------------------

    // Only the newest 40 entries are built; "Earlier messages" grows the window to 120, a new chat
    // open goes back to 40; a streamed token changes only its own row.
    void timelineWindow() {
        auto view = makeView();
        QList<AskThreadMessage> many;
        for (int i = 1; i <= 41; ++i) many.append(message(QStringLiteral("m%1").arg(i), i, i % 2 ? "user" : "assistant", "x"));
        store->apply(many, false);
        ChatTimelineModel& rows = view->timeline()->rows();
        QCOMPARE(rows.shownEntries(), 40);
        QVERIFY(rows.hasEarlier());
        QAbstractButton* earlier = view->findChild<QAbstractButton*>(QStringLiteral("chat.earlier"));
        QVERIFY(earlier);
        earlier->click();
        QCOMPARE(rows.window(), qsizetype(120));
        QCOMPARE(rows.shownEntries(), 41);
        QVERIFY(!rows.hasEarlier());
        window->router().setChatOpens(window->router().chatOpens() + 1);
        QCOMPARE(rows.window(), qsizetype(40));
        QCOMPARE(ChatTimelineModel::grownWindow(120), qsizetype(280));
        QCOMPARE(ChatTimelineModel::grownWindow(ChatTimelineModel::unlimited - 100), ChatTimelineModel::unlimited);

        AskThreadMessage reply = message("r", 42, "assistant", "Thin", "working");
        store->apply({reply}, false);
        store->live().ingest(reply);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        const int row = rows.rowOf(QStringLiteral("r"));
        Q_EMIT store->live().entryChanged(QStringLiteral("r"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
        QCOMPARE(reset.size(), 0);
    }

    // Shown on its own (no main window opens the launch's gate), the screen loads its chat once it has
    // been drawn; the empty-chat hero is made only when the chat turns out empty.
    void loadsOnceDrawnAndMakesTheHeroWhenEmpty() {
        auto view = makeView();
        QVERIFY(!world->context().launchGate().contentReady());
        QVERIFY(!view->timeline()->madeHero());
        view->resize(700, 600);
        view->show();
        QTRY_VERIFY(store->loaded());
        // The chat may have loaded from the copy an earlier test left; the request then follows it.
        QTRY_COMPARE(service->requests("GET", "/api/world/ask/thread").size(), 1);
        QVERIFY(view->showsEmptyHero());
        QVERIFY(qobject_cast<EmptyAsk*>(view->timeline()->madeHero()));
        QVERIFY(view->timeline()->madeHero()->isVisibleTo(view.get()));
    }

    // A chat with only local notes counts as empty: the hero shows and the header hides its face.
    void emptyChat() {
        auto view = makeView();
        [](AskStore* store) -> QCoro::Task<> { co_await store->load(); }(store);
        QTRY_VERIFY(store->loaded());
        store->addLocalNote(QStringLiteral("Connection restored."), QStringLiteral("wifi"));
        QVERIFY(view->showsEmptyHero());
        QVERIFY(view->timeline()->hero()->isVisibleTo(view.get()));
        QVERIFY(!view->header()->faceShown());
        store->apply({message("q", 1, "user", "Hi")}, false);
        QVERIFY(!view->showsEmptyHero());
        QVERIFY(view->header()->faceShown());
    }

    // --- Header -------------------------------------------------------------------------------------

    void glyphSizes_data() {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("lift");
        QTest::newRow("search") << "magnifyingglass" << 19.0 << 0.0;
        QTest::newRow("computer") << "macwindow" << 19.0 << 0.0;
        QTest::newRow("new chat") << "square.and.pencil" << 20.5 << 2.0;
        QTest::newRow("menu") << "line.3.horizontal" << 18.0 << 0.0;
        QTest::newRow("other") << "plus" << 18.0 << 0.0;
    }
    void glyphSizes() {
        QFETCH(QString, symbol);
        QFETCH(qreal, size);
        QFETCH(qreal, lift);
        const SymbolName name = *SymbolName::find(symbol);
        QCOMPARE(ChatHeaderIcon::glyphSize(name), size);
        ChatHeaderIcon icon(name, QStringLiteral("x"), QStringLiteral("x"), 3, {});
        QCOMPARE(icon.glyphFrame().top(), 11 - lift);
        QCOMPARE(icon.glyphFrame().left(), 11.0 + 3);
    }

    void capsuleInset() {
        QCOMPARE(SideInsetCapsule::insetRect(QRectF(0, 0, 30, 44), 9), QRectF(7.5, 0, 15, 44));
        QCOMPARE(SideInsetCapsule::insetRect(QRectF(0, 0, 200, 44), 9), QRectF(9, 0, 182, 44));
        QCOMPARE(SideInsetCapsule::insetRect(QRectF(0, 0, 200, 44), 0), QRectF(0, 0, 200, 44));
    }

    // An unknown bot shows the main bot with its crown; the name presents the shown bot's page, and with
    // no bot ids at all the main bot's chat settings instead.
    void headerShowsTheRightBot() {
        auto view = makeView();
        ChatBotHeader* header = view->header();
        view->setSelectedAgentID(QStringLiteral("b2"));
        header->nameButton()->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constLast().kind, Route::Kind::botPage);
        QCOMPARE(opened.constLast().id, QStringLiteral("b2"));
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("route.botPage.b2")));
        view->setSelectedAgentID(QStringLiteral("gone"));
        QCOMPARE(header->name(), QStringLiteral("Zed"));
        QVERIFY(header->crownShown());
        view->setSelectedAgentID(QStringLiteral("b2"));
        QCOMPARE(header->name(), QStringLiteral("Ada"));
        QVERIFY(!header->crownShown());
        view->setSelectedAgentID(QStringLiteral("b1"));
        QVERIFY(header->crownShown());

        view->setSelectedAgentID(std::nullopt);
        model->setMainBotID(std::nullopt);
        model->setAgents({});
        QCOMPARE(header->name(), model->mainBotName());
        QCOMPARE(header->faceKey(), QStringLiteral("ops"));
        header->nameButton()->click();
        QTRY_VERIFY(view->findChild<QDialog*>(QStringLiteral("route.botChatSettings.")));
        QCOMPARE(opened.constLast().kind, Route::Kind::botChatSettings);
    }

    // The computer button shows unless the service lacks the live screen; inset and nudges only once
    // it is known to be there.
    void computerButtonFollowsTheFeature() {
        auto view = makeView();
        auto* computer = view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.computer"));
        auto* search = view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.search"));
        auto* newChat = view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.new"));
        QVERIFY(computer && search && newChat);
        QVERIFY(computer->isVisibleTo(view.get()));
        QCOMPARE(search->nudge(), 0.0);
        account->features().record(ServerFeatures::Feature::computerScreen, true);
        QCOMPARE(search->nudge(), 9.0);
        QCOMPARE(newChat->nudge(), -9.0);
        account->features().record(ServerFeatures::Feature::computerScreen, false);
        QVERIFY(!computer->isVisibleTo(view.get()));
        QCOMPARE(search->nudge(), 0.0);
    }

    // A listed bot opens in place; another pushes its page, which hides the header buttons until the
    // way back.
    void openingBotsAndPages() {
        auto view = makeView();
        view->openBot(QStringLiteral("b2"));
        QCOMPARE(view->selectedAgentID(), std::optional<QString>(QStringLiteral("b2")));
        QVERIFY(view->path().isEmpty());
        view->openBot(QStringLiteral("stranger"));
        QCOMPARE(view->path(), (QList<AskView::Place>{{AskView::Place::Kind::agent, "stranger"}}));
        QVERIFY(view->currentPage()->findChild<QWidget*>(QStringLiteral("route.botPage.stranger")));
        QVERIFY(!view->headerButtons()->isVisibleTo(view.get()));
        view->findChild<QAbstractButton*>(QStringLiteral("page.back"))->click();
        QVERIFY(view->path().isEmpty());
        QVERIFY(view->headerButtons()->isVisibleTo(view.get()));

        view->push({AskView::Place::Kind::computer, {}});
        QVERIFY(view->currentPage()->findChild<QWidget*>(QStringLiteral("route.computerPage.")));
        view->findChild<QAbstractButton*>(QStringLiteral("page.back"))->click();

        // The header's Automations opens the chat's routines page: the automations, over the chat.
        view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.automations"))->click();
        QCOMPARE(view->path(), (QList<AskView::Place>{{AskView::Place::Kind::routines, {}}}));
        QVERIFY(view->currentPage()->findChild<QWidget*>(QStringLiteral("route.automations.")));
    }

    // A reply's "What I knew" presents its record, naming the answer and the bot that answered; the
    // computer button presents the live screen.
    void sheetsByRoute() {
        AskThreadMessage reply = message("r1", 2, "assistant", "Done.");
        reply.hasContext = true;
        reply.employeeId = QStringLiteral("b2");
        store->apply({message("q1", 1, "user", "Go"), reply}, false);
        auto view = makeView();
        view->resize(720, 640);
        view->show();
        QTRY_VERIFY(view->timeline()->rowWidget(QStringLiteral("r1")));
        QVERIFY(view->timeline()->rowWidget(QStringLiteral("r1"))->runMenuItem(QStringLiteral("What I knew")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constLast().kind, Route::Kind::knew);
        QCOMPARE(opened.constLast().id, QStringLiteral("r1"));
        QCOMPARE(opened.constLast().detail, QStringLiteral("b2"));
        QVERIFY(view->findChild<QDialog*>(QStringLiteral("route.knew.r1")));

        view->findChild<ChatHeaderIcon*>(QStringLiteral("chat.header.computer"))->click();
        QCOMPARE(opened.constLast().kind, Route::Kind::liveScreen);
        // Each row built left its mark.
        QVERIFY(view->timeline()->probe().rows() >= 2);
    }

    // The timeline's notes are status lines: a plain one with its text, and the "earlier" one, which
    // takes the chat back to the main chat.
    void notesAreStatusLines() {
        store->switchChat(QStringLiteral("c-2"));
        store->apply({message("q1", 1, "user", "Go")}, false);
        store->addLocalNote(QStringLiteral("Connection restored."), QStringLiteral("wifi"));
        store->addLocalNote(QStringLiteral("earlier"), QStringLiteral("clock"));
        auto view = makeView();
        view->resize(720, 640);
        view->show();
        QTRY_COMPARE(view->timeline()->findChildren<StatusNote*>().size(), 2);
        StatusNote* plain = nullptr;
        StatusNote* earlier = nullptr;
        for (StatusNote* note : view->timeline()->findChildren<StatusNote*>())
            (note->form() == StatusNote::Form::earlier ? earlier : plain) = note;
        QVERIFY(plain && earlier);
        QCOMPARE(plain->accessibleName(), QStringLiteral("Connection restored."));
        earlier->findChild<QAbstractButton*>(QStringLiteral("chat.earlier"))->click();
        QCOMPARE(store->chatId(), std::nullopt);
    }

    // The face plays what happened: a stopped reply an error, a bot's approval an approval, the
    // user's own messages nothing.
    void faceReactions() {
        auto view = makeView();
        AskThreadMessage working = message("a1", 2, "assistant", "", "working");
        store->apply({message("q1", 1, "user", "Hi"), working}, false);
        QVERIFY(!view->headerEvent());
        AskThreadMessage stopped = working;
        stopped.state = QStringLiteral("stopped");
        stopped.updatedAt = QStringLiteral("2026-12-16T10:00:09Z");
        store->apply({stopped}, false);
        QVERIFY(view->headerEvent());
        QVERIFY(view->headerEvent()->kind == BotEvent::error);
        const QUuid before = view->headerEvent()->id;
        store->apply({message("q2", 3, "user", "Again")}, false);
        QCOMPARE(view->headerEvent()->id, before);
        AskThreadMessage approval = message("p", 4, "assistant", "May I?");
        approval.kind = QStringLiteral("approval");
        store->apply({approval}, false);
        QVERIFY(view->headerEvent()->kind == BotEvent::approval);
    }

    // --- Composer -----------------------------------------------------------------------------------

    // The mode control shows for every mode but auto, orange in full ops; editing a waiting turn puts
    // its words under the draft.
    void modeControlAndWaitingTurns() {
        auto view = makeView();
        Composer* composer = view->composer();
        QVERIFY(!composer->modeButton()->isVisibleTo(view.get()));
        bool done = false;
        [](ChatModes* modes, bool* done) -> QCoro::Task<> {
            co_await modes->setMode(PermissionMode::plan, QStringLiteral("main:main"));
            *done = true;
        }(&account->modes(), &done);
        QTRY_VERIFY(done);
        QVERIFY(composer->modeButton()->isVisibleTo(view.get()));
        QCOMPARE(composer->modeButton()->accessibleName(), QStringLiteral("recon mode"));
        QVERIFY(composer->modeButton()->systemName() == SymbolName("binoculars"));

        QueuedTurn turn{QUuid::createUuid(), QStringLiteral("W"), {}, std::nullopt};
        view->setDraft(QStringLiteral("D"));
        composer->editQueuedTurn(turn);
        QCOMPARE(view->draft(), QStringLiteral("D\nW"));
        view->setDraft(QStringLiteral(" "));
        composer->editQueuedTurn(turn);
        QCOMPARE(view->draft(), QStringLiteral(" \nW"));
    }
};

QL_TEST(AskViewTest)
#include "tst_AskView.moc"
