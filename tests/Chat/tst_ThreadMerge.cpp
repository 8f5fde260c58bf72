/*
 * Feeds batches of chat messages to ThreadMerge and compares the message list, the alias table and
 * the held streamed texts with what each case expects. The table test covers one merge per row;
 * two further tests cover replies stopped by the user, which need a LiveTextBook, and refreshed(),
 * which takes two lists and needs no merge object. The merge changes the list and both tables in
 * place, so the positions are taken from the list before it runs. Lists are compared as rendered
 * strings, so a difference in a field that render() leaves out does not show in them.
 */
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Stores/Chat/ThreadMerge.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

using Messages = QList<AskThreadMessage>;
using Texts = QHash<QString, QString>;

// The replyTo key is left out when no id is given, so a plain reply carries no link at all rather
// than an empty one.
AskThreadMessage reply(const QString& id, qint64 seq, const QString& state = QStringLiteral("done"),
                       const QString& body = QString(), const QString& replyTo = QString()) {
    QJsonObject extra;
    if (!replyTo.isEmpty()) extra.insert(QStringLiteral("replyTo"), replyTo);
    return chatMessage(id, seq, QStringLiteral("assistant"), state, body, extra);
}

// As with replyTo above, an empty client id leaves the key out; the cases that match a question by
// its words depend on that.
AskThreadMessage question(const QString& id, qint64 seq, const QString& body, const QString& clientId = QString()) {
    QJsonObject extra;
    if (!clientId.isEmpty()) extra.insert(QStringLiteral("clientId"), clientId);
    return chatMessage(id, seq, QStringLiteral("user"), QStringLiteral("done"), body, extra);
}

// A turn in flight as the store shows it: its local question and placeholder reply.
Messages localTurn(const QString& client, qint64 seq, const QString& words) {
    // The placeholder takes the number after its question, so localTurn("C1", 2, ...) fills 2 and
    // 3 and a second turn has to start at 4 or later. Both ids end in the client id, which the
    // expected aliases spell out.
    return {question("local-q-" + client, seq, words), reply("local-a-" + client, seq + 1, QStringLiteral("working"))};
}

// "id@seq state" and the body when there is one, in list order.
QStringList render(const Messages& messages) {
    QStringList out;
    for (const AskThreadMessage& m : messages) {
        // For example, reply("x", 2, "done", "two") becomes x@2 done "two". An empty body adds no
        // quotes, so "r@8 working" also asserts that the reply has no text yet.
        QString line = m.id + QLatin1Char('@') + QString::number(m.seq) + QLatin1Char(' ') + m.state;
        if (!m.body.isEmpty()) line += QStringLiteral(" \"") + m.body + QLatin1Char('"');
        out << line;
    }
    return out;
}

// One row of the table: the state before, the batch, and the state expected after. Fields a row
// does not name keep their defaults, so leaving out wantAlias or wantStreamed asserts that the
// table ends up empty. Designated initializers must follow the order of declaration, so moving a
// field here breaks rows that name it.
struct MergeCase {
    Messages before;
    Messages batch;
    Texts alias;                 // rowAlias before the merge
    Texts streamed;              // streamBodies before the merge
    QSet<QString> streaming;
    QSet<QString> failed;        // local questions kept as failed turns
    QStringList want;            // the list after, rendered
    Texts wantAlias;
    Texts wantStreamed;
    // The defaults describe a merge that changes the list other than by appending; rows name these
    // two only when they expect something else.
    bool written = true;
    bool appendOnly = false;
};

}

// Lets the struct travel through addColumn and QFETCH. The macro specializes a Qt template, so it
// has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(MergeCase)

class TestThreadMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data() {
        QTest::addColumn<MergeCase>("c");
        const QString working = QStringLiteral("working");

