#include "Quorlith/ChatScreen/AgentConversationView.h"
#include "Quorlith/ChatScreen/ChatTimelineView.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>

namespace {

// The turns of the GUI thread's loop are told by its dispatcher's awake and aboutToBlock, which only
// the plain Unix dispatcher sends around the work of a turn (the GLib one sends them around its whole
// iteration, the wait included): chosen before the application is made.
[[maybe_unused]] const bool plainDispatcher = [] { return qputenv("QT_NO_GLIB", "1"); }();

constexpr int conversationSize = 2000;
const QString threadPath = QStringLiteral("/api/world/ask/thread");
const QString detailPath = QStringLiteral("/api/world/threads/finance");

// The bot's thread: the owner asks on odd numbers, the bot answers on even ones.
QJsonObject item(int i) {
    const QString id = QStringLiteral("m%1").arg(i);
    return i % 2 ? wireMessage(id, i, "user", "done", QStringLiteral("Question %1 about the books, with a few words in it.").arg(i))
                 : wireMessage(id, i, "assistant", "done",
                               QStringLiteral("Answer %1: the invoices are paid and the payroll is on time, like a real reply.").arg(i),
                               {{"employeeId", "finance"}});
}

QList<QJsonObject> botThread(int count) {
    QList<QJsonObject> messages;
    messages.reserve(count);
    for (int i = 1; i <= count; ++i) messages.append(item(i));
    return messages;
}

// The calling thread's own CPU time in ms: what the GUI thread itself spent, whatever else the machine
// runs (a busy machine's preemption is not the client's time, and wall time on it is not stable).
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The machine's load beside every figure: a figure is only as good as the machine was quiet.
QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The GUI thread's turns of its event loop, from each waking to the next wait, in its own CPU time.
struct TurnProbe {
    double total = 0;
    double longest = 0;
    int busy = 0;
    double awoke = -1;
    QMetaObject::Connection awake, blocking;
    TurnProbe() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (awoke < 0) awoke = threadCpuMs();
        });
        blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (awoke < 0) return;
            const double spent = threadCpuMs() - awoke;
            awoke = -1;
            total += spent;
            longest = std::max(longest, spent);
            if (spent > 0.1) ++busy;
        });
    }
    ~TurnProbe() {
        QObject::disconnect(awake);
        QObject::disconnect(blocking);
    }
    void reset() {
        total = 0;
        longest = 0;
        busy = 0;
    }
};

// Runs the GUI thread's loop, sleeping while nothing is due, until `done` holds (looked at every 5 ms)
// or `ms` have passed; whether it held.
bool runUntil(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer look;
    QElapsedTimer since;
    since.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if ((done && done()) || since.elapsed() >= ms) loop.quit();
    });
    look.start(5);
    loop.exec();
    return !done || done();
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double percentile(QList<double> values, int p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, values.size() * p / 100));
}

}  // namespace

// Figures of a bot's own conversation of 2,000 items: its opening from the cached thread (built, laid
// out, painted), and a new item a poll brings (the answer read, merged, the list's edit, the new row's
// widget, the layout and the paint), as pauses of the GUI thread.
class BenchBotConversation : public QObject {
    Q_OBJECT
    std::unique_ptr<RowWorld> world;

    std::unique_ptr<AgentConversationView> make() {
        auto view = std::make_unique<AgentConversationView>(*world->kit, *world->model, world->router, *world->store,
                                                            world->api(), world->clock, world->cache, world->context(),
                                                            QStringLiteral("finance"), [](const QString&) {});
        view->resize(1000, 800);
        return view;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<RowWorld>();
        world->service->on("GET", detailPath,
                           FakeService::Response::json(jsonBytes({{"thread", QJsonObject{{"agentId", "finance"}, {"pendingApprovals", 0},
                                                                                          {"unread", false}}},
                                                                  {"events", QJsonArray{}},
                                                                  {"approvals", QJsonArray{}},
                                                                  {"notes", QJsonArray{}}})));
        world->service->on("POST", QStringLiteral("/api/world/threads/finance/seen"), FakeService::Response::json("{}"));
    }
    void cleanup() { world.reset(); }

