#include "Quorlith/Service/API.h"
#include "Quorlith/Service/APIError.h"
#include "tests/support/Await.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

// A request that gets no HTTP answer shows one general sentence; the log keeps what the network said,
// so a refused certificate or a refused connection can be told apart. Never the query.
class TestTransportLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedRequestLogsItsNetworkError() {
        QNetworkAccessManager network;
        FixedTokens tokens;
        API::Links links;
        links.network = &network;
        const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               R"(^request to http://127\.0\.0\.1:\d+/api/world/state failed: .*refused)")));
        const auto outcome = await(API(base, &tokens, links).requestData(QStringLiteral("GET"), QStringLiteral("/api/world/state?code=private"), 5));
        QCOMPARE(outcome.errorAs<APIError>()->text(), QStringLiteral("Could not reach the server."));
    }
};

QL_TEST(TestTransportLog)

#include "tst_TransportLog.moc"
