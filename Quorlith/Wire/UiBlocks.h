#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// Small generated pieces of interface that a bot puts into a chat message. A block is chosen by its
// "type" word; everything else in it is read forgivingly, and each list inside is all or nothing.

// The tone of a block or an item.
enum class UiMood { win, loss, attention, flat };
// Nothing for a word other than the four.
[[nodiscard]] std::optional<UiMood> uiMoodFromString(const QString& word);
[[nodiscard]] QString toString(UiMood mood);

// One button of an action block.
struct UiButton {
    QString kind;
    QString label;
    std::optional<QString> prompt;
    std::optional<QString> approvalId;
    std::optional<QString> path;

    static UiButton fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const UiButton&, const UiButton&) = default;
    // The record's keys, in field order.
    [[nodiscard]] static const QStringList& codingKeys();
};

struct UiBlock {
    // One figure of a stats block. An unknown mood word fails it.
    struct Stat {
        QString label;
        QString value;
        std::optional<QString> change;
        std::optional<UiMood> mood;

        static Stat fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Stat&, const Stat&) = default;
        // The record's keys, in field order.
        [[nodiscard]] static const QStringList& codingKeys();
    };
    // One point of a chart.
    struct Point {
        QString label;
        double value = 0;

        static Point fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Point&, const Point&) = default;
        // The record's keys, in field order.
        [[nodiscard]] static const QStringList& codingKeys();
    };
    // One row of a list block.
    struct Row {
        QString title;
        std::optional<QString> subtitle;
        std::optional<QString> value;
        std::optional<UiMood> mood;

        static Row fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Row&, const Row&) = default;
        // The record's keys, in field order.
        [[nodiscard]] static const QStringList& codingKeys();
    };
    // One entry of a timeline.
    struct Moment {
        QString at;
        QString title;
        std::optional<QString> detail;
        std::optional<UiMood> mood;

        static Moment fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Moment&, const Moment&) = default;
        // The record's keys, in field order.
        [[nodiscard]] static const QStringList& codingKeys();
    };

    struct Stats {
        std::optional<QString> title;
        QList<Stat> items;
        friend bool operator==(const Stats&, const Stats&) = default;
    };
    struct Chart {
        QString title;
        QString kind = QStringLiteral("line");  // "bar" draws bars, anything else a line
        std::optional<QString> unit;
        QList<Point> points;
        std::optional<UiMood> mood;
        std::optional<QString> source;
        friend bool operator==(const Chart&, const Chart&) = default;
    };
    struct List {
        std::optional<QString> title;
        QList<Row> items;
        friend bool operator==(const List&, const List&) = default;
    };
    struct Timeline {
        std::optional<QString> title;
        QList<Moment> items;
        friend bool operator==(const Timeline&, const Timeline&) = default;
    };
    struct Action {
        QString title;
        std::optional<QString> body;
        std::optional<UiMood> mood;
        QList<UiButton> buttons;
        friend bool operator==(const Action&, const Action&) = default;
    };
    struct Plan {
        QString title;
        QStringList questions;
        QStringList steps;
        friend bool operator==(const Plan&, const Plan&) = default;
    };
    // A type word this application does not know.
    struct Unknown {
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };

    // The alternatives are in the order of `Kind`.
    enum class Kind { stats, chart, list, timeline, action, plan, unknown };
    std::variant<Stats, Chart, List, Timeline, Action, Plan, Unknown> value;

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(value.index()); }

    // Fails only when the value is not an object or "type" is not a text.
    static UiBlock fromJson(const QJsonValue& json);
    friend bool operator==(const UiBlock&, const UiBlock&) = default;
    // Every key a block is read from ("type" first, then each kind's values).
    [[nodiscard]] static const QStringList& codingKeys();
};

// Every field takes part, as in their equality (a block by its kind and that kind's values).
[[nodiscard]] size_t qHash(const UiButton& button, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const UiBlock::Stat& stat, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const UiBlock::Point& point, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const UiBlock::Row& row, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const UiBlock::Moment& moment, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const UiBlock& block, size_t seed = 0) noexcept;
