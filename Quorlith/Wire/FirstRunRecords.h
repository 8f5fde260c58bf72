#pragma once

#include "Quorlith/Platform/Failure.h"
#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The first run's records: what a read sends and receives, the draft kept across launches, the arrival
// record Home reads, the rows and stages the work screen draws, and the two error types of a read.
// Every record is a plain value compared field by field.

// The two trimming rules of the first run. Blanks: the space separators (Zs) and the tab. Blanks and
// line breaks: every separator (Z), the tab, U+000A to U+000D and U+0085 (what Foundation calls
// whitespace and newlines).
[[nodiscard]] QString trimBlanks(const QString& text);
[[nodiscard]] QString trimBlanksAndLineBreaks(const QString& text);
[[nodiscard]] bool isBlankOrLineBreak(QChar c);

// The body of both read requests; encoded only.
struct FirstRunAsk {
    QString business;
    std::optional<QString> website;
    std::optional<QStringList> links;
    std::optional<QString> about;

    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const FirstRunAsk&, const FirstRunAsk&) = default;
};

// The answer of both read requests, read key by key: a key that is missing, null or of another type
// leaves its field absent and the others are still read. Only an answer that is not an object fails.
struct FirstRunAnswer {
    struct Page {
        QString id;
        QString title;
        std::optional<QString> summary;
        static Page fromJson(const QJsonValue& json);
        friend bool operator==(const Page&, const Page&) = default;
    };
    struct Facts {
        std::optional<QString> about;
        std::optional<QStringList> offers;
        std::optional<QStringList> prices;
        std::optional<QString> phone;
        std::optional<QString> trade;
        static Facts fromJson(const QJsonValue& json);
        friend bool operator==(const Facts&, const Facts&) = default;
    };
    struct Brand {
        std::optional<QString> logoUrl;
        std::optional<QString> color;
        static Brand fromJson(const QJsonValue& json);
        friend bool operator==(const Brand&, const Brand&) = default;
    };
    struct Timing {
        std::optional<double> read;
        std::optional<double> write;
        std::optional<double> pages;
        std::optional<double> total;
        static Timing fromJson(const QJsonValue& json);
        friend bool operator==(const Timing&, const Timing&) = default;
    };

    std::optional<QString> business;
    std::optional<QString> website;
    std::optional<QString> readState;
    std::optional<QStringList> wrote;
    std::optional<QList<Page>> pages;
    std::optional<Facts> facts;
    std::optional<Brand> brand;
    std::optional<qint64> found;
    std::optional<QString> approvalId;
    std::optional<Timing> ms;

    static FirstRunAnswer fromJson(const QJsonValue& json);
    friend bool operator==(const FirstRunAnswer&, const FirstRunAnswer&) = default;

    // The facts' offers and prices trimmed of blanks, empty entries dropped.
    [[nodiscard]] QStringList cleanOffers() const;
    [[nodiscard]] QStringList cleanPrices() const;
    // The phone trimmed of blanks only (a line break stays); absent when empty.
    [[nodiscard]] std::optional<QString> cleanPhone() const;
    [[nodiscard]] std::optional<QString> cleanAbout() const;
    // Nothing worth a row: no offers, prices, phone, about, written items or pages.
    [[nodiscard]] bool learnedNothing() const;
};

// The draft file's record: the user's choices across launches. All seven keys are written, and all
// seven are required on reading: a file lacking one is no draft at all.
struct FirstRunDraft {
    QString screen = QStringLiteral("birth");
    QString botName;
    QString botShape = QStringLiteral("squircle");
    QString botColor = QStringLiteral("blue");
    QString link;
    QString about;
    bool useSentence = false;

    static FirstRunDraft fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const FirstRunDraft&, const FirstRunDraft&) = default;

    // The file's place in `folder`, and its whole-file operations. Every failure is silent.
    static inline const QString fileName = QStringLiteral("quorlith-firstrun.json");
    void save(const QString& folder) const;
    static void removeFile(const QString& folder);
    [[nodiscard]] static std::optional<FirstRunDraft> load(const QString& folder);
};

// What the first run made, kept for Home for three days. `at` is seconds since 1 January 2001 UTC, the
// stored number kept as it is so the age test stays exact.
struct FirstRunArrival {
    struct Page {
        QString id;
        QString title;
        static Page fromJson(const QJsonValue& json);
        [[nodiscard]] QJsonObject toJson() const;
        friend bool operator==(const Page&, const Page&) = default;
    };
    QString business;
    std::optional<QString> host;
    QList<Page> pages;
    QStringList wrote;
    std::optional<QString> approvalId;
    qint64 found = 0;
    double at = 0;
    std::optional<QString> trade;

