// A bot's own conversation as a list: a long one has widgets only for the rows near the view, a new
// item or a reload keeps the rows that stay with what a person holds in them, and the keyboard goes
// through the rows as in the main chat.

#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/ChatProbe.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/JumpPill.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "Quorlith/Views/MarkdownView.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString threadPath = QStringLiteral("/api/world/ask/thread");
const QString detailPath = QStringLiteral("/api/world/threads/finance");
const QString seenPath = QStringLiteral("/api/world/threads/finance/seen");

const QJsonObject roastQuestion{{"question", "Which roast for Saturday?"},
                                {"options", QJsonArray{QJsonObject{{"id", "light"}, {"label", "Light"}},
                                                       QJsonObject{{"id", "dark"}, {"label", "Dark"}}}}};

// A waiting approval of the bot that asks for a choice (its card has a field for the owner's words).
QJsonObject askingApproval(const QString& title, const QString& createdAt) {
    return {{"id", "p1"},         {"agentId", "finance"}, {"actionClass", "payment.send"}, {"title", title},
            {"detail", "Due Friday"}, {"dangerous", false}, {"createdAt", createdAt},       {"status", "pending"},
            {"decision", roastQuestion}};
}

FakeService::Response detailWith(const QList<QJsonObject>& approvals) {
    QJsonArray list;
    for (const QJsonObject& approval : approvals) list.append(approval);
    return FakeService::Response::json(jsonBytes({{"thread", QJsonObject{{"agentId", "finance"}, {"pendingApprovals", list.size()}, {"unread", true}}},
                                                  {"events", QJsonArray{}},
                                                  {"approvals", list},
                                                  {"notes", QJsonArray{}}}));
}

// The bot's thread: the owner asks on odd numbers, the bot answers on even ones.
QList<QJsonObject> botThread(int count) {
    QList<QJsonObject> messages;
    for (int i = 1; i <= count; ++i)
        messages.append(i % 2 ? wireMessage(QStringLiteral("m%1").arg(i), i, "user", "done", QStringLiteral("Question %1").arg(i))
                              : wireMessage(QStringLiteral("m%1").arg(i), i, "assistant", "done",
                                            QStringLiteral("Clean so far, answer %1.").arg(i), {{"employeeId", "finance"}}));
    return messages;
}

}  // namespace

class TestAgentConversationList : public QObject {
    Q_OBJECT

    std::unique_ptr<RowWorld> world;

    std::unique_ptr<AgentConversationView> open() {
        auto view = std::make_unique<AgentConversationView>(*world->kit, *world->model, world->router, *world->store,
                                                            world->api(), world->clock, world->cache, world->context(),
                                                            QStringLiteral("finance"), [](const QString&) {});
        view->resize(400, 600);
        view->show();
        return view;
    }

    static bool rested(AgentConversationView& view) { return view.keeper().revealed() && !view.keeper().nextDue(); }

private Q_SLOTS:
    void init() {
        world = std::make_unique<RowWorld>();
        world->service->on("POST", seenPath, FakeService::Response::json("{}"));
    }
    void cleanup() { world.reset(); }

