// The message row: its rules as tables, then rows of every kind built offscreen over a local server.

#include "Quorlith/Design/Transitions.h"
#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/ChatScreen/ChatSkeleton.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/InlineApproval.h"
#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/ChatScreen/MessageRowRules.h"
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"
#include "Quorlith/Stores/Chat/Speaker.h"
#include "Quorlith/Stores/Chat/SpeechEngine.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/MarkdownView.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QTest>

using namespace MessageRowRules;

namespace {

// Encodes a plain 320 by 180 picture into PNG bytes in memory. The local server hands these out as
// cup.png, so a row that shows media goes through a real download and a real decode rather than a
// stub.
QByteArray png() {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(0x4F, 0x7F, 0xD9));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shared by the markdown test and the pictures. It parses to a heading, a table and one paragraph
// with a bold word and a link; answerRendersMarkdown checks those blocks, the table's row count
// and the plain reading of the last sentence, so a change here must be carried over there.
const QString pricesAnswer = QStringLiteral(
    "## Green coffee prices\n\n"
    "| Origin | Northwind | Blue Ridge |\n|---|---|---|\n"
    "| Huila | $7.40/kg | $7.15/kg |\n| Cerrado | $5.60/kg | $5.45/kg |\n\n"
    "Blue Ridge is cheaper on **both**. See [their list](https://blueridge.example.com/prices).");

}  // namespace

// Every test builds its own RowWorld, with its own server, store and clock, so no test depends on
// what another left behind. QTest finds the tests through the private slots, so a new one must be
// declared here as well as defined below.
class MessageRowContentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inlineApprovalWatchesSharedList();
    void inlineApprovalCardDecides();
    void answerRendersMarkdown();
    void streamedAnswerRedrawsItsTail();
    void mediaUnderTheReply();
    void skeletonWhileCatchingUp();
    void rowPictures();
    void timelineBuildsRowsInViewOnly();
    void newestOfEachSide();
    void cardOfABotAnsweredInTheMainChat();
};

// Two inline approvals share the world's one poller. The test walks through four loads and checks
// after each what the widgets hold, then that the poller rests once nobody needs it.
void MessageRowContentTest::inlineApprovalWatchesSharedList() {
    RowWorld world;
    const QString path = QStringLiteral("/api/world/approvals");
    // The answers are served in order, one for each load: nothing listed, then a list whose first
    // item has only an id and whose second is ap1, then a server error, then nothing again. The
    // order is the test: ap1 has to be seen before it can go missing.
    world.service->onSequence("GET", path,
                              {FakeService::Response::json("[]"),
                               FakeService::Response::json(bytesOf(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 3}}, approvalJson("ap1")}}})),
                               FakeService::Response::empty(500),
                               FakeService::Response::json("[]")});
    QWidget screen;
    auto* first = new InlineApproval("ap1", world.poller, world.cardNeeds(), &screen);
    // Its id is in none of the four answers, so this one stays in the waiting state to the end, as
    // a contrast to ap1. Both widgets are children of screen, which deletes whatever is left of
    // them.
    auto* second = new InlineApproval("ap2", world.poller, world.cardNeeds(), &screen);
    screen.show();
    QTRY_COMPARE(world.service->count("GET", path), 1);  // one list for both
    QVERIFY(!first->approval());
    QVERIFY(!first->card());
    // The server counting a request does not mean the poller has finished with the answer. The
    // clock is moved on only after loading() has fallen, so that the interval that passes is the
    // one following a finished load.
    QTRY_VERIFY(!world.poller.loading());
    // The world's clock is moved by hand, so a whole polling interval passes without the test
    // waiting for it.
    world.clock.advance(ApprovalsPoller::intervalMs);
    QTRY_VERIFY(first->approval());  // the malformed element is skipped
    QVERIFY(first->card());
    QCOMPARE(world.service->count("GET", path), 2);
    QTRY_VERIFY(!world.poller.loading());
    world.clock.advance(ApprovalsPoller::intervalMs);
    QTRY_COMPARE(world.service->count("GET", path), 3);
    QVERIFY(first->card());  // a failed load changes nothing
    QVERIFY(!first->gone());
    QTRY_VERIFY(!world.poller.loading());
    world.clock.advance(ApprovalsPoller::intervalMs);
    // Being gone takes a sighting first: ap1 was in the second answer and is missing from the
    // fourth. Absence alone is not enough, since the very first answer lacked it too.
    QTRY_VERIFY(first->gone());
    QVERIFY(!first->card());
    QVERIFY(!second->gone());  // never listed: still waiting
    // The first widget still exists but, with its approval gone, no longer keeps the poller busy.
    // Deleting the second therefore takes away the last watcher.
    delete second;
    QTRY_VERIFY(!world.poller.loading());
    // Three intervals give a poller that was still running ample time to ask again, so a count
    // that stays at four means it has really stopped.
    world.clock.advance(ApprovalsPoller::intervalMs * 3);
    QCOMPARE(world.service->count("GET", path), 4);  // nobody watches any more
    QVERIFY(!world.poller.running());
}

