// The local stand-in's own routes: who it lets in, the hosted sign-in, the two chat streams and the
// job queue's long poll. Each test talks to the real quorlith-standin executable over HTTP.

#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Runner/LocalModels.h"
#include "Quorlith/Runner/MacRunner.h"
#include "Quorlith/Runner/RunnerClock.h"
#include "tests/Runner/RunnerTestSupport.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/Await.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QTest>

#include <memory>

using namespace StandinHarness;

class TestStandin : public QObject {
    Q_OBJECT

    std::unique_ptr<Standin> standin;
    std::unique_ptr<Client> client;
    QString token;

private Q_SLOTS:
    void initTestCase() {
        // Answers play twenty times faster than in the demo.
        standin = std::make_unique<Standin>(QStringList{QStringLiteral("--pace"), QStringLiteral("0.05")});
        // An empty base address means the executable did not come up; the message names the path
        // that was tried.
        QVERIFY2(!standin->base.isEmpty(), qPrintable(QStringLiteral("no stand-in at ") + binaryPath()));
        QVERIFY(standin->base.startsWith(QLatin1String("http://127.0.0.1:")));
        client = std::make_unique<Client>(standin->base);
        token = client->signIn().value(QStringLiteral("access_token")).toString();
        // Checked here because an empty token would otherwise show up as a puzzling 401 in many of
        // the tests that follow.
        QVERIFY(!token.isEmpty());
    }

    void cleanupTestCase() {
        // The client goes before the server it talks to.
        client.reset();
        standin.reset();
    }

