/*
 * Exercises the sign-in client from the random PKCE values through the page address and the
 * callback to the POST that brings back tokens. The pure functions are called directly; the
 * network cases give the fake service an answer, run the task to its end with await and then look
 * at the outcome and the recorded request. The tests share the network manager, but each works
 * with a fresh service, so answers and requests do not carry over. Table-driven tests keep their
 * rows in a _data slot and their checks in the slot of the same name.
 */
#include "Quorlith/Service/SignInClient.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>
#include <QNetworkAccessManager>
#include <QTest>

using Kind = AuthError::Kind;

class TestSignInClient : public QObject {
    Q_OBJECT
    QNetworkAccessManager network;
    // Null outside init and cleanup, so endpoint() can be used only inside a running test; it asks
    // the current service for its base address on every call.
    std::unique_ptr<FakeService> service;
    [[nodiscard]] QUrl endpoint() const {
        QUrl url = service->base();
        url.setPath(QStringLiteral("/user_management/authenticate"));
        return url;
    }
    // The body of a code exchange. postSendsJsonWithoutBearer expects exactly these four fields on
    // the wire, so a field added here changes that test too.
    QMap<QString, QString> exchangeBody() const {
        return {{"client_id", "client_test"}, {"grant_type", "authorization_code"}, {"code", "c"}, {"code_verifier", "v"}};
    }

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row as well, so the "429" row of answers
    // starts without the answer set for the row before it.
    void init() { service = std::make_unique<FakeService>(); }
    void cleanup() { service.reset(); }

    void pkceValues() {
        const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]+$"));
        const SignIn::PKCE first = SignIn::makePKCE();
        QCOMPARE(first.verifier.size(), 43);
        // A SHA-256 digest has 32 bytes, or 256 bits. At six bits per base64url character that
        // makes 43 characters once the trailing "=" is dropped.
        QCOMPARE(first.challenge.size(), 43);
        // By the same count 22 characters are enough for 16 bytes: 128 / 6 is 21.3, rounded up.
        QCOMPARE(first.state.size(), 22);
        for (const QString& value : {first.verifier, first.challenge, first.state}) QVERIFY(urlSafe.match(value).hasMatch());
        // The digest is taken over the verifier's characters, not over bytes decoded from it. The
        // S256 method requires this, and a service checking the verifier would otherwise get
        // another value.
        const QByteArray digest = QCryptographicHash::hash(first.verifier.toUtf8(), QCryptographicHash::Sha256);
        QCOMPARE(first.challenge.toLatin1(), digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // Both random values must change from one attempt to the next; a constant state could not
        // tell this sign-in's callback from an older one's.
        const SignIn::PKCE second = SignIn::makePKCE();
        QVERIFY(first.verifier != second.verifier && first.state != second.state);
    }

    void authorizeURLHasSevenItemsInOrder() {
        const SignIn::PKCE pkce = SignIn::makePKCE();
        const QUrl url = SignIn::authorizeURL(QUrl(QStringLiteral("https://signin.example/user_management/authorize")),
                                              QStringLiteral("client_abc"), QStringLiteral("authkit"), pkce);
        QCOMPARE(url.path(), QStringLiteral("/user_management/authorize"));
        // FullyDecoded undoes the percent escapes, so the redirect address compares as plain text
        // however it is escaped in the URL.
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        QStringList names;
        for (const auto& item : items) names << item.first;
        // The whole list is compared, so a missing, extra or moved item fails here, before the
        // checks below read the values by position.
        QCOMPARE(names, (QStringList{"client_id", "redirect_uri", "response_type", "provider", "code_challenge",
                                     "code_challenge_method", "state"}));
        QCOMPARE(items.at(0).second, QStringLiteral("client_abc"));
        QCOMPARE(items.at(1).second, QStringLiteral("kov://auth/callback"));
        QCOMPARE(items.at(2).second, QStringLiteral("code"));
        QCOMPARE(items.at(3).second, QStringLiteral("authkit"));
        // Only the challenge goes into the page address. The verifier is held back until the
        // exchange, which sends it as code_verifier.
        QCOMPARE(items.at(4).second, pkce.challenge);
        QCOMPARE(items.at(5).second, QStringLiteral("S256"));
        QCOMPARE(items.at(6).second, pkce.state);
    }

