#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/RequestScope.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/SnapshotCache.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimeZone>
#include <QTest>

namespace {

struct Probe {
    QString name;
    static Probe fromJson(const QJsonValue& value) { return Probe{JsonReader(value).string(QStringLiteral("name"))}; }
};

// Notes the thread that decoded it.
struct ThreadProbe {
    QString name;
    QThread* decodedOn = nullptr;
    static ThreadProbe fromJson(const QJsonValue& value) {
        return ThreadProbe{JsonReader(value).string(QStringLiteral("name")), QThread::currentThread()};
    }
};

using Kind = APIError::Kind;

}

class TestAPI : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeService> service;
    std::unique_ptr<FixedTokens> tokens;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ServerFeatures> features;
    std::unique_ptr<SnapshotCache> snapshots;
    std::unique_ptr<RequestScope> scope;
    std::optional<QString> business;
    [[nodiscard]] API::Links links() const {
        API::Links made;
        made.network = network.get();
        made.notices = notices.get();
        made.features = features.get();
        made.snapshots = snapshots.get();
        made.business = business;
        made.scope = scope.get();
        made.scoped = true;
        return made;
    }
    [[nodiscard]] API api() const { return API(service->base(), tokens.get(), links()); }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        tokens = std::make_unique<FixedTokens>();
        network = std::make_unique<QNetworkAccessManager>();
        notices = std::make_unique<Notices>();
        preferences = Preferences::openStandard();
        ServerFeatures::forget(*preferences);
        features = std::make_unique<ServerFeatures>(*preferences, service->base());
        snapshots = std::make_unique<SnapshotCache>();
        scope = std::make_unique<RequestScope>();
        business.reset();
    }
    void cleanup() {
        scope.reset();
        snapshots.reset();
        features.reset();
        preferences.reset();
        notices.reset();
        network.reset();
        service.reset();
        tokens.reset();
    }

    void noSessionSendsNothing() {
        tokens->token.reset();
        const auto outcome = await(api().request<Probe>(QStringLiteral("GET"), QStringLiteral("/api/x"), std::nullopt, 5));
        QCOMPARE(outcome.errorAs<APIError>()->kind(), Kind::noSession);
        QCOMPARE(outcome.errorText(), QStringLiteral("Not signed in."));
        QVERIFY(service->requests().isEmpty());
    }

    void statusTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("errorStatus");
        QTest::addColumn<QString>("text");
        const QByteArray json = "application/json";
        const QByteArray sentence = R"({"error":"Ask the owner first."})";
        auto row = [&](const char* name, int status, QByteArray body, QByteArray type, Kind kind, int errorStatus, QString text) {
            QTest::newRow(name) << status << body << type << int(kind) << errorStatus << text;
        };
        row("403 fallback", 403, "", json, Kind::forbidden, 0, QStringLiteral("This account is not allowed to do that."));
        row("403 sentence", 403, sentence, json, Kind::forbidden, 0, QStringLiteral("Ask the owner first."));
        row("404 empty", 404, "", json, Kind::notFound, 0, QStringLiteral("Not found."));
        row("404 sentence", 404, sentence, json, Kind::notFound, 0, QStringLiteral("Ask the owner first."));
        row("404 not_on_server", 404, R"({"code":"not_on_server"})", json, Kind::notOnServer, 0,
            QStringLiteral("This is not available on your quorlith."));
        row("409 fallback", 409, "", json, Kind::conflict, 0, QStringLiteral("That changed on the server. Refresh and try again."));
        row("429 fallback", 429, "", json, Kind::server, 429, QStringLiteral("Too many tries in a row. Wait a minute and try again."));
        row("503 fallback", 503, "", json, Kind::server, 503, QStringLiteral("That part of quorlith is not set up yet."));
        row("503 sentence", 503, sentence, json, Kind::server, 503, QStringLiteral("Ask the owner first."));
        row("500 sentence ignored", 500, sentence, json, Kind::server, 500,
            QStringLiteral("The server could not do that right now. Try again."));
        row("html 200", 200, "<html></html>", "text/html; charset=utf-8", Kind::notOnServer, 0,
            QStringLiteral("This is not available on your quorlith."));
        row("html 502 from a proxy", 502, "<html></html>", "text/html", Kind::server, 502,
            QStringLiteral("The server could not do that right now. Try again."));
        row("undecodable 200", 200, R"({"nom":"x"})", json, Kind::badResponse, 0,
            QStringLiteral("The server sent something unreadable."));
        row("empty 200", 200, "", json, Kind::badResponse, 0, QStringLiteral("The server sent something unreadable."));
    }
    void statusTable() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, kind);
        QFETCH(int, errorStatus);
        QFETCH(QString, text);
        service->on(QStringLiteral("GET"), QStringLiteral("/api/world/tasks"), FakeService::Response{status, body, type});
        const auto outcome =
            await(api().request<Probe>(QStringLiteral("GET"), QStringLiteral("/api/world/tasks?x=1"), std::nullopt, 5));
        const auto error = outcome.errorAs<APIError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->status(), errorStatus);
        QCOMPARE(error->text(), text);
        QCOMPARE(features->isMissing(ServerFeatures::Feature::tasks), Kind(kind) == Kind::notOnServer);
    }

    void unauthorizedPostsOneNotice() {
        service->on(QStringLiteral("GET"), QStringLiteral("/api/x"), FakeService::Response::empty(401));
        service->on(QStringLiteral("GET"), QStringLiteral("/api/bytes"), FakeService::Response::empty(401));
        QSignalSpy posted(notices.get(), &Notices::posted);
        const auto typed = await(api().get<Probe>(QStringLiteral("/api/x"), 5));
        QCOMPARE(typed.errorAs<APIError>()->kind(), Kind::unauthorized);
        const auto raw = await(api().requestData(QStringLiteral("GET"), QStringLiteral("/api/bytes"), 5));
        QCOMPARE(raw.errorAs<APIError>()->kind(), Kind::unauthorized);
        QCOMPARE(posted.count(), 2);
        QCOMPARE(posted.at(0).at(0).toString(), QStringLiteral("quorlith.unauthorized"));
        QCOMPARE(service->count(QStringLiteral("GET"), QStringLiteral("/api/x")), 1);
    }

    void headersAndBody() {
        service->on(QStringLiteral("POST"), QStringLiteral("/api/x"), FakeService::Response::json(R"({"name":"ok"})"));
        service->on(QStringLiteral("GET"), QStringLiteral("/api/x"), FakeService::Response::json(R"({"name":"ok"})"));
        business = QString();
        QVERIFY(await(api().get<Probe>(QStringLiteral("/api/x"), 5)).ok());
        business = QStringLiteral("biz-7");
        const auto posted = await(api().request<Probe>(QStringLiteral("POST"), QStringLiteral("/api/x"),
                                                       QJsonObject{{QStringLiteral("path"), QStringLiteral("/a/b")}}, 5));
        QCOMPARE(posted.value->name, QStringLiteral("ok"));

        const auto get = service->requests().at(0);
        QCOMPARE(get.header(QStringLiteral("Authorization")), QStringLiteral("Bearer token-1"));
        QCOMPARE(get.header(QStringLiteral("X-QL-Cards")), QStringLiteral("chat.v1"));
        QCOMPARE(get.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
        QVERIFY(!get.hasHeader(QStringLiteral("Content-Type")));
        QVERIFY(!get.hasHeader(QStringLiteral("x-quorlith-business")));
        const auto post = service->requests().at(1);
        QCOMPARE(post.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        QCOMPARE(post.header(QStringLiteral("x-quorlith-business")), QStringLiteral("biz-7"));
        QCOMPARE(post.body, QByteArray(R"({"path":"/a/b"})"));  // "/" is not escaped
    }

    // Large bodies are written out on a worker: what arrives is byte for byte what the small path writes.
    void largeBodiesArriveWhole_data() {
        QTest::addColumn<QJsonValue>("body");
        QJsonArray many;
        for (int i = 0; i < 5000; ++i) many.append(QJsonObject{{QStringLiteral("n"), i}, {QStringLiteral("t"), QStringLiteral("é\"/")}});
        QTest::newRow("one long string") << QJsonValue(QJsonObject{{QStringLiteral("data"), QString(300'000, QLatin1Char('x'))}});
        QTest::newRow("many small values") << QJsonValue(QJsonObject{{QStringLiteral("rows"), many}});
        QTest::newRow("just under the worker's size") << QJsonValue(QJsonObject{{QStringLiteral("d"), QString(16'000, QLatin1Char('y'))}});
    }
    void largeBodiesArriveWhole() {
        QFETCH(QJsonValue, body);
        service->on(QStringLiteral("POST"), QStringLiteral("/api/x"), FakeService::Response::json(R"({"name":"ok"})"));
        QVERIFY(await(api().request<Probe>(QStringLiteral("POST"), QStringLiteral("/api/x"), body, 10)).ok());
        QCOMPARE(service->requests().size(), 1);
        QCOMPARE(service->requests().first().body, Json::serialize(body));
    }

    void snapshotsOnlyForDecodedGets() {
        const QString key = QStringLiteral("/api/world/state");
        QVERIFY(!SnapshotCache::read(key));
        service->on(QStringLiteral("POST"), key, FakeService::Response::json(R"({"name":"posted"})"));
        QVERIFY(await(api().request<Probe>(QStringLiteral("POST"), key, QJsonObject{}, 5)).ok());
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(key));
        service->on(QStringLiteral("GET"), key, FakeService::Response::json(R"({"nom":1})"));
        QVERIFY(!await(api().get<Probe>(key, 5)).ok());
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(key));
        service->on(QStringLiteral("GET"), key, FakeService::Response::json(R"({"name":"kept"})"));
        QVERIFY(await(api().get<Probe>(key, 5)).ok());
        snapshots->waitForWrites();
        QCOMPARE(SnapshotCache::read(key).value_or(QByteArray()), QByteArray(R"({"name":"kept"})"));
        snapshots->clear();
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(key));
    }

    void clearDropsWritesQueuedBeforeIt() {
        const QString key = QStringLiteral("/api/world/agent-identity");
        snapshots->write("old account", key, snapshots->generation());
        snapshots->clear();
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(key));
    }

    // The account leaves while a launch read is at the server: its answer arrives after the clear and
    // must not be kept for the next account.
    void clearWhileRequestIsUnderWayDropsItsAnswer() {
        const QString key = QStringLiteral("/api/world/state");
        service->on(QStringLiteral("GET"), key, [this](const FakeService::Request&) {
            snapshots->clear();
            return FakeService::Response::json(R"({"name":"previous account"})");
        });
        QVERIFY(await(api().get<Probe>(key, 5)).ok());
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(key));
        // A request that leaves after the clear is kept as usual.
        service->on(QStringLiteral("GET"), key, FakeService::Response::json(R"({"name":"next account"})"));
        QVERIFY(await(api().get<Probe>(key, 5)).ok());
        snapshots->waitForWrites();
        QCOMPARE(SnapshotCache::read(key).value_or(QByteArray()), QByteArray(R"({"name":"next account"})"));
        snapshots->clear();
        snapshots->waitForWrites();
    }

    void emptyAnswers() {
        service->on(QStringLiteral("GET"), QStringLiteral("/api/world/state"), FakeService::Response::empty(204));
        const auto value = await(api().get<JSONValue>(QStringLiteral("/api/world/state"), 5));
        QVERIFY(value.ok());
        QVERIFY(value.value->isNull());
        snapshots->waitForWrites();
        QVERIFY(!SnapshotCache::read(QStringLiteral("/api/world/state")));
        const auto typed = await(api().get<Probe>(QStringLiteral("/api/world/state"), 5));
        QCOMPARE(typed.errorAs<APIError>()->kind(), Kind::badResponse);
    }

    void datedAnswersCarryTheServiceClock_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("http date") << QByteArray("Tue, 03 Mar 2026 02:30:05 GMT")
                                   << QDateTime(QDate(2026, 3, 3), QTime(2, 30, 5), QTimeZone::utc());
        QTest::newRow("none") << QByteArray() << QDateTime();
        QTest::newRow("not a date") << QByteArray("yesterday") << QDateTime();
        QTest::newRow("another zone") << QByteArray("Tue, 03 Mar 2026 02:30:05 +0100") << QDateTime();
    }
    void datedAnswersCarryTheServiceClock() {
        QFETCH(QByteArray, header);
        QFETCH(QDateTime, date);
        FakeService::Response answer = FakeService::Response::json(R"({"name":"line"})");
        if (!header.isEmpty()) answer.headers.append({QByteArray("Date"), header});
        service->on(QStringLiteral("POST"), QStringLiteral("/api/codes"), answer);
        const auto outcome = await(api().requestDated<Probe>(QStringLiteral("POST"), QStringLiteral("/api/codes"), QJsonObject{}, 5));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->answer.name, QStringLiteral("line"));
        QCOMPARE(outcome.value->serverDate.value_or(QDateTime()), date);
    }

    void timeoutThenSuccessIsRetriedOnce() {
        service->onSequence(QStringLiteral("GET"), QStringLiteral("/api/slow"),
                            {FakeService::Response::json(R"({"name":"late"})").held(FakeService::hold()),
                             FakeService::Response::json(R"({"name":"second"})")});
        // The first answer is held past the limit; two seconds are ample for the second one on a loaded machine.
        const auto outcome = await(api().get<Probe>(QStringLiteral("/api/slow"), 2));
        QCOMPARE(outcome.value->name, QStringLiteral("second"));
        QCOMPARE(service->count(QStringLiteral("GET"), QStringLiteral("/api/slow")), 2);
        QCOMPARE(tokens->asked, 2);  // the second attempt asks for the token again
    }

    // A read decoded on a worker answers as `get` does: the record (made off the GUI thread) and its
    // snapshot, an answer that does not decode as a bad response, a timeout tried once more.
    void readsDecodedOffThread() {
        const QString key = QStringLiteral("/api/world/state");
        service->on(QStringLiteral("GET"), key, FakeService::Response::json(R"({"name":"apart"})"));
        const auto typed = await(api().getDecodedOffThread<ThreadProbe>(key, 5));
        QVERIFY(typed.ok());
        QCOMPARE(typed.value->name, QStringLiteral("apart"));
        QVERIFY(typed.value->decodedOn && typed.value->decodedOn != QThread::currentThread());
        snapshots->waitForWrites();
        QCOMPARE(SnapshotCache::read(key).value_or(QByteArray()), QByteArray(R"({"name":"apart"})"));

        service->on(QStringLiteral("GET"), key, FakeService::Response::json(R"({"nom":1})"));
        QCOMPARE(await(api().getDecodedOffThread<ThreadProbe>(key, 5)).errorAs<APIError>()->kind(), Kind::badResponse);

        service->onSequence(QStringLiteral("GET"), QStringLiteral("/api/slow"),
                            {FakeService::Response::json(R"({"name":"late"})").held(FakeService::hold()),
                             FakeService::Response::json(R"({"name":"second"})")});
        const auto retried = await(api().getDecodedOffThread<ThreadProbe>(QStringLiteral("/api/slow"), 2));
        QVERIFY(retried.ok());
        QCOMPARE(retried.value->name, QStringLiteral("second"));
        QCOMPARE(service->count(QStringLiteral("GET"), QStringLiteral("/api/slow")), 2);
    }

    void otherMethodsAndServerErrorsAreNotRetried() {
        service->on(QStringLiteral("POST"), QStringLiteral("/api/slow"),
                    FakeService::Response::json("{}").held(FakeService::hold()));
        const auto post = await(api().request<JSONValue>(QStringLiteral("POST"), QStringLiteral("/api/slow"), QJsonObject{}, 0.3));
        QCOMPARE(post.errorAs<APIError>()->kind(), Kind::timeout);
        QCOMPARE(post.errorText(), QStringLiteral("The server took too long to answer."));
        service->on(QStringLiteral("GET"), QStringLiteral("/api/busy"), FakeService::Response::empty(503));
        QCOMPARE(await(api().get<Probe>(QStringLiteral("/api/busy"), 5)).errorAs<APIError>()->status(), 503);
        QCOMPARE(service->count(QStringLiteral("POST"), QStringLiteral("/api/slow")), 1);
        QCOMPARE(service->count(QStringLiteral("GET"), QStringLiteral("/api/busy")), 1);
    }

    void closingTheScopeAbortsAndRefuses() {
        // The owner (an account session) closes while its answer is on the way: the answer is dropped,
        // nothing is retried, nothing is learnt, and later requests send nothing.
        service->on(QStringLiteral("GET"), QStringLiteral("/api/world/tasks"),
                    FakeService::Response::json(R"({"name":"late"})").held(FakeService::hold()));
        auto pending = api().get<Probe>(QStringLiteral("/api/world/tasks"), 5);
        QTRY_COMPARE(service->count(QStringLiteral("GET"), QStringLiteral("/api/world/tasks")), 1);
        QTRY_COMPARE(scope->inFlight(), 1);
        scope->close();
        const auto late = await(std::move(pending));
        QCOMPARE(late.errorAs<APIError>()->kind(), Kind::network);
        QVERIFY(!features->isOffered(ServerFeatures::Feature::tasks));
        const auto after = await(api().get<Probe>(QStringLiteral("/api/world/tasks"), 5));
        QCOMPARE(after.errorAs<APIError>()->kind(), Kind::network);
        QCOMPARE(service->count(QStringLiteral("GET"), QStringLiteral("/api/world/tasks")), 1);
        scope.reset();  // a scope that is gone counts as closed
        QVERIFY(!api().open());
    }

    void unreachableServerIsNetwork() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        API offline(base, tokens.get(), links());
        const auto outcome = await(offline.get<Probe>(QStringLiteral("/api/x"), 5));
        QCOMPARE(outcome.errorAs<APIError>()->kind(), Kind::network);
        QCOMPARE(tokens->asked, 2);
    }

    void pathsStayOnTheServiceOrigin_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("protocol-relative") << QStringLiteral("//evil.example/x");
        QTest::newRow("absolute") << QStringLiteral("https://evil.example/x");
        QTest::newRow("backslash") << QStringLiteral("/\\evil.example/x");
        QTest::newRow("relative") << QStringLiteral("api/x");
        QTest::newRow("empty") << QString();
    }
    void pathsStayOnTheServiceOrigin() {
        QFETCH(QString, path);
        const auto outcome = await(api().request<JSONValue>(QStringLiteral("POST"), path, QJsonObject{}, 5));
        QVERIFY(outcome.errorAs<APIError>());
        QVERIFY(service->requests().isEmpty());
        QCOMPARE(tokens->asked, 1);
    }

    void encoders_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "abc-DEF_1.2~x" << "abc-DEF_1.2~x" << "abc-DEF_1.2~x";
        QTest::newRow("space and slash") << "a b/c" << "a%20b%2Fc" << "a%20b%2Fc";
        QTest::newRow("sub-delims") << "AT&T=+;" << "AT&T=+;" << "AT%26T%3D%2B%3B";
        QTest::newRow("query marks") << "a?b#c%" << "a%3Fb%23c%25" << "a%3Fb%23c%25";
        QTest::newRow("dot") << "." << "%2E" << ".";
        QTest::newRow("dot dot") << ".." << "%2E%2E" << "..";
        QTest::newRow("non-ASCII") << QStringLiteral("é") << "%C3%A9" << "%C3%A9";
    }
    void encoders() {
        QFETCH(QString, input);
        QFETCH(QString, segment);
        QFETCH(QString, query);
        QCOMPARE(API::encodePathSegment(input), segment);
        QCOMPARE(API::encodeQueryValue(input), query);
    }

    void requestDataReadsOnlyStatuses() {
        service->on(QStringLiteral("GET"), QStringLiteral("/api/pic"), FakeService::Response{200, "\x89PNG", "image/png"});
        service->on(QStringLiteral("GET"), QStringLiteral("/api/gone"), FakeService::Response::json(R"({"error":"It is gone now."})", 404));
        service->on(QStringLiteral("GET"), QStringLiteral("/api/err"), FakeService::Response::json(R"({"error":"Ask the owner first."})", 403));
        QCOMPARE(*await(api().requestData(QStringLiteral("GET"), QStringLiteral("/api/pic"), 5)).value, QByteArray("\x89PNG"));
        QCOMPARE(await(api().requestData(QStringLiteral("GET"), QStringLiteral("/api/gone"), 5)).errorText(), QStringLiteral("Not found."));
        const auto other = await(api().requestData(QStringLiteral("GET"), QStringLiteral("/api/err"), 5));
        QCOMPARE(other.errorAs<APIError>()->status(), 403);
        QCOMPARE(other.errorText(), QStringLiteral("The server could not do that right now. Try again."));
        QVERIFY(!service->requests().at(0).hasHeader(QStringLiteral("Accept")));
    }

    void getWithTokenReturnsTheStatus() {
        service->on(QStringLiteral("GET"), QStringLiteral("/api/world/state"), FakeService::Response::empty(403));
        QSignalSpy posted(notices.get(), &Notices::posted);
        const auto outcome = await(api().getWithToken(QStringLiteral("/api/world/state"), QStringLiteral("in-hand")));
        QCOMPARE(*outcome.value, 403);
        QCOMPARE(posted.count(), 0);
        QCOMPARE(tokens->asked, 0);
        const auto request = service->requests().at(0);
        QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer in-hand"));
        QVERIFY(!request.hasHeader(QStringLiteral("X-QL-Cards")));
    }

    void uploadBytesAndErrors() {
        service->on(QStringLiteral("POST"), QStringLiteral("/api/up"), FakeService::Response::empty(201));
        QVERIFY(await(api().upload(QStringLiteral("/api/up"), "JPEGDATA", QStringLiteral("me.jpg"), QStringLiteral("image/jpeg"), 5)).ok());
        QVERIFY(await(api().upload(QStringLiteral("/api/up"), "x", QStringLiteral("a\"b\r\n.jpg"), QStringLiteral("image/jpeg"), 5)).ok());
        const auto first = service->requests().at(0);
        const QString type = first.header(QStringLiteral("Content-Type"));
        QVERIFY(type.startsWith(QLatin1String("multipart/form-data; boundary=quorlith-")));
        const QByteArray boundary = type.section(QLatin1Char('='), 1).toLatin1();
        QCOMPARE(boundary.size(), 45);
        QCOMPARE(first.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"me.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\nJPEGDATA\r\n--" + boundary + "--\r\n");
        QCOMPARE(first.header(QStringLiteral("Content-Length")).toInt(), 112 + 2 * 45);  // the exact bytes, sized
        QVERIFY(!first.hasHeader(QStringLiteral("Accept")));
        const auto second = service->requests().at(1);
        QVERIFY(second.header(QStringLiteral("Content-Type")) != type);  // a fresh boundary
        QVERIFY(second.body.contains("filename=\"a%22b%0D%0A.jpg\""));

        service->on(QStringLiteral("POST"), QStringLiteral("/api/big"), FakeService::Response::json(R"({"error":"Too big"})", 413));
        const auto big = await(api().upload(QStringLiteral("/api/big"), "x", QStringLiteral("f"), QStringLiteral("t"), 5));
        QCOMPARE(big.errorAs<APIError>()->status(), 413);
        QCOMPARE(big.errorText(), QStringLiteral("Too big"));
        service->on(QStringLiteral("POST"), QStringLiteral("/api/big"), FakeService::Response::json(R"({"error":"Too big","max":5})", 413));
        QCOMPARE(await(api().upload(QStringLiteral("/api/big"), "x", QStringLiteral("f"), QStringLiteral("t"), 5)).errorText(),
                 QStringLiteral("The server could not do that right now. Try again."));
        service->on(QStringLiteral("POST"), QStringLiteral("/api/big"), FakeService::Response::empty(404));
        const auto missing = await(api().upload(QStringLiteral("/api/big"), "x", QStringLiteral("f"), QStringLiteral("t"), 5));
        QCOMPARE(missing.errorAs<APIError>()->kind(), Kind::server);
        QCOMPARE(missing.errorAs<APIError>()->status(), 404);
    }
};

QL_TEST(TestAPI)
#include "tst_API.moc"