    // The credential column holds either the literal token to send or one of two words, "user" and
    // "tampered", which the test replaces with a token built from the shared one.
    void refusesCallersWithoutTheirToken_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("credential");
        QTest::newRow("state without a token") << QByteArray("GET") << "/api/world/state" << "";
        QTest::newRow("turn without a token") << QByteArray("POST") << "/api/world/ask/thread" << "";
        QTest::newRow("answer stream without a token") << QByteArray("GET") << "/api/world/ask/stream?message=m&after=0" << "";
        QTest::newRow("event feed with a made-up token") << QByteArray("GET") << "/api/world/ask/events?after=0" << "abc.def.ghi";
        QTest::newRow("state with a re-signed payload") << QByteArray("GET") << "/api/world/state" << "tampered";
        // The answer for an unknown path is 401 and not 404, so a caller without a token does not
        // learn which paths exist.
        QTest::newRow("unknown path without a token") << QByteArray("GET") << "/api/world/unknown" << "";
        // The two kinds of token are not interchangeable: a person's valid token is refused on the
        // routes meant for a connected computer.
        QTest::newRow("runner route with a person's token") << QByteArray("POST") << "/api/home-base/heartbeat" << "user";
        QTest::newRow("claim with a made-up machine token") << QByteArray("POST") << "/api/home-base/jobs/claim" << "qlm_nope";
    }
    void refusesCallersWithoutTheirToken() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, credential);
        // QFETCH declares an ordinary local variable, so replacing the word here does not change
        // the row.
        if (credential == QLatin1String("user")) credential = token;
        if (credential == QLatin1String("tampered")) {
            // The same signature over a payload whose expiry was pushed a day out.
            QJsonObject payload = payloadOf(token);
            payload.insert(QStringLiteral("exp"), payload.value(QStringLiteral("exp")).toDouble() + 86400);
            // The token is three parts joined by dots: header, payload and signature. Parts 0 and
            // 2 are kept and part 1 is replaced, so the signature no longer fits what it signs. A
            // service that read the expiry without verifying the signature would let this through.
            credential = token.section(QLatin1Char('.'), 0, 0) + QLatin1Char('.') +
                         base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + QLatin1Char('.') +
                         token.section(QLatin1Char('.'), 2, 2);
        }
        // A POST carries an empty object, so the request has a well-formed body and the refusal
        // rests on the credential. A GET is sent without a body.
        const Answer answer = client->send(method, path, credential, method == "POST" ? std::optional(QJsonObject{}) : std::nullopt);
        QCOMPARE(answer.status, 401);
        // With the person's valid token the same service path is served (the runner route wants its own token).
        if (path == QLatin1String("/api/world/state")) QCOMPARE(client->send(method, path, token).status, 200);
    }

    void signInExchangesCodeAndRenews() {
        // The proof-key step of the sign-in: the service first sees just the SHA-256 hash of the
        // verifier and later the verifier itself. Whoever intercepts the code alone cannot
        // exchange it.
        const QString verifier = base64Url(Client::randomBytes(32));
        const QString challenge = base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));

        // A return address other than the application's callback is never redirected to.
        const Answer foreign = client->authorize(challenge, QStringLiteral("x"), QStringLiteral("https://evil.example/cb"));
        QCOMPARE(foreign.status, 400);
        // The status is not enough here: a Location header would still tell a browser where to go,
        // so it has to be missing as well.
        QVERIFY(foreign.location.isEmpty());

        // The state holds a tilde and a slash, so the check below shows that it survives being
        // encoded into the callback address and decoded again.
        const Answer authorized = client->authorize(challenge, QStringLiteral("st~ate/1"));
        QCOMPARE(authorized.status, 302);
        const QUrl callback(QString::fromUtf8(authorized.location));
        QCOMPARE(callback.scheme(), QStringLiteral("kov"));
        // In an address with a custom scheme the first part after the two slashes is the host. The
        // callback "auth/callback" is therefore split into the host "auth" and the path
        // "/callback".
        QCOMPARE(callback.host() + callback.path(), QStringLiteral("auth/callback"));
        const QUrlQuery items(callback.query());
        // FullyDecoded is needed to compare with the original text, since the default form may
        // leave some characters percent-encoded.
        QCOMPARE(items.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("st~ate/1"));
        const QString code = items.queryItemValue(QStringLiteral("code"));
        QVERIFY(!code.isEmpty());

        // Trades a code for tokens and returns the raw answer, so that refusals can be checked.
        // Both the code and the verifier are parameters because the tries below vary one while
        // keeping the other.
        auto exchange = [&](const QString& codeToUse, const QString& verifierToUse) {
            return client->send("POST", QStringLiteral("/user_management/authenticate"), {},
                                QJsonObject{{QStringLiteral("client_id"), clientId},
                                            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                            {QStringLiteral("code"), codeToUse},
                                            {QStringLiteral("code_verifier"), verifierToUse}});
        };
        // The failed try uses up the code too. That is why the next exchange is refused although
        // its verifier is the right one, and why guessing verifiers against one code is not
        // possible.
        const Answer wrongVerifier = exchange(code, base64Url(Client::randomBytes(32)));
        QCOMPARE(wrongVerifier.status, 400);
        QCOMPARE(wrongVerifier.json().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
        QCOMPARE(exchange(code, verifier).status, 400);  // a code is good for one try only

        // The code above is spent, so the rest of the test starts from a complete new sign-in.
        const QJsonObject tokens = client->signIn();
        const QString access = tokens.value(QStringLiteral("access_token")).toString();
        const QString refresh = tokens.value(QStringLiteral("refresh_token")).toString();
        QCOMPARE(tokens.value(QStringLiteral("user")).toObject().value(QStringLiteral("first_name")).toString(), QStringLiteral("Avery"));
        const QJsonObject payload = payloadOf(access);
        const double now = double(QDateTime::currentSecsSinceEpoch());
        // Both times come from the token itself, so the difference is exactly 120 however slow the
        // test runs. Whole seconds of this size are exact in a double.
        QCOMPARE(payload.value(QStringLiteral("exp")).toDouble() - payload.value(QStringLiteral("iat")).toDouble(), 120.0);
        // Compares with this computer's clock and leaves 20 seconds of slack: a token issued at
        // second 1000 expires at 1120 and passes until the clock reads 1020.
        QVERIFY(payload.value(QStringLiteral("exp")).toDouble() > now + 100);
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/state"), access).status, 200);

        // Asks for new tokens with a refresh token. It returns the raw answer because one of the
        // calls below has to fail.
        auto renew = [&](const QString& refreshToken) {
            return client->send("POST", QStringLiteral("/user_management/authenticate"), {},
                                QJsonObject{{QStringLiteral("client_id"), clientId},
                                            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                            {QStringLiteral("refresh_token"), refreshToken}});
        };
        const Answer renewed = renew(refresh);
        QCOMPARE(renewed.status, 200);
        const QString newRefresh = renewed.json().value(QStringLiteral("refresh_token")).toString();
        // A renewal must hand out a different refresh token, or the check that the old one is
        // spent would make no sense.
        QVERIFY(!newRefresh.isEmpty() && newRefresh != refresh);
        QCOMPARE(client->send("GET", QStringLiteral("/api/world/state"), renewed.json().value(QStringLiteral("access_token")).toString()).status, 200);
        QCOMPARE(renew(refresh).status, 400);  // refresh tokens rotate: the old one is spent
        // Trying the spent token just before did not harm its successor: the newer one still
        // renews.
        QCOMPARE(renew(newRefresh).status, 200);
    }

    void expiredAccessTokenIsRefused() {
        Standin shortLived({QStringLiteral("--token-ttl"), QStringLiteral("1")});
        QVERIFY(!shortLived.base.isEmpty());
        Client local(shortLived.base);
        const QJsonObject tokens = local.signIn();
        const QString access = tokens.value(QStringLiteral("access_token")).toString();
        const double expiry = payloadOf(access).value(QStringLiteral("exp")).toDouble();
        // The expiry is in whole seconds and the clock is read in milliseconds. With an expiry of
        // 1000 the wait ends just after 1000.2, and the margin avoids asking at the very edge.
        QVERIFY(waitUntil([&] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 > expiry + 0.2; }, QLTest::waitMs));
        QCOMPARE(local.send("GET", QStringLiteral("/api/world/state"), access).status, 401);
    }

    void businessHeaderChoosesTheWorkspace() {
        // Returns the status together with the bot names in the order sent. A refused call has no
        // list of agents and yields an empty list of names.
        auto botNames = [&](const QByteArray& business) {
            const Answer answer = client->send("GET", QStringLiteral("/api/world/state"), token, std::nullopt,
                                               {{"x-quorlith-business", business}});
            QStringList names;
            for (const auto& bot : answer.json().value(QStringLiteral("agents")).toArray())
                names << bot.toObject().value(QStringLiteral("name")).toString();
            return std::make_pair(answer.status, names);
        };
        // With an empty business value the person's default workspace answers.
        const auto harbor = botNames({});
        const auto annex = botNames("biz_annex");
        QCOMPARE(harbor.first, 200);
        QCOMPARE(annex.first, 200);
        QVERIFY(harbor.second.contains(QStringLiteral("Ledger")));
        // The whole list is compared, so a bot leaking in from the other workspace would be
        // noticed.
        QCOMPARE(annex.second, (QStringList{QStringLiteral("Zev"), QStringLiteral("Pen")}));
        // The token is valid, so this is 403 and not 401: the caller is known but may not enter
        // this workspace.
        QCOMPARE(botNames("biz_someone_else").first, 403);
    }

    void answerStreamSendsDeltasThenDone() {
        // "t-1" is the client's own id for this turn. It is used again at the end of the test to
        // find the turn in the admin view.
        const Answer started = client->send("POST", QStringLiteral("/api/world/ask/thread"), token, turn(QStringLiteral("hello"), QStringLiteral("t-1")));
        QCOMPARE(started.status, 200);
        QVERIFY(started.json().value(QStringLiteral("stored")).toBool());
        const QJsonObject reply = started.json().value(QStringLiteral("assistantMessage")).toObject();
        // The reply exists as soon as the turn is accepted, still without its final text. Its id
        // is what the stream is opened with.
        QCOMPARE(reply.value(QStringLiteral("state")).toString(), QStringLiteral("working"));
        const QString path = QStringLiteral("/api/world/ask/stream?message=%1&after=0").arg(reply.value(QStringLiteral("id")).toString());

        int status = 0;
        // Tells the client when to stop reading. The empty check comes first because last() must
        // not be called on an empty list.
        const auto done = [](const QList<Event>& seen) { return !seen.isEmpty() && seen.last().name == QLatin1String("done"); };
        const QList<Event> events = client->events(path, token, done, &status);
        QCOMPARE(status, 200);
        // At least one delta and the closing event, so that first() and last() below are different
        // events.
        QVERIFY(events.size() >= 2);
        QCOMPARE(events.first().name, QStringLiteral("delta"));
        QCOMPARE(events.last().name, QStringLiteral("done"));
        QString text;
        for (const Event& event : events.mid(0, events.size() - 1)) {
            QCOMPARE(event.name, QStringLiteral("delta"));
            text += event.data.value(QStringLiteral("text")).toString();
            // The id is the position to resume from. If the first delta is "Hel" and the second
            // "lo", their ids are 3 and 5, counted in QString's UTF-16 units.
            QCOMPARE(event.id.toInt(), text.size());  // each id is the length of the text so far
        }
        QCOMPARE(events.last().data.value(QStringLiteral("state")).toString(), QStringLiteral("done"));
        // The closing event repeats the whole text, so a client that missed a delta can still end
        // up with the right reply.
        QCOMPARE(events.last().data.value(QStringLiteral("body")).toString(), text);

        // Reopened at the end of the text, a finished reply only says it is done.
        const QList<Event> again = client->events(path.section(QLatin1Char('&'), 0, 0) + QStringLiteral("&after=%1").arg(text.size()), token, done);
        // The after value equals the length of the text, so nothing is left to send again and the
        // closing event stands alone.
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().name, QStringLiteral("done"));
        // The status is written through the pointer during this call and checked on the next line.
        // An unknown message gets a 404 and no events.
        QCOMPARE(client->events(QStringLiteral("/api/world/ask/stream?message=nope&after=0"), token, done, &status).size(), 0);
        QCOMPARE(status, 404);

        // The demo's admin view counts the two streams that carried the reply to its end.
        QCOMPARE(client->send("GET", QStringLiteral("/standin/turns"), {}, std::nullopt, {{"x-standin-key", "wrong"}}).status, 403);
        // The admin routes take a key in a header of their own and no access token, which is why
        // the credential is empty.
        const QJsonArray turns = client->send("GET", QStringLiteral("/standin/turns"), {}, std::nullopt, {{"x-standin-key", adminKey}})
                                     .json().value(QStringLiteral("turns")).toArray();
        QJsonObject shown;
        for (const auto& value : turns)
            if (value.toObject().value(QStringLiteral("clientId")).toString() == QLatin1String("t-1")) shown = value.toObject().value(QStringLiteral("reply")).toObject();
        QCOMPARE(shown.value(QStringLiteral("state")).toString(), QStringLiteral("done"));
        QCOMPARE(shown.value(QStringLiteral("length")).toInt(), text.size());
        // The first stream and the one opened again at the end count; the request for the unknown
        // message does not.
        QCOMPARE(shown.value(QStringLiteral("streamsOpened")).toInt(), 2);
        QCOMPARE(shown.value(QStringLiteral("streamsFinished")).toInt(), 2);
    }

    // A reply whose tool failed midway takes back what it wrote ("reset" with an empty text) and asks
    // the open stream to reconnect ("again"); the stream opened again carries the second try to "done".
    void retriedReplyResetsAndAsksToReconnect() {
        Standin paced({QStringLiteral("--pace"), QStringLiteral("0.5")});
        QVERIFY(!paced.base.isEmpty());
        Client local(paced.base);
        const QString access = local.signIn().value(QStringLiteral("access_token")).toString();
        const Answer started = local.send("POST", QStringLiteral("/api/world/ask/thread"), access,
                                          turn(QStringLiteral("What were last month's card sales?"), QStringLiteral("r-1")));
        QCOMPARE(started.status, 200);
        // Ends in "after=" so that each stream can append the position it wants to start from.
        const QString path = QStringLiteral("/api/world/ask/stream?message=%1&after=")
                                 .arg(started.json().value(QStringLiteral("assistantMessage")).toObject().value(QStringLiteral("id")).toString());
        // The test never asks to stop reading, so finding "again" in the last place shows that the
        // service sent nothing after it.
        const auto never = [](const QList<Event>&) { return false; };

        const QList<Event> first = local.events(path + QLatin1Char('0'), access, never);
        QStringList names;
        for (const Event& event : first) names << event.name;
        // The shortest valid sequence is delta, reset, again. Three names also make the index size
        // minus 2 valid below; on failure the message lists what came instead.
        QVERIFY2(names.size() >= 3, qPrintable(names.join(QLatin1Char(' '))));
        QCOMPARE(names.first(), QStringLiteral("delta"));
        QCOMPARE(names.last(), QStringLiteral("again"));
        QCOMPARE(names.at(names.size() - 2), QStringLiteral("reset"));
        QCOMPARE(first.at(first.size() - 2).data.value(QStringLiteral("body")).toString(), QString());
        // Ids are text lengths, so a reset to an empty text takes the position back to 0. The
        // second stream therefore starts at 0 and not at the id of the last delta.
        QCOMPARE(first.at(first.size() - 2).id, QStringLiteral("0"));

        const auto done = [](const QList<Event>& seen) { return !seen.isEmpty() && seen.last().name == QLatin1String("done"); };
        const QList<Event> second = local.events(path + QLatin1Char('0'), access, done);
        QVERIFY(!second.isEmpty());
        QCOMPARE(second.last().name, QStringLiteral("done"));
        QString text;
        for (const Event& event : second.mid(0, second.size() - 1)) {
            // The second stream holds deltas up to its closing event: the reset is not played
            // again.
            QCOMPARE(event.name, QStringLiteral("delta"));
            text += event.data.value(QStringLiteral("text")).toString();
        }
        QVERIFY(text.startsWith(QLatin1String("The second try worked.")));
        // The body must equal the deltas of this stream alone, so no text of the failed first try
        // is left in the finished reply.
        QCOMPARE(second.last().data.value(QStringLiteral("body")).toString(), text);
    }

    // Follow-ups, stops and card answers: what each answers while a reply works, after it ended, and
    // when asked twice.
    void followUpStopAndCardAnswer() {
        Standin paced({QStringLiteral("--pace"), QStringLiteral("1")});
        QVERIFY(!paced.base.isEmpty());
        Client local(paced.base);
        const QString access = local.signIn().value(QStringLiteral("access_token")).toString();
        const QString reply = local.send("POST", QStringLiteral("/api/world/ask/thread"), access, turn(QStringLiteral("hello"), QStringLiteral("f-0")))
                                  .json().value(QStringLiteral("assistantMessage")).toObject().value(QStringLiteral("id")).toString();
        QVERIFY(!reply.isEmpty());
        // Adds a message to a reply that is being written. The client id is chosen by the caller,
        // which makes a request that is sent twice recognisable.
        auto followUp = [&](const QString& replyId, const QString& clientId) {
            return local.send("POST", QStringLiteral("/api/world/ask/thread/follow-up"), access,
                              QJsonObject{{QStringLiteral("replyId"), replyId},
                                          {QStringLiteral("message"), QStringLiteral("and the weekend too")},
                                          {QStringLiteral("clientId"), clientId}});
        };
        auto stop = [&](const QString& answerId) {
            return local.send("POST", QStringLiteral("/api/world/ask/thread/stop"), access, QJsonObject{{QStringLiteral("answerId"), answerId}});
        };

        // The order of the steps below matters: accepted while working, repeated, refused for bad
        // input, then stopped, then too late.
        const Answer took = followUp(reply, QStringLiteral("f-1"));
        QCOMPARE(took.status, 200);
        QCOMPARE(took.json().value(QStringLiteral("accepted")).toBool(), true);
        const QString noteId = took.json().value(QStringLiteral("userMessage")).toObject().value(QStringLiteral("id")).toString();
        QVERIFY(!noteId.isEmpty());
        // The same follow-up sent again is the same message, not a second one.
        QCOMPARE(followUp(reply, QStringLiteral("f-1")).json().value(QStringLiteral("userMessage")).toObject().value(QStringLiteral("id")).toString(), noteId);
        QCOMPARE(followUp(QStringLiteral("msg-none"), QStringLiteral("f-2")).status, 404);
        // The client id is required, since without it a repeated follow-up could not be told from
        // a new one.
        QCOMPARE(followUp(reply, QString()).status, 400);

        QCOMPARE(stop(reply).json(), (QJsonObject{{QStringLiteral("stopped"), true}}));
        // Stopping a reply that has already stopped is not an error; the answer just says that
        // this call did not stop anything.
        QCOMPARE(stop(reply).json(), (QJsonObject{{QStringLiteral("stopped"), false}}));
        QCOMPARE(stop(QStringLiteral("msg-none")).status, 404);
        const Answer late = followUp(reply, QStringLiteral("f-3"));
        QCOMPARE(late.status, 200);
        // Being late is an ordinary outcome with status 200. The whole object is compared, so the
        // answer must not contain a userMessage either.
        QCOMPARE(late.json(), (QJsonObject{{QStringLiteral("accepted"), false}}));
        const auto done = [](const QList<Event>& seen) { return !seen.isEmpty() && seen.last().name == QLatin1String("done"); };
        const QList<Event> ended = local.events(QStringLiteral("/api/world/ask/stream?message=%1&after=0").arg(reply), access, done);
        QVERIFY(!ended.isEmpty());
        // The event that closes the stream is named "done" for a stopped reply too. How the reply
        // ended is told by the state inside it.
        QCOMPARE(ended.last().data.value(QStringLiteral("state")).toString(), QStringLiteral("stopped"));

        // The seeded launch chat holds an open choice card.
        auto answerCard = [&](const QString& surface, const QString& clientId, const QString& option) {
            // Builds the action a card sends when an option is chosen. Just the surface, the
            // client id and the option vary between the calls.
            QJsonObject body{{QStringLiteral("messageId"), QStringLiteral("any")},
                             {QStringLiteral("name"), QStringLiteral("choose.pick")},
                             {QStringLiteral("sourceComponentId"), QStringLiteral("pick")},
                             {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                             {QStringLiteral("clientId"), clientId},
                             {QStringLiteral("context"), QJsonObject{{QStringLiteral("optionId"), option}}}};
            // An empty option removes the whole context, which gives the malformed action for the
            // 400 below.
            if (option.isEmpty()) body.remove(QStringLiteral("context"));
            return local.send("POST", QStringLiteral("/api/world/ask/surfaces/%1/action").arg(surface), access, body);
        };
        // This refused action must leave the card open, because the next call answers the same
        // card and expects to succeed.
        QCOMPARE(answerCard(QStringLiteral("card-launch-day"), QStringLiteral("c-0"), QString()).status, 400);
        const Answer chosen = answerCard(QStringLiteral("card-launch-day"), QStringLiteral("c-1"), QStringLiteral("thu"));
        QCOMPARE(chosen.status, 200);
        // The request carries the option's id "thu", and the service writes the message from the
        // option's label.
        QCOMPARE(chosen.json().value(QStringLiteral("userMessage")).toObject().value(QStringLiteral("body")).toString(),
                 QStringLiteral("You chose Thursday 7:30."));
        QCOMPARE(chosen.json().value(QStringLiteral("surface")).toObject().value(QStringLiteral("state")).toString(), QStringLiteral("submitted"));
        // Choosing an option works like sending a turn: it also starts a new reply.
        QCOMPARE(chosen.json().value(QStringLiteral("assistantMessage")).toObject().value(QStringLiteral("state")).toString(), QStringLiteral("working"));
        // Sent again with its client id it is the same answer; another answer to the same card is refused.
        const Answer repeated = answerCard(QStringLiteral("card-launch-day"), QStringLiteral("c-1"), QStringLiteral("thu"));
        // The card is already submitted at this point, so the client id has to be recognised
        // before the card's state is looked at. Otherwise the retry would get the 409 meant for a
        // second answer.
        QCOMPARE(repeated.status, 200);
        QCOMPARE(repeated.json().value(QStringLiteral("userMessage")).toObject().value(QStringLiteral("id")),
                 chosen.json().value(QStringLiteral("userMessage")).toObject().value(QStringLiteral("id")));
        QCOMPARE(answerCard(QStringLiteral("card-launch-day"), QStringLiteral("c-2"), QStringLiteral("sat")).status, 409);
        // A card that does not exist gives 404, apart from the 409 for one that is already
        // answered.
        QCOMPARE(answerCard(QStringLiteral("card-gone"), QStringLiteral("c-3"), QStringLiteral("sat")).status, 404);
    }

    void eventFeedCarriesNewMessages() {
        // Taken before the feed is opened, so messages from earlier tests lie behind the cursor
        // and are not sent again. toInteger keeps the full 64 bits.
        const qint64 cursor = client->send("GET", QStringLiteral("/api/world/ask/thread?since=0"), token)
                                  .json().value(QStringLiteral("cursor")).toInteger();
        QString questionId;
        // Does two jobs: its first call posts the question, and each call looks for that question
        // among the events so far. The test on questionId keeps later calls from posting it again.
        const auto seenQuestion = [&](const QList<Event>& seen) {
            if (questionId.isEmpty())  // posted once the feed is open
                questionId = client->send("POST", QStringLiteral("/api/world/ask/thread"), token, turn(QStringLiteral("hi again"), QStringLiteral("t-2")))
                                 .json().value(QStringLiteral("userMessage")).toObject().value(QStringLiteral("id")).toString();
            for (const Event& event : seen)
                if (event.data.value(QStringLiteral("id")).toString() == questionId) return true;
            return false;
        };
        const QList<Event> events = client->events(QStringLiteral("/api/world/ask/events?after=%1").arg(cursor), token, seenQuestion);
        QVERIFY(!events.isEmpty());
        for (const Event& event : events) {
            QCOMPARE(event.name, QStringLiteral("message"));
            // The feed's ids continue the numbering of the thread's cursor, and the one passed in
            // is itself excluded.
            QVERIFY(event.id.toLongLong() > cursor);
        }
        // The question comes before the reply it starts, so it has to be the first event after the
        // cursor.
        QCOMPARE(events.first().data.value(QStringLiteral("id")).toString(), questionId);
        QCOMPARE(events.first().data.value(QStringLiteral("threadId")).toString(), QStringLiteral("chat-main"));
    }

    // Follows one job through the queue: the computer connects, finds nothing, holds a claim until
    // a job arrives, renews it, posts the result and leaves. The steps build on each other, and
    // the last one makes the machine token useless.
    void claimWaitsForAJobAndTakesItsResult() {
        const Answer connected = client->send("POST", QStringLiteral("/api/world/home-base/machines"), token,
                                              QJsonObject{{QStringLiteral("machine"), QStringLiteral("Test Mac")},
                                                          {QStringLiteral("platform"), QStringLiteral("mac")}});
        QCOMPARE(connected.status, 201);
        // The computer gets a token of its own at connection time, and the queue's routes are
        // called with this one and not with the person's.
        const QString machineToken = connected.json().value(QStringLiteral("token")).toString();
        const QJsonObject claim{{QStringLiteral("runner"), QStringLiteral("Test Mac")},
                                {QStringLiteral("max"), 1},
                                {QStringLiteral("kinds"), QJsonArray{QStringLiteral("machine.task")}},
                                {QStringLiteral("waitMs"), 0}};
        const Answer empty = client->send("POST", QStringLiteral("/api/home-base/jobs/claim"), machineToken, claim);
        QCOMPARE(empty.status, 200);
        // With waitMs at 0 the claim answers at once, and an empty queue is a 200 with no jobs.
        // This also shows that no earlier job is waiting that would spoil the held claim.
        QCOMPARE(empty.json().value(QStringLiteral("jobs")).toArray().size(), 0);

        // A held claim answers as soon as a job is queued.
        QJsonObject held = claim;
        // 15 seconds is far more than the 5 allowed below, so a claim that simply ran out its wait
        // cannot pass for one woken by the job.
        held.insert(QStringLiteral("waitMs"), 15000);
        // Built by hand because client->send returns a finished answer, while this request has to
        // stay open as the job is queued.
        QNetworkRequest req = request(standin->base + QStringLiteral("/api/home-base/jobs/claim"), machineToken);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> waiting(client->network.post(req, QJsonDocument(held).toJson()));
        // The job is queued only once the claim is out, so that the claim has to be held to get it.
        bool sent = false;
        // Counts the request as out once its whole body is uploaded. A report of 0 bytes of 0 is
        // skipped by the check on total, or it would set the flag too early.
        QObject::connect(waiting.get(), &QNetworkReply::uploadProgress, waiting.get(),
                         [&sent](qint64 done, qint64 total) { sent = sent || (total > 0 && done == total); });
        // An early answer ends the wait as well, so a claim that was not held fails on the next
        // line at once and not after the full waiting time.
        QVERIFY(waitUntil([&] { return sent || waiting->isFinished(); }, QLTest::waitMs));
        QVERIFY(!waiting->isFinished());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client->send("POST", QStringLiteral("/standin/jobs"), {}, QJsonObject{{QStringLiteral("title"), QStringLiteral("Count files")}},
                              {{"x-standin-key", adminKey}}).status, 201);
        QVERIFY(waitUntil([&] { return waiting->isFinished(); }, QLTest::waitMs));
        // The clock started just before the job was queued, so this measures how fast the held
        // claim was woken.
        QVERIFY(clock.elapsed() < 5000);
        const QJsonArray jobs = QJsonDocument::fromJson(waiting->readAll()).object().value(QStringLiteral("jobs")).toArray();
        QCOMPARE(jobs.size(), 1);
        const QJsonObject job = jobs.first().toObject();
        QCOMPARE(job.value(QStringLiteral("title")).toString(), QStringLiteral("Count files"));
        // The job was queued with a title alone and still comes out as the kind the claim asked
        // for.
        QCOMPARE(job.value(QStringLiteral("kind")).toString(), QStringLiteral("machine.task"));

        const QString jobPath = QStringLiteral("/api/home-base/jobs/") + job.value(QStringLiteral("id")).toString();
        // The runner's name matches the one used in the claim. The same object is posted three
        // times below to compare the answers.
        const QJsonObject result{{QStringLiteral("runner"), QStringLiteral("Test Mac")}, {QStringLiteral("ok"), true},
                                 {QStringLiteral("durationMs"), 1200}, {QStringLiteral("output"), QStringLiteral("42 files")}};
        // A renewal keeps the claim alive without finishing the job, so the result is still
        // accepted afterwards.
        QCOMPARE(client->send("POST", jobPath, machineToken,
                              QJsonObject{{QStringLiteral("runner"), QStringLiteral("Test Mac")}, {QStringLiteral("renew"), true}}).status, 200);
        QCOMPARE(client->send("POST", jobPath, machineToken, result).status, 200);
        QCOMPARE(client->send("POST", jobPath, machineToken, result).status, 409);  // the result is in once
        // The job is already finished, yet the answer is 401 and not 409: the caller is checked
        // before the job's state.
        QCOMPARE(client->send("POST", jobPath, {}, result).status, 401);

        // A computer that took itself off the queue can no longer call it.
        QCOMPARE(client->send("POST", QStringLiteral("/api/home-base/machines/self-revoke"), machineToken).status, 200);
        // The body and token are the ones that got a 200 at the start, so the refusal comes from
        // the revocation alone.
        QCOMPARE(client->send("POST", QStringLiteral("/api/home-base/jobs/claim"), machineToken, claim).status, 401);
    }
};

