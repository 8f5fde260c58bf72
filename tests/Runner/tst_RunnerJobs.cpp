/*
 * Runs MacRunner against a fake service on this computer and checks what it posts, what it leaves
 * on disk and which processes it ends. A case either queues a job for the claim loop and starts
 * the runner, or hands the job straight to runJob; shell scripts stand in for the AI tools and
 * write what they were given into a records folder. The assertions then read the service's request
 * log, those records and the runner's list of phases. Time in the runner's waits comes from a test
 * clock that a case moves itself, so a wait must have been asked for before the clock is advanced.
 * Handlers, tools and preferences have to be in place before the runner starts. The second class
 * covers a computer that can make no fence.
 */
#include "Quorlith/Platform/Fence.h"
#include "Quorlith/Platform/Preferences.h"
#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/JobDispatch.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QTest>

using RunnerTest::home;
using RunnerTest::jsonOf;
using RunnerTest::pidIn;
using RunnerTest::processRuns;
using RunnerTest::writeTool;

namespace {

const QString claimPath = QStringLiteral("/api/home-base/jobs/claim");
// Fixed to the id that baseJob gives, and the helpers that read posts look at this path alone. A
// case that gives its job another id has to read the service's log itself, as
// jobIdsStayOnePathSegment does.
const QString jobPath = QStringLiteral("/api/home-base/jobs/job-1");

ClaimedJob jobOf(const QJsonObject& json) { return ClaimedJob::fromJson(json); }

// The least a job needs. It sets no toolset, time limit, model or input, so a case adds just what
// it is about; the id has to stay in step with jobPath or the helpers find no posts.
QJsonObject baseJob(const QString& engine) {
    return {{"id", "job-1"}, {"kind", "machine.task"}, {"title", "Tidy the notes"}, {"prompt", "Tidy the notes."},
            {"engine", engine}};
}

// A stand-in for Claude Code: signed in, and a run that streams a thinking block, one read, two pieces
// of answer, the plan's limits and the result.
QString claudeScript() {
    // The sign-in check is answered and left before anything is recorded, so it cannot overwrite
    // the arguments and input of the real run. The quoted EOF keeps the shell from expanding
    // anything in the JSON. The pieces belong together: the tool result names t1, the id of the
    // tool use, and the two deltas "Hel" and "lo" add up to the final "Hello".
    return QStringLiteral(
        "if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\n"
        "echo \"$@\" > \"$RECORDS/claude.args\"\n"
        "cat > \"$RECORDS/claude.stdin\"\n"
        "cat <<'EOF'\n"
        "{\"type\":\"system\",\"subtype\":\"init\"}\n"
        "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_start\",\"content_block\":{\"type\":\"thinking\"}}}\n"
        "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\",\"id\":\"t1\",\"name\":\"Read\",\"input\":{\"file_path\":\"/w/plan.md\"}}]}}\n"
        "{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"t1\",\"content\":\"plan text\"}]}}\n"
        "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Hel\"}}}\n"
        "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"lo\"}}}\n"
        "{\"type\":\"rate_limit_event\",\"rate_limit_info\":{\"unifiedWindows\":{\"five_hour\":{\"utilization\":0.425}}}}\n"
        "{\"type\":\"result\",\"result\":\"Hello\",\"is_error\":false,\"total_cost_usd\":0.25,\"usage\":{\"input_tokens\":10,\"output_tokens\":5}}\n"
        "EOF\n");
}

}

// Qt Test runs the private slots as cases, with init before and cleanup after each case and each
// data row; a slot ending in _data fills the table for the case of the same name. The helpers stay
// outside the slots section, otherwise they could be taken for cases. The service, runner, world,
// clock and phases they use come from RunnerRig.
class TestRunnerJobs : public QObject, RunnerRig {
    Q_OBJECT
private:

    // Built anew on each call, yet equal within one case. That is what lets
    // world->unsentPath(config()) name the same file that a run with an earlier config() wrote.
    // Account and business stay at their defaults; a case about them sets them on its copy.
    MacRunner::Config config() const { return MacRunner::Config{service->base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}}; }

    // Reads the service's log afresh on each call, so it can be polled from waitUntil. Notes,
    // steps, partial answers, renewals and results all share this path and are told apart by the
    // keys in their bodies.
    QList<QJsonObject> jobPosts() const {
        QList<QJsonObject> posts;
        for (const auto& request : service->requests("POST", jobPath)) posts << jsonOf(request.body);
        return posts;
    }
    // The texts of the job's notes and steps, in the order the service received them.
    QStringList lines() const {
        QStringList texts;
        // A step that is posted once as running and again as finished gives its text twice; the
        // list is not made unique.
        for (const QJsonObject& post : jobPosts())
            if (post.contains("step")) texts << post.value("step").toString();
        return texts;
    }
    // A result is known by having the key "ok", whatever its value, so a failed job has one too.
    // The first in the log is returned: after a resend or a second job this is still the older
    // one, unless the case has called clearRequests in between. Empty means that no result was
    // posted, which some cases expect.
    std::optional<QJsonObject> result() const {
        for (const QJsonObject& post : jobPosts())
            if (post.contains("ok")) return post;
        return std::nullopt;
    }
    // The first claim is answered with the job and the one after it with an empty list, so the
    // loop does not run the same job twice. Call it before runner->start, because the first claim
    // goes out without waiting for the test's clock.
    void serveJobOnce(const QJsonObject& job) {
        service->onSequence("POST", claimPath,
                            {FakeService::Response::json(QJsonDocument(QJsonObject{{"jobs", QJsonArray{job}}}).toJson()),
                             FakeService::Response::json(R"({"jobs":[]})")});
    }
    // Runs one job straight through the bookkeeping, as the claim loop would.
    JobResult runDirect(const QJsonObject& job) {
        // The wait is bounded at 60 s of real time. That has to stay above the least job limit of
        // 5 s, which timeLimitEndsTheJobsTree lets run out through this helper.
        const auto outcome = await(runner->runJob(jobOf(job), config()), 60000);
        // QVERIFY leaves its function with a plain return, which cannot stand in a function that
        // returns a JobResult; hence the small void lambda. A failure is recorded but leaves just
        // the lambda, so the lines below still run.
        [&] { QVERIFY(outcome.ok()); }();
        // The result is rebuilt from what the service received, not from what the runner holds, so
        // the cases check the posted form as well.
        const std::optional<QJsonObject> posted = result();
        JobResult made;
        // With no post the caller gets a default JobResult. Likewise a key missing from the post
        // leaves its field unset, and cases that compare the error use value_or so that a missing
        // one shows up as a plain mismatch.
        if (!posted) return made;
        made.ok = posted->value("ok").toBool();
        if (posted->contains("output")) made.output = posted->value("output").toString();
        if (posted->contains("error")) made.error = posted->value("error").toString();
        if (posted->contains("reason")) made.reason = posted->value("reason").toString();
        if (posted->contains("model")) made.model = posted->value("model").toString();
        return made;
    }

