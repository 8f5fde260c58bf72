#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

// The launch snapshots: the last good answer of four start-up reads, kept as files in the caches folder
// so the first screen paints before the network answers.

// The four request paths whose answers are kept.
[[nodiscard]] bool isSnapshotKey(const QString& key);
// The file of a key (creates the private folder as a side effect).
[[nodiscard]] QString snapshotFilePath(const QString& key);
// Hands an answer body to the serial writer; returns at once. Keys other than the four are ignored.
void writeSnapshot(const QByteArray& body, const QString& key);
// The stored bytes of a key, or nothing (missing, unreadable or implausibly large).
[[nodiscard]] std::optional<QByteArray> readSnapshot(const QString& key);
// Removes every snapshot. Runs on the same serial writer as the writes, and any write queued before it
// is dropped, so an answer of the previous account or business never lands afterwards.
void clearSnapshots();
// Tests only: waits until every queued write and clear has run.
void waitForSnapshotWrites();

// Logs, once per process, how long the launch took to show its first content, and opens the gate.
// The line "QLLAUNCH first content (<label>) <N> ms" goes to the launch category and to standard output.
void logFirstContent(const QString& label);
// Milliseconds since this process started, as the kernel counts it; 0 when that cannot be read.
[[nodiscard]] qint64 processAgeMs();

// True from the moment the first screen has shown content; never goes back.
class LaunchGate final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static LaunchGate& shared();
    [[nodiscard]] bool contentReady() const { return contentReady_; }
    void setContentReady(bool ready);

Q_SIGNALS:
    void changed();

private:
    bool contentReady_ = false;
};
