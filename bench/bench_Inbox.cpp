#include "Quorlith/Inbox/InboxLists.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QTest>

// Figures of the Inbox with 2,000 tasks and 200 waiting approvals: the lists derived again per search
// keystroke (figure: under 2 ms), and the Inbox painted after both answers are in (figure: under
// 50 ms).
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
        // Connected before the view's own connection, so it runs first on each change: the clock it
        // starts covers the view's rebuild after the answers are in, not the reads before them.
        QElapsedTimer sinceChange;
        int changes = 0;
        connect(&w.account->inbox(), &InboxModel::changed, this, [&] {
            sinceChange.start();
            ++changes;
        });
        InboxView view(w.needs());
        view.resize(900, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(w.account->inbox().inboxLoaded());
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            clock.start();
            changes = 0;
            await(w.account->inbox().load());
            const qint64 loaded = clock.restart();
            view.repaint();
            const qint64 painted = clock.restart();
            QVERIFY(changes > 0);
            qInfo("round %d: reads, decoding and rebuilds %lld ms; from the last change to painted %lld ms (%d changes; "
                  "figure: painted within 50 ms of the answers), of which the paint %lld ms",
                  round + 1, loaded, sinceChange.elapsed(), changes, painted);
        }
    }
};

QL_TEST(BenchInbox)
#include "bench_Inbox.moc"
