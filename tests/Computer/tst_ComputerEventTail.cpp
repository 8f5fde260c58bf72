/*
 * Follows lines appended to events.jsonl as a tail turns them into steps and into the state of the
 * control watch and its indicator. Most tests append bytes and call readNewEvents by hand, so that
 * each poll falls at a known point; one starts the tail and lets it poll. The tail remembers how
 * far it has read, which is why split lines, overlong lines and replaced files matter. At the end,
 * finish reads what is left and closes the watch.
 */
#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/TestMain.h"

#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerEventTail.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Shell/ComputerIndicator.h"

#include <QPointer>
#include <QTest>

class ComputerEventTailTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<ComputerWorld> world_;

    // The same path for each row, so init has to clear the events file in it.
    QString dir_;
    QString events_;
    QList<CLIRun::Step> steps_;

    // The test object is the parent, so a tail that is not finished goes with it. Without a call
    // to start it reads only when a test asks.
    ComputerEventTail* makeTail(const QString& job = QStringLiteral("job-1")) {
        return new ComputerEventTail(world_->context(), ComputerSessionFiles{dir_}, job, QStringLiteral("Send the report"),
                                     [this](const CLIRun::Step& step) { steps_.append(step); }, this);
    }

private Q_SLOTS:
    void init() {
        dir_ = QDir::homePath() + QStringLiteral("/computer/job-1");
        QDir().mkpath(dir_);
        events_ = dir_ + QStringLiteral("/events.jsonl");
        // A new tail begins at offset 0 and would otherwise read the lines of the row before.
        QFile::remove(events_);
        steps_.clear();
        world_ = std::make_unique<ComputerWorld>();
    }

    // Only complete lines count: the half written in one poll waits for its line feed.
    void aLineSplitAcrossPollsIsHandledOnceWhenComplete() {
        ComputerEventTail* tail = makeTail();
        tail->readNewEvents();  // no file yet: nothing, and no harm
        QCOMPARE(tail->offset(), quint64(0));
        appendFile(events_, "{\"kind\":\"action\",\"seq\":3,\"say\":\"Opened");
        tail->readNewEvents();
        QVERIFY(steps_.isEmpty());
        // Completes the first line and adds a whole second one, so a single poll has two events to
        // handle.
        appendFile(events_, " Files\",\"tool\":\"open\"}\n{\"kind\":\"refused\",\"seq\":4,\"say\":\"No\",\"ok\":true}\n");
        tail->readNewEvents();
        // A poll with nothing new must add nothing; lines handled again would raise the count
        // above 2.
        tail->readNewEvents();
        QCOMPARE(steps_.size(), 2);
        CLIRun::Step expected;
        // Step numbers are 2000 plus the event's seq, here 3.
        expected.n = 2003;
        expected.text = QStringLiteral("Opened Files");
        expected.kind = QStringLiteral("computer");
        expected.tool = QStringLiteral("open");
        expected.status = QStringLiteral("done");
        QCOMPARE(steps_.at(0), expected);
        QCOMPARE(steps_.at(1).n, 2004);
        // A refused event is a failed step even though this one says ok is true.
        QCOMPARE(steps_.at(1).status, QStringLiteral("failed"));
        QVERIFY(!steps_.at(1).tool);
        // The last words are kept although no start event has begun a watch.
        QCOMPARE(world_->watch.last(), QStringLiteral("No"));
    }

    // A line is not kept growing: past 64 KiB it is dropped, the rest of it too when its end comes (so
    // even a whole event that long is never handled), and the next line reads as usual.
    void anOverlongLineIsSkippedWhole() {
        ComputerEventTail* tail = makeTail();
        QByteArray hidden = "{\"kind\":\"action\",\"seq\":1,\"say\":\"";
        hidden += QByteArray(100 * 1024, 'x');
        // 70 KiB without a line feed is already past the limit, so the start of the line is
        // dropped in this poll.
        appendFile(events_, hidden.left(70 * 1024));
        tail->readNewEvents();
        // The rest, about 30 KiB, would fit under the limit by itself. It must still be skipped as
        // part of the dropped line.
        appendFile(events_, hidden.mid(70 * 1024) + "\"}\n");
        tail->readNewEvents();
        QVERIFY(steps_.isEmpty());
        appendFile(events_, "{\"kind\":\"action\",\"seq\":3,\"say\":\"next\"}\n");
        tail->readNewEvents();
        QCOMPARE(steps_.size(), 1);
        QCOMPARE(steps_.first().text, QStringLiteral("next"));
    }

    void eventsByKind_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("n");           // -1: no step
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::newRow("an action without ok went well") << QByteArray("{\"kind\":\"action\",\"seq\":3,\"say\":\"Opened Safari\"}") << 2003
                                                        << QStringLiteral("Opened Safari") << QStringLiteral("done");
        QTest::newRow("an action that failed") << QByteArray("{\"kind\":\"action\",\"seq\":5,\"say\":\"x\",\"ok\":false}") << 2005
                                               << QStringLiteral("x") << QStringLiteral("failed");
        // A question gets words put before it and stays "running", since it waits for an answer.
        QTest::newRow("a question") << QByteArray("{\"kind\":\"ask\",\"seq\":7,\"say\":\"Send the email?\"}") << 2007
                                    << QStringLiteral("Waiting for you: Send the email?") << QStringLiteral("running");
        // Kinds are compared letter for letter, so "Action" is unknown and gives no step.
        QTest::newRow("a kind in other letter case") << QByteArray("{\"kind\":\"Action\",\"seq\":1,\"say\":\"x\"}") << -1 << QString()
                                                     << QString();
        // Wrong types fall back to defaults: a seq in quotes counts as 0 and gives 2000, the say
        // becomes empty, and an ok that is not a JSON false still means done.
        QTest::newRow("members of the wrong type") << QByteArray("{\"kind\":\"action\",\"seq\":\"9\",\"say\":3,\"ok\":\"no\"}") << 2000
                                                   << QString() << QStringLiteral("done");
        // The largest 64-bit number plus 2000 would overflow, so the event is dropped instead of
        // getting a wrong number.
        QTest::newRow("a seq too big for a step number") << QByteArray("{\"kind\":\"action\",\"seq\":9223372036854775807,\"say\":\"x\"}")
                                                         << -1 << QString() << QString();
        QTest::newRow("not an object") << QByteArray("[1,2]") << -1 << QString() << QString();
    }
    void eventsByKind() {
        QFETCH(QByteArray, line);
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(QString, status);
        // Begun by hand, because these rows have no start event to do it.
        world_->watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), ComputerSessionFiles{dir_});
        ComputerEventTail* tail = makeTail();
        appendFile(events_, line + "\n{\"kind\":\"action\",\"seq\":1,\"say\":\"after\"}\n");
        tail->readNewEvents();
        // The line after it is always handled: a bad line never stops the tail.
        QCOMPARE(steps_.last().text, QStringLiteral("after"));
        if (n < 0) {
            // The one step is that of the line after, so the tested line itself gave none.
            QCOMPARE(steps_.size(), 1);
            return;
        }
        QCOMPARE(steps_.size(), 2);
        QCOMPARE(steps_.first().n, n);
        QCOMPARE(steps_.first().text, text);
        QCOMPARE(steps_.first().status, status);
    }

    void theIndicatorFollowsTheJob() {
        ComputerEventTail* tail = makeTail();
        ControlWatch& watch = world_->watch;
        // A start that failed must not show the job as running.
        appendFile(events_, "{\"kind\":\"start\",\"seq\":1,\"ok\":false}\n");
        tail->readNewEvents();
        QVERIFY(!watch.job());

        appendFile(events_, "{\"kind\":\"start\",\"seq\":2}\n");
        tail->readNewEvents();
        QCOMPARE(watch.job().value_or(QString()), QStringLiteral("job-1"));
        QCOMPARE(watch.title(), QStringLiteral("Send the report"));
        QVERIFY(world_->indicator.panel()->isVisible());

        // A question's id is its ask member, or its seq as text when there is none, so the first
        // is "3". An ask that is present but empty stays empty and does not fall back to the seq.
        appendFile(events_, "{\"kind\":\"ask\",\"seq\":3,\"say\":\"Send it?\"}\n{\"kind\":\"ask\",\"seq\":4,\"ask\":\"a-4\",\"say\":\"Pay?\"}\n"
                            "{\"kind\":\"ask\",\"seq\":5,\"ask\":\"\",\"say\":\"Blank?\"}\n");
        tail->readNewEvents();
        QCOMPARE(watch.asks(), (QList<ControlWatch::Ask>{{QStringLiteral("3"), QStringLiteral("Send it?")},
                                                         {QStringLiteral("a-4"), QStringLiteral("Pay?")},
                                                         {QString(), QStringLiteral("Blank?")}}));
        // An answer without an id takes only the question whose id is empty.
        appendFile(events_, "{\"kind\":\"answered\",\"seq\":6}\n{\"kind\":\"answered\",\"seq\":7,\"ask\":\"a-4\"}\n");
        tail->readNewEvents();
        QCOMPARE(watch.asks(), (QList<ControlWatch::Ask>{{QStringLiteral("3"), QStringLiteral("Send it?")}}));

        // The end closes the watch with question "3" still open, so that question has to go too.
        appendFile(events_, "{\"kind\":\"end\",\"seq\":8}\n");
        tail->readNewEvents();
        QVERIFY(!watch.job());
        QVERIFY(watch.asks().isEmpty());
        QVERIFY(!world_->indicator.panel()->isVisible());
    }

    // A file replaced by a shorter one gives nothing until it grows past what was read; reading goes on
    // from there.
    void aShrunkFileWaitsUntilItGrowsPastTheOffset() {
        ComputerEventTail* tail = makeTail();
        appendFile(events_, "{\"kind\":\"action\",\"seq\":1,\"say\":\"one\"}\n");
        tail->readNewEvents();
        const quint64 read = tail->offset();
        QFile::remove(events_);
        // Two bytes shorter than the first line, since "x" replaces "one". This event is never
        // handled.
        appendFile(events_, "{\"kind\":\"action\",\"seq\":2,\"say\":\"x\"}\n");
        tail->readNewEvents();
        QCOMPARE(steps_.size(), 1);
        QCOMPARE(tail->offset(), read);
        // Up to exactly the old length: still nothing new.
        appendFile(events_, QByteArray(int(read) - int(QFileInfo(events_).size()) - 1, ' ') + "\n");
        tail->readNewEvents();
        QCOMPARE(steps_.size(), 1);
        // Begins right at the remembered offset, so it reads as a whole line.
        appendFile(events_, "{\"kind\":\"action\",\"seq\":3,\"say\":\"three\"}\n");
        tail->readNewEvents();
        QCOMPARE(steps_.size(), 2);
        QCOMPARE(steps_.last().text, QStringLiteral("three"));
    }

    // Started, the tail polls by itself; finish reads what came last, ends the display and goes.
    void pollingAndFinish() {
        // A guarded pointer, because finish has the tail deleted and the test must be able to see
        // that.
        QPointer<ComputerEventTail> tail = makeTail();
        tail->start();
        appendFile(events_, "{\"kind\":\"start\",\"seq\":1}\n{\"kind\":\"action\",\"seq\":2,\"say\":\"a\"}\n");
        QVERIFY(waitUntil([&] { return steps_.size() == 1; }, QLTest::waitMs));
        QVERIFY(world_->watch.job());
        appendFile(events_, "{\"kind\":\"action\",\"seq\":3,\"say\":\"last words\"}\n");
        tail->finish();
        // Checked without waiting: finish reads the last line before it returns.
        QCOMPARE(steps_.size(), 2);
        QCOMPARE(steps_.last().text, QStringLiteral("last words"));
        QVERIFY(!world_->watch.job());
        // The deletion is only posted, and no event loop runs here to carry it out, so it is
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tail.isNull());
    }

    // What the tools wrote just before they ended is handled even when it is more than one read takes.
    void finishReadsToTheEndOfTheFile() {
        QPointer<ComputerEventTail> tail = makeTail();
        QByteArray many;
        int seq = 0;
        // About 3 MiB in many short lines, so none of them is dropped for its length. The seq
        // counts from 1 and ends as the number of lines.
        while (many.size() < 3 * 1024 * 1024)
            many += "{\"kind\":\"action\",\"seq\":" + QByteArray::number(++seq) + ",\"say\":\"" + QByteArray(200, 'x') + "\"}\n";
        many += "{\"kind\":\"action\",\"seq\":" + QByteArray::number(++seq) + ",\"say\":\"last words\"}\n";
        appendFile(events_, many);
        tail->finish();
        // One step for each line: nothing was lost or handled twice where one read ends and the
        // next begins.
        QCOMPARE(steps_.size(), seq);
        QCOMPARE(steps_.last().text, QStringLiteral("last words"));
    }
};

QL_TEST(ComputerEventTailTest)
#include "tst_ComputerEventTail.moc"
