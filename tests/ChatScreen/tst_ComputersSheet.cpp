// The computers sheet: symbols, status lines and title, the chat's mark, and the switch that saves
// itself and shows the stored value.

#include "Quorlith/ChatScreen/ComputersSheet.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "tests/ChatScreen/LeavesFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// `enabled` left out means a machine that does not report the switch, which is not the same as
// false, a paused one. The platform is always "linux", so the cases that test symbols pass
// platform and name themselves.
WorldMachine computer(const QString& name, std::optional<bool> enabled = std::nullopt, bool online = true,
                      std::optional<bool> busy = std::nullopt, std::optional<QString> lastSeenAt = std::nullopt) {
    WorldMachine m;
    m.name = name;
    m.platform = QStringLiteral("linux");
    m.online = online;
    m.enabled = enabled;
    m.busy = busy;
    m.lastSeenAt = std::move(lastSeenAt);
    return m;
}

// The widgets of a name that show (a row keeps its parts and hides those that do not apply).
template <class T>
QList<T*> shown(const QWidget& sheet, const QString& objectName) {
    // `isVisibleTo` asks whether the widget would show if the sheet did, so a part hidden by its
    // row is left out whether or not the sheet itself is on screen.
    QList<T*> out;
    for (T* widget : sheet.findChildren<T*>(objectName))
        if (widget->isVisibleTo(&sheet)) out << widget;
    return out;
}

// Takes hidden texts too, unlike `shown`, so its size counts the rows that exist.
QStringList rowTexts(const QWidget& sheet, const QString& objectName) {
    QStringList out;
    for (const QLText* text : sheet.findChildren<QLText*>(objectName)) out << text->text();
    return out;
}

}

// Needed for the `machine` column: Qt Test keeps its data in QVariants. It has to stand at global
// scope.
Q_DECLARE_METATYPE(WorldMachine)

class TestComputersSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<LeavesWorld> world;

