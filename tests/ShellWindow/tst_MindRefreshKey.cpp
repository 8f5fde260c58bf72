// F5 in the Mind place, in a real main window: the page itself and each page pushed inside it (Business
// and rules, the notes list, a bot's page) reads its own data again, and only that.

#include "Quorlith/Mind/MindView.h"
#include "Quorlith/Shell/MacMainView.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Notes/NotesView.h"
#include "Quorlith/Stores/Notes/NotesStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString docPath = QStringLiteral("/api/world/docs/workspace");
const QString botPath = QStringLiteral("/api/world/bots/nova");

// Requests of one exact path (the fake service's count matches a path with any query).
int exactly(FakeService& service, const QString& path) {
    // The query is cut off to ask the fake service for the path, then the full path is compared.
    // For "/api/world/brain" a request to "/api/world/brain?limit=50" is fetched but not counted.
    int n = 0;
    for (const FakeService::Request& request : service.requests("GET", path.section(QLatin1Char('?'), 0, 0)))
        if (request.path == path) ++n;
    return n;
}
int listings(FakeService& service) {
    // The notes list reads the same path as the page's summary and differs only by its "limit"
    // query. listings() and exactly() therefore split the requests of one path between them.
    int n = 0;
    for (const FakeService::Request& request : service.requests("GET", QStringLiteral("/api/world/brain")))
        if (request.path.startsWith(QLatin1String("/api/world/brain?limit="))) ++n;
    return n;
}

}  // namespace

class TestMindRefreshKey : public QObject {
    Q_OBJECT
    TestPreferences preferences;

private Q_SLOTS:
    void eachShownPageRefreshesItself() {
        AppWorld world;
        registerScreens(world.screens());
        FakeService& service = world.service();
        service.on("GET", "/api/world/state",
                   FakeService::Response::json(R"({"enabled":true,"agents":[{"id":"nova","name":"Nova","kind":"user","status":"on"}]})"));
        // Answers both the summary and the notes list, since the fake service matches the path
        // with any query.
        service.on("GET", "/api/world/brain", FakeService::Response::json(R"({"counts":{"facts":2}})"));
        service.on("GET", "/api/world/brain/graph/compact",
                   FakeService::Response::json(R"({"nodes":{"slug":["memory:a","bot:nova"],"name":["A","Nova"]},"edges":[0,1]})"));
        service.on("GET", docPath, FakeService::Response::json(R"({"sections":[{"key":"rules","text":"Be kind."}]})"));
        service.on("GET", botPath, FakeService::Response::json(R"({"id":"nova","name":"Nova"})"));
        AccountSession* account = world.signIn();
        QVERIFY(account);
        WindowController window(world.context(), world.screenParts());
        MacMainView view(window, *account);
        view.resize(1240, 820);
        view.show();
        // Active, not merely exposed: press() checks the application's focus widget, and that is
        // set only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.setPlace(MacPlace::mind);
        auto* mind = view.findChild<MindView*>();
        QVERIFY(mind);
        QTRY_VERIFY(mind->loaded());
        QTRY_VERIFY(mind->graph());
        // Gives the widget the keyboard focus first, so F5 starts where a person's key press would
        // and has to find its way from there to the page that is shown.
        const auto press = [](QWidget* on) {
            QVERIFY(on);
            on->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), on);
            QTest::keyClick(on, Qt::Key_F5);
        };

        // The page itself.
        const QString brain = QStringLiteral("/api/world/brain");
        // Counted from here rather than from zero, because loading the page has already read the
        // summary.
        int summaries = exactly(service, brain);
        press(mind->findChild<QLineEdit*>("mind.search"));
        QTRY_COMPARE(exactly(service, brain), summaries + 1);

        // Business and rules.
        QTest::mouseClick(mind->findChild<QWidget*>("mind.door.business and rules"), Qt::LeftButton);
        // Opening the page reads the document once, so the key press below has to bring the count
        // to exactly 2.
        QTRY_COMPARE(exactly(service, docPath), 1);
        summaries = exactly(service, brain);
        QTRY_VERIFY(mind->findChild<QWidget*>("business.edit.rules"));
        press(mind->findChild<QWidget*>("business.edit.rules"));
        QTRY_COMPARE(exactly(service, docPath), 2);
        // The page underneath must not refresh along with the pushed one: the summary count is
        // still what it was before the key.
        QCOMPARE(exactly(service, brain), summaries);
        // Back to the Mind page itself, where the next door is clicked.
        QVERIFY(mind->goBack());

        // The notes list.
        QTest::mouseClick(mind->findChild<QWidget*>("mind.door.notes"), Qt::LeftButton);
        QTRY_VERIFY(listings(service) >= 1);
        // The list's first reads have all come back before the key is counted.
        QTRY_VERIFY(mind->findChild<NotesView*>() && !mind->findChild<NotesView*>()->store().loading());
        const int read = listings(service);
        // Taken afresh on every page, so a summary read on the way between pages is not blamed on
        // the key.
        summaries = exactly(service, brain);
        press(mind->findChild<QWidget*>("notes.list"));
        QTRY_COMPARE(listings(service), read + 1);
        QCOMPARE(exactly(service, brain), summaries);
        QVERIFY(mind->goBack());

        // A bot's page, from the Bots page.
        QTest::mouseClick(mind->findChild<QWidget*>("mind.door.bots"), Qt::LeftButton);
        QTest::mouseClick(mind->findChild<QWidget*>("mind.bots.row"), Qt::LeftButton);
        // Two pages are pushed by now: the Bots page and the bot's own page on top of it. F5 is
        // meant for the top one.
        QCOMPARE(mind->depth(), 2);
        QTRY_COMPARE(exactly(service, botPath), 1);
        summaries = exactly(service, brain);
        press(mind->findChild<QWidget*>("botpage.talk"));
        // One read from opening the page and one from the key.
        QTRY_COMPARE(exactly(service, botPath), 2);
        QCOMPARE(exactly(service, brain), summaries);
    }
};

QL_TEST(TestMindRefreshKey)
#include "tst_MindRefreshKey.moc"
