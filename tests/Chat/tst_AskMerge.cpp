#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Messages = QList<AskThreadMessage>;

AskThreadMessage m(const QString& id, qint64 seq) { return chatMessage(id, seq); }

QStringList ids(const QList<AskThreadMessage>& messages) {
    QStringList out;
    for (const AskThreadMessage& message : messages) out << message.id;
    return out;
}

}

class TestAskMerge : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    AskStore& store() { return *world->store; }

    // Sends a main-chat turn whose post never answers in the test, so its local rows stay.
    QString sendHeld(const QString& words) {
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread"),
                           FakeService::Response{200, "{}", "application/json", {}, 60000});
        store().send(AskStore::Turn{words});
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
        store().apply({m("a", 1), m("b", 2)}, true);
        QCOMPARE(store().messagesVersion(), 1);
        QCOMPARE(changed.count(), 0);
    }

    void mergeKeepsOneOfEachInOrder() {
        store().apply({m("c", 3), m("a", 1)}, false);
        store().apply({m("b", 2), m("a", 1), m("d", 4)}, false);
        QCOMPARE(ids(store().messages()), (QStringList{"a", "b", "c", "d"}));
    }

    void appendOnlyIsAnimated() {
        store().apply({m("a", 1), m("b", 2)}, true);
        QSignalSpy changed(world->store.get(), &AskStore::messagesChanged);
        store().apply({m("c", 3)}, true);
        store().apply({m("x", 1)}, true);  // an insertion before the end
        store().apply({m("d", 9)}, false);  // appends, but the caller does not animate
        QCOMPARE(changed.count(), 3);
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
        QTest::newRow("an added one sorts before the last") << Messages{m("a", 1), m("b", 5)} << Messages{m("a", 1), m("b", 5), m("c", 5)}
                                                             << false;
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
        QCOMPARE(store().messagesVersion(), version + 1);
        QCOMPARE(store().rowAlias().value("svc-q"), "local-q-" + client);
        QCOMPARE(store().rowAlias().value("svc-a"), "local-a-" + client);
        QCOMPARE(store().timeline().at(0).key, "local-q-" + client);
        QCOMPARE(store().timeline().at(1).key, "local-a-" + client);
    }

    void withoutClientIdTheSameWordsMatch() {
        store().apply({m("old", 1)}, false);
        const QString client = sendHeld(QStringLiteral("Hello"));
        store().apply({chatMessage("svc-q", 5, "user", "done", "Other words")}, false);
        QVERIFY(store().messages().size() == 4);  // no match: the service's question is just added
        store().apply({chatMessage("svc-q2", 6, "user", "done", "Hello")}, false);
        QVERIFY(!ids(store().messages()).contains("local-q-" + client));
        QCOMPARE(store().rowAlias().value("svc-q2"), "local-q-" + client);
    }

    void aFailedQuestionIsNeverTakenOver() {
        world->service->on(QStringLiteral("POST"), QStringLiteral("/api/world/ask/thread"), FakeService::Response::json("{}", 500));
        QVERIFY(!await(store().send(AskStore::Turn{QStringLiteral("Hello")})).value.value());
        QCOMPARE(store().failed().size(), 1);
        store().apply({chatMessage("svc-q", 5, "user", "done", "Hello")}, false);
        QVERIFY(store().failed().contains(store().messages().first().id));
        QCOMPARE(store().messages().size(), 2);
        QVERIFY(store().rowAlias().isEmpty());
    }

    // A reply that only grows never rewrites the list: its text lives in streamBodies and the book.
    void growingReplyLeavesTheListAlone() {
        store().apply({chatMessage("r", 1, "assistant", "working", "Hel")}, false);
        const qint64 version = store().messagesVersion();
        QSignalSpy changed(world->store.get(), &AskStore::messagesChanged);
        store().apply({chatMessage("r", 1, "assistant", "working", "Hello")}, true);
        store().apply({chatMessage("r", 1, "assistant", "working", "Hell")}, true);
        QCOMPARE(store().messagesVersion(), version);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store().streamBodies().value("r"), QStringLiteral("Hello"));
        QCOMPARE(store().messages().first().body, QStringLiteral("Hel"));
        QCOMPARE(store().live().entryFor("r")->rounds, QStringList{QStringLiteral("Hello")});
        store().apply({chatMessage("r", 1, "assistant", "done", "Hello there.")}, true);
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
        QCOMPARE(store().messages().first().body, QStringLiteral("Hello there."));
        QVERIFY(!store().streamBodies().contains("r"));
    }

    void stoppedReplyStaysFrozen() {
        store().apply({chatMessage("r", 1, "assistant", "working", QString(200, QLatin1Char('w')))}, false);
        world->clock.advance(0);
        store().stop();
        const QString frozen = store().messages().first().body;
        QVERIFY(!frozen.isEmpty() && frozen.size() < 200);
        store().apply({chatMessage("r", 1, "assistant", "working", QString(400, QLatin1Char('w')))}, true);
        QCOMPARE(store().messages().first().body, frozen);
        QCOMPARE(store().messages().first().state, QStringLiteral("stopped"));
        store().apply({chatMessage("r", 1, "assistant", "done", QString(400, QLatin1Char('w')))}, true);
        QCOMPARE(store().messages().first().body, frozen);
        QCOMPARE(store().messages().first().state, QStringLiteral("done"));
    }
};

QL_TEST(TestAskMerge)
#include "tst_AskMerge.moc"
