// Home's first-run card over the stored arrival record and the later flag: which lines and start rows
// the top part shows, which pages the done part lists, and the first-read line leaving on a fade.

#include "Quorlith/Design/Transitions.h"
#include "Quorlith/FirstRun/FirstRunHome.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Stores/FirstRun/FirstRunAttach.h"
#include "Quorlith/Stores/FirstRun/FirstRunStore.h"
#include "tests/FirstRun/FirstRunRig.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// A fixed moment handed to the card through its needs, so that the age of a record never depends
// on when the test runs.
const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Makes a record with pages p1 to pN; 0 gives an empty list. The time is stored in the record's
// own seconds format, so it has to go through referenceSeconds.
FirstRunArrival arrivalWith(std::optional<QString> host, int pages, const QDateTime& at) {
    FirstRunArrival arrival;
    arrival.business = QStringLiteral("Sunny Bakery");
    arrival.host = std::move(host);
    for (int i = 1; i <= pages; ++i) arrival.pages.append({QStringLiteral("p%1").arg(i), QStringLiteral("Page %1").arg(i)});
    arrival.at = FirstRunArrival::referenceSeconds(at);
    return arrival;
}

// Collects the names of the buttons under the prefix that are not hidden inside the card.
// isVisibleTo ignores whether the card itself is on screen, so callers that care must check that
// separately. Sorting makes the comparison independent of the order in which the children were
// created.
QStringList shownIds(const QWidget* card, const QString& prefix) {
    QStringList ids;
    for (const QAbstractButton* button : card->findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(prefix) && button->isVisibleTo(card)) ids << button->objectName();
    ids.sort();
    return ids;
}

}

class TestFirstRunHome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatEachPartShows_data() {
        QTest::addColumn<bool>("later");
        QTest::addColumn<QString>("host");  // empty: none
        QTest::addColumn<int>("pages");  // -1: no record
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<QString>("hero");
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QStringList>("shownPages");
        const QStringList both{"firstrun.start.mail", "firstrun.start.show"};
        const QStringList mail{"firstrun.start.mail"};
        // The later flag alone, without a record, brings both start rows but no first-read line.
        QTest::newRow("later and no record") << true << QString() << -1 << 0 << QString() << both << QStringList();
        // Six pages are stored and four are listed, so p5 and p6 must not show. A recent record
        // offers only the mail row.
        QTest::newRow("a host and six pages") << false << QString("sunny.example") << 6 << 1
                                              << "I read sunny.example and made your first Page." << mail
                                              << QStringList{"firstrun.home.page.p1", "firstrun.home.page.p2", "firstrun.home.page.p3",
                                                             "firstrun.home.page.p4"};
        QTest::newRow("pages and no host") << false << QString() << 1 << 1
                                           << "I read what you gave me and made your first Page." << mail
                                           << QStringList{"firstrun.home.page.p1"};
        // A record with nothing to tell still counts as a record: the first-read line is hidden,
        // but the mail row stays.
        QTest::newRow("neither host nor pages") << false << QString() << 0 << 1 << QString() << mail << QStringList();
        // 72 hours is past the age at which a record counts, so the card looks just as it does
        // with no record at all.
        QTest::newRow("a record three days old") << false << QString("sunny.example") << 2 << 72 << QString()
                                                 << QStringList() << QStringList();
        QTest::newRow("no record, not later") << false << QString() << -1 << 0 << QString() << QStringList()
                                              << QStringList();
    }
    void whatEachPartShows() {
        QFETCH(bool, later);
        QFETCH(QString, host);
        QFETCH(int, pages);
        QFETCH(int, ageHours);
        QFETCH(QString, hero);
        QFETCH(QStringList, starts);
        QFETCH(QStringList, shownPages);
        FirstRunRig rig;
        Preferences& prefs = rig.prefs.app();
        if (later) prefs.setFlag(FirstRunStore::laterKey, true);
        // A page count of -1 stores nothing, while 0 stores a record with an empty list; the two
        // cases give different start rows. The age is turned into seconds before now: 72 hours is
        // 259200.
        if (pages >= 0) FirstRunStore::saveArrival(prefs, arrivalWith(host.isEmpty() ? std::nullopt : std::optional<QString>(host), pages, now.addSecs(-3600 * ageHours)));
        const auto make = [&](FirstRunHome::Part part) {
            // The needs refer to the rig's store and preferences, so the cards must go before the
            // rig does.
            FirstRunHomeNeeds needs{*rig.store, nullptr, prefs};
            needs.now = [] { return now; };
            return std::make_unique<FirstRunHome>(std::move(needs), part);
        };
        const auto top = make(FirstRunHome::Part::top);
        const auto done = make(FirstRunHome::Part::done);
        top->show();
        done->show();
        auto* line = top->findChild<QWidget*>(QStringLiteral("firstrun.home.hero"));
        // The line is looked up in every row, including those that expect none, where it exists
        // but is hidden; hidden counts as an empty text here.
        QCOMPARE(line->isVisibleTo(top.get()) ? line->accessibleName() : QString(), hero);
        QCOMPARE(shownIds(top.get(), QStringLiteral("firstrun.start.")), starts);
        // The part's own visibility is checked first, because shownIds would still list buttons
        // inside a hidden card.
        QCOMPARE(done->isVisible() ? shownIds(done.get(), QStringLiteral("firstrun.home.page.")) : QStringList(), shownPages);
    }

    void theFirstReadLineLeavesOnAFadeWhenTheRecordGoes() {
        FirstRunRig rig;
        Preferences& prefs = rig.prefs.app();
        FirstRunStore::saveArrival(prefs, arrivalWith(QStringLiteral("sunny.example"), 1, now));
        QDateTime clock = now;
        FirstRunHomeNeeds needs{*rig.store, nullptr, prefs};
        // Captures the local clock by reference, so moving it later changes what the card sees at
        // its next reload. The card is a child of the host widget, which is destroyed before the
        // clock.
        needs.now = [&clock] { return clock; };
        QWidget host;
        auto* card = new FirstRunHome(std::move(needs), FirstRunHome::Part::top, &host);
        host.show();
        auto* line = card->findChild<QWidget*>(QStringLiteral("firstrun.home.hero"));
        QVERIFY(line->isVisible());
        // Nothing is removed from the preferences: the record goes only by becoming too old, and
        // the card notices when it reloads.
        clock = now.addDays(3);
        card->reload();
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(line);
        // The last run must be a leave without movement, which is a fade in place. It is checked
        // right after the reload, while the line may still be on screen; the line below then waits
        // for it to be hidden.
        QVERIFY(run && run->transition == QLTransition::Transition::leave && !run->moves);
        QTRY_VERIFY(!line->isVisible());
    }
};

QL_TEST(TestFirstRunHome)
#include "tst_FirstRunHome.moc"
