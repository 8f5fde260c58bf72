/*
 * Feeds small JSON lists of computers (sessions, tokens and world) through their decoders into
 * MachinesModel::merge, and checks the rows that come out: names, order, default mark and status
 * words. Most tests call merge directly with literal text, where std::nullopt stands for a list
 * that is not there. The load test instead answers the model's three reads from a fake service and
 * follows one model through failure, recovery and staleness. The footer tests then turn merged
 * rows into the sentence shown to the user.
 */
#include "Quorlith/Computers/MachinesSection.h"
#include "Quorlith/Stores/Computers/MachinesModel.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// One load() reads these three paths. The load test fails or answers each on its own, to show that
// a single list is enough.
const QString sessionsPath = QStringLiteral("/api/world/sessions");
const QString tokensPath = QStringLiteral("/api/world/home-base/machines");
const QString worldPath = QStringLiteral("/api/world/machines");

// Takes a C string so that tests can pass raw literals. QByteArray copies the text up to its
// closing zero, so a pointer into a temporary will do as long as the temporary lives through the
// call.
template <class T>
T decoded(const char* json) {
    return T::fromJson(Json::parse(QByteArray(json)));
}

// The result is wrapped in an optional because merge also accepts std::nullopt in its place. Text
// that cannot be decoded throws here rather than giving an empty optional.
std::optional<SessionsMachines> sessions(const char* json) { return decoded<SessionsMachines>(json); }
std::optional<MachineTokens> tokens(const char* json) { return decoded<MachineTokens>(json); }
std::optional<WorldMachines> world(const char* json) { return decoded<WorldMachines>(json); }

// Returns a pointer into the caller's list, so that list must outlive it; a merge() result passed
// directly lasts until the end of the full expression. The name is matched exactly, by code units,
// and no match gives null.
const KnownMachine* row(const QList<KnownMachine>& rows, const QString& name) {
    for (const KnownMachine& machine : rows)
        if (machine.name == name) return &machine;
    return nullptr;
}

