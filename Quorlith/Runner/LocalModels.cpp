#include "Quorlith/Runner/LocalModels.h"

#include "Quorlith/Runner/LoginShell.h"
#include "Quorlith/Runner/ProviderCall.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerHttp.h"
#include "Quorlith/Runner/RunnerNet.h"
#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>


namespace LocalModels {

namespace {

// A deployment (or the local stand-in) moves a server with "QLLocalPort_ollama" or "QLLocalPort_lm_studio".
int configuredPort(const char* variable, int standard) {
    bool number = false;
    const int port = qEnvironmentVariableIntValue(variable, &number);
    return number && port > 0 && port < 65536 ? port : standard;
}


QString address(const QString& host, int port, const QString& path) {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port).arg(path);
}

// A GET of a server's model list: the body of a 2xx answer, else nothing.
QCoro::Task<std::optional<QByteArray>> fetchList(QPointer<QNetworkAccessManager> manager, QString url, CancelToken cancel) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) co_return std::nullopt;
    const RunnerHttp::Answer answer = co_await RunnerHttp::send(manager, QNetworkRequest(parsed), "GET", std::nullopt, 3, cancel);
    if (!answer.isHttp || answer.status < 200 || answer.status > 299) co_return std::nullopt;
    co_return answer.body;
}

// The body's JSON object, else nothing.
std::optional<QJsonObject> objectOf(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

// The list under `key` when every entry of it is an object; nothing otherwise.
std::optional<QJsonArray> objectList(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray()) return std::nullopt;
    const QJsonArray list = value.toArray();
    for (const QJsonValue& entry : list)
        if (!entry.isObject()) return std::nullopt;
    return list;
}

std::optional<Model> modelFromTagsEntry(const QJsonObject& entry) {
    Model model;
    if (entry.value(QStringLiteral("model")).isString()) model.id = entry.value(QStringLiteral("model")).toString();
    else if (entry.value(QStringLiteral("name")).isString()) model.id = entry.value(QStringLiteral("name")).toString();
    else return std::nullopt;
    // A size is a count of bytes; a number beyond qint64 (or below zero) is no size, and converting it
    // would be undefined.
    const QJsonValue size = entry.value(QStringLiteral("size"));
    if (size.isDouble()) {
        const double bytes = size.toDouble();
        if (std::isfinite(bytes) && bytes >= 0 && bytes < 9223372036854775808.0) model.sizeBytes = qint64(bytes);
    }
    return model;
}

}

std::optional<QList<Model>> ollamaModels(const QByteArray& body) {
    const std::optional<QJsonObject> tags = objectOf(body);
    const std::optional<QJsonArray> list = tags ? objectList(*tags, QStringLiteral("models")) : std::nullopt;
    if (!list) return std::nullopt;
    QList<Model> models;
    for (const QJsonValue& entry : *list) {
        if (models.size() >= modelLimit) break;
        if (const auto model = modelFromTagsEntry(entry.toObject())) models.append(*model);
    }
    return models;
}

std::optional<QList<Model>> lmStudioModels(const QByteArray& body) {
    const std::optional<QJsonObject> object = objectOf(body);
    const std::optional<QJsonArray> list = object ? objectList(*object, QStringLiteral("data")) : std::nullopt;
    if (!list) return std::nullopt;
    QList<Model> models;
    for (const QJsonValue& entry : *list) {
        if (models.size() >= modelLimit) break;
        const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
        if (id.isString()) models.append(Model{id.toString(), std::nullopt});
    }
    return models;
}

PullOutcome pullOutcome(const QString& model, int status, const QByteArray& body) {
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    if (status >= 200 && status <= 299 && json.value(QStringLiteral("status")) == QLatin1String("success"))
        return PullOutcome{true, model + QStringLiteral(" is on this computer now. Pick it in the model list.")};
    const QJsonValue error = json.value(QStringLiteral("error"));
    const QString reason = error.isString() ? graphemeHead(error.toString(), 160) : QStringLiteral("Ollama answered ") + QString::number(status);
    return PullOutcome{false, QStringLiteral("Ollama could not get ") + model + QStringLiteral(" (") + reason +
                                  QStringLiteral("). Nothing else was changed.")};
}

Ports Ports::configured() {
    const Ports standard;
    return Ports{configuredPort("QLLocalPort_ollama", standard.ollama), configuredPort("QLLocalPort_lm_studio", standard.lmStudio)};
}

int Ports::of(const QString& provider) const {
    if (provider == QLatin1String("ollama")) return ollama;
    if (provider == QLatin1String("lm-studio")) return lmStudio;
    return 0;
}

std::optional<QString> displayNames(const QString& provider) {
    if (provider == QLatin1String("ollama")) return QStringLiteral("Ollama");
    if (provider == QLatin1String("lm-studio")) return QStringLiteral("LM Studio");
    return std::nullopt;
}

std::optional<QString> baseURL(const QString& provider, const Ports& ports) {
    const int port = ports.of(provider);
    if (port == 0) return std::nullopt;
    return address(QStringLiteral("127.0.0.1"), port, QStringLiteral("/v1"));
}

std::optional<QString> reportURL(const QString& provider, const Ports& ports) {
    const int port = ports.of(provider);
    if (port == 0) return std::nullopt;
    return address(QStringLiteral("localhost"), port, QStringLiteral("/v1"));
}