    // Opened again, the conversation shows its cached thread at once: from the view's making to its
    // first picture, before any answer comes.
    void open() {
        QList<AskThreadMessage> cached;
        for (const QJsonObject& json : botThread(conversationSize)) cached.append(AskThreadMessage::fromJson(json));
        world->cache.own.insert(QStringLiteral("finance"), cached);
        // Never answered while the bench runs: the figure is the cached conversation's.
        world->service->on("GET", threadPath,
                           FakeService::Response::json(threadAnswer(botThread(conversationSize), conversationSize)).held(FakeService::hold()));
        QList<double> times, made, shown, painted;
        int widgets = 0;
        for (int round = 0; round < 7; ++round) {
            const double start = threadCpuMs();
            auto view = make();
            made.append(threadCpuMs() - start);
            view->show();
            QCoreApplication::processEvents();
            shown.append(threadCpuMs() - start - made.last());
            const QPixmap picture = view->grab();
            times.append(threadCpuMs() - start);
            painted.append(times.last() - made.last() - shown.last());
            QVERIFY(!picture.isNull());
            QCOMPARE(view->rows().rowCount(), conversationSize);
            widgets = int(view->rowWidgets().size());
        }
        qInfo("a bot's own conversation of 2,000 items opened from its cached thread (built, laid out, painted): "
              "median %.1f ms, slowest %.1f ms (of 7); of which made (the items and the list's rows) %.1f ms, shown "
              "(every row's height, the rows in view made) %.1f ms, painted %.1f ms; %d rows with a widget (the GUI thread's "
              "CPU time; machine load (1, 5, 15 min) %s)",
              median(times), *std::max_element(times.begin(), times.end()), median(made), median(shown), median(painted),
              widgets, qPrintable(machineLoad()));
    }

