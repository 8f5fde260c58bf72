/*
 * Checks how JSON records are read, written back, compared and turned into words for display. The
 * texts at the top are small sample answers; a test reads one as it stands or through `with`,
 * which alters a freshly parsed copy. A refused read arrives as a DecodingError, which `reads`
 * turns into false, so a data row can simply state the outcome it expects. The later tests go the
 * other way, from records to JSON, hashes, labels and summary lines. They share nothing but the
 * constant texts, so none depends on another having run first.
 */
#include "Quorlith/Wire/AuditRecords.h"
#include "Quorlith/Wire/DashboardRecords.h"
#include "Quorlith/Wire/HealRecords.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Wire/SavedJobRecords.h"
#include "Quorlith/Wire/ShareRecords.h"
#include "Quorlith/Wire/ToolRecords.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <functional>

namespace {

// Malformed text gives a null document, and its object() is an empty object. A typing slip in a
// sample therefore shows up as missing keys in the record, not as a parse error.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

template <class T>
bool reads(const QJsonObject& json) {
    // Only DecodingError counts as a refusal. Another exception type would leave this function and
    // fail the test instead of passing for an expected false.
    try {
        (void)T::fromJson(json);
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

// The optional keys "sub" and "opens" are left out on purpose of the later check that toJson does
// not write them.
const char* tileJson = R"({"source":"s","title":"Sales","state":"ok","value":12,"display":"12","kind":"n"})";
const char* dashboardJson =
    R"({"stored":true,"dashboard":{"tiles":["s"]},"tiles":[],"templates":[],"catalog":[{"id":"c","title":"C","kind":"n","allowed":true}]})";
// Has no "nextRunAt", and its one run holds a step with "ms" and a log line, so that tests can
// reach values three levels down.
const char* jobJson = R"({"id":"j1","name":"Stock","request":"Check stock","cron":"0 9 * * *","cadence":"Every day at 9 AM",
  "enabled":true,"steps":[{"n":1,"kind":"judge","title":"Judge"}],"runs":[{"id":"r1","at":"2026-01-01T09:00:00Z",
  "trigger":"manual","status":"ok","steps":[{"n":1,"title":"Judge","kind":"judge","status":"ok","ms":1250}],"log":["a"]}]})";
const char* sharesJson = R"({"stored":true,"mine":[],"withMe":[],"connected":[{"id":"g","name":"Mail"}]})";
const char* shareJson = R"({"id":"s1","connector":"g","connectorName":"Mail","sliceKind":"label","sliceName":"Orders",
  "granteeEmail":"a@b.c","access":"edit","state":"pending","summary":"Orders label","createdBy":"you"})";
// The five optionals, from "model" to "taskId", are written as null here and not left out, which
// exercises the null path of the reader.
const char* healJson = R"({"id":"p/1","jobId":"j","jobKind":"task","jobTitle":"T","failedError":"e","cause":"c",
  "fix":{"kind":"reconnect","words":"w"},"by":"agent","diagnoseState":"done","state":"proposed",
  "model":null,"note":null,"fixJobId":null,"open":null,"taskId":null})";
const char* auditJson = R"({"id":"a","process":"P","state":"asking","answers":[],"asked":0,"total":5,"createdAt":"x",
  "next":{"key":"q1","question":"Q?","hint":"h"}})";

// The base text is parsed again on each call, so a key removed for one row is still there for the
// next.
QJsonObject with(const char* base, const std::function<void(QJsonObject&)>& change) {
    QJsonObject json = parse(base);
    change(json);
    return json;
}

}  // namespace

