#include "Quorlith/Runner/LivePoster.h"

#include "Quorlith/Runner/EarlyRows.h"
#include "Quorlith/Runner/JobClock.h"
#include "Quorlith/Runner/OrderedSends.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "Quorlith/Wire/Json.h"

namespace {

constexpr qint64 partialGapMs = 300;
constexpr double watchSeconds = 10;
constexpr qint64 silenceMs = 30000;

QString milestone(RunnerSpeed::Event event) {
    switch (event) {
    case RunnerSpeed::Event::spawned: return QStringLiteral("spawnedMs");
    case RunnerSpeed::Event::line: return QStringLiteral("engineMs");
    case RunnerSpeed::Event::initialized: return QStringLiteral("initMs");
    case RunnerSpeed::Event::thinking: return QStringLiteral("thinkingMs");
    case RunnerSpeed::Event::text: return QStringLiteral("firstWordMs");
    }
    return {};
}

}

LivePoster::LivePoster(MacRunner* runner, QString job, MacRunner::Config config, std::shared_ptr<JobClock> clock,
                       RunnerClock& time, QObject* parent)
    : QObject(parent),
      runner_(runner),
      job_(std::move(job)),
      config_(std::move(config)),
      clock_(std::move(clock)),
      time_(time),
      sends_(new OrderedSends),
      at_(time.nowMs()) {
    sends_->setParent(this);
}

LivePoster::~LivePoster() {
    // A flush waiting out the gap between two partial posts ends now instead of when the gap is over.
    stopped_ = true;
    flushWait_->cancel();
}

void LivePoster::stamp() { at_.store(time_.nowMs()); }

void LivePoster::postStep(const CLIRun::Step& step) {
    stamp();
    // The body is made (and its texts cut) right here, on the caller's thread: a queue of posts waiting
    // for a slow service then holds compact bytes, not whole steps.
    const QByteArray body = Json::serialize(stepBody(config_.machine, step));
    // A step still running is a passing state: while the service is slow and too many wait, its later
    // state or newer steps stand in for it. Every other step goes out.
    const QString key = QString::number(step.n) + QLatin1Char('\x1f') + step.tool.value_or(QString());
    const bool final = step.status != QLatin1String("running");
    sends_->enqueue([this, body] { return sendStep(runner_, job_, config_, body, clock_); }, key, final);
}

void LivePoster::postNote(const QString& text) {
    stamp();
    sends_->enqueue([this, text] { return sendLine(runner_, job_, config_, text, clock_); });
}

QCoro::Task<> LivePoster::sendStep(QPointer<MacRunner> runner, QString job, MacRunner::Config config, QByteArray body,
                                   std::shared_ptr<JobClock> clock) {
    if (!runner) co_return;
    co_await runner->postJobBody(job, config, body);
    clock->mark(QStringLiteral("firstStepMs"));
}

QCoro::Task<> LivePoster::sendLine(QPointer<MacRunner> runner, QString job, MacRunner::Config config, QString text,
                                   std::shared_ptr<JobClock> clock) {
    if (!runner) co_return;
    co_await runner->postNote(job, config, text);
    clock->mark(QStringLiteral("firstStepMs"));
}

void LivePoster::sendPartial(const QString& text) {
    {
        QMutexLocker locker(&shared_);
        handOff_ = text;
        if (handOffQueued_) return;
        handOffQueued_ = true;
    }
    QMetaObject::invokeMethod(this, &LivePoster::takeHandOff, Qt::QueuedConnection);
}

void LivePoster::takeHandOff() {
    std::optional<QString> text;
    {
        QMutexLocker locker(&shared_);
        text = std::exchange(handOff_, std::nullopt);
        handOffQueued_ = false;
    }
    if (text) postPartial(*text);
}

void LivePoster::markSpeed(RunnerSpeed::Event event) {
    clock_->mark(milestone(event));
    std::shared_ptr<EarlyRows> rows;
    {
        QMutexLocker locker(&shared_);
        rows = rows_;
    }
    if (!rows) return;
    if (const std::optional<QString> row = rows->row(event)) postNote(*row);
}

void LivePoster::setRows(std::shared_ptr<EarlyRows> rows) {
    QMutexLocker locker(&shared_);
    rows_ = std::move(rows);
}

QCoro::Task<> LivePoster::postPartial(QString text) {
    if (stopped_ || text == last_) co_return;
    clock_->mark(QStringLiteral("firstWordMs"));
    pending_ = text;
    if (flushing_) co_return;  // the flush under way sends the newest text when its turn comes
    co_await flushPartials(this);
}

QCoro::Task<> LivePoster::flushPartials(QPointer<LivePoster> self) {
    // One partial post at a time: a slow service gets the newest text once the one before is answered,
    // never a pile of posts in flight.
    self->flushing_ = true;
    while (self && self->pending_ && !self->stopped_) {
        const qint64 waitMs = self->partialAt_ ? partialGapMs - (self->time_.nowMs() - *self->partialAt_) : 0;
        if (waitMs > 0) {
            const CancelToken ended = self->flushWait_;
            co_await self->time_.sleep(double(waitMs) / 1000.0, ended);
            continue;
        }
        const QString sending = *std::exchange(self->pending_, std::nullopt);
        if (sending == self->last_) continue;
        self->last_ = sending;
        self->partialAt_ = self->time_.nowMs();
        self->stamp();
        QPointer<MacRunner> runner = self->runner_;
        if (!runner) break;
        const bool accepted = co_await runner->postPartial(self->job_, self->config_, sending);
        if (self && !accepted) self->stopped_ = true;
    }
    if (!self) co_return;
    self->pending_.reset();
    self->flushing_ = false;
}

QCoro::Task<> LivePoster::keepAlive(CancelToken cancel) {
    QPointer<LivePoster> self(this);
    while (!isCancelled(cancel)) {
        co_await time_.sleep(watchSeconds, cancel);
        if (!self || isCancelled(cancel)) co_return;
        if (stopped_) continue;
        if (time_.nowMs() - at_.load() <= silenceMs) continue;
        stillPosted_ = true;
        CLIRun::Step step;
        step.n = 99;
        step.text = QStringLiteral("Still working");
        step.kind = QStringLiteral("other");
        step.status = QStringLiteral("running");
        postStep(step);
    }
}

QCoro::Task<> LivePoster::waitForSends() {
    co_await sends_->waitForLast();
}

#include "moc_LivePoster.cpp"
