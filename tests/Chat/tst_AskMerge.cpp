/*
 * Checks how AskStore::apply() folds batches of messages into the list it already holds: one row
 * per id, ordered by seq, with a version step and a signal only when something changed. Rows of a
 * turn just sent carry "local-q-" and "local-a-" ids until the service's own rows take their
 * place, and rowAlias() records who replaced whom. The single-rule tests feed small batches by
 * hand. The random test runs the same operations on the store and on PlainMerge, a slow and simple
 * model, and compares the two after each step.
 */
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

using Messages = QList<AskThreadMessage>;

// Keeps the tables below short; role, state and body are left to the fixture's defaults.
AskThreadMessage m(const QString& id, qint64 seq) { return chatMessage(id, seq); }

QStringList ids(const QList<AskThreadMessage>& messages) {
    QStringList out;
    for (const AskThreadMessage& message : messages) out << message.id;
    return out;
}

// The merge as a plain map by id, re-sorted after every change: what the store's positional merge
// must agree with. Only what random batches exercise here (no stops, streams or answered cards).
struct PlainMerge {
    // Between calls this is sorted by seq with each id once; the random test relies on that when
    // it takes the last message for the highest number.
    Messages messages;
    // From the service's id to the local id it replaced. Entries are only added, and stay even
    // when the row itself is removed later.
    QHash<QString, QString> alias;

    // Works on a copy in three passes: service questions take over local rows, then the batch is
    // merged by id, then the list is rebuilt. The takeover has to come first, because it must
    // still see which of the questions are new.
    void apply(const Messages& batch) {
        if (batch.isEmpty()) return;
        QMap<QString, AskThreadMessage> map;
        for (const AskThreadMessage& message : std::as_const(messages))
            if (!map.contains(message.id)) map.insert(message.id, message);
        bool changed = false;
        for (const AskThreadMessage& user : batch) {
            // A question that is already listed, or that took over a row before, is passed over.
            // Otherwise a repeated copy could claim a second local row with the same words.
            if (user.role != QLatin1String("user") || map.contains(user.id) || alias.contains(user.id)) continue;
            std::optional<QString> match;
            // A client id decides alone: if its local row is gone there is no match, and the words
            // are not tried instead.
            if (user.clientId) {
                if (map.contains("local-q-" + *user.clientId)) match = "local-q-" + *user.clientId;
            } else {
                // Without a client id the oldest local question with the same words is taken. With
                // two rows saying "Hello" at 3 and 5, the one at 3 goes first, and the other is
                // left for the next copy.
                const AskThreadMessage* best = nullptr;
                for (const AskThreadMessage& candidate : std::as_const(map))
                    if (candidate.id.startsWith(QLatin1String("local-q-")) && candidate.body == user.body &&
                        (!best || candidate.seq < best->seq))
                        best = &candidate;
                if (best) match = best->id;
            }
            if (!match) continue;
            // "local-q-" is 8 characters long, so "local-q-c4" leaves "c4", which also names the
            // reply row "local-a-c4".
            const QString suffix = match->mid(8);
            alias.insert(user.id, *match);
            map.remove(*match);
            // Only the first reply to this question in the same batch can take over the local
            // reply row. A reply that comes in a later batch does not replace it.
            for (const AskThreadMessage& reply : batch) {
                if (reply.role != QLatin1String("assistant") || reply.replyTo != user.id) continue;
                if (!map.contains(reply.id) && map.contains("local-a-" + suffix)) {
                    alias.insert(reply.id, "local-a-" + suffix);
                    map.remove("local-a-" + suffix);
                }
                break;
            }
            changed = true;
        }
        for (const AskThreadMessage& message : batch) {
            auto existing = map.find(message.id);
            if (existing != map.end()) {
                // Compared with the map as it stands now, so when an id comes twice in one batch
                // the later copy wins.
                if (*existing == message) continue;
                // Tells whether the body is the only difference. A working reply that goes from
                // "Hel" to "Hello" is no change to the list, which keeps "Hel"; a new state or
                // number, or the finished text, does replace the row.
                AskThreadMessage sameBody = message;
                sameBody.body = existing->body;
                if (existing->state == QLatin1String("working") && message.state == QLatin1String("working") && sameBody == *existing)
                    continue;
            }
            map.insert(message.id, message);
            changed = true;
        }
        if (!changed) return;
        messages = map.values();
        // The map hands its messages over in order of id, so messages with equal numbers end up in
        // that order. The store may order them otherwise, which is why the helpers below ignore
        // order.
        std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
    }
};

