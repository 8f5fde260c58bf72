/*
 * Loads the notes from the service, merges them with the graph and deletes forgotten ones after a
 * delay. load reads the paged listing, falls back to the plain memory list and adds the graph;
 * loadMore appends further pages under the same query. Both work in coroutines that check after a
 * wait whether the store still exists, and compare generation_ so that answers to a replaced query
 * are dropped. take and applyGraph fill the tables behind needsLook, degree and related.
 * Forgetting runs from forget through finishForget to remove, with a token that lets undo cancel
 * it.
 */
#include "Quorlith/Stores/Notes/NotesStore.h"

#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Mind/GraphCache.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "Quorlith/Stores/Notes/NoteText.h"
#include "Quorlith/Wire/ServerText.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcNotes, "com.kovsolutions.quorlith.notes")

namespace {
const QString couldNotRead = QStringLiteral("I could not read my notes right now.");
const QString couldNotForget = QStringLiteral("I could not forget that. Try again.");
}

NotesStore::NotesStore(API api, GraphCache& graph, ChatClock& clock, MindFocus& focus, QObject* parent)
    : QObject(parent), api_(std::move(api)), graphCache_(graph), clock_(clock), focus_(focus) {}

void NotesStore::focus(const QString& slug) { focus_.setSlug(slug); }

// notesChanged tells of a change to the notes themselves, while changed also covers local state
// such as the undo bar or a running load.
void NotesStore::noteChanged() {
    focus_.bump();
    Q_EMIT notesChanged();
}

void NotesStore::setProblem(std::optional<QString> problem) {
    // Setting the same text again stays silent, which spares the listening list a rebuild.
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    Q_EMIT changed();
}

// A listed note that came without a name gives no value here, although its entry in facts_ carries
// a name made by factName. An unknown slug gives no value either; knows tells the two cases apart.
std::optional<QString> NotesStore::rawName(const QString& slug) const {
    const auto it = rawNames_.constFind(slug);
    if (it != rawNames_.constEnd()) return *it;
    for (const QLMemoryFact& fact : facts_)
        if (fact.slug == slug) return fact.name;
    return std::nullopt;
}

bool NotesStore::knows(const QString& slug) const {
    return rawNames_.contains(slug) ||
           std::any_of(facts_.cbegin(), facts_.cend(), [&](const QLMemoryFact& fact) { return fact.slug == slug; });
}

// --- Building blocks ---------------------------------------------------------------------------------

std::optional<QString> NotesStore::originQueryValue(const std::optional<QString>& filter) {
    // The reverse of factSource: "owner" is sent as "you" and "agent" as "job". Without a value
    // listingPath leaves the parameter out.
    if (!filter) return std::nullopt;
    if (*filter == QLatin1String("chat")) return QStringLiteral("chat");
    if (*filter == QLatin1String("owner")) return QStringLiteral("you");
    if (*filter == QLatin1String("agent")) return QStringLiteral("job");
    if (*filter == QLatin1String("import")) return QStringLiteral("import");
    return std::nullopt;
}

// Sort "linked", filter "agent", needs set and the search " tax " give limit, then sort=linked,
// needs=look, from=job and q=tax. A following page repeats all of these and adds its cursor. A
// search of blanks is left out.
QString NotesStore::listingPath(const Query& query, const std::optional<QString>& cursor) {
    QStringList items = {QStringLiteral("limit=%1").arg(pageSize), QStringLiteral("sort=") + API::encodeQueryValue(query.sort)};
    if (cursor) items.append(QStringLiteral("cursor=") + API::encodeQueryValue(*cursor));
    if (query.needs) items.append(QStringLiteral("needs=look"));
    if (const auto from = originQueryValue(query.filter)) items.append(QStringLiteral("from=") + API::encodeQueryValue(*from));
    const QString q = trimSpacesAndTabs(query.q);
    if (!q.isEmpty()) items.append(QStringLiteral("q=") + API::encodeQueryValue(q));
    return QStringLiteral("/api/world/brain?") + items.join(QLatin1Char('&'));
}

// Tries the name, then the first non-empty line of the description, then the slug.
QString NotesStore::factName(const std::optional<QString>& name, const std::optional<QString>& description,
                             const QString& slug) {
    if (name) {
        const QString trimmed = NoteText::trimBlanksAndLineBreaks(*name);
        if (!trimmed.isEmpty()) return trimmed;
    }
    const QString text = description.value_or(QString());
    QString first;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || NoteText::isLineBreak(text.at(i))) {
            if (i > start) {
                first = text.mid(start, i - start);
                break;
            }
            start = i + 1;
        }
    }
    const QString line = trimSpacesAndTabs(first);
    if (line.isEmpty()) return slug;
    // 57 characters and three dots make 60, so a shortened name is no longer than the longest
    // uncut one. Counting graphemes keeps a letter and its combining marks together.
    if (graphemeCount(line) > 60) return graphemePrefix(line, 57) + QStringLiteral("...");
    return line;
}

