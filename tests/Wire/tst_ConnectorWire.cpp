// The connectors' stages, the connected apps', shares' and deletion's records, the due day and the
// typed-name match.

#include "Quorlith/Wire/ConnectedAppRecords.h"
#include "Quorlith/Wire/ConnectorStage.h"
#include "Quorlith/Wire/DeletionRecords.h"
#include "Quorlith/Wire/ShareRecords.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Lets QVariant carry the stage, which addColumn and QFETCH rely on. The macro has to stand
// outside any namespace and after the enum's definition.
Q_DECLARE_METATYPE(ConnectorStage)

namespace {
// Starts from a complete record, an oauth connector that is not connected, so a row states just
// what differs. Unchanged, this base ends at needsSignIn.
ConnectorStatus status(const QJsonObject& extra) {
    QJsonObject json{{"id", "x"}, {"name", "X"}, {"category", "crm"}, {"kind", "oauth"}, {"summary", ""}, {"state", "not_connected"},
                     {"fields", QJsonArray()}};
    // insert() replaces the value of an existing key, so a row can override the base and not
    // merely add to it.
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return ConnectorStatus::fromJson(json);
}
// The fallback words when a connector cannot be set up by this person and the record brings no
// words of its own.
const QString askBot = QStringLiteral("Ask your bot and it will set this up with you.");
}  // namespace

