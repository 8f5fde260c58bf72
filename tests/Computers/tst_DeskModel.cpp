// This computer's desk model against a real local HTTP server: connecting and disconnecting, the
// runner it starts with the keyring's machine token, pausing, a keyring that refuses, a computer taken
// back from another device, the grants and their file, the permissions refresh and open at login.

#include "Quorlith/Platform/Permissions.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Service/Keychain.h"
#include "Quorlith/Stores/Computers/DeskModel.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using Response = FakeService::Response;

// Also the stem of the signed-in revoke route: disconnectPaths appends /machine-7/revoke to it.
const QString connectPath = QStringLiteral("/api/world/home-base/machines");
const QString selfRevokePath = QStringLiteral("/api/home-base/machines/self-revoke");
const QString heartbeatPath = QStringLiteral("/api/home-base/heartbeat");
// The fake keyring lists its items under service, slash, item name, so this is the key to look up
// in items(), while write() takes the two parts separately.
const QString tokenKey = Keychain::service + QStringLiteral("/ql.mac.machine-token");

// Answers for the model's permission questions, changed by a test through the public fields. The
// model sees a change at its next refresh or check, not when the field is set. By default input
// control is the one permission that is missing.
class ScriptedPermissions final : public Permissions {
public:
    bool screen = true;
    bool input = false;
    bool files = true;
    [[nodiscard]] bool screenCapture() const override { return screen; }
    [[nodiscard]] bool accessibility() const override { return input; }
    [[nodiscard]] bool filesReadable() const override { return files; }
    [[nodiscard]] bool canOpenSettings() const override { return false; }
    bool openSettings(const QString&) override { return false; }
};

// A desk model of its own over the world's context, with its own view of the runner (so the context's
// model, made before the test stored anything, stays out of the way) and scripted permissions.
struct Desk {
    // The order of these members matters: model is handed status and permissions in the
    // constructor and keeps using them, so both must be built before it and destroyed after it.
    ScriptedPermissions permissions;
    DeskStatus status;
    DeskModel model;

    // The long default keeps a keyring retry out of the way of ordinary tests;
    // lockedKeyringWaitsAndRetries passes 0.3 to see one happen. The device name has a curly quote
    // and brackets on purpose, so connecting has to send the cleaned form, Anns MacBook 2.
    explicit Desk(AppContext& context, double retrySeconds = 15)
        : status(context.standardPreferences()),
          model(DeskModel::Needs{
              .standard = context.standardPreferences(),
              .secrets = context.secrets(),
              .tokens = context.tokens(),
              .network = context.network(),
              .serviceBase = context.serviceBase(),
              .status = status,
              .permissions = permissions,
              .loginItem = LoginItem(),
              .device = HostInfo{QStringLiteral("ACME Book 14"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                 QStringLiteral("Ann’s MacBook (2)")},
              .dataFolder = DeskModel::defaultDataFolder(),
              .retrySeconds = retrySeconds,
          }) {}

    // The status must follow the runner before the model gets it, because setRunner() can start
    // the runner and its first phases would otherwise go unseen.
    void attach(AccountSession& account) {
        status.follow(account.runner());
        model.setRunner(&account.runner(), account.business());
    }
};

// Puts a connection in place as if it had been made earlier. Call it before building a Desk, since
// the model reads the stored name and id when it is made. An empty token leaves the keyring
// without an entry, which is a different case from a keyring that cannot be read. No owning
// account is written.
void storeConnection(AppWorld& world, const QString& token) {
    Preferences& standard = world.context().standardPreferences();
    standard.setString(DeskModel::machineKey, QStringLiteral("Ada Mac"));
    standard.setString(DeskModel::machineIDKey, QStringLiteral("machine-7"));
    if (!token.isEmpty()) (void)await(world.secrets().write(Keychain::service, QStringLiteral("ql.mac.machine-token"), token.toUtf8()));
}

// The runner's service: beats answered; a claim stays open, as the service's long poll does while
// there is no job.
void scriptRunnerRoutes(FakeService& service, int beatStatus = 200) {
    // A beatStatus of 401 is how the service tells the runner that its token no longer counts;
    // revokedFromAnotherDevice uses it.
    service.on(QStringLiteral("POST"), heartbeatPath, Response::json("{}", beatStatus));
    service.on(QStringLiteral("POST"), QStringLiteral("/api/home-base/jobs/claim"), Response::json(R"({"jobs":[]})").held(FakeService::hold()));
    service.on(QStringLiteral("POST"), QStringLiteral("/api/home-base/local-models"), Response::json("{}"));
}

// Gives an empty object when the file cannot be opened or holds no JSON object, so a check for a
// value then fails on the missing key and does not crash.
QJsonObject policyOnDisk() {
    QFile file(DeskModel::defaultDataFolder() + QStringLiteral("/grants.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The id and token differ from those of storeConnection() (machine-7, qlm_old), so a check can
// tell a new connection from a stored one. The name equals the cleaned name of the Desk's device.
const QByteArray created = R"({"machine":{"id":"machine-9","machine":"Anns MacBook 2"},"token":"qlm_new"})";

}

// Most tests take the same steps: an AppWorld with its local service, a sign-in, scripted answers,
// a Desk, then attach(). Answers the runner needs have to be scripted before whatever starts it,
// which is attach() for a stored connection and connect() for a new one. The QTRY checks wait for
// work that goes on in the event loop; plain checks state what must already be true at that line.
class TestDeskModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What one AppWorld stores is still there for the next one, and some tests rely on that, so
    // each test function has to begin with a fresh environment.
    void init() { resetTestEnvironment(); }

    void freshModelAndStoredLists() {
        {
            AppWorld world;
            Desk desk(world.context());
            const DeskModel& model = desk.model;
            // With nothing stored, each getter must give its resting value: no name or id, empty
            // lists, and a files state of unknown, not refused, because nothing has been checked
            // yet.
            QVERIFY(!model.connected());
            QVERIFY(!model.machineID());
            QVERIFY(!model.paused());
            QVERIFY(model.folders().isEmpty() && model.apps().isEmpty());
            QCOMPARE(model.phase(), DeskModel::Phase::notConnected);
            QVERIFY(!model.signedIn());
            QVERIFY(model.email().isEmpty());
            QCOMPARE(model.filesAccess(), DeskModel::FilesAccess::unknown);
            QCOMPARE(model.modeCap(), QStringLiteral("command"));
            // Nothing is written when the model is made.
            QVERIFY(!QFileInfo::exists(model.policyPath()));
        }
        // Folder data that is not a whole array of complete records gives no folders; the apps are read
        // on their own.
        {
            // This world does nothing but write and is gone before the next one is made, so what
            // the second model shows was read back from storage.
            AppWorld before;
            Preferences& standard = before.context().standardPreferences();
            // The second record lacks bookmark and grantedAt. That drops the whole list, including
            // the complete record for /a, so no half-read set of grants is used.
            standard.setData(DeskModel::foldersKey, R"([{"path":"/a","bookmark":"","grantedAt":1},{"path":"/b"}])");
            standard.setData(DeskModel::appsKey, R"([{"bundleID":"org.x","name":"X","path":"/x.desktop","grantedAt":2.5}])");
            standard.setFlag(DeskModel::pausedKey, true);
            standard.setString(DeskModel::machineKey, QStringLiteral("Ada Mac"));
        }
        AppWorld world;
        Desk desk(world.context());
        QVERIFY(desk.model.folders().isEmpty());
        QCOMPARE(desk.model.apps().size(), 1);
        QCOMPARE(desk.model.apps().first().name, QStringLiteral("X"));
        // grantedAt is stored as seconds since the start of 2001 in UTC, so 2.5 becomes
        // 00:00:02.500 on 1 January 2001.
        QCOMPARE(desk.model.apps().first().grantedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 2, 500), Qt::UTC));
        QVERIFY(desk.model.paused());
        QCOMPARE(desk.model.machineName(), std::optional<QString>(QStringLiteral("Ada Mac")));
        // The status reads the name from the same preferences by itself; no runner is attached
        // here that could have reported it.
        QCOMPARE(desk.status.machineName(), std::optional<QString>(QStringLiteral("Ada Mac")));
    }

