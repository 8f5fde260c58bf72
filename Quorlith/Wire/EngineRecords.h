#pragma once

#include "Quorlith/Wire/Json.h"
#include "Quorlith/Wire/ModelRecords.h"

#include <QString>
#include <QStringList>
#include <optional>

// The AI engines that can answer for the workspace and the models they offer. The service is loose
// here: a model may be a bare id or an object under alternate keys, and models may come twice (flat
// and grouped into families), so `EngineModel`, `EngineFamily` and `EngineChoice` read tolerantly.

// One model an engine can run. A bare JSON text is a model with only that id.
struct EngineModel {
    QString id;
    std::optional<QString> name;
    std::optional<QString> family;
    std::optional<QString> tier;
    std::optional<QStringList> tags;
    std::optional<bool> isNew;
    std::optional<bool> vision;
    std::optional<QStringList> efforts;
    std::optional<QString> defaultEffort;

    static EngineModel fromJson(const QJsonValue& json);
    // Written without tags and vision, the name under "displayName".
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const EngineModel&, const EngineModel&) = default;
    // The keys it is read from, in order.
    [[nodiscard]] static const QStringList& codingKeys();
};
// Over every field.
[[nodiscard]] size_t qHash(const EngineModel& model, size_t seed = 0) noexcept;

// A named group of models. Fails only when it is not an object.
struct EngineFamily {
    QString name;
    QList<EngineModel> models;

    static EngineFamily fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const EngineFamily&, const EngineFamily&) = default;
    // The keys it is read from, in order.
    [[nodiscard]] static const QStringList& codingKeys();
};

// A ready-made pick offered with an engine.
struct QuickPick {
    QString pick;
    std::optional<QString> model;
    std::optional<QString> modelName;
    std::optional<QString> effort;
    std::optional<QString> description;
    std::optional<QString> usingLine;

    static QuickPick fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const QuickPick&, const QuickPick&) = default;
};

// What the owner types to connect a provider.
struct EngineField {
    std::optional<QString> id;
    std::optional<QString> key;  // same role as id; id is taken first
    QString label;
    std::optional<bool> secret;
    std::optional<QString> placeholder;

    static EngineField fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const EngineField&, const EngineField&) = default;
};

// A provider an engine can come from, in the engine catalogue.
struct EngineProvider {
    QString id;
    QString name;
    std::optional<QString> kind;  // "subscription" signs in on a computer; otherwise a key
    std::optional<QString> status;  // "coming_soon"
    std::optional<QList<EngineField>> fields;
    std::optional<QString> docs;
    std::optional<QString> signIn;  // the sign-in a subscription uses on the computer

    static EngineProvider fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const EngineProvider&, const EngineProvider&) = default;

    // The provider shown in the same list as the service's provider rows.
    [[nodiscard]] ModelProviderRow providerRow() const;
};

// One engine that can answer a chat. Fails only without a text "id".
struct EngineChoice {
    QString id;
    QString kind = QStringLiteral("key");  // "subscription", "key", or whatever the service says
    QString provider;  // a maker ("openai"), a tool ("claude-code") or the house ("quorlith")
    QString label;
    std::optional<QStringList> models;  // the ids of modelInfo; none when it is empty
    QList<EngineModel> modelInfo;
    std::optional<QString> defaultModel;
    bool ready = false;
    std::optional<QString> machine;
    std::optional<QString> reason;
    std::optional<QString> keySource;  // "house" for the service's own key
    std::optional<QString> route;
    std::optional<QString> product;
    std::optional<QString> activeAt;
    std::optional<QList<QuickPick>> quickPicks;

    static EngineChoice fromJson(const QJsonValue& json);
    // Written with modelInfo under "models"; families, quick picks and the id list are not written.
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const EngineChoice&, const EngineChoice&) = default;
    // The keys an engine is read from, in order.
    [[nodiscard]] static const QStringList& codingKeys();

    // Display texts (EngineTexts.cpp).
    [[nodiscard]] QString makerName() const;
    [[nodiscard]] QString productName() const;
    // "Codex, on Studio" for a subscription on a named computer; nothing otherwise.
    [[nodiscard]] std::optional<QString> subscriptionLine() const;
    // The id under which the engine's logo is found.
    [[nodiscard]] QString logoKey() const;
    // Why the engine cannot run: its reason as it came (even empty); else "<product> cannot run right now.".
    [[nodiscard]] QString cannotRunWords() const;
};

// A saved choice of engine. The application sends it without `at`.
struct SavedEnginePick {
    QString engine;
    std::optional<QString> model;
    std::optional<QString> machine;
    std::optional<QString> at;

    static SavedEnginePick fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const SavedEnginePick&, const SavedEnginePick&) = default;
};

// The answer that lists the workspace's engines.
struct EnginesCatalog {
    QList<Lenient<EngineChoice>> engines;  // an engine that failed is an empty slot
    std::optional<QString> defaultEngine;
    std::optional<QString> defaultWhy;
    std::optional<bool> needsAi;
    std::optional<QList<Lenient<EngineProvider>>> providers;
    std::optional<SavedEnginePick> picked;

    static EnginesCatalog fromJson(const QJsonValue& json);

    // The engines that decoded: ready subscriptions first, most recently active first (by the text
    // of activeAt, ties in the service's order), then every other engine in the service's order.
    [[nodiscard]] QList<EngineChoice> engineList() const;
    // The providers that decoded, in order.
    [[nodiscard]] QList<EngineProvider> providerList() const;
};

// An engine as the home-base answer lists it.
struct AIEngine {
    QString id;
    QString name;
    std::optional<QString> kind;
    std::optional<QString> state;
    std::optional<QString> machine;
    std::optional<QString> source;

    static AIEngine fromJson(const QJsonValue& json);
    friend bool operator==(const AIEngine&, const AIEngine&) = default;
};

// Every field takes part, as in their equality.
[[nodiscard]] size_t qHash(const QuickPick& pick, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const EngineChoice& engine, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const AIEngine& engine, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const EngineFamily& family, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const EngineField& field, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const EngineProvider& provider, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const SavedEnginePick& pick, size_t seed = 0) noexcept;
