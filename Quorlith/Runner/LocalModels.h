#pragma once

#include "Quorlith/Runner/Cancellation.h"
// Pull, the job input's download request, is a wire record declared with the runner's other records.
#include "Quorlith/Wire/RunnerRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

struct RunnerNet;

// The two local model servers a job can name on this computer, Ollama and LM Studio: which answer and
// with which models, where each listens, downloads of offered models through Ollama, and answers
// through their OpenAI-compatible chat. No state of its own; every scan asks the servers again.
namespace LocalModels {

struct Model {
    QString id;
    std::optional<qint64> sizeBytes;  // only Ollama reports one
    friend bool operator==(const Model&, const Model&) = default;
};

struct Server {
    QString provider;  // "ollama", "lm-studio"
    QString baseUrl;   // the "localhost" form reported to the service
    QList<Model> models;
    friend bool operator==(const Server&, const Server&) = default;
};

struct Scan {
    QList<Server> servers;
    QStringList notes;
};

struct PullOutcome {
    bool downloaded = false;
    QString sentence;
};

// The ports the servers listen on: the standard ones, or a deployment's settings ("QLLocalPort_ollama",
// "QLLocalPort_lm_studio" in the environment), or what the runner's owner sets.
struct Ports {
    int ollama = 11434;
    int lmStudio = 1234;
    // The standard ports as the deployment's settings move them.
    [[nodiscard]] static Ports configured();
    // The port of a server id; 0 for any other id.
    [[nodiscard]] int of(const QString& provider) const;
};

// "Ollama", "LM Studio"; nothing for any other id.
[[nodiscard]] std::optional<QString> displayNames(const QString& provider);
// The address this computer uses, "http://127.0.0.1:11434/v1"; nothing for an id without a server.
[[nodiscard]] std::optional<QString> baseURL(const QString& provider, const Ports& ports);
// The address reported to the service, "http://localhost:11434/v1".
[[nodiscard]] std::optional<QString> reportURL(const QString& provider, const Ports& ports);
[[nodiscard]] const QStringList& offeredModels();
// The model to download, or nothing: only offered Ollama models, compared exactly.
[[nodiscard]] std::optional<QString> offeredPull(const std::optional<Pull>& pull);
// Whether the server's program is on this computer (a file in the tool folders or a known place).
[[nodiscard]] bool isInstalled(const QString& provider, const QStringList& toolFolders, const QString& home);

// The most models read from one server's list; the rest are left out.
inline constexpr qsizetype modelLimit = 200;

// What a server's model list says (the body of its 2xx answer, which the request read at most
// RunnerHttp::bodyCap bytes of): Ollama's "/api/tags" and LM Studio's "/v1/models", at most modelLimit
// models; nothing when the body is not such a list.
[[nodiscard]] std::optional<QList<Model>> ollamaModels(const QByteArray& body);
[[nodiscard]] std::optional<QList<Model>> lmStudioModels(const QByteArray& body);
// What Ollama's answer to a download of `model` (its status and body) means.
[[nodiscard]] PullOutcome pullOutcome(const QString& model, int status, const QByteArray& body);

// Asks both servers, Ollama first, 3 seconds each; never fails.
QCoro::Task<Scan> scan(RunnerNet net, CancelToken cancel = {});
// The body of the local-models report.
[[nodiscard]] QJsonObject reportBody(const QString& machine, const Scan& scan);
// Downloads an offered model through Ollama; never fails (every outcome is a flag and a sentence).
QCoro::Task<PullOutcome> pull(RunnerNet net, QString model, double timeout, CancelToken cancel = {});
// The local model's answer to the prompt; fails with RunError (or the request's own failure).
QCoro::Task<QString> answer(RunnerNet net, QString provider, QString model, QString prompt, CancelToken cancel = {});

}
