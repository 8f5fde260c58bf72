#include "Quorlith/Inbox/InboxLists.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QTest>

// Figures of the Inbox with 2,000 tasks and 200 waiting approvals: the lists derived again per search
// keystroke (figure: under 2 ms), the Inbox brought up to date and painted after each answer (figure:
// painted within 50 ms of the last answer), and the same answers again (figure: within 5 ms, no row
// made).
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

private Q_SLOTS:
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

    void paintedAfterBothAnswers() {
        InboxScreenWorld w;
        w.serve(tasks(2000), approvals(200));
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
            qInfo("round %d (%s): reads, decoding and updates %lld ms; updates per change [%s] ms, worst %.2f ms; layout and paint %lld ms; "
                  "rows made %lld, widgets %lld (%+lld) (figures: painted within 50 ms of the last answer; an identical answer within "
                  "5 ms, making no row)",
                  round + 1, round == 0 ? "first fill" : "identical answers", loaded, qPrintable(each.join(QStringLiteral(", "))),
                  double(worst) / 1e6, painted, qint64(view.rowsMade() - madeBefore), qint64(view.findChildren<QWidget*>().size()),
                  qint64(view.findChildren<QWidget*>().size() - widgetsBefore));
        }
    }
};

QL_TEST(BenchInbox)
#include "bench_Inbox.moc"