// A known origin wins over the card's own source: origin "job" gives "agent" whatever the source
// says. Any other origin falls back to the source.
std::optional<QString> NotesStore::factSource(const NotesCard& card) {
    if (card.origin) {
        if (*card.origin == QLatin1String("you")) return QStringLiteral("owner");
        if (*card.origin == QLatin1String("chat")) return QStringLiteral("chat");
        if (*card.origin == QLatin1String("job")) return QStringLiteral("agent");
        if (*card.origin == QLatin1String("import")) return QStringLiteral("import");
    }
    return card.source;
}

QLMemoryFact NotesStore::factOf(const NotesCard& card) {
    // The values are positional and must follow the field order of QLMemoryFact, as in related.
    return {card.slug, factName(card.name, card.description, card.slug), card.description, factSource(card), card.updatedAt};
}

// Edges name nodes by their raw slug, while the result is keyed by noteKey, which related compares
// with fact slugs. Links count in both directions and once: edges A to B and B to A give A the
// list [B] and B the list [A]. Edges from a note to itself, to an absent node or to a node of
// another mark are skipped.
QHash<QString, QStringList> NotesStore::linkedNotes(const OrbitGraph& graph) {
    QHash<QString, const OrbitGraph::Node*> bySlug;
    bySlug.reserve(graph.nodes.size());
    for (const OrbitGraph::Node& node : graph.nodes)
        if (!bySlug.contains(node.slug)) bySlug.insert(node.slug, &node);
    const auto linkable = [](const OrbitGraph::Node* node) {
        const OrbitGraph::Mark mark = node->mark();
        return mark == OrbitGraph::Mark::rule || mark == OrbitGraph::Mark::note || mark == OrbitGraph::Mark::doc;
    };
    QHash<QString, QStringList> linked;
    for (const OrbitGraph::Edge& edge : graph.edges) {
        const OrbitGraph::Node* from = bySlug.value(edge.from);
        const OrbitGraph::Node* to = bySlug.value(edge.to);
        if (!from || !to || from->slug == to->slug || !linkable(from) || !linkable(to)) continue;
        const QString a = noteKey(*from);
        const QString b = noteKey(*to);
        // ofA must be finished with before linked[b] is looked up: that lookup may insert, and a
        // growing QHash invalidates references into it.
        QStringList& ofA = linked[a];
        if (!ofA.contains(b)) ofA.append(b);
        QStringList& ofB = linked[b];
        if (!ofB.contains(a)) ofB.append(a);
    }
    return linked;
}

// --- Loading -----------------------------------------------------------------------------------------

std::optional<NotesStore::Fetched> NotesStore::take(const NotesPage& page) {
    // An answer lacking either part is refused before anything is stored, and load then turns to
    // the memory list.
    if (!page.facts || !page.page) return std::nullopt;
    Fetched fetched;
    fetched.notes.reserve(page.facts->size());
    for (const NotesCard& card : *page.facts) {
        // These tables belong to the store, so callers check the generation before calling take. A
        // card replaces an earlier one of the same slug.
        flags_.insert(card.slug, card);
        rawNames_.insert(card.slug, card.name);
        fetched.notes.append(factOf(card));
    }
    fetched.next = page.page->next;
    fetched.total = page.page->total;
    return fetched;
}

void NotesStore::applyGraph(const OrbitGraph& graph) {
    QHash<QString, OrbitGraph::Node> byKey;
    byKey.reserve(graph.nodes.size());
    for (const OrbitGraph::Node& node : graph.nodes) {
        const QString key = noteKey(node);
        if (!byKey.contains(key)) byKey.insert(key, node);
    }
    // Both tables are replaced together, from the same graph and with the same keys, so related
    // can look up the keys of linked_ in graph_.
    graph_ = std::move(byKey);
    linked_ = linkedNotes(graph);
}

