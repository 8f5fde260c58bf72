// The catalog's rules over the service's list: what is listed, the placeholders, the merge by name,
// the order, Microsoft 365's place, the kind of business and the screen's lists.

#include "Quorlith/Business/ConnectorCatalog.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {
// Builds one service entry for the tests. Without extras it is an unconnected oauth connector in
// the crm category, and an empty name falls back to the id, so a test spells out only what its
// rule looks at.
ConnectorStatus make(const QString& id, const QString& name = {}, const QJsonObject& extra = {}) {
    ConnectorStatus c;
    c.id = id;
    c.name = name.isEmpty() ? id : name;
    c.category = QStringLiteral("crm");
    c.kind = QStringLiteral("oauth");
    c.state = QStringLiteral("not_connected");
    // Only the five keys read here have an effect. A key that is absent leaves the default alone,
    // while any other key in extra is silently ignored, so a new field needs its own line.
    if (extra.contains("kind")) c.kind = extra.value("kind").toString();
    if (extra.contains("category")) c.category = extra.value("category").toString();
    if (extra.contains("state")) c.state = extra.value("state").toString();
    if (extra.contains("public")) c.public_ = extra.value("public").toBool();
    if (extra.contains("rank")) c.rank = extra.value("rank").toInteger();
    return c;
}
// Reduces a list to its ids, so that one comparison checks both which entries are there and their
// order.
QStringList ids(const QList<ConnectorStatus>& list) {
    QStringList out;
    for (const ConnectorStatus& c : list) out << c.id;
    return out;
}
// Takes the logo out of the choice between entries of one name, which leaves the stage and the
// position to decide.
const ConnectorCatalog::HasLogo noLogos = [](const QString&) { return false; };
}  // namespace

class TestConnectorCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listed_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("listed");
        QTest::newRow("plain") << "gmail" << QJsonObject{} << true;
        QTest::newRow("host hidden") << "zapier" << QJsonObject{{"kind", "host"}} << false;
        QTest::newRow("host public still hidden") << "zapier" << QJsonObject{{"kind", "host"}, {"public", true}} << false;
        QTest::newRow("fernhook host") << "fernhook" << QJsonObject{{"kind", "host"}} << true;
        QTest::newRow("model host") << "openai" << QJsonObject{{"kind", "host"}, {"category", "models"}} << true;
        QTest::newRow("push hidden") << "push" << QJsonObject{} << false;
        QTest::newRow("push public") << "push" << QJsonObject{{"public", true}} << true;
        // The rule looks at the end of the id here and at its start in the next row; the kind and
        // the category are the plain defaults in both.
        QTest::newRow("-fernhook") << "x-fernhook" << QJsonObject{} << false;
        QTest::newRow("tool-") << "tool-search" << QJsonObject{} << false;
    }
    void listed() {
        QFETCH(QString, id);
        QFETCH(QJsonObject, extra);
        QFETCH(bool, listed);
        QCOMPARE(ConnectorCatalog::isListed(make(id, id, extra)), listed);
    }

    void placeholders() {
        // 65 is the size of the whole built-in catalog. Adding or removing an entry changes this
        // number here and in the sums further down.
        QCOMPARE(ConnectorCatalog::all().size(), 65);
        QCOMPARE(ConnectorCatalog::catalogPlaceholders({}, true).size(), 65);
        // With false as the second argument only the three model makers are offered, in the
        // catalog's own order. The lists at the end of this class put openai first instead.
        QCOMPARE(ids(ConnectorCatalog::catalogPlaceholders({}, false)), (QStringList{"anthropic", "openai", "openrouter"}));
        // A hidden service entry still suppresses its placeholder, by id or by name; any models entry
        // suppresses all three makers.
        const QList<ConnectorStatus> service{make("gmail", "Gmail", {{"kind", "host"}}), make("cal", "Cal.com"),
                                             make("m", "Mine", {{"category", "models"}})};
        const QStringList left = ids(ConnectorCatalog::catalogPlaceholders(service, true));
        QVERIFY(!left.contains("gmail") && !left.contains("cal-com") && !left.contains("openai"));
        // Two places go to gmail, matched by id, and cal-com, matched by name although the service
        // calls it cal. Three more go to the model makers, because of the one models entry, which
        // leaves 60.
        QCOMPARE(left.size(), 65 - 2 - 3);
        const ConnectorStatus p = ConnectorCatalog::catalogPlaceholders({}, true).first();
        QCOMPARE(connectorStageWords(p).stage, ConnectorStage::needsSetup);
        QCOMPARE(connectorStageWords(p).words, std::optional<QString>(QStringLiteral("Ask your bot and it will set this up with you.")));
    }

    void mergeByName() {
        QCOMPARE(ConnectorCatalog::normalizedName(QStringLiteral("Cal.com")), QStringLiteral("calcom"));
        // The letter outside the basic plane takes two UTF-16 units in a QString, so a filter that
        // looks at single units would lose it. The spaces go, the digit stays and the accented
        // letters are lowered, not stripped.
        QCOMPARE(ConnectorCatalog::normalizedName(QStringLiteral("Ünï \U0001D400 9")), QStringLiteral("ünï\U0001D4009").toLower());
        // Stage preference, then the earlier; the merged entry keeps the first place.
        const QList<ConnectorStatus> list{make("a", "Google Drive"), make("b", "Other"), make("c", "google-drive", {{"state", "connected"}}),
                                          make("d", "GOOGLE DRIVE", {{"state", "failed"}})};
        // The entries a, c and d all reduce to googledrive. The connected c beats one not
        // connected and one failed, then stands where a stood, ahead of b.
        QCOMPARE(ids(ConnectorCatalog::dedupedByName(list, noLogos)), (QStringList{"c", "b"}));
        // A logo wins over the stage.
        const auto logoOfA = [](const QString& id) { return id == QLatin1String("a"); };
        QCOMPARE(ids(ConnectorCatalog::dedupedByName(list, logoOfA)), (QStringList{"a", "b"}));
        // Names without letters or digits share one key.
        QCOMPARE(ConnectorCatalog::dedupedByName({make("x", "..."), make("y", "--")}, noLogos).size(), 1);
    }

    void order() {
        const QList<ConnectorStatus> list{make("zeta", "Zeta", {{"kind", "api_key"}}), make("setup", "Aaa", {{"state", "needs_app_credentials"}}),
                                          make("again", "Again", {{"state", "failed"}}), make("slack", "Slack"),
                                          make("ranked", "Ranked", {{"rank", 5}}), make("on", "On", {{"state", "connected"}, {"rank", 9999}})};
        // Being connected counts before rank, so the entry ranked 9999 still leads. The one that
        // needs app credentials goes last although its name, Aaa, would come first in the
        // alphabet.
        QCOMPARE(ids(ConnectorCatalog::sorted(list)), (QStringList{"on", "slack", "ranked", "again", "zeta", "setup"}));
        // The entry moves only when an Outlook entry stands before it, and then to the place just
        // ahead of that one. In the two cases below it already leads or has no such neighbour, so
        // the order stays.
        QCOMPARE(ids(ConnectorCatalog::placeMicrosoft365({make("outlook-mail"), make("gmail"), make("microsoft-365")})),
                 (QStringList{"microsoft-365", "outlook-mail", "gmail"}));
        QCOMPARE(ids(ConnectorCatalog::placeMicrosoft365({make("microsoft-365"), make("outlook-mail")})), (QStringList{"microsoft-365", "outlook-mail"}));
        QCOMPARE(ids(ConnectorCatalog::placeMicrosoft365({make("gmail"), make("microsoft-365")})), (QStringList{"gmail", "microsoft-365"}));
    }

    void businessKind_data() {
        QTest::addColumn<QString>("trade");
        QTest::addColumn<QString>("kind");
        // Short keywords sit inside longer words: law in lawn, spa in space, bar in barn. These
        // rows pin which match wins, or that none does.
        QTest::newRow("lawn care is home, not law") << "lawn care" << "home";
        QTest::newRow("space design is beauty") << "space design" << "beauty";
        QTest::newRow("bar needs its space") << "barn dance" << "-";
        QTest::newRow("wine bar") << "wine bar downtown" << "food";
        QTest::newRow("tax") << "Tax Help" << "professional";
    }
    void businessKind() {
        QFETCH(QString, trade);
        QFETCH(QString, kind);
        // The dash stands for no kind at all, so a row can expect an empty result through a plain
        // string column.
        QCOMPARE(ConnectorCatalog::businessKind(trade, std::nullopt, std::nullopt).value_or(QStringLiteral("-")), kind);
        QVERIFY(!ConnectorCatalog::businessKind(std::nullopt, std::nullopt, std::nullopt));
    }

    void screenLists() {
        ConnectorCatalog::Inputs in;
        // Before the first load: nothing but what the service sent (none).
        QVERIFY(ConnectorCatalog::lists(in, noLogos).visible.isEmpty());
        in.loaded = true;
        in.connectors = {make("stripe", "Stripe", {{"state", "connected"}, {"category", "payments"}}), make("mcp", "Any MCP", {{"public", true}}),
                         make("odd", "Odd one", {{"category", "nowhere"}})};
        ConnectorCatalog::Lists lists = ConnectorCatalog::lists(in, noLogos);
        QCOMPARE(ids(lists.catchAll), QStringList{"mcp"});
        // That makes 66: 64 placeholders are left, plus Stripe and the odd one. The public mcp
        // entry is not among them, since it goes to the catch-all list checked above.
        QCOMPARE(lists.visible.size(), 65 - 1 + 2);  // Stripe replaces its placeholder; the odd one counts too
        // Stripe leads because it is connected; the other five are placeholders, as the service
        // sent none of them.
        QCOMPARE(ids(lists.bestPicks), (QStringList{"stripe", "gmail", "google-calendar", "quickbooks", "slack", "instagram"}));
        QVERIFY(lists.shown.contains(in.connectors.at(2)));
        // An entry of an unknown category is shown and counted, yet it must not bring a group of
        // its own into being.
        for (const ConnectorCatalog::Group& group : lists.groupsWithConnectors) QVERIFY(group.key != QLatin1String("nowhere"));
        // A failed load offers only the three model makers, and a search of spaces is no search.
        in.failed = true;
        in.connectors.clear();
        in.query = QStringLiteral("  \t");
        QCOMPARE(ids(ConnectorCatalog::lists(in, noLogos).shown), (QStringList{"openai", "anthropic", "openrouter"}));  // ChatGPT, Claude, OpenRouter
        in.failed = false;
        in.query = QStringLiteral("gmail");
        QCOMPARE(ids(ConnectorCatalog::lists(in, noLogos).visible), QStringList{"gmail"});
        in.query.clear();
        in.category = QStringLiteral("storage");
        QCOMPARE(ids(ConnectorCatalog::lists(in, noLogos).shown), (QStringList{"google-drive", "dropbox", "onedrive"}));
    }
};

QL_TEST(TestConnectorCatalog)
#include "tst_ConnectorCatalog.moc"