    // Each row is parsed with "S1" as the expected state. A row with a code must return that code
    // and its kind of 0 is not compared; a row with an empty code must throw an error of the given
    // kind.
    void callback_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");   // empty: an error is expected
        QTest::addColumn<int>("kind");
        QTest::newRow("code and state") << "kov://auth/callback?code=abc&state=S1" << "abc" << 0;
        // For a repeated key the first value wins, for both keys: "a1" is returned, and the state
        // matches because S1 comes before x.
        QTest::newRow("first occurrence counts") << "kov://auth/callback?code=a1&code=a2&state=S1&state=x" << "a1" << 0;
        // The code is returned decoded: %2B becomes a plus sign and %20 a space.
        QTest::newRow("encoded code") << "kov://auth/callback?code=a%2Bb%20c&state=S1" << "a+b c" << 0;
        QTest::newRow("error with the right state") << "kov://auth/callback?error=access_denied&state=S1" << ""
                                                    << int(Kind::rejected);
        // The mere presence of the key "error" decides, even with no value and with a usable code
        // beside it.
        QTest::newRow("error without a value") << "kov://auth/callback?error&code=abc&state=S1" << "" << int(Kind::rejected);
        QTest::newRow("other state") << "kov://auth/callback?code=abc&state=S2" << "" << int(Kind::badCallback);
        // An error is this sign-in's only with its state: any page can send the browser to the address.
        QTest::newRow("error with another state") << "kov://auth/callback?error=x&state=S2" << "" << int(Kind::badCallback);
        QTest::newRow("error without a state") << "kov://auth/callback?error=x" << "" << int(Kind::badCallback);
        QTest::newRow("state without value") << "kov://auth/callback?code=abc&state" << "" << int(Kind::badCallback);
        QTest::newRow("no code") << "kov://auth/callback?state=S1" << "" << int(Kind::badCallback);
        // An empty code counts as a missing one, so no exchange is attempted with nothing to
        // exchange.
        QTest::newRow("empty code") << "kov://auth/callback?code=&state=S1" << "" << int(Kind::badCallback);
        QTest::newRow("no query") << "kov://auth/callback" << "" << int(Kind::badCallback);
    }
    void callback() {
        QFETCH(QString, url);
        QFETCH(QString, code);
        QFETCH(int, kind);
        try {
            const QString got = SignIn::parseSignInCallback(QUrl(url), QStringLiteral("S1"));
            QCOMPARE(got, code);
        } catch (const AuthError& error) {
            // An exception in a row that expects a code fails here and prints the error's text.
            QVERIFY2(code.isEmpty(), qPrintable(error.text()));
            QCOMPARE(int(error.kind()), kind);
        }
    }

    // The exact texts matter beyond this test: answers_data and the sign-out tests compare the
    // refusal text again, so a new wording has to be changed there as well.
    void errorTexts() {
        QCOMPARE(AuthError::rejected().text(), QStringLiteral("Sign-in was refused. Sign in again."));
        QCOMPARE(AuthError::badCallback().text(), QStringLiteral("The sign-in page sent back something unreadable. Try again."));
        QCOMPARE(AuthError::notConfigured().text(), QStringLiteral("This build has no sign-in set up."));
        QCOMPARE(AuthError::notStaff().text(), QStringLiteral("This account is not on the quorlith staff list."));
    }

    void postSendsJsonWithoutBearer() {
        // The first name and the picture address carry blanks around them on purpose: "  Ada\n "
        // must come out as "Ada".
        service->on("POST", "/user_management/authenticate",
                    FakeService::Response::json(QJsonDocument(QJsonObject{
                        {"access_token", "A"}, {"refresh_token", "R"},
                        {"user", QJsonObject{{"email", "a@b.c"}, {"first_name", "  Ada\n "}, {"last_name", "L"},
                                             {"profile_picture_url", " https://p.example/a.png "}}}}).toJson()));
        const auto outcome = await(SignIn::postJSON(&network, endpoint(), exchangeBody()));
        QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
        const WorkOSTokens tokens = *outcome.value;
        QCOMPARE(tokens.accessToken, QStringLiteral("A"));
        QCOMPARE(tokens.refreshToken, QStringLiteral("R"));
        QCOMPARE(tokens.email, QStringLiteral("a@b.c"));
        QCOMPARE(tokens.firstName, std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(tokens.pictureURL, std::optional<QString>(QStringLiteral("https://p.example/a.png")));

        const auto sent = service->requests("POST", "/user_management/authenticate");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Content-Type"), QStringLiteral("application/json"));
        QCOMPARE(sent.first().header("Accept"), QStringLiteral("application/json"));
        // There is no session yet when a code is exchanged, so no bearer token may go along; the
        // client names itself by client_id in the body.
        QVERIFY(!sent.first().hasHeader("Authorization"));
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        // Counting the fields catches anything that postJSON might add to the body it was given.
        QCOMPARE(body.size(), 4);
        QCOMPARE(body.value("grant_type").toString(), QStringLiteral("authorization_code"));
        QCOMPARE(body.value("code_verifier").toString(), QStringLiteral("v"));
    }

    // The rows draw the line between two outcomes. A 4xx answer refuses the tokens, except for 408
    // and 429; whatever else brings no usable pair is only unavailable. The token store depends on
    // the difference: a refusal can end the session, while an unavailable service leaves the
    // tokens alone.
    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString refused = QStringLiteral("Sign-in was refused. Sign in again.");
        const QString noSession = QStringLiteral("The sign-in service sent no session.");
        const QByteArray error = R"({"error":"invalid_grant"})";
        QTest::newRow("400 refuses") << 400 << error << int(Kind::rejected) << refused;
        QTest::newRow("401 refuses") << 401 << error << int(Kind::rejected) << refused;
        QTest::newRow("403 refuses") << 403 << error << int(Kind::rejected) << refused;
        // A rate limit or a slow answer says nothing about the tokens.
        QTest::newRow("408 is unavailable") << 408 << error << int(Kind::unavailable) << "The sign-in service answered 408.";
        QTest::newRow("429 is unavailable") << 429 << error << int(Kind::unavailable) << "The sign-in service answered 429.";
        QTest::newRow("404 refuses") << 404 << error << int(Kind::rejected) << refused;
        // The last status of the 4xx range, with an empty body: the status alone decides, so the
        // error needs no readable JSON.
        QTest::newRow("499 refuses") << 499 << QByteArray() << int(Kind::rejected) << refused;
        QTest::newRow("500") << 500 << error << int(Kind::unavailable) << "The sign-in service answered 500.";
        // A redirect is reported as an answer in its own right, not as a sign-in.
        QTest::newRow("302") << 302 << QByteArray() << int(Kind::unavailable) << "The sign-in service answered 302.";
        // A 200 is a success only if both tokens are there as non-empty strings; the next rows
        // break that rule in other ways.
        QTest::newRow("no refresh token") << 200 << QByteArray(R"({"access_token":"A"})") << int(Kind::unavailable) << noSession;
        QTest::newRow("empty access token") << 200 << QByteArray(R"({"access_token":"","refresh_token":"R"})")
                                            << int(Kind::unavailable) << noSession;
        // The number 5 is not turned into the text "5" but treated as a missing token.
        QTest::newRow("token of the wrong type") << 200 << QByteArray(R"({"access_token":5,"refresh_token":"R"})")
                                                 << int(Kind::unavailable) << noSession;
        // Unreadable JSON ends in the same kind and text as a missing token, not in a decoding
        // error of its own.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(Kind::unavailable) << noSession;
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, text);
        service->on("POST", "/user_management/authenticate", FakeService::Response::json(body, status));
        const auto outcome = await(SignIn::postJSON(&network, endpoint(), exchangeBody()));
        QVERIFY(outcome.finished);
        const auto error = outcome.errorAs<AuthError>();
        // Stops a row that ended without an AuthError before the lines below dereference it.
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->text(), text);
    }

    // The two tokens alone make a valid answer. A missing address becomes an empty string, while a
    // name of nothing but blanks and a missing picture become no value at all.
    void answerWithoutUserOrBlankName() {
        service->on("POST", "/user_management/authenticate",
                    FakeService::Response::json(R"({"access_token":"A","refresh_token":"R","user":{"first_name":"   "}})"));
        const auto outcome = await(SignIn::postJSON(&network, endpoint(), exchangeBody()));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->email, QString());
        QVERIFY(!outcome.value->firstName);
        QVERIFY(!outcome.value->pictureURL);
    }

    void unreachable() {
        // A port nothing listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        QUrl url = endpoint();
        // The port has to be read before close(), because a closed QTcpServer reports port 0.
        url.setPort(probe.serverPort());
        probe.close();
        const auto outcome = await(SignIn::postJSON(&network, url, exchangeBody()));
        QCOMPARE(outcome.errorText(), QStringLiteral("Could not reach the sign-in service."));
    }

    // The answer holds nothing but the new pair, so the address, name and picture in the result
    // can come only from the tokens passed in.
    void renewalKeepsWhatTheAnswerLacks() {
        service->on("POST", "/user_management/authenticate",
                    FakeService::Response::json(R"({"access_token":"A2","refresh_token":"R2"})"));
        const WorkOSTokens current{"A1", "R1", "ada@example.com", QStringLiteral("Ada"), QStringLiteral("https://p/a")};
        const auto outcome = await(SignIn::refresh(&network, endpoint(), QStringLiteral("client_test"), current));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, (WorkOSTokens{"A2", "R2", "ada@example.com", QStringLiteral("Ada"), QStringLiteral("https://p/a")}));
        const QJsonObject body = QJsonDocument::fromJson(service->requests().first().body).object();
        // Comparing the whole object also shows that the old access token is not sent.
        QCOMPARE(body, (QJsonObject{{"client_id", "client_test"}, {"grant_type", "refresh_token"}, {"refresh_token", "R1"}}));
    }

    void storedFormRoundTrip() {
        const WorkOSTokens full{"A", "R", "e@x", QStringLiteral("Ada"), QStringLiteral("https://p")};
        QCOMPARE(WorkOSTokens::fromJson(full.toJson()), full);
        const WorkOSTokens bare{"A", "R", "", std::nullopt, std::nullopt};
        // QJsonObject returns its keys sorted, hence the alphabetical list. Missing optional
        // fields are left out, but an empty email is still written, because fromJson throws
        // without that key, as the next check shows.
        QCOMPARE(bare.toJson().keys(), (QStringList{"accessToken", "email", "refreshToken"}));
        QVERIFY_THROWS_EXCEPTION(DecodingError, WorkOSTokens::fromJson(QJsonObject{{"accessToken", "A"}, {"refreshToken", "R"}}));
    }
};

// The Q_OBJECT class is declared in a .cpp and not in a header, so its moc file has to be included
// below.
QL_TEST(TestSignInClient)
#include "tst_SignInClient.moc"