private Q_SLOTS:
    // setUp comes first because the handlers below go on the service it provides. A case may
    // register the same path again to replace an answer, as the outage cases do with jobPath.
    void init() {
        setUp();
        service->on("POST", QStringLiteral("/api/home-base/usage"), FakeService::Response::json("{}"));
        service->on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
    }
    // Qt Test calls this after a failed case too, so a check that returns early still gets its
    // runner and service taken down.
    void cleanup() { tearDown(); }

    // Follows one job through the claim loop: the claim, the notes, the streamed events turned
    // into steps and partial answers, the plan's limits and the result, and then what is left
    // behind.
    void claudeJobShowsItsWorkAndPostsTheResultLast() {
        writeTool(QStringLiteral("claude"), claudeScript());
        QJsonObject job = baseJob(QStringLiteral("cli:claude-code@studio"));
        job.insert("toolset", "read");  // (a full job would first try the computer tools)
        serveJobOnce(job);
        runner->start(config());
        QVERIFY(waitUntil([&] { return result().has_value(); }, QLTest::waitMs));
        // The runner goes back to online after the result is in, so the phase needs a wait of its
        // own; reading it straight after the first wait could still find the working phase.
        QVERIFY(waitUntil([&] { return phases.last().kind == MacRunner::Phase::Kind::online; }));
        // The working phase is over by now, so it is looked for in the history of phases and not
        // in the last one.
        QVERIFY(std::any_of(phases.begin(), phases.end(), [](const MacRunner::Phase& p) {
            return p.kind == MacRunner::Phase::Kind::working && p.title == QLatin1String("Tidy the notes");
        }));

        // The first two are the runner's own notes, "Thinking" comes from the thinking block, and
        // the read appears once as running and once as finished. The script's /w/plan.md is shown
        // by its last part alone.
        QCOMPARE(lines(), (QStringList{"Working with Claude Code", "Starting Claude Code", "Thinking", "Read plan.md",
                                       "Read plan.md"}));
        const QList<QJsonObject> posts = jobPosts();
        QVERIFY(posts.last().contains("ok"));  // the result is the job's last word
        const QJsonObject finished = *result();
        QCOMPARE(finished.value("output").toString(), QStringLiteral("Hello"));
        // The model is the tool's id without the "cli:" prefix and the "@studio" ending, while the
        // timing further down keeps the engine as the job gave it.
        QCOMPARE(finished.value("model").toString(), QStringLiteral("claude-code"));
        // The tool's own field names are translated: input_tokens 10, output_tokens 5 and
        // total_cost_usd 0.25 become the three keys here. The whole object is compared, so an
        // extra key fails too.
        QCOMPARE(finished.value("usage").toObject(), (QJsonObject{{"inputTokens", 10}, {"outputTokens", 5}, {"costUsd", 0.25}}));
        const QJsonObject timing = finished.value("timing").toObject();
        QCOMPARE(timing.value("profile").toString(), QStringLiteral("work"));
        QCOMPARE(timing.value("engine").toString(), QStringLiteral("cli:claude-code@studio"));
        // Just the presence of the marks is checked, since their values depend on how fast the
        // machine is. A failure prints the name of the missing mark.
        for (const char* mark : {"spawnedMs", "engineMs", "initMs", "thinkingMs", "firstWordMs", "firstStepMs", "doneMs"})
            QVERIFY2(timing.contains(QLatin1String(mark)), mark);

        // The read step went out running, then finished, under one number.
        QList<QJsonObject> steps;
        // Numbered posts are the tool's steps; the runner's notes carry no "n" and are passed
        // over.
        for (const QJsonObject& post : posts)
            if (post.contains("n")) steps << post;
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).value("n").toInt(), 101);
        QCOMPARE(steps.at(1).value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(steps.at(1).value("files").toArray(), QJsonArray{"/w/plan.md"});

        // The prompt went on standard input, never on the command line.
        QCOMPARE(RunnerTest::readText(RunnerTest::record(QStringLiteral("claude.stdin"))), QStringLiteral("Tidy the notes."));
        // Both the title and the prompt begin with "Tidy", so this one search covers either of
        // them turning up among the arguments.
        QVERIFY(!RunnerTest::readText(RunnerTest::record(QStringLiteral("claude.args"))).contains(QStringLiteral("Tidy")));

        // The plan's limits, and the first partial answer at once; the newer one after the 0.3 s throttle.
        QVERIFY(waitUntil([&] { return service->count("POST", QStringLiteral("/api/home-base/usage")) == 1; }));
        const QJsonObject usage = jsonOf(service->requests("POST", QStringLiteral("/api/home-base/usage")).first().body);
        QCOMPARE(usage.value("provider").toString(), QStringLiteral("claude-code"));
        // The tool reports a fraction and the service gets a whole percentage: 0.425 is 42.5
        // percent, which is expected as 43, so the half is rounded up and not cut off.
        QCOMPARE(usage.value("plan").toObject().value("limits").toArray().first().toObject().value("usedPct").toInt(), 43);
        const auto partials = [&] {
            QStringList texts;
            for (const QJsonObject& post : jobPosts())
                if (post.contains("partial")) texts << post.value("partial").toString();
            return texts;
        };
        // The first partial answer went out at once; one still held by the throttle when the job ended is
        // dropped, so no partial ever follows the result.
        QVERIFY(!partials().isEmpty());
        // Which of the two it is depends on whether the second piece had arrived when the first
        // partial answer went out, so both are right.
        QVERIFY(QStringList({"Hel", "Hello"}).contains(partials().first()));
        // Moves past the 0.3 s throttle, so a partial answer that was still held would go out now.
        // Waiting until the world has settled puts such a post into the log before the last entry
        // is read.
        clock->advance(300);
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QVERIFY(jobPosts().last().contains("ok"));
        // The mark names the job in hand so that a restarted runner can tell it was interrupted.
        // It has to go once the service has the result, or the same id would later be greeted as
        // picked up again.
        QVERIFY(!world->preferences.contains(QStringLiteral("ql.mac.inflight-job")));
    }

    // Shows both sides of a stop: one meant for another job changes nothing, and one for the
    // current job ends its processes and is reported in the result.
    void ownerStopEndsTheWholeTreeAndIsReported() {
        writeTool(QStringLiteral("claude"),
                  QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\n") + RunnerTest::stubbornTreeScript());
        QJsonObject job = baseJob(QStringLiteral("cli:claude-code"));
        job.insert("toolset", "none");
        // Not awaited here: the job goes on while waitUntil handles events, which lets the case
        // act in the middle of the run. The task is awaited further down, after the stop.
        auto task = runner->runJob(jobOf(job), config());
        // The stop has to find a tree to end. Before the pid files are written there would be
        // nothing to check, and the case could pass without a process having been stopped.
        QVERIFY(waitUntil([&] { return pidIn(QStringLiteral("escaped.pid")) > 0 && pidIn(QStringLiteral("child.pid")) > 0; }));
        runner->stopIfCurrent(QStringLiteral("other-job"));  // another job's stop does nothing
        // The handler is set before the note is posted, so that the note is answered with a stop.
        // The answer concerns other-job while job-1 is running.
        service->on("POST", QStringLiteral("/api/home-base/jobs/other-job"), FakeService::Response::json(R"({"stop":true})", 409));
        QVERIFY(await(runner->postNote(QStringLiteral("other-job"), config(), QStringLiteral("x"))).ok());  // nor its stop answer
        // No stop may have been noted for the running job, neither from the call nor from the
        // answer that named another job.
        QVERIFY(!runner->control()->by());
        runner->stopIfCurrent(QStringLiteral("job-1"));
        QVERIFY(await(std::move(task), QLTest::waitMs).ok());
        const QJsonObject finished = *result();
        QCOMPARE(finished.value("error").toString(), QStringLiteral("Stopped on this Mac."));
        QCOMPARE(finished.value("reason").toString(), QStringLiteral("stopped"));
        // Polled instead of checked once, because a process can take a moment to disappear after
        // the result is posted. The name in the message tells which level of the tree was left.
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QVERIFY2(waitUntil([&] { return !processRuns(pidIn(QString::fromLatin1(name))); }, QLTest::waitMs), name);
    }

    // The end of the runner with its account session: the running job's whole tree ends, the job is
    // reported as stopped (not finished), and after it the runner sends and claims nothing more, whatever
    // it is asked.
    void shutdownStopsTheJobReportsItAndEndsTheRunner() {
        writeTool(QStringLiteral("claude"),
                  QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\n") + RunnerTest::stubbornTreeScript());
        QJsonObject job = baseJob(QStringLiteral("cli:claude-code"));
        job.insert("toolset", "none");
        serveJobOnce(job);
        runner->start(config());
        QVERIFY(waitUntil([&] { return pidIn(QStringLiteral("escaped.pid")) > 0 && pidIn(QStringLiteral("child.pid")) > 0; }, QLTest::waitMs));

        // The result is read right after this without another wait, so shutdown must not finish
        // before the stopped job has been reported.
        QVERIFY(await(runner->shutdown(10), QLTest::waitMs).ok());
        const std::optional<QJsonObject> finished = result();
        QVERIFY(finished);
        // The fallback of true makes a missing or non-boolean "ok" fail the comparison; with the
        // usual fallback of false it would pass unnoticed.
        QCOMPARE(finished->value("ok").toBool(true), false);
        QCOMPARE(finished->value("reason").toString(), QStringLiteral("stopped"));
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QVERIFY2(waitUntil([&] { return !processRuns(pidIn(QString::fromLatin1(name))); }, QLTest::waitMs), name);
        QVERIFY(runner->isShutDown());
        QCOMPARE(phases.last().kind, MacRunner::Phase::Kind::notConnected);

        // Counted over all paths, so a heartbeat or a claim sent after the shutdown would show as
        // much as a job post.
        const qsizetype sent = service->requests().size();
        runner->start(config());
        // Ten minutes on the test's clock, far beyond the 60 s waits of heartbeat and renewal. A
        // timer that survived the shutdown would come due here, and processEvents gives it the
        // chance to act.
        clock->advance(600000);
        QCoreApplication::processEvents();
        QCOMPARE(service->requests().size(), sent);
    }

    // A result the service has not taken is bound to the machine, account and business that made it:
    // another account or business on this computer never sends it; its own sends it when it is back.
    void aWaitingResultIsSentOnlyUnderItsOwnAccount() {
        MacRunner::Config first = config();
        first.account = QStringLiteral("account-a");
        first.business = QStringLiteral("business-1");
        // Replaces the answer from init before the runner starts, so that the very first attempt
        // to post the result is refused.
        service->on("POST", jobPath, FakeService::Response::json(R"({"error":"down"})", 503));
        // An engine such as "tool:x" names no AI this runner can use, so the job ends with a
        // refusal at once. That gives a result to deliver without starting a program.
        serveJobOnce(baseJob(QStringLiteral("tool:x")));
        runner->start(first);
        // The result the service refused waits on disk, and the runner rests in its wait before the next
        // try (the test's clock never passes it): every post of this account's is in by then.
        QVERIFY(waitUntil([&] { return clock->requested().contains(2.0); }));
        // Taken as the baseline for the rest of the case, since notes would be counted on this
        // path too. What matters later is that the number does not move for the others and grows
        // by one for the owner.
        const int firstPosts = service->count("POST", jobPath);
        QVERIFY(firstPosts >= 1);
        QVERIFY(QFile::exists(world->unsentPath(first)));
        runner->stop();
        // Destroying the runner drops all it held in memory, so what the next ones know of the
        // result has to come from disk.
        runner.reset();

        // The service would now take the result. A runner that wrongly sent it would succeed, and
        // the post would be counted, instead of being hidden behind another refusal.
        service->on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
        // Each pair differs from the first configuration in one value: the account in one, the
        // business in the other. Either difference alone has to be enough to keep the result back.
        for (const auto& [account, business] : {std::pair{"account-b", "business-1"}, std::pair{"account-a", "business-2"}}) {
            MacRunner::Config other = first;
            other.account = QString::fromLatin1(account);
            other.business = QString::fromLatin1(business);
            // Read before the start, so that the wait below sees a claim by this runner and not
            // one left in the log by an earlier one.
            const qsizetype claims = service->count("POST", claimPath);
            runner = world->makeRunner();
            runner->start(other);
            // It claims new work at once: nothing of the first account's stands in its way or goes out.
            QVERIFY(waitUntil([&] { return service->count("POST", claimPath) > claims; }));
            QCOMPARE(service->count("POST", jobPath), firstPosts);
            runner->stop();
            runner.reset();
        }
        QVERIFY(QFile::exists(world->unsentPath(first)));

        runner = world->makeRunner();
        runner->start(first);
        // Exactly one post more than before: back under its own account the result is sent, and it
        // is sent once.
        QVERIFY(waitUntil([&] { return service->count("POST", jobPath) == firstPosts + 1; }));
        // The file is removed after the answer has come back, a moment later than the post is
        // logged, so it needs its own wait.
        QVERIFY(waitUntil([&] { return !QFile::exists(world->unsentPath(first)); }));
    }

    // A stop of the runner does not end its job; a start while it still runs claims nothing new until it
    // has ended, so two jobs never run at once.
    void restartWhileAJobRunsClaimsAfterIt() {
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n") + RunnerTest::stubbornTreeScript());
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        job.insert("toolset", "read");
        serveJobOnce(job);
        runner->start(config());
        QVERIFY(waitUntil([&] { return pidIn(QStringLiteral("child.pid")) > 0; }, QLTest::waitMs));
        runner->stop();
        MacRunner::Config other = config();
        // The new token does no more than mark the requests of the second start, so that they can
        // be told from those of the first in the log.
        other.token = QStringLiteral("qlm_new");
        runner->start(other);
        // The new start is under way once its own heartbeat is in (the first start's may have been cut
        // short by the stop): a claim it should not make would be in the log once nothing is in flight.
        QVERIFY(waitUntil([&] {
            for (const auto& request : service->requests("POST", QStringLiteral("/api/home-base/heartbeat")))
                if (request.header("Authorization") == QStringLiteral("Bearer qlm_new")) return true;
            return false;
        }, QLTest::waitMs));
        QVERIFY(waitUntil([&] { return world->settled(); }));
        // Still the one claim that fetched the running job. The check means something just because
        // the second start is known to be under way and nothing is in flight.
        QCOMPARE(service->count("POST", claimPath), 1);
        runner->stopIfCurrent(QStringLiteral("job-1"));
        QVERIFY(waitUntil([&] { return result().has_value(); }, QLTest::waitMs));
        // The end of the job is what frees the waiting start: the second claim follows without the
        // clock being moved.
        QVERIFY(waitUntil([&] { return service->count("POST", claimPath) == 2; }));
        // The claim goes out under the configuration of the latest start, not under the one the
        // finished job was running with.
        QCOMPARE(service->requests("POST", claimPath).last().header("Authorization"), QStringLiteral("Bearer qlm_new"));
    }

    // The service ends a job by a heartbeat's "stopJobs" or a stop answer to a renewal: the tree ends
    // and no result is posted.
    void serviceStopPostsNoResult_data() {
        QTest::addColumn<bool>("byHeartbeat");
        QTest::newRow("heartbeat") << true;
        QTest::newRow("renewal") << false;
    }
    void serviceStopPostsNoResult() {
        QFETCH(bool, byHeartbeat);
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n") + RunnerTest::stubbornTreeScript());
        if (!byHeartbeat)
            service->on("POST", jobPath, [](const FakeService::Request& request) {
                const QJsonObject body = jsonOf(request.body);
                // Just the renewal is told to stop. Notes on the same path are still accepted, so
                // the stop can come from nowhere but the renewal's answer.
                if (body.contains("renew")) return FakeService::Response::json(R"({"stop":true})", 409);
                return FakeService::Response::json(R"({"ok":true})");
            });
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        job.insert("toolset", "read");
        serveJobOnce(job);
        runner->start(config());
        QVERIFY(waitUntil([&] { return pidIn(QStringLiteral("child.pid")) > 0; }, QLTest::waitMs));
        // The service asks for the stop once the tool runs: a heartbeat that said it before the tool
        // had started would end the job before there was a tree to end.
        if (byHeartbeat)
            service->on("POST", QStringLiteral("/api/home-base/heartbeat"), FakeService::Response::json(R"({"stopJobs":["job-1"]})"));
        // The single jump below has to bring both due. Advancing after one of the two had been
        // asked for would leave the other waiting, and in one of the rows that is the one carrying
        // the stop.
        QVERIFY(waitUntil([&] { return clock->requested().count(60.0) >= 2; }));  // heartbeat and renewal wait
        clock->advance(60000);
        QVERIFY(waitUntil([&] { return !runner->currentID(); }, QLTest::waitMs));
        // Read after currentID has become empty, so the job is over. The service ended it itself
        // and expects no word about it, unlike after an owner's stop, which is reported.
        QVERIFY(!result());
        QCOMPARE(phases.last().kind, MacRunner::Phase::Kind::online);
        // Though no result was posted, the job must not look interrupted to the next run.
        QVERIFY(!world->preferences.contains(QStringLiteral("ql.mac.inflight-job")));
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QVERIFY2(waitUntil([&] { return !processRuns(pidIn(QString::fromLatin1(name))); }, QLTest::waitMs), name);
    }

    // The job's own time limit ends the tool's whole tree; the result names the limit.
    void timeLimitEndsTheJobsTree() {
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n") + RunnerTest::stubbornTreeScript());
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        job.insert("toolset", "read");
        job.insert("timeoutMs", 3000);  // below the least limit, so 5 s
        // Nothing moves the test's clock in this case, so the tool's 5 s have to pass by
        // themselves while runDirect waits.
        const JobResult made = runDirect(job);
        QVERIFY(!made.ok);
        QCOMPARE(made.reason, QStringLiteral("timeout"));
        // The sentence counts in whole minutes, and 5 s make 0 of them. The exact limit in seconds
        // goes into "detail", which is checked next.
        QCOMPARE(made.error, QStringLiteral("Codex took longer than 0 minutes, so this Mac stopped it."));
        QCOMPARE(result()->value("detail").toString(), QStringLiteral("5"));
        for (const char* name : {"child.pid", "grandchild.pid", "escaped.pid"})
            QVERIFY2(waitUntil([&] { return !processRuns(pidIn(QString::fromLatin1(name))); }, QLTest::waitMs), name);
    }

    // The limit goes in as milliseconds and comes out as seconds, held between 5 and 86400. No
    // limit given means 600 s; 3000 ms would be 3 s and is raised to 5; 120000 ms lies in range
    // and becomes 120.
    void timeLimits() {
        QCOMPARE(MacRunner::timeLimit(std::nullopt), 600.0);
        QCOMPARE(MacRunner::timeLimit(3000), 5.0);
        QCOMPARE(MacRunner::timeLimit(120000), 120.0);
        QCOMPARE(MacRunner::timeLimit(Q_INT64_C(4000000000000)), 86400.0);  // beyond a day: a day, before any timer
    }

    // Which answers to a result are final: the service has it, or refuses it for good. Only a missing
    // answer, a server error or "later" keeps it on disk (with the in-flight mark) for another attempt.
    void resultAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("taken") << 200 << false;
        QTest::newRow("conflict") << 409 << false;
        QTest::newRow("job unknown to the service") << 404 << false;
        QTest::newRow("too many requests") << 429 << true;
        QTest::newRow("bad gateway") << 502 << true;
    }
    void resultAnswers() {
        QFETCH(int, status);
        QFETCH(bool, kept);
        // Just the post with "ok" gets the status under test. Anything else the job posts is
        // accepted, so a note cannot disturb what is being measured.
        service->on("POST", jobPath, [status](const FakeService::Request& request) {
            return jsonOf(request.body).contains("ok") ? FakeService::Response::json(R"({"error":"no"})", status)
                                                       : FakeService::Response::json("{}");
        });
        // The returned copy is not needed, as the case is about what stays behind. The run
        // finishes in the rows that keep the result too: sending it again is not part of runJob.
        runDirect(baseJob(QStringLiteral("tool:x")));
        QVERIFY(result());
        // File and mark go together. A result still waiting needs the mark, and a final answer,
        // even a refusal such as 404, clears both so that the job is not tried for ever.
        QCOMPARE(QFile::exists(world->unsentPath(config())), kept);
        QCOMPARE(world->preferences.contains(QStringLiteral("ql.mac.inflight-job")), kept);
    }

    // Ids from the service reach the runner API as one path segment each, whatever they hold.
    void jobIdsStayOnePathSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        // The slashes, the question mark and the hash are escaped as %2F, %3F and %23, while the
        // dots stay. The ".." therefore has no slash beside it and cannot climb out of the jobs
        // path.
        QTest::newRow("slash, query and fragment") << "a/../b?c#d" << "/api/home-base/jobs/a%2F..%2Fb%3Fc%23d";
        QTest::newRow("dots inside") << "..a." << "/api/home-base/jobs/..a.";
    }
    void jobIdsStayOnePathSegment() {
        QFETCH(QString, id);
        QFETCH(QString, path);
        service->on("POST", path, FakeService::Response::json(R"({"ok":true})"));
        QJsonObject job = baseJob(QStringLiteral("tool:x"));
        job.insert("id", id);
        // Calls runJob itself instead of runDirect, whose result is looked up under job-1 and
        // would not be found for these ids.
        QVERIFY(await(runner->runJob(jobOf(job), config())).ok());
        QStringList paths;
        for (const FakeService::Request& request : service->requests()) paths << request.path;
        // Compares the paths of all requests, so one sent to a wrongly split path fails the case
        // just as a missing one does.
        QCOMPARE(paths, QStringList{path});
        QVERIFY(!QFile::exists(world->unsentPath(config())));
    }

    // A mark left in the preferences with the id of the job now being run means that an earlier
    // run was cut off, and the job says so in its first line.
    void pickedUpAfterARestart() {
        // Set before the run, in the place of a runner that ended in the middle of this same job.
        world->preferences.setString(QStringLiteral("ql.mac.inflight-job"), QStringLiteral("job-1"));
        runDirect(baseJob(QStringLiteral("tool:x")));
        QCOMPARE(lines().first(), QStringLiteral("Picked up where I left off."));
        QCOMPARE(result()->value("error").toString(),
                 QStringLiteral("This job did not say which AI to use. Pick one in quorlith and send it again."));
        QVERIFY(!world->preferences.contains(QStringLiteral("ql.mac.inflight-job")));
    }

    // A result the service does not take is kept on disk and sent again with growing waits, before any
    // new claim, also by the next runner after a restart.
    void resultSurvivesAnOutage() {
        service->on("POST", jobPath, FakeService::Response::json(R"({"error":"down"})", 503));
        serveJobOnce(baseJob(QStringLiteral("tool:x")));
        runner->start(config());
        QVERIFY(waitUntil([&] { return service->count("POST", jobPath) == 1; }));
        // The waits grow from 2 s to 4 s. Seeing the 2 s wait requested also shows that the runner
        // has dealt with the refusal, so the file and the mark can be checked after it.
        QVERIFY(waitUntil([&] { return clock->requested().contains(2.0); }));
        QCOMPARE(service->count("POST", jobPath), 1);  // sent again only once the wait is over
        QCOMPARE(world->preferences.string(QStringLiteral("ql.mac.inflight-job")), QStringLiteral("job-1"));
        QVERIFY(QFile::exists(world->unsentPath(config())));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // None of the six group and other bits may be set: the file holds a job's result and is
        // for the owner alone.
        QCOMPARE(QFile::permissions(world->unsentPath(config())) & others, QFile::Permissions());
        const int claims = service->count("POST", claimPath);
        clock->advance(2000);
        QVERIFY(waitUntil([&] { return service->count("POST", jobPath) == 2; }));
        QVERIFY(waitUntil([&] { return clock->requested().contains(4.0); }));
        QCOMPARE(service->count("POST", claimPath), claims);  // no new work while a result waits
        runner->stop();
        runner.reset();

        // After a restart the next runner sends it first; 409 is final.
        service->on("POST", jobPath, FakeService::Response::json(R"({"error":"already in"})", 409));
        runner = world->makeRunner();
        runner->start(config());
        // Two attempts came from the first runner and this is the third, sent without moving the
        // clock: a restart does not take over the earlier wait.
        QVERIFY(waitUntil([&] { return service->count("POST", jobPath) == 3; }));
        const QJsonObject resent = jsonOf(service->requests("POST", jobPath).last().body);
        // The same words as in the refused post, so the body came through the disk unchanged and
        // was not made anew.
        QCOMPARE(resent.value("error").toString(), QStringLiteral("This job did not say which AI to use. Pick one in quorlith and send it again."));
        QVERIFY(waitUntil([&] { return !QFile::exists(world->unsentPath(config())); }));
        QVERIFY(waitUntil([&] { return service->count("POST", claimPath) > claims; }));
        QVERIFY(!world->preferences.contains(QStringLiteral("ql.mac.inflight-job")));
    }

    // The model column does double duty: the word "sign-in" there is no model but turns the row
    // into a sign-in job. The whole sentence is compared, since these words are what the owner
    // reads.
    void refusals_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("words");
        QTest::newRow("no engine") << "" << "" << "This job did not say which AI to use. Pick one in quorlith and send it again.";
        QTest::newRow("cli colon") << "cli:" << "" << "This job did not say which AI to use. Pick one in quorlith and send it again.";
        QTest::newRow("tool missing") << "cli:aider" << ""
                                      << "aider is not installed on this Mac. Install it and sign in, or send the job with an API key.";
        QTest::newRow("signed out") << "cli:claude-code" << ""
                                    << "Claude Code is installed but signed out on this Mac. Open Terminal, run claude, and sign in. "
                                       "Then send the job again.";
        QTest::newRow("key without model") << "key:anthropic" << "" << "Pick a model for this job in quorlith, then send it again.";
        QTest::newRow("local not here") << "local:vllm" << "m" << "vllm is not something this Mac runs.";
        QTest::newRow("local without model") << "local:lm-studio" << ""
                                             << "Pick which LM Studio model runs this job, then send it again.";
        QTest::newRow("sign-in of claude") << "cli:claude-code" << "sign-in"
                                           << "Claude Code has no sign-in this Mac can start. On this Mac, open Terminal and sign in there.";
        QTest::newRow("sign-in of missing codex") << "cli:codex-cli" << "sign-in" << "Codex is not installed on this Mac.";
    }
    void refusals() {
        QFETCH(QString, engine);
        QFETCH(QString, model);
        QFETCH(QString, words);
        // The tool is there but reports itself signed out, which the signed-out row needs. The
        // tools of the "missing" rows are deliberately not written.
        writeTool(QStringLiteral("claude"), QStringLiteral("echo '{\"loggedIn\":false}'\n"));
        QJsonObject job = baseJob(engine);
        // An empty engine stands for a job that lacks the key altogether; the "cli:" row covers a
        // key that is there but names no tool.
        if (engine.isEmpty()) job.remove("engine");
        if (model == QLatin1String("sign-in")) job.insert("input", QJsonObject{{"purpose", "sign-in"}});
        else if (!model.isEmpty()) job.insert("model", model);
        const JobResult made = runDirect(job);
        QCOMPARE(made.error.value_or(QString()), words);
        QVERIFY(!made.ok);
    }

    // This computer's highest mode lowers the job, with a note, and the tool gets this computer's flags.
    void highestModeLowersTheJob() {
        world->preferences.setString(QStringLiteral("ql.mac.modeCap"), QStringLiteral("recon"));
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n"
                                                          "echo \"$@\" > \"$RECORDS/codex.args\"\ncat > /dev/null\necho done\n"));
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        // The service asks for the freest mode and sends the flag for it along. With the cap at
        // "recon" neither may reach the tool: the arguments have to come from this computer's own
        // mode.
        job.insert("input", QJsonObject{{"launch", QJsonObject{{"mode", "clearance"},
                                                               {"modeArgs", QJsonArray{"--dangerously-bypass-approvals-and-sandbox"}},
                                                               {"effortArgs", QJsonArray()}}}});
        const JobResult made = runDirect(job);
        QVERIFY(made.ok);
        QCOMPARE(made.output, QStringLiteral("done"));
        QCOMPARE(lines().first(), QStringLiteral("This Mac allows up to Recon, so the job runs that way"));
        const QString args = RunnerTest::readText(RunnerTest::record(QStringLiteral("codex.args")));
        QVERIFY(args.contains(QStringLiteral("--sandbox read-only")));
        // The lowered mode alone is not enough: a bypass flag left beside the read-only sandbox
        // would undo it.
        QVERIFY(!args.contains(QStringLiteral("dangerously")));
    }

    // The first granted folder is the job's working folder; the others go to the tool as extra folders.
    void grantedFoldersWorkingAndExtra() {
        QDir().mkpath(home(QStringLiteral(".gemini")));
        // The script has no answer for a sign-in check, so the credentials file is what marks the
        // tool as signed in; an empty JSON object is enough.
        QFile creds(home(QStringLiteral(".gemini/oauth_creds.json")));
        QVERIFY(creds.open(QIODevice::WriteOnly));
        creds.write("{}");
        creds.close();
        writeTool(QStringLiteral("gemini"), QStringLiteral("echo \"$@\" > \"$RECORDS/gemini.args\"\npwd > \"$RECORDS/gemini.pwd\"\n"
                                                           "echo \"$GEMINI_CLI_TRUST_WORKSPACE\" > \"$RECORDS/gemini.trust\"\necho hi\n"));
        MacRunner::Config withFolders = config();
        // The order matters: A comes first and becomes the working folder, B and C follow as extra
        // folders in this same order. The folders are made before the run, so each grant leads to
        // a real place.
        for (const char* name : {"A", "B", "C"}) {
            withFolders.folders << home(QString::fromLatin1(name));
            QDir().mkpath(withFolders.folders.last());
        }
        QJsonObject job = baseJob(QStringLiteral("cli:gemini-cli"));
        job.insert("toolset", "read");
        QVERIFY(await(runner->runJob(jobOf(job), withFolders)).ok());
        QCOMPARE(result()->value("output").toString(), QStringLiteral("hi"));
        QCOMPARE(RunnerTest::readText(RunnerTest::record(QStringLiteral("gemini.pwd"))), home(QStringLiteral("A")));
        // Its folder is trusted for this run through the tool's switch, not the owner's trust list.
        QCOMPARE(RunnerTest::readText(RunnerTest::record(QStringLiteral("gemini.trust"))), QStringLiteral("true"));
        QVERIFY(!QFile::exists(home(QStringLiteral(".gemini/trustedFolders.json"))));
        const QString args = RunnerTest::readText(RunnerTest::record(QStringLiteral("gemini.args")));
        // The end of the command line is compared, so both the order of the two folders and the
        // repeated flag are fixed.
        QVERIFY2(args.endsWith(QStringLiteral("--include-directories %1 --include-directories %2")
                                   .arg(home(QStringLiteral("B")), home(QStringLiteral("C")))),
                 qPrintable(args));
    }

    // A granted folder that has become a link to the home folder is left out, and the job says so; the
    // other grants go on as they were.
    void aGrantThatBecameALinkIsLeftOutAndSaid() {
        writeTool(QStringLiteral("gemini"), QStringLiteral("echo \"$@\" > \"$RECORDS/gemini.args\"\necho hi\n"));
        QVERIFY(QDir().mkpath(home(QStringLiteral(".gemini"))));
        QFile creds(home(QStringLiteral(".gemini/oauth_creds.json")));
        QVERIFY(creds.open(QIODevice::WriteOnly));
        creds.write("{}");
        creds.close();
        MacRunner::Config withFolders = config();
        const QString shop = home(QStringLiteral("Projects/shop"));
        QVERIFY(QDir().mkpath(shop));
        // The link lies inside a folder that is itself granted, so its path looks harmless; it is
        // where it leads, the home folder, that rules it out.
        QVERIFY(QFile::link(QDir::homePath(), shop + QStringLiteral("/sub")));
        // The good grant comes first and serves as the working folder, so the job has a place to
        // run in after the second is dropped.
        withFolders.folders = {shop, shop + QStringLiteral("/sub")};
        QJsonObject job = baseJob(QStringLiteral("cli:gemini-cli"));
        job.insert("toolset", "read");
        QVERIFY(await(runner->runJob(jobOf(job), withFolders)).ok());
        QVERIFY2(lines().contains(QStringLiteral("This Mac left out the folder %1/sub: it now leads somewhere else through a link, so "
                                                 "this job cannot reach it").arg(shop)),
                 qPrintable(lines().join(QLatin1Char('|'))));
        QVERIFY(!RunnerTest::readText(RunnerTest::record(QStringLiteral("gemini.args"))).contains(shop + QStringLiteral("/sub")));
    }

    // Only a JSON object is a plan-usage report; anything else is never posted.
    void planUsageOnlyForAnObject() {
        runner->postPlanUsage("[1,2]", config());
        runner->postPlanUsage("not json", config());
        // Sent last on purpose: once this good report has arrived and the world has settled, a
        // post made for one of the two before it would have been logged as well.
        runner->postPlanUsage(R"({"provider":"claude-code","plan":{"limits":[]}})", config());
        QVERIFY(waitUntil([&] { return service->count("POST", QStringLiteral("/api/home-base/usage")) == 1; }));
        QVERIFY(waitUntil([&] { return world->settled(); }));  // a wrong post would be in the log by now
        const QList<FakeService::Request> posted = service->requests("POST", QStringLiteral("/api/home-base/usage"));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(jsonOf(posted.first().body).value("provider").toString(), QStringLiteral("claude-code"));
    }

    // A job with the chat profile gets a private folder in place of the granted ones and a
    // read-only sandbox. Its single note tells the owner what is skipped.
    void quickChatRunsInAPrivateFolderWithoutTools() {
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\n"
                                                          "echo \"$@\" > \"$RECORDS/codex.args\"\npwd > \"$RECORDS/codex.pwd\"\ncat > /dev/null\necho hi\n"));
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        job.insert("input", QJsonObject{{"contextProfile", "chat"}});
        MacRunner::Config withFolders = config();
        // Two folders are granted although the chat must not use them; the recorded working folder
        // shows that they were passed over.
        withFolders.folders = {home(QStringLiteral("a")), home(QStringLiteral("b"))};
        QVERIFY(await(runner->runJob(jobOf(job), withFolders)).ok());
        const QString folder = *PrivateFolder::root() + QStringLiteral("/chats/job-1/quorlith-chat");
        QCOMPARE(RunnerTest::readText(RunnerTest::record(QStringLiteral("codex.pwd"))), folder);
        QVERIFY(PrivateFolder::isPrivateFolder(folder));
        QCOMPARE(lines(), QStringList{"Working with Codex, quick chat: project files are skipped; your global Codex instructions still load"});
        QVERIFY(RunnerTest::readText(RunnerTest::record(QStringLiteral("codex.args"))).contains(QStringLiteral("--sandbox read-only")));
        QCOMPARE(result()->value("timing").toObject().value("profile").toString(), QStringLiteral("chat"));
    }

    // A private folder that another user could have planted (here a link in its place) is no place for
    // a chat: the job fails clearly and the tool never starts.
    void quickChatWithoutAPrivateFolderRunsNothing() {
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$1\" = login ]; then exit 0; fi\ntouch \"$RECORDS/codex.ran\"\n"));
        const QString root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quorlith");
        // The real folder has to go before a link can take its name. Afterwards the root path
        // leads to "planted", a folder that exists, so that just the link itself can be the reason
        // to refuse.
        QDir(root).removeRecursively();
        QDir().mkpath(home(QStringLiteral("planted")));
        QVERIFY(QFile::link(home(QStringLiteral("planted")), root));
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        job.insert("input", QJsonObject{{"contextProfile", "chat"}});
        const JobResult made = runDirect(job);
        // Removes the link, not the folder behind it, and does so before the first comparison: a
        // failing check returns at once and would leave the link for the cases that follow.
        QFile::remove(root);
        QCOMPARE(made.error.value_or(QString()),
                 QStringLiteral("This Mac could not make a private folder for this chat, so nothing ran. Check the folder "
                                "permissions in your home folder, then send it again."));
        QVERIFY(!QFile::exists(RunnerTest::record(QStringLiteral("codex.ran"))));
    }

    // The status check fails until the end, so being signed in is learned from the credentials
    // file that the login writes. The link stands in brackets with a full stop after it, and
    // neither may end up in what is posted.
    void signInPostsTheLinkOnceAndChecksAgain() {
        writeTool(QStringLiteral("codex"),
                  QStringLiteral("if [ \"$1\" = login ] && [ \"$2\" = status ]; then exit 1; fi\n"
                                 "echo 'Open (https://auth.example/device).'\n"
                                 "echo 'Then enter ABCD-12345'\n"
                                 "mkdir -p \"$HOME/.codex\"; echo '{}' > \"$HOME/.codex/auth.json\"\n"));
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        // The title alone makes this a sign-in job; signInThatDoesNotFinish gives a purpose and
        // another title, so both ways are covered.
        job.insert("title", "Sign in to Codex");
        const JobResult made = runDirect(job);
        QVERIFY(made.ok);
        QCOMPARE(made.output, QStringLiteral("Codex is signed in on this Mac."));
        QVERIFY(waitUntil([&] { return lines().contains(QStringLiteral("Sign in link ready")); }));
        QVERIFY(waitUntil([&] { return world->settled(); }));  // a second link post would be in the log by now
        QList<QJsonObject> links;
        for (const QJsonObject& post : jobPosts())
            if (post.value("step") == QLatin1String("Sign in link ready")) links << post;
        // The link is posted once, although the tool goes on to print more lines after it.
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().value("output").toString(), QStringLiteral("https://auth.example/device"));
        QCOMPARE(links.first().value("tool").toString(), QStringLiteral("sign_in"));
        // The runner's own list of tools has to be brought up to date too, not just the job's
        // answer.
        QCOMPARE(runner->engines().first().signedIn, std::optional<bool>(true));
    }

    void signInThatDoesNotFinish() {
        // The tool ends well but still reads as signed out: the end of its error output goes to the log.
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$2\" = status ]; then exit 1; fi\n"
                                                          "i=0; while [ $i -lt 300 ]; do echo \"trace line $i\" >&2; i=$((i+1)); done\n"));
        QJsonObject job = baseJob(QStringLiteral("cli:codex-cli"));
        job.insert("input", QJsonObject{{"purpose", "sign-in"}});
        // Any title will do here, because the purpose in the input already makes it a sign-in.
        job.insert("title", "Anything");
        runDirect(job);
        const QJsonObject finished = *result();
        QCOMPARE(finished.value("error").toString(), QStringLiteral("The sign-in did not finish on this Mac. Try again from quorlith."));
        QVERIFY(finished.value("log").toString().endsWith(QStringLiteral("trace line 299\n")));
        QVERIFY(finished.value("log").toString().size() <= 2000);

        // The owner may be finishing the sign-in on another device: a stop of the job leaves it running,
        // and it finishes as it would have.
        service->clearRequests();
        // The status succeeds once "signed" exists, and the login writes that after the case has
        // made "go". A TERM signal would leave "stopped" behind, which makes an unwanted stop
        // visible even if the process were to end in another way afterwards.
        writeTool(QStringLiteral("codex"), QStringLiteral("if [ \"$2\" = status ]; then [ -e \"$RECORDS/signed\" ]; exit $?; fi\n"
                                                          "trap 'touch \"$RECORDS/stopped\"; exit 1' TERM\n") +
                                               RunnerTest::recordSelf(QStringLiteral("child.pid")) +
                                               QStringLiteral("while [ ! -e \"$RECORDS/go\" ]; do sleep 0.05; done\n"
                                                              "touch \"$RECORDS/signed\"\n"));
        auto task = runner->runJob(jobOf(job), config());
        QVERIFY(waitUntil([&] { return pidIn(QStringLiteral("child.pid")) > 0; }));
        runner->stopIfCurrent(QStringLiteral("job-1"));
        // Gives the stop time to take effect. Checking the process at once would prove little, as
        // it might still be on its way out.
        QVERIFY(waitUntil([&] { return world->settled(); }));
        QVERIFY(processRuns(pidIn(QStringLiteral("child.pid"))));
        // Lets the login finish, in the place of an owner who completes it on another device.
        QFile go(RunnerTest::record(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QVERIFY(await(std::move(task), QLTest::waitMs).ok());
        // This is the second run's result: the log was cleared in between, and result() would
        // otherwise return the failed one from before.
        QCOMPARE(result()->value("output").toString(), QStringLiteral("Codex is signed in on this Mac."));
        QVERIFY(!QFile::exists(RunnerTest::record(QStringLiteral("stopped"))));
    }

    // The runner first asks the service for the provider's key and then calls the provider itself;
    // the key travels in that call and in nothing posted for the job.
    void keyJobAsksTheProviderDirectly() {
        service->on("POST", QStringLiteral("/api/home-base/model-key"),
                    FakeService::Response::json(R"({"provider":"openai","values":{"token":"sk-test-0123456789abcdef"}})"));
        service->on("POST", QStringLiteral("/v1/chat/completions"),
                    FakeService::Response::json(R"({"choices":[{"message":{"content":"  Four.  "}}]})"));
        // Points the provider's address at the fake service, so both exchanges land in one log.
        // The runner made in init came before this change and is therefore made anew.
        world->net.hosts.setHost(QStringLiteral("openai"), service->base());
        remakeRunner();
        QJsonObject job = baseJob(QStringLiteral("key:openai"));
        job.insert("model", "gpt-test");
        job.insert("tools", false);  // (a job that may act would first go to the computer tools)
        const JobResult made = runDirect(job);
        QVERIFY(made.ok);
        QCOMPARE(made.output, QStringLiteral("  Four.  "));  // as the provider sent it
        QCOMPARE(made.model, QStringLiteral("gpt-test"));
        QCOMPARE(lines(), QStringList{"Asking gpt-test"});
        const auto asked = service->requests("POST", QStringLiteral("/v1/chat/completions"));
        QCOMPARE(asked.first().header("Authorization"), QStringLiteral("Bearer sk-test-0123456789abcdef"));
        // The request for the key names the provider and nothing else; the prompt and the model
        // stay out of it.
        QCOMPARE(jsonOf(service->requests("POST", QStringLiteral("/api/home-base/model-key")).first().body),
                 (QJsonObject{{"provider", "openai"}}));
        // The key is never posted to the service with the job.
        for (const auto& request : service->requests("POST", jobPath)) QVERIFY(!request.body.contains("sk-test"));
    }

    // A key job that may act on this computer goes to the computer tools in this computer's highest
    // mode, with the same note a command-line job gets.
    void keyJobWithComputerToolsKeepsTheHighestMode() {
        world->preferences.setString(QStringLiteral("ql.mac.modeCap"), QStringLiteral("recon"));
        service->on("POST", QStringLiteral("/api/home-base/model-key"),
                    FakeService::Response::json(R"({"provider":"openai","values":{"token":"sk-test-0123456789abcdef"}})"));
        // The script may be empty, because the "node" written below never reads it. It has to
        // exist as the computer tools' program so that the job is sent there.
        runner = world->makeRunner(RunnerTest::writeScript(home(QStringLiteral("tools/agent.mjs")), QString()));
        // The version question is answered before the job is recorded, so the check for a usable
        // node does not overwrite the record. After that it acts as the tools would: it takes the
        // job on standard input and prints a result line.
        writeTool(QStringLiteral("node"), QStringLiteral("if [ \"$1\" = --version ]; then echo v22.1.0; exit 0; fi\n"
                                                         "cat > \"$RECORDS/computer.job\"\n"
                                                         "echo '{\"type\":\"result\",\"ok\":true,\"output\":\"done here\"}'\n"));
        QJsonObject job = baseJob(QStringLiteral("key:openai"));
        job.insert("model", "gpt-test");
        job.insert("input", QJsonObject{{"launch", QJsonObject{{"mode", "full_ops"}, {"modeArgs", QJsonArray()}, {"effortArgs", QJsonArray()}}}});
        const JobResult made = runDirect(job);
        QVERIFY(made.ok);
        QCOMPARE(made.output, QStringLiteral("done here"));
        QCOMPARE(lines().first(), QStringLiteral("This Mac allows up to Recon, so the job runs that way"));
        // The job handed to the tools has to carry the lowered mode. The note alone would merely
        // say so, while the tools would go on in "full_ops".
        QCOMPARE(jsonOf(RunnerTest::readText(RunnerTest::record(QStringLiteral("computer.job"))).toUtf8()).value("mode").toString(),
                 QStringLiteral("recon"));
    }

    // A full command-line job with computer control: its AI tool reads the computer tools' job folder
    // (what their launch wrote there) and writes nothing into it, so every event there is the tools'.
    void theAIToolSeesItsComputerFolderReadOnly() {
        if (!Fence::available()) QSKIP("bubblewrap cannot make its namespaces on this computer");
        runner = world->makeRunner(RunnerTest::writeScript(home(QStringLiteral("tools/agent.mjs")), QString()));
        // The second argument chooses the part to play. The launch answers and ends; the server
        // takes one line as its key, says it is ready and then stays until its input is closed, so
        // it is there while the AI tool runs.
        writeTool(QStringLiteral("node"), QStringLiteral("if [ \"$1\" = --version ]; then echo v22.1.0; exit 0; fi\n"
                                                         "case \"$2\" in\n"
                                                         "computer-launch) echo '{\"computer\":true,\"args\":[]}';;\n"
                                                         "computer-serve) read -r key; echo ready; cat > /dev/null;;\n"
                                                         "esac\n"));
        const QString dir = *PrivateFolder::root() + QStringLiteral("/computer/job-1");
        // Reads one file, then tries to add an event and to rename a folder. Each marker is made
        // after && and so appears just when the attempt before it worked.
        writeTool(QStringLiteral("claude"), QStringLiteral("if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\n"
                                                           "cat > /dev/null\n"
                                                           "d='%1'\n"
                                                           "cat \"$d/permissions.json\" > \"$RECORDS/computer.read\"\n"
                                                           "echo '{\"kind\":\"ask\",\"ask\":\"ask-x\",\"say\":\"Forged\"}' >> \"$d/events.jsonl\" && "
                                                           "touch \"$RECORDS/computer.wrote\"\n"
                                                           "mv \"$d/answers\" \"$d/moved\" && touch \"$RECORDS/computer.moved\"\n"
                                                           "echo '{\"type\":\"result\",\"result\":\"Looked\",\"is_error\":false}'\n")
                                                .arg(dir));
        serveJobOnce(baseJob(QStringLiteral("cli:claude-code@studio")));
        runner->start(config());
        QVERIFY(waitUntil([&] { return result().has_value(); }, QLTest::waitMs));
        QCOMPARE(result()->value("output").toString(), QStringLiteral("Looked"));
        // Being able to read shows that the folder is really there for the tool. Without this
        // check the two missing markers below could also mean that the path did not exist.
        QVERIFY(RunnerTest::readText(RunnerTest::record(QStringLiteral("computer.read"))).contains(QStringLiteral("screenRecording")));
        QVERIFY(!QFile::exists(RunnerTest::record(QStringLiteral("computer.wrote"))));
        QVERIFY(!QFile::exists(RunnerTest::record(QStringLiteral("computer.moved"))));
    }

    void keyRefusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("words");
        // A status of 200 does not make it a key: an "error" in the body is a refusal, and the
        // service's own words are passed on. The other row has no body, so the runner words it
        // itself with the provider and the status.
        QTest::newRow("service words on 200") << 200 << QByteArray(R"({"error":"Add an OpenAI key first."})") << "Add an OpenAI key first.";
        QTest::newRow("403 empty") << 403 << QByteArray()
                                   << "This Mac could not get your openai key (403). Add your AI in quorlith, then try again.";
    }
    void keyRefusals() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, words);
        service->on("POST", QStringLiteral("/api/home-base/model-key"), FakeService::Response::json(body, status));
        QJsonObject job = baseJob(QStringLiteral("key:openai"));
        job.insert("model", "gpt-test");
        QCOMPARE(runDirect(job).error.value_or(QString()), words);
    }

    // A job that runs no program (a provider's answer, a local model server, a download) ends at once on
    // its owner's stop or at its time limit, and reports itself stopped or timed out.
    void requestJobsStopAndTimeOut_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byLimit");
        QTest::addColumn<QString>("error");
        // Three kinds of job times two ways to end them give six rows. The stop has one sentence
        // for all kinds, while the limit names its subject: the model, or "Getting" and the model
        // for a download.
        for (const bool byLimit : {false, true}) {
            const char* how = byLimit ? "time limit" : "stop";
            auto words = [&](const QString& subject) {
                return byLimit ? subject + QStringLiteral(" took longer than 0 minutes, so this Mac stopped it.")
                               : QStringLiteral("Stopped on this Mac.");
            };
            QTest::addRow("provider key, %s", how) << "key" << byLimit << words("gpt-test");
            QTest::addRow("local model server, %s", how) << "local" << byLimit << words("llama3.2:3b");
            QTest::addRow("download, %s", how) << "pull" << byLimit << words("Getting llama3.2:3b");
        }
    }
    void requestJobsStopAndTimeOut() {
        QFETCH(QString, kind);
        QFETCH(bool, byLimit);
        QFETCH(QString, error);
        // Never answered while the test runs: only the stop or the limit ends the request.
        const FakeService::Response hanging = FakeService::Response::json(R"({"choices":[{"message":{"content":"late"}}]})").held(FakeService::hold());
        QString asked = QStringLiteral("/v1/chat/completions");
        QJsonObject job;
        if (kind == QLatin1String("key")) {
            service->on("POST", QStringLiteral("/api/home-base/model-key"),
                        FakeService::Response::json(R"({"provider":"openai","values":{"token":"sk-test-0123456789abcdef"}})"));
            world->net.hosts.setHost(QStringLiteral("openai"), service->base());
            job = baseJob(QStringLiteral("key:openai"));
            job.insert("model", "gpt-test");
            job.insert("tools", false);
        } else if (kind == QLatin1String("local")) {
            // The first port is the one the model is asked on, so it leads to the fake service.
            // The second is closed, which keeps a local server that happens to run on this
            // computer out of the case.
            world->net.ports = LocalModels::Ports{service->port(), closedPort()};
            job = baseJob(QStringLiteral("local:ollama"));
            job.insert("model", "llama3.2:3b");
        } else {
            world->net.ports = LocalModels::Ports{service->port(), closedPort()};
            asked = QStringLiteral("/api/pull");
            // The engine is meaningless on purpose: the "localPull" in the input is what makes
            // this a download.
            job = baseJob(QStringLiteral("nonsense"));
            job.insert("input", QJsonObject{{"localPull", QJsonObject{{"provider", "ollama"}, {"model", "llama3.2:3b"}}}});
        }
        job.insert("timeoutMs", 3000);  // below the least limit, so 5 s
        service->on("POST", asked, hanging);
        // Follows the changes to hosts and ports, which the runner made in init did not have.
        remakeRunner();

        QElapsedTimer timer;
        timer.start();
        auto task = runner->runJob(jobOf(job), config());
        // The request has to be under way before it is cut off; otherwise the case would show a
        // job that ended before it asked for anything.
        QVERIFY(waitUntil([&] { return service->count("POST", asked) == 1; }));
        // One millisecond beyond the 5 s limit on the test's clock, so this limit, unlike the
        // tool's in timeLimitEndsTheJobsTree, takes no real time.
        if (byLimit) clock->advance(5001);
        else runner->stopIfCurrent(QStringLiteral("job-1"));
        QVERIFY(await(std::move(task), QLTest::waitMs).ok());
        // Measured in real time, since the held answer never comes: a request that was not cut
        // would be left hanging.
        QVERIFY2(timer.elapsed() < 20000, "the request was not cut short");
        const QJsonObject finished = *result();
        QVERIFY(!finished.value("ok").toBool());
        QCOMPARE(finished.value("error").toString(), error);
        QCOMPARE(finished.value("reason").toString(), byLimit ? QStringLiteral("timeout") : QStringLiteral("stopped"));
    }

    // Three jobs in a row on one runner: an answer from a local model, a download that succeeds,
    // and a download that is refused before a request is made.
    void localJobsAndDownloads() {
        world->net.ports = LocalModels::Ports{service->port(), closedPort()};
        remakeRunner();
        service->on("POST", QStringLiteral("/v1/chat/completions"),
                    FakeService::Response::json(R"({"choices":[{"message":{"content":"local answer"}}]})"));
        QJsonObject job = baseJob(QStringLiteral("local:ollama"));
        job.insert("model", "llama3.2:3b");
        JobResult made = runDirect(job);
        QVERIFY(made.ok);
        QCOMPARE(made.output, QStringLiteral("local answer"));
        QCOMPARE(lines(), QStringList{"Asking llama3.2:3b on Ollama on this computer"});
        // A local server gets no key, so the header has to be absent, not just empty.
        QVERIFY(!service->requests("POST", QStringLiteral("/v1/chat/completions")).first().hasHeader("Authorization"));

        // A download job: the note, the pull, the report of the new model, then the result.
        runner->start(config());
        // The start sends a report of the local models by itself. Waiting for it and then clearing
        // the log makes the single report counted later the one that the download caused.
        QVERIFY(waitUntil([&] { return service->count("POST", QStringLiteral("/api/home-base/local-models")) == 1; }));
        service->clearRequests();
        service->on("POST", QStringLiteral("/api/pull"), FakeService::Response::json(R"({"status":"success"})"));
        // The list read after the pull already contains the new model, as the report that follows
        // has to be made from it.
        service->on("GET", QStringLiteral("/api/tags"), FakeService::Response::json(R"({"models":[{"model":"llama3.2:3b","size":12}]})"));
        QJsonObject pull = baseJob(QStringLiteral("nonsense"));
        pull.insert("input", QJsonObject{{"localPull", QJsonObject{{"provider", "ollama"}, {"model", "llama3.2:3b"}}}});
        made = runDirect(pull);
        QCOMPARE(made.output, QStringLiteral("llama3.2:3b is on this computer now. Pick it in the model list."));
        QCOMPARE(made.model, QStringLiteral("local:ollama"));
        QCOMPARE(lines(), QStringList{"Getting llama3.2:3b with Ollama on this computer"});
        QCOMPARE(jsonOf(service->requests("POST", QStringLiteral("/api/pull")).first().body),
                 (QJsonObject{{"model", "llama3.2:3b"}, {"stream", false}}));
        QCOMPARE(service->count("POST", QStringLiteral("/api/home-base/local-models")), 1);

        service->clearRequests();
        // The name differs from the one before in its capital L alone, so the offer is matched
        // exactly, case included. Nothing may be sent to the model server for a name that is not
        // offered.
        pull.insert("input", QJsonObject{{"localPull", QJsonObject{{"provider", "ollama"}, {"model", "Llama3.2:3b"}}}});
        QCOMPARE(runDirect(pull).error.value_or(QString()),
                 QStringLiteral("Llama3.2:3b is not one of the models quorlith offers to get. Nothing was downloaded."));
        QCOMPARE(service->count("POST", QStringLiteral("/api/pull")), 0);
    }
};

