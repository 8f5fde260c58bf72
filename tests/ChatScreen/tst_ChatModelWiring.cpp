// The chat screen as the chat's routes build it: over the account's real model store and catalog, which
// talk to a FakeService.

#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/ChatScreen/ComputersSheet.h"
#include "Quorlith/ChatScreen/ConnectAICard.h"
#include "Quorlith/ChatScreen/EngineUnavailableCard.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Shell/Routes/AreaRoutes.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "Quorlith/Stores/Models/ModelStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "Quorlith/Design/Transitions.h"
#include <QLayout>
#include "tests/support/ListedBot.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QApplication>
#include <QTest>

namespace {

const char* const engines = R"({"engines":[
  {"id":"sub:claude-code@Studio","kind":"subscription","provider":"claude-code","label":"Claude Code","ready":true,"machine":"Studio",
   "models":[{"id":"opus","name":"Claude Opus"},{"id":"sonnet","name":"Claude Sonnet"}]},
  {"id":"key:openai","kind":"key","provider":"openai","label":"OpenAI","ready":true,"route":"openai-key",
   "models":[{"id":"gpt-4o","name":"GPT-4o"}]},
  {"id":"sub:codex-cli@Attic","kind":"subscription","provider":"codex-cli","label":"Codex","ready":false,"machine":"Attic",
   "reason":"Codex is signed out on Attic."}],
 "picked":{"engine":"key:openai","model":"gpt-4o","at":"2026-12-16T09:00:00.000Z"}})";

const char* const noAI = R"({"engines":[],"needsAi":true})";

const char* const machines = R"({"machines":[
  {"name":"Studio","platform":"darwin","online":true,"enabled":true},
  {"name":"Attic","platform":"linux","online":false,"enabled":true}],"defaultMachine":"Studio"})";

}

class ChatModelWiringTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    FakeService* service = nullptr;
    AccountSession* account = nullptr;

    std::unique_ptr<AskView> openChat() {
        std::unique_ptr<AskView> view(qobject_cast<AskView*>(world->screens().makeScreen(MacPlace::chat, *window, nullptr)));
        view->resize(720, 640);
        view->show();
        return view;
    }
    static void type(AskView& view, const QString& words) {
        view.composer()->field()->setPlainText(words);
        QTest::keyClick(view.composer()->field(), Qt::Key_Return);
    }
    [[nodiscard]] QStringList notes() const {
        QStringList texts;
        for (const LocalNote& note : account->ask().localNotes()) texts << note.symbol + QLatin1Char(' ') + note.text;
        return texts;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        service = &world->service();
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        service->on("GET", "/api/world/models/providers", FakeService::Response::json(R"({"providers":[]})"));
        service->on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service->on("GET", "/api/world/engines", FakeService::Response::json(engines));
        service->on("GET", "/api/world/home-base", FakeService::Response::json("{}"));
        service->on("GET", "/api/world/machines", FakeService::Response::json(machines));
        service->on("POST", "/api/world/engines", FakeService::Response::json("{}"));
        service->on("POST", "/api/world/models", FakeService::Response::json("{}"));
        world->context().preferences().remove(ModelStore::preferenceKey);
        account = world->signIn();
        QVERIFY(account);
        registerChatRoutes(world->screens());
        // The models' area's sheet, as that area registers it.
        world->screens().addSheet(Route::Kind::addYourAI, [](Navigator& window, const Route&,
                                                              std::function<void(const QString&)> done, QWidget* parent) -> QDialog* {
            AccountSession* session = window.account();
            return new AddYourAISheet(session->api(), session->models(), [done] {
                if (done) done({});
            }, parent);
        });
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        account->model().setAgents({listedBot("b1", "Zed")});
        account->model().setMainBotID(QStringLiteral("b1"));
    }
    void cleanup() {
        window.reset();
        world.reset();
    }

    // "use opus" switches the chat's model through the store and sends nothing; the model button
    // follows, and the change from one selection to another leaves its note.
    void switchPhrase() {
        auto view = openChat();
        ModelStore& models = account->models();
        QTRY_VERIFY(models.loaded());
        QTRY_COMPARE(models.selection() ? models.selection()->engineId : QString(), QStringLiteral("key:openai"));
        QAbstractButton* button = view->composer()->modelButton();
        QCOMPARE(button->accessibleName(), QStringLiteral("Model, ") + models.currentModelLabel());
        const QString before = button->accessibleName();

        type(*view, QStringLiteral("use opus"));
        QVERIFY(view->draft().isEmpty());
        QCOMPARE(view->sent(), 0);
        QCOMPARE(models.selection()->engineId, QStringLiteral("sub:claude-code@Studio"));
        QCOMPARE(models.selection()->model, std::optional<QString>(QStringLiteral("opus")));
        QCOMPARE(button->accessibleName(), QStringLiteral("Model, ") + models.currentModelLabel());
        QVERIFY(button->accessibleName() != before);
        QCOMPARE(view->composer()->modelLogo(), QStringLiteral("claude-code"));
        QVERIFY(notes().contains(QStringLiteral("cpu Zed now runs on ") + models.currentModelLabel() + QLatin1Char('.')));
        // The picked engine names its computer: the chat now runs there.
        QCOMPARE(models.selectedMachine(), std::optional<QString>(QStringLiteral("Studio")));
        QTRY_VERIFY(service->count("POST", "/api/world/engines") >= 1);

        // The next turn carries the hand-picked engine and model, and the chat's computer.
        service->on("POST", "/api/world/ask/thread",
                    FakeService::Response::json(R"({"stored":true,"messageId":"q1","replyId":"r1","cursor":1})"));
        type(*view, QStringLiteral("Hello"));
        QTRY_COMPARE(service->count("POST", "/api/world/ask/thread"), 1);
        const QJsonObject turn = QJsonDocument::fromJson(service->requests("POST", "/api/world/ask/thread").constLast().body).object();
        QCOMPARE(turn.value("engine").toString(), QStringLiteral("sub:claude-code@Studio"));
        QCOMPARE(turn.value("model").toString(), QStringLiteral("opus"));
        QCOMPARE(turn.value("machine").toString(), QStringLiteral("Studio"));
    }

    // A default that does not save becomes one note, and the store's notice is cleared so the next is
    // seen again.
    void saveNoticeBecomesANote() {
        service->on("POST", "/api/world/models", FakeService::Response::json(R"({"error":"Only the owner sets defaults."})", 403));
        auto view = openChat();
        ModelStore& models = account->models();
        QTRY_VERIFY(models.loaded());
        const std::optional<EngineChoice> openai = models.engine(QStringLiteral("key:openai"));
        QVERIFY(openai);
        models.choose(*openai, QStringLiteral("gpt-4o"));
        QTRY_VERIFY(!models.sending());
        QVERIFY(!models.saveNote());
        const QString text = QStringLiteral("exclamationmark.triangle Could not save this as your default: Only the owner sets defaults. "
                                            "It still applies to this chat.");
        QTRY_COMPARE(notes().count(text), 1);
    }

    // The model button opens the catalog for this chat in a popover; the catalog's chat pick gives the
    // button its maker's logo.
    void modelPopover() {
        service->on("GET", "/api/world/models/catalog",
                    FakeService::Response::json(R"({"makers":[{"id":"claude","name":"Claude","routes":[{"id":"key","kind":"key","title":"Key"}],
                                                   "models":[{"id":"opus","name":"Claude Opus 4.1"}]}]})"));
        auto view = openChat();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_VERIFY(account->models().loaded());
        // Tab leaves the message field (no tab is typed) for the controls after it.
        ComposerField* field = view->composer()->field();
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != field);
        QCOMPARE(field->toPlainText(), QString());
        view->composer()->modelButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->composer()->modelButton(), Qt::Key_Return);
        QWidget* popover = view->composer()->findChild<QWidget*>(QStringLiteral("composer.modelPopover"));
        QVERIFY(popover);
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->size(), QSize(ModelCatalogPage::popoverWidth, ModelCatalogPage::popoverHeight));
        QVERIFY(popover->findChild<ModelCatalogPage*>());
        // The catalog opens out of the button's corner as it fades in, on the sheets' spring.
        const std::optional<QLTransition::Run> opened = QLTransition::lastRun(popover->layout()->itemAt(0)->widget());
        QVERIFY(opened && opened->transition == QLTransition::Transition::arrival && !opened->atOnce);
        QCOMPARE(opened->animation.response, QLMotion::animation(QLMotion::Kind::sheet).response);
        QTRY_VERIFY(popover->findChild<QWidget*>(QStringLiteral("models.maker.claude")));
        // A second press while it is open opens no second one.
        view->composer()->openModels();
        QCOMPARE(view->composer()->findChildren<QWidget*>(QStringLiteral("composer.modelPopover")).size(), 1);
        // The keyboard is in the popover, and Escape closes it.
        QTRY_VERIFY(popover->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!view->composer()->findChild<QWidget*>(QStringLiteral("composer.modelPopover")));

        account->modelCatalog().setChatPick(CatalogPick::model("claude", "opus"));
        QCOMPARE(view->composer()->modelLogo(), QStringLiteral("Claude"));
    }

    // No AI: the real card speaks as the main bot and its way to connect opens the add-your-AI sheet;
    // the card goes by itself once the store reports an AI.
    void noAICard() {
        service->on("GET", "/api/world/engines", FakeService::Response::json(noAI));
        auto view = openChat();
        ModelStore& models = account->models();
        QTRY_VERIFY(models.loaded());
        QVERIFY(!models.hasConnectedAI());
        type(*view, QStringLiteral("Hello"));
        QCOMPARE(view->draft(), QStringLiteral("Hello"));
        QVERIFY(qobject_cast<ConnectAICard*>(view->connectAICard()));
        QCOMPARE(service->count("POST", "/api/world/ask/thread"), 0);

        auto* connect = view->connectAICard()->findChild<QAbstractButton*>(QStringLiteral("approval-connect-ai"));
        QVERIFY(connect);
        connect->click();
        QTRY_VERIFY(view->findChild<AddYourAISheet*>());

        service->on("GET", "/api/world/engines", FakeService::Response::json(engines));
        QVERIFY(await(models.refresh()).ok());
        QVERIFY(models.hasConnectedAI());
        QVERIFY(view->askedWithoutAI());
        QTRY_VERIFY(!view->connectAICard());
    }

    // The picked engine cannot run: the real card names it, and "Use another AI" opens the popover.
    void unavailableEngineCard() {
        auto view = openChat();
        ModelStore& models = account->models();
        QTRY_VERIFY(models.loaded());
        const std::optional<EngineChoice> codex = models.engine(QStringLiteral("sub:codex-cli@Attic"));
        QVERIFY(codex);
        models.choose(*codex, std::nullopt);
        type(*view, QStringLiteral("Hello"));
        auto* card = qobject_cast<EngineUnavailableCard*>(view->engineCard());
        QVERIFY(card);
        QCOMPARE(card->findChild<QLText*>(QStringLiteral("chat.engineUnavailable.words"))->text(),
                 QStringLiteral("Codex is signed out on Attic. Your words stay in the box."));
        QCOMPARE(view->draft(), QStringLiteral("Hello"));
        QCOMPARE(service->count("POST", "/api/world/ask/thread"), 0);
        card->findChild<QAbstractButton*>(QStringLiteral("approval-engine-other"))->click();
        QTRY_VERIFY(view->composer()->findChild<QWidget*>(QStringLiteral("composer.modelPopover")));
        QVERIFY(!view->askedUnavailable());
    }

    // The computers sheet lists the store's machines, a pick selects the chat's computer, and after a
    // switch the reloaded list reaches the open sheet.
    void computersSheet() {
        auto view = openChat();
        ModelStore& models = account->models();
        QTRY_VERIFY(models.loaded());
        view->composer()->openComputers();
        auto* sheet = view->findChild<ComputersSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->machines().size(), 2);
        QCOMPARE(sheet->chatMachine(), std::optional<QString>(QStringLiteral("Studio")));

        Q_EMIT sheet->machinePicked(QStringLiteral("Attic"));
        QCOMPARE(models.selectedMachine(), std::optional<QString>(QStringLiteral("Attic")));
        QCOMPARE(sheet->chatMachine(), std::optional<QString>(QStringLiteral("Attic")));

        service->on("GET", "/api/world/machines",
                    FakeService::Response::json(R"({"machines":[{"name":"Studio","platform":"darwin","online":true,"enabled":false},
                                                   {"name":"Attic","platform":"linux","online":false,"enabled":true}]})"));
        // A saved switch has the store load the list again, and the sheet shows what it holds.
        service->on("PUT", "/api/world/machines/Studio", FakeService::Response::json(R"({"ok":true})"));
        sheet->findChild<QAbstractButton*>(QStringLiteral("computers.canTakeWork"))->click();
        QTRY_COMPARE(sheet->machines().value(0).enabled, std::optional<bool>(false));
        QCOMPARE(ComputersSheet::statusLine(sheet->machines().value(0)), QStringLiteral("Paused"));
    }
};

QL_TEST(ChatModelWiringTest)
#include "tst_ChatModelWiring.moc"
