/*
 * Runs the Windows, server and Mac link sheets against a fake HTTP service and checks what they
 * show, send and wait for. A test scripts answers by method and path, opens a sheet on the
 * fixture's API, then clicks or calls it and waits for its phase, text or problem to change. The
 * sheets keep asking for the list of computers, so swapping that answer midway is how a computer
 * comes online. An answer has to be in place before the step that asks for it. Windows sheets read
 * the time from the fixture, so a line ages when a test moves that clock, not while it waits.
 */
#include "Quorlith/Computers/ConnectMacLinkSheet.h"
#include "Quorlith/Computers/ConnectServerSheet.h"
#include "Quorlith/Computers/ConnectWindowsSheet.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Computers/MachineWatch.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// These paths key both the scripted answers and the request counts, so each must equal what the
// sheets ask for, or the answer and the count miss together.
const QString codesPath = QStringLiteral("/api/world/home-base/machines/codes");
const QString machinesPath = QStringLiteral("/api/world/machines");
const QString jobsPath = QStringLiteral("/api/world/machines/jobs");

// Builds a list holding one computer: machines("Office PC", true) gives
// {"machines":[{"name":"Office PC","online":true,"platform":"windows"}]}. The online value is
// written without quotes so that it parses as a JSON boolean. The name goes in as it is, so it
// must hold nothing that JSON would need escaped.
QByteArray machines(const QString& name, bool online, const QString& platform = QStringLiteral("windows")) {
    return QStringLiteral(R"({"machines":[{"name":"%1","online":%2,"platform":"%3"}]})")
        .arg(name, online ? QStringLiteral("true") : QStringLiteral("false"), platform)
        .toUtf8();
}

// A missing label reads as empty text, so comparing with a non-empty string fails cleanly both
// when the label is absent and when it says something else.
QString shown(QWidget* root, const QString& objectName) {
    const auto* text = root->findChild<QLText*>(objectName);
    return text ? text->text() : QString();
}

// Null when no button has that object name. Callers use the result unchecked, so the names passed
// here have to match the ones the sheets set.
QAbstractButton* button(QWidget* root, const QString& objectName) { return root->findChild<QAbstractButton*>(objectName); }

// Joins the footers of the whole form, so a test can look for a problem's text without knowing
// which section carries it.
QString footer(QLForm* form) {
    QStringList notes;
    for (QLText* text : form->findChildren<QLText*>(QStringLiteral("sectionFooter"))) notes.append(text->text());
    return notes.join(QLatin1Char('|'));
}

// What one test needs to run a sheet. Declare it before the sheet: the API holds the address of
// its tokens and the clock lambdas refer to its time, so it must be destroyed after the sheet. Its
// destructor body runs before its members go, so open requests are ended while the network and the
// service still exist.
struct SheetFixture {
    ~SheetFixture() { net.endOpenRequests(); }
    FakeService service;
    TestNet net;
    FixedTokens tokens;
    // The starting time for a Windows sheet. The expiry times in the tests are written against it:
    // 10:15 is a line with 15 minutes, or 900 seconds, left.
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

    API api() { return net.api(service.base(), &tokens); }
};

// A sheet's change that must leave what a person holds where it is: the sheet as `open` makes it,
// `typed` typed into the field `field` (none: nothing typed), the keyboard put on `held`, then
// `change` happens and `landed` says it shows.
struct HeldCase {
    // Returns a sheet without a parent, and the test that calls it takes ownership.
    std::function<QDialog*(SheetFixture&)> open;
    QString field;
    QString typed;
    QString held;
    // Receives the control that holds the keyboard, so a row can act on it without finding it
    // again.
    std::function<void(SheetFixture&, QWidget* held)> change;
    // Asked again and again until it is true or time runs out, so it must look and change nothing.
    std::function<bool(QDialog*)> landed;
    QString text;  // the field's text once the change landed
};

// Presses with Space rather than the mouse, as someone working from the keyboard would. The
// fixture parameter goes unused and is there so that the function fits HeldCase::change.
void press(SheetFixture&, QWidget* held) { QTest::keyClick(held, Qt::Key_Space); }

