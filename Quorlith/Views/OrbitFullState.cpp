/*
 * Holds the orbit view's state as two graphs, the whole one and the shown one derived from it,
 * plus an index built over the shown one. Selection, search, stepping, swiping and replay work on
 * positions in the shown graph, while the note and bot figures are taken from the whole graph.
 * Actions change plain fields and leave a numbered request for the scene through send(). Until
 * appear() or setShowSkills() builds the index, related() is empty, links() is 0 and a sideways
 * swipe does nothing.
 */
#include "Quorlith/Views/OrbitFullState.h"

#include "Quorlith/Stores/Notes/NotesStore.h"
#include "Quorlith/Wire/ServerText.h"

namespace {

using Mark = OrbitGraph::Mark;

// Gates both openNoteFor() and related(), so a bot, skill or plumbing node is neither opened there
// nor listed as related.
bool readable(Mark mark) { return mark == Mark::note || mark == Mark::doc || mark == Mark::rule; }

// White space at the ends, as the search trims it: spaces and tabs, not line breaks.
QString trimmedBlanks(const QString& text) {
    // The range is half-open: a space, a tab, "ab" and a space give from 2 and to 4, hence "ab".
    // For blanks only, from reaches the end and the result is empty.
    qsizetype from = 0, to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t')) ++from;
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t')) --to;
    return text.mid(from, to - from);
}

}

// The body reads graph_ because the parameter has already been moved from.
OrbitFullState::OrbitFullState(OrbitGraph graph) : graph_(std::move(graph)) { shown_ = shownGraph(graph_, showSkills_); }

OrbitGraph OrbitFullState::shownGraph(const OrbitGraph& graph, bool showSkills) {
    if (showSkills) return graph;
    QList<OrbitGraph::Node> nodes;
    // Slugs of the nodes that stay; a link needs both ends in here. With notes a and b and skill
    // s, the link a-b stays and a-s goes, so no link points at an absent node.
    QSet<QString> kept;
    nodes.reserve(graph.nodes.size());
    for (const OrbitGraph::Node& node : graph.nodes) {
        if (node.mark() == Mark::skill) continue;
        nodes.append(node);
        kept.insert(node.slug);
    }
    QList<OrbitGraph::Edge> edges;
    for (const OrbitGraph::Edge& edge : graph.edges)
        if (kept.contains(edge.from) && kept.contains(edge.to)) edges.append(edge);
    // The total stays that of the whole graph even when skills are left out.
    OrbitGraph shown = OrbitGraph::made(std::move(nodes), std::move(edges), graph.total);
    shown.communities = graph.communities;
    shown.revision = graph.revision;
    return shown;
}

QString OrbitFullState::noteKey(const OrbitGraph::Node& node) { return NotesStore::noteKey(node); }

std::optional<int> OrbitFullState::focusMatch(const OrbitGraph& graph, const QString& focus) {
    for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
        const OrbitGraph::Node& node = graph.nodes.at(i);
        if (noteKey(node) == focus || node.slug == focus) return int(i);
    }
    return std::nullopt;
}

void OrbitFullState::rebuild() {
    shown_ = shownGraph(graph_, showSkills_);
    // An index is renewed only if there was one; its positions would otherwise refer to the
    // previous shown graph.
    if (index_) index_ = OrbitIndex(shown_);
}

void OrbitFullState::setGraph(OrbitGraph graph) {
    // An equal graph changes nothing, which spares the rebuild and keeps positions as they are.
    if (graph == graph_) return;
    graph_ = std::move(graph);
    rebuild();
    if (!selected_) return;
    // The same node again, wherever the new graph put it.
    std::optional<int> found;
    // rebuild() has already renewed the index, so the lookup gives a position in the new graph.
    // Before there is an index, a scan finds the first node with that slug.
    if (index_) {
        const auto at = index_->index.constFind(selectedSlug_);
        if (at != index_->index.constEnd()) found = *at;
    } else {
        for (qsizetype i = 0; i < shown_.nodes.size() && !found; ++i)
            if (shown_.nodes.at(i).slug == selectedSlug_) found = int(i);
    }
    selected_ = found;
    if (!found) selectedSlug_.clear();
}

std::optional<int> OrbitFullState::appear(const std::optional<QString>& focus) {
    index_ = OrbitIndex(shown_);
    if (!focus) return std::nullopt;
    return focusMatch(shown_, *focus);
}

// The pointer leads into shown_, so don't keep it across setGraph() or setShowSkills(), which
// replace that graph.
const OrbitGraph::Node* OrbitFullState::selectedNode() const {
    if (!selected_ || *selected_ < 0 || *selected_ >= shown_.nodes.size()) return nullptr;
    return &shown_.nodes.at(*selected_);
}

