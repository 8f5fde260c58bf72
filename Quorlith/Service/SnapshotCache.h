#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class QThreadPool;

// The launch snapshots: the last good answer of four start-up reads, kept as files in the caches folder
// so the first screen paints before the network answers. One per process, owned by the AppContext.
//
// Concurrency: writes and clears run in the order they were asked for, on one writer thread of its own.
class SnapshotCache final {
public:
    SnapshotCache();
    ~SnapshotCache();  // waits for the writes already queued
    SnapshotCache(const SnapshotCache&) = delete;
    SnapshotCache& operator=(const SnapshotCache&) = delete;

    // The four request paths whose answers are kept.
    [[nodiscard]] static bool isKey(const QString& key);
    // The file of a key (creates the private folder as a side effect).
    [[nodiscard]] static QString filePath(const QString& key);

    // The current generation, bumped by every clear. A request takes it when it leaves, so its answer
    // is dropped when a clear came while it was under way.
    [[nodiscard]] int generation() const { return generation_->load(); }
    // Hands an answer body to the writer; returns at once. Keys other than the four are ignored, and so
    // is an answer whose request left before the latest clear (`generation` is the one it took then).
    void write(const QByteArray& body, const QString& key, int generation);
    // The stored bytes of a key, or nothing (missing, unreadable or implausibly large).
    [[nodiscard]] static std::optional<QByteArray> read(const QString& key);
    // A file of another part's own kept beside the snapshots and removed with them ("orbit-positions-v2.json").
    [[nodiscard]] static QString namedFilePath(const QString& name);
    // Writes a named file on the writer thread: private (0600) and atomic; dropped, like a snapshot,
    // when a clear came after `generation`.
    void writeNamed(const QString& name, const QByteArray& body, int generation);
    // Removes every snapshot. Any write queued before it is dropped, so an answer of the previous
    // account or business never lands afterwards.
    void clear();
    // Waits until every queued write and clear has run (tests, and the cache's end).
    void waitForWrites();

private:
    std::unique_ptr<QThreadPool> writer_;
    // Bumped by every clear; a write made for an older generation is dropped. Shared with the writer.
    std::shared_ptr<std::atomic<int>> generation_;
};