QL_TEST(TestRunnerJobs)

// Run by the "RunnerNoFence" entry, where no fence can be made (see tst_Fence.cpp): no tool of a job
// starts, the job says why, and with the owner's switch on for this computer it runs and says it ran
// without the fence. Elsewhere it is skipped.
class TestNoFenceJobs : public QObject, RunnerRig {
    Q_OBJECT
private:
    MacRunner::Config config() const { return MacRunner::Config{service->base(), QStringLiteral("Studio"), QStringLiteral("qlm_t"), {}}; }
    std::optional<QJsonObject> result() const {
        for (const auto& request : service->requests("POST", jobPath))
            if (jsonOf(request.body).contains("ok")) return jsonOf(request.body);
        return std::nullopt;
    }
    QStringList lines() const {
        QStringList texts;
        for (const auto& request : service->requests("POST", jobPath))
            if (jsonOf(request.body).contains("step")) texts << jsonOf(request.body).value("step").toString();
        return texts;
    }

private Q_SLOTS:
    void init() {
        // Skips before setUp, so on a computer with a fence no service or runner is made for these
        // cases.
        if (Fence::available()) QSKIP("a fence can be made here; this class runs where none can");
        setUp();
        service->on("POST", jobPath, FakeService::Response::json(R"({"ok":true})"));
    }
    void cleanup() {
        // Cleanup can run after init has skipped, and then there is nothing to take down.
        if (runner) tearDown();
    }

