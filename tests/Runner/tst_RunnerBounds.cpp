#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerHttp.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using RunnerTest::home;
using RunnerTest::writeScript;

namespace {

constexpr double testKillGrace = 0.3;

QString errorOf(const Outcome<QString>& outcome) {
    if (const auto error = outcome.errorAs<RunError>()) return error->words;
    if (const auto failure = outcome.errorAs<RequestFailure>()) return failure->text();
    return QStringLiteral("<no failure>");
}

Outcome<JobResult> runTool(const QString& engine, const QString& body, const QString& prompt) {
    const QString path = writeScript(home(QStringLiteral("tools/") + engine), body);
    return await(CLIRun::run(engine, path, prompt, std::nullopt, Toolset::full, QDir::homePath(), {}, std::nullopt, std::nullopt,
                             std::nullopt, std::make_shared<JobControl>(60, testKillGrace), std::nullopt, {}, {}),
                 60000);
}

}

// What the runner takes in and hands on is held to bounds: where keys and prompts may go, how much of
// an answer is read, what a tool's output may say to the service, and a prompt a tool cannot take.
class TestRunnerBounds : public QObject, RunnerRig {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() {
        qunsetenv("QL_TEST_API_KEY");
        tearDown();
    }

    // A key and a prompt go out over https, or in the clear only to a server on this computer.
    void providerAddresses_data() {
        QTest::addColumn<QString>("base");  // "{port}": the stand-in provider's port
        QTest::addColumn<bool>("sent");
        QTest::newRow("http to another host") << "http://example.test/v1" << false;
        QTest::newRow("http to a private address") << "http://10.0.0.7:{port}/v1" << false;
        QTest::newRow("a loopback look-alike name") << "http://127.0.0.1.example.test:{port}/v1" << false;
        QTest::newRow("loopback address") << "http://127.0.0.1:{port}/v1" << true;
        QTest::newRow("localhost") << "http://LocalHost:{port}/v1" << true;
    }
    void providerAddresses() {
        QFETCH(QString, base);
        QFETCH(bool, sent);
        service->on("POST", QStringLiteral("/v1/chat/completions"), FakeService::Response::json(R"({"choices":[{"message":{"content":"ok"}}]})"));
        base.replace(QStringLiteral("{port}"), QString::number(service->base().port()));
        const auto answer = await(askProvider(world->net, QStringLiteral("openai-compatible"),
                                              {{QStringLiteral("baseUrl"), base}, {QStringLiteral("token"), QStringLiteral("sk-test-0123456789abcdef")}},
                                              QStringLiteral("m"), QStringLiteral("Hi")));
        if (sent) {
            QVERIFY2(answer.ok(), qPrintable(errorOf(answer)));
            QCOMPARE(*answer.value, QStringLiteral("ok"));
        } else {
            QCOMPARE(errorOf(answer), QStringLiteral("This Mac sends openai-compatible keys and prompts only over https, and the "
                                                     "address it was given is plain http. Nothing was sent."));
        }
        QCOMPARE(service->count("POST", QStringLiteral("/v1/chat/completions")), sent ? 1 : 0);
        QVERIFY(isSafeProviderAddress(QUrl(QStringLiteral("https://api.example.test/v1"))));
        QVERIFY(isSafeProviderAddress(QUrl(QStringLiteral("http://[::1]:8080/v1"))));
        QVERIFY(!isSafeProviderAddress(QUrl(QStringLiteral("ftp://127.0.0.1/v1"))));
    }

    // An answer is read up to its bound (32 MB for every caller here); a larger one ends the request
    // as no answer, with a sentence that says why; one at the bound is read whole.
    void anAnswerPastTheBoundIsNotRead() {
        service->on("POST", QStringLiteral("/v1/chat/completions"), FakeService::Response::json(QByteArray(2 * 1024 * 1024, 'x')));
        QUrl url = service->base();
        url.setPath(QStringLiteral("/v1/chat/completions"));
        const auto cut = await(RunnerHttp::send(world->net.manager, QNetworkRequest(url), "POST", QByteArray("{}"), 60, {}, 1024 * 1024), 60000);
        QVERIFY(cut.value->tooLarge);
        QVERIFY(!cut.value->isHttp);
        QVERIFY(cut.value->body.isEmpty());
        QCOMPARE(RequestFailure(*cut.value).text(), QStringLiteral("The answer was larger than 32 MB, so this Mac stopped reading it."));
        const auto whole = await(RunnerHttp::send(world->net.manager, QNetworkRequest(url), "POST", QByteArray("{}"), 60, {}, 2 * 1024 * 1024), 60000);
        QVERIFY(whole.value->isHttp);
        QCOMPARE(whole.value->body.size(), 2 * 1024 * 1024);
        QCOMPARE(RunnerHttp::bodyCap, qint64(32) * 1024 * 1024);
    }

    // What a tool printed reaches the service as the job's error and log with its keys masked: a key
    // from its environment, provider-shaped keys and bearer tokens; the lines stay.
    void aToolsLogLeavesMasked() {
        qputenv("QL_TEST_API_KEY", "plain-secret-value-42");
        const auto outcome = runTool(QStringLiteral("codex-cli"),
                                     QStringLiteral("cat > /dev/null\n"
                                                    "echo 'starting with plain-secret-value-42' >&2\n"
                                                    "echo 'Error: sk-proj-ABCDEFGHIJKLMNOP1234 refused (Bearer eyJhbGciOi.x.y)' >&2\n"
                                                    "exit 1\n"),
                                     QStringLiteral("Hi"));
        const auto error = outcome.errorAs<RunError>();
        QVERIFY(error);
        QCOMPARE(error->words, QStringLiteral("Codex stopped with an error on this Mac: Error: [key] refused (Bearer [key]"));
        QCOMPARE(error->log.value_or(QString()),
                 QStringLiteral("starting with [key]\nError: [key] refused (Bearer [key]\n"));
    }

    // Muse Code takes the prompt as one argument: one the kernel would refuse is refused with a
    // sentence before anything starts; one just under the limit runs.
    void museCodesPromptLimit_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("runs");
        QTest::newRow("just under 128 KiB") << 128 * 1024 - 1 << true;
        QTest::newRow("128 KiB") << 128 * 1024 << false;
    }
    void museCodesPromptLimit() {
        QFETCH(int, bytes);
        QFETCH(bool, runs);
        // "é" is two bytes in UTF-8: the limit counts bytes, not characters.
        const QString prompt = QString(bytes / 2, QChar(0xE9)) + QString(bytes % 2, QLatin1Char('a'));
        QCOMPARE(prompt.toUtf8().size(), bytes);
        const auto outcome = runTool(QStringLiteral("muse-code"), QStringLiteral("touch \"$RECORDS/muse.ran\"\necho done\n"), prompt);
        QCOMPARE(QFile::exists(RunnerTest::record(QStringLiteral("muse.ran"))), runs);
        if (runs) {
            QVERIFY2(outcome.ok(), outcome.errorAs<RunError>() ? qPrintable(outcome.errorAs<RunError>()->words) : "failed");
            QCOMPARE(outcome.value->output.value_or(QString()), QStringLiteral("done"));
        } else {
            QCOMPARE(outcome.errorAs<RunError>()->words,
                     QStringLiteral("This job's prompt is longer than Muse Code can take (128 KiB), so nothing ran. Send a shorter "
                                    "prompt or pick another AI for it."));
        }
    }
};

QL_TEST(TestRunnerBounds)
#include "tst_RunnerBounds.moc"
