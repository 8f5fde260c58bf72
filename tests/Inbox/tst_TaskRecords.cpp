/*
 * Feeds hand-built JSON straight to the record types and compares what comes out, with no service
 * involved. Task lists and task details decode strictly and throw DecodingError, while a settled
 * page drops what it cannot read and goes on. The other direction checks which keys a request body
 * writes, and the remaining slots cover hashing and the wording of run states. A slot ending in
 * _data fills the table that Qt Test feeds, row by row, to the slot of the same name.
 */
#include "Quorlith/Wire/TaskRecords.h"
#include "tests/Inbox/InboxFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestTaskRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listReadsStrictly_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<int>("tasks");  // -1: the answer fails
        // The good t1 stands before the altered t2, so a row expecting 2 shows that both were
        // kept, and one expecting -1 shows that a single bad task fails the list instead of being
        // skipped.
        const auto withTask = [](const QJsonObject& extra) { return QJsonValue(QJsonObject{{"tasks", QJsonArray{taskJson("t1"), taskJson("t2", extra)}}}); };
        QTest::newRow("empty list") << QJsonValue(QJsonObject{{"tasks", QJsonArray()}}) << 0;
        QTest::newRow("no tasks key") << QJsonValue(QJsonObject{}) << -1;
        QTest::newRow("notes missing") << withTask({{"notes", QJsonValue::Null}}) << -1;
        QTest::newRow("notes empty") << withTask({{"notes", ""}}) << 2;
        // QJsonValue() is the same null that the "notes missing" row passes, so the two rows
        // differ only in the key: due may be null, notes may not.
        QTest::newRow("due null") << withTask({{"due", QJsonValue()}}) << 2;
        QTest::newRow("due a number") << withTask({{"due", 20250307}}) << -1;
        QTest::newRow("log missing") << withTask({{"log", QJsonValue::Null}}) << -1;
        QTest::newRow("title missing") << withTask({{"title", QJsonValue::Null}}) << -1;
        QTest::newRow("unknown state kept") << withTask({{"state", "paused"}}) << 2;
    }
    void listReadsStrictly() {
        QFETCH(QJsonValue, answer);
        QFETCH(int, tasks);
        try {
            const QLTaskList list = QLTaskList::fromJson(answer);
            // Both ways out compare, so a wrong outcome cannot pass: a list decoded in a -1 row
            // ends here as 2 against -1, and a throw in a row expecting 2 ends in the catch as 2
            // against -1.
            QCOMPARE(int(list.tasks.size()), tasks);
        } catch (const DecodingError&) {
            QCOMPARE(tasks, -1);
        }
    }

    void detailReadsRunAndApprovals() {
        const QJsonObject task = taskJson("t1");
        // A null run is a valid answer and reads as no run, whereas the next check, with neither
        // run nor approvals present, must throw.
        QVERIFY(!QLTaskDetail::fromJson(QJsonObject{{"task", task}, {"run", QJsonValue()}, {"approvals", QJsonArray()}}).run);
        QVERIFY_THROWS_EXCEPTION(DecodingError, QLTaskDetail::fromJson(QJsonObject{{"task", task}}));
        const QLTaskDetail detail = QLTaskDetail::fromJson(QJsonObject{
            {"task", task},
            {"run", QJsonObject{{"jobId", "j1"}, {"state", "failed"}, {"steps", QJsonArray{QJsonObject{{"n", 1}, {"at", "x"}, {"text", "Read"}}}},
                                {"error", "Broke"}}},
            {"approvals", QJsonArray{QJsonObject{{"id", "a1"}, {"title", "Pay"}, {"status", "pending"}, {"createdAt", "x"}}}}});
        QCOMPARE(detail.run->steps.first().n, 1);
        QCOMPARE(*detail.run->error, QStringLiteral("Broke"));
        QCOMPARE(detail.approvals.first().id, QStringLiteral("a1"));
    }

    // Hashes follow equality over every field: an absent due day and an empty one are two tasks.
    void hashesFollowEquality() {
        const QLTask task = QLTask::fromJson(taskJson("t1"));
        QLTask copy = task;
        QCOMPARE(qHash(copy), qHash(task));
        // Assigning QString() gives due a value, an empty one; std::nullopt would be the absent
        // day.
        copy.due = QString();
        QVERIFY(copy != task);
        // Unequal values may in general share a hash. The check is stricter for this pair to prove
        // that due takes part in the hash.
        QVERIFY(qHash(copy) != qHash(task));
        copy = task;
        copy.log.append(QLLogEntry{"x", "me", "note", "Hi"});
        QVERIFY(qHash(copy) != qHash(task));
        // The fields are filled by position, so a field inserted before steps in the struct would
        // shift these values.
        const QLTaskRun run{"j1", "done", {QLTaskRunStep{1, "x", "Read"}}, {}, {}, {}, {}, {}};
        QLTaskRun other = run;
        QCOMPARE(qHash(other), qHash(run));
        // The non-const first() detaches the shared list, so run keeps step 1 and only other
        // changes.
        other.steps.first().n = 2;
        QVERIFY(qHash(other) != qHash(run));
    }

    void bodiesCarryExactlyTheirKeys() {
        const TaskNewBody plain{"Buy milk", "", {}, "normal", {}};
        // QJsonObject returns its keys sorted, hence the alphabetical expectation. Empty notes are
        // still sent, while an unset due day and assignee leave no key at all.
        QCOMPARE(plain.toJson().keys(), (QStringList{"notes", "priority", "title"}));
        const TaskNewBody full{"Buy milk", "", "2026-03-02", "high", "finance"};
        QCOMPARE(full.toJson().keys(), (QStringList{"assigneeId", "due", "notes", "priority", "title"}));
        const TaskActBody comment{"comment", "Hi", {}};
        QCOMPARE(comment.toJson(), (QJsonObject{{"action", "comment"}, {"text", "Hi"}}));
        const TaskActBody done{"done", {}, {}};
        QCOMPARE(done.toJson(), (QJsonObject{{"action", "done"}}));
        const TaskActBody reassign{"reassign", {}, "b1"};
        QCOMPARE(reassign.toJson(), (QJsonObject{{"action", "reassign"}, {"assigneeId", "b1"}}));
    }

    void runStateWords_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("words");
        QTest::newRow("queued") << "queued" << "Waiting to start";
        QTest::newRow("claimed") << "claimed" << "Running";
        QTest::newRow("done") << "done" << "Agent finished";
        QTest::newRow("failed") << "failed" << "Run failed";
        QTest::newRow("canceled") << "canceled" << "Run stopped";
        // A state without fixed wording gets each space-separated word capitalized and the rest
        // lowercased, so "STUCK" gives "Stuck". An underscore separates nothing: "needs_you" gives
        // "Needs_you".
        QTest::newRow("one word") << "paused" << "Paused";
        QTest::newRow("two words") << "waiting on bank" << "Waiting On Bank";
        QTest::newRow("capitals") << "STUCK" << "Stuck";
        QTest::newRow("underscore") << "needs_you" << "Needs_you";
    }
    void runStateWords() {
        QFETCH(QString, state);
        QFETCH(QString, words);
        QCOMPARE(runStateText(state), words);
    }

    void settledPageReadsLeniently() {
        const QJsonObject good{{"id", "a1"}, {"agentId", "b"}, {"actionClass", "x"}, {"title", "t"}, {"detail", ""},
                               {"dangerous", false}, {"createdAt", "c"}, {"status", "approved"}};
        QJsonObject second = good;
        second.insert("id", "a2");
        // The middle item has a numeric id and none of the other keys. It is dropped alone, so a2
        // moves up to index 1.
        const SettledPage page = SettledPage::fromJson(QJsonObject{{"items", QJsonArray{good, QJsonObject{{"id", 3}}, second}},
                                                                   {"page", QJsonObject{{"limit", 30}, {"next", "c1"}}}});
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items.at(1).id, QStringLiteral("a2"));
        QCOMPARE(*page.page->next, QStringLiteral("c1"));
        // A limit of the wrong type discards the whole page part, even with a readable next, but
        // does not throw. Only the root being an array does so below.
        QVERIFY(!SettledPage::fromJson(QJsonObject{{"items", QJsonObject{}}, {"page", QJsonObject{{"limit", "30"}, {"next", "c1"}}}}).page);
        QVERIFY(SettledPage::fromJson(QJsonObject{{"items", QJsonObject{}}}).items.isEmpty());
        QVERIFY_THROWS_EXCEPTION(DecodingError, SettledPage::fromJson(QJsonArray()));
    }
};

QL_TEST(TestTaskRecords)
#include "tst_TaskRecords.moc"