void OrbitFullState::select(std::optional<int> index) {
    selected_ = index;
    // An index outside the shown graph is still stored, but with an empty slug, and selectedNode()
    // then returns null.
    selectedSlug_ = index && *index >= 0 && *index < shown_.nodes.size() ? shown_.nodes.at(*index).slug : QString();
}

void OrbitFullState::setShowSkills(bool show) {
    if (show == showSkills_) return;
    showSkills_ = show;
    shown_ = shownGraph(graph_, showSkills_);
    // Unlike rebuild(), this makes an index even when appear() has not run yet.
    index_ = OrbitIndex(shown_);
    select(std::nullopt);
    if (replay) closeReplay();
}

void OrbitFullState::choose(int index, bool keepLooking) {
    if (!keepLooking) looking = false;
    searching = false;
    query.clear();
    select(index);
    send(Ask::Kind::flyTo, index);
}

void OrbitFullState::send(Ask::Kind kind, int node) {
    // Counting comes first, so the first request carries n = 1.
    ++asks;
    request = Ask{kind, node, asks};
}

// Moves through the nodes that aren't plumbing and wraps at both ends. With note, plumbing, note
// the candidates are 0 and 2; from node 0, a step of 1 or of -1 lands on node 2.
void OrbitFullState::step(int by) {
    QList<int> candidates;
    for (qsizetype i = 0; i < shown_.nodes.size(); ++i)
        if (shown_.nodes.at(i).mark() != Mark::plumbing) candidates.append(int(i));
    if (candidates.isEmpty()) return;
    const qsizetype count = candidates.size();
    // This is a place in candidates, not a node index; a selected plumbing node gives -1, the same
    // as no selection.
    const qsizetype pos = selected_ ? candidates.indexOf(*selected_) : -1;
    // With nothing selected, left lands on the last candidate (not the one before it).
    const qsizetype next = pos < 0 && by < 0 ? count - 1 : ((pos + by) % count + count) % count;
    choose(candidates.at(next), false);
}

QList<int> OrbitFullState::hits() const {
    const QString q = trimmedBlanks(query).toLower();
    // An empty string is contained in every name, so without this a blank query would match every
    // node that isn't plumbing.
    if (q.isEmpty()) return {};
    QList<int> out;
    for (qsizetype i = 0; i < shown_.nodes.size(); ++i) {
        const OrbitGraph::Node& node = shown_.nodes.at(i);
        if (node.mark() != Mark::plumbing && node.name.toLower().contains(q)) out.append(int(i));
    }
    return out;
}

void OrbitFullState::submitSearch() {
    const QList<int> found = hits();
    // The first hit is the earliest in node order. With no hit, the search stays open with its
    // text.
    if (!found.isEmpty()) choose(found.first(), false);
}

void OrbitFullState::openNode(int index) {
    if (index >= 0 && index < shown_.nodes.size()) openNoteFor(shown_.nodes.at(index));
}

void OrbitFullState::openNoteFor(const OrbitGraph::Node& node) {
    // openNote holds a copy of the node, so a later setGraph() doesn't affect it.
    if (readable(node.mark())) openNote = node;
}

void OrbitFullState::openSelected() {
    if (const OrbitGraph::Node* node = selectedNode()) openNote = *node;
}

bool OrbitFullState::exit() {
    if (!selected_) return true;
    select(std::nullopt);
    return false;
}

QList<OrbitGraph::Node> OrbitFullState::related(const OrbitGraph::Node& node) const {
    if (!index_ || index_->index.isEmpty()) return {};
    const auto at = index_->index.constFind(node.slug);
    if (at == index_->index.constEnd()) return {};
    QList<OrbitGraph::Node> out;
    for (qint32 other : index_->neighbors.at(*at))
        if (other < shown_.nodes.size() && readable(shown_.nodes.at(other).mark())) out.append(shown_.nodes.at(other));
    return out;
}

void OrbitFullState::swipe(double width, double height) {
    // Height is tested before width and with its sign: 61 clears the selection however wide the
    // swipe, while -61 falls through to the width test.
    if (height > 60) {
        select(std::nullopt);
        return;
    }
    if (std::abs(width) <= 50) return;
    if (!index_ || !selected_ || *selected_ < 0 || *selected_ >= index_->neighbors.size()) return;
    QList<qint32> near;
    for (qint32 other : index_->neighbors.at(*selected_))
        if (index_->marks.at(other) != Mark::plumbing) near.append(other);
    if (near.isEmpty()) return;
    // A width of -80 goes to the first neighbour that isn't plumbing and 80 to the last; a width
    // from -50 to 50 has already been ignored.
    choose(width < 0 ? near.first() : near.last(), false);
}