    void grantsAndTheirFile() {
        AppWorld world;
        Desk desk(world.context());
        DeskModel& model = desk.model;
        const QString a = QDir::homePath() + QStringLiteral("/a");
        const QString b = QDir::homePath() + QStringLiteral("/b");
        model.grantFolder(a);
        model.grantFolder(b);
        model.grantFolder(a);  // again: one entry, moved to the end
        QCOMPARE(model.folders().size(), 2);
        // Granting a, b, a gives [a], then [a, b], then [b, a]: the repeat takes the old entry out
        // before adding the new one.
        QCOMPARE(model.folders().at(0).path, b);
        QCOMPARE(model.folders().at(1).path, a);

        // Apps are desktop entries: the id is the file's name, the name its Name=.
        const QString entry = QDir::homePath() + QStringLiteral("/org.example.Calc.desktop");
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two wrong names are planted. Name[de] is a translation and the last Name belongs to
        // another group; the parser must take the plain key of the [Desktop Entry] group,
        // Calculator.
        file.write("[Desktop Entry]\nType=Application\nName=Calculator\nName[de]=Rechner\n[Desktop Action x]\nName=Other\n");
        file.close();
        const QString plain = QDir::homePath() + QStringLiteral("/tool.desktop");
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        // With no Name= to read, the app's name falls back to its id, tool.
        QFile(plain).open(QIODevice::WriteOnly);
        // The second mention of entry moves it behind plain: [Calc], [Calc, tool], then [tool,
        // Calc]. The checks below depend on that order.
        model.grantApps({entry, plain, entry});
        QCOMPARE(model.apps().size(), 2);
        QCOMPARE(model.apps().at(0).bundleID, QStringLiteral("tool"));
        QCOMPARE(model.apps().at(0).name, QStringLiteral("tool"));
        QCOMPARE(model.apps().at(1).bundleID, QStringLiteral("org.example.Calc"));
        QCOMPARE(model.apps().at(1).name, QStringLiteral("Calculator"));
        QCOMPARE(model.apps().at(1).path, entry);

        // Stored as they stand and read back whole by the next model.
        Desk again(world.context());
        // The second model was given nothing but the same context, so equal lists mean that each
        // grant was stored when it was made.
        QCOMPARE(again.model.folders(), model.folders());
        QCOMPARE(again.model.apps(), model.apps());

        // The file: sorted keys, no "machine" while not connected, private to the owner.
        QFile policy(model.policyPath());
        QVERIFY(policy.open(QIODevice::ReadOnly));
        const QByteArray text = policy.readAll();
        QList<qsizetype> order;
        // The order is checked in the raw text, because a parsed QJsonObject sorts its keys itself
        // and would hide it. indexOf() gives -1 for a missing key, which is ruled out first, since
        // a leading -1 would still pass as sorted.
        for (const char* key : {"accessibility", "apps", "connected", "folders", "screenRecording",
                                "sensitiveActionsNeedApproval", "updatedAt", "v"})
            order << text.indexOf(QByteArray(QByteArray("\"") + key + QByteArray("\"")));
        QVERIFY(!order.contains(-1));
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        QVERIFY(!json.contains(QStringLiteral("machine")));
        // The default of true makes a missing key fail here; with the usual default of false it
        // would look like a stored false.
        QCOMPARE(json.value(QStringLiteral("connected")).toBool(true), false);
        // The lists hold plain paths and ids, not whole records, in the same order as the model's
        // own lists.
        QCOMPARE(json.value(QStringLiteral("folders")).toArray(), (QJsonArray{b, a}));
        QCOMPARE(json.value(QStringLiteral("apps")).toArray(), (QJsonArray{QStringLiteral("tool"), QStringLiteral("org.example.Calc")}));
        QCOMPARE(json.value(QStringLiteral("sensitiveActionsNeedApproval")).toBool(), true);
        QCOMPARE(json.value(QStringLiteral("v")).toInt(), 1);
        QVERIFY(QDateTime::fromString(json.value(QStringLiteral("updatedAt")).toString(), Qt::ISODate).isValid());
        // The ending Z marks the time as UTC, so a reader does not need to know this computer's
        // time zone.
        QVERIFY(json.value(QStringLiteral("updatedAt")).toString().endsWith(QLatin1Char('Z')));
        // The mask picks out the permission bits that must be off, and an empty set means that
        // none of them is on. The owner's own bits are left out of the comparison.
        QCOMPARE(policy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        // Taking back: every record with that id, and a missing one still rewrites the file.
        GrantedApp twice = model.apps().at(1);
        // The record is a copy, so it can be used for a second removal after the list has let go
        // of its own entry.
        model.removeApp(twice);
        QCOMPARE(model.apps().size(), 1);
        // Deleting the file first means that its presence after the second removal can come from
        // nothing but a new write.
        QFile::remove(model.policyPath());
        model.removeApp(twice);
        QVERIFY(QFileInfo::exists(model.policyPath()));
        // The folders stood as [b, a], so taking back the first leaves a, in the file as well as
        // in the model.
        model.removeFolder(model.folders().first());
        QCOMPARE(policyOnDisk().value(QStringLiteral("folders")).toArray(), (QJsonArray{a}));
    }

    void connectAnswers_data() {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("problem");
        // The service's sentence is passed over for a 403, while the next row shows a 409 passing
        // its sentence on with the outer spaces trimmed.
        QTest::newRow("403 ignores its body") << Response::json(R"({"error":"Ask the owner for this."})", 403)
                                              << QStringLiteral("Only the workspace owner can connect a computer right now.");
        QTest::newRow("409 with a sentence") << Response::json(R"({"error":"  Remove an old computer first.  "})", 409)
                                             << QStringLiteral("Remove an old computer first.");
        QTest::newRow("409 without one") << Response::empty(409)
                                         << QStringLiteral("You have too many computers and codes. Remove one in Computer, then try again.");
        // Without a sentence from the service, the general text carries the status code, so 500
        // appears in it as (500).
        QTest::newRow("500 without one") << Response::json("{}", 500) << QStringLiteral("Could not connect this Mac (500). Try again.");
        QTest::newRow("401 keeps the sign-in") << Response::empty(401) << QStringLiteral("Could not connect this Mac (401). Try again.");
        // A success status is not enough: the answer has no token, and without one the runner
        // could not work, so it is treated as unreadable.
        QTest::newRow("2xx without a token") << Response::json(R"({"machine":{"id":"m","machine":"n"}})", 201)
                                             << QStringLiteral("The server sent something unreadable.");
    }
    void connectAnswers() {
        QFETCH(Response, answer);
        QFETCH(QString, problem);
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Desk desk(world.context());
        desk.attach(*account);
        world.service().on(QStringLiteral("POST"), connectPath, answer);
        // connect() resolves as ok even when the service refuses. The outcome is read from
        // problem() and connected(), not from the awaited result.
        QVERIFY(await(desk.model.connect()).ok());
        QCOMPARE(desk.model.problem(), std::optional<QString>(problem));
        QVERIFY(!desk.model.connecting());
        QVERIFY(!desk.model.connected());
        // A refused connection must leave no trace, because a stored name alone would make the
        // next model think that it is connected.
        QVERIFY(!world.secrets().items().contains(tokenKey));
        QVERIFY(!world.context().standardPreferences().contains(DeskModel::machineKey));
        QVERIFY(world.account());  // a 401 here is not the end of the sign-in
    }

    void connectStoresTheTokenAndStartsTheRunner() {
        AppWorld world;
        QVERIFY(world.signIn());
        // The session to attach is the one that switchBusiness() returns, as it carries the
        // business that the request header and the runner's config are checked for.
        AccountSession* account = world.switchBusiness(QStringLiteral("biz-7"));
        QVERIFY(account);
        Desk desk(world.context());
        desk.attach(*account);
        // Scripted before connect(), because a successful connection starts the runner straight
        // away.
        scriptRunnerRoutes(world.service());
        world.service().on(QStringLiteral("POST"), connectPath, Response::json(created, 201));

        QVERIFY(await(desk.model.connect()).ok());
        QVERIFY(!desk.model.problem());
        QCOMPARE(desk.model.machineName(), std::optional<QString>(QStringLiteral("Anns MacBook 2")));
        QCOMPARE(desk.model.machineID(), std::optional<QString>(QStringLiteral("machine-9")));
        // The id is stored as well as held in memory, since a later disconnect needs it to build
        // the revoke path.
        QCOMPARE(world.context().standardPreferences().string(DeskModel::machineIDKey), std::optional<QString>(QStringLiteral("machine-9")));
        QCOMPARE(world.secrets().items().value(tokenKey), QByteArray("qlm_new"));
        // Connecting also turns on opening at login. The second check asks a separate LoginItem,
        // so the model's own memory cannot answer for the real setting.
        QVERIFY(desk.model.launchAtLogin());
        QVERIFY(LoginItem().isEnabled());
        QCOMPARE(policyOnDisk().value(QStringLiteral("machine")).toString(), QStringLiteral("Anns MacBook 2"));

        const auto sent = world.service().requests(QStringLiteral("POST"), connectPath);
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        // Comparing the whole object also rules out extra fields. The name is the cleaned one:
        // Ann’s MacBook (2) was sent as Anns MacBook 2.
        QCOMPARE(body, (QJsonObject{{QStringLiteral("machine"), QStringLiteral("Anns MacBook 2")}, {QStringLiteral("platform"), QStringLiteral("mac")}}));
        // The machine token does not exist until this request is answered, so registration goes
        // out under the sign-in, together with the chosen business. The heartbeat checked at the
        // end carries the new token instead.
        QVERIFY(sent.first().header(QStringLiteral("authorization")).startsWith(QStringLiteral("Bearer ")));
        QCOMPARE(sent.first().header(QStringLiteral("x-quorlith-business")), QStringLiteral("biz-7"));

        // The runner works with the machine token, for this account and business.
        QTRY_VERIFY(account->runner().config().has_value());
        QCOMPARE(account->runner().config()->token, QStringLiteral("qlm_new"));
        QCOMPARE(account->runner().config()->machine, QStringLiteral("Anns MacBook 2"));
        QCOMPARE(account->runner().config()->business, QStringLiteral("biz-7"));
        QTRY_COMPARE(desk.model.phase(), DeskModel::Phase::online);
        QCOMPARE(world.service().requests(QStringLiteral("POST"), heartbeatPath).first().header(QStringLiteral("authorization")),
                 QStringLiteral("Bearer qlm_new"));
    }

    // A second connect while the first waits for the service sends nothing; a disconnect of a computer
    // that is not connected sends nothing either.
    void connectAndDisconnectDoNotRepeat() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Desk desk(world.context());
        desk.attach(*account);
        // Signing in may still be sending or reading something. Waiting for it here lets the
        // request count on the next line serve as a fixed baseline.
        QTRY_VERIFY(desk.model.signedIn());
        const qsizetype before = world.service().requests().size();
        QVERIFY(await(desk.model.disconnect()).ok());
        QCOMPARE(world.service().requests().size(), before);
        QVERIFY(!desk.model.disconnecting());

        scriptRunnerRoutes(world.service());
        // The answer stays back until gate->release(), which keeps the first connect() in the
        // middle of its work for as long as the test needs.
        const auto gate = FakeService::hold();
        world.service().on(QStringLiteral("POST"), connectPath, Response::json(created, 201).held(gate));
        // The work starts at the call, not at await(), so the request can reach the service while
        // this test goes on.
        auto first = desk.model.connect();
        QTRY_COMPARE(world.service().count(QStringLiteral("POST"), connectPath), 1);
        QVERIFY(desk.model.connecting());
        // The second call has to return without waiting for the first: the gate is still closed,
        // so waiting for it would never end. connecting() must stay true afterwards, as the state
        // belongs to the first call.
        QVERIFY(await(desk.model.connect()).ok());
        QVERIFY(desk.model.connecting());
        gate->release();
        QVERIFY(await(std::move(first)).ok());
        QVERIFY(!desk.model.connecting());
        QVERIFY(desk.model.connected());
        QCOMPARE(world.service().count(QStringLiteral("POST"), connectPath), 1);
    }

