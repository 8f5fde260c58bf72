#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// The threads of the process now, by id, with their names.
QHash<qint64, QString> threadsNow() {
    QHash<qint64, QString> threads;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        const QString task = tasks.next();
        QFile comm(task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        threads.insert(QFileInfo(task).fileName().toLongLong(), QString::fromUtf8(comm.readAll()).trimmed());
    }
    return threads;
}

// Threads that, once started, serve the whole process and end with it, by the names they give
// themselves (the kernel keeps 15 characters): ours that live as long as the process (the secrets and
// media threads, joined as the application object ends; the tree kills' grace thread, joined at exit),
// and those of Qt and the desktop libraries (the D-Bus connection, the system proxy's reader, GLib's
// main, D-Bus and worker threads, the settings and sound servers' clients, the media framework's, the
// OpenGL driver's: its shader cache's and those that take the name of the thread that started them,
// the orbit's render thread, whose host joins the thread itself), and the global pool's idle workers
// (its tasks are waited for below). Every other thread a class leaves, named or not, fails it.
bool servesTheProcess(const QString& name) {
    static const QStringList exact{QStringLiteral("secrets"),         QStringLiteral("media"),           QStringLiteral("grace kills"),
                                   QStringLiteral("orbit.render"),    QStringLiteral("QDBusConnection"), QStringLiteral("QLibProxyWrappe"),
                                   QStringLiteral("gmain"),           QStringLiteral("gdbus"),           QStringLiteral("dconf worker"),
                                   QStringLiteral("pool"),            QStringLiteral("pool-spawner"),    QStringLiteral("Thread (pooled)"),
                                   QStringLiteral("QXcbEventQueue")};
    static const QStringList prefixes{QStringLiteral("pool-"), QStringLiteral("pulse"), QStringLiteral("threaded-ml"),
                                      QStringLiteral("gst"), QStringLiteral("llvmpipe")};
    return exact.contains(name) || name.contains(QLatin1String(":disk$")) ||
           std::any_of(prefixes.begin(), prefixes.end(), [&name](const QString& prefix) { return name.startsWith(prefix); });
}

// The name an unnamed thread has: the process's.
QString processName() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

bool mediaStarted = false;

// The threads started since `before` that still run and do not serve the whole process. After a
// class that started the media framework, one unnamed thread is its device watcher, and threads named
// for an element's pad ("queue:src") are its pool's idle workers, which keep the name of their last
// task.
QStringList leftSince(const QHash<qint64, QString>& before) {
    QStringList left;
    const QHash<qint64, QString> now = threadsNow();
    bool watcherSeen = !mediaStarted;
    const QString unnamed = processName();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (before.contains(it.key()) || servesTheProcess(it.value())) continue;
        if (mediaStarted && (it.value().endsWith(QLatin1String(":src")) || it.value().endsWith(QLatin1String(":sink")))) continue;
        if (!watcherSeen && it.value() == unnamed) {
            watcherSeen = true;
            continue;
        }
        left << it.value();
    }
    return left;
}

// What a class started on threads must be over once the class is done: every thread it started
// ended, named or not (but for those that serve the process), and the global pool idle. A thread
// ending on its own is given a few seconds (events keep flowing, as a thread's last queued delete
// may need them); one still running then fails the class, since it would run on while the process
// exits. What the pool's last tasks hand back to the GUI thread (a coroutine resumed there) runs
// before the next class.
QStringList threadsOutliving(const QHash<qint64, QString>& before) {
    const QDeadlineTimer deadline(10'000);
    // Nothing left is believed only when a second read agrees: on a loaded machine one read of the
    // thread list once missed a thread the class had left running.
    const auto left = [&before] {
        const QStringList found = leftSince(before);
        return found.isEmpty() ? leftSince(before) : found;
    };
    QStringList running = left();
    while (!running.isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        running = left();
    }
    if (!QThreadPool::globalInstance()->waitForDone(int(std::max<qint64>(deadline.remainingTime(), 1000))))
        running << QStringLiteral("a task of the global thread pool");
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return running;
}

}

void mediaFrameworkStarts() { mediaStarted = true; }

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

    // "-class Name" runs one class; "-part K/N" runs every N-th class from the K-th (one executable
    // as several test entries, each short enough for a busy machine); every other argument goes to
    // QtTest.
    QStringList selected;
    int part = 0, parts = 1;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-class") == 0 && i + 1 < argc) {
            selected << QString::fromLocal8Bit(argv[++i]);
        } else if (qstrcmp(argv[i], "-part") == 0 && i + 1 < argc) {
            const QStringList share = QString::fromLatin1(argv[++i]).split(QLatin1Char('/'));
            part = share.value(0).toInt();
            parts = share.value(1).toInt();
            if (share.size() != 2 || parts < 1 || part < 1 || part > parts) {
                std::fprintf(stderr, "-part takes K/N with 1 <= K <= N, not %s\n", argv[i]);
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    app.setApplicationName(QStringLiteral("quorlith-tests"));

    int failures = 0;
    // Every entry of one executable sees its classes in the same order (the order they registered in),
    // so the parts share them out whole and once.
    int position = 0;
    for (const Registered& entry : registry()) {
        if (!selected.isEmpty() && !selected.contains(QString::fromLatin1(entry.name))) continue;
        if (part && position++ % parts != part - 1) continue;
        resetTestEnvironment();
        mediaStarted = false;
        const QHash<qint64, QString> before = threadsNow();
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), restCount, rest.data());
        test.reset();
        // What the class left queued (the last resume of a loop its objects cancelled, a deferred
        // delete) runs now, so nothing of it outlives the class or is left suspended at exit.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        const QStringList outliving = threadsOutliving(before);
        if (!outliving.isEmpty()) {
            std::fprintf(stderr, "FAIL!  : %s: threads outlived the class: %s\n", entry.name,
                         qPrintable(outliving.join(QStringLiteral(", "))));
            ++failures;
        }
    }
    home.reset();
    return failures == 0 ? 0 : 1;
}
