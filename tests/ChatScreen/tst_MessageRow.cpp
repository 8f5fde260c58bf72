// The message row: its rules as tables, then rows of every kind built offscreen over a local server.

#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/Cards/PlanCard.h"
#include "Quorlith/ChatScreen/ChatMediaItem.h"
#include "Quorlith/ChatScreen/ChatSkeleton.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/ChatScreen/InlineApproval.h"
#include "Quorlith/ChatScreen/MessageRow.h"
#include "Quorlith/ChatScreen/MessageRowParts.h"
#include "Quorlith/ChatScreen/MessageRowRules.h"
#include "Quorlith/ChatScreen/ReplyActionGlyph.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLMenuButton.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Stores/Approvals/ApprovalActions.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "Quorlith/Stores/Approvals/ApprovalSigner.h"
#include "Quorlith/Stores/Chat/ApprovalsPoller.h"
#include "Quorlith/Stores/Chat/Speaker.h"
#include "Quorlith/Stores/Chat/SpeechEngine.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Work/LogoStack.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtMath>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace MessageRowRules;

namespace {


// Checks how one chat message becomes a row: first the free rule functions, from tables of inputs,
// then real rows built by a RowWorld whose clock and speech the test drives by hand. Most row
// tests take one path: chatMessage makes a message, world.row builds the row, setInputs replaces
// what it shows, and the result is read back from child widgets found by object name. Motion is
// judged from the last transition recorded on a widget rather than from frames. A test that needs
// a RowWorld makes its own and declares it ahead of its rows, so that the rows are destroyed
// first.
QStringList titles(const QList<MessageRow::MenuItem>& items) {
    QStringList result;
    for (const auto& item : items) result.append(item.title);
    return result;
}

// Whether a widget's last transition was `transition`, under way (not at once) on the row's spring of
// `response`, or on the 0.18 s curve under Reduce Motion; scaling or moving only when it `moves` and
// motion is not reduced.
bool ranAs(const QWidget* widget, QLTransition::Transition transition, double response, bool reduce, bool moves) {
    // A null widget counts as having run nothing, so a findChild that found no widget fails the
    // check instead of crashing the test.
    const std::optional<QLTransition::Run> run = widget ? QLTransition::lastRun(widget) : std::nullopt;
    // The run's own flag must equal what is expected under the current setting: with moves true it
    // has to be set on springs and clear under Reduce Motion, and with moves false it has to be
    // clear in both.
    if (!run || run->atOnce || run->transition != transition || run->moves != (moves && !reduce)) return false;
    // The response is compared as an exact double, so a caller must pass the same value the row
    // uses, 0.35 and not something near it. Under Reduce Motion the response argument is ignored
    // and the duration alone decides.
    return reduce ? run->animation.durationMs == 180 : run->animation.response == response;
}

// Lists the glyphs in strip order. It asks isHidden, the widget's own flag, rather than isVisible,
// which is false for every child of a row that has not been shown; so the labels can be read from
// a row that is still off screen.
QStringList glyphLabels(const MessageRow& row) {
    QStringList result;
    for (ReplyActionGlyph* glyph : row.stripGlyphs())
        if (!glyph->isHidden()) result.append(glyph->accessibleName());
    return result;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared here, and takes a slot named like
// another plus "_data" as the source of that test's table, not as a test. A new test has to be
// declared under Q_SLOTS to be run. The class has no fields, so tests pass nothing to each other
// through it, though the clipboard they read is the application's.
class MessageRowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joinedNamesTable_data();
    void joinedNamesTable();
    void reactionKeys_data();
    void reactionKeys();
    void cardChoiceRanks_data();
    void cardChoiceRanks();
    void goAheadAndQuickActions();
    void speakerNames_data();
    void speakerNames();
    void elapsedAndSummary();
    void rowEquality();

    void userMessageFoldsAndShowsState();
    void userBubbleFoldsToTwelveWrappedLines();
    void failedUserMessage();
    void userMenu();
    void aLongReplyShowsItsHeadAndCopiesTheWhole();
    void reactionBadgeOnUserOnly();
    void reactionBadgeHangsOffTheBubble_data();
    void reactionBadgeHangsOffTheBubble();
    void stripAndMenusOfReplies();
    void copyFeedbackRunsFromFirstPress();
    void aPressJustBesideAGlyphIsTheGlyphs();
    void readAloudOneAtATime();
    void workingLineAndFinish();
    void settledPiecesWaitForTheEnd();
    void approvalsInTheReply();
    void stoppedNoteIsLast();
    void quickActionsAndMore();
    void equalInputsDoNotRebuild();
    void planKeepsItsStateAcrossRebuilds_data();
    void planKeepsItsStateAcrossRebuilds();
    void userTurnMotion_data();
    void userTurnMotion();
    void replyMotion_data();
    void replyMotion();
};

// Commas separate the names up to the last pair, which is joined by "and" with no comma before it.
// The last case shows that names are neither trimmed nor merged: " a" and "a" remain two names,
// leading space included.
void MessageRowTest::joinedNamesTable_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("one") << QStringList{"Mail"} << "Mail";
    QTest::newRow("two") << QStringList{"Mail", "Calendar"} << "Mail and Calendar";
    QTest::newRow("three") << QStringList{"Mail", "Drive", "Calendar"} << "Mail, Drive and Calendar";
    QTest::newRow("kept as given") << QStringList{" a", "a"} << " a and a";
}

void MessageRowTest::joinedNamesTable() {
    QFETCH(QStringList, names);
    QFETCH(QString, phrase);
    QCOMPARE(joinedNames(names), phrase);
}

void MessageRowTest::reactionKeys_data() {
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<std::optional<QString>>("symbol");
    QTest::newRow("like") << std::optional<QString>("like") << std::optional<QString>("hand.thumbsup.fill");
    QTest::newRow("love") << std::optional<QString>("love") << std::optional<QString>("heart.fill");
    QTest::newRow("laugh") << std::optional<QString>("laugh") << std::optional<QString>("face.smiling.inverse");
    QTest::newRow("wow") << std::optional<QString>("wow") << std::optional<QString>("exclamationmark");
    QTest::newRow("done") << std::optional<QString>("done") << std::optional<QString>("checkmark");
    QTest::newRow("thinking") << std::optional<QString>("thinking") << std::optional<QString>("ellipsis");
    // Keys are matched by exact case, so "Like" finds nothing although "like" does. An absent key
    // is a proper input too, and gives no symbol.
    QTest::newRow("other case") << std::optional<QString>("Like") << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>("") << std::optional<QString>();
    QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
}

void MessageRowTest::reactionKeys() {
    QFETCH(std::optional<QString>, key);
    QFETCH(std::optional<QString>, symbol);
    QCOMPARE(reactionSymbol(key), symbol);
}

// An approve card takes the primary rank wherever it stands: for answer, approve the ranks are 2,
// 0. With no approve card the first card is primary, so answer, answer, skip gives 0, 2, 1. Skip
// is secondary, and whatever is left is extra, a second approve included.
void MessageRowTest::cardChoiceRanks_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("ranks");  // 0 primary, 1 secondary, 2 extra
    QTest::newRow("approve skip answer") << QStringList{"approve", "skip", "answer"} << QList<int>{0, 1, 2};
    QTest::newRow("no approve") << QStringList{"answer", "answer", "skip"} << QList<int>{0, 2, 1};
    QTest::newRow("two approves") << QStringList{"approve", "approve"} << QList<int>{0, 2};
    QTest::newRow("answer before approve") << QStringList{"answer", "approve"} << QList<int>{2, 0};
}

void MessageRowTest::cardChoiceRanks() {
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, ranks);
    QList<AskActionCard> cards;
    for (const QString& action : actions) cards.append(AskActionCard::fromJson(approvalCardJson(action, action)));
    const QList<CardChoicePlan> plans = cardChoicePlans(cards, QStringLiteral("Juno"));
    // QCOMPARE leaves the test when it fails, so comparing the sizes first keeps ranks.at(i)
    // inside its list in the loop below.
    QCOMPARE(plans.size(), ranks.size());
    for (qsizetype i = 0; i < plans.size(); ++i) {
        QCOMPARE(int(plans.at(i).rank), ranks.at(i));
        // The id is the approval's id and the card's place in the list, counted from 0: approve,
        // skip, answer become ap1-0, ap1-1 and ap1-2. It follows the place and not the rank, which
        // is why approvalsInTheReply can press "ap1-1" to skip.
        QCOMPARE(plans.at(i).id, QStringLiteral("ap1-%1").arg(i));
    }
    // The table has no column for face confirmation, so one more card checks that the flag travels
    // from the card's JSON into its plan.
    cards = {AskActionCard::fromJson(approvalCardJson("approve", "Approve", {{"faceId", true}}))};
    QVERIFY(cardChoicePlans(cards, "Juno").first().faceId);
}

