#include "Quorlith/Shell/StallMonitor.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcStalls, "com.kovsolutions.quorlith.stalls", QtWarningMsg)

// What the worker and the GUI thread share: the clock, and whether a probe is out.
struct StallMonitor::Probe {
    QElapsedTimer clock;
    std::atomic<bool> out{false};
};

StallMonitor::StallMonitor(std::function<QString()> place, QObject* parent) : StallMonitor(std::move(place), Timing{}, parent) {}

StallMonitor::StallMonitor(std::function<QString()> place, Timing timing, QObject* parent)
    : QObject(parent), place_(std::move(place)), timing_(timing), probe_(std::make_shared<Probe>()) {
    probe_->clock.start();
    worker_ = new QThread;
    worker_->setObjectName(QStringLiteral("stall monitor"));
    auto* ticker = new QTimer;
    ticker->setInterval(timing_.probeMs);
    ticker->setTimerType(Qt::PreciseTimer);
    ticker->moveToThread(worker_);
    QPointer<StallMonitor> self(this);
    const std::shared_ptr<Probe> probe = probe_;
    // Runs on the worker: a probe goes out only when the last one came back.
    connect(ticker, &QTimer::timeout, [self, probe] {
        bool idle = false;
        if (!probe->out.compare_exchange_strong(idle, true)) return;
        const qint64 sentAt = probe->clock.nsecsElapsed();
        QMetaObject::invokeMethod(self.data(), [self, sentAt] {
            if (self) self->answered(sentAt);
        }, Qt::QueuedConnection);
    });
    connect(worker_, &QThread::started, ticker, qOverload<>(&QTimer::start));
    connect(worker_, &QThread::finished, ticker, &QObject::deleteLater);
    worker_->start();
}

StallMonitor::~StallMonitor() {
    worker_->quit();
    // The worker only runs a timer: it ends as soon as its loop sees the quit.
    worker_->wait();
    delete worker_;
}

bool StallMonitor::wanted() { return lcStalls().isDebugEnabled(); }

void StallMonitor::answered(qint64 sentAtNs) {
    const int late = int((probe_->clock.nsecsElapsed() - sentAtNs) / 1'000'000);
    probe_->out = false;
    if (late < timing_.reportMs) return;
    longest_ = std::max(longest_, late);
    const QString where = place_ ? place_() : QString();
    qCDebug(lcStalls).noquote() << QStringLiteral("QLSTALL %1 ms in %2").arg(late).arg(where.isEmpty() ? QStringLiteral("-") : where);
    Q_EMIT stalled(late, where);
}

#include "moc_StallMonitor.cpp"
