#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class OrbitCamera;
class QWidget;

// The graph card on the Mind page, as its maker hands it back: the widget, and how the page gives it
// the roster graph (on every change) and tells it whether to draw (it rests while the full-screen graph
// shows). Either function may be empty.
struct MindGraphCard {
    QWidget* widget = nullptr;
    std::function<void(const OrbitGraph&)> setGraph;
    std::function<void(bool active)> setActive;
};

// The notes list behind the Notes door: the widget, and how the page hands it its search text.
struct MindNotesPage {
    QWidget* widget = nullptr;
    std::function<void(const QString& query)> setQuery;
};

// The views the Mind page hosts but does not build: the graph card and the full-screen graph, the
// notes list and a bot's page. The composition root fills them; an empty maker gives a plain stand-in
// (a 420 high card, an empty overlay) or, for a door, no page.
struct MindGraphMakers {
    // The card over the page's own card camera.
    std::function<MindGraphCard(OrbitCamera& camera, QWidget* parent)> card;
    // The full-screen graph: the roster graph, its own camera, the node to focus, the pulses (node slug
    // to start time in seconds since 2001-01-01 UTC) and what closes it.
    std::function<QWidget*(const OrbitGraph& graph, OrbitCamera& camera, std::optional<QString> focus,
                           const QHash<QString, double>& pulses, std::function<void()> close, QWidget* parent)>
        full;
    // The notes list, with the summary's note count and freshness line.
    std::function<MindNotesPage(std::optional<qint64> total, std::optional<QString> freshness, QWidget* parent)> notes;
    // A bot's own page, pushed from the Bots page.
    std::function<QWidget*(const QString& agentID, QWidget* parent)> botPage;
};
