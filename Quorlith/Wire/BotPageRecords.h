#pragma once

#include "Quorlith/Wire/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <cstddef>
#include <optional>

// One bot's own page as the service renders it (GET and PATCH "/api/world/bots/<id>"), and the changes
// a page saves. The page is read leniently: a missing, null or mistyped value empties only its own
// field, and a list loses only the elements it cannot read. A nested record reads strictly (a required
// field missing, or any present field of the wrong type, makes that record unreadable, which drops it).
// Texts that read like an instruction to a model are dropped on the way in (see plainPurpose).
struct BotPageView {
    struct Look {
        std::optional<QString> shape;
        std::optional<QString> color;
        std::optional<QString> head;
        static Look fromJson(const QJsonValue& json);
        friend bool operator==(const Look&, const Look&) = default;
    };
    struct Learned {
        QString sentence;
        std::optional<QString> noteId;     // the note in the shared memory it comes from
        std::optional<QString> changedAt;  // ISO-8601
        static Learned fromJson(const QJsonValue& json);
        friend bool operator==(const Learned&, const Learned&) = default;
        // Its identity in lists: the note id (empty when none) followed by the sentence.
        [[nodiscard]] QString rowID() const { return noteId.value_or(QString()) + sentence; }
    };
    struct Work {
        QString id;
        QString title;
        std::optional<QString> outcome;       // a short outcome word
        std::optional<QString> outcomeWords;  // a ready outcome sentence
        std::optional<QString> at;            // ISO-8601
        static Work fromJson(const QJsonValue& json);
        friend bool operator==(const Work&, const Work&) = default;
        // The line under the item: the outcome words (else the outcome with its first letter in upper
        // case) and the time words of `at`, the parts that exist joined with ", ".
        [[nodiscard]] QString subtitle(const QDateTime& now = QDateTime::currentDateTime(),
                                       const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                       const QLocale& locale = QLocale()) const;
    };
    struct Schedule {
        QString id;
        QString words;
        std::optional<QString> cron;
        std::optional<QString> timezone;
        std::optional<QString> task;
        std::optional<bool> enabled;
        static Schedule fromJson(const QJsonValue& json);
        friend bool operator==(const Schedule&, const Schedule&) = default;
    };
    struct Tool {
        QString id;
        QString name;
        std::optional<QString> since;  // ISO-8601, when it was added
        static Tool fromJson(const QJsonValue& json);
        friend bool operator==(const Tool&, const Tool&) = default;
        // "Since " with the abbreviated month and the day; none without a readable `since`.
        [[nodiscard]] std::optional<QString> sinceWords(const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                                        const QLocale& locale = QLocale()) const;
    };
    struct AskLevel {
        QString id;
        std::optional<QString> words;
        std::optional<QString> line;
        static AskLevel fromJson(const QJsonValue& json);
        friend bool operator==(const AskLevel&, const AskLevel&) = default;
    };
    struct DailyLimit {
        std::optional<qint64> max;
        std::optional<qint64> today;
        std::optional<QString> words;
        static DailyLimit fromJson(const QJsonValue& json);
        friend bool operator==(const DailyLimit&, const DailyLimit&) = default;
    };
    struct RunsOn {
        std::optional<QString> pick;  // "auto" or another choice
        std::optional<QString> engine;
        std::optional<QString> maker;
        std::optional<QString> model;
        std::optional<QString> words;
        static RunsOn fromJson(const QJsonValue& json);
        friend bool operator==(const RunsOn&, const RunsOn&) = default;
        // "Auto" for no pick or "auto" (exactly); else the words, else the model, else "Auto".
        [[nodiscard]] QString label() const;
    };
    struct Computer {
        std::optional<QString> name;
        static Computer fromJson(const QJsonValue& json);
        friend bool operator==(const Computer&, const Computer&) = default;
    };
    struct Voice {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<double> speed;
        std::optional<QString> writingStyle;
        static Voice fromJson(const QJsonValue& json);
        friend bool operator==(const Voice&, const Voice&) = default;
    };
    struct Words {
        std::optional<QString> purposeEmpty;
        std::optional<QString> learnedEmpty;
        std::optional<QString> workEmpty;
        static Words fromJson(const QJsonValue& json);
        friend bool operator==(const Words&, const Words&) = default;
    };