    // 2,000 messages and a waiting approval after them: widgets only near the view, each row still in
    // the list for a screen reader, and a row with the keyboard in it kept wherever the list goes.
    void aLongConversationHasWidgetsNearTheViewOnly() {
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(botThread(2000), 2000)));
        world->service->on("GET", detailPath, detailWith({askingApproval("Pay the roaster", "2026-03-02T09:00:00Z")}));
        auto view = open();
        QSignalSpy resets(&view->rows(), &QAbstractItemModel::modelReset);
        // Bounded well above what the decoding takes on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(view->rows().rowCount(), 2001, QLTest::waitMs);
        QTRY_VERIFY(rested(*view));
        QTRY_VERIFY(view->rowWidget(QStringLiteral("ap1")));
        const qsizetype near = view->rowWidgets().size();
        QVERIFY2(near > 1 && near < 40, qPrintable(QString::number(near)));
        QVERIFY(view->rowWidget(QStringLiteral("mm2000")));
        QVERIFY(!view->rowWidget(QStringLiteral("mm1")));
        QAbstractItemModel* shown = view->list()->model();
        QCOMPARE(shown->rowCount(), 2001);
        QCOMPARE(shown->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("You, Question 1"));
        QCOMPARE(shown->index(1999, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Ledger, Clean so far, answer 2000."));
        QCOMPARE(shown->index(2000, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Pay the roaster, Due Friday"));

        // The owner types into the card, then reads from the top.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        auto* card = qobject_cast<ApprovalCardView*>(view->rowWidget(QStringLiteral("ap1")));
        QVERIFY(card && card->ownWordsField());
        QPlainTextEdit* field = card->ownWordsField();
        field->setFocus();
        QTest::keyClicks(field, "Medium");
        QScrollBar* bar = view->list()->verticalScrollBar();
        view->keeper().setPhase(ScrollKeeper::Phase::interacting);
        bar->setValue(0);
        view->keeper().setPhase(ScrollKeeper::Phase::idle);
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mm1")));
        QTRY_VERIFY(!view->rowWidget(QStringLiteral("mm2000")));
        QVERIFY(view->rowWidgets().size() < 40);
        QCOMPARE(view->rowWidget(QStringLiteral("ap1")), card);
        QCOMPARE(field->toPlainText(), QStringLiteral("Medium"));
        QVERIFY(field->hasFocus());
        QCOMPARE(resets.count(), 0);
    }

    // A new item from a poll, then a reload with a newer record of the approval: the rows that stay
    // keep their widgets, the selected words of a reply, the words typed into a card and the keyboard;
    // the list is told of the one row added, nothing else.
    void aNewItemKeepsTheRowsAndWhatTheyHold() {
        world->service->onSequence("GET", threadPath,
                                   {FakeService::Response::json(threadAnswer(botThread(2), 2)),
                                    FakeService::Response::json(threadAnswer(botThread(3), 3))});
        world->service->onSequence("GET", detailPath,
                                   {detailWith({askingApproval("Pay the roaster", "2026-03-01T08:00:00Z")}),
                                    detailWith({askingApproval("Pay the roaster today", "2026-03-01T08:00:00Z")})});
        auto view = open();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mm2")) && view->rowWidget(QStringLiteral("ap1")));
        QTRY_VERIFY(world->service->count("POST", seenPath) == 1);
        auto* reply = qobject_cast<MessageRow*>(view->rowWidget(QStringLiteral("mm2")));
        QVERIFY(reply);
        QTRY_VERIFY(reply->answerView());
        MarkdownView* answer = reply->answerView();
        QTextCursor cursor(answer->document());
        cursor.setPosition(0);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        answer->setTextCursor(cursor);
        const QPointer<ApprovalCardView> card = qobject_cast<ApprovalCardView*>(view->rowWidget(QStringLiteral("ap1")));
        QVERIFY(card && card->ownWordsField());
        QPlainTextEdit* field = card->ownWordsField();
        field->setFocus();
        QTest::keyClicks(field, "Medium, please");
        const QPointer<QWidget> question = view->rowWidget(QStringLiteral("mm1"));
        QSignalSpy inserted(&view->rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&view->rows(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&view->rows(), &QAbstractItemModel::modelReset);

        QTRY_VERIFY(world->clock.nextAlarmDelay() > 0);
        world->clock.advance(AgentConversationView::idlePollMs);
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mm3")));
        QCOMPARE(view->rowWidget(QStringLiteral("mm2")), reply);
        QCOMPARE(view->rowWidget(QStringLiteral("mm1")), question.data());
        QCOMPARE(reply->answerView(), answer);
        QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("Clean"));

        view->reload();
        QTRY_COMPARE(card->approval().title, QStringLiteral("Pay the roaster today"));
        QCOMPARE(view->rowWidget(QStringLiteral("ap1")), card.data());
        QCOMPARE(card->ownWordsField(), field);
        QCOMPARE(field->toPlainText(), QStringLiteral("Medium, please"));
        QVERIFY(field->hasFocus());
        QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("Clean"));
        QCOMPARE(inserted.count(), 1);
        // A picture of the conversation, selection, card and all, for review.
        const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/shots/rows");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(view->grab().save(folder + QStringLiteral("/bot-conversation.png")));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(resets.count(), 0);
    }

    // The bot's own conversation marks its opening and every build of a row, as the main chat does.
    void itsOpeningAndRowsAreMarked() {
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(botThread(4), 4)));
        world->service->on("GET", detailPath, detailWith({}));
        ChatProbe probe;
        MessageRowContext rows = world->context();
        rows.probe = &probe;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* view = new AgentConversationView(*world->kit, *world->model, world->router, *world->store, world->api(),
                                               world->clock, world->cache, rows, QStringLiteral("finance"),
                                               [](const QString&) {}, &window);
        column->addWidget(view, 1);
        window.resize(500, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mm4")) && rested(*view));
        QVERIFY(probe.rows() >= 4);
        QVERIFY(probe.opensBegun() >= 1);
        QTRY_COMPARE(probe.opensEnded(), probe.opensBegun());
    }

    // The conversation's rows stand 16 apart (the main chat's 22), with or without a widget of their
    // own: the painted rows' heights carry the same gap.
    void itsRowsStandSixteenApart() {
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(botThread(3), 3)));
        world->service->on("GET", detailPath, detailWith({}));
        auto view = open();
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mm3")) && rested(*view));
        for (const QString& id : {QStringLiteral("mm2"), QStringLiteral("mm3")}) {
            QWidget* row = view->rowWidget(id);
            QVERIFY(row);
            QCOMPARE(row->layout()->contentsMargins().top(), 16);
        }
        QAbstractItemModel* shown = view->list()->model();
        const QRect second = view->list()->visualRect(shown->index(1, 0));
        const QRect third = view->list()->visualRect(shown->index(2, 0));
        QCOMPARE(third.top(), second.bottom() + 1);
        QCOMPARE(view->rowWidget(QStringLiteral("mm3"))->geometry().top(), third.top());
    }

    // The list is one stop: the arrows choose a row, Tab goes into the chosen row's controls and on
    // through the rows below, Shift+Tab comes back to the list.
    void theKeyboardGoesThroughTheRows() {
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(botThread(4), 4)));
        world->service->on("GET", detailPath, detailWith({}));
        // The conversation between two fields, as between the header and the composer.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        column->addWidget(before);
        auto* view = new AgentConversationView(*world->kit, *world->model, world->router, *world->store, world->api(),
                                               world->clock, world->cache, world->context(), QStringLiteral("finance"),
                                               [](const QString&) {}, &window);
        column->addWidget(view, 1);
        auto* after = new QLineEdit(&window);
        column->addWidget(after);
        window.resize(500, 1000);
        window.show();
        before->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(view->rowWidget(QStringLiteral("mm4")) && rested(*view));
        ChatTimelineList* list = view->list();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 3);  // the newest row
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 1);
        auto* reply = qobject_cast<MessageRow*>(view->rowWidget(QStringLiteral("mm2")));
        QCOMPARE(reply->keyboardFocus(), MessageRow::KeyboardFocus::row);
        // Every row in sight: no jump pill stands between the rows and the field after them.
        QVERIFY(!view->jumpPill()->isVisible());

        // Into the chosen row's controls, on through the rows below, each stop once, then the field
        // after the list.
        QList<QWidget*> path;
        QTest::keyClick(list, Qt::Key_Tab);
        for (int step = 0; step < 30 && QApplication::focusWidget() != after; ++step) {
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now && list->isAncestorOf(now));
            QVERIFY2(!path.contains(now), "Tab came back to a control it had left");
            path << now;
            QTest::keyClick(now, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), after);
        QVERIFY(path.size() >= 2);
        QVERIFY(reply->isAncestorOf(path.first()));
        QVERIFY(view->rowWidget(QStringLiteral("mm4"))->isAncestorOf(path.last()));
        path.first()->setFocus(Qt::TabFocusReason);
        QCOMPARE(reply->keyboardFocus(), MessageRow::KeyboardFocus::inside);
        QTest::keyClick(path.first(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), list);
    }

    // The menu key on a row opens that row's menu, as a right click on it does.
    void theMenuKeyOpensTheRowsMenu() {
        QList<QJsonObject> messages = botThread(4);
        messages[1].insert("hasContext", true);
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer(messages, 4)));
        world->service->on("GET", detailPath, detailWith({}));
        QStringList knew;
        MessageRowContext rows = world->context();
        rows.openKnew = [&knew](const AskThreadMessage& message) { knew.append(message.id); };
        AgentConversationView view(*world->kit, *world->model, world->router, *world->store, world->api(), world->clock,
                                   world->cache, rows, QStringLiteral("finance"), [](const QString&) {});
        view.resize(400, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.rowWidget(QStringLiteral("mm2")) && rested(view));
        ChatTimelineList* list = view.list();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(1, 0));
        // As the desktop asks for it: a context menu request from the keyboard on the list.
        const QPoint at = list->visualRect(list->currentIndex()).center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, list->mapToGlobal(at));
        QApplication::sendEvent(list, &request);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* action = nullptr;
        for (QAction* each : menu->actions())
            if (each->text() == QStringLiteral("What I knew")) action = each;
        QVERIFY(action);
        action->trigger();
        QCOMPARE(knew, QStringList{QStringLiteral("m2")});
        menu->close();
    }
    // Each poll's thread changes in another way: the list's rows stay those of the items worked out
    // afresh from what the view holds, and a change at the end of the thread tells the list of the end
    // alone (no earlier row is touched).
    void theRowsFollowEveryChangeOfTheThread() {
        const auto says = [](int id, int seq, const QString& body, const QString& state = QStringLiteral("done")) {
            return wireMessage(QStringLiteral("m%1").arg(id), seq, seq % 2 ? "user" : "assistant", state, body,
                               seq % 2 ? QJsonObject{} : QJsonObject{{"employeeId", "finance"}});
        };
        QList<QJsonObject> thread;
        for (int i = 1; i <= 6; ++i) thread.append(says(i, i, QStringLiteral("Words %1").arg(i)));
        struct Step {
            const char* what;
            std::function<void(QList<QJsonObject>&)> change;
            bool atTheEnd;  // only rows from the first changed message on are told
        };
        const QList<Step> steps{
            {"two new at the end", [&](QList<QJsonObject>& t) { t << says(7, 7, "Seven") << says(8, 8, "Eight", "working"); }, true},
            {"the working reply ends", [&](QList<QJsonObject>& t) { t.last() = says(8, 8, "Eight, all of it"); }, true},
            {"an earlier message changes", [&](QList<QJsonObject>& t) { t[2] = says(3, 3, "Three, edited"); }, false},
            {"a new one repeats an earlier id", [&](QList<QJsonObject>& t) { t << says(4, 9, "Not shown"); }, true},
            {"the end goes", [&](QList<QJsonObject>& t) { t.remove(t.size() - 3, 3); }, true},
            {"a new one sorts before the end", [&](QList<QJsonObject>& t) { t << says(10, 5, "Late but early"); }, false},
            {"one not for the chat", [&](QList<QJsonObject>& t) {
                 QJsonObject hidden = says(11, 12, "Hidden");
                 hidden.insert("kind", "job");
                 t << hidden << says(12, 13, "Thirteen");
             }, true},
            {"two new with one id", [&](QList<QJsonObject>& t) { t << says(14, 14, "First") << says(14, 15, "Second"); }, true},
            {"nothing changes", [](QList<QJsonObject>&) {}, true},
        };
        auto current = std::make_shared<QByteArray>(threadAnswer(thread, 6));
        auto lock = std::make_shared<QMutex>();
        world->service->on("GET", threadPath, [current, lock](const FakeService::Request&) {
            const QMutexLocker locked(lock.get());
            return FakeService::Response::json(*current);
        });
        world->service->on("GET", detailPath, detailWith({askingApproval("Pay the roaster", "2026-03-01T08:00:00Z")}));
        auto view = open();
        QTRY_COMPARE(view->rows().rowCount(), 7);
        QTRY_VERIFY(world->service->count("POST", seenPath) == 1);
        const auto matches = [&view] {
            const QList<AgentConversationView::Item> items = view->items();
            QStringList shown, expected;
            for (int row = 0; row < view->rows().rowCount(); ++row) {
                shown << view->rows().identityAt(row);
                QCOMPARE(view->rows().rowOf(view->rows().identityAt(row)), row);
            }
            for (const AgentConversationView::Item& item : items) expected << item.id();
            QCOMPARE(shown, expected);
            for (qsizetype i = 0; i < items.size(); ++i)
                if (!items.at(i).isApproval())
                    QCOMPARE(view->rows().entryAt(int(i)).message, items.at(i).message());
        };
        matches();
        for (const Step& step : steps) {
            const QList<QJsonObject> before = thread;
            step.change(thread);
            qsizetype firstChanged = 0;
            while (firstChanged < before.size() && firstChanged < thread.size() && before.at(firstChanged) == thread.at(firstChanged))
                ++firstChanged;
            // The leading rows of the messages before the first changed one (the approval is first by its time).
            QSet<QString> unchanged{QStringLiteral("ap1")};
            for (qsizetype i = 0; i < firstChanged; ++i) unchanged.insert(QStringLiteral("m") + before.at(i).value("id").toString());
            int untouched = 0;
            while (untouched < view->rows().rowCount() && unchanged.contains(view->rows().identityAt(untouched))) ++untouched;
            {
                const QMutexLocker locked(lock.get());
                *current = threadAnswer(thread, thread.size());
            }
            QSignalSpy changed(&view->rows(), &QAbstractItemModel::dataChanged);
            QSignalSpy inserted(&view->rows(), &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(&view->rows(), &QAbstractItemModel::rowsRemoved);
            const int asked = world->service->count("GET", threadPath);
            QTRY_VERIFY(world->clock.nextAlarmDelay() > 0);
            world->clock.advance(AgentConversationView::workingPollMs);
            world->clock.advance(AgentConversationView::idlePollMs);
            QTRY_VERIFY2(world->service->count("GET", threadPath) > asked, step.what);
            QTRY_VERIFY2(view->own() && view->own()->size() == thread.size() &&
                             view->own()->constLast().id == thread.constLast().value("id").toString(),
                         step.what);
            QTRY_VERIFY2(world->clock.nextAlarmDelay() > 0, step.what);
            matches();
            if (QTest::currentTestFailed()) {
                qWarning("after: %s", step.what);
                return;
            }
            if (!step.atTheEnd) continue;
            const auto touched = [&](const QSignalSpy& spy) {
                for (const QList<QVariant>& told : spy) {
                    const QVariant first = told.at(0);
                    const int row = first.canConvert<QModelIndex>() && first.value<QModelIndex>().isValid()
                                        ? first.value<QModelIndex>().row()
                                        : told.at(1).toInt();
                    if (row < untouched) return true;
                }
                return false;
            };
            QVERIFY2(!touched(changed) && !touched(inserted) && !touched(removed), step.what);
        }
    }
};

QL_TEST(TestAgentConversationList)
#include "tst_AgentConversationList.moc"
