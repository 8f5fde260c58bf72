// The business profile's records and rules: the lenient reading of the profile, the sections, the
// places it was filled from, the social-link test, the split of website and links, and the sources'
// emptiness.

#include "Quorlith/Wire/BusinessProfileRecords.h"
#include "Quorlith/Wire/BusinessSources.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>

namespace {
// Takes the same two steps as a real answer, parse and then fromJson, so the raw strings below are
// read under the production rules.
BusinessProfileView profile(const char* json) { return BusinessProfileView::fromJson(Json::parse(QByteArray(json))); }
}  // namespace

// The tests run without a window or a service: JSON goes in through fromJson, and the resulting
// records are compared directly or through their derived answers such as sections(), checkCount()
// and fillFromSummary().
class TestBusinessRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectGivesDefaults() {
        const BusinessProfileView p = profile("{}");
        QCOMPARE(p, BusinessProfileView{});
        QVERIFY(p.fields.isEmpty() && p.proposals.isEmpty() && !p.links && !p.filled && !p.toCheck);
        QVERIFY(p.sections().isEmpty());
        // Leniency covers the keys inside the object. A profile that is no object at all still
        // throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, BusinessProfileView::fromJson(QJsonValue(QStringLiteral("x"))));
    }

    // Three strengths of leniency are pinned here. Lists of fields and links lose just the bad
    // element, toCheck and problems vanish whole when one part is bad, and a bad single value such
    // as found reads as absent. None of these stops the other keys from being read.
    void profileIsReadKeyByKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("hasToCheck");
        QTest::addColumn<int>("links");  // -1: none
        QTest::addColumn<bool>("hasProblems");
        QTest::addColumn<bool>("hasFound");
        // "b" has no title, so two of the three fields remain.
        QTest::newRow("bad field dropped") << QByteArray(R"({"fields":[{"key":"a","title":"A"},{"key":"b"},{"key":"c","title":"C"}]})") << 2 << false << -1 << false << false;
        QTest::newRow("fields not a list") << QByteArray(R"({"fields":"x","found":2})") << 0 << false << -1 << false << true;
        // The second line has no words, and that takes the whole toCheck away, count included. The
        // next row is the same object without the bad line.
        QTest::newRow("one bad check line") << QByteArray(R"({"toCheck":{"count":2,"lines":[{"words":"a"},{"field":"x"}]}})") << 0 << false << -1 << false << false;
        QTest::newRow("good toCheck") << QByteArray(R"({"toCheck":{"count":2,"lines":[{"words":"a"}]}})") << 0 << true << -1 << false << false;
        // A present but empty list must stay apart from an absent one, hence 0 here and -1 in the
        // row after it.
        QTest::newRow("empty links") << QByteArray(R"({"links":[]})") << 0 << false << 0 << false << false;
        QTest::newRow("links a text") << QByteArray(R"({"links":"x"})") << 0 << false << -1 << false << false;
        // 2.5 is no whole number, so the first link is dropped and one is left.
        QTest::newRow("link with fraction dropped") << QByteArray(R"({"links":[{"url":"a","found":2.5},{"url":"b","found":2}]})") << 0 << false << 1 << false << false;
        QTest::newRow("mixed problems") << QByteArray(R"({"problems":["a",2]})") << 0 << false << -1 << false << false;
        QTest::newRow("problems") << QByteArray(R"({"problems":["a","b"]})") << 0 << false << -1 << true << false;
        QTest::newRow("found with fraction") << QByteArray(R"({"found":2.5,"fields":[{"key":"a","title":"A"}]})") << 1 << false << -1 << false << false;
    }
    void profileIsReadKeyByKey() {
        QFETCH(QByteArray, json);
        const BusinessProfileView p = BusinessProfileView::fromJson(Json::parse(json));
        QFETCH(int, fields);
        QFETCH(bool, hasToCheck);
        QFETCH(int, links);
        QFETCH(bool, hasProblems);
        QFETCH(bool, hasFound);
        QCOMPARE(p.fields.size(), fields);
        QCOMPARE(p.toCheck.has_value(), hasToCheck);
        QCOMPARE(p.links ? int(p.links->size()) : -1, links);
        QCOMPARE(p.problems.has_value(), hasProblems);
        QCOMPARE(p.found.has_value(), hasFound);
    }

    void fieldValuesAndSources() {
        const BusinessProfileView p = profile(
            R"({"fields":[{"key":"a","title":"A","value":null},{"key":"b","title":"B","value":[1,"x"],"source":{"label":"Site"}}],)"
            R"("filled":{"filled":"3","total":5}})");
        // A JSON null is read as no value, the same as a missing key.
        QCOMPARE(p.fields.at(0).value, std::nullopt);
        QCOMPARE(p.fields.at(1).value->kind(), JSONValue::Kind::array);
        QCOMPARE(p.fields.at(1).source->label, std::optional<QString>(QStringLiteral("Site")));
        QCOMPARE(p.filled, std::nullopt);  // a count given as text makes the whole meter absent
        // The members are given by position and the third is the label. The absent ones are left
        // out of the JSON rather than written as null.
        const BusinessSource labelled{std::nullopt, std::nullopt, QStringLiteral("Site"), std::nullopt};
        QCOMPARE(labelled.toJson(), QJsonObject({{QStringLiteral("label"), QStringLiteral("Site")}}));
    }

    // Equal records must have equal hashes, or a QSet would keep both. The two profiles below
    // differ in member order and in 1 against 1.0 and 2 against 2.0, so a hash taken over the raw
    // text would tell them apart.
    void equalRecordsHashAlike() {
        // Values equal as JSONValue compares them (1 and 1.0, members in another order) key one set entry.
        const BusinessProfileView a = profile(
            R"({"fields":[{"key":"hours","title":"Hours","value":[{"open":"09:00","n":1}],"source":{"kind":"web"}}],)"
            R"("proposals":[{"id":"p","field":"hours","value":{"a":1,"b":[2]}}],"links":[{"url":"u","found":2}]})");
        const BusinessProfileView b = profile(
            R"({"fields":[{"key":"hours","title":"Hours","value":[{"n":1.0,"open":"09:00"}],"source":{"kind":"web"}}],)"
            R"("proposals":[{"id":"p","field":"hours","value":{"b":[2.0],"a":1}}],"links":[{"url":"u","found":2}]})");
        QCOMPARE(a.fields, b.fields);
        QCOMPARE(qHash(a.fields.first()), qHash(b.fields.first()));
        QCOMPARE(qHash(a.proposals.first()), qHash(b.proposals.first()));
        QCOMPARE(QSet<BusinessField>({a.fields.first(), b.fields.first()}).size(), 1);
        QCOMPARE(qHash(a.links->first()), qHash(b.links->first()));
        // An absent member and a present empty one are told apart.
        const BusinessSource none{}, emptyLabel{std::nullopt, std::nullopt, QString(), std::nullopt};
        QVERIFY(qHash(none) != qHash(emptyLabel));
    }

    // Sections come in a fixed order, not in the order of the input: "What you sell" precedes
    // "People" although its field is last. Inside a section the input order holds. A field with no
    // group goes to "Basics", and a group that does not match exactly, such as "basics" or "Odd",
    // goes to "More".
    void sections() {
        const BusinessProfileView p = profile(
            R"({"fields":[{"key":"a","title":"A"},{"key":"b","title":"B","group":"People"},{"key":"c","title":"C","group":"basics"},)"
            R"({"key":"d","title":"D","group":"Basics"},{"key":"e","title":"E","group":"Odd"},{"key":"f","title":"F","group":"What you sell"}]})");
        QStringList seen;
        for (const BusinessProfileView::Section& section : p.sections()) {
            QStringList keys;
            for (const BusinessField& f : section.fields) keys.append(f.key);
            // Title and keys are flattened into one text per section, so a single comparison
            // checks order, titles and membership together.
            seen.append(section.title + QLatin1Char(':') + keys.join(QLatin1Char(',')));
        }
        QCOMPARE(seen, QStringList({QStringLiteral("Basics:a,d"), QStringLiteral("What you sell:f"), QStringLiteral("People:b"),
                                    QStringLiteral("More:c,e")}));
        // The one field has an unknown group, and one section comes back: sections with no fields
        // are left out.
        QCOMPARE(profile(R"({"fields":[{"key":"x","title":"X","group":"Other"}]})").sections().size(), 1);
    }

    // The count in toCheck wins over the number of proposals, even when it is 0. The proposals are
    // counted when toCheck is missing or, as in the last case, carries no count.
    void checkCount() {
        QCOMPARE(profile(R"({"proposals":[{"id":"1","field":"a"},{"id":"2","field":"b"}]})").checkCount(), 2);
        QCOMPARE(profile(R"({"toCheck":{"count":0},"proposals":[{"id":"1","field":"a"}]})").checkCount(), 0);
        QCOMPARE(profile(R"({"toCheck":{"title":"t"},"proposals":[{"id":"1","field":"a"}]})").checkCount(), 1);
    }

    void fillFromSummary_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("summary");
        // A place with no reading time, or with one that cannot be parsed as in the next row, is
        // passed over. If none is left the summary falls back to the general words.
        QTest::newRow("none") << QByteArray(R"({"fillFrom":[{"kind":"w","title":"Website"}]})") << QStringLiteral("Links, files or photos");
        QTest::newRow("unreadable") << QByteArray(R"({"fillFrom":[{"kind":"w","title":"Website","lastRead":"soon"}]})") << QStringLiteral("Links, files or photos");
        // Noon UTC falls on the same calendar day at every offset from -12:00 to just under
        // +12:00, which keeps "Mar 4" steady across those zones.
        QTest::newRow("one") << QByteArray(R"({"fillFrom":[{"kind":"w","title":"Website","lastRead":"2026-03-04T12:00:00Z"}]})")
                             << QStringLiteral("Website, last read Mar 4");
        QTest::newRow("two, with and without fractions")
            << QByteArray(R"({"fillFrom":[{"kind":"w","title":"Website","lastRead":"2026-03-04T12:00:00.250Z"},{"kind":"x","title":"Skipped"},)"
                          R"({"kind":"m","title":"Menu","lastRead":"2026-03-05T12:00:00Z"}]})")
            << QStringLiteral("Website, last read Mar 4. Menu, last read Mar 5");
    }
    void fillFromSummary() {
        QFETCH(QByteArray, json);
        QFETCH(QString, summary);
        // The locale is fixed so that the month name and the order "Mar 4" do not depend on the
        // machine's settings.
        QCOMPARE(BusinessProfileView::fromJson(Json::parse(json)).fillFromSummary(QLocale(QLocale::English, QLocale::UnitedStates)), summary);
    }

    void socialOrMapsLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("social");
        QTest::newRow("blank") << QStringLiteral(" \t ") << false;
        QTest::newRow("upper, spaces, no scheme, www") << QStringLiteral("  WWW.Instagram.COM/harbor ") << true;
        QTest::newRow("sub-domain") << QStringLiteral("m.facebook.com/x") << true;
        // The host ends in the letters "facebook.com" but not after a dot, so a plain suffix test
        // would wrongly accept it. The sub-domain row above shows the accepted form.
        QTest::newRow("look-alike suffix") << QStringLiteral("notfacebook.com/x") << false;
        // For Google the path decides: /maps on a national domain counts, while /search in the
        // next row does not, nor does the maps sub-domain without that path.
        QTest::newRow("google maps") << QStringLiteral("https://www.google.de/maps/place/x") << true;
        QTest::newRow("google search") << QStringLiteral("google.com/search?q=x") << false;
        QTest::newRow("maps sub-domain") << QStringLiteral("maps.google.com/x") << false;
        QTest::newRow("http scheme kept") << QStringLiteral("http://yelp.com/biz/x") << true;
        QTest::newRow("own site") << QStringLiteral("harborandpine.test") << false;
    }
    void socialOrMapsLinks() {
        QFETCH(QString, link);
        QFETCH(bool, social);
        QCOMPARE(isSocialOrMapsLink(link), social);
    }

    void splitWebsiteAndLinks() {
        const QStringList links{QStringLiteral(" a "), QString(), QStringLiteral("b")};
        // The leading :: is needed because this slot has the same name and would hide the free
        // function. A blank website becomes absent, and the links are trimmed with the empty one
        // dropped.
        QCOMPARE(::splitWebsiteAndLinks(QStringLiteral("  "), links), (ReadTargets{std::nullopt, {QStringLiteral("a"), QStringLiteral("b")}}));
        // A social link typed as the website moves to the front of the links and leaves the
        // website absent.
        QCOMPARE(::splitWebsiteAndLinks(QStringLiteral(" instagram.com/h "), {QStringLiteral("c")}),
                 (ReadTargets{std::nullopt, {QStringLiteral("instagram.com/h"), QStringLiteral("c")}}));
        // An own site is trimmed but keeps its letter case.
        QCOMPARE(::splitWebsiteAndLinks(QStringLiteral(" Harbor.Test "), {}), (ReadTargets{QStringLiteral("Harbor.Test"), {}}));
        // Blanks are tabs and spaces only: a line break stays.
        QCOMPARE(cleanedLinks({QStringLiteral("a\n ")}), QStringList{QStringLiteral("a\n")});
    }

    void sourcesEmptiness() {
        BusinessSources sources;
        sources.website = QStringLiteral(" \t");
        sources.links = {QString(), QStringLiteral("  ")};
        QVERIFY(sources.isEmpty());
        // A default-made file with no name and no bytes already counts as a source: emptiness asks
        // whether there is a file, not what it holds.
        sources.files.append(BusinessSources::File{});
        QVERIFY(!sources.isEmpty());
        QCOMPARE(totalFileBytes({}), 0);
        QCOMPARE(totalFileBytes({BusinessSources::File{QUuid(), {}, {}, QByteArray(1000, 'a'), false},
                                 BusinessSources::File{QUuid(), {}, {}, QByteArray(2500, 'b'), false}}),
                 3500);
    }
};

QL_TEST(TestBusinessRecords)
#include "tst_BusinessRecords.moc"