class TestConnectorWire : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The leading number in a row's name is the rule it exercises. Rules are tried in that order
    // and the first match wins, so moving one changes the result for records that fit several.
    void stages_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<ConnectorStage>("stage");
        QTest::addColumn<QString>("words");  // "-": none
        using S = ConnectorStage;
        QTest::newRow("1 off, not connected") << QJsonObject{{"available", false}} << S::needsSetup << askBot;
        QTest::newRow("1 off, own words") << QJsonObject{{"available", false}, {"workspaceWords", "Owner first."}} << S::needsSetup
                                          << "Owner first.";
        QTest::newRow("1 beats 5") << QJsonObject{{"available", false}, {"state", "needs_app_credentials"}} << S::needsSetup << askBot;
        // Being switched off matters only while the connector is not connected; an existing
        // connection skips this rule.
        QTest::newRow("1 not when connected") << QJsonObject{{"available", false}, {"state", "connected"}} << S::connected << "-";
        QTest::newRow("absent available is true") << QJsonObject{{"state", "connected"}} << S::connected << "-";
        // Hosts in the models category have their own rule ahead of the general one for failures.
        // A failed host therefore needs setup, where another connector would ask for a new
        // sign-in.
        QTest::newRow("2 model host failed") << QJsonObject{{"kind", "host"}, {"category", "models"}, {"state", "failed"}} << S::needsSetup << "-";
        QTest::newRow("2 model host built in") << QJsonObject{{"kind", "host"}, {"category", "models"}, {"state", "built_in"}} << S::connected
                                               << "-";
        // The workspace's connection outranks the connector's own failed state.
        QTest::newRow("3 workspace connected, state failed") << QJsonObject{{"workspaceState", "connected"}, {"state", "failed"}}
                                                             << S::connected << "-";
        QTest::newRow("4 built in") << QJsonObject{{"state", "built_in"}} << S::connected << "-";
        // Two spellings reach the same stage and sentence: needs_setup in workspaceState here,
        // needs_app_credentials in state below.
        QTest::newRow("5 needs setup") << QJsonObject{{"workspaceState", "needs_setup"}} << S::needsSetup
                                       << "Needs one setup step by the workspace owner before anyone can connect it.";
        QTest::newRow("5 app credentials") << QJsonObject{{"state", "needs_app_credentials"}} << S::needsSetup
                                           << "Needs one setup step by the workspace owner before anyone can connect it.";
        // A note in the record supplies the words; the disabled row has none and gets the
        // fallback.
        QTest::newRow("6 coming soon, note") << QJsonObject{{"state", "coming_soon"}, {"note", "Next month."}} << S::needsSetup << "Next month.";
        QTest::newRow("6 disabled") << QJsonObject{{"state", "disabled"}} << S::needsSetup << askBot;
        // The stored error text is not passed on. Its presence merely selects a fixed sentence,
        // and without it there are no words at all.
        QTest::newRow("7 failed with error") << QJsonObject{{"state", "failed"}, {"lastError", "secret detail"}} << S::signInAgain
                                             << "The last sign-in stopped working.";
        QTest::newRow("7 failed without error") << QJsonObject{{"state", "failed"}} << S::signInAgain << "-";
        // The failure rule does not apply when workspaceState holds another word, so the record
        // falls through to its kind, oauth.
        QTest::newRow("other workspace word skips 7") << QJsonObject{{"workspaceState", "pending"}, {"state", "failed"}} << S::needsSignIn
                                                      << "-";
        // An unknown state is no error: the kind decides, a sign-in for oauth and a key for
        // api_key.
        QTest::newRow("8 oauth") << QJsonObject{{"state", "whatever"}} << S::needsSignIn << "-";
        QTest::newRow("9 key") << QJsonObject{{"state", "whatever"}, {"kind", "api_key"}} << S::needsKey << "-";
    }
    void stages() {
        QFETCH(QJsonObject, fields);
        QFETCH(ConnectorStage, stage);
        QFETCH(QString, words);
        const ConnectorStageWords result = connectorStageWords(status(fields));
        QCOMPARE(result.stage, stage);
        // The title depends on the stage alone, so all rows of one stage share it.
        QCOMPARE(result.title, connectorStageTitle(stage));
        QCOMPARE(result.words.value_or(QStringLiteral("-")), words);
    }

    void connectedAppsReadLenientlyAndModesStrictly() {
        const ConnectedAIApps apps = ConnectedAIApps::fromJson(Json::parse(
            R"({"apps":[{"id":"a","app":"Claude"},{"id":"bad"},{"id":"s","app":"X","scopes":[{"words":"no id"}]},{"id":"b","app":"ChatGPT"}],"modes":[{"id":"read"}]})"));
        // All four entries are kept in the raw list. shownApps() leaves out the one without an app
        // name and the one whose scope has no id, so ChatGPT moves to index 1.
        QCOMPARE(apps.apps->size(), 4);
        QCOMPARE(apps.shownApps().size(), 2);
        QCOMPARE(apps.shownApps().at(1).app, QStringLiteral("ChatGPT"));
        QVERIFY(ConnectedAIApps::fromJson(Json::parse("{}")).shownApps().isEmpty());
        // Modes get no such tolerance: one entry without an id makes the whole decode throw.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ConnectedAIApps::fromJson(Json::parse(R"({"apps":[],"modes":[{"words":"x"}]})")));
    }

    void sharesAndDeletionAreStrict() {
        // The connected list is missing here, and it is required even when the other lists are
        // empty.
        QVERIFY_THROWS_EXCEPTION(DecodingError, QLSharesView::fromJson(Json::parse(R"({"stored":true,"mine":[],"withMe":[]})")));
        const QLSharesView view =
            QLSharesView::fromJson(Json::parse(R"({"stored":false,"mine":[],"withMe":[],"connected":[{"id":"g","name":"Gmail"}],"note":null})"));
        QVERIFY(!view.stored && !view.note);
        QCOMPARE(view.connected.first().name, QStringLiteral("Gmail"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, DeletionState::fromJson(Json::parse(R"({"name":"x"})")));
        // An empty scheduled object still counts as scheduled, just without a due time, so callers
        // must test the two separately.
        const DeletionState empty = DeletionState::fromJson(Json::parse(R"({"name":"x","deletable":true,"scheduled":{}})"));
        QVERIFY(empty.scheduled && !empty.scheduled->dueAt && !empty.waitDays);
        // The parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(DeletionAsk({QStringLiteral("Harbor"), QStringLiteral("done")}).toJson(), (QJsonObject{{"confirm", "Harbor"}, {"export", "done"}}));
    }

    void dueDay_data() {
        QTest::addColumn<QString>("dueAt");
        QTest::addColumn<QString>("day");  // "-": none
        QTest::newRow("plain") << "2026-07-01T12:00:00Z" << "July 1, 2026";
        // The offset moves noon to 10:00 UTC, which is still July 1; the fraction of a second is
        // accepted and not shown.
        QTest::newRow("fraction and offset") << "2026-07-01T12:00:00.250+02:00" << "July 1, 2026";
        QTest::newRow("date alone") << "2026-07-01" << "-";
        // Without a zone the text names no exact moment, so no day is given rather than one
        // guessed from the local zone.
        QTest::newRow("no zone") << "2026-07-01T12:00:00" << "-";
        QTest::newRow("empty") << "" << "-";
    }
    void dueDay() {
        QFETCH(QString, dueAt);
        QFETCH(QString, day);
        // Locale and zone are fixed so that the wording and the day do not depend on the machine
        // running the test.
        QCOMPARE(dueDayText(dueAt, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()).value_or(QStringLiteral("-")), day);
        QVERIFY(!dueDayText(std::nullopt));
    }

    void nameMatch_data() {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("case") << "Harbor & Pine" << "harbor & PINE" << true;
        QTest::newRow("tab and spaces around") << "Harbor" << "\t Harbor  " << true;
        // The no-break space is trimmed at the ends like a tab or a space, but the line break in
        // the next row is not and prevents a match.
        QTest::newRow("no-break space around") << "Harbor" << QStringLiteral("\u00A0Harbor") << true;
        QTest::newRow("line break is not space") << "Harbor" << "Harbor\n" << false;
        QTest::newRow("inner spaces differ") << "Harbor Pine" << "Harbor  Pine" << false;
        // U+00E9 and e followed by U+0301 are the same letter in Unicode terms. The comparison
        // must treat them alike and ignore case at the same time.
        QTest::newRow("composed vs decomposed") << QStringLiteral("Caf\u00E9") << QStringLiteral("cafe\u0301") << true;
        QTest::newRow("decomposed vs composed") << QStringLiteral("Cafe\u0301") << QStringLiteral("CAF\u00C9") << true;
        // Two empty texts are equal but still do not match, so a workspace without a name cannot
        // be confirmed by typing nothing.
        QTest::newRow("empty workspace") << "" << "" << false;
    }
    void nameMatch() {
        QFETCH(QString, workspace);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(deletionNameMatches(workspace, typed), matches);
    }
};

QL_TEST(TestConnectorWire)
#include "tst_ConnectorWire.moc"
