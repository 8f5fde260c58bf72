#pragma once

#include "Quorlith/Runner/Cancellation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

struct RunnerNet;

// A job answered without any command-line tool: the prompt sent straight to an AI provider's HTTP API
// (Anthropic Messages, Gemini generateContent, or the OpenAI-compatible chat completions that the other
// hosted providers and the local servers share) with the key fields the service hands out for the job,
// over the runner's network to the hosts it names (RunnerNet).
// Key values never appear in any text it makes.


// The answer text as the provider sent it (never trimmed). Throws RunError, or RequestFailure when no
// answer came.
QCoro::Task<QString> askProvider(RunnerNet net, QString provider, QMap<QString, QString> fields, QString model, QString prompt,
                                 CancelToken cancel = {});

// What a provider answered (its status and body, which the request read at most RunnerHttp::bodyCap
// bytes of; Qt's JSON reader bounds its depth): the answer text of a 2xx JSON object, or RunError with
// the owner's sentence.
[[nodiscard]] QString readProviderAnswer(const QString& provider, int status, const QByteArray& body,
                                         const QStringList& keyValues);

[[nodiscard]] QString providerDisplayName(const QString& provider);
[[nodiscard]] const QStringList& localProviderIDs();

// What an error body says.
struct ProviderErrorParts {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<QString> message;
};
using ProviderErrorBody = std::variant<std::monostate, QJsonObject, QString>;
[[nodiscard]] ProviderErrorParts providerErrorParts(const ProviderErrorBody& body);
// The owner's sentence for a failed answer.
[[nodiscard]] QString providerErrorWords(int status, const ProviderErrorBody& body, const std::optional<QString>& name,
                                         const QStringList& keyValues);
// The status a 2xx answer that holds an "error" stands for.
[[nodiscard]] std::optional<int> embeddedErrorStatus(const QJsonObject& object);
// The text with the key values and anything shaped like a provider key or a bearer token replaced by
// "[key]"; lines and spacing stay.
[[nodiscard]] QString maskSecrets(const QString& text, const QStringList& keyValues);
// A provider's text fit to show: one line, keys and key-like tokens masked, cut to `limit` characters.
[[nodiscard]] QString cleanProviderText(const QString& text, const QStringList& keyValues, qsizetype limit);
// Whether a key and a prompt may go to this address: https, or http to this computer only.
[[nodiscard]] bool isSafeProviderAddress(const QUrl& url);
// The values of every key field except "baseUrl" and "workspace".
[[nodiscard]] QStringList keyFieldValues(const QMap<QString, QString>& fields);
