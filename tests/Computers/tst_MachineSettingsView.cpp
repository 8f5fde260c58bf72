/*
 * Checks what a computer's settings page does: keeping its controls and the keyboard through
 * reloads, telling facts, sending a first job, removing the computer, making it the default and
 * following a sign-in. The rows of the computers list are held to the same rule of staying in
 * place. A case scripts the fake service by method and path, loads the MachinesModel through a
 * PageFixture and builds a view on it; a second load then changes the world under an open page,
 * while the list's rows need a call to set(). Answers arrive through the event loop, so cases act
 * first and then wait for stateChanged or poll. QPointers to controls turn null on deletion, which
 * is how a rebuilt control is told from a kept one.
 */
#include "Quorlith/Computers/ConnectSheetParts.h"
#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/MachineSettingsView.h"
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Computers/SignInAgainButton.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

namespace {

const QString jobsPath = QStringLiteral("/api/world/machines/jobs");
// Written without a query, yet the fake service also counts requests that carry one under it: the
// polls arrive as this path followed by ?job= and the job's id.
const QString signInPath = QStringLiteral("/api/world/machines/sign-in");

// The words of the text of that name the page shows (a hidden row's are not shown).
QString shown(QWidget* root, const QString& objectName) {
    // Several texts may share a name; the first one showing wins and hidden ones are passed over.
    for (const QLText* text : root->findChildren<QLText*>(objectName))
        if (text->isVisibleTo(root)) return text->text();
    // Empty stands for no text of that name showing, so a comparison with real words fails
    // plainly.
    return {};
}

// Finds hidden and disabled buttons too, and gives null when there is none. Callers that press the
// result count on the button being there.
QAbstractButton* button(QWidget* root, const QString& objectName) { return root->findChild<QAbstractButton*>(objectName); }

// The page shows a control of that name.
bool showsControl(QWidget* root, const QString& objectName) {
    // A control that is absent and one that is hidden both give false, so the cases do not depend
    // on which of the two the page chooses. Only the first match is looked at.
    const auto* control = root->findChild<QWidget*>(objectName);
    return control && control->isVisibleTo(root);
}

// The model is built from the service, the net and the tokens, so it has to be declared after
// them.
struct PageFixture {
    // Runs before any member is destroyed, so open requests end while everything they use still
    // exists.
    ~PageFixture() { net.endOpenRequests(); }
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    MachinesModel model{net.api(service.base(), &tokens)};

    API api() { return net.api(service.base(), &tokens); }

    // Loads the model from the lists given and returns the named row.
    KnownMachine load(const QByteArray& world, const QByteArray& tokenList = "{}", const QByteArray& sessions = "{}") {
        // A list left out is scripted as "{}", on a reload as well. A reload that should keep the
        // computer's tokens therefore has to pass them again. The sessions list is where a
        // computer's folders come from.
        service.on("GET", QStringLiteral("/api/world/machines"), FakeService::Response::json(world));
        service.on("GET", QStringLiteral("/api/world/home-base/machines"), FakeService::Response::json(tokenList));
        service.on("GET", QStringLiteral("/api/world/sessions"), FakeService::Response::json(sessions));
        (void)await(model.load());
        // This is the first row of the model's list, whatever its name, so `world` has to hold at
        // least one computer.
        return model.machines().first();
    }
};

// The computer the held-keyboard cases open: online, with a token, one tool to sign in with a command and
// one without; `claudeSignedIn` and `version` are what a reload changes.
QByteArray heldWorld(const QString& version, bool claudeSignedIn) {
    // %1 takes the version and %2 a bare JSON word: heldWorld("1.5.0", false) gives
    // "runnerVersion":"1.5.0" and "signedIn":false. The codex tool stays signed out in both
    // variants, so its Copy button is there before and after a reload.
    return QStringLiteral(R"({"machines":[{"name":"PC","online":true,"runnerVersion":"%1",
        "engines":[{"provider":"codex-cli","signIn":"codex login"},{"provider":"claude-code","signedIn":%2}]}]})")
        .arg(version, claudeSignedIn ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}
// The page offers removal only when the computer has a token or a code. Each reload in the held
// cases passes this list again, or the Remove button would lose its reason to show.
const QByteArray heldTokens = R"({"machines":[{"id":"tok-1","machine":"PC"}]})";

