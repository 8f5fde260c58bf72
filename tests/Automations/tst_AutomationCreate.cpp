/*
 * Checks how an automation draft turns into a saved-job request or a chat sentence, and which road
 * create() ends on. The functions body(), prompt() and chatText() are run on variants of one
 * sample draft, without a service. create() is run against a fake service whose answer decides the
 * road: saved, handed to the chat, or failed. A draft that yields no cron goes to the chat without
 * a request.
 */
#include "Quorlith/Stores/Automations/AutomationCreate.h"
#include "Quorlith/Stores/Automations/RepeatJobsStore.h"
#include "tests/Automations/AutomationFixture.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

namespace {
// The sample draft has blanks around its name and a line break after its instructions, so that
// trimming shows in the results. Push and email keep their defaults, which the worked example
// shows to be a push and no email.
AutomationDraft morningCheck() {
    AutomationDraft draft;
    draft.name = QStringLiteral("  Morning inbox check\t");
    draft.trigger = AutomationTrigger::daily;
    // Nine o'clock at two hours ahead of UTC. The cron is in UTC, so the expected hour is 9 - 2 =
    // 7.
    draft.time = QDateTime(QDate(2025, 3, 5), QTime(9, 0), QTimeZone(120 * 60));
    draft.instructions = QStringLiteral("Read new emails and sort them.\n");
    draft.botName = QStringLiteral("Scout");
    return draft;
}
const QString path = QStringLiteral("/api/world/saved-jobs");
}  // namespace

