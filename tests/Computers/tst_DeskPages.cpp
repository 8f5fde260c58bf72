/*
 * Drives the This Mac page, its sections, the Computer place and the settings tab as real widgets,
 * with a fake service answering the requests and desktop permissions that a test can set. The
 * classes share one pattern: a DeskScreensWorld holds the state, widgets are built from it, a test
 * clicks children found by object name and then checks the text, the model and the requests sent.
 * Answers and polls come through the event loop, so those checks wait with QTRY macros or a signal
 * spy. Widgets use the world's objects and have to be destroyed before it. Tool scripts are
 * written under the home directory, so each init clears that folder first.
 */
#include "Quorlith/Computers/ComputerView.h"
#include "Quorlith/Computers/DeskBadge.h"
#include "Quorlith/Computers/DeskSheet.h"
#include "Quorlith/Computers/DeskView.h"
#include "Quorlith/Computers/FilesAccessRow.h"
#include "Quorlith/Computers/MacCLISection.h"
#include "Quorlith/Computers/MacComputerPage.h"
#include "Quorlith/Computers/MacRemoteSection.h"
#include "Quorlith/Computers/ThisMacPermissionsSection.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Shell/MacSettingsWindow.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "tests/Computers/DeskScreensWorld.h"
#include "tests/support/InkLightness.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Buttons are the default type because clicks need them. The search goes through all descendants
// and gives null when no object has both the name and the type. Names such as "empty", "add",
// "name" and "remove" occur in more than one section or row, so callers pass that section or row
// as the parent to get the right one.
template <class T = QAbstractButton>
T* child(const QObject* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

// A missing badge gives a text that no badge is expected to show, so a comparison fails with a
// readable value instead of a null access, also while QTRY_COMPARE keeps asking.
QString badgeText(const QObject* parent, const QString& name) {
    auto* badge = child<DeskBadge>(parent, name);
    return badge ? badge->text() : QStringLiteral("<none>");
}

// A tool in the first tool folder that answers the sign-in check as given.
void writeClaude(bool signedIn) {
    // The script answers only when its first argument is "auth": writeClaude(true) prints
    // {"loggedIn":true} and exits with 0. The inner quotes are escaped for C++ and the single
    // quotes keep the shell from touching the JSON.
    RunnerTest::writeTool(QStringLiteral("claude"),
                          QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":%1}'; exit 0; fi\n")
                              .arg(signedIn ? QStringLiteral("true") : QStringLiteral("false")));
}

// Takes the whole folder and not single tools, so what an earlier test wrote cannot be found by
// the next search. A folder that does not exist is no error.
void removeTools() { QDir(QDir::homePath() + QStringLiteral("/.local/bin")).removeRecursively(); }

}

