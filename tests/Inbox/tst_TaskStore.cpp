/*
 * Drives TaskStore against a fake service: a slot sets the answer for a method and path, awaits a
 * store call, then looks at the tasks, the error and the changed signal. Results have two layers:
 * ok() says that the awaited call completed, and for create and act the value inside holds the
 * refusal text, or nothing on success. A failed load reports through error() instead. The InboxNet
 * is declared before the store that uses its api, so it is destroyed after it. The due day slots
 * need neither.
 */
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "tests/Inbox/InboxFixture.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString list = QStringLiteral("/api/world/tasks");

}

class TestTaskStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadKeepsTheListOnFailure() {
        InboxNet w;
        TaskStore store(w.api);
        w.service.on("GET", list, FakeService::Response::json(R"({"error":"The tasks are resting now."})", 503));
        // The load completes normally even on a 503; the failure shows in error(), in the server's
        // own words. loaded() turns true as well, so it does not mean that a list has arrived.
        QVERIFY(await(store.load()).ok());
        QVERIFY(store.loaded());
        QVERIFY(store.tasks().isEmpty());
        QCOMPARE(*store.error(), QStringLiteral("The tasks are resting now."));

        w.service.on("GET", list, FakeService::Response::json(taskList({taskJson("t1"), taskJson("t2")})));
        QVERIFY(await(store.load()).ok());
        QCOMPARE(store.tasks().size(), 2);
        QVERIFY(!store.error());

        // One bad task fails the whole answer; the list shown stays.
        w.service.on("GET", list, FakeService::Response::json(taskList({taskJson("t3"), taskJson("t4", {{"title", QJsonValue::Null}})})));
        QSignalSpy changed(&store, &TaskStore::changed);
        QVERIFY(await(store.load()).ok());
        QCOMPARE(store.tasks().size(), 2);
        // A 200 answer that cannot be decoded carries no error text, so the store supplies this
        // sentence.
        QCOMPARE(*store.error(), QStringLiteral("The server sent something unreadable."));