const QStringList& offeredModels() {
    static const QStringList models{
        QStringLiteral("llama3.2:3b"), QStringLiteral("llama3.1:8b"), QStringLiteral("qwen3:4b"),
        QStringLiteral("qwen3:8b"),    QStringLiteral("deepseek-r1:8b"), QStringLiteral("mistral:7b"),
        QStringLiteral("gemma3:4b"),   QStringLiteral("gemma3:12b"),  QStringLiteral("gpt-oss:20b"),
        QStringLiteral("phi4-mini:3.8b"), QStringLiteral("phi4:14b")};
    return models;
}

std::optional<QString> offeredPull(const std::optional<Pull>& pull) {
    if (!pull || !pull->provider || *pull->provider != QLatin1String("ollama") || !pull->model) return std::nullopt;
    if (!offeredModels().contains(*pull->model)) return std::nullopt;
    return pull->model;
}

bool isInstalled(const QString& provider, const QStringList& toolFolders, const QString& home) {
    const QString command = provider == QLatin1String("ollama") ? QStringLiteral("ollama") : QStringLiteral("lms");
    for (const QString& folder : toolFolders)
        if (QFileInfo::exists(folder + QLatin1Char('/') + command)) return true;
    const QStringList places =
        provider == QLatin1String("ollama")
            ? QStringList{QStringLiteral("/usr/bin/ollama"), QStringLiteral("/usr/local/bin/ollama"),
                          QStringLiteral("/home/linuxbrew/.linuxbrew/bin/ollama")}
            : QStringList{home + QStringLiteral("/.lmstudio/bin/lms")};
    for (const QString& place : places)
        if (QFileInfo::exists(place)) return true;
    return false;
}

QCoro::Task<Scan> scan(RunnerNet net, CancelToken cancel) {
    Scan result;
    const QString home = QDir::homePath();
    const QStringList folders = LoginShell::toolSearchPath();

    const std::optional<QByteArray> tags =
        co_await fetchList(net.manager, address(QStringLiteral("127.0.0.1"), net.ports.ollama, QStringLiteral("/api/tags")), cancel);
    if (const std::optional<QList<Model>> ollama = tags ? ollamaModels(*tags) : std::nullopt) {
        result.servers.append(Server{QStringLiteral("ollama"), *reportURL(QStringLiteral("ollama"), net.ports), *ollama});
    } else {
        result.notes << (isInstalled(QStringLiteral("ollama"), folders, home)
                             ? QStringLiteral("Ollama is installed here but not running (nothing answered on port 11434).")
                             : QStringLiteral("Ollama is not installed here."));
    }

    const std::optional<QByteArray> models =
        co_await fetchList(net.manager, address(QStringLiteral("127.0.0.1"), net.ports.lmStudio, QStringLiteral("/v1/models")), cancel);
    if (const std::optional<QList<Model>> lmStudio = models ? lmStudioModels(*models) : std::nullopt) {
        result.servers.append(Server{QStringLiteral("lm-studio"), *reportURL(QStringLiteral("lm-studio"), net.ports), *lmStudio});
    } else {
        result.notes << (isInstalled(QStringLiteral("lm-studio"), folders, home)
                             ? QStringLiteral("LM Studio is installed here but its server is not running (nothing answered "
                                              "on port 1234).")
                             : QStringLiteral("LM Studio is not installed here."));
    }
    co_return result;
}

QJsonObject reportBody(const QString& machine, const Scan& scan) {
    QJsonArray servers;
    for (const Server& server : scan.servers) {
        QJsonArray models;
        for (const Model& model : server.models)
            models.append(QJsonObject{{QStringLiteral("id"), model.id},
                                      {QStringLiteral("sizeBytes"), model.sizeBytes ? QJsonValue(*model.sizeBytes) : QJsonValue()}});
        servers.append(QJsonObject{{QStringLiteral("provider"), server.provider},
                                   {QStringLiteral("baseUrl"), server.baseUrl},
                                   {QStringLiteral("models"), models}});
    }
    return {{QStringLiteral("machine"), machine},
            {QStringLiteral("servers"), servers},
            {QStringLiteral("notes"), QJsonArray::fromStringList(scan.notes)}};
}

QCoro::Task<PullOutcome> pull(RunnerNet net, QString model, double timeout, CancelToken cancel) {
    if (!offeredModels().contains(model))
        co_return PullOutcome{false, model + QStringLiteral(" is not one of the models quorlith offers to get. Nothing was downloaded.")};
    QNetworkRequest request(QUrl(address(QStringLiteral("127.0.0.1"), net.ports.ollama, QStringLiteral("/api/pull"))));
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("model"), model}, {QStringLiteral("stream"), false}})
                                .toJson(QJsonDocument::Compact);
    const RunnerHttp::Answer answer = co_await RunnerHttp::send(net.manager, request, "POST", body, timeout, cancel);
    if (!answer.isHttp)
        co_return PullOutcome{false, QStringLiteral("Ollama did not answer on this computer, so ") + model +
                                         QStringLiteral(" was not downloaded. Open Ollama and click Get it again.")};
    co_return pullOutcome(model, answer.status, answer.body);
}

QCoro::Task<QString> answer(RunnerNet net, QString provider, QString model, QString prompt, CancelToken cancel) {
    const QString name = displayNames(provider).value_or(provider);
    const std::optional<QString> base = baseURL(provider, net.ports);
    if (!base) throw RunError(name + QStringLiteral(" is not something this Mac runs."));
    QMap<QString, QString> fields;
    fields.insert(QStringLiteral("baseUrl"), *base);
    try {
        co_return co_await askProvider(net, provider, fields, model, prompt, cancel);
    } catch (const RequestFailure& failure) {
        if (!failure.nothingAnswered()) throw;
        throw RunError(name + QStringLiteral(" is not running on this Mac (nothing answered on ") + *base +
                       QStringLiteral("). Open it here, then send the job again."));
    }
}

}
