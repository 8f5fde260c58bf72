// A bot's own conversation: the order and choice of its entries, its three requests, what failures
// show, the per-bot cache and the pace of its polling.

#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/EmptyAsk.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/StatusNote.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>

namespace {

using Item = AgentConversationView::Item;

QJsonObject approvalJson(const QString& id, const QString& createdAt, const QString& status = QStringLiteral("pending"),
                         const QString& agentId = QStringLiteral("finance")) {
    return {{"id", id},           {"agentId", agentId},     {"actionClass", "payment.send"}, {"title", QString(QStringLiteral("Pay ") + id)},
            {"detail", "Due Friday"}, {"dangerous", false}, {"createdAt", createdAt},       {"status", status}};
}

Approval approval(const QString& id, const QString& createdAt, const QString& status = QStringLiteral("pending")) {
    return Approval::fromJson(approvalJson(id, createdAt, status));
}

AskThreadMessage message(const QString& id, qint64 seq, const QString& at, const QJsonObject& extra = {}) {
    QJsonObject json = wireMessage(id, seq, QStringLiteral("assistant"), QStringLiteral("done"), QStringLiteral("Hi"), extra);
    json.insert(QStringLiteral("at"), at);
    json.insert(QStringLiteral("employeeId"), QStringLiteral("finance"));
    return AskThreadMessage::fromJson(json);
}

QByteArray detailAnswer(const QList<QJsonObject>& approvals) {
    QJsonArray list;
    for (const QJsonObject& a : approvals) list.append(a);
    return jsonBytes({{"thread", QJsonObject{{"agentId", "finance"}, {"pendingApprovals", list.size()}, {"unread", true}}},
                      {"events", QJsonArray{}},
                      {"approvals", list},
                      {"notes", QJsonArray{}}});
}

QStringList ids(const QList<Item>& items) {
    QStringList out;
    for (const Item& item : items) out << item.id();
    return out;
}

const QString threadPath = QStringLiteral("/api/world/ask/thread");
const QString detailPath = QStringLiteral("/api/world/threads/finance");
const QString seenPath = QStringLiteral("/api/world/threads/finance/seen");

}

Q_DECLARE_METATYPE(AgentConversationView::Item)

class TestAgentConversation : public QObject {
    Q_OBJECT

    std::unique_ptr<RowWorld> world;
    QStringList asked;

    std::unique_ptr<AgentConversationView> open(const QString& agentId = QStringLiteral("finance")) {
        auto view = std::make_unique<AgentConversationView>(*world->kit, *world->model, world->router, *world->store,
                                                            world->api(), world->clock, world->cache, world->context(),
                                                            agentId,
                                                            [this](const QString& words) { asked << words; });
        view->resize(400, 600);
        view->show();
        return view;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<RowWorld>();
        asked.clear();
    }
    void cleanup() { world.reset(); }

    void ordersItems_data() {
        QTest::addColumn<Item>("a");
        QTest::addColumn<Item>("b");
        QTest::addColumn<bool>("aFirst");
        const QString t1 = QStringLiteral("2026-03-01T09:00:00Z");
        const QString t2 = QStringLiteral("2026-03-01T10:00:00Z");
        QTest::newRow("seq first, even against the times") << Item{message("x", 4, t2)} << Item{message("y", 9, t1)} << true;
        QTest::newRow("seq first, the other way") << Item{message("x", 9, t1)} << Item{message("y", 4, t2)} << false;
        QTest::newRow("equal seq: the earlier time") << Item{message("y", 4, t1)} << Item{message("x", 4, t2)} << true;
        QTest::newRow("approval against message: time") << Item{message("m", 1, t1)} << Item{approval("p", t2)} << true;
        QTest::newRow("same moment: approval before message") << Item{message("m", 1, t1)} << Item{approval("p", t1)} << false;
        QTest::newRow("same moment: approval wins either way") << Item{approval("p", t1)} << Item{message("m", 1, t1)} << true;
        QTest::newRow("unreadable time counts as earliest") << Item{message("m", 1, "yesterday")} << Item{approval("p", t1)} << true;
        QTest::newRow("fractional seconds read") << Item{approval("p", "2026-03-01T09:00:00.500Z")} << Item{message("m", 1, t1)}
                                                  << false;
        QTest::newRow("equal times: the smaller id") << Item{approval("a", t1)} << Item{approval("b", t1)} << true;
    }
    void ordersItems() {
        QFETCH(Item, a);
        QFETCH(Item, b);
        QFETCH(bool, aFirst);
        QCOMPARE(AgentConversationView::comesBefore(a, b), aFirst);
    }

