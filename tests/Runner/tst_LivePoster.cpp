/*
 * Drives a real poster of job progress against a fake service, with a clock the tests move by
 * hand, and checks which posts arrive and in what order. Partial answers, steps and notes go in
 * through the poster, travel as POSTs to one job path, and are read back from the service's record
 * by the key in their body. Time passes by advancing the clock, so throttle and silence limits can
 * be tested to the millisecond. A check that something was not sent first waits for the network to
 * settle, or it could pass too early. The last two tests need no poster and call the sign-in
 * helpers directly.
 */
#include "Quorlith/Runner/EarlyRows.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Runner/LivePoster.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/OrderedSends.h"
#include "Quorlith/Runner/SentOnce.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QTest>

using RunnerTest::jsonOf;

namespace {
// Ends in the same job id that init() gives the poster; if the two differed, the handlers and
// counts below would miss its posts.
const QString jobPath = QStringLiteral("/api/home-base/jobs/job-1");
}

class TestLivePoster : public QObject {
    Q_OBJECT
private:
    // Each of these is built from ones above it: the world takes the clock, the world makes the
    // runner, and the poster takes the runner and the clock.
    std::unique_ptr<FakeService> service;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<RunnerWorld> world;
    std::unique_ptr<MacRunner> runner;
    std::unique_ptr<LivePoster> poster;

    // Picks posts by the presence of a key, whatever its value, in the order the service got them.
    // A request counts from its arrival, even while its answer is held back, and the ordering
    // tests rely on that.
    QList<QJsonObject> posts(const QString& key) const {
        QList<QJsonObject> found;
        for (const auto& request : service->requests("POST", jobPath)) {
            const QJsonObject body = jsonOf(request.body);
            if (body.contains(key)) found << body;
        }
        return found;
    }
    QStringList partials() const {
        QStringList texts;
        for (const QJsonObject& post : posts("partial")) texts << post.value("partial").toString();
        return texts;
    }

private Q_SLOTS:
    // Qt Test calls this before each test slot. The plain "ok" answer is a default: tests that
    // need a conflict or a slow answer set their own handler on the same path.
    void init() {
        service = std::make_unique<FakeService>();
        service->on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
        clock = std::make_unique<ManualClock>();
        world = std::make_unique<RunnerWorld>(*clock);
        runner = world->makeRunner();
        const MacRunner::Config config{service->base(), QStringLiteral("Studio"), QStringLiteral("t"), {}};
        // The lambda holds a bare pointer and owns nothing, so the clock has to outlive the job
        // clock that reads it.
        ManualClock* time = clock.get();
        poster = std::make_unique<LivePoster>(runner.get(), QStringLiteral("job-1"), config,
                                              std::make_shared<JobClock>(clock->nowMs(), [time] { return time->nowMs(); }), *clock);
    }
    void cleanup() {
        await(poster->waitForSends());  // every queued post has ended before the clock goes
        // The poster was handed the runner's raw pointer, so it goes before the runner; the
        // service stays until the sends have been answered.
        poster.reset();
        runner.reset();
        service.reset();
    }

    // Texts at 0, 0.1 and 0.2 s: the first goes at once, the third when 0.3 s are up, the second never.
    void partialAnswersAreThrottled() {
        poster->postPartial(QStringLiteral("a"));
        clock->advance(100);
        poster->postPartial(QStringLiteral("ab"));
        clock->advance(100);
        poster->postPartial(QStringLiteral("abc"));
        // The same text again must not lead to a post of its own: the final list holds one "abc".
        poster->postPartial(QStringLiteral("abc"));
        QVERIFY(waitUntil([&] { return partials().size() == 1; }));
        // 100 + 100 + 99 makes 299 ms, one short of the limit. Waiting until the world is settled
        // gives a post sent too early time to show up.
        clock->advance(99);
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QCOMPARE(partials(), QStringList{"a"});
        clock->advance(1);
        QVERIFY(waitUntil([&] { return partials().size() == 2; }));
        QCOMPARE(partials(), (QStringList{"a", "abc"}));
        QVERIFY(poster->clock()->value(QStringLiteral("firstWordMs")));
    }

    // After any 409 to a partial answer no more partials and no "Still working" go out; steps still do.
    void conflictStopsPartialsButNotSteps() {
        // The body says "stop": false, so it is the 409 status alone that has to end the partials.
        service->on("POST", jobPath, [](const FakeService::Request& request) {
            if (jsonOf(request.body).contains("partial")) return FakeService::Response::json(R"({"stop":false})", 409);
            return FakeService::Response::json("{}");
        });
        poster->postPartial(QStringLiteral("a"));
        QVERIFY(waitUntil([&] { return poster->stopped(); }));
        // One second is well past the 0.3 s throttle, so if "ab" stays away it is the conflict
        // that held it back.
        clock->advance(1000);
        poster->postPartial(QStringLiteral("ab"));
        auto keepAlive = std::make_shared<Cancellation>();
        poster->keepAlive(keepAlive);
        for (int i = 0; i < 5; ++i) {
            // The count is read before the clock moves, and the loop then waits for a new timer
            // request. Without that, the next advance could run before the keep-alive had set its
            // timer, and those ten seconds would be lost to it.
            const qsizetype asked = clock->requested().size();
            clock->advance(10000);
            QVERIFY(waitUntil([&] { return clock->requested().size() > asked && world->settled(); }));
        }
        poster->postNote(QStringLiteral("still here"));
        // Exactly one step after 50 s of silence proves two things: the note got through, and no
        // "Still working", which would also carry "step", went out.
        QVERIFY(waitUntil([&] { return posts("step").size() == 1; }));
        QCOMPARE(partials().size(), 1);
        QVERIFY(!poster->stillPosted());
        keepAlive->cancel();
    }

