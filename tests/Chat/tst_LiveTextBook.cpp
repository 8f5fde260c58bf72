/*
 * Checks LiveTextBook, which keeps an entry for a reply that streams in and reveals its text step
 * by step. The data-driven tests pin the static text rules: how far one step goes, how a new body
 * joins the rounds already held, how half-shown markdown is closed. The others drive a whole book:
 * ingest() feeds it versions of the reply r1, advancing the ManualClock runs the ticks that fall
 * due, and entryFor() and shownText() tell what has come out. Time moves just when a test advances
 * the clock, so the order of ingest and advance calls decides each result.
 */
#include "Quorlith/Stores/Chat/LiveTextBook.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every call builds the same message id, so ingesting several of these feeds successive versions
// of one reply to one entry.
AskThreadMessage reply(const QString& body, const QString& state = QStringLiteral("working"), const QJsonObject& extra = {}) {
    return chatMessage(QStringLiteral("r1"), 5, QStringLiteral("assistant"), state, body, extra);
}

QString repeated(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}

class TestLiveTextBook : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    // Built on a reference to the clock, so it is declared after it and cleanup() resets it first;
    // the book must not outlive the clock.
    std::unique_ptr<LiveTextBook> book;
    // init() hands the book a callback that reads this field, so a test can switch it after the
    // book is built.
    bool reduceMotion = false;

    // Dereferences the entry unchecked: call it only once ingest() has made an entry for that id.
    qsizetype shown(const QString& id = QStringLiteral("r1")) const { return book->entryFor(id)->shown; }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no row sees entries or
    // pending ticks from the one before.
    void init() {
        clock = std::make_unique<ManualClock>();
        book = std::make_unique<LiveTextBook>(*clock);
        reduceMotion = false;
        book->setReduceMotion([this] { return reduceMotion; });
    }
    void cleanup() {
        book.reset();
        clock.reset();
    }

    // One step of the reveal: where `shown` goes from a given place.
    void revealStep_data() {
        // The rule behind the rows: while working, a step is a twelfth of the text still hidden;
        // once settled, a fifth of it, but at least a 36th of the whole text. From there the cut
        // may move up to 12 further characters to reach a space.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<int>("to");
        const QString plain120 = QString(120, QLatin1Char('x'));
        // 120 / 12 = 10, and with no space in the next 12 characters the cut lands on 10 + 12 =
        // 22.
        QTest::newRow("working 120: a twelfth, then 12 more inside a long word") << plain120 << 0 << false << 22;
        // The step ends at 10 again, but the space at index 15 is within reach, so the cut stops
        // just before it.
        QTest::newRow("working 120: the cut stops at the first space")
            << QString(15, QLatin1Char('a')) + QLatin1Char(' ') + QString(104, QLatin1Char('b')) << 0 << false << 15;
        // 29 characters give 29 / 12 = 2, and index 2 is already a space, so nothing is added.
        QTest::newRow("working backlog under 36: two characters, then the word end")
            << QStringLiteral("ab cd ef gh ij kl mn op qr st") << 0 << false << 2;
        QTest::newRow("a step of 2 with the space right after") << QStringLiteral("abc defghijklmnopqrstuvw") << 0 << false << 3;
        QString spaced(3600, QLatin1Char('w'));
        spaced[720] = QLatin1Char(' ');
        QTest::newRow("settled 3600: a fifth first, cut at the space there") << spaced << 0 << true << 720;
        QTest::newRow("settled 3600: a fifth, then 12 more inside a word") << QString(3600, QLatin1Char('w')) << 0 << true << 732;
        // 200 characters are hidden, and a fifth of them is 40. A 36th of all 3600 is 100, which
        // wins: 3400 + 100 + 12 = 3512. Without this floor the steps would shrink and a long
        // finished answer would trail off slowly.
        QTest::newRow("settled 3600: never fewer than a 36th") << QString(3600, QLatin1Char('y')) << 3400 << true << 3512;
        QTest::newRow("the end inside the word-end reach shows all") << QString(40, QLatin1Char('z')) << 30 << true << 40;
        // A twelfth or a fifth of the one character left is 0 in whole numbers, so a step needs a
        // minimum or the reveal would never end. The result must also stop at the text's length.
        QTest::newRow("a target past the end shows all") << QStringLiteral("ab") << 1 << false << 2;
        // Emoji and combined letters count once each.
        QTest::newRow("graphemes, not UTF-16 units")
            << repeated(QStringLiteral("\U0001F600"), 12) + QStringLiteral(" tail") << 0 << false << 12;
    }
    void revealStep() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(bool, settled);
        QFETCH(int, to);
        // Both positions count graphemes. In the emoji row the twelve faces take 24 UTF-16 units,
        // yet the space after them is at 12.
        QCOMPARE(LiveTextBook::nextShown(text, from, settled), qsizetype(to));
    }

    void mergeRounds_data() {
        QTest::addColumn<QStringList>("rounds");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QStringList>("merged");
        QTest::newRow("the round grew") << QStringList{"Hello"} << "Hello world" << true << QStringList{"Hello world"};
        // The body is a prefix of the round already held, so it is taken as a late copy; text that
        // was shown never shrinks while the reply works.
        QTest::newRow("an older, shorter copy is ignored") << QStringList{"Hello world"} << "Hello" << true << QStringList{"Hello world"};
        QTest::newRow("something new starts a round")
            << QStringList{"Hello world"} << "Next part" << true << QStringList{"Hello world", "Next part"};
        // The rounds joined by a blank line, "One\n\nTwo", are a prefix of the body, so the body
        // stands for all of them. Adding it as a third round would show the first two twice.
        QTest::newRow("the whole answer as one body replaces the rounds")
            << QStringList{"One", "Two"} << "One\n\nTwo three" << true << QStringList{"One\n\nTwo three"};
        QTest::newRow("one round beginning like the join is a new round")
            << QStringList{"One"} << "Zero" << true << QStringList{"One", "Zero"};
        QTest::newRow("the final text replaces every round") << QStringList{"a", "b"} << "final" << false << QStringList{"final"};
        // Holds even though the reply is no longer working: a final message without text must not
        // wipe what has streamed in.
        QTest::newRow("an empty body changes nothing") << QStringList{"a"} << "" << false << QStringList{"a"};
        QTest::newRow("no rounds yet") << QStringList{} << "first" << true << QStringList{"first"};
        // The round's trailing spaces are ignored in the comparison. "Hi  " with two spaces is no
        // prefix of "Hi there", so comparing it raw would start a second round.
        QTest::newRow("untrimmed body against the trimmed round")
            << QStringList{"Hi  "} << "Hi there" << true << QStringList{"Hi there"};
    }
    void mergeRounds() {
        QFETCH(QStringList, rounds);
        QFETCH(QString, body);
        QFETCH(bool, working);
        QFETCH(QStringList, merged);
        QCOMPARE(LiveTextBook::mergeRounds(rounds, body, working), merged);
    }

    void joinedRounds() {
        // Each round is trimmed, the blank one is dropped, and the rest are joined by one blank
        // line. Keeping the blank round would leave a double gap.
        QCOMPARE(LiveTextBook::joinedRounds({QStringLiteral("  one \n"), QStringLiteral("   "), QStringLiteral("two")}),
                 QStringLiteral("one\n\ntwo"));
    }

    void closeOpenMarkdown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("closed");
        QTest::newRow("open fence") << "Look:\n```cpp\nint x" << "Look:\n```cpp\nint x\n```";
        // Inside an open fence the two stars are code, so the fence alone is closed and no bold
        // mark is added.
        QTest::newRow("open fence wins over bold") << "**a ```b" << "**a ```b\n```";
        // Two fences make a pair, and their six backticks must not be taken for an open inline
        // code mark either.
        QTest::newRow("closed fence") << "```a```" << "```a```";
        // An odd number of bold marks means the last one is open; the row for balanced text has
        // even counts and comes back unchanged.
        QTest::newRow("odd bold") << "some **bold" << "some **bold**";
        QTest::newRow("odd backtick") << "run `ls" << "run `ls`";
        QTest::newRow("bold and backtick") << "**a `b" << "**a `b**`";
        QTest::newRow("balanced") << "**a** `b`" << "**a** `b`";
    }
    void closeOpenMarkdown() {
        QFETCH(QString, text);
        QFETCH(QString, closed);
        QCOMPARE(LiveTextBook::closeOpenMarkdown(text), closed);
    }

    // The reveal runs on the clock: a tick at once, then every 33 ms while it advances and every 120 ms
    // while it waits for more text; it stops once everything is settled and shown.
    void revealPacing() {
        // Connected before the first ingest, so the first signal of the reply is recorded too.
        QSignalSpy changes(book.get(), &LiveTextBook::entryChanged);
        book->ingest(reply(QString(120, QLatin1Char('x'))));
        // Ingesting books a tick but reveals nothing itself; the first characters wait for the
        // clock.
        QCOMPARE(shown(), 0);
        QVERIFY(book->revealing());
        // Advancing by zero runs what is due right now, here the first tick.
        clock->advance(0);
        QCOMPARE(shown(), 22);
        QCOMPARE(clock->nextDelay(), 33);
        // One millisecond short of the delay: a tick that came early would show here.
        clock->advance(32);
        QCOMPARE(shown(), 22);
        clock->advance(1);
        // The second step works on the 98 characters left: 98 / 12 = 8, and 22 + 8 + 12 = 42.
        QCOMPARE(shown(), 22 + (98 / 12) + 12);
        // Let it catch up: then it waits at the slow tick for more text.
        while (shown() < 120) QVERIFY(clock->advance(33) > 0);
        // One more period lets a tick run with nothing left to show. The reply is still working,
        // so the reveal slows down instead of stopping.
        clock->advance(33);
        QCOMPARE(clock->nextDelay(), 120);
        book->ingest(reply(QString(120, QLatin1Char('x')), QStringLiteral("done")));
        QVERIFY(book->entryFor(QStringLiteral("r1"))->settled);
        // The done version settles the entry at once, but the reveal ends when the tick already
        // booked runs and finds nothing left to do.
        clock->advance(120);
        QVERIFY(!book->revealing());
        QCOMPARE(clock->pending(), 0);
        // On its way the reveal passes 22, 42, 60, 77, 92 and 106, so a signal for each step gives
        // more than five.
        QVERIFY(changes.count() > 5);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("r1"));
    }

    void shownTextClosesMarkdownWhileRevealing() {
        book->ingest(reply(QStringLiteral("```py\nprint(1)\n") + QString(100, QLatin1Char('q'))));
        clock->advance(0);
        // 115 / 12 = 9, so the first step is past the opening fence and the shown part needs a
        // closing one. The message passed in has an empty body: the text comes from the entry with
        // its id.
        QVERIFY(book->shownText(reply(QString())).endsWith(QStringLiteral("\n```")));
        book->ingest(reply(QStringLiteral("```py\nprint(1)\n```"), QStringLiteral("done")));
        for (int i = 0; i < 10; ++i) clock->advance(33);
        // The final text brings its own closing fence, so none is added once all of it is shown.
        QCOMPARE(book->shownText(reply(QString())), QStringLiteral("```py\nprint(1)\n```"));
    }

    void reduceMotionShowsAtOnceButStillWaitsForTheEnd() {
        reduceMotion = true;
        book->ingest(reply(QString(300, QLatin1Char('m'))));
        // No tick is needed: ingest() itself shows the whole text.
        QCOMPARE(shown(), 300);
        clock->advance(0);
        // The tick still runs, at the slow pace, because the reply has not ended.
        QCOMPARE(clock->nextDelay(), 120);
        book->ingest(reply(QString(300, QLatin1Char('m')), QStringLiteral("done")));
        clock->advance(120);
        QVERIFY(!book->revealing());
        // A settled reply whose text is then replaced is still revealed step by step.
        book->ingest(reply(QStringLiteral("A new text ") + QString(500, QLatin1Char('n')), QStringLiteral("done")));
        // The new text has 11 + 500 = 511 characters, and reduceMotion is still true here.
        QVERIFY(shown() < 511);
    }

    void firstSeenFinishedGetsNoEntry() {
        const AskThreadMessage done = reply(QStringLiteral("All set."), QStringLiteral("done"));
        book->ingest(done);
        QVERIFY(!book->entryFor(QStringLiteral("r1")));
        // With no entry to read from, the message's own body is returned.
        QCOMPARE(book->shownText(done), QStringLiteral("All set."));
        QVERIFY(!book->isLive(done));
        QVERIFY(!book->elapsedSeconds(done));
        QVERIFY(book->stepsWithLogos(done).isEmpty());
        // The state says working, but the role is user: just being in progress does not earn an
        // entry.
        book->ingest(chatMessage(QStringLiteral("q"), 4, QStringLiteral("user"), QStringLiteral("working"), QStringLiteral("hi")));
        QVERIFY(!book->entryFor(QStringLiteral("q")));
    }

    void finalTextReplacesAndClamps() {
        book->ingest(reply(QString(200, QLatin1Char('a'))));
        // The first pass runs the tick that is due at once, the next two one period each: 28, then
        // 54, then 78 characters.
        for (int i = 0; i < 3; ++i) clock->advance(i == 0 ? 0 : 33);
        const qsizetype before = shown();
        QVERIFY(before > 20);
        book->ingest(reply(QStringLiteral("short"), QStringLiteral("done")));
        // A copy, so the checks below hold this moment even when a later ingest changes the entry.
        const LiveTextBook::Entry entry = *book->entryFor(QStringLiteral("r1"));
        QCOMPARE(entry.rounds, QStringList{QStringLiteral("short")});
        QVERIFY(entry.settled);
        // 78 characters were shown, and the final text has 5. Without the clamp the position would
        // point past its end.
        QCOMPARE(entry.shown, 5);
        const QDateTime finished = *entry.finished;
        clock->advance(5000);
        book->ingest(reply(QStringLiteral("longer final words"), QStringLiteral("done")));
        // A second done message replaces the text but keeps the first finish time, so the elapsed
        // time does not grow with repeats.
        QCOMPARE(*book->entryFor(QStringLiteral("r1"))->finished, finished);
        QCOMPARE(book->entryFor(QStringLiteral("r1"))->rounds, QStringList{QStringLiteral("longer final words")});
    }

    void markStoppedFreezesWhatWasShown() {
        book->ingest(reply(QString(300, QLatin1Char('s'))));
        clock->advance(0);  // 300/12 = 25, then 12 more inside the word: 37
        // 263 characters are left: 263 / 12 = 21, and 37 + 21 + 12 = 70 is where the text freezes.
        clock->advance(33);
        const qsizetype frozen = shown();
        QVERIFY(frozen > 0 && frozen < 300);
        book->markStopped(QStringLiteral("r1"));
        QCOMPARE(book->shownText(reply(QString())), QString(frozen, QLatin1Char('s')));
        // Neither more text nor the final state may move a stopped reply; both are sent here, then
        // time enough for many ticks.
        book->ingest(reply(QString(400, QLatin1Char('s'))));
        book->ingest(reply(QString(400, QLatin1Char('s')), QStringLiteral("done")));
        clock->advance(1000);
        QCOMPARE(book->shownText(reply(QString())), QString(frozen, QLatin1Char('s')));
        // The message passed in says working, yet the stop recorded in the book decides.
        QVERIFY(!book->isLive(reply(QString())));
        QVERIFY(book->stopped().contains(QStringLiteral("r1")));
    }

    void elapsedSeconds_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("seconds");
        // Rounding 300 ms would give 0, so the result has a minimum of 1.
        QTest::newRow("0.3 s counts as 1") << 300 << 1;
        QTest::newRow("2.5 s rounds up") << 2500 << 3;
        QTest::newRow("2.4 s rounds down") << 2400 << 2;
    }
    void elapsedSeconds() {
        QFETCH(int, ms);
        QFETCH(int, seconds);
        book->ingest(reply(QStringLiteral("x")));
        // While the reply is working there is no finish time to measure to.
        QVERIFY(!book->elapsedSeconds(reply(QStringLiteral("x"))));
        clock->advance(ms);
        book->ingest(reply(QStringLiteral("x"), QStringLiteral("done")));
        // Time runs from the first ingest to the done one. The message passed here says working
        // again; the entry supplies the times.
        QCOMPARE(*book->elapsedSeconds(reply(QStringLiteral("x"))), seconds);
    }

    void stepsWithLogos() {
        const QJsonObject connector{{QStringLiteral("connectorId"), QStringLiteral("gmail")}, {QStringLiteral("toolName"), QStringLiteral("send")},
                                    {QStringLiteral("displayName"), QStringLiteral("Gmail")}, {QStringLiteral("logoUrl"), QStringLiteral("https://x/g.png")},
                                    {QStringLiteral("verb"), QStringLiteral("Sending mail")}};
        const QJsonObject logoOnly{{QStringLiteral("toolName"), QStringLiteral("look")}, {QStringLiteral("displayName"), QStringLiteral("Browser")},
                                   {QStringLiteral("logoUrl"), QStringLiteral("https://x/b.png")}, {QStringLiteral("verb"), QString()}};
        book->ingest(reply(QString(), QStringLiteral("working"), {{QStringLiteral("stepTool"), connector}}));
        book->ingest(reply(QString(), QStringLiteral("working"), {{QStringLiteral("step"), QStringLiteral("Thinking")}}));
        // The same step sent twice in a row must be listed once.
        book->ingest(reply(QString(), QStringLiteral("working"), {{QStringLiteral("step"), QStringLiteral("Thinking")}}));
        book->ingest(reply(QString(), QStringLiteral("working"), {{QStringLiteral("stepTool"), logoOnly}}));
        const LiveTextBook::Entry entry = *book->entryFor(QStringLiteral("r1"));
        // A tool step is labelled with its verb; the last one has an empty verb, so its display
        // name is used.
        QCOMPARE(entry.steps, (QStringList{QStringLiteral("Sending mail"), QStringLiteral("Thinking"), QStringLiteral("Browser")}));
        // The logos run parallel to the steps, one for each index, so a step without a logo needs
        // an empty place.
        const auto logos = book->stepsWithLogos(reply(QString()));
        QCOMPARE(logos.size(), 3);
        // This tool has both a connector id and a logo address, and the id wins; the address is
        // used when there is no id, as in the last step.
        QCOMPARE(logos.at(0), std::optional<QString>(QStringLiteral("gmail")));
        QCOMPARE(logos.at(1), std::nullopt);
        QCOMPARE(logos.at(2), std::optional<QString>(QStringLiteral("https://x/b.png")));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below it.
QL_TEST(TestLiveTextBook)
#include "tst_LiveTextBook.moc"