    static FirstRunArrival fromJson(const QJsonValue& json);
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const FirstRunArrival&, const FirstRunArrival&) = default;

    // Seconds from the Unix epoch to 1 January 2001 UTC.
    static constexpr double referenceOffset = 978307200.0;
    [[nodiscard]] static double referenceSeconds(const QDateTime& moment);
    // Kept as long as its age is below this many seconds.
    static constexpr double recentSeconds = 259200.0;
};

// One result row of a read: found, did or needs.
struct FirstRunRow {
    struct Found {
        QString key;
        QString title;
        QString symbol;
        std::optional<qint64> count;
        std::optional<QString> detail;
        std::optional<QString> logo;
        std::optional<QString> color;
        friend bool operator==(const Found&, const Found&) = default;
    };
    struct Did {
        QString id;
        QString title;
        bool done = false;
        std::optional<QString> pageID;
        friend bool operator==(const Did&, const Did&) = default;
    };
    struct Needs {
        QString title;
        QString detail;
        friend bool operator==(const Needs&, const Needs&) = default;
    };
    std::variant<Found, Did, Needs> value;

    // "found.<key>", "did.<id>" or "needs".
    [[nodiscard]] QString id() const;
    [[nodiscard]] const Found* found() const { return std::get_if<Found>(&value); }
    [[nodiscard]] const Did* did() const { return std::get_if<Did>(&value); }
    [[nodiscard]] const Needs* needs() const { return std::get_if<Needs>(&value); }
    friend bool operator==(const FirstRunRow&, const FirstRunRow&) = default;
};

// One progress stage of a read; `done` is absent until the stage has finished.
struct FirstRunStage {
    int id = 0;
    QString active;
    std::optional<QString> done;
    friend bool operator==(const FirstRunStage&, const FirstRunStage&) = default;
};

// What a read request throws.
class FirstRunError final : public Failure {
public:
    enum class Kind { server, unreachable, blocked, needsAI, offline };
    explicit FirstRunError(Kind kind = Kind::server, std::optional<QString> message = std::nullopt)
        : kind_(kind), message_(std::move(message)) {}
    static FirstRunError server(std::optional<QString> message = std::nullopt) {
        return FirstRunError(Kind::server, std::move(message));
    }
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    [[nodiscard]] QString text() const override { return message_.value_or(QString()); }
    friend bool operator==(const FirstRunError& a, const FirstRunError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    Kind kind_;
    std::optional<QString> message_;
};

// Why a read failed, as shown, with its two lines.
struct FirstRunFailure {
    enum class Kind { unreachable, server, blocked, needsAI, offline, empty };
    Kind kind = Kind::server;
    // What failed to open (unreachable) or the server's sentence (server).
    std::optional<QString> text;

    static FirstRunFailure unreachable(QString what) { return {Kind::unreachable, std::move(what)}; }
    static FirstRunFailure server(std::optional<QString> message = std::nullopt) { return {Kind::server, std::move(message)}; }
    static FirstRunFailure of(Kind kind) { return {kind, std::nullopt}; }

    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString advice() const;
    friend bool operator==(const FirstRunFailure&, const FirstRunFailure&) = default;
};

// The answer of GET /api/world/quick-start, read strictly; no "quickStart" (or null) means none.
struct QuickStartView {
    struct Facts {
        std::optional<QString> about;
        QStringList offers;
        QStringList prices;
        static Facts fromJson(const QJsonValue& json);
        friend bool operator==(const Facts&, const Facts&) = default;
    };
    struct Item {
        QString id, title, gets, agent;
        bool outward = false;
        QString state;
        static Item fromJson(const QJsonValue& json);
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Page {
        QString id, title, summary;
        static Page fromJson(const QJsonValue& json);
        friend bool operator==(const Page&, const Page&) = default;
    };
    QString business;
    std::optional<QString> website;
    QString read;
    QStringList wrote;
    QList<Page> pages;
    QList<Item> tasks;
    std::optional<double> secondsToValue;
    std::optional<Facts> facts;

    static QuickStartView fromJson(const QJsonValue& json);
    friend bool operator==(const QuickStartView&, const QuickStartView&) = default;
};

struct QuickStartEnvelope {
    std::optional<QuickStartView> quickStart;
    static QuickStartEnvelope fromJson(const QJsonValue& json);
    friend bool operator==(const QuickStartEnvelope&, const QuickStartEnvelope&) = default;
};