// A Windows sheet whose line for "Office PC" was made and is being waited on, the first look at the
// computers taken.
ConnectWindowsSheet* windowsWaiting(SheetFixture& f) {
    // Both answers must stand before getLine(): one gives the line, and the other, a reply with no
    // computers in it, keeps the sheet waiting.
    f.service.on("POST", codesPath, FakeService::Response::json(R"({"commands":{"windows":"irm install.ps1 | iex"}})"));
    f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
    auto* sheet = new ConnectWindowsSheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
    sheet->nameField()->setText(QStringLiteral("Office PC"));
    sheet->getLine();
    // On a timeout the sheet is handed back in whatever phase it reached, since a helper that
    // returns a value cannot use the QVERIFY macros; the caller's own checks then fail.
    if (!QTest::qWaitFor([sheet] { return sheet->phase() == ConnectWindowsSheet::Phase::waiting; }, QLTest::waitMs)) return sheet;
    // Restarting the count at zero makes the two requests awaited next ones sent while the sheet
    // was already waiting.
    f.service.clearRequests();
    (void)QTest::qWaitFor([&f] { return f.service.count("GET", machinesPath) >= 2; }, QLTest::waitMs);
    return sheet;
}

// Goes through the real wait first and then swaps the list, so the sheet gets online by way of a
// later poll and not at its first look.
ConnectWindowsSheet* windowsOnline(SheetFixture& f) {
    ConnectWindowsSheet* sheet = windowsWaiting(f);
    f.service.on("GET", machinesPath, FakeService::Response::json(machines("Office PC", true)));
    (void)QTest::qWaitFor([sheet] { return sheet->phase() == ConnectWindowsSheet::Phase::online; }, QLTest::waitMs);
    return sheet;
}

}

// Lets a HeldCase be stored in a test data column and fetched back. The macro has to stand at
// global scope, below the finished type.
Q_DECLARE_METATYPE(HeldCase)