// Follows one decision through the whole chain: the row makes the inline approval from the
// message's approvalId, the shared list gives it a card, the card posts the choice, and a fresh
// list removes the card.
void MessageRowContentTest::inlineApprovalCardDecides() {
    // The card decides; its completion asks for the list at once, which no longer holds the approval.
    RowWorld world;
    const QString path = QStringLiteral("/api/world/approvals");
    // The first answer fills the card. The second is kept for the load that the finished card asks
    // for, and its empty list is what makes the approval count as gone.
    world.service->onSequence("GET", path, {FakeService::Response::json(bytesOf(QJsonObject{{"items", QJsonArray{approvalJson("ap1")}}})),
                                            FakeService::Response::json("[]")});
    world.service->on("POST", "/api/world/approvals/ap1", FakeService::Response::json(R"({"ok":true})"));
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "I need your OK.", {{"approvalId", "ap1"}}));
    row->show();
    auto* inline_ = row->findChild<InlineApproval*>();
    QVERIFY(inline_);
    QTRY_VERIFY(inline_->card());
    QCOMPARE(inline_->card()->approval().id, QStringLiteral("ap1"));
    QCOMPARE(inline_->card()->state(), ApprovalCardView::State::pending);
    // The action is named by its verb and the approval's id joined by a dash, and is pressed
    // through the card's own actions row, so the code behind the button runs as it would for a
    // click.
    inline_->card()->actionsRow()->press("skip-ap1");
    // The decision must have reached the server before the clock is moved on, because the card's
    // settling is timed from there on the same clock.
    QTRY_COMPARE(world.service->count("POST", "/api/world/approvals/ap1"), 1);
    // The card settles on its own clock, then calls its completion: one load at once, well before the
    // 4 s wait, and the approval no longer listed takes the card away.
    world.clock.advance(ApprovalCardView::settleDelayMs + ApprovalCardView::noteResetMs);
    QTRY_VERIFY(inline_->gone());
    QCOMPARE(world.service->count("GET", path), 2);
    QVERIFY(!inline_->card());
}

void MessageRowContentTest::answerRendersMarkdown() {
    using Kind = MarkdownText::Block::Kind;
    RowWorld world;
    // The written-out tool call starts on a line of its own and is never closed, as when a model
    // writes the markup into its text.
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", pricesAnswer + QStringLiteral("\n<invoke name=\"mail\">")));
    MarkdownView* answer = row->answerView();
    QVERIFY(answer);
    QCOMPARE(answer->parentWidget()->objectName(), QStringLiteral("chat.bot.bubble"));
    QList<Kind> kinds;
    for (const auto& block : answer->shownBlocks()) kinds.append(block.kind);
    // The prices alone give heading, table and paragraph. The second paragraph is the notice that
    // stands in for the cut tool call, which makes four blocks.
    QCOMPARE(kinds, (QList<Kind>{Kind::Heading, Kind::Table, Kind::Paragraph, Kind::Paragraph}));
    QCOMPARE(answer->shownBlocks().at(1).rows.size(), 3);  // header and two lines; the separator is no row
    QCOMPARE(answer->shownBlocks().last().text, MarkdownText::toolMarkupNotice);  // written-out tool call cut
    QVERIFY(!answer->toPlainText().contains(QStringLiteral("**")));
    QVERIFY(answer->parentWidget()->maximumWidth() <= MessageRow::bubbleMaxWidth);
    // Copied and read aloud as plain text.
    QVERIFY(row->plainReply().contains(QStringLiteral("Blue Ridge is cheaper on both. See their list.")));
    // A short answer keeps a bubble as narrow as its words.
    auto shortRow = world.row(chatMessage("b2", 2, "assistant", "done", "Four."));
    // The row is made much wider than the limit checked next, so a narrow bubble can only come
    // from the short text and not from a lack of room.
    shortRow->resize(600, 200);
    QVERIFY(shortRow->answerView()->parentWidget()->maximumWidth() < 200);
}

