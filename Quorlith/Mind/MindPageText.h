#pragma once

#include "Quorlith/Wire/MindBrain.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

// The words of the Mind page, made from what it holds: the summary sentence, the status line under
// it, the search over the graph's notes and the graph card's spoken label.
namespace MindPageText {

// What the page holds when it words itself.
struct State {
    std::optional<MindBrain> brain;
    bool loaded = false;   // a reload has finished
    bool failed = false;   // the last summary read failed while none is held
    std::optional<qsizetype> needsLook;  // the needs-a-look count of the roster graph (none: no graph)
};

// "I know 1,234 things about the business." and its siblings.
[[nodiscard]] QString sentence(const State& state, const QLocale& locale = QLocale());
// "Up to date as of 9:05 AM. 3 need a look." or the invitation for an empty memory; none for nothing.
[[nodiscard]] std::optional<QString> statusLine(const State& state, const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                                const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                                const QLocale& locale = QLocale());
// "Up to date as of " + the as-of time + ".", when the summary's newest date reads; else none.
[[nodiscard]] std::optional<QString> freshnessLine(const std::optional<MindBrain>& brain,
                                                   const QDateTime& now = QDateTime::currentDateTimeUtc(),
                                                   const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                                   const QLocale& locale = QLocale());

// The typed query with spaces and tabs (not line breaks) cut from both ends.
[[nodiscard]] QString searchText(const QString& query);
inline constexpr int searchLimit = 20;
// The notes and documents of the graph whose name holds the search text (case folded), in graph order,
// at most 20: node indices.
[[nodiscard]] QList<int> search(const OrbitGraph* graph, const QString& query);
// The row that opens the graph: "See “ord” in Orbit".
[[nodiscard]] QString seeInOrbit(const QString& query);

// The graph card for assistive technology: "Orbit. 45 notes around 3 bots. Opens full screen."
[[nodiscard]] QString orbitLabel(const OrbitGraph& graph, const QLocale& locale = QLocale());

inline const QString emptyInvitation =
    QStringLiteral("Tell me about the business in chat and I will remember it, or bring in notes you already have.");
inline const QString nothingByThatName = QStringLiteral("Nothing by that name.");
}
