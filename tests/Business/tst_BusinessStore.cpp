// The business store against a local server: the exact bodies of its four requests, and what each
// answer and failure leaves in the store.

#include "Quorlith/Stores/Business/BusinessStore.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QTest>

namespace {
using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");
const QString PATCH = QStringLiteral("PATCH");
// Once a store takes this answer its profile holds one field, so a size of 1 after a later failure
// shows that the profile was kept.
const QByteArray oneField = R"({"fields":[{"key":"name","title":"Name","value":"Harbor"}]})";

// Member order matters: the store is built from the other three, so it is declared last and
// destroyed first. The destructor body runs before any member goes, so open requests are ended
// while the store, tokens and server still exist.
struct Rig {
    FakeService server;
    TestNet net;
    FixedTokens tokens;
    BusinessStore store{net.api(server.base(), &tokens)};
    ~Rig() { net.endOpenRequests(); }

    // Calls last() on the matching requests, so at least one with this method and path must have
    // reached the server first.
    QByteArray lastBody(const QString& method, const QString& path) const { return server.requests(method, path).last().body; }
};
}  // namespace

class TestBusinessStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with readBodies by name and runs that slot once per row, with a new Rig
    // each time.
    void readBodies_data() {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<int>("emptyFiles");
        QTest::addColumn<QByteArray>("body");
        // Blank text counts as absent: the website and both links drop out, and their keys are
        // left out of the body, not sent empty.
        QTest::newRow("blank read") << QStringLiteral("  ") << QStringList{QString(), QStringLiteral(" ")} << 0 << QByteArray("{}");
        // The website is trimmed and put ahead of the given links, and no website key is sent, so
        // one input link becomes two in the body.
        QTest::newRow("social website moves to the links")
            << QStringLiteral(" instagram.com/harbor ") << QStringList{QStringLiteral("a.test/menu")} << 0
            << QByteArray(R"({"links":["instagram.com/harbor","a.test/menu"]})");
        // An empty file is still sent, with "" as its data, while the empty link list leaves no
        // key. Keys stand in alphabetical order, which the byte comparison relies on.
        QTest::newRow("zero-byte file") << QStringLiteral("https://harbor.test/") << QStringList{} << 1
                                        << QByteArray("{\"files\":[{\"data\":\"\",\"name\":\"empty.txt\",\"type\":\"text/plain\"}],\"website\":\"https:/" "/harbor.test/\"}");
    }
    void readBodies() {
        QFETCH(QString, website);
        QFETCH(QStringList, links);
        QFETCH(int, emptyFiles);
        QFETCH(QByteArray, body);
        Rig rig;
        rig.server.on(POST, BusinessStore::readPath, Response::json(R"({"fields":[],"words":"Read."})"));
        QList<BusinessSources::File> files;
        // The id is random, so the exact comparison can hold only because it stays out of the
        // body.
        for (int i = 0; i < emptyFiles; ++i) files.append({QUuid::createUuid(), QStringLiteral("empty.txt"), QStringLiteral("text/plain"), {}, false});
        QVERIFY(await(rig.store.read(website, links, files)).ok());
        // Compared as sent: slashes stay unescaped.
        QCOMPARE(rig.lastBody(POST, BusinessStore::readPath), body);
        // An answer without fields is the last read, never the profile.
        QCOMPARE(rig.store.lastRead()->words, std::optional<QString>(QStringLiteral("Read.")));
        QCOMPARE(rig.store.profile(), std::nullopt);
        QVERIFY(!rig.store.reading());
    }

    void failedReadKeepsTheLastOne() {
        Rig rig;
        rig.server.on(POST, BusinessStore::readPath, Response::json(oneField));
        QVERIFY(await(rig.store.read(QStringLiteral("a.test"), {}, {})).ok());
        QCOMPARE(rig.store.profile()->fields.size(), 1);
        rig.server.on(POST, BusinessStore::readPath, Response::json(R"({"error":"That page is too big to read."})", 422));
        // The outcome is ok even for a 422: the refusal is reported through problem(), which
        // carries the server's own error text.
        QVERIFY(await(rig.store.read(QStringLiteral("a.test"), {}, {})).ok());
        QCOMPARE(rig.store.problem(), std::optional<QString>(QStringLiteral("That page is too big to read.")));
        QVERIFY(rig.store.lastRead().has_value());
        QVERIFY(!rig.store.reading());
    }

    // The value of a save's outcome is the message to show: empty when the server accepted the
    // change, a sentence when it refused.
    void saveSendsNullAndReplacesOnlyWithFields() {
        Rig rig;
        rig.server.on(PATCH, BusinessStore::profilePath, Response::json("{}"));
        // Null goes out as an explicit "value":null, not as a missing key.
        const auto saved = await(rig.store.save(QStringLiteral("goal"), QJsonValue::Null));
        QVERIFY(saved.ok());
        QCOMPARE(*saved.value, std::optional<QString>());
        QCOMPARE(rig.lastBody(PATCH, BusinessStore::profilePath), QByteArray(R"({"field":"goal","value":null})"));
        // The answer {} has no fields, so the save succeeds yet leaves the profile unset.
        QCOMPARE(rig.store.profile(), std::nullopt);
        rig.server.on(PATCH, BusinessStore::profilePath, Response::json(oneField));
        QVERIFY(await(rig.store.save(QStringLiteral("name"), QStringLiteral("Harbor"))).ok());
        QCOMPARE(rig.store.profile()->fields.first().key, QStringLiteral("name"));
        // This 401 has an empty body and so no error text to pass on; the message comes from the
        // status instead. The profile keeps "Harbor", not the refused "x".
        rig.server.on(PATCH, BusinessStore::profilePath, Response::json("", 401));
        QCOMPARE(*await(rig.store.save(QStringLiteral("name"), QStringLiteral("x"))).value,
                 std::optional<QString>(QStringLiteral("Your session ended. Sign in again.")));
        QCOMPARE(rig.store.profile()->fields.first().value->json(), QJsonValue(QStringLiteral("Harbor")));
    }

    void loadFailsOnceAndKeepsTheProfile() {
        Rig rig;
        rig.server.on(GET, BusinessStore::profilePath, Response::json(oneField));
        QVERIFY(await(rig.store.load()).ok());
        QVERIFY(!rig.store.failed());
        // Drops the first load from the record, so the count below covers the refused load alone.
        rig.server.clearRequests();
        rig.server.on(GET, BusinessStore::profilePath, Response::json(R"({"error":"No such business."})", 404));
        QVERIFY(await(rig.store.load()).ok());
        QCOMPARE(rig.server.count(GET, BusinessStore::profilePath), 1);  // a refusal is not repeated
        QVERIFY(rig.store.failed());
        QCOMPARE(rig.store.profile()->fields.size(), 1);
        // Even an answer without fields counts as a successful load and clears the failed mark.
        rig.server.on(GET, BusinessStore::profilePath, Response::json("{}"));
        QVERIFY(await(rig.store.load()).ok());
        QVERIFY(!rig.store.failed());
    }

    // When the answer to a confirm holds neither fields nor proposals, the store fetches the
    // profile itself, so the GET needs an answer here too.
    void confirmSendsBothKeysAndLoadsWhenEmpty() {
        Rig rig;
        rig.server.on(POST, BusinessStore::confirmPath, Response::json(R"({"fields":[],"proposals":[],"problems":["One.","Two."]})"));
        rig.server.on(GET, BusinessStore::profilePath, Response::json(oneField));
        const auto outcome = await(rig.store.confirm({}, {}));
        QCOMPARE(rig.lastBody(POST, BusinessStore::confirmPath), QByteArray(R"({"edits":{},"ids":[]})"));
        // The outcome is ok although problems came back; they are joined with a space into one
        // message.
        QCOMPARE(*outcome.value, std::optional<QString>(QStringLiteral("One. Two.")));
        // The confirm waited for its load.
        QCOMPARE(rig.server.count(GET, BusinessStore::profilePath), 1);
        QCOMPARE(rig.store.profile()->fields.size(), 1);
    }

    void confirmSendsEditsAndTakesTheAnswer() {
        Rig rig;
        // Fields are empty again, but the one proposal is enough for the answer to become the
        // profile, so no GET follows.
        rig.server.on(POST, BusinessStore::confirmPath,
                      Response::json(R"({"fields":[],"proposals":[{"id":"p2","field":"email"}],"problems":[]})"));
        const auto outcome = await(rig.store.confirm({QStringLiteral("p1")}, {{QStringLiteral("p1"), QStringLiteral("(207) 555")}}));
        QCOMPARE(*outcome.value, std::optional<QString>());
        QCOMPARE(rig.lastBody(POST, BusinessStore::confirmPath), QByteArray(R"({"edits":{"p1":"(207) 555"},"ids":["p1"]})"));
        QCOMPARE(rig.server.count(GET, BusinessStore::profilePath), 0);
        QCOMPARE(rig.store.profile()->proposals.size(), 1);
        // As with the 401 on save, an empty body leaves the status to choose the sentence.
        rig.server.on(POST, BusinessStore::confirmPath, Response::json("", 500));
        QCOMPARE(*await(rig.store.confirm({}, {})).value, std::optional<QString>(QStringLiteral("The server could not do that right now. Try again.")));
    }
};

QL_TEST(TestBusinessStore)
#include "tst_BusinessStore.moc"