void MessageRowTest::goAheadAndQuickActions() {
    auto action = [](const QString& kind, const QString& label, std::optional<QString> id) {
        AskReplyAction made;
        made.kind = kind;
        made.label = label;
        made.id = id;
        return made;
    };
    const QList<AskReplyAction> actions{action("ask", "Ask more", std::nullopt), action("approval", "Go Ahead", "a1"),
                                        action("approval", "GO AHEAD", std::nullopt), action("agent", "Open Ledger", "finance")};
    // Two of the approvals carry these words, in different case. The one with the id a1 is taken
    // as the go-ahead; the other has no id to act on, which is why it still turns up among the
    // quick actions below.
    QCOMPARE(goAheadAction(actions)->id, std::optional<QString>("a1"));
    QCOMPARE(goAheadAction(actions)->label, QStringLiteral("Go Ahead"));
    const QList<AskReplyAction> quick = quickActions(actions);
    QCOMPARE(quick.size(), 2);  // "ask" never, the go-ahead not twice; without an id it stays an action
    QCOMPARE(quick.at(0).label, QStringLiteral("GO AHEAD"));
    QCOMPARE(quick.at(1).label, QStringLiteral("Open Ledger"));
}

// A title names the speaker when the message is a notice: "Payroll" on a notice is the speaker,
// while the same title on a plain answer leaves the default, Juno. Two titles are passed over even
// on a notice, "Chat" and "Ask Zev", whereas "Zev" by itself counts as a name.
void MessageRowTest::speakerNames_data() {
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("name");
    QTest::newRow("employee") << QJsonObject{{"employeeId", "finance"}} << "Ledger";
    QTest::newRow("titled status") << QJsonObject{{"kind", "notice"}, {"title", "Payroll"}} << "Payroll";
    QTest::newRow("Chat") << QJsonObject{{"kind", "notice"}, {"title", "Chat"}} << "Juno";
    QTest::newRow("Ask Zev") << QJsonObject{{"kind", "notice"}, {"title", "Ask Zev"}} << "Juno";
    QTest::newRow("titled Zev") << QJsonObject{{"kind", "notice"}, {"title", "Zev"}} << "Zev";
    QTest::newRow("answer with title") << QJsonObject{{"title", "Payroll"}} << "Juno";
}

void MessageRowTest::speakerNames() {
    QFETCH(QJsonObject, extra);
    QFETCH(QString, name);
    RowWorld world;
    const AskThreadMessage message = chatMessage("m1", 1, "assistant", "done", "hi", extra);
    // The cast is looked up in the world's model. The employee case therefore leans on the model's
    // data, where the id finance belongs to Ledger.
    QCOMPARE(speakerName(message, world.model->rowCast(message)), name);
}

void MessageRowTest::elapsedAndSummary() {
    const QDateTime now = QDateTime::fromString("2026-03-01T09:00:12.900Z", Qt::ISODateWithMs);
    // The message is 12.9 s old and the result is whole seconds cut down, not rounded, hence 12. A
    // time ahead of the clock and one that cannot be read both give 0, so the working line has a
    // number to show whatever the service sent. In the later offset case 10:00 at +01:00 is 09:00
    // UTC, and a nanosecond more still leaves 12 whole seconds.
    QCOMPARE(elapsedSeconds("2026-03-01T09:00:00Z", now), 12);
    QCOMPARE(elapsedSeconds("2026-03-01T09:00:20Z", now), 0);
    QCOMPARE(elapsedSeconds("yesterday", now), 0);
    // Read as every service time is: a fraction of any length and an offset count; a time without its
    // zone is no time.
    QCOMPARE(elapsedSeconds("2026-03-01T10:00:00.000000001+01:00", now), 12);
    QCOMPARE(elapsedSeconds("2026-03-01T09:00:00", now), 0);
    QCOMPARE(workingLine("Zev", 12), QStringLiteral("Zev is working · 12s"));
    QList<ToolStep> tools;
    // Mail appears twice on purpose: distinctTools leaves Mail and Calendar, in the order they
    // were first used, and the summary names those two. Given a duration, the summary shows the
    // seconds and leaves the names out.
    for (const char* name : {"Mail", "Mail", "Calendar"}) {
        ToolStep step;
        step.displayName = name;
        tools.append(step);
    }
    const QList<ToolStep> distinct = distinctTools(tools);
    QCOMPARE(distinct.size(), 2);
    QCOMPARE(workSummaryLabel(distinct, std::nullopt), QStringLiteral("Used Mail and Calendar"));
    QCOMPARE(workSummaryLabel(distinct, 42), QStringLiteral("Worked for 42 s"));
    // Both limits are checked on either side. Twelve line breaks mean thirteen lines, one more
    // than the fold shows, so that is long and eleven breaks are not. By length, 701 characters
    // are long and 700 are not.
    QVERIFY(isLongUserMessage(QString(12, '\n')));
    QVERIFY(!isLongUserMessage(QString(11, '\n')));
    QVERIFY(isLongUserMessage(QString(701, 'a')));
    QVERIFY(!isLongUserMessage(QString(700, 'a')));
    // Of cards, only those that decode are content.
    const AskThreadMessage card = chatMessage("c1", 1, "assistant", "done", "", {{"surfaces", QJsonArray{CardFixtures::meetingCard()}}});
    QVERIFY(hasReplyContent(card, QString(), CardFixtures::catalog));
    // A surface that does not decode counts for nothing, so a reply with an empty body and just
    // this one has no content at all.
    const AskThreadMessage broken = chatMessage("c2", 1, "assistant", "done", "", {{"surfaces", QJsonArray{QJsonObject{{"nothing", 1}}}}});
    QVERIFY(!hasReplyContent(broken, QString(), CardFixtures::catalog));
}

void MessageRowTest::rowEquality() {
    RowWorld world;
    const AskThreadMessage message = chatMessage("m1", 1);
    const RowInputs base{message, true, std::nullopt};
    QVERIFY(base == (RowInputs{message, true, std::nullopt}));
    QVERIFY(!(base == RowInputs{message, false, std::nullopt}));
    QVERIFY(!(base == RowInputs{message, true, world.model->rowCast(message)}));
    // One field is changed at a time, and the copy is reset from the original in between, so each
    // inequality can come from that field alone. This matters because setInputs turns equal inputs
    // away: a field that equality overlooked could change without the row showing it.
    AskThreadMessage changed = message;
    changed.updatedAt = QStringLiteral("later");
    QVERIFY(!(base == RowInputs{changed, true, std::nullopt}));
    changed = message;
    changed.reaction = QStringLiteral("like");
    QVERIFY(!(base == RowInputs{changed, true, std::nullopt}));
}

void MessageRowTest::userMessageFoldsAndShowsState() {
    RowWorld world;
    // Thirteen lines hold twelve breaks, exactly the count at which a message is long, so this is
    // the shortest message by lines that gets the button.
    const QString thirteen = QStringList(13, QStringLiteral("line")).join('\n');
    auto row = world.row(chatMessage("local-1", 1, "user", "done", thirteen));
    auto* more = row->findChild<QAbstractButton*>("chat.user.more");
    QVERIFY(more);
    QCOMPARE(more->text(), QStringLiteral("Show more"));
    // Eleven breaks are twelve lines: the fold drops just the thirteenth.
    QCOMPARE(row->findChild<QLabel*>("chat.user.bubble")->text().count('\n'), 11);
    // The message's state is already "done"; it is the id starting with "local-" that makes the
    // mark read "Sending". The same mark reads "Sent" further down, once the id is u1.
    QCOMPARE(row->findChild<QLabel*>("chat.user.status")->accessibleName(), QStringLiteral("Sending"));
    more->click();
    QCOMPARE(row->findChild<QAbstractButton*>("chat.user.more")->text(), QStringLiteral("Show less"));
    QCOMPARE(row->findChild<QLabel*>("chat.user.bubble")->text(), thirteen);

    // The bubble unfolds in place: the same button, which the click did not take away.
    QCOMPARE(row->findChild<QAbstractButton*>("chat.user.more"), more);
    // A short message hides the button instead of deleting it, so the check asks isHidden on a
    // widget that is still there. A row reused for another message has to reset this, or it would
    // offer to unfold words that are fully shown.
    row->setInputs({chatMessage("u1", 1, "user", "done", "short"), true, std::nullopt});
    QVERIFY(row->findChild<QAbstractButton*>("chat.user.more")->isHidden());
    QCOMPARE(row->findChild<QLabel*>("chat.user.status")->accessibleName(), QStringLiteral("Sent"));
    row->setInputs({chatMessage("u1", 1, "user", "done", "short"), false, std::nullopt});
    QVERIFY(row->findChild<QLabel*>("chat.user.status")->isHidden());
}