        // An equal answer announces nothing but the cleared error.
        w.service.on("GET", list, FakeService::Response::json(taskList({taskJson("t1"), taskJson("t2")})));
        changed.clear();
        QVERIFY(await(store.load()).ok());
        // The one signal is for the error going away. The spy is not cleared before the next load,
        // so a count still at 1 means that the repeat, with no error left to clear, was silent.
        QCOMPARE(changed.size(), 1);
        QVERIFY(await(store.load()).ok());
        QCOMPARE(changed.size(), 1);
    }

    // A list of thousands is compared off the window's thread, with the same outcome: the same list
    // announces nothing, one task changed at its end is taken.
    void aLongListIsComparedAsAShortOne() {
        InboxNet w;
        TaskStore store(w.api);
        QList<QJsonObject> tasks;
        for (qsizetype i = 0; i < TaskStore::largeList; ++i) tasks.append(taskJson(QStringLiteral("t%1").arg(i)));
        w.service.on("GET", list, FakeService::Response::json(taskList(tasks)));
        QVERIFY(await(store.load()).ok());
        // Attached after the first load, so the signal for filling the empty list is not counted.
        QSignalSpy changed(&store, &TaskStore::changed);
        QVERIFY(await(store.load()).ok());
        QCOMPARE(changed.size(), 0);

        // The id stays and only the title of the last task differs, so a comparison that stopped
        // early or looked at ids alone would miss it.
        tasks.last() = taskJson(tasks.last()["id"].toString(), {{"title", "Renamed"}});
        w.service.on("GET", list, FakeService::Response::json(taskList(tasks)));
        QVERIFY(await(store.load()).ok());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(store.tasks().last().title, QStringLiteral("Renamed"));
        QCOMPARE(store.tasks().size(), TaskStore::largeList);
    }

    void theNewestLoadWins() {
        InboxNet w;
        TaskStore store(w.api);
        const auto old = FakeService::hold();
        // Answers go out in order of request: the first GET gets "old", held back until released,
        // and the second gets "new" at once.
        w.service.onSequence("GET", list, {FakeService::Response::json(taskList({taskJson("old")})).held(old),
                                           FakeService::Response::json(taskList({taskJson("new")}))});
        auto first = store.load();
        // The first request must have reached the service before the second load starts, or the
        // second could take the held answer.
        QTRY_COMPARE(old->waiting(), 1);
        QVERIFY(await(store.load()).ok());
        QCOMPARE(store.tasks().first().id, QStringLiteral("new"));
        old->release();
        // The overtaken load still completes with ok(); its late answer is simply not put in the
        // list.
        QVERIFY(await(std::move(first)).ok());
        QCOMPARE(store.tasks().first().id, QStringLiteral("new"));
    }

    void createPutsTheTaskFirstOnce() {
        InboxNet w;
        TaskStore store(w.api);
        w.service.on("GET", list, FakeService::Response::json(taskList({taskJson("t1"), taskJson("made")})));
        QVERIFY(await(store.load()).ok());
        w.service.on("POST", list, FakeService::Response::json(bytes(taskJson("t9"))));
        const auto made = await(store.create(TaskNewBody{"Buy milk", "", {}, "normal", {}}));
        // The outer value is there because the call completed, and the inner one is empty because
        // the server refused nothing.
        QVERIFY(made.ok() && !*made.value);
        QCOMPARE(store.tasks().first().id, QStringLiteral("t9"));
        QCOMPARE(objectOf(w.service.requests("POST", list).first().body),
                 (QJsonObject{{"title", "Buy milk"}, {"notes", ""}, {"priority", "normal"}}));

        // A load that already brought the new task: the answer still goes first, the loaded copy stays
        // until the next load.
        w.service.on("POST", list, FakeService::Response::json(bytes(taskJson("made", {{"title", "Made here"}}))));
        QVERIFY(await(store.create(TaskNewBody{"Made here", "", {}, "normal", {}})).ok());
        // The list is now made (created), t9, t1, made (loaded): create adds in front without
        // looking for the same id, which puts the loaded copy at index 3.
        QCOMPARE(store.tasks().size(), 4);
        QCOMPARE(store.tasks().at(0).title, QStringLiteral("Made here"));
        QCOMPARE(store.tasks().at(3).id, QStringLiteral("made"));
        QVERIFY(store.tasks().at(3).title != QStringLiteral("Made here"));

        w.service.on("POST", list, FakeService::Response::json(R"({"error":"No more tasks today, please."})", 429));
        QCOMPARE(*await(store.create(TaskNewBody{"x", "", {}, "normal", {}})).value, QStringLiteral("No more tasks today, please."));
        QCOMPARE(store.tasks().size(), 4);
        // Three creates, three requests: the one refused with 429 was not sent again, and it left
        // the list at four.
        QCOMPARE(w.service.count("POST", list), 3);
    }

    void actReplacesTheFirstMatch() {
        InboxNet w;
        TaskStore store(w.api);
        const QString odd = QStringLiteral("a/b?c");
        w.service.on("GET", list, FakeService::Response::json(taskList({taskJson(odd), taskJson(odd, {{"title", "Twin"}})})));
        QVERIFY(await(store.load()).ok());
        // The id must stay one path segment: "/" becomes %2F and "?" becomes %3F, followed by the
        // plain c. Unescaped, the slash would start another segment and the question mark a query.
        const QString path = QStringLiteral("/api/world/tasks/a%2Fb%3Fc");
        QCOMPARE(TaskStore::taskPath(odd), path);
        w.service.on("POST", path, FakeService::Response::json(bytes(taskJson(odd, {{"state", "done"}}))));
        QVERIFY(!*await(store.act(odd, TaskActBody{"done", {}, {}})).value);
        // Two tasks share the id, and the answer replaces only the first; the twin keeps its place
        // and title.
        QCOMPARE(store.tasks().at(0).state, QStringLiteral("done"));
        QCOMPARE(store.tasks().at(1).title, QStringLiteral("Twin"));
        QCOMPARE(objectOf(w.service.requests("POST", path).first().body), (QJsonObject{{"action", "done"}}));

        w.service.on("POST", path, FakeService::Response::json(R"({"error":"That task is locked for now."})", 409));
        // A copy, not a reference, so it still holds the old list if the store changes its own.
        const QList<QLTask> before = store.tasks();
        QCOMPARE(*await(store.act(odd, TaskActBody{"reopen", {}, {}})).value, QStringLiteral("That task is locked for now."));
        QCOMPARE(store.tasks(), before);

        // An id no longer held: success, nothing changes.
        w.service.on("POST", QStringLiteral("/api/world/tasks/gone"), FakeService::Response::json(bytes(taskJson("gone"))));
        QVERIFY(!*await(store.act(QStringLiteral("gone"), TaskActBody{"cancel", {}, {}})).value);
        QCOMPARE(store.tasks(), before);
    }

    void dueDateReadsTheDayForm_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QDate>("day");
        QTest::newRow("day") << "2025-03-07" << QDate(2025, 3, 7);
        // An invalid QDate in the day column means that no date is expected. The form is exact:
        // "2025-3-7" lacks its zeros, February 30 does not exist, and a trailing time is refused
        // rather than cut off.
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("word") << "soon" << QDate();
        QTest::newRow("no padding") << "2025-3-7" << QDate();
        QTest::newRow("no such day") << "2025-02-30" << QDate();
        QTest::newRow("with a time") << "2025-03-07T10:00:00Z" << QDate();
    }
    void dueDateReadsTheDayForm() {
        QFETCH(QString, due);
        QFETCH(QDate, day);
        const auto read = TaskStore::dueDate(due);
        QCOMPARE(read.has_value(), day.isValid());
        if (read) {
            QCOMPARE(read->date(), day);
            QCOMPARE(read->time(), QTime(0, 0));
            // The day starts at local midnight. Midnight in UTC would fall on the previous day for
            // a user west of Greenwich.
            QCOMPARE(read->timeSpec(), Qt::LocalTime);
        }
        QVERIFY(!TaskStore::dueDate(std::nullopt));
    }
};

QL_TEST(TestTaskStore)
#include "tst_TaskStore.moc"