// The This Mac page: where its permissions section stands and what its footer says, its states of
// sign-in and connection, the disconnect question, and the grants.
class TestDeskView : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;
    // Declared after the world it is built from: members are destroyed in reverse order, so the
    // page goes first even without cleanup.
    std::unique_ptr<DeskView> page;

    // A name in connectedAs starts the world as a computer already connected under that name;
    // nullopt starts it unconnected. Sign-in is finished before the page is made, so the page
    // starts from the signed-in state. A test that needs other permissions from the first look has
    // to build its world itself.
    void show(std::optional<QString> connectedAs = std::nullopt, bool signIn = true) {
        world = std::make_unique<DeskScreensWorld>(connectedAs);
        if (signIn) QVERIFY(world->signIn());
        page = std::make_unique<DeskView>(world->needs());
        page->resize(600, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

private Q_SLOTS:
    // No world is made here, because the tests of this class start from different connections,
    // sign-ins and permissions.
    void init() { removeTools(); }
    // The page goes before the world whose objects it uses. Resetting an empty pointer does
    // nothing, so this also holds for a test that stopped early.
    void cleanup() {
        page.reset();
        world.reset();
    }

    // Each row gives the three permission answers, the expected order of the sections and the
    // expected footer. One missing permission is enough to move the section to the top, and the
    // footer names just the missing ones, joined with commas and "and".
    void permissionsStandOnTopWhileSomethingIsMissing_data() {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("input");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("footer");
        const QStringList top{QStringLiteral("Permissions"), QStringLiteral("This Mac"), QStringLiteral("Remote control"),
                              QStringLiteral("AI on this computer"), QStringLiteral("Folders"), QStringLiteral("Apps")};
        // With nothing missing, "Permissions" stands at index 3, after the AI section; the others
        // keep their order among themselves.
        const QStringList below{QStringLiteral("This Mac"), QStringLiteral("Remote control"), QStringLiteral("AI on this computer"),
                                QStringLiteral("Permissions"), QStringLiteral("Folders"), QStringLiteral("Apps")};
        QTest::newRow("all missing") << false << false << false << top
                                     << QStringLiteral("Screen Recording, Files and folders and Accessibility need you. A "
                                                       "change in the desktop's settings shows here in a moment.");
        QTest::newRow("one missing") << true << true << false << top
                                     << QStringLiteral("Accessibility needs you. A change in the desktop's settings shows here "
                                                       "in a moment.");
        // The verb follows the number of missing permissions, not the wording of the name: "Files
        // and folders" alone is one permission and takes "needs".
        QTest::newRow("files not readable") << true << false << true << top
                                            << QStringLiteral("Files and folders needs you. A change in the desktop's settings "
                                                              "shows here in a moment.");
        QTest::newRow("nothing missing") << true << true << true << below << QString();
    }
    void permissionsStandOnTopWhileSomethingIsMissing() {
        QFETCH(bool, screen);
        QFETCH(bool, files);
        QFETCH(bool, input);
        // Built by hand instead of through show(), since the answers must be set before the page
        // exists. Nobody signs in here: order and footer depend on the permissions alone.
        world = std::make_unique<DeskScreensWorld>();
        world->permissions().screen = screen;
        world->permissions().files = files;
        world->permissions().input = input;
        page = std::make_unique<DeskView>(world->needs());
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The page reads the desktop's answers as it shows.
        QFETCH(QStringList, order);
        QTRY_COMPARE(page->sectionOrder(), order);
        // QTEST compares with the "footer" column of the current row, so it needs no QFETCH of its
        // own.
        QTEST(page->permissionsFooter(), "footer");

        // A change made outside shows within the page's next pass, without a click.
        world->permissions().screen = world->permissions().files = world->permissions().input = true;
        // For the row with nothing missing this holds at once; the other rows wait for the page to
        // look again. QTRY_COMPARE gives up after five seconds by default, so the page has to look
        // more often than that.
        QTRY_COMPARE(page->sectionOrder().indexOf(QStringLiteral("Permissions")), 3);
        // Read without a wait: the footer has to be empty by the time the section has moved, not
        // some pass later.
        QCOMPARE(page->permissionsFooter(), QString());
    }

    // Two worlds in one test: signed out, where just the sign-in words show, then signed in but
    // not connected, where the connect button takes their place.
    void theConnectionPartFollowsSignInAndConnection() {
        show(std::nullopt, false);
        QCOMPARE(child<QLText>(page.get(), QStringLiteral("mac.this.signIn"))->isVisible(), true);
        QVERIFY(!child(page.get(), QStringLiteral("mac.this.connect"))->isVisible());
        QVERIFY(!child(page.get(), QStringLiteral("mac.this.disconnect"))->isVisible());
        // Without a machine name the computer's own name shows, and the status reads unpaired.
        QCOMPARE(child<QLText>(page.get(), QStringLiteral("mac.this.name"))->text(), world->desk().device().name);
        QCOMPARE(badgeText(page.get(), QStringLiteral("mac.this.status")), QStringLiteral("Not connected"));
        // Both go before the second show(), in this order. show() replaces the world first and the
        // page later, so a page left standing would outlive the world it was built from.
        page.reset();
        world.reset();

        show();
        QTRY_VERIFY(child(page.get(), QStringLiteral("mac.this.connect"))->isVisible());
        QCOMPARE(child(page.get(), QStringLiteral("mac.this.connect"))->text(), QStringLiteral("Connect this computer"));
        QVERIFY(!child<QLText>(page.get(), QStringLiteral("mac.this.signIn"))->isVisible());
        // Being signed in is not enough for "send work here first": without a connection the
        // button stays hidden.
        QVERIFY(!child(page.get(), QStringLiteral("mac.remote.default"))->isVisible());
    }

    void disconnectAsksFirstAndOnlyDisconnectActs() {
        show(QStringLiteral("Studio"));
        // The path carries the id under which the world's connected computer is known. The request
        // counts below use the same path: 0 after "cancel", 1 after "disconnect".
        world->service().on("POST", QStringLiteral("/api/world/home-base/machines/machine-1/revoke"),
                            FakeService::Response::json(R"({"ok":true})"));
        QTRY_VERIFY(child(page.get(), QStringLiteral("mac.this.disconnect"))->isVisible());
        QCOMPARE(child<QLText>(page.get(), QStringLiteral("mac.this.name"))->text(), QStringLiteral("Studio"));
        QVERIFY(child<QAbstractButton>(page.get(), QStringLiteral("mac.this.pause"))->isVisible());

        child(page.get(), QStringLiteral("mac.this.disconnect"))->click();
        QLConfirmSheet* question = page->disconnectQuestion();
        QVERIFY(question);
        QCOMPARE(question->titleText()->text(), QStringLiteral("Disconnect this computer?"));
        QCOMPARE(question->messageText()->text(),
                 QStringLiteral("Your bots will stop working on this computer. You can connect it again any time."));
        question->findChild<QAbstractButton*>(QStringLiteral("cancel"))->click();
        // The sheet has to be gone before the second press, so that the next disconnectQuestion()
        // is a new question and not the one just cancelled.
        QTRY_VERIFY(!page->disconnectQuestion());
        QVERIFY(world->desk().connected());
        QCOMPARE(world->service().count("POST", QStringLiteral("/api/world/home-base/machines/machine-1/revoke")), 0);

        child(page.get(), QStringLiteral("mac.this.disconnect"))->click();
        page->disconnectQuestion()->findChild<QAbstractButton*>(QStringLiteral("disconnect"))->click();
        // The connection ends only after the request has been answered, hence the wait; the count
        // after it shows that exactly one was sent.
        QTRY_VERIFY(!world->desk().connected());
        QCOMPARE(world->service().count("POST", QStringLiteral("/api/world/home-base/machines/machine-1/revoke")), 1);
        QTRY_VERIFY(child(page.get(), QStringLiteral("mac.this.connect"))->isVisible());
    }

    // While the connect is out, its button reads "Connecting" with the spinner inside its own label and
    // takes no second press; the answer brings the connected part.
    void connectingShowsItsSpinnerInTheButton() {
        show();
        // The answer waits until release() is called, so the state in between can be checked
        // without racing the reply.
        const auto held = FakeService::hold();
        world->service().on("POST", QStringLiteral("/api/world/home-base/machines"),
                            FakeService::Response::json(R"({"machine":{"id":"machine-1","machine":"Studio"},"token":"qlm_x"})", 201).held(held));
        auto* button = child<QLCapsuleButton>(page.get(), QStringLiteral("mac.this.connect"));
        QTRY_VERIFY(button->isVisible());
        // Taken before the click, because the label and with it the size hint change as soon as
        // the connect starts.
        const int restingWidth = button->sizeHint().width();
        button->click();
        QTRY_COMPARE(button->text(), QStringLiteral("Connecting"));
        QVERIFY(!button->isEnabled());
        QVERIFY(button->busy());
        auto* spinner = button->findChild<QLSpinner*>();
        QVERIFY(spinner && spinner->isVisible());
        // The spinner's geometry is in its parent's coordinates, so it is compared with a
        // rectangle of the button's size that starts at the origin.
        QVERIFY(QRect(QPoint(), button->size()).contains(spinner->geometry()));
        QVERIFY(button->sizeHint().width() < restingWidth);  // "Connecting" and its spinner, not the longer words
        // click() does nothing on a disabled button. The count of 1 at the end proves that this
        // press sent no second request.
        button->click();
        held->release();
        QTRY_VERIFY(child(page.get(), QStringLiteral("mac.this.disconnect"))->isVisible());
        QCOMPARE(world->service().count("POST", QStringLiteral("/api/world/home-base/machines")), 1);
    }

    // The "plus" before "Add a folder" is the button's own: a click on it opens the folder picker.
    void thePlusOfAnAddButtonAdds() {
        show();
        auto* add = child<QLTextButton>(child<QWidget>(page.get(), QStringLiteral("mac.folders")), QStringLiteral("add"));
        // A mouse click at x = 4, on the plus at the left edge, instead of click(): click() would
        // work wherever the plus belonged and so prove nothing here.
        QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(4, add->height() / 2));
        QFileDialog* picker = nullptr;
        // The assignment stands inside the condition so that each retry searches again and picker
        // keeps the dialog that was found. The extra parentheses keep the macro's argument a
        // single expression.
        QTRY_VERIFY((picker = page->findChild<QFileDialog*>(QStringLiteral("grant.folderPicker"))));
        // Rejected, so no folder is granted and the dialog does not stay open past the test.
        picker->reject();
    }

    void theProblemShowsLastWhileThereIsOne() {
        show();
        // The empty body carries no message, so the words expected below are chosen from the 403
        // status alone.
        world->service().on("POST", QStringLiteral("/api/world/home-base/machines"), FakeService::Response::json("{}", 403));
        // The problem's section has no title and appears in sectionOrder() as an empty string.
        // That is why its absence is checked with contains(QString()) and its presence as the last
        // entry.
        QVERIFY(!page->sectionOrder().contains(QString()));
        child(page.get(), QStringLiteral("mac.this.connect"))->click();
        QTRY_COMPARE(page->sectionOrder().last(), QString());
        QCOMPARE(child<QLText>(page.get(), QStringLiteral("mac.page.problem"))->text(),
                 QStringLiteral("Only the workspace owner can connect a computer right now."));
        // After a refusal the button takes presses again, so the owner can retry without reopening
        // the page.
        QVERIFY(child(page.get(), QStringLiteral("mac.this.connect"))->isEnabled());
    }

    void grantsListAndRemove() {
        show();
        auto* folders = child<QWidget>(page.get(), QStringLiteral("mac.folders"));
        QCOMPARE(child<QLText>(folders, QStringLiteral("empty"))->text(), QStringLiteral("No folders yet. I cannot read or write files here."));
        QCOMPARE(child(folders, QStringLiteral("add"))->text(), QStringLiteral("Add a folder"));
        QCOMPARE(child<QLText>(child<QWidget>(page.get(), QStringLiteral("mac.apps")), QStringLiteral("empty"))->text(),
                 QStringLiteral("No apps yet."));

        const QString projects = QDir::homePath() + QStringLiteral("/Projects");
        QDir().mkpath(projects);
        // Granted on the model, past the picker, so the test shows that the page follows the
        // model's list. The row's name is the last part of the path: ".../Projects" shows as
        // "Projects".
        world->desk().grantFolder(projects);
        QTRY_VERIFY(child<QWidget>(page.get(), QStringLiteral("mac.folder")));
        auto* row = child<QWidget>(page.get(), QStringLiteral("mac.folder"));
        QCOMPARE(child<QLText>(row, QStringLiteral("name"))->text(), QStringLiteral("Projects"));
        // The folder's symbol takes the secondary colour of a new appearance.
        auto* symbol = child<QLGlyph>(row, QStringLiteral("symbol"));
        // Measures the lightness of what the glyph actually draws. The bounds leave a gap, below
        // 160 for the light appearance and above 175 for the dark one, so a colour that did not
        // change, say 170, cannot pass both.
        const auto ink = [symbol] { return widgetInk(*symbol); };
        QVERIFY(ink() < 160);
        world->kit().desktop().setDarkOverride(true);
        QTRY_VERIFY(ink() > 175);
        world->kit().desktop().setDarkOverride(false);
        QTRY_VERIFY(ink() < 160);
        // isVisibleTo() asks whether the text would show if the section did, so the result depends
        // on the text's own hidden flag and not on the window.
        QVERIFY(!child<QLText>(folders, QStringLiteral("empty"))->isVisibleTo(folders));

        // A second grant, and the permission polls, leave the first row (and the keyboard on its
        // "Remove") alone.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        child(row, QStringLiteral("remove"))->setFocus(Qt::TabFocusReason);
        const QString notes = QDir::homePath() + QStringLiteral("/Notes");
        QDir().mkpath(notes);
        world->desk().grantFolder(notes);
        QTRY_COMPARE(page->folderRows()->count(), 2);
        world->desk().refreshPermissions();
        // Compares widget pointers, not contents: a row rebuilt with the same text would fail here
        // and would have lost the keyboard focus.
        QCOMPARE(page->folderRows()->row(projects), row);
        QCOMPARE(QApplication::focusWidget(), child(row, QStringLiteral("remove")));
        // Two folders, two rows ever made. Had the second grant rebuilt the list, the first row
        // would have been made again and the count would be at least 3.
        QCOMPARE(page->folderRows()->madeCount(), 2);

        child(row, QStringLiteral("remove"))->click();
        QTRY_COMPARE(page->folderRows()->keys(), QStringList{notes});
        child(page->folderRows()->row(notes), QStringLiteral("remove"))->click();
        // The model drops the grant within the click, so this is read at once; the page's empty
        // text follows in its own time and is waited for.
        QVERIFY(world->desk().folders().isEmpty());
        QTRY_VERIFY(child<QLText>(folders, QStringLiteral("empty"))->isVisibleTo(folders));
    }
};

