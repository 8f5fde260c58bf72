/*
 * Checks how a server's answer becomes an error to show: which sentence is taken from a JSON body,
 * when an answer means the thing asked for isn't on the server, and how error values read and
 * compare. The first two are table-driven: Qt Test runs the _data function, then calls the
 * function of the same name once for each row, and the row's columns are fetched by name. No state
 * is carried from one row to the next.
 */
#include "Quorlith/Service/APIError.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestAPIError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverMessage_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // The prefix is two characters, so the lengths are 2 + 298 = 300 and 2 + 299 = 301, one on
        // each side of the limit. Its space is needed as well: a text without one is passed over,
        // like "bad_input" below, and the length would then not be what decides.
        const QString sentence300 = QStringLiteral("a ") + QString(298, QLatin1Char('b'));
        const QString sentence301 = QStringLiteral("a ") + QString(299, QLatin1Char('b'));
        QTest::newRow("one-word error skipped for the note")
            << QByteArray(R"({"error":"bad_input","note":"Pick a day first."})") << 400 << "Pick a day first.";
        QTest::newRow("503 keeps its sentence") << QByteArray(R"({"error":"Not ready yet."})") << 503 << "Not ready yet.";
        // Same body as the row above, so the status alone decides: a 502 gives no sentence even
        // when the body holds a usable one.
        QTest::newRow("502 has none") << QByteArray(R"({"error":"Not ready yet."})") << 502 << "";
        QTest::newRow("300 graphemes taken")
            << QJsonDocument(QJsonObject{{"error", sentence300}}).toJson() << 400 << sentence300;
        QTest::newRow("301 skipped for the next key")
            << QJsonDocument(QJsonObject{{"error", sentence301}, {"words", "Try later please."}}).toJson() << 400
            << "Try later please.";
        // The outer spaces satisfy the space test and are trimmed only afterwards, so a single
        // word gets through. Trimming first would leave "word" with no space, and the result would
        // be empty.
        QTest::newRow("trimmed, space test before trimming")
            << QByteArray(R"({"error":"  word "})") << 400 << "word";
        // In a raw literal the \n and \t stay as JSON escapes, and the parser turns them into a
        // real line break and tab.
        QTest::newRow("a line break or a tab is no space")
            << QByteArray(R"({"error":"line\nbreak","note":"tab\there","words":"Use this one."})") << 400 << "Use this one.";
        QTest::newRow("empty object") << QByteArray("{}") << 400 << "";
        QTest::newRow("not JSON") << QByteArray("oops") << 400 << "";
    }
    void serverMessage() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, expected);
        // An empty expected text stands for no message at all.
        QCOMPARE(ServerMessages::serverMessage(body, status).value_or(QString()), expected);
    }

    void isNotOnServer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("expected");
        // The content type is matched without regard to case or to the charset after it.
        QTest::newRow("html 200 with charset") << QByteArray("<html>") << QByteArray("TEXT/HTML; charset=utf-8") << 200 << true;
        QTest::newRow("html 404") << QByteArray("<html>") << QByteArray("text/html") << 404 << true;
        // An HTML page counts at 200 and 404 but not at 502 or 429, where it says nothing about
        // whether the thing exists.
        QTest::newRow("html 502 from a proxy") << QByteArray("<html>") << QByteArray("text/html") << 502 << false;
        QTest::newRow("html 429") << QByteArray("<html>") << QByteArray("text/html") << 429 << false;
        QTest::newRow("404 not_on_server") << QByteArray(R"({"code":"not_on_server"})") << QByteArray("application/json") << 404 << true;
        QTest::newRow("404 other code") << QByteArray(R"({"code":"gone"})") << QByteArray("application/json") << 404 << false;
        QTest::newRow("404 empty") << QByteArray() << QByteArray() << 404 << false;
        // The code that counts at 404 is ignored at 400: for a JSON body both the status and the
        // code must match.
        QTest::newRow("400 not_on_server") << QByteArray(R"({"code":"not_on_server"})") << QByteArray("application/json") << 400 << false;
    }
    void isNotOnServer() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        QFETCH(bool, expected);
        QCOMPARE(ServerMessages::isNotOnServer(body, type, status, true), expected);
    }

    void descriptionsAndEquality() {
        QCOMPARE(APIError::network().text(), QStringLiteral("Could not reach the server."));
        QCOMPARE(APIError::noSession().text(), QStringLiteral("Not signed in."));
        QCOMPARE(APIError::server(500, QStringLiteral("See quorlith.kovsolutions.com/help")).text(),
                 QStringLiteral("See app.quorlith.invalid/help"));
        QCOMPARE(APIError::server(500, QStringLiteral("x")), APIError::server(500, QStringLiteral("x")));
        // The texts are equal and the statuses are not, so equality has to take in the status.
        QVERIFY(!(APIError::server(500, QStringLiteral("x")) == APIError::server(502, QStringLiteral("x"))));
    }
};

QL_TEST(TestAPIError)
#include "tst_APIError.moc"