// Folded, the bubble shows 12 lines as they wrap, however few breaks the words hold; its corners
// stay rounded, a one-line bubble a capsule.
void MessageRowTest::userBubbleFoldsToTwelveWrappedLines() {
    RowWorld world;
    // Twenty words of 5 letters and 19 spaces make 119 characters, so the twelve paragraphs come
    // to 12 x 119 + 11 = 1439. That is well past 700, so the message is long by its length,
    // although its 11 breaks alone would not make it so.
    const QString paragraph = QStringList(20, QStringLiteral("words")).join(QLatin1Char(' '));
    const QString twelve = QStringList(12, paragraph).join(QLatin1Char('\n'));
    auto row = world.row(chatMessage("u1", 1, "user", "done", twelve));
    row->resize(420, 600);
    row->show();
    auto* bubble = row->findChild<QLabel*>(QStringLiteral("chat.user.bubble"));
    // How the words wrap depends on the width the bubble really gets, so the row has to be laid
    // out on screen before its lines can be measured. The folded text is polled for the same
    // reason.
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QTRY_VERIFY(bubble->text().endsWith(QStringLiteral("…")));
    const qreal line = QFontMetricsF(bubble->font()).lineSpacing();
    // What the bubble asks of its column at its width: 12 lines and its padding.
    const int textHeight = bubble->heightForWidth(bubble->width()) - 20;
    // The two bounds allow for rounding in the font's metrics yet still tell twelve lines from
    // eleven or thirteen. With a line spacing of 16, for example, the height must lie between 184
    // and 194, while eleven lines would be 176 and thirteen 208.
    QVERIFY2(textHeight <= qCeil(12 * line) + 2, qPrintable(QString::number(textHeight / line)));
    QVERIFY2(textHeight >= qFloor(11.5 * line), qPrintable(QString::number(textHeight / line)));
    // With the ellipsis chopped off, and any space left at the cut trimmed, what remains must be a
    // prefix of the message: folding may shorten the words but not alter them.
    QVERIFY(twelve.startsWith(bubble->text().chopped(1).trimmed()));
    row->findChild<QAbstractButton*>(QStringLiteral("chat.user.more"))->click();
    QTRY_COMPARE(bubble->text(), twelve);

    // A short message keeps round ends: its corner is the page, its middle the fill.
    auto shortRow = world.row(chatMessage("u2", 1, "user", "done", "Hi"));
    shortRow->resize(420, 1);  // no taller than it asks
    shortRow->show();
    auto* small = shortRow->findChild<QLabel*>(QStringLiteral("chat.user.bubble"));
    QTRY_VERIFY(small->height() > 0 && small->height() < 40);
    QImage image(small->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the picture.
    // The image was filled transparent, so a corner pixel with alpha 0 is one the bubble did not
    // paint, and alpha 255 at the top middle shows that the fill does reach the edge there.
    small->render(&image, {}, {}, QWidget::DrawChildren);
    QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(image.pixel(small->width() - 2, small->height() - 2)), 0);
    QCOMPARE(qAlpha(image.pixel(small->width() / 2, 1)), 255);
}

void MessageRowTest::failedUserMessage() {
    RowWorld world;
    int retries = 0;
    MessageRowActions actions;
    actions.onRetrySend = [&] { ++retries; };
    auto row = world.row(chatMessage("u1", 1, "user", "failed", "hello"), true, actions);
    // The bubble is pressed below by a mouse event at its centre, which needs a size and a place
    // on screen. The note's click() would work without either.
    row->resize(400, 200);
    row->show();
    // The row is the latest, which would show a sent mark on a delivered message; for a failed one
    // the "Not sent" note takes its place.
    QVERIFY(row->findChild<QLabel*>("chat.user.status")->isHidden());
    auto* note = row->findChild<QAbstractButton*>("chat.user.notSent");
    QCOMPARE(note->text(), QStringLiteral("Not sent. Click to try again."));
    note->click();
    QCOMPARE(retries, 1);
    auto* bubble = row->findChild<QLabel*>("chat.user.bubble");
    // The whole bubble of a failed message is a second way to retry and calls the same callback as
    // the note, so the count goes from 1 to 2.
    QTest::mouseClick(bubble, Qt::LeftButton);
    QCOMPARE(retries, 2);

    auto silent = world.row(chatMessage("u1", 1, "user", "failed", "hello"));
    silent->findChild<QAbstractButton*>("chat.user.notSent")->click();  // no callback: nothing, no crash
    // The menu follows the callbacks as well as the state: this failed message has no onRetrySend,
    // so "Try again" is left out, where userMenu sees it offered for one that has it.
    QCOMPARE(titles(silent->menuItems()), QStringList{"Copy"});
}

