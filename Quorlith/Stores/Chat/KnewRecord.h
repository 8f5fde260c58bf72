#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The record of what a bot was given when it wrote one answer (GET /api/world/context/manifest).
// Every key is optional; a value of another JSON type fails the whole record.
struct KnewRecord {
    struct Layer {
        std::optional<QString> id, name, label;
        std::optional<qint64> chars, tokens;
        friend bool operator==(const Layer&, const Layer&) = default;
    };
    struct Note {
        std::optional<QString> slug, name;
        std::optional<double> score;
        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Left {
        std::optional<QString> name, slug, reason;
        friend bool operator==(const Left&, const Left&) = default;
    };
    struct Notes {
        std::optional<QList<Note>> retrieved;
        std::optional<QList<Left>> dropped;
    };
    struct Context {
        std::optional<QList<Layer>> layers;
        std::optional<Notes> notes;
        std::optional<QString> mode, botId;
    };

    std::optional<QString> message;
    std::optional<Context> context;
    std::optional<QString> note;
    std::optional<QString> question;
    std::optional<QString> at;

    static KnewRecord fromJson(const QJsonValue& json);

    // The question trimmed, unless it is empty or reads like a prompt.
    [[nodiscard]] std::optional<QString> shownQuestion() const;
    [[nodiscard]] QStringList pageNames() const;
    [[nodiscard]] QStringList matchedNames() const;
    [[nodiscard]] QStringList leftOutLines() const;

    [[nodiscard]] static bool looksLikePromptText(const QString& text);
    // "<bot> read 3 standing pages, and 2 notes matched the question."
    [[nodiscard]] static QString summarySentence(const QString& botName, qsizetype pages, qsizetype matched);
};
