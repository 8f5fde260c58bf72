#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <optional>

class QJsonValue;

// A bot's document as the service sends it (GET "/api/world/docs/bots/<id>"): a few facts, its
// sections, its responsibilities and the saved versions. Read strictly: a required key missing or null,
// or any present key of the wrong type, anywhere in it, fails the whole record; nothing is coerced. An
// absent list stays absent. Only read, never sent.
struct BotDoc {
    struct Version {
        std::optional<qint64> version;
        std::optional<QString> changedBy;
        std::optional<QString> changedAt;  // ISO-8601
        static Version fromJson(const QJsonValue& json);
        friend bool operator==(const Version&, const Version&) = default;
    };
    struct Section {
        QString key;
        std::optional<QString> title;
        std::optional<QString> label;
        std::optional<qint64> max;
        std::optional<qint64> chars;
        std::optional<QString> text;
        static Section fromJson(const QJsonValue& json);
        friend bool operator==(const Section&, const Section&) = default;
    };
    struct Responsibility {
        QString what;
        std::optional<QString> when;
        std::optional<QString> done;
        std::optional<QString> check;
        static Responsibility fromJson(const QJsonValue& json);
        friend bool operator==(const Responsibility&, const Responsibility&) = default;
    };

    QString id;
    std::optional<QString> name;
    std::optional<bool> lead;
    std::optional<QString> engine;
    std::optional<QString> trust;
    std::optional<qint64> version;
    std::optional<qint64> chars;
    std::optional<qint64> max;
    std::optional<QList<Section>> sections;
    std::optional<QList<Responsibility>> responsibilities;
    std::optional<QList<Version>> versions;

    static BotDoc fromJson(const QJsonValue& json);

    static inline const QString pathPrefix = QStringLiteral("/api/world/docs/bots/");
};

// Over every field, in declaration order.
[[nodiscard]] size_t qHash(const BotDoc::Version& version, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BotDoc::Section& section, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BotDoc::Responsibility& responsibility, size_t seed = 0) noexcept;
