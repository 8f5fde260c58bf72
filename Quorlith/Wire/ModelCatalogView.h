#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The model catalog as the service renders it for the catalog screens: makers with their models, the
// routes that run them and the ways to connect them; the picks per scope; the recently used models.
// Read leniently: one unreadable maker, route, model, connect entry or recent entry is left out and the
// rest kept. The decoder puts makers, routes and models in their fixed orders, so no screen sorts.

// A pick: "auto" (the service chooses) or one maker's model.
struct CatalogPick {
    struct Model {
        QString maker;
        QString model;
        friend bool operator==(const Model&, const Model&) = default;
    };

    std::optional<Model> chosen;  // none: auto

    [[nodiscard]] static CatalogPick automatic() { return {}; }
    [[nodiscard]] static CatalogPick model(QString maker, QString model) {
        return CatalogPick{Model{std::move(maker), std::move(model)}};
    }
    [[nodiscard]] bool isAuto() const { return !chosen.has_value(); }

    // Any JSON text is auto; an object of texts {maker|engine, model} is a model, other objects auto;
    // anything else fails.
    static CatalogPick fromJson(const QJsonValue& json);
    // "auto", or {"maker", "model"}.
    [[nodiscard]] QJsonValue toJson() const;
    friend bool operator==(const CatalogPick&, const CatalogPick&) = default;
};

// What a pick applies to.
struct ModelScope {
    enum class Kind { chat, bot, kind, account };
    Kind which = Kind::chat;
    QString id;    // the bot's or the kind's id
    QString name;  // the bot's display name

    [[nodiscard]] static ModelScope chat() { return {Kind::chat, {}, {}}; }
    [[nodiscard]] static ModelScope bot(QString id, QString name) { return {Kind::bot, std::move(id), std::move(name)}; }
    [[nodiscard]] static ModelScope kind(QString id) { return {Kind::kind, std::move(id), {}}; }
    [[nodiscard]] static ModelScope account() { return {Kind::account, {}, {}}; }

    // "For this chat", "For <bot>", "For <kind label>", "For everything else".
    [[nodiscard]] QString label() const;
    // "chat" gives "chats", "schedule" "scheduled work", "computer" "computer work", "voice" "calls";
    // any other id itself.
    [[nodiscard]] static QString kindLabel(const QString& kindId);
    // The PUT body of a pick for this scope; none for the chat (it stays on this computer).
    [[nodiscard]] std::optional<QJsonObject> pickBody(const CatalogPick& pick) const;
    // A key that tells scopes apart ("chat", "account", "kind:<id>", "bot:<id>").
    [[nodiscard]] QString key() const;
    friend bool operator==(const ModelScope&, const ModelScope&) = default;
};

struct ModelCatalogView {
    struct Route {
        struct Computer {
            std::optional<QString> id;
            std::optional<QString> name;
            static Computer fromJson(const QJsonValue& json);
            friend bool operator==(const Computer&, const Computer&) = default;
        };

        QString id;
        QString kind;  // "subscription", "key", "qai", or another
        QString title;
        std::optional<QString> status;
        std::optional<bool> ready;
        std::optional<Computer> computer;
        std::optional<qint64> order;

        static Route fromJson(const QJsonValue& json);
        // "on <computer>" / "subscription", "your key", "qAI", else the title.
        [[nodiscard]] QString shortLabel() const;
        friend bool operator==(const Route&, const Route&) = default;
    };

    struct Connect {
        QString kind;
        QString title;
        std::optional<QString> reason;
        static Connect fromJson(const QJsonValue& json);
        friend bool operator==(const Connect&, const Connect&) = default;
    };

    struct Model {
        QString id;
        QString name;
        std::optional<QString> releasedAt;
        std::optional<bool> isNew;
        std::optional<QString> note;
        std::optional<QStringList> routes;
        static Model fromJson(const QJsonValue& json);
        friend bool operator==(const Model&, const Model&) = default;
    };

    struct Maker {
        QString id;
        QString name;
        std::optional<QString> logo;
        std::optional<bool> connected;
        std::optional<QString> sub;
        QList<Route> routes;
        QList<Connect> connect;
        QList<Model> models;
        static Maker fromJson(const QJsonValue& json);
        friend bool operator==(const Maker&, const Maker&) = default;
    };

    struct Picks {
        std::optional<CatalogPick> account;
        std::optional<QMap<QString, CatalogPick>> kinds;
        std::optional<QMap<QString, CatalogPick>> bots;
        static Picks fromJson(const QJsonValue& json);
        friend bool operator==(const Picks&, const Picks&) = default;
    };

    struct Auto {
        std::optional<QString> title;
        std::optional<QString> sub;
        static Auto fromJson(const QJsonValue& json);
        friend bool operator==(const Auto&, const Auto&) = default;
    };

    struct Recent {
        QString maker;
        QString model;
        std::optional<QString> name;
        std::optional<QString> route;
        static Recent fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Recent&, const Recent&) = default;
    };

    QList<Maker> makers;
    std::optional<Picks> picks;
    std::optional<QStringList> kinds;
    std::optional<Auto> autoTexts;  // "auto"
    std::optional<QList<Recent>> recent;
    std::optional<QString> words;

    // Fails only when the value is not a JSON object.
    static ModelCatalogView fromJson(const QJsonValue& json);
    friend bool operator==(const ModelCatalogView&, const ModelCatalogView&) = default;

    // The catalog's name of a maker's model, else the model id made readable.
    [[nodiscard]] QString modelName(const QString& maker, const QString& model) const;
    // The first maker with that id.
    [[nodiscard]] const Maker* maker(const QString& id) const;

    // The three orders (stable): makers with routes first, then by rank; routes by order (none as 99);
    // models newest first (no readable date last).
    static void sortMakers(QList<Maker>& makers);
    static void sortRoutes(QList<Route>& routes);
    static void sortModels(QList<Model>& models);
    [[nodiscard]] static QJsonObject routeOrderBody(const QString& maker, const QStringList& routeIds);
};

// Picks, scopes and the catalog's listed records hash over all their fields, as they compare.
[[nodiscard]] size_t qHash(const CatalogPick& pick, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelScope& scope, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogView::Route::Computer& computer, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogView::Route& route, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogView::Connect& way, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogView::Model& model, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogView::Maker& maker, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const ModelCatalogView::Recent& recent, size_t seed = 0) noexcept;