void MessageRowTest::userMenu() {
    RowWorld world;
    // Both callbacks are set for the three rows below, so the differences in their menus come from
    // the message and the flag: the latest delivered message can be edited, a failed one can be
    // tried again even when it is not the latest, and an earlier delivered one can just be copied.
    MessageRowActions actions;
    actions.onEdit = [] {};
    actions.onRetrySend = [] {};
    QCOMPARE(titles(world.row(chatMessage("u1", 1, "user", "done", "**a**"), true, actions)->menuItems()),
             (QStringList{"Copy", "Edit"}));
    QCOMPARE(titles(world.row(chatMessage("u1", 1, "user", "failed", "a"), false, actions)->menuItems()),
             (QStringList{"Copy", "Try again"}));
    auto earlier = world.row(chatMessage("u1", 1, "user", "done", "**a** [b](https://x.test)"), false, actions);
    QCOMPARE(titles(earlier->menuItems()), QStringList{"Copy"});
    // A person's own message is copied with its Markdown marks, while copying a reply gives plain
    // text, as copyFeedbackRunsFromFirstPress checks.
    QVERIFY(earlier->runMenuItem("Copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("**a** [b](https://x.test)"));  // as typed
}

// A reply past what an answer shows: its head, then the notice; Copy takes the whole text.
void MessageRowTest::aLongReplyShowsItsHeadAndCopiesTheWhole() {
    RowWorld world;
    // The repeated sentence is 33 characters with its trailing space, so the body is 330,015 long.
    // The closing words occur once, at the very end: missing from the document, they prove the
    // cut; present on the clipboard, they prove that Copy reads the message and not what is shown.
    const QString body = QStringLiteral("Every word of this reply counts. ").repeated(10000) + QStringLiteral("The last words.");
    auto row = world.row(chatMessage("b1", 3, "assistant", "done", body));
    row->resize(600, 400);
    auto* answer = row->findChild<MarkdownView*>();
    QVERIFY(answer);
    const QString shown = answer->document()->toPlainText();
    QVERIFY(shown.endsWith(MarkdownText::tooLongNotice));
    QVERIFY(!shown.contains(QLatin1String("The last words.")));
    QVERIFY(shown.size() < body.size());
    QVERIFY(row->runMenuItem("Copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), MarkdownText::plainText(body));
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QLatin1String("The last words.")));
}

void MessageRowTest::reactionBadgeOnUserOnly() {
    RowWorld world;
    auto user = world.row(chatMessage("u1", 1, "user", "done", "hi", {{"reaction", "love"}}));
    auto* badge = user->findChild<QLabel*>("message.reaction");
    QVERIFY(badge);
    QCOMPARE(badge->accessibleName(), QStringLiteral("Reacted: love"));
    QCOMPARE(badge->property("symbol").toString(), QStringLiteral("heart.fill"));
    // The symbol at the caption's size, not a size of its own.
    QCOMPARE(qRound(badge->pixmap().deviceIndependentSize().width()), QLFont::caption(QFont::DemiBold).pixelSize());
    // These rows are temporaries that are destroyed at the end of the statement, so the search
    // result may be tested for null here but not kept. The first has a user's message with a key
    // in the wrong case, the second a valid key on a reply; neither gets a badge.
    QVERIFY(!world.row(chatMessage("u2", 2, "user", "done", "hi", {{"reaction", "LOVE"}}))->findChild<QLabel*>("message.reaction"));
    QVERIFY(!world.row(chatMessage("b1", 3, "assistant", "done", "hi", {{"reaction", "love"}}))->findChild<QLabel*>("message.reaction"));
}

// The badge lies over the bubble's bottom-leading corner, 10 left and 12 down, and takes no line of
// the turn: the sent mark stands 4 under the bubble as without it. Nothing of the badge is cut off,
// with the mark under the bubble or without it.
void MessageRowTest::reactionBadgeHangsOffTheBubble_data() {
    QTest::addColumn<bool>("latest");
    QTest::newRow("with the sent mark") << true;
    QTest::newRow("alone") << false;
}
// Two rows with the same words, one without a reaction, are measured side by side. The plain one
// is the yardstick for the height, so the check holds whatever font the machine has.
void MessageRowTest::reactionBadgeHangsOffTheBubble() {
    QFETCH(bool, latest);
    RowWorld world;
    auto plain = world.row(chatMessage("u1", 1, "user", "done", "Hello there"), latest);
    auto row = world.row(chatMessage("u1", 1, "user", "done", "Hello there", {{"reaction", "like"}}), latest);
    // As the list measures its rows.
    const auto measured = [](MessageRow* shown) { return shown->hasHeightForWidth() ? shown->heightForWidth(500) : shown->sizeHint().height(); };
    for (MessageRow* shown : {plain.get(), row.get()}) {
        shown->resize(500, measured(shown));
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
    }
    // The badge, the bubble and the sent mark need not share a parent, so their rectangles are
    // mapped into the row's coordinates before they are compared.
    const auto in = [&](const QWidget* widget) { return QRect(widget->mapTo(row.get(), QPoint(0, 0)), widget->size()); };
    auto* badge = row->findChild<QLabel*>(QStringLiteral("message.reaction"));
    const QRect bubble = in(row->findChild<QLabel*>(QStringLiteral("chat.user.bubble")));
    QTRY_COMPARE(in(badge).bottomLeft(), bubble.bottomLeft() + QPoint(-10, 12));
    QCOMPARE(badge->size(), QSize(28, 28));
    // A widget is clipped to its parent, so a badge reaching outside the row would lose its lower
    // part.
    QVERIFY(row->rect().contains(in(badge)));
    QCOMPARE(row->height(), measured(row.get()));
    if (latest) {
        auto* status = row->findChild<QLabel*>(QStringLiteral("chat.user.status"));
        // QRect::bottom() is the last row of pixels inside the rectangle, top + height - 1. Adding
        // 1 gives the bubble's real edge, and 4 is the gap below it.
        QCOMPARE(in(status).top(), bubble.bottom() + 1 + 4);
        // With the mark present, the 12 that the badge hangs down lie beside it in room the row
        // already has, so the height does not change. With no mark below the bubble, the row
        // itself must grow by those 12.
        QCOMPARE(row->height(), plain->height());
    } else {
        QCOMPARE(row->height(), plain->height() + 12);
    }
}

void MessageRowTest::stripAndMenusOfReplies() {
    RowWorld world;
    MessageRowActions actions;
    actions.onTryAgain = [] {};
    // "What I knew" is offered only where something opens it.
    QCOMPARE(titles(world.row(chatMessage("b1", 1, "assistant", "done", "Sure", {{"hasContext", true}}), true, actions)->menuItems()),
             (QStringList{"Copy", "Share", "Try again"}));
    actions.onKnew = [] {};
    auto latest = world.row(chatMessage("b1", 1, "assistant", "done", "Sure **thing**", {{"hasContext", true}}), true, actions);
    QCOMPARE(glyphLabels(*latest), (QStringList{"Copy", "Try again", "Share", "Read aloud"}));
    QCOMPARE(titles(latest->menuItems()), (QStringList{"Copy", "Share", "Try again", "What I knew"}));
    QVERIFY(!latest->stripShown());
    // setHovering is called directly, so the strip's rule is tested without depending on where the
    // real pointer is.
    latest->setHovering(true);
    QVERIFY(latest->stripShown());
    latest->setHovering(false);
    QVERIFY(!latest->stripShown());

    auto earlier = world.row(chatMessage("b0", 0, "assistant", "done", "Older"), false, actions);
    QCOMPARE(glyphLabels(*earlier), (QStringList{"Copy", "Share", "Read aloud"}));
    QCOMPARE(titles(earlier->menuItems()), (QStringList{"Copy", "Share"}));

    // The logos of what a reply used stand between the copy glyph and "Try again", 16 high; a reply
    // naming none, or an empty list, has no stack.
    auto used = world.row(chatMessage("b2", 2, "assistant", "done", "Done", {{"logos", QJsonArray{"gmail", "slack"}}}), true, actions);
    auto* stack = used->findChild<LogoStack*>();
    QVERIFY(stack);
    QCOMPARE(stack->sizeHint().height(), 16 + 4);
    QCOMPARE(stack->accessibleName(), LogoStack::label({"gmail", "slack"}));
    auto* holder = used->findChild<QWidget*>("chat.reply.logos");
    QVERIFY(!holder->isHidden());
    QCOMPARE(holder->layout()->contentsMargins().left(), 4);
    // The order is read from positions in the shared layout, not from pixels, so the row need not
    // be shown: the logos' holder comes one place after Copy, and the next glyph one place after
    // the holder.
    const QLayout* line = holder->parentWidget()->layout();
    const auto glyphs = used->stripGlyphs();
    QCOMPARE(line->indexOf(holder), line->indexOf(glyphs[0]) + 1);
    QCOMPARE(line->indexOf(glyphs[1]), line->indexOf(holder) + 1);
    QCOMPARE(glyphs[1]->accessibleName(), QStringLiteral("Try again"));
    // A message without the key and one with an empty list must behave alike. The holder stays in
    // the strip's layout but hidden, and no LogoStack is made inside it.
    for (const QJsonObject& none : {QJsonObject{}, QJsonObject{{"logos", QJsonArray{}}}}) {
        auto plain = world.row(chatMessage("b3", 3, "assistant", "done", "Done", none), true, actions);
        QVERIFY(!plain->findChild<LogoStack*>());
        QVERIFY(plain->findChild<QWidget*>("chat.reply.logos")->isHidden());
    }

    // Running, or settled without text: no strip even under the pointer.
    for (const AskThreadMessage& message : {chatMessage("b2", 2, "assistant", "working", "Half"),
                                            chatMessage("b3", 3, "assistant", "done", "")}) {
        auto row = world.row(message, true, actions);
        row->setHovering(true);
        QVERIFY2(!row->stripShown(), qPrintable(message.id));
    }
}

void MessageRowTest::copyFeedbackRunsFromFirstPress() {
    RowWorld world;
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "Read **this** [page](https://x.test/a)\n- item"));
    // The counter starts at zero here, so the exact counts below come from the presses alone.
    world.kit->haptics().resetCounters();
    row->copyReply();
    QCOMPARE(world.kit->haptics().successCount(), 1);
    // The clipboard gets plain text: the bold marks, the link's address and the list's dash are
    // gone, and the line break before the item has become a space.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Read this page item"));
    QCOMPARE(row->stripGlyphs().first()->symbol(), QStringLiteral("checkmark"));
    // One glyph, its symbol replaced in place.
    const std::optional<QLTransition::Run> swapped = QLTransition::lastRun(row->stripGlyphs().first());
    QVERIFY(swapped && swapped->transition == QLTransition::Transition::symbol);
    // The second press comes 0.5 s into the feedback. It raises the count to 2 but does not
    // restart the wait: another 0.7 s makes 500 + 700 = 1200 ms since the first press, and both
    // presses are cleared at once.
    world.clock.advance(500);
    row->copyReply();
    QCOMPARE(row->copied(), 2);
    QCOMPARE(world.kit->haptics().successCount(), 2);
    world.clock.advance(700);  // 1.2 s after the first press
    QCOMPARE(row->copied(), 0);
    QCOMPARE(world.kit->haptics().successCount(), 2);  // the reset is not felt
    QCOMPARE(row->stripGlyphs().first()->symbol(), QStringLiteral("doc.on.doc"));
    QVERIFY(row->runMenuItem("Copy"));
    QCOMPARE(row->copied(), 0);  // the menu's copy gives no feedback
    QCOMPARE(world.kit->haptics().successCount(), 2);
}

// A glyph takes presses up to 10 beyond its 26 x 24 frame (the row hands them on); farther off a
// press is nobody's.
void MessageRowTest::aPressJustBesideAGlyphIsTheGlyphs() {
    RowWorld world;
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "Hello there"));
    row->resize(500, row->heightForWidth(500));
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    ReplyActionGlyph* copy = row->stripGlyphs().first();
    QCOMPARE(copy->accessibleName(), QStringLiteral("Copy"));
    // This is the middle of the glyph's top edge in the row's coordinates. The clicks go to the
    // row itself: 6 above the edge is within the margin of 10 and reaches Copy, while 14 above is
    // beyond it and leaves the count at 1.
    const QPoint top = copy->mapTo(row.get(), QPoint(copy->width() / 2, 0));
    row->setHovering(true);
    // The strip has to be showing before the press, as it is hidden until the pointer is over the
    // row.
    QTRY_VERIFY(row->stripShown());
    QTest::mouseClick(row.get(), Qt::LeftButton, {}, top - QPoint(0, 6));
    QCOMPARE(row->copied(), 1);
    QTest::mouseClick(row.get(), Qt::LeftButton, {}, top - QPoint(0, 14));
    QCOMPARE(row->copied(), 1);
}

