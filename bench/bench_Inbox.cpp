#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/InboxLists.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <utility>

namespace {

// Set in the environment of the stand-in's process: this executable started again to serve the
// Inbox's answers from a process of its own.
constexpr const char* standinVariable = "QL_BENCH_INBOX_STANDIN";

QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest stretch the GUI thread spent without coming back to its loop: a timer that fires on
// every turn of it notes the widest gap between two turns, as wall time and as the GUI thread's own
// CPU time in it (on a busy machine the wall time holds the other processes' turns too).
struct PauseProbe {
    QTimer timer;
    QElapsedTimer since;
    double sinceCpu = 0;
    qint64 worst = 0;
    double worstCpu = 0;
    PauseProbe() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            const double cpu = threadCpuMs();
            if (since.isValid()) {
                worst = std::max(worst, since.nsecsElapsed());
                worstCpu = std::max(worstCpu, cpu - sinceCpu);
            }
            since.start();
            sinceCpu = cpu;
        });
        timer.start();
    }
    // The longest wall pause and the longest CPU stretch since the last take, in ms.
    std::pair<double, double> take() {
        const std::pair<double, double> both{double(worst) / 1e6, worstCpu};
        worst = 0;
        worstCpu = 0;
        since.invalidate();
        return both;
    }
};

}  // namespace

// Figures of the Inbox with 2,000 tasks and 200 waiting approvals: the lists derived again per search
// keystroke (figure: under 2 ms), the Inbox brought up to date and painted after each answer (figure:
// painted within 50 ms of the last answer), and the same answers again (figure: within 5 ms, no row
// made); in a window of the application's size, the longest pause while it fills, scrolls end to end
// and reloads (figure: within 50 ms) and the client's own resident memory after (figure: within
// 120 MB), its answers made and served by a stand-in in another process.
class BenchInbox : public QObject {
    Q_OBJECT

    static QList<QJsonObject> tasks(int count) {
        const QStringList states{"open", "open", "open", "working", "needs_you", "done"};
        const QStringList words{"Call", "Order", "Check", "Pay", "Plan", "Write"};
        QList<QJsonObject> list;
        for (int i = 0; i < count; ++i) {
            QJsonObject extra{{"state", states.at(i % states.size())}, {"title", QStringLiteral("%1 the supplier %2").arg(words.at(i % words.size())).arg(i)}};
            if (i % 3 == 1) extra.insert("due", QDate::currentDate().addDays(i % 11 - 3).toString(Qt::ISODate));
            if (i % 4 == 2) extra.insert("assigneeId", "finance");
            list.append(taskJson(QStringLiteral("t%1").arg(i), extra));
        }
        return list;
    }
    static QList<QJsonObject> approvals(int count) {
        QList<QJsonObject> list;
        for (int i = 0; i < count; ++i)
            list.append(approvalJson(QStringLiteral("a%1").arg(i), {{"tier", i % 3 ? "medium" : "red"},
                                                                   {"expiresAt", QStringLiteral("2099-01-%1T00:00:00Z").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
                                                                   {"title", QStringLiteral("Pay invoice %1").arg(i)}}));
        return list;
    }

    // The stand-in's process: it answers `tasks` tasks and a tenth as many approvals, prints its port
    // and serves until the bench closes its input.
    static void serveAsStandin(int count) {
        FakeService standin;
        standin.on("GET", TaskStore::listPath, FakeService::Response::json(taskList(tasks(count))));
        standin.on("GET", InboxModel::pendingPath, FakeService::Response::json(InboxScreenWorld::approvals(approvals(count / 10))));
        standin.on("GET", InboxModel::allPath, FakeService::Response::json(InboxScreenWorld::approvals({})));
        std::printf("standin port %d\n", standin.port());
        std::fflush(stdout);
        char byte = 0;
        while (std::fread(&byte, 1, 1, stdin) == 1) {
        }
        std::fflush(nullptr);
        std::_Exit(0);
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(standinVariable)) serveAsStandin(qEnvironmentVariableIntValue(standinVariable));
    }