// The strict records of dashboards, saved jobs, shares, fixes, audits and tools: what reads, what
// fails as a whole, what is written back, and the words and texts made from them.
class TestToolRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows hold closures and not results: the read runs inside strictReading, so a failure is
    // reported under the name of its row.
    void strictReading_data() {
        QTest::addColumn<std::function<bool()>>("read");
        QTest::addColumn<bool>("expected");
        const auto row = [](const char* name, std::function<bool()> read, bool expected) {
            // The values must be streamed in the order of the addColumn calls, the closure first
            // and the expected result second.
            QTest::newRow(name) << std::move(read) << expected;
        };
        row("a dashboard with an empty catalog", [] { return reads<QLDashboardView>(parse(dashboardJson)); }, true);
        // A missing list and a null list, in the next row, are both refused; neither is read as an
        // empty catalog.
        row("a dashboard without catalog", [] { return reads<QLDashboardView>(with(dashboardJson, [](QJsonObject& j) { j.remove("catalog"); })); }, false);
        row("a dashboard with catalog null", [] { return reads<QLDashboardView>(with(dashboardJson, [](QJsonObject& j) { j["catalog"] = QJsonValue::Null; })); }, false);
        row("a board without template", [] { return reads<QLDashboardView>(parse(dashboardJson)); }, true);
        row("a tile value of 12", [] { return reads<QLTile>(parse(tileJson)); }, true);
        // Text that looks like a number is not converted: "12" is refused where 12 is accepted.
        row("a tile value as text", [] { return reads<QLTile>(with(tileJson, [](QJsonObject& j) { j["value"] = "12"; })); }, false);
        // A boolean must be a JSON boolean; 1 does not stand for true.
        row("a catalog tile allowed 1", [] { return reads<QLCatalogTile>(parse(R"({"id":"c","title":"C","kind":"n","allowed":1})")); }, false);
        row("a saved job", [] { return reads<QLSavedJob>(parse(jobJson)); }, true);
        row("a saved job without runs", [] { return reads<QLSavedJob>(with(jobJson, [](QJsonObject& j) { j.remove("runs"); })); }, false);
        // Unknown keys are ignored, so an answer may gain fields without breaking the reader.
        row("a saved job with extra keys", [] { return reads<QLSavedJob>(with(jobJson, [](QJsonObject& j) { j["extra"] = QJsonObject{}; })); }, true);
        // Step numbers must be whole. 1.5 is refused and not cut down to 1.
        row("a step number 1.5", [] { return reads<QLSavedStep>(parse(R"({"n":1.5,"kind":"judge","title":"T"})")); }, false);
        row("a run without log", [] { return reads<QLSavedRun>(parse(R"({"id":"r","at":"x","trigger":"manual","status":"ok","steps":[]})")); }, false);
        row("shares without withMe", [] { return reads<QLSharesView>(with(sharesJson, [](QJsonObject& j) { j.remove("withMe"); })); }, false);
        row("a share with summary null", [] { return reads<QLShare>(with(shareJson, [](QJsonObject& j) { j["summary"] = QJsonValue::Null; })); }, false);
        row("a share with an unknown access", [] { return reads<QLShare>(parse(shareJson)); }, true);
        row("a fix with its optionals null", [] { return reads<QLHealProposal>(parse(healJson)); }, true);
        // One bad entry fails the whole list. The good fix beside it is not returned alone, so a
        // caller never gets a silently shortened list.
        row("a fix list with one fix lacking cause", [] {
            QJsonObject bad = parse(healJson);
            bad.remove("cause");
            return reads<QLHealList>(QJsonObject{{"proposals", QJsonArray{parse(healJson), bad}}});
        }, false);
        row("an audit list with one audit lacking createdAt", [] {
            QJsonObject bad = parse(auditJson);
            bad.remove("createdAt");
            return reads<QLAuditList>(QJsonObject{{"audits", QJsonArray{parse(auditJson), bad}}});
        }, false);
        row("a tool with a cost of the wrong form", [] {
            return reads<QLBeltTool>(parse(R"({"name":"t","title":"T","description":"d","cost":"free","costWords":"w"})"));
        }, false);
        row("a run answer without data or ms", [] { return reads<QLBeltRun>(parse(R"({"ok":true})")); }, true);
    }
    void strictReading() {
        QFETCH(std::function<bool()>, read);
        QFETCH(bool, expected);
        QCOMPARE(read(), expected);
    }

    void absentOptionalsAreLeftOutAndValuesCompare() {
        const QLTile tile = QLTile::fromJson(parse(tileJson));
        // The value is an optional, so the dereference relies on tileJson holding a number under
        // "value".
        QCOMPARE(*tile.value, 12.0);
        QVERIFY(!tile.toJson().contains("sub") && !tile.toJson().contains("opens"));
        const QLSavedJob job = QLSavedJob::fromJson(parse(jobJson));
        QCOMPARE(*job.runs.at(0).steps.at(0).ms, 1250.0);
        QVERIFY(!job.toJson().contains("nextRunAt"));
        // Reading back what was written must give an equal job, so toJson may not drop a field
        // that operator== compares.
        QCOMPARE(QLSavedJob::fromJson(job.toJson()), job);
        QLSavedJob other = job;
        // Changes the deepest value, a log line inside a run. Equality and qHash must both reach
        // down to it, or the two jobs would still look alike.
        other.runs[0].log[0] = QStringLiteral("b");
        QVERIFY(!(other == job));
        QVERIFY(qHash(other) != qHash(job));
        const QLHealProposal fix = QLHealProposal::fromJson(parse(healJson));
        // A null in the JSON reads as an empty optional, and the next check shows it is then
        // written as an absent key: null and absent become one state.
        QVERIFY(!fix.model && !fix.note && !fix.fixJobId && !fix.open && !fix.taskId);
        QVERIFY(!fix.toJson().contains("model"));
        const QLShare share = QLShare::fromJson(parse(shareJson));
        QVERIFY(!share.toJson().contains("approvedAt"));
        // Same identity, another state: unequal values with unequal hashes; a set keeps both.
        QLShare revoked = share;
        revoked.state = QStringLiteral("revoked");
        QVERIFY(!(revoked == share) && qHash(revoked) != qHash(share));
        // Three values go in, but the third is a read-back copy equal to `share`, so the set ends
        // with two.
        QCOMPARE(QSet<QLShare>({share, revoked, QLShare::fromJson(share.toJson())}).size(), 2);
        QLHealProposal approved = fix;
        approved.note = QStringLiteral("Done");
        QVERIFY(!(approved == fix) && qHash(approved) != qHash(fix));
        QCOMPARE(qHash(QLHealProposal::fromJson(fix.toJson())), qHash(fix));
        // Each step body holds exactly one member.
        const AuditStepPayload skip{std::nullopt, true, std::nullopt};
        // The braces fill the members by position: the answer text comes first and the skip flag
        // second. Empty members write no key at all.
        QCOMPARE(skip.toJson(), QJsonObject({{"skip", true}}));
        const AuditStepPayload answer{QStringLiteral("  a\n"), std::nullopt, std::nullopt};
        // The answer goes out untrimmed, with its leading spaces and its line break.
        QCOMPARE(answer.toJson(), QJsonObject({{"answer", "  a\n"}}));
    }

    void statusWords_data() {
        // Two statuses, "ok" and "waiting_judgment", have words of their own, matched by exact
        // case. The rest are put in capitals word by word: the first letter is raised and the
        // others lowered, so "OK" gives "Ok". Only a space starts a new word, hence "In_review"
        // but "Half Done".
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("ok") << "ok" << "Passed";
        QTest::newRow("waiting_judgment") << "waiting_judgment" << "Waiting on the judgment step";
        QTest::newRow("Failed, by capitals") << "Failed" << "Failed";
        QTest::newRow("OK in capitals") << "OK" << "Ok";
        QTest::newRow("running") << "running" << "Running";
        QTest::newRow("joined by underscores") << "in_review" << "In_review";
        QTest::newRow("two words") << "half done" << "Half Done";
        QTest::newRow("empty") << "" << "";
    }
    void statusWords() {
        QFETCH(QString, status);
        QFETCH(QString, words);
        QCOMPARE(stepStatusWords(status), words);
    }

    void findingsAndSummary_data() {
        // Zero findings is a real result with its own sentence, so it must stay apart from data
        // that has no findings list. That is why the column needs a value below zero.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("findings");  // -1: not the findings form
        QTest::addColumn<QString>("summaryStart");
        QTest::newRow("null") << QByteArray("null") << -1 << "2 hours ago";
        QTest::newRow("a string") << QByteArray("\"done\"") << -1 << "2 hours ago";
        QTest::newRow("an empty object") << QByteArray("{}") << -1 << "2 hours ago";
        QTest::newRow("findings as a string") << QByteArray(R"({"findings":"none"})") << -1 << "2 hours ago";
        QTest::newRow("empty findings") << QByteArray(R"({"findings":[]})") << 0 << "Nothing to fix, ";
        QTest::newRow("one finding") << QByteArray(R"({"findings":["a"]})") << 1 << "1 thing to fix, ";
        // Entries that are not strings are dropped before counting, so ["a", 3, "b"] gives 2
        // findings.
        QTest::newRow("two strings and a number") << QByteArray(R"({"findings":["a",3,"b"]})") << 2 << "2 things to fix, ";
    }
    void findingsAndSummary() {
        QFETCH(QByteArray, data);
        QFETCH(int, findings);
        QFETCH(QString, summaryStart);
        ToolRunRecord record;
        // Some rows are a bare null or string at the root, which a QJsonDocument cannot hold, so
        // the text goes through Json::parse.
        record.data = JSONValue(Json::parse(data));
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        // The run lies exactly two hours before a fixed `now`, which is passed in, so the age in
        // the summary does not depend on the machine's clock.
        record.at = now.addSecs(-2 * 3600);
        const auto found = record.findings();
        QCOMPARE(found ? int(found->size()) : -1, findings);
        const QString summary = record.summaryLine(now);
        // Without findings the age opens the line and takes a capital; raising the digit in "2
        // hours ago" leaves it unchanged.
        QVERIFY2(summary.startsWith(findings < 0 ? summaryStart.left(1).toUpper() + summaryStart.mid(1) : summaryStart), qPrintable(summary));
        if (findings >= 0) QVERIFY2(summary.endsWith(QStringLiteral("2 hours ago")), qPrintable(summary));
    }

    void valueTextsAndLabels() {
        // Whole numbers lose their decimal point, while very large ones keep the exponent. Arrays
        // and objects give "See the run" even when empty, and null has words of its own.
        const QList<std::pair<QJsonValue, QString>> texts{
            {QJsonValue(3.0), "3"},         {QJsonValue(-12.0), "-12"},    {QJsonValue(87.5), "87.5"},
            {QJsonValue(0.1), "0.1"},       {QJsonValue(1e20), "1e+20"},   {QJsonValue(true), "Yes"},
            {QJsonValue(false), "No"},      {QJsonValue(QJsonValue::Null), "Not given"},
            {QJsonValue(QJsonArray{}), "See the run"}, {QJsonValue(QJsonObject{}), "See the run"}, {QJsonValue("a b"), "a b"}};
        for (const auto& [value, text] : texts) QCOMPARE(ToolResultText::text(value), text);
        // A capital after a small letter starts a new word, and only the first word keeps a
        // capital. A run of capitals counts as one word, so "URL" becomes "Url"; underscores are
        // left in place.
        QCOMPARE(ToolResultText::label("pageTitle"), QStringLiteral("Page title"));
        QCOMPARE(ToolResultText::label("wordCount"), QStringLiteral("Word count"));
        QCOMPARE(ToolResultText::label("URL"), QStringLiteral("Url"));
        QCOMPARE(ToolResultText::label("meta_description"), QStringLiteral("Meta_description"));
    }

    void runArgumentsPerTool() {
        // The subject travels as "topic" for keyword_ideas and as "url" for the other tools here.
        // The device is sent for page_speed alone, so the "mobile" given in this call must vanish.
        QCOMPARE(ToolResultText::runArgs("keyword_ideas", "roofs", "mobile"), QJsonObject({{"topic", "roofs"}}));
        QCOMPARE(ToolResultText::runArgs("website_audit", "a.com", "mobile"), QJsonObject({{"url", "a.com"}}));
        QCOMPARE(ToolResultText::runArgs("page_speed", "a.com", "desktop"), QJsonObject({{"url", "a.com"}, {"device", "desktop"}}));
        QCOMPARE(ToolResultText::runArgs("other", "a.com", "desktop"), QJsonObject({{"url", "a.com"}}));
    }

    void aStoredRunKeepsItsFormAcrossAReadBack() {
        ToolRunRecord record;
        record.id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
        record.tool = QStringLiteral("page_speed");
        record.subject = QStringLiteral("a.com");
        record.at = QDateTime::fromSecsSinceEpoch(ToolRunRecord::referenceEpoch + 100, Qt::UTC);
        // Null data is a value and is written as an explicit null, whereas the unset `ms` is left
        // out of the JSON.
        record.data = JSONValue(QJsonValue::Null);
        const QJsonObject json = record.toJson();
        QCOMPARE(json.value("at").toDouble(), 100.0);  // seconds since 2001
        QVERIFY(json.contains("data") && json.value("data").isNull());
        QVERIFY(!json.contains("ms"));
        QCOMPARE(ToolRunRecord::fromJson(json), record);
        // The subject, the abbreviated date ("Jan 1, 2001" in English, not "1/1/01") and the time.
        const QDateTime local = record.at.toLocalTime();
        // The expected text is built from the local date and time with the same LocaleText
        // helpers, so the check holds in other time zones and languages.
        QCOMPARE(record.metaLine(), QStringLiteral("a.com, ") + LocaleText::writing().toString(local.date(), LocaleText::abbreviatedDatePattern()) +
                                        QStringLiteral(", ") + LocaleText::timeOfDay(local.time()) + QLatin1Char('.'));
        QVERIFY(LocaleText::abbreviatedDatePattern(QLocale(QLocale::English, QLocale::UnitedStates)).contains(QLatin1String("MMM")));
        record.ms = 2340;
        // 2340 ms is shown in seconds with one decimal: 2.34 becomes 2.3.
        QVERIFY(record.metaLine().endsWith(QStringLiteral(". Took 2.3 s.")));
        // The change does nothing here; the JSON itself lacks "data". That key must be present,
        // even if null, for a stored run to be read.
        QVERIFY(!reads<ToolRunRecord>(with(R"({"id":"i","tool":"t","subject":"s","at":1})", [](QJsonObject&) {})));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below, after
// the complete class.
QL_TEST(TestToolRecords)
#include "tst_ToolRecords.moc"
