#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <cstddef>
#include <optional>

// The voices the service offers a bot (GET "/api/world/ask/voices"), read leniently: only an answer
// that is not an object fails; a voice that cannot be read is dropped, a nested record that cannot be
// read is none.
struct VoicesView {
    struct Voice {
        QString id;
        QString name;
        std::optional<QString> description;
        std::optional<bool> isDefault;
        std::optional<QString> character;
        std::optional<QString> sampleUrl;
        static Voice fromJson(const QJsonValue& json);
        friend bool operator==(const Voice&, const Voice&) = default;
    };
    struct TextOnly {
        std::optional<QString> name;
        std::optional<QString> character;
        static TextOnly fromJson(const QJsonValue& json);
        friend bool operator==(const TextOnly&, const TextOnly&) = default;
    };
    struct Sample {
        std::optional<QString> line;  // may hold "{name}" for the bot's name
        static Sample fromJson(const QJsonValue& json);
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    QList<Voice> voices;
    std::optional<QString> defaultId;
    std::optional<TextOnly> textOnly;
    std::optional<Sample> sample;

    static VoicesView fromJson(const QJsonValue& json);
    friend bool operator==(const VoicesView&, const VoicesView&) = default;
};

// Over every field, as equality: two voices that hash apart are never equal.
[[nodiscard]] size_t qHash(const VoicesView::Voice& voice, size_t seed = 0) noexcept;