// The row is given the message once. Later text reaches it only through the store's live part, and
// must be drawn by the existing view without a rebuild of the row.
void MessageRowContentTest::streamedAnswerRedrawsItsTail() {
    RowWorld world;
    world.store->live().setReduceMotion([] { return true; });  // revealed at once
    // The blank line closes the first paragraph, while the second is left at a single word so that
    // later text extends it instead of starting a third block.
    const QString head = QStringLiteral("First part of the answer.\n\nSecond");
    AskThreadMessage working = chatMessage("r1", 1, "assistant", "working", head);
    world.store->live().ingest(working);
    auto row = world.row(working, true, {}, true);
    QTRY_VERIFY(row->answerView());
    MarkdownView* answer = row->answerView();
    QTRY_COMPARE(answer->shownBlocks().size(), 2);
    // Taken only after both blocks are shown, so the updates that belong to building the row are
    // already counted and any later rise would be a rebuild.
    const int builds = row->updates();
    working.body = head + QStringLiteral(" part, still coming");
    // Same id, longer body: the live store sees it as the next state of the same answer. The row's
    // own inputs are not touched.
    world.store->live().ingest(working);
    QTRY_COMPARE(answer->shownBlocks().last().text, QStringLiteral("Second part, still coming"));
    QCOMPARE(row->answerView(), answer);  // the same view, the row not rebuilt
    QCOMPARE(row->updates(), builds);
    QCOMPARE(answer->lastRedrawnBlocks(), 1);  // the settled first paragraph was kept
}

void MessageRowContentTest::mediaUnderTheReply() {
    RowWorld world;
    world.service->on("GET", "/static/media/cup.png", FakeService::Response{200, png(), "image/png"});
    // The job reports that it is running every time it is asked, so the stack for it has no reason
    // to stop asking during the test.
    world.service->on("GET", "/api/world/media/j1", FakeService::Response::json(R"({"status":"running"})"));
    const QString url = world.service->base().toString() + QStringLiteral("/static/media/cup.png");
    const QJsonArray media{QJsonObject{{"kind", "image"}, {"url", url}, {"contentType", "image/png"}}};
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "Here it is.", {{"media", media}}));
    row->show();
    ChatMediaStack* stack = row->mediaStack();
    QVERIFY(stack);
    QCOMPARE(stack->contentsMargins().right(), 32);
    QTRY_COMPARE(stack->findChild<ChatMediaItem*>()->imageState(), ChatMediaItem::ImageState::shown);
    QVERIFY(!stack->polling());  // media carried: nothing asked

    // A job still making: the stack asks, and keeps asking at its pace through a rebuild of the row.
    auto making = world.row(chatMessage("b2", 2, "assistant", "done", "", {{"data", QJsonObject{{"jobId", "j1"}}}}));
    making->show();
    QTRY_COMPARE(world.service->count("GET", "/api/world/media/j1"), 1);
    // Kept to compare with the stack after the rebuild. A new stack would have lost its place in
    // the polling and asked at once.
    ChatMediaStack* asking = making->mediaStack();
    QCOMPARE(asking->lineText(), ChatMediaStack::makingText);
    // The body goes from empty to a word while the jobId stays, so the inputs differ and setInputs
    // reports a change, yet the media part is still the same job.
    QVERIFY(making->setInputs({chatMessage("b2", 2, "assistant", "done", "Drawing.", {{"data", QJsonObject{{"jobId", "j1"}}}}), true,
                               std::nullopt}));
    QCOMPARE(making->mediaStack(), asking);
    // Lets anything the rebuild queued run first, so that a second request would have its chance
    // to be sent before the count is checked.
    QCoreApplication::processEvents();
    QVERIFY(asking->polling());
    QCOMPARE(world.service->count("GET", "/api/world/media/j1"), 1);  // not asked again at once
    // With neither media nor a job in the message the row makes no stack at all, rather than an
    // empty one.
    QVERIFY(!world.row(chatMessage("b3", 3, "assistant", "done", "No media"))->mediaStack());
}