// Has the effect of choose() with keepLooking true: looking stays as it was.
void OrbitFullState::focusItem(int index) {
    searching = false;
    query.clear();
    select(index);
    send(Ask::Kind::flyTo, index);
}

void OrbitFullState::closeReplay() {
    replay.reset();
    hidden.clear();
}

qint64 OrbitFullState::links(const OrbitGraph::Node& node) const {
    if (!index_ || index_->index.isEmpty()) return 0;
    const auto at = index_->index.constFind(node.slug);
    // Counts neighbours of every kind, so the figure can be larger than the list from related().
    return at == index_->index.constEnd() ? 0 : index_->neighbors.at(*at).size();
}

QString OrbitFullState::cardLine(const OrbitGraph::Node& node, qint64 links, const QDateTime& now) {
    QString line = links == 0   ? QStringLiteral("No links yet.")
                   : links == 1 ? QStringLiteral("1 link.")
                                : QString::number(links) + QStringLiteral(" links.");
    if (node.updatedAt) line += QStringLiteral(" Changed ") + relativeDateText(node.updatedAt, now) + u'.';
    return line;
}

std::optional<QString> OrbitFullState::statusLine(const OrbitGraph::Node& node) const {
    // Only one line is returned, so the order ranks them: stale hides a disagreement, and a
    // disagreement hides an orphan.
    if (node.stale.value_or(false))
        return QStringLiteral("Not changed in ") + QString::number(graph_.staleDays.value_or(90)) + QStringLiteral(" days.");
    if (node.conflictsWith && !node.conflictsWith->isEmpty()) return QStringLiteral("Disagrees with another note.");
    if (node.orphan.value_or(false)) return QStringLiteral("Nothing links here and no bot uses it.");
    return std::nullopt;
}

qint64 OrbitFullState::noteCount() const {
    qint64 notes = 0;
    for (const OrbitGraph::Node& node : graph_.nodes)
        if (node.mark() == Mark::note || node.mark() == Mark::doc) ++notes;
    const qint64 loaded = graph_.nodes.size();
    // The total covers all kinds of node, so the loaded nodes that aren't notes or docs are taken
    // off. With 100 loaded, 80 of them notes, and a total of 500, the result is 500 - 20 = 480.
    // Without a total, the max keeps the 80 counted.
    return std::max(notes, graph_.total.value_or(0) - (loaded - notes));
}

qint64 OrbitFullState::botCount() const {
    qint64 bots = 0;
    for (const OrbitGraph::Node& node : graph_.nodes)
        if (node.mark() == Mark::bot) ++bots;
    return bots;
}

QString OrbitFullState::countsText(const QLocale& locale) const {
    const qint64 notes = noteCount();
    const qint64 bots = botCount();
    // Only the note count follows the locale's digit grouping; the bot count is written as plain
    // digits.
    const QString notesPart = notes == 1 ? QStringLiteral("1 note") : locale.toString(notes) + QStringLiteral(" notes");
    const QString botsPart = bots == 1 ? QStringLiteral("1 bot") : QString::number(bots) + QStringLiteral(" bots");
    return notesPart + QStringLiteral(", ") + botsPart;
}

QList<OrbitFullState::BotChoice> OrbitFullState::botChoices() const {
    QList<BotChoice> out;
    for (const OrbitGraph::Node& node : graph_.nodes) {
        if (node.mark() != Mark::bot) continue;
        // Without a ref id, the id is the slug minus its first four characters, so "abcd12" gives
        // "12".
        out.append({node.ref && node.ref->id ? *node.ref->id : node.slug.mid(4), node.name});
    }
    return out;
}

QString OrbitFullState::needsText(qsizetype count, const QLocale& locale) {
    if (count <= 0) return {};
    if (count == 1) return QStringLiteral("1 needs a look");
    return locale.toString(qint64(count)) + QStringLiteral(" need a look");
}

void OrbitFullState::lookAtNeeds() {
    settings = false;
    // Stays set while nodes are picked through choose() with keepLooking true or through
    // focusItem(); a step, a submitted search or a replay ends it.
    looking = true;
    select(std::nullopt);
}

void OrbitFullState::fitToScreen() {
    settings = false;
    send(Ask::Kind::fit);
}

void OrbitFullState::startReplay() {
    settings = false;
    select(std::nullopt);
    looking = false;
    QList<OrbitReplay::Step> steps = OrbitReplay::steps(shown_, 1.0);
    // Worked out before the move below, which hands the steps over to replay. The steps come from
    // the shown graph, so the hidden positions match it.
    hidden = OrbitReplay::hidden(steps, 0);
    replay = std::move(steps);
    send(Ask::Kind::fit);
}

void OrbitFullState::showList() {
    settings = false;
    outline = true;
}
