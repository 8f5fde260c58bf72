/*
 * Checks how a server-sent event body becomes events and how such a stream ends. The parser cases
 * feed bytes straight in; the stream cases open a ServerEventStream against a FakeService, or
 * against a small raw TCP server where the exact bytes of the answer or request matter. Events
 * arrive by signal and the end is polled through isEnded, so the stream cases wait before they
 * compare. The rule behind the ending cases is that text still pending is handed on after a
 * complete body and dropped after a broken one.
 */
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ServerEvents.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// name|data|id per event, joined by ";" — short to write in tables.
QString describe(const QList<ServerEvent>& events) {
    // A missing id prints as a dash and an empty one as nothing, so message|{}|- and message|{}|
    // are different results.
    QStringList parts;
    for (const ServerEvent& e : events)
        parts << e.name + QLatin1Char('|') + QString::fromUtf8(e.data) + QLatin1Char('|') + e.id.value_or(QStringLiteral("-"));
    return parts.join(QLatin1Char(';'));
}

// A server that answers every connection with the same bytes, as written, and then closes it: the
// shapes of a body's end the test service cannot write (a short sized body, a cut inside a chunk, a
// malformed chunk).
class RawAnswer {
public:
    explicit RawAnswer(QByteArray answer) : answer_(std::move(answer)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Answered once the request's head is in, so the client is reading when the close comes.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request head can come in several reads, so the bytes are gathered until
                    // the blank line that ends it.
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n") || answered_) return;
                    // The flag belongs to the server object, so bytes that follow are still
                    // collected but no second answer is written.
                    answered_ = true;
                    socket->write(answer_);
                    // Qt closes the socket only after the bytes waiting to be written have gone,
                    // so the client gets the whole answer before the close.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }
    [[nodiscard]] QByteArray request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray answer_;
    QByteArray request_;
    bool answered_ = false;
};

// Without finish, text still waiting for a blank line stays in the parser and is lost with it,
// which is how the tables show that something is pending.
QList<ServerEvent> parse(const QByteArray& text, bool finish) {
    ServerEventParser parser;
    QList<ServerEvent> out;
    parser.feed(text, out);
    if (finish) parser.finish(out);
    return out;
}

}

