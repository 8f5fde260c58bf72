#pragma once

#include "Quorlith/Wire/OrbitGraph.h"

#include <QList>
#include <exception>
#include <qcoro/qcorotask.h>

class API;

// What in one graph the owner should look at: notes unchanged for long (stale), notes that disagree
// with another (conflict), notes nothing links to and no bot uses (orphan), and links the service
// suggests between two notes it holds. Node indices refer to that very graph.
namespace NeedsLook {

struct Item {
    enum class Kind { stale, conflict, orphan, suggestion };
    Kind kind = Kind::stale;
    qint32 node = 0;                                 // the item's node; a suggestion's `from`
    QString with;                                    // conflict: the first slug it disagrees with
    std::optional<OrbitGraph::Suggestion> suggestion;
    qint32 to = -1;                                  // suggestion: the index of its `to` node
    friend bool operator==(const Item&, const Item&) = default;
};

// Per node in order: stale, conflict, orphan; then the suggestions whose two slugs are both nodes (the
// first node of a repeated slug). Nothing sorted, merged or capped.
[[nodiscard]] QList<Item> items(const OrbitGraph& graph);

// Marks a note as still true: POST "/api/world/brain/{key}/confirm" with an empty object, `key` being
// the note's one key (OrbitFullState::noteKey). Nothing on success, else the words to show; every
// failure alike. The caller raises the notes' revision on success.
QCoro::Task<std::optional<QString>> confirm(API api, QString key);

// The words of a failed post: the failure's own sentence, else "That did not save. Try again.".
[[nodiscard]] QString failureWords(const std::exception_ptr& failure);

}
