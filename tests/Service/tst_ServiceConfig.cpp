/*
 * Checks how the service addresses, the sign-in client id and the preferences store are chosen
 * from environment variables, a launch argument and built-in values. Card catalogs, address rules
 * and client ids are asked for in this process, with any variable put back afterwards. Base
 * addresses and the store are observed from outside: a probe program is started with its own home
 * folder, and the name=value lines it prints are compared with the row.
 */
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Service/ServiceConfig.h"
#include "tests/support/TestMain.h"

#include <Quorlith/BuildSettings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The file expected next to preferences.ini when the test argument is given; the suite test also
// plants stale values in it.
const QString suiteFile = QStringLiteral("com.kovsolutions.quorlith.uitest-prefs.ini");

// An environment variable set for one test and put back after it.
class ScopedVariable {
public:
    // The old value is captured in the initialiser list, before the body changes the variable.
    // Testing whether it is set keeps a variable that was set but empty apart from one that was
    // not set at all. Only the name's pointer is kept, so it must outlive the object, as a string
    // literal does.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name), saved_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        if (value) qputenv(name, value->toUtf8());
        else qunsetenv(name);
    }
    ~ScopedVariable() {
        if (saved_) qputenv(name_, *saved_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

// What the probe process printed, by name; empty when it could not run.
struct ProbeRun {
    QMap<QString, QString> values;
    // Callers check this before the values, because a lookup in an empty map gives an empty string
    // and the comparison would then hide the real cause.
    QString problem;
};

// Runs the probe in a fresh HOME with the given variables (an empty value unsets a variable).
ProbeRun runProbe(const QString& home, const QMap<QString, QString>& variables, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // The environment is a copy of the tester's own, so an inherited value of this variable would
    // remain and could point the probe away from the temporary home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        // Removing the variable, rather than setting it to empty text, lets the "not set" row hold
        // even when the tester's environment defines it.
        if (it.value().isEmpty()) environment.remove(it.key());
        else environment.insert(it.key(), it.value());
    }
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The probe has to be built into the same folder as this test program.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ServiceConfigProbe"), arguments);
    ProbeRun run;
    // A probe that cannot start, runs past 60 seconds, crashes or exits with a non-zero code ends
    // here. After a timeout, the QProcess kills the probe when it goes out of scope.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        run.problem = QStringLiteral("probe failed: ") + probe.errorString() + QString::fromLocal8Bit(probe.readAllStandardError());
        return run;
    }
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) run.values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return run;
}

}

class TestServiceConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The chat cards' catalog is named by the service's own origin unless the setting names another
    // acceptable one; a placeholder origin would refuse every card of a real service.
    void cardCatalogID_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("setting");  // empty: unset
        QTest::addColumn<QString>("origin");
        QTest::newRow("the service's origin") << "https://api.example.test" << "" << "https://api.example.test";
        // An origin is scheme, host and port: 8443 stays, while "/v1/" goes.
        QTest::newRow("path, port and slash dropped") << "https://api.example.test:8443/v1/" << "" << "https://api.example.test:8443";
        QTest::newRow("the local stand-in") << "http://127.0.0.1:4100" << "" << "http://127.0.0.1:4100";
        QTest::newRow("the setting") << "https://api.example.test" << "https://app.example.test/x" << "https://app.example.test";
        // A setting has to pass the same kind of rule as a base address. Plain http on an ordinary
        // host does not, and the service's own origin is used without any error.
        QTest::newRow("a setting that is no base") << "https://api.example.test" << "http://app.example.test" << "https://api.example.test";
        QTest::newRow("a setting that is no address") << "https://api.example.test" << "not an address" << "https://api.example.test";
    }
    void cardCatalogID() {
        QFETCH(QString, base);
        QFETCH(QString, setting);
        QFETCH(QString, origin);
        // An empty cell becomes nullopt, which unsets the variable, so a value from the tester's
        // environment cannot decide the row.
        const ScopedVariable variable("QLCardCatalogOrigin", setting.isEmpty() ? std::nullopt : std::optional(setting));
        QCOMPARE(ServiceConfig::cardCatalogID(QUrl(base)), origin + QStringLiteral("/a2ui/catalogs/chat/v1/catalog.json"));
    }

    void acceptableBase_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://api.example.test" << true;
        QTest::newRow("https with port and path") << "https://api.example.test:8443/v1" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http on localhost") << "http://localhost:3000" << true;
        QTest::newRow("http on ::1") << "http://[::1]:3000" << true;
        QTest::newRow("http elsewhere") << "http://api.example.test" << false;
        // The host is compared as a whole; a test for how the name begins would let this row and
        // the next one through.
        QTest::newRow("http on another loopback-looking host") << "http://localhost.example.test" << false;
        QTest::newRow("http on a name ending in a loopback address") << "http://127.0.0.1.example.test" << false;
        // Loopback means the three hosts accepted above, not the whole 127 range.
        QTest::newRow("http on 127.0.0.2") << "http://127.0.0.2" << false;
        QTest::newRow("other scheme") << "ftp://api.example.test" << false;
        QTest::newRow("websocket") << "wss://api.example.test" << false;
        // With a single slash the text parses as a scheme and a path, leaving the host empty.
        QTest::newRow("https without a host") << "https:/path" << false;
        QTest::newRow("relative") << "/api" << false;
    }
    void acceptableBase() {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // Strict parsing keeps QUrl from repairing a malformed address before the rule sees it.
        QCOMPARE(ServiceConfig::acceptableBase(QUrl(address, QUrl::StrictMode)), accepted);
    }

    void signInClientID_data() {
        QTest::addColumn<std::optional<QString>>("configured");
        QTest::addColumn<std::optional<QString>>("expected");
        // Typed in full because the data stream must receive exactly the column's type; a bare
        // std::nullopt would not match it.
        const auto none = std::optional<QString>();
        QTest::newRow("client id") << std::optional(QStringLiteral("client_01ABC")) << std::optional(QStringLiteral("client_01ABC"));
        QTest::newRow("other prefix") << std::optional(QStringLiteral("app_01ABC")) << none;
        QTest::newRow("prefix in another case") << std::optional(QStringLiteral("Client_01ABC")) << none;
        QTest::newRow("prefix not at the start") << std::optional(QStringLiteral(" client_01ABC")) << none;
        // Set but empty counts as a refused value and gives no id. Only a variable that is not set
        // falls back to the build's value, as in the last row.
        QTest::newRow("empty") << std::optional(QString()) << none;
        const QString built = QString::fromUtf8(QL::Build::QLWorkOSClientID);
        // The build's own value must pass the same prefix rule, so the expected result is worked
        // out from it and the row holds for builds with or without a usable id.
        QTest::newRow("not set: the build's value")
            << none << (built.startsWith(QLatin1String("client_")) ? std::optional(built) : none);
    }
    void signInClientID() {
        QFETCH(std::optional<QString>, configured);
        QFETCH(std::optional<QString>, expected);
        ScopedVariable variable("QLWorkOSClientID", configured);
        QCOMPARE(ServiceConfig::signInClientID(), expected);
    }

    void clientIDReadAtEveryCall() {
        ScopedVariable variable("QLWorkOSClientID", QStringLiteral("client_one"));
        QCOMPARE(ServiceConfig::signInClientID(), std::optional(QStringLiteral("client_one")));
        // Changed behind the scoped variable's back, to show that the first answer is not kept.
        // The destructor still restores the value from before the test, not "client_one".
        qputenv("QLWorkOSClientID", "client_two");
        QCOMPARE(ServiceConfig::signInClientID(), std::optional(QStringLiteral("client_two")));
    }

    void baseAddresses_data() {
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<QString>("signInBase");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("authorize");
        const QString builtBase = QString::fromUtf8(QL::Build::QLAPIBaseURL);
        const QString builtAuthorize = QString::fromUtf8(QL::Build::QLSignInBaseURL) + QStringLiteral("/user_management/authorize");
        // The path of the sign-in base is dropped: "/ignored" does not appear in the authorize
        // address.
        QTest::newRow("https taken") << "https://api.example.test" << "https://auth.example.test/ignored"
                                     << "https://api.example.test" << "https://auth.example.test/user_management/authorize";
        QTest::newRow("loopback http taken") << "http://127.0.0.1:8080" << "http://localhost:9090"
                                             << "http://127.0.0.1:8080" << "http://localhost:9090/user_management/authorize";
        QTest::newRow("plain http elsewhere refused") << "http://api.example.test" << "http://auth.example.test"
                                                      << builtBase << builtAuthorize;
        // QUrl lowercases a scheme when it parses, so refusing this row depends on the text as it
        // was given.
        QTest::newRow("upper-case scheme refused") << "HTTPS://api.example.test" << "HTTPS://auth.example.test"
                                                   << builtBase << builtAuthorize;
        // The second value has a scheme but no host and is refused like the first; each address
        // falls back to its own built-in value.
        QTest::newRow("not an address") << "not an address" << "https://" << builtBase << builtAuthorize;
        QTest::newRow("not set") << "" << "" << builtBase << builtAuthorize;
    }
    void baseAddresses() {
        QFETCH(QString, apiBase);
        QFETCH(QString, signInBase);
        QFETCH(QString, base);
        QFETCH(QString, authorize);
        QTemporaryDir home;
        // The temporary home keeps the probe away from the tester's own preferences.
        const ProbeRun run = runProbe(home.path(),
                                      {{QStringLiteral("QLAPIBaseURL"), apiBase}, {QStringLiteral("QLSignInBaseURL"), signInBase}}, {});
        QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
        QCOMPARE(run.values.value(QStringLiteral("base")), base);
        QCOMPARE(run.values.value(QStringLiteral("authorize")), authorize);
        // Both sign-in addresses must share one base, so the second is derived from the first. The
        // copy is needed because replace() edits the string it is called on.
        QCOMPARE(run.values.value(QStringLiteral("authenticate")),
                 QString(authorize).replace(QStringLiteral("/authorize"), QStringLiteral("/authenticate")));
    }

    void testPreferencesSuite_data() {
        QTest::addColumn<bool>("argument");
        QTest::addColumn<bool>("standardExists");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("seeded");
        QTest::newRow("argument: suite wiped and seeded") << true << true << suiteFile << "from standard";
        // A dash is what the probe prints for a value it does not find. Seeing it here proves that
        // the planted "left over" value was wiped even though there was nothing to seed from.
        QTest::newRow("argument, no standard store: suite wiped, empty") << true << false << suiteFile << "-";
        QTest::newRow("no argument: the standard store") << false << true << "preferences.ini" << "from standard";
    }
    void testPreferencesSuite() {
        QFETCH(bool, argument);
        QFETCH(bool, standardExists);
        QFETCH(QString, file);
        QFETCH(QString, seeded);
        QTemporaryDir home;
        // Must agree with the config folder that runProbe sets up under the same home.
        const QString folder = home.path() + QStringLiteral("/.config/quorlith/");
        QVERIFY(QDir().mkpath(folder));
        // Both stores are filled inside blocks of their own, so no Preferences object of this
        // process is alive while the probe runs.
        if (standardExists) {
            Preferences standard(folder + QStringLiteral("preferences.ini"));
            standard.setString(QStringLiteral("probe.seeded"), QStringLiteral("from standard"));
        }
        {
            // A suite left behind by an earlier run.
            Preferences leftOver(folder + suiteFile);
            leftOver.setString(QStringLiteral("probe.stale"), QStringLiteral("left over"));
            // Uses the same key as the standard store with another value, so a suite that was kept
            // instead of reseeded would show up as "left over".
            leftOver.setString(QStringLiteral("probe.seeded"), QStringLiteral("left over"));
        }
        const QStringList arguments = argument ? QStringList{QStringLiteral("-QLTestPrefs")} : QStringList{};
        // The second round starts from what the first probe left on disk in the same home.
        for (int round = 0; round < 2; ++round) {
            const ProbeRun run = runProbe(home.path(), {}, arguments);
            QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
            QCOMPARE(run.values.value(QStringLiteral("preferences")), folder + file);
            QCOMPARE(run.values.value(QStringLiteral("seeded")), seeded);
            // Without the argument this holds for another reason: the stale value sits in the
            // suite file, which that run does not read.
            QCOMPARE(run.values.value(QStringLiteral("stale")), QStringLiteral("-"));
            // Each start wipes the suite again: the first run's write is gone from it at the second.
            QCOMPARE(run.values.value(QStringLiteral("written")),
                     !argument && round == 1 ? QStringLiteral("yes") : QStringLiteral("-"));
        }
        // The run's writes stay in the store it used; the suite never writes back into the standard one.
        const Preferences standard(folder + QStringLiteral("preferences.ini"));
        // Checked from both sides: the write must be in the store that was used and absent from
        // the other one.
        QCOMPARE(standard.contains(QStringLiteral("probe.written")), !argument);
        QCOMPARE(Preferences(folder + suiteFile).contains(QStringLiteral("probe.written")), argument);
    }
};

QL_TEST(TestServiceConfig)
#include "tst_ServiceConfig.moc"