// The demo's job path with the application's own job runner: a chat turn that asks for the computer
// queues a job; the runner, connected as the workspace's computer, claims it, runs it with a stand-in
// AI command-line tool that prints recorded output, and posts its progress and result; the chat's
// reply ends with the tool's answer.
class TestStandinRunner : public QObject {
    Q_OBJECT
    TestPreferences preferences;

private Q_SLOTS:
    void chatJobRunsOnTheConnectedComputer() {
        RunnerTest::useQuietShell();
        // The script has two paths. Called with "auth" it reports a signed-in user and exits.
        // Otherwise it reads its input to the end, so the writing side does not meet a closed
        // pipe, and prints one JSON event per line. The quoted EOF keeps the shell from expanding
        // anything in the recording. The two text deltas join to the same sentence as the final
        // result.
        RunnerTest::writeTool(QStringLiteral("claude"), QStringLiteral(
            "if [ \"$1\" = auth ]; then echo '{\"loggedIn\":true}'; exit 0; fi\n"
            "cat > /dev/null\n"
            "cat <<'EOF'\n"
            "{\"type\":\"system\",\"subtype\":\"init\"}\n"
            "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\",\"id\":\"t1\",\"name\":\"Bash\",\"input\":{\"command\":\"du -sh ~/Downloads/*\"}}]}}\n"
            "{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"t1\",\"content\":\"2.1G film.mov\"}]}}\n"
            "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"The largest file is \"}}}\n"
            "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"film.mov (2.1 GB).\"}}}\n"
            "{\"type\":\"result\",\"result\":\"The largest file is film.mov (2.1 GB).\",\"is_error\":false,\"total_cost_usd\":0.01,\"usage\":{\"input_tokens\":10,\"output_tokens\":5}}\n"
            "EOF\n"));

        Standin standin({QStringLiteral("--pace"), QStringLiteral("0.05")});
        QVERIFY(!standin.base.isEmpty());
        Client client(standin.base);
        const QString access = client.signIn().value(QStringLiteral("access_token")).toString();
        const Answer connected = client.send("POST", QStringLiteral("/api/world/home-base/machines"), access,
                                             QJsonObject{{QStringLiteral("machine"), QStringLiteral("Studio")},
                                                         {QStringLiteral("platform"), QStringLiteral("mac")}});
        QCOMPARE(connected.status, 201);

        // The watch, the network manager and the clock are declared before the runner that is
        // given them, so they are destroyed after it.
        ControlWatch watch;
        QNetworkAccessManager network;
        SystemRunnerClock systemClock;
        MacRunner runner(MacRunner::Needs{systemClock, preferences.standard(), watch, std::nullopt,
                                          RunnerTest::quietNet(network)});
        QList<MacRunner::Phase::Kind> phases;
        // Records each phase reported, so the wait below also succeeds if the runner has already
        // moved on from online.
        runner.setOnPhase([&phases](const MacRunner::Phase& phase) { phases << phase.kind; });
        // The name and the token are those of the machine connected above; with the token the
        // runner can call the queue's routes.
        runner.start({QUrl(standin.base), QStringLiteral("Studio"), connected.json().value(QStringLiteral("token")).toString(), {}});
        // The turn is sent once the runner is online, so that a computer is there to take the job.
        QVERIFY(waitUntil([&] { return phases.contains(MacRunner::Phase::Kind::online); }, QLTest::waitMs));

        const Answer started = client.send("POST", QStringLiteral("/api/world/ask/thread"), access,
                                           turn(QStringLiteral("Have my computer find the largest files in Downloads"), QStringLiteral("job-turn")));
        QCOMPARE(started.status, 200);
        const QString replyId = started.json().value(QStringLiteral("assistantMessage")).toObject().value(QStringLiteral("id")).toString();
        QJsonObject reply;
        // Reads the thread again on each call and keeps the latest copy of the reply. The check
        // for an empty object matters: a reply not found yet has an empty state, which also
        // differs from "working" and would look like an ended one.
        const auto replyEnded = [&] {
            for (const auto& value : client.send("GET", QStringLiteral("/api/world/ask/thread?since=0"), access)
                                         .json().value(QStringLiteral("messages")).toArray())
                if (value.toObject().value(QStringLiteral("id")).toString() == replyId) reply = value.toObject();
            return reply.value(QStringLiteral("state")).toString() != QLatin1String("working") && !reply.isEmpty();
        };
        // One wait covers the whole path of claiming the job, running the tool and posting the
        // result, so it gets a full minute.
        QVERIFY(waitUntil(replyEnded, 60000));
        QCOMPARE(reply.value(QStringLiteral("state")).toString(), QStringLiteral("done"));
        // Just the end is compared, because the reply may hold text from before the job. The
        // sentence is the one the script prints.
        QVERIFY2(reply.value(QStringLiteral("body")).toString().endsWith(QLatin1String("The largest file is film.mov (2.1 GB).")),
                 qPrintable(reply.value(QStringLiteral("body")).toString()));

        // The job in the queue: claimed by this computer, its steps posted, its result in.
        const QJsonObject queue = client.send("GET", QStringLiteral("/standin/jobs"), {}, std::nullopt, {{"x-standin-key", adminKey}}).json();
        const QJsonArray jobs = queue.value(QStringLiteral("jobs")).toArray();
        QCOMPARE(jobs.size(), 1);
        const QJsonObject job = jobs.first().toObject();
        QCOMPARE(job.value(QStringLiteral("state")).toString(), QStringLiteral("done"));
        // The job refers to its computer by id, so the id is looked up in the list of machines,
        // where "Studio" is the one connected.
        QCOMPARE(job.value(QStringLiteral("machine")).toString(),
                 queue.value(QStringLiteral("machines")).toArray().first().toObject().value(QStringLiteral("id")).toString());
        QCOMPARE(job.value(QStringLiteral("result")).toObject().value(QStringLiteral("ok")), QJsonValue(true));
        // The steps show that progress reached the queue and not just the final result.
        QVERIFY(!job.value(QStringLiteral("steps")).toArray().isEmpty());
        // The request that connected the machine named no engine, so this entry must have come
        // from the runner's own report.
        QCOMPARE(queue.value(QStringLiteral("machines")).toArray().first().toObject().value(QStringLiteral("engines")).toArray()
                     .first().toObject().value(QStringLiteral("provider")).toString(), QStringLiteral("claude-code"));
        runner.stop();
    }
};

QL_TEST(TestStandin)
QL_TEST(TestStandinRunner)
#include "tst_Standin.moc"
