#include "Quorlith/Stores/Mind/GraphCache.h"

#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Wire/OrbitCompact.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcGraph, "com.kovsolutions.quorlith.orbit")

namespace {

const QString compactPath = QStringLiteral("/api/world/brain/graph/compact");
const QString plainPath = QStringLiteral("/api/world/brain/graph?full=1");

QString pagePath() { return QStringLiteral("/api/world/brain/graph?full=1&max=%1").arg(GraphCache::pageSize); }
QString pagePath(qint64 offset) { return pagePath() + QStringLiteral("&offset=") + QString::number(offset); }

bool isTransport(const APIError& error) {
    return error.kind() == APIError::Kind::network || error.kind() == APIError::Kind::timeout;
}

QString edgeKey(const OrbitGraph::Edge& edge) { return edge.from + QLatin1Char('>') + edge.to; }

}

struct GraphCache::Flight {
    Flight() {
        future = promise.future();
        promise.start();
    }
    QPromise<void> promise;
    QFuture<void> future;
};

GraphCache::GraphCache(API api, Notices* notices, QString account, QObject* parent)
    : QObject(parent), api_(std::move(api)), account_(std::move(account)) {
    if (notices)
        connect(notices, &Notices::posted, this, [this](const QString& name) {
            if (name == NoticeName::accountChanged || name == NoticeName::unauthorized) clear();
        });
}

GraphCache::~GraphCache() {
    // A caller still waiting on the flight resumes and finds the cache gone.
    if (flight_) flight_->promise.finish();
}

QString GraphCache::key() const { return account_ + QLatin1Char('\n') + api_.business().value_or(QString()); }

std::optional<QString> GraphCache::tagToSend() const {
    if (!graph_ || heldKey_ != key()) return std::nullopt;
    return etag_;
}

void GraphCache::clear() {
    ++generation_;
    const bool had = graph_.has_value();
    graph_.reset();
    etag_.reset();
    heldKey_.clear();
    if (had) Q_EMIT changed();
}

QCoro::Task<std::optional<OrbitGraph>> GraphCache::load() {
    QPointer<GraphCache> self(this);
    // The test and the store of `flight_` have no suspension between them: every caller that comes
    // while a fetch runs shares it.
    std::shared_ptr<Flight> flight = flight_;
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight_ = flight;
        fetch(flight);
    }
    co_await flight->future;
    if (!self) co_return std::nullopt;
    co_return std::optional<OrbitGraph>(self->graph_);  // shared by every joiner: copied, never moved
}

void GraphCache::store(OrbitGraph fetched, std::optional<QString> etag) {
    if (fetched.nodes.isEmpty()) graph_.reset();
    else graph_ = std::move(fetched);
    etag_ = std::move(etag);
    heldKey_ = key();
    Q_EMIT changed();
}

QCoro::Task<> GraphCache::fetch(std::shared_ptr<Flight> flight) {
    QPointer<GraphCache> self(this);
    try {
        co_await fetchOnce();
    } catch (...) {
        qCWarning(lcGraph) << "graph fetch ended unexpectedly";
    }
    // Whatever ended the fetch, the flight ends with it and the next load starts a new one.
    if (self && self->flight_ == flight) self->flight_.reset();
    flight->promise.finish();
}

QCoro::Task<> GraphCache::fetchOnce() {
    QPointer<GraphCache> self(this);
    const int generation = generation_;
    API api = api_;
    // Gone, or cleared (another account) while the answer was on its way: it belongs to nobody.
    const auto current = [&] { return self && self->generation_ == generation; };

    if (compact_) {
        try {
            auto answer = co_await api.getIfChanged<OrbitCompact>(compactPath, tagToSend(), 45);
            if (current() && answer.answer) self->store(answer.answer->graph(), answer.etag);
            co_return;
        } catch (const APIError& error) {
            if (!current()) co_return;
            // Only a missing route turns the compact form off for good; any other failure may pass (the
            // conditional read gives a plain 404 as the service's failure, not as `notFound`).
            if (error.kind() == APIError::Kind::notOnServer || error.kind() == APIError::Kind::notFound) {
                self->compact_ = false;
                self->etag_.reset();
            } else if (self->graph_) {
                co_return;
            }
        } catch (const Failure&) {
            if (!current() || self->graph_) co_return;
        }
    }

    try {
        auto first = co_await api.getIfChanged<OrbitGraph>(pagePath(), self->tagToSend(), 30);
        if (!current() || !first.answer) co_return;
        OrbitGraph page = std::move(*first.answer);
        if (page.truncated.value_or(false) && page.total && page.nodes.size() < *page.total) {
            const qint64 total = *page.total;
            page = co_await self->fetchRest(std::move(page), total, generation);
            if (!current()) co_return;
        }
        self->store(std::move(page), first.etag);
        co_return;
    } catch (const Failure&) {
        if (!current() || self->graph_) co_return;
    }

    // Nothing held and the paged form failed: the plain full form, once more at once after a network
    // failure. It sets the graph alone.
    std::optional<OrbitGraph> plain;
    try {
        plain = co_await api.get<OrbitGraph>(plainPath, 20);
    } catch (const Failure& failure) {
        qCInfo(lcGraph).noquote() << "graph fetch failed:" << failure.text();
    }
    if (!current() || !plain || plain->nodes.isEmpty()) co_return;
    self->graph_ = std::move(*plain);
    self->heldKey_ = self->key();
    Q_EMIT self->changed();
}

QCoro::Task<OrbitGraph> GraphCache::fetchRest(OrbitGraph first, qint64 total, int generation) {
    QPointer<GraphCache> self(this);
    API api = api_;
    QList<OrbitGraph::Node> nodes = std::move(first.nodes);
    QList<OrbitGraph::Edge> edges = std::move(first.edges);
    QSet<QString> seenSlugs;
    QSet<QString> seenEdges;
    seenSlugs.reserve(qsizetype(total));
    for (const auto& node : nodes) seenSlugs.insert(node.slug);
    for (const auto& edge : edges) seenEdges.insert(edgeKey(edge));
    qint64 offset = nodes.size();

    while (seenSlugs.size() < total && offset < lastOffset) {
        std::optional<OrbitGraph> page;
        for (int attempt = 0; attempt < 2 && !page; ++attempt) {
            try {
                page = co_await api.request<OrbitGraph>(QStringLiteral("GET"), pagePath(offset), std::nullopt, 20);
            } catch (const APIError& error) {
                if (!isTransport(error)) break;
            } catch (const Failure&) {
                break;
            }
            if (!self || self->generation_ != generation) break;
        }
        if (!page || !self || self->generation_ != generation) break;

        // New nodes are judged against the slugs seen before this page.
        const qsizetype before = nodes.size();
        for (const auto& node : page->nodes)
            if (!seenSlugs.contains(node.slug)) nodes.append(node);
        if (nodes.size() == before) break;  // nothing new: its edges are not used either
        for (qsizetype i = before; i < nodes.size(); ++i) seenSlugs.insert(nodes.at(i).slug);
        for (const auto& edge : page->edges) {
            QString k = edgeKey(edge);
            if (seenEdges.contains(k)) continue;
            seenEdges.insert(std::move(k));
            edges.append(edge);
        }
        offset += page->nodes.size();
    }

    first.nodes = std::move(nodes);
    first.edges = std::move(edges);
    first.truncated = first.nodes.size() < total;
    co_return first;
}

#include "moc_GraphCache.cpp"