void MessageRowTest::readAloudOneAtATime() {
    RowWorld world;
    auto a = world.row(chatMessage("a", 1, "assistant", "done", "**Alpha** text"));
    auto b = world.row(chatMessage("b", 2, "assistant", "done", "Beta"));
    // Read aloud is the last glyph in the strip. It is looked up afresh for each check, and its
    // name and symbol tell whether that row is the one being read.
    auto readGlyph = [](MessageRow& row) { return row.stripGlyphs().last(); };
    a->readAloud();
    QCOMPARE(world.speech.said, QStringList{"Alpha text"});
    QCOMPARE(readGlyph(*a)->accessibleName(), QStringLiteral("Stop reading"));
    QCOMPARE(readGlyph(*a)->symbol(), QStringLiteral("stop.fill"));
    // Both rows share the world's speaker, so starting b takes the voice from a, and a's glyph
    // must go back to "Read aloud" with nobody pressing it.
    b->readAloud();
    QCOMPARE(readGlyph(*a)->accessibleName(), QStringLiteral("Read aloud"));
    QCOMPARE(readGlyph(*b)->accessibleName(), QStringLiteral("Stop reading"));
    world.speech.endNaturally();
    // Speech that ends by itself, with no press, must bring the glyph back as well. The check
    // polls, so the news may take a moment to reach the row.
    QTRY_COMPARE(readGlyph(*b)->symbol(), QStringLiteral("speaker.wave.2"));
    b->readAloud();
    b->readAloud();  // pressed again: stops
    QCOMPARE(world.speaker.speaking(), std::optional<QString>());
    // Three texts were spoken: Alpha text, then Beta twice. The last press stopped the speech and
    // so added nothing to the list.
    QCOMPARE(world.speech.said.size(), 3);
}

void MessageRowTest::workingLineAndFinish() {
    RowWorld world;
    world.clock.advance(12900);  // 12.9 s after the message's time
    AskThreadMessage working = chatMessage("local-r", 0, "assistant", "working", "");
    working.at = QStringLiteral("2026-03-01T09:00:00Z");
    auto row = world.row(working);
    QCOMPARE(row->headerText(), QStringLiteral("Juno is working · 12s"));
    // One more second makes 13.9 s, shown as 13. The header follows the clock by itself, with no
    // new inputs given to the row.
    world.clock.advance(1000);
    QCOMPARE(row->headerText(), QStringLiteral("Juno is working · 13s"));

    AskThreadMessage job = working;
    // A reply that belongs to a job shows just the name, without the "is working" words or the
    // seconds, although its state is still "working".
    job.jobId = QStringLiteral("j1");
    QCOMPARE(world.row(job)->headerText(), QStringLiteral("Juno"));

    AskThreadMessage future = working;
    future.at = QStringLiteral("2026-03-01T10:00:00Z");
    QCOMPARE(world.row(future)->headerText(), QStringLiteral("Juno is working · 0s"));

    AskThreadMessage stopped = working;
    stopped.state = QStringLiteral("stopped");
    stopped.body = QStringLiteral("Partial");
    // The same row goes from working to stopped, and that change is what counts as a finish: one
    // event, marked as an error because the reply was stopped. The header empties as there is
    // nothing left to wait for.
    row->setInputs({stopped, true, std::nullopt});
    QCOMPARE(row->finishEvents(), 1);
    QVERIFY(row->lastFinishWasError());
    QCOMPARE(row->headerText(), QString());
}

void MessageRowTest::settledPiecesWaitForTheEnd() {
    RowWorld world;
    const QJsonArray tools{QJsonObject{{"connectorId", "gmail"}, {"toolName", "m"}, {"displayName", "Mail"}, {"logoUrl", "https://x.y/m.png"}, {"verb", ""}},
                           QJsonObject{{"toolName", "c"}, {"displayName", "Calendar"}, {"logoUrl", "https://x.y/c.png"}, {"verb", ""}}};
    const QJsonObject surface = CardFixtures::meetingCard();
    const QJsonObject extra{{"toolsUsed", tools}, {"surfaces", QJsonArray{surface}}, {"modeNote", "Plan mode"}};
    // The tools, the card and the mode note are already in the message while it is working, yet
    // the row holds the tools and the card back. The same extras appear when only the state turns
    // to "done".
    auto row = world.row(chatMessage("b1", 1, "assistant", "working", "Here", extra));
    QVERIFY(!row->findChild<QWidget*>("chat.worked"));
    QVERIFY(!row->findChild<QLabel*>("chat.worked.row"));
    QVERIFY(row->cardViews().isEmpty());
    row->setInputs({chatMessage("b1", 1, "assistant", "done", "Here", extra), true, std::nullopt});
    QCOMPARE(row->findChild<QLabel*>("chat.worked.row")->text(), QStringLiteral("Used Mail and Calendar"));
    // Each tool's logo by its connector, else its logo's address, then the chevron to the steps.
    auto* logos = dynamic_cast<MessageRowParts::WorkedLogos*>(row->findChild<QWidget*>("chat.worked.logos"));
    QVERIFY(logos);
    QCOMPARE(logos->ids(), (QStringList{"gmail", "https://x.y/c.png"}));
    // Two logos 18 high take 18 + 12 = 30 in width and not 36, so the second adds just 12.
    QCOMPARE(logos->sizeHint(), QSize(18 + 12, 18));
    QVERIFY(row->findChild<QWidget*>("chat.worked.chevron"));
    QCOMPARE(row->cardViews().size(), 1);
    // The same card stays the same view when the message changes again.
    QVERIFY(!row->cardViews().isEmpty());
    // The mark is set on the view itself, so a view made anew for the same card would lack it.
    // This is firmer than comparing addresses, which can be reused after a deletion.
    row->cardViews().first()->setProperty("kept", true);
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "Here again", extra), true, std::nullopt}));
    QCOMPARE(row->cardViews().size(), 1);
    QVERIFY(row->cardViews().first()->property("kept").toBool());
}

void MessageRowTest::approvalsInTheReply() {
    RowWorld world;
    world.service->on("GET", "/api/world/approvals", FakeService::Response::json("[]"));
    // What stands in the reply depends on the approval and the cards. Pending without cards gives
    // the InlineApproval; approved gives closed choices that show the outcome; with cards to
    // choose from, the open choices take the place of the InlineApproval.
    auto pending = world.row(chatMessage("b1", 1, "assistant", "done", "", {{"approvalId", "ap1"}, {"approvalStatus", "pending"}}));
    QVERIFY(pending->findChild<InlineApproval*>());
    QVERIFY(!pending->findChild<QWidget*>("chat.cardChoices"));

    auto approved = world.row(chatMessage("b1", 1, "assistant", "done", "", {{"approvalId", "ap1"}, {"approvalStatus", "approved"}}));
    QVERIFY(!approved->findChild<InlineApproval*>());
    auto* closed = approved->findChild<QWidget*>("chat.cardChoices");
    QVERIFY(closed);
    QCOMPARE(closed->property("open").toBool(), false);
    QCOMPARE(closed->findChild<ApprovalActionsRow*>()->shownOutcome(), std::optional(ApprovalOutcome::approved()));

    const QJsonArray cards{approvalCardJson("approve", "Approve"), approvalCardJson("skip", "Skip")};
    auto open = world.row(chatMessage("b2", 2, "assistant", "done", "", {{"cards", cards}, {"approvalId", "ap1"}}));
    QVERIFY(!open->findChild<InlineApproval*>());
    QCOMPARE(open->findChild<QWidget*>("chat.cardChoices")->property("open").toBool(), true);

    // Skip sends the rejection for the card's approval.
    world.service->on("POST", "/api/world/approvals/ap1", FakeService::Response::json(R"({"ok":true})"));
    auto* choices = open->findChild<ApprovalActionsRow*>();
    // "ap1-1" is the second card, Skip, as ids count places from 0. The press goes by id, so the
    // order of the cards above matters to this test.
    choices->press("ap1-1");
    // The request travels through the local server, so its arrival is polled. The count is checked
    // before the first request is read, since the list would be empty until then.
    QTRY_COMPARE(world.service->count("POST", "/api/world/approvals/ap1"), 1);
    QCOMPARE(bodyOf(world.service->requests("POST", "/api/world/approvals/ap1").first()).value("decision").toString(),
             QStringLiteral("reject"));
    // The answer is in before the world goes.
    QTRY_COMPARE(choices->selections(), 1);
}

void MessageRowTest::stoppedNoteIsLast() {
    RowWorld world;
    int tries = 0;
    MessageRowActions actions;
    actions.onTryAgain = [&] { ++tries; };
    // The mode note gives the reply a further piece besides its words, so being last in the body's
    // layout is a real demand on the stopped note.
    auto row = world.row(chatMessage("b1", 1, "assistant", "stopped", "Partial", {{"modeNote", "Plan mode"}}), true, actions);
    auto* body = row->findChild<QWidget*>("chat.reply.body");
    QWidget* last = body->layout()->itemAt(body->layout()->count() - 1)->widget();
    QCOMPARE(last->objectName(), QStringLiteral("chat.stoppedNote"));
    QVERIFY(last->findChild<QLabel*>()->text() == QStringLiteral("Stopped."));
    last->findChild<QAbstractButton*>("chat.stoppedNote.tryAgain")->click();
    QCOMPARE(tries, 1);

    // A failed reply has its own wording, and with no onTryAgain given its note carries no button.
    auto failed = world.row(chatMessage("b2", 2, "assistant", "failed", ""));
    auto* note = failed->findChild<QWidget*>("chat.stoppedNote");
    QCOMPARE(note->findChild<QLabel*>()->text(), QStringLiteral("I did not finish this answer."));
    QVERIFY(!note->findChild<QAbstractButton*>());

    // Asked again, the answer goes on: the note leaves with the fade it came with.
    failed->resize(420, 200);
    failed->show();
    QVERIFY(QTest::qWaitForWindowExposed(failed.get()));
    // The note will be deleted when its fade is over, so it is held by a QPointer, which then
    // turns null. Right after setInputs it must still be set, which proves that the note fades out
    // rather than vanishing, and the later poll waits for the deletion.
    const QPointer<QWidget> leaving(note);
    QVERIFY(failed->setInputs({chatMessage("b2", 2, "assistant", "done", "All done."), true, std::nullopt}));
    QVERIFY(leaving);
    QVERIFY(ranAs(leaving, QLTransition::Transition::leave, 0.2, false, false));
    QTRY_VERIFY(!leaving);
}

