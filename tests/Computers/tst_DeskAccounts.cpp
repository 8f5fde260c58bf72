// This computer's connection belongs to the account that made it: two accounts on one computer.

#include "Quorlith/Computers/DeskView.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Stores/AccountSession.h"
#include "tests/Computers/DeskScreensWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

namespace {

const QString heartbeatPath = QStringLiteral("/api/home-base/heartbeat");
const QString claimPath = QStringLiteral("/api/home-base/jobs/claim");
const QString selfRevokePath = QStringLiteral("/api/home-base/machines/self-revoke");
// Scripted so that a call to it would be answered and counted: the first test expects 0 requests
// here and 1 on selfRevokePath. The machine's id is part of the path, so a revoke for another id
// would not show up in this count.
const QString userRevokePath = QStringLiteral("/api/world/home-base/machines/machine-1/revoke");

// Call it before signIn(), because signing in can start the runner, whose heartbeat and claim then
// need an answer.
void scriptRunnerRoutes(FakeService& service) {
    service.on(QStringLiteral("POST"), heartbeatPath, FakeService::Response::json("{}"));
    // A claim stays open, as the service's long poll does while there is no job.
    service.on(QStringLiteral("POST"), claimPath, FakeService::Response::json(R"({"jobs":[]})").held(FakeService::hold()));
    service.on(QStringLiteral("POST"), QStringLiteral("/api/home-base/local-models"), FakeService::Response::json("{}"));
}

// Searches all descendants and returns null when none has both this object name and type T. The
// default T matches any widget, which is enough for the visibility checks.
template <typename T = QWidget>
T* child(const QObject* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

}

class TestDeskAccounts : public QObject {
    Q_OBJECT

    std::unique_ptr<DeskScreensWorld> world;
    // Declared after world because it is built from world->needs(): members are destroyed in
    // reverse order, so the page goes first here too.
    std::unique_ptr<DeskView> page;

private Q_SLOTS:
    // Qt Test runs this after each test function, also when a failed check returned early. The
    // page must go before the world it was built on.
    void cleanup() {
        page.reset();
        world.reset();
    }

    // Another account's sign-in does not start the runner with the connection's token: it claims
    // nothing, and the page says whom this computer works for, with a way to disconnect it, which
    // the machine token carries out (this sign-in's token cannot speak for the other account).
    void anotherAccountDoesNotRunTheConnection() {
        // The owner is stored with capitals, and the label checked further down has to show the
        // same capitals.
        world = std::make_unique<DeskScreensWorld>(QStringLiteral("Studio"), QStringLiteral("Ada@Example.com"));
        scriptRunnerRoutes(world->service());
        world->service().on("POST", selfRevokePath, FakeService::Response::json(R"({"ok":true})"));
        world->service().on("POST", userRevokePath, FakeService::Response::json(R"({"ok":true})"));
        QVERIFY(world->signIn(QStringLiteral("grace@example.com")));
        DeskModel& desk = world->desk();
        // The email can arrive after signIn() has returned, so the test waits for it before asking
        // who owns the connection.
        QTRY_COMPARE(desk.email(), QStringLiteral("grace@example.com"));
        QVERIFY(desk.ownedElsewhere());

        page = std::make_unique<DeskView>(world->needs());
        page->resize(600, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_VERIFY(child(page.get(), QStringLiteral("mac.this.owner"))->isVisible());
        QCOMPARE(child<QLText>(page.get(), QStringLiteral("mac.this.owner"))->text(),
                 QStringLiteral("This computer works for Ada@Example.com."));
        auto* release = child<QAbstractButton>(page.get(), QStringLiteral("mac.this.ownerDisconnect"));
        QVERIFY(release->isVisible());
        QCOMPARE(release->text(), QStringLiteral("Disconnect"));
        QVERIFY(!child(page.get(), QStringLiteral("mac.this.pause"))->isVisible());
        QVERIFY(!child(page.get(), QStringLiteral("mac.this.disconnect"))->isVisible());

        // The empty config shows that the runner is not set up now; the two zero counts show that
        // it did not run for a moment earlier either.
        QVERIFY(!world->context().account()->runner().config());
        QCOMPARE(world->service().count("POST", heartbeatPath), 0);
        QCOMPARE(world->service().count("POST", claimPath), 0);

        // The key goes to the button itself, so this also checks that the disconnect works from
        // the keyboard. The click must open the question at once, as the next check does not wait.
        release->setFocus();
        QTest::keyClick(release, Qt::Key_Space);
        QLConfirmSheet* question = page->disconnectQuestion();
        QVERIFY(question);
        question->findChild<QAbstractButton*>(QStringLiteral("disconnect"))->click();
        QTRY_VERIFY(!desk.connected());
        // Grace's own revoke route stays unused; the one request carries the machine token in its
        // header.
        QCOMPARE(world->service().count("POST", userRevokePath), 0);
        const QList<FakeService::Request> revokes = world->service().requests("POST", selfRevokePath);
        QCOMPARE(revokes.size(), 1);
        QCOMPARE(revokes.first().header(QStringLiteral("Authorization")), QStringLiteral("Bearer qlm_test"));
        QVERIFY(!world->context().standardPreferences().contains(DeskModel::accountKey));
        QTRY_VERIFY(!child(page.get(), QStringLiteral("mac.this.owner"))->isVisible());
        QVERIFY(child(page.get(), QStringLiteral("mac.this.connect"))->isVisible());
    }

    // A connection kept from before its account was written down is the first signed-in account's:
    // that account's runner starts and the account is written down; the next account's does not.
    void anUnownedConnectionIsTheFirstAccountsAndOnlyItsOwn() {
        // Without a second argument the world's connection has no account written down.
        world = std::make_unique<DeskScreensWorld>(QStringLiteral("Studio"));
        scriptRunnerRoutes(world->service());
        QVERIFY(world->signIn(QStringLiteral("ada@example.com")));
        DeskModel& desk = world->desk();
        QTRY_COMPARE(desk.phase(), DeskModel::Phase::online);
        const std::optional<MacRunner::Config> config = world->context().account()->runner().config();
        QVERIFY(config);
        QCOMPARE(config->token, QStringLiteral("qlm_test"));
        QCOMPARE(config->account, QStringLiteral("ada@example.com"));
        QCOMPARE(world->context().standardPreferences().string(DeskModel::accountKey), std::optional<QString>(QStringLiteral("ada@example.com")));
        QVERIFY(!desk.ownedElsewhere());

        // Waiting until account() is null makes sure that the account() read after the next
        // sign-in is Grace's session, not Ada's.
        QVERIFY(await(world->context().session().signOut()).ok());
        QTRY_VERIFY(!world->context().account());
        QVERIFY(world->signIn(QStringLiteral("grace@example.com")));
        QTRY_COMPARE(desk.email(), QStringLiteral("grace@example.com"));
        QVERIFY(desk.ownedElsewhere());
        // Ada's runner has already sent heartbeats, so the count is taken as a baseline and not
        // compared with 0.
        const int beats = world->service().count("POST", heartbeatPath);
        QVERIFY(!world->context().account()->runner().config());
        QCOMPARE(world->service().count("POST", heartbeatPath), beats);
        // Grace's sign-in neither takes over the connection nor drops it: Ada stays the owner and
        // the computer stays connected.
        QCOMPARE(desk.owner(), std::optional<QString>(QStringLiteral("ada@example.com")));
        QVERIFY(desk.connected());
    }
};

QL_TEST(TestDeskAccounts)
#include "tst_DeskAccounts.moc"
