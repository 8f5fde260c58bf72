#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/Cards/PlanCard.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

AskThreadMessage turn(int seq, const QJsonObject& extra = {}) {
    return chatMessage(QStringLiteral("m%1").arg(seq), seq, seq % 2 ? "user" : "assistant", "done",
                       QStringLiteral("Line %1.").arg(seq), extra);
}

}

// The rows of a long chat as it grows: the list's window slides without taking the widgets of the rows
// that stay, and what the person did on a card is the chat's, not a widget's.
class ChatTimelineRowsTest : public QObject {
    Q_OBJECT

    struct Timeline {
        RowWorld world;
        QStringList asked;
        QWidget window;
        std::unique_ptr<ChatTimelineView> view;

        Timeline() {
            MessageRowContext context = world.context(true);
            context.work = &world.store->cardWork();
            ChatTimelineView::RowActions actions;
            actions.ask = [this](const QString& words) { asked << words; };
            view = std::make_unique<ChatTimelineView>(*world.kit, *world.model, *world.store, std::move(actions), context, &window);
            auto* column = new QVBoxLayout(&window);
            column->addWidget(view.get());
            window.resize(640, 900);
        }
    };

private Q_SLOTS:
    // A plan in a chat of 60 messages runs; the user's message the run sends slides the window. The
    // plan's row is the same widget after, showing the plan as run with its answer, and it cannot run
    // again, neither there nor in a row made anew for it.
    void aPlanRunsOnceInALongChat() {
        Timeline timeline;
        const QJsonObject plan = QJsonDocument::fromJson(R"({"type":"plan","title":"Launch","questions":["Which day?"],
            "steps":["Draft the email"]})").object();
        QList<AskThreadMessage> messages;
        for (int seq = 1; seq < 60; ++seq) messages << turn(seq);
        messages << turn(60, {{QStringLiteral("ui"), QJsonArray{plan}}});
        timeline.world.store->apply(messages, false);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m60")));
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m59")));
        const QPointer<MessageRow> planRow = timeline.view->rowWidget(QStringLiteral("m60"));
        const QPointer<MessageRow> neighbour = timeline.view->rowWidget(QStringLiteral("m59"));
        const auto shownPlan = [&timeline]() -> PlanCard* {
            MessageRow* row = timeline.view->rowWidget(QStringLiteral("m60"));
            return row && !row->blockViews().isEmpty() ? row->blockViews().first()->planCard() : nullptr;
        };
        QVERIFY(shownPlan());
        QTest::keyClicks(shownPlan()->answerFields().first(), QStringLiteral("Friday"));
        shownPlan()->runButton()->click();
        QCOMPARE(timeline.asked.size(), 1);

        // What the send brings back: the user's message, past the 40-entry window.
        timeline.world.store->apply({chatMessage("m61", 61, "user", "done", timeline.asked.first())}, false);
        ChatTimelineModel& rows = timeline.view->rows();
        QCOMPARE(rows.rowOf(QStringLiteral("m21")), -1);
        QVERIFY(rows.rowOf(QStringLiteral("m61")) >= 0);
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m61")));
        QVERIFY(planRow);
        QVERIFY(neighbour);
        QCOMPARE(timeline.view->rowWidget(QStringLiteral("m60")), planRow.data());
        QCOMPARE(timeline.view->rowWidget(QStringLiteral("m59")), neighbour.data());

        QVERIFY(shownPlan()->ran());
        QVERIFY(!shownPlan()->runButton()->isEnabled());
        QCOMPARE(shownPlan()->answerFields().first()->text(), QStringLiteral("Friday"));
        shownPlan()->run();
        QCOMPARE(timeline.asked.size(), 1);

        // A row made anew for the message (as when it scrolls back into view) reads the chat's record.
        MessageRowActions actions;
        actions.onAsk = [&timeline](const QString& words) { timeline.asked << words; };
        MessageRowContext context = timeline.world.context(true);
        context.work = &timeline.world.store->cardWork();
        MessageRow again(context, {timeline.world.store->messages().at(59), false, std::nullopt}, actions);
        PlanCard* card = again.blockViews().first()->planCard();
        QVERIFY(card->ran());
        QCOMPARE(card->answerFields().first()->text(), QStringLiteral("Friday"));
        card->run();
        QCOMPARE(timeline.asked.size(), 1);
    }
};

QL_TEST(ChatTimelineRowsTest)
#include "tst_ChatTimelineRows.moc"