void MessageRowTest::quickActionsAndMore() {
    RowWorld world;
    // Despite its name the array holds four actions. The one of kind "ask" is dropped, which
    // leaves three to offer: the first two become buttons and the third, Tasks, goes into the More
    // menu.
    const QJsonArray three{QJsonObject{{"kind", "approval"}, {"id", "ap9"}, {"label", "See it"}},
                           QJsonObject{{"kind", "agent"}, {"id", "finance"}, {"label", "Open Ledger"}},
                           QJsonObject{{"kind", "link"}, {"label", "Tasks"}, {"path", "/tasks"}},
                           QJsonObject{{"kind", "ask"}, {"label", "Ask"}}};
    auto row = world.row(chatMessage("b1", 1, "assistant", "done", "x", {{"actions", three}}));
    const auto buttons = row->findChildren<QAbstractButton*>("chat.quickAction");
    QCOMPARE(buttons.size(), 2);
    auto* more = row->findChild<QLMenuButton*>("chat.quickActions.more");
    QVERIFY(more);
    QCOMPARE(more->popup()->actions().size(), 1);
    // Its glass is a circle 32 across, in the middle of a 44-point frame.
    QCOMPARE(more->size(), QSize(32, 32));
    QCOMPARE(more->parentWidget()->objectName(), QStringLiteral("chat.quickActions.moreFrame"));
    QCOMPARE(more->parentWidget()->size(), QSize(44, 44));
    {
        // The circle of 32 sits in a 44 frame, so it spans 6 to 38 around the centre (22, 22).
        // Pixels 3 from the left or top are outside it and 9 is inside. The point (8, 8) lies
        // within the 32 square but about 19.8 from the centre, past the radius of 16, so it is
        // clear only if the shape is round.
        QImage drawn(more->parentWidget()->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        more->parentWidget()->render(&drawn, {}, {}, QWidget::DrawChildren);
        QCOMPARE(qAlpha(drawn.pixel(3, 22)), 0);
        QCOMPARE(qAlpha(drawn.pixel(8, 8)), 0);  // outside the circle's curve
        QVERIFY(qAlpha(drawn.pixel(9, 22)) > 0);
        QCOMPARE(qAlpha(drawn.pixel(22, 3)), 0);
    }
    // The kind decides where a press leads: an approval opens its id in the inbox tab, an agent
    // opens its id in the agents tab.
    buttons.at(0)->click();
    QCOMPARE(world.router.tab(), Router::TabID::inbox);
    QCOMPARE(world.router.openApproval(), std::optional<QString>("ap9"));
    buttons.at(1)->click();
    QCOMPARE(world.router.tab(), Router::TabID::agents);
    QCOMPARE(world.router.openAgent(), std::optional<QString>("finance"));

    // Exactly two actions fit as buttons, so there is no More menu with nothing to put in it.
    const QJsonArray two{three.at(0), three.at(1)};
    auto fewer = world.row(chatMessage("b2", 2, "assistant", "done", "x", {{"actions", two}}));
    QCOMPARE(fewer->findChildren<QAbstractButton*>("chat.quickAction").size(), 2);
    QVERIFY(!fewer->findChild<QLMenuButton*>("chat.quickActions.more"));

    // The reply's words change under the keyboard: the quick actions are the same buttons and the
    // keyboard stays on the second; the menu open on More stays open, the same menu.
    QWidget window;
    // Keyboard focus needs an active window, so the row is put into a real one. Adding it to this
    // layout also makes the window its parent, which has to be undone at the end of the test.
    auto* column = new QVBoxLayout(&window);
    column->addWidget(row.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Held by QPointer so that a button deleted in an update shows up as null here instead of as a
    // dangling address.
    QPointer<QAbstractButton> second = row->findChildren<QAbstractButton*>("chat.quickAction").at(1);
    second->setFocus();
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "x and y", {{"actions", three}}), true, std::nullopt}));
    QCOMPARE(row->findChildren<QAbstractButton*>("chat.quickAction").at(1), second.data());
    QCOMPARE(QApplication::focusWidget(), second.data());
    QPointer<QLMenuButton> kept = row->findChild<QLMenuButton*>("chat.quickActions.more");
    // More takes the focus before its menu opens, which is what lets the last check below see the
    // focus pass to the new More.
    kept->setFocus();
    kept->click();
    QPointer<QMenu> open = kept->popup();
    QTRY_VERIFY(open && open->isVisible());
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "x, y and z", {{"actions", three}}), true, std::nullopt}));
    QVERIFY(open && open->isVisible());
    QCOMPARE(row->findChild<QLMenuButton*>("chat.quickActions.more"), kept.data());
    // Other actions while the menu is open: the row waits for the menu to close, then offers them on
    // a new More, which takes the keyboard.
    QJsonArray renamed = three;
    // Just the third action changes, the one inside the menu, while the two buttons keep their
    // words. The row must not swap the menu while it is open, since that would close it under the
    // person's hand.
    renamed[2] = QJsonObject{{"kind", "link"}, {"label", "All tasks"}, {"path", "/tasks"}};
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "x, y and z", {{"actions", renamed}}), true, std::nullopt}));
    QVERIFY(open && open->isVisible());
    QCOMPARE(row->findChild<QLMenuButton*>("chat.quickActions.more"), kept.data());
    open->close();
    // The pointer turns null when the old More is deleted, which happens after the menu has
    // closed. The new one is looked up after that, so the search cannot return the old button.
    QTRY_VERIFY(!kept);
    auto* fresh = row->findChild<QLMenuButton*>("chat.quickActions.more");
    QVERIFY(fresh);
    QVERIFY(fresh->popup()->actions().first()->text().contains("All tasks"));
    // The window is asked, not QApplication: it remembers which child has its focus even while the
    // window itself is not the active one.
    QCOMPARE(window.focusWidget(), fresh);
    // The row is owned by its unique_ptr but is now also a child of the window, which is destroyed
    // first because it was declared later and would delete the row with it. Taking the row out of
    // the layout and clearing its parent leaves one owner.
    column->removeWidget(row.get());
    row->setParent(nullptr);
}

void MessageRowTest::equalInputsDoNotRebuild() {
    RowWorld world;
    const AskThreadMessage message = chatMessage("b1", 1, "assistant", "done", "x");
    auto row = world.row(message);
    const int builds = row->updates();
    // setInputs tells whether the inputs differed, not whether the row was built again; updates()
    // counts the builds. So the change of flag below returns true and leaves the count alone,
    // while edited words return true and add one.
    QVERIFY(!row->setInputs({message, true, std::nullopt}));
    MessageRowActions actions;
    actions.onTryAgain = [] {};
    // Callbacks can be replaced at any time without a build, since they are no part of the inputs
    // that are compared.
    row->setActions(actions);
    QCOMPARE(row->updates(), builds);
    QVERIFY(row->setInputs({message, false, std::nullopt}));
    QCOMPARE(row->updates(), builds);
    QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "x, edited"), false, std::nullopt}));
    QCOMPARE(row->updates(), builds + 1);

    // A newer message only takes the newest marks away, in place: the user's "Sent" and a reply's
    // "Try again" hide, and come back with the flag; the row is not built again.
    auto reply = world.row(chatMessage("b2", 2, "assistant", "done", "y"), true, actions);
    auto question = world.row(chatMessage("u3", 3, "user", "done", "z"));
    // The glyph is looked up by name on every call, hidden ones included, so the checks below can
    // tell a hidden "Try again" from one that is missing.
    const auto tryAgain = [&] {
        for (QWidget* glyph : reply->findChildren<QWidget*>())
            if (glyph->accessibleName() == QLatin1String("Try again")) return glyph;
        // The cast gives both return statements the same type, QWidget*, which a lambda with a
        // deduced return type needs.
        return static_cast<QWidget*>(nullptr);
    };
    QWidget* sent = question->findChild<QWidget*>("chat.user.status");
    QVERIFY(tryAgain() && sent);
    QVERIFY(!tryAgain()->isHidden() && !sent->isHidden());
    const int replyBuilds = reply->updates(), questionBuilds = question->updates();
    QVERIFY(reply->setInputs({chatMessage("b2", 2, "assistant", "done", "y"), false, std::nullopt}));
    QVERIFY(question->setInputs({chatMessage("u3", 3, "user", "done", "z"), false, std::nullopt}));
    QVERIFY(tryAgain()->isHidden() && sent->isHidden());
    QCOMPARE(reply->updates(), replyBuilds);
    QCOMPARE(question->updates(), questionBuilds);
    QVERIFY(question->setInputs({chatMessage("u3", 3, "user", "done", "z"), true, std::nullopt}));
    QVERIFY(!sent->isHidden());
    QCOMPARE(question->updates(), questionBuilds);
}

