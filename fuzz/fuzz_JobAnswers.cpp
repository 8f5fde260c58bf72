#include "Quorlith/Runner/CLIRun.h"
#include "Quorlith/Runner/EngineSearch.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Wire/ServerText.h"
#include "fuzz/FuzzSupport.h"

#include <iterator>

// What a job's outside parties answer: the AI providers' APIs, the local model servers' lists and their
// download answer, Claude Code's sign-in status and its result line, and the service's stop answers.
// The input is cut at its first NUL into the answer's body and a byte that picks its HTTP status; every
// reader reads the same body. The oracles: a key never shows in a sentence made of an answer; a
// sentence is a short sentence; a model list keeps to its count and holds no size below zero; a stop
// is asked only by a 409.
namespace {

void fail(const char* what) { FuzzSupport::broken("job answers", what); }

constexpr int statuses[] = {200, 201, 0, 302, 400, 401, 402, 403, 404, 409, 429, 500, 502, 503, 529, 599};

const QString key = QStringLiteral("sk-fuzz-0123456789abcdef");
const QStringList keys{key, QStringLiteral("workspace-secret-42")};

// The longest sentence an error may be: the fixed words around a provider's text cut to its limit.
constexpr qsizetype sentenceLimit = 800;

void checkSentence(const QString& words) {
    for (const QString& value : keys)
        if (words.contains(value)) fail("a key shows in a sentence made of an answer");
    if (graphemeCount(words) > sentenceLimit) fail("a sentence made of an answer is not short");
}

void providers(int status, const QByteArray& body) {
    for (const char* provider : {"anthropic", "gemini", "openai", "ollama", "mistral"}) {
        try {
            (void)readProviderAnswer(QString::fromLatin1(provider), status, body, keys);
        } catch (const RunError& error) {
            checkSentence(error.words);
        }
    }
    const QString text = QString::fromUtf8(body);
    checkSentence(providerErrorWords(status, text, QStringLiteral("OpenAI"), keys));
    checkSentence(cleanProviderText(text, keys, 160));
}

void localModels(int status, const QByteArray& body) {
    for (const auto& models : {LocalModels::ollamaModels(body), LocalModels::lmStudioModels(body)}) {
        if (!models) continue;
        if (models->size() > LocalModels::modelLimit) fail("a model list holds more models than its limit");
        for (const LocalModels::Model& model : *models)
            if (model.sizeBytes && *model.sizeBytes < 0) fail("a model's size is below zero");
    }
    const LocalModels::PullOutcome outcome = LocalModels::pullOutcome(QStringLiteral("llama3.2:3b"), status, body);
    if (outcome.downloaded && (status < 200 || status > 299)) fail("a failed download reads as done");
    if (graphemeCount(outcome.sentence) > sentenceLimit) fail("a download's sentence is not short");
}

void tools(int status, const QByteArray& body) {
    const QString line = QString::fromUtf8(body);
    (void)claudeSignInStatus(line);
    try {
        const std::optional<JobResult> result = CLIRun::readClaudeResult(line, status, QStringLiteral("log"), std::nullopt, keys);
        if (result && (!result->ok || status != 0)) fail("a failed result line reads as an answer");
    } catch (const RunError& error) {
        checkSentence(error.words);
    }
}

void service(int status, const QByteArray& body) {
    if (isStopAnswer(status, body) && status != 409) fail("a stop was read from an answer that is not a 409");
    (void)isListedInStopJobs(body, QStringLiteral("job-1"));
    (void)isListedInStopJobs(body, QString());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype cut = input.indexOf('\0');
    const QByteArray body = cut < 0 ? input : input.left(cut);
    const uchar choice = cut < 0 || cut + 1 >= input.size() ? 0 : uchar(input.at(cut + 1));
    const int status = statuses[choice % std::size(statuses)];

    providers(status, body);
    localModels(status, body);
    // Claude Code's exit status: 0 with the first choices, a failure with the others.
    tools(choice % 4 == 0 ? 0 : 1, body);
    service(status, body);
    return 0;
}
