/*
 * Walks through the business profile, enrichment and leads as a client would, where the answer to
 * one request supplies the ids or sources for the next. Proposals from a read are confirmed by id,
 * and an offer from a free enrichment is sent back to buy the paid one. Each test has its own
 * session. The token goes with ordinary calls and the admin key with the switch.
 */
#include "Quorlith/Wire/BusinessProfileRecords.h"
#include "Quorlith/Wire/EnrichRecords.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Standin/StandinHarness.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTest>

using namespace StandinHarness;

// The stand-in's business, enrichment and lead routes, read with the client's own records: the demo
// profile, a read with its proposals and link problems, a confirm, an enrichment with its paid lookup,
// the leads, and the switch that takes enrichment off the server.
class TestBusinessRoutes : public QObject, StandinHarness::Session {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        const QString failed = open();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    void cleanup() { close(); }

    void demoProfileReadAndConfirm() {
        const BusinessProfileView profile = BusinessProfileView::fromJson(Json::parse(client->send("GET", "/api/world/business", token).body));
        QVERIFY(profile.fields.size() >= 8);
        QCOMPARE(profile.proposals.size(), 2);
        QVERIFY(profile.filled && profile.filled->total);
        QStringList sections;
        for (const auto& section : profile.sections()) sections.append(section.title);
        QVERIFY(sections.contains(QStringLiteral("When and where")) && sections.contains(QStringLiteral("People")));

        // The request mixes the three kinds of source: a website, further links and a file. The
        // links in the answer come back with the website first and then the links in the order
        // sent, which gives three.
        const QJsonObject read{{"website", "instagram.com/harborandpine"},
                               {"links", QJsonArray{"https://broken.test/menu", "https://harborandpine.test"}},
                               {"files", QJsonArray{QJsonObject{{"name", "menu.pdf"}, {"type", "application/pdf"}, {"data", "JVBERg=="}}}}};
        const BusinessProfileView answer = BusinessProfileView::fromJson(Json::parse(client->send("POST", "/api/world/business/read", token, read).body));
        // The profile began with 2 proposals, and after the read there are 3.
        QCOMPARE(answer.proposals.size(), 3);
        QCOMPARE(answer.links->size(), 3);
        // An action tells the user how to get past a link that could not be read: a screenshot for
        // the Instagram page, a look at the address for the broken one. The third link was read
        // and is simply ok.
        QCOMPARE(answer.links->at(0).action, std::optional<QString>(QStringLiteral("add_screenshot")));
        QCOMPARE(answer.links->at(1).action, std::optional<QString>(QStringLiteral("check_address")));
        QCOMPARE(answer.links->at(2).ok, std::optional<bool>(true));
        QCOMPARE(answer.files->first().name, QStringLiteral("menu.pdf"));

        // Two of the three proposals are confirmed by id, and the second is also given new words
        // under the same id.
        const QJsonObject confirm{{"ids", QJsonArray{answer.proposals.at(0).id, answer.proposals.at(1).id}},
                                  {"edits", QJsonObject{{answer.proposals.at(1).id, "Roasted by the water"}}}};
        const BusinessProfileView confirmed =
            BusinessProfileView::fromJson(Json::parse(client->send("POST", "/api/world/business/confirm", token, confirm).body));
        // No proposals remain, although only two of the three ids were sent.
        QVERIFY(confirmed.proposals.isEmpty());
        QCOMPARE(confirmed.problems->size(), 1);
        QString tagline;
        // The edited proposal is the tagline, so the field must hold the words from "edits" and
        // not those first proposed. A field without words would read as empty and fail the
        // comparison.
        for (const BusinessField& field : confirmed.fields)
            if (field.key == QLatin1String("tagline")) tagline = field.words.value_or(QString());
        QCOMPARE(tagline, QStringLiteral("Roasted by the water"));
    }