        QTest::newRow("an empty batch writes nothing") << MergeCase{
            .before = {reply("a", 1)}, .want = {"a@1 done"}, .written = false};
        // The batch lists the copies in reverse, which shows that its order alone does not count
        // as a change.
        QTest::newRow("equal copies write nothing") << MergeCase{
            .before = {reply("a", 1), reply("b", 2)}, .batch = {reply("b", 2), reply("a", 1)},
            .want = {"a@1 done", "b@2 done"}, .written = false};
        // Every message here is new, yet appendOnly stays false because the list was empty before;
        // compare the next row, where one message was already there.
        QTest::newRow("a first load is the batch in order, not animated") << MergeCase{
            .batch = {reply("c", 3), reply("a", 1), reply("b", 2)},
            .want = {"a@1 done", "b@2 done", "c@3 done"}};
        // The equal copy of "a" in the middle of the batch does not spoil appendOnly: "b" and "c"
        // both sort after sequence 1.
        QTest::newRow("messages after the last append") << MergeCase{
            .before = {reply("a", 1)}, .batch = {reply("b", 2), reply("a", 1), reply("c", 3)},
            .want = {"a@1 done", "b@2 done", "c@3 done"}, .appendOnly = true};
        // "d" alone would be an append, but "b" goes between 1 and 3, and one insertion is enough
        // to make appendOnly false.
        QTest::newRow("an earlier message is inserted in place") << MergeCase{
            .before = {reply("a", 1), reply("c", 3)}, .batch = {reply("b", 2), reply("d", 4)},
            .want = {"a@1 done", "b@2 done", "c@3 done", "d@4 done"}};
        QTest::newRow("the last copy of a repeated id wins") << MergeCase{
            .before = {reply("a", 1)}, .batch = {reply("x", 2, "done", "one"), reply("x", 2, "done", "two")},
            .want = {"a@1 done", "x@2 done \"two\""}, .appendOnly = true};
        // With sequence 5 instead of 1, "a" has to leave the front and land behind "b" at 2, so
        // replacing it at its old index would leave the list out of order.
        QTest::newRow("a new sequence number moves a message") << MergeCase{
            .before = {reply("a", 1), reply("b", 2)}, .batch = {reply("a", 5, "done", "edited")},
            .want = {"b@2 done", "a@5 done \"edited\""}};
        QTest::newRow("a replaced message keeps its place") << MergeCase{
            .before = {reply("a", 1), reply("b", 2, working, "Hi")}, .batch = {reply("b", 2, "failed", "Hi")},
            .want = {"a@1 done", "b@2 failed \"Hi\""}};

        // Turns in flight: the service's copies take over the local rows.
        QTest::newRow("taken over by client id, the reply by replyTo") << MergeCase{
            .before = Messages{reply("a", 1)} + localTurn("C1", 2, "Plan my week"),
            .batch = {question("q", 7, "Plan my week", "C1"), reply("r", 8, working, "", "q")},
            .want = {"a@1 done", "q@7 done \"Plan my week\"", "r@8 working"},
            .wantAlias = {{"q", "local-q-C1"}, {"r", "local-a-C1"}}};
        // Both local questions read "Hello" and C1 is the earlier, yet the id picks C2. The batch
        // brings no reply, so C2's placeholder stays at 4 while its question moves to 9.
        QTest::newRow("a client id decides over equal words") << MergeCase{
            .before = localTurn("C1", 1, "Hello") + localTurn("C2", 3, "Hello"),
            .batch = {question("q", 9, "Hello", "C2")},
            .want = {"local-q-C1@1 done \"Hello\"", "local-a-C1@2 working", "local-a-C2@4 working", "q@9 done \"Hello\""},
            .wantAlias = {{"q", "local-q-C2"}}};
        // C2's turn stands first in the list but has the higher numbers, so "earliest" means the
        // lowest sequence number, 1, and not the first position. The result also comes out sorted
        // although the list before was not.
        QTest::newRow("without a client id the earliest with the same words") << MergeCase{
            .before = localTurn("C2", 3, "Hello") + localTurn("C1", 1, "Hello"),
            .batch = {question("q", 9, "Hello")},
            .want = {"local-a-C1@2 working", "local-q-C2@3 done \"Hello\"", "local-a-C2@4 working", "q@9 done \"Hello\""},
            .wantAlias = {{"q", "local-q-C1"}}};
        QTest::newRow("other words take nothing over") << MergeCase{
            .before = localTurn("C1", 1, "Hello"), .batch = {question("q", 3, "Bye")},
            .want = {"local-q-C1@1 done \"Hello\"", "local-a-C1@2 working", "q@3 done \"Bye\""}, .appendOnly = true};
        // Client id and words both match here, so only the failed set keeps the local question in
        // the list; the service's copy is added beside it.
        QTest::newRow("a failed question is never taken over") << MergeCase{
            .before = localTurn("C1", 1, "Hello"), .batch = {question("q", 3, "Hello", "C1")}, .failed = {"local-q-C1"},
            .want = {"local-q-C1@1 done \"Hello\"", "local-a-C1@2 working", "q@3 done \"Hello\""}, .appendOnly = true};
        // The alias says that "q" has already replaced C1's question. Without that check, another
        // copy of "q" would also swallow C2's question, which has the same words.
        QTest::newRow("a question already taken in takes nothing more") << MergeCase{
            .before = localTurn("C2", 1, "Hello"), .batch = {question("q", 3, "Hello")}, .alias = {{"q", "local-q-C1"}},
            .want = {"local-q-C2@1 done \"Hello\"", "local-a-C2@2 working", "q@3 done \"Hello\""},
            .wantAlias = {{"q", "local-q-C1"}}, .appendOnly = true};
        // "r" names "q" as its question, but it has a row of its own already, so it does not take
        // the placeholder's place and gets no alias. Only the question is taken over.
        QTest::newRow("a reply already listed keeps the placeholder") << MergeCase{
            .before = Messages{reply("r", 1, working)} + localTurn("C1", 2, "Hi"),
            .batch = {question("q", 5, "Hi", "C1"), reply("r", 1, working, "", "q")},
            .want = {"r@1 working", "local-a-C1@3 working", "q@5 done \"Hi\""}, .wantAlias = {{"q", "local-q-C1"}}};

