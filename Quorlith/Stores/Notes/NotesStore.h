#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/Notes/NoteRecords.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class ChatClock;
class GraphCache;
class MindFocus;

// The notes of the shared memory as the notes list and the note pages read them: the brain listing
// page by page (50 a page), the plain memory list when the listing cannot be read, and the memory
// graph merged in for links, link counts, related notes and the needs-a-look flags. One per account
// session; the list and every page opened from it read the same store.
//
// Policies: a load is latest-wins (each load and each further page carries the load's generation; an
// answer of a superseded load is dropped, never appended or applied). Load-more is single flight.
// Forgetting holds one note in the undo bar for ten seconds, then deletes it; a second forget takes the
// bar and gives the note held before back (it is never deleted), and the end of a deletion clears the
// bar only while the bar still holds that note. Deletions belong to the store, so they finish after the list
// has gone.
class NotesStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;
    static constexpr int forgetDelayMs = 10000;
    static constexpr double timeout = 20;

    struct Query {
        std::optional<QString> filter;   // "chat", "owner", "agent", "import" or none
        bool needs = false;
        QString sort = QStringLiteral("newest");
        QString q;
        friend bool operator==(const Query&, const Query&) = default;
    };

    // `focus`: the account's Mind focus, told of changed notes (its revision) and of "See in Orbit".
    NotesStore(API api, GraphCache& graph, ChatClock& clock, MindFocus& focus, QObject* parent = nullptr);

    [[nodiscard]] const QList<QLMemoryFact>& facts() const { return facts_; }
    [[nodiscard]] const QHash<QString, OrbitGraph::Node>& graph() const { return graph_; }
    [[nodiscard]] bool read() const { return read_; }
    [[nodiscard]] const std::optional<QString>& problem() const { return problem_; }
    void setProblem(std::optional<QString> problem);
    [[nodiscard]] bool paged() const { return paged_; }
    [[nodiscard]] std::optional<qint64> pageTotal() const { return pageTotal_; }
    [[nodiscard]] const std::optional<QString>& next() const { return next_; }
    [[nodiscard]] bool loadingMore() const { return loadingMore_; }
    [[nodiscard]] bool loading() const { return loads_ > 0; }
    [[nodiscard]] const QHash<QString, NotesCard>& flags() const { return flags_; }
    [[nodiscard]] const Query& query() const { return query_; }
    // The name a note has on the service: none for a nameless note (whose shown name is made up).
    [[nodiscard]] std::optional<QString> rawName(const QString& slug) const;
    // Whether a listing read the note, so that `rawName` tells a nameless note from one never read.
    [[nodiscard]] bool knows(const QString& slug) const;

    // A new listing for the query (first page, with the graph fetched alongside). Latest wins.
    void load(Query query);
    // The same query again.
    void reload() { load(query_); }
    // The next page of the current query; nothing unless paged, with a cursor and none under way.
    void loadMore();

    [[nodiscard]] QList<QLMemoryFact> related(const QString& slug) const;
    [[nodiscard]] bool needsLook(const QString& slug) const;
    [[nodiscard]] qint64 degree(const QString& slug) const;
    // The notes in a list's order: "linked" by link count, anything else newest first. Stable.
    [[nodiscard]] QList<QLMemoryFact> ordered(QList<QLMemoryFact> notes, const QString& sort) const;

    // Forget with undo.
    [[nodiscard]] const std::optional<QLMemoryFact>& pendingForget() const { return pending_; }
    [[nodiscard]] bool hidden(const QString& slug) const;
    // A note waits in the undo bar or its deletion is under way.
    [[nodiscard]] bool forgetting() const { return pending_.has_value() || !deleting_.isEmpty(); }
    void forget(const QLMemoryFact& fact);
    void undoForget();

    // Asks the Mind page to bring a note into view in its graph.
    void focus(const QString& slug);
    // Notes changed on the service from here (saved, forgotten, confirmed, brought in): Mind's
    // revision grows and `notesChanged` is emitted.
    void noteChanged();

    // Building blocks, public for their tests.
    [[nodiscard]] static QString listingPath(const Query& query, const std::optional<QString>& cursor);
    [[nodiscard]] static std::optional<QString> originQueryValue(const std::optional<QString>& filter);
    [[nodiscard]] static QString factName(const std::optional<QString>& name, const std::optional<QString>& description,
                                          const QString& slug);
    [[nodiscard]] static std::optional<QString> factSource(const NotesCard& card);
    // The note a graph node stands for, the one key it goes by everywhere (fetch, edit, confirm, the
    // orbit's focus): its reference's id, else its slug without "memory:".
    [[nodiscard]] static QString noteKey(const OrbitGraph::Node& node);
    [[nodiscard]] static QHash<QString, QStringList> linkedNotes(const OrbitGraph& graph);
    [[nodiscard]] static QLMemoryFact factOf(const NotesCard& card);

Q_SIGNALS:
    void changed();
    void notesChanged();

private:
    struct Fetched {
        QList<QLMemoryFact> notes;
        std::optional<QString> next;
        std::optional<qint64> total;
    };
    std::optional<Fetched> take(const NotesPage& page);
    void applyGraph(const OrbitGraph& graph);
    void finishForget(quint64 token);
    void remove(QLMemoryFact fact);

    API api_;
    GraphCache& graphCache_;
    ChatClock& clock_;
    MindFocus& focus_;

    QList<QLMemoryFact> facts_;
    QHash<QString, OrbitGraph::Node> graph_;
    QHash<QString, QStringList> linked_;
    bool read_ = false;
    std::optional<QString> problem_;
    bool paged_ = false;
    std::optional<qint64> pageTotal_;
    std::optional<QString> next_;
    bool loadingMore_ = false;
    QHash<QString, NotesCard> flags_;
    QHash<QString, std::optional<QString>> rawNames_;
    Query query_;
    int generation_ = 0;
    int loads_ = 0;

    std::optional<QLMemoryFact> pending_;
    quint64 forgetToken_ = 0;
    QSet<QString> deleting_;
};
