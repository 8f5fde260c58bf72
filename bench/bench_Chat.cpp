/*
 * Times the chat store against a 10,000-message thread and prints medians in milliseconds; the
 * checks cover the stored result, not the speed. One generated JSON page feeds all three
 * measurements. The first decodes and merges it in memory, the second fetches it through the local
 * test server, and the third preloads it and streams 400 short pieces into its last message. That
 * third run compares two clocks: one starts at the server's write, the other when the bytes reach
 * the GUI thread.
 */
#include "Quorlith/Stores/Chat/AskStore.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include "Quorlith/Service/ServerEvents.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <chrono>

namespace {

// The printed texts spell out "10,000-message", so a change here needs the same change there. Keep
// it even: bigThread gives even numbers to the assistant, and the last message has to be the
// assistant's unfinished reply.
constexpr int threadSize = 10000;

// A thread page of `count` messages, the last a reply still being written.
QByteArray bigThread(int count) {
    QList<QJsonObject> messages;
    messages.reserve(count);
    // Counting from 1 keeps id and sequence number in step: m1 is the user's, m2 the assistant's,
    // and m10000 is the one left in the "working" state.
    for (int i = 1; i <= count; ++i) {
        const bool user = i % 2 == 1;
        messages.append(wireMessage(QStringLiteral("m%1").arg(i), i, user ? QStringLiteral("user") : QStringLiteral("assistant"),
                                    i == count ? QStringLiteral("working") : QStringLiteral("done"),
                                    QStringLiteral("Message number %1 with a few words of text in it, like a real chat line.").arg(i),
                                    {{QStringLiteral("employeeId"), QStringLiteral("ops")}, {QStringLiteral("threadId"), QStringLiteral("t-main")}}));
    }
    return threadAnswer(messages, count);
}

// Notes when the network layer hands the GUI thread news of a reply (bytes that arrived): the first
// queued call to a network reply after it is armed.
class ArrivalWatch final : public QObject {
public:
    std::optional<std::chrono::steady_clock::time_point> arrived;
    void arm() { arrived.reset(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first match after arm() counts, so later queued calls for the same token can't
        // move the time forward. A filter runs before the event is delivered, so the time is taken
        // before the reply handles its bytes.
        if (!arrived && event->type() == QEvent::MetaCall && qobject_cast<QNetworkReply*>(watched))
            arrived = std::chrono::steady_clock::now();
        // False lets the event go on to its receiver; true would swallow it and the stream would
        // stall.
        return false;
    }
};

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty. With an
// even count it takes the upper of the two middle values: index 200 of 400.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// For 400 values and p = 99 the index is 400 * 99 / 100 = 396, the fourth largest. The min keeps p
// = 100 on the last element; an empty list is not allowed here either.
double percentile(QList<double> values, int p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, values.size() * p / 100));
}

}

