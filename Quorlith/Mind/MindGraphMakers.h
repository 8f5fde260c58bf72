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

// The full-screen graph as its maker hands it back: the widget, and how the page hands it a reloaded
// roster graph and new pulses, so the view (its selection, search, replay and open note) lives on
// across reloads. Either function may be empty.
struct MindGraphFull {
    QWidget* widget = nullptr;
    std::function<void(const OrbitGraph&)> setGraph;
    std::function<void(const QHash<QString, double>& pulses)> setPulses;
};

// The graph views the Mind page hosts: the card and the full-screen graph (MindOrbit fills both from
// the account's orbit scene). An empty maker gives a plain stand-in (a 420 high card, an empty overlay).
struct MindGraphMakers {
    // The card over the page's own card camera.
    std::function<MindGraphCard(OrbitCamera& camera, QWidget* parent)> card;
    // The full-screen graph: the roster graph, its own camera, the node to focus, the pulses (node slug
    // to start time in seconds since 2001-01-01 UTC) and what closes it.
    std::function<MindGraphFull(const OrbitGraph& graph, OrbitCamera& camera, std::optional<QString> focus,
                                const QHash<QString, double>& pulses, std::function<void()> close, QWidget* parent)>
        full;
};