// "seq:id" of each message, sorted (equal sequence numbers may come in any order).
QStringList keys(const Messages& list) {
    QStringList out;
    out.reserve(list.size());
    for (const AskThreadMessage& message : list) out << QString::number(message.seq) + QLatin1Char(':') + message.id;
    // The sort is by text, so "10:a" comes before "2:b". That does no harm, as both sides of the
    // comparison are sorted the same way.
    out.sort();
    return out;
}

// The same messages, each once, in any order.
bool sameMessages(const Messages& got, const Messages& want) {
    QHash<QString, const AskThreadMessage*> byId;
    // Holds pointers into want, which stays unchanged for as long as they are used.
    for (const AskThreadMessage& message : want) byId.insert(message.id, &message);
    QSet<QString> seen;
    for (const AskThreadMessage& message : got) {
        const auto found = byId.constFind(message.id);
        // Fails on an unknown id, on any differing field and on a repeat. Without the last check
        // {a, a} would pass for {a}, since the set counts "a" once.
        if (found == byId.constEnd() || **found != message || seen.contains(message.id)) return false;
        seen.insert(message.id);
    }
    // Each message in got was found in want, so equal counts mean that none is left out.
    return seen.size() == want.size();
}

}

class TestAskMerge : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

    // Sends a main-chat turn whose post never answers in the test, so its local rows stay.
    QString sendHeld(const QString& words) {
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread"),
                           FakeService::Response::json("{}").held(FakeService::hold()));
        // The task is dropped on purpose. The rows are there as soon as the call returns, which is
        // what the search below builds on.
        store().send(AskStore::Turn{words});
        // Returns the part after "local-q-", by which the service's rows can refer to this turn.
        // It is empty if no such row exists, and the first one is taken if there are several.
        for (const AskThreadMessage& message : store().messages())
            if (message.id.startsWith(QLatin1String("local-q-"))) return message.id.mid(8);
        return {};
    }

