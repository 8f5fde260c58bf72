#include "Quorlith/Runner/ComputerServe.h"

#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/Shell.h"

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

QHash<QString, QPointer<ComputerServe>>& byFolder() {
    static QHash<QString, QPointer<ComputerServe>> table;
    return table;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += wrote;
    }
    return true;
}

}

ComputerServe::ComputerServe(std::shared_ptr<ProcessGroup> program, QString dir)
    : QObject(QCoreApplication::instance()), program_(std::move(program)), dir_(std::move(dir)) {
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

ComputerServe::~ComputerServe() {
    if (byFolder().value(dir_) == this) byFolder().remove(dir_);
}

QCoro::Task<bool> ComputerServe::start(QString node, QString script, ComputerSessionFiles files, QString job, QString mode,
                                       QByteArray key) {
    end(files.dir);
    if (key.isEmpty()) co_return false;
    ProcessGroup::Launch launch;
    launch.program = node;
    launch.arguments = {script, QStringLiteral("computer-serve"), QStringLiteral("--dir"), files.dir, QStringLiteral("--job"), job,
                      QStringLiteral("--mode"), mode, QStringLiteral("--approvals")};
    launch.environment = Shell::environment({});
    launch.withInput = true;
    QString failure;
    std::shared_ptr<ProcessGroup> program = ProcessGroup::start(launch, &failure);
    if (!program) {
        qCWarning(serveLog) << "computer tools did not start:" << failure;
        co_return false;
    }
    // The key goes only down this pipe: never on a command line, into the environment or a file.
    if (!writeAll(program->inputFd(), key.toHex() + '\n')) {
        killProcessTree(program);
        co_return false;
    }
    QPointer<ComputerServe> serve(new ComputerServe(program, files.dir));
    byFolder().insert(files.dir, serve);

    Completion<bool> ready;
    QObject::connect(serve, &ComputerServe::listening, serve, [ready] { ready.complete(true); });
    QObject::connect(serve, &ComputerServe::ended, serve, [ready] { ready.complete(false); });
    QTimer::singleShot(10000, serve, [ready] { ready.complete(false); });
    const bool listening = co_await ready;
    if (!listening && serve) serve->close();
    co_return listening && serve;
}

void ComputerServe::end(const QString& dir) {
    const QPointer<ComputerServe> serve = byFolder().take(dir);
    if (serve) serve->close();
}

bool ComputerServe::running(const QString& dir) {
    const QPointer<ComputerServe> serve = byFolder().value(dir);
    return serve && !serve->ended_;
}

void ComputerServe::close() {
    if (byFolder().value(dir_) == this) byFolder().remove(dir_);
    if (ended_) return;
    closing_ = true;
    program_->closeInput();
    // A process that does not go when its input closes is ended with its tree.
    QTimer::singleShot(3000, this, [this] {
        if (!ended_) killProcessTree(program_);
    });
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
    if (byFolder().value(dir_) == this) byFolder().remove(dir_);
    Q_EMIT ended();
    deleteLater();
}
