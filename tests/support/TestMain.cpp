#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

#include <memory>
#include <vector>

namespace {

struct Registered {
    const char* name;
    TestFactory factory;
};

std::vector<Registered>& registry() {
    static std::vector<Registered> classes;
    return classes;
}

std::unique_ptr<QTemporaryDir> home;

void useFolder(const char* variable, const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, path.toUtf8());
}

// The threads this project starts and names that end with what owns them (the secrets and media
// threads live as long as the process and are joined as the application object ends). The orbit's
// render thread is not among them: the OpenGL driver's own worker threads, started from it, inherit
// its name and live as long as the process (its host joins the thread itself as it ends).
const QStringList ownedThreadNames{QStringLiteral("microphone"), QStringLiteral("stall monitor"),
                                   QStringLiteral("tool output"), QStringLiteral("orbit.sim.pool"),
                                   QStringLiteral("orbit.sim")};

QStringList ownedThreadsRunning() {
    QStringList running;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (ownedThreadNames.contains(name)) running << name;
    }
    return running;
}

// What a class started on threads must be over once the class is done: its named threads ended and
// the global pool idle. A thread ending on its own is given a few seconds (events keep flowing, as a
// thread's last queued delete may need them); one still running then fails the class, since it would
// run on while the process exits.
QStringList threadsOutliving() {
    const QDeadlineTimer deadline(10'000);
    QStringList running = ownedThreadsRunning();
    while (!running.isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        running = ownedThreadsRunning();
    }
    if (!QThreadPool::globalInstance()->waitForDone(int(std::max<qint64>(deadline.remainingTime(), 1000))))
        running << QStringLiteral("a task of the global thread pool");
    return running;
}

}

int registerTestClass(const char* name, TestFactory factory) {
    registry().push_back({name, factory});
    return int(registry().size());
}

void resetTestEnvironment() {
    home = std::make_unique<QTemporaryDir>();
    const QString root = home->path();
    useFolder("HOME", root);
    useFolder("XDG_CONFIG_HOME", root + QStringLiteral("/.config"));
    useFolder("XDG_CACHE_HOME", root + QStringLiteral("/.cache"));
    useFolder("XDG_DATA_HOME", root + QStringLiteral("/.local/share"));
    useFolder("XDG_STATE_HOME", root + QStringLiteral("/.local/state"));
    useFolder("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The service base of the application's build must never be reached from a test.
    qputenv("QLAPIBaseURL", "https://service.quorlith.invalid");

    // "-class Name" runs one class; every other argument goes to QtTest.
    QStringList selected;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-class") == 0 && i + 1 < argc) selected << QString::fromLocal8Bit(argv[++i]);
        else rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    app.setApplicationName(QStringLiteral("quorlith-tests"));

    int failures = 0;
    for (const Registered& entry : registry()) {
        if (!selected.isEmpty() && !selected.contains(QString::fromLatin1(entry.name))) continue;
        resetTestEnvironment();
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), restCount, rest.data());
        test.reset();
        // What the class left queued (the last resume of a loop its objects cancelled, a deferred
        // delete) runs now, so nothing of it outlives the class or is left suspended at exit.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        const QStringList outliving = threadsOutliving();
        if (!outliving.isEmpty()) {
            std::fprintf(stderr, "FAIL!  : %s: threads outlived the class: %s\n", entry.name,
                         qPrintable(outliving.join(QStringLiteral(", "))));
            ++failures;
        }
    }
    home.reset();
    return failures == 0 ? 0 : 1;
}
