/*
 * Runs the client's plain requests, its event stream and its sign-in exchange against a local TLS
 * server with a self-signed certificate, and checks both the warning logged and the text the
 * person gets. A fresh server is started before each test and dropped after it, so tests share no
 * port or key. Expected warnings are registered before the action that causes them, because QTest
 * only matches messages that come later, and a registered one that never comes fails the test.
 */
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/FirstRun/WelcomeFlow.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Service/APIError.h"
#include "Quorlith/Service/ServerEvents.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A TLS server on 127.0.0.1 whose certificate nobody trusts: a self-signed one, made by openssl for
// this run. It speaks no HTTP; a client that checks certificates ends each connection in the
// handshake.
class UntrustedServer {
public:
    // Failure is not thrown: an early return leaves the server not listening, which init() turns
    // into a test failure.
    UntrustedServer() {
        const QString cert = folder_.filePath(QStringLiteral("cert.pem"));
        const QString key = folder_.filePath(QStringLiteral("key.pem"));
        // execute() blocks until openssl ends and gives a negative value if it cannot start or
        // crashes, so the check for zero covers those cases too. -nodes leaves the key without a
        // passphrase, so QSslKey can read it as it is. The IP entry in subjectAltName matches the
        // host in base(), which leaves the self-signed issuer, not a name mismatch, as the ground
        // for refusal.
        const int made = QProcess::execute(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
             QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (made != 0) return;
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        // Concerns only whether this server checks its clients; the client still checks the
        // server's certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(config);
        // Port 0 lets the system pick a free port, which base() reads back with serverPort().
        server_.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] bool listening() const { return server_.isListening(); }
    [[nodiscard]] QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort())); }

private:
    QTemporaryDir folder_;
    QSslServer server_;
};

}  // namespace

// A service behind a certificate the client refuses: every request fails with the general sentence
// the person reads, while the log names the network's reason (the certificate), and the first run's
// sign-in says so on its screen at once.
class TestUntrustedCertificate : public QObject {
    Q_OBJECT
    std::unique_ptr<UntrustedServer> tls;

    // The argument is used as a regular expression, not escaped, so callers can write \d+ for the
    // changing port but must escape literal dots themselves.
    static QRegularExpression refusedCertificate(const QString& before) {
        return QRegularExpression(QStringLiteral("^") + before + QStringLiteral(".*SSL handshake failed.*self-signed"));
    }

private Q_SLOTS:
    void init() {
        tls = std::make_unique<UntrustedServer>();
        QVERIFY2(tls->listening(), "the TLS server did not start (openssl or the TLS backend missing)");
    }
    void cleanup() { tls.reset(); }

    void requestAndEventStreamLogTheTlsReason() {
        QNetworkAccessManager network;
        FixedTokens tokens;
        API::Links links;
        links.network = &network;
        API api(tls->base(), &tokens, links);

        // The pattern wants " failed: " straight after the path, so a warning that still carried
        // "?code=private" would not match and the test would fail.
        QTest::ignoreMessage(QtWarningMsg, refusedCertificate(QStringLiteral(
                                               R"(request to https://127\.0\.0\.1:\d+/api/world/state failed: )")));
        const auto outcome = await(api.requestData(QStringLiteral("GET"), QStringLiteral("/api/world/state?code=private"), 10));
        QCOMPARE(outcome.errorAs<APIError>()->text(), QStringLiteral("Could not reach the server."));

        QTest::ignoreMessage(QtWarningMsg, refusedCertificate(QStringLiteral(
                                               R"(event stream from https://127\.0\.0\.1:\d+/api/world/ask/stream failed: )")));
        std::unique_ptr<ServerEventStream> stream(ServerEventStream::open(api, QStringLiteral("/api/world/ask/stream?after=private"), std::nullopt));
        // Attached before the event loop runs again, so an end delivered from the loop is not
        // missed.
        QSignalSpy ended(stream.get(), &ServerEventStream::ended);
        QVERIFY(ended.wait(QLTest::waitMs));
        QCOMPARE(stream->errorText(), QStringLiteral("Could not reach the server."));
    }

    // The browser reaches the hosted page (it trusts what it trusts); the client's own exchange of the
    // code meets the refused certificate.
    void firstRunSignInShowsTheFailureAtOnce() {
        FakeService service;
        FakeSignIn signIn(service);
        AppContext::Parts parts;
        parts.standard = Preferences::openStandard();
        parts.appSuite = Preferences::openAppSuite(*parts.standard, {});
        parts.secrets = std::make_unique<MemorySecretStore>();
        parts.owner = std::make_unique<ScriptedOwnerCheck>();
        parts.serviceBase = service.base();
        parts.signIn = signIn.config();
        parts.signIn.authenticateURL = tls->base().resolved(QUrl(QStringLiteral("/user_management/authenticate")));
        AppContext context(std::move(parts));
        UiKit kit(context.faces(), UiKit::Options{{}, {}, false});
        // Removed before the flow is built, so it starts with no stored value under this key.
        context.standardPreferences().remove(FirstRunStore::onboardedKey);

        FakeBrowser browser;
        Session& session = context.session();
        WelcomeFlowNeeds needs{kit, context.firstRun(), session, context.standardPreferences()};
        needs.signIn = [&session, &browser] {
            // The inner lambda captures nothing and takes pointers as parameters, because
            // parameters are copied into the coroutine frame. Captures would live in the temporary
            // closure, which is gone once the coroutine first suspends.
            [](Session* s, WebAuthSession* w) -> QCoro::Task<> { co_await s->signIn(w, QStringLiteral("authkit")); }(&session, &browser);
        };
        needs.makeSignUp = [](QWidget* parent, std::optional<QString>, std::function<void()>) -> QWidget* {
            return new QWidget(parent);
        };
        WelcomeFlow flow(std::move(needs));
        flow.show();
        // isVisible() is true only when the ancestors are shown as well, so the check below
        // depends on flow.show().
        auto* message = flow.firstRunView()->findChild<QLabel*>(QStringLiteral("firstrun.signin.message"));
        QVERIFY(message);

        // One click logs two warnings: the first holds the TLS reason, the second, matched as a
        // whole string, only the general sentence.
        QTest::ignoreMessage(QtWarningMsg, refusedCertificate(QStringLiteral("sign-in service unreachable: ")));
        QTest::ignoreMessage(QtWarningMsg, "sign-in did not finish: Could not reach the sign-in service.");
        flow.firstRunView()->signInButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), QLTest::waitMs);
        QCOMPARE(message->text(), QStringLiteral("Could not reach the sign-in service."));
        // After the failure the person is still on the first run and can press the button again.
        // The single opened page shows that the browser step was reached once before the exchange
        // failed.
        QCOMPARE(flow.stage(), WelcomeFlow::Stage::firstRun);
        QVERIFY(flow.firstRunView()->signInButton()->isEnabled());
        QCOMPARE(browser.opened.size(), 1);
    }
};

QL_TEST(TestUntrustedCertificate)

#include "tst_UntrustedCertificate.moc"
