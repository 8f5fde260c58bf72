#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Platform/PrivateFolder.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ComputerTools.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/ProviderCall.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace ComputerAgent;

namespace {

// A stand-in for Node.js that plays the script's part from files the test writes (fake-node.sh).
QByteArray fakeNode() { return readAll(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Computer/fake-node.sh")); }

// Where the stand-in and what it plays from lie: the folder runs share with the application (in the
// test's runtime folder), which the fence keeps writable while it hides the home folder.
QString fakeRoot() { return QDir::homePath() + QStringLiteral("/runtime/quorlith/jobs/fake"); }

void fake(const QString& name, const QByteArray& content) { writeFile(fakeRoot() + QLatin1Char('/') + name, content); }

// Only the id differs between the tests, because it names the run's folder under computer/, as in
// computer/job-8.
ClaimedJob claimed(const QString& id) {
    ClaimedJob job;
    job.id = id;
    job.kind = QStringLiteral("machine.task");
    job.title = QStringLiteral("Tidy the desktop");
    job.prompt = QStringLiteral("Tidy it");
    return job;
}

}

// Qt Test calls init and cleanup around each data row, not just around each test function, so a
// row starts with its own world, its own fake folder and no steps.
class ComputerAgentTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<ComputerWorld> world_;

    // Set by init and passed straight to prepareWith and runJobWith, so those tests do not depend
    // on what findNode would pick.
    QString node_;
    QString script_;
    // Cleared by init, so the counts the tests compare are those of one row.
    QList<CLIRun::Step> steps_;

    // The lambda holds a bare pointer to the test object, so a sink must not be called after that
    // object is gone.
    StepSink sink() {
        return [this](const CLIRun::Step& step) { steps_.append(step); };
    }

private Q_SLOTS:
    void init() {
        // The settings of the machine that runs the tests are overridden, so that each row starts
        // from the same display environment.
        qputenv("DISPLAY", ":99");
        qunsetenv("XDG_SESSION_TYPE");
        QDir().mkpath(fakeRoot());
        node_ = fakeRoot() + QStringLiteral("/node");
        writeFile(node_, fakeNode(), true);
        script_ = fakeRoot() + QStringLiteral("/kov-agent.mjs");
        writeFile(script_, "// stand-in");
        steps_.clear();
        // Comes after the environment is set. The new world is fully built before the assignment
        // destroys the one of the row before.
        world_ = std::make_unique<ComputerWorld>();
    }
    // Runs after a failed test too. Without it a planted job.hang or a launch.status of 1 would
    // still lie there for the next run.
    void cleanup() {
        QDir(fakeRoot()).removeRecursively();
    }

    // --- The readers --------------------------------------------------------------------------------

    void launchLines_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // Stands for output that could not be understood. A readable refusal without a why gives
        // an empty reason instead, so the two cases stay apart.
        const QString failed = didNotStartSentence();
        // Plain text before and after the record is passed over, so the trailing "done" does not
        // hide it.
        QTest::newRow("the last { line between log lines")
            << QStringLiteral("starting\n{\"computer\":true,\"args\":[\"--a\",\"b\"]}\ndone\n") << true
            << QStringList{QStringLiteral("--a"), QStringLiteral("b")} << QString();
        QTest::newRow("off with a reason") << QStringLiteral("{\"computer\":false,\"why\":\"No screen here.\"}") << false
                                           << QStringList() << QStringLiteral("No screen here.");
        QTest::newRow("off without a reason") << QStringLiteral("{\"computer\":false}\n") << false << QStringList() << QString();
        // The line is chosen first and parsed afterwards. The last line starting with a brace is
        // the broken one, and there is no way back to the good line above it.
        QTest::newRow("an invalid last line is not rescued by an earlier one")
            << QStringLiteral("{\"computer\":true}\n{\"computer\":tru\n") << false << QStringList() << failed;
        // The brace must be the first character of its line: two leading spaces are enough for a
        // valid object not to count.
        QTest::newRow("no { line") << QStringLiteral("hello\n  {\"computer\":true}\n") << false << QStringList() << failed;
        // A missing computer member is unreadable output, not the same as computer being false.
        QTest::newRow("computer missing") << QStringLiteral("{\"args\":[]}") << false << QStringList() << failed;
        // A wrongly typed args spoils the whole launch and is not treated as if args were absent.
        QTest::newRow("args of the wrong type") << QStringLiteral("{\"computer\":true,\"args\":\"x\"}") << false << QStringList()
                                                << failed;
    }
    void launchLines() {
        QFETCH(QString, output);
        QFETCH(bool, ready);
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Prepared prepared = readLaunch(output);
        QCOMPARE(prepared.ready, ready);
        // The launch is looked into only for a ready result; for the others the optional may hold
        // nothing.
        if (ready) QCOMPARE(prepared.launch->args.value_or(QStringList()), args);
        // No reason and an empty reason compare as equal here, so the rows can write QString() for
        // "none".
        QCOMPARE(prepared.reason.value_or(QString()), reason);
    }

