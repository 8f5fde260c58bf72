// A chat row is pieces that update in place: what a person is doing in a row (a selection in the
// answer, words typed into an approval, a choice that runs, the keyboard in a card's field) outlives
// the stream of changes its record goes through.
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Cards/A2UIView.h"
#include "Quorlith/ChatScreen/ChatSearchSheet.h"
#include "Quorlith/ChatScreen/InlineApproval.h"
#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Views/MarkdownView.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// A window holding one row, so focus and visibility are real.
struct Shown {
    QWidget window;
    explicit Shown(QWidget* row) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(row);
        column->addStretch(1);  // the row at its own height
        window.resize(700, 900);
        window.show();
    }
    ~Shown() {
        // The rows belong to their tests' unique pointers.
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setParent(nullptr);
    }
};

const QJsonObject roastQuestion{{"question", "Which roast for Saturday?"},
                                {"options", QJsonArray{QJsonObject{{"id", "light"}, {"label", "Light"}},
                                                       QJsonObject{{"id", "dark"}, {"label", "Dark"}}}}};

}  // namespace

class MessageRowPiecesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void streamKeepsTheSelectionAndThePieces();
    void inlineApprovalTakesEachPollInPlace();
    void aLaterInlineApprovalLoadsAsItShows();
    void runningChoiceOutlivesRecordChanges();
    void cardKeepsTheKeyboardThroughChanges();
    void searchKeepsItsCurrentResult();
};

// Words stream in, then the record gains a step line and a quick action and a newer `updatedAt`, then
// the reply ends: the answer is the same view throughout and the words selected in it stay selected.
void MessageRowPiecesTest::streamKeepsTheSelectionAndThePieces() {
    RowWorld world;
    world.store->live().setReduceMotion([] { return true; });
    AskThreadMessage working = chatMessage("r1", 1, "assistant", "working", "First paragraph of the answer.\n\nSecond");
    world.store->live().ingest(working);
    auto row = world.row(working, true, {}, true);
    Shown shown(row.get());
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    QTRY_VERIFY(row->answerView());
    MarkdownView* answer = row->answerView();
    answer->setFocus();
    QTextCursor cursor(answer->document());
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    answer->setTextCursor(cursor);
    QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("First"));
    const int made = row->piecesMade();

    working.body += QStringLiteral(" part, still coming");
    world.store->live().ingest(working);
    QTRY_COMPARE(answer->shownBlocks().last().text, QStringLiteral("Second part, still coming"));
    QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("First"));

    AskThreadMessage stepped = working;
    stepped.step = QStringLiteral("Reading the menu");
    stepped.updatedAt = QStringLiteral("2026-03-01T09:00:05Z");
    stepped.actions = {AskReplyAction::fromJson(QJsonObject{{"kind", "link"}, {"label", "Tasks"}, {"path", "/tasks"}})};
    QVERIFY(row->setInputs({stepped, true, std::nullopt}));
    QCOMPARE(row->answerView(), answer);
    QCOMPARE(row->pieceKeys(), (QStringList{"answer", "quickActions"}));
    QCOMPARE(row->piecesMade(), made + 1);  // the quick actions, nothing else
    QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("First"));
    QVERIFY(answer->hasFocus());
    // A picture of the reply as it streams, selection and all, for review.
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/shots/rows");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shown.window.grab().save(folder + QStringLiteral("/reply-streaming.png")));

    AskThreadMessage done = stepped;
    done.state = QStringLiteral("done");
    done.body += QStringLiteral(".");
    world.store->live().ingest(done);
    row->setInputs({done, true, std::nullopt});
    QTRY_VERIFY(row->isReplySettled());
    QCOMPARE(row->answerView(), answer);
    QCOMPARE(answer->textCursor().selectedText(), QStringLiteral("First"));
    QCOMPARE(row->finishEvents(), 1);
}

