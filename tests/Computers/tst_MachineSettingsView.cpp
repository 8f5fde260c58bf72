#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Computers/SignInAgainButton.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

namespace {

const QString jobsPath = QStringLiteral("/api/world/machines/jobs");
const QString signInPath = QStringLiteral("/api/world/machines/sign-in");

QString shown(QWidget* root, const QString& objectName) {
    const auto* text = root->findChild<QLText*>(objectName);
    return text ? text->text() : QString();
}

QAbstractButton* button(QWidget* root, const QString& objectName) { return root->findChild<QAbstractButton*>(objectName); }

struct PageFixture {
    ~PageFixture() { net.endOpenRequests(); }
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    MachinesModel model{net.api(service.base(), &tokens)};

    API api() { return net.api(service.base(), &tokens); }

    // Loads the model from the lists given and returns the named row.
    KnownMachine load(const QByteArray& world, const QByteArray& tokenList = "{}", const QByteArray& sessions = "{}") {
        service.on("GET", QStringLiteral("/api/world/machines"), FakeService::Response::json(world));
        service.on("GET", QStringLiteral("/api/world/home-base/machines"), FakeService::Response::json(tokenList));
        service.on("GET", QStringLiteral("/api/world/sessions"), FakeService::Response::json(sessions));
        (void)await(model.load());
        return model.machines().first();
    }
};

}

