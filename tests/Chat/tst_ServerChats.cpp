/*
 * Checks ServerChats, the client's list of chats, against a fake service. Each test gets a new
 * ChatWorld, which holds the service, the clock, the scope and the store under test. A test
 * registers an answer for a method and path, calls the store, lets the event loop run until the
 * request ends, and compares the list, the message or the requests the service recorded. To look
 * at the store in the middle of a request, it holds the answer back, waits until the service has
 * the request, checks, and then releases it.
 */
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/Chat/Rename.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString chatsPath = QStringLiteral("/api/world/ask/chats");

// Reduces the list to its ids in order, so one comparison checks both which chats are there and
// how they are sorted.
QStringList ids(const QList<ServerChat>& chats) {
    QStringList out;
    for (const ServerChat& chat : chats) out << chat.id;
    return out;
}

}

class TestServerChats : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;
    ServerChats& chats() { return *world->chats; }
    // Returns when the load has ended, so a test can check the list on the next line. Registering
    // the path again replaces the earlier answer, which failedLoadChangesNothing() relies on.
    void loadList(const QByteArray& body) {
        world->service->on(QStringLiteral("GET"), chatsPath, FakeService::Response::json(body));
        await(chats().load());
    }

private Q_SLOTS:
    void init() { world = std::make_unique<ChatWorld>(); }
    void cleanup() { world.reset(); }

    void load_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("listed");
        // An answer without the key counts as an empty list and still sets loadedAt.
        QTest::newRow("no chats key") << QByteArray(R"({"stored":true})") << QStringList{};
        // The main chat is recognised by its kind, not by its title or place.
        QTest::newRow("the main chat is left out, order kept")
            << QByteArray(R"({"chats":[{"id":"b","title":"B"},{"id":"m","kind":"main","title":"Main"},{"id":"a","title":"A"}]})")
            << QStringList{"b", "a"};
        // Two elements go: x has no title, and c has a number where updatedAt should be text. A
        // bad element costs itself, not the whole list.
        QTest::newRow("an element without title is dropped")
            << QByteArray(R"({"chats":[{"id":"a","title":"A"},{"id":"x"},{"id":"c","title":"C","updatedAt":5},{"id":"d","title":"D"}]})")
            << QStringList{"a", "d"};
    }
    void load() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, listed);
        QVERIFY(!chats().loadedAt());
        loadList(body);
        QCOMPARE(ids(chats().chats()), listed);
        // The time comes from the world's clock, which stands still, so an exact comparison works.
        QCOMPARE(chats().loadedAt(), std::optional<QDateTime>(world->clock.now()));
    }

    void failedLoadChangesNothing() {
        loadList(R"({"chats":[{"id":"a","title":"A"}]})");
        world->clock.advance(5000);
        world->service->on(QStringLiteral("GET"), chatsPath, FakeService::Response::json("{}", 500));
        await(chats().load());
        QCOMPARE(ids(chats().chats()), QStringList{"a"});
        // The clock has moved 5000 ms since the good load; loadedAt must still name that one, or a
        // failure would pass for fresh data.
        QCOMPARE(*chats().loadedAt(), world->clock.now().addMSecs(-5000));
    }

    // Loads that overlap each ask the service; the answer of the one asked last stands, also when the
    // older answer lands after it.
    void overlappingLoadsTheLastAskedStands() {
        // Each answer has its own hold, so the test can let them land in the opposite order.
        const auto older = FakeService::hold();
        const auto newer = FakeService::hold();
        world->service->onSequence(QStringLiteral("GET"), chatsPath,
                                   {FakeService::Response::json(R"({"chats":[{"id":"a","title":"A"}]})").held(older),
                                    FakeService::Response::json(R"({"chats":[{"id":"b","title":"B"},{"id":"a","title":"A"}]})").held(newer)});
        int done = 0;
        auto run = [](ServerChats* chats, int* done) -> QCoro::Task<> {
            co_await chats->load();
            ++*done;
        };
        // A QCoro task starts running when called and goes on after its Task object is dropped, so
        // the result can be ignored and done tells when it has ended.
        run(world->chats.get(), &done);
        // The first request must have reached the service before the second starts, because the
        // answers are handed out in order of arrival.
        QVERIFY(waitUntil([&] { return older->waiting() == 1; }));
        run(world->chats.get(), &done);
        QVERIFY(waitUntil([&] { return newer->waiting() == 1; }));
        // Two requests show that the second load does not just join the one under way.
        QCOMPARE(world->sent("GET", chatsPath).size(), 2);
        newer->release();
        QVERIFY(waitUntil([&] { return done == 1; }));
        QCOMPARE(ids(chats().chats()), (QStringList{"b", "a"}));
        older->release();
        // The overtaken load still completes for its caller; its answer is dropped, not its end.
        QVERIFY(waitUntil([&] { return done == 2; }));
        QCOMPARE(ids(chats().chats()), (QStringList{"b", "a"}));
    }

    void renameIsOptimisticAndRollsBack() {
        // The id has a slash in it, which must travel as %2F, or the path would gain a segment and
        // miss the route below.
        loadList(R"({"chats":[{"id":"c/1","title":"Old name"}]})");
        const auto renaming = FakeService::hold();
        world->service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/ask/chats/c%2F1"),
                           FakeService::Response::json(R"({"error":"A chat name can be at most 80 characters."})", 400).held(renaming));
        chats().setEditing(QStringLiteral("c/1"));
        bool done = false;
        // The lambda is a temporary, gone at the end of this statement while its coroutine is
        // still suspended. Captures would dangle, so the pointers are passed as parameters, which
        // are copied into the coroutine's frame.
        [](ServerChats* chats, bool* done) -> QCoro::Task<> {
            co_await chats->rename(QStringLiteral("c/1"), QStringLiteral("  Taxes 2026 "));
            *done = true;
        }(world->chats.get(), &done);
        // The event loop has not run since the call, so these two checks prove that the edit
        // closes and the trimmed name appears before anything is sent.
        QVERIFY(!chats().editing());
        QCOMPARE(chats().chats().first().title, QStringLiteral("Taxes 2026"));
        QVERIFY(waitUntil([&] { return renaming->waiting() == 1; }));
        QCOMPARE(chats().chats().first().title, QStringLiteral("Taxes 2026"));
        renaming->release();
        QVERIFY(waitUntil([&] { return done; }));
        QCOMPARE(chats().chats().first().title, QStringLiteral("Old name"));
        // The rollback has to restore both fields: a user title left behind would mark the old
        // name as chosen by the user.
        QVERIFY(!chats().chats().first().userTitle);
        // The service's own words are shown, not the general text in ServerChats::notSaved.
        QCOMPARE(chats().message(), std::optional<QString>(QStringLiteral("A chat name can be at most 80 characters.")));
        QCOMPARE(bodyOf(world->sent("PATCH", "/api/world/ask/chats/c%2F1").first()),
                 (QJsonObject{{QStringLiteral("title"), QStringLiteral("Taxes 2026")}}));

        world->service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/ask/chats/c%2F1"),
                           FakeService::Response::json(R"({"chat":{"id":"c/1","title":"Taxes","userTitle":"Taxes"}})"));
        await(chats().rename(QStringLiteral("c/1"), QStringLiteral("Taxes")));
        // The message of the failed attempt must not stay once a rename succeeds.
        QVERIFY(!chats().message());
        QCOMPARE(chats().chats().first().userTitle, std::optional<QString>(QStringLiteral("Taxes")));
    }

    // A failure without words of its own (one the service client does not describe) gets the store's.
    void renameFailureText() { QCOMPARE(ServerChats::notSaved, QStringLiteral("The name was not saved. Nothing changed.")); }

    void renameFailureWithoutWords() {
        loadList(R"({"chats":[{"id":"c1","title":"Old"}]})");
        // Nothing answers from here on, so the rename fails without any HTTP reply. The loaded
        // list stays, and the old title has to come back.
        world->service.reset();
        await(chats().rename(QStringLiteral("c1"), QStringLiteral("New")));
        QCOMPARE(chats().message(), std::optional<QString>(QStringLiteral("Could not reach the server.")));
        QCOMPARE(chats().chats().first().title, QStringLiteral("Old"));
    }

    void renamesThatSendNothing_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("typed");
        // The typed name is compared after trimming, as the next row shows, and equals the name
        // the user already gave.
        QTest::newRow("the same user name") << R"({"id":"c1","title":"Mine","userTitle":"Mine"})" << "c1" << "Mine";
        QTest::newRow("the same with spaces around") << R"({"id":"c1","title":"Mine","userTitle":"Mine"})" << "c1" << " \n Mine \t";
        // A blank name asks to drop the user's name; this chat has none, so there is nothing to
        // ask for.
        QTest::newRow("blank without a user name") << R"({"id":"c1","title":"Auto"})" << "c1" << "   ";
        QTest::newRow("an unlisted chat") << R"({"id":"c1","title":"Auto"})" << "c2" << "Name";
    }
    void renamesThatSendNothing() {
        QFETCH(QString, listed);
        QFETCH(QString, id);
        QFETCH(QString, typed);
        loadList(QStringLiteral(R"({"chats":[%1]})").arg(listed).toUtf8());
        // Loading the list has left a GET in the record; without this the check below would fail
        // for a rename that sent nothing.
        world->service->clearRequests();
        await(chats().rename(id, typed));
        QVERIFY(world->service->requests().isEmpty());
    }

    void blankNameAsksForTheAutomaticOne() {
        loadList(R"({"chats":[{"id":"c1","title":"Mine","userTitle":"Mine"}]})");
        const auto naming = FakeService::hold();
        world->service->on(QStringLiteral("PATCH"), QStringLiteral("/api/world/ask/chats/c1"),
                           FakeService::Response::json(R"({"chat":{"id":"c1","title":"Auto"}})").held(naming));
        chats().rename(QStringLiteral("c1"), QStringLiteral(" "));
        // The user's name is given up at once, but the title stays until the answer comes, because
        // the client cannot know the automatic name.
        QVERIFY(!chats().chats().first().userTitle);
        QCOMPARE(chats().chats().first().title, QStringLiteral("Mine"));
        QVERIFY(waitUntil([&] { return naming->waiting() == 1; }));
        QCOMPARE(chats().chats().first().title, QStringLiteral("Mine"));
        naming->release();
        QVERIFY(waitUntil([&] { return chats().chats().first().title == QStringLiteral("Auto"); }));
        const QJsonObject body = bodyOf(world->sent("PATCH", "/api/world/ask/chats/c1").first());
        // The title must be there as an explicit null. Left out, it would not tell the service to
        // clear the name.
        QVERIFY(body.value("title").isNull() && body.contains("title"));
        // A field that is not being changed is left out altogether, unlike the title.
        QVERIFY(!body.contains("machine"));
    }

    void cleanTitle() {
        // A name that is too long is cut to 80 characters, not refused.
        QCOMPARE(Rename::cleanTitle(QString(100, QLatin1Char('n'))), std::optional<QString>(QString(80, QLatin1Char('n'))));
        QCOMPARE(Rename::cleanTitle(QStringLiteral(" \n")), std::nullopt);
        // The counterpart of the check in blankNameAsksForTheAutomaticOne(): machine is written
        // once it has a value, and a missing title still becomes null.
        QCOMPARE(Rename::Body({std::nullopt, QStringLiteral("Studio")}).toJson(),
                 (QJsonObject{{QStringLiteral("title"), QJsonValue::Null}, {QStringLiteral("machine"), QStringLiteral("Studio")}}));
    }

    void titleFromMessage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("first non-empty line, runs collapsed") << "\n  Plan \t the   big\tlaunch  \nsecond line" << "Plan the big launch";
        // One over the limit of 60: 57 characters are kept and three dots added, which makes 60
        // again.
        QTest::newRow("61 characters") << QString(61, QLatin1Char('a')) << QString(57, QLatin1Char('a')) + "...";
        QTest::newRow("60 characters kept") << QString(60, QLatin1Char('b')) << QString(60, QLatin1Char('b'));
        // 56 + 5 = 61 characters, so it is cut at 57, and the 57th is the space. It is trimmed
        // before the dots are added, leaving 56 + 3 = 59.
        QTest::newRow("a cut that ends in a space") << QString(56, QLatin1Char('c')) + " dddd" << QString(56, QLatin1Char('c')) + "...";
        QTest::newRow("nothing") << " \n \n" << "";
    }
    void titleFromMessage() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(ServerChats::titleFromMessage(text), title);
    }

    void noteActivity() {
        // Chats b and c have the same title, but c has it from the user; that difference decides
        // below whether a message may rename them.
        loadList(R"({"chats":[{"id":"a","title":"A"},{"id":"b","title":"New chat"},{"id":"c","title":"New chat","userTitle":"New chat"}]})");
        QSignalSpy changed(world->chats.get(), &ServerChats::changed);
        // An unlisted chat is reported by the return value and is not added, so no signal goes
        // out.
        QVERIFY(!chats().noteActivity(QStringLiteral("zz"), QStringLiteral("t"), QStringLiteral("x")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(chats().noteActivity(QStringLiteral("b"), QStringLiteral("2026-03-01T10:00:00Z"), QStringLiteral("Order more paper")));
        QCOMPARE(ids(chats().chats()), (QStringList{"b", "a", "c"}));
        // The first words replace the placeholder title New chat, as no user title stands in the
        // way.
        QCOMPARE(chats().chats().first().title, QStringLiteral("Order more paper"));
        QCOMPARE(chats().chats().first().updatedAt, std::optional<QString>(QStringLiteral("2026-03-01T10:00:00Z")));
        chats().noteActivity(QStringLiteral("c"), QStringLiteral("t2"), QStringLiteral("Words"));
        QCOMPARE(chats().chats().first().title, QStringLiteral("New chat"));  // a user's name stays
        const int before = int(changed.count());
        // The chat is already first, the time is the same and there are no words, so nothing
        // changes and listeners must not be told otherwise.
        chats().noteActivity(QStringLiteral("c"), QStringLiteral("t2"), std::nullopt);  // first and unchanged
        QCOMPARE(changed.count(), before);
    }

    void putFirst() {
        loadList(R"({"chats":[{"id":"a","title":"A"},{"id":"b","title":"B"}]})");
        // The id is in the list already, so its entry is replaced and moved; adding it blindly
        // would list b twice.
        chats().putFirst(ServerChat{QStringLiteral("b"), std::nullopt, QStringLiteral("B2")});
        QCOMPARE(ids(chats().chats()), (QStringList{"b", "a"}));
        QCOMPARE(chats().chats().first().title, QStringLiteral("B2"));
    }

    // The account notice empties the list; an answer asked for before it is dropped.
    void answerAfterTheSessionClosedIsDropped() {
        loadList(R"({"chats":[{"id":"a","title":"A"}]})");
        const auto late = FakeService::hold();
        world->service->on(QStringLiteral("GET"), chatsPath,
                           FakeService::Response::json(R"({"chats":[{"id":"old","title":"Old"}]})").held(late));
        bool done = false;
        [](ServerChats* chats, bool* done) -> QCoro::Task<> {
            co_await chats->load();
            *done = true;
        }(world->chats.get(), &done);
        // The scope counts the load as its own, which is what lets closing it reach this request.
        QTRY_COMPARE(world->scope.inFlight(), 1);
        // The request must be at the service before the scope closes, or the test would not cover
        // an answer that comes too late.
        QVERIFY(waitUntil([&] { return late->waiting() == 1; }));
        world->scope.close();
        late->release();
        // The load still returns to its caller after the close; a caller left waiting would hang
        // here.
        QVERIFY(waitUntil([&] { return done; }));
        // Closing the scope alone does not empty the list, so chat a is still there, and the late
        // answer has not put old in its place.
        QCOMPARE(chats().chats().size(), 1);
        QCOMPARE(chats().chats().first().id, QStringLiteral("a"));
    }
};

QL_TEST(TestServerChats)
#include "tst_ServerChats.moc"