// Each poll's record goes into the card that shows: the words typed into it and the keyboard stay, and
// a hold the service reports later shows as the card's held line.
void MessageRowPiecesTest::inlineApprovalTakesEachPollInPlace() {
    RowWorld world;
    const QString path = QStringLiteral("/api/world/approvals");
    const QString until = world.clock.now().addSecs(120).toUTC().toString(Qt::ISODate);
    const auto listed = [](const QJsonObject& extra) {
        return FakeService::Response::json(bytesOf(QJsonObject{{"items", QJsonArray{approvalJson("ap1", extra)}}}));
    };
    world.service->onSequence(
        "GET", path,
        {listed({{"decision", roastQuestion}}), listed({{"decision", roastQuestion}, {"title", "Pay the invoice today"}}),
         listed({{"decision", roastQuestion}, {"design", QJsonObject{{"state", "held"}, {"heldUntil", until}}}}),
         FakeService::Response::json(R"({"items":[]})")});
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* approval = new InlineApproval("ap1", world.poller, world.cardNeeds(), &window);
    column->addWidget(approval);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(approval->card());
    const QPointer<ApprovalCardView> card = approval->card();
    // It came down from the top edge as it faded in, on the expansion spring.
    std::optional<QLTransition::Run> run = QLTransition::lastRun(card);
    QVERIFY(run && run->transition == QLTransition::Transition::arrival && !run->atOnce);
    QCOMPARE(run->animation.response, 0.4);
    QPlainTextEdit* field = card->ownWordsField();
    QVERIFY(field);
    field->setFocus();
    QTest::keyClicks(field, "Medium, please");

    QTRY_VERIFY(!world.poller.loading());
    world.clock.advance(ApprovalsPoller::intervalMs);
    QTRY_COMPARE(card->approval().title, QStringLiteral("Pay the invoice today"));
    QCOMPARE(approval->card(), card.data());
    QCOMPARE(card->ownWordsField(), field);
    QCOMPARE(field->toPlainText(), QStringLiteral("Medium, please"));
    QVERIFY(field->hasFocus());
    QCOMPARE(card->state(), ApprovalCardView::State::pending);

    QTRY_VERIFY(!world.poller.loading());
    world.clock.advance(ApprovalsPoller::intervalMs);
    QTRY_COMPARE(card->state(), ApprovalCardView::State::held);
    QCOMPARE(approval->card(), card.data());
    QVERIFY(card->heldLine());

    // No longer listed: the card goes back up as it fades, then is gone.
    QTRY_VERIFY(!world.poller.loading());
    world.clock.advance(ApprovalsPoller::intervalMs);
    QTRY_VERIFY(!approval->card());
    if (card) {
        run = QLTransition::lastRun(card);
        QVERIFY(run && run->transition == QLTransition::Transition::leave);
    }
    QTRY_VERIFY(!card);
}

// An inline approval that comes on screen while another already watches loads at once, not at the
// shared watch's next pass.
void MessageRowPiecesTest::aLaterInlineApprovalLoadsAsItShows() {
    RowWorld world;
    world.service->on(QStringLiteral("GET"), QStringLiteral("/api/world/approvals"),
                      FakeService::Response::json(bytesOf(QJsonObject{
                          {"items", QJsonArray{approvalJson("ap1", {{"decision", roastQuestion}}), approvalJson("ap2", {{"decision", roastQuestion}})}}})));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new InlineApproval("ap1", world.poller, world.cardNeeds(), &window);
    column->addWidget(first);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(first->card());
    QTRY_VERIFY(!world.poller.loading());
    auto* second = new InlineApproval("ap2", world.poller, world.cardNeeds(), &window);
    column->addWidget(second);
    second->show();
    QTRY_VERIFY(second->card());
    QCOMPARE(world.service->requests(QStringLiteral("GET"), QStringLiteral("/api/world/approvals")).size(), 2);
}

