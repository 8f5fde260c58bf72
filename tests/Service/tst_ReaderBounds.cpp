/*
 * Checks the upper limits on what is read from a server: the line and data limits of the event
 * stream parser, and the size limit on whole answers. The parser is driven directly with prepared
 * bytes, while the stream, plain request and first-run cases go through a FakeService over the
 * network. Passing a limit must keep what was handed on before it and then end with the unreadable
 * text or a server error. Sizes are mostly built from the limits' own constants, so those cases
 * move along when a limit changes.
 */
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/Network.h"
#include "Quorlith/Service/ServerEvents.h"
#include "Quorlith/Stores/FirstRun/FirstRunService.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// Expected both from a stream and from a plain request that passes its limit, so the two readers
// must keep the same wording.
const QString unreadable = QStringLiteral("The server sent something unreadable.");

QString describe(const QList<ServerEvent>& events) {
    QStringList parts;
    for (const ServerEvent& e : events) parts << e.name + QLatin1Char('|') + QString::fromUtf8(e.data);
    return parts.join(QLatin1Char(';'));
}

// Data lines that each end with "}" while the object they build stays open: "{"k":[{}" then ",{...}"
// lines, closed by "]}" once the data is about `bytes` long.
QByteArray growingObject(qsizetype bytes, qsizetype* lines = nullptr) {
    // Each piece is 7 + 1000 + 2 = 1009 bytes and starts with a comma, so it can follow the {}
    // that opens the array.
    const QByteArray piece = ",{\"p\":\"" + QByteArray(1000, 'x') + "\"}";
    QByteArray stream = "event: big\ndata: {\"k\":[{}\n";
    qsizetype data = 8, count = 1;
    // Data lines are joined by a line feed, so a piece adds 1010 bytes. The 3 keeps room for the
    // closing line feed and ]}, which leaves the finished data below the requested size but at
    // most 1010 bytes below it.
    while (data + 1 + piece.size() + 3 < bytes) {
        stream += "data: " + piece + "\n";
        data += 1 + piece.size();
        ++count;
    }
    stream += "data: ]}\n";
    if (lines) *lines = count + 1;
    return stream;
}

}

