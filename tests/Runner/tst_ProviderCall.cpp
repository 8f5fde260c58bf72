#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerHttp.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestMain.h"

#include <QTest>

using RunnerTest::jsonOf;

namespace {

QString errorOf(const Outcome<QString>& outcome) {
    if (const auto error = outcome.errorAs<RunError>()) return error->words;
    return QStringLiteral("<no RunError>");
}

}

class TestProviderCall : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakeService> provider;
    QNetworkAccessManager network;
    RunnerNet net;

private Q_SLOTS:
    void init() {
        provider = std::make_unique<FakeService>();
        net = RunnerTest::quietNet(network);
        for (const char* id : {"anthropic", "gemini", "openai"}) net.hosts.setHost(QString::fromLatin1(id), provider->base());
    }
    void cleanup() {
        provider.reset();
    }

    void requestShapes() {
        provider->on("POST", "/v1/messages",
                     FakeService::Response::json(R"({"content":[{"type":"thinking","thinking":"hm"},{"type":"text","text":"A"},{"type":"text","text":"B"}]})"));
        auto answer = await(askProvider(net, "anthropic", {{"token", "sk-ant-secret"}, {"workspace", " wrkspc_abc123 "}}, "claude-x", "Hi"));
        QCOMPARE(*answer.value, QStringLiteral("AB"));
        const auto sent = provider->requests("POST", "/v1/messages").first();
        QCOMPARE(sent.header("x-api-key"), QStringLiteral("sk-ant-secret"));
        QCOMPARE(sent.header("anthropic-version"), QStringLiteral("2026-10-21"));
        QCOMPARE(sent.header("anthropic-workspace-id"), QStringLiteral("wrkspc_abc123"));
        QCOMPARE(jsonOf(sent.body), (QJsonObject{{"model", "claude-x"}, {"max_tokens", 4096},
                                                 {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Hi"}}}}}));

        provider->on("POST", "/v1beta/models/gemini-2.5-pro:generateContent",
                     FakeService::Response::json(R"({"candidates":[{"content":{"parts":[{"text":"G"},{"text":"!"}]}}]})"));
        answer = await(askProvider(net, "gemini", {{"token", "AIzaKey"}}, "gemini-2.5-pro", "Hi"));
        QCOMPARE(*answer.value, QStringLiteral("G!"));
        const auto gemini = provider->requests("POST", "/v1beta/models/gemini-2.5-pro:generateContent").first();
        QCOMPARE(gemini.header("x-goog-api-key"), QStringLiteral("AIzaKey"));
        QVERIFY(!jsonOf(gemini.body).contains("model"));
        QCOMPARE(errorOf(await(askProvider(net, "gemini", {}, "bad name", "Hi"))), QStringLiteral("That Gemini model name is not valid."));

        // A local id takes its base from the key fields, with the slash trimmed and no bearer without a token.
        provider->on("POST", "/v1/chat/completions", FakeService::Response::json(R"({"choices":[{"message":{"content":" x "}}]})"));
        answer = await(askProvider(net, "vllm", {{"baseUrl", provider->base().toString() + "/v1/"}}, "m", "Hi"));
        QCOMPARE(*answer.value, QStringLiteral(" x "));
        QVERIFY(!provider->requests("POST", "/v1/chat/completions").last().hasHeader("Authorization"));
        QCOMPARE(errorOf(await(askProvider(net, "vllm", {}, "m", "Hi"))), QStringLiteral("This Mac cannot use vllm keys yet."));
        QCOMPARE(errorOf(await(askProvider(net, "nobody", {}, "m", "Hi"))), QStringLiteral("This Mac cannot use nobody keys yet."));
    }

    void errorSentences_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("words");
        QTest::newRow("key refused") << "anthropic" << 401
                                     << QByteArray(R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})")
                                     << "The Anthropic key was refused: invalid x-api-key. Check the key on the Models page.";
        QTest::newRow("overloaded beats rate limit") << "anthropic" << 429 << QByteArray(R"({"error":{"message":"Overloaded"}})")
                                                     << "Anthropic is busy right now. Try again in a minute.";
        QTest::newRow("no credit") << "openai" << 400 << QByteArray(R"({"error":{"type":"insufficient_quota","message":"You exceeded"}})")
                                   << "The OpenAI key was refused: You exceeded. Add credits in the OpenAI console.";
        QTest::newRow("402 without a body") << "openai" << 402 << QByteArray()
                                            << "The OpenAI key was refused: it has no credit left. Add credits in the OpenAI console.";
        QTest::newRow("key echoed back") << "openai" << 401 << QByteArray(R"({"error":{"message":"Bad key sk-test-0123456789abcdef."}})")
                                         << "The OpenAI key was refused: Bad key [key]. Check the key on the Models page.";
        QTest::newRow("bearer masked") << "openai" << 400 << QByteArray(R"({"error":{"message":"header Bearer abc.def was wrong"}})")
                                       << "OpenAI turned the request down (400): header Bearer [key] was wrong. Try again, and if it "
                                          "keeps happening check the model name on the Models page.";
        QTest::newRow("embedded 429 in a 200") << "openai" << 200 << QByteArray(R"({"error":{"code":"429","message":"slow"}})")
                                               << "OpenAI is limiting how fast this key can ask: slow. Try again in a minute.";
        QTest::newRow("embedded without a code") << "openai" << 200 << QByteArray(R"({"error":{"message":"odd"}})")
                                                 << "OpenAI had an error on its side (502): odd. Try again in a minute.";
        QTest::newRow("empty answer") << "anthropic" << 200 << QByteArray(R"({"content":[{"type":"thinking"}],"error":null})")
                                      << "Anthropic sent an empty answer.";
        // A code no qint64 holds is read as a number, never converted to one.
        QTest::newRow("code beyond qint64") << "openai" << 400 << QByteArray(R"({"error":{"code":1e300,"message":"bad"}})")
                                            << "OpenAI turned the request down (400): bad. Try again, and if it keeps happening check "
                                               "the model name on the Models page.";
        QTest::newRow("plain text body") << "openai" << 503 << QByteArray("Service Unavailable")
                                         << "OpenAI is busy right now. Try again in a minute.";
        // A body that is JSON of no object shape, or not text at all, lends the sentence no words.
        QTest::newRow("bare JSON number") << "openai" << 418 << QByteArray("42")
                                          << "OpenAI turned the request down (418). Try again, and if it keeps happening check the "
                                             "model name on the Models page.";
        QTest::newRow("bytes that are no UTF-8") << "openai" << 418 << QByteArray("bad \xff\xfe bytes")
                                                 << "OpenAI turned the request down (418). Try again, and if it keeps happening check "
                                                    "the model name on the Models page.";
        QTest::newRow("JSON text in a text body") << "openai" << 500 << QByteArray(R"("just words")")
                                                  << "OpenAI had an error on its side (500). Try again in a minute.";
    }
    void errorSentences() {
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, words);
        const QString path = id == QLatin1String("anthropic") ? QStringLiteral("/v1/messages") : QStringLiteral("/v1/chat/completions");
        provider->on("POST", path, FakeService::Response::json(body, status));
        QCOMPARE(errorOf(await(askProvider(net, id, {{"token", "sk-test-0123456789abcdef"}}, "m", "Hi"))), words);
    }

    void longMessagesAreCut() {
        const QString cleaned = cleanProviderText(QString(300, QLatin1Char('a')), {}, 160);
        QCOMPARE(cleaned, QString(157, QLatin1Char('a')) + QStringLiteral("..."));
        QCOMPARE(cleanProviderText(QStringLiteral("line\none\ttab.!"), {}, 160), QStringLiteral("line one tab"));
    }

    void noAnswerIsTheRequestsOwnFailure() {
        net.hosts.setHost("openai", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
        const auto outcome = await(askProvider(net, "openai", {{"token", "t"}}, "m", "Hi"));
        QVERIFY(outcome.errorAs<RequestFailure>());
        QVERIFY(outcome.errorAs<RequestFailure>()->nothingAnswered());
    }

    void localServers() {
        net.ports = LocalModels::Ports{closedPort(), closedPort()};
        QString home = QDir::homePath();
        LocalModels::Scan scan = *await(LocalModels::scan(net)).value;
        QVERIFY(scan.servers.isEmpty());
        QCOMPARE(scan.notes, (QStringList{"Ollama is not installed here.", "LM Studio is not installed here."}));
        RunnerTest::writeTool(QStringLiteral("ollama"), QStringLiteral("exit 0\n"));
        scan = *await(LocalModels::scan(net)).value;
        QCOMPARE(scan.notes.first(), QStringLiteral("Ollama is installed here but not running (nothing answered on port 11434)."));
        QFile::remove(home + QStringLiteral("/.local/bin/ollama"));

        // 250 models listed: the first 200 are reported, in Ollama's order; an entry without a name is left out.
        QJsonArray models{QJsonObject{{"size", 1}}, QJsonObject{{"name", "named"}}};
        for (int i = 0; i < 250; ++i) models.append(QJsonObject{{"model", QStringLiteral("m%1").arg(i)}, {"size", i}});
        provider->on("GET", "/api/tags", FakeService::Response::json(QJsonDocument(QJsonObject{{"models", models}}).toJson()));
        provider->on("GET", "/v1/models", FakeService::Response::json(R"({"data":[{"id":"lm-a"},{"name":"no id"}]})"));
        net.ports = LocalModels::Ports{provider->port(), provider->port()};
        scan = *await(LocalModels::scan(net)).value;
        QCOMPARE(scan.servers.size(), 2);
        QCOMPARE(scan.servers.first().models.size(), 200);
        QCOMPARE(scan.servers.first().models.first(), (LocalModels::Model{"named", std::nullopt}));
        QCOMPARE(scan.servers.last().models, (QList<LocalModels::Model>{{"lm-a", std::nullopt}}));
        const QJsonObject body = LocalModels::reportBody("machine-1", scan);
        QCOMPARE(body.value("servers").toArray().first().toObject().value("baseUrl").toString(),
                 QStringLiteral("http://localhost:%1/v1").arg(provider->port()));
        QVERIFY(body.value("notes").toArray().isEmpty());

        // A pull refused by Ollama, and an answer from a closed Ollama.
        provider->on("POST", "/api/pull", FakeService::Response::json(QJsonDocument(QJsonObject{{"error", QString(300, 'e')}}).toJson(), 404));
        const LocalModels::PullOutcome pulled = *await(LocalModels::pull(net, "qwen3:4b", 60)).value;
        QVERIFY(!pulled.downloaded);
        QCOMPARE(pulled.sentence, QStringLiteral("Ollama could not get qwen3:4b (") + QString(160, 'e') + QStringLiteral("). Nothing else was changed."));
        const int closed = closedPort();
        net.ports = LocalModels::Ports{closed, closed};
        QCOMPARE(errorOf(await(LocalModels::answer(net, "ollama", "llama3.2:3b", "Hi"))),
                 QStringLiteral("Ollama is not running on this Mac (nothing answered on http://127.0.0.1:%1/v1). Open it here, then "
                                "send the job again.").arg(closed));
    }

    // Ollama's answer to a pull: only a 2xx with "status" "success" is a download; else the reason is
    // the answer's "error" (its first 160 characters) or the status it gave.
    void pullAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("success") << 200 << QByteArray(R"({"status":"success"})") << true
                                 << "qwen3:4b is on this computer now. Pick it in the model list.";
        QTest::newRow("2xx without a status") << 200 << QByteArray("{}") << false
                                              << "Ollama could not get qwen3:4b (Ollama answered 200). Nothing else was changed.";
        QTest::newRow("success word on an error status") << 500 << QByteArray(R"({"status":"success"})") << false
                                                         << "Ollama could not get qwen3:4b (Ollama answered 500). Nothing else was changed.";
        QTest::newRow("error text") << 404 << QByteArray(R"({"error":"no such model"})") << false
                                    << "Ollama could not get qwen3:4b (no such model). Nothing else was changed.";
        QTest::newRow("not JSON") << 502 << QByteArray("<html>") << false
                                  << "Ollama could not get qwen3:4b (Ollama answered 502). Nothing else was changed.";
    }
    void pullAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, downloaded);
        QFETCH(QString, sentence);
        const LocalModels::PullOutcome outcome = LocalModels::pullOutcome(QStringLiteral("qwen3:4b"), status, body);
        QCOMPARE(outcome.downloaded, downloaded);
        QCOMPARE(outcome.sentence, sentence);
    }

    // Only Ollama and only a listed tag, written exactly, is offered for download.
    void offeredPulls() {
        using Pull = LocalModels::Pull;
        QCOMPARE(LocalModels::offeredPull(Pull{QStringLiteral("ollama"), QStringLiteral("llama3.2:3b")}), std::optional<QString>(QStringLiteral("llama3.2:3b")));
        QVERIFY(!LocalModels::offeredPull(Pull{QStringLiteral("ollama"), QStringLiteral("Llama3.2:3b")}));
        QVERIFY(!LocalModels::offeredPull(Pull{QStringLiteral("lm-studio"), QStringLiteral("llama3.2:3b")}));
        QVERIFY(!LocalModels::offeredPull(Pull{std::nullopt, QStringLiteral("llama3.2:3b")}));
        QVERIFY(!LocalModels::offeredPull(Pull{QStringLiteral("ollama"), std::nullopt}));
        QVERIFY(!LocalModels::offeredPull(std::nullopt));
        // A list answered without its "models", and one answered empty.
        QVERIFY(!LocalModels::ollamaModels(R"({"data":[]})"));
        QVERIFY(!LocalModels::ollamaModels(R"({"models":[{"model":"a"},"b"]})"));
        QCOMPARE(LocalModels::ollamaModels(R"({"models":[]})"), std::optional<QList<LocalModels::Model>>(QList<LocalModels::Model>{}));
    }

    // A size no qint64 holds, or one below zero, is reported as no size (converting it was undefined).
    void localModelSizesOutOfRange() {
        provider->on("GET", "/api/tags", FakeService::Response::json(R"({"models":[{"name":"huge","size":1e300},
            {"name":"negative","size":-5},{"name":"edge","size":9.3e18},{"name":"real","size":2019393189}]})"));
        net.ports = LocalModels::Ports{provider->port(), closedPort()};
        const LocalModels::Scan scan = *await(LocalModels::scan(net)).value;
        QCOMPARE(scan.servers.size(), 1);
        QCOMPARE(scan.servers.first().models,
                 (QList<LocalModels::Model>{{"huge", std::nullopt}, {"negative", std::nullopt}, {"edge", std::nullopt},
                                            {"real", qint64(2019393189)}}));
    }
};

QL_TEST(TestProviderCall)
#include "tst_ProviderCall.moc"
