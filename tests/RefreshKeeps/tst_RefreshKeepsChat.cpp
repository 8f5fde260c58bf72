#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/RefreshKeeps/ChangedAnswers.h"
#include "tests/RefreshKeeps/RefreshKeepsCase.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include <mutex>

using namespace RefreshKeeps;

namespace {

const QString liveReplyId = QStringLiteral("msg-live");
const QString planQuestion = QStringLiteral("Which day suits the tasting?");

// What the service says of the reply being written, and of the record a case changes under a person,
// at the moment: the answers are edited on the fake service's thread, the test changes it on its own.
struct Told {
    std::mutex mutex;
    bool liveReply = false;
    QJsonObject live;       // the reply being written, as the service gives it now (empty: not yet made)
    QString settledId;      // a record answered or done elsewhere: it comes settled
};

QJsonObject plan() {
    return {{QStringLiteral("type"), QStringLiteral("plan")},
            {QStringLiteral("title"), QStringLiteral("The tasting")},
            {QStringLiteral("questions"), QJsonArray{planQuestion}},
            {QStringLiteral("steps"), QJsonArray{QStringLiteral("Book the room")}}};
}

// An action card with more answers than it shows: the rest are in its own menu.
QJsonObject actionCard() {
    QJsonArray buttons;
    for (const char* label : {"Order the Huila", "Order the Sidamo", "Order both"})
        buttons.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("open")},
                                   {QStringLiteral("label"), QString::fromLatin1(label)},
                                   {QStringLiteral("path"), QStringLiteral("/inbox")}});
    return {{QStringLiteral("type"), QStringLiteral("action")},
            {QStringLiteral("title"), QStringLiteral("Reorder green coffee")},
            {QStringLiteral("buttons"), buttons}};
}

// The record `id` settled wherever an answer holds it; a list of what waits (`waiting`) leaves it out.
QJsonValue settledWhere(const QJsonValue& value, const QString& id, bool waiting) {
    const auto isIt = [&](const QJsonValue& item) { return item.isObject() && item.toObject().value(QStringLiteral("id")).toString() == id; };
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            if (!(waiting && isIt(item))) out.append(settledWhere(item, id, waiting));
        return out;
    }
    if (!value.isObject()) return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it)
        if (it.value().isObject() || it.value().isArray()) *it = settledWhere(it.value(), id, waiting);
    if (!isIt(out)) return out;
    out = ChangedAnswers::settled(out);
    // A to-do in any state of its own is done by the bot that had it.
    if (out.contains(QStringLiteral("state"))) {
        out.insert(QStringLiteral("state"), QStringLiteral("done"));
        out.insert(QStringLiteral("doneAt"), QStringLiteral("2026-03-01T09:05:00Z"));
    }
    if (out.contains(QStringLiteral("status")) && !out.contains(QStringLiteral("decidedAt")))
        out.insert(QStringLiteral("decidedAt"), QStringLiteral("2026-03-01T09:05:00Z"));
    return out;
}