// A rebuild of the row (the run itself causes one) keeps the plan's answers and its run: the plan
// runs once. Read from what the card shows, never from its address: a card made again may sit where a
// deleted one was. Kept by the row's own pieces, or by the chat's record of the person's work.
void MessageRowTest::planKeepsItsStateAcrossRebuilds_data() {
    QTest::addColumn<bool>("keptByChat");
    QTest::newRow("by the row") << false;
    QTest::newRow("by the chat") << true;
}

void MessageRowTest::planKeepsItsStateAcrossRebuilds() {
    QFETCH(bool, keptByChat);
    RowWorld world;
    // The plan has one question and one step, so a finished run has an answer to carry and a line
    // to number, as the expected message further down shows.
    const QJsonObject plan = QJsonDocument::fromJson(R"({"type":"plan","title":"Launch","questions":["Which day?"],
        "steps":["Draft the email"]})").object();
    const AskThreadMessage message = chatMessage("b1", 2, "assistant", "done", "Here is a plan.", {{QStringLiteral("ui"), QJsonArray{plan}}});
    QStringList asked;
    MessageRowActions actions;
    actions.onAsk = [&asked](const QString& words) { asked.append(words); };
    MessageRowContext context = world.context();
    // In the first case the context has no record, so what was typed can survive just in the row's
    // own pieces. In the second, the store's card work is shared with whatever row is built from
    // this context, which is what the rebuilt row below relies on.
    if (keptByChat) context.work = &world.store->cardWork();
    auto row = std::make_unique<MessageRow>(context, MessageRow::Inputs{message, true, std::nullopt}, actions);
    // The card is looked up on each call and no pointer to it is kept, since an update may replace
    // it. The row is captured by reference, so the lambda also follows the variable when a new row
    // is put into it.
    const auto shownPlan = [&row]() -> PlanCard* {
        return row->blockViews().isEmpty() ? nullptr : row->blockViews().first()->planCard();
    };
    QVERIFY(shownPlan());
    QTest::keyClicks(shownPlan()->answerFields().first(), QStringLiteral("Friday"));

    QVERIFY(row->setInputs({message, false, std::nullopt}));
    QCOMPARE(shownPlan()->answerFields().first()->text(), QStringLiteral("Friday"));
    QVERIFY(shownPlan()->runButton()->isEnabled());
    shownPlan()->runButton()->click();
    // The run is sent as ordinary words through onAsk: a heading, the question with the typed
    // answer after it, and the steps numbered from 1.
    QCOMPARE(asked, QStringList{QStringLiteral("Run this plan.\nWhich day? Friday\n1. Draft the email")});

    // The user's message that the run sent makes the row the older one again: the plan shows as run
    // and runs no more.
    QVERIFY(row->setInputs({message, true, std::nullopt}));
    QVERIFY(shownPlan()->ran());
    QVERIFY(!shownPlan()->runButton()->isEnabled());
    QCOMPARE(shownPlan()->answerFields().first()->text(), QStringLiteral("Friday"));
    // run() is called directly, past the disabled button, so it is the card itself that must
    // refuse. One message asked in total shows that it does.
    shownPlan()->run();
    QCOMPARE(asked.size(), 1);

    // A row made again for the message (scrolled back into view) shows the chat's record of it.
    if (keptByChat) {
        // The new row shares no widgets with the old one, so the answer and the finished run can
        // reach it only through context.work. That is why this part is left out when the row alone
        // keeps them.
        row = std::make_unique<MessageRow>(context, MessageRow::Inputs{message, true, std::nullopt}, actions);
        QVERIFY(shownPlan()->ran());
        QCOMPARE(shownPlan()->answerFields().first()->text(), QStringLiteral("Friday"));
        shownPlan()->run();
        QCOMPARE(asked.size(), 1);
    }

    // Another plan at that place starts afresh.
    AskThreadMessage changed = message;
    // The message keeps its id and the plan its place, and only the plan's content differs. What
    // was kept must therefore be tied to the content as well, or the new plan would open as
    // already run.
    changed.ui = QList<UiBlock>{UiBlock::fromJson(QJsonDocument::fromJson(R"({"type":"plan","title":"Other","questions":[],"steps":["A"]})").object())};
    QVERIFY(row->setInputs({changed, true, std::nullopt}));
    QVERIFY(!shownPlan()->ran());
    QVERIFY(shownPlan()->runButton()->isEnabled());
    QCOMPARE(shownPlan()->steps(), QStringList{QStringLiteral("A")});
}

// The user's turn on screen: sent, the clock is replaced by the checkmark; a reaction that arrives
// pops in on its bouncy spring, another key replaces its symbol, one taken away shrinks out; as the
// message fails the "Not sent" note fades in, the sending mark out and the bubble to 0.6, and back as
// it is sent again; "Show more" cross-fades the bubble. Under Reduce Motion each runs on the 0.18 s
// curve and nothing moves.
void MessageRowTest::userTurnMotion_data() {
    QTest::addColumn<bool>("reduce");
    QTest::newRow("springs") << false;
    QTest::newRow("reduced") << true;
}

void MessageRowTest::userTurnMotion() {
    QFETCH(bool, reduce);
    RowWorld world;
    // The setting is forced before the row is built, so the test does not depend on the machine's
    // own preference. It is cleared again at the end.
    world.kit->desktop().setReduceMotionOverride(reduce);
    MessageRowActions actions;
    actions.onRetrySend = [] {};
    auto row = world.row(chatMessage("local-q1", 1, "user", "done", "Hello there"), true, actions);
    row->resize(500, row->heightForWidth(500));
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    const auto ran = [reduce](QWidget* widget, QLTransition::Transition transition, double response) {
        return ranAs(widget, transition, response, reduce, true);
    };
    auto* status = row->findChild<QLabel*>(QStringLiteral("chat.user.status"));
    QVERIFY(status);
    // A row's first appearance is no change, so the mark has no transition on record until the
    // message is sent.
    QVERIFY(!QLTransition::lastRun(status));
    // The same message comes back with an id that no longer starts with "local-". That is what
    // turns the clock into the checkmark, in place on the same label.
    row->setInputs({chatMessage("q1", 1, "user", "done", "Hello there"), true, std::nullopt});
    QCOMPARE(status->accessibleName(), QStringLiteral("Sent"));
    QVERIFY(ran(status, QLTransition::Transition::symbol, 0.25));

    row->setInputs({chatMessage("q1", 1, "user", "done", "Hello there", {{"reaction", "like"}}), true, std::nullopt});
    auto* badge = row->findChild<QLabel*>(QStringLiteral("message.reaction"));
    QVERIFY(badge);
    QVERIFY(ran(badge, QLTransition::Transition::arrival, 0.35));
    row->setInputs({chatMessage("q1", 1, "user", "done", "Hello there", {{"reaction", "love"}}), true, std::nullopt});
    // The check uses the pointer taken when the reaction arrived: a new key replaces the symbol on
    // that same badge, with no second arrival.
    QVERIFY(ran(badge, QLTransition::Transition::symbol, 0.35));

    row->setInputs({chatMessage("q1", 1, "user", "failed", "Hello there"), true, std::nullopt});
    auto* note = row->findChild<QWidget*>(QStringLiteral("chat.user.notSent"));
    QVERIFY(note && note->isVisible());
    const std::optional<QLTransition::Run> fade = QLTransition::lastRun(note);
    // Here the fade is spelled out instead of using ranAs, so that its timing is left open. What
    // is required is an arrival that runs over time and does not move, with or without Reduce
    // Motion.
    QVERIFY(fade && !fade->atOnce && fade->transition == QLTransition::Transition::arrival && !fade->moves);
    QVERIFY(ranAs(status, QLTransition::Transition::leave, 0.2, reduce, false));
    QTRY_VERIFY(!status->isVisible());

    // A reply's header leaves as the reply settles, shrinking to 0.6 at its leading edge, 0.15 s late.
    auto reply = world.row(chatMessage("r1", 2, "assistant", "working", ""));
    reply->resize(500, reply->heightForWidth(500));
    reply->show();
    QVERIFY(QTest::qWaitForWindowExposed(reply.get()));
    QPointer<QWidget> header = reply->findChild<QWidget*>(QStringLiteral("chat.reply.header"));
    QVERIFY(header && header->isVisible());
    reply->setInputs({chatMessage("r1", 2, "assistant", "done", "All done."), true, std::nullopt});
    QCOMPARE(reply->headerText(), QString());
    QVERIFY(ran(header, QLTransition::Transition::leave, 0.2));
    // The 150 ms delay belongs to the springs; under Reduce Motion the header starts to leave at
    // once.
    QCOMPARE(QLTransition::lastRun(header)->animation.delayMs, reduce ? 0 : 150);
    QTRY_VERIFY(!header->isVisible());

    // Sent again, the bubble, words and all, comes back from 0.6; a reaction taken away shrinks out
    // and its badge is gone once it has.
    const auto faded = [reduce](QWidget* widget, QLTransition::Transition transition, double response) {
        return ranAs(widget, transition, response, reduce, false);
    };
    auto* bubble = row->findChild<QLabel*>(QStringLiteral("chat.user.bubble"));
    // This 0.6 is left from the failure above. It is checked first, so that the 1.0 after sending
    // again is known to be a real change.
    QCOMPARE(QLTransition::opacity(bubble), 0.6);
    row->setInputs({chatMessage("q1", 1, "user", "done", "Hello there", {{"reaction", "love"}}), true, std::nullopt});
    QCOMPARE(QLTransition::opacity(bubble), 1.0);
    QVERIFY(faded(bubble, QLTransition::Transition::opacity, 0.2));
    QVERIFY(faded(note, QLTransition::Transition::leave, 0.2));
    QTRY_VERIFY(!note->isVisible());
    QVERIFY(status->isVisible());
    QVERIFY(faded(status, QLTransition::Transition::arrival, 0.2));
    row->setInputs({chatMessage("q1", 1, "user", "done", "Hello there"), true, std::nullopt});
    QVERIFY(ran(badge, QLTransition::Transition::leave, 0.35));
    // The reaction is already gone from the message, but its badge must stay visible while it
    // shrinks, and disappear once that has finished.
    QVERIFY(badge->isVisible());
    QTRY_VERIFY(!badge->isVisible());

    // "Show more" unfolds the bubble with a cross-fade from the folded text.
    const QString lines = QStringList(20, QStringLiteral("line")).join(QLatin1Char('\n'));
    // Twenty lines have 19 breaks, more than the 12 that make a message long, so the "Show more"
    // button appears in a row whose earlier words were too short for it.
    row->setInputs({chatMessage("q1", 1, "user", "done", lines), true, std::nullopt});
    auto* more = row->findChild<QAbstractButton*>(QStringLiteral("chat.user.more"));
    QVERIFY(more && more->isVisible());
    more->click();
    QVERIFY(row->expanded());
    QVERIFY(faded(bubble, QLTransition::Transition::swap, 0.25));
    world.kit->desktop().setReduceMotionOverride(std::nullopt);
}