// A change to the page that must leave the keyboard where it is: the keyboard on `held`, the service
// scripted by `script`, then `change` happens and `landed` says it shows.
struct PageHeldCase {
    // The object name of the control, which must be visible and enabled when the page opens.
    QString held;
    std::function<void(PageFixture&)> script;
    // Receives the held control, so a change can be a key press on it as well as a reload.
    std::function<void(PageFixture&, QWidget* held)> change;
    // Polled until it is true, so it must only look at the page and change nothing.
    std::function<bool(MachineSettingsView&)> landed;
    // True asks that each button present before the change still exists after it; false is for a
    // change that rightly takes some away.
    bool everyControlStays = true;
};

}

// addColumn and QFETCH need the type known to Qt's meta-type system, and the macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PageHeldCase)

class TestMachineSettingsView final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The page's controls are made once: a reload that changes the computer, an action that fails and
    // a Copy leave the keyboard on the control that had it (a button busy with its own request gets it
    // back when it is done); a tool signed in meanwhile takes only its own block away.
    void keyboardStaysOnThePage_data() {
        QTest::addColumn<PageHeldCase>("held");
        const auto none = [](PageFixture&) {};
        // Space goes to the held control as a key event, so the press comes from the keyboard
        // whose place is being checked.
        const auto press = [](PageFixture&, QWidget* held) { QTest::keyClick(held, Qt::Key_Space); };
        // The version goes from 1.4.2 to 1.5.0, and its text on the page tells that the reload has
        // landed.
        QTest::newRow("a reload that changes the computer")
            << PageHeldCase{"machinePage.sendJob", none, [](PageFixture& f, QWidget*) { (void)f.load(heldWorld("1.5.0", false), heldTokens); },
                            [](MachineSettingsView& page) { return shown(&page, "machinePage.version") == QStringLiteral("1.5.0"); }};
        // The button is disabled while its request runs, and Qt moves the focus away from a widget
        // that gets disabled. The page has to hand it back, so this row and the next wait for both
        // a problem and the end of sending.
        QTest::newRow("a job that failed")
            << PageHeldCase{"machinePage.sendJob", [](PageFixture& f) { f.service.on("POST", jobsPath, FakeService::Response::json("{}", 502)); },
                            press, [](MachineSettingsView& page) { return page.problem().has_value() && !page.sending(); }};
        QTest::newRow("a default that failed")
            << PageHeldCase{"machinePage.useDefault",
                            [](PageFixture& f) { f.service.on("PUT", "/api/world/machines/PC", FakeService::Response::json("{}", 500)); },
                            press, [](MachineSettingsView& page) { return page.problem().has_value() && !page.sending(); }};
        // No request is involved; the changed label alone shows that the copy was made.
        QTest::newRow("a copied sign-in command")
            << PageHeldCase{"machinePage.copyCommand", none, press,
                            [](MachineSettingsView& page) { return button(&page, "machinePage.copyCommand")->text() == QStringLiteral("Copied"); }};
        // Two sign-in blocks become one. The keyboard is on the codex block, which stays, while
        // the claude block takes its buttons with it, hence the false at the end.
        QTest::newRow("another tool signed in meanwhile")
            << PageHeldCase{"machinePage.copyCommand", none, [](PageFixture& f, QWidget*) { (void)f.load(heldWorld("1.4.2", true), heldTokens); },
                            [](MachineSettingsView& page) { return page.findChildren<SignInAgainButton*>().size() == 1; }, false};
    }
    void keyboardStaysOnThePage() {
        QFETCH(PageHeldCase, held);
        PageFixture f;
        const KnownMachine pc = f.load(heldWorld("1.4.2", false), heldTokens);
        held.script(f);
        MachineSettingsView page(pc, f.model, true, f.api());
        page.show();
        // QApplication::focusWidget() is null without an active window, so being exposed would not
        // be enough here.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const QPointer<QWidget> control = page.findChild<QWidget*>(held.held);
        QVERIFY(control && control->isVisible() && control->isEnabled());
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control.data());
        // Taken before the change. With QPointers a deleted button reads as null later instead of
        // leaving a dangling address.
        QList<QPointer<QAbstractButton>> controls;
        for (QAbstractButton* each : page.findChildren<QAbstractButton*>()) controls.append(each);

        held.change(f, control);
        QTRY_VERIFY(held.landed(page));
        QVERIFY(control);
        // Polled, because the keyboard may come back only after the events that follow the answer.
        QTRY_COMPARE(QApplication::focusWidget(), control.data());
        if (held.everyControlStays)
            for (const QPointer<QAbstractButton>& kept : std::as_const(controls)) QVERIFY(kept);
    }

    // The computers' rows follow the model in place: a reload keeps each computer's row (and the
    // keyboard on it) and shows its new state; a computer that goes takes only its own row.
    void machineRowsStayAcrossReloads() {
        PageFixture f;
        MachinesSection::MachineRows rows({});
        rows.set(f.model, std::nullopt);
        // Before the first load there are three placeholder rows, with keys of their own that no
        // computer's row uses.
        QCOMPARE(rows.rows()->keys(), (QStringList{"placeholder.0", "placeholder.1", "placeholder.2"}));
        (void)f.load(R"({"machines":[{"name":"Studio","online":true},{"name":"PC","online":true}]})");
        // These rows do not listen to the model: each load needs a set() after it before the rows
        // show the new state.
        rows.set(f.model, std::nullopt);
        rows.show();
        QVERIFY(QTest::qWaitForWindowActive(&rows));
        QWidget* pc = rows.rows()->row(QStringLiteral("machine:PC"));
        pc->setFocus(Qt::TabFocusReason);
        // madeCount() is the number of rows built so far. Setting the same model again must leave
        // it as it was.
        const qsizetype made = rows.rows()->madeCount();
        rows.set(f.model, std::nullopt);
        QCOMPARE(rows.rows()->madeCount(), made);

        (void)f.load(R"({"machines":[{"name":"PC","online":false}]})");
        rows.set(f.model, std::nullopt);
        QCOMPARE(rows.rows()->keys(), QStringList{"machine:PC"});
        // The same pointer as before the reload: the row was updated, not replaced, though Studio
        // above it went and PC changed to offline.
        QCOMPARE(rows.rows()->row(QStringLiteral("machine:PC")), pc);
        QCOMPARE(QApplication::focusWidget(), pc);
        // The expected words come from the model's own status, so the row is held to the model and
        // not to a fixed wording.
        QCOMPARE(shown(pc, QStringLiteral("machine.status")), f.model.machines().first().status(std::nullopt).words());
        QCOMPARE(rows.rows()->madeCount(), made);
    }

    // Only a working computer's status symbol pulses; a row that stops working stands still again.
    // Before the first load the rows are shapes with no words to read.
    void onlyAWorkingComputersSymbolPulses() {
        PageFixture f;
        MachinesSection::MachineRows rows({});
        rows.set(f.model, std::nullopt);
        // Each shape keeps its contents but paints them at opacity 0, and being disabled it takes
        // no keyboard.
        for (QWidget* placeholder : rows.findChildren<QWidget*>(QStringLiteral("machine.placeholder"))) {
            QVERIFY(!placeholder->isEnabled());
            const auto* hidden = qobject_cast<QGraphicsOpacityEffect*>(placeholder->findChild<QWidget*>()->graphicsEffect());
            QVERIFY(hidden && hidden->opacity() == 0);
        }
        // Without this count the loop above would also pass when it found no placeholder at all.
        QCOMPARE(rows.findChildren<QWidget*>(QStringLiteral("machine.placeholder")).size(), 3);

        // The row is looked up by its key on each call, so the check follows the rows through
        // later updates. One pulsing glyph anywhere in the row is enough.
        const auto pulsing = [&rows](const QString& name) {
            QWidget* row = rows.rows()->row(QStringLiteral("machine:") + name);
            const QList<QLGlyph*> glyphs = row->findChildren<QLGlyph*>();
            return std::any_of(glyphs.begin(), glyphs.end(), [](const QLGlyph* glyph) { return symbolPulses(glyph); });
        };
        (void)f.load(R"({"machines":[{"name":"Busy","online":true,"busy":true},{"name":"Idle","online":true},
                                      {"name":"Gone","online":false,"busy":true}]})");
        rows.set(f.model, std::nullopt);
        QVERIFY(pulsing("Busy"));
        QVERIFY(!pulsing("Idle"));
        // "Gone" is marked busy but offline, and offline wins: it does not count as working.
        QVERIFY(!pulsing("Gone"));
        (void)f.load(R"({"machines":[{"name":"Busy","online":true},{"name":"Idle","online":true,"busy":true}]})");
        rows.set(f.model, std::nullopt);
        // The second load swaps the two states while the names stay, so the same keys must both
        // stop and start a pulse.
        QVERIFY(!pulsing("Busy"));
        QVERIFY(pulsing("Idle"));
    }

    // A reload that brings the computer as it is redraws nothing: the same form, the keyboard on the
    // same control; one that changes it shows the change.
    void aReloadOfTheSameComputerKeepsThePage() {
        PageFixture f;
        const QByteArray world = R"({"machines":[{"name":"Studio","online":true,"runnerVersion":"1.4.2"}]})";
        const KnownMachine mac = f.load(world);
        MachineSettingsView page(mac, f.model, true, f.api());
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const QPointer<QLForm> form = page.form();
        QList<QAbstractButton*> controls = form->findChildren<QAbstractButton*>();
        QVERIFY(!controls.isEmpty());
        // Any button of the form would serve; a rebuilt form would delete it and turn this pointer
        // null.
        const QPointer<QAbstractButton> held = controls.last();
        held->setFocus(Qt::TabFocusReason);
        (void)await(f.model.load());
        // The reload asked the model alone, without new scripts, so the answers were the same as
        // the first time and the form must be the same object.
        QCOMPARE(page.form(), form.data());
        QVERIFY(held);
        QCOMPARE(QApplication::focusWidget(), held.data());

        (void)f.load(R"({"machines":[{"name":"Studio","online":true,"runnerVersion":"1.5.0"}]})");
        // Read without polling: once the load has been awaited the page must already show the new
        // version.
        QCOMPARE(shown(&page, "machinePage.version"), QStringLiteral("1.5.0"));
    }

    // One computer that has it all: it is the default, its version has a build suffix, its three
    // tools differ in sign-in state, and the sessions list gives it a folder.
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
        // It is the default already, so there is nothing to offer.
        QVERIFY(!showsControl(&page, "machinePage.useDefault"));
        QVERIFY(!showsControl(&page, "machinePage.remove"));  // neither tokens nor codes
        QStringList states;
        for (QLText* state : page.findChildren<QLText*>("machinePage.engineState")) states.append(state->text());
        // In the order of the tools: codex lists a version and a command and reads as installed,
        // while "odd-tool" lists neither and is only not signed in.
        QCOMPARE(states, (QStringList{"Signed in", "Installed, not signed in", "Not signed in"}));
        // One sign-in block per tool that is not signed in; an unknown tool cannot be started.
        QCOMPARE(page.findChildren<SignInAgainButton*>().size(), 2);
        // Counts the visible commands by adding a bool for each. Only codex brings a signIn text,
        // so two blocks show one command between them.
        int commands = 0;
        for (const QLabel* command : page.findChildren<QLabel*>("machinePage.signInCommand")) commands += command->isVisibleTo(&page);
        QCOMPARE(commands, 1);
        QVERIFY(!page.findChildren<SignInAgainButton*>().last()->findChild<QAbstractButton*>("signIn.again")->isEnabled());
        // The sentence on what the job asks may stand in the last section's footer or in the job
        // note; either place is accepted.
        QVERIFY(page.form()->findChildren<QLText*>("sectionFooter").last()->text().startsWith("Asks: ") ||
                shown(&page, "machinePage.jobNote").startsWith("Asks: "));
        // The footers are searched as a whole, so the case does not depend on where the folders'
        // section stands in the form.
        bool macFolders = false;
        for (QLText* note : page.form()->findChildren<QLText*>("sectionFooter"))
            macFolders |= note->text() == QStringLiteral("Change these on that Mac in quorlith, Computer, This Mac.");
        QVERIFY(macFolders);
        // A version is cut at its plus sign. With nothing ahead of the plus, the part after it is
        // shown, so the result is not empty: "+abc" gives "abc".
        QCOMPARE(MachineSettingsView::shownVersion("+abc"), QStringLiteral("abc"));
        QCOMPARE(MachineSettingsView::shownVersion("1.4.2+build.7"), QStringLiteral("1.4.2"));
        // An id without a display name comes back unchanged.
        QCOMPARE(MachineSettingsView::engineDisplayName("muse-code"), QStringLiteral("muse-code"));
        QCOMPARE(MachineSettingsView::engineDisplayName("codex-cli"), QStringLiteral("Codex"));
    }

    // A folder is one line in the callout font, its path cut in the middle when the page is narrow, so
    // its start and its end both show; the whole path is what a screen reader reads.
    void foldersOnOneLineCutInTheMiddle() {
        PageFixture f;
        const QString path = QStringLiteral("/Users/a/Documents/Clients/Northwind Traders/Accounts receivable/Invoices 2026/Quarterly");
        // Built from Qt's JSON types so that the very string compared below goes in. The name
        // "Studio" ties the folder to the computer of the other list.
        const QJsonObject sessions{{"machines", QJsonArray{QJsonObject{{"name", "Studio"}, {"online", true}, {"roots", QJsonArray{path}}}}}};
        const KnownMachine mac = f.load(R"({"machines":[{"name":"Studio","platform":"mac","online":true}]})", "{}",
                                        QJsonDocument(sessions).toJson(QJsonDocument::Compact));
        MachineSettingsView page(mac, f.model, true, f.api());
        // Narrow on purpose: at 360 the path cannot fit and has to be cut.
        page.resize(360, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* line = page.findChild<MiddleCutLine*>(QStringLiteral("machinePage.folder"));
        QVERIFY(line);
        QCOMPARE(line->font().pointSizeF(), QLFont::callout().pointSizeF());
        QCOMPARE(line->accessibleName(), path);
        // The line's width comes from the layout, and what it can show depends on that width.
        QTRY_VERIFY(line->width() > 0);
        // From here on this name hides the helper shown() for the rest of the slot.
        const QString shown = line->shown();
        QVERIFY2(shown.size() < path.size(), qPrintable(shown + QStringLiteral(" at ") + QString::number(line->width()) + QStringLiteral(" in ") + QString::number(page.width())));
        // U+2026 is the ellipsis. With the path's start ahead of it and its last folder behind it,
        // the cut must lie in between.
        QVERIFY2(shown.startsWith(QStringLiteral("/Users/")) && shown.endsWith(QStringLiteral("Quarterly")) && shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        // Text wrapped onto a second line would need at least twice the font's height.
        QVERIFY(line->height() < 2 * line->fontMetrics().height());  // one line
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
        // The blocks follow the order of the tools in the list: codex first, claude last.
        const QPointer<SignInAgainButton> codex = before.first();
        const QPointer<SignInAgainButton> claude = before.last();
        // A copy and then a reload with the same answers: two occasions to redraw, neither of
        // which may replace a sign-in block.
        button(&page, "machinePage.copyCommand")->click();
        (void)await(f.model.load());
        QVERIFY(codex && claude);
        // Compares addresses and order, so a new block for the same tool would not pass.
        QCOMPARE(page.findChildren<SignInAgainButton*>(), before);

        (void)f.load(R"({"machines":[{"name":"Studio","online":true,
            "engines":[{"provider":"codex-cli","signIn":"codex login"},{"provider":"claude-code","signedIn":true}]}]})");
        QVERIFY(codex);
        QCOMPARE(page.findChildren<SignInAgainButton*>(), QList<SignInAgainButton*>{codex.data()});
        // The block must leave the page's children at once, as checked above, but the object
        // itself may be deleted later by the event loop, so this is polled.
        QTRY_VERIFY(!claude);
    }

    // Three answers to the same button on one page: refused because of routing, a server failure,
    // and accepted. Each must clear what the one before left behind.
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
        // One spy serves all three sends, because wait() waits for a signal emitted after it is
        // called. The answers come through the event loop and so cannot slip in between the click
        // and the wait.
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);

        f.service.on("POST", jobsPath, FakeService::Response::json(R"({"error":"Routing sends this kind of job elsewhere."})", 409));
        button(&page, "machinePage.sendJob")->click();
        QVERIFY(changed.wait(QLTest::waitMs));
        // The refusal carries words of its own, and the page shows those instead of a general
        // sentence. It also offers to change the routing, which is pressed next.
        QCOMPARE(shown(&page, "machinePage.jobNote"), QStringLiteral("Routing sends this kind of job elsewhere."));
        button(&page, "machinePage.changeRouting")->click();
        // The page makes the sheet on request and calls the factory above to fill it.
        QVERIFY(page.routingSheet());
        QVERIFY(page.routingSheet()->findChild<QWidget*>(QStringLiteral("routing.editor")));
        page.routingSheet()->accept();
        // The sheet may be let go only after accept() has returned.
        QTRY_VERIFY(!page.routingSheet());

        f.service.on("POST", jobsPath, FakeService::Response::json("{}", 502));
        button(&page, "machinePage.sendJob")->click();
        QVERIFY(changed.wait(QLTest::waitMs));
        // A 502 says nothing about routing, so the offer from the earlier refusal must be gone.
        QVERIFY(!showsControl(&page, "machinePage.changeRouting"));

        f.service.on("POST", jobsPath, FakeService::Response::json(R"({"job":{"id":"j1"}})"));
        button(&page, "machinePage.sendJob")->click();
        QVERIFY(changed.wait(QLTest::waitMs));
        // The answer holds only an id, so the name in this sentence comes from the page's own
        // computer.
        QCOMPARE(shown(&page, "machinePage.jobNote"), QStringLiteral("Sent to PC. The answer shows in your chat."));
    }

    // Removal sends one revoke for each entry of the token list, one after another, and stops at
    // the first failure. A second call can then finish the work.
    void removeRevokesInOrderAndStops() {
        PageFixture f;
        // The waiting install code is listed ahead of the token on purpose: the token must still
        // be revoked first.
        const KnownMachine pc = f.load(R"({"machines":[{"name":"PC","online":true}]})",
                                       R"({"machines":[{"id":"code-1","machine":"PC","install":"waiting"},{"id":"tok 1","machine":"PC"}]})");
        MachineSettingsView page(pc, f.model, true, f.api());
        // The id holds a space, which has to travel in the path as %20.
        f.service.on("POST", "/api/world/home-base/machines/tok%201/revoke", FakeService::Response::json("{}"));
        f.service.on("POST", "/api/world/home-base/machines/code-1/revoke", FakeService::Response::json("{}", 500));
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
        page.removeComputer();
        // Checked right after the call, before any answer can arrive, so the button must be
        // disabled within removeComputer() itself.
        QVERIFY(!button(&page, "machinePage.remove")->isEnabled());  // while it runs
        QVERIFY(changed.wait(QLTest::waitMs));
        QVERIFY(!page.removed());
        QCOMPARE(shown(&page, "machinePage.jobNote"), QStringLiteral("The server could not do that right now. Try again."));
        // The fixture's GET requests are left out; only the revokes count, in the order they
        // arrived.
        QStringList order;
        for (const FakeService::Request& request : f.service.requests())
            if (request.method == "POST") order.append(request.path);
        QCOMPARE(order, (QStringList{"/api/world/home-base/machines/tok%201/revoke", "/api/world/home-base/machines/code-1/revoke"}));

        // Only the failed revoke gets a new answer. The token's path still answers well, so this
        // holds whether or not the page asks for it again.
        f.service.on("POST", "/api/world/home-base/machines/code-1/revoke", FakeService::Response::json("{}"));
        page.removeComputer();
        QVERIFY(changed.wait(QLTest::waitMs));
        QVERIFY(page.removed());
        // The button is still there once the computer is removed, but it cannot be pressed again.
        QVERIFY(!button(&page, "machinePage.remove")->isEnabled());
        bool said = false;
        for (QLText* note : page.form()->findChildren<QLText*>("sectionFooter"))
            said |= note->text() == QStringLiteral("Removed. Your bots no longer work on it.");
        QVERIFY(said);
    }

    // Making a computer the default is a PUT on its name, followed by a reload of the lists. The
    // page learns the result from the reload and not from the PUT's empty answer.
    void useAsDefaultReloads() {
        PageFixture f;
        const KnownMachine pc = f.load(R"({"machines":[{"name":"A B","online":true}]})");
        MachineSettingsView page(pc, f.model, true, f.api());
        f.service.on("PUT", "/api/world/machines/A%20B", FakeService::Response::json("{}"));
        // Scripted after the page was built, so "preferred" can only reach the page through a
        // reload that follows the press.
        f.service.on("GET", QStringLiteral("/api/world/machines"),
                     FakeService::Response::json(R"({"machines":[{"name":"A B","online":true,"preferred":true}]})"));
        QSignalSpy changed(&page, &MachineSettingsView::stateChanged);
        button(&page, "machinePage.useDefault")->click();
        // The label changes within the click, before the answer.
        QCOMPARE(button(&page, "machinePage.useDefault")->text(), QStringLiteral("Saving"));
        QVERIFY(changed.wait(QLTest::waitMs));
        // The whole object is compared, so the body must hold this one field and nothing more.
        QCOMPARE(QJsonDocument::fromJson(f.service.requests("PUT", "/api/world/machines/A%20B").first().body).object(),
                 (QJsonObject{{"preferred", true}}));
        // `pc` is the copy from the first load and stays as it was; the page must have taken the
        // renewed computer.
        QVERIFY(page.machine().isDefault);
        QVERIFY(!showsControl(&page, "machinePage.useDefault"));
    }

    // Follows one sign-in from the press through the waiting page and code to a refusal. The POST
    // starts a job, and GETs carrying the job's id then ask how it stands.
    void signInFollowsTheJob() {
        PageFixture f;
        // The id holds a space and an ampersand, so the poll's address is right only if both are
        // encoded.
        f.service.on("POST", signInPath,
                     FakeService::Response::json(R"({"state":"waiting_for_you","url":"https:\/\/example.com\/device","code":"AB-12","job":{"id":"j 1&x"}})"));
        // The first poll gives the code as a number, not as text, and the following must go on
        // past it. The second poll ends it.
        f.service.onSequence("GET", signInPath,
                             {FakeService::Response::json(R"({"state":"working","code":7})"),
                              FakeService::Response::json(R"({"state":"failed","words":"The sign-in was refused."})")});
        SignInAgainButton control(f.api(), "Studio", "claude-code", nullptr, 20, 120);
        // The same controls serve the whole job: the one with the keyboard keeps it.
        const QPointer<QAbstractButton> again = control.findChild<QAbstractButton*>("signIn.again");
        again->click();
        // The spinner leads the words from the press to the end of the following.
        QVERIFY(static_cast<QLCapsuleButton*>(again.data())->busy());
        QTRY_VERIFY(control.findChild<QAbstractButton*>("signIn.open")->isVisibleTo(&control));
        QVERIFY(!again->isVisibleTo(&control));
        QCOMPARE(control.findChild<QLabel*>("signIn.code")->text(), QStringLiteral("Code: AB-12"));
        // The tool's id "claude-code" goes out under the shorter engine name "claude".
        QCOMPARE(QJsonDocument::fromJson(f.service.requests("POST", signInPath).first().body).object(),
                 (QJsonObject{{"machine", "Studio"}, {"engine", "claude"}}));
        QTRY_VERIFY(!control.loading());
        QCOMPARE(shown(&control, "signIn.words"), QStringLiteral("The sign-in was refused."));
        QVERIFY(control.findChild<QAbstractButton*>("signIn.again")->isEnabled());
        // The same object as at the start: it was hidden while the page to open was offered and
        // has come back, enabled and no longer busy.
        QCOMPARE(control.findChild<QAbstractButton*>("signIn.again"), again.data());
        QVERIFY(again->isVisibleTo(&control));
        QVERIFY(!static_cast<QLCapsuleButton*>(again.data())->busy());
        // The space became %20 and the ampersand %26; left as it was, the ampersand would have
        // ended the job's value at "j 1".
        QCOMPARE(f.service.requests("GET", signInPath).first().path, QStringLiteral("/api/world/machines/sign-in?job=j%201%26x"));
        // "failed" is final, so no third poll follows.
        QCOMPARE(f.service.count("GET", signInPath), 2);
    }

    // A followed job that comes to be signed in takes the action line away and plays the success
    // feedback once; nothing is asked after it.
    void signedInIsFeltOnce() {
        PageFixture f;
        f.service.on("POST", signInPath, FakeService::Response::json(R"({"state":"working","job":{"id":"j"}})"));
        f.service.onSequence("GET", signInPath,
                             {FakeService::Response::json(R"({"state":"working"})"),
                              FakeService::Response::json(R"({"state":"signed_in","words":"Signed in."})")});
        // Declared ahead of the control, which is given its address, so it is destroyed after the
        // control.
        Haptics haptics;
        SignInAgainButton control(f.api(), "Studio", "codex-cli", nullptr, 5, 120);
        control.setHaptics(&haptics);
        // The follower of the job lives under the application and lets itself go once the job ends.
        const qsizetype followers = QCoreApplication::instance()->children().size();
        control.signIn();
        QTRY_VERIFY(!control.loading());
        QCOMPARE(haptics.successCount(), 1);
        QVERIFY(!control.findChild<QAbstractButton*>("signIn.again")->isVisibleTo(&control));
        QVERIFY(!control.findChild<QAbstractButton*>("signIn.open")->isVisibleTo(&control));
        QCOMPARE(shown(&control, "signIn.words"), QStringLiteral("Signed in."));
        // Once the follower is gone nothing can ask again.
        QTRY_COMPARE(QCoreApplication::instance()->children().size(), followers);
        // Counted after the follower has gone, so these are final numbers: two polls and one
        // success.
        QCOMPARE(f.service.count("GET", signInPath), 2);
        QCOMPARE(haptics.successCount(), 1);
    }

    // Three endings on the edge: a job that stays waiting, a control deleted while its job is
    // followed, and an answer without a job id. The page address in the first is a file, which
    // must not be offered for opening.
    void signInGivesUpAndRefusesOddPages() {
        PageFixture f;
        f.service.on("POST", signInPath, FakeService::Response::json(R"({"state":"waiting_for_you","url":"file:\/\/\/etc\/passwd","job":{"id":"j"}})"));
        // Each poll says the same, so only the limit can end the following.
        f.service.on("GET", signInPath, FakeService::Response::json(R"({"state":"waiting_for_you","url":"file:\/\/\/etc\/passwd"})"));
        // The last argument limits the polls: with 4, the fourth unfinished answer ends the
        // following, as the count below shows.
        SignInAgainButton control(f.api(), "Studio", "gemini-cli", nullptr, 5, 4);
        control.signIn();
        QTRY_VERIFY(!control.loading());
        QCOMPARE(f.service.count("GET", signInPath), 4);
        QVERIFY(!control.findChild<QAbstractButton*>("signIn.open")->isVisibleTo(&control));

        // Closing the page does not end the following: the job is asked for to its end.
        f.service.on("POST", signInPath, FakeService::Response::json(R"({"state":"working","job":{"id":"k"}})"));
        // The held answer keeps one poll open, so the control can be deleted in the middle of it.
        const auto latch = FakeService::hold();
        f.service.on("GET", signInPath, FakeService::Response::json(R"({"state":"working"})").held(latch));
        auto* gone = new SignInAgainButton(f.api(), "Studio", "gemini-cli", nullptr, 5, 4);
        gone->signIn();
        // Four polls came from the first control, so the fifth is the new control's first.
        QTRY_COMPARE(f.service.count("GET", signInPath), 5);
        delete gone;
        latch->release();
        // Its remaining three polls make 5 + 3 = 8: the follower goes on to its limit without the
        // control.
        QTRY_COMPARE(f.service.count("GET", signInPath), 8);

        // An answer whose job has no id is unreadable.
        f.service.on("POST", signInPath, FakeService::Response::json(R"({"job":{}})"));
        control.signIn();
        QTRY_COMPARE(control.problem(), QStringLiteral("The server sent something unreadable."));
        // Plain http passes for the loopback host but not for a public one.
        QCOMPARE(SignInAgainButton::pageURL(QStringLiteral("http://127.0.0.1:8080/x")).has_value(), true);
        QCOMPARE(SignInAgainButton::pageURL(QStringLiteral("http://example.com/x")).has_value(), false);
        // The mapping takes tool ids such as "claude-code"; the short engine name is not itself an
        // id and gives nothing.
        QCOMPARE(SignInAgainButton::engine("claude"), std::nullopt);
    }
};

// The include below brings in the meta-object code for the class above, which is needed because
// Q_OBJECT stands in a .cpp.
QL_TEST(TestMachineSettingsView)
#include "tst_MachineSettingsView.moc"
