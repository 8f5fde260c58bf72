// The stand-in's switches for this computer's connection: connects refused with a 403 or a 409, and a
// computer taken back from another device. Each test talks to the real quorlith-standin over HTTP.

#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/SecretStore.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Service/YourNameStore.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>
#include <QTest>

#include <memory>

namespace {

// Used on both sides: the constructor hands it to the process in its environment, and send puts it
// in the admin header. The admin calls work only while the two match.
const QByteArray adminKey = "desk-routes-admin";

// A path set at build time wins. Without it, the binary is looked for next to the test's own
// folder, so it does not depend on the working directory.
QString standinPath() {
#ifdef QL_STANDIN_BINARY
    return QStringLiteral(QL_STANDIN_BINARY);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/quorlith-standin");
#endif
}

// An answer reduced to what the tests compare. When no HTTP answer came, the status is 0, and a
// body that is not a JSON object leaves json empty, so neither looks like a success.
struct Reply {
    int status = 0;
    QJsonObject json;
    QByteArray location;
};

// One stand-in with its admin routes on, and the HTTP calls the tests make to it.
class DeskStandin {
public:
    // Starts the process and learns its address from the first line it prints. There is no error
    // to return: whatever goes wrong, base stays empty, and each test checks that before its first
    // request.
    DeskStandin() {
        // Begins with a copy of the test's own environment and adds the key, because
        // setProcessEnvironment replaces the whole set and the process would otherwise lose the
        // rest.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QL_STANDIN_ADMIN_KEY"), QString::fromLatin1(adminKey));
        process.setProcessEnvironment(environment);
        // Error output goes straight to the test's log, while standard output stays readable here
        // for the address line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(standinPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet"),
                                      QStringLiteral("--exit-with-parent")});
        if (!process.waitForStarted(10000)) return;
        waitUntil([this] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, QLTest::waitMs);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const QString prefix = QStringLiteral("quorlith-standin listening on ");
        // The address is what remains after the prefix. Any other first line leaves base empty.
        if (line.startsWith(prefix)) base = line.mid(prefix.size());
    }
    // Asks the process to end and gives it ten seconds before killing it.
    ~DeskStandin() {
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
    }

    // An empty token sends no Authorization header. A missing body and an empty object differ: the
    // first sends no data and no content type, the second sends "{}" as JSON.
    Reply send(const QByteArray& method, const QString& path, const QString& token, const std::optional<QJsonObject>& body = std::nullopt,
               bool admin = false) {
        QNetworkRequest request{QUrl(base + path)};
        // Redirects are handed back, not followed. The sign-in needs this: its code travels in the
        // Location header, which points at the app's own scheme.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        if (admin) request.setRawHeader("x-standin-key", adminKey);
        QByteArray data;
        if (body) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        }
        // The reply belongs to this call and is freed on return. The wait has to keep the event
        // loop running, since the network manager finishes replies from there.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, data));
        waitUntil([&] { return reply->isFinished(); }, QLTest::waitMs);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object(),
                reply->rawHeader("Location")};
    }

    // A user's sign-in through the hosted sign-in (authorize with PKCE, then the code).
    QString signIn() { return signInAnswer().value(QStringLiteral("access_token")).toString(); }
    // Two requests make the sign-in. The first carries only a hash of the verifier and gets a code
    // back; the second shows the verifier itself along with that code. Both must use the same
    // verifier. The whole answer is returned because the desk model's test needs the refresh token
    // as well.
    QJsonObject signInAnswer() {
        const QString verifier = QStringLiteral("desk-routes-verifier-0123456789-abcdefghijklmnop");
        // PKCE's S256 form: the 32 bytes of SHA-256 in the URL alphabet of Base64, with the
        // padding left off. That makes 43 characters where ordinary Base64 would give 44, ending
        // in "=".
        const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("client_quorlith_standin"));
        query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("kov://auth/callback"));
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("provider"), QStringLiteral("authkit"));
        query.addQueryItem(QStringLiteral("code_challenge"), challenge);
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("s-1"));
        const Reply authorized = send("GET", QStringLiteral("/user_management/authorize?") + query.toString(QUrl::FullyEncoded), {});
        // The code is read from the redirect's query. Without a redirect the header is empty and
        // so is the code.
        const QString code = QUrlQuery(QUrl(QString::fromUtf8(authorized.location)).query()).queryItemValue(QStringLiteral("code"));
        return send("POST", QStringLiteral("/user_management/authenticate"), {},
                    QJsonObject{{QStringLiteral("client_id"), QStringLiteral("client_quorlith_standin")},
                                {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                {QStringLiteral("code"), code},
                                {QStringLiteral("code_verifier"), verifier}})
            .json;
    }

    QProcess process;
    QString base;
    QNetworkAccessManager network;
};

