#include "Quorlith/Runner/ComputerServes.h"

#include "Quorlith/Platform/ProcessGroup.h"
#include "Quorlith/Runner/Completion.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ComputerServe.h"
#include "Quorlith/Runner/JobControl.h"
#include "Quorlith/Runner/LoginShell.h"

#include <QLoggingCategory>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(servesLog, "quorlith.computer")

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

ComputerServes::ComputerServes(QObject* parent) : QObject(parent) {}

ComputerServes::~ComputerServes() {
    for (const QPointer<ComputerServe>& serve : std::as_const(byFolder_))
        if (serve) serve->endNow();
}

QCoro::Task<bool> ComputerServes::start(QString node, QString script, ComputerSessionFiles files, QString mode, QByteArray key,
                                        bool unfenced) {
    end(files.dir);
    if (key.isEmpty()) co_return false;
    ProcessGroup::Launch launch;
    launch.program = node;
    launch.arguments = {script, QStringLiteral("computer-serve"), QStringLiteral("--dir"), files.dir, QStringLiteral("--job=") + files.name(),
                        QStringLiteral("--mode"), mode, QStringLiteral("--approvals")};
    launch.environment = LoginShell::environment({}, ComputerFiles::sight(files).engine);
    launch.withInput = true;
    QString failure;
    // In the job's fence, with the display: the tools see and work the screen for the job.
    Fence::Sight sight = ComputerFiles::sight(files);
    sight.lent << script;
    sight.unfencedAllowed = unfenced;
    const std::optional<ProcessGroup::Launch> inFence = LoginShell::fenced(std::move(launch), sight);
    std::shared_ptr<ProcessGroup> program = inFence ? ProcessGroup::start(*inFence, &failure) : nullptr;
    if (!inFence) failure = Fence::unavailableSentence();
    if (!program) {
        qCWarning(servesLog) << "computer tools did not start:" << failure;
        co_return false;
    }
    // The key goes only down this pipe: never on a command line, into the environment or a file.
    if (!writeAll(program->inputFd(), key.toHex() + '\n')) {
        killProcessTree(program);
        co_return false;
    }
    QPointer<ComputerServe> serve(new ComputerServe(program, files.dir, this));
    byFolder_.insert(files.dir, serve);

    Completion<bool> ready;
    QObject::connect(serve, &ComputerServe::listening, serve, [ready] { ready.complete(true); });
    QObject::connect(serve, &ComputerServe::ended, serve, [ready] { ready.complete(false); });
    // The owner going ends the wait too (its processes go with it).
    QObject::connect(serve, &QObject::destroyed, [ready] { ready.complete(false); });
    QTimer::singleShot(10000, serve, [ready] { ready.complete(false); });
    const bool listening = co_await ready;
    if (!listening && serve) serve->close();
    co_return listening && serve;
}

void ComputerServes::end(const QString& dir) {
    const QPointer<ComputerServe> serve = byFolder_.take(dir);
    if (serve) serve->close();
}

bool ComputerServes::running(const QString& dir) const {
    const QPointer<ComputerServe> serve = byFolder_.value(dir);
    return serve && !serve->hasEnded();
}

#include "moc_ComputerServes.cpp"