// The two sections of the page that search for the AI command-line tools.
class TestDeskSections : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;

private Q_SLOTS:
    void init() {
        removeTools();
        // The apostrophe and the space in the name matter to sendWorkHereFirst, which expects the
        // name as part of a request path.
        world = std::make_unique<DeskScreensWorld>(QStringLiteral("Ann's Studio"));
    }
    void cleanup() { world.reset(); }

    void toolsShowWithTheirSignInState() {
        writeClaude(true);
        RunnerTest::writeTool(QStringLiteral("codex"), QStringLiteral("exit 1\n"));  // "login status" says no
        MacCLISection section(world->scan());
        // The spy is attached before show(), because showing starts the search and its signal must
        // not be missed.
        QSignalSpy scanned(&section, &MacCLISection::scanned);
        section.show();
        QVERIFY(child<QLText>(&section, QStringLiteral("mac.cli.looking"))->isVisible());
        QVERIFY(scanned.wait(QLTest::waitMs));
        QVERIFY(!child<QLText>(&section, QStringLiteral("mac.cli.looking"))->isVisible());

        auto* claude = child<QWidget>(&section, QStringLiteral("mac.cli.claude-code"));
        auto* codex = child<QWidget>(&section, QStringLiteral("mac.cli.codex-cli"));
        QVERIFY(claude && codex);
        QCOMPARE(child<QLText>(claude, QStringLiteral("state"))->text(), QStringLiteral("Signed in"));
        // The block must not exist at all: the lookup returns null, where a merely hidden label
        // would still be found.
        QVERIFY(!child<QLabel>(claude, QStringLiteral("command")));  // signed in: no terminal block
        QCOMPARE(child<QLText>(codex, QStringLiteral("state"))->text(), QStringLiteral("Signed out"));
        QCOMPARE(child<QLabel>(codex, QStringLiteral("command"))->text(), QStringLiteral("codex login --device-auth"));
        child(codex, QStringLiteral("copy"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("codex login --device-auth"));

        // A search that finds the same tools keeps their rows, and the keyboard on "Copy".
        QVERIFY(QTest::qWaitForWindowActive(&section));
        child(codex, QStringLiteral("copy"))->setFocus(Qt::TabFocusReason);
        child(&section, QStringLiteral("mac.cli.check"))->click();
        // wait() returns true only for a signal that comes during the call, so the one from the
        // first search does not count.
        QVERIFY(scanned.wait(QLTest::waitMs));
        QCOMPARE(child<QWidget>(&section, QStringLiteral("mac.cli.codex-cli")), codex);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(codex, QStringLiteral("copy")));
        // Two searches over two tools still made just two rows; rebuilding them on the second
        // search would give 4.
        QCOMPARE(section.rows()->madeCount(), 2);

        // "Check again" searches afresh: a tool gone since shows the empty text.
        removeTools();
        child(&section, QStringLiteral("mac.cli.check"))->click();
        // Text and enabled state are read right after the click, before the event loop runs again,
        // so the button has to change within the click itself.
        QCOMPARE(child(&section, QStringLiteral("mac.cli.check"))->text(), QStringLiteral("Checking"));
        QVERIFY(!child(&section, QStringLiteral("mac.cli.check"))->isEnabled());
        // The spinner stands inside the button's own label while the search runs.
        QVERIFY(child<QLCapsuleButton>(&section, QStringLiteral("mac.cli.check"))->busy());
        QVERIFY(child<QLCapsuleButton>(&section, QStringLiteral("mac.cli.check"))->findChild<QLSpinner*>()->isVisible());
        QVERIFY(scanned.wait(QLTest::waitMs));
        QVERIFY(!child<QLCapsuleButton>(&section, QStringLiteral("mac.cli.check"))->busy());
        QVERIFY(child<QLText>(&section, QStringLiteral("mac.cli.none"))->isVisible());
        QCOMPARE(child(&section, QStringLiteral("mac.cli.check"))->text(), QStringLiteral("Check again"));
    }

    // Enum values travel as int, which the test table can hold and print without registering the
    // types.
    void remoteStateTable_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("state");
        using P = DeskStatus::Phase;
        using S = MacRemoteSection::RemoteState;
        // Paused comes before the question of AI: with no signed-in tool the state is still
        // paused, not needsAI.
        QTest::newRow("paused, no AI") << int(P::paused) << false << int(S::paused);
        // While connecting or revoked the computer counts as offline even though a tool is signed
        // in; the engines decide only when it is online or working.
        QTest::newRow("connecting") << int(P::connecting) << true << int(S::offline);
        QTest::newRow("revoked") << int(P::revoked) << true << int(S::offline);
        QTest::newRow("online, no AI") << int(P::online) << false << int(S::needsAI);
        QTest::newRow("working, AI") << int(P::working) << true << int(S::online);
    }
    void remoteStateTable() {
        QFETCH(int, phase);
        QFETCH(bool, signedIn);
        // The first engine's sign-in state is unknown in every row and must not count as an AI. In
        // "online, no AI" the list is {unknown, false} and gives needsAI; in "working, AI" it is
        // {unknown, true} and gives online.
        const QList<Engine> engines{{QStringLiteral("codex-cli"), QStringLiteral("/x"), std::nullopt},
                                    {QStringLiteral("claude-code"), QStringLiteral("/y"), signedIn}};
        QFETCH(int, state);
        QCOMPARE(int(MacRemoteSection::remoteState(DeskStatus::Phase(phase), engines)), state);
    }

    void highestModeIsStoredAndExplained() {
        MacRemoteSection section(world->needs());
        auto* picker = child<QLPicker>(&section, QStringLiteral("mac.remote.cap"));
        // Nothing has been stored yet, so this is the choice the picker falls back to.
        QCOMPARE(picker->control()->currentText(), QStringLiteral("Command: edits in your folders"));
        // Chosen by its stored value, so the test does not depend on the position or the label of
        // the entry.
        picker->control()->setCurrentIndex(picker->control()->findData(QStringLiteral("full_ops")));
        QCOMPARE(world->context().standardPreferences().string(DeskModel::modeCapKey).value_or(QString()), QStringLiteral("full_ops"));
        QCOMPARE(child<QLText>(&section, QStringLiteral("mac.remote.capWords"))->text(),
                 QStringLiteral("Jobs here run without asking. Only for a computer you trust with everything in its folders."));
        // A mode the section does not know is explained with the words for "command", not with
        // those of the mode that runs without asking.
        QCOMPARE(MacRemoteSection::capWords(QStringLiteral("yolo")), MacRemoteSection::capWords(QStringLiteral("command")));
    }

    void sendWorkHereFirst() {
        QVERIFY(world->signIn());
        // The computer's name goes into the path percent-encoded: the space becomes %20 and the
        // apostrophe stays as it is.
        const QString path = QStringLiteral("/api/world/machines/Ann's%20Studio");
        // The first press gets the success and the second the refusal, so one section goes through
        // both outcomes.
        world->service().onSequence("PUT", path, {FakeService::Response::json("{}"),
                                                  FakeService::Response::json(R"({"error":"That computer is not yours."})", 403)});
        MacRemoteSection section(world->needs());
        section.show();
        auto* button = child(&section, QStringLiteral("mac.remote.default"));
        QVERIFY(button->isVisible());
        QSignalSpy settled(&section, &MacRemoteSection::defaultSettled);
        button->click();
        button->click();  // disabled while the request runs: one request
        QVERIFY(!button->isEnabled());
        QVERIFY(child<QLCapsuleButton>(&section, QStringLiteral("mac.remote.default"))->busy());  // its spinner in its label
        QVERIFY(settled.wait(QLTest::waitMs));
        QVERIFY(!child<QLCapsuleButton>(&section, QStringLiteral("mac.remote.default"))->busy());
        QCOMPARE(world->service().count("PUT", path), 1);
        const QJsonObject preferred{{QStringLiteral("preferred"), true}};
        // The body is compared as a parsed object, so spacing does not matter, but any key besides
        // "preferred" would fail.
        QCOMPARE(QJsonDocument::fromJson(world->service().requests("PUT", path).first().body).object(), preferred);
        QCOMPARE(child<QLText>(&section, QStringLiteral("mac.remote.defaultWords"))->text(),
                 QStringLiteral("Work goes to this computer first."));
        button->click();
        QVERIFY(settled.wait(QLTest::waitMs));
        // This refusal carries an "error" text, and the section shows that text in place of the
        // earlier success words.
        QCOMPARE(child<QLText>(&section, QStringLiteral("mac.remote.defaultWords"))->text(), QStringLiteral("That computer is not yours."));
        QVERIFY(button->isEnabled());
    }

    void routingSheetClosesOnReturn() {
        MacRemoteSection section(world->needs());
        section.show();
        child(&section, QStringLiteral("mac.remote.routing"))->click();
        // QPointer turns null when its object is deleted, so the last check shows that Return
        // destroys the sheet and does not just hide it.
        QPointer<QDialog> sheet = section.routingSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(640, 620));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY(!sheet);
    }
};

