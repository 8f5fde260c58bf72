#pragma once

#include "Quorlith/Runner/Cancellation.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerSpeed.h"
#include "Quorlith/Wire/RunnerRecords.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class EarlyRows;
class JobClock;
class OrderedSends;
class RunnerClock;

// The live progress of one running job: partial answers (at most one post every 0.3 s and one in flight,
// the newest text winning), steps and one-line notes strictly in the order they were handed over (a
// running step a slow service has not taken yet may give way to its later state or to newer steps, as
// OrderedSends says), the job's milestones and early rows, and a "Still working" step after more than 30 s of silence. Lives on the GUI thread;
// the methods marked "any thread" may be called from a tool's reading thread and never wait.
class LivePoster final : public QObject {
    Q_OBJECT
public:
    LivePoster(MacRunner* runner, QString job, MacRunner::Config config, std::shared_ptr<JobClock> clock, RunnerClock& time,
               QObject* parent = nullptr);
    ~LivePoster() override;

    [[nodiscard]] const QString& job() const { return job_; }
    [[nodiscard]] std::shared_ptr<JobClock> clock() const { return clock_; }

    // Any thread: queues a step, or a one-line note, behind the job's earlier posts.
    void postStep(const CLIRun::Step& step);
    void postNote(const QString& text);
    // Any thread: hands the answer so far to postPartial() on the GUI thread; texts that come faster than
    // they are taken are merged, the newest winning.
    void sendPartial(const QString& text);
    // Any thread: records the event's milestone and posts its early row, if any.
    void markSpeed(RunnerSpeed::Event event);

    // The answer so far, throttled. GUI thread.
    QCoro::Task<> postPartial(QString text);
    // The still-working loop; ends when the cancellation fires. GUI thread.
    QCoro::Task<> keepAlive(CancelToken cancel);
    // Ends when every post queued so far has gone out.
    QCoro::Task<> waitForSends();

    void setRows(std::shared_ptr<EarlyRows> rows);
    [[nodiscard]] bool stopped() const { return stopped_; }
    [[nodiscard]] bool stillPosted() const { return stillPosted_; }

private:
    static QCoro::Task<> sendStep(QPointer<MacRunner> runner, QString job, MacRunner::Config config, QByteArray body,
                                  std::shared_ptr<JobClock> clock);
    static QCoro::Task<> sendLine(QPointer<MacRunner> runner, QString job, MacRunner::Config config, QString text,
                                  std::shared_ptr<JobClock> clock);
    static QCoro::Task<> flushPartials(QPointer<LivePoster> self);
    void takeHandOff();
    void stamp();

    QPointer<MacRunner> runner_;
    const QString job_;
    const MacRunner::Config config_;
    const std::shared_ptr<JobClock> clock_;
    RunnerClock& time_;
    OrderedSends* sends_;
    std::atomic<qint64> at_;  // the activity: when the poster last sent or queued something

    QString last_;
    std::optional<qint64> partialAt_;
    std::optional<QString> pending_;  // the newest partial answer not yet sent
    bool flushing_ = false;           // a flush is waiting for its turn or posting
    // Ends a flush's wait for its turn when the poster goes, so the flush ends with it.
    const CancelToken flushWait_ = std::make_shared<Cancellation>();
    bool stopped_ = false;
    bool stillPosted_ = false;

    QMutex shared_;  // guards rows_ and the hand-over below
    std::shared_ptr<EarlyRows> rows_;
    std::optional<QString> handOff_;
    bool handOffQueued_ = false;
};
