/*
 * Drives the cache of proposed fixes, and the inline views placed on it, against a fake service
 * and a clock moved by hand. A test sets the answers for a path, calls the cache or presses a
 * button, then checks the cache's list, the widgets and the number of requests that arrived.
 * init() builds a fresh world, clock and cache for each test, so counts start at zero. Widget work
 * finishes later in the event loop, which is why many checks poll with QTRY or wait on settled()
 * first.
 */
#include "Quorlith/Automations/HealInline.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Tools/HealCache.h"
#include "tests/Chat/ManualClock.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

namespace {

const QString listPath = QStringLiteral("/api/world/heal");

// Builds a proposal with the fields these tests need, still open for a decision. Entries in extra
// go in last and replace a default of the same key, so {"state", "approved"} overrides "proposed"
// while the rest stays.
QJsonObject proposal(const QString& id, const QString& jobId, const QString& kind, QJsonObject extra = {}) {
    QJsonObject p{{"id", id},
                  {"jobId", jobId},
                  {"jobKind", "task"},
                  {"jobTitle", QString("Job " + jobId)},
                  {"failedError", "boom"},
                  {"cause", QString("Cause of " + jobId)},
                  {"fix", QJsonObject{{"kind", kind}, {"words", "Words"}, {"prompt", "Do it again, carefully."}}},
                  {"by", "agent"},
                  {"diagnoseState", "done"},
                  {"state", "proposed"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
    return p;
}

// The body of the list answer, with the proposals under one key. An answer to a decision is a
// single bare proposal and goes through json() instead.
QByteArray list(const QJsonArray& proposals) { return QJsonDocument(QJsonObject{{"proposals", proposals}}).toJson(); }

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

// Searches the whole tree below root by object name and type, and gives null when nothing matches.
// Callers use the result at once, so the names here must stay in step with those the views set.
template <class W>
W* child(QWidget* root, const QString& name) {
    return root->findChild<W*>(name);
}

}  // namespace

// The account's proposed fixes: one load per 15 s however many views ask, decisions merged by id, and
// the inline view's buttons, sheet and failure line.
class TestHealCache : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWorld> world;
    // Comes from the world and isn't deleted here; init() sets it again for each test.
    AccountSession* account = nullptr;
    std::unique_ptr<ManualClock> clock;
    // Built on the account's api and the clock, so it is declared after them and is destroyed
    // before them.
    std::unique_ptr<HealCache> cache;

    FakeService& service() { return world->service(); }
    // Called before a check that no request was sent. Without it, a count of zero could just mean
    // that the request hadn't arrived yet.
    bool settled() { return requestBarrier(world->context().network(), service()); }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        QVERIFY(account);
        clock = std::make_unique<ManualClock>();
        cache = std::make_unique<HealCache>(account->api(), *clock);
    }
    // The cache goes first because it was made from the api of an account that belongs to the
    // world. The clock stays until init() replaces it, when no cache is using it any more.
    void cleanup() {
        cache.reset();
        world.reset();
    }

    // The clock moves only by advance(), so the edges of the window are exact: at 10 s the call is
    // answered without a request, at 15 s a new one goes out. The skipped call at 10 s must not
    // start the window again, or the one at 15 s would be skipped too.
    void loadsAreThrottledFromTheirStart() {
        service().on("GET", listPath, FakeService::Response::json(list({proposal("p1", "j1", "other")})));
        QVERIFY(await(cache->load()).ok());
        clock->advance(10000);
        QVERIFY(await(cache->load()).ok());
        QCOMPARE(service().count("GET", listPath), 1);
        clock->advance(5000);  // 15 s after the first load started
        QVERIFY(await(cache->load()).ok());
        QCOMPARE(service().count("GET", listPath), 2);
        // Passing true loads again although no time has passed since the last request.
        QVERIFY(await(cache->load(true)).ok());
        QCOMPARE(service().count("GET", listPath), 3);

        // Many views placed together: one request.
        clock->advance(20000);
        // Both calls are made before either is awaited, so the second finds the first still
        // running. Both must finish well, yet the count goes up by just one.
        auto first = cache->load();
        auto second = cache->load();
        QVERIFY(await(std::move(first)).ok());
        QVERIFY(await(std::move(second)).ok());
        QCOMPARE(service().count("GET", listPath), 4);
    }

