#pragma once

#include "Quorlith/Wire/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The graph of the workspace memory as the service sends it in full: notes, documents, rules, the
// spirit, skills, processes, bots and plumbing, the links between them, suggested links, health
// counts, topic clusters and usage. Read from JSON only, strictly and all-or-nothing: one mistyped
// value anywhere fails the whole graph (the fetch then keeps the graph it held).
//
// A node's index is its position in `nodes`; it means something only for this one graph.
struct OrbitGraph {
    // The drawing class of a node; the raw values are the renderer's.
    enum class Mark : quint8 { bot = 0, rule = 1, spirit = 2, note = 3, doc = 4, skill = 5, process = 6, plumbing = 7 };
    // The mark of a raw value, nothing outside 0...7.
    [[nodiscard]] static std::optional<Mark> markFromRaw(int raw);
    // The mark of a kind text, compared exactly (none reads as "memory").
    [[nodiscard]] static Mark markOfKind(const std::optional<QString>& kind);

    struct Ref {
        std::optional<QString> type;
        std::optional<QString> id;
        static Ref fromJson(const QJsonValue& value);
        friend bool operator==(const Ref&, const Ref&) = default;
    };
    struct Load {
        std::optional<QString> bot;
        std::optional<qint64> count30d;
        std::optional<QString> lastAt;
        static Load fromJson(const QJsonValue& value);
        friend bool operator==(const Load&, const Load&) = default;
    };
    struct Node {
        QString slug;
        QString name;
        std::optional<QString> kind;
        std::optional<Ref> ref;
        std::optional<QString> createdAt;
        std::optional<QString> updatedAt;
        std::optional<qint64> degree;
        std::optional<qint64> community;
        std::optional<QStringList> usedBy;
        std::optional<bool> stale;
        std::optional<QStringList> conflictsWith;
        std::optional<bool> orphan;
        std::optional<QString> type;
        std::optional<qint64> lod;
        std::optional<QList<Load>> loadedBy;
        std::optional<QString> lastLoadedAt;
        std::optional<QString> origin;
        std::optional<QString> importId;
        std::optional<bool> lead;
        std::optional<QString> preview;

        static Node fromJson(const QJsonValue& value);
        [[nodiscard]] const QString& id() const { return slug; }
        [[nodiscard]] Mark mark() const { return markOfKind(kind); }
        friend bool operator==(const Node&, const Node&) = default;
    };
    struct Edge {
        QString from;
        QString to;
        std::optional<QString> kind;
        static Edge fromJson(const QJsonValue& value);
        friend bool operator==(const Edge&, const Edge&) = default;
    };
    struct Suggestion {
        QString id;
        QString from;
        QString to;
        std::optional<QStringList> terms;
        static Suggestion fromJson(const QJsonValue& value);
        friend bool operator==(const Suggestion&, const Suggestion&) = default;
    };
    struct Community {
        qint64 id = 0;
        std::optional<QString> label;
        std::optional<qint64> count;
        std::optional<QStringList> terms;
        static Community fromJson(const QJsonValue& value);
        friend bool operator==(const Community&, const Community&) = default;
    };
    struct Health {
        std::optional<qint64> stale;
        std::optional<qint64> conflicts;
        std::optional<qint64> orphans;
        static Health fromJson(const QJsonValue& value);
        friend bool operator==(const Health&, const Health&) = default;
    };
    struct Usage {
        std::optional<bool> available;
        std::optional<qint64> windowDays;
        std::optional<QString> since;
        std::optional<qint64> loads;
        static Usage fromJson(const QJsonValue& value);
        friend bool operator==(const Usage&, const Usage&) = default;
    };

    QList<Node> nodes;
    QList<Edge> edges;
    std::optional<QList<Suggestion>> suggestions;
    std::optional<Health> health;
    std::optional<bool> truncated;
    std::optional<qint64> total;
    std::optional<qint64> staleDays;
    std::optional<QStringList> unavailable;
    std::optional<QString> generatedAt;
    std::optional<QList<Community>> communities;
    std::optional<Usage> usage;
    std::optional<qint64> cap;
    std::optional<QString> revision;

    static OrbitGraph fromJson(const QJsonValue& value);
    // A filtered copy a view makes (skills hidden, say): these three fields, every other one none.
    [[nodiscard]] static OrbitGraph made(QList<Node> nodes, QList<Edge> edges, std::optional<qint64> total);

    // The slugs of notes and documents that are new or changed since `previous` (none: nothing), latest
    // change first, at most 8: what the Mind page pulses.
    [[nodiscard]] QStringList changedSlugs(const OrbitGraph* previous) const;
    // The label of the first community with this id; none when there is none (or it has none).
    [[nodiscard]] std::optional<QString> communityLabel(std::optional<qint64> id) const;

    // Defined once, in the .cpp: the record is copied and compared in many files, and each of them
    // would otherwise compile its own copy of these members.
    // Defaulted here, so `OrbitGraph{}` still zeroes what has no initializer.
    OrbitGraph() = default;
    OrbitGraph(const OrbitGraph&);
    OrbitGraph(OrbitGraph&&) noexcept;
    OrbitGraph& operator=(const OrbitGraph&);
    OrbitGraph& operator=(OrbitGraph&&) noexcept;
    ~OrbitGraph();
    friend bool operator==(const OrbitGraph&, const OrbitGraph&);
};