void NotesStore::load(Query query) {
    // Kept because loadMore builds the path of the next page from it.
    query_ = std::move(query);
    ++loads_;
    // State is passed as parameters, not captured: parameters are copied into the coroutine frame,
    // while captures would end with the temporary lambda at the first suspension. The QPointer
    // turns null if the store is destroyed during a wait.
    [](QPointer<NotesStore> self, int generation, Query query) -> QCoro::Task<> {
        // The graph is fetched while the listing is read; a load waits for the slower of the two.
        QCoro::Task<std::optional<OrbitGraph>> graphTask = self->graphCache_.load();
        // A copy of its own, so that a request does not depend on the store staying alive.
        API api = self->api_;
        std::optional<NotesPage> page;
        try {
            page = co_await api.get<NotesPage>(listingPath(query, std::nullopt), timeout);
        } catch (const Failure& failure) {
            qCInfo(lcNotes) << "notes listing unreadable:" << failure.text();
        } catch (...) {
            qCInfo(lcNotes) << "notes listing unreadable";
        }
        if (!self) co_return;
        std::optional<QLMemoryView> memory;
        bool memoryFailed = false;
        std::optional<Fetched> fetched;
        if (generation == self->generation_ && page) fetched = self->take(*page);
        // The fallback runs when the listing failed or was incomplete, but not for a load that has
        // been replaced.
        if (!fetched && generation == self->generation_) {
            try {
                memory = co_await api.get<QLMemoryView>(QStringLiteral("/api/world/memory"), timeout);
            } catch (...) {
                memoryFailed = true;
            }
            if (!self) co_return;
        }
        std::optional<OrbitGraph> graph;
        try {
            // A graph that cannot be read is no error for the notes: the links and flags of the
            // previous graph stay in use.
            graph = co_await std::move(graphTask);
        } catch (...) {
        }
        if (!self) co_return;
        // Counted down before the generation check, so that a replaced load does not leave the
        // count raised.
        --self->loads_;
        // A newer load replaced this one: its answers belong to a query nobody shows any more.
        if (generation != self->generation_) {
            Q_EMIT self->changed();
            co_return;
        }
        if (fetched) {
            self->paged_ = true;
            self->facts_ = std::move(fetched->notes);
            self->next_ = fetched->next;
            self->pageTotal_ = fetched->total;
            self->problem_.reset();
        } else {
            // If the memory list fails too, the earlier facts stay and the problem text is set
            // beside them. A leftover next_ has no effect, since loadMore requires paged_.
            self->paged_ = false;
            if (memory) {
                self->facts_ = memory->facts;
                self->problem_.reset();
            } else if (memoryFailed) {
                self->problem_ = couldNotRead;
            }
        }
        if (graph) self->applyGraph(*graph);
        // Means that a load has finished, not that it succeeded.
        self->read_ = true;
        Q_EMIT self->changed();
    }(this, ++generation_, query_);
}

void NotesStore::loadMore() {
    // loadingMore_ allows one page request at a time, and a missing next_ marks the end of the
    // listing.
    if (!paged_ || !next_ || loadingMore_) return;
    loadingMore_ = true;
    Q_EMIT changed();
    [](QPointer<NotesStore> self, int generation, QString path) -> QCoro::Task<> {
        API api = self->api_;
        std::optional<NotesPage> page;
        try {
            page = co_await api.get<NotesPage>(path, timeout);
        } catch (...) {
        }
        if (!self) co_return;
        self->loadingMore_ = false;
        // generation_ is not raised by loadMore, so a load started meanwhile makes this page
        // stale. After a failure next_ is unchanged, and another call asks for the same page
        // again.
        if (page && generation == self->generation_) {
            if (std::optional<Fetched> fetched = self->take(*page)) {
                // Notes may shift between pages while being read: if a, b, c are held and the page
                // brings c, d, only d is appended.
                QSet<QString> shown;
                for (const QLMemoryFact& fact : self->facts_) shown.insert(fact.slug);
                for (QLMemoryFact& fact : fetched->notes)
                    if (!shown.contains(fact.slug)) self->facts_.append(std::move(fact));
                self->next_ = fetched->next;
                if (fetched->total) self->pageTotal_ = fetched->total;
            }
        }
        Q_EMIT self->changed();
    }(this, generation_, listingPath(query_, next_));
}

// --- Reading the merged notes ------------------------------------------------------------------------

QList<QLMemoryFact> NotesStore::related(const QString& slug) const {
    QList<QLMemoryFact> notes;
    const auto it = linked_.constFind(slug);
    if (it == linked_.constEnd()) return notes;
    for (const QString& key : *it) {
        // A loaded fact is preferred because it has its source. A note outside the loaded pages is
        // built from its graph node, and a key found in neither place is left out.
        const auto found = std::find_if(facts_.cbegin(), facts_.cend(), [&](const QLMemoryFact& f) { return f.slug == key; });
        if (found != facts_.cend()) {
            notes.append(*found);
        } else if (const auto node = graph_.constFind(key); node != graph_.constEnd()) {
            notes.append({key, node->name, node->preview, std::nullopt, node->updatedAt});
        }
    }
    return notes;
}

bool NotesStore::needsLook(const QString& slug) const {
    // A card decides alone, even when it reports nothing; the graph is asked only for notes
    // without one.
    if (const auto card = flags_.constFind(slug); card != flags_.constEnd()) return card->needsLook();
    if (const auto node = graph_.constFind(slug); node != graph_.constEnd())
        return node->stale.value_or(false) || (node->conflictsWith && !node->conflictsWith->isEmpty()) ||
               node->orphan.value_or(false);
    return false;
}