// Keeps the order of the rows, so one comparison checks which rows there are, how many and how
// they are sorted.
QStringList names(const QList<KnownMachine>& rows) {
    QStringList out;
    for (const KnownMachine& machine : rows) out.append(machine.name);
    return out;
}

}

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the one
// it is named after. The class has no fields: each test builds its own input, so their order does
// not matter.
class TestMachinesModel final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same text goes to the session decoder and the token decoder, so each row carries two
    // counts. A missing or null list reads as an empty one, while a list or root of the wrong type
    // is refused as a whole.
    void listsDecodeLeniently_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("sessionRows");
        QTest::addColumn<int>("tokenRows");
        QTest::addColumn<bool>("readable");
        QTest::newRow("null list") << QByteArray(R"({"machines":null})") << 0 << 0 << true;
        QTest::newRow("empty object") << QByteArray("{}") << 0 << 0 << true;
        // Only "a" is left as a session: "b" has no online flag, 7 is not an object, "yes" is not
        // a boolean and the last two have no name. Of the three entries with an id, two are left
        // as tokens.
        QTest::newRow("bad rows dropped")
            << QByteArray(R"({"machines":[{"name":"a","online":true,"id":"t1","machine":"a"},{"name":"b"},7,{"name":"c","online":"yes"},
                                          {"id":"t2"},{"id":"t3","machine":"x","revokedAt":"2026-01-01T00:00:00Z"}]})")
            << 1 << 2 << true;
        // Decoding does not fold entries of the same name, so both stay. Neither has an id, so
        // there are no tokens.
        QTest::newRow("same name twice") << QByteArray(R"({"machines":[{"name":"a","online":true},{"name":"a","online":false}]})") << 2 << 0
                                         << true;
        QTest::newRow("machines is an object") << QByteArray(R"({"machines":{}})") << 0 << 0 << false;
        QTest::newRow("not an object") << QByteArray("[]") << 0 << 0 << false;
    }
    void listsDecodeLeniently() {
        QFETCH(QByteArray, json);
        QFETCH(int, sessionRows);
        QFETCH(int, tokenRows);
        QFETCH(bool, readable);
        try {
            const SessionsMachines s = SessionsMachines::fromJson(Json::parse(json));
            const MachineTokens t = MachineTokens::fromJson(Json::parse(json));
            // Getting this far means that nothing was thrown, so a row marked unreadable fails
            // here.
            QVERIFY(readable);
            QCOMPARE(s.machines.size(), sessionRows);
            QCOMPARE(t.machines.size(), tokenRows);
        } catch (const DecodingError&) {
            // Only DecodingError counts as a refusal; another exception is not caught here.
            QVERIFY(!readable);
        }
    }

    // The columns run tokens, world, sessions, while merge takes sessions, tokens, world;
    // mergeGivesStatus() puts them in that order. The words are compared as a beginning, which
    // leaves open what follows "Last seen ".
    void mergeGivesStatus_data() {
        QTest::addColumn<QByteArray>("tokenList");
        QTest::addColumn<QByteArray>("worldList");
        QTest::addColumn<QByteArray>("sessionList");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("words");  // "" when there must be no row
        const QByteArray none = "{}";
        QTest::newRow("token only, used") << QByteArray(R"({"machines":[{"id":"t","machine":"pc","lastUsedAt":"2020-01-01T00:00:00Z"}]})")
                                          << none << none << "pc" << "Last seen ";
        QTest::newRow("token only, never used") << QByteArray(R"({"machines":[{"id":"t","machine":"pc"}]})") << none << none << "pc"
                                                << "Offline";
        // "x" is not a date, yet the token counts as revoked: that the field is filled is enough.
        // With no other list naming the computer, no row is left.
        QTest::newRow("revoked only") << QByteArray(R"({"machines":[{"id":"t","machine":"pc","revokedAt":"x"}]})") << none << none << "pc"
                                      << "";
        // This row and the next hold the same two tokens in opposite order. Waiting must win over
        // expired both times, so the result may not depend on which token comes last.
        QTest::newRow("install waiting then expired")
            << QByteArray(R"({"machines":[{"id":"1","machine":"pc","install":"waiting"},{"id":"2","machine":"pc","install":"expired"}]})")
            << none << none << "pc" << "Waiting for install";
        QTest::newRow("install expired then waiting")
            << QByteArray(R"({"machines":[{"id":"1","machine":"pc","install":"expired"},{"id":"2","machine":"pc","install":"waiting"}]})")
            << none << none << "pc" << "Waiting for install";
        QTest::newRow("install expired alone") << QByteArray(R"({"machines":[{"id":"1","machine":"pc","install":"expired"}]})") << none
                                               << none << "pc" << "Install line ran out";
        // A state other than "expired" reads as waiting, so "used" gives the same words as
        // "waiting".
        QTest::newRow("other install state") << QByteArray(R"({"machines":[{"id":"1","machine":"pc","install":"used"}]})") << none << none
                                             << "pc" << "Waiting for install";
        // The second token has no install state and so counts as a live one. The expired code
        // beside it must not hide that the world list has the computer online.
        QTest::newRow("a live token outweighs the code")
            << QByteArray(R"({"machines":[{"id":"1","machine":"pc","install":"expired"},{"id":"2","machine":"pc"}]})")
            << QByteArray(R"({"machines":[{"name":"pc","online":true}]})") << none << "pc" << "Online";
        QTest::newRow("world offline beats sessions online")
            << none << QByteArray(R"({"machines":[{"name":"pc","online":false}]})")
            << QByteArray(R"({"machines":[{"name":"pc","online":true}]})") << "pc" << "Offline";
        // Busy counts only while the computer is online. Offline, the last time it was seen
        // decides the words, as it does for an idle one.
        QTest::newRow("busy but offline") << none
                                          << QByteArray(R"({"machines":[{"name":"pc","online":false,"busy":true,"lastSeenAt":"2020-01-01T00:00:00Z"}]})")
                                          << none << "pc" << "Last seen ";
        QTest::newRow("busy") << none << QByteArray(R"({"machines":[{"name":"pc","online":true,"busy":true}]})") << none << "pc"
                              << "Working";
        // The full stop in the expected words matters: mergeGivesStatus() looks for "Online." to
        // pick the rows it asks a second time, with the AI unknown.
        QTest::newRow("no AI and no keys") << none << QByteArray(R"({"machines":[{"name":"pc","online":true,"keys":[]}]})") << none << "pc"
                                           << "Online. Add your AI to run jobs.";
        QTest::newRow("a key is an AI") << none << QByteArray(R"({"machines":[{"name":"pc","online":true,"keys":["openai"]}]})") << none
                                        << "pc" << "Online";
    }
    void mergeGivesStatus() {
        QFETCH(QByteArray, tokenList);
        QFETCH(QByteArray, worldList);
        QFETCH(QByteArray, sessionList);
        QFETCH(QString, name);
        QFETCH(QString, words);
        // Both home base arguments are left out, so no row is added beyond those the three lists
        // give.
        const QList<KnownMachine> rows =
            MachinesModel::merge(SessionsMachines::fromJson(Json::parse(sessionList)), MachineTokens::fromJson(Json::parse(tokenList)),
                                 WorldMachines::fromJson(Json::parse(worldList)), std::nullopt, std::nullopt);
        const KnownMachine* found = row(rows, name);
        // No words means that no row is expected. The test must return here, because found is null
        // and is used below.
        if (words.isEmpty()) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        // Only an explicit "no AI" says so.
        QVERIFY(found->status(false).words().startsWith(words));
        if (words.startsWith(QLatin1String("Online."))) QCOMPARE(found->status(std::nullopt).words(), QStringLiteral("Online"));
    }

    void homeBaseDefaultAndOrder() {
        // The home base is made from what the caller knows; names differ by case; the first preferred wins.
        const QList<KnownMachine> rows = MachinesModel::merge(
            sessions(R"({"machines":[{"name":"zed","online":false,"lastSeenAt":"2026-01-02T00:00:00Z"}]})"),
            tokens(R"({"machines":[{"id":"1","machine":"Bee"},{"id":"2","machine":"bee"}]})"),
            world(R"({"machines":[{"name":"old","online":false,"lastSeenAt":"2026-01-01T00:00:00Z"},
                                  {"name":"a1","online":true,"preferred":true},{"name":"a2","online":true,"preferred":true}],
                      "defaultMachine":"old"})"),
            QStringLiteral("home"), true);
        // Online rows come first, by name: a1, a2, home. Offline rows follow, the latest seen
        // first: zed on 2 January, then old on 1 January. Those without a time come last, by name,
        // and "Bee" sorts before "bee" because capital letters have lower code points.
        QCOMPARE(names(rows), (QStringList{"a1", "a2", "home", "zed", "old", "Bee", "bee"}));
        QVERIFY(row(rows, "a1")->isDefault);
        // a2 is preferred as well, and old is the named default, but a1 has already taken the
        // place. A second default would leave it unclear where work goes.
        QVERIFY(!row(rows, "a2")->isDefault && !row(rows, "old")->isDefault);
        // None of the three lists mentions "home": the row and its online state come from the last
        // two arguments alone.
        QVERIFY(row(rows, "home")->isHomeBase);
        QCOMPARE(row(rows, "home")->status(std::nullopt).words(), QStringLiteral("Online"));

        // No preferred row: the named default, only when it names a row.
        QVERIFY(row(MachinesModel::merge(std::nullopt, std::nullopt, world(R"({"machines":[{"name":"x","online":true}],"defaultMachine":"x"})"),
                                         std::nullopt, std::nullopt),
                    "x")
                    ->isDefault);
        // Neither source may make up a row: "ghost" is a default that no entry has, and the home
        // base has an empty name, even though its online flag is true.
        QCOMPARE(MachinesModel::merge(std::nullopt, std::nullopt, world(R"({"machines":[],"defaultMachine":"ghost"})"), QString(), true).size(), 0);
        // Without an online flag the home base has no agent: offline.
        QCOMPARE(row(MachinesModel::merge(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("home"), std::nullopt), "home")
                     ->status(true)
                     .words(),
                 QStringLiteral("Offline"));
    }

    // Names are compared as texts are: one written composed and one decomposed are the same computer;
    // order goes by code points, so a name from beyond the basic plane sorts after one from its top.
    void namesCompareAsTexts() {
        // The first spelling ends in the single character U+00E9, the second in a plain e followed
        // by the accent U+0301. QString's == compares code units and finds them different, so
        // merge cannot rely on it to match names.
        const QString composed = QStringLiteral("Caf\u00e9");
        const QString decomposed = QStringLiteral("Cafe\u0301");
        // The sessions and the default use the composed name, the tokens and the world entry the
        // decomposed one. A match by code units would give two rows here, and would not link the
        // default to the world entry.
        const QList<KnownMachine> rows = MachinesModel::merge(
            sessions(QStringLiteral(R"({"machines":[{"name":"%1","online":true}]})").arg(composed).toUtf8().constData()),
            tokens(QStringLiteral(R"({"machines":[{"id":"1","machine":"%1"}]})").arg(decomposed).toUtf8().constData()),
            world(QStringLiteral(R"({"machines":[{"name":"%1","online":true,"platform":"linux"}],"defaultMachine":"%2"})")
                      .arg(decomposed, composed).toUtf8().constData()),
            std::nullopt, std::nullopt);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().tokens.size(), 1);
        QVERIFY(rows.first().world && rows.first().isDefault);

        // As UTF-16 this is the pair D83D DE00. Sorting by 16-bit units would put D83D before
        // FF21, but by code points FF21 comes before 1F600. The tokens are given in the wrong
        // order, so the result cannot just be the input order.
        const QString high = QString::fromUcs4(U"\U0001F600");  // beyond the basic plane
        const QString top = QString(QChar(0xFF21));             // a full-width letter near its top
        const QList<KnownMachine> ordered = MachinesModel::merge(
            std::nullopt, tokens(QStringLiteral(R"({"machines":[{"id":"1","machine":"%1"},{"id":"2","machine":"%2"}]})").arg(high, top).toUtf8().constData()),
            std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(names(ordered), (QStringList{top, high}));
    }

    void loadMarksStaleAndRecovers() {
        // The model is declared last and so destroyed first, while the service, the net and the
        // tokens it was built on still exist.
        FakeService service;
        TestNet net;
        FixedTokens fixed;
        MachinesModel model(net.api(service.base(), &fixed));
        for (const QString& path : {sessionsPath, tokensPath, worldPath}) service.on("GET", path, FakeService::Response::json("{}", 500));

        // First load, all three fail: empty, loaded, not stale.
        QVERIFY(await(model.load()).ok());
        // load() reports ok even though each read failed; the failure shows in the model's state
        // instead. Stale means that older rows are still shown, and here there are none yet.
        QVERIFY(model.loaded() && !model.stale() && model.machines().isEmpty());
        QVERIFY(!model.tokensReadable());

        // Sessions and tokens still answer 500. One readable list is enough for a load to count as
        // fresh.
        service.on("GET", worldPath, FakeService::Response::json(R"({"machines":[{"name":"Studio","online":true}]})"));
        QVERIFY(await(model.load()).ok());
        QCOMPARE(names(model.machines()), QStringList{"Studio"});
        QVERIFY(!model.stale());

        service.on("GET", worldPath, FakeService::Response::json("{}", 500));
        // Made after the first two loads, so it counts only the third. The rows stay the same
        // there, yet the change to stale must be announced once or a view would not show it.
        QSignalSpy changed(&model, &MachinesModel::changed);
        QVERIFY(await(model.load()).ok());
        QVERIFY(model.stale());
        // A load that fails completely keeps the earlier rows instead of emptying the list.
        QCOMPARE(names(model.machines()), QStringList{"Studio"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(MachinesSection::footer(model), MachinesSection::staleText);

        // Any list clears it; the three reads went out together each time.
        service.on("GET", tokensPath, FakeService::Response::json(R"({"machines":[{"id":"t","machine":"Studio"}]})"));
        QVERIFY(await(model.load()).ok());
        QVERIFY(!model.stale() && model.tokensReadable());
        // Four loads make four session reads, although that path failed each time: a failure does
        // not stop later loads from asking again.
        QCOMPARE(service.count("GET", sessionsPath), 4);
    }

    // Rows that compare equal hash alike; a difference deep inside (an engine's model, a token's last
    // use) still tells them apart in a set.
    void rowsHashOverAllFields() {
        // Builds one row from all three lists and the home base, varying only an engine's model id
        // and a token's last use. They all name "pc", so merge gives a single row. It is returned
        // by value, because the list it comes from is gone when the lambda ends.
        const auto merged = [](const char* model, const char* lastUsed) {
            return MachinesModel::merge(
                       sessions(R"({"machines":[{"name":"pc","online":true,"roots":["/w"]}]})"),
                       tokens(QStringLiteral(R"({"machines":[{"id":"t","machine":"pc","lastUsedAt":"%1"}]})").arg(lastUsed).toUtf8().constData()),
                       world(QStringLiteral(R"({"machines":[{"name":"pc","online":true,"engines":[{"provider":"codex-cli",
                                             "models":[{"id":"%1"}]}]}]})").arg(model).toUtf8().constData()),
                       QStringLiteral("pc"), true)
                .first();
        };
        const KnownMachine row = merged("gpt-5", "2026-01-01T00:00:00Z");
        QCOMPARE(qHash(merged("gpt-5", "2026-01-01T00:00:00Z")), qHash(row));
        // Four rows go in and three stay: the second equals the first and is folded into it, while
        // the other two each differ in one nested value. A set needs == and qHash to agree for
        // this.
        const QSet<KnownMachine> rows{row, merged("gpt-5", "2026-01-01T00:00:00Z"), merged("gpt-5.1", "2026-01-01T00:00:00Z"),
                                      merged("gpt-5", "2026-01-02T00:00:00Z")};
        QCOMPARE(rows.size(), 3);
    }

    void footerSaysWhereWorkGoes() {
        const QList<KnownMachine> rows = MachinesModel::merge(
            std::nullopt, std::nullopt,
            world(R"({"machines":[{"name":"A","online":true,"preferred":true},{"name":"B","online":true},{"name":"C","online":false},
                                  {"name":"D","online":true}]})"),
            std::nullopt, std::nullopt);
        // A is the default as the preferred row. B and D can step in because they are online; C is
        // offline and is not named.
        QCOMPARE(MachinesSection::footer(rows, false), QStringLiteral("Work goes to A. When it is offline, it goes to B or D instead."));
        // With no other row to step in, the second sentence is dropped.
        QCOMPARE(MachinesSection::footer(rows.mid(0, 1), false), QStringLiteral("Work goes to A."));
        // Without A no row is the default, so there is no sentence at all rather than one about B.
        QCOMPARE(MachinesSection::footer(rows.mid(1), false), std::nullopt);
        // Staleness comes first: its text replaces the sentence even though a default is known.
        QCOMPARE(MachinesSection::footer(rows, true), MachinesSection::staleText);
    }
};

// Q_OBJECT stands in a .cpp here, so the code moc generates is included at the end, after the
// class it refers to.
QL_TEST(TestMachinesModel)
#include "tst_MachinesModel.moc"
