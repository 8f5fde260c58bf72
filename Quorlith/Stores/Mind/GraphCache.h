#pragma once

#include "Quorlith/Service/API.h"
#include "Quorlith/Wire/OrbitGraph.h"

#include <QObject>
#include <memory>
#include <optional>

class Notices;

// The one place that fetches the workspace memory graph: the compact form first, else the full form
// page by page (5000 a page), each with its entity tag, so an unchanged graph costs one "not modified".
// It keeps the last graph and hands it back when a fetch fails; `load` never fails.
//
// Of one account and business (it lives in the account session): the held graph and its tag are
// dropped on the account and unauthorized notices, and an answer that comes back after such a clear is
// dropped too. Policy: single flight: a `load` while one runs awaits that one and gets its result.
class GraphCache final : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 5000;
    static constexpr qint64 lastOffset = 1000000;  // paging stops at this offset or beyond

    // `account` names the signed-in account (with the business of `api`, the cache's key).
    GraphCache(API api, Notices* notices, QString account, QObject* parent = nullptr);
    ~GraphCache() override;

    // One fetch cycle (joining one in flight); the graph held at its end, or none.
    QCoro::Task<std::optional<OrbitGraph>> load();

    [[nodiscard]] const std::optional<OrbitGraph>& graph() const { return graph_; }
    [[nodiscard]] const std::optional<QString>& etag() const { return etag_; }
    // False once the service showed it lacks the compact route.
    [[nodiscard]] bool compact() const { return compact_; }
    // Drops the graph and its tag; a load under way stores nothing.
    void clear();

Q_SIGNALS:
    // The held graph changed (a new graph, or none).
    void changed();

private:
    struct Flight;
    QCoro::Task<> fetch(std::shared_ptr<Flight> flight);
    QCoro::Task<> fetchOnce();
    QCoro::Task<OrbitGraph> fetchRest(OrbitGraph first, qint64 total, int generation);
    void store(OrbitGraph fetched, std::optional<QString> etag);
    [[nodiscard]] std::optional<QString> tagToSend() const;
    [[nodiscard]] QString key() const;

    API api_;
    QString account_;
    std::optional<OrbitGraph> graph_;
    std::optional<QString> etag_;
    QString heldKey_;  // the key the held graph and tag were fetched for
    bool compact_ = true;
    int generation_ = 0;
    std::shared_ptr<Flight> flight_;
};