// Covers the parser alone first, then one live stream. The parser counts its JSON parses, which
// lets the cases check the work done and not just the events.
class TestEventStreamBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FixedTokens> tokens;
    TestNet net;

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        tokens = std::make_unique<FixedTokens>();
    }
    void cleanup() {
        // Requests still open are ended while the service and the tokens they were made with
        // exist.
        net.endOpenRequests();
        service.reset();
        tokens.reset();
    }

    void dataGrowingTo8MBIsParsedOnce() {
        qsizetype lines = 0;
        // The target is sixteen bytes under the limit, so the data passes whole and the parser
        // must not overflow.
        const QByteArray stream = growingObject(ServerEventParser::maxDataBytes - 16, &lines);
        QVERIFY(lines > 8000);
        ServerEventParser parser;
        QList<ServerEvent> out;
        // In reads of 64 kB, as a socket hands them on.
        for (qsizetype at = 0; at < stream.size(); at += 65536) parser.feed(stream.mid(at, 65536), out);
        QCOMPARE(out.size(), 1);
        QVERIFY(out.at(0).data.size() > ServerEventParser::maxDataBytes - 2000);
        QVERIFY(out.at(0).data.endsWith("]}"));
        // Every line but the last ended in "}" with the value still open: none of them was parsed.
        QCOMPARE(parser.jsonParses(), 1);
        QVERIFY(!parser.overflowed());
    }

    // Tells when data counts as complete JSON: the brackets must balance outside strings before a
    // parse is tried, and the parses column shows how often that happened.
    void completeness_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("parses");
        // The first line's } and ] lie inside a string, so the object is still open and only the
        // second line triggers the parse.
        QTest::newRow("brackets inside a string") << QByteArray("data: {\"a\":\"}]\"\ndata: }\n") << "message|{\"a\":\"}]\"\n}" << 1;
        // Qt's reader takes a line feed inside a string: the check only skips what cannot parse.
        QTest::newRow("a line ending inside a string") << QByteArray("data: {\"a\":\"}\ndata: \"}\n") << "message|{\"a\":\"}\n\"}" << 1;
        QTest::newRow("an escaped quote") << QByteArray("data: {\"a\":\"\\\"}\"}\n") << "message|{\"a\":\"\\\"}\"}" << 1;
        // The two backslashes are one escaped backslash, so the next quote closes the string and
        // the } after it closes the object.
        QTest::newRow("an escaped backslash ends the string") << QByteArray("data: {\"a\":\"\\\\\"}\n") << "message|{\"a\":\"\\\\\"}" << 1;
        QTest::newRow("closed over two lines") << QByteArray("data: {\"a\":\ndata: [1]}\n") << "message|{\"a\":\n[1]}" << 1;
        // The first line balances and uses up the one parse, which fails. The later lines are
        // added without another try, and the blank line hands all three on as text.
        QTest::newRow("balanced but no JSON, then garbage")
            << QByteArray("data: {\"a\" 1}\ndata: }\ndata: {}\n\n") << "message|{\"a\" 1}\n}\n{}" << 1;
        QTest::newRow("text first is never parsed") << QByteArray("data: x {}\ndata: {}\n\n") << "message|x {}\n{}" << 0;
        QTest::newRow("each event parsed once") << QByteArray("data: {}\ndata: []\ndata: {\"b\":{}}\n") << "message|{};message|[];message|{\"b\":{}}" << 3;
    }
    void completeness() {
        QFETCH(QByteArray, text);
        QFETCH(QString, events);
        QFETCH(int, parses);
        ServerEventParser parser;
        QList<ServerEvent> out;
        parser.feed(text, out);
        QCOMPARE(describe(out), events);
        QCOMPARE(parser.jsonParses(), qsizetype(parses));
    }

    void bounds_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("overflows");
        const QByteArray first = "data: {\"n\":1}\n";
        // The 6 bytes of the field name, colon and space count towards the limit and the line feed
        // does not: 6 + (maxLineBytes - 6) is exactly at it, and one more letter is past it.
        const QByteArray atLine = "data: " + QByteArray(ServerEventParser::maxLineBytes - 6, 'a') + "\n";
        const QByteArray pastLine = "data: " + QByteArray(ServerEventParser::maxLineBytes - 5, 'a') + "\n";
        QTest::newRow("a line at the bound") << first + atLine << 0 << false;
        QTest::newRow("a line past the bound") << first + pastLine << 0 << true;
        QTest::newRow("a line past the bound, in small reads") << first + pastLine << 4096 << true;
        QTest::newRow("a line past the bound that never ends") << first + pastLine.chopped(1) << 4096 << true;
        QByteArray manyLines = first;
        const QByteArray line = "data: " + QByteArray(1000 * 1000, 'b') + "\n";
        for (int i = 0; i < 9; ++i) manyLines += line;
        QTest::newRow("data past the bound") << manyLines << 65536 << true;
        QTest::newRow("data past the bound in closing lines") << first + growingObject(ServerEventParser::maxDataBytes + 4000) << 65536 << true;
    }
    void bounds() {
        QFETCH(QByteArray, text);
        QFETCH(int, chunk);
        QFETCH(bool, overflows);
        ServerEventParser parser;
        QList<ServerEvent> out;
        const qsizetype step = chunk > 0 ? chunk : text.size();
        for (qsizetype at = 0; at < text.size(); at += step) parser.feed(text.mid(at, step), out);
        // The two line feeds end an open line and hand pending text on, so without an overflow n:2
        // comes out as an event of its own. After an overflow the parser must ignore it.
        parser.feed("\n\ndata: {\"n\":2}\n", out);
        parser.finish(out);
        QCOMPARE(parser.overflowed(), overflows);
        // What came before the bound was handed on; nothing after it.
        QVERIFY(!out.isEmpty());
        QCOMPARE(out.first().data, QByteArray("{\"n\":1}"));
        QCOMPARE(out.last().data == QByteArray("{\"n\":2}"), !overflows);
    }

    void aStreamPastItsBoundEndsUnreadable() {
        auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/s"));
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
        QList<ServerEvent> seen;
        connect(stream.get(), &ServerEventStream::eventReceived, this, [&](const ServerEvent& e) { seen.append(e); });
        QVERIFY(waitUntil([&] { return feed->opened(); }));
        // One whole event, then the start of a line that the blocks below extend with 1,310,720
        // bytes of text.
        feed->push("data: {\"n\":1}\ndata: ");
        const QByteArray block(256 * 1024, 'z');
        for (int i = 0; i < 5; ++i) feed->push(block);  // one line, never ended
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QCOMPARE(describe(seen), QStringLiteral("message|{\"n\":1}"));
        QCOMPARE(stream->errorText(), unreadable);
        QVERIFY(waitUntil([&] { return feed->clientGone(); }));
    }
};