// The user's own route for connecting a computer, called with the user's token. The routes under
// /standin take the admin key instead.
const QString machinesPath = QStringLiteral("/api/world/home-base/machines");

QJsonObject machineBody(const QString& name) {
    return {{QStringLiteral("machine"), name}, {QStringLiteral("platform"), QStringLiteral("mac")}};
}

}

class TestDeskRoutes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedConnects() {
        DeskStandin standin;
        QVERIFY(!standin.base.isEmpty());
        const QString user = standin.signIn();
        QVERIFY(!user.isEmpty());

        // Only with the admin key, and only error statuses.
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {}, QJsonObject{{QStringLiteral("status"), 403}}).status, 403);
        // The admin key is sent this time, so the 400 is about the status asked for and not about
        // who asks.
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {}, QJsonObject{{QStringLiteral("status"), 302}}, true).status, 400);

        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {},
                              QJsonObject{{QStringLiteral("status"), 403}, {QStringLiteral("error"), QStringLiteral("Owners only here.")}}, true)
                     .status,
                 200);
        // The user's token is good, so both the 403 and the sentence come from the switch. The
        // same request succeeds further down once the switch is off.
        const Reply forbidden = standin.send("POST", machinesPath, user, machineBody(QStringLiteral("Desk A")));
        QCOMPARE(forbidden.status, 403);
        QCOMPARE(forbidden.json.value(QStringLiteral("error")).toString(), QStringLiteral("Owners only here."));

        // A 409 with no sentence of its own: the client falls back to its own words.
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {}, QJsonObject{{QStringLiteral("status"), 409}}, true).status, 200);
        const Reply conflict = standin.send("POST", machinesPath, user, machineBody(QStringLiteral("Desk A")));
        QCOMPARE(conflict.status, 409);
        // The earlier sentence must be gone: setting the switch again replaces the whole setting
        // and keeps nothing from the 403.
        QVERIFY(!conflict.json.contains(QStringLiteral("error")));

        // Let through again: the connect takes, with a machine token.
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {}, QJsonObject{{QStringLiteral("status"), 0}}, true).status, 200);
        const Reply connected = standin.send("POST", machinesPath, user, machineBody(QStringLiteral("Desk A")));
        QCOMPARE(connected.status, 201);
        // Connecting gives the computer a token of its own, different from the user's; its
        // heartbeats are sent with that one.
        QVERIFY(connected.json.value(QStringLiteral("token")).toString().startsWith(QStringLiteral("qlm_")));
    }

    void revokedFromAnotherDevice() {
        DeskStandin standin;
        QVERIFY(!standin.base.isEmpty());
        const QString user = standin.signIn();
        const Reply connected = standin.send("POST", machinesPath, user, machineBody(QStringLiteral("DeskB")));
        QCOMPARE(connected.status, 201);
        const QString token = connected.json.value(QStringLiteral("token")).toString();
        // The same beat is sent before and after the revoke, with the same token. Only the revoke
        // lies between the 200 and the 401.
        const QJsonObject beat{{QStringLiteral("name"), QStringLiteral("DeskB")}};
        QCOMPARE(standin.send("POST", QStringLiteral("/api/home-base/heartbeat"), token, beat).status, 200);

        // With the admin key in place, the 404 can only mean that no such computer is known.
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/Nobody/revoke"), {}, QJsonObject{}, true).status, 404);
        // The id is the one the connect answered with, and the revoke has to name the same id in
        // its reply.
        const QString id = connected.json.value(QStringLiteral("machine")).toObject().value(QStringLiteral("id")).toString();
        const Reply revoked = standin.send("POST", QStringLiteral("/standin/machines/") + id + QStringLiteral("/revoke"), {}, QJsonObject{}, true);
        QCOMPARE(revoked.status, 200);
        QCOMPARE(revoked.json.value(QStringLiteral("id")).toString(), id);
        // The computer hears it at its next beat; taking it back twice finds nothing.
        QCOMPARE(standin.send("POST", QStringLiteral("/api/home-base/heartbeat"), token, beat).status, 401);
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/") + id + QStringLiteral("/revoke"), {}, QJsonObject{}, true).status, 404);
    }
};