class TestConnectSheets final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sheets make their controls once: a keystroke, a phase that changes and the watch's news
    // leave the keyboard on the control that had it (a button busy with its own request gets it back
    // when it is done), the typed name as typed, and every control the same.
    void keyboardAndTypingStay_data() {
        QTest::addColumn<HeldCase>("held");
        const auto server = [](SheetFixture& f) -> QDialog* { return new ConnectServerSheet(f.api(), nullptr, 20); };
        // The clock lambda refers to the fixture of the running test, not to anything local to
        // this function, so it stays valid for the sheet's whole life.
        const auto windows = [](SheetFixture& f) -> QDialog* { return new ConnectWindowsSheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20); };
        // The name is copied into the returned check because the rows run after this function has
        // returned. isVisibleTo() asks about the control's state within the sheet.
        const auto visible = [](const QString& name) {
            return [name](QDialog* sheet) { return sheet->findChild<QWidget*>(name)->isVisibleTo(sheet); };
        };
        QTest::newRow("server: keystrokes in the name")
            << HeldCase{server, "server.name", "lab box", "server.name", [](SheetFixture&, QWidget* held) { QTest::keyClicks(held, " 2"); },
                        [](QDialog* sheet) { return button(sheet, "server.make")->isEnabled(); }, "lab box 2"};
        // The held button starts the request itself, so it goes busy with the keyboard on it and
        // has to have it back once the 500 has been handled. The answer is set before the sheet is
        // made.
        QTest::newRow("server: a command that failed")
            << HeldCase{[server](SheetFixture& f) {
                            f.service.on("POST", codesPath, FakeService::Response::json("{}", 500));
                            return server(f);
                        },
                        "server.name", "lab box", "server.make", press,
                        [](QDialog* sheet) { return static_cast<ConnectServerSheet*>(sheet)->problem().has_value(); }, "lab box"};
        QTest::newRow("windows: keystrokes in the name")
            << HeldCase{windows, "windows.name", "Office", "windows.name", [](SheetFixture&, QWidget* held) { QTest::keyClicks(held, " PC"); },
                        [](QDialog* sheet) { return button(sheet, "windows.get")->isEnabled(); }, "Office PC"};
        // The same round trip with a 409. The change has landed once the try again button shows,
        // while the keyboard belongs on the button that was pressed.
        QTest::newRow("windows: a line that failed")
            << HeldCase{[windows](SheetFixture& f) {
                            f.service.on("POST", codesPath, FakeService::Response::json("{}", 409));
                            return windows(f);
                        },
                        "windows.name", "Office PC", "windows.get", press, visible("windows.tryAgain"), "Office PC"};
        // Two changes meet on one button: Space copies the line, which changes the button's label,
        // and the next poll moves the sheet to online. No field is typed into, so the expected
        // text is empty and goes unchecked.
        QTest::newRow("windows: the PC comes online")
            << HeldCase{[](SheetFixture& f) -> QDialog* { return windowsWaiting(f); }, "", "", "windows.copy",
                        [](SheetFixture& f, QWidget* held) {
                            QTest::keyClick(held, Qt::Key_Space);
                            f.service.on("GET", machinesPath, FakeService::Response::json(machines("Office PC", true)));
                        },
                        [](QDialog* sheet) { return static_cast<ConnectWindowsSheet*>(sheet)->phase() == ConnectWindowsSheet::Phase::online; },
                        ""};
        QTest::newRow("windows: a first job that failed")
            << HeldCase{[](SheetFixture& f) -> QDialog* {
                            f.service.on("POST", jobsPath, FakeService::Response::json("{}", 500));
                            return windowsOnline(f);
                        },
                        "", "", "windows.firstJob", press,
                        [](QDialog* sheet) { return static_cast<ConnectWindowsSheet*>(sheet)->problem().has_value(); }, ""};
        QTest::newRow("mac: copied, then a Mac arrives")
            << HeldCase{[](SheetFixture& f) -> QDialog* {
                            // The sheet must have taken a list without Macs as its starting point
                            // before one is added, because a Mac in the first list does not count
                            // as an arrival. Hence the wait for a second request.
                            f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
                            auto* sheet = new ConnectMacLinkSheet(f.api(), QUrl(QStringLiteral("https://example.com/download")), nullptr, 20);
                            (void)QTest::qWaitFor([&f] { return f.service.count("GET", machinesPath) >= 2; }, QLTest::waitMs);
                            return sheet;
                        },
                        "", "", "mac.copy",
                        [](SheetFixture& f, QWidget* held) {
                            QTest::keyClick(held, Qt::Key_Space);
                            f.service.on("GET", machinesPath, FakeService::Response::json(machines("New", true, "mac")));
                        },
                        [](QDialog* sheet) { return static_cast<ConnectMacLinkSheet*>(sheet)->arrived().has_value(); }, ""};
    }
    void keyboardAndTypingStay() {
        QFETCH(HeldCase, held);
        SheetFixture f;
        // Declared after the fixture, so the sheet is destroyed first, while the service and
        // tokens it uses still exist.
        const std::unique_ptr<QDialog> sheet(held.open(f));
        sheet->show();
        // QApplication::focusWidget() reports a widget in the active window, so the focus checks
        // mean nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
        QPointer<QLineEdit> field;
        if (!held.field.isEmpty()) {
            field = sheet->findChild<QLineEdit*>(held.field);
            field->setFocus(Qt::TabFocusReason);
            // An untouched server sheet sends the name "My VPS". Selecting everything first makes
            // the typed text replace what the field starts with instead of adding to it.
            field->selectAll();
            QTest::keyClicks(field, held.typed);
        }
        const QPointer<QWidget> control = sheet->findChild<QWidget*>(held.held);
        QVERIFY(control && control->isVisible() && control->isEnabled());
        // In the keystroke rows the field already has the focus, so this does nothing and the
        // caret stays at the end: "lab box" followed by " 2" gives "lab box 2".
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control.data());
        // Remembers the buttons and line edits before the change. A QPointer turns null when its
        // widget is deleted, so a control that was rebuilt is caught even if its replacement looks
        // the same.
        QList<QPointer<QWidget>> controls;
        for (QWidget* widget : sheet->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)) controls.append(widget);

        held.change(f, control);
        QTRY_VERIFY(held.landed(sheet.get()));
        QVERIFY(control);
        // Retried rather than checked once, since a button that was busy gets the keyboard back
        // some time after its request ends.
        QTRY_COMPARE(QApplication::focusWidget(), control.data());
        for (const QPointer<QWidget>& kept : std::as_const(controls)) QVERIFY(kept);
        if (field) QCOMPARE(field->text(), held.text);
    }

    void timeLeftText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // 900 seconds is 15 minutes and 0 seconds, and 61 is 1 and 1, so seconds are padded to two
        // digits and minutes are not. A time already passed stops at zero instead of going
        // negative.
        QTest::newRow("full") << qint64(900) << "15:00 left";
        QTest::newRow("one minute one") << qint64(61) << "1:01 left";
        QTest::newRow("passed") << qint64(-5) << "0:00 left";
    }
    void timeLeftText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ConnectWindowsSheet::timeLeftText(seconds), text);
    }

    void windowsLineFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("problem");
        // The bodies of the failing rows are empty objects, so the sentence shown is chosen from
        // the status: 409 is told as the limit of 20, and 500 as a general failure.
        QTest::newRow("full") << 409 << QByteArray("{}") << "You have 20 computers and codes. Remove one in Computer, then try again.";
        // The answer succeeds and even carries a plain command, but that one is for a Unix shell.
        // An empty Windows line must count as missing and not fall back to it.
        QTest::newRow("no windows line") << 200 << QByteArray(R"({"command":"curl x | sh","commands":{"windows":""}})")
                                         << "The server did not send a line for Windows. Try again.";
        QTest::newRow("server words") << 500 << QByteArray("{}") << "The server could not do that right now. Try again.";
    }
    void windowsLineFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, problem);
        SheetFixture f;
        f.service.on("POST", codesPath, FakeService::Response::json(body, status));
        ConnectWindowsSheet sheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
        // The blanks and the line break around the name must be gone from the request, which is
        // checked at the end.
        sheet.nameField()->setText(QStringLiteral("  Office PC \n"));
        QSignalSpy changed(&sheet, &ConnectWindowsSheet::stateChanged);
        button(&sheet, QStringLiteral("windows.get"))->click();
        // wait() needs a signal sent after it begins, so a state change made during the click
        // itself does not satisfy it; the one that comes with the answer does.
        QVERIFY(changed.wait(QLTest::waitMs));
        // A failure puts the sheet back to naming, with the problem beside it, so the name can be
        // changed and sent again.
        QCOMPARE(sheet.phase(), ConnectWindowsSheet::Phase::naming);
        QCOMPARE(sheet.problem(), problem);
        QVERIFY(button(&sheet, QStringLiteral("windows.tryAgain"))->isVisibleTo(&sheet));
        QVERIFY(footer(sheet.form()).contains(problem));
        QCOMPARE(QJsonDocument::fromJson(f.service.requests("POST", codesPath).first().body).object().value("machine").toString(),
                 QStringLiteral("Office PC"));
    }

    // Follows one line from the name to a sent job, with a second sheet joining halfway to cover a
    // computer that is online from the start.
    void windowsWaitsForTheComputerAndSendsAJob() {
        SheetFixture f;
        f.service.on("POST", codesPath,
                     FakeService::Response::json(R"({"commands":{"windows":"irm install.ps1 | iex"},"expiresAt":"2026-03-01T10:15:00Z"})"));
        f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
        ConnectWindowsSheet sheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
        Haptics haptics;
        sheet.setHaptics(&haptics);
        QVERIFY(!button(&sheet, QStringLiteral("windows.get"))->isEnabled());
        sheet.nameField()->setText(QStringLiteral(" Office PC\n"));
        QList<ConnectWindowsSheet::Phase> phases;
        connect(&sheet, &ConnectWindowsSheet::phaseChanged, this, [&phases](ConnectWindowsSheet::Phase phase) { phases.append(phase); });
        // Emitting the field's own signal takes the path that Enter takes, without a shown window
        // or the focus.
        sheet.nameField()->returnPressed();
        QVERIFY(sheet.nameField()->isEnabled());  // still editable while its line is made
        QVERIFY(sheet.findChild<QLTextButton*>(QStringLiteral("windows.get"))->busy());
        sheet.nameField()->returnPressed();  // a second submit while the first runs sends nothing
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::waiting);
        QCOMPARE(f.service.requests("POST", codesPath).size(), 1);
        QCOMPARE(sheet.line(), QStringLiteral("irm install.ps1 | iex"));
        QCOMPARE(shown(&sheet, QStringLiteral("windows.timeLeft")), QStringLiteral("15:00 left"));
        QCOMPARE(shown(&sheet, QStringLiteral("windows.status")), QStringLiteral("Waiting for Office PC. The line works once, for 15 minutes."));

        // Sharing hands the line over through the clipboard too, and is not the copy the button counts.
        QApplication::clipboard()->clear();
        button(&sheet, QStringLiteral("windows.share"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("irm install.ps1 | iex"));
        QCOMPARE(button(&sheet, QStringLiteral("windows.copy"))->text(), QStringLiteral("Copy"));
        // Sharing has just put the same line on the clipboard. Without clearing it, the next check
        // would pass even if the copy button did nothing.
        QApplication::clipboard()->clear();
        button(&sheet, QStringLiteral("windows.copy"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("irm install.ps1 | iex"));
        QCOMPARE(button(&sheet, QStringLiteral("windows.copy"))->text(), QStringLiteral("Copied"));

        // A name that differs in case, or listed offline, keeps the sheet waiting.
        f.service.on("GET", machinesPath,
                     FakeService::Response::json(R"({"machines":[{"name":"office pc","online":true},{"name":"Office PC","online":false}]})"));
        // Counting starts over after the list was swapped, so the two requests awaited next are
        // made against the new list. Still waiting after them means that the list was seen and
        // turned down.
        f.service.clearRequests();
        QTRY_VERIFY(f.service.count("GET", machinesPath) >= 2);
        QCOMPARE(sheet.phase(), ConnectWindowsSheet::Phase::waiting);
        QCOMPARE(haptics.successCount(), 0);

        // A computer already online under that exact name ends the wait at the first look.
        ConnectWindowsSheet fresh(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
        // Both sheets report to the same Haptics, so the two successes expected below are one for
        // each sheet.
        fresh.setHaptics(&haptics);
        fresh.nameField()->setText(QStringLiteral("Office PC"));
        // Set before the new sheet asks for its line, so its first look already finds the
        // computer. The older sheet, still polling the same service, picks it up too.
        f.service.on("GET", machinesPath, FakeService::Response::json(machines("Office PC", true)));
        fresh.getLine();
        QTRY_COMPARE(fresh.phase(), ConnectWindowsSheet::Phase::online);
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::online);
        QCOMPARE(haptics.successCount(), 2);
        QCOMPARE(shown(&fresh, QStringLiteral("windows.status")), QStringLiteral("Office PC is online"));
        QCOMPARE(button(&sheet, QStringLiteral("windows.copy"))->text(), QStringLiteral("Copied"));

        f.service.on("POST", jobsPath, FakeService::Response::json("{}", 500));
        button(&fresh, QStringLiteral("windows.firstJob"))->click();
        QTRY_VERIFY(fresh.problem().has_value());
        // A failed job leaves the button usable, so the next click is a real second try.
        QVERIFY(button(&fresh, QStringLiteral("windows.firstJob"))->isEnabled());
        f.service.on("POST", jobsPath, FakeService::Response::json(R"({"job":{"id":"j1"}})"));
        button(&fresh, QStringLiteral("windows.firstJob"))->click();
        QVERIFY(fresh.findChild<QLTextButton*>(QStringLiteral("windows.firstJob"))->busy());
        QTRY_COMPARE(fresh.firstJob(), QStringLiteral("Sent. The answer shows in your chat."));
        // Once a job has gone out the button stays off, so the same job cannot be sent twice from
        // this sheet.
        QVERIFY(!button(&fresh, QStringLiteral("windows.firstJob"))->isEnabled());
        // The failed try was recorded too, so the job that went through is the last request.
        const QJsonObject job = QJsonDocument::fromJson(f.service.requests("POST", jobsPath).last().body).object();
        QCOMPARE(job.value("prompt").toString(), ConnectWindowsSheet::firstJobPrompt);
        QCOMPARE(job.value("machine").toString(), QStringLiteral("Office PC"));
    }

    void windowsLineRunsOut() {
        SheetFixture f;
        // No usable expiry: 900 seconds from the answer.
        f.service.on("POST", codesPath, FakeService::Response::json(R"({"commands":{"windows":"line"},"expiresAt":"2026-03-01"})"));
        f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
        ConnectWindowsSheet sheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
        sheet.nameField()->setText(QStringLiteral("PC"));
        sheet.getLine();
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::waiting);
        // 899 of the 900 seconds are used, which leaves one. The two added below make 901, one
        // past the end, and the sheet must then expire.
        f.now = f.now.addSecs(899);
        QTRY_COMPARE(shown(&sheet, QStringLiteral("windows.timeLeft")), QStringLiteral("0:01 left"));
        f.now = f.now.addSecs(2);
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::expired);
        // The sheet is not shown in this test, so visibility is asked relative to it; isVisible()
        // would be false in any case.
        QVERIFY(!sheet.form()->findChild<QWidget*>(QStringLiteral("windows.line"))->isVisibleTo(&sheet));
        // Asks again for the name already given. That makes the second request counted below, and
        // the new line gets its own 900 seconds from the moved clock.
        button(&sheet, QStringLiteral("windows.newLine"))->click();
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::waiting);
        QCOMPARE(f.service.count("POST", codesPath), 2);
        QCOMPARE(button(&sheet, QStringLiteral("windows.copy"))->text(), QStringLiteral("Copy"));
    }

    void windowsExpiryCountsFromTheServiceClock() {
        SheetFixture f;
        // The service's clock is ten minutes behind this computer's: its line, good until 10:05 by its
        // clock, still has its whole 15 minutes here.
        FakeService::Response line =
            FakeService::Response::json(R"({"commands":{"windows":"line"},"expiresAt":"2026-03-01T10:05:00Z"})");
        // The time left comes from the service's two times: 10:05 less 09:50 is 900 seconds, so
        // the line ends at 10:15 here. Measured against the local 10:00 it would have just 5
        // minutes.
        line.headers.append({QByteArray("Date"), QByteArray("Sun, 01 Mar 2026 09:50:00 GMT")});
        f.service.on("POST", codesPath, line);
        f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
        ConnectWindowsSheet sheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
        sheet.nameField()->setText(QStringLiteral("PC"));
        sheet.getLine();
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::waiting);
        QCOMPARE(shown(&sheet, QStringLiteral("windows.timeLeft")), QStringLiteral("15:00 left"));
        // It is now 10:10 here, already past the 10:05 in the answer, yet 5 minutes must remain.
        // The 301 seconds added next bring the total to 901 and end the line.
        f.now = f.now.addSecs(600);
        QTRY_COMPARE(shown(&sheet, QStringLiteral("windows.timeLeft")), QStringLiteral("5:00 left"));
        QCOMPARE(sheet.phase(), ConnectWindowsSheet::Phase::waiting);
        f.now = f.now.addSecs(301);
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::expired);
    }

    // A line that has run out by the service's own clock when it arrives: the first look at the
    // computers finds it expired and asks nothing.
    void windowsLineAlreadyRunOutAsksNothing() {
        SheetFixture f;
        FakeService::Response line =
            FakeService::Response::json(R"({"commands":{"windows":"line"},"expiresAt":"2026-03-01T09:49:00Z"})");
        // The service says 09:50 and the line was good until 09:49, so it arrives 60 seconds late.
        line.headers.append({QByteArray("Date"), QByteArray("Sun, 01 Mar 2026 09:50:00 GMT")});
        f.service.on("POST", codesPath, line);
        // The computer is listed as online on purpose: a sheet that did ask would go online
        // instead of expiring.
        f.service.on("GET", machinesPath, FakeService::Response::json(machines(QStringLiteral("PC"), true)));
        ConnectWindowsSheet sheet(f.api(), nullptr, [&f] { return f.now; }, 20, 20);
        QList<ConnectWindowsSheet::Phase> phases;
        connect(&sheet, &ConnectWindowsSheet::phaseChanged, this, [&phases](ConnectWindowsSheet::Phase phase) { phases.append(phase); });
        sheet.nameField()->setText(QStringLiteral("PC"));
        sheet.getLine();
        QTRY_COMPARE(sheet.phase(), ConnectWindowsSheet::Phase::expired);
        // Announced in the order it moved: the last word is that it ran out.
        QVERIFY(phases.last() == ConnectWindowsSheet::Phase::expired);
        // One request for a line also shows that the sheet does not fetch a replacement by itself.
        QCOMPARE(f.service.count("POST", codesPath), 1);
        QCOMPARE(f.service.count("GET", machinesPath), 0);
    }

    void serverCommand_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("problem");
        // The Unix line wins over the plain command when both are sent, and the plain one serves
        // when there is no Unix entry. An entry that is present but empty does not fall back: it
        // counts as no command.
        QTest::newRow("unix first") << 200 << QByteArray(R"({"command":"plain","commands":{"unix":"unix line"}})") << "unix line" << "";
        QTest::newRow("plain without unix") << 200 << QByteArray(R"({"command":"plain","commands":{}})") << "plain" << "";
        QTest::newRow("empty unix") << 200 << QByteArray(R"({"command":"plain","commands":{"unix":""}})") << ""
                                    << "The server did not send an install command. Try again.";
        // 501 has a sentence of its own, while 500 gets the general one. Both bodies are empty, so
        // the status decides.
        QTest::newRow("not offered") << 501 << QByteArray("{}") << ""
                                     << "The server is not ready to connect a server yet. Try again in a bit.";
        QTest::newRow("other failure") << 500 << QByteArray("{}") << "" << "The server could not do that right now. Try again.";
    }
    void serverCommand() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, command);
        QFETCH(QString, problem);
        SheetFixture f;
        f.service.on("POST", codesPath, FakeService::Response::json(body, status));
        ConnectServerSheet sheet(f.api(), nullptr, 20);
        QSignalSpy changed(&sheet, &ConnectServerSheet::stateChanged);
        button(&sheet, QStringLiteral("server.make"))->click();
        QVERIFY(changed.wait(QLTest::waitMs));
        // No value and an empty one compare alike here, which lets the rows write "" for a command
        // or problem that is not expected.
        QCOMPARE(sheet.command().value_or(QString()), command);
        QCOMPARE(sheet.problem().value_or(QString()), problem);
        const QJsonObject sent = QJsonDocument::fromJson(f.service.requests("POST", codesPath).first().body).object();
        // The whole object is compared, so an extra field would fail as well. The name was not
        // touched, so this is also where the sheet's own default shows.
        QCOMPARE(sent, (QJsonObject{{"machine", "My VPS"}, {"platform", "linux"}}));
    }

    void serverComesOnline() {
        SheetFixture f;
        f.service.on("POST", codesPath, FakeService::Response::json(R"({"commands":{"unix":"curl x | sh"}})"));
        f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
        ConnectServerSheet sheet(f.api(), nullptr, 20);
        // A name of blanks counts as no name and keeps the button off. The next name has blanks
        // around it, and the status at the end must show it without them.
        sheet.nameField()->setText(QStringLiteral("   "));
        QVERIFY(!button(&sheet, QStringLiteral("server.make"))->isEnabled());
        sheet.nameField()->setText(QStringLiteral(" lab box "));
        sheet.makeCommand();
        QTRY_VERIFY(sheet.command().has_value());
        button(&sheet, QStringLiteral("server.copy"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("curl x | sh"));
        QCOMPARE(button(&sheet, QStringLiteral("server.copy"))->text(), QStringLiteral("Copied command"));
        // Waits for a second request so that the server turns up during the polling and not at the
        // first look, which has a test of its own.
        QTRY_VERIFY(f.service.count("GET", machinesPath) >= 2);
        f.service.on("GET", machinesPath, FakeService::Response::json(machines("lab box", true, "mac")));
        QTRY_VERIFY(sheet.online());
        QCOMPARE(shown(&sheet, QStringLiteral("server.status")), QStringLiteral("lab box is online."));
    }

    // The status keeps the colours of the appearance in force: a switch to dark while it waits
    // greys it in the dark secondary.
    void serverStatusFollowsTheAppearance() {
        SheetFixture f;
        f.service.on("POST", codesPath, FakeService::Response::json(R"({"commands":{"unix":"curl x | sh"}})"));
        f.service.on("GET", machinesPath, FakeService::Response::json("{}"));
        ConnectServerSheet sheet(f.api(), nullptr, 20);
        sheet.makeCommand();
        QTRY_VERIFY(sheet.command().has_value());
        auto* status = sheet.findChild<QLText*>(QStringLiteral("server.status"));
        QVERIFY(status);
        const QColor light = Color::inkSecondary();
        QCOMPARE(status->color(), light);
        // The palette belongs to the whole application, so the old one is kept and put back for
        // the tests that follow.
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        // A black window colour is enough to count as dark: the secondary ink is worked out from
        // the palette each time it is asked for.
        dark.setColor(QPalette::Window, Qt::black);
        QApplication::setPalette(dark);
        const QColor darkSecondary = Color::inkSecondary();
        // If both appearances gave the same colour, the check after this would pass without the
        // label having changed.
        QVERIFY(darkSecondary != light);
        QTRY_COMPARE(status->color(), darkSecondary);
        QApplication::setPalette(before);
        QTRY_COMPARE(status->color(), light);
    }

    // A machine of that name already online at the first poll is the server, whatever its platform;
    // another name online is not.
    void serverAlreadyOnlineAtTheFirstPoll() {
        for (const bool same : {false, true}) {
            SheetFixture f;
            f.service.on("POST", codesPath, FakeService::Response::json(R"({"commands":{"unix":"curl x | sh"}})"));
            // The other name begins with the one asked for, so a match on the beginning of a name
            // would be caught.
            f.service.on("GET", machinesPath, FakeService::Response::json(machines(same ? "lab box" : "lab box 2", true, "mac")));
            ConnectServerSheet sheet(f.api(), nullptr, 20);
            sheet.nameField()->setText(QStringLiteral("lab box"));
            sheet.makeCommand();
            QTRY_VERIFY(sheet.command().has_value());
            if (same) {
                QTRY_VERIFY(sheet.online());
                QCOMPARE(shown(&sheet, QStringLiteral("server.status")), QStringLiteral("lab box is online."));
            } else {
                // Nothing happens that could be waited for when the name is wrong, so three
                // requests are let through before concluding that the sheet did not take it.
                QTRY_VERIFY(f.service.count("GET", machinesPath) >= 3);
                QVERIFY(!sheet.online());
            }
        }
    }

    void macLinkReportsOnlyANewMac() {
        SheetFixture f;
        f.service.on("GET", machinesPath,
                     FakeService::Response::json(R"({"machines":[{"name":"Old","online":true,"platform":"mac"}]})"));
        ConnectMacLinkSheet sheet(f.api(), QUrl(QStringLiteral("https://example.com/download")), nullptr, 20);
        Haptics haptics;
        sheet.setHaptics(&haptics);
        // By the second request the Mac that was there from the start has been listed, and it must
        // not have been reported.
        QTRY_VERIFY(f.service.count("GET", machinesPath) >= 2);
        QCOMPARE(haptics.successCount(), 0);
        // Of the three, "Old" was in the first list and "Win" spells its platform "Mac", which is
        // not the exact "mac" looked for. That leaves "New" as the arrival.
        f.service.on("GET", machinesPath, FakeService::Response::json(R"({"machines":[{"name":"Old","online":true,"platform":"mac"},
            {"name":"Win","online":true,"platform":"Mac"},{"name":"New","online":true,"platform":"mac"}]})"));
        QTRY_COMPARE(sheet.arrived(), QStringLiteral("New"));
        QCOMPARE(haptics.successCount(), 1);
        // Taken right after the arrival and compared at the end, to show that the sheet asks
        // nothing more.
        const int polls = f.service.count("GET", machinesPath);
        QApplication::clipboard()->clear();
        button(&sheet, QStringLiteral("mac.share"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://example.com/download"));
        QApplication::clipboard()->clear();
        sheet.copyLink();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://example.com/download"));
        QCOMPARE(button(&sheet, QStringLiteral("mac.copy"))->text(), QStringLiteral("Copied"));
        // Polling stopped with the arrival: a watch on the same interval, started now, gets three
        // answers in the time the sheet's would have asked at least twice more.
        FakeService other;
        // The pace setter asks a service of its own, so its requests stay out of the count kept
        // for the sheet.
        other.on("GET", machinesPath, FakeService::Response::json("{}"));
        MachineWatch pace(f.net.api(other.base(), &f.tokens), 20);
        QSignalSpy paced(&pace, &MachineWatch::listed);
        pace.start();
        QTRY_VERIFY(paced.size() >= 3);
        QCOMPARE(f.service.count("GET", machinesPath), polls);
    }
};

// The test class is declared in this source file, so the file moc generates for it is included
// below the class, where its declaration is known.
QL_TEST(TestConnectSheets)
#include "tst_ConnectSheets.moc"