    QString id;
    std::optional<QString> name;
    std::optional<QString> purpose;  // passed through plainPurpose
    std::optional<Look> look;
    QList<Learned> learned;
    std::optional<qint64> learnedCount;
    QList<Work> recentWork;
    QList<Schedule> schedules;
    std::optional<QString> schedulesWords;
    QList<Tool> tools;
    std::optional<AskLevel> askLevel;
    std::optional<DailyLimit> dailyLimit;
    std::optional<RunsOn> runsOn;
    std::optional<Computer> computer;
    std::optional<Voice> voice;
    std::optional<Words> words;

    // Fails only when the value is not an object.
    static BotPageView fromJson(const QJsonValue& json);
    friend bool operator==(const BotPageView&, const BotPageView&) = default;

    // The text trimmed, or none when it is empty or reads like an instruction to a model: it starts with
    // "you are ", holds "your job:", or has "system", "prompt" or "prompts" among its words (in any
    // letter case; "systematic" and "prompted" are other words).
    [[nodiscard]] static std::optional<QString> plainPurpose(const QString& text);
    // "today 3:04 PM", "yesterday 3:04 PM", else "Dec 15 3:04 PM", in the locale and the zone.
    [[nodiscard]] static QString whenText(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTime(),
                                          const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                          const QLocale& locale = QLocale());
    // The schedules row's line: the ready words, else the first schedule's, else "I work when asked".
    [[nodiscard]] QString schedulesLine() const;
    // What the bot runs on: "Auto" without `runsOn`, else its label.
    [[nodiscard]] QString runsOnLabel() const;
};

// Over every field, in declaration order.
[[nodiscard]] size_t qHash(const BotPageView::Learned& item, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BotPageView::Schedule& schedule, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const BotPageView::Tool& tool, size_t seed = 0) noexcept;

// One change of a bot's page: an object with a "kind" and that kind's values, sent as it stands.
struct BotChange {
    QJsonObject fields;

    [[nodiscard]] QJsonObject toJson() const { return fields; }
    friend bool operator==(const BotChange&, const BotChange&) = default;

    // {"kind": kind, key: value}.
    [[nodiscard]] static BotChange make(const QString& kind, const QString& key, const QJsonValue& value);
    [[nodiscard]] static BotChange look(const QString& shape, const QString& color);
    [[nodiscard]] static BotChange purpose(const QString& purpose);
    [[nodiscard]] static BotChange askLevel(const QString& level);
    [[nodiscard]] static BotChange writingStyle(const QString& style);
    [[nodiscard]] static BotChange removeTool(const QString& id);
    [[nodiscard]] static BotChange removeSchedule(const QString& id);
    [[nodiscard]] static BotChange forgetLearned(const QString& noteId);
    [[nodiscard]] static BotChange dailyLimit(qint64 max);
    // "name" is null without a name.
    [[nodiscard]] static BotChange computer(const std::optional<QString>& name);
    // "voice" is "text" (no spoken voice) without a voice.
    [[nodiscard]] static BotChange voice(const std::optional<QString>& voice);
    [[nodiscard]] static BotChange scheduleEnabled(const QString& id, bool enabled);

    // The body of one save: exactly one change goes under "change", any other count (none included)
    // as a list under "changes", in the caller's order.
    [[nodiscard]] static QJsonObject patchBody(const QList<BotChange>& changes);
};

// The answer of a saved change. Read strictly at the top: a present value of the wrong type (a text
// where the words' list belongs) makes the answer unreadable; the page inside reads leniently.
struct BotPatchAnswer {
    std::optional<QStringList> words;
    std::optional<BotPageView> page;

    static BotPatchAnswer fromJson(const QJsonValue& json);
};