// A reply on screen, from the first wait to its end: the orbs and the shimmering working line, whose
// seconds roll; the first words bring the bubble in (0.25) as the orbs shrink away and the line gives way to
// the name; at the end what waited for it arrives together 0.15 s late (at once under Reduce
// Motion); a settled approval closes its choices in place (0.3). Under Reduce Motion each runs on
// the 0.18 s curve and nothing scales.
void MessageRowTest::replyMotion_data() {
    QTest::addColumn<bool>("reduce");
    QTest::newRow("springs") << false;
    QTest::newRow("reduced") << true;
}

void MessageRowTest::replyMotion() {
    QFETCH(bool, reduce);
    RowWorld world;
    world.kit->desktop().setReduceMotionOverride(reduce);
    // Unlike the helper in userTurnMotion, this one expects no scaling unless told so; the orbs
    // and the rolling seconds are the ones that pass true.
    const auto ran = [reduce](QWidget* widget, QLTransition::Transition transition, double response, bool scales = false) {
        return ranAs(widget, transition, response, reduce, scales);
    };
    AskThreadMessage working = chatMessage("r1", 1, "assistant", "working", "");
    working.at = QStringLiteral("2026-03-01T09:00:00Z");
    world.clock.advance(4200);
    auto row = world.row(working);
    row->resize(600, row->heightForWidth(600));
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    auto* orbs = row->findChild<QWidget*>(QStringLiteral("chat.reply.orbs"));
    QVERIFY(orbs && orbs->isVisible());
    QCOMPARE(row->headerText(), QStringLiteral("Juno is working · 4s"));
    auto* words = dynamic_cast<MessageRowParts::HeaderWords*>(row->findChild<QLabel*>(QStringLiteral("chat.reply.headerText")));
    QVERIFY(words && words->shimmering());
    // The whole line shimmers: the rolling seconds draw the same band as the words.
    auto* seconds = row->findChild<MessageRowParts::HeaderSeconds*>(QStringLiteral("chat.reply.seconds"));
    QVERIFY(seconds && seconds->isVisible() && seconds->shimmering());
    // Each band is given in its own widget's coordinates, so for one shared band the starts differ
    // by the distance between the widgets. With the words at 0 and the seconds at 120, for
    // example, the start seen from the seconds is 120 less. Any other difference would show as a
    // break in the shimmer.
    QCOMPARE(words->lineBand(seconds).start() - words->lineBand(words).start(), QPointF(words->x() - seconds->x(), 0));
    world.clock.advance(1000);
    QCOMPARE(seconds->text(), QStringLiteral("5s"));
    QVERIFY(ran(seconds, QLTransition::Transition::roll, 0.25, true));
    QVERIFY(!seconds->graphicsEffect());  // the roll is drawn by the seconds, so the line's cross-fade can hold an effect

    const QJsonArray tools{QJsonObject{{"toolName", "m"}, {"displayName", "Mail"}, {"logoUrl", ""}, {"verb", ""}}};
    const QJsonObject extra{{"toolsUsed", tools}, {"modeNote", "Plan mode"}, {"surfaces", QJsonArray{CardFixtures::meetingCard()}}};
    // The first words arrive together with the tools, the mode note and a card, while the state is
    // still "working". So the answer can come in now, and the rest has to wait for the end.
    AskThreadMessage streaming = chatMessage("r1", 1, "assistant", "working", "Hel", extra);
    streaming.at = working.at;
    row->setInputs({streaming, true, std::nullopt});
    QCOMPARE(row->headerText(), QStringLiteral("Juno"));
    QVERIFY(!words->shimmering());
    QVERIFY(ran(row->piece(QStringLiteral("answer")), QLTransition::Transition::arrival, 0.25));
    QVERIFY(ran(orbs, QLTransition::Transition::leave, 0.25, true));
    QVERIFY(ran(row->findChild<QWidget*>(QStringLiteral("chat.reply.headerLine")), QLTransition::Transition::swap, 0.25));
    QTRY_VERIFY(!orbs->isVisible());

    AskThreadMessage done = streaming;
    done.state = QStringLiteral("done");
    done.body = QStringLiteral("Hello.");
    row->setInputs({done, true, std::nullopt});
    // The card's key is found by its prefix, as the rest of it depends on the card. If there is no
    // card, value(0) returns an empty key instead of reading past the list, and the check then
    // fails with its message.
    for (const QString& key : {QStringLiteral("worked"), QStringLiteral("modeNote"), row->pieceKeys().filter(QStringLiteral("card:")).value(0)}) {
        QVERIFY2(ran(row->piece(key), QLTransition::Transition::arrival, 0.2), qPrintable(key));
        QCOMPARE(QLTransition::lastRun(row->piece(key))->animation.delayMs, reduce ? 0 : 150);
    }
    // The answer, there before the end, stays as it is.
    QCOMPARE(QLTransition::lastRun(row->piece(QStringLiteral("answer")))->animation.response, reduce ? 0.0 : 0.25);

    // The choices of an approval close in place as it is settled.
    world.service->on("GET", "/api/world/approvals", FakeService::Response::json("[]"));
    const QJsonArray cards{approvalCardJson("approve", "Approve"), approvalCardJson("skip", "Skip")};
    row->setInputs({chatMessage("r1", 1, "assistant", "done", "Hello.", {{"cards", cards}, {"approvalId", "ap1"}}), true, std::nullopt});
    QPointer<QWidget> choices = row->piece(QStringLiteral("cardChoices"));
    QVERIFY(choices && choices->property("open").toBool());
    // Only the approval's status is added here; the cards and the id are the same. The row must
    // therefore close the choices it already has, which the next checks confirm by the same
    // pointer, and not build a closed set in their place.
    row->setInputs({chatMessage("r1", 1, "assistant", "done", "Hello.", {{"cards", cards}, {"approvalId", "ap1"}, {"approvalStatus", "approved"}}),
                    true, std::nullopt});
    QCOMPARE(row->piece(QStringLiteral("cardChoices")), choices.data());
    QVERIFY(!choices->property("open").toBool());
    QCOMPARE(choices->findChild<ApprovalActionsRow*>()->shownOutcome(), std::optional(ApprovalOutcome::approved()));
    QVERIFY(ran(choices, QLTransition::Transition::swap, 0.3));
    world.kit->desktop().setReduceMotionOverride(std::nullopt);
}

// The class is declared with Q_OBJECT in a .cpp file, so its generated moc code has to be included
// here, below the class, for the test's slots to be found and linked.
QL_TEST(MessageRowTest)
#include "tst_MessageRow.moc"
