#include "Quorlith/Runner/ProviderHosts.h"

namespace {

// The hosted OpenAI-compatible providers: their built-in host and the path part of their API base.
struct Hosted {
    const char* host;
    const char* path;
};

const QMap<QString, Hosted>& hostedTable() {
    static const QMap<QString, Hosted> table{
        {QStringLiteral("openai"), {"https://api.openai.com", "/v1"}},
        {QStringLiteral("xai"), {"https://api.x.ai", "/v1"}},
        {QStringLiteral("mistral"), {"https://api.mistral.ai", "/v1"}},
        {QStringLiteral("deepseek"), {"https://api.deepseek.com", ""}},
        {QStringLiteral("cohere"), {"https://api.cohere.ai", "/compatibility/v1"}},
        {QStringLiteral("meta-llama"), {"https://api.llama.com", "/v1"}},
        {QStringLiteral("groq"), {"https://api.groq.com", "/openai/v1"}},
        {QStringLiteral("together"), {"https://api.together.xyz", "/v1"}},
        {QStringLiteral("fireworks"), {"https://api.fireworks.ai", "/inference/v1"}},
        {QStringLiteral("moonshot"), {"https://api.moonshot.ai", "/v1"}},
        {QStringLiteral("cerebras"), {"https://api.cerebras.ai", "/v1"}},
        {QStringLiteral("openrouter"), {"https://openrouter.ai", "/api/v1"}},
    };
    return table;
}

}

std::optional<QUrl> ProviderHosts::overridden(const QString& provider) const {
    const auto it = hosts_.constFind(provider);
    if (it != hosts_.constEnd()) return *it;
    // A deployment (or the local stand-in) sets a host with "QLProviderHost_<id>", "-" written "_".
    QString variable = QStringLiteral("QLProviderHost_") + provider;
    variable.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString set = qEnvironmentVariable(variable.toLatin1().constData());
    if (set.isEmpty()) return std::nullopt;
    const QUrl host(set, QUrl::StrictMode);
    if (!host.isValid() || (host.scheme() != QLatin1String("https") && host.scheme() != QLatin1String("http"))) return std::nullopt;
    return host;
}

QUrl ProviderHosts::anthropic() const {
    return overridden(QStringLiteral("anthropic")).value_or(QUrl(QStringLiteral("https://api.anthropic.com")));
}

QUrl ProviderHosts::gemini() const {
    return overridden(QStringLiteral("gemini")).value_or(QUrl(QStringLiteral("https://generativelanguage.googleapis.com")));
}

std::optional<QUrl> ProviderHosts::openAICompatible(const QString& provider) const {
    const auto it = hostedTable().constFind(provider);
    if (it == hostedTable().constEnd()) return std::nullopt;
    const QUrl host = overridden(provider).value_or(QUrl(QString::fromLatin1(it->host)));
    QString base = host.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QString::fromLatin1(it->path));
}

void ProviderHosts::setHost(const QString& provider, const QUrl& host) { hosts_.insert(provider, host); }

QString ProviderHosts::anthropicVersion() {
    const QString set = qEnvironmentVariable("QLAnthropicVersion");
    return set.isEmpty() ? QStringLiteral("2026-10-21") : set;
}
