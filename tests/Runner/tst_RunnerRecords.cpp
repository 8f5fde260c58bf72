/*
 * Checks the records that pass between a runner and its service, and the rules for launching a
 * command-line tool on this computer. Raw JSON bodies go in and come out as a claimed job or
 * nothing, engine references split into a kind and a name, and steps, results and timings are
 * turned into JSON bodies whose keys and values are compared. The later tests pass a launch
 * through CLIArgs::effectiveMode and, for effort flags, on through CLIArgs::applyLaunch. A slot
 * ending in _data fills the table that the slot of the same name reads with QFETCH, so column
 * names and types must agree in both. No state is shared: each test builds its own values.
 */
#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/RunnerRecords.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// Folds two outcomes into nullopt: a body that fails to decode, and an answer that decodes but has
// no job to run. Only DecodingError is caught, so any other exception still reaches the test.
std::optional<ClaimedJob> claimedFrom(const QByteArray& body) {
    try {
        return ClaimAnswer::fromJson(Json::parse(body)).jobToRun();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// A nullopt mode stands for a launch that came without one. Fields not taken here, readOnly among
// them, keep the defaults of CLIArgs::Launch until a test sets them.
CLIArgs::Launch launchOf(std::optional<QString> mode, QStringList modeArgs = {}, QStringList effortArgs = {}) {
    CLIArgs::Launch launch;
    launch.mode = std::move(mode);
    launch.modeArgs = std::move(modeArgs);
    launch.effortArgs = std::move(effortArgs);
    return launch;
}

}

class TestRunnerRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void claimAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("runs");  // the id of the job that runs, "" for none
        // Both strings are spliced into larger bodies by plain concatenation, so each must stay a
        // complete JSON object.
        const QByteArray a = R"({"id":"a","kind":"machine.task","title":"A","prompt":"p"})";
        const QByteArray b = R"({"id":"b","kind":"machine.task","title":"B","prompt":"p"})";
        QTest::newRow("job alone") << QByteArray(R"({"job":)" + a + "}") << "a";
        // The single job is a and the list starts with b, so getting b shows both that the list
        // beats the single job and that its first entry is taken.
        QTest::newRow("jobs first wins over job") << QByteArray(R"({"job":)" + a + R"(,"jobs":[)" + b + "," + a + "]}") << "b";
        // An empty list does not mean "nothing to run" while a single job stands beside it: the
        // choice falls back to that job.
        QTest::newRow("empty jobs, job") << QByteArray(R"({"job":)" + a + R"(,"jobs":[]})") << "a";
        QTest::newRow("only empty jobs") << QByteArray(R"({"jobs":[]})") << "";
        // A field of the wrong type is not dropped to save the rest of the job; the whole answer
        // gives no job.
        QTest::newRow("tools as text fails all")
            << QByteArray(R"({"jobs":[{"id":"a","kind":"k","title":"t","prompt":"p","tools":"yes"}]})") << "";
        // 1500.5 has a fraction and is refused, while inputFields below sends 3000.0 and gets the
        // whole number 3000.
        QTest::newRow("fractional timeout fails all")
            << QByteArray(R"({"jobs":[{"id":"a","kind":"k","title":"t","prompt":"p","timeoutMs":1500.5}]})") << "";
        QTest::newRow("missing prompt") << QByteArray(R"({"job":{"id":"a","kind":"k","title":"t"}})") << "";
        // The id is a non-empty string and still refused: as a path segment ".." would mean the
        // parent folder.
        QTest::newRow("id that is no path segment") << QByteArray(R"({"job":{"id":"..","kind":"k","title":"t","prompt":"p"}})") << "";
        QTest::newRow("empty id") << QByteArray(R"({"job":{"id":"","kind":"k","title":"t","prompt":"p"}})") << "";
        // An explicit null is read as if the key had been left out, so the job still runs. The
        // next row does have an input, and there one mistyped field deep inside it costs the whole
        // job.
        QTest::newRow("input null is no input")
            << QByteArray(R"({"job":{"id":"a","kind":"k","title":"t","prompt":"p","input":null}})") << "a";
        QTest::newRow("mistyped launch fails")
            << QByteArray(R"({"job":{"id":"a","kind":"k","title":"t","prompt":"p","input":{"launch":{"modeArgs":"x","effortArgs":[]}}}})")
            << "";
    }
    void claimAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, runs);
        const std::optional<ClaimedJob> job = claimedFrom(body);
        // Without a job this is a null QString, which compares equal to the empty one in the
        // table.
        QCOMPARE(job ? job->id : QString(), runs);
    }

    void inputFields() {
        // The two raw strings are joined into one body by the compiler; the break between them
        // falls after a comma inside "input".
        const auto job = claimedFrom(
            R"({"job":{"id":"a","kind":"k","title":"t","prompt":"p","timeoutMs":3000.0,"input":{"contextProfile":"chat",)"
            R"("followUps":[{"text":"one"}],"localPull":{"provider":"ollama","model":null},"cleared":true}}})");
        // A failed QVERIFY returns from the slot, so the dereferences below are reached only with
        // a job.
        QVERIFY(job);
        QCOMPARE(job->timeoutMs, 3000);
        QVERIFY(job->isQuickChat());
        QCOMPARE(job->input->followUps->size(), 1);
        QCOMPARE(job->input->localPull->provider, QStringLiteral("ollama"));
        // A null model decodes to an unset one and does not fail the job.
        QVERIFY(!job->input->localPull->model);
    }

    void engineRoutes_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("kind");  // -1: no route
        QTest::addColumn<QString>("name");
        // The part from "@" on names no engine and is cut off: "cli:claude-code@studio" gives the
        // name "claude-code".
        QTest::newRow("cli with machine") << "cli:claude-code@studio" << int(EngineRoute::Kind::cli) << "claude-code";
        QTest::newRow("key") << "key:anthropic@default" << int(EngineRoute::Kind::key) << "anthropic";
        QTest::newRow("local server") << "local:lm-studio" << int(EngineRoute::Kind::local) << "lm-studio";
        QTest::newRow("name keeps colons") << "key:a:b" << int(EngineRoute::Kind::key) << "a:b";
        // Only separators before the first piece are skipped; the rest after the split is the name whole.
        QTest::newRow("leading colons skipped") << "::key:x" << int(EngineRoute::Kind::key) << "x";
        // The split takes one colon, the first after "cli", so the second one stays as the start
        // of the name ":codex-cli".
        QTest::newRow("doubled colon kept in name") << "cli::codex-cli" << int(EngineRoute::Kind::cli) << ":codex-cli";
        // Both leading "@" are skipped before the split, and the later "@x" is still cut off the
        // end, which leaves "ollama".
        QTest::newRow("leading at skipped") << "@@local:ollama@x" << int(EngineRoute::Kind::local) << "ollama";
        // A route needs both a kind and a name. In ":x" the leading colon is skipped, so "x" is
        // left as a lone piece with no name after it.
        QTest::newRow("cli alone") << "cli" << -1 << "";
        QTest::newRow("cli colon") << "cli:" << -1 << "";
        QTest::newRow("colon name") << ":x" << -1 << "";
        // Kinds are matched with their case, so "CLI" is as unknown as "tool".
        QTest::newRow("upper case kind") << "CLI:codex-cli" << -1 << "";
        QTest::newRow("other kind") << "tool:codex-cli" << -1 << "";
        QTest::newRow("empty") << "" << -1 << "";
    }
    void engineRoutes() {
        QFETCH(QString, reference);
        QFETCH(int, kind);
        QFETCH(QString, name);
        const std::optional<EngineRoute> route = parseEngine(reference);
        // The kind is compared as an int because the table needs -1 for "no route", which the enum
        // does not offer. The name is looked at only when there is a route to read it from.
        QCOMPARE(route ? int(route->kind) : -1, kind);
        if (route) QCOMPARE(route->name, name);
    }

    void stepBodyKeysAndCuts() {
        CLIRun::Step step;
        step.n = 101;
        step.text = QStringLiteral("Read plan.md");
        step.kind = QStringLiteral("read");
        step.status = QStringLiteral("running");
        // QJsonObject gives its keys in sorted order, so the expected list is alphabetical. Input,
        // output, files and parent are not set yet and must add no key, not even an empty one.
        QCOMPARE(stepBody(QStringLiteral("mac"), step).keys(),
                 (QStringList{"kind", "n", "runner", "status", "step"}));

        // Cuts count what a person sees: an emoji made of several code points is one character.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // 3999 letters and the family make 4000 visible characters, so the cut falls right behind
        // the family and drops "tail". The family alone is 8 UTF-16 units, so a cut at 4000 QChars
        // would split it.
        step.input = QString(3999, QLatin1Char('a')) + family + QStringLiteral("tail");
        // Output is cut from the other end: its last 4000 characters stay, which drops "head" and
        // starts with the family. Input keeps its beginning, output its end.
        step.output = QStringLiteral("head") + family + QString(3999, QLatin1Char('b'));
        step.files = {QStringLiteral("/x")};
        step.parent = 101;
        const QJsonObject body = stepBody(QStringLiteral("mac"), step);
        QVERIFY(body.value("input").toString().endsWith(family));
        QVERIFY(body.value("output").toString().startsWith(family));
        QCOMPARE(body.value("files").toArray().size(), 1);
        QCOMPARE(body.value("parent").toInt(), 101);
        // A text shorter than the count comes back whole.
        QCOMPARE(graphemeTail(QStringLiteral("abc"), 5), QStringLiteral("abc"));
        QCOMPARE(graphemeTail(QString(20000, QLatin1Char('x')) + QStringLiteral("end"), 3), QStringLiteral("end"));
    }

    void resultBodyAndTiming() {
        JobResult result;
        result.ok = false;
        result.error = QStringLiteral("No.");
        // The usage is present but has no value set, which is a different state from having no
        // usage at all.
        result.usage = JobUsage{};
        qint64 now = 1000;
        // The lambda reads now by reference, so each assignment to it below moves the clock's
        // time. The start is 1000, and the stored marks are distances from it.
        JobClock clock(1000, [&now] { return now; });
        now = 1000;
        clock.mark(QStringLiteral("initMs"));
        now = 2999;
        // The first mark under a name stays. It was set at 1000 - 1000 = 0, so this one, which
        // would give 1999, changes nothing.
        clock.mark(QStringLiteral("initMs"));
        now = 500;  // a clock that went back stores 0
        // 500 - 1000 would be -500; the mark is held at 0 instead.
        clock.mark(QStringLiteral("spawnedMs"));
        now = 4000;
        // The first call to timing() also fixes the end: 4000 - 1000 = 3000. The call below comes
        // at 9000 and still gives 3000, not 8000, so asking again does not stretch a finished job.
        const QJsonObject timing = clock.timing(QStringLiteral("work"), QStringLiteral("cli:codex-cli"));
        now = 9000;
        QCOMPARE(clock.timing(std::nullopt, std::nullopt).value("doneMs").toInt(), 3000);
        QCOMPARE(timing.value("initMs").toInt(), 0);
        QCOMPARE(timing.value("spawnedMs").toInt(), 0);
        QCOMPARE(timing.value("profile").toString(), QStringLiteral("work"));

        const QJsonObject body = resultBody(QStringLiteral("mac"), result, 1234, timing);
        QVERIFY(!body.contains("usage"));  // a usage without values adds no key
        QCOMPARE(body.value("durationMs").toInt(), 1234);
        // The default of true makes a missing or mistyped "ok" fail here instead of passing for
        // false.
        QCOMPARE(body.value("ok").toBool(true), false);
        // One value is enough to bring the usage key back, and only the values that are set appear
        // in it.
        result.usage->costUsd = 0.5;
        QCOMPARE(resultBody(QStringLiteral("mac"), result, 0, {}).value("usage").toObject().keys(), QStringList{"costUsd"});
    }

    void modeWordsAndVersion() {
        QCOMPARE(modeDisplayName(QStringLiteral("full_ops")), QStringLiteral("Full ops"));
        // A word that is not a known mode is shown as "Command", in line with the cap table below,
        // where "admin" counts as command.
        QCOMPARE(modeDisplayName(QStringLiteral("admin")), QStringLiteral("Command"));
        QCOMPARE(appVersion(), QStringLiteral("0"));
    }

    // This computer's highest mode holds whatever the service asks: an unknown or missing mode counts
    // as the highest, an unknown cap as "command", and the flags always come from this computer's table.
    void highestModeFailsClosed_data() {
        // The rows bear out an order from narrow to wide: recon, clearance, command, full_ops. The
        // result is the narrower of what was asked and what the cap allows, and lowered tells
        // whether the cap had to step in.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("cap");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("mode");         // the launch's mode, "-" for none, "<none>" for no launch
        QTest::addColumn<QStringList>("modeArgs");  // what the service sent
        QTest::addColumn<QString>("runsAs");        // "" when there is no launch after it
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("lowered");
        const QStringList none;
        QTest::newRow("full_ops on command") << "claude-code" << "command" << false << "full_ops" << none << "command"
                                             << QStringList{"--permission-mode", "acceptEdits"} << true;
        QTest::newRow("recon cap, codex clearance") << "codex-cli" << "recon" << false << "clearance" << none << "recon"
                                                    << QStringList{"--sandbox", "read-only"} << true;
        // Being cleared lifts a clearance cap to command, so full_ops comes down only to command.
        // The next row is the same launch without it and ends at clearance.
        QTest::newRow("cleared on clearance") << "claude-code" << "clearance" << true << "full_ops" << none << "command"
                                              << QStringList{"--permission-mode", "acceptEdits"} << true;
        QTest::newRow("not cleared on clearance") << "claude-code" << "clearance" << false << "full_ops" << none
                                                  << "clearance" << QStringList{"--permission-mode", "default"} << true;
        QTest::newRow("missing mode is lowered to the cap") << "codex-cli" << "recon" << false << "-"
                                                            << QStringList{"--dangerously-bypass-approvals-and-sandbox"} << "recon"
                                                            << QStringList{"--sandbox", "read-only"} << true;
        // With the widest cap nothing has to be lowered, yet a launch without a mode runs as
        // command. The bypass flag that came along does not bring full_ops in by the back door.
        QTest::newRow("missing mode never rises to full_ops")
            << "claude-code" << "full_ops" << false << "-" << QStringList{"--permission-mode", "bypassPermissions"} << "command"
            << QStringList{"--permission-mode", "acceptEdits"} << false;
        // "turbo" is taken as command, which fits under this cap, so lowered stays false. Under
        // the recon cap in the next row the same word does have to come down.
        QTest::newRow("unknown mode counts as command") << "codex-cli" << "command" << false << "turbo" << none << "command"
                                                        << QStringList{"--sandbox", "workspace-write"} << false;
        QTest::newRow("unknown mode on recon") << "codex-cli" << "recon" << false << "turbo" << none << "recon"
                                               << QStringList{"--sandbox", "read-only"} << true;
        QTest::newRow("unknown cap counts as command") << "codex-cli" << "admin" << false << "full_ops" << none << "command"
                                                       << QStringList{"--sandbox", "workspace-write"} << true;
        // The mode recon is within the cap and is kept, but its flags are still replaced: the
        // bypass flags sent with it give way to the plan flags that belong to recon.
        QTest::newRow("service flags never pass")
            << "claude-code" << "command" << false << "recon" << QStringList{"--permission-mode", "bypassPermissions"}
            << "recon" << QStringList{"--permission-mode", "plan"} << false;
        QTest::newRow("full_ops cap keeps full_ops") << "codex-cli" << "full_ops" << false << "full_ops" << none << "full_ops"
                                                     << QStringList{"--dangerously-bypass-approvals-and-sandbox"} << false;
        // Under a command cap a missing launch stays missing. Under recon one is made up, because
        // without a launch there would be nothing to carry the narrower flags.
        QTest::newRow("no launch on command") << "claude-code" << "command" << false << "<none>" << none << "" << none << false;
        QTest::newRow("no launch on recon") << "claude-code" << "recon" << false << "<none>" << none << "recon"
                                            << QStringList{"--permission-mode", "plan"} << true;
    }
    void highestModeFailsClosed() {
        QFETCH(QString, engine);
        QFETCH(QString, cap);
        QFETCH(bool, cleared);
        QFETCH(QString, mode);
        QFETCH(QStringList, modeArgs);
        QFETCH(QString, runsAs);
        QFETCH(QStringList, flags);
        QFETCH(bool, lowered);
        std::optional<CLIArgs::Launch> launch;
        if (mode != QLatin1String("<none>"))
            launch = launchOf(mode == QLatin1String("-") ? std::nullopt : std::optional<QString>(mode), modeArgs);
        const CLIArgs::Effective effective = CLIArgs::effectiveMode(launch, engine, cap, cleared);
        QCOMPARE(effective.lowered, lowered);
        QCOMPARE(effective.launch ? effective.launch->mode.value_or(QString()) : QString(), runsAs);
        if (effective.launch) QCOMPARE(effective.launch->modeArgs, flags);
        // A job only reads exactly when the mode it runs in is a reading one, whatever else the service said.
        if (effective.launch) QCOMPARE(effective.launch->readOnly, std::optional<bool>(runsAs == "recon" || runsAs == "clearance"));
    }

    // The service's read-only word only narrows: a reading mode runs as a read job even when it says
    // otherwise; a launch left as it came keeps its ask for a read job; a lowered one reads as its new
    // mode says.
    void readOnlyOnlyNarrows() {
        CLIArgs::Launch launch = launchOf(QStringLiteral("recon"), {});
        launch.readOnly = false;
        auto effective = CLIArgs::effectiveMode(launch, QStringLiteral("claude-code"), QStringLiteral("command"), false);
        QVERIFY(!effective.lowered);
        QCOMPARE(effective.launch->readOnly, std::optional<bool>(true));

        // Command is no reading mode, so the true below can come only from the service's own ask.
        launch = launchOf(QStringLiteral("command"), {});
        launch.readOnly = true;
        effective = CLIArgs::effectiveMode(launch, QStringLiteral("claude-code"), QStringLiteral("command"), false);
        QVERIFY(!effective.lowered);
        QCOMPARE(effective.launch->readOnly, std::optional<bool>(true));

        launch = launchOf(QStringLiteral("full_ops"), {});
        launch.readOnly = true;
        effective = CLIArgs::effectiveMode(launch, QStringLiteral("claude-code"), QStringLiteral("command"), false);
        QVERIFY(effective.lowered);
        QCOMPARE(effective.launch->mode, std::optional<QString>(QStringLiteral("command")));
        QCOMPARE(effective.launch->readOnly, std::optional<bool>(true));

        // The same full_ops launch with the opposite ask: it is again lowered to command, and
        // being lowered does not by itself turn it into a read job.
        launch.readOnly = false;
        effective = CLIArgs::effectiveMode(launch, QStringLiteral("claude-code"), QStringLiteral("command"), false);
        QVERIFY(effective.lowered);
        QCOMPARE(effective.launch->readOnly, std::optional<bool>(false));
    }

    // Of the service's effort flags only effort settings pass, so no permission flag rides in on them.
    void effortFlagsCarryOnlyEffort() {
        // Flags and values are judged as pairs: "-c" is kept only together with an effort setting
        // behind it, so the "-c" before sandbox_mode goes too.
        const CLIArgs::Launch launch = launchOf(QStringLiteral("command"), {},
                                                {QStringLiteral("--dangerously-bypass-approvals-and-sandbox"),
                                                 QStringLiteral("-c"), QStringLiteral("sandbox_mode=danger-full-access"),
                                                 QStringLiteral("-c"), QStringLiteral("model_reasoning_effort=high")});
        const auto effective = CLIArgs::effectiveMode(launch, QStringLiteral("codex-cli"), QStringLiteral("command"), false);
        QCOMPARE(effective.launch->effortArgs, (QStringList{"-c", "model_reasoning_effort=high"}));
        const QStringList args = CLIArgs::applyLaunch(effective.launch,
                                                      {QStringLiteral("exec"), QStringLiteral("--sandbox"), QStringLiteral("read-only"),
                                                       QStringLiteral("-")},
                                                      QStringLiteral("codex-cli"));
        // The read-only after --sandbox is replaced by the value for command, not followed by a
        // second --sandbox. The effort flags go in before the closing "-", which has to stay last.
        QCOMPARE(args, (QStringList{"exec", "--sandbox", "workspace-write", "-c", "model_reasoning_effort=high", "-"}));
    }

    // Claude Code's compaction window: a window from 100000 to 2000000 passes, any other or none gives 400000.
    void compactWindow_data() {
        QTest::addColumn<qint64>("window");  // below 0: none
        QTest::addColumn<QString>("passed");
        // The casts are needed because Qt Test checks the type of each value against its column,
        // and a bare number would be an int.
        QTest::newRow("none") << qint64(-1) << "400000";
        QTest::newRow("just below") << qint64(99999) << "400000";
        QTest::newRow("lowest") << qint64(100000) << "100000";
        QTest::newRow("highest") << qint64(2000000) << "2000000";
        QTest::newRow("just above") << qint64(2000001) << "400000";
    }
    void compactWindow() {
        QFETCH(qint64, window);
        QFETCH(QString, passed);
        const QMap<QString, QString> env =
            CLIArgs::compactWindowEnvironment(window < 0 ? std::nullopt : std::optional<qint64>(window));
        // The whole map is compared, so this variable must also be the only one set.
        QCOMPARE(env, (QMap<QString, QString>{{QStringLiteral("CLAUDE_CODE_AUTO_COMPACT_WINDOW"), passed}}));
    }

    void followUpsAndSignInHints() {
        // Entries are trimmed and blank ones skipped: of the three, " one " becomes "one" and the
        // second leaves no bullet behind.
        QList<CLIArgs::FollowUp> followUps{{std::nullopt, QStringLiteral(" one ")}, {std::nullopt, QStringLiteral("  ")},
                                           {std::nullopt, QStringLiteral("two")}};
        QCOMPARE(CLIArgs::promptWithFollowUps(QStringLiteral("Do it."), followUps),
                 QStringLiteral("Do it.\n\nThe owner added, in order:\n- one\n- two"));
        // When only blank entries are left, the heading is dropped as well and the prompt stays as
        // it was.
        QCOMPARE(CLIArgs::promptWithFollowUps(QStringLiteral("Do it."), QList<CLIArgs::FollowUp>{{std::nullopt, QStringLiteral(" ")}}),
                 QStringLiteral("Do it."));
        // The closing bracket and full stop belong to the sentence, not to the link, and are cut
        // off. A plain http link, as on the next line, is not accepted.
        QCOMPARE(CLIArgs::firstLink(QStringLiteral("Open (https://auth.example/device).")), QStringLiteral("https://auth.example/device"));
        QVERIFY(!CLIArgs::firstLink(QStringLiteral("http://plain.example")));
        QCOMPARE(CLIArgs::deviceCode(QStringLiteral("code: ABCD-12345 now")), QStringLiteral("ABCD-12345"));
        // Codes are matched in upper case only, which keeps ordinary hyphenated words from passing
        // as one.
        QVERIFY(!CLIArgs::deviceCode(QStringLiteral("abcd-efgh")));
        // Spaces around the value are trimmed before the check; a hyphen after the prefix makes it
        // invalid.
        QCOMPARE(CLIArgs::workspaceID({{QStringLiteral("workspace"), QStringLiteral("  wrkspc_abc123  ")}}), QStringLiteral("wrkspc_abc123"));
        QVERIFY(!CLIArgs::workspaceID({{QStringLiteral("workspace"), QStringLiteral("wrkspc_abc-123")}}));
    }
};

// Q_OBJECT stands in a .cpp file, so moc's output, named after the file, has to be included below
// the class.
QL_TEST(TestRunnerRecords)
#include "tst_RunnerRecords.moc"