    void choosesItems() {
        const QString t = QStringLiteral("2026-03-01T09:00:0%1Z");
        AgentThreadDetail detail = AgentThreadDetail::fromJson(QJsonDocument::fromJson(detailAnswer(
            {approvalJson("p1", t.arg(5)), approvalJson("p2", t.arg(6), QStringLiteral("approved")),
             approvalJson("p3", t.arg(7), QStringLiteral("denied"))})).object());
        AskThreadMessage own = message("m1", 1, t.arg(1));
        own.body = QStringLiteral("as the bot keeps it");
        AskThreadMessage storeCopy = message("m1", 1, t.arg(1));
        storeCopy.body = QStringLiteral("store copy");
        const AskThreadMessage fresh = message("m2", 2, t.arg(2));

        // Only pending approvals; the own thread wins over the store's copy of one id.
        AgentConversationView::Sources sources{detail, QList<AskThreadMessage>{own, own}, {}, {storeCopy, fresh},
                                               QStringLiteral("finance"), QStringLiteral("@Ledger")};
        QList<Item> items = AgentConversationView::buildItems(sources);
        QCOMPARE(ids(items), (QStringList{"mm1", "mm2", "ap1"}));
        QCOMPARE(items.first().message().body, QStringLiteral("as the bot keeps it"));

        // Before the own thread: the bot's messages and the owner's messages that begin with the mention.
        const AskThreadMessage mentioned = chatMessage("u1", 3, "user", "done", "@Ledger pay the dairy");
        const AskThreadMessage later = chatMessage("u2", 4, "user", "done", "Ask @Ledger later");
        AskThreadMessage other = message("o1", 5, t.arg(3));
        other.employeeId = QStringLiteral("research");
        sources = {std::nullopt, std::nullopt, {mentioned, later, other, fresh}, {fresh}, QStringLiteral("finance"),
                   QStringLiteral("@Ledger")};
        QCOMPARE(ids(AgentConversationView::buildItems(sources)), (QStringList{"mm2", "mu1"}));
    }

    void namesTheBot() {
        QCOMPARE(AgentConversationView::botName(*world->model, "finance"), QStringLiteral("Ledger"));
        QCOMPARE(AgentConversationView::botName(*world->model, "gone"), QStringLiteral("Juno"));
        world->model->setMainBotID(QStringLiteral("nobody"));
        QCOMPARE(AgentConversationView::botName(*world->model, "gone"), world->model->mainBotName());
    }