    void enrichmentWithItsPaidLookup() {
        const Answer ran = client->send("POST", "/api/world/enrich", token, QJsonObject{{"website", "tidewater.test"}});
        QCOMPARE(ran.status, 200);
        // The free lookup finds no phone but offers one paid source, which is the starting point
        // for the second request.
        const QLEnrichment free = QLEnrichment::fromJson(Json::parse(ran.body));
        QVERIFY(free.phones.isEmpty());
        QCOMPARE(free.emails.first().mailOk, std::optional<bool>(true));
        QCOMPARE(free.offers.size(), 1);
        QVERIFY(free.website->url.has_value());
        // Buying means repeating the same website with the offer's source in "paid". The phone
        // then appears, the cost is 0.12, and the offer is no longer made.
        const QLEnrichment paid = QLEnrichment::fromJson(Json::parse(
            client->send("POST", "/api/world/enrich", token, QJsonObject{{"website", "tidewater.test"}, {"paid", QJsonArray{free.offers.first().source}}}).body));
        QCOMPARE(paid.phones.size(), 1);
        QCOMPARE(paid.costUsd, 0.12);
        QVERIFY(paid.offers.isEmpty());
        // A company name of one space counts as no input at all.
        QCOMPARE(client->send("POST", "/api/world/enrich", token, QJsonObject{{"company", " "}}).status, 400);
    }

    void leadsAndTheirLatestEnrichment() {
        const QLLeadsEnvelope envelope = QLLeadsEnvelope::fromJson(Json::parse(client->send("GET", "/api/world/leads", token).body));
        QCOMPARE(envelope.leads->size(), 8);
        int phoneOnly = 0;
        // Counts leads known only by a phone number, the case where a client has no name, business
        // or email to show.
        for (const QLLead& lead : *envelope.leads)
            if (lead.phone && !lead.name && !lead.business && !lead.email) ++phoneOnly;
        QCOMPARE(phoneOnly, 1);
        // %3A is an encoded colon, so the subject is "lead:lead-1".
        const QString subject = QStringLiteral("/api/world/enrich?subject=lead%3Alead-1");
        // Checked before the enrichment runs, so that the result found by the same query
        // afterwards must come from this test's own request.
        QVERIFY(!QLEnrichLatest::fromJson(Json::parse(client->send("GET", subject, token).body)).enrichment);
        // Only the lead's id is sent; the company checked below is worked out from the lead.
        QCOMPARE(client->send("POST", "/api/world/enrich", token, QJsonObject{{"leadId", "lead-1"}}).status, 200);
        const QLEnrichLatest latest = QLEnrichLatest::fromJson(Json::parse(client->send("GET", subject, token).body));
        QCOMPARE(latest.enrichment->leadId, std::optional<QString>(QStringLiteral("lead-1")));
        QCOMPARE(latest.enrichment->company->value, QStringLiteral("Tidewater Bakery"));
    }

    void enrichmentCanBeTakenOff() {
        QCOMPARE(client->send("POST", "/standin/enrich/off", {}, QJsonObject{{"off", true}}, {{"x-standin-key", adminKey}}).status, 200);
        const Answer off = client->send("POST", "/api/world/enrich", token, QJsonObject{{"website", "a.test"}});
        QCOMPARE(off.status, 404);
        // The code in the body tells a client that the feature is not there, which a bare 404
        // would leave open.
        QCOMPARE(off.json().value("code").toString(), QStringLiteral("not_on_server"));
        // The switch covers enrichment alone, so leads still answer.
        QCOMPARE(client->send("GET", "/api/world/leads", token).status, 200);
        // The status of this call is not looked at; the 200 from the next request proves that the
        // switch went back.
        client->send("POST", "/standin/enrich/off", {}, QJsonObject{{"off", false}}, {{"x-standin-key", adminKey}});
        QCOMPARE(client->send("POST", "/api/world/enrich", token, QJsonObject{{"website", "a.test"}}).status, 200);
    }
};

QL_TEST(TestBusinessRoutes)
#include "tst_BusinessRoutes.moc"
