#pragma once

#include "Quorlith/Graph/OrbitIndex.h"
#include "Quorlith/Graph/OrbitLayout.h"
#include "Quorlith/Graph/OrbitReplay.h"
#include "Quorlith/Graph/OrbitSim.h"
#include "Quorlith/Stores/Mind/NeedsLook.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <optional>

// Everything the full-screen orbit view knows and decides, apart from its widgets: which graph is shown
// (skills may be left out), the selection, the search, the panels and sheets that are open, the replay,
// the grouping and forces, and the requests it makes of the scene. Every node index here is a position
// in the shown graph, never in the whole one.
//
// The selection is held by slug as well: a reloaded graph numbers its nodes anew, so the index is found
// again by slug, and the selection goes when the node is gone.
class OrbitFullState final {
public:
    // A request to the scene; `n` counts them, so asking for the same thing twice is two requests.
    struct Ask {
        enum class Kind { flyTo, fit };
        Kind kind = Kind::fit;
        int node = -1;
        int n = 0;
        friend bool operator==(const Ask&, const Ask&) = default;
    };
    struct BotChoice {
        QString id;
        QString name;
        friend bool operator==(const BotChoice&, const BotChoice&) = default;
    };

    explicit OrbitFullState(OrbitGraph graph);

    // The graph the view shows: the whole one, or without skill nodes and the links that touch them.
    [[nodiscard]] static OrbitGraph shownGraph(const OrbitGraph& graph, bool showSkills);
    // The first node whose key or slug is `focus`.
    [[nodiscard]] static std::optional<int> focusMatch(const OrbitGraph& graph, const QString& focus);
    // The one key a note goes by (fetch, edit, confirm, focus): the notes store's rule.
    [[nodiscard]] static QString noteKey(const OrbitGraph::Node& node);

    [[nodiscard]] const OrbitGraph& graph() const { return graph_; }
    [[nodiscard]] const OrbitGraph& shown() const { return shown_; }
    [[nodiscard]] const std::optional<OrbitIndex>& index() const { return index_; }
    // A new graph from the host; the view keeps its own state.
    void setGraph(OrbitGraph graph);

    // Coming on screen: indexes the shown graph; returns the node to fly to for `focus`, if any.
    std::optional<int> appear(const std::optional<QString>& focus);

    [[nodiscard]] std::optional<int> selected() const { return selected_; }
    // The selected node, while its index is inside the shown graph.
    [[nodiscard]] const OrbitGraph::Node* selectedNode() const;
    void select(std::optional<int> index);

    [[nodiscard]] bool showSkills() const { return showSkills_; }
    // Rebuilds the shown graph and clears the selection (and ends a replay, whose indices it numbered).
    void setShowSkills(bool show);

    void choose(int index, bool keepLooking);
    void send(Ask::Kind kind, int node = -1);
    void step(int by);
    [[nodiscard]] QList<int> hits() const;
    void submitSearch();
    void openNode(int index);
    void openNoteFor(const OrbitGraph::Node& node);
    void openSelected();
    // Escape: clears the selection; returns true when there was none and the view should close.
    [[nodiscard]] bool exit();
    [[nodiscard]] QList<OrbitGraph::Node> related(const OrbitGraph::Node& node) const;
    void swipe(double width, double height);
    void focusItem(int index);
    void closeReplay();

    // The node card's texts.
    [[nodiscard]] qint64 links(const OrbitGraph::Node& node) const;
    [[nodiscard]] static QString cardLine(const OrbitGraph::Node& node, qint64 links,
                                          const QDateTime& now = QDateTime::currentDateTimeUtc());
    [[nodiscard]] std::optional<QString> statusLine(const OrbitGraph::Node& node) const;

    // The settings sheet's figures and actions.
    [[nodiscard]] qint64 noteCount() const;
    [[nodiscard]] qint64 botCount() const;
    [[nodiscard]] QString countsText(const QLocale& locale = QLocale()) const;
    [[nodiscard]] QList<BotChoice> botChoices() const;
    [[nodiscard]] QList<NeedsLook::Item> needsItems() const { return NeedsLook::items(shown_); }
    // "1 needs a look", "12 need a look"; empty for none.
    [[nodiscard]] static QString needsText(qsizetype count, const QLocale& locale = QLocale());
    void lookAtNeeds();
    void resetForces() { forces = OrbitSim::Forces{}; }
    void fitToScreen();
    void startReplay();
    void showList();

    // The view's own state; plain fields where any value is fine.
    OrbitLayout::Group group = OrbitLayout::Group::topic;
    std::optional<QString> whose;
    bool searching = false;
    bool settings = false;
    QString query;
    bool showPlumbing = false;
    std::optional<OrbitGraph::Node> openNote;
    bool entered = false;
    std::optional<QList<OrbitReplay::Step>> replay;
    QSet<int> hidden;
    bool looking = false;
    bool outline = false;
    std::optional<Ask> request;
    int asks = 0;
    OrbitSim::Forces forces;

private:
    void rebuild();

    OrbitGraph graph_;
    bool showSkills_ = true;
    OrbitGraph shown_;
    std::optional<OrbitIndex> index_;
    std::optional<int> selected_;
    QString selectedSlug_;
};