    void aToolStartsOnlyAsTheOwnerAllowed_data() {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("switch off") << false;
        QTest::newRow("switch on") << true;
    }
    void aToolStartsOnlyAsTheOwnerAllowed() {
        QFETCH(bool, allowed);
        // The switch belongs to one computer name and has to be the "Studio" that config() passes,
        // or the runner would look up another key and find the switch off.
        if (allowed) world->preferences.setFlag(JobDispatch::unfencedKey(QStringLiteral("Studio")), true);
        writeTool(QStringLiteral("claude"), claudeScript());
        QJsonObject job = baseJob(QStringLiteral("cli:claude-code@studio"));
        job.insert("toolset", "read");
        QVERIFY(await(runner->runJob(jobOf(job), config()), 60000).ok());
        const std::optional<QJsonObject> posted = result();
        QVERIFY(posted);
        QCOMPARE(posted->value("ok").toBool(), allowed);
        // The script writes this record after its sign-in branch, so the file tells whether the
        // job itself was started; a mere sign-in check would leave no trace here.
        QCOMPARE(QFile::exists(RunnerTest::record(QStringLiteral("claude.args"))), allowed);
        if (!allowed) QCOMPARE(posted->value("error").toString(), Fence::unavailableSentence());
        // The note has to appear with the switch on and be absent with it off, so running without
        // the fence is never left unsaid.
        QCOMPARE(lines().contains(QStringLiteral("This computer runs this job's programs without the fence, as you allowed")), allowed);
        // The same in both rows: the switch allows the job to run, but the runner goes on
        // reporting that there is no fence.
        QCOMPARE(runner->fenced(), std::optional<bool>(false));
    }
};

QL_TEST(TestNoFenceJobs)
#include "tst_RunnerJobs.moc"