    void loadsMarksSeenAndShowsTheApproval() {
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(
            {wireMessage("m1", 1, "user", "done", "How do the books look?"),
             wireMessage("m2", 2, "assistant", "done", "Clean so far.", {{"employeeId", "finance"}})}, 2)));
        world->service->on("GET", detailPath, FakeService::Response::json(detailAnswer(
            {approvalJson("p1", "2026-03-01T09:00:05Z"), approvalJson("p2", "2026-03-01T09:00:06Z", "approved")})));
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
        auto view = open();
        QVERIFY(view->loading());
        QWidget* loadingFace = view->findChild<QWidget*>(QStringLiteral("bot.loading"));
        QVERIFY(loadingFace->isVisible());
        // 120 below the top of the conversation's column (which starts 8 down), in the middle.
        QTRY_COMPARE(loadingFace->mapTo(view.get(), QPoint(0, 0)).y(), 8 + 120);
        QVERIFY(qAbs(loadingFace->mapTo(view.get(), QPoint(loadingFace->width() / 2, 0)).x() - view->width() / 2) <= 1);

        QTRY_COMPARE(world->service->count("POST", seenPath), 1);
        QCOMPARE(ids(view->items()), (QStringList{"mm1", "mm2", "ap1"}));
        QVERIFY(!view->loading());
        QVERIFY(!view->showsEmpty());
        QCOMPARE(world->service->requests("GET", threadPath).first().path,
                 QStringLiteral("/api/world/ask/thread?since=0&agentId=finance"));
        QCOMPARE(world->service->requests("POST", seenPath).first().body, QByteArray("{}"));
        // Each item is drawn by the chat's own pieces: message rows, and the approval's card.
        const QList<QWidget*> rows = view->rowWidgets();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(qobject_cast<MessageRow*>(rows.at(0))->message().body, QStringLiteral("How do the books look?"));
        QVERIFY(!qobject_cast<MessageRow*>(rows.at(1))->inputs().isLatest);
        QCOMPARE(qobject_cast<ApprovalCardView*>(rows.at(2))->approval().id, QStringLiteral("p1"));

        // Opened again, the cached conversation shows before anything answers.
        view.reset();
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer({}, 2)).held(FakeService::hold()));
        auto again = open();
        QVERIFY(!again->loading());
        QCOMPARE(ids(again->items()), (QStringList{"mm1", "mm2", "ap1"}));
    }

    // The conversation rests as the main chat does: at its newest row once open, the pill when the
    // reader is far above it, and back at the bottom on a jump or a send.
    void keepsToTheNewestRow() {
        QList<QJsonObject> many;
        for (int i = 1; i <= 30; ++i)
            many.append(wireMessage(QStringLiteral("m%1").arg(i), i, "assistant", "done", QStringLiteral("Line %1\nand more").arg(i),
                                    {{"employeeId", "finance"}}));
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(many, 30)));
        world->service->on("GET", detailPath, FakeService::Response::json(detailAnswer({})));
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
        auto view = open();
        QTRY_COMPARE(view->rows().rowCount(), 30);
        QScrollBar* bar = view->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && view->keeper().revealed() && !view->keeper().nextDue());
        QCOMPARE(bar->value(), bar->maximum());

        view->keeper().setPhase(ScrollKeeper::Phase::interacting);
        bar->setValue(0);
        view->keeper().setPhase(ScrollKeeper::Phase::idle);
        QTRY_VERIFY(view->jumpPill()->isVisible());
        // It comes in and goes as the main chat's pill does, with its own motion.
        const auto pillRan = [&view](QLTransition::Transition transition) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(view->jumpPill());
            return run && run->transition == transition && !run->atOnce && run->animation.response == JumpPill::shortResponse;
        };
        QVERIFY(pillRan(QLTransition::Transition::arrival));
        view->jumpPill()->click();
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTRY_VERIFY(pillRan(QLTransition::Transition::leave));
        QTRY_VERIFY(!view->jumpPill()->isVisible());

        bar->setValue(0);
        view->followSend();
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(view->keeper().follow());
        // The dot of the pill is the accent colour, not the main bot's.
        QVERIFY(view->jumpPill()->dotMark()->styleSheet().contains(view->palette().color(QPalette::Highlight).name()));

        // A turn sent to the bot starts the store's last turn with it: the list goes back to it
        // without being told, while the service still takes the turn.
        view->keeper().setPhase(ScrollKeeper::Phase::interacting);
        bar->setValue(0);
        view->keeper().setPhase(ScrollKeeper::Phase::idle);
        QTRY_VERIFY(!view->keeper().follow());
        const auto posting = FakeService::hold();
        world->service->on("POST", threadPath, FakeService::Response::json("{}").held(posting));
        AskStore::Turn turn{QStringLiteral("How are the books?")};
        turn.agentId = QStringLiteral("finance");
        QCoro::Task<bool> sending = world->store->send(std::move(turn));
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(view->keeper().follow());
        // Its reply works in the store's turn: the list streams with it.
        QTRY_VERIFY(view->keeper().streaming());
        posting->release();
    }

    void encodesTheBotId() {
        const QString id = QStringLiteral("a&b/c d");
        QCOMPARE(AgentConversationView::ownThreadPath(id), QStringLiteral("/api/world/ask/thread?since=0&agentId=a%26b%2Fc%20d"));
        QCOMPARE(AgentConversationView::detailPath(id), QStringLiteral("/api/world/threads/a&b%2Fc%20d"));
        QCOMPARE(AgentConversationView::seenPath(QStringLiteral("..")), QStringLiteral("/api/world/threads/%2E%2E/seen"));
    }

    void aFailedDetailShowsItsLineAndMarksNothing() {
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer({}, 0)));
        world->service->on("GET", detailPath, FakeService::Response::json(R"({"error":"boom"})", 500));
        auto view = open();
        QTRY_COMPARE(view->problem(), std::optional<QString>(AgentConversationView::detailFailed));
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("bot.problem"))->text(),
                 QStringLiteral("This bot's chat did not load. Press F5 to try again."));
        // Loaded and empty, but the problem keeps the hero away.
        QVERIFY(view->own().has_value());
        QVERIFY(!view->showsEmpty());
        // (A hero that showed while only the own thread had come fades out.)
        QTRY_VERIFY(!view->findChild<EmptyAsk*>());
        QVERIFY(world->settle());
        QCOMPARE(world->service->count("POST", seenPath), 0);
    }

    void notesFromTheService() {
        // An own thread the service does not keep says why; a later stored answer removes the note.
        world->service->onSequence("GET", threadPath,
                                   {FakeService::Response::json(threadAnswer({}, 0, {{"stored", false}, {"note", "Chat is off."}})),
                                    FakeService::Response::json(threadAnswer({}, 0))});
        world->service->on("GET", detailPath, FakeService::Response::json(detailAnswer({})));
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
        auto view = open();
        QTRY_COMPARE(view->ownNote(), std::optional<QString>(QStringLiteral("Chat is off.")));
        QTRY_VERIFY(world->service->count("POST", seenPath) == 1);
        // Nothing to show: the hero stands in for the list.
        QVERIFY(view->showsEmpty());
        QVERIFY(view->findChild<EmptyAsk*>());
        QTRY_VERIFY(world->clock.nextAlarmDelay() > 0);
        world->clock.advance(AgentConversationView::idlePollMs);
        QTRY_VERIFY(!view->ownNote());

        // A 503 on the own thread shows the server's words.
        world->service->on("GET", threadPath, FakeService::Response::json(R"({"error":"Chat is resting for a minute."})", 503));
        QTRY_VERIFY(world->clock.nextAlarmDelay() > 0);
        world->clock.advance(AgentConversationView::idlePollMs);
        QTRY_COMPARE(view->ownNote(), std::optional<QString>(QStringLiteral("Chat is resting for a minute.")));
        auto* note = view->findChild<QWidget*>(QStringLiteral("bot.note"))->findChild<StatusNote*>();
        QVERIFY(note);
        QCOMPARE(note->form(), StatusNote::Form::plain);
        QCOMPARE(note->accessibleName(), QStringLiteral("Chat is resting for a minute."));
        // It comes in as the main chat's notes do, growing out of 0.96 as it rises and fades in.
        const std::optional<QLTransition::Run> came = QLTransition::lastRun(note);
        QVERIFY(came && came->transition == QLTransition::Transition::arrival && !came->atOnce && came->moves);
        QCOMPARE(came->animation.response, 0.38);
    }

    // While nothing has loaded, the loading face stands first and the service's note under it.
    void theLoadingFaceStandsAboveTheNote() {
        world->service->on("GET", threadPath, FakeService::Response::json(R"({"error":"Chat is resting for a minute."})", 503));
        const auto detail = FakeService::hold();
        // Let go however the test ends, so a failure fails rather than waits on the held answer.
        const auto letGo = qScopeGuard([detail] { detail->release(); });
        world->service->on("GET", detailPath, FakeService::Response::json(detailAnswer({})).held(detail));
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
        auto view = open();
        QTRY_COMPARE(view->ownNote(), std::optional<QString>(QStringLiteral("Chat is resting for a minute.")));
        QVERIFY(view->loading());
        auto* face = view->findChild<QWidget*>(QStringLiteral("bot.loading"));
        auto* note = view->findChild<QWidget*>(QStringLiteral("bot.note"));
        QTRY_VERIFY(face->isVisible() && note->isVisible());
        QTRY_VERIFY(face->mapTo(view.get(), QPoint()).y() < note->mapTo(view.get(), QPoint()).y());
        detail->release();
        QTRY_VERIFY(!view->loading());
        QTRY_VERIFY(!face->isVisible());
    }

    // The hero fades in over an empty conversation and out once a message comes; a row that comes
    // after the conversation showed arrives from 12 below as it fades in, as in the main chat.
    void theHeroFadesAndNewRowsArrive() {
        world->service->onSequence("GET", threadPath,
                                   {FakeService::Response::json(threadAnswer({}, 0)),
                                    FakeService::Response::json(threadAnswer({wireMessage("r1", 1, "assistant", "done", "Paid",
                                                                                          {{"employeeId", "finance"}})}, 1))});
        world->service->on("GET", detailPath, FakeService::Response::json(detailAnswer({})));
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
        auto view = open();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->showsEmpty());
        QPointer<EmptyAsk> hero = view->findChild<EmptyAsk*>();
        QVERIFY(hero);
        std::optional<QLTransition::Run> run = QLTransition::lastRun(hero);
        QVERIFY(run && run->transition == QLTransition::Transition::arrival && !run->atOnce && !run->moves);
        QCOMPARE(run->animation.isSpring, !QLMotion::systemReduceMotion());

        QTRY_VERIFY(world->clock.nextAlarmDelay() > 0);
        world->clock.advance(AgentConversationView::idlePollMs);
        QTRY_VERIFY(!view->showsEmpty());
        // Still there as it fades out over the list, then gone.
        QVERIFY(hero);
        QCOMPARE(QLTransition::lastRun(hero)->transition, QLTransition::Transition::leave);
        QTRY_VERIFY(!hero);
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mr1")));
        run = QLTransition::lastRun(view->rowWidget(QStringLiteral("mr1")));
        QVERIFY(run && run->transition == QLTransition::Transition::arrival);
        QCOMPARE(run->moves, !QLMotion::systemReduceMotion());
    }

    void pollsFasterWhileAReplyWorks() {
        world->service->onSequence("GET", threadPath,
                                   {FakeService::Response::json(threadAnswer({wireMessage("r1", 1, "assistant", "working", "Look",
                                                                                          {{"employeeId", "finance"}})}, 1)),
                                    FakeService::Response::json(threadAnswer({wireMessage("r1", 1, "assistant", "done", "Looked",
                                                                                          {{"employeeId", "finance"}})}, 2))});
        world->service->on("GET", detailPath, FakeService::Response::json(detailAnswer({})));
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
        auto view = open();
        QTRY_COMPARE(world->clock.nextAlarmDelay(), qint64(AgentConversationView::workingPollMs));
        QCOMPARE(world->service->count("GET", threadPath), 1);
        // A reply of the bot's own thread that works is polled faster, but streams only when it is
        // the store's turn with the bot.
        QVERIFY(!view->keeper().streaming());
        world->clock.advance(AgentConversationView::workingPollMs);
        QTRY_COMPARE(world->service->count("GET", threadPath), 2);
        // The reply is done: back to the slow pace, and the detail is not polled.
        QTRY_COMPARE(world->clock.nextAlarmDelay(), qint64(AgentConversationView::idlePollMs));
        QCOMPARE(world->service->count("GET", detailPath), 1);

        // Off screen it asks nothing and keeps no timer; back on screen, the next poll comes a full
        // interval later.
        const int before = world->service->count("GET", threadPath);
        QTRY_COMPARE(world->clock.nextAlarmDelay(), qint64(AgentConversationView::idlePollMs));
        view->hide();
        world->clock.advance(AgentConversationView::idlePollMs);
        QTRY_COMPARE(world->clock.nextAlarmDelay(), qint64(-1));
        world->clock.advance(10 * AgentConversationView::idlePollMs);
        QCOMPARE(world->service->count("GET", threadPath), before);
        view->show();
        QTRY_COMPARE(world->clock.nextAlarmDelay(), qint64(AgentConversationView::idlePollMs));
        world->clock.advance(AgentConversationView::idlePollMs);
        QTRY_COMPARE(world->service->count("GET", threadPath), before + 1);

        // Gone, the view stops polling.
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(world->clock.nextAlarmDelay(), qint64(-1));
    }
};

QL_TEST(TestAgentConversation)
#include "tst_AgentConversation.moc"
