/*
 * Times a request from start to decoded answer and the parsing of a long event stream, and counts
 * the token renewals that a hundred concurrent requests cause. The two request benchmarks talk to
 * a local fake service, while the parser reads a stream built in memory. Each benchmark makes its
 * own objects, so none depends on another having run. Timings are printed and not checked; what
 * can fail a run is a bad outcome or a wrong count.
 */
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/ServerEvents.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

namespace {

struct Items {
    QList<QString> names;
    static Items fromJson(const QJsonValue& value) {
        Items items;
        for (const QJsonValue& item : Json::toArray(JsonReader(value).value(QStringLiteral("items"))))
            items.names.append(JsonReader(item).string(QStringLiteral("name")));
        return items;
    }
};

// Serialises the whole document again after each added item, so the limit holds for the bytes as
// sent, braces and quotes included. The result is at least 10240 bytes and passes that by less
// than one item. The repeated work falls outside the timing, as the body is built once before the
// first request.
QByteArray tenKilobytes() {
    QJsonArray items;
    while (QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact).size() < 10 * 1024)
        items.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("item %1 of the answer").arg(items.size())}});
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
}

}

// Figures of the request routine and the event-stream parser.
class BenchService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestOverhead() {
        FakeService service;
        FixedTokens tokens;
        TestNet net;
        service.on(QStringLiteral("GET"), QStringLiteral("/api/items"), FakeService::Response::json(tenKilobytes()));
        API api = net.api(service.base(), &tokens);
        QList<double> times;
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer clock;
            clock.start();
            const auto outcome = await(api.get<Items>(QStringLiteral("/api/items"), 20));
            // Taken before the outcome is checked, so the check is not part of the sample.
            times.append(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(outcome.ok());
        }
        // The percentiles are read by index from the sorted list: of 300 samples the median is at
        // 150 and p90 at 270, with 29 samples above it.
        std::sort(times.begin(), times.end());
        qInfo("request of a 10 KB answer, built, sent to the local server and decoded: median %.3f ms, p90 %.3f ms",
              times.at(times.size() / 2), times.at(times.size() * 9 / 10));
    }

    void renewalSharedByHundredRequests() {
        FakeService service;
        FakeSignIn signIn(service);
        TestNet net;
        MemorySecretStore secrets;
        Preferences preferences(QDir::homePath() + QStringLiteral("/bench-prefs.ini"));
        YourNameStore names(preferences);
        SignInConfig config = signIn.config();
        config.network = &net.network;
        TokenStore store(config, secrets, preferences, names);
        QVERIFY(await(store.save(signIn.issue(30))).ok());  // 30 s left: every request needs a renewal
        service.on(QStringLiteral("GET"), QStringLiteral("/api/items"), FakeService::Response::json(R"({"items":[]})"));
        API api = net.api(service.base(), &store);
        int done = 0;
        for (int i = 0; i < 100; ++i) {
            // The lambda captures nothing and takes what it needs as parameters: a coroutine keeps
            // its parameters in its own frame, while captures would die with the temporary lambda
            // at the end of this statement, with the request still under way.
            [](API api, int* done) -> QCoro::Task<> {
                try {
                    co_await api.get<Items>(QStringLiteral("/api/items"), 20);
                } catch (...) {
                }
                // Reached after a failure too, so a failed request cannot hold up the wait below;
                // the counts after it judge the result.
                ++*done;
            }(api, &done);
        }
        QVERIFY(waitUntil([&] { return done == 100; }, 60000));
        QCOMPARE(service.count(QStringLiteral("GET"), QStringLiteral("/api/items")), 100);
        qInfo("100 concurrent requests with a token about to run out: %d authenticate post(s)", signIn.renewals());
        QCOMPARE(signIn.renewals(), 1);
    }

    void eventParseThroughput() {
        QByteArray stream;
        int expected = 0;
        while (stream.size() < 64 * 1024 * 1024) {
            stream += "event: delta\ndata: {\"text\":\"a few words of a streamed reply\",\"seq\":" +
                      QByteArray::number(expected++) + "}\n\n";
        }
        QElapsedTimer clock;
        clock.start();
        ServerEventParser parser;
        QList<ServerEvent> events;
        int seen = 0;
        // Pieces of 16 KB cut the stream without regard to event borders, so the parser has to
        // carry a part of an event from one feed to the next. The copy that mid makes is in the
        // measured time.
        for (qsizetype at = 0; at < stream.size(); at += 16 * 1024) {
            parser.feed(stream.mid(at, 16 * 1024), events);
            seen += int(events.size());
            // Emptied after each piece, so no event is counted twice and the list stays short.
            events.clear();
        }
        parser.finish(events);
        seen += int(events.size());
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        QCOMPARE(seen, expected);
        // MB here is a million bytes, while the stream is built to 64 times 1024 x 1024: a parse
        // of one second prints about 67.1 MB/s.
        qInfo("event-stream parse: %.1f MB/s on one core (%d events)", stream.size() / seconds / 1e6, seen);
    }
};

QL_TEST(BenchService)
#include "bench_Service.moc"