    // A registration whose name cannot be written to the preferences file is taken back, with nothing
    // of it kept, and the person is told.
    void aConnectionTheSettingsCannotKeepIsTakenBack() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Desk desk(world.context());
        desk.attach(*account);
        scriptRunnerRoutes(world.service());
        world.service().on(QStringLiteral("POST"), connectPath, Response::json(created, 201));
        // The sign-in is finished before the settings are broken, so the write that fails is the
        // connection's own.
        QTRY_VERIFY(desk.model.signedIn());
        // From here on the preferences file cannot be written: a folder stands where it was.
        const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quorlith/preferences.ini");
        // Either the file was removed or there was none. The folder made next has the file's exact
        // path, so a write there must fail whatever rights the user has.
        QVERIFY(QFile::remove(file) || !QFile::exists(file));
        QVERIFY(QDir().mkpath(file));
        // Keeps the expected warning out of the log and also requires it: Qt Test fails a function
        // whose ignored message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^could not write ")));
        QVERIFY(await(desk.model.connect()).ok());
        // Cleared away before the checks, so a failing check does not leave a folder where the
        // preferences file belongs.
        QVERIFY(QDir(file).removeRecursively());
        QCOMPARE(desk.model.problem(), std::optional<QString>(QStringLiteral(
            "quorlith could not write this Mac's connection to its settings file, so nothing was connected. Check that your "
            "configuration folder can be written, then try again.")));
        QVERIFY(!desk.model.connected());
        QVERIFY(!world.secrets().items().contains(tokenKey));
        // The service had already registered the computer, so clearing this side is not enough;
        // the new token is used once to take the registration back.
        QCOMPARE(world.service().count(QStringLiteral("POST"), selfRevokePath), 1);
        QVERIFY(!account->runner().config());
    }

    void connectRefusals() {
        AppWorld world;
        // The service would accept a connection from the start, so each refusal below has to come
        // from the model itself.
        world.service().on(QStringLiteral("POST"), connectPath, Response::json(created, 201));
        {
            // Not signed in, also after reading the stored sign-in again.
            Desk desk(world.context());
            QVERIFY(await(desk.model.connect()).ok());
            QCOMPARE(desk.model.problem(), std::optional<QString>(QStringLiteral("Sign in first, then connect this Mac.")));
        }
        AccountSession* account = world.signIn();
        QVERIFY(account);
        {
            // No keyring to keep the token in: nothing is registered.
            Desk desk(world.context());
            desk.attach(*account);
            // The sign-in is read from the keyring too. Waiting for that read first leaves the one
            // scripted failure for connect() to meet.
            QTRY_VERIFY(desk.model.signedIn());
            world.secrets().failNext(1);
            QVERIFY(await(desk.model.connect()).ok());
            QVERIFY(desk.model.problem() && desk.model.problem()->contains(QStringLiteral("keyring")));
            // The keyring is tried before the service is asked. In the other order a computer
            // could be registered whose token has nowhere to go.
            QVERIFY(world.service().requests(QStringLiteral("POST"), connectPath).isEmpty());
        }
        {
            // A second call while the first runs does nothing; a connect while connected is refused.
            Desk desk(world.context());
            desk.attach(*account);
            // Both calls are made before either is awaited, so the second finds the first still
            // running and gives way to it.
            auto first = desk.model.connect();
            auto second = desk.model.connect();
            QVERIFY(await(std::move(second)).ok());
            QVERIFY(await(std::move(first)).ok());
            QVERIFY(desk.model.connected());
            QVERIFY(await(desk.model.connect()).ok());
            QCOMPARE(desk.model.problem(), std::optional<QString>(QStringLiteral("This Mac is already connected. Disconnect it first.")));
            // The count covers the whole test: two refusals before registering, one real
            // connection, one doubled call and one connect while connected come to a single
            // request.
            QCOMPARE(world.service().requests(QStringLiteral("POST"), connectPath).size(), 1);
        }
    }

    // No HTTP answer: a dropped connection reads as the general sentence; anything else says what
    // the network said.
    void noAnswer_data() {
        // True stands for a server that accepts and then closes, false for a port without a
        // listener. The two fail differently in the network layer and so give different sentences.
        QTest::addColumn<bool>("hangsUp");
        QTest::addColumn<QString>("problem");
        QTest::newRow("connection dropped") << true << QStringLiteral("No connection. Check your internet and try again.");
        QTest::newRow("nothing listens") << false << QStringLiteral("Connection refused");
    }
    void noAnswer() {
        QFETCH(bool, hangsUp);
        QFETCH(QString, problem);
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        Desk desk(world.context());
        desk.attach(*account);
        // Once the sign-in is in hand the service moves to a server that closes every connection
        // unanswered, or to a port where nothing listens.
        QTcpServer hangUp;
        QObject::connect(&hangUp, &QTcpServer::newConnection, &hangUp, [&hangUp] {
            // One signal may find several connections waiting, so the loop takes them until none
            // is left. The sockets are freed later, once control is back in the event loop.
            while (QTcpSocket* socket = hangUp.nextPendingConnection()) {
                socket->close();
                socket->deleteLater();
            }
        });
        // listen() without a port number lets the system choose a free one, which serverPort()
        // gives afterwards.
        if (hangsUp) QVERIFY(hangUp.listen(QHostAddress::LocalHost));
        const int port = hangsUp ? int(hangUp.serverPort()) : closedPort();
        // These values go by position, so they must keep the order of the fields in Needs. The
        // fields after permissions keep their defaults.
        DeskModel::Needs needs{world.context().standardPreferences(), world.context().secrets(), world.context().tokens(),
                               world.context().network(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                               desk.status, desk.permissions};
        DeskModel offline(std::move(needs));
        // The sign-in still comes from the working service; the base address of this second model
        // is what leads nowhere. So connect() gets past the sign-in check and fails at the
        // request.
        offline.setRunner(&account->runner());
        // The log says where and why.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(R"(^request to http://127\.0\.0\.1:\d+/\S+ failed: )")));
        QVERIFY(await(offline.connect()).ok());
        QCOMPARE(offline.problem(), std::optional<QString>(problem));
        QVERIFY(!offline.connecting());
        QVERIFY(!offline.connected());
    }

    // The model asks for a revoke under the sign-in first and falls back on the machine token. A
    // row gives the status of both answers, with 0 for a request that must not be made, and says
    // whether the person is left with a problem.
    void disconnectPaths_data() {
        QTest::addColumn<int>("revoke");      // 0: no revoke is tried
        QTest::addColumn<int>("selfRevoke");  // 0: no self-revoke expected
        QTest::addColumn<bool>("storedID");
        QTest::addColumn<bool>("storedToken");
        QTest::addColumn<bool>("problem");
        QTest::newRow("revoked") << 200 << 0 << true << true << false;
        // A 404 means that the service no longer knows this computer, which is what a disconnect
        // is after, so no fallback follows.
        QTest::newRow("already gone there") << 404 << 0 << true << true << false;
        QTest::newRow("revoke fails, self-revoke takes") << 500 << 200 << true << true << false;
        // A 401 to the machine token means that the token has already stopped working, so it
        // counts as disconnected and not as a failure.
        QTest::newRow("self-revoke says the token is gone") << 500 << 401 << true << true << false;
        QTest::newRow("both fail") << 500 << 503 << true << true << true;
        QTest::newRow("no id, self-revoke takes") << 0 << 200 << false << true << false;
        // With neither an id for the path nor a token for the header there is nothing to send, so
        // the person is told to remove the computer elsewhere.
        QTest::newRow("no id and no token") << 0 << 0 << false << false << true;
    }
    void disconnectPaths() {
        QFETCH(int, revoke);
        QFETCH(int, selfRevoke);
        QFETCH(bool, storedID);
        QFETCH(bool, storedToken);
        QFETCH(bool, problem);
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        storeConnection(world, storedToken ? QStringLiteral("qlm_old") : QString());
        // storeConnection() writes an id each time, so the rows without one have to take it out
        // again before the model reads it.
        if (!storedID) world.context().standardPreferences().remove(DeskModel::machineIDKey);
        scriptRunnerRoutes(world.service());
        const QString revokePath = connectPath + QStringLiteral("/machine-7/revoke");
        // 0 is not an HTTP status, so 500 stands in for it. Those rows expect no request, and the
        // counts further down would show one.
        world.service().on(QStringLiteral("POST"), revokePath, Response::json("{}", revoke ? revoke : 500));
        world.service().on(QStringLiteral("POST"), selfRevokePath, Response::json("{}", selfRevoke ? selfRevoke : 500));
        Desk desk(world.context());
        desk.model.grantFolder(QDir::homePath());
        // With a token the runner runs first (without one its start would forget the connection).
        if (storedToken) {
            desk.attach(*account);
            QTRY_VERIFY(account->runner().config().has_value());
        }

        QVERIFY(await(desk.model.disconnect()).ok());
        // This side is disconnected in each row, even when both requests fail. A computer whose
        // service cannot be reached must not be stuck with a connection that its user wants gone.
        QVERIFY(!desk.model.connected());
        QVERIFY(!desk.model.disconnecting());
        QCOMPARE(desk.model.phase(), DeskModel::Phase::notConnected);
        QVERIFY(!account->runner().config());
        QCOMPARE(desk.model.problem().has_value(), problem);
        if (problem)
            QCOMPARE(*desk.model.problem(), QStringLiteral("quorlith could not reach the server. Remove this Mac in Computer on your phone too."));
        // Each route is tried once at most. For the row 500 then 200 both counts are 1; for a
        // plain 200 the second count is 0.
        QCOMPARE(world.service().requests(QStringLiteral("POST"), revokePath).size(), revoke ? 1 : 0);
        const auto selfRevokes = world.service().requests(QStringLiteral("POST"), selfRevokePath);
        QCOMPARE(selfRevokes.size(), selfRevoke ? 1 : 0);
        if (selfRevoke) {
            // The machine token alone: no body, no business, no content type.
            QCOMPARE(selfRevokes.first().header(QStringLiteral("authorization")), QStringLiteral("Bearer qlm_old"));
            QVERIFY(selfRevokes.first().body.isEmpty());
            QVERIFY(!selfRevokes.first().hasHeader(QStringLiteral("content-type")));
            QVERIFY(!selfRevokes.first().hasHeader(QStringLiteral("x-quorlith-business")));
        }
        // Waited for, because the keyring entry may be removed after disconnect() has finished,
        // while the preferences are checked at once.
        QTRY_VERIFY(!world.secrets().items().contains(tokenKey));
        QVERIFY(!world.context().standardPreferences().contains(DeskModel::machineKey));
        QCOMPARE(desk.model.folders().size(), 1);  // the grants stay
        // Not connected now: a second disconnect does nothing.
        world.service().clearRequests();
        // clearRequests() has just emptied the record, so anything found now would come from this
        // second call.
        QVERIFY(await(desk.model.disconnect()).ok());
        QVERIFY(world.service().requests().isEmpty());
    }

    void runnerFollowsTheModel() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        storeConnection(world, QStringLiteral("qlm_old"));
        scriptRunnerRoutes(world.service());
        Desk desk(world.context());
        const QString first = QDir::homePath() + QStringLiteral("/first");
        desk.model.grantFolder(first);
        desk.attach(*account);
        QTRY_COMPARE(desk.model.phase(), DeskModel::Phase::online);
        MacRunner& runner = account->runner();
        // A folder granted before the runner existed is part of its first config.
        QCOMPARE(runner.config()->folders, QStringList{first});
        QCOMPARE(runner.config()->account, QStringLiteral("ada@example.com"));
        QVERIFY(desk.model.signedIn());
        QCOMPARE(desk.model.email(), QStringLiteral("ada@example.com"));

        // A new folder reaches the running runner without a restart (no second "connecting").
        int connectingReports = 0;
        // The model is the context object of the connection, so the counting ends with it. The
        // counter starts after the runner is online and so leaves out the first connecting phase.
        QObject::connect(&desk.status, &DeskStatus::changed, &desk.model, [&] {
            if (desk.status.phase() == DeskStatus::Phase::connecting) ++connectingReports;
        });
        const QString second = QDir::homePath() + QStringLiteral("/second");
        desk.model.grantFolder(second);
        // The config goes from [first] to [first, second], then to [second] after the removal.
        // Both changes have to arrive before the count of 0 below says anything about restarts.
        QTRY_COMPARE(runner.config()->folders, (QStringList{first, second}));
        desk.model.removeFolder(desk.model.folders().first());
        QTRY_COMPARE(runner.config()->folders, QStringList{second});
        QCOMPARE(connectingReports, 0);

        // Pausing: stored, followed by the runner, shown as the phase; and back.
        desk.model.setPaused(true);
        // The flag is stored at once, but the runner and the phase follow in their own time, hence
        // the two waiting checks.
        QCOMPARE(world.context().standardPreferences().flag(DeskModel::pausedKey), std::optional<bool>(true));
        QTRY_VERIFY(runner.paused());
        QTRY_COMPARE(desk.model.phase(), DeskModel::Phase::paused);
        desk.model.setPaused(false);
        QTRY_COMPARE(desk.model.phase(), DeskModel::Phase::online);
        // The tray writes the switch itself; the model follows it.
        world.context().standardPreferences().setFlag(DeskModel::pausedKey, true);
        // No wait here: the model must have taken in the changed preference by the time setFlag()
        // returns.
        QVERIFY(desk.model.paused());
    }

    // The application's own model: a stored connection starts each new account session's runner, and
    // outlives the session.
    void theContextDrivesEachSessionsRunner() {
        {
            // The name has to be stored by an earlier world, because the context's own model is
            // made together with its world and would otherwise start unconnected.
            AppWorld before;
            before.context().standardPreferences().setString(DeskModel::machineKey, QStringLiteral("Ada Mac"));
        }
        AppWorld world;
        DeskModel& model = world.context().deskModel();
        QVERIFY(model.connected());
        QCOMPARE(world.context().desk().machineName(), std::optional<QString>(QStringLiteral("Ada Mac")));
        (void)await(world.secrets().write(Keychain::service, QStringLiteral("ql.mac.machine-token"), "qlm_old"));
        // The token and the routes are in place before signIn(), which is what makes the model
        // read the token and start the session's runner.
        scriptRunnerRoutes(world.service());
        AccountSession* account = world.signIn();
        QVERIFY(account);
        QTRY_COMPARE(model.phase(), DeskModel::Phase::online);
        QCOMPARE(account->runner().config()->token, QStringLiteral("qlm_old"));
        QVERIFY(model.signedIn());
        QVERIFY(world.signOut());
        QVERIFY(!model.signedIn());
        QVERIFY(model.connected());
        // connected() speaks of the stored connection and phase() of the runner. After signing out
        // the first is still true, while the second has no runner to report on.
        QCOMPARE(model.phase(), DeskModel::Phase::notConnected);
        // The same account's next session starts its runner again.
        AccountSession* next = world.signIn();
        QVERIFY(next);
        QTRY_COMPARE(model.phase(), DeskModel::Phase::online);
        // The second session has a runner of its own, and it must be set up again from the stored
        // connection without a new connect().
        QCOMPARE(next->runner().config()->account, QStringLiteral("ada@example.com"));
    }

    // A phase reported again, or a job under the same title, changes nothing a view could see.
    void aPhaseOnlyNotifiesWhenNew() {
        AppWorld world;
        Desk desk(world.context());
        int changes = 0;
        QObject::connect(&desk.model, &DeskModel::changed, &desk.model, [&] { ++changes; });
        // changesAfter is a running total, not a count for one step. It goes 1, 1, 2, 2, 3, 4:
        // repeats add nothing, and Sort to Send adds one although the phase stays working, because
        // the title is shown too.
        const struct {
            DeskStatus::Phase phase;
            const char* title;
            int changesAfter;
        } steps[] = {
            {DeskStatus::Phase::online, "", 1},       {DeskStatus::Phase::online, "", 1},
            {DeskStatus::Phase::working, "Sort", 2},  {DeskStatus::Phase::working, "Sort", 2},
            {DeskStatus::Phase::working, "Send", 3},  {DeskStatus::Phase::paused, "", 4},
        };
        for (const auto& step : steps) {
            desk.status.setPhase(step.phase, QString::fromLatin1(step.title));
            QCOMPARE(changes, step.changesAfter);
            QCOMPARE(desk.model.phase(), step.phase);
        }
        // Leaving the working phase also clears the title, so a finished job is not shown beside a
        // paused runner.
        QVERIFY(desk.model.jobTitle().isEmpty());
    }

    void missingTokenForgets() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        // The name and id are stored but the keyring has no token. The read succeeds and finds
        // nothing, so waiting would not help and the connection is given up.
        storeConnection(world, QString());
        Desk desk(world.context());
        desk.model.grantFolder(QDir::homePath());
        const std::optional<QString> before = desk.model.problem();
        desk.attach(*account);
        QTRY_VERIFY(!desk.model.connected());
        // The connection is dropped without a message: the problem line stays as it was before
        // attach().
        QCOMPARE(desk.model.problem(), before);
        QVERIFY(!account->runner().config());
        QVERIFY(!world.context().standardPreferences().contains(DeskModel::machineIDKey));
        // Grants belong to the computer's user, not to one connection, so they are there for the
        // next one.
        QCOMPARE(desk.model.folders().size(), 1);
    }

    void lockedKeyringWaitsAndRetries() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        storeConnection(world, QStringLiteral("qlm_old"));
        scriptRunnerRoutes(world.service());
        // Retries come after 0.3 seconds, which lets the failures run out well within the time
        // that QTRY_VERIFY waits.
        Desk desk(world.context(), 0.3);
        // The sign-in read at attach and the first token reads fail; the connection stays.
        world.secrets().failNext(3);
        // The failures are set up before this call, because attaching is what begins the keyring
        // reads. A read that fails says nothing about whether the token exists, so the connection
        // must be kept, unlike in missingTokenForgets.
        desk.attach(*account);
        QTRY_VERIFY(desk.model.problem() == std::optional<QString>(DeskModel::waitingText));
        QVERIFY(desk.model.connected());
        QVERIFY(!account->runner().config());
        // More starts while waiting keep one retry, not one each.
        desk.model.startRunner();
        desk.model.startRunner();
        QTRY_VERIFY(account->runner().config().has_value());
        // The waiting message goes away by itself once the token could be read; the user has
        // nothing to dismiss.
        QVERIFY(!desk.model.problem());
        QCOMPARE(account->runner().config()->token, QStringLiteral("qlm_old"));
    }

    void revokedFromAnotherDevice() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        storeConnection(world, QStringLiteral("qlm_old"));
        // The first heartbeat is refused with 401, which the model takes as the computer having
        // been removed elsewhere.
        scriptRunnerRoutes(world.service(), 401);
        Desk desk(world.context());
        desk.model.grantFolder(QDir::homePath());
        desk.attach(*account);
        QTRY_VERIFY(!desk.model.connected());
        // Unlike a missing token, this comes with an explanation, since the user of this computer
        // may not be the one who removed it.
        QCOMPARE(desk.model.problem(), std::optional<QString>(DeskModel::revokedText));
        QCOMPARE(desk.model.phase(), DeskModel::Phase::notConnected);
        QCOMPARE(desk.status.phase(), DeskStatus::Phase::notConnected);
        // The status reads the name too, so it has to lose it with the model; otherwise its
        // readers would still show a connected computer.
        QVERIFY(!desk.status.machineName());
        QVERIFY(!world.context().standardPreferences().contains(DeskModel::machineKey));
        QTRY_VERIFY(!world.secrets().items().contains(tokenKey));
        QCOMPARE(desk.model.folders().size(), 1);
        // The file was last written with the name in it, so the key's absence shows that
        // forgetting the connection rewrites it.
        QVERIFY(!policyOnDisk().contains(QStringLiteral("machine")));
    }

    void permissionsRefresh() {
        AppWorld world;
        Desk desk(world.context());
        DeskModel& model = desk.model;
        // Set before the first refresh, because one refresh that finds the folders readable would
        // fix the files state at allowed for the rest of the test.
        desk.permissions.files = false;
        // The first refresh after launch writes the file even with nothing changed; later ones only
        // when screen capture or input control flip.
        model.refreshPermissions();
        QVERIFY(model.policyWritten());
        QVERIFY(QFileInfo::exists(model.policyPath()));
        // The file is deleted so that its absence after the next refresh proves that nothing was
        // written. With input control then changed from false to true, it must come back.
        QFile::remove(model.policyPath());
        model.refreshPermissions();
        QVERIFY(!QFileInfo::exists(model.policyPath()));
        desk.permissions.input = true;
        model.refreshPermissions();
        QVERIFY(model.accessibility());
        QCOMPARE(policyOnDisk().value(QStringLiteral("accessibility")).toBool(), true);

        // Screen capture is granted by default and input control has just been, so one name is
        // left in the list.
        QCOMPARE(model.missingPermissions(), QStringList{QStringLiteral("Files and folders")});
        // The refresh alone leaves the state at unknown, although the folders cannot be read. It
        // takes the explicit check on the next line to turn that into refused.
        QCOMPARE(model.filesAccess(), DeskModel::FilesAccess::unknown);
        QVERIFY(await(model.checkFilesAccess()).ok());
        QCOMPARE(model.filesAccess(), DeskModel::FilesAccess::refused);
        // Readable folders are seen by the refresh; the refresh never lowers the state again.
        desk.permissions.files = true;
        model.refreshPermissions();
        QCOMPARE(model.filesAccess(), DeskModel::FilesAccess::allowed);
        desk.permissions.files = false;
        desk.permissions.screen = false;
        model.refreshPermissions();
        // The folders are unreadable again, yet the state stays at allowed.
        QCOMPARE(model.filesAccess(), DeskModel::FilesAccess::allowed);
        // Files and folders is missing from the list for the same reason, while the screen
        // permission, which is read anew at each refresh, shows up at once.
        QCOMPARE(model.missingPermissions(), QStringList{QStringLiteral("Screen Recording")});
    }

    void openAtLogin() {
        AppWorld world;
        Desk desk(world.context());
        desk.model.setLaunchAtLogin(true);
        QVERIFY(desk.model.launchAtLogin());
        QVERIFY(!desk.model.problem());
        desk.model.setLaunchAtLogin(false);
        QVERIFY(!desk.model.launchAtLogin());
        // An autostart folder that cannot be made: the problem line says so, the switch shows the truth.
        const QString folder = QFileInfo(LoginItem().entryPath()).absolutePath();
        // A plain file now takes the place of the folder, so the folder cannot be created again
        // whatever rights the user has.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        desk.model.setLaunchAtLogin(true);
        // The switch is not left where the user put it: after a failed change it gives the real
        // state, which is off.
        QVERIFY(!desk.model.launchAtLogin());
        QVERIFY(desk.model.problem() && desk.model.problem()->startsWith(QStringLiteral("The desktop did not change Open quorlith at login: ")));
    }

    void preferredComputer() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        // The name is one path segment, whatever it holds.
        const QString path = QStringLiteral("/api/world/machines/Ada%20Mac%2F..");
        world.service().on(QStringLiteral("PUT"), path, Response::empty(204));
        // makePreferred() needs an account's API but no model, so any computer of the account can
        // be named, not just this one. In the path the space becomes %20 and the slash %2F, so the
        // two dots stay part of the name and do not lead up a level.
        QVERIFY(await(DeskModel::makePreferred(account->api(), QStringLiteral("Ada Mac/.."))).ok());
        const auto sent = world.service().requests(QStringLiteral("PUT"), path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), (QJsonObject{{QStringLiteral("preferred"), true}}));
        // A failure reaches the caller with its sentence.
        world.service().on(QStringLiteral("PUT"), path, Response::json(R"({"error":"That computer is offline."})", 409));
        // Unlike connect(), this returns the failure itself, as there is no model here whose
        // problem line could hold it.
        const auto failed = await(DeskModel::makePreferred(account->api(), QStringLiteral("Ada Mac/..")));
        QCOMPARE(failed.errorText(), QStringLiteral("That computer is offline."));
    }

    void cleanMachineName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        // The quote is taken out without a gap, which turns Ann’s into Anns. Each bracket counts
        // as a space, and the one left at the end is trimmed.
        QTest::newRow("quotes vanish, brackets break") << QStringLiteral("Ann’s MacBook (2)") << QStringLiteral("Anns MacBook 2");
        QTest::newRow("kept punctuation") << QStringLiteral("dev-box_1.local:2") << QStringLiteral("dev-box_1.local:2");
        // The accented letter and the tab after it each turn into a break, and the two together
        // leave a single space.
        QTest::newRow("accents break words") << QStringLiteral("Zoë\tPC") << QStringLiteral("Zo PC");
        QTest::newRow("empty") << QString() << QStringLiteral("Mac");
        // Nothing usable is left of these characters, so the name falls back to Mac just as an
        // empty one does; a computer is never registered without a name.
        QTest::newRow("only symbols") << QStringLiteral("'’!?") << QStringLiteral("Mac");
        QTest::newRow("200 letters") << QString(200, QLatin1Char('a')) << QString(80, QLatin1Char('a'));
        // 79 letters, a space and b make 81 characters. The cut at 80 leaves the space at the end,
        // and trimming after the cut brings it to 79; trimming before it would keep that space.
        QTest::newRow("cut, then trimmed") << QString(79, QLatin1Char('a')) + QStringLiteral(" b") << QString(79, QLatin1Char('a'));
    }
    void cleanMachineName() {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(DeskModel::cleanMachineName(name), cleaned);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it.
QL_TEST(TestDeskModel)
#include "tst_DeskModel.moc"
