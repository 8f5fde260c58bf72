#pragma once

#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ContinuousTimer;
class LivePoster;
class QJsonObject;

// Follows the "events.jsonl" of one job's computer folder while the job runs: every 0.4 s it reads what
// was appended, turns actions and questions into the job's steps (numbered 2000 + the event's "seq") and
// drives the on-screen indicator through the runner's control watch. Lives on the GUI thread; each poll opens
// the file, reads only the new bytes (at most 1 MB, the rest on the next poll) and closes it again. A
// line longer than 64 KiB is skipped whole.
class ComputerEventTail final : public QObject {
    Q_OBJECT
public:
    using StepSink = std::function<void(const CLIRun::Step&)>;

    ComputerEventTail(ComputerAgent::Context context, ComputerSessionFiles files, QString job, QString title, LivePoster* poster,
                      QObject* parent = nullptr);
    ComputerEventTail(ComputerAgent::Context context, ComputerSessionFiles files, QString job, QString title, StepSink post, QObject* parent = nullptr);
    ~ComputerEventTail() override;

    // Starts following.
    void start();
    // Reads the last events once more, takes the indicator away, ends the job's computer tools and
    // deletes the tail (later); never fails.
    void finish();

    // What start() repeats: reads and handles the complete lines appended since the last read.
    void readNewEvents();
    // Acts on one event.
    void handle(const QJsonObject& event);

    [[nodiscard]] quint64 offset() const { return offset_; }

private:
    void poll();

    ComputerAgent::Context context_;
    QString dir_;
    QString job_;
    QString title_;
    StepSink post_;
    quint64 offset_ = 0;
    QByteArray buffer_;       // the start of a line not ended yet, at most lineCap bytes
    bool skipping_ = false;   // the rest of an overlong line is still to come, and is dropped
    ContinuousTimer* timer_ = nullptr;
    bool finished_ = false;
};