    void stillWorkingAfterMoreThanThirtySeconds() {
        auto keepAlive = std::make_shared<Cancellation>();
        poster->keepAlive(keepAlive);
        for (int i = 0; i < 3; ++i) {  // 30 s of silence is not yet "more than 30"
            const qsizetype asked = clock->requested().size();
            clock->advance(10000);
            QVERIFY(waitUntil([&] { return clock->requested().size() > asked && world->settled(); }));
        }
        QVERIFY(posts("step").isEmpty());
        // The fourth round brings the silence to 40 s, the first tick past the limit.
        clock->advance(10000);
        QVERIFY(waitUntil([&] { return posts("step").size() == 1; }));
        // The whole body is compared, so an added or missing field fails too.
        QCOMPARE(posts("step").first(), (QJsonObject{{"runner", "Studio"}, {"step", "Still working"}, {"n", 99},
                                                     {"kind", "other"}, {"status", "running"}}));
        // Talk within 30 s keeps it quiet.
        for (int i = 0; i < 6; ++i) {
            poster->postNote(QStringLiteral("working %1").arg(i));
            const qsizetype asked = clock->requested().size();
            clock->advance(10000);
            QVERIFY(waitUntil([&] { return clock->requested().size() > asked && world->settled(); }));
        }
        // Seven is the one "Still working" from before plus six notes, each ten seconds after the
        // last, so no second one slipped in.
        QVERIFY(waitUntil([&] { return posts("step").size() == 7; }));
        QCOMPARE(posts("step").last().value("step").toString(), QStringLiteral("working 5"));
        keepAlive->cancel();
    }

    // Steps handed over in order reach the service in that order, even when the first is slow.
    void stepsKeepTheirOrder() {
        const auto first = FakeService::hold();
        service->on("POST", jobPath, [first](const FakeService::Request& request) {
            const FakeService::Response response = FakeService::Response::json("{}");
            return jsonOf(request.body).value("step") == QLatin1String("A") ? response.held(first) : response;
        });
        poster->postNote(QStringLiteral("A"));
        poster->postNote(QStringLiteral("B"));
        // Taken while A is held but awaited after the release; awaiting it here would block, as A
        // could not be answered.
        auto wait = poster->waitForSends();
        QVERIFY(waitUntil([&] { return first->waiting() == 1; }));
        // Without this barrier the count could be read before a B sent too early had arrived.
        QVERIFY(requestBarrier(world->network, *service));
        QCOMPARE(posts("step").size(), 1);  // B waits for A's answer
        first->release();
        QVERIFY(await(std::move(wait)).ok());
        QCOMPARE(posts("step").size(), 2);
        QCOMPARE(posts("step").first().value("step").toString(), QStringLiteral("A"));
        QVERIFY(poster->clock()->value(QStringLiteral("firstStepMs")));
    }

    // A slow service: one partial post in flight at a time, and when it is answered only the newest
    // text goes out, however many came in between.
    void slowServiceGetsOnlyTheNewestPartial() {
        const auto first = FakeService::hold();
        service->on("POST", jobPath, [first](const FakeService::Request& request) {
            const FakeService::Response response = FakeService::Response::json("{}");
            return jsonOf(request.body).value("partial") == QLatin1String("a") ? response.held(first) : response;
        });
        poster->postPartial(QStringLiteral("a"));
        QVERIFY(waitUntil([&] { return first->waiting() == 1; }));
        // The texts come a second apart, beyond the throttle, so what holds them back is the
        // unanswered post for "a".
        for (const char* text : {"ab", "abc", "abcd"}) {
            clock->advance(1000);
            poster->postPartial(QString::fromLatin1(text));
        }
        QVERIFY(requestBarrier(world->network, *service));
        QCOMPARE(partials().size(), 1);
        first->release();
        QVERIFY(waitUntil([&] { return partials().size() == 2; }));
        // Lets a stray third post arrive before the list is compared; "ab" and "abc" must have
        // been replaced by "abcd".
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QCOMPARE(partials(), (QStringList{"a", "abcd"}));
    }