    // A load that can't be read still finishes with ok(); the failure is told through error(). The
    // list from the load before stays in place.
    void aFailedLoadKeepsTheListAndThrottlesToo() {
        service().on("GET", listPath, FakeService::Response::json(list({proposal("p1", "j1", "other")})));
        QVERIFY(await(cache->load()).ok());
        clock->advance(15000);
        QJsonObject broken = proposal("p2", "j2", "other");
        // One proposal without its cause makes the whole answer unreadable, so the good one beside
        // it isn't taken in either.
        broken.remove("cause");
        service().on("GET", listPath, FakeService::Response::json(list({proposal("p1", "j1", "other"), broken})));
        QVERIFY(await(cache->load()).ok());
        QCOMPARE(cache->proposals().size(), 1);
        QCOMPARE(*cache->error(), QStringLiteral("The server sent something unreadable."));
        // 5 s after the failed load the cache asks nothing, so a failure doesn't lead to a request
        // from each view that asks. The error stays, since no new load has replaced it.
        clock->advance(5000);
        QVERIFY(await(cache->load()).ok());
        QCOMPARE(service().count("GET", listPath), 2);
        QVERIFY(cache->error().has_value());
    }

    void actionsReplaceByIdAndReturnWhereToGo() {
        // The slash in the id must be sent as %2F. Left bare, it would split the id into two path
        // segments and the request would go to another address.
        service().on("GET", listPath, FakeService::Response::json(list({proposal("a/1", "j1", "reconnect"), proposal("p2", "j2", "other")})));
        QVERIFY(await(cache->load()).ok());
        service().on("POST", "/api/world/heal/a%2F1",
                     FakeService::Response::json(json(proposal("a/1", "j1", "reconnect", {{"state", "approved"}, {"open", "connections"}}))));
        // act() marks the proposal busy before it returns, which is why this can be checked ahead
        // of the await. The mark belongs to one id, so p2 stays free.
        auto acting = cache->act("a/1", true);
        QVERIFY(cache->isBusy("a/1") && !cache->isBusy("p2"));
        const auto open = await(std::move(acting));
        QVERIFY(open.ok());
        // The result holds the answer's "open" value, the place to go next. It is optional within
        // the result, hence the second level of unwrapping below.
        QCOMPARE(*open.value, std::optional<QString>("connections"));
        QVERIFY(!cache->isBusy("a/1"));
        // The answer takes the place of the entry with the same id, at the same position, without
        // loading the list again.
        QCOMPARE(cache->proposals().at(0).state, QStringLiteral("approved"));
        QCOMPARE(QJsonDocument::fromJson(service().requests("POST", "/api/world/heal/a%2F1").at(0).body).object(),
                 QJsonObject({{"action", "approve"}}));

        // An answer for a proposal a reload has removed changes nothing, but still says where to go.
        service().on("POST", "/api/world/heal/gone", FakeService::Response::json(json(proposal("gone", "j9", "reconnect", {{"open", "connections"}}))));
        // The cache still holds two proposals and neither is "gone", so the answer must not be
        // added as a third.
        const auto gone = await(cache->act("gone", false));
        QCOMPARE(*gone.value, std::optional<QString>("connections"));
        QCOMPARE(cache->proposals().size(), 2);

        // A failure leaves the proposal as it was and says why.
        service().on("POST", "/api/world/heal/p2", FakeService::Response::json("{}", 500));
        // After a 500 the result still has a value, but an empty one: there is nowhere to go. The
        // reason is in error(), and the busy mark is lifted so the decision can be tried again.
        const auto failed = await(cache->act("p2", true));
        QVERIFY(!failed.value->has_value());
        QCOMPARE(cache->proposals().at(1).state, QStringLiteral("proposed"));
        QVERIFY(cache->error().has_value());
        QVERIFY(!cache->isBusy("p2"));
    }

