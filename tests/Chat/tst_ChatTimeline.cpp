/*
 * Feeds short lists of messages to the timeline builder and compares the rows that come out,
 * written as one line of text. The folding cases run twice: once in a single pass, and once with
 * the builder read at each possible point and then continued. The store's tests hold its kept
 * timeline against one built from scratch, since going on from the last one must never give other
 * rows. The rest covers notes, their ids and their symbols.
 */
#include "Quorlith/Stores/Chat/ChatTimeline.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

using Messages = QList<AskThreadMessage>;

// A status line of bot-a. The extra fields go in last, so one with the same name replaces the
// default: {"employeeId": "bot-b"} makes it another bot's line, while "approvalStatus" is added to
// what is there.
AskThreadMessage system(const QString& id, qint64 seq, const QString& body, const QJsonObject& extra = {}) {
    QJsonObject more{{QStringLiteral("kind"), QStringLiteral("status")}, {QStringLiteral("employeeId"), QStringLiteral("bot-a")}};
    for (auto it = extra.begin(); it != extra.end(); ++it) more.insert(it.key(), it.value());
    return chatMessage(id, seq, QStringLiteral("system"), QStringLiteral("done"), body, more);
}

// Has no kind, so it counts as an ordinary reply. The words are the same each time and yet two
// replies in a row are not folded.
AskThreadMessage botReply(const QString& id, qint64 seq, const QString& bot) {
    return chatMessage(id, seq, QStringLiteral("assistant"), QStringLiteral("done"), QStringLiteral("Done."),
                       {{QStringLiteral("employeeId"), bot}});
}

// Its one card is what makes it a row of its own; compactNotices takes the card away to reach the
// other case.
AskThreadMessage notice(const QString& id, qint64 seq, const QString& body) {
    return chatMessage(id, seq, QStringLiteral("system"), QStringLiteral("done"), body,
                       {{QStringLiteral("kind"), QStringLiteral("notice")},
                        {QStringLiteral("cards"), QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("open")},
                                                                        {QStringLiteral("label"), QStringLiteral("Open")},
                                                                        {QStringLiteral("approvalId"), QStringLiteral("a1")},
                                                                        {QStringLiteral("faceId"), false}}}}});
}

// Each entry as "m:<key>" or "n:<text>", joined with " | ".
QString describe(const QList<ChatEntry>& entries) {
    // Messages show their key and not their id, so an alias is visible in the result. Notes show
    // only their text, so a test that cares for a note's id or symbol checks it separately. No
    // entries give an empty string.
    QStringList parts;
    for (const ChatEntry& e : entries)
        parts << (e.kind == ChatEntry::Kind::message ? QStringLiteral("m:") + e.key : QStringLiteral("n:") + e.text);
    return parts.join(QStringLiteral(" | "));
}

// The note goes behind the message with the sequence given, and 0 puts it before the first. The id
// is random, so two builds can only be compared when they share the same note objects.
LocalNote localNote(qint64 after, const QString& text) { return LocalNote{QUuid::createUuid(), after, text, QStringLiteral("info.circle")}; }

}

class TestChatTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folding_data() {
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QString>("rows");
        // Lines are alike when they differ only in their numbers, even if 3 becomes 15 and the
        // digits grow. The first stays as a row and the other four are counted: 5 - 1 = 4.
        QTest::newRow("five alike fold into one and a count")
            << Messages{system("s1", 1, "Checked 3 mails at 10:01"), system("s2", 2, "Checked 4 mails at 10:02"),
                        system("s3", 3, "Checked 15 mails at 10:03"), system("s4", 4, "Checked 1 mails at 10:04"),
                        system("s5", 5, "Checked 9 mails at 10:05")}
            << "m:s1 | n:4 more like this";
        QTest::newRow("one more is said in the singular")
            << Messages{system("s1", 1, "Run 1"), system("s2", 2, "Run 2")} << "m:s1 | n:1 more like this";
        // The pending line gets a row of its own, and s4 folds behind that one. The result is two
        // counts of 1, not one count of 3.
        QTest::newRow("a pending approval breaks the run")
            << Messages{system("s1", 1, "Run 1"), system("s2", 2, "Run 2"),
                        system("s3", 3, "Run 3", {{QStringLiteral("approvalStatus"), QStringLiteral("pending")}}),
                        system("s4", 4, "Run 4")}
            << "m:s1 | n:1 more like this | m:s3 | n:1 more like this";
        // The words match but the bot does not, so the second line is drawn, with a hand-off
        // before it as for a reply.
        QTest::newRow("another bot's line is not alike")
            << Messages{system("s1", 1, "Run 1"), system("s2", 2, "Run 2", {{QStringLiteral("employeeId"), QStringLiteral("bot-b")}})}
            << "m:s1 | n:handoff:bot-a>bot-b | m:s2";
        // The hidden ones come first in the list and still leave no trace: the row for "a" is the
        // first.
        QTest::newRow("sequence 0 and below never show")
            << Messages{botReply("z", 0, "bot-a"), botReply("n", -1, "bot-a"), botReply("a", 1, "bot-a")} << "m:a";
        // Only a change of bot makes a hand-off: a to b stays with bot-a, b to c goes over to
        // bot-b.
        QTest::newRow("hand-off before another bot's reply, not before the first")
            << Messages{botReply("a", 1, "bot-a"), botReply("b", 2, "bot-a"), botReply("c", 3, "bot-b")}
            << "m:a | m:b | n:handoff:bot-a>bot-b | m:c";
        // Nothing at all comes out, not even the note about the expiry.
        // expiredApprovalShowsItsNote has the case where that note is drawn.
        QTest::newRow("a settled approval is not drawn")
            << Messages{chatMessage("x", 1, "assistant", "done", "Send it?", {{QStringLiteral("approvalStatus"), QStringLiteral("expired")}})}
            << "";
        QTest::newRow("jobs are not drawn")
            << Messages{chatMessage("j", 1, "assistant", "done", "job", {{QStringLiteral("kind"), QStringLiteral("job")}}), botReply("a", 2, "bot-a")}
            << "m:a";
    }
    // No notes and no aliases are given, so the rows come from the messages alone.
    void folding() {
        QFETCH(Messages, messages);
        QFETCH(QString, rows);
        QCOMPARE(describe(ChatTimeline::build(messages, {}, {}, 0, std::nullopt)), rows);
    }

    // A builder that read the timeline part way and went on gives what one pass gives, wherever it
    // was read: a run of alike lines open at the read goes on, and its count note keeps its id.
    void builderGoesOn_data() { folding_data(); }
    void builderGoesOn() {
        QFETCH(Messages, messages);
        // Made once and used for both builds, because their ids are random and the entries are
        // compared whole. The second note falls after sequence 2, which in several cases lies
        // inside a run of alike lines.
        const QList<LocalNote> notes{localNote(0, QStringLiteral("first")), localNote(2, QStringLiteral("after two"))};
        const QList<ChatEntry> whole = ChatTimeline::build(messages, notes, {}, 0, std::nullopt);
        // Goes from a read before the first message to a read after the last, where nothing more
        // is added and the second read has to give the same again.
        for (qsizetype at = 0; at <= messages.size(); ++at) {
            ChatTimeline::Builder builder(notes, {}, 0, std::nullopt);
            for (qsizetype i = 0; i < at; ++i) builder.add(messages.at(i));
            (void)builder.entries();
            // The read above must leave the open run open. If it closed it, s3 after s1 and s2
            // would start a new row here instead of raising the count from 1 to 2.
            for (qsizetype i = at; i < messages.size(); ++i) builder.add(messages.at(i));
            QVERIFY2(builder.entries() == whole, qPrintable(QStringLiteral("read after %1: %2").arg(at).arg(describe(builder.entries()))));
        }
    }

    // The store goes on from its last timeline when messages only came after the last one, and builds
    // anew when an older one changed.
    void storeGoesOnOnlyWhenTheChatGrewAtItsEnd() {
        ChatWorld world;
        AskStore& store = *world.store;
        // Ends in an open run, so the next batch has to change a note already in the timeline and
        // not only append rows.
        store.apply({system("s1", 1, "Run 1"), system("s2", 2, "Run 2")}, false);
        QCOMPARE(describe(store.timeline()), QStringLiteral("m:s1 | n:1 more like this"));
        store.apply({system("s3", 3, "Run 3"), botReply("a", 4, "bot-b")}, true);
        QCOMPARE(store.timeline(), ChatTimeline::build(store.messages(), {}, {}, 0, std::nullopt));
        // s3 joined the run begun in the first batch: its count went from 1 to 2 and no second
        // note came.
        QCOMPARE(describe(store.timeline()), QStringLiteral("m:s1 | n:2 more like this | n:handoff:bot-a>bot-b | m:a"));
        // A copy of "a", the fourth message. It keeps its id and sequence, so the store takes it
        // as a change to that message and not as a new one.
        AskThreadMessage changed = store.messages().at(3);
        changed.body = QStringLiteral("Done again.");
        changed.updatedAt = QStringLiteral("2026-12-17T10:00:00Z");
        // One batch both changes an older message and adds one at the end. That the chat grew is
        // therefore not enough to go on from the last timeline, which would still hold the old
        // words.
        store.apply({changed, botReply("b", 5, "bot-b")}, true);
        QCOMPARE(store.timeline(), ChatTimeline::build(store.messages(), {}, {}, 0, std::nullopt));
        // Entry 3 is the message "a": before it stand s1, the count and the hand-off.
        QCOMPARE(store.timeline().at(3).message.body, QStringLiteral("Done again."));
    }

    void expiredApprovalShowsItsNote() {
        // An expired approval is not drawn by itself (showsInChat), so its note only follows a drawn
        // message that carries the status: a user's message.
        const auto entries = ChatTimeline::build(
            {chatMessage("x", 1, "user", "done", "ok", {{QStringLiteral("approvalStatus"), QStringLiteral("expired")}})}, {}, {}, 0,
            std::nullopt);
        QCOMPARE(describe(entries), QStringLiteral("m:x | n:This request ran out with no answer. Nothing was done."));
        // The note's id comes from its message's id, so it is the same after each build.
        QCOMPARE(entries.last().id, QStringLiteral("expired-x"));
        QCOMPARE(entries.last().symbol, QStringLiteral("clock.badge.xmark"));
    }

    // The two lengths on either side of the limit: 240 is still a note, 241 is not.
    void compactNotices_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("note");
        QTest::newRow("240 characters: a note") << 240 << true;
        QTest::newRow("241 characters: a row") << 241 << false;
    }
    void compactNotices() {
        QFETCH(int, length);
        QFETCH(bool, note);
        // A notice with cards is a row whatever its length.
        AskThreadMessage message = notice("n1", 1, QString(length, QLatin1Char('e')));
        QCOMPARE(ChatTimeline::build({message}, {}, {}, 0, std::nullopt).first().kind, ChatEntry::Kind::message);
        // Without cards a notice is drawn only while working; then its length decides.
        message.cards.clear();
        // The state has to change together with the cards: a finished notice without cards would
        // not be drawn, and first() below would have no entry to read.
        message.state = QStringLiteral("working");
        const auto entries = ChatTimeline::build({message}, {}, {}, 0, std::nullopt);
        QCOMPARE(entries.first().kind == ChatEntry::Kind::note, note);
        // The note stands in for the message and keeps its id.
        if (note) QCOMPARE(entries.first().id, QStringLiteral("n1"));
    }

    void noticeSymbols_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("symbol");
        // The capitals show that case is ignored. Words that match nothing get the plain
        // "info.circle", as in the last row.
        QTest::newRow("failed") << "The run FAILED" << "exclamationmark.triangle";
        QTest::newRow("model") << "Fell back to another model" << "cpu";
        QTest::newRow("computer") << "Your computer is offline" << "desktopcomputer";
        QTest::newRow("handoff") << "Handed to Sam" << "arrow.triangle.branch";
        QTest::newRow("other") << "Good morning" << "info.circle";
    }
    void noticeSymbols() {
        QFETCH(QString, words);
        QFETCH(QString, symbol);
        // The message has no kind, so the symbol is found from its words alone.
        QCOMPARE(ChatTimeline::noticeSymbol(chatMessage("n", 1, "system", "done", words)), symbol);
    }

    void localNotesAndAliases() {
        const LocalNote first = localNote(0, QStringLiteral("first"));
        // Sequence 9 belongs to no message, so the third note has no place and is missing from the
        // rows below.
        const QList<LocalNote> notes{first, localNote(2, QStringLiteral("after two")), localNote(9, QStringLiteral("nowhere"))};
        // Maps the service's id to the local one. The message's row goes by the local id as its
        // key, while svc-a has no alias and keeps its own.
        const QHash<QString, QString> alias{{QStringLiteral("svc-q"), QStringLiteral("local-q-1")}};
        const auto entries = ChatTimeline::build(
            {chatMessage("svc-q", 1, "user", "done", "hi"), botReply("svc-a", 2, "bot-a")}, notes, alias, 0, std::nullopt);
        QCOMPARE(describe(entries), QStringLiteral("n:first | m:local-q-1 | m:svc-a | n:after two"));
        // A local note's id is its UUID without braces and in capitals; toString() gives small
        // letters, hence the toUpper().
        QCOMPARE(entries.first().id, first.id.toString(QUuid::WithoutBraces).toUpper());
    }

    // The store keeps the last timeline by a key of counters: reading it again costs nothing, and any
    // change of the messages, the notes or the aliases builds it anew.
    void storeCachesByCounters() {
        ChatWorld world;
        AskStore& store = *world.store;
        store.apply({botReply("a", 1, "bot-a")}, false);
        // Points at the list the store keeps, so it is only used before the first change; after
        // that the list may be another.
        const QList<ChatEntry>* first = &store.timeline();
        QCOMPARE(first->size(), 1);
        QCOMPARE(&store.timeline(), first);
        // A copy, unlike the pointer above. The last check shows that later changes to the store's
        // list do not reach it.
        const QList<ChatEntry> before = store.timeline();
        store.addLocalNote(QStringLiteral("note"), QStringLiteral("info.circle"));
        // The rows grow from 1 to 2 with the note and to 3 with the next message. A counter left
        // out of the key would return the older, shorter list here.
        QCOMPARE(store.timeline().size(), 2);
        store.apply({botReply("b", 2, "bot-a")}, false);
        QCOMPARE(store.timeline().size(), 3);
        QCOMPARE(before.size(), 1);
    }
};

QL_TEST(TestChatTimeline)
#include "tst_ChatTimeline.moc"
