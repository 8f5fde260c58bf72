// Run by ctest, which reads what it prints: the test support fails a class that leaves a thread
// running, named or not, and passes one whose threads all ended.
#include "tests/support/TestMain.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {
// A thread left waiting on what never comes, until the process ends.
void leaveRunning(const char* name) {
    std::thread([name] {
        if (name) pthread_setname_np(pthread_self(), name);
        // Made once and never destroyed: the exit must not take them from under the waiting threads.
        static auto* const lock = new std::mutex;
        static auto* const never = new std::condition_variable;
        std::unique_lock held(*lock);
        never->wait(held, [] { return false; });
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
