// The first run's records and pure rules: lenient answers and strict drafts and arrivals, the failure
// lines, the link text, the social-link test, the sentences, and the pending setup's record and labels.

#include "Quorlith/Stores/FirstRun/PendingSetup.h"
#include "Quorlith/Wire/BusinessSources.h"
#include "Quorlith/Wire/FirstRunRecords.h"
#include "Quorlith/Wire/FirstRunTexts.h"
#include "Quorlith/Wire/LinkText.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Checks the plain records and text rules of the first run with no window or service involved.
// JSON text goes in through parse, and the slots compare the decoded record, its cleaned values or
// a sentence built from it with literals. Decoding comes in two kinds: the answer is lenient and
// turns a bad key into an absent value, while drafts, arrivals and the quick start throw
// DecodingError. Slots that touch files or preferences make their own temporary place, so none
// depends on another having run. The metatype line lets a FirstRunFailure be a column of a test
// table.
Q_DECLARE_METATYPE(FirstRunFailure)

namespace {
// The QByteArray is built from the pointer alone, so the text ends at its first zero byte and a
// literal cannot carry one.
QJsonValue parse(const char* text) { return Json::parse(QByteArray(text)); }
}

// QTest finds the private slots through the meta-object, which is why the class needs Q_OBJECT and
// the moc include at the end. A slot ending in _data fills the table for the slot of the same
// name.
class TestFirstRunRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One answer mixes good and bad keys to show that a key is judged alone: a wrong one becomes
    // nullopt and leaves its neighbours as they were.
    void answerIsReadKeyByKey() {
        const FirstRunAnswer a = FirstRunAnswer::fromJson(parse(
            R"({"business":42,"website":"w","found":[1,"x",null],"pages":[{"id":"p","title":3}],"wrote":["a"],)"
            R"("facts":{"offers":["x",2]},"brand":{"logoUrl":"l"},"approvalId":"ap","ms":{"read":12}})"));
        // The business came as the number 42, which is not turned into a text.
        QCOMPARE(a.business, std::nullopt);
        QCOMPARE(a.website, std::optional<QString>(QStringLiteral("w")));
        // An array is read as a count of its entries, whatever they hold: [1,"x",null] gives 3.
        QCOMPARE(a.found, std::optional<qint64>(3));
        QCOMPARE(a.pages, std::nullopt);           // one bad page drops the list
        QCOMPARE(a.facts, std::nullopt);           // one bad offer drops the facts
        QCOMPARE(a.wrote, std::optional<QStringList>(QStringList{QStringLiteral("a")}));
        QCOMPARE(a.brand->logoUrl, std::optional<QString>(QStringLiteral("l")));
        QCOMPARE(a.ms->read, std::optional<double>(12));
        // A digit inside a text is not converted, so "3" leaves the count absent.
        QCOMPARE(FirstRunAnswer::fromJson(parse(R"({"found":"3","approvalId":"x"})")).found, std::nullopt);

        // A page without an id takes its title as id, so {"title":"T"} has the id "T". It does not
        // work the other way round: {"id":"i"} keeps an empty title. An empty object is still a
        // page, with both empty.
        const auto pages = FirstRunAnswer::fromJson(parse(R"({"pages":[{"title":"T"},{},{"id":"i"}]})")).pages.value();
        QCOMPARE(pages.at(0).id, QStringLiteral("T"));
        QCOMPARE(pages.at(1).id, QString());
        QCOMPARE(pages.at(2).title, QString());
        // Leniency covers the keys, not the root: an array in place of the object throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, FirstRunAnswer::fromJson(parse("[]")));
    }

    void learnedNothingAndCleanValues() {
        const FirstRunAnswer blank = FirstRunAnswer::fromJson(parse(R"({"facts":{"offers":["  ","\t"],"phone":"\n","about":"\n"}})"));
        QVERIFY(blank.learnedNothing() == false);  // a phone of one line break is kept (only blanks trimmed)
        QCOMPARE(blank.cleanPhone(), std::optional<QString>(QStringLiteral("\n")));
        // The about text loses line breaks as well as blanks, so the same "\n" that stays as a
        // phone is nothing here.
        QCOMPARE(blank.cleanAbout(), std::nullopt);
        // Offers count after cleaning, so a list that holds only blanks and a tab teaches nothing.
        QVERIFY(FirstRunAnswer::fromJson(parse(R"({"facts":{"offers":["  ","\t"]}})")).learnedNothing());
        // One written entry is enough to have learned something, even beside blank offers.
        QVERIFY(!FirstRunAnswer::fromJson(parse(R"({"facts":{"offers":["  "]},"wrote":["x"]})")).learnedNothing());
        // Entries are trimmed first and dropped when empty: " a ", "" and "b" with a no-break
        // space become two offers, "a" and "b".
        QCOMPARE(FirstRunAnswer::fromJson(parse(R"({"facts":{"offers":[" a ","","b\u00A0"]}})")).cleanOffers(),
                 QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    }

    void draftAndArrivalAreStrict() {
        // The whole object is compared, so a fresh draft must write all seven keys, the empty
        // texts and the false included, and no eighth one.
        QCOMPARE(FirstRunDraft().toJson(),
                 parse(R"({"screen":"birth","botName":"","botShape":"squircle","botColor":"blue","link":"","about":"","useSentence":false})").toObject());
        // Only useSentence is absent here, and that alone rejects the draft; no default is filled
        // in.
        QVERIFY_THROWS_EXCEPTION(DecodingError, FirstRunDraft::fromJson(parse(
            R"({"screen":"show","botName":"","botShape":"s","botColor":"b","link":"","about":""})")));
        const QTemporaryDir dir;
        FirstRunDraft draft;
        draft.screen = QStringLiteral("work");
        draft.link = QStringLiteral("a.com");
        draft.useSentence = true;
        // The subfolder does not exist yet, so save has to create it before it writes the file.
        draft.save(dir.path() + QStringLiteral("/made"));
        QCOMPARE(FirstRunDraft::load(dir.path() + QStringLiteral("/made")), std::optional<FirstRunDraft>(draft));
        // In QFileDevice::Permissions the mask 0x0077 covers the group (0x0070) and other (0x0007)
        // bits. None may be set, which leaves the draft to its owner.
        QCOMPARE(QFileInfo(dir.path() + QStringLiteral("/made/quorlith-firstrun.json")).permissions() & 0x0077, QFileDevice::Permissions());
        FirstRunDraft::removeFile(dir.path() + QStringLiteral("/made"));
        // A missing file is an ordinary state: load answers nullopt and does not throw.
        QCOMPARE(FirstRunDraft::load(dir.path() + QStringLiteral("/made")), std::nullopt);

        const FirstRunArrival arrival = FirstRunArrival::fromJson(parse(R"({"business":"B","pages":[],"wrote":[],"found":2,"at":1.5})"));
        // The host is the one key absent from this record, and it may be; it reads as nullopt.
        QCOMPARE(arrival.host, std::nullopt);
        QCOMPARE(arrival.at, 1.5);
        // Writing and reading again must give an equal record, including the host that was not
        // there.
        QCOMPARE(FirstRunArrival::fromJson(arrival.toJson()), arrival);
        // Unlike the host, found is required, and leaving it out throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, FirstRunArrival::fromJson(parse(R"({"business":"B","pages":[],"wrote":[],"at":1})")));
    }

    // Literals streamed into a row are stored as QString, so they fit the text columns without a
    // wrapper.
    void failureLines_data() {
        QTest::addColumn<FirstRunFailure>("failure");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("advice");
        QTest::newRow("unreachable") << FirstRunFailure::unreachable(QStringLiteral("your files")) << "I could not open your files."
                                     << "Check the address, or show me something else.";
        // An empty server text falls back to the general advice; the next row shows that a given
        // text replaces the advice while the headline stays.
        QTest::newRow("server empty") << FirstRunFailure::server(QString()) << "I could not finish that." << "Try again in a moment.";
        QTest::newRow("server text") << FirstRunFailure::server(QStringLiteral("Slow down.")) << "I could not finish that." << "Slow down.";
        QTest::newRow("blocked") << FirstRunFailure::of(FirstRunFailure::Kind::blocked) << "I could not read that page."
                                 << "Some social pages block reading. A screenshot of it works.";
        // This kind has a headline but no advice, so an empty advice is a valid result. The last
        // row is the opposite case, with advice and no headline.
        QTest::newRow("needsAI") << FirstRunFailure::of(FirstRunFailure::Kind::needsAI) << "I need an AI to read photos and files." << "";
        QTest::newRow("offline") << FirstRunFailure::of(FirstRunFailure::Kind::offline) << "You are offline."
                                 << "I will pick this up when you are back.";
        QTest::newRow("empty") << FirstRunFailure::of(FirstRunFailure::Kind::empty) << ""
                               << "The page did not say much. Tell me what you do.";
    }
    void failureLines() {
        QFETCH(FirstRunFailure, failure);
        QFETCH(QString, headline);
        QFETCH(QString, advice);
        QCOMPARE(failure.headline(), headline);
        QCOMPARE(failure.advice(), advice);
    }

    // An id is the kind's prefix followed by the row's own key or id. A dotted id is kept whole,
    // so "page.p" becomes "did.page.p".
    void rowIdentities() {
        FirstRunRow::Found logo;
        logo.key = QStringLiteral("logo");
        FirstRunRow::Did page;
        page.id = QStringLiteral("page.p");
        const FirstRunRow first{FirstRunRow::Needs{QStringLiteral("a"), QString()}};
        const FirstRunRow second{FirstRunRow::Needs{QStringLiteral("b"), QString()}};
        QCOMPARE(FirstRunRow{logo}.id(), QStringLiteral("found.logo"));
        QCOMPARE(FirstRunRow{page}.id(), QStringLiteral("did.page.p"));
        // Two needs with different texts share one id, so code that tells rows apart by id sees
        // them as the same row.
        QCOMPARE(first.id(), second.id());
    }

    void quickStartEnvelope() {
        // A null and a missing key mean the same: there is no quick start, and that is not an
        // error.
        QCOMPARE(QuickStartEnvelope::fromJson(parse(R"({"quickStart":null})")).quickStart, std::nullopt);
        QCOMPARE(QuickStartEnvelope::fromJson(parse("{}")).quickStart, std::nullopt);
        const char* whole = R"({"quickStart":{"business":"B","read":"r","wrote":[],"pages":[],"tasks":[],"facts":{"offers":[],"prices":[]}}})";
        QVERIFY(QuickStartEnvelope::fromJson(parse(whole)).quickStart->facts);
        QVERIFY_THROWS_EXCEPTION(DecodingError, QuickStartEnvelope::fromJson(parse(R"({"quickStart":{"business":"B","read":"r","wrote":[],"pages":[]}})")));
        // The nested facts are strict too: without offers the whole envelope throws, whereas
        // FirstRunAnswer would just drop its facts.
        QVERIFY_THROWS_EXCEPTION(DecodingError, QuickStartEnvelope::fromJson(parse(R"({"quickStart":{"business":"B","read":"r","wrote":[],"pages":[],"tasks":[],"facts":{"prices":[]}}})")));
        // A task that cannot be decoded fails the envelope; it is not left out of the list.
        QVERIFY_THROWS_EXCEPTION(DecodingError, QuickStartEnvelope::fromJson(parse(
            R"({"quickStart":{"business":"B","read":"r","wrote":[],"pages":[],"tasks":[{"id":"1","title":"t","gets":"g","agent":"a","outward":"yes","state":"s"}]}})")));
    }

    void linkText() {
        // The comma and the blank after it are one separation, so no empty link appears between
        // the two.
        QCOMPARE(splitLinks(QStringLiteral("a.com, b.com")), QStringList({QStringLiteral("a.com"), QStringLiteral("b.com")}));
        QCOMPARE(splitLinks(QStringLiteral("a.com,b.com\nc.com")).size(), 3);
        // Blank input gives an empty list, not a list with one empty link.
        QCOMPARE(splitLinks(QStringLiteral("   ")), QStringList());
        for (const char* yes : {"HTTPS://Shop.Example.com/menu?x=1", "www.b-c.co.uk", "café.fr",
                                // combining marks and a letter past the first plane are letters too
                                "हिन्दी.भारत", "shop.\xF0\x90\x90\x80\xF0\x90\x90\x81"})
            QVERIFY2(looksLikeWebAddress(QString::fromUtf8(yes)), yes);
        // Among the refused forms are a port, a user part, a name without a dot, an ending of one
        // letter or with a digit, an empty label, an underscore and a blank. The sample is passed
        // to QVERIFY2 so a failure in the loop names it.
        for (const char* no : {"a.com:8080", "me@a.com", "localhost", "1.2.3.4", "a.c", "a.c0m", "a..com", "a_b.com", "a .com", ""})
            QVERIFY2(!looksLikeWebAddress(QString::fromUtf8(no)), no);
        QCOMPARE(webAddressText(QStringLiteral(" ftp://x ")), QStringLiteral("ftp://x"));
        QCOMPARE(webAddressText(QStringLiteral("a.com")), QStringLiteral("https://a.com"));
        QCOMPARE(displayHost(QStringLiteral("www.a.com/path")), std::optional<QString>(QStringLiteral("a.com")));
        QCOMPARE(displayHost(QStringLiteral("wwwshop.com")), std::optional<QString>(QStringLiteral("wwwshop.com")));
        // An international name shows in its ASCII form, the same on every system.
        QCOMPARE(displayHost(QString::fromUtf8("https://www.bäckerei.de/")), std::optional<QString>(QStringLiteral("xn--bckerei-5wa.de")));
        QCOMPARE(displayHost(QStringLiteral("")), std::nullopt);
    }

    void socialLinks() {
        // The match ignores case and outer blanks and accepts subdomains such as m.youtube.com.
        // For google.com the path decides: /maps counts, /search below does not.
        for (const char* yes : {"instagram.com/harbor", " WWW.Facebook.com/x", "m.youtube.com/@h", "https://linktr.ee/h",
                                "g.page/harbor", "maps.app.goo.gl/abc", "google.com/maps/place/x", "x.com/h"})
            QVERIFY2(isSocialOrMapsLink(QString::fromUtf8(yes)), yes);
        // A known host must match at a label boundary and at the end: notx.com merely ends in the
        // same letters as x.com, and instagram.com.evil.net only starts with a known name.
        for (const char* no : {"", "harbor.com", "google.com/search", "notx.com", "instagram.com.evil.net"})
            QVERIFY2(!isSocialOrMapsLink(QString::fromUtf8(no)), no);
        // A social website is moved to the front of the links and leaves no website behind. Links
        // are trimmed, and the one that is only a tab is dropped.
        const ReadTargets targets = splitWebsiteAndLinks(QStringLiteral(" instagram.com/h "), {QStringLiteral(" a.com "), QStringLiteral("\t")});
        QCOMPARE(targets.website, std::nullopt);
        QCOMPARE(targets.links, QStringList({QStringLiteral("instagram.com/h"), QStringLiteral("a.com")}));
    }

    void texts() {
        // The count is read out of a fixed sentence. Extra blanks, a plus sign and "thing" for
        // "things" are accepted, but another wording, such as "we learned", gives nullopt.
        QCOMPARE(learnedCount(QStringLiteral("Save 3 things I learned about Harbor & Pine")), std::optional<int>(3));
        QCOMPARE(learnedCount(QStringLiteral("Save 1 things I learned about it")), std::optional<int>(1));
        QCOMPARE(learnedCount(QStringLiteral("Save  2  things I learned about it")), std::optional<int>(2));
        QCOMPARE(learnedCount(QStringLiteral("Save +4 thing I learned about it")), std::optional<int>(4));
        QCOMPARE(learnedCount(QStringLiteral("Save 3 things we learned about it")), std::nullopt);
        // The first number chooses the wording: 1 gives "Page", 3 gives "Pages", 0 leaves the
        // pages out, and a negative one gives the line without a playbook.
        QCOMPARE(firstRunWorkTitle(1, 0), QStringLiteral("Wrote your playbook and made 1 Page"));
        QCOMPARE(firstRunWorkTitle(3, 0), QStringLiteral("Wrote your playbook and made 3 Pages"));
        QCOMPARE(firstRunWorkTitle(0, 2), QStringLiteral("Wrote your playbook"));
        QCOMPARE(firstRunWorkTitle(-1, 0), QStringLiteral("Your bots are ready"));
        QCOMPARE(firstRunSaveTitle(QStringLiteral(" \t")), QStringLiteral("Save your bot."));
        QCOMPARE(firstRunSaveTitle(QStringLiteral(" Wren ")), QStringLiteral("Save  Wren ."));
        QCOMPARE(firstRunSignUpLine(QStringLiteral("Wren")),
                 QStringLiteral("Make your account and Wren moves in with you, with everything I just learned."));
    }

    void pendingRecordKeys() {
        const QJsonObject fresh = PendingSetup{}.toJson();
        QCOMPARE(fresh.keys().size(), 7);
        QCOMPARE(fresh.value(QStringLiteral("botName")).toString(), QStringLiteral("Nova"));
        TestPreferences prefs;
        PendingSetup{}.save(prefs.app());
        QCOMPARE(PendingSetup::load(prefs.app()), std::optional<PendingSetup>(PendingSetup{}));
        // Taking one key out of a valid record shows that load rejects it as a whole; the default
        // name is not put in its place.
        QJsonObject lacking = fresh;
        lacking.remove(QStringLiteral("botName"));
        prefs.app().setData(PendingSetup::key, QJsonDocument(lacking).toJson());
        QCOMPARE(PendingSetup::load(prefs.app()), std::nullopt);
        PendingSetup noLinks;
        noLinks.updateSources(QStringLiteral("a.com"), {}, {}, QString());
        // With no links given, the key is left out of the record; it is not written as an empty
        // list.
        QVERIFY(!noLinks.toJson().contains(QStringLiteral("links")));
    }

    // An empty url or label in a row stands for no value at all, because the test below turns
    // nullopt into an empty text before it compares.
    void pendingLabels_data() {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        QTest::newRow("bare host") << "" << " shop.com " << QStringList() << "https://shop.com" << "shop.com";
        QTest::newRow("www dropped") << "" << "www.shop.com" << QStringList() << "https://www.shop.com" << "shop.com";
        QTest::newRow("name wins, trimmed") << " Harbor " << "shop.com" << QStringList() << "https://shop.com" << "Harbor";
        QTest::newRow("own scheme") << "" << "http://shop.com" << QStringList() << "http://shop.com" << "shop.com";
        // A social address is no website, so the url is empty, and the label comes from the handle
        // without its "@".
        QTest::newRow("social website") << "" << "instagram.com/@harbor" << QStringList() << "" << "harbor";
        QTest::newRow("host only link keeps www") << "" << "" << QStringList{QStringLiteral("www.x.org")} << "" << "www.x.org";
        // The trailing line break is not trimmed like a blank: the text then gives neither an
        // address nor a label.
        QTest::newRow("line break") << "" << "shop.com\n" << QStringList() << "" << "";
        QTest::newRow("no-break spaces trimmed") << "" << QString::fromUtf8("\u00A0shop.com\u3000") << QStringList() << "https://shop.com" << "shop.com";
    }
    void pendingLabels() {
        QFETCH(QString, business);
        QFETCH(QString, website);
        QFETCH(QStringList, links);
        QFETCH(QString, url);
        QFETCH(QString, label);
        PendingSetup setup;
        setup.business = business;
        setup.website = website;
        // Links stay unset when the row has none, so these rows run with an absent list, not an
        // empty one.
        if (!links.isEmpty()) setup.links = links;
        QCOMPARE(setup.websiteURL() ? setup.websiteURL()->toString() : QString(), url);
        QCOMPARE(setup.businessLabel().value_or(QString()), label);
    }

    void pendingSomethingToRead() {
        PendingSetup setup;
        // An empty and a blank link are both dropped, so they give nothing to read.
        setup.links = QStringList{QString(), QStringLiteral("  ")};
        QVERIFY(setup.linkURLs().isEmpty());
        QVERIFY(!setup.hasSomethingToRead());
        setup.about = QStringLiteral("   ");
        QVERIFY(setup.hasSomethingToRead());
        PendingSetup social;
        social.website = QStringLiteral("instagram.com/h");
        // A social website is handed over as a link, which is why there is something to read
        // although no link was entered.
        QCOMPARE(social.linkURLs(), QStringList({QStringLiteral("instagram.com/h")}));
        QVERIFY(social.hasSomethingToRead());
    }

    void pendingFilesAreRewrittenOnlyWhenTheyChange() {
        const QTemporaryDir data;
        // Each call builds a File of its own; the rewrite rule compares name, type and size, and
        // the type is the same for all of them.
        auto file = [](const char* name, QByteArray bytes) {
            BusinessSources::File f;
            f.name = QString::fromLatin1(name);
            f.type = QStringLiteral("image/png");
            f.data = std::move(bytes);
            return f;
        };
        PendingSetup setup;
        setup.updateSources(QString(), {}, {file("a.png", "1234"), file("b.png", "56")}, data.path());
        QCOMPARE(setup.files->size(), 2);
        // A stored name starts with the file's position, counted from 0, so the second file begins
        // with "1-".
        QVERIFY(setup.files->at(1).stored.startsWith(QStringLiteral("1-")));
        const QString folder = PendingSetup::folder(data.path());
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        // The listing is the evidence for the next step: new copies under other names would change
        // it.
        const QStringList before = QDir(folder).entryList(QDir::Files);
        // Same names, types and sizes: the copies stay, even with other bytes.
        setup.updateSources(QString(), {}, {file("a.png", "abcd"), file("b.png", "ef")}, data.path());
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        // "abcd" is as long as "1234", so the first copy was kept and its old bytes are what is
        // loaded.
        QCOMPARE(setup.loadFiles(data.path()).files.at(0).data, QByteArray("1234"));
        // An empty list clears the files and also removes their folder from the disk.
        setup.updateSources(QString(), {}, {}, data.path());
        QCOMPARE(setup.files, std::nullopt);
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QL_TEST(TestFirstRunRecords)
#include "tst_FirstRunRecords.moc"
