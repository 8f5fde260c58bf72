#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/Cards/PlanCard.h"
#include "Quorlith/ChatScreen/ChatRowDelegate.h"
#include "Quorlith/ChatScreen/ChatSkeleton.h"
#include "Quorlith/Design/ColorHelpers.h"
#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/ChatScreen/StatusNote.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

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

        QStringList edited;

        explicit Timeline(bool rowWidgets = true) {
            MessageRowContext context = world.context(true);
            context.work = &world.store->cardWork();
            ChatTimelineView::RowActions actions;
            actions.ask = [this](const QString& words) { asked << words; };
            actions.edit = [this](const AskThreadMessage& message) { edited << message.id; };
            view = std::make_unique<ChatTimelineView>(*world.kit, *world.model, *world.store, std::move(actions),
                                                      rowWidgets ? std::optional(context) : std::nullopt, &window);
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

    // Rows painted plainly (no widget of their own) are as tall as what they show now, though their
    // heights are kept from one layout of the list to the next: a message whose words grew is taller,
    // and its neighbour keeps its height.
    void aPlainRowIsAsTallAsWhatItShows() {
        Timeline timeline(false);
        timeline.world.store->apply({chatMessage("m1", 1, "user", "done", "Short."),
                                     chatMessage("m2", 2, "user", "done", "Also short.")}, false);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        ChatTimelineList* list = timeline.view->list();
        const auto height = [&](const char* id) {
            const int row = timeline.view->rows().rowOf(QString::fromLatin1(id));
            return row < 0 ? -1 : list->visualRect(list->model()->index(row, 0)).height();
        };
        QTRY_VERIFY(height("m1") > 0);
        const int shortUser = height("m1");
        const int other = height("m2");

        timeline.world.store->apply({chatMessage("m1", 1, "user", "done", "One.\nTwo.\nThree.\nFour.")}, false);
        QTRY_VERIFY(height("m1") > shortUser);
        QCOMPARE(height("m2"), other);
    }

    // A long chat of plainly painted rows is laid out with guessed heights for the rows out of view;
    // every row that shows is as tall as its words measure, at the bottom where the chat opens, at
    // the top, and wherever the reader scrolls to, and the chat opens at its newest row.
    void shownRowsAreMeasuredInALongChat() {
        Timeline timeline(false);
        QList<AskThreadMessage> messages;
        for (int seq = 1; seq <= 300; ++seq) {
            QString words = QStringLiteral("Message %1.").arg(seq);
            if (seq % 3 == 0) words += QStringLiteral(" A longer one that goes on and on").repeated(seq % 7 + 1);
            if (seq % 5 == 0) words += QStringLiteral("\nA second line.\nAnd a third.");
            messages << chatMessage(QStringLiteral("m%1").arg(seq), seq, seq % 2 ? "user" : "assistant", "done", words);
        }
        timeline.world.store->apply(messages, false);
        timeline.view->rows().setWindow(ChatTimelineModel::unlimited);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        ChatTimelineView& view = *timeline.view;
        ChatTimelineList* list = view.list();
        QTRY_VERIFY_WITH_TIMEOUT(!view.keeper().nextDue() && view.keeper().revealed(), QLTest::waitMs);
        QCOMPARE(view.rows().rowCount(), 300);
        ChatRowDelegate measuring(view.rows(), *timeline.world.model, timeline.world.store->live());
        // Every row in view against its height measured afresh.
        const auto shownAsMeasured = [&]() -> QString {
            QCoreApplication::sendPostedEvents();
            int shown = 0;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                const QRect rect = list->visualRect(index);
                if (!rect.intersects(list->viewport()->rect())) continue;
                ++shown;
                QStyleOptionViewItem option;
                option.rect = rect;
                measuring.measure(option, index);
                const int height = measuring.sizeHint(option, index).height();
                if (height != rect.height())
                    return QStringLiteral("row %1 is %2 high, its words %3").arg(row).arg(rect.height()).arg(height);
            }
            return shown > 2 ? QString() : QStringLiteral("%1 rows in view").arg(shown);
        };
        QTRY_VERIFY(list->atBottom());
        QTRY_COMPARE(shownAsMeasured(), QString());
        const QRect newest = list->visualRect(list->model()->index(299, 0));
        QVERIFY(list->viewport()->rect().contains(newest.bottomLeft()));

        QScrollBar* bar = list->verticalScrollBar();
        for (const int value : {0, bar->maximum() / 2, bar->maximum() / 3}) {
            bar->setValue(value);
            QCOMPARE(shownAsMeasured(), QString());
        }
    }

    // A person who moved up the chat (the scroll bar, the keys) reads on where they were whatever the
    // store does: a change with nothing new, the same messages again (a reload), a message arriving
    // below while the window slides (a row leaves the top). The row at the top of the view stays put,
    // and what arrived is counted below. At the bottom a new message is followed.
    void aReaderKeepsTheirPlace_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing new") << "nothing new";
        QTest::newRow("the same messages") << "the same messages";
        QTest::newRow("a message below") << "a message below";
    }
    void aReaderKeepsTheirPlace() {
        QFETCH(QString, change);
        Timeline timeline;
        QList<AskThreadMessage> messages;
        for (int seq = 1; seq <= 60; ++seq) messages << turn(seq);
        AskStore& store = *timeline.world.store;
        store.apply(messages, false);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        ChatTimelineView& view = *timeline.view;
        ChatTimelineList* list = view.list();
        const auto settled = [&view] {
            QCoreApplication::sendPostedEvents();
            return !view.keeper().nextDue() && view.keeper().revealed();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), QLTest::waitMs);
        list->scrollToEnd();
        QTRY_VERIFY(settled() && list->atBottom() && view.keeper().follow());

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QTRY_VERIFY(settled());
        QVERIFY(!view.keeper().follow());
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        QVERIFY(top.isValid());
        const QString reading = view.rows().identityAt(top.row());
        const int readingAt = list->visualRect(top).top();

        if (change == QLatin1String("nothing new")) Q_EMIT store.changed();
        else if (change == QLatin1String("the same messages")) store.apply(messages, true);
        else store.apply({turn(61)}, true);
        QTRY_VERIFY(settled());
        const int row = view.rows().rowOf(reading);
        QVERIFY(row >= 0);
        QCOMPARE(list->visualRect(list->model()->index(row, 0)).top(), readingAt);
        QVERIFY(!list->atBottom());
        if (change == QLatin1String("a message below")) {
            QCOMPARE(view.rows().rowOf(QStringLiteral("m21")), -1);  // the window slid past the first row
            QCOMPARE(view.keeper().newBelow(), 1);
        }

        // Back at the bottom the chat follows what arrives.
        list->scrollToEnd();
        QTRY_VERIFY(settled());
        QVERIFY(view.keeper().follow());
        store.apply({turn(62)}, true);
        QTRY_VERIFY(list->atBottom() && view.rows().rowOf(QStringLiteral("m62")) >= 0 &&
                    list->viewport()->rect().contains(list->visualRect(list->model()->index(view.rows().rowOf("m62"), 0)).bottomLeft()));
    }

    // The keyboard in a plan's answer field of an earlier reply, and the chat read again (F5): every
    // copy comes back touched (a newer `updatedAt`), the plan's too. The field keeps the keyboard and
    // its words and stays where it was in sight.
    void aPlanFieldStaysInSightThroughAReload() {
        Timeline timeline;
        const QJsonObject plan = QJsonDocument::fromJson(R"({"type":"plan","title":"Launch","questions":["Which day?"],
            "steps":["Draft the email"]})").object();
        QList<AskThreadMessage> messages;
        for (int seq = 1; seq <= 60; ++seq) messages << (seq == 50 ? turn(seq, {{QStringLiteral("ui"), QJsonArray{plan}}}) : turn(seq));
        AskStore& store = *timeline.world.store;
        store.apply(messages, false);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        ChatTimelineView& view = *timeline.view;
        ChatTimelineList* list = view.list();
        const auto settled = [&view] {
            QCoreApplication::sendPostedEvents();
            return !view.keeper().nextDue() && view.keeper().revealed();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), QLTest::waitMs);
        view.showMessage(QStringLiteral("m50"));
        QTRY_VERIFY(settled() && view.rowWidget(QStringLiteral("m50")));
        MessageRow* row = view.rowWidget(QStringLiteral("m50"));
        QTRY_VERIFY(!row->blockViews().isEmpty());
        QLineEdit* field = row->blockViews().first()->planCard()->answerFields().first();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Fri"));
        QTRY_VERIFY(field->hasFocus());
        const QPoint at = field->mapTo(list->viewport(), QPoint(0, 0));
        QVERIFY(list->viewport()->rect().contains(at));

        QList<AskThreadMessage> again = messages;
        for (AskThreadMessage& message : again) message.updatedAt = QStringLiteral("2026-03-01T10:00:00Z");
        store.apply(again, true);
        QTRY_VERIFY(settled());
        QCOMPARE(view.rowWidget(QStringLiteral("m50")), row);
        QCOMPARE(row->blockViews().first()->planCard()->answerFields().first(), field);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("Fri"));
        QCOMPARE(field->mapTo(list->viewport(), QPoint(0, 0)), at);
    }

    // While a reply streams, the person turns the wheel up over the list: a fine notch (one that stays
    // within the band counting as the bottom), then whole notches. The list stays where the wheel put
    // it whatever arrives meanwhile: a follow the stream asked for just before the notch, more of the
    // reply. Far enough up the pill shows; the wheel back down to the end hides it and the list
    // follows the reply again.
    void theWheelUpWhileAReplyStreams() {
        Timeline timeline;
        AskStore& store = *timeline.world.store;
        store.live().setReduceMotion([] { return true; });  // each token shows at once
        QList<AskThreadMessage> messages;
        for (int seq = 1; seq <= 30; ++seq) messages << turn(seq);
        QString body = QStringLiteral("The prices so far.");
        AskThreadMessage reply = chatMessage("r", 31, "assistant", "working", body);
        messages << reply;
        store.apply(messages, false);
        store.live().ingest(reply);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        ChatTimelineView& view = *timeline.view;
        ChatTimelineList* list = view.list();
        QScrollBar* bar = list->verticalScrollBar();
        const auto settled = [&view] {
            QCoreApplication::sendPostedEvents();
            return !view.keeper().nextDue() && view.keeper().revealed();
        };
        const auto more = [&](int lines) {
            for (int line = 0; line < lines; ++line) body += QStringLiteral("\n\nAnother line of the answer.");
            reply.body = body;
            store.apply({reply}, true);
            store.live().ingest(reply);
        };
        const auto wheel = [list](int angle) {
            const QPointF middle = list->viewport()->rect().center();
            QWheelEvent event(middle, list->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, angle), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &event);
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), QLTest::waitMs);
        QTRY_VERIFY(view.rowWidget(QStringLiteral("r")));
        list->scrollToEnd();
        QTRY_VERIFY(settled() && list->atBottom() && view.keeper().follow());
        more(1);
        QTRY_VERIFY(settled() && view.keeper().streaming());
        QTRY_VERIFY(settled() && list->atBottom() && view.keeper().follow());

        // A fine notch up, about 30 pixels, just after the stream asked to follow the end.
        const int fine = std::max(1, 120 * 30 / (QApplication::wheelScrollLines() * bar->singleStep()));
        QMetaObject::invokeMethod(list, &ChatTimelineList::followEnd, Qt::QueuedConnection);
        wheel(fine);
        const int kept = bar->value();
        QVERIFY(kept < bar->maximum() - 4);
        QVERIFY(view.keeper().atBottom());  // still within the band
        const auto readingRow = [&] { return list->indexAt(QPoint(1, list->viewport()->height() / 2)); };
        const QPersistentModelIndex reading = readingRow();
        const int readingAt = list->visualRect(reading).top();
        more(4);
        QTRY_VERIFY(settled());
        QCOMPARE(list->visualRect(reading).top(), readingAt);
        QVERIFY(!list->atBottom());
        QVERIFY(!view.keeper().follow());

        // Whole notches up until the pill shows; the reply goes on and the list stays.
        for (int notch = 0; notch < 20 && !view.keeper().pillShown(); ++notch) {
            wheel(120);
            more(1);
            QTRY_VERIFY(settled());
        }
        QVERIFY(view.keeper().pillShown());
        QTRY_VERIFY(view.findChild<JumpPill*>() && view.findChild<JumpPill*>()->isVisible());
        // It grew and rose into place on the short curve.
        const std::optional<QLTransition::Run> came = QLTransition::lastRun(view.findChild<JumpPill*>());
        QVERIFY(came && came->transition == QLTransition::Transition::arrival);
        QCOMPARE(came->animation.response, QLMotion::systemReduceMotion() ? 0.0 : 0.24);
        // At the bottom-trailing corner of the list, 14 in from its trailing edge and 8 up from its bottom.
        const QRect pillAt = view.findChild<JumpPill*>()->geometry();
        QCOMPARE(view.width() - 1 - pillAt.right(), 14);
        QCOMPARE(view.height() - 1 - pillAt.bottom(), 8);
        QCOMPARE(list->mapTo(&view, QPoint(0, list->height())).y(), view.height());
        const QPersistentModelIndex far = readingRow();
        const int farAt = list->visualRect(far).top();
        more(6);
        QTRY_VERIFY(settled());
        QCOMPARE(list->visualRect(far).top(), farAt);
        QVERIFY(view.keeper().pillShown());

        // Back down to the end: the pill goes and the reply is followed again.
        for (int notch = 0; notch < 40 && !list->atBottom(); ++notch) {
            wheel(-120);
            QTRY_VERIFY(settled());
        }
        QVERIFY(list->atBottom());
        QTRY_VERIFY(!view.keeper().pillShown() && view.keeper().follow());
        more(4);
        QTRY_VERIFY(settled() && list->atBottom());
    }

    // A plain row's menu opens without holding up the screen, and its action runs for the row's
    // message when it is picked; the menu is gone once it closed.
    void aPlainRowsMenu() {
        Timeline timeline(false);
        timeline.world.store->apply({turn(1), turn(2), turn(3)}, false);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        ChatTimelineList* list = timeline.view->list();
        const QModelIndex newest = list->model()->index(timeline.view->rows().rowOf(QStringLiteral("m3")), 0);
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(newest).center()));
        Q_EMIT list->customContextMenuRequested(list->visualRect(newest).center());
        // Here already: a menu run in a loop of its own would not have let the call return while open.
        const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text();
        QCOMPARE(titles, QStringList{"Edit"});
        menu->actions().first()->trigger();
        menu->close();
        QCOMPARE(timeline.edited, QStringList{"m3"});
        QTRY_VERIFY(!menu);
    }
    // A row that goes leaves where it stood, back down 12 as it fades, and the list keeps its rows
    // (a change that comes meanwhile waits) until it has left; then it takes the store's rows and
    // stays at the newest. The skeleton of a chat that has caught up fades out the same way.
    // Replies shown before the bots were read (the chat's answer came first) take the bots' names and
    // looks once they come, in the rows they have: the main bot's and another bot's.
    void repliesTakeTheBotsOnceRead() {
        Timeline timeline;
        RowWorld& world = timeline.world;
        const QList<Agent> bots = world.model->agents();
        const QString mainName = world.model->mainDisplayName();
        world.model->setAgents({});
        QVERIFY(world.model->mainDisplayName() != mainName);
        world.store->apply({chatMessage("m1", 1, "assistant", "done", "From the main bot."),
                            chatMessage("m2", 2, "assistant", "done", "From finance.", QJsonObject{{"employeeId", "finance"}})},
                           false);
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m1")) && timeline.view->rowWidget(QStringLiteral("m2")));
        const QPointer<MessageRow> main = timeline.view->rowWidget(QStringLiteral("m1"));
        const QPointer<MessageRow> finance = timeline.view->rowWidget(QStringLiteral("m2"));
        const auto says = [](MessageRow* row) { return row->accessibleName().section(QStringLiteral(", "), 0, 0); };
        QVERIFY(says(finance) != QStringLiteral("Ledger"));

        world.model->setAgents(bots);
        QTRY_COMPARE(says(main), mainName);
        QTRY_COMPARE(says(finance), QStringLiteral("Ledger"));
        QCOMPARE(timeline.view->rowWidget(QStringLiteral("m1")), main.data());
        QCOMPARE(timeline.view->rowWidget(QStringLiteral("m2")), finance.data());
    }

    void aRowThatGoesLeavesFirst() {
        Timeline timeline;
        RowWorld& world = timeline.world;
        world.service->on("GET", "/api/world/ask/thread",
                          FakeService::Response::json(threadAnswer({wireMessage("m1", 1, "user", "done", "Hi"),
                                                                    wireMessage("m2", 2, "assistant", "done", "Hello")}, 2)));
        [](AskStore* store) -> QCoro::Task<> { co_await store->load(); }(world.store.get());
        QTRY_VERIFY(world.store->loaded());
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        QTRY_VERIFY(timeline.view->keeper().revealed());
        world.store->apply({chatMessage("local-q-x", 3, "user", "done", "And this?")}, false);
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("local-q-x")));
        QPointer<MessageRow> going = timeline.view->rowWidget(QStringLiteral("local-q-x"));
        const int before = timeline.view->rows().rowCount();

        world.store->removeLocalRows({QStringLiteral("local-q-x")});
        QVERIFY(going);
        QCOMPARE(timeline.view->rows().rowCount(), before);
        const std::optional<QLTransition::Run> left = QLTransition::lastRun(going);
        QVERIFY(left && left->transition == QLTransition::Transition::leave && !left->atOnce);
        QCOMPARE(left->moves, !QLMotion::systemReduceMotion());
        world.store->addLocalNote(QStringLiteral("Connection restored."), QStringLiteral("wifi"));
        QCOMPARE(timeline.view->rows().rowCount(), before);
        QTRY_COMPARE(timeline.view->rows().rowOf(QStringLiteral("local-q-x")), -1);
        QTRY_VERIFY(!going);
        QVERIFY(timeline.view->rows().rowOf(QStringLiteral("m2")) >= 0);
        QTRY_VERIFY(!timeline.view->findChildren<StatusNote*>().isEmpty());
        QTRY_VERIFY(timeline.view->list()->atBottom());

        // Another chat does not wait for a row that leaves: it takes the list at once. It catches up
        // behind its skeleton, which fades out once the chat has its rows.
        world.store->apply({chatMessage("local-q-y", 4, "user", "done", "One more")}, false);
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("local-q-y")));
        world.store->removeLocalRows({QStringLiteral("local-q-y")});
        QVERIFY(timeline.view->rows().rowOf(QStringLiteral("local-q-y")) >= 0);
        const auto reading = FakeService::hold();
        world.service->on("GET", "/api/world/ask/thread",
                          FakeService::Response::json(threadAnswer({wireMessage("c1", 1, "user", "done", "Other")}, 1)).held(reading));
        world.store->switchChat(QStringLiteral("c2"));
        QCOMPARE(timeline.view->rows().rowOf(QStringLiteral("m2")), -1);
        QTRY_VERIFY(timeline.view->skeleton());
        QTRY_VERIFY(timeline.view->keeper().revealed());
        // While it waits, its bubbles follow the main bot's colour.
        ChatSkeleton* waiting = timeline.view->skeleton();
        const QColor firstFill = waiting->bubbleFill();
        world.model->setMainBotID(QStringLiteral("finance"));
        const QColor after = colorFromHex(ColorHelpers::readableFill(world.model->mainBotLook().hex).first);
        QVERIFY(after != firstFill);
        QCOMPARE(timeline.view->skeleton(), waiting);
        QCOMPARE(waiting->bubbleFill(), after);
        reading->release();
        QTRY_VERIFY(!world.store->catchingUp());
        QVERIFY(timeline.view->skeleton());
        QPointer<QWidget> skeleton = timeline.view->skeleton()->parentWidget();
        const std::optional<QLTransition::Run> faded = QLTransition::lastRun(skeleton);
        QVERIFY(faded && faded->transition == QLTransition::Transition::leave && !faded->moves);
        QTRY_VERIFY(!skeleton);
        QTRY_VERIFY(timeline.view->rows().rowOf(QStringLiteral("c1")) >= 0);
    }

    // A sent turn's own rows (its question and the reply's placeholder) give way to the service's
    // copies, which keep their place on screen: the store takes the two out and puts the service's in
    // in one go. The rows start to leave and turn round, so once the turn has settled they draw in the
    // window's picture (not only stand in the list), with no effect left over them.
    void aSentTurnsRowsArePaintedOnceTheServiceHasThem() {
        Timeline timeline;
        RowWorld& world = timeline.world;
        world.service->stream("GET", "/api/world/ask/stream");
        world.service->on("GET", "/api/world/ask/thread",
                          FakeService::Response::json(threadAnswer({wireMessage("m1", 1, "user", "done", "Hi"),
                                                                    wireMessage("m2", 2, "assistant", "done", "Hello")}, 2)));
        const auto posting = FakeService::hold();
        world.service->on("POST", "/api/world/ask/thread", FakeService::Handler([posting](const FakeService::Request& r) {
                              const QJsonObject posted = bodyOf(r);
                              return FakeService::Response::json(jsonBytes(QJsonObject{
                                  {"stored", true},
                                  {"userMessage", wireMessage("svc-q", 3, "user", "done", posted.value("message").toString(),
                                                              {{"clientId", posted.value("clientId")}})},
                                  {"assistantMessage", wireMessage("svc-a", 4, "assistant", "done", "Here is the whole plan for today.",
                                                                   {{"replyTo", "svc-q"}})},
                                  {"cursor", 4}})).held(posting);
                          }));
        [](AskStore* store) -> QCoro::Task<> { co_await store->load(); }(world.store.get());
        QTRY_VERIFY(world.store->loaded());
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        QTRY_VERIFY(timeline.view->keeper().revealed());
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m2")));

        // The turn's own rows show while the service takes it.
        QCoro::Task<bool> sending = world.store->send(AskStore::Turn{QStringLiteral("What is on for today?")});
        QVERIFY(waitUntil([&] { return posting->waiting() == 1; }));
        const QString question = world.store->messages().at(world.store->messages().size() - 2).id;
        QVERIFY2(question.startsWith(QLatin1String("local-q-")), qPrintable(question));
        QTRY_VERIFY(timeline.view->rowWidget(question) && timeline.view->rowWidget(question)->isVisible() &&
                    timeline.view->list()->viewport()->rect().intersects(timeline.view->rowWidget(question)->geometry()));
        posting->release();
        QVERIFY(*await(std::move(sending)).value);
        QCOMPARE(world.store->messages().last().id, QStringLiteral("svc-a"));
        const ChatTimelineModel& rows = timeline.view->rows();
        QTRY_COMPARE(rows.rowOf(world.store->rowAlias().value(QStringLiteral("svc-a"))), rows.rowCount() - 1);
        for (const QString& id : {QStringLiteral("svc-q"), QStringLiteral("svc-a")}) {
            const QString identity = world.store->rowAlias().value(id);
            QVERIFY2(identity.startsWith(QLatin1String("local-")), qPrintable(identity));
            QTRY_VERIFY(timeline.view->rowWidget(identity));
            QPointer<MessageRow> row = timeline.view->rowWidget(identity);
            QTRY_VERIFY(!QLTransition::running(row));
            QVERIFY(row);
            QVERIFY2(!row->graphicsEffect(), qPrintable(identity));
            timeline.view->list()->scrollTo(timeline.view->list()->model()->index(rows.rowOf(identity), 0));
            QTRY_VERIFY(timeline.view->list()->viewport()->rect().contains(row->geometry()));
            // Painted: the row's place in the picture holds more than the page behind it.
            const QImage picture = timeline.window.grab(QRect(row->mapTo(&timeline.window, QPoint(0, 0)), row->size())).toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 2)
                for (int x = 0; x < picture.width(); x += 2) colours.insert(picture.pixel(x, y));
            QVERIFY2(colours.size() > 4, qPrintable(identity + QStringLiteral(": %1 colours").arg(colours.size())));
        }
    }

    // What moves in a loaded chat, and on which curve: a new turn comes up from 12 below as it fades in
    // on the messages' 0.5/1.0 spring, a new note grows out of 0.96 on its own curve, another chat
    // cross-fades in, the reply's strip fades in under the pointer; rows of the first load just appear. Under Reduce Motion each only fades, on the 0.18 s curve.
    void newRowsArriveAndTheStripFades_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("springs") << false;
        QTest::newRow("reduced") << true;
    }
    void newRowsArriveAndTheStripFades() {
        QFETCH(bool, reduce);
        Timeline timeline;
        RowWorld& world = timeline.world;
        world.kit->desktop().setReduceMotionOverride(reduce);
        world.service->on("GET", "/api/world/ask/thread",
                          FakeService::Response::json(threadAnswer({wireMessage("m1", 1, "user", "done", "Hi"),
                                                                    wireMessage("m2", 2, "assistant", "done", "Hello")}, 2)));
        [](AskStore* store) -> QCoro::Task<> { co_await store->load(); }(world.store.get());
        QTRY_VERIFY(world.store->loaded());
        timeline.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline.window));
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m2")));
        QVERIFY(!QLTransition::lastRun(timeline.view->rowWidget(QStringLiteral("m2"))));
        // Rows arrive once the list shows them (it keeps them unseen until they rest after opening).
        QTRY_VERIFY(timeline.view->keeper().revealed());

        // The curve a transition runs on: the spring of the given response, or the reduced 0.18 s.
        const auto onCurve = [reduce](const std::optional<QLTransition::Run>& run, double response) {
            if (!run || run->atOnce) return false;
            if (reduce) return !run->animation.isSpring && run->animation.durationMs == 180;
            return run->animation.isSpring && run->animation.response == response;
        };
        world.store->apply({chatMessage("m3", 3, "user", "done", "And now?")}, false);
        QTRY_VERIFY(timeline.view->rowWidget(QStringLiteral("m3")));
        const std::optional<QLTransition::Run> turn = QLTransition::lastRun(timeline.view->rowWidget(QStringLiteral("m3")));
        QVERIFY(onCurve(turn, 0.5));
        if (!reduce) QCOMPARE(turn->animation.dampingFraction, 1.0);
        QCOMPARE(turn->transition, QLTransition::Transition::arrival);
        QCOMPARE(turn->moves, !reduce);

        world.store->addLocalNote(QStringLiteral("Connection restored."), QStringLiteral("wifi"));
        QTRY_VERIFY(!timeline.view->findChildren<StatusNote*>().isEmpty());
        const std::optional<QLTransition::Run> note = QLTransition::lastRun(timeline.view->findChildren<StatusNote*>().first());
        QVERIFY(onCurve(note, 0.38));
        QCOMPARE(note->moves, !reduce);

        // Another conversation takes the list's place with a cross-fade, on the spring of a change of
        // the conversation on screen.
        world.store->switchChat(QStringLiteral("c2"));
        const std::optional<QLTransition::Run> switched = QLTransition::lastRun(timeline.view.get());
        QVERIFY(onCurve(switched, 0.5));
        QCOMPARE(switched->transition, QLTransition::Transition::swap);
        if (!reduce) QCOMPARE(switched->animation.dampingFraction, 1.0);

        // The strip of a settled reply, on screen, under the pointer.
        auto reply = world.row(chatMessage("b9", 9, "assistant", "done", "Sure"));
        reply->resize(500, reply->heightForWidth(500));
        reply->show();
        QVERIFY(QTest::qWaitForWindowExposed(reply.get()));
        auto* strip = reply->findChild<QWidget*>(QStringLiteral("chat.reply.strip"));
        reply->setHovering(false);
        QVERIFY(!reply->stripShown());
        reply->setHovering(true);
        QVERIFY(reply->stripShown());
        const std::optional<QLTransition::Run> fade = QLTransition::lastRun(strip);
        QVERIFY(onCurve(fade, 0.15));
        QCOMPARE(fade->transition, QLTransition::Transition::opacity);
        // Faded out it takes no clicks.
        QVERIFY(!strip->testAttribute(Qt::WA_TransparentForMouseEvents));
        reply->setHovering(false);
        QVERIFY(!reply->stripShown());
        QVERIFY(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
        world.kit->desktop().setReduceMotionOverride(std::nullopt);
    }
};

QL_TEST(ChatTimelineRowsTest)
#include "tst_ChatTimelineRows.moc"