    // Posts queued faster than they go out: past the bound, a running step whose end is already queued
    // goes first, then the oldest running ones; every note and finished step still goes out, in order.
    void queuedStepsAreBoundedButNothingFinalIsLost() {
        // A running step and its end share the same n, which is how the queue can pair them.
        const auto step = [](int n, const char* status) {
            CLIRun::Step made;
            made.n = n;
            made.text = QStringLiteral("step %1").arg(n);
            made.kind = QStringLiteral("read");
            made.tool = QStringLiteral("Read");
            made.status = QString::fromLatin1(status);
            return made;
        };
        // The trace below needs a cap of at least 40, so that step 40 is among the first batch.
        const int cap = int(OrderedSends::passingCap);
        poster->postNote(QStringLiteral("first"));
        for (int n = 1; n <= cap; ++n) poster->postStep(step(n, "running"));  // at the bound, nothing dropped
        poster->postStep(step(40, "ok"));
        // Six running steps beyond the bound push out six: 40, whose end is queued, then 1 to 5.
        // That leaves cap - 6 of the first batch plus these six, exactly the cap.
        for (int n = cap + 1; n <= cap + 6; ++n) poster->postStep(step(n, "running"));
        poster->postNote(QStringLiteral("last"));
        poster->postStep(step(cap + 6, "error"));
        QVERIFY(await(poster->waitForSends()).ok());

        QStringList sent;
        // Notes carry no "n", so they are listed by their text, and steps by number and status.
        for (const QJsonObject& post : posts("step"))
            sent << (post.contains("n") ? QStringLiteral("%1 %2").arg(post.value("n").toInt()).arg(post.value("status").toString())
                                        : post.value("step").toString());
        QStringList expected{"first"};
        for (int n = 6; n <= cap; ++n)  // 40 gave way to its end first, then 1 to 5 as the oldest
            if (n != 40) expected << QStringLiteral("%1 running").arg(n);
        // The end keeps the place where it was queued, after the first batch, and does not move up
        // to where its running step stood.
        expected << "40 ok";
        for (int n = cap + 1; n <= cap + 6; ++n) expected << QStringLiteral("%1 running").arg(n);
        // Step cap + 6 goes out both running and ended: when its end is queued the bound is not
        // exceeded, so nothing has to give way.
        expected << "last" << QStringLiteral("%1 error").arg(cap + 6);
        QCOMPARE(sent, expected);
    }

    void earlyRowsOnce() {
        poster->setRows(std::make_shared<EarlyRows>(QStringLiteral("Claude Code")));
        // Five events give two rows: the repeated start and the second thinking add nothing, and
        // text has no row.
        for (auto event : {RunnerSpeed::Event::initialized, RunnerSpeed::Event::initialized, RunnerSpeed::Event::thinking,
                           RunnerSpeed::Event::text, RunnerSpeed::Event::thinking})
            poster->markSpeed(event);
        QVERIFY(await(poster->waitForSends()).ok());
        QCOMPARE(posts("step").size(), 2);
        QCOMPARE(posts("step").first().value("step").toString(), QStringLiteral("Starting Claude Code"));
        QCOMPARE(posts("step").last().value("step").toString(), QStringLiteral("Thinking"));
    }

    void signInLinkOnce() {
        SentOnce codeFirst;
        // A code without a link is kept back, then sent on a second line under the link when that
        // comes.
        QVERIFY(!codeFirst.offer(QStringLiteral("Your code: ABCD-1234")));
        QCOMPARE(codeFirst.offer(QStringLiteral("Open https://example.test/device")),
                 std::optional<QString>(QStringLiteral("https://example.test/device\nCode: ABCD-1234")));
        // Once a link has been given out, a later one yields nothing.
        QVERIFY(!codeFirst.offer(QStringLiteral("https://example.test/again")));
        SentOnce linkFirst;
        QCOMPARE(linkFirst.offer(QStringLiteral("Go to https://example.test/d")), std::optional<QString>(QStringLiteral("https://example.test/d")));
        // A code that comes after its link is not sent on its own.
        QVERIFY(!linkFirst.offer(QStringLiteral("code WXYZ-9876")));
    }

    void codexAndGrokSignInFiles() {
        const QString home = QDir::homePath();
        QDir().mkpath(home + QStringLiteral("/.codex"));
        QFile auth(home + QStringLiteral("/.codex/auth.json"));
        auth.open(QIODevice::WriteOnly);
        auth.close();
        QVERIFY(!codexSignedIn(home, {}));  // an empty file is no sign-in
        // Opening for writing empties the file again; a single byte then counts as a sign-in, so
        // the content need not be valid JSON.
        auth.open(QIODevice::WriteOnly);
        auth.write("x");
        auth.close();
        // A key of blanks does not get in the way of the file.
        QVERIFY(codexSignedIn(home, {{QStringLiteral("CODEX_API_KEY"), QStringLiteral("   ")}}));
        // CODEX_HOME moves the lookup to another folder, so the file under the home folder no
        // longer counts.
        QVERIFY(!codexSignedIn(home, {{QStringLiteral("CODEX_HOME"), home + QStringLiteral("/elsewhere")}}));
        QVERIFY(grokSignedIn(home, {{QStringLiteral("XAI_API_KEY"), QStringLiteral("k")}}));
        // Holds as long as no Grok sign-in has been left in this home folder.
        QVERIFY(!grokSignedIn(home, {}));
    }
};

QL_TEST(TestLivePoster)
#include "tst_LivePoster.moc"