class TestMachineSettingsView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The computers' rows follow the model in place: a reload keeps each computer's row (and the
    // keyboard on it) and shows its new state; a computer that goes takes only its own row.
    void machineRowsStayAcrossReloads() {
        PageFixture f;
        MachinesSection::MachineRows rows({});
        rows.set(f.model, std::nullopt);
        QCOMPARE(rows.rows()->keys(), (QStringList{"placeholder.0", "placeholder.1", "placeholder.2"}));
        (void)f.load(R"({"machines":[{"name":"Studio","online":true},{"name":"PC","online":true}]})");
        rows.set(f.model, std::nullopt);
        rows.show();
        QVERIFY(QTest::qWaitForWindowActive(&rows));
        QWidget* pc = rows.rows()->row(QStringLiteral("machine:PC"));
        pc->setFocus(Qt::TabFocusReason);
        const qsizetype made = rows.rows()->madeCount();
        rows.set(f.model, std::nullopt);
        QCOMPARE(rows.rows()->madeCount(), made);

        (void)f.load(R"({"machines":[{"name":"PC","online":false}]})");
        rows.set(f.model, std::nullopt);
        QCOMPARE(rows.rows()->keys(), QStringList{"machine:PC"});
        QCOMPARE(rows.rows()->row(QStringLiteral("machine:PC")), pc);
        QCOMPARE(QApplication::focusWidget(), pc);
        QCOMPARE(shown(pc, QStringLiteral("machine.status")), f.model.machines().first().status(std::nullopt).words());
        QCOMPARE(rows.rows()->madeCount(), made);
    }

    void factsAndSections() {
        PageFixture f;
        const KnownMachine mac = f.load(
            R"({"machines":[{"name":"Studio","platform":"mac","online":true,"preferred":true,"runnerVersion":"1.4.2+build.7",
                "engines":[{"provider":"claude-code","signedIn":true},{"provider":"codex-cli","version":"0.4","signIn":"codex login"},
                           {"provider":"odd-tool"}]}]})",
            "{}", R"({"machines":[{"name":"Studio","online":true,"roots":["/Users/a/Work"]}]})");
        MachineSettingsView page(mac, f.model, true, f.api());
        QCOMPARE(shown(&page, "machinePage.version"), QStringLiteral("1.4.2"));
        QCOMPARE(shown(&page, "machinePage.default"), QStringLiteral("Work goes here first"));
        QVERIFY(!button(&page, "machinePage.useDefault"));
        QVERIFY(!button(&page, "machinePage.remove"));  // neither tokens nor codes
        QStringList states;
        for (QLText* state : page.findChildren<QLText*>("machinePage.engineState")) states.append(state->text());
        QCOMPARE(states, (QStringList{"Signed in", "Installed, not signed in", "Not signed in"}));
        // One sign-in block per tool that is not signed in; an unknown tool cannot be started.
        QCOMPARE(page.findChildren<SignInAgainButton*>().size(), 2);
        QCOMPARE(page.findChildren<QLabel*>("machinePage.signInCommand").size(), 1);
        QVERIFY(!page.findChildren<SignInAgainButton*>().last()->findChild<QAbstractButton*>("signIn.again")->isEnabled());
        QVERIFY(page.form()->findChildren<QLText*>("sectionFooter").last()->text().startsWith("Asks: ") ||
                shown(&page, "machinePage.jobNote").startsWith("Asks: "));
        bool macFolders = false;
        for (QLText* note : page.form()->findChildren<QLText*>("sectionFooter"))
            macFolders |= note->text() == QStringLiteral("Change these on that Mac in quorlith, Computer, This Mac.");
        QVERIFY(macFolders);
        QCOMPARE(MachineSettingsView::shownVersion("+abc"), QString());
    }

    // A sign-in being followed (its page and one-time code) outlives the page's rebuilds: a Copy and
    // each reload of the machines keep the same controls; a tool signed in meanwhile takes its own away.
    void signInsLiveAcrossRebuilds() {
        PageFixture f;
        const QByteArray world = R"({"machines":[{"name":"Studio","online":true,
            "engines":[{"provider":"codex-cli","signIn":"codex login"},{"provider":"claude-code"}]}]})";
        const KnownMachine mac = f.load(world);
        MachineSettingsView page(mac, f.model, true, f.api());
        const QList<SignInAgainButton*> before = page.findChildren<SignInAgainButton*>();
        QCOMPARE(before.size(), 2);
        const QPointer<SignInAgainButton> codex = before.first();
        const QPointer<SignInAgainButton> claude = before.last();
        button(&page, "machinePage.copyCommand")->click();
        (void)await(f.model.load());
        QVERIFY(codex && claude);
        QCOMPARE(page.findChildren<SignInAgainButton*>(), before);

        (void)f.load(R"({"machines":[{"name":"Studio","online":true,
            "engines":[{"provider":"codex-cli","signIn":"codex login"},{"provider":"claude-code","signedIn":true}]}]})");
        QVERIFY(codex);
        QVERIFY(!claude);
        QCOMPARE(page.findChildren<SignInAgainButton*>(), QList<SignInAgainButton*>{codex.data()});
    }

    void firstJob() {
        PageFixture f;
        const KnownMachine pc = f.load(R"({"machines":[{"name":"PC","online":true}]})");
        // The routing editor the models' area would hand over.
        auto editor = [](QWidget* parent) -> QWidget* {
            auto* made = new QWidget(parent);
            made->setObjectName(QStringLiteral("routing.editor"));
            return made;
        };
        MachineSettingsView page(pc, f.model, true, f.api(), editor);
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);

        f.service.on("POST", jobsPath, FakeService::Response::json(R"({"error":"Routing sends this kind of job elsewhere."})", 409));
        button(&page, "machinePage.sendJob")->click();
        QVERIFY(changed.wait());
        QCOMPARE(shown(&page, "machinePage.jobNote"), QStringLiteral("Routing sends this kind of job elsewhere."));
        button(&page, "machinePage.changeRouting")->click();
        QVERIFY(page.routingSheet());
        QVERIFY(page.routingSheet()->findChild<QWidget*>(QStringLiteral("routing.editor")));
        page.routingSheet()->accept();
        QTRY_VERIFY(!page.routingSheet());

        f.service.on("POST", jobsPath, FakeService::Response::json("{}", 502));
        button(&page, "machinePage.sendJob")->click();
        QVERIFY(changed.wait());
        QVERIFY(!button(&page, "machinePage.changeRouting"));

        f.service.on("POST", jobsPath, FakeService::Response::json(R"({"job":{"id":"j1"}})"));
        button(&page, "machinePage.sendJob")->click();
        QVERIFY(changed.wait());
        QCOMPARE(shown(&page, "machinePage.jobNote"), QStringLiteral("Sent to PC. The answer shows in your chat."));
    }

    void removeRevokesInOrderAndStops() {
        PageFixture f;
        // Offline: the failure still shows where the owner acted.
        const KnownMachine pc = f.load(R"({"machines":[{"name":"PC","online":false}]})",
                                       R"({"machines":[{"id":"code-1","machine":"PC","install":"waiting"},{"id":"tok 1","machine":"PC"}]})");
        MachineSettingsView page(pc, f.model, true, f.api());
        QVERIFY(!page.findChild<QWidget*>("machinePage.sendJob"));
        f.service.on("POST", "/api/world/home-base/machines/tok%201/revoke", FakeService::Response::json("{}"));
        f.service.on("POST", "/api/world/home-base/machines/code-1/revoke", FakeService::Response::json("{}", 500));
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
        page.removeComputer();
        QVERIFY(!button(&page, "machinePage.remove")->isEnabled());  // while it runs
        QVERIFY(changed.wait());
        QVERIFY(!page.removed());
        QCOMPARE(shown(&page, "machinePage.problem"), QStringLiteral("The server could not do that right now. Try again."));
        QStringList order;
        for (const FakeService::Request& request : f.service.requests())
            if (request.method == "POST") order.append(request.path);
        QCOMPARE(order, (QStringList{"/api/world/home-base/machines/tok%201/revoke", "/api/world/home-base/machines/code-1/revoke"}));

        f.service.on("POST", "/api/world/home-base/machines/code-1/revoke", FakeService::Response::json("{}"));
        page.removeComputer();
        QVERIFY(changed.wait());
        QVERIFY(page.removed());
        QVERIFY(!button(&page, "machinePage.remove")->isEnabled());
        bool said = false;
        for (QLText* note : page.form()->findChildren<QLText*>("sectionFooter"))
            said |= note->text() == QStringLiteral("Removed. Your bots no longer work on it.");
        QVERIFY(said);
    }

    void useAsDefaultReloads() {
        PageFixture f;
        const KnownMachine pc = f.load(R"({"machines":[{"name":"A B","online":true}]})");
        MachineSettingsView page(pc, f.model, true, f.api());
        f.service.on("PUT", "/api/world/machines/A%20B", FakeService::Response::json("{}"));
        f.service.on("GET", QStringLiteral("/api/world/machines"),
                     FakeService::Response::json(R"({"machines":[{"name":"A B","online":true,"preferred":true}]})"));
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
        button(&page, "machinePage.useDefault")->click();
        QCOMPARE(button(&page, "machinePage.useDefault")->text(), QStringLiteral("Saving"));
        QVERIFY(changed.wait());
        QCOMPARE(QJsonDocument::fromJson(f.service.requests("PUT", "/api/world/machines/A%20B").first().body).object(),
                 (QJsonObject{{"preferred", true}}));
        QVERIFY(page.machine().isDefault);
        QVERIFY(!button(&page, "machinePage.useDefault"));
    }

    void signInFollowsTheJob() {
        PageFixture f;
        f.service.on("POST", signInPath,
                     FakeService::Response::json(R"({"state":"waiting_for_you","url":"https:\/\/example.com\/device","code":"AB-12","job":{"id":"j 1&x"}})"));
        f.service.onSequence("GET", signInPath,
                             {FakeService::Response::json(R"({"state":"working","code":7})"),
                              FakeService::Response::json(R"({"state":"failed","words":"The sign-in was refused."})")});
        SignInAgainButton control(f.api(), "Studio", "claude-code", nullptr, 20, 120);
        // The same controls serve the whole job: the one with the keyboard keeps it.
        const QPointer<QAbstractButton> again = control.findChild<QAbstractButton*>("signIn.again");
        again->click();
        QTRY_VERIFY(control.findChild<QAbstractButton*>("signIn.open")->isVisibleTo(&control));
        QVERIFY(!again->isVisibleTo(&control));
        QCOMPARE(control.findChild<QLabel*>("signIn.code")->text(), QStringLiteral("Code: AB-12"));
        QCOMPARE(QJsonDocument::fromJson(f.service.requests("POST", signInPath).first().body).object(),
                 (QJsonObject{{"machine", "Studio"}, {"engine", "claude"}}));
        QTRY_VERIFY(!control.loading());
        QCOMPARE(shown(&control, "signIn.words"), QStringLiteral("The sign-in was refused."));
        QVERIFY(control.findChild<QAbstractButton*>("signIn.again")->isEnabled());
        QCOMPARE(control.findChild<QAbstractButton*>("signIn.again"), again.data());
        QVERIFY(again->isVisibleTo(&control));
        QCOMPARE(f.service.requests("GET", signInPath).first().path, QStringLiteral("/api/world/machines/sign-in?job=j%201%26x"));
        QCOMPARE(f.service.count("GET", signInPath), 2);
    }

    void signInGivesUpAndRefusesOddPages() {
        PageFixture f;
        f.service.on("POST", signInPath, FakeService::Response::json(R"({"state":"waiting_for_you","url":"file:\/\/\/etc\/passwd","job":{"id":"j"}})"));
        f.service.on("GET", signInPath, FakeService::Response::json(R"({"state":"waiting_for_you","url":"file:\/\/\/etc\/passwd"})"));
        SignInAgainButton control(f.api(), "Studio", "gemini-cli", nullptr, 5, 4);
        control.signIn();
        QTRY_VERIFY(!control.loading());
        QCOMPARE(f.service.count("GET", signInPath), 4);
        QVERIFY(!control.findChild<QAbstractButton*>("signIn.open")->isVisibleTo(&control));

        // An answer whose job has no id is unreadable.
        f.service.on("POST", signInPath, FakeService::Response::json(R"({"job":{}})"));
        control.signIn();
        QTRY_COMPARE(control.problem(), QStringLiteral("The server sent something unreadable."));
        QCOMPARE(SignInAgainButton::pageURL(QStringLiteral("http://127.0.0.1:8080/x")).has_value(), true);
        QCOMPARE(SignInAgainButton::pageURL(QStringLiteral("http://example.com/x")).has_value(), false);
        QCOMPARE(SignInAgainButton::engine("claude"), std::nullopt);
    }
};

QL_TEST(TestMachineSettingsView)
#include "tst_MachineSettingsView.moc"