    void listsPerKeystroke() {
        QList<QLTask> held;
        for (const QJsonObject& t : tasks(2000)) held.append(QLTask::fromJson(t));
        QList<Approval> waiting;
        for (const QJsonObject& a : approvals(200)) waiting.append(Approval::fromJson(a));
        const QString typed = QStringLiteral("call the supplier 1");
        qint64 worst = 0;
        qint64 total = 0;
        QElapsedTimer clock;
        for (int round = 0; round < 5; ++round)
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                clock.start();
                const InboxLists lists = InboxLists::derive(held, waiting, typed.left(n), QDate::currentDate());
                const qint64 spent = clock.nsecsElapsed();
                QVERIFY(lists.logbookTasks.size() > 0);
                worst = std::max(worst, spent);
                total += spent;
            }
        qInfo("lists per keystroke over 2,000 tasks and 200 approvals: mean %.3f ms, worst %.3f ms (figure: under 2 ms)",
              double(total) / (5 * typed.size()) / 1e6, double(worst) / 1e6);
    }

    // The big workspace and one ten times its size.
    static void sizes() {
        QTest::addColumn<int>("count");
        QTest::newRow("2,000 tasks, 200 approvals") << 2000;
        QTest::newRow("20,000 tasks, 2,000 approvals") << 20000;
    }

    void fillScrollReload_data() { sizes(); }
    void fillScrollReload() {
        QFETCH(const int, count);
        QProcess standin;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(standinVariable), QString::number(count));
        standin.setProcessEnvironment(environment);
        standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        standin.start(QCoreApplication::applicationFilePath(), {QStringLiteral("listsPerKeystroke")});
        // Its test runner's own lines come first.
        int port = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                while (standin.canReadLine()) {
                    const QByteArray line = standin.readLine().trimmed();
                    if (line.startsWith("standin port ")) port = line.mid(13).toInt();
                }
                return port > 0 || standin.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY(port > 0);
        InboxScreenWorld w;
        // The Inbox's reads are passed on to the stand-in; nothing of its answers is kept here.
        w.service().forwardUnscripted(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        // The passing-on server runs in this process: its compressors would count in the client's figure.
        w.service().setCompression(false);
        const qint64 residentBefore = residentKiB();
        PauseProbe probe;
        InboxView view(w.needs());
        view.resize(1000, 820);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A step of the scroll is what one turn of the loop does for it: the change, the layouts it
        // asked for, the window's pixels, and the rows it let go deleted (outside a running loop, as
        // here, processEvents() keeps what was deleted later until one runs).
        const auto settle = [&view] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            view.repaint();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        probe.take();
        await(w.account->inbox().load());
        settle();
        const auto fill = probe.take();
        QCOMPARE(view.inboxRows()->count(), count / 10);
        auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("inbox.scroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        // QL_BENCH_GRAB=<folder>: the window at its top and in the middle of the cards, as PNGs.
        const QString grabs = qEnvironmentVariable("QL_BENCH_GRAB");
        if (!grabs.isEmpty()) {
            view.grab().save(grabs + QStringLiteral("/inbox-top.png"));
            const QRect middle = view.inboxRows()->rowRect(100);
            bar->setValue(view.inboxRows()->mapTo(scroll->widget(), middle.topLeft()).y());
            settle();
            view.grab().save(grabs + QStringLiteral("/inbox-card-100.png"));
            bar->setValue(0);
            settle();
            probe.take();
        }
        int steps = 0;
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep() / 2) {
            bar->setValue(value);
            settle();
            ++steps;
        }
        for (int value = bar->maximum(); value > 0; value -= bar->pageStep() * 3) {
            bar->setValue(value);
            settle();
            ++steps;
        }
        const auto scrolled = probe.take();
        await(w.account->inbox().load());
        settle();
        const auto reload = probe.take();
        qInfo("%d tasks, %d approvals: longest pause (wall / the GUI thread's CPU): fill %.1f / %.1f ms, scroll end to end and "
              "back (%d steps) %.1f / %.1f ms, reload %.1f / %.1f ms; "
              "approval cards made %lld of %d, made now %lld; widgets %lld; resident %lld MiB, of which %lld MiB since the view was "
              "made (figures: each within 50 ms, resident within 120 MB); machine load (1, 5, 15 min) %s",
              count, count / 10, fill.first, fill.second, steps, scrolled.first, scrolled.second, reload.first, reload.second, qint64(view.inboxRows()->madeCount()), count / 10,
              qint64(view.inboxRows()->madeRows().size()), qint64(view.findChildren<QWidget*>().size()), residentKiB() / 1024,
              (residentKiB() - residentBefore) / 1024, qPrintable(machineLoad()));
        standin.closeWriteChannel();
        QVERIFY(QTest::qWaitFor([&] { return standin.state() == QProcess::NotRunning; }, 10000));
    }

    void paintedAfterBothAnswers_data() { sizes(); }
    void paintedAfterBothAnswers() {
        QFETCH(const int, count);
        InboxScreenWorld w;
        w.serve(tasks(count), approvals(count / 10));
        // Connected before the view's own connections, so each change starts the clock before the view
        // brings its sections up to date; the view's listChanged stops it.
        QElapsedTimer sinceChange;
        QList<qint64> renders;
        int changes = 0;
        connect(&w.account->inbox(), &InboxModel::changed, this, [&] {
            sinceChange.start();
            ++changes;
        });
        connect(&w.account->model(), &AppModel::changed, this, [&] { sinceChange.start(); });
        QElapsedTimer firstClock;
        firstClock.start();
        InboxView view(w.needs());
        connect(&view, &InboxView::listChanged, this, [&] {
            if (sinceChange.isValid()) renders.append(sinceChange.nsecsElapsed());
        });
        view.resize(900, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int round = 0; round < 4; ++round) {
            renders.clear();
            changes = 0;
            const qsizetype madeBefore = view.rowsMade();
            const qsizetype widgetsBefore = view.findChildren<QWidget*>().size();
            QElapsedTimer clock;
            clock.start();
            // Round 0 is the first fill (the view's own load is superseded by this one); then the same
            // answers again.
            await(w.account->inbox().load());
            const qint64 loaded = clock.restart();
            // Laid out and painted: the layouts the answers asked for, then the window's pixels.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            view.repaint();
            const qint64 painted = clock.restart();
            QVERIFY(changes > 0);
            QStringList each;
            qint64 worst = 0;
            for (qint64 spent : renders) {
                each << QString::number(double(spent) / 1e6, 'f', 2);
                worst = std::max(worst, spent);
            }
            qInfo("%d tasks, round %d (%s): reads, decoding and updates %lld ms; updates per change [%s] ms, worst %.2f ms; layout and paint %lld ms; "
                  "rows made %lld, widgets %lld (%+lld) (figures: painted within 50 ms of the last answer; an identical answer within "
                  "5 ms, making no row)",
                  count, round + 1, round == 0 ? "first fill" : "identical answers", loaded, qPrintable(each.join(QStringLiteral(", "))),
                  double(worst) / 1e6, painted, qint64(view.rowsMade() - madeBefore), qint64(view.findChildren<QWidget*>().size()),
                  qint64(view.findChildren<QWidget*>().size() - widgetsBefore));
        }
    }
};

QL_TEST(BenchInbox)
#include "bench_Inbox.moc"
