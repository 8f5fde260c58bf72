#include "Quorlith/Runner/ComputerServe.h"

#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(serveLog, "com.kovsolutions.quorlith.computer")


}

ComputerServe::ComputerServe(std::shared_ptr<ProcessGroup> program, QString dir, QObject* parent)
    : QObject(parent), program_(std::move(program)), dir_(std::move(dir)) {
    out_ = new QSocketNotifier(program_->outputFd(), QSocketNotifier::Read, this);
    connect(out_, &QSocketNotifier::activated, this, [this] { drain(program_->outputFd(), true); });
    err_ = new QSocketNotifier(program_->errorFd(), QSocketNotifier::Read, this);
    connect(err_, &QSocketNotifier::activated, this, [this] { drain(program_->errorFd(), false); });
    if (program_->endFd() >= 0) {
        end_ = new QSocketNotifier(program_->endFd(), QSocketNotifier::Read, this);
        connect(end_, &QSocketNotifier::activated, this, &ComputerServe::checkEnded);
    } else {
        poll_ = new QTimer(this);
        poll_->setInterval(500);
        connect(poll_, &QTimer::timeout, this, &ComputerServe::checkEnded);
        poll_->start();
    }
}

ComputerServe::~ComputerServe() = default;

void ComputerServe::close() {
    if (ended_) return;
    closing_ = true;
    program_->closeInput();
    // A process that does not go when its input closes is ended with its tree.
    QTimer::singleShot(3000, this, [this] {
        if (!ended_) killProcessTree(program_);
    });
}

void ComputerServe::endNow() {
    if (ended_) return;
    closing_ = true;
    program_->closeInput();
    killProcessTree(program_);
}

void ComputerServe::drain(int fd, bool standardOutput) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // End of the stream (or nothing more now): a closed stream is no longer watched.
            if (got == 0) (standardOutput ? out_ : err_)->setEnabled(false);
            break;
        }
        if (!standardOutput) {
            errors_.append(buffer, got);
            if (errors_.size() > 2000) errors_ = errors_.right(2000);
            continue;
        }
        if (!listening_) {
            output_.append(buffer, got);
            if (output_.contains("ready\n")) {
                listening_ = true;
                output_.clear();
                Q_EMIT listening();
            }
        }
    }
    checkEnded();
}

void ComputerServe::checkEnded() {
    if (ended_ || !program_->hasEnded()) return;
    ended_ = true;
    // Why the tools went, when they went on their own (they never print the key or the job's words).
    if (!closing_) {
        const QList<QByteArray> lines = errors_.trimmed().split('\n');
        qCWarning(serveLog) << "computer tools ended:" << QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last());
    }
    if (end_) end_->setEnabled(false);
    if (poll_) poll_->stop();
    Q_EMIT ended();
    deleteLater();
}

#include "moc_ComputerServe.cpp"