// Figures of the chat store: a large thread's load and merge, and a streamed token's way into the store.
class BenchChat : public QObject {
    Q_OBJECT
    TestPreferences preferences;
private Q_SLOTS:
    void loadAndMerge() {
        const QByteArray page = bigThread(threadSize);
        QList<double> parse, decode, firstApply, sameAgain, oneMore;
        for (int round = 0; round < 7; ++round) {
            // A new world each round, so the first merge meets a store that has not yet been given
            // this page.
            ChatWorld world;
            QElapsedTimer clock;
            clock.start();
            const auto json = Json::parse(page);
            parse.append(double(clock.nsecsElapsed()) / 1e6);
            const AskThreadView view = AskThreadView::fromJson(json);
            // The clock is not restarted after the parse, so this figure includes it. If the parse
            // takes 30 ms and the conversion 20 ms, decode records 50.
            decode.append(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            world.store->apply(view.messages, false);
            firstApply.append(double(clock.nsecsElapsed()) / 1e6);
            QCOMPARE(world.store->messages().size(), threadSize);
            clock.restart();
            world.store->apply(view.messages, true);
            sameAgain.append(double(clock.nsecsElapsed()) / 1e6);
            // Built before the clock restarts, so only the merge is timed. Its sequence number
            // follows the page's last one.
            const AskThreadMessage next = chatMessage(QStringLiteral("new"), threadSize + 1);
            clock.restart();
            world.store->apply({next}, true);
            oneMore.append(double(clock.nsecsElapsed()) / 1e6);
        }
        qInfo("10,000-message thread: decode %.1f ms (of which the JSON parse %.1f ms), first merge %.1f ms (load and merge "
              "%.1f ms); the same page again %.1f ms; one new message %.2f ms (medians of 7)",
              median(decode), median(parse), median(firstApply), median(decode) + median(firstApply), median(sameAgain),
              median(oneMore));
    }

    // The whole first load of a named chat from the local server: request, decode and merge.
    void loadFromTheService() {
        const QByteArray page = bigThread(threadSize);
        QList<double> times;
        for (int round = 0; round < 5; ++round) {
            // Set before the world is built, so the chat's name is already there whenever the
            // store reads it. It is removed after the last round so that it doesn't carry over to
            // later tests.
            preferences.app().setString(QStringLiteral("quorlith.ask.chat.v1"), QStringLiteral("c1"));
            ChatWorld world(true);
            // With a charset in the type the test server sends the page as it is; for plain
            // "application/json" it compresses it first (brotli), which costs the server seconds.
            world.service->on(QStringLiteral("GET"), QStringLiteral("/api/world/ask/thread"),
                              FakeService::Response{200, page, "application/json; charset=utf-8"});
            QElapsedTimer clock;
            clock.start();
            QVERIFY(await(world.store->load()).ok());
            times.append(double(clock.nsecsElapsed()) / 1e6);
            QCOMPARE(world.store->messages().size(), threadSize);
        }
        preferences.app().remove(QStringLiteral("quorlith.ask.chat.v1"));
        qInfo("10,000-message thread loaded from the local server (request, %.1f MB of JSON, decode, merge): median %.1f ms "
              "(of 5)",
              double(page.size()) / 1e6, median(times));
    }

    void streamedToken() {
        ChatWorld world;
        world.store->apply(AskThreadView::fromJson(Json::parse(bigThread(threadSize))).messages, false);
        // The id of the page's last message, the one still in the "working" state.
        const QString reply = QStringLiteral("m%1").arg(threadSize);
        auto stream = world.service->stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        world.store->streamReply(reply);
        // Waiting for the connection here keeps its cost out of the first token's time.
        QVERIFY(waitUntil([&] { return stream->opened(); }));
        // Compared again after the loop: streamed text must land in streamBodies() without
        // changing the message list's version.
        const qint64 version = world.store->messagesVersion();
        // From the bytes' arrival in the GUI thread to the store's text: the reading of the stream
        // and the store's work, without the loopback and the network thread.
        auto* events = world.store->findChild<ServerEventStream*>();
        QVERIFY(events);
        ArrivalWatch watch;
        qApp->installEventFilter(&watch);
        QList<double> afterArrival;
        std::optional<std::chrono::steady_clock::time_point> stored;
        // Qt calls directly connected slots in the order they were connected, so this one runs
        // after those connected to the signal before it. Connecting it ahead of streamReply could
        // take the time too early.
        connect(events, &ServerEventStream::eventReceived, &watch, [&] { stored = std::chrono::steady_clock::now(); });
        QList<double> times;
        QString expected = world.store->messages().last().body;
        for (int i = 0; i < 400; ++i) {
            const QString piece = QStringLiteral(" token%1").arg(i);
            expected += piece;
            const QByteArray bytes = sse(QStringLiteral("delta"), {{QStringLiteral("text"), piece}});
            // Both times are cleared before the push, so a token can't be paired with the times of
            // the one before it.
            watch.arm();
            stored.reset();
            QElapsedTimer clock;
            clock.start();
            stream->push(bytes);
            // Comparing sizes is cheap enough to repeat on each turn; the text itself is compared
            // once, after the loop. The five-second limit keeps a missing token from hanging the
            // run.
            while (world.store->streamBodies().value(reply).size() != expected.size() && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            times.append(double(clock.nsecsElapsed()) / 1e6);
            // A token counts only when both times were noted and in the right order, so this list
            // can be shorter than 400. The printed line gives its size.
            if (watch.arrived && stored && *stored >= *watch.arrived)
                afterArrival.append(std::chrono::duration<double, std::milli>(*stored - *watch.arrived).count());
        }
        qApp->removeEventFilter(&watch);
        // median() and percentile() need at least one value.
        QVERIFY(!afterArrival.isEmpty());
        QCOMPARE(world.store->streamBodies().value(reply), expected);
        QCOMPARE(world.store->messagesVersion(), version);
        qInfo("a streamed token, from its bytes' arrival in the GUI thread to the store's text of its reply in a "
              "10,000-message chat: median %.3f ms, p99 %.3f ms (%lld of 400 tokens timed)",
              median(afterArrival), percentile(afterArrival, 99), qint64(afterArrival.size()));
        qInfo("the same, from the local server's write (loopback and the network thread included): median %.3f ms, "
              "p99 %.3f ms; message list rewritten 0 times in 400 tokens",
              median(times), percentile(times, 99));
    }
};

QL_TEST(BenchChat)
#include "bench_Chat.moc"