    // A proposal can match a job by jobId or by fixJobId, and jobId wins wherever it stands in the
    // list. For "j", p1 comes first but matches by fixJobId only, so p2 is found; p3 matches as
    // well as p2 but comes later.
    void theJobsOwnProposalComesFirst() {
        service().on("GET", listPath,
                     FakeService::Response::json(list({proposal("p1", "other", "x", {{"fixJobId", "j"}}), proposal("p2", "j", "x"),
                                                       proposal("p3", "j", "x"), proposal("p4", "", "x")})));
        QVERIFY(await(cache->load()).ok());
        QCOMPARE(cache->proposal(QStringLiteral("j"))->id, QStringLiteral("p2"));
        QCOMPARE(cache->proposal(QStringLiteral("other"))->id, QStringLiteral("p1"));
        // No job id finds nothing, even though p4 has an empty jobId: absent and empty are not the
        // same.
        QVERIFY(!cache->proposal(std::nullopt));
        QVERIFY(!cache->proposal(QStringLiteral("none")));
    }

    void theInlineViewShowsTheStateAndTakesTheDecision() {
        service().on("GET", listPath,
                     FakeService::Response::json(list({proposal("p1", "j1", "change_instructions", {{"model", "Claude Sonnet"}}),
                                                       proposal("p2", "j2", "reconnect", {{"diagnoseState", "working"}}),
                                                       proposal("p3", "j3", "other", {{"state", "approved"}, {"note", "Ran again."}}),
                                                       proposal("p4", "j4", "other", {{"state", "set_aside"}})})));
        int connectorsOpened = 0;
        // The views are children of host, which deletes them when the test returns, while the
        // cache they refer to still exists.
        QWidget host;
        auto* instructions = new HealInline(*cache, account->features(), QStringLiteral("j1"), [&] { ++connectorsOpened; }, &host);
        auto* working = new HealInline(*cache, account->features(), QStringLiteral("j2"), [&] { ++connectorsOpened; }, &host);
        auto* approved = new HealInline(*cache, account->features(), QStringLiteral("j3"), {}, &host);
        auto* dismissed = new HealInline(*cache, account->features(), QStringLiteral("j4"), {}, &host);
        auto* none = new HealInline(*cache, account->features(), std::nullopt, {}, &host);
        host.show();
        // The views stay hidden until the list has arrived, so this waits for the load that they
        // started. After it the other views can be checked directly.
        QTRY_VERIFY(instructions->isVisible());
        QCOMPARE(service().count("GET", listPath), 1);  // five views, one load
        // A view without a job id has no proposal to show and stays hidden even though its host is
        // shown.
        QVERIFY(!none->isVisible());
        // The proposal's model is added to the sentence about who proposed it. In the next check a
        // diagnosis still running takes the place of that sentence.
        QCOMPARE(child<QWidget>(instructions, "heal.status")->accessibleName(), QStringLiteral("Proposed by your bot on Claude Sonnet."));
        QCOMPARE(child<QWidget>(working, "heal.status")->accessibleName(), QStringLiteral("Your own model is reading the run for a better fix."));
        // A diagnosis still running does not hold the decision back; only a decision on its way does.
        QVERIFY(child<QAbstractButton>(working, "heal.approve")->isEnabled());
        // The button's text depends on the kind of fix; for "reconnect" it names what will happen.
        QCOMPARE(child<QAbstractButton>(working, "heal.approve")->text(), QStringLiteral("Reconnect"));
        // An approved proposal shows its own note as the status text.
        QCOMPARE(child<QWidget>(approved, "heal.approved")->accessibleName(), QStringLiteral("Ran again."));
        QVERIFY(child<QWidget>(dismissed, "heal.dismissed")->isVisible());

        // A changed-instructions fix asks first: the press sends nothing, Cancel sends nothing.
        child<QAbstractButton>(instructions, "heal.approve")->click();
        QDialog* sheet = instructions->sheet();
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, "heal.sheet.prompt")->text(), QStringLiteral("Do it again, carefully."));
        child<QAbstractButton>(sheet, "heal.sheet.cancel")->click();
        // The barrier gives a request wrongly sent by the press or by Cancel time to arrive before
        // the count is read.
        QVERIFY(settled());
        QCOMPARE(service().count("POST", "/api/world/heal/p1"), 0);

        // Approve sends one decision and closes the sheet at once.
        service().on("POST", "/api/world/heal/p1",
                     FakeService::Response::json(json(proposal("p1", "j1", "change_instructions", {{"state", "approved"}}))));
        child<QAbstractButton>(instructions, "heal.approve")->click();
        QTRY_VERIFY(instructions->sheet());
        // The sheet may delete itself once closed. QPointer then turns null, so the check below
        // accepts a sheet that is gone as well as one that is hidden.
        QPointer<QDialog> open = instructions->sheet();
        child<QAbstractButton>(open, "heal.sheet.approve")->click();
        QTRY_VERIFY(!open || !open->isVisible());
        // The view changes because the answer to the decision was merged into the cache, with no
        // second load of the list.
        QTRY_VERIFY(child<QWidget>(instructions, "heal.approved")->isVisible());
        QCOMPARE(service().count("POST", "/api/world/heal/p1"), 1);
        // This answer has no "open" value, so the callback for the connectors isn't run.
        QCOMPARE(connectorsOpened, 0);
    }

    // The sheet goes through the page's presenter, and its Approve approves only the proposal it
    // showed: one that replaced it meanwhile is shown in a new sheet, and nothing is sent unseen.
    void approveSendsOnlyWhatTheSheetShowed() {
        service().on("GET", listPath, FakeService::Response::json(list({proposal("p1", "j1", "change_instructions")})));
        QWidget host;
        auto* fix = new HealInline(*cache, account->features(), QStringLiteral("j1"), {}, &host);
        // Weak pointers, because a sheet can be deleted while the list still holds it.
        QList<QPointer<QDialog>> presented;
        // Once present is set, the view hands over its sheet and leaves the opening to the
        // callback, so the callback has to call open() itself.
        fix->present = [&presented](QDialog* sheet) {
            presented.append(sheet);
            sheet->open();
        };
        host.show();
        QTRY_VERIFY(fix->isVisible());
        child<QAbstractButton>(fix, "heal.approve")->click();
        QCOMPARE(presented.size(), 1);
        QPointer<QDialog> first = presented.first();

        // The new proposal has another id but the same job, so the view for j1 picks it up while
        // the first sheet is still open.
        QJsonObject replaced = proposal("p2", "j1", "change_instructions");
        // toObject() gives a copy, so the changed fix has to be put back into the proposal
        // afterwards.
        QJsonObject fixText = replaced.value("fix").toObject();
        fixText.insert("prompt", "Something else entirely.");
        replaced.insert("fix", fixText);
        service().on("GET", listPath, FakeService::Response::json(list({replaced})));
        // The clock hasn't moved since the first load, so a plain load() would be held back and p1
        // would stay.
        await(cache->load(true));
        QCOMPARE(cache->proposal(QStringLiteral("j1"))->id, QStringLiteral("p2"));
        // The first sheet is still there after the reload, but it showed p1. Its Approve leads to
        // a second sheet with the new prompt, and neither p1 nor p2 is sent.
        child<QAbstractButton>(first, "heal.sheet.approve")->click();
        QTRY_COMPARE(presented.size(), 2);
        QVERIFY(presented.last());
        QCOMPARE(child<QLabel>(presented.last(), "heal.sheet.prompt")->text(), QStringLiteral("Something else entirely."));
        QVERIFY(settled());
        QCOMPARE(service().count("POST", "/api/world/heal/p1"), 0);
        QCOMPARE(service().count("POST", "/api/world/heal/p2"), 0);

        // Now the sheet shows the proposal that the cache holds, so the same button sends the
        // decision.
        service().on("POST", "/api/world/heal/p2",
                     FakeService::Response::json(json(proposal("p2", "j1", "change_instructions", {{"state", "approved"}}))));
        child<QAbstractButton>(presented.last(), "heal.sheet.approve")->click();
        QTRY_COMPARE(service().count("POST", "/api/world/heal/p2"), 1);
    }

    void aReconnectOpensTheConnectorsAndAFailureLeavesTheButtons() {
        service().on("GET", listPath, FakeService::Response::json(list({proposal("p1", "j1", "reconnect"), proposal("p2", "j2", "other")})));
        int connectorsOpened = 0;
        QWidget host;
        auto* reconnect = new HealInline(*cache, account->features(), QStringLiteral("j1"), [&] { ++connectorsOpened; }, &host);
        auto* other = new HealInline(*cache, account->features(), QStringLiteral("j2"), [&] { ++connectorsOpened; }, &host);
        host.show();
        QTRY_VERIFY(reconnect->isVisible());
        // The held answer keeps the request open until release(), so the state while sending can
        // be looked at without a race.
        const auto approving = FakeService::hold();
        service().on("POST", "/api/world/heal/p1",
                     FakeService::Response::json(json(proposal("p1", "j1", "reconnect", {{"state", "approved"}, {"open", "connections"}})))
                         .held(approving));
        child<QAbstractButton>(reconnect, "heal.approve")->click();
        // While it is sent both of its buttons wait; the other proposal's stay.
        QTRY_COMPARE(approving->waiting(), 1);
        QVERIFY(!child<QAbstractButton>(reconnect, "heal.dismiss")->isEnabled());
        QVERIFY(!child<QAbstractButton>(reconnect, "heal.approve")->isEnabled());
        QVERIFY(child<QAbstractButton>(other, "heal.dismiss")->isEnabled());
        // The press alone must not open the connectors. That waits for the answer, whose "open"
        // value asks for it.
        QCOMPARE(connectorsOpened, 0);
        approving->release();
        QTRY_COMPARE(connectorsOpened, 1);

        service().on("POST", "/api/world/heal/p2", FakeService::Response::json(R"({"error":"nope"})", 500));
        child<QAbstractButton>(other, "heal.dismiss")->click();
        // The failure stays in the cache; the view shows no text of it and its buttons work again.
        QTRY_VERIFY(cache->error().has_value());
        // The buttons are polled because they come back when the view hears that the decision has
        // ended.
        QTRY_VERIFY(child<QAbstractButton>(other, "heal.dismiss")->isEnabled());
        QVERIFY(child<QAbstractButton>(other, "heal.approve")->isEnabled());
        // isVisibleTo(other) asks about a label within its own view, so hidden labels are passed
        // over and the shown ones must not contain the error.
        for (const QLText* text : other->findChildren<QLText*>())
            QVERIFY2(!text->isVisibleTo(other) || !text->text().contains(*cache->error()), qPrintable(text->text()));
        QCOMPARE(connectorsOpened, 1);
    }

    void aServiceWithoutFixesShowsNothingAndAsksNothing() {
        // The feature must be recorded as absent before the view is made, since a view may start
        // loading once it exists. The answer is still registered, so it is the missing feature and
        // not a missing answer that keeps the view hidden.
        account->features().record(ServerFeatures::Feature::heal, false);
        service().on("GET", listPath, FakeService::Response::json(list({proposal("p1", "j1", "other")})));
        QWidget host;
        auto* view = new HealInline(*cache, account->features(), QStringLiteral("j1"), {}, &host);
        host.show();
        QVERIFY(settled());
        QCOMPARE(service().count("GET", listPath), 0);
        QVERIFY(!view->isVisible());
    }
};

QL_TEST(TestHealCache)
#include "tst_HealCache.moc"