// A card choice pressed and running while the record changes (its words, a step, then the approval
// decided elsewhere) keeps its row, its pressed choice and its spinner; the row ends its own run.
void MessageRowPiecesTest::runningChoiceOutlivesRecordChanges() {
    RowWorld world;
    const auto deciding = FakeService::hold();
    world.service->on("POST", "/api/world/approvals/ap1", FakeService::Response::json(R"({"ok":true})").held(deciding));
    const QJsonArray cards{approvalCardJson("approve", "Approve"), approvalCardJson("skip", "Skip")};
    const QJsonObject extra{{"cards", cards}, {"approvalId", "ap1"}, {"approvalStatus", "pending"}};
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "May I?", extra));
    Shown shown(row.get());
    const QPointer<ApprovalActionsRow> choices = row->findChild<ApprovalActionsRow*>();
    QVERIFY(choices);
    choices->press("ap1-1");
    QVERIFY(choices->pressed());
    world.clock.advance(200);
    QTRY_VERIFY(choices->spinner());

    AskThreadMessage changed = chatMessage("b1", 1, "assistant", "done", "May I? I am waiting.", extra);
    changed.step = QStringLiteral("Waiting for you");
    QVERIFY(row->setInputs({changed, true, std::nullopt}));
    QCOMPARE(row->findChild<ApprovalActionsRow*>(), choices.data());
    QJsonObject decided = extra;
    decided["approvalStatus"] = "rejected";
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "May I? I am waiting.", decided), true, std::nullopt}));
    QVERIFY(choices);
    QCOMPARE(row->findChild<ApprovalActionsRow*>(), choices.data());
    QCOMPARE(choices->pressed(), std::optional<QString>("ap1-1"));
    QVERIFY(choices->spinner());
    QCOMPARE(choices->selections(), 0);
    deciding->release();
    QTRY_COMPARE(choices->selections(), 1);
    QCOMPARE(world.service->count("POST", "/api/world/approvals/ap1"), 1);
}

// The keyboard in a card's field stays while the record changes around the card and while the card's
// own surface comes again unchanged: the card is never made again for the same surface id.
void MessageRowPiecesTest::cardKeepsTheKeyboardThroughChanges() {
    RowWorld world;
    const QJsonObject extra{{"surfaces", QJsonArray{CardFixtures::meetingCard()}}};
    MessageRowActions actions;
    actions.onCardAnswer = [](A2UIActionRequest) -> QCoro::Task<A2UIActionResult> { co_return A2UIActionResult{}; };
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "Here", extra), true, actions);
    Shown shown(row.get());
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    QCOMPARE(row->cardViews().size(), 1);
    const QPointer<A2UIView> card = row->cardViews().first();
    QWidget* field = nullptr;
    for (QWidget* child : card->findChildren<QWidget*>())
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(card)) {
            field = child;
            break;
        }
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()));
    const QPointer<QWidget> focused = QApplication::focusWidget();
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "Here it is", extra), true, std::nullopt}));
    QJsonObject more = extra;
    more["modeNote"] = "Plan mode";
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "Here it is", more), true, std::nullopt}));
    QCOMPARE(row->cardViews().value(0), card.data());
    QVERIFY(focused);
    QCOMPARE(QApplication::focusWidget(), focused.data());
}

// The chat changes under an open search (a reply streams, a new message matches): the result the
// keyboard is on stays the current one, the same row, and the list keeps its scroll.
void MessageRowPiecesTest::searchKeepsItsCurrentResult() {
    RowWorld world;
    QList<AskThreadMessage> messages;
    for (int i = 1; i <= 40; ++i)
        messages.append(chatMessage(QStringLiteral("m%1").arg(i), i, i % 2 ? "user" : "assistant", "done",
                                    QStringLiteral("About the invoice, part %1").arg(i)));
    world.store->apply(messages, false);
    ChatSearchSheet sheet(*world.store, *world.model, {}, {});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.field()->setText(QStringLiteral("invoice"));
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("search.list"));
    QVERIFY(list->count() > 30);
    list->setFocus();
    list->setCurrentRow(20);
    QListWidgetItem* current = list->currentItem();
    const QString currentText = list->itemWidget(current)->property("text").toString();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int scroll = list->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // Words that match nothing, then a change of a shown message's words.
    world.store->apply({chatMessage("m41", 41, "assistant", "working", "Thinking")}, false);
    AskThreadMessage edited = messages.at(5);
    edited.body += QStringLiteral(", edited");
    world.store->apply({edited}, false);
    QCOMPARE(list->currentItem(), current);
    QCOMPARE(list->itemWidget(current)->property("text").toString(), currentText);
    QCOMPARE(list->verticalScrollBar()->value(), scroll);
    QVERIFY(list->hasFocus());
}

QL_TEST(MessageRowPiecesTest)
#include "tst_MessageRowPieces.moc"
