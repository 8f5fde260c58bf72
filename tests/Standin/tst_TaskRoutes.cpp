// The stand-in's tasks and the settled approvals' pages: the demo lists, making and changing a task,
// the refused one, the switch that takes tasks off the server, and paging with an opaque cursor.

#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QDate>
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

using StandinHarness::Answer;

const QString tasksPath = QStringLiteral("/api/world/tasks");

// Percent-encodes everything but unreserved characters, so "a b/c" becomes "a%20b%2Fc". The
// encoded result is pure ASCII, which is why reading it back as Latin-1 loses nothing.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}

// Qt Test runs init() before each test slot and cleanup() after it, so every test works through
// its own open() and close() of the session. The client and token used throughout come from the
// Session base.
class TestTaskRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // open() reports failure as text, and an empty string means success. A failed check here
        // keeps Qt Test from running the test slot at all.
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void demoFillsEveryList() {
        const Answer list = client->send("GET", tasksPath, token);
        QCOMPARE(list.status, 200);
        const QJsonArray tasks = list.json().value("tasks").toArray();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // One flag per kind of task the demo must contain. Each is only ever switched on, so the
        // order of the list doesn't matter and one task may satisfy several flags.
        bool noDue = false, dueToday = false, overdue = false, tomorrow = false, later = false, bots = false, working = false,
             needsYou = false, done = false;
        for (const QJsonValue& value : tasks) {
            const QJsonObject t = value.toObject();
            const QString state = t.value("state").toString();
            const QString due = t.value("due").toString();
            noDue = noDue || (state == "open" && !t.contains("due") && !t.contains("assigneeId"));
            dueToday = dueToday || (state == "open" && due == today);
            // ISO dates sort as text in calendar order, so "2030-01-02" < "2030-01-10" holds
            // without parsing. The empty check is needed because an empty string sorts before
            // every date and would make an undated task count as overdue.
            overdue = overdue || (state == "open" && !due.isEmpty() && due < today);
            tomorrow = tomorrow || due == QDate::currentDate().addDays(1).toString(Qt::ISODate);
            later = later || due == QDate::currentDate().addDays(7).toString(Qt::ISODate);
            bots = bots || (state == "open" && t.contains("assigneeId") && !t.contains("due"));
            working = working || state == "working";
            needsYou = needsYou || state == "needs_you";
            done = done || state == "done";
        }
        QVERIFY(noDue && dueToday && overdue && tomorrow && later && bots && working && needsYou && done);

        // A task's page: the run with its steps and Markdown output, and the failed one with its error.
        const QJsonObject finished = client->send("GET", tasksPath + "/t-9", token).json();
        QCOMPARE(finished.value("run").toObject().value("state").toString(), QStringLiteral("done"));
        QVERIFY(finished.value("run").toObject().value("output").toString().contains("**"));
        QVERIFY(!finished.value("run").toObject().value("steps").toArray().isEmpty());
        QVERIFY(client->send("GET", tasksPath + "/t-10", token).json().value("run").toObject().contains("error"));
        QVERIFY(!client->send("GET", tasksPath + "/t-8", token).json().value("approvals").toArray().isEmpty());
        QCOMPARE(client->send("GET", tasksPath + "/nope", token).status, 404);
    }

    void makesAndChangesTasks() {
        const Answer made = client->send("POST", tasksPath, token,
                                         QJsonObject{{"title", "Call the supplier"}, {"notes", ""}, {"priority", "normal"},
                                                     {"due", "2030-01-02"}, {"assigneeId", "finance"}});
        QCOMPARE(made.status, 200);
        const QString id = made.json().value("id").toString();
        QCOMPARE(made.json().value("assigneeId").toString(), QStringLiteral("finance"));
        QCOMPARE(made.json().value("due").toString(), QStringLiteral("2030-01-02"));
        // A new task has to appear at the head of the list, not merely somewhere in it.
        QCOMPARE(client->send("GET", tasksPath, token).json().value("tasks").toArray().first().toObject().value("id").toString(), id);

        struct Case {
            QJsonObject body;
            int status;
            QString state;
        };
        // The steps run in order against the one task made above, so each starts from the state
        // the previous one left: "reopen" follows "done", for instance. The refused steps carry an
        // empty state, since that field is compared only on a 200.
        const QList<Case> cases{{{{"action", "comment"}, {"text", "Ask for the invoice too"}}, 200, "open"},
                                {{{"action", "reassign"}, {"assigneeId", "research"}}, 200, "open"},
                                {{{"action", "reassign"}, {"assigneeId", "nobody"}}, 400, {}},
                                {{{"action", "done"}}, 200, "done"},
                                {{{"action", "reopen"}}, 200, "open"},
                                {{{"action", "cancel"}}, 200, "canceled"},
                                {{{"action", "dance"}}, 400, {}}};
        for (const Case& c : cases) {
            const Answer answer = client->send("POST", tasksPath + "/" + encoded(id), token, c.body);
            QCOMPARE(answer.status, c.status);
            if (c.status == 200) QCOMPARE(answer.json().value("state").toString(), c.state);
        }
        const QJsonArray log = client->send("GET", tasksPath + "/" + id, token).json().value("task").toObject().value("log").toArray();
        // Creation plus the five accepted actions gives six entries. The two steps answered with
        // 400 must leave no trace in the log.
        QCOMPARE(log.size(), 6);  // made, comment, reassign, done, reopen, cancel

        // A title of nothing but a space is refused; the other fields are valid, so the title
        // alone causes the 400.
        QCOMPARE(client->send("POST", tasksPath, token, QJsonObject{{"title", " "}, {"notes", ""}, {"priority", "normal"}}).status, 400);
        QCOMPARE(client->send("POST", tasksPath, token, QJsonObject{{"title", "x"}, {"notes", ""}, {"priority", "urgent"}}).status, 400);
        // The same action succeeded on the task made above, so this 409 depends on the task and
        // not on the request's shape.
        QCOMPARE(client->send("POST", tasksPath + "/t-11", token, QJsonObject{{"action", "done"}}).status, 409);
    }

    void switchTakesTasksOffTheServer() {
        // Passes an empty token and identifies itself with the admin key header instead.
        const auto adminPost = [this](bool off) {
            return client->send("POST", QStringLiteral("/standin/tasks/off"), {}, QJsonObject{{"off", off}},
                                {{"x-standin-key", StandinHarness::adminKey}});
        };
        QCOMPARE(adminPost(true).status, 200);
        const Answer off = client->send("GET", tasksPath, token);
        QCOMPARE(off.status, 404);
        // An unknown task id also answers 404, so the code is what tells the two cases apart.
        QCOMPARE(off.json().value("code").toString(), QStringLiteral("not_on_server"));
        QCOMPARE(adminPost(false).status, 200);
        QCOMPARE(client->send("GET", tasksPath, token).status, 200);
        QVERIFY(!client->admin(QStringLiteral("/standin/tasks")).json().value("tasks").toArray().isEmpty());
    }

    void settledPagesWithAnOpaqueCursor() {
        QSet<QString> ids;
        QSet<QString> statuses;
        QString cursor;
        int pages = 0;
        bool takeBack = false;
        // Sorts after any ordinary ISO timestamp, so the first item passes the order check.
        QString last = QStringLiteral("9999");
        do {
            QString path = QStringLiteral("/api/world/approvals/settled?limit=30");
            // The cursor contains spaces and slashes, as checked below, so it must be encoded
            // before going into the query.
            if (!cursor.isEmpty()) path += QStringLiteral("&cursor=") + encoded(cursor);
            const Answer page = client->send("GET", path, token);
            QCOMPARE(page.status, 200);
            for (const QJsonValue& value : page.json().value("items").toArray()) {
                const QJsonObject a = value.toObject();
                QVERIFY(!ids.contains(a.value("id").toString()));
                ids.insert(a.value("id").toString());
                statuses.insert(a.value("status").toString());
                takeBack = takeBack || a.value("design").toObject().contains("takeBack");
                // Falls back to the creation time when an item has no decision time.
                const QString key = a.value("decidedAt").toString(a.value("createdAt").toString());
                // Newest first, with equal times allowed. Because the previous key outlives the
                // loop body, the order is checked across page boundaries too.
                QVERIFY(key <= last);
                last = key;
            }
            // A missing "next" reads as an empty string, which ends the loop.
            cursor = page.json().value("page").toObject().value("next").toString();
            QVERIFY(cursor.isEmpty() || (cursor.contains(' ') && cursor.contains('/')));
            // The limit of ten pages stops the loop if the server keeps handing out cursors.
            ++pages;
        } while (!cursor.isEmpty() && pages < 10);
        QVERIFY(ids.size() >= 70);
        // Rounds up: 70 items give 99 / 30 = 3 pages, 90 give 3 and 91 give 4. This fails if a
        // page before the last comes back short or an empty page trails the list.
        QCOMPARE(pages, int((ids.size() + 29) / 30));
        for (const char* status : {"approved", "rejected", "expired", "answered", "skipped", "deferred", "not_now"})
            QVERIFY2(statuses.contains(QLatin1String(status)), status);
        QVERIFY(takeBack);
        // A cursor the server can't read must be refused, not treated as a request for the first
        // page.
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/approvals/settled?limit=30&cursor=nonsense"), token).status, 400);
    }
};

QL_TEST(TestTaskRoutes)
#include "tst_TaskRoutes.moc"