// Streams and API objects are locals of each case, so they are gone before cleanup takes the
// service and the tokens they were given by pointer.
class TestServerEvents : public QObject {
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
        service.reset();
        tokens.reset();
    }

    // Events are expected in the form name|data|id. Data that forms a whole JSON object or array
    // goes out as soon as its line ends; other text waits for a blank line, an event or id line,
    // or the end of the body.
    void parser_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("finish");
        QTest::addColumn<QString>("events");
        // The name holds for one event: token is used up by the first, so the second falls back to
        // message.
        QTest::newRow("json dispatches without a blank line")
            << QByteArray("event: token\ndata: {\"t\":1}\ndata: {\"t\":2}\n") << false << "token|{\"t\":1}|-;message|{\"t\":2}|-";
        QTest::newRow("object split over two data lines")
            << QByteArray("data: {\ndata: \"a\":1}\n") << false << "message|{\n\"a\":1}|-";
        QTest::newRow("plain text waits for a blank line")
            << QByteArray("data: one\ndata: two\n\n") << false << "message|one\ntwo|-";
        // The last line has no line feed; finish must count it as a line before it hands the text
        // on.
        QTest::newRow("plain text waits, then end of body") << QByteArray("data: one\ndata: two") << true << "message|one\ntwo|-";
        QTest::newRow("plain text without end stays pending") << QByteArray("data: one\n") << false << "";
        // Spaces and tabs around the value go, and the empty second line still joins with a line
        // feed, giving the letter a followed by a line feed.
        QTest::newRow("values trimmed, empty data adds a line feed")
            << QByteArray("data: \t a \ndata:\n\n") << false << "message|a\n|-";
        // The id line first hands x on with no id, then sets 7. The id stays for later events,
        // unlike the name, so both {} and y carry 7.
        QTest::newRow("id hands pending data on with the previous id")
            << QByteArray("data: x\nid: 7\ndata: {}\ndata: y\n\n") << false << "message|x|-;message|{}|7;message|y|7";
        QTest::newRow("empty id is an id") << QByteArray("id:\ndata: {}\n") << false << "message|{}|";
        QTest::newRow("event then event: second name wins")
            << QByteArray("event: a\nevent: b\ndata: {}\n") << false << "b|{}|-";
        QTest::newRow("event line hands pending text on")
            << QByteArray("event: a\ndata: hi\nevent: b\ndata: []\n") << false << "a|hi|-;b|[]|-";
        QTest::newRow("comments and retry ignored")
            << QByteArray(": keep-alive\nretry: 3000\nnonsense\ndata: {}\n") << false << "message|{}|-";
        // The second of the two CRs is a blank line and hands x on. The CR at the very end closes
        // its line at once, without waiting to see whether a line feed follows.
        QTest::newRow("CR and CRLF line ends")
            << QByteArray("event: a\r\ndata: x\r\rdata: {}\r") << false << "a|x|-;message|{}|-";
        // 3 is valid JSON, yet only an object or array goes out without a blank line, so this
        // stays pending.
        QTest::newRow("a bare scalar is not JSON here") << QByteArray("data: 3\n") << false << "";
        // The literal is cut after the mark because a hex escape takes every hex digit that
        // follows, and the e of event is one.
        QTest::newRow("byte-order mark at the start dropped")
            << QByteArray("\xEF\xBB\xBF" "event: a\ndata: {}\n") << false << "a|{}|-";
        // The second mark becomes part of the field name, which then is not event, so the line is
        // ignored and the name stays message.
        QTest::newRow("only one byte-order mark dropped")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "event: a\ndata: {}\n") << false << "message|{}|-";
        QTest::newRow("byte-order mark later in the stream kept")
            << QByteArray("data: {}\n\xEF\xBB\xBF" "event: a\ndata: {}\n") << false << "message|{}|-;message|{}|-";
        QTest::newRow("body that is only part of a mark")
            << QByteArray("\xEF\xBB") << true << "";
        // QByteArrayLiteral takes its length from the literal; a QByteArray made from a plain char
        // pointer would stop at the NUL and lose the rest.
        QTest::newRow("id with a NUL ignored, earlier id kept")
            << QByteArrayLiteral("id: 1\ndata: {}\nid: 2\0x\ndata: {}\n") << false << "message|{}|1;message|{}|1";
        // An ignored id must not act as an id line in any way: a and b stay one event, where a
        // valid id would have split them.
        QTest::newRow("id with a NUL does not hand pending text on")
            << QByteArrayLiteral("data: a\nid: \0\ndata: b\n\n") << false << "message|a\nb|-";
    }
    void parser() {
        QFETCH(QByteArray, text);
        QFETCH(bool, finish);
        QFETCH(QString, events);
        QCOMPARE(describe(parse(text, finish)), events);
    }

    void parserAcrossChunkBoundaries() {
        // Every split of the same bytes gives the same events: CR LF split between chunks, and a
        // byte-order mark split over the first reads (one byte at a time included).
        const QByteArray text =
            "\xEF\xBB\xBF" "event: token\r\ndata: {\"a\":\r\ndata: 1}\r\n\r\ndata: plain\r\n\r\n";
        const QString whole = describe(parse(text, true));
        QCOMPARE(whole, QStringLiteral("token|{\"a\":\n1}|-;message|plain|-"));
        // A cut between CR and LF must not yield an extra blank line. After the line holding {"a":
        // that would hand the half object on before 1} arrives.
        for (int cut = 1; cut < text.size(); ++cut) {
            ServerEventParser parser;
            QList<ServerEvent> out;
            parser.feed(text.left(cut), out);
            parser.feed(text.mid(cut), out);
            parser.finish(out);
            QCOMPARE(describe(out), whole);
        }
        ServerEventParser parser;
        QList<ServerEvent> out;
        for (char byte : text) parser.feed(QByteArray(1, byte), out);
        parser.finish(out);
        QCOMPARE(describe(out), whole);
    }

    void streamDeliversAsBytesArrive() {
        auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/api/world/ask/stream"));
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/api/world/ask/stream?id=1"), QStringLiteral("7")));
        QList<ServerEvent> seen;
        connect(stream.get(), &ServerEventStream::eventReceived, this, [&](const ServerEvent& e) { seen.append(e); });
        QVERIFY(waitUntil([&] { return feed->opened(); }));
        // The break falls inside a line and inside the object, so nothing may come out until the
        // second push.
        feed->push("event: delta\ndata: {\"text\":");
        feed->push("\"Hel\"}\n");
        QVERIFY(waitUntil([&] { return seen.size() == 1; }));
        QCOMPARE(seen.at(0).name, QStringLiteral("delta"));
        feed->push("data: tail\n");
        feed->finish();
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QCOMPARE(describe(seen), QStringLiteral("delta|{\"text\":\"Hel\"}|-;message|tail|-"));
        QVERIFY(!stream->error());
        const auto request = service->requests().at(0);
        QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("text/event-stream"));
        QCOMPARE(request.header(QStringLiteral("Last-Event-ID")), QStringLiteral("7"));
    }

    // An id the server set empty is handed back as it is: an empty header, not none.
    void emptyLastEventIdIsSentEmpty() {
        // The raw server keeps the request as it was sent, and a length of zero ends the stream at
        // once without an error.
        RawAnswer raw("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: 0\r\n\r\n");
        API api = net.api(raw.base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), QString(QLatin1String(""))));
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QVERIFY(!stream->error());
        QVERIFY(raw.request().contains("\r\nLast-Event-ID: \r\n"));
    }

    void streamWithMarkAndNulId() {
        // The mark arrives on its own, ahead of the first event; a NUL id leaves the last id standing.
        auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/s"));
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
        QList<ServerEvent> seen;
        connect(stream.get(), &ServerEventStream::eventReceived, this, [&](const ServerEvent& e) { seen.append(e); });
        QVERIFY(waitUntil([&] { return feed->opened(); }));
        feed->push("\xEF\xBB");
        feed->push("\xBF" "event: hello\nid: 4\ndata: {}\n");
        QVERIFY(waitUntil([&] { return seen.size() == 1; }));
        feed->push(QByteArrayLiteral("id: 5\0\ndata: {\"n\":2}\n"));
        feed->finish();
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QVERIFY(!stream->error());
        QCOMPARE(describe(seen), QStringLiteral("hello|{}|4;message|{\"n\":2}|4"));
    }

    // The answers here are refused for their status or their type. A 200 of another type is
    // reported as status 501, the 201 and the 500 keep their own number, and notFound and
    // unauthorized carry 0. Only the 401 has its own text.
    void refusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<QString>("text");
        QTest::newRow("json instead of a stream") << 200 << QByteArray("application/json") << int(APIError::Kind::server) << 501 << "No stream.";
        QTest::newRow("201 json") << 201 << QByteArray("application/json") << int(APIError::Kind::server) << 201 << "No stream.";
        QTest::newRow("404") << 404 << QByteArray("text/event-stream") << int(APIError::Kind::notFound) << 0 << "No stream.";
        QTest::newRow("401") << 401 << QByteArray("text/event-stream") << int(APIError::Kind::unauthorized) << 0
                             << "Your session ended. Sign in again.";
        QTest::newRow("500") << 500 << QByteArray("text/event-stream") << int(APIError::Kind::server) << 500 << "No stream.";
    }
    void refusals() {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(int, kind);
        QFETCH(int, errorStatus);
        QFETCH(QString, text);
        auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/s"), status, type);
        // A valid event in the body makes sure that the zero count below comes from the refusal
        // and not from an empty answer.
        feed->push("data: {}\n");
        feed->finish();
        QSignalSpy posted(&net.notices, &Notices::posted);
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
        QSignalSpy events(stream.get(), &ServerEventStream::eventReceived);
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QCOMPARE(events.count(), 0);
        QCOMPARE(stream->errorText(), text);
        // error() gives an exception pointer, so its kind and status can be read only by throwing
        // it again and catching it.
        try {
            std::rethrow_exception(stream->error());
        } catch (const APIError& error) {
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.status(), errorStatus);
        }
        QCOMPARE(posted.count(), 0);  // streams never post the unauthorized notice
        QVERIFY(!service->requests().at(0).hasHeader(QStringLiteral("Last-Event-ID")));
    }

    void noSessionMakesNoRequest() {
        tokens->token.reset();
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QCOMPARE(stream->errorText(), QStringLiteral("Not signed in."));
        QVERIFY(service->requests().isEmpty());
    }

    void stopClosesTheConnection() {
        auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/s"));
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
        QSignalSpy events(stream.get(), &ServerEventStream::eventReceived);
        QSignalSpy ended(stream.get(), &ServerEventStream::ended);
        QVERIFY(waitUntil([&] { return feed->opened(); }));
        feed->push("data: {}\n");
        QVERIFY(waitUntil([&] { return events.count() == 1; }));
        stream->stop();
        feed->push("data: {}\n");
        // Waiting for the service to see the close gives a late event time to show up before the
        // counts are read.
        QVERIFY(waitUntil([&] { return feed->clientGone(); }));
        QCOMPARE(events.count(), 1);
        // A stop by the caller emits no ended, so code that stops a stream must not wait for that
        // signal.
        QCOMPARE(ended.count(), 0);
    }

    void droppedConnectionIsAnError() {
        auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/s"));
        API api = net.api(service->base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
        QSignalSpy events(stream.get(), &ServerEventStream::eventReceived);
        QVERIFY(waitUntil([&] { return feed->opened(); }));
        feed->push("data: pending text\n");
        feed->cut();
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QVERIFY(stream->error());
        QCOMPARE(events.count(), 0);  // pending data is not handed on after a broken read
    }

    // Wherever the connection is cut before the body's last chunk, the stream ends with an error: also
    // between two whole events, where the bytes read so far are those of a body the service closed.
    // Qt's own reply finishes many such cuts without an error, so each is tried a few times.
    void aCutIsAnErrorWhereverItFalls_data() {
        QTest::addColumn<QByteArray>("pushed");
        QTest::addColumn<int>("handedOn");
        QTest::newRow("inside a line") << QByteArray("data: {\"a\":") << 0;
        QTest::newRow("after a line of an unfinished event") << QByteArray("data: pending text\n") << 0;
        // The object went out when its line ended, before the cut, so it counts although the
        // stream still fails.
        QTest::newRow("between two events") << QByteArray("data: {\"a\":1}\n\n") << 1;
    }
    void aCutIsAnErrorWhereverItFalls() {
        QFETCH(QByteArray, pushed);
        QFETCH(int, handedOn);
        API api = net.api(service->base(), tokens.get());
        for (int attempt = 0; attempt < 5; ++attempt) {
            auto feed = service->stream(QStringLiteral("GET"), QStringLiteral("/s"));
            std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), std::nullopt));
            QSignalSpy events(stream.get(), &ServerEventStream::eventReceived);
            QVERIFY(waitUntil([&] { return feed->opened(); }));
            feed->push(pushed);
            feed->cut();
            QVERIFY(waitUntil([&] { return stream->isEnded(); }));
            QVERIFY2(stream->error(), qPrintable(QStringLiteral("attempt %1 ended without an error").arg(attempt)));
            QCOMPARE(int(events.count()), handedOn);
        }
    }

    // How a body ends, told by its own framing: a sized body at its length, a chunked one at its last
    // chunk (trailers after it read and dropped), one with neither at the close. Anything short of
    // that, or framing that does not parse, is a failed read and its pending data is not handed on.
    void theBodysOwnEndDecides_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("events");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
        // The first line is 9 bytes with its line feed and the second is 7, which makes the 16
        // announced. Reaching that length ends the body, so x is handed on.
        QTest::newRow("sized, whole") << head + "Content-Length: 16\r\n\r\ndata: {}\ndata: x" << false << "message|{}|-;message|x|-";
        // 40 bytes are announced and 16 come: the {} event was already out, while x is dropped.
        QTest::newRow("sized, short") << head + "Content-Length: 40\r\n\r\ndata: {}\ndata: x" << true << "message|{}|-";
        QTest::newRow("chunked, whole, with a trailer")
            << head + "Transfer-Encoding: chunked\r\n\r\n9\r\ndata: {}\n\r\n7;ext=1\r\ndata: x\r\n0\r\nX-Trailer: 1\r\n\r\n" << false
            << "message|{}|-;message|x|-";
        // 20 is hexadecimal, so 32 bytes are announced and 7 arrive before the close.
        QTest::newRow("chunked, cut inside a chunk")
            << head + "Transfer-Encoding: chunked\r\n\r\n9\r\ndata: {}\n\r\n20\r\ndata: x" << true << "message|{}|-";
        // The size 0 is there but the empty line that ends the body is not, so even this late cut
        // counts as broken.
        QTest::newRow("chunked, cut after the last chunk's size") << head + "Transfer-Encoding: chunked\r\n\r\n7\r\ndata: x\r\n0\r\n" << true << "";
        QTest::newRow("chunked, a size that is not hex") << head + "Transfer-Encoding: chunked\r\n\r\nzz\r\ndata: x\r\n0\r\n\r\n" << true << "";
        // HTTP/1.1 allows a body with neither length nor chunks, and then the close is its proper
        // end.
        QTest::newRow("neither: the close ends it") << head + "\r\ndata: x" << false << "message|x|-";
        // 71,680 bytes follow without a line end, so the head never reaches its blank line and no
        // body begins.
        QTest::newRow("a head that never ends") << head + QByteArray(70 * 1024, 'h') << true << "";
    }
    void theBodysOwnEndDecides() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, failed);
        QFETCH(QString, events);
        RawAnswer raw(answer);
        API api = net.api(raw.base(), tokens.get());
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s?a=1"), QStringLiteral("4")));
        QList<ServerEvent> seen;
        connect(stream.get(), &ServerEventStream::eventReceived, this, [&](const ServerEvent& e) { seen.append(e); });
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QCOMPARE(bool(stream->error()), failed);
        QCOMPARE(describe(seen), events);
        QVERIFY(raw.request().startsWith("GET /s?a=1 HTTP/1.1\r\n"));
        QVERIFY(raw.request().contains("\r\nLast-Event-ID: 4\r\n"));
    }

    // A header value with a line break would write a header of its own: such a request is not sent.
    void aLineBreakInAHeaderSendsNothing() {
        API api = net.api(service->base(), tokens.get());
        // Refused before sending: the stream ends with an error and the service has recorded no
        // request.
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/s"), QStringLiteral("4\r\nX-Evil: 1")));
        QVERIFY(waitUntil([&] { return stream->isEnded(); }));
        QVERIFY(stream->error());
        QVERIFY(service->requests().isEmpty());
    }
};

QL_TEST(TestServerEvents)
#include "tst_ServerEvents.moc"
