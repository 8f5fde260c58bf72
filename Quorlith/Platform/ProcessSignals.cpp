/*
 * Signals become ordinary event-loop work through a non-blocking pipe: the handlers write one byte
 * each, and a socket notifier on the read end calls readPipe, which drains the bytes and acts on
 * them. The pipe exists before the handlers go in, and the destructor puts the earlier handlers
 * back before it closes the pipe.
 */
#include "Quorlith/Platform/ProcessSignals.h"

#include "Quorlith/Platform/ProcessGroup.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the handlers reach: plain values only, as a signal handler may touch nothing else.
std::atomic<int> writeEnd{-1};
int readEnd = -1;
struct sigaction earlierChild {};
struct sigaction earlierQuit[3] {};
constexpr int quitSignals[3] = {SIGTERM, SIGINT, SIGHUP};

void note(int signal) {
    // The handler can interrupt code that has yet to read errno after a failed call, so the value
    // is put back.
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void onQuitSignal(int signal) { note(signal); }

void onChild(int signal, siginfo_t* info, void* context) {
    note(signal);
    // SA_SIGINFO tells which of the two handler forms was stored, and so which may be called;
    // SIG_DFL and SIG_IGN are markers, not functions.
    if (earlierChild.sa_flags & SA_SIGINFO) {
        if (earlierChild.sa_sigaction) earlierChild.sa_sigaction(signal, info, context);
    } else if (earlierChild.sa_handler != SIG_DFL && earlierChild.sa_handler != SIG_IGN && earlierChild.sa_handler) {
        earlierChild.sa_handler(signal);
    }
}

}

ProcessSignals::ProcessSignals(QObject* parent) : QObject(parent) {
    // A second object keeps a null notifier_, so its destructor leaves the first one's handlers
    // alone.
    if (writeEnd.load() >= 0) return;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd = ends[0];
    writeEnd.store(ends[1]);

    struct sigaction quit {};
    quit.sa_handler = onQuitSignal;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(quitSignals[i], &quit, &earlierQuit[i]);

    struct sigaction child {};
    child.sa_sigaction = onChild;
    sigemptyset(&child.sa_mask);
    child.sa_flags = SA_RESTART | SA_SIGINFO | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &child, &earlierChild);

    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ProcessSignals::readPipe);
}

ProcessSignals::~ProcessSignals() {
    if (!notifier_) return;
    for (int i = 0; i < 3; ++i) ::sigaction(quitSignals[i], &earlierQuit[i], nullptr);
    ::sigaction(SIGCHLD, &earlierChild, nullptr);
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

void ProcessSignals::readPipe() {
    unsigned char bytes[64];
    bool child = false;
    QList<int> quits;
    while (true) {
        const ssize_t got = ::read(readEnd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == SIGCHLD) child = true;
            else quits << int(bytes[i]);
        }
    }
    // SIGCHLD, SIGTERM, SIGCHLD in the pipe give one reap, then one quitRequested(SIGTERM).
    if (child) ProcessGroup::reapAdopted();
    for (const int signal : std::as_const(quits)) Q_EMIT quitRequested(signal);
}

#include "moc_ProcessSignals.cpp"