void MessageRowContentTest::skeletonWhileCatchingUp() {
    // Switching to a chat not loaded yet shows the skeleton (two turns: nothing shown) until it answers.
    RowWorld world;
    world.service->on("GET", "/api/world/ask/thread", FakeService::Response::json(threadAnswer({}, 0)));
    // The first chat is loaded before the view exists, so the view starts with nothing to catch up
    // on and the skeleton seen later belongs to the switch.
    QVERIFY(await(world.store->load()).ok());
    ChatTimelineView view(*world.kit, *world.model, *world.store, {}, world.context(true));
    view.resize(600, 500);
    view.show();
    QVERIFY(!view.skeleton());
    // Holds the next answer back until release() is called, which keeps the store catching up for
    // as long as the checks need instead of racing the server.
    const auto reading = FakeService::hold();
    // Replaces the answer given above for the same path, and has to be in place before switchChat,
    // which sends the request.
    world.service->on("GET", "/api/world/ask/thread", FakeService::Response::json(threadAnswer({}, 0)).held(reading));
    world.store->switchChat(QStringLiteral("chat-2"));
    QVERIFY(world.store->catchingUp());
    QTRY_VERIFY(view.skeleton());
    QCOMPARE(view.skeleton()->accessibleName(), QStringLiteral("Catching up"));
    QCOMPARE(view.skeleton()->shapes().size(), 2 * 3);  // two turns: question and two reply lines each
    QVERIFY(view.skeleton()->isVisible());
    // It faded in as it came.
    const std::optional<QLTransition::Run> came = QLTransition::lastRun(view.skeleton()->parentWidget());
    QVERIFY(came && came->transition == QLTransition::Transition::arrival && !came->moves);
    // Waits until the request is really being held at the server, so that the release has
    // something to let go.
    QTRY_COMPARE(reading->waiting(), 1);
    reading->release();
    QTRY_VERIFY(!world.store->catchingUp());
    QTRY_VERIFY(!view.skeleton());
}