// Qt Test runs a slot once for each row made by the slot of the same name with _data at its end,
// so promptLinesAndLimits() and roads() read their inputs with QFETCH.
class TestAutomationCreate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWorkedExampleBody() {
        const std::optional<QJsonObject> body = AutomationCreate::body(morningCheck(), QTimeZone(120 * 60));
        QVERIFY(body);
        // QJsonObject gives its keys sorted, so this pins the exact set: an extra or a lost key
        // fails.
        QCOMPARE(body->keys(), QStringList({"cron", "name", "request", "steps"}));
        QCOMPARE(body->value("name").toString(), QStringLiteral("Morning inbox check"));
        QCOMPARE(body->value("request").toString(), QStringLiteral("Read new emails and sort them."));
        QCOMPARE(body->value("cron").toString(), QStringLiteral("0 7 * * *"));
        const QJsonArray steps = body->value("steps").toArray();
        QCOMPARE(steps.size(), 1);
        // The single step repeats the trimmed name as its title. Its prompt is built line by line:
        // the instructions, then the bot, then how to tell the owner.
        QCOMPARE(steps[0].toObject(),
                 QJsonObject({{"kind", "judge"},
                              {"title", "Morning inbox check"},
                              {"prompt", "Read new emails and sort them.\nHave Scout do it.\nWhen it is done, send the owner a push with what you found."}}));
    }

    void promptLinesAndLimits_data() {
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("bot");
        // The same draft is worded twice. The prompt speaks of the owner in the third person, on
        // lines of their own; the chat text is one paragraph written as the owner ("Send me").
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("chatEnding");
        QTest::newRow("both channels") << true << true << true
                                       << "Do it.\nHave Scout do it.\nWhen it is done, send the owner a push and an email with what you found."
                                       << "Do it. Have Scout do it. Send me a push and an email when it runs.";
        QTest::newRow("no channel") << false << false << true << "Do it.\nHave Scout do it." << "Do it. Have Scout do it.";
        QTest::newRow("no bot") << false << true << false << "Do it.\nWhen it is done, send the owner an email with what you found."
                                << "Do it. Send me an email when it runs.";
    }
    void promptLinesAndLimits() {
        QFETCH(bool, push);
        QFETCH(bool, email);
        QFETCH(bool, bot);
        QFETCH(QString, prompt);
        QFETCH(QString, chatEnding);
        AutomationDraft draft = morningCheck();
        draft.instructions = QStringLiteral("Do it.");
        draft.push = push;
        draft.email = email;
        if (!bot) draft.botName.reset();
        QCOMPARE(AutomationCreate::prompt(draft), prompt);
        // The locale is fixed because the chat text words the time by it, and the machine's own
        // would change the result. The ending alone is compared, since the rows differ there.
        QVERIFY(AutomationCreate::chatText(draft, QLocale(QLocale::English, QLocale::UnitedStates)).endsWith(chatEnding));
    }

    void requestIsCutByWhatAPersonCounts() {
        AutomationDraft draft = morningCheck();
        // 1500 flags, each two code points long: the request keeps the first 1000 whole flags.
        QString flags;
        for (int i = 0; i < 1500; ++i) flags += QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
        draft.instructions = flags;
        // The optional can be read without a check, because a daily trigger always yields a cron
        // and so a body.
        const QJsonObject body = *AutomationCreate::body(draft, QTimeZone(0));
        // A flag is two code points of two UTF-16 units each, so 1000 flags measure 4000 in
        // QString::size(). Cutting at 1000 units instead would keep just 250 flags.
        QCOMPARE(body.value("request").toString().size(), 1000 * 4);
        // A prompt past 4000 is cut there, its last lines with it.
        draft.instructions = QString(4500, u'x');
        const QJsonObject longer = *AutomationCreate::body(draft, QTimeZone(0));
        // The two limits are applied separately: the prompt is built from all 4500 characters, not
        // from the request already cut to 1000.
        QCOMPARE(longer.value("request").toString(), QString(1000, u'x'));
        QCOMPARE(longer.value("steps").toArray().first().toObject().value("prompt").toString(), QString(4000, u'x'));
    }

    void theChatTextOfAnEventOrALateMonthlyTrigger() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        AutomationDraft draft = morningCheck();
        draft.trigger = AutomationTrigger::newLead;
        draft.push = true;
        QCOMPARE(AutomationCreate::chatText(draft, us),
                 QStringLiteral("Set up an automation called Morning inbox check. It runs when a lead comes in. Read new emails and sort them. Have Scout do it. Send me a push when it runs."));
        // An event has no clock time to write as a cron, so there is no body and the chat sentence
        // is the one way left.
        QCOMPARE(AutomationCreate::body(draft), std::nullopt);
        draft.trigger = AutomationTrigger::annually;
        QVERIFY(AutomationCreate::chatText(draft, us).contains(QStringLiteral("It runs every march 5 at 9:00 am.")));
    }

    void roads_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("html");
        QTest::addColumn<int>("road");
        using Road = AutomationCreate::Outcome::Road;
        // A 404, 405 or 501, or a web page in place of JSON, is read as a service that does not
        // keep saved jobs, and the chat takes over. 500 and 403 are failures of the save itself
        // and do not move to the chat.
        QTest::newRow("saved") << 200 << false << int(Road::saved);
        QTest::newRow("404") << 404 << false << int(Road::chat);
        QTest::newRow("405") << 405 << false << int(Road::chat);
        QTest::newRow("501") << 501 << false << int(Road::chat);
        QTest::newRow("not on server") << 200 << true << int(Road::chat);
        QTest::newRow("500") << 500 << false << int(Road::failed);
        QTest::newRow("403") << 403 << false << int(Road::failed);
    }
    void roads() {
        QFETCH(int, status);
        QFETCH(bool, html);
        QFETCH(int, road);
        AutomationFixture f;
        RepeatJobsStore store(f.api);
        f.service.on(QStringLiteral("POST"), path,
                     html ? FakeService::Response::html(200)
                          : FakeService::Response::json(status == 200 ? QByteArray("{}") : QByteArray(R"({"error":"Nope."})"), status));
        f.service.on(QStringLiteral("GET"), path, FakeService::Response::json(R"({"jobs":[]})"));
        // Two types share a name here. The outer Outcome<T> says whether the call came through,
        // and the AutomationCreate::Outcome inside it says which road was taken, so even a 500 is
        // ok() with the road failed.
        const Outcome<AutomationCreate::Outcome> outcome = await(AutomationCreate::create(f.api, &store, morningCheck()));
        QVERIFY(outcome.ok());
        QCOMPARE(int(outcome.value->road), road);
        // Only a turned-down save lets the form write the sentence afresh.
        QCOMPARE(outcome.value->fellBack, road == int(AutomationCreate::Outcome::Road::chat));
        // One POST on every road: a failed save is not tried again.
        QCOMPARE(f.service.count(QStringLiteral("POST"), path), 1);
        // Only a save reloads the shared list.
        QCOMPARE(f.service.count(QStringLiteral("GET"), path), road == int(AutomationCreate::Outcome::Road::saved) ? 1 : 0);
        if (road == int(AutomationCreate::Outcome::Road::chat))
            QVERIFY(outcome.value->text.startsWith(QStringLiteral("Set up an automation called Morning inbox check.")));
        if (road == int(AutomationCreate::Outcome::Road::failed)) QVERIFY(!outcome.value->text.isEmpty());
    }

    void noCronSendsNothing() {
        AutomationFixture f;
        AutomationDraft draft = morningCheck();
        draft.trigger = AutomationTrigger::once;
        // A null store will do, since nothing is saved and no list has to be read again.
        // `fellBack` stays false because no save was turned down; the chat was the road from the
        // start.
        const Outcome<AutomationCreate::Outcome> outcome = await(AutomationCreate::create(f.api, nullptr, draft));
        QCOMPARE(int(outcome.value->road), int(AutomationCreate::Outcome::Road::chat));
        QVERIFY(!outcome.value->fellBack);
        QVERIFY(f.service.requests().isEmpty());
    }
};

QL_TEST(TestAutomationCreate)
#include "tst_AutomationCreate.moc"