// The Computer place: its toolbar button, the This Mac sheet, and the permissions section; the
// settings window's tab.
class TestComputerPage : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;

private Q_SLOTS:
    void init() {
        removeTools();
        world = std::make_unique<DeskScreensWorld>();
    }
    void cleanup() { world.reset(); }

    void thisMacOpensTheSheetInEitherState() {
        for (const bool connected : {false, true}) {
            // The page lives inside the loop body, so the one from the first round is already
            // destroyed when the world is replaced here.
            if (connected) world = std::make_unique<DeskScreensWorld>(QStringLiteral("Studio"));
            MacComputerPage page(world->needs());
            page.show();
            QVERIFY(qobject_cast<ComputerView*>(page.root()));
            QCOMPARE(page.thisMacButton()->text(), QStringLiteral("This Mac"));
            QCOMPARE(page.thisMacButton()->toolTip(), QStringLiteral("What your bots can use on this computer"));
            page.thisMacButton()->click();
            QPointer<DeskSheet> sheet = page.sheet();
            QVERIFY(sheet);
            QCOMPARE(sheet->size(), QSize(600, 640));
            QVERIFY(sheet->page());
            QTest::keyClick(sheet, Qt::Key_Return);
            // Either end is accepted, deleted or hidden. The null test comes first, because the
            // sheet may go at any moment while events run.
            QTRY_VERIFY(!sheet || !sheet->isVisible());
        }
    }

    // The sentence uses the same joining as the page's footer, without the closing advice: two
    // missing permissions give "... and ... need you", a single one gives "needs you".
    void permissionsSummary_data() {
        QTest::addColumn<bool>("screen");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("input");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("all allowed") << true << true << true << QStringLiteral("All allowed");
        QTest::newRow("two missing") << false << true << false << QStringLiteral("Screen Recording and Accessibility need you");
        QTest::newRow("files unknown") << true << false << true << QStringLiteral("Files and folders needs you");
    }
    void permissionsSummary() {
        QFETCH(bool, screen);
        QFETCH(bool, files);
        QFETCH(bool, input);
        // Set before the section is built, so its first reading already finds this row's answers.
        world->permissions().screen = screen;
        world->permissions().files = files;
        world->permissions().input = input;
        ThisMacPermissionsSection section(world->needs());
        section.show();
        QFETCH(QString, sentence);
        QTRY_COMPARE(section.sentence(), sentence);
        auto* glyph = section.findChild<QLGlyph*>();
        // The glyph is checked against the section's own verdict and the next line checks that
        // verdict against the three inputs, so together they tie the symbol to the permissions.
        QCOMPARE(glyph->name(), section.allAllowed() ? SymbolName("checkmark.circle.fill") : SymbolName("exclamationmark.circle"));
        QCOMPARE(section.allAllowed(), screen && files && input);

        child(&section, QStringLiteral("computer.permissions"))->click();
        QPointer<DeskSheet> sheet = section.sheet();
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    }

    // The files row: "Allow" probes; a refused row looks again by itself and turns to "Allowed" once
    // the folders can be read, without a click.
    void theFilesRowProbesAndWatches() {
        FilesAccessRow row(world->desk());
        row.show();
        auto* allow = child(&row, QStringLiteral("permissions.files.allow"));
        // Before the first probe the row knows neither answer and offers "Allow"; a refused probe
        // swaps that button for the way to the settings.
        QVERIFY(allow->isVisible());
        allow->click();
        QTRY_COMPARE(badgeText(&row, QStringLiteral("permissions.files.state")), QStringLiteral("Not allowed"));
        QVERIFY(!allow->isVisible());
        child(&row, QStringLiteral("permissions.files.open"))->click();
        // The world records what would have been opened, so no real settings window appears.
        // Comparing the whole list also proves that it was opened just once.
        QCOMPARE(world->permissions().opened, QStringList{QStringLiteral("Privacy_AllFiles")});

        world->permissions().files = true;
        // Nothing is clicked after the permission changes, so the wait has to cover the row's own
        // interval between looks.
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(&row, QStringLiteral("permissions.files.allowed"))->isVisible(), QLTest::waitMs);
        QCOMPARE(world->desk().filesAccess(), DeskModel::FilesAccess::allowed);
    }

    void settingsTabShowsThePage() {
        // The screens are registered before the window opens, so the tab has a real page to show.
        // The registry checks below use the same table.
        registerScreens(world->screens());
        QPointer<MacSettingsWindow> slot;
        MacSettingsWindow* window = MacSettingsWindow::open(slot, world->window());
        QVERIFY(qobject_cast<DeskView*>(window->tabs()->widget(1)));
        QVERIFY(world->screens().hasScreen(MacPlace::computer));
        QVERIFY(world->screens().hasSheet(Route::Kind::connectThisMac));
        // The window holds a page built from this world, so it is deleted here, before cleanup
        // takes the world away.
        delete window;
    }
};