void MessageRowContentTest::rowPictures() {
    // One picture per kind of row, kept under the build folder for review.
    RowWorld world;
    world.service->on("GET", "/api/world/approvals",
                      FakeService::Response::json(bytesOf(QJsonObject{{"items", QJsonArray{approvalJson("ap7")}}})));
    world.service->on("GET", "/static/media/cup.png", FakeService::Response{200, png(), "image/png"});
    const QJsonArray media{QJsonObject{{"kind", "image"},
                                       {"url", QString(world.service->base().toString() + QStringLiteral("/static/media/cup.png"))},
                                       {"contentType", "image/png"}}};
    // The handlers do nothing, but a row can tell whether it was given one, so they are set for
    // the rows that offer a retry.
    MessageRowActions actions;
    actions.onTryAgain = [] {};
    actions.onRetrySend = [] {};
    const QJsonArray tools{QJsonObject{{"connectorId", "gmail"}, {"toolName", "m"}, {"displayName", "Mail"}, {"logoUrl", ""}, {"verb", ""}},
                           QJsonObject{{"connectorId", "google-calendar"}, {"toolName", "c"}, {"displayName", "Calendar"}, {"logoUrl", ""}, {"verb", ""}},
                           QJsonObject{{"toolName", "x"}, {"displayName", "Sheets"}, {"logoUrl", ""}, {"verb", ""}}};
    const QJsonArray quick{QJsonObject{{"kind", "approval"}, {"id", "ap9"}, {"label", "See it"}},
                           QJsonObject{{"kind", "agent"}, {"id", "finance"}, {"label", "Open Ledger"}},
                           QJsonObject{{"kind", "link"}, {"label", "Tasks"}, {"path", "/tasks"}}};
    AskThreadMessage working = chatMessage("local-w", 5, "assistant", "working", "");
    working.at = QStringLiteral("2026-03-01T09:00:00Z");
    // The first part of each pair becomes the picture's file name, so it must be unique. Nine
    // kinds in two themes make eighteen pictures.
    const QList<QPair<QString, AskThreadMessage>> kinds{
        {"user", chatMessage("u1", 1, "user", "done", "Find me a time for the team meeting next week.", {{"reaction", "like"}})},
        {"user-failed", chatMessage("u2", 2, "user", "failed", "Send the newsletter?")},
        {"reply", chatMessage("b1", 3, "assistant", "done", "I found three slots on **Tuesday**.", {{"toolsUsed", tools}, {"actions", quick}})},
        {"reply-choices", chatMessage("b2", 4, "assistant", "done", "Send the newsletter now?",
                                      {{"cards", QJsonArray{approvalCardJson("approve", "Send it"), approvalCardJson("skip", "Not now")}}})},
        {"reply-working", working},
        {"reply-stopped", chatMessage("b3", 6, "assistant", "stopped", "Half an answer")},
        {"reply-table", chatMessage("b4", 7, "assistant", "done", pricesAnswer, {{"toolsUsed", tools}})},
        {"reply-media", chatMessage("b5", 8, "assistant", "done", "Here is the new cup label.", {{"media", media}})},
        {"reply-approval", chatMessage("b6", 9, "assistant", "done", "Ledger needs your OK first.", {{"approvalId", "ap7"}})},
    };
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/shots/rows");
    // mkpath also succeeds when the folder is already there, so a repeated run writes over the
    // earlier pictures.
    QVERIFY(QDir().mkpath(folder));
    for (const bool dark : {false, true})
    for (const auto& [name, message] : kinds) {
        // Set before the row is built, so the row takes its colours from the right theme from the
        // start.
        world.kit->desktop().setDarkOverride(dark);
        auto row = world.row(message, true, actions);
        row->setHovering(true);
        // Has to come before show(): the row is then laid out and counts as visible, but no window
        // appears on the desktop.
        row->setAttribute(Qt::WA_DontShowOnScreen);
        row->resize(560, row->heightForWidth(560));
        row->show();
        QApplication::processEvents();
        // Pieces that load (an image, the approval's card) are waited for.
        if (ChatMediaStack* stack = row->mediaStack())
            QTRY_COMPARE(stack->findChild<ChatMediaItem*>()->imageState(), ChatMediaItem::ImageState::shown);
        // Only the reply-approval row has such a child. Its ap7 is the id in the list served
        // above; the other rows skip the wait.
        if (auto* approval = row->findChild<InlineApproval*>()) QTRY_VERIFY(approval->card());
        QApplication::processEvents();
        // Measured a second time because a loaded image or an approval's card can change the
        // height the row needs, and the first size would cut it off or leave a gap.
        row->resize(560, row->heightForWidth(560));
        const QImage picture = row->grab().toImage();
        // A row that collapsed to almost nothing would still save as a valid file, so the height
        // is checked, and the kind is named when it fails.
        QVERIFY2(picture.height() > 20, qPrintable(name));
        QVERIFY(picture.save(folder + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark") : QString()) + QStringLiteral(".png")));
    }
    world.kit->desktop().setDarkOverride(std::nullopt);
}

void MessageRowContentTest::timelineBuildsRowsInViewOnly() {
    RowWorld world;
    ChatTimelineView view(*world.kit, *world.model, *world.store, {}, world.context(true));
    view.resize(600, 500);
    view.show();
    QList<AskThreadMessage> many;
    for (int i = 1; i <= 40; ++i)
        many.append(chatMessage(QStringLiteral("m%1").arg(i), i, i % 2 ? "user" : "assistant", "done", QStringLiteral("Line %1").arg(i)));
    world.store->apply(many, false);
    view.list()->scrollToEnd();
    QTRY_VERIFY(view.rowWidget("m40"));
    QTRY_VERIFY(view.rowWidget("m40")->inputs().isLatest);
    QVERIFY(!view.rowWidget("m1"));  // far above the view: painted plainly, no widget
    QVERIFY(view.rowWidgetCount() < 40);
    // The newest reply and the user's newest message are both the newest of their side.
    QVERIFY(view.rowWidget("m39")->inputs().isLatest);
    QVERIFY(!view.rowWidget("m38")->inputs().isLatest);

    // A change of one message rebuilds its row only.
    QHash<QString, int> builds;
    // The counts are read before the edit, because scrolling and the first build have already
    // raised them and only the difference matters.
    for (const QString& id : {QStringLiteral("m38"), QStringLiteral("m39"), QStringLiteral("m40")})
        builds[id] = view.rowWidget(id)->updates();
    // The copy keeps its id, m40, so applying it replaces the message in place instead of adding a
    // forty-first.
    AskThreadMessage changed = many.last();
    changed.body = QStringLiteral("Line 40, edited");
    world.store->apply({changed}, false);
    QTRY_COMPARE(view.rowWidget("m40")->updates(), builds["m40"] + 1);
    QCOMPARE(view.rowWidget("m39")->updates(), builds["m39"]);
    QCOMPARE(view.rowWidget("m38")->updates(), builds["m38"]);
}

// Stands before the last two definitions, which still run: the slots are found through the class
// declaration, not by their position in the file.
QL_TEST(MessageRowContentTest)

void MessageRowContentTest::newestOfEachSide() {
    RowWorld world;
    ChatTimelineView view(*world.kit, *world.model, *world.store, {}, world.context(true));
    // Tall enough for all five short rows to be in view together, since rows outside it get no
    // widget.
    view.resize(600, 700);
    view.show();
    // The user's newest message stands above the newest reply; a system line comes after both and
    // counts for neither side.
    world.store->apply({chatMessage("q1", 1, "user", "done", "First"), chatMessage("a1", 2, "assistant", "done", "Sure"),
                        chatMessage("q2", 3, "user", "done", "Second"), chatMessage("a2", 4, "assistant", "done", "Done"),
                        chatMessage("s1", 5, "system", "done", "Ledger joined")},
                       false);
    view.list()->scrollToEnd();
    // The first and last rows are waited for because the loop below reads each row's widget
    // without a null check.
    QTRY_VERIFY(view.rowWidget("q1") && view.rowWidget("s1"));
    QStringList latest;
    for (const char* id : {"q1", "a1", "q2", "a2", "s1"})
        if (view.rowWidget(id)->inputs().isLatest) latest.append(id);
    QCOMPARE(latest, (QStringList{"q2", "a2"}));
}

// Answers a card that sits in a bot's reply within the main chat, and checks that the server's
// answer is filed in that same chat even though the reply carries another employeeId.
void MessageRowContentTest::cardOfABotAnsweredInTheMainChat() {
    RowWorld world;
    world.service->on("POST", "/api/world/ask/surfaces/s1/action",
                      FakeService::Response::json(jsonBytes({{QStringLiteral("stored"), true},
                                                             {QStringLiteral("userMessage"), wireMessage("u9", 9, "user", "done", "You chose Tuesday.")},
                                                             {QStringLiteral("cursor"), 9}})));
    ChatTimelineView view(*world.kit, *world.model, *world.store, {}, world.context(true));
    view.resize(600, 700);
    view.show();
    // A reply of Ledger's inside the main chat carries the card.
    world.store->apply({chatMessage("r1", 3, "assistant", "done", "Pick a day",
                                    {{QStringLiteral("employeeId"), QStringLiteral("finance")},
                                     {QStringLiteral("surfaces"), QJsonArray{CardFixtures::meetingCard()}}})},
                       false);
    // The row is tested before its cards, so the wait can be repeated while the widget does not
    // exist yet.
    QTRY_VERIFY(view.rowWidget("r1") && view.rowWidget("r1")->cardViews().size() == 1);
    A2UIView* card = view.rowWidget("r1")->cardViews().first();
    // Sends the choice straight from the card view, without a click. The last value, s1, names the
    // surface and is the one in the path served above; r1 is the message that carries the card.
    card->send({QStringLiteral("r1"), QStringLiteral("choose.pick"), QStringLiteral("days"), QStringLiteral("2026-03-01T09:00:00.000Z"),
                QJsonObject{{QStringLiteral("optionId"), QStringLiteral("tue")}}, QStringLiteral("ca_0123456789abcdef0123456789abcdef"),
                QStringLiteral("s1")});
    // The answer joins the main chat, not Ledger's own conversation.
    QTRY_COMPARE(world.store->messages().size(), 2);
    // The user's line comes from the server's answer, not from the card: u9 follows r1, which
    // makes the two messages counted above.
    QCOMPARE(world.store->messages().last().id, QStringLiteral("u9"));
    QVERIFY(world.store->lastAgentTurn().isEmpty());
    // The cursor moves to the one the answer brought, 9, although the only message applied before
    // it was number 3.
    QCOMPARE(world.store->cursor(), 9);
}

#include "tst_MessageRowContent.moc"
