// The stand-in's cards and generated blocks: the meeting card and its recorded answer, the admin list
// of card answers, and the week report's blocks, each read by the client's own decoders.

#include "Quorlith/Service/ServiceConfig.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "Quorlith/Wire/UiBlocks.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

class TestCardRoutes : public QObject {
    Q_OBJECT

    std::unique_ptr<Standin> standin;
    std::unique_ptr<Client> client;
    QString token;

    // Asks in the main chat and waits until the reply is done; the reply as the thread holds it.
    QJsonObject askAndWait(const QString& words, const QString& turnId) {
        // The POST already names the assistant message that will hold the reply. Its id is kept
        // because the thread holds other messages too, and the poll below must pick out this one.
        const QString replyId = client->send("POST", QStringLiteral("/api/world/ask/thread"), token, turn(words, turnId))
                                    .json().value(QStringLiteral("assistantMessage")).toObject().value(QStringLiteral("id")).toString();
        QJsonObject reply;
        // Every round reads the thread afresh and overwrites the copy, so the caller gets the
        // newest state. The result of the wait is not looked at: when time runs out, the last copy
        // seen, or an empty object, is returned and the caller's own checks fail on it.
        waitUntil([&] {
            const QJsonArray messages = client->send("GET", QStringLiteral("/api/world/ask/thread?since=0"), token)
                                            .json().value(QStringLiteral("messages")).toArray();
            for (const QJsonValue& message : messages)
                if (message.toObject().value(QStringLiteral("id")).toString() == replyId) reply = message.toObject();
            return reply.value(QStringLiteral("state")).toString() == QLatin1String("done");
        }, QLTest::waitMs);
        return reply;
    }

    // Sends no user token; the admin key header alone opens this list.
    Answer adminList() {
        return client->send("GET", QStringLiteral("/standin/card-answers"), {}, std::nullopt, {{"x-standin-key", adminKey}});
    }

private Q_SLOTS:
    void initTestCase() {
        standin = std::make_unique<Standin>(QStringList{QStringLiteral("--pace"), QStringLiteral("0.05")});
        QVERIFY2(!standin->base.isEmpty(), qPrintable(QStringLiteral("no stand-in at ") + binaryPath()));
        client = std::make_unique<Client>(standin->base);
        token = client->signIn().value(QStringLiteral("access_token")).toString();
        QVERIFY(!token.isEmpty());
    }
    void cleanupTestCase() {
        client.reset();
        standin.reset();
    }

