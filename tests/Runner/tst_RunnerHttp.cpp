#include "Quorlith/Runner/Cancellation.h"
#include "Quorlith/Runner/RunnerHttp.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace {

struct Seen {
    int ends = 0;
    RunnerHttp::Answer answer;
};

// A caller that is not awaited, as the runner's loops are: it ends (and its frame and the request's go)
// as soon as the answer is in.
QCoro::Task<> sendOnce(QPointer<QNetworkAccessManager> manager, QUrl url, CancelToken cancel, std::shared_ptr<Seen> seen) {
    const RunnerHttp::Answer answer = co_await RunnerHttp::send(manager, QNetworkRequest(url), "POST", QByteArray("{}"), 30, cancel);
    ++seen->ends;
    seen->answer = answer;
}

}

// The runner's own exchange, where the waiting meets the network layer.
class TestRunnerHttp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt can emit a reply's `finished` once more after its end (an abort that lands while the answer is
    // already queued); the request's waiter, long gone by then, must not be resumed a second time.
    void aSecondFinishedResumesNobody_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("answered") << false;
        QTest::newRow("cancelled in flight") << true;
    }
    void aSecondFinishedResumesNobody() {
        QFETCH(bool, cancelled);
        FakeService service;
        FakeService::Response answer = FakeService::Response::json(R"({"ok":true})");
        if (cancelled) answer = answer.held(FakeService::hold());  // answered only after the cancel
        service.on("POST", QStringLiteral("/api/home-base/heartbeat"), answer);
        QNetworkAccessManager network;
        auto cancel = std::make_shared<Cancellation>();
        auto seen = std::make_shared<Seen>();
        QUrl url = service.base();
        url.setPath(QStringLiteral("/api/home-base/heartbeat"));

        sendOnce(&network, url, cancel, seen);
        const QList<QNetworkReply*> replies = network.findChildren<QNetworkReply*>();
        QCOMPARE(replies.size(), 1);
        QNetworkReply* reply = replies.first();
        // Connected after the waiter, so it runs once the waiter has resumed and its caller has ended.
        int emissions = 0;
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &emissions] {
            if (emissions++ == 0) Q_EMIT reply->finished();
        });
        if (cancelled) {
            QVERIFY(waitUntil([&] { return service.count("POST", QStringLiteral("/api/home-base/heartbeat")) == 1; }));
            cancel->cancel();
        }
        QVERIFY(waitUntil([&] { return seen->ends > 0; }));
        QCOMPARE(emissions, 2);
        QCOMPARE(seen->ends, 1);
        QCOMPARE(seen->answer.cancelled, cancelled);
        QCOMPARE(seen->answer.status, cancelled ? 0 : 200);
        QVERIFY(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return network.findChildren<QNetworkReply*>().isEmpty();
        }));
    }
};

QL_TEST(TestRunnerHttp)
#include "tst_RunnerHttp.moc"
