#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// Where the AI providers' HTTP APIs answer: the built-in hosts, a deployment's setting for each (the
// environment variable "QLProviderHost_" + the provider id, "-" written "_"), and hosts its owner sets,
// which win over both. A value: whoever sends copies it.
class ProviderHosts final {
public:
    [[nodiscard]] QUrl anthropic() const;
    [[nodiscard]] QUrl gemini() const;
    // The API base of an OpenAI-compatible hosted provider (host and path part), nothing when unknown.
    [[nodiscard]] std::optional<QUrl> openAICompatible(const QString& provider) const;
    // Replaces the host (scheme, host, port) of a provider id ("anthropic", "gemini" or a hosted id).
    void setHost(const QString& provider, const QUrl& host);
    // The "anthropic-version" header value (a setting of the deployment).
    [[nodiscard]] static QString anthropicVersion();

private:
    [[nodiscard]] std::optional<QUrl> overridden(const QString& provider) const;

    QMap<QString, QUrl> hosts_;
};