    void theMeetingCardRecordsItsAnswer() {
        QCOMPARE(adminList().json().value(QStringLiteral("answers")).toArray().size(), 0);
        // A signed-in user is still refused: the token that works for the chat does not open the
        // admin list.
        QCOMPARE(client->send("GET", QStringLiteral("/standin/card-answers"), token).status, 403);

        const QJsonObject reply = askAndWait(QStringLiteral("Set up a meeting with Northwind"), QStringLiteral("meet-1"));
        const QJsonArray surfaces = reply.value(QStringLiteral("surfaces")).toArray();
        // QCOMPARE leaves the test on a mismatch, so the at(0) below is reached only with exactly
        // one surface.
        QCOMPARE(surfaces.size(), 1);
        // The client draws what the demo sends: a client pointed at the stand-in names the catalog by its origin.
        const QString catalog = ServiceConfig::cardCatalogID(QUrl(standin->base));
        const A2UISurface card = A2UISurface::decode(surfaces.at(0), catalog);
        QCOMPARE(card.state, A2UISurface::State::open);
        const A2UIComponent* input = card.component(QStringLiteral("when"));
        // The pointer is tested first, so a card without this component fails the check instead of
        // being dereferenced.
        QVERIFY(input && input->kind == A2UIKind::dateTimeInput);
        QVERIFY(card.component(QStringLiteral("book")) && card.component(QStringLiteral("book"))->action());

        // The value the user picked (14:00) and the time of the press (09:30 UTC) differ on
        // purpose-built lines: a receipt made from the wrong field would show another hour. The
        // picked value has no zone, so it has to be read as it stands.
        const QJsonObject body{{QStringLiteral("messageId"), reply.value(QStringLiteral("id"))},
                               {QStringLiteral("name"), QStringLiteral("datetime.set")},
                               {QStringLiteral("sourceComponentId"), QStringLiteral("book")},
                               {QStringLiteral("timestamp"), QStringLiteral("2026-12-15T09:30:05.123Z")},
                               {QStringLiteral("clientId"), QStringLiteral("ca_00000000000000000000000000000001")},
                               {QStringLiteral("context"), QJsonObject{{QStringLiteral("value"), QStringLiteral("2026-12-15T14:00")}}}};
        const Answer answered = client->send("POST", QStringLiteral("/api/world/ask/surfaces/%1/action").arg(card.surfaceId), token, body);
        QCOMPARE(answered.status, 200);
        QVERIFY(!answered.json().contains(QStringLiteral("record")));  // the demo's note stays home
        const A2UISurface settled = A2UISurface::decode(answered.json().value(QStringLiteral("surface")), catalog);
        QCOMPARE(settled.state, A2UISurface::State::submitted);
        // Traced from the body: 2026-12-15 is a Tuesday and 14:00 is 2:00 PM, which gives "Tue,
        // Dec 15 at 2:00 PM".
        QCOMPARE(settled.receipt, std::optional<QString>(QStringLiteral("You set Tue, Dec 15 at 2:00 PM.")));

        const QJsonArray answers = adminList().json().value(QStringLiteral("answers")).toArray();
        QCOMPARE(answers.size(), 1);
        const QJsonObject row = answers.at(0).toObject();
        QCOMPARE(row.value(QStringLiteral("surfaceId")).toString(), card.surfaceId);
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("datetime.set"));
        // The context is compared as a whole object, so a key added or lost on the way into the
        // record fails here, not just a changed value.
        QCOMPARE(row.value(QStringLiteral("context")).toObject(), body.value(QStringLiteral("context")).toObject());
        QCOMPARE(row.value(QStringLiteral("clientId")).toString(), body.value(QStringLiteral("clientId")).toString());
        // The admin row repeats the sentence that the settled card shows as its receipt.
        QCOMPARE(row.value(QStringLiteral("line")).toString(), QStringLiteral("You set Tue, Dec 15 at 2:00 PM."));

        // The same answer sent again is not a second answer.
        QCOMPARE(client->send("POST", QStringLiteral("/api/world/ask/surfaces/%1/action").arg(card.surfaceId), token, body).status, 200);
        QCOMPARE(adminList().json().value(QStringLiteral("answers")).toArray().size(), 1);
    }

    void theWeekReportCarriesFourBlocks() {
        const QJsonObject reply = askAndWait(QStringLiteral("Give me the week in review"), QStringLiteral("week-1"));
        QList<UiBlock::Kind> kinds;
        for (const QJsonValue& block : reply.value(QStringLiteral("ui")).toArray()) kinds << UiBlock::fromJson(block).kind();
        // Comparing lists checks number and order together: the same four kinds in another order
        // would fail.
        QCOMPARE(kinds, (QList<UiBlock::Kind>{UiBlock::Kind::chart, UiBlock::Kind::timeline, UiBlock::Kind::action, UiBlock::Kind::plan}));
        const UiBlock chart = UiBlock::fromJson(reply.value(QStringLiteral("ui")).toArray().at(0));
        // std::get throws when the variant holds another type. The comparison of kinds above has
        // already shown that block 0 is a chart.
        QCOMPARE(std::get<UiBlock::Chart>(chart.value).points.size(), 6);
    }
};

QL_TEST(TestCardRoutes)
#include "tst_CardRoutes.moc"