private Q_SLOTS:
    // Runs before each data row as well as each case, so the fake service starts without requests
    // or answers from an earlier one.
    void init() { world = std::make_unique<LeavesWorld>(); }
    void cleanup() { world.reset(); }

    void symbols_data() {
        // A QString column cannot hold a missing value, so "-" stands for it and is turned into
        // `std::nullopt` in the case. The empty string stays a value of its own, and it too leaves
        // the decision to the name.
        QTest::addColumn<QString>("platform");  // "-" for none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("Darwin") << "Darwin" << "Studio" << "laptopcomputer";
        QTest::newRow("mac") << "mac" << "x" << "laptopcomputer";
        QTest::newRow("Windows 11") << "Windows 11" << "Studio" << "pc";
        QTest::newRow("unknown platform, ubuntu-box") << "unknown" << "ubuntu-box" << "server.rack";
        // "erwin" contains "win", and that is tried before "server", so the box gets the "pc"
        // symbol. Changing the order of the name checks would change this row.
        QTest::newRow("no platform, erwin-server: win before server") << "-" << "erwin-server" << "pc";
        QTest::newRow("no platform, Studio") << "-" << "Studio" << "desktopcomputer";
        // The name is read only when the platform decides nothing: "linux" settles it, and
        // "MacBook" is not looked at.
        QTest::newRow("linux platform beats a name") << "linux" << "MacBook" << "server.rack";
        QTest::newRow("empty platform, vps") << "" << "my-vps" << "server.rack";
    }
    void symbols() {
        QFETCH(QString, platform);
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        const std::optional<QString> given = platform == QLatin1String("-") ? std::nullopt : std::optional(platform);
        QCOMPARE(ComputersSheet::machineSymbol(given, name).toString(), symbol);
    }

    void statusLines_data() {
        QTest::addColumn<WorldMachine>("machine");
        QTest::addColumn<QString>("line");
        // The machine is online and busy as well, so only the order of the checks can give
        // "Paused".
        QTest::newRow("paused beats working") << computer("a", false, true, true) << "Paused";
        QTest::newRow("working without a switch") << computer("a", std::nullopt, true, true) << "Working";
        QTest::newRow("on") << computer("a", true, true, false) << "On";
        // Its switch is on, but it is offline: being offline beats "On". With no time of last
        // contact the line ends there.
        QTest::newRow("off, never seen") << computer("a", true, false) << "Off";
        // "soon" cannot be read as a time. The prefix still appears, with its trailing space and
        // nothing after it.
        QTest::newRow("off, seen when unreadable") << computer("a", true, false, std::nullopt, QStringLiteral("soon")) << "Off, seen ";
    }
    void statusLines() {
        QFETCH(WorldMachine, machine);
        QFETCH(QString, line);
        QCOMPARE(ComputersSheet::statusLine(machine), line);
        // A fixed now, three hours after the 09:00 UTC used below, keeps the result free of the
        // clock. The wording of the time is left open: the checks ask only for the prefix and for
        // something after it.
        const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        QVERIFY(ComputersSheet::statusLine(computer("b", true, false, std::nullopt, QStringLiteral("2026-03-01T09:00:00Z")), now)
                    .startsWith(QLatin1String("Off, seen ")));
        QVERIFY(ComputersSheet::statusLine(computer("b", true, false, std::nullopt, QStringLiteral("2026-03-01T09:00:00Z")), now)
                    .size() > QStringLiteral("Off, seen ").size());
    }

    void titlesMarksAndPicks() {
        // The count joins the title only from two computers on.
        QCOMPARE(ComputersSheet::title(0), QStringLiteral("Computers"));
        QCOMPARE(ComputersSheet::title(1), QStringLiteral("Computers"));
        QCOMPARE(ComputersSheet::title(2), QStringLiteral("Computers (2)"));

        // The reload callback is left empty because this case never touches the switch.
        ComputersSheet sheet(*world->kit, world->api(), {});
        // Read before any `setMachines`: a sheet without computers already has its empty line and
        // its button to connect one.
        QVERIFY(sheet.findChild<QLText*>(QStringLiteral("computers.none")));
        QVERIFY(sheet.findChild<QLTextButton*>(QStringLiteral("computers.connect")));

        // "Studio" reports its switch, "Annex" does not, hence the one visible switch expected
        // below.
        sheet.setMachines({computer("Studio", true), computer("Annex")});
        sheet.show();
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Computers (2)"));
        // A widget dropped with `deleteLater` stays a child until its delete event is handled.
        // Sending these events now keeps the lookups that follow from finding leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown<QLText>(sheet, QStringLiteral("computers.none")).isEmpty());
        // Only machines that report the switch show it.
        QCOMPARE(shown<QAbstractButton>(sheet, QStringLiteral("computers.canTakeWork")).size(), 1);

        // Goes from each visible check to its row and reads the name there, so the result says
        // which computers are marked, not just how many.
        const auto marked = [&] {
            QStringList names;
            for (QWidget* check : shown<QLGlyph>(sheet, QStringLiteral("computers.check")))
                names << check->parentWidget()->findChild<QLText*>(QStringLiteral("computers.name"))->text();
            return names;
        };
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(marked(), QStringList());
        // With no selection, the chat's mark falls on the default computer.
        sheet.setDefaultMachine(QStringLiteral("Annex"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(marked(), QStringList{"Annex"});
        // A selection beats the default, which is still "Annex": the mark must move, not double.
        sheet.setSelectedMachine(QStringLiteral("Studio"));
        // The choice moves on its spring: the new check comes in as the old one goes.
        const auto choiceRun = [&](const QString& name) {
            // Searches all checks, not just the visible ones, because one that is leaving or
            // arriving counts here. Both returns must have the same type, so the end returns an
            // empty optional of `Run` for a row without a check.
            for (QWidget* check : sheet.findChildren<QLGlyph*>(QStringLiteral("computers.check")))
                if (check->parentWidget()->findChild<QLText*>(QStringLiteral("computers.name"))->text() == name)
                    return QLTransition::lastRun(check);
            return std::optional<QLTransition::Run>();
        };
        // Read straight after the change, with no event loop in between, so the runs are the ones
        // just started.
        const std::optional<QLTransition::Run> came = choiceRun(QStringLiteral("Studio"));
        QVERIFY(came && came->transition == QLTransition::Transition::arrival && !came->atOnce);
        // When the system asks for reduced motion no spring is expected, so its damping is
        // compared only if there is one.
        QCOMPARE(came->animation.isSpring, !QLMotion::systemReduceMotion());
        if (came->animation.isSpring) QCOMPARE(came->animation.dampingFraction, 0.85);
        const std::optional<QLTransition::Run> went = choiceRun(QStringLiteral("Annex"));
        QVERIFY(went && went->transition == QLTransition::Transition::leave);
        // Polled, as the old check may stay visible until its leave has ended.
        QTRY_COMPARE(marked(), QStringList{"Studio"});
        QCOMPARE(shown<QLGlyph>(sheet, QStringLiteral("computers.check")).first()->accessibleName(), QStringLiteral("This chat uses it"));

        QSignalSpy picked(&sheet, &ComputersSheet::machinePicked);
        // The rows' buttons share one object name; the accessible name tells which computer each
        // stands for.
        for (QAbstractButton* row : sheet.findChildren<QAbstractButton*>(QStringLiteral("computers.pick")))
            if (row->accessibleName() == QLatin1String("Annex")) row->click();
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.first().first().toString(), QStringLiteral("Annex"));
        // The sheet keeps a count of its picks next to the signal, and both must say one.
        QCOMPARE(sheet.picked(), 1);
        // Lets pending work finish first. Without it the loop below could pass simply because a
        // request had not gone out yet.
        QVERIFY(world->settle());
        // Nothing is sent: the pick travels with the next message.
        for (const FakeService::Request& request : world->service->requests())
            QVERIFY(!request.path.startsWith(QLatin1String("/api/world/machines")));

        // "Connect a computer" with its plus: a click on the plus connects as one on the words does.
        QSignalSpy opened(&sheet, &ComputersSheet::openComputer);
        auto* connect = sheet.findChild<QLTextButton*>(QStringLiteral("computers.connect"));
        QVERIFY(connect->isVisible());
        for (const QLGlyph* glyph : sheet.findChildren<QLGlyph*>())
            QVERIFY2(!(glyph->name() == SymbolName("plus")), "the plus is drawn by the button, not beside it");
        // Three pixels from the left edge at half height is where the plus stands, not the words.
        QTest::mouseClick(connect, Qt::LeftButton, {}, QPoint(3, connect->height() / 2));
        QCOMPARE(opened.size(), 1);
        // Connecting also closes the sheet.
        QVERIFY(!sheet.isVisible());
    }

    // A new list keeps the row of each computer that stays, with the keyboard where it was.
    void aNewListKeepsTheRowsAndTheKeyboard() {
        ComputersSheet sheet(*world->kit, world->api(), {});
        sheet.setMachines({computer("Studio", true), computer("Annex", false)});
        sheet.show();
        // A widget gets the keyboard focus only in an active window; without this wait
        // `focusWidget()` could be null for reasons that have nothing to do with the rows.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // A QPointer turns null when its widget is destroyed, so it shows whether the row was kept
        // or built anew.
        QPointer<QAbstractButton> annex;
        for (QAbstractButton* row : sheet.findChildren<QAbstractButton*>(QStringLiteral("computers.pick")))
            if (row->accessibleName() == QLatin1String("Annex")) annex = row;
        QVERIFY(annex);
        const auto annexStatus = [&annex] { return annex->parentWidget()->findChild<QLText*>(QStringLiteral("computers.status"))->text(); };
        QCOMPARE(annexStatus(), QStringLiteral("Paused"));
        annex->setFocus();
        // "Attic" goes in front, which moves "Annex" from second to third, and its switch changes
        // from off to on. The row has to survive the move and still take the new value.
        sheet.setMachines({computer("Attic"), computer("Studio", true), computer("Annex", true)});
        // Has to come before the check of `annex`: a row waiting for deletion would still leave
        // the pointer set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(annex);
        QCOMPARE(QApplication::focusWidget(), annex.data());
        QCOMPARE(annexStatus(), QStringLiteral("On"));
        // Hidden names count as well, so exactly three means that no row of the old list is left.
        QCOMPARE(rowTexts(sheet, QStringLiteral("computers.name")).size(), 3);
    }

    void theSwitchSavesAndShowsTheStoredValue() {
        // The name "roastery server/2" is percent-encoded: the space becomes %20 and the slash
        // %2F. Left as it is, the slash would split the name into two path segments.
        const QString path = QStringLiteral("/api/world/machines/roastery%20server%2F2");
        // The answers are used in order: the first save fails with 500, the second succeeds.
        world->service->onSequence("PUT", path, {FakeService::Response::json(R"({"error":"nope"})", 500),
                                                 FakeService::Response::json(R"({"ok":true})")});
        int reloads = 0;
        // The callback only counts. It brings no new list, so the case decides itself when the
        // stored value changes.
        ComputersSheet sheet(*world->kit, world->api(), [&reloads] { ++reloads; });
        sheet.setMachines({computer("roastery server/2", false)});
        sheet.show();
        // Looked up anew at each use, so the case does not depend on the switch surviving an
        // update of the sheet.
        auto toggle = [&] { return sheet.findChild<QAbstractButton*>(QStringLiteral("computers.canTakeWork")); };

        // Turned on: it stays off until the save and the reloaded list say otherwise; a failure says so.
        toggle()->click();
        QVERIFY(!toggle()->isChecked());
        QTRY_COMPARE(sheet.problem(), std::optional<QString>(QStringLiteral("That did not save. Try again.")));
        QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("computers.problem"))->text(), QStringLiteral("That did not save. Try again."));
        // A failed save changed nothing in the store, so there is nothing to reload.
        QCOMPARE(reloads, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!toggle()->isChecked());

        // The next save works: the failure line goes and the list is asked for again.
        toggle()->click();
        QTRY_COMPARE(reloads, 1);
        QCOMPARE(sheet.problem(), std::nullopt);
        const QList<FakeService::Request> sent = world->service->requests("PUT", path);
        QCOMPARE(sent.size(), 2);
        // The switch still showed off after the failure, so the second click asks for on again,
        // not for off.
        QCOMPARE(bodyOf(sent.last()), (QJsonObject{{"enabled", true}}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Saved, but still off: the switch follows the list, and the new list only comes with the
        // next `setMachines`.
        QVERIFY(!toggle()->isChecked());
        sheet.setMachines({computer("roastery server/2", true)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(toggle()->isChecked());
        QCOMPARE(rowTexts(sheet, QStringLiteral("computers.status")), QStringList{"On"});
    }

    // A switch saved after its sheet closed still has the list reloaded: the store must not keep
    // showing the old value.
    void aSaveAfterTheSheetClosedStillReloads() {
        const QString path = QStringLiteral("/api/world/machines/Attic");
        world->service->on("PUT", path, FakeService::Response::json(R"({"ok":true})"));
        int reloads = 0;
        // On the heap because the case ends its life by hand. `reloads` is declared before it and
        // outlives it, so the callback may still run once the sheet is gone.
        auto* sheet = new ComputersSheet(*world->kit, world->api(), [&reloads] { ++reloads; });
        sheet->setMachines({computer("Attic", false)});
        sheet->show();
        sheet->findChild<QAbstractButton*>(QStringLiteral("computers.canTakeWork"))->click();
        // The click has started the save and control has not returned to the event loop since, so
        // the answer finds no sheet. The reload must not depend on the sheet's own life.
        delete sheet;  // closed before the service answered
        QTRY_COMPARE(reloads, 1);
        // One request: closing the sheet neither drops the save nor sends it twice.
        QCOMPARE(world->service->requests("PUT", path).size(), 1);
    }
};

// As the class is declared in a .cpp file, its moc output is included on the next line.
QL_TEST(TestComputersSheet)
#include "tst_ComputersSheet.moc"