private Q_SLOTS:
    void init() { world = std::make_unique<ChatWorld>(); }
    void cleanup() { world.reset(); }

    void emptyAndEqualBatchesChangeNothing() {
        store().apply({}, true);
        QCOMPARE(store().messagesVersion(), 0);
        store().apply({m("a", 1), m("b", 2)}, false);
        QCOMPARE(store().messagesVersion(), 1);
        QSignalSpy changed(world->store.get(), &AskStore::messagesChanged);
        // Asks for animation, yet nothing is emitted, because equal messages are no change.
        store().apply({m("a", 1), m("b", 2)}, true);
        QCOMPARE(store().messagesVersion(), 1);
        QCOMPARE(changed.count(), 0);
    }

    void mergeKeepsOneOfEachInOrder() {
        store().apply({m("c", 3), m("a", 1)}, false);
        // "a" comes again and "b" belongs in the middle: the first is not doubled, and the second
        // does not land at the end.
        store().apply({m("b", 2), m("a", 1), m("d", 4)}, false);
        QCOMPARE(ids(store().messages()), (QStringList{"a", "b", "c", "d"}));
    }

    void appendOnlyIsAnimated() {
        // Fills the list before the spy is set up, so that only the three calls below are counted.
        store().apply({m("a", 1), m("b", 2)}, true);
        QSignalSpy changed(world->store.get(), &AskStore::messagesChanged);
        store().apply({m("c", 3)}, true);
        store().apply({m("x", 1)}, true);  // an insertion before the end
        store().apply({m("d", 9)}, false);  // appends, but the caller does not animate
        QCOMPARE(changed.count(), 3);
        // The signal's argument is true only when the caller asked for animation and the batch
        // just added to the end. "c" meets both, "x" is inserted earlier, and "d" is added at the
        // end without the wish.
        QCOMPARE(changed.at(0).first().toBool(), true);
        QCOMPARE(changed.at(1).first().toBool(), false);
        QCOMPARE(changed.at(2).first().toBool(), false);
    }

    void isAppendOnly_data() {
        QTest::addColumn<Messages>("before");
        QTest::addColumn<Messages>("after");
        QTest::addColumn<bool>("appendOnly");
        QTest::newRow("appends after the last") << Messages{m("a", 1)} << Messages{m("a", 1), m("b", 2)} << true;
        QTest::newRow("empty before") << Messages{} << Messages{m("a", 1)} << false;
        QTest::newRow("no more messages") << Messages{m("a", 1), m("b", 2)} << Messages{m("a", 1), m("c", 3)} << false;
        // "c" has the same number as the last message. 5 is not above 5, so it does not count as
        // coming after it.
        QTest::newRow("an added one sorts before the last") << Messages{m("a", 1), m("b", 5)} << Messages{m("a", 1), m("b", 5), m("c", 5)}
                                                             << false;
        // The list grows from 1 to 2, but "a" is gone, so counting alone would give the wrong
        // result.
        QTest::newRow("an old one left") << Messages{m("a", 1)} << Messages{m("b", 2), m("c", 3)} << false;
    }
    void isAppendOnly() {
        QFETCH(Messages, before);
        QFETCH(Messages, after);
        QFETCH(bool, appendOnly);
        QCOMPARE(AskStore::isAppendOnly(before, after), appendOnly);
    }

    // The service's question (by client id) and its reply take over the local rows in one assignment,
    // and keep their identities in the timeline.
    void serviceRowsTakeOverLocalRows() {
        const QString client = sendHeld(QStringLiteral("Plan my week"));
        QVERIFY(!client.isEmpty());
        QCOMPARE(store().timeline().size(), 2);
        const qint64 version = store().messagesVersion();
        const AskThreadMessage user = chatMessage("svc-q", 7, "user", "done", "Plan my week", {{QStringLiteral("clientId"), client}});
        const AskThreadMessage answer = chatMessage("svc-a", 8, "assistant", "working", "", {{QStringLiteral("replyTo"), QStringLiteral("svc-q")}});
        store().apply({user, answer}, true);
        QCOMPARE(ids(store().messages()), (QStringList{"svc-q", "svc-a"}));
        // One step for both rows: no state in between shows a question twice or without its reply.
        QCOMPARE(store().messagesVersion(), version + 1);
        QCOMPARE(store().rowAlias().value("svc-q"), "local-q-" + client);
        QCOMPARE(store().rowAlias().value("svc-a"), "local-a-" + client);
        // The key stays the local one although the message now has the service's id, so the row on
        // screen remains the same row.
        QCOMPARE(store().timeline().at(0).key, "local-q-" + client);
        QCOMPARE(store().timeline().at(1).key, "local-a-" + client);
    }

    void withoutClientIdTheSameWordsMatch() {
        store().apply({m("old", 1)}, false);
        const QString client = sendHeld(QStringLiteral("Hello"));
        store().apply({chatMessage("svc-q", 5, "user", "done", "Other words")}, false);
        // The four are "old", the local question, the local reply and "svc-q".
        QVERIFY(store().messages().size() == 4);  // no match: the service's question is just added
        store().apply({chatMessage("svc-q2", 6, "user", "done", "Hello")}, false);
        QVERIFY(!ids(store().messages()).contains("local-q-" + client));
        QCOMPARE(store().rowAlias().value("svc-q2"), "local-q-" + client);
    }

    void aFailedQuestionIsNeverTakenOver() {
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread"), FakeService::Response::json("{}", 500));
        // Here the post is awaited, so the question is already marked as failed when the service's
        // copy arrives.
        QVERIFY(!await(store().send(AskStore::Turn{QStringLiteral("Hello")})).value.value());
        QCOMPARE(store().failed().size(), 1);
        store().apply({chatMessage("svc-q", 5, "user", "done", "Hello")}, false);
        QVERIFY(store().failed().contains(store().messages().first().id));
        // The failed question and the service's one stand side by side in spite of the same words;
        // the local reply row is no longer there.
        QCOMPARE(store().messages().size(), 2);
        QVERIFY(store().rowAlias().isEmpty());
    }

    // A reply that only grows never rewrites the list: its text lives in streamBodies and the book.
    void growingReplyLeavesTheListAlone() {
        store().apply({chatMessage("r", 1, "assistant", "working", "Hel")}, false);
        const qint64 version = store().messagesVersion();
        QSignalSpy changed(world->store.get(), &AskStore::messagesChanged);
        store().apply({chatMessage("r", 1, "assistant", "working", "Hello")}, true);
        // A shorter copy that arrives late does not cut the text back: the streamed body stays at
        // "Hello".
        store().apply({chatMessage("r", 1, "assistant", "working", "Hell")}, true);
        QCOMPARE(store().messagesVersion(), version);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store().streamBodies().value("r"), QStringLiteral("Hello"));
        // The list still holds the text from the first batch, so a reader of a growing reply has
        // to look in streamBodies() and not here.
        QCOMPARE(store().messages().first().body, QStringLiteral("Hel"));
        QCOMPARE(store().live().entryFor("r")->rounds, QStringList{QStringLiteral("Hello")});
        // Finishing is a real change: the full text moves into the list and the streamed copy is
        // dropped, so that the two cannot disagree afterwards.
        store().apply({chatMessage("r", 1, "assistant", "done", "Hello there.")}, true);
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        QCOMPARE(store().messages().first().body, QStringLiteral("Hello there."));
        QVERIFY(!store().streamBodies().contains("r"));
    }

    // Random batches, removals and state changes in any mix: the kept position index must never
    // point at a stale place (after removals, re-sorts, adopted local rows, repeated ids in a batch).
    void positionalMergeAgreesWithAPlainMerge_data() {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds, so a failing run can be repeated step by step.
        for (quint32 seed : {7u, 2026u}) QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void positionalMergeAgreesWithAPlainMerge() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        PlainMerge plain;
        // An empty body, texts that extend one another, and one that fits none of them, so that
        // replies grow, shrink and change altogether.
        const QStringList bodies{QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("x")};
        int turns = 0;
        for (int step = 0; step < 300; ++step) {
            // Half of the steps are batches (0 to 4), two in ten are turns, two are removals and
            // one is a state change. With an empty list the last two kinds do nothing.
            const int op = random.bounded(10);
            if (op < 5) {
                // A batch of service messages; ids repeat, sequence numbers may move a message.
                Messages batch;
                // The upper bound is excluded, so a batch has 1 to 4 messages.
                for (int i = random.bounded(1, 5); i > 0; --i) {
                    const int n = random.bounded(30);
                    // An id usually keeps its number, "m7" being 15. One time in four it gets
                    // another from 1 to 79, which makes a known message move.
                    const qint64 seq = random.bounded(4) == 0 ? random.bounded(1, 80) : n * 2 + 1;
                    batch << chatMessage(QStringLiteral("m%1").arg(n), seq, QStringLiteral("assistant"),
                                         random.bounded(2) ? QStringLiteral("working") : QStringLiteral("done"),
                                         bodies.at(random.bounded(bodies.size())));
                }
                if (!plain.messages.isEmpty() && random.bounded(2) == 0) {
                    // A later copy of any message there, the service's takeovers included.
                    AskThreadMessage later = plain.messages.at(random.bounded(int(plain.messages.size())));
                    // State and text both change, so a working reply is really replaced and not
                    // passed over as merely growing.
                    later.state = QStringLiteral("done");
                    later.body = QStringLiteral("final");
                    batch << later;
                }
                store().apply(batch, true);
                plain.apply(batch);
            } else if (op < 7) {
                // A turn's local rows, then (often) the service's copies, by client id or by words.
                const QString client = QStringLiteral("c%1").arg(++turns);
                const qint64 top = plain.messages.isEmpty() ? 0 : plain.messages.last().seq;
                // The words contain the client, so a match by words can only find this turn's
                // question.
                const Messages local{chatMessage("local-q-" + client, top + 1, "user", "done", "words " + client),
                                     chatMessage("local-a-" + client, top + 2, "assistant", "working")};
                store().apply(local, false);
                plain.apply(local);
                // One turn in four gets no copies, and its local rows stay for later steps to
                // move, remove or mark.
                if (random.bounded(4) != 0) {
                    QJsonObject extra;
                    // About half of the copies name the client; the others have to be matched by
                    // their words.
                    if (random.bounded(2)) extra.insert(QStringLiteral("clientId"), client);
                    // Mostly after everything (the list stays in order as the rows leave), else anywhere.
                    const qint64 seq = random.bounded(3) != 0 ? top + 3 : random.bounded(1, 90);
                    const QJsonObject replyTo{{QStringLiteral("replyTo"), QString("q-" + client)}};
                    const Messages copies{chatMessage("q-" + client, seq, "user", "done", "words " + client, extra),
                                          chatMessage("a-" + client, seq + 1, "assistant", "working", "", replyTo)};
                    store().apply(copies, true);
                    plain.apply(copies);
                }
            } else if (op < 9 && !plain.messages.isEmpty()) {
                // A copy of the id, since the message it came from is about to be removed.
                const QString id = plain.messages.at(random.bounded(int(plain.messages.size()))).id;
                // Any row can be picked here, the service's as well, so the position index is
                // tested with gaps all over the list.
                store().removeLocalRows({id});
                plain.messages.removeIf([&](const AskThreadMessage& m) { return m.id == id; });
            } else if (!plain.messages.isEmpty()) {
                const QString id = plain.messages.at(random.bounded(int(plain.messages.size()))).id;
                store().setState(id, QStringLiteral("failed"));
                for (AskThreadMessage& m : plain.messages)
                    if (m.id == id) {
                        m.state = QStringLiteral("failed");
                        break;
                    }
            }
            // Compared after each step, so a failure points at the operation that caused it and
            // not at a later effect.
            QCOMPARE(keys(store().messages()), keys(plain.messages));
            QVERIFY(sameMessages(store().messages(), plain.messages));
            // The two checks above ignore order, so it is tested by itself. Equal numbers may
            // stand in either order.
            QVERIFY(std::is_sorted(store().messages().cbegin(), store().messages().cend(),
                                   [](const auto& a, const auto& b) { return a.seq < b.seq; }));
        }
        // The plain merge never removes an alias, so one comparison at the end covers the
        // takeovers of all steps.
        QCOMPARE(store().rowAlias(), plain.alias);
    }

    void stoppedReplyStaysFrozen() {
        store().apply({chatMessage("r", 1, "assistant", "working", QString(200, QLatin1Char('w')))}, false);
        world->clock.advance(0);
        store().stop();
        const QString frozen = store().messages().first().body;
        // The stop keeps the part of the reply that was out by then: some of the 200 characters,
        // but not all.
        QVERIFY(!frozen.isEmpty() && frozen.size() < 200);
        // A longer copy still marked as working neither adds text nor turns the state back from
        // stopped.
        store().apply({chatMessage("r", 1, "assistant", "working", QString(400, QLatin1Char('w')))}, true);
        QCOMPARE(store().messages().first().body, frozen);
        QCOMPARE(store().messages().first().state, QStringLiteral("stopped"));
        // The finished copy does change the state to done, but the text stays where the stop cut
        // it.
        store().apply({chatMessage("r", 1, "assistant", "done", QString(400, QLatin1Char('w')))}, true);
        QCOMPARE(store().messages().first().body, frozen);
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
    }
};

QL_TEST(TestAskMerge)
#include "tst_AskMerge.moc"