    void jobAnswers_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("model");
        // An earlier record that failed, so the row using it shows that neither its ok nor its
        // error leaks into the later answer.
        const QString r1 = QStringLiteral("{\"type\":\"result\",\"ok\":false,\"error\":\"first\"}\n");
        QTest::newRow("the second record wins")
            << r1 + QStringLiteral("log\n{\"type\":\"result\",\"ok\":true,\"output\":\"Done\",\"model\":\"m2\"}\n") << QString() << 0
            << true << QStringLiteral("Done") << QString() << QStringLiteral("m2");
        // The name comes from the second argument of readJobAnswer, which the test sets to
        // "asked". In the row above, the record's own "m2" goes before it.
        QTest::newRow("no model gives the requested one")
            << QStringLiteral("{\"type\":\"result\",\"ok\":true,\"output\":\"Hi\"}") << QString() << 0 << true << QStringLiteral("Hi")
            << QString() << QStringLiteral("asked");
        // Only a JSON true counts as success. The output is kept all the same, and the general
        // sentence fills in because neither the record nor standard error gives any words.
        QTest::newRow("ok as a string is not ok") << QStringLiteral("{\"type\":\"result\",\"ok\":\"true\",\"output\":\"x\"}")
                                                  << QString() << 0 << false << QStringLiteral("x")
                                                  << QStringLiteral("The computer job did not finish.") << QStringLiteral("asked");
        // The record carries no error, so the words come from standard error: the JSON line is
        // skipped and the plain one is trimmed to "That was refused."
        QTest::newRow("a refusal line after status 2")
            << QStringLiteral("{\"type\":\"result\",\"ok\":false}") << QStringLiteral("{\"log\":1}\n  That was refused.  \n") << 2
            << false << QString() << QStringLiteral("That was refused.") << QStringLiteral("asked");
        // A record outranks the exit status: status 1 and "boom" on standard error change nothing
        // once a result says ok.
        QTest::newRow("a record counts after a failed status")
            << QStringLiteral("{\"type\":\"result\",\"ok\":true,\"output\":\"fine\"}") << QStringLiteral("boom") << 1 << true
            << QStringLiteral("fine") << QString() << QStringLiteral("asked");
    }
    void jobAnswers() {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QFETCH(QString, model);
        LoginShell::Result result;
        result.standardOutput = out;
        result.standardError = err;
        result.status = status;
        const JobResult answer = readJobAnswer(result, QStringLiteral("asked"));
        QCOMPARE(answer.ok, ok);
        QCOMPARE(answer.output.value_or(QString()), output);
        QCOMPARE(answer.error.value_or(QString()), error);
        QCOMPARE(answer.model.value_or(QString()), model);
        // A record without these members leaves them unset; nothing is made up from standard error
        // or the status.
        QVERIFY(!answer.reason && !answer.log && !answer.usage);
    }

    void noRecordIsARunError_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("reason");
        // The general sentence for a run that left neither a record nor a refusal to quote.
        const QString ended = QStringLiteral("The computer job ended without an answer on this Mac.");
        // Two things together make a refusal: status 2 and a plain line. The tab and the line feed
        // around the words are trimmed.
        QTest::newRow("refused with a plain line") << QString() << QStringLiteral("\tNo keys for that here.\n") << 2
                                                   << QStringLiteral("No keys for that here.") << QStringLiteral("refused");
        // Standard error is searched first; as it holds only JSON here, the plain line is taken
        // from standard output.
        QTest::newRow("stderr all JSON falls back to stdout") << QStringLiteral("plain out\n") << QStringLiteral("{\"a\":1}\n")
                                                              << 2 << QStringLiteral("plain out") << QStringLiteral("refused");
        // Status 2 alone is not a refusal. With JSON on both streams there are no words to show,
        // so the reason stays empty.
        QTest::newRow("status 2 and nothing plain") << QStringLiteral("{}\n") << QStringLiteral("{\"a\":1}") << 2 << ended
                                                    << QString();
        // With status 1 the plain line "crashed" does not become the words shown; it is still
        // found in the error's log.
        QTest::newRow("another status") << QString() << QStringLiteral("crashed") << 1 << ended << QString();
    }
    void noRecordIsARunError() {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, status);
        QFETCH(QString, words);
        QFETCH(QString, reason);
        LoginShell::Result result;
        result.standardOutput = out;
        result.standardError = err;
        result.status = status;
        try {
            (void)readJobAnswer(result, QStringLiteral("m"));
            // Reached only when readJobAnswer returned normally, since a throw leaves the block
            // before this line.
            QFAIL("no error");
        } catch (const RunError& error) {
            QCOMPARE(error.words, words);
            QCOMPARE(error.reason.value_or(QString()), reason);
            // The log is standard error as it came, not the trimmed line: in the first row it
            // still has its tab and line feed.
            QCOMPARE(error.log.value_or(QString()), err);
        }
    }

    void aPlainLineIsCutTo400Characters() {
        const QString line = QString(450, QLatin1Char('a'));
        // 450 letters go in and 400 come out. An absent line would count as length 0 and fail as
        // well.
        QCOMPARE(lastPlainLine(QString(), line + QStringLiteral("\n")).value_or(QString()).size(), 400);
    }

    // The failure kind travels as an int and is cast back in the test. The limit is in seconds,
    // and the detail repeats it in seconds while the sentence speaks of minutes.
    void stopsAndTimeLimits_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detail");
        QTest::newRow("half an hour") << int(LoginShell::Failure::Kind::timedOut) << 1800.0
                                      << QStringLiteral("The job took longer than 30 minutes, so this Mac stopped it.")
                                      << QStringLiteral("timeout") << QStringLiteral("1800");
        // Minutes are cut, not rounded: 90 / 60 is 1.5 and the sentence says 1, while the detail
        // keeps the exact 90.
        QTest::newRow("90 seconds") << int(LoginShell::Failure::Kind::timedOut) << 90.0
                                    << QStringLiteral("The job took longer than 1 minutes, so this Mac stopped it.")
                                    << QStringLiteral("timeout") << QStringLiteral("90");
        // For a stop the limit plays no part, so no detail is given although 60 is passed.
        QTest::newRow("stopped") << int(LoginShell::Failure::Kind::stopped) << 60.0 << QStringLiteral("Stopped on this Mac.")
                                 << QStringLiteral("stopped") << QString();
    }
    void stopsAndTimeLimits() {
        QFETCH(int, kind);
        QFETCH(double, limit);
        QFETCH(QString, words);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        const std::optional<RunError> error = runFailure(LoginShell::Failure(LoginShell::Failure::Kind(kind)), limit);
        QVERIFY(error);
        QCOMPARE(error->words, words);
        QCOMPARE(error->reason.value_or(QString()), reason);
        QCOMPARE(error->detail.value_or(QString()), detail);
        // A process that could not be started is neither a stop nor a time limit, so runFailure
        // gives nothing and leaves that case to its caller.
        QVERIFY(!runFailure(LoginShell::Failure(LoginShell::Failure::Kind::notStarted, QStringLiteral("no such file")), 60));
    }

    // --- Node.js ------------------------------------------------------------------------------------

    void nodeVersions_data() {
        // In the major column -1 stands for "no version could be read".
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("major");
        QTest::newRow("v22") << QStringLiteral("v22.0.0\n") << 22;
        QTest::newRow("v21") << QStringLiteral("v21.7.3") << 21;
        // The first character is dropped without a look at what it is: "22.1.0" becomes "2.1.0",
        // which gives 2 and so counts as too old.
        QTest::newRow("without the letter the first digit goes") << QStringLiteral("22.1.0") << 2;
        QTest::newRow("nothing") << QString() << -1;
        QTest::newRow("not a number") << QStringLiteral("vx.1") << -1;
    }
    void nodeVersions() {
        QFETCH(QString, output);
        QFETCH(int, major);
        QCOMPARE(nodeMajor(output).value_or(-1), major);
    }

    // nvm's folders go in descending name order (not version order), after the fixed places; the first
    // that says 22 or more wins.
    void findNodeTriesThePlacesInOrder() {
        // A real Node.js in one of these places would be tried before the planted ones and could
        // win, which would upset both the result and the recorded order.
        for (const char* system : {"/home/linuxbrew/.linuxbrew/bin/node", "/usr/local/bin/node"})
            if (QFileInfo(QString::fromLatin1(system)).isExecutable())
                QSKIP("A Node.js in a system place comes before the ones this test plants.");
        const QString home = QDir::homePath();
        // Each planted script adds its own path to the file "tried" before it prints its version,
        // so that file shows which candidates were run and in which order.
        auto plant = [&](const QString& path, const QByteArray& version) {
            writeFile(path, "#!/bin/sh\necho \"$0\" >> \"" + fakeRoot().toUtf8() + "/tried\"\necho " + version + "\n", true);
        };
        // Tried first because its place is a fixed one, then passed over because 21 is below 22.
        plant(home + QStringLiteral("/.local/bin/node"), "v21.7.3");
        // By name v22.2.0 sorts above v22.11.0, since the fifth character decides and "2" is
        // greater than "1". The names are planted in another order, so the order found must come
        // from sorting.
        for (const char* version : {"v20.1.0", "v22.11.0", "v22.2.0"})
            plant(home + QStringLiteral("/.nvm/versions/node/") + QLatin1String(version) + QStringLiteral("/bin/node"),
                  QByteArray(version));
        const QStringList candidates = nodeCandidates(home);
        const QString nvm = home + QStringLiteral("/.nvm/versions/node/");
        QCOMPARE(candidates.indexOf(home + QStringLiteral("/.local/bin/node")) < candidates.indexOf(nvm + QStringLiteral("v22.2.0/bin/node")), true);
        QVERIFY(candidates.indexOf(nvm + QStringLiteral("v22.2.0/bin/node")) < candidates.indexOf(nvm + QStringLiteral("v22.11.0/bin/node")));
        QVERIFY(candidates.indexOf(nvm + QStringLiteral("v22.11.0/bin/node")) < candidates.indexOf(nvm + QStringLiteral("v20.1.0/bin/node")));

        const auto found = await(findNode(), QLTest::waitMs);
        QVERIFY(found.ok());
        // The winner is v22.2.0 although v22.11.0 is the newer version, because the first that
        // fits is taken.
        QCOMPARE(found.value->value_or(QString()), nvm + QStringLiteral("v22.2.0/bin/node"));
        // The search ends at the first fit: two paths were run, and v22.11.0 and v20.1.0 were not
        // asked at all.
        QCOMPARE(QString::fromUtf8(readAll(fakeRoot() + QStringLiteral("/tried"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{home + QStringLiteral("/.local/bin/node"), nvm + QStringLiteral("v22.2.0/bin/node")}));
    }

    // --- Preparation ----------------------------------------------------------------------------------

    void preparationHandsOverTheLaunchAndStartsTheTools() {
        // The record sits between plain lines, as a script's log output might surround it.
        fake(QStringLiteral("launch.out"), "note\n{\"computer\":true,\"args\":[\"--mcp-config\",\"{}\"],\"env\":{\"A\":\"1\"}}\nbye\n");
        const auto first = await(prepareWith(world_->context(), node_, script_, QStringLiteral("job 5"), QStringLiteral("claude-code"),
                                             QDir::homePath(), QStringLiteral("command")), QLTest::waitMs);
        QVERIFY(first.ok());
        QVERIFY(first.value->ready);
        QCOMPARE(first.value->launch->args.value_or(QStringList()), (QStringList{QStringLiteral("--mcp-config"), QStringLiteral("{}")}));
        const QString dir = first.value->files->dir;
        // The space in "job 5" is dropped from the folder name, so the id is not used as it
        // stands.
        QCOMPARE(dir, *PrivateFolder::root() + QStringLiteral("/computer/job5"));
        // Preparing also starts the tools' own process, which is looked up by the run's folder.
        QVERIFY(world_->serves.running(dir));
        // The tools got the run's key on their standard input, and nowhere on their command line.
        QCOMPARE(readAll(fakeRoot() + QStringLiteral("/key")), world_->watch.answerKeys().key(dir).toHex());
        QVERIFY(!readAll(fakeRoot() + QStringLiteral("/calls")).contains(world_->watch.answerKeys().key(dir).toHex()));

        // Leaves the folder as an earlier stop would. A job prepared again under the same id uses
        // the same folder, and the old stop file must not end the new run.
        writeFile(dir + QStringLiteral("/STOP"), "stop\n");
        const auto second = await(prepareWith(world_->context(), node_, script_, QStringLiteral("job 5"), QStringLiteral("claude-code"),
                                              QDir::homePath(), QStringLiteral("command")), QLTest::waitMs);
        QVERIFY(second.ok() && second.value->ready);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/STOP")));

        // The tools started by the preparation go on running until they are ended here. The
        // process may take a moment to go, hence the wait.
        world_->serves.end(dir);
        QVERIFY(waitUntil([&] { return !world_->serves.running(dir); }, QLTest::waitMs));
    }

    void theToolsStayOff_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("computer false with why") << QByteArray("{\"computer\":false,\"why\":\"Wayland here.\"}\n") << QByteArray("0")
                                                 << QStringLiteral("Wayland here.");
        // A refusal without a why passes on no reason; the "did not start" sentence is kept for
        // the two rows below.
        QTest::newRow("computer false, silent") << QByteArray("{\"computer\":false}\n") << QByteArray("0") << QString();
        // The exit status goes before the output: computer is true here, but status 1 means that
        // the launch is not used.
        QTest::newRow("a failed run") << QByteArray("{\"computer\":true}\n") << QByteArray("1") << didNotStartSentence();
        QTest::newRow("nothing readable") << QByteArray("just words\n") << QByteArray("0") << didNotStartSentence();
    }
    void theToolsStayOff() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, status);
        QFETCH(QString, reason);
        fake(QStringLiteral("launch.out"), output);
        fake(QStringLiteral("launch.status"), status);
        const auto prepared = await(prepareWith(world_->context(), node_, script_, QStringLiteral("j"), QStringLiteral("codex-cli"), QDir::homePath(),
                                                QStringLiteral("command")), QLTest::waitMs);
        // Staying off is an ordinary result with ready false, not an error, so a job can go on
        // without the tools.
        QVERIFY(prepared.ok());
        QVERIFY(!prepared.value->ready);
        QCOMPARE(prepared.value->reason.value_or(QString()), reason);
        // With no usable launch, no tools process may be left behind for this folder.
        QVERIFY(!world_->serves.running(*PrivateFolder::root() + QStringLiteral("/computer/j")));
    }

    void aMissingScriptIsToldAndTheFolderLeftAlone() {
        world_->script = std::nullopt;  // a copy without the script
        // Unlike prepareWith, prepare is given no node or script path, so the missing script shows
        // here.
        const auto prepared = await(prepare(world_->context(), QStringLiteral("j9"), QStringLiteral("claude-code"), QDir::homePath(), QStringLiteral("command")));
        QVERIFY(prepared.ok());
        QCOMPARE(prepared.value->reason.value_or(QString()),
                 QStringLiteral("This copy of quorlith is missing its computer tools, so the job runs without them."));
        // The same gap seen from runJob: it succeeds with an empty optional, meaning that the
        // tools did not take the job, and raises no error.
        const auto ran = await(runJob(world_->context(), claimed(QStringLiteral("j9")), QStringLiteral("anthropic"), QStringLiteral("m"), {},
                                      QStringLiteral("command"), QStringLiteral("p"), std::make_shared<JobControl>(60, testKillGrace), nullptr));
        QVERIFY(ran.ok());
        QVERIFY(!*ran.value);
        // Neither call may leave a folder behind for a job the tools never took.
        QVERIFY(!QFileInfo::exists(*PrivateFolder::root() + QStringLiteral("/computer/j9")));
    }

    // --- The job run ----------------------------------------------------------------------------------

    void aJobRunGetsItsDocumentAndGivesTheResult() {
        // The endpoint in the job document is derived from this host: the path /v1/messages is
        // added to it, as compared further down.
        world_->hosts.setHost(QStringLiteral("anthropic"), QUrl(QStringLiteral("http://127.0.0.1:9")));
        // The record names no model, so the answer must carry the requested "claude-x".
        fake(QStringLiteral("job.out"), "{\"type\":\"result\",\"ok\":true,\"output\":\"Done\"}\n");
        // Events for the tail to read during the run. The start event gives no step and the action
        // gives one, numbered 2000 + 2.
        fake(QStringLiteral("events.in"), "{\"kind\":\"start\",\"seq\":1}\n{\"kind\":\"action\",\"seq\":2,\"say\":\"Clicked\",\"tool\":\"click\"}\n");
        auto control = std::make_shared<JobControl>(60, testKillGrace);
        // The workspace has to turn up again as a request header, while the token travels among
        // the document's values.
        const QMap<QString, QString> values{{QStringLiteral("token"), QStringLiteral("sk-secret")},
                                            {QStringLiteral("workspace"), QStringLiteral("wrkspc_abc123")}};
        const auto ran = await(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-8")), QStringLiteral("anthropic"),
                                          QStringLiteral("claude-x"), values, QStringLiteral("command"), QStringLiteral("Tidy it"),
                                          control, sink()), QLTest::waitMs);
        QVERIFY2(ran.ok(), qPrintable(ran.errorText()));
        // Three layers are checked in turn: the call had no error, the optional holds an answer,
        // and that answer says ok.
        QVERIFY(*ran.value);
        QVERIFY((*ran.value)->ok);
        QCOMPARE((*ran.value)->output.value_or(QString()), QStringLiteral("Done"));
        QCOMPARE((*ran.value)->model.value_or(QString()), QStringLiteral("claude-x"));

        const QString dir = *PrivateFolder::root() + QStringLiteral("/computer/job-8");
        // The control learns the stop file's path from the run, which is how a later stop can
        // reach the tools.
        QCOMPARE(control->stopFile().value_or(QString()), dir + QStringLiteral("/STOP"));
        const QJsonObject doc = jsonObject(readAll(fakeRoot() + QStringLiteral("/job.json")));
        // The engine is "key:" followed by the provider's id.
        QCOMPARE(doc.value(QStringLiteral("engine")).toString(), QStringLiteral("key:anthropic"));
        QCOMPARE(doc.value(QStringLiteral("model")).toString(), QStringLiteral("claude-x"));
        QCOMPARE(doc.value(QStringLiteral("prompt")).toString(), QStringLiteral("Tidy it"));
        QCOMPARE(doc.value(QStringLiteral("mode")).toString(), QStringLiteral("command"));
        QCOMPARE(doc.value(QStringLiteral("toolset")).toString(), QStringLiteral("full"));
        QCOMPARE(doc.value(QStringLiteral("job")).toString(), QStringLiteral("job-8"));
        QCOMPARE(doc.value(QStringLiteral("dir")).toString(), dir);
        QCOMPARE(doc.value(QStringLiteral("values")).toObject().value(QStringLiteral("token")).toString(), QStringLiteral("sk-secret"));
        QCOMPARE(doc.value(QStringLiteral("approvals")), QJsonValue(true));
        // 64 hex digits are a key of 32 bytes.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(doc.value(QStringLiteral("answerKey")).toString()).hasMatch());
        QCOMPARE(doc.value(QStringLiteral("endpoint")).toString(), QStringLiteral("http://127.0.0.1:9/v1/messages"));
        QCOMPARE(doc.value(QStringLiteral("headers")).toObject().value(QStringLiteral("anthropic-workspace-id")).toString(),
                 QStringLiteral("wrkspc_abc123"));
        // Neither the key nor the job's words are on the command line.
        const QByteArray calls = readAll(fakeRoot() + QStringLiteral("/calls"));
        QVERIFY(!calls.contains("sk-secret") && !calls.contains(doc.value(QStringLiteral("answerKey")).toString().toUtf8()));

        // The tail read the events written before the end, then ended the watch and the run's key.
        QVERIFY(waitUntil([&] { return steps_.size() == 1; }, QLTest::waitMs));
        QCOMPARE(steps_.first().n, 2002);
        QCOMPARE(steps_.first().text, QStringLiteral("Clicked"));
        QVERIFY(!world_->watch.job());
        // The last words outlive the watch: the job is gone by now, but last() still gives them.
        QCOMPARE(world_->watch.last(), QStringLiteral("Clicked"));
        QVERIFY(world_->watch.answerKeys().key(dir).isEmpty());
    }

    void aRefusalIsARunError() {
        // The JSON line is skipped and the plain line after it becomes the error's words. No
        // job.out is planted, so there is no record to go before it.
        fake(QStringLiteral("job.err"), "{\"debug\":1}\nThis computer has no screen for that.\n");
        fake(QStringLiteral("job.status"), "2");
        const auto ran = await(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-9")), QStringLiteral("openai"),
                                          QStringLiteral("gpt"), {}, QStringLiteral("command"), QStringLiteral("p"),
                                          std::make_shared<JobControl>(60, testKillGrace), sink()), QLTest::waitMs);
        // A refusal arrives as an error of the awaited call, not as a result with ok false.
        const auto error = ran.errorAs<RunError>();
        QVERIFY(error);
        QCOMPARE(error->words, QStringLiteral("This computer has no screen for that."));
        QCOMPARE(error->reason.value_or(QString()), QStringLiteral("refused"));
    }

    void theTimeLimitAndAStopEndTheRun() {
        fake(QStringLiteral("job.hang"), "1");
        // The limit is one second, which comes back as the detail "1".
        const auto timed = await(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-10")), QStringLiteral("openai"),
                                            QStringLiteral("gpt"), {}, QStringLiteral("command"), QStringLiteral("p"),
                                            std::make_shared<JobControl>(1, testKillGrace), sink()), QLTest::waitMs);
        QVERIFY(timed.errorAs<RunError>());
        QCOMPARE(timed.errorAs<RunError>()->reason.value_or(QString()), QStringLiteral("timeout"));
        QCOMPARE(timed.errorAs<RunError>()->detail.value_or(QString()), QStringLiteral("1"));

        auto control = std::make_shared<JobControl>(60, testKillGrace);
        // Started without waiting for its end, so that the test can stop it halfway.
        auto stopped = begin(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-11")), QStringLiteral("openai"),
                                        QStringLiteral("gpt"), {}, QStringLiteral("command"), QStringLiteral("p"), control, sink()));
        // Waits for the process to exist, so that the stop meets a running job and not one still
        // being prepared.
        QVERIFY(waitUntil([&] { return control->pid() > 0; }, QLTest::waitMs));
        control->stop(JobControl::By::owner);
        QVERIFY(waitUntil([&] { return stopped->finished; }, QLTest::waitMs));
        QCOMPARE(stopped->errorText(), QStringLiteral("Stopped on this Mac."));
        // The job control told the tools too, through the folder's stop file.
        QCOMPARE(readAll(*PrivateFolder::root() + QStringLiteral("/computer/job-11/STOP")), QByteArray("stop\n"));
    }

    // An empty optional without an error tells the caller that the job was not run here, and a
    // single step tells the owner.
    void aProviderTheToolsCannotCallFallsBack() {
        const auto ran = await(runJobWith(world_->context(), node_, script_, claimed(QStringLiteral("job-12")), QStringLiteral("gemini"),
                                          QStringLiteral("g"), {}, QStringLiteral("command"), QStringLiteral("p"),
                                          std::make_shared<JobControl>(60, testKillGrace), sink()), QLTest::waitMs);
        QVERIFY(ran.ok());
        QVERIFY(!*ran.value);
        QCOMPARE(steps_.size(), 1);
        // This number lies below those of steps made from events, which are 2000 plus the event's
        // seq.
        QCOMPARE(steps_.first().n, 97);
        QCOMPARE(steps_.first().status, QStringLiteral("done"));
        QCOMPARE(steps_.first().kind, QStringLiteral("other"));
    }
};

QL_TEST(ComputerAgentTest)
#include "tst_ComputerAgent.moc"