// The main chat's history with a plan card and an action card in the newest of its replies without a
// card, and (with a live reply) the reply being written after everything else, on every read of the
// thread, the catch-ups too. The newest: the chat gives a widget only to the rows within a screen's
// height of the view, and a person at work in a card holds the chat's place, so the cards and the reply
// being written lie near the end whatever the heights of the rows before them.
QByteArray told(const std::shared_ptr<Told>& state, const QString& path, const QByteArray& body) {
    std::lock_guard lock(state->mutex);
    if (!state->settledId.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        const QJsonValue out = settledWhere(root, state->settledId, path.contains(QLatin1String("status=pending")));
        if (out.isObject()) return QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact);
        if (out.isArray()) return QJsonDocument(out.toArray()).toJson(QJsonDocument::Compact);
    }
    if (!path.startsWith(QLatin1String("/api/world/ask/thread"))) return body;
    const bool full = !path.contains(QLatin1String("since=")) || path.contains(QLatin1String("since=0"));
    QJsonObject answer = QJsonDocument::fromJson(body).object();
    QJsonArray messages = answer.value(QStringLiteral("messages")).toArray();
    if (full) {
        if (messages.isEmpty()) return body;
        for (qsizetype i = messages.size() - 1; i >= 0; --i) {
            QJsonObject message = messages.at(i).toObject();
            if (message.value(QStringLiteral("role")).toString() == u"user" || message.contains(QStringLiteral("ui")) ||
                message.contains(QStringLiteral("cards")) || message.contains(QStringLiteral("approvalId")))
                continue;
            message.insert(QStringLiteral("ui"), QJsonArray{plan(), actionCard()});
            messages.replace(i, message);
            break;
        }
        if (state->liveReply && state->live.isEmpty()) {
            QJsonObject live = messages.last().toObject();
            live.insert(QStringLiteral("id"), liveReplyId);
            live.insert(QStringLiteral("seq"), live.value(QStringLiteral("seq")).toInteger() + 1);
            live.insert(QStringLiteral("role"), QStringLiteral("assistant"));
            live.insert(QStringLiteral("kind"), QStringLiteral("reply"));
            live.insert(QStringLiteral("state"), QStringLiteral("working"));
            live.insert(QStringLiteral("body"), QString());
            for (const char* key : {"ui", "cards", "surfaces", "approvalId", "approvalStatus", "clientId", "replyTo", "toolsUsed"})
                live.remove(QString::fromLatin1(key));
            state->live = live;
        }
    }
    if (state->liveReply && !state->live.isEmpty()) {
        for (qsizetype i = messages.size() - 1; i >= 0; --i)
            if (messages.at(i).toObject().value(QStringLiteral("id")).toString() == liveReplyId) messages.removeAt(i);
        messages.append(state->live);
    }
    answer.insert(QStringLiteral("messages"), messages);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Whether a text of the kit shows `words` under `top` (a block's or a card's title).
bool textShown(QWidget* top, const QString& words) {
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!shown(widget, top)) continue;
        if (auto* text = qobject_cast<QLText*>(widget); text && text->text().contains(words)) return true;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().contains(words)) return true;
    }
    return false;
}

QTextEdit* replyShowing(QWidget* top, const QString& text) {
    for (QWidget* widget : top->findChildren<QWidget*>())
        if (widget->inherits("MarkdownView") && shown(widget, top) && static_cast<QTextEdit*>(widget)->toPlainText().contains(text))
            return static_cast<QTextEdit*>(widget);
    return nullptr;
}

}  // namespace

// The chat and the Inbox as a person works them while the service changes under them: a reply
// streamed in, popups open through the polls and acting on their own record after a reorder, and a
// record the person holds changing state elsewhere.
class TestRefreshKeepsChat : public RefreshKeepsCase {
    Q_OBJECT
    std::shared_ptr<Told> state;

    Edit editFor(const QByteArray& testFunction) override {
        state = std::make_shared<Told>();
        state->liveReply = testFunction == "streamsIntoAChat";
        return [state = state](const QString& path, const QByteArray& body) { return told(state, path, body); };
    }

    // The live reply as the service tells it from now on, and the chat catching up with it.
    void liveBecomes(const std::function<void(QJsonObject&)>& change) {
        {
            std::lock_guard lock(state->mutex);
            change(state->live);
            state->live.insert(QStringLiteral("change"), state->live.value(QStringLiteral("change")).toInteger() + 1);
        }
        world->account()->ask().refreshThread();
    }

    QPointer<QWidget> openPlace(const Route& place) {
        window->open(place);
        const QPointer<QWidget> top(view.get());
        top->activateWindow();
        if (!QTest::qWaitForWindowActive(top)) return {};
        settle(top, 1000);
        return top;
    }