// The application's desk model and runner against the stand-in: a refused connect, a connect that
// reaches the first heartbeat, and the computer taken back from another device.
class TestDeskOnStandin : public QObject {
    Q_OBJECT
    TestPreferences preferences;

private Q_SLOTS:
    void connectAndRevokeElsewhere() {
        RunnerTest::useQuietShell();
        DeskStandin standin;
        QVERIFY(!standin.base.isEmpty());
        const QJsonObject signedIn = standin.signInAnswer();
        const QString access = signedIn.value(QStringLiteral("access_token")).toString();
        QVERIFY(!access.isEmpty());

        Preferences& standard = preferences.standard();
        MemorySecretStore secrets;
        YourNameStore names(standard);
        QNetworkAccessManager network;
        TokenStore tokens(SignInConfig::at(QUrl(standin.base), QStringLiteral("client_quorlith_standin"), network), secrets, standard, names);
        // The tokens from the HTTP sign-in are stored before the model exists, and the save is
        // awaited, so the model finds a signed-in user without going through the sign-in page.
        QVERIFY(await(tokens.save(WorkOSTokens{access, signedIn.value(QStringLiteral("refresh_token")).toString(),
                                               QStringLiteral("avery@example.com"), std::nullopt, std::nullopt}))
                    .ok());
        ControlWatch watch;
        SystemRunnerClock clock;
        MacRunner runner(MacRunner::Needs{clock, standard, watch, std::nullopt, RunnerTest::quietNet(network)});
        DeskStatus status(standard);
        // The status follows the runner before the model receives the status, so the model does
        // not start with one that has no source.
        status.follow(runner);
        DesktopPermissions permissions;
        // The device name "Studio" is given here instead of being read from the host, so the
        // machine name checked below is the same on every computer.
        DeskModel model(DeskModel::Needs{
            .standard = standard,
            .secrets = secrets,
            .tokens = tokens,
            .network = network,
            .serviceBase = QUrl(standin.base),
            .status = status,
            .permissions = permissions,
            .loginItem = LoginItem(),
            .device = HostInfo{{}, {}, QStringLiteral("Studio")},
        });
        model.setRunner(&runner);
        // Retries while the event loop runs, because the model reports the sign-in some time after
        // it is built.
        QTRY_VERIFY(model.signedIn());

        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {}, QJsonObject{{QStringLiteral("status"), 403}}, true).status, 200);
        // connect() succeeds as a call even when the service refuses. The refusal is found in
        // problem(), so both have to be checked.
        QVERIFY(await(model.connect()).ok());
        // The switch was set with a status and no sentence, so these are the client's own words
        // for a 403.
        QCOMPARE(model.problem(), std::optional<QString>(QStringLiteral("Only the workspace owner can connect a computer right now.")));
        QVERIFY(!model.connected());

        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/refuse"), {}, QJsonObject{{QStringLiteral("status"), 0}}, true).status, 200);
        QVERIFY(await(model.connect()).ok());
        // The second try must also clear the problem left by the first.
        QVERIFY(!model.problem());
        QCOMPARE(model.machineName(), std::optional<QString>(QStringLiteral("Studio")));
        // A finished connect is not yet online; the phase changes later, so it is waited for.
        QVERIFY(waitUntil([&] { return model.phase() == DeskModel::Phase::online; }, QLTest::waitMs));

        const QString id = model.machineID().value_or(QString());
        QCOMPARE(standin.send("POST", QStringLiteral("/standin/machines/") + id + QStringLiteral("/revoke"), {}, QJsonObject{}, true).status, 200);
        // The model has to find out through its own traffic with the service, so this wait has its
        // own limit of forty seconds instead of the usual one.
        QVERIFY(waitUntil([&] { return !model.connected(); }, 40000));
        QCOMPARE(model.problem(), std::optional<QString>(DeskModel::revokedText));
        QCOMPARE(model.phase(), DeskModel::Phase::notConnected);
        // Losing the computer must reach the runner as well: a configuration left behind would
        // still describe a connection that is over.
        QVERIFY(!runner.config());
        // Lets the network come to rest while every object is still alive, before the locals are
        // taken down at the end of the test.
        QVERIFY(waitUntil([&] { return RunnerTest::settled(network); }, QLTest::waitMs));
    }
};

// Both classes are declared in this .cpp file, so the .moc include at the end has to stay: it
// brings in the code that Q_OBJECT needs for them.
QL_TEST(TestDeskRoutes)
QL_TEST(TestDeskOnStandin)
#include "tst_DeskRoutes.moc"
