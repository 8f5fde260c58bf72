#include "Quorlith/ChatScreen/AskView.h"
#include "Quorlith/ChatScreen/ChatBotHeader.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject chatLine(const QString& id, qint64 seq, const QString& role, const QString& body) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("seq"), seq}, {QStringLiteral("role"), role},
            {QStringLiteral("kind"), role == QLatin1String("user") ? QStringLiteral("question") : QStringLiteral("answer")},
            {QStringLiteral("state"), QStringLiteral("done")}, {QStringLiteral("body"), body},
            {QStringLiteral("at"), QStringLiteral("2026-12-01T10:00:00Z")}};
}

Agent bot(const QString& id, const QString& name) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.status = QStringLiteral("on");
    return agent;
}

// The prompt the composer's field last painted: what the window shows, which a field that keeps its
// old picture after its placeholder changed would not.
class PaintedPrompt final : public QObject {
public:
    void watch(ComposerField* field) {
        if (field == field_) return;
        field_ = field;
        field->viewport()->installEventFilter(this);
        painted = field->placeholderText();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Only a paint of the whole field draws the prompt anew (a blinking cursor repaints its own line).
        if (event->type() == QEvent::Paint && field_ &&
            QRegion(field_->viewport()->rect()).subtracted(static_cast<QPaintEvent*>(event)->region()).isEmpty())
            painted = field_->placeholderText();
        return false;
    }
    QString painted;

private:
    QPointer<ComposerField> field_;
};

}  // namespace

// The chat screen in a real main window, driven from the sidebar as a person would: a bot, then one of
// the main bot's chats, then the main bot's row. The header, the composer and the timeline show the
// conversation that is open after every step.
class TestChatFollowsTheSidebar : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    std::unique_ptr<MacMainView> view;
    PaintedPrompt prompt;

    AskView* chat() const {
        QWidget* screen = view->screen();
        if (!screen) return nullptr;
        if (auto* ask = qobject_cast<AskView*>(screen)) return ask;
        return screen->findChild<AskView*>();
    }
    // What the window shows of the open conversation: the header's name, the composer's prompt as it
    // was last painted, and the messages of the main timeline when it is the one on screen (else "bot").
    QString shown() {
        AskView* screen = chat();
        if (!screen) return QStringLiteral("no chat screen");
        QStringList rows;
        ChatTimelineView* timeline = screen->timeline();
        if (!timeline->isVisible()) rows << QStringLiteral("bot");
        else if (timeline->showsEmptyHero()) rows << QStringLiteral("hero");
        else
            for (int row = 0; row < timeline->rows().rowCount(); ++row)
                if (timeline->rows().kindAt(row) == ChatTimelineModel::RowKind::entry) rows << timeline->rows().identityAt(row);
        prompt.watch(screen->composer()->field());
        return screen->header()->name() + QStringLiteral(" | ") + prompt.painted + QStringLiteral(" | ") + rows.join(u',');
    }

private Q_SLOTS:
    void init() {
        preferences.app().remove(MacMainView::storedPlaceKey);
        world = std::make_unique<AppWorld>();
        registerScreens(world->screens());
        FakeService& service = world->service();
        service.on("GET", "/api/world/state",
                   FakeService::Response::json(R"({"enabled":true,"agents":[{"id":"ops","name":"Juno"},{"id":"finance","name":"Ledger"}]})"));
        service.on("GET", "/api/world/ask/chats",
                   FakeService::Response::json(R"({"stored":true,"chats":[{"id":"c-spring","kind":"chat","title":"Spring blend launch",
                                                   "updatedAt":"2026-12-01T10:00:00Z"},{"id":"c-winter","kind":"chat",
                                                   "title":"Winter menu","updatedAt":"2026-11-01T10:00:00Z"}]})"));
        // The main chat is empty; the spring chat holds two messages; Ledger's own thread one.
        service.on("GET", "/api/world/ask/thread", [](const FakeService::Request& request) {
            QJsonArray messages;
            QString thread = QStringLiteral("main");
            if (request.path.contains(QStringLiteral("thread=c-spring"))) {
                thread = QStringLiteral("c-spring");
                messages = {chatLine("s1", 1, "user", "Plan the spring blend launch"), chatLine("s2", 2, "assistant", "Here is a plan.")};
            } else if (request.path.contains(QStringLiteral("thread=c-winter"))) {
                thread = QStringLiteral("c-winter");
                messages = {chatLine("w1", 4, "user", "Plan the winter menu")};
            } else if (request.path.contains(QStringLiteral("agentId=finance"))) {
                thread = QStringLiteral("bot-finance");
                messages = {chatLine("l1", 3, "assistant", "Invoices are paid.")};
            }
            return FakeService::Response::json(QJsonDocument(QJsonObject{{QStringLiteral("stored"), true},
                                                                         {QStringLiteral("threadId"), thread},
                                                                         {QStringLiteral("messages"), messages},
                                                                         {QStringLiteral("cursor"), 3}})
                                                   .toJson(QJsonDocument::Compact));
        });
        AccountSession* account = world->signIn();
        QVERIFY(account);
        account->model().setAgents({bot(QStringLiteral("ops"), QStringLiteral("Juno")), bot(QStringLiteral("finance"), QStringLiteral("Ledger"))});
        account->model().setMainBotID(QStringLiteral("ops"));
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        view = std::make_unique<MacMainView>(*window, *account);
        view->resize(1240, 820);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(chat());
        QTRY_COMPARE(shown(), QStringLiteral("Juno | Message Juno | hero"));
        QTRY_VERIFY(!account->ask().conversations().isEmpty());
    }
    void cleanup() {
        view.reset();
        window.reset();
        world.reset();
    }

    void botThenChatThenMainBot() {
        view->sidebar().openLink(QStringLiteral("bot:finance"));
        QTRY_COMPARE(shown(), QStringLiteral("Ledger | Message Ledger | bot"));
        view->sidebar().openLink(QStringLiteral("chat:c-spring"));
        QTRY_COMPARE(shown(), QStringLiteral("Juno | Message Juno | s1,s2"));
        view->sidebar().openLink(QStringLiteral("place:chat"));
        // The chat place is the one showing: what the link posted is handled, and the open chat stays.
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE(shown(), QStringLiteral("Juno | Message Juno | s1,s2"));
        // Another chat that was never open: it is read before it can count as empty, so the window
        // never says it shows the empty hero on the way from one chat with messages to another.
        QSignalSpy emptied(chat()->timeline(), &ChatTimelineView::emptyChanged);
        view->sidebar().openLink(QStringLiteral("chat:c-winter"));
        QTRY_COMPARE(shown(), QStringLiteral("Juno | Message Juno | w1"));
        for (const QList<QVariant>& change : std::as_const(emptied)) QVERIFY(!change.first().toBool());
        // And back to a bot, and to the main chat's own entry.
        view->sidebar().openLink(QStringLiteral("bot:finance"));
        QTRY_COMPARE(shown(), QStringLiteral("Ledger | Message Ledger | bot"));
        view->sidebar().openLink(QStringLiteral("chat:main"));
        QTRY_COMPARE(shown(), QStringLiteral("Juno | Message Juno | hero"));
    }
};

QL_TEST(TestChatFollowsTheSidebar)
#include "tst_ChatFollowsTheSidebar.moc"
