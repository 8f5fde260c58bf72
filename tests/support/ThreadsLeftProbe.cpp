// Run by ctest, which reads what it prints: the test support fails a class that leaves a thread
// running, named or not, and passes one whose threads all ended.
#include "tests/support/TestMain.h"

#include <QTest>

#include <atomic>
#include <thread>

#include <pthread.h>

namespace {
std::atomic<bool> release{false};

void leaveRunning(const char* name) {
    std::thread([name] {
        if (name) pthread_setname_np(pthread_self(), name);
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }).detach();
}
}

class LeavesAnUnnamedThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leaves() {
        leaveRunning(nullptr);
        QVERIFY(true);
    }
};

class LeavesANamedThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leaves() {
        leaveRunning("left running");
        QVERIFY(true);
    }
};

class EndsItsThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ends() {
        std::thread worker([] {});
        worker.join();
        QVERIFY(!worker.joinable());
    }
};

QL_TEST(LeavesAnUnnamedThread)
QL_TEST(LeavesANamedThread)
QL_TEST(EndsItsThreads)
#include "ThreadsLeftProbe.moc"
