#include "Quorlith/Runner/ProviderCall.h"

#include "Quorlith/Runner/CLIArgs.h"
#include "Quorlith/Runner/RunError.h"
#include "Quorlith/Runner/RunnerHttp.h"
#include "Quorlith/Runner/RunnerNet.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/RunnerRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString textValue(const QJsonValue& value) {
    if (value.isString()) {
        const QString text = value.toString();
        for (QChar c : text)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return text;
        return {};
    }
    if (value.isDouble()) {
        // Whole numbers as integers; only one qint64 holds is converted (any other would be undefined).
        const double number = value.toDouble();
        const bool inRange = number >= -9223372036854775808.0 && number < 9223372036854775808.0;
        if (inRange && number == double(qint64(number))) return QString::number(qint64(number));
        return QString::number(number);
    }
    return {};
}

std::optional<QString> optText(const QJsonValue& value) {
    const QString text = textValue(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool found(const QRegularExpression& pattern, const QString& message, const QString& kind) {
    return pattern.match(message).hasMatch() || pattern.match(kind).hasMatch();
}

// Appends the path to a base given as text (every "/" at its ends trimmed).
std::optional<QUrl> joined(const QString& base, const QString& path) {
    QString trimmed = base;
    while (trimmed.startsWith(QLatin1Char('/'))) trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const QUrl url(trimmed + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return std::nullopt;
    return url;
}

// A provider address with the owner's key and the prompt on it, refused before anything is sent.
[[noreturn]] void refuseAddress(const QString& provider) {
    throw RunError(QStringLiteral("This Mac sends ") + providerDisplayName(provider) +
                   QStringLiteral(" keys and prompts only over https, and the address it was given is plain http. Nothing was "
                                  "sent."));
}

QString readAnswer(const QString& provider, const QJsonObject& json) {
    QString text;
    if (provider == QLatin1String("anthropic")) {
        for (const QJsonValue& block : json.value(QStringLiteral("content")).toArray())
            if (block.toObject().value(QStringLiteral("text")).isString())
                text += block.toObject().value(QStringLiteral("text")).toString();
    } else if (provider == QLatin1String("gemini")) {
        const QJsonObject content = json.value(QStringLiteral("candidates")).toArray().at(0).toObject()
                                        .value(QStringLiteral("content")).toObject();
        for (const QJsonValue& part : content.value(QStringLiteral("parts")).toArray())
            if (part.toObject().value(QStringLiteral("text")).isString())
                text += part.toObject().value(QStringLiteral("text")).toString();
    } else {
        const QJsonValue content = json.value(QStringLiteral("choices")).toArray().at(0).toObject()
                                       .value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
        if (content.isString()) text = content.toString();
    }
    return text;
}

}

QString providerDisplayName(const QString& provider) {
    static const QMap<QString, QString> names{
        {QStringLiteral("anthropic"), QStringLiteral("Anthropic")}, {QStringLiteral("openai"), QStringLiteral("OpenAI")},
        {QStringLiteral("xai"), QStringLiteral("xAI")},             {QStringLiteral("gemini"), QStringLiteral("Google")},
        {QStringLiteral("openrouter"), QStringLiteral("OpenRouter")}, {QStringLiteral("mistral"), QStringLiteral("Mistral")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek")},   {QStringLiteral("groq"), QStringLiteral("Groq")},
        {QStringLiteral("ollama"), QStringLiteral("Ollama")},       {QStringLiteral("lm-studio"), QStringLiteral("LM Studio")},
    };
    return names.value(provider, provider);
}

const QStringList& localProviderIDs() {
    static const QStringList ids{QStringLiteral("ollama"), QStringLiteral("lm-studio"), QStringLiteral("vllm"),
                                 QStringLiteral("llama-cpp"), QStringLiteral("openai-compatible")};
    return ids;
}

bool isSafeProviderAddress(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    // In the clear only to a server on this computer.
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QStringList keyFieldValues(const QMap<QString, QString>& fields) {
    QStringList values;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (it.key() != QLatin1String("baseUrl") && it.key() != QLatin1String("workspace")) values << it.value();
    return values;
}

QString maskSecrets(const QString& text, const QStringList& keyValues) {
    // Key formats of the providers here and of the clouds they run on: Anthropic and OpenAI "sk-",
    // Google "AIza", xAI "xai-", Groq "gsk_", OpenRouter "sk-or-" (under "sk-"), Hugging Face "hf_",
    // AWS "AKIA", Cerebras "csk-", and the plain word "key" some gateways use.
    static const QRegularExpression keyLike(
        QStringLiteral("\\b(?:sk|AIza|xai|gsk|hf|AKIA|csk|key)[-_]?[A-Za-z0-9_-]{12,}"));
    static const QRegularExpression bearer(QStringLiteral("\\bBearer\\s+\\S+"), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    for (const QString& value : keyValues) {
        const QString key = value.trimmed();
        if (key.size() > 5) out.replace(key, QStringLiteral("[key]"));
    }
    out.replace(keyLike, QStringLiteral("[key]"));
    out.replace(bearer, QStringLiteral("Bearer [key]"));
    return out;
}

QString cleanProviderText(const QString& text, const QStringList& keyValues, qsizetype limit) {
    static const QRegularExpression control(QStringLiteral("[\\x{0000}-\\x{001f}\\x{007f}]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression trailing(QStringLiteral("[.!\\s]+$"));

    QString out = text;
    out.replace(control, QStringLiteral(" "));
    out.replace(spaces, QStringLiteral(" "));
    while (out.startsWith(QLatin1Char(' ')) || out.startsWith(QLatin1Char('\t'))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('\t'))) out.chop(1);
    out = maskSecrets(out, keyValues);
    out.remove(trailing);
    if (graphemeCount(out) > limit) {
        out = graphemeHead(out, limit - 3);
        while (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('\t'))) out.chop(1);
        out += QStringLiteral("...");
    }
    return out;
}

ProviderErrorParts providerErrorParts(const ProviderErrorBody& body) {
    ProviderErrorParts parts;
    if (const QString* text = std::get_if<QString>(&body)) {
        const QString trimmed = text->trimmed();
        // Any JSON value, not only an object or array: a body of just "null" or 42 says nothing either.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + trimmed.toUtf8() + "]");
        if (!trimmed.isEmpty() && wrapped.isArray() && wrapped.array().size() == 1) {
            const QJsonValue value = wrapped.array().first();
            return value.isObject() ? providerErrorParts(value.toObject()) : parts;
        }
        if (!trimmed.isEmpty()) parts.message = graphemeHead(trimmed, 400);
        return parts;
    }
    const QJsonObject* object = std::get_if<QJsonObject>(&body);
    if (!object) return parts;
    const QJsonValue error = object->value(QStringLiteral("error"));
    if (error.isString()) {
        parts.message = error.toString();
        parts.code = optText(object->value(QStringLiteral("code")));
    } else if (error.isObject()) {
        const QJsonObject inner = error.toObject();
        parts.type = optText(inner.value(QStringLiteral("type")));
        parts.code = optText(inner.value(QStringLiteral("code")));
        parts.message = optText(inner.value(QStringLiteral("message")));
    } else {
        const std::optional<QString> type = optText(object->value(QStringLiteral("type")));
        if (type && *type != QLatin1String("error")) parts.type = type;
        parts.code = optText(object->value(QStringLiteral("code")));
        parts.message = optText(object->value(QStringLiteral("message")));
    }
    return parts;
}

QString providerErrorWords(int status, const ProviderErrorBody& body, const std::optional<QString>& name,
                           const QStringList& keyValues) {
    static const QRegularExpression noCredit(
        QStringLiteral("credit balance|insufficient[_ ](?:credit|credits|funds|balance|quota)|no credit|out of credit|"
                       "exceeded your current quota|billing|spending limit|payment required|purchase credits|add credits|"
                       "plan and billing"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression overloaded(QStringLiteral("overloaded"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rateLimit(QStringLiteral("rate[_ ]?limit|too many requests"),
                                              QRegularExpression::CaseInsensitiveOption);

    const ProviderErrorParts parts = providerErrorParts(body);
    const QString message = parts.message.value_or(QString());
    const QString kind = parts.type.value_or(QString()) + QLatin1Char(' ') + parts.code.value_or(QString());
    const QString cleaned = message.isEmpty() ? QString() : cleanProviderText(message, keyValues, 160);
    const QString detail = cleaned.isEmpty() ? QString() : QStringLiteral(": ") + cleaned;
    const bool named = name && !name->trimmed().isEmpty();
    const QString subject = named ? *name : QStringLiteral("The provider");
    const QString keyWords = named ? QStringLiteral("The ") + *name + QStringLiteral(" key") : QStringLiteral("The key");
    const QString console = named ? *name + QStringLiteral(" console") : QStringLiteral("provider console");
    const QString number = QString::number(status);

    if (status == 402 || found(noCredit, message, kind))
        return keyWords + QStringLiteral(" was refused: ") + (cleaned.isEmpty() ? QStringLiteral("it has no credit left") : cleaned) +
               QStringLiteral(". Add credits in the ") + console + QStringLiteral(".");
    if (status == 401 || status == 403)
        return keyWords + QStringLiteral(" was refused") + detail + QStringLiteral(". Check the key on the Models page.");
    if (status == 503 || status == 529 || found(overloaded, message, kind))
        return subject + QStringLiteral(" is busy right now. Try again in a minute.");
    if (status == 429 || found(rateLimit, message, kind))
        return subject + QStringLiteral(" is limiting how fast this key can ask") + detail + QStringLiteral(". Try again in a minute.");
    if (status == 404)
        return subject + QStringLiteral(" did not find that model or address") + detail +
               QStringLiteral(". Check the model name on the Models page.");
    if (status >= 500)
        return subject + QStringLiteral(" had an error on its side (") + number + QStringLiteral(")") + detail +
               QStringLiteral(". Try again in a minute.");
    if (status >= 400)
        return subject + QStringLiteral(" turned the request down (") + number + QStringLiteral(")") + detail +
               QStringLiteral(". Try again, and if it keeps happening check the model name on the Models page.");
    return subject + QStringLiteral(" answered with an error") +
           (status != 0 ? QStringLiteral(" (") + number + QStringLiteral(")") : QString()) + QStringLiteral(". Try again.");
}

std::optional<int> embeddedErrorStatus(const QJsonObject& object) {
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isUndefined() || error.isNull()) return std::nullopt;
    if (error.isString() && error.toString().isEmpty()) return std::nullopt;
    const QJsonValue code = error.isObject() ? error.toObject().value(QStringLiteral("code")) : QJsonValue();
    if (code.isDouble()) {
        const double number = code.toDouble();
        if (number >= 400 && number <= 599 && number == double(int(number))) return int(number);
    } else if (code.isString() && code.toString().size() == 3) {
        bool ok = false;
        const int number = code.toString().toInt(&ok);
        if (ok && number >= 400 && number <= 599) return number;
    }
    return 502;
}

QCoro::Task<QString> askProvider(RunnerNet net, QString provider, QMap<QString, QString> fields, QString model, QString prompt,
                                 CancelToken cancel) {
    const QString token = fields.value(QStringLiteral("token"));
    std::optional<QUrl> url;
    double timeout = 300;
    QNetworkRequest request;
    QJsonObject body;
    if (provider == QLatin1String("anthropic")) {
        url = joined(net.hosts.anthropic().toString(), QStringLiteral("/v1/messages"));
        if (!url) throw RunError(QStringLiteral("This Mac cannot use ") + provider + QStringLiteral(" keys yet."));
        if (!isSafeProviderAddress(*url)) refuseAddress(provider);
        request.setUrl(*url);
        request.setRawHeader("x-api-key", token.toUtf8());
        request.setRawHeader("anthropic-version", ProviderHosts::anthropicVersion().toUtf8());
        if (const auto workspace = CLIArgs::workspaceID(fields)) request.setRawHeader("anthropic-workspace-id", workspace->toUtf8());
        body = {{QStringLiteral("model"), model},
                {QStringLiteral("max_tokens"), 4096},
                {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                    {QStringLiteral("content"), prompt}}}}};
    } else if (provider == QLatin1String("gemini")) {
        // The model is one path segment: a name holding "/", "?" or a space can never change the path.
        static const QRegularExpression modelName(QStringLiteral("^[A-Za-z0-9._-]+$"));
        if (!modelName.match(model).hasMatch()) throw RunError(QStringLiteral("That Gemini model name is not valid."));
        url = joined(net.hosts.gemini().toString(),
                     QStringLiteral("/v1beta/models/") + API::encodePathSegment(model) + QStringLiteral(":generateContent"));
        if (!url) throw RunError(QStringLiteral("That Gemini model name is not valid."));
        if (!isSafeProviderAddress(*url)) refuseAddress(provider);
        request.setUrl(*url);
        request.setRawHeader("x-goog-api-key", token.toUtf8());
        body = {{QStringLiteral("contents"),
                 QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                        {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), prompt}}}}}}}};
    } else {
        const bool local = localProviderIDs().contains(provider);
        std::optional<QString> base;
        if (local) {
            if (fields.contains(QStringLiteral("baseUrl"))) base = fields.value(QStringLiteral("baseUrl"));
        } else if (const auto hosted = net.hosts.openAICompatible(provider)) {
            base = hosted->toString();
        }
        if (base) url = joined(*base, QStringLiteral("/chat/completions"));
        if (!url) throw RunError(QStringLiteral("This Mac cannot use ") + provider + QStringLiteral(" keys yet."));
        if (!isSafeProviderAddress(*url)) refuseAddress(provider);
        timeout = local ? 600 : 300;
        request.setUrl(*url);
        if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        body = {{QStringLiteral("model"), model},
                {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                    {QStringLiteral("content"), prompt}}}}};
    }
    request.setRawHeader("Content-Type", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const RunnerHttp::Answer answer =
        co_await RunnerHttp::send(net.manager, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), timeout, cancel);
    const QStringList keys = keyFieldValues(fields);
    if (!answer.isHttp) {
        // The network layer's words can repeat what the far end said: masked as its error bodies are.
        RunnerHttp::Answer failed = answer;
        failed.errorText = cleanProviderText(answer.errorText, keys, 160);
        throw RequestFailure(failed);
    }
    co_return readProviderAnswer(provider, answer.status, answer.body, keys);
}

QString readProviderAnswer(const QString& provider, int status, const QByteArray& body, const QStringList& keyValues) {
    const QString name = providerDisplayName(provider);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const bool isObject = document.isObject();
    const QJsonObject json = document.object();
    if (status >= 200 && status <= 299 && isObject) {
        const QString text = readAnswer(provider, json);
        if (!text.isEmpty()) return text;
        if (const auto embedded = embeddedErrorStatus(json)) throw RunError(providerErrorWords(*embedded, json, name, keyValues));
        throw RunError(name + QStringLiteral(" sent an empty answer."));
    }
    ProviderErrorBody errorBody;
    if (isObject) errorBody = json;
    else if (!body.isEmpty()) {
        // Words only from a body that is text: bytes that are no UTF-8 say nothing to the owner.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(body);
        if (!decoder.hasError()) errorBody = text;
    }
    throw RunError(providerErrorWords(status, errorBody, name, keyValues));
}