    // Each poll's answer brings one more item at the bottom while the reader is there. The GUI thread's
    // work for it is every slice of the event loop that did something, from the answer's arrival to the
    // new row painted; the largest single slice is the longest pause.
    void newItem_data() {
        QTest::addColumn<bool>("calm");
        QTest::newRow("in motion") << false;
        // As with the launch argument -QLReduceMotion: the new row and the list's follow take their
        // places at once, so what is left is the item's own work.
        QTest::newRow("reduced motion") << true;
    }
    void newItem() {
        QFETCH(const bool, calm);
        qApp->setProperty(DesktopSettings::launchReduceMotionProperty, calm);
        const auto motionBack = qScopeGuard([] { qApp->setProperty(DesktopSettings::launchReduceMotionProperty, false); });
        // Read by the server's thread as the rounds raise it.
        std::atomic<int> count = conversationSize;
        world->service->on("GET", threadPath, [&count](const FakeService::Request&) {
            const int now = count.load();
            return FakeService::Response::json(threadAnswer(botThread(now), now));
        });
        auto view = make();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE_WITH_TIMEOUT(view->rows().rowCount(), conversationSize, 60000);
        QTRY_VERIFY(view->keeper().revealed() && !view->keeper().nextDue());
        QTest::qWait(100);
        // The GUI thread's turns of its loop, each from its waking to its next wait, as its own CPU time:
        // the loop sleeps while nothing is due, so only real work counts.
        TurnProbe turns;
        // The stand-in compresses each answer of the whole thread on its own thread, which takes it
        // seconds: a few rounds, each waited for long enough.
        constexpr int rounds = 20;
        QList<double> totals, longest, taken, turnCounts;
        int kept = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString previous = QStringLiteral("m%1").arg(count);
            const QPointer<QWidget> before = view->rowWidget(QStringLiteral("m") + previous);
            ++count;
            const QString fresh = QStringLiteral("mm%1").arg(count);
            QTRY_VERIFY(world->clock.nextAlarmDelay() > 0);
            // What the loop does while nothing comes (timers of the list and the keeper), as a rate, so
            // that the waiting for the stand-in's answer can be taken off.
            turns.reset();
            QElapsedTimer quiet;
            quiet.start();
            runUntil({}, 200);
            const double idlePerMs = turns.total / double(quiet.elapsed());
            turns.reset();
            QElapsedTimer waited;
            waited.start();
            world->clock.advance(AgentConversationView::idlePollMs);
            QVERIFY(runUntil([&] { return view->rowWidget(fresh) != nullptr; }, 60000));
            const double untilRow = turns.total;
            const qint64 untilRowMs = waited.elapsed();
            // Laid out, painted, arrived: the loop runs on until the row's arrival has ended.
            runUntil({}, 600);
            totals.append(std::max(0.0, turns.total - idlePerMs * double(waited.elapsed())));
            taken.append(std::max(0.0, untilRow - idlePerMs * double(untilRowMs)));
            longest.append(turns.longest);
            turnCounts.append(turns.busy);
            if (before && view->rowWidget(QStringLiteral("m") + previous) == before.data()) ++kept;
        }
        qInfo("a new item in a bot's own conversation of 2,000 items (the poll's answer of the whole thread read, "
              "merged, the list's edit, its row made, laid out, painted, its arrival), as the GUI thread's own CPU time less "
              "its idle rate: GUI work median %.2f ms, p99 %.2f ms, of which until the new row had its widget median %.2f "
              "ms, p99 %.2f ms; longest single turn of the loop median %.2f ms, p99 %.2f ms; turns with work over 0.1 ms "
              "median %.0f (of %d rounds); %d rows with a widget; the previous newest row kept its widget in %d of %d; "
              "machine load (1, 5, 15 min) %s",
              median(totals), percentile(totals, 99), median(taken), percentile(taken, 99), median(longest),
              percentile(longest, 99), median(turnCounts), rounds, int(view->rowWidgets().size()), kept, rounds,
              qPrintable(machineLoad()));
    }

    // Where a new item's time goes, piece by piece, each on its own with the 2,000 items in place: the
    // store taking the thread (the reveal book's ingest of every message, the merge into the chat
    // store), the items worked out again, and the list laid out again (every row's height asked).
    void newItemParts() {
        QList<AskThreadMessage> thread;
        for (const QJsonObject& json : botThread(conversationSize + 1)) thread.append(AskThreadMessage::fromJson(json));
        world->cache.own.insert(QStringLiteral("finance"), thread.mid(0, conversationSize));
        world->service->on("GET", threadPath, FakeService::Response::json(threadAnswer({}, 0)).held(FakeService::hold()));
        auto view = make();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->keeper().revealed() && !view->keeper().nextDue());
        const auto time = [](const std::function<void()>& work) {
            QList<double> times;
            for (int round = 0; round < 20; ++round) {
                const double start = threadCpuMs();
                work();
                times.append(threadCpuMs() - start);
            }
            return median(times);
        };
        const double ingest = time([&] {
            for (const AskThreadMessage& message : std::as_const(thread)) world->store->live().ingest(message);
        });
        const double merge = time([&] { world->store->mergeAgentThread(thread); });
        AgentConversationView::Sources sources{std::nullopt, thread, world->store->messages(), world->store->lastAgentTurn(),
                                               QStringLiteral("finance"), QStringLiteral("@Ledger")};
        const double items = time([&] { (void)AgentConversationView::buildItems(sources); });
        const double layout = time([&] { view->list()->doItemsLayout(); });
        // The poll's answer as it comes (the whole thread), read and decoded.
        const QByteArray answer = threadAnswer(botThread(conversationSize + 1), conversationSize + 1);
        const double decode = time([&] { (void)AskThreadView::fromJson(Json::parse(answer)); });
        // The list's rows read again with nothing changed (every row built and compared).
        const double rows = time([&] { view->rows().refresh(); });
        qInfo("a new item's pieces in a 2,000-item conversation (medians of 20): the answer of %.1f MB read and decoded "
              "%.2f ms, the reveal book's ingest of the thread %.2f ms, the chat store's merge of it %.2f ms, the items "
              "worked out %.2f ms, the list's rows read again %.2f ms, the list laid out again %.2f ms (thread CPU time; machine "
              "load (1, 5, 15 min) %s)",
              double(answer.size()) / 1e6, decode, ingest, merge, items, rows, layout, qPrintable(machineLoad()));
    }
};

QL_TEST(BenchBotConversation)
#include "bench_BotConversation.moc"
