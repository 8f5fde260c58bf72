// The enrichment and lead records: strict reading, the empty request, the labels and the money text.

#include "Quorlith/Wire/EnrichRecords.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {
// A whole enrichment with every required key; `change` edits it before it is read.
QJsonObject enrichment() {
    // The lists are present but empty and no optional key such as company or model is set, so a
    // test that changes one key knows that key alone decided the outcome.
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("e1")},     {QStringLiteral("subject"), QStringLiteral("s")},
                       {QStringLiteral("phones"), QJsonArray{}},         {QStringLiteral("emails"), QJsonArray{}},
                       {QStringLiteral("socials"), QJsonArray{}},        {QStringLiteral("sources"), QJsonArray{}},
                       {QStringLiteral("offers"), QJsonArray{}},         {QStringLiteral("costUsd"), 0},
                       {QStringLiteral("checkedAt"), QStringLiteral("t")}, {QStringLiteral("checkedBy"), QStringLiteral("b")},
                       {QStringLiteral("saved"), true}};
}
}  // namespace

// The slots share no state: each builds its records afresh, mostly from enrichment(), so they can
// run singly or in any order. Strict reading is tested first, then writing, comparing and hashing,
// then the request and the words shown to people.
class TestEnrichRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs enrichmentIsStrict once for each row here, pairing the two by the _data suffix.
    // A row names one key, the value it gets and whether the record may still be read.
    void enrichmentIsStrict_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");  // Undefined: the key removed
        QTest::addColumn<bool>("reads");
        // A required list must be there even when it has nothing in it: the base record's empty
        // array reads, while a missing key and a null are both refused.
        QTest::newRow("no phones") << QStringLiteral("phones") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null phones") << QStringLiteral("phones") << QJsonValue(QJsonValue::Null) << false;
        // Text is not converted to a number, so "0" is refused where the number 0 is accepted.
        QTest::newRow("cost as text") << QStringLiteral("costUsd") << QJsonValue(QStringLiteral("0")) << false;
        QTest::newRow("cost 0.0") << QStringLiteral("costUsd") << QJsonValue(0.0) << true;
        // Only model is set to null here. Null is allowed for this optional key, unlike for phones
        // above.
        QTest::newRow("null lead and model") << QStringLiteral("model") << QJsonValue(QJsonValue::Null) << true;
        // Being optional excuses absence, not a wrong type: a company that is a bare 3 instead of
        // an object fails the whole enrichment.
        QTest::newRow("optional fact of the wrong type") << QStringLiteral("company") << QJsonValue(3) << false;
        QTest::newRow("run without detail")
            << QStringLiteral("sources")
            << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("r")}, {QStringLiteral("name"), QStringLiteral("n")},
                                                 {QStringLiteral("state"), QStringLiteral("used")}, {QStringLiteral("paid"), false}}})
            << false;
        // Differs from the row above only in having a detail, and that is an empty string. So
        // detail is required but may be empty, while a run's costUsd may be left out.
        QTest::newRow("run without cost")
            << QStringLiteral("sources")
            << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("r")}, {QStringLiteral("name"), QStringLiteral("n")},
                                                 {QStringLiteral("state"), QStringLiteral("used")}, {QStringLiteral("detail"), QString()},
                                                 {QStringLiteral("paid"), false}}})
            << true;
    }
    void enrichmentIsStrict() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QJsonObject json = enrichment();
        // Undefined stands for a key that is not there, while Null stays in the object as a value,
        // which keeps "no phones" and "null phones" two separate cases.
        if (value.isUndefined()) json.remove(key);
        else json.insert(key, value);
        // A flag lets one body serve both the rows that must read and those that must throw. Only
        // DecodingError counts as a refusal; another exception is not taken for one.
        bool read = true;
        try {
            (void)QLEnrichment::fromJson(json);
        } catch (const DecodingError&) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    void emailsLatestAndLeads() {
        // mailOk has three states: without the key it is nullopt, which must not be confused with
        // a false that the service really sent.
        const QLEnrichEmail unknown = QLEnrichEmail::fromJson(QJsonObject{{QStringLiteral("value"), QStringLiteral("a@b")}, {QStringLiteral("source"), QStringLiteral("dns")}});
        QCOMPARE(unknown.mailOk, std::nullopt);
        // No enrichment yet is a normal answer, written either as an empty object or as an
        // explicit null, and neither throws.
        QCOMPARE(QLEnrichLatest::fromJson(QJsonObject{}).enrichment, std::nullopt);
        QCOMPARE(QLEnrichLatest::fromJson(QJsonObject{{QStringLiteral("enrichment"), QJsonValue::Null}}).enrichment, std::nullopt);
        QCOMPARE(QLLeadsEnvelope::fromJson(QJsonObject{}).leads, std::nullopt);
        // This lead lacks only its source. One bad lead makes the whole envelope throw; it is not
        // skipped to save the others.
        const QJsonObject noSource{{QStringLiteral("id"), QStringLiteral("l")}, {QStringLiteral("createdAt"), QStringLiteral("t")}};
        QVERIFY_THROWS_EXCEPTION(DecodingError, QLLeadsEnvelope::fromJson(QJsonObject{{QStringLiteral("leads"), QJsonArray{noSource}}}));
    }

    void answersWriteBackAsTheyReadAndHashByValue() {
        QJsonObject json = enrichment();
        // From here each list gets one entry and company is filled, so the round trip below passes
        // through the nested records too, not just the top level.
        json.insert(QStringLiteral("company"), QJsonObject{{QStringLiteral("value"), QStringLiteral("Tidewater")}, {QStringLiteral("source"), QStringLiteral("input")}});
        // mailOk is false on purpose: a false must be written back, and would be lost if the
        // writer treated it like an absent value.
        json.insert(QStringLiteral("emails"), QJsonArray{QJsonObject{{QStringLiteral("value"), QStringLiteral("a@b")}, {QStringLiteral("source"), QStringLiteral("dns")}, {QStringLiteral("mailOk"), false}}});
        json.insert(QStringLiteral("socials"), QJsonArray{QJsonObject{{QStringLiteral("value"), QStringLiteral("x.com/t")}, {QStringLiteral("source"), QStringLiteral("website")}, {QStringLiteral("network"), QStringLiteral("x")}}});
        json.insert(QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("r")}, {QStringLiteral("name"), QStringLiteral("n")}, {QStringLiteral("state"), QStringLiteral("used")}, {QStringLiteral("detail"), QString()}, {QStringLiteral("paid"), true}, {QStringLiteral("costUsd"), 0.02}}});
        json.insert(QStringLiteral("offers"), QJsonArray{QJsonObject{{QStringLiteral("source"), QStringLiteral("outscraper")}, {QStringLiteral("name"), QStringLiteral("Maps")}, {QStringLiteral("fills"), QJsonArray{QStringLiteral("phone")}}, {QStringLiteral("estimateUsd"), 0.05}, {QStringLiteral("words"), QStringLiteral("w")}}});
        const QLEnrichment read = QLEnrichment::fromJson(json);
        // Written back: the same keys, absent optionals left out (never null), lists whole.
        QCOMPARE(read.toJson(), json);
        // The line above compares JSON; this one compares records, so a field that operator==
        // looks at must survive writing and reading again.
        QCOMPARE(QLEnrichment::fromJson(read.toJson()), read);
        // Changing one optional inside a list entry, from false to true, must show in both
        // operator== and qHash, so both have to look inside the lists.
        QLEnrichment other = read;
        other.emails[0].mailOk = true;
        QVERIFY(!(other == read) && qHash(other) != qHash(read));
        // 0 and 0.0 are one value, so they hash alike.
        QLEnrichment zero = read;
        // -0.0 equals 0 but has a different bit pattern, so a hash taken over the raw bytes would
        // differ. Equal records with unequal hashes would break lookups in QHash and QSet.
        zero.costUsd = -0.0;
        QCOMPARE(qHash(zero), qHash(read));

        // Holds just the keys this lead needs, so the comparison below also shows that unset
        // optionals such as name are not written.
        const QJsonObject lead{{QStringLiteral("id"), QStringLiteral("l")}, {QStringLiteral("source"), QStringLiteral("web")}, {QStringLiteral("createdAt"), QStringLiteral("t")}};
        QCOMPARE(QLLead::fromJson(lead).toJson(), lead);
        QCOMPARE(QLLeadsEnvelope{}.toJson(), QJsonObject());
        QCOMPARE(QLEnrichLatest{}.toJson(), QJsonObject());
        QLLead named = QLLead::fromJson(lead);
        named.name = QStringLiteral("Ana");
        QVERIFY(qHash(named) != qHash(QLLead::fromJson(lead)));
    }

    // A request is empty when nothing in it says who to look up. Phone, location and paid sources
    // do not count by themselves, and a website of only whitespace counts as blank.
    void requestEmptinessAndBody() {
        QLEnrichRequest request;
        request.phone = QStringLiteral("555");
        request.location = QStringLiteral("Portland");
        request.paid = QStringList{QStringLiteral("google_places")};
        request.website = QStringLiteral(" \n\t");
        QVERIFY(request.isEmpty());
        // The other fields stay as they were, so the lead id alone turns the request from empty to
        // not empty.
        request.leadId = QStringLiteral("l1");
        QVERIFY(!request.isEmpty());
        QLEnrichRequest company;
        company.company = QStringLiteral("  Tidewater  ");
        // A paid list that is set but empty must not reach the body: the cleaned request below
        // writes company only, with its outer spaces gone.
        company.paid = QStringList{};
        QVERIFY(!company.isEmpty());
        QCOMPARE(company.cleaned().toJson(), QJsonObject({{QStringLiteral("company"), QStringLiteral("Tidewater")}}));
        QLEnrichRequest website;
        website.website = QStringLiteral("a.test");
        QCOMPARE(website.toJson().keys(), QStringList{QStringLiteral("website")});
    }

    // The label functions run while the table is built, so each row already holds the finished
    // text and labels() only compares two strings.
    void labels_data() {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("shown");
        QTest::newRow("source") << enrichSourceLabel(QStringLiteral("rdap")) << QStringLiteral("The public domain record");
        // Source names are matched by exact case, and one without a match is shown as it came,
        // like crm in the next row.
        QTest::newRow("source, case kept") << enrichSourceLabel(QStringLiteral("Website")) << QStringLiteral("Website");
        QTest::newRow("source, unknown") << enrichSourceLabel(QStringLiteral("crm")) << QStringLiteral("crm");
        // The inner capital needs a table entry, since raising just the first letter would give
        // "Linkedin". Facebook below needs no more than that.
        QTest::newRow("network, table") << socialNetworkLabel(QStringLiteral("linkedin")) << QStringLiteral("LinkedIn");
        QTest::newRow("network, capitalised") << socialNetworkLabel(QStringLiteral("facebook")) << QStringLiteral("Facebook");
        QTest::newRow("network, upper X") << socialNetworkLabel(QStringLiteral("X")) << QStringLiteral("X");
        // An empty name has no first letter to raise and must come back empty.
        QTest::newRow("network, empty") << socialNetworkLabel(QString()) << QString();
        QTest::newRow("money, half") << enrichMoney(0.5) << QStringLiteral("$0.50");
        QTest::newRow("money, no grouping") << enrichMoney(1234.5) << QStringLiteral("$1234.50");
        // Amounts are rounded to two decimals, so 0.004 is shown as $0.00 although it is not zero.
        QTest::newRow("money, rounds down") << enrichMoney(0.004) << QStringLiteral("$0.00");
    }
    void labels() {
        QFETCH(QString, made);
        QFETCH(QString, shown);
        QCOMPARE(made, shown);
    }

    // German writes this amount as 1.234,50, so a formatter that followed the default locale would
    // fail here.
    void moneyIgnoresTheLocale() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString shown = enrichMoney(1234.5);
        // Restored before the comparison because a failing QCOMPARE returns at once, which would
        // leave the German default in place for whatever runs later.
        QLocale::setDefault(before);
        QCOMPARE(shown, QStringLiteral("$1234.50"));
    }
};

QL_TEST(TestEnrichRecords)
#include "tst_EnrichRecords.moc"
