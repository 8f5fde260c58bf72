/*
 * Builds a new world, signed-in account and window before each test and takes them down after it,
 * with a fake service answering the requests. Tests put messages straight into the store or have
 * the service answer, drive a view made by makeView, then read back what was posted, opened or
 * stored. init sets up the service's answers and clears the preferences before signing in, and
 * everything else hangs on the account it gets. A view refers to the window and the account, so it
 * must be gone before cleanup runs.
 */
#pragma once

// The chat screen over a signed-in account: a window, the account's model with two bots (the first the
// main one), the routes the screen opened, the turns it posted and the drafts it stored; the tests of
// the screen derive from it.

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
#include "tests/support/ListedBot.h"
#include "tests/support/StoredTurn.h"
#include "Quorlith/Platform/Haptics.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

class AskViewCase : public QObject {
    Q_OBJECT

protected:
    static AskThreadMessage message(const QString& id, qint64 seq, const QString& role, const QString& body,
                                    const QString& state = QStringLiteral("done")) {
        AskThreadMessage m;
        m.id = id;
        m.seq = seq;
        m.role = role;
        // The kind follows from the role: "user" makes a question and every other role an answer.
        // Both times are one fixed value, so two calls with the same arguments give equal
        // messages.
        m.kind = role == QLatin1String("user") ? QStringLiteral("question") : QStringLiteral("answer");
        m.body = body;
        m.state = state;
        m.at = m.updatedAt = QStringLiteral("2026-12-16T10:00:00Z");
        return m;
    }

    // A microphone that hears what the test says.
    class HeardDictation final : public Dictation {
    public:
        // Works as a switch: a call while listening stops and ignores its arguments, and otherwise
        // it keeps the prefix and the callback for hear(). It finishes without waiting for any
        // words.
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
            // With the prefix "Buy", hear("milk") passes on "Buy milk". Words from an earlier
            // hear() are not kept, so a following hear("bread") gives "Buy bread". Before the
            // first toggle there is no callback and nothing happens.
            if (onWords_) onWords_(prefix_.isEmpty() ? words : prefix_ + QLatin1Char(' ') + words);
        }

    private:
        QString prefix_;
        std::function<void(QString)> onWords_;
    };

    // Declared before the window because members are destroyed in reverse order, and the window is
    // built from the world's context and screen parts.
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    // The raw pointers below are borrowed: init sets them, nothing here deletes them, and they can
    // be used only until cleanup.
    FakeService* service = nullptr;
    AccountSession* account = nullptr;
    AppModel* model = nullptr;
    AskStore* store = nullptr;

    // The test owns the view. Held in a local variable of the test, it is destroyed before cleanup
    // resets the window and the world.
    std::unique_ptr<AskView> makeView() { return std::make_unique<AskView>(*window, *account); }
    // A shown chat of 800 by 600 holding sixty messages of the person (wait for it to be exposed and
    // for its keeper to have revealed them before measuring).
    std::unique_ptr<AskView> viewOfSixty() {
        auto view = makeView();
        view->resize(800, 600);
        view->show();
        QList<AskThreadMessage> many;
        // The ids run from m1 to m60 and the sequence numbers match them, so a test can name a row
        // by its number.
        for (int i = 1; i <= 60; ++i) many.append(message(QStringLiteral("m%1").arg(i), i, "user", "x"));
        store->apply(many, false);
        return view;
    }
    // The workspace's AIs as the engines answer gives them, loaded into the account's model store.
    void serveEngines(const QByteArray& engines) {
        // All answers are in place before the refresh at the end, which loads them into the model
        // store. The two POST routes get an empty object, so a screen that saves engines or models
        // is answered as well.
        service->on("GET", "/api/world/engines", FakeService::Response::json(engines));
        service->on("GET", "/api/world/models/providers", FakeService::Response::json(R"({"providers":[]})"));
        service->on("GET", "/api/world/models", FakeService::Response::json(R"({"routes":[],"jobs":[]})"));
        service->on("GET", "/api/world/machines",
                    FakeService::Response::json(R"({"machines":[{"name":"studio","platform":"darwin","online":true,"enabled":true}],
                                                   "defaultMachine":"studio"})"));
        service->on("GET", "/api/world/home-base", FakeService::Response::json("{}"));
        service->on("POST", "/api/world/engines", FakeService::Response::json("{}"));
        service->on("POST", "/api/world/models", FakeService::Response::json("{}"));
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but its
        // caller goes on with the next line.
        QVERIFY(await(account->models().refresh()).ok());
    }
    // The routes the screen opened, in order, through the window's registry: pages and sheets named
    // "route.<kind>.<id>".
    QList<Route> opened;
    // Each test has a new world with its own registry, so init calls this every time. Only the six
    // kinds named below are recorded.
    void recordRoutes() {
        // Captured by value in the factories below, because they run long after this function has
        // returned.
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
        // A body that is not a JSON object still adds an empty object, so the length of the list
        // is the number of requests.
        for (const FakeService::Request& request : service->requests("POST", "/api/world/ask/thread"))
            bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }
    static void type(AskView& view, const QString& words) {
        // Replaces whatever the field held, a restored draft included, and then presses Return in
        // it.
        view.composer()->field()->setPlainText(words);
        QTest::keyClick(view.composer()->field(), Qt::Key_Return);
    }
    QMap<QString, QString> storedDrafts() {
        // Reads the stored preference and not the drafts in memory, so it shows what was really
        // written. With nothing stored, the "{}" gives an empty map.
        const QJsonObject object =
            QJsonDocument::fromJson(world->context().preferences().data(ChatDrafts::preferenceKey).value_or("{}")).object();
        QMap<QString, QString> map;
        for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), it.value().toString());
        return map;
    }

private Q_SLOTS:
    // (QtTest runs the private slots of the class and of its bases.)
    void init() {
        world = std::make_unique<AppWorld>();
        service = &world->service();
        // Registered before signing in, so a fetch of the thread from then on finds it stored and
        // empty.
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        // Removed before signing in, so that no draft, mode, effort, pick or chosen bot left under
        // these keys reaches the new account.
        for (const QString& key : {ChatDrafts::preferenceKey, QStringLiteral("quorlith.chat.mode.v1"),
                                   QStringLiteral("quorlith.chat.effort.v1"), QStringLiteral("quorlith.chat.pick.v1"),
                                   QStringLiteral("ql.mac.chat.bot")})
            world->context().preferences().remove(key);
        account = world->signIn();
        QVERIFY(account);
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        model = &account->model();
        store = &account->ask();
        // The main bot, Zed, sorts after Ada by name, so a list with the main bot first differs
        // from one in alphabetical order.
        model->setAgents({listedBot("b1", "Zed"), listedBot("b2", "Ada")});
        model->setMainBotID(QStringLiteral("b1"));
        // QtTest runs all tests on one object, so the routes recorded by the test before would
        // still be here.
        opened.clear();
        recordRoutes();
    }
    void cleanup() {
        // The window goes first, while the world it was built from still exists.
        window.reset();
        world.reset();
    }
};