// Run by the "ComputersNoFence" entry, where no fence can be made (the system's bubblewrap hidden):
// This Mac says why no job's program runs and offers the owner's switch, which it keeps for this
// computer and then says jobs run without the fence. Elsewhere it is skipped.
class TestDeskNoFence : public QObject {
    Q_OBJECT
    std::unique_ptr<DeskScreensWorld> world;
    std::unique_ptr<DeskView> page;

private Q_SLOTS:
    void init() {
        if (Fence::available()) QSKIP("a fence can be made here; this class runs where none can");
        removeTools();
    }
    void cleanup() {
        // The page goes first, while the runner it may still ask about exists.
        page.reset();
        // The runner's claim loop ends before the world goes (it may be waiting out a back-off).
        if (world && world->desk().runner()) world->desk().runner()->stop();
        // More than one pass, because an event handled in one pass can post another that is
        // delivered only in the next.
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
        world.reset();
    }

    void thisMacSaysWhyAndOffersTheSwitch() {
        world = std::make_unique<DeskScreensWorld>(QStringLiteral("Studio"));
        QVERIFY(world->signIn());
        page = std::make_unique<DeskView>(world->needs());
        page->resize(600, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto* note = child<QLText>(page.get(), QStringLiteral("mac.page.unfenced"));
        auto* toggle = child<QAbstractButton>(page.get(), QStringLiteral("mac.page.runUnfenced"));
        // Note and switch exist from the start and are hidden until the page knows that no fence
        // can be made, so the pointers can be fetched before this wait.
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), QLTest::waitMs);
        QCOMPARE(note->text(), Fence::unavailableSentence());
        QVERIFY(toggle->isVisible());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Run jobs without the fence"));
        // The switch must be reachable with the Tab key; the test looks at that one flag, as the
        // policy may hold others too.
        QVERIFY(toggle->focusPolicy() & Qt::TabFocus);

        // The model and the note are read straight after each click, so both have to change within
        // it. The second click has to bring back the first sentence, not leave the note empty.
        toggle->click();
        QVERIFY(world->desk().runsUnfenced());
        QCOMPARE(note->text(), QStringLiteral("Jobs here run without their fence, as you allowed: they reach what you can, your "
                                              "keyring included."));
        toggle->click();
        QVERIFY(!world->desk().runsUnfenced());
        QCOMPARE(note->text(), Fence::unavailableSentence());
    }
};

// A new test class needs its own line here to be run. The moc file is included at the end because
// the Q_OBJECT classes are defined in this source file and not in a header.
QL_TEST(TestDeskView)
QL_TEST(TestDeskSections)
QL_TEST(TestComputerPage)
QL_TEST(TestDeskNoFence)
#include "tst_DeskPages.moc"