    // The Inbox's first list of to-dos, with its row `row` current and the keyboard on it.
    QAbstractItemView* taskList(QWidget* top, int row) {
        const QList<QWidget*> lists = shownOf(top, "InboxTaskList");
        if (lists.isEmpty()) return nullptr;
        auto* list = static_cast<QAbstractItemView*>(lists.first());
        if (!list->model() || list->model()->rowCount() <= row) return nullptr;
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(row, 0));
        return list;
    }

    static ApprovalCardView* firstApprovalCard(QWidget* top) {
        for (QWidget* card : shownOf(top, "ApprovalCardView"))
            if (static_cast<ApprovalCardView*>(card)->state() == ApprovalCardView::State::pending) return static_cast<ApprovalCardView*>(card);
        return nullptr;
    }

    static QAction* actionNamed(QWidget* popup, const QString& text) {
        for (QAction* action : popup->actions())
            if (action->text() == text || action->objectName().startsWith(text)) return action;
        return nullptr;
    }

private Q_SLOTS:
    // A reply streams into the main chat, its words, a step, a block and a card, while a person has some
    // of an earlier reply and of the reply itself selected and types into a plan card's question: the
    // selections, the typed words with their caret, the keyboard and every control stay.
    void streamsIntoAChat() {
        auto feed = world->service().stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        const QPointer<QWidget> top = openPlace(Route::to(MacPlace::chat));
        QVERIFY(top);

        QLineEdit* answer = nullptr;
        for (auto* field : top->findChildren<QLineEdit*>())
            if (field->accessibleName() == planQuestion && shown(field, top)) answer = field;
        QVERIFY2(answer, "the plan card's question shows no field");
        // What the person sees: the rows of the chat a screen's height away from the view are only
        // painted (their widgets go by design), so the earlier reply is one in view.
        QTextEdit* earlier = nullptr;
        for (QWidget* widget : shownOf(top, "MarkdownView"))
            if (!static_cast<QTextEdit*>(widget)->toPlainText().isEmpty() && !widget->visibleRegion().isEmpty()) earlier = static_cast<QTextEdit*>(widget);
        QVERIFY2(earlier, "no reply in view shows its words");

        selectSome(earlier);
        const QString selection = selectionOf(earlier);
        QVERIFY(!selection.isEmpty());
        answer->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(answer, QStringLiteral("Thursday"));
        placeCaret(answer);
        const QString caret = caretOf(answer);
        // The controls as the person left the screen: the keyboard on the card's field may have brought
        // it into view, and the jump pill goes once the view is at the newest message.
        settle(top);
        keepControls(top);
        kept.removeIf([](const Kept& entry) { return entry.widget->visibleRegion().isEmpty(); });
        const QPointer<QWidget> field(answer), reply(earlier);
        QPointer<QTextEdit> live;
        QString liveSelection;

        // The chat opens a reply's stream when the feed or its own send tells it of the reply, not for one
        // read in the thread: the feed's part, done here. The words come a few at a time.
        world->account()->ask().streamReply(liveReplyId);
        QVERIFY2(waitUntil([&] { return feed->opened(); }), "the live reply's stream never opened");
        QStringList problems;
        QString written;
        const auto held = [&](const QString& how) -> QString {
            QStringList lost;
            if (!replyShowing(top, written.trimmed())) lost << QStringLiteral("the streamed words do not show after %1").arg(how);
            if (!field) return QStringLiteral("the card's field was deleted by %1").arg(how);
            if (QApplication::focusWidget() != field) lost << QStringLiteral("the card's field lost the keyboard after %1").arg(how);
            if (answer->text() != QStringLiteral("Thursday")) lost << QStringLiteral("the typed answer changed by %1: \"%2\"").arg(how, answer->text());
            if (caretOf(answer) != caret) lost << QStringLiteral("the typed answer's caret moved after %1: %2").arg(how, caretOf(answer));
            if (!reply) return QStringLiteral("the earlier reply was deleted by %1").arg(how);
            if (selectionOf(reply) != selection) lost << QStringLiteral("the earlier reply's selection changed by %1: \"%2\"").arg(how, selectionOf(reply));
            if (!liveSelection.isEmpty() && !live) lost << QStringLiteral("the reply being written was made again by %1").arg(how);
            else if (!liveSelection.isEmpty() && selectionOf(live) != liveSelection)
                lost << QStringLiteral("the selection in the reply being written changed by %1: \"%2\"").arg(how, selectionOf(live));
            return lost.join(QStringLiteral("\n"));
        };
        const QStringList words = {QStringLiteral("The "), QStringLiteral("tasting "), QStringLiteral("is "), QStringLiteral("booked "),
                                   QStringLiteral("for "), QStringLiteral("Thursday, "), QStringLiteral("with "), QStringLiteral("three "),
                                   QStringLiteral("new "), QStringLiteral("lots.")};
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString& piece = words.at(i);
            written += piece;
            step(top, QStringLiteral("the words \"%1\" streamed in").arg(piece.trimmed()), [&] {
                feed->push(serverEvent(QStringLiteral("delta"), QJsonDocument(QJsonObject{{QStringLiteral("text"), piece}}).toJson(QJsonDocument::Compact)));
                if (!waitUntil([&] { return replyShowing(top, written.trimmed()) != nullptr; }))
                    problems << QStringLiteral("the reply never showed \"%1\"").arg(written.trimmed());
            }, held, problems);
            if (i == 3) {
                // Some of the reply being written selected too, as a person copying its start would.
                live = replyShowing(top, written.trimmed());
                QVERIFY2(live, "the reply being written shows no words");
                selectSome(live);
                liveSelection = selectionOf(live);
                QVERIFY(!liveSelection.isEmpty());
            } else if (i == 4) {
                step(top, QStringLiteral("a step of the reply"), [&] {
                    liveBecomes([&](QJsonObject& message) {
                        message.insert(QStringLiteral("body"), written);
                        message.insert(QStringLiteral("step"), QStringLiteral("Checking the calendar"));
                    });
                }, held, problems);
            } else if (i == 6) {
                step(top, QStringLiteral("a block of the reply"), [&] {
                    liveBecomes([&](QJsonObject& message) {
                        message.insert(QStringLiteral("body"), written);
                        message.insert(QStringLiteral("ui"), QJsonArray{QJsonObject{
                            {QStringLiteral("type"), QStringLiteral("list")},
                            {QStringLiteral("title"), QStringLiteral("The new lots")},
                            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Huila")}, {QStringLiteral("value"), QStringLiteral("$7.15/kg")}}}}}});
                    });
                    // The block comes with the thread's next read: waited for, as the words are.
                    waitUntil([&] { return textShown(top, QStringLiteral("The new lots")); }, QLTest::waitMs);
                }, [&](const QString& how) {
                    QString lost = held(how);
                    if (!textShown(top, QStringLiteral("The new lots"))) lost += QStringLiteral("\nthe reply's block does not show after %1").arg(how);
                    return lost;
                }, problems);
            } else if (i == 8) {
                step(top, QStringLiteral("a card of the reply"), [&] {
                    liveBecomes([&](QJsonObject& message) {
                        message.insert(QStringLiteral("body"), written);
                        QJsonObject card = CardFixtures::meetingCard();
                        QJsonObject create = card.value(QStringLiteral("createSurface")).toObject();
                        create.insert(QStringLiteral("catalogId"), world->account()->ask().cardCatalogId());
                        create.insert(QStringLiteral("surfaceId"), QStringLiteral("live-card"));
                        card.insert(QStringLiteral("createSurface"), create);
                        message.insert(QStringLiteral("surfaces"), QJsonArray{card});
                    });
                    waitUntil([&] { return textShown(top, QStringLiteral("Pick a time")); }, QLTest::waitMs);
                }, held, problems);
            }
        }
        // Stop shows only while a reply is being written: the reply's end hides it, by design.
        kept.removeIf([](const Kept& entry) { return entry.widget && entry.widget->objectName() == QLatin1String("composer.stop"); });
        step(top, QStringLiteral("the reply's end"), [&] {
            liveBecomes([&](QJsonObject& message) {
                message.insert(QStringLiteral("body"), written);
                message.insert(QStringLiteral("state"), QStringLiteral("done"));
                message.remove(QStringLiteral("step"));
            });
            feed->push(serverEvent(QStringLiteral("done"),
                                   QJsonDocument(QJsonObject{{QStringLiteral("state"), QStringLiteral("done")}, {QStringLiteral("body"), written}})
                                       .toJson(QJsonDocument::Compact)));
            feed->finish();
            if (!waitUntil([&] { return !world->account()->ask().streaming().contains(liveReplyId); }))
                problems << QStringLiteral("the reply was still streaming after its end");
        }, [&](const QString& how) -> QString {
            QString lost = held(how);
            // The settled reply shows its block and its card.
            if (!textShown(top, QStringLiteral("The new lots"))) lost += QStringLiteral("\nthe reply's block does not show after %1").arg(how);
            if (!textShown(top, QStringLiteral("Pick a time"))) lost += QStringLiteral("\nthe reply's card does not show after %1").arg(how);
            return lost;
        }, problems);
        kept.clear();
        problems = report(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }

    // A popup opened from the keyboard stays open while the stores' polls land with answers that
    // change, and the screen under it keeps every control.
    void menusStayOpen_data() {
        QTest::addColumn<Route>("place");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("a task row in the Inbox") << Route::to(MacPlace::inbox) << QByteArray("InboxTaskList");
        QTest::newRow("an approval card's More choices in the Inbox") << Route::to(MacPlace::inbox) << QByteArray("approval.more");
        QTest::newRow("a reply with a card in the chat") << Route::to(MacPlace::chat) << QByteArray("GenUIView");
        QTest::newRow("a card's own menu in the chat") << Route::to(MacPlace::chat) << QByteArray("chat.card.actions");
        QTest::newRow("a chat row in the sidebar") << Route::to(MacPlace::chat) << QByteArray("MacSidebar");
    }

    void menusStayOpen() {
        QFETCH(Route, place);
        QFETCH(QByteArray, target);
        const QPointer<QWidget> top = openPlace(place);
        QVERIFY(top);

        QWidget* on = nullptr;
        QPointer<QWidget> menu;
        if (target == "approval.more" || target == "chat.card.actions") {
            for (auto* button : top->findChildren<QAbstractButton*>(QString::fromLatin1(target)))
                if (!on && shown(button, top)) on = button;
            QVERIFY2(on, qPrintable(QStringLiteral("no %1 button shows").arg(QString::fromLatin1(target))));
            keepControls(top);
            on->setFocus(Qt::TabFocusReason);
            QTest::keyClick(on, Qt::Key_Space);
            QCoreApplication::processEvents();
            menu = QApplication::activePopupWidget();
        } else {
            if (target == "GenUIView") {
                // The reply the card belongs to opens the menu.
                for (QWidget* card : shownOf(top, "GenUIView"))
                    for (QWidget* up = card; up && !on; up = up->parentWidget())
                        if (up->inherits("MessageRow")) on = up;
            } else if (target == "MacSidebar") {
                // A named chat's row of the sidebar's list (the main chat's has no menu).
                if (auto* list = top->findChild<QAbstractItemView*>(QStringLiteral("sidebar.list")); list && list->model()) {
                    for (int i = 0; i < list->model()->rowCount() && !on; ++i) {
                        const QWidget* row = list->indexWidget(list->model()->index(i, 0));
                        if (row && row->objectName().startsWith(QLatin1String("sidebar.serverchat."))) {
                            list->setFocus(Qt::TabFocusReason);
                            list->setCurrentIndex(list->model()->index(i, 0));
                            on = list;
                        }
                    }
                }
            } else {
                on = taskList(top, 1);
            }
            QVERIFY2(on, qPrintable(QStringLiteral("nothing of %1 shows").arg(QString::fromLatin1(target))));
            if (!on->hasFocus()) on->setFocus(Qt::TabFocusReason);
            keepControls(top);
            menu = openMenu(on);
        }
        QVERIFY2(menu, qPrintable(QStringLiteral("no menu opened on ") + describe(on)));

        QStringList problems;
        const auto menuStays = [&](const QString& how) -> QString {
            if (!menu) return QStringLiteral("the menu was deleted by %1").arg(how);
            if (!menu->isVisible()) return QStringLiteral("the menu closed after %1").arg(how);
            return {};
        };
        step(top, QStringLiteral("a store change"), [&] { storesChange(); }, menuStays, problems);
        for (int next : {1, 2, 0})
            step(top, QStringLiteral("polls with answers of change %1").arg(next), [&] {
                answerVariant(next);
                pollsLand();
            }, menuStays, problems);
        if (menu) menu->close();
        kept.clear();
        problems = report(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }

    // A popup opened on a record acts on that record after the list under it was reordered: the to-do's
    // menu ticks the to-do it was opened on, an approval card's "More choices" opens that approval.
    void popupsActOnTheirRecord_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("a to-do's menu") << QByteArray("task");
        QTest::newRow("an approval card's More choices") << QByteArray("approval");
    }

    void popupsActOnTheirRecord() {
        QFETCH(QByteArray, target);
        const QPointer<QWidget> top = openPlace(Route::to(MacPlace::inbox));
        QVERIFY(top);
        QPointer<QWidget> menu;
        QString heldId;
        QString actionText;
        if (target == "task") {
            // Of the first two rows (the two that swap), one a person can tick (a bot's to-do has none).
            actionText = QStringLiteral("Mark done");
            for (int row = 0; row < 2 && !menu; ++row) {
                QAbstractItemView* list = taskList(top, row);
                QVERIFY2(list, "the Inbox shows fewer than two to-dos");
                heldId = static_cast<InboxTaskList*>(list)->ids().value(row);
                menu = openMenu(list);
                QVERIFY2(menu, "no menu opened on a to-do");
                if (!actionNamed(menu, actionText)) {
                    menu->close();
                    menu = nullptr;
                }
            }
        } else {
            ApprovalCardView* card = firstApprovalCard(top);
            QVERIFY2(card, "the Inbox shows no approval waiting");
            heldId = card->approval().id;
            auto* more = card->findChild<QAbstractButton*>(QStringLiteral("approval.more"));
            QVERIFY2(more && shown(more, top), "the approval card shows no More choices");
            more->setFocus(Qt::TabFocusReason);
            QTest::keyClick(more, Qt::Key_Space);
            QCoreApplication::processEvents();
            menu = QApplication::activePopupWidget();
            actionText = QStringLiteral("inbox.lookApproval.");
        }
        QVERIFY2(menu, "no menu opened");
        QVERIFY(!heldId.isEmpty());

        // The first two records of every list swap places under the open menu.
        answerVariant(1);
        pollsLand();
        settle(top);
        QVERIFY2(menu && menu->isVisible(), "the menu closed when the list was reordered");
        QAction* action = actionNamed(menu, actionText);
        QVERIFY2(action, qPrintable(QStringLiteral("the menu has no %1").arg(actionText)));
        const QList<QWidget*> cardsBefore = shownOf(top, "ApprovalCardView");
        action->trigger();
        menu->close();
        settle(top);
        if (target == "task") {
            QCOMPARE(world->account()->inbox().checked(), QSet<QString>{heldId});
            // Undone within its undo window: the stand-in the other cases read keeps the to-do open.
            const std::optional<QLTask> task = world->account()->tasks().task(heldId);
            QVERIFY(task);
            world->account()->inbox().toggleDone(*task);
            QVERIFY(world->account()->inbox().checked().isEmpty());
        } else {
            QString opened;
            for (QWidget* card : shownOf(top, "ApprovalCardView"))
                if (!cardsBefore.contains(card)) opened = static_cast<ApprovalCardView*>(card)->approval().id;
            QCOMPARE(opened, heldId);
        }
    }

    // A record a person holds changes state elsewhere: an approval with the keyboard on its first
    // answer is answered on another computer, a to-do that is the list's current row is done by a bot.
    // The record shows its new state in place and the keyboard stays on the screen.
    void heldRecordsChangeState_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("a held approval answered elsewhere") << QByteArray("approval");
        QTest::newRow("a held to-do done") << QByteArray("task");
    }

    void heldRecordsChangeState() {
        QFETCH(QByteArray, target);
        const QPointer<QWidget> top = openPlace(Route::to(MacPlace::inbox));
        QVERIFY(top);
        QString heldId;
        QPointer<ApprovalCardView> card;
        QPointer<QAbstractItemView> list;
        if (target == "approval") {
            card = firstApprovalCard(top);
            QVERIFY2(card, "the Inbox shows no approval waiting");
            heldId = card->approval().id;
            QAbstractButton* first = nullptr;
            for (auto* button : card->findChildren<QAbstractButton*>())
                if (!first && shown(button, top) && (button->focusPolicy() & Qt::TabFocus)) first = button;
            QVERIFY2(first, "the approval card shows no answer");
            first->setFocus(Qt::TabFocusReason);
        } else {
            list = taskList(top, 0);
            QVERIFY2(list, "the Inbox shows no to-dos");
            heldId = static_cast<InboxTaskList*>(list.data())->ids().value(0);
        }
        QVERIFY(!heldId.isEmpty());
        keepControls(top);
        // The card's answers give way to its outcome, by design: they may go.
        if (card) kept.removeIf([&](const Kept& control) { return control.widget && card->isAncestorOf(control.widget); });
        // What the screen asked for as it opened (from the last test's snapshot, a load still out) lands
        // first: only the answers after this point come settled.
        settle(top, 1000);
        {
            std::lock_guard lock(state->mutex);
            state->settledId = heldId;
        }
        QStringList problems;
        // Whether the store has the held to-do done (a to-do it no longer lists counts as settled).
        const auto heldTaskDone = [&] {
            for (const QLTask& task : world->account()->tasks().tasks())
                if (task.id == heldId) return task.state == u"done";
            return true;
        };
        step(top, QStringLiteral("the record settled elsewhere"), [&] {
            pollsLand();
            // The reads go out as the stores get to them (a token first): waited for, bounded.
            if (target == "task") waitUntil(heldTaskDone, QLTest::waitMs);
            else waitUntil([&] { return !card || card->state() != ApprovalCardView::State::pending; }, QLTest::waitMs);
        }, [&](const QString& how) -> QString {
            QStringList lost;
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !top->isAncestorOf(focus) || !shown(focus, top))
                lost << QStringLiteral("the keyboard left the screen after %1 (now on %2)").arg(how, focus ? describe(focus) : QStringLiteral("nothing"));
            if (target == "approval") {
                if (!card) lost << QStringLiteral("the held approval's card was deleted by %1").arg(how);
                else if (card->state() == ApprovalCardView::State::pending) lost << QStringLiteral("the held approval still waits after %1").arg(how);
            } else {
                if (!list) return QStringLiteral("the to-do list was deleted by %1").arg(how);
                if (!heldTaskDone()) lost << QStringLiteral("the to-do done elsewhere is not done after %1").arg(how);
                if (focus != list) lost << QStringLiteral("the to-do list lost the keyboard after %1").arg(how);
                if (!list->currentIndex().isValid()) lost << QStringLiteral("the to-do list has no current row after %1").arg(how);
            }
            return lost.join(QStringLiteral("\n"));
        }, problems);
        problems = report(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    }
};

QL_TEST(TestRefreshKeepsChat)
#include "tst_RefreshKeepsChat.moc"