qint64 NotesStore::degree(const QString& slug) const {
    // Unlike in needsLook, a card that lacks the number still lets the graph answer.
    if (const auto card = flags_.constFind(slug); card != flags_.constEnd() && card->degree) return *card->degree;
    if (const auto node = graph_.constFind(slug); node != graph_.constEnd() && node->degree) return *node->degree;
    return 0;
}

QList<QLMemoryFact> NotesStore::ordered(QList<QLMemoryFact> notes, const QString& sort) const {
    if (sort == QLatin1String("linked")) {
        QHash<QString, qint64> degrees;
        // Degrees are looked up once per note rather than in every comparison. The sort is stable:
        // notes a, b, c with degrees 5, 2, 5 come out as a, c, b.
        for (const QLMemoryFact& f : notes) degrees.insert(f.slug, degree(f.slug));
        std::stable_sort(notes.begin(), notes.end(),
                         [&](const QLMemoryFact& a, const QLMemoryFact& b) { return degrees.value(a.slug) > degrees.value(b.slug); });
    } else {
        // Text order of the times; a note without one counts as the empty text, so it comes last.
        static const QString none;
        std::stable_sort(notes.begin(), notes.end(), [](const QLMemoryFact& a, const QLMemoryFact& b) {
            return (a.updatedAt ? *a.updatedAt : none) > (b.updatedAt ? *b.updatedAt : none);
        });
    }
    return notes;
}

// --- Forgetting --------------------------------------------------------------------------------------

bool NotesStore::hidden(const QString& slug) const {
    // Both tests are needed: another note can take over pending_ while the deletion of the first
    // is still running.
    return (pending_ && pending_->slug == slug) || deleting_.contains(slug);
}

void NotesStore::forget(const QLMemoryFact& fact) {
    // Only one note fits the bar: the note held before comes back, and its waiting deletion finds its
    // token gone and sends nothing.
    pending_ = fact;
    const quint64 token = ++forgetToken_;
    clock_.after(forgetDelayMs, this, [this, token] { finishForget(token); });
    Q_EMIT changed();
}

void NotesStore::undoForget() {
    if (!pending_) return;
    pending_.reset();
    ++forgetToken_;  // the waiting deletion finds its token gone and sends nothing
    Q_EMIT changed();
}

void NotesStore::finishForget(quint64 token) {
    // If one note was forgotten with token 7 and another with 8, the call carrying 7 stops here.
    // An undo raises the token as well, with the same effect.
    if (token != forgetToken_ || !pending_) return;
    // remove takes its own copy, so pending_ may change during the request. It stays set until the
    // answer arrives.
    remove(*pending_);
}

void NotesStore::remove(QLMemoryFact fact) {
    // Keeps the note hidden from before the request until its outcome is known.
    deleting_.insert(fact.slug);
    [](QPointer<NotesStore> self, QLMemoryFact fact) -> QCoro::Task<> {
        API api = self->api_;
        bool ok = false;
        try {
            co_await api.request<JSONValue>(QStringLiteral("DELETE"),
                                            QStringLiteral("/api/world/memory?slug=") + API::encodeQueryValue(fact.slug),
                                            std::nullopt, timeout);
            ok = true;
        } catch (const Failure& failure) {
            qCInfo(lcNotes) << "forget failed:" << failure.text();
        } catch (...) {
        }
        if (!self) co_return;
        self->deleting_.remove(fact.slug);
        if (ok) {
            // Taken out locally before the reload, so the note does not return to the list while
            // the new listing is on its way. After a failure it stays in facts_ and becomes
            // visible again.
            self->facts_.removeIf([&](const QLMemoryFact& f) { return f.slug == fact.slug; });
            self->reload();
            self->noteChanged();
        } else {
            self->problem_ = couldNotForget;
        }
        // The bar closes only when it still holds this note; a note forgotten since keeps its undo.
        if (self->pending_ && self->pending_->slug == fact.slug) {
            self->pending_.reset();
            ++self->forgetToken_;
        }
        Q_EMIT self->changed();
    }(this, std::move(fact));
}

// Gives the key that matches a fact's slug: the reference id when there is one, otherwise the
// node's slug without its prefix, so "memory:tax" becomes "tax". The local copy is needed because
// remove edits the string in place.
QString NotesStore::noteKey(const OrbitGraph::Node& node) {
    if (node.ref && node.ref->id) return *node.ref->id;
    QString slug = node.slug;
    return slug.remove(QStringLiteral("memory:"));
}

#include "moc_NotesStore.cpp"
