#pragma once

#include "Quorlith/Graph/OrbitEngine.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QString>
#include <QTest>

#include <memory>
#include <random>

// Graphs and a hand clock for the drawing's tests and figures.
namespace OrbitDemo {

inline OrbitGraph::Node node(const QString& slug, std::optional<QString> kind = std::nullopt, std::optional<qint64> degree = std::nullopt) {
    OrbitGraph::Node made;
    made.slug = slug;
    made.name = slug;
    made.kind = std::move(kind);
    made.degree = degree;
    return made;
}

// `n` nodes: every tenth a bot (up to 5), every seventh a document, the rest notes; each linked to an
// earlier one and a third of them once more at random (seeded, so the same on every run).
inline std::shared_ptr<const OrbitGraph> graph(int n, unsigned seed = 7) {
    std::mt19937 random(seed);
    OrbitGraph graph;
    int bots = 0;
    for (int i = 0; i < n; ++i) {
        std::optional<QString> kind;
        if (i % 10 == 0 && bots < 5) {
            kind = QStringLiteral("bot");
            ++bots;
        } else if (i % 7 == 0) {
            kind = QStringLiteral("doc");
        }
        OrbitGraph::Node made = node(kind == QStringLiteral("bot") ? QStringLiteral("bot:b%1").arg(i) : QStringLiteral("n%1").arg(i), kind);
        made.name = kind == QStringLiteral("bot") ? QStringLiteral("Bot %1").arg(i) : QStringLiteral("Note %1").arg(i);
        graph.nodes.append(made);
    }
    for (int i = 1; i < n; ++i) {
        const int to = int(random() % unsigned(i));
        graph.edges.append({graph.nodes.at(i).slug, graph.nodes.at(to).slug, std::nullopt});
        if (i % 3 == 0) {
            const int other = int(random() % unsigned(n));
            if (other != i) graph.edges.append({graph.nodes.at(i).slug, graph.nodes.at(other).slug, QStringLiteral("has")});
        }
    }
    return std::make_shared<const OrbitGraph>(std::move(graph));
}

// Waits for the warm-up a load started on the simulation's thread (a few tenths of a second at most),
// so what a test does next to the layout is not overtaken by it.
inline bool warmed(const OrbitEngine& engine, int withinMs = 10000) {
    return QTest::qWaitFor([&engine] { return !engine.warming(); }, withinMs);
}

// A clock the test moves by hand.
struct HandClock {
    double media = 1000;
    double reference = 800000000;
    [[nodiscard]] OrbitClock clock() {
        return {[this] { return media; }, [this] { return reference; }};
    }
};

}