// Covers answers read whole rather than as events, at three places: an API request, a capped body
// on a bare reply, and the first-run research.
class TestAnswerBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FixedTokens> tokens;
    TestNet net;

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        tokens = std::make_unique<FixedTokens>();
    }
    void cleanup() {
        net.endOpenRequests();
        service.reset();
        tokens.reset();
    }

    void answerBodies_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << Network::maxAnswerBytes << true;
        QTest::newRow("one byte past it") << Network::maxAnswerBytes + 1 << false;
    }
    void answerBodies() {
        QFETCH(qsizetype, size);
        QFETCH(bool, read);
        service->on(QStringLiteral("GET"), QStringLiteral("/big"), FakeService::Response{200, QByteArray(size, 'q'), "application/octet-stream"});
        API api = net.api(service->base(), tokens.get());
        const Outcome<QByteArray> outcome = await(api.requestData(QStringLiteral("GET"), QStringLiteral("/big"), 60), 120000);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.ok(), read);
        if (read) QCOMPARE(outcome.value->size(), size);
        else QCOMPARE(outcome.errorText(), unreadable);
    }

    // A small answer under a large bound holds what came, not a buffer of the bound's size.
    void aSmallAnswerHoldsWhatCame() {
        service->on(QStringLiteral("GET"), QStringLiteral("/small"), FakeService::Response::json(R"({"ok":true})"));
        auto* reply = net.network.get(QNetworkRequest(service->base().resolved(QUrl(QStringLiteral("/small")))));
        // Attached before the event loop runs again, so none of the answer's bytes arrive ahead of
        // it.
        auto* body = new Network::CappedBody(reply, Network::maxAnswerBytes);
        QTRY_VERIFY(reply->isFinished());
        const QByteArray taken = body->take();
        QCOMPARE(taken, QByteArray(R"({"ok":true})"));
        // The size is 11 bytes either way, so only the capacity shows whether a large buffer was
        // reserved.
        QVERIFY2(taken.capacity() < 64 * 1024, qPrintable(QStringLiteral("%1 bytes held").arg(taken.capacity())));
        reply->deleteLater();
    }

    void firstRunResearchPastTheBound() {
        service->on(QStringLiteral("POST"), LiveFirstRunService::researchPath,
                    FakeService::Response{200, QByteArray(Network::maxAnswerBytes + 10, ' '), "application/json"});
        LiveFirstRunService::Links links;
        links.network = &net.network;
        links.base = service->base();
        LiveFirstRunService research(links);
        QObject cancel;
        const Outcome<FirstRunAnswer> outcome = await(research.research(FirstRunAsk{}, &cancel), 120000);
        QVERIFY(outcome.finished);
        const std::optional<FirstRunError> error = outcome.errorAs<FirstRunError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), FirstRunError::Kind::server);
        // Shown as the read's own failure: "I could not finish that." and "Try again in a moment."
        QCOMPARE(FirstRunFailure::server(error->message()).headline(), QStringLiteral("I could not finish that."));
        QCOMPARE(FirstRunFailure::server(error->message()).advice(), QStringLiteral("Try again in a moment."));
    }
};

QL_TEST(TestEventStreamBounds)
QL_TEST(TestAnswerBounds)
#include "tst_ReaderBounds.moc"
