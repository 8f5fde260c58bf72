#include "Quorlith/Service/RequestPath.h"
#include "tests/support/TestMain.h"

#include <QTest>

// The one guard of every request path, for the service client (path in place of the base's) and the
// runner (path after the base's).
class TestRequestPath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved");  // empty: refused
        QTest::addColumn<QString>("under");     // empty: refused
        QTest::newRow("plain") << "/api/x" << "https://svc.test:8443/api/x" << "https://svc.test:8443/base/api/x";
        QTest::newRow("query kept in place, refused under") << "/api/x?a=..&b=1" << "https://svc.test:8443/api/x?a=..&b=1" << "";
        QTest::newRow("relative") << "api/x" << "" << "";
        QTest::newRow("another host") << "//evil.test/x" << "" << "";
        QTest::newRow("backslash") << "/\\evil.test/x" << "" << "";
        QTest::newRow("absolute") << "https://evil.test/x" << "" << "";
        QTest::newRow("dot dot") << "/api/../x" << "" << "";
        QTest::newRow("encoded dot dot") << "/api/%2E%2e/x" << "" << "";
        QTest::newRow("single dot") << "/api/./x" << "" << "";
        QTest::newRow("dots inside a segment") << "/api/..a./x" << "https://svc.test:8443/api/..a./x"
                                               << "https://svc.test:8443/base/api/..a./x";
        QTest::newRow("encoded slash stays in its segment") << "/api/a%2F..%2Fb" << "https://svc.test:8443/api/a%2F..%2Fb"
                                                            << "https://svc.test:8443/base/api/a%2F..%2Fb";
    }
    void paths() {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        QFETCH(QString, under);
        const QUrl base(QStringLiteral("https://svc.test:8443/base/"));
        const std::optional<QUrl> made = RequestPath::resolve(base, path);
        QCOMPARE(made ? made->toString(QUrl::FullyEncoded) : QString(), resolved);
        const std::optional<QUrl> after = RequestPath::resolveUnder(base, path);
        QCOMPARE(after ? after->toString(QUrl::FullyEncoded) : QString(), under);
    }
};

QL_TEST(TestRequestPath)
#include "tst_RequestPath.moc"