        // Replies being written.
        QTest::newRow("a growing reply leaves the list, its text is held") << MergeCase{
            .before = {reply("r", 1, working, "Hel")}, .batch = {reply("r", 1, working, "Hello")},
            .want = {"r@1 working \"Hel\""}, .wantStreamed = {{"r", "Hello"}}, .written = false};
        // Besides the longer text only updatedAt differs, and a new time by itself must not cause
        // a write to the list.
        AskThreadMessage touched = reply("r", 1, working, "Hello");
        touched.updatedAt = QStringLiteral("2026-03-01T09:00:07Z");
        QTest::newRow("a growing reply touched again still leaves the list") << MergeCase{
            .before = {reply("r", 1, working, "Hel")}, .batch = {touched},
            .want = {"r@1 working \"Hel\""}, .wantStreamed = {{"r", "Hello"}}, .written = false};
        // The step differs as well, so the whole record is replaced: "Hello" goes into the list
        // and nothing is held for it.
        AskThreadMessage stepped = touched;
        stepped.step = QStringLiteral("Reading the menu");
        QTest::newRow("a step line is a change of the record") << MergeCase{
            .before = {reply("r", 1, working, "Hel")}, .batch = {stepped}, .want = {"r@1 working \"Hello\""}};
        // "Hell" is longer than the listed "Hel" but shorter than the held "Hello", so the
        // comparison has to be with the held text.
        QTest::newRow("a shorter copy does not shrink the held text") << MergeCase{
            .before = {reply("r", 1, working, "Hel")}, .batch = {reply("r", 1, working, "Hell")}, .streamed = {{"r", "Hello"}},
            .want = {"r@1 working \"Hel\""}, .wantStreamed = {{"r", "Hello"}}, .written = false};
        QTest::newRow("a finished reply takes its place and drops the held text") << MergeCase{
            .before = {reply("r", 1, working, "Hel")}, .batch = {reply("r", 1, "done", "Hello.")}, .streamed = {{"r", "Hello"}},
            .want = {"r@1 done \"Hello.\""}};
        // "Hello" begins with the body "Hel", so the new row starts with the longer text. The held
        // entry stays, since the reply is still being written.
        QTest::newRow("a streaming reply comes in with the longer streamed text") << MergeCase{
            .before = {reply("a", 1)}, .batch = {reply("r", 2, working, "Hel")}, .streamed = {{"r", "Hello"}},
            .streaming = {"r"}, .want = {"a@1 done", "r@2 working \"Hello\""}, .wantStreamed = {{"r", "Hello"}},
            .appendOnly = true};
        QTest::newRow("streamed text that does not continue the body is ignored") << MergeCase{
            .before = {reply("a", 1)}, .batch = {reply("r", 2, working, "Bye")}, .streamed = {{"r", "Hello"}},
            .streaming = {"r"}, .want = {"a@1 done", "r@2 working \"Bye\""}, .wantStreamed = {{"r", "Hello"}},
            .appendOnly = true};
    }

    void merge() {
        QFETCH(MergeCase, c);
        Messages messages = c.before;
        // Taken before the merge and kept const, so that the check at the end can compare old
        // indexes with the merged list.
        const QHash<QString, qsizetype> positions = ThreadMerge::positions(messages);
        Texts alias = c.alias;
        Texts streamed = c.streamed;
        ThreadMerge::Context context;
        context.streaming = &c.streaming;
        context.failed = [&](const QString& id) { return c.failed.contains(id); };
        const ThreadMerge::Outcome outcome = ThreadMerge(messages, positions, alias, streamed, context).apply(c.batch);

        QCOMPARE(render(messages), c.want);
        QCOMPARE(alias, c.wantAlias);
        QCOMPARE(streamed, c.wantStreamed);
        QCOMPARE(outcome.written, c.written);
        QCOMPARE(outcome.appendOnly, c.appendOnly);
        // Kept positions are what lets the store extend its index instead of rebuilding it.
        if (outcome.positionsHold) {
            // When the outcome says positions hold, every id listed before must still be at its
            // old index. The size is checked first because a failed QVERIFY returns, so at() is
            // not reached with an index past the end.
            for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
                QVERIFY(it.value() < messages.size());
                QCOMPARE(messages.at(it.value()).id, it.key());
            }
        }
    }

    // A stopped reply keeps the text the user saw, whichever id the service's copy comes under.
    void stoppedRepliesStayFrozen() {
        // Two stopped replies go through one merge: "r" keeps its id, while the placeholder
        // "local-a-C1" is replaced by the service's reply "a".
        ManualClock clock;
        LiveTextBook book(clock);
        book.setReduceMotion([] { return true; });
        Messages messages = Messages{reply("r", 1, QStringLiteral("working"), QStringLiteral("Shown"))} + localTurn("C1", 2, "Hi");
        // Index 2 is the placeholder, after "r" and the local question. localTurn gives it no
        // body, so the text the user saw is set by hand and then handed to the book.
        messages[2].body = QStringLiteral("Partial");
        book.ingest(messages.at(2));
        clock.advance(1000);
        book.markStopped(QStringLiteral("r"));
        book.markStopped(QStringLiteral("local-a-C1"));
        Texts alias;
        Texts streamed;
        ThreadMerge::Context context;
        context.live = &book;
        const QHash<QString, qsizetype> positions = ThreadMerge::positions(messages);
        ThreadMerge(messages, positions, alias, streamed, context)
            .apply({reply("r", 1, QStringLiteral("working"), QStringLiteral("Shown and more")),
                    question("q", 5, QStringLiteral("Hi"), QStringLiteral("C1")),
                    reply("a", 6, QStringLiteral("done"), QStringLiteral("The whole answer"), QStringLiteral("q"))});

        // "r" becomes stopped and keeps "Shown" although the service's copy is still working and
        // longer. "a" takes the service's state, done, but keeps the placeholder's "Partial"
        // instead of the whole answer.
        QCOMPARE(render(messages), (QStringList{"r@1 stopped \"Shown\"", "q@5 done \"Hi\"", "a@6 done \"Partial\""}));
        // The stop was marked under the placeholder's id, which has left the list, so the mark has
        // to be found under the new id too.
        QVERIFY(book.stopped().contains(QStringLiteral("a")));
    }

    // The result has exactly the given rows: "q" is not in the thread and stays as it was, and
    // "other" is not added. Of two copies with one id the first wins, unlike in a merged batch,
    // where the last does.
    void refreshedTakesTheThreadsCopies() {
        const Messages rows{question("q", 1, "Hi"), reply("r", 2, QStringLiteral("working"))};
        const Messages thread{reply("other", 1), reply("r", 2, QStringLiteral("done"), QStringLiteral("first")),
                              reply("r", 2, QStringLiteral("done"), QStringLiteral("second"))};
        QCOMPARE(render(ThreadMerge::refreshed(rows, thread)), (QStringList{"q@1 done \"Hi\"", "r@2 done \"first\""}));
    }
};

QL_TEST(TestThreadMerge)
#include "tst_ThreadMerge.moc"
