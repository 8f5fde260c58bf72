// The leads screen, the company form, a lead's page and the result sections, over a signed-in account
// and the fake service: the states, the enrichment gate, the run rows and what they send.

#include "Quorlith/Business/EnrichCompanyView.h"
#include "Quorlith/Business/EnrichRunRow.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Business/EnrichmentSections.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLChevron.h"
#include "Quorlith/Business/LeadEnrichView.h"
#include "Quorlith/Business/LeadListModel.h"
#include "Quorlith/Business/LeadRowView.h"
#include "Quorlith/Business/LeadsView.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Business/EnrichStore.h"
#include "Quorlith/Stores/Business/LeadListStore.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>

namespace {
using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");

// Builds the JSON of one lookup result around the given id, which goes in unescaped, so pass plain
// characters. The website sits in an ordinary literal cut between its two slashes; the compiler
// joins the pieces, and the JSON carries the whole address.
QByteArray enrichment(const char* id) {
    return QByteArray(R"({"id":")") + id +
           "\",\"subject\":\"s\",\"website\":{\"value\":\"https:/" "/a.test/\",\"source\":\"input\"},\"phones\":[],\"emails\":[],\"socials\":[],\"sources\":[],"
           R"("offers":[],"costUsd":0,"checkedAt":"t","checkedBy":"b","saved":true})";
}

// A result with no facts, sources or offers, for tests to fill as they need. Its time is
// unreadable and gives no words, so checkedLine() reads the same whenever the test runs.
QLEnrichment emptyResult() {
    QLEnrichment e;
    e.id = QStringLiteral("e");
    e.checkedAt = QStringLiteral("not a time");
    e.saved = true;
    return e;
}

QLLead lead(const char* id, const char* name) {
    QLLead made;
    made.id = QString::fromUtf8(id);
    made.name = QString::fromUtf8(name);
    made.source = QStringLiteral("Form");
    return made;
}

// A desktop whose lists open an item with one click: the click is also an activation.
class OneClickStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* answer) const override {
        // With a true answer Qt's item views emit activated along with clicked on a single click.
        // The other hints come from the base style.
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// Takes the newest POST, so earlier ones do not matter. At least one must have been sent, as
// last() needs a list that is not empty; the callers wait for a result first.
QJsonObject lastBody(FakeService& service) { return Json::parse(service.requests(POST, EnrichStore::enrichPath).last().body).toObject(); }
}  // namespace

// Qt Test runs each private slot as a test of its own. The slots that need an account build their
// own AppWorld, and declare it before the views and stores so that it is destroyed after them.
class TestLeadsScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The list's model says only what changed: nothing for the same leads, one change for one lead
    // that changed, one insert or removal for a lead that came or went; never a reset.
    void leadModelReportsOnlyWhatChanged() {
        LeadListModel model;
        const QList<QLLead> first{lead("a", "Ana"), lead("b", "Ben"), lead("c", "Cy")};
        model.setLeads(first);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        model.setLeads(first);
        QCOMPARE(changed.size() + inserted.size() + removed.size() + moved.size() + resets.size(), 0);

        // The copy detaches on write, so first keeps the old name. Only row 1 differs, and
        // dataChanged must name it as both the first and the last row of its range.
        QList<QLLead> second = first;
        second[1].name = QStringLiteral("Benedict");
        model.setLeads(second);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(model.index(1).data().toString(), QStringLiteral("Benedict"));

        // A lead put in front shifts the other three from rows 0-2 to 1-3. That must count as one
        // insert, with no move or change for the shifted rows.
        model.setLeads(QList<QLLead>{lead("n", "New")} + second);
        QCOMPARE(inserted.size(), 1);
        model.setLeads(second);
        QCOMPARE(removed.size(), 1);
        // The spies are not cleared between steps: the 1 is the earlier change of Ben's name, so
        // the insert and the removal added no change, move or reset.
        QCOMPARE(changed.size() + moved.size() + resets.size(), 1);
        QCOMPARE(model.rowCount(), 3);
    }

    // One click on a lead opens its page once, also where a click is an activation; the list keeps its
    // current lead when a reload brings a new one above it.
    void leadOpensOnceAndKeepsItsPlace() {
        AppWorld world;
        AccountSession* account = world.signIn();
        world.service().on(GET, LeadListStore::leadsPath,
                           Response::json(R"({"leads":[{"id":"b","name":"Ben","source":"Form","createdAt":"x"},{"id":"c","name":"Cy","source":"Form","createdAt":"x"}]})"));
        LeadsView view(account->api(), account->features());
        // A view that opened a page for clicked and another for activated would push two here, and
        // the depth checked below would be 2.
        OneClickStyle style;
        view.list()->setStyle(&style);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.list()->model()->rowCount(), 2);

        // Cy is current at row 1. The next answer puts Ana in front, so after the reload Cy has to
        // be current at row 2. A model reset would clear the current index, which is why the model
        // must report an insert.
        view.list()->setCurrentIndex(view.list()->model()->index(1, 0));
        world.service().on(GET, LeadListStore::leadsPath,
                           Response::json(R"({"leads":[{"id":"a","name":"Ana","source":"Form","createdAt":"x"},)"
                                          R"({"id":"b","name":"Ben","source":"Form","createdAt":"x"},{"id":"c","name":"Cy","source":"Form","createdAt":"x"}]})"));
        QVERIFY(await(view.store().load()).ok());
        QCOMPARE(view.list()->currentIndex().row(), 2);
        QCOMPARE(view.list()->currentIndex().data().toString(), QStringLiteral("Cy"));

        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        const QRect row = view.list()->visualRect(view.list()->model()->index(0, 0));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(view.stack()->depth(), 1);
        QCOMPARE(view.stack()->topRoute().value<QLLead>().id, QStringLiteral("a"));
    }

    // A row's text is the business when there is one, the phone when neither business nor name is
    // there, and "New lead" when nothing names the lead; the three leads cover one case each. The
    // second half closes the gate and checks both ways to a lookup.
    void leadsListAndTheGate() {
        AppWorld world;
        AccountSession* account = world.signIn();
        world.service().on(GET, LeadListStore::leadsPath,
                           Response::json(R"({"leads":[{"id":"b","business":"Tidewater","name":"Jordan","source":"Form","createdAt":"x"},)"
                                          R"({"id":"p","phone":"555-0188","source":"Call","createdAt":"x"},{"id":"n","source":"Walk-in","createdAt":"x"}]})"));
        LeadsView view(account->api(), account->features());
        view.resize(900, 700);
        view.show();
        QVERIFY(waitUntil([&] { return view.store().loaded(); }));
        QCOMPARE(view.list()->model()->rowCount(), 3);
        QCOMPARE(view.list()->model()->index(0, 0).data().toString(), QStringLiteral("Tidewater"));
        QCOMPARE(view.list()->model()->index(0, 0).data(LeadRowView::captionRole).toString(), QStringLiteral("Jordan"));  // no readable time
        QCOMPARE(view.list()->model()->index(1, 0).data().toString(), QStringLiteral("555-0188"));
        // The caption's parts are drawn one by one, 6 apart: the name beside a business, then the time.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        // The lead dates from two hours before a fixed now, so the result does not hang on the
        // clock. The name is in the caption only while the business is the title; once the
        // business is reset, the time part stands alone.
        QLLead both;
        both.business = QStringLiteral("Tidewater");
        both.name = QStringLiteral("Jordan");
        both.createdAt = now.addSecs(-7200).toString(Qt::ISODate);
        const QStringList parts = LeadRowView::captionParts(both, now);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.first(), QStringLiteral("Jordan"));
        QVERIFY(!parts.last().isEmpty());
        both.business.reset();
        QCOMPARE(LeadRowView::captionParts(both, now), QStringList{parts.last()});
        QCOMPARE(view.list()->model()->index(2, 0).data().toString(), QStringLiteral("New lead"));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("leads.enrich"))->isVisible());
        view.openLead(1);
        QCOMPARE(view.stack()->depth(), 1);
        view.stack()->pop();

        // Enrichment recorded as missing: no way in, and rows open nothing.
        account->features().record(ServerFeatures::Feature::enrich, false);
        // isVisible() is also false under a hidden parent, but the view is shown and the button
        // was visible before, so the change comes from the recorded feature.
        QVERIFY(!view.findChild<QWidget*>(QStringLiteral("leads.enrich"))->isVisible());
        view.openLead(0);
        QCOMPARE(view.stack()->depth(), 0);
        world.service().on(GET, LeadListStore::leadsPath, Response::json(R"({"leads":[]})"));
        view.refresh();
        // loaded() has been true since the first answer, so waiting for it would return at once;
        // the empty list is what marks the second answer.
        QVERIFY(waitUntil([&] { return view.store().leads().isEmpty(); }));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("leads.empty"))->isVisible());
        QVERIFY(!view.list()->isVisible());
    }

    // A location alone leaves the run row inactive, and a click then sends nothing. Adding a
    // website makes it active, and the click sends both fields.
    void companyFormRunsOnlyWithSomethingToLookUp() {
        AppWorld world;
        AccountSession* account = world.signIn();
        world.service().on(POST, EnrichStore::enrichPath, Response::json(enrichment("e1")));
        EnrichCompanyView form(account->api());
        form.show();
        QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("enrich.location")), QStringLiteral("Portland, ME"));
        QVERIFY(!form.runRow()->active());
        form.runRow()->button()->click();
        QCOMPARE(world.service().count(POST, EnrichStore::enrichPath), 0);
        QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("enrich.website")), QStringLiteral("  a.test "));
        QVERIFY(form.runRow()->active());
        QCOMPARE(form.request().website, std::optional<QString>(QStringLiteral("  a.test ")));  // kept as typed on screen
        form.runRow()->button()->click();
        QVERIFY(waitUntil([&] { return form.store().result().has_value(); }));
        // The blanks are cut off only in the request, so "  a.test " goes out as "a.test". The
        // whole object is compared, which also shows that fields left blank are not sent.
        QCOMPARE(lastBody(world.service()), QJsonObject({{"website", "a.test"}, {"location", "Portland, ME"}}));
        QCOMPARE(form.runRow()->label(), QStringLiteral("Enrich"));
        QVERIFY(form.findChild<EnrichmentSections*>());
    }

    void leadPageLoadsThenSendsOnlyTheLead() {
        AppWorld world;
        AccountSession* account = world.signIn();
        // The stored result comes wrapped in an "enrichment" key, while the POST answers with the
        // bare object. The ids e7 and e8 tell the loaded result from the new one.
        world.service().on(GET, QStringLiteral("/api/world/enrich"), Response::json("{\"enrichment\":" + enrichment("e7") + "}"));
        world.service().on(POST, EnrichStore::enrichPath, Response::json(enrichment("e8")));
        QLLead lead;
        lead.id = QStringLiteral("lead-1");
        lead.name = QStringLiteral("Jordan");
        lead.business = QStringLiteral("Tidewater");
        lead.email = QStringLiteral("j@t.test");
        lead.source = QStringLiteral("Form");
        QCOMPARE(LeadEnrichView::titleOf(lead), QStringLiteral("Tidewater"));
        QCOMPARE(LeadEnrichView::titleOf(QLLead{}), QStringLiteral("Lead"));
        LeadEnrichView page(lead, account->api());
        QCOMPARE(page.runRow()->label(), QStringLiteral("Enrich"));
        page.show();
        QVERIFY(waitUntil([&] { return page.runRow()->label() == QLatin1String("Enrich again"); }));
        // The fake service finds the request by its path without the query, while the recorded
        // path keeps it. The subject is lead:lead-1, with the colon percent-encoded as %3A.
        QCOMPARE(world.service().requests(GET, QStringLiteral("/api/world/enrich")).last().path,
                 QStringLiteral("/api/world/enrich?subject=lead%3Alead-1"));
        // Blue while a run can start, in the blue of the appearance in force; grey while one runs.
        world.kit().desktop().setDarkOverride(false);
        QCOMPARE(page.runRow()->tone(), QColor(0x00, 0x7A, 0xFF));
        world.kit().desktop().setDarkOverride(true);
        QCOMPARE(page.runRow()->tone(), QColor(0x0A, 0x84, 0xFF));
        world.kit().desktop().setDarkOverride(false);
        QCOMPARE(page.runRow()->tone(), QColor(0x00, 0x7A, 0xFF));
        // No event loop runs between this call and the next three checks, so label, tone and
        // running flag must change before enrich() returns, not when the answer comes.
        page.enrich();
        QCOMPARE(page.runRow()->label(), QStringLiteral("Looking it up"));
        QCOMPARE(page.runRow()->tone(), Color::tertiary());
        QVERIFY(page.runRow()->running());
        // The store already holds e7, so this waits for the id to change and not for a first
        // result.
        QVERIFY(waitUntil([&] { return page.store().result()->id == QLatin1String("e8"); }));
        QCOMPARE(lastBody(world.service()), QJsonObject({{"leadId", "lead-1"}}));
    }

    void sectionWords() {
        QLEnrichment e = emptyResult();
        QCOMPARE(EnrichmentSections::missingFacts(e),
                 QStringList({"website", "industry", "size", "location", "phone", "email", "social profiles"}));
        // The unreadable time adds no words, hence the blank before the comma; a cost of 0 reads
        // as "nothing spent".
        QCOMPARE(EnrichmentSections::checkedLine(e), QStringLiteral("Checked , nothing spent."));
        e.costUsd = 2.25;
        QCOMPARE(EnrichmentSections::checkedLine(e), QStringLiteral("Checked , spent $2.25."));
        // A cost of 0.004 rounds to $0.00 and is still shown, while a run with no cost at all
        // drops the amount. A state without words of its own, such as "queued", passes through as
        // it came.
        QLEnrichSourceRun run{QStringLiteral("r"), QStringLiteral("Maps"), QStringLiteral("used"), {}, true, 0.004};
        QCOMPARE(EnrichmentSections::sourceRunWords(run), QStringLiteral("Used, $0.00"));
        run.costUsd.reset();
        QCOMPARE(EnrichmentSections::sourceRunWords(run), QStringLiteral("Used"));
        run.state = QStringLiteral("queued");
        QCOMPARE(EnrichmentSections::sourceRunWords(run), QStringLiteral("queued"));
        QCOMPARE(EnrichmentSections::sourceLineText(QStringLiteral("dns"), QStringLiteral("Its domain takes mail")),
                 QStringLiteral("From: A mail server check. Its domain takes mail"));
        // websiteText() drops https and the closing slash but keeps a plain http in sight;
        // profileText() drops https and www and leaves the closing slash.
        QCOMPARE(EnrichmentSections::websiteText(QStringLiteral("https://a.test/")), QStringLiteral("a.test"));
        QCOMPARE(EnrichmentSections::websiteText(QStringLiteral("http://a.test/")), QStringLiteral("http://a.test"));
        QCOMPARE(EnrichmentSections::profileText(QStringLiteral("https://www.instagram.com/a/")), QStringLiteral("instagram.com/a/"));
        // Scraped values open only as web pages; a phone only as the digits the app picked out.
        QCOMPARE(EnrichmentSections::webLink(QStringLiteral("a.test/x")), QUrl(QStringLiteral("https://a.test/x")));
        QVERIFY(!EnrichmentSections::webLink(QStringLiteral("file:///etc/passwd")).isValid());
        QVERIFY(!EnrichmentSections::webLink(QStringLiteral("javascript:alert(1)")).isValid());
        QVERIFY(!EnrichmentSections::webLink(QStringLiteral("smb://host/share")).isValid());
        // The plus and the digits stay; blanks, brackets, the dash and the trailing word go. A
        // text with no digits gives an invalid link.
        QCOMPARE(phoneLink(QStringLiteral("+1 (207) 555-0142 ext")), QUrl(QStringLiteral("tel:+12075550142")));
        QVERIFY(!phoneLink(QStringLiteral("call us")).isValid());
    }

    // "How this was found" opens under the kit's chevron; a used source's words stay green, and a
    // failed one's orange, in the appearance in force.
    void sourcesOpenAndFollowTheAppearance() {
        AppWorld world;
        AccountSession* account = world.signIn();
        EnrichStore store(account->api());
        QLEnrichment e = emptyResult();
        e.sources.append(QLEnrichSourceRun{QStringLiteral("a"), QStringLiteral("Maps"), QStringLiteral("used"), QStringLiteral("d"), true, 1.5});
        e.sources.append(QLEnrichSourceRun{QStringLiteral("b"), QStringLiteral("Site"), QStringLiteral("failed"), QString(), false, std::nullopt});
        e.sources.append(QLEnrichSourceRun{QStringLiteral("c"), QStringLiteral("Whois"), QStringLiteral("queued"), QString(), false, std::nullopt});
        EnrichmentSections sections(e, store);
        sections.show();
        auto* toggle = sections.findChild<QAbstractButton*>(QStringLiteral("enrich.sources"));
        auto* chevron = sections.findChild<QLChevron*>(QStringLiteral("enrich.sources.chevron"));
        QVERIFY(toggle && chevron);
        QVERIFY(!chevron->isOpen());
        // The words exist as hidden children before the section opens, so the pointers taken here
        // serve for the rest of the test.
        const QList<QLText*> words = sections.findChildren<QLText*>(QStringLiteral("enrich.runWords"));
        QCOMPARE(words.size(), 3);
        QVERIFY(!words.first()->isVisible());
        toggle->click();
        QVERIFY(chevron->isOpen());
        QVERIFY(words.first()->isVisible());
        QCOMPARE(words.at(0)->text(), QStringLiteral("Used, $1.50"));
        QCOMPARE(words.at(1)->text(), QStringLiteral("Did not answer"));
        for (const bool dark : {true, false}) {
            world.kit().desktop().setDarkOverride(dark);
            // The new colour may reach the labels only through the event loop, so the first
            // compare retries and asks Color::positive() anew each time. The other two are
            // compared directly once it has settled.
            QTRY_COMPARE(words.at(0)->color(), Color::positive());
            QCOMPARE(words.at(1)->color(), Color::caution());
            QCOMPARE(words.at(2)->color(), Color::secondary());
        }
        toggle->click();
        QVERIFY(!chevron->isOpen());
    }

    void paidRowsWaitForARun() {
        AppWorld world;
        AccountSession* account = world.signIn();
        EnrichStore store(account->api());
        QLEnrichment e = emptyResult();
        e.offers.append(QLPaidOffer{QStringLiteral("google_places"), QStringLiteral("Maps"), {}, 0.12, QStringLiteral("Looks it up.")});
        EnrichmentSections sections(e, store);
        QCOMPARE(sections.offerRows().size(), 1);
        QVERIFY(sections.offerRows().first()->isEnabled());
        // The hold keeps the answer back, so the run stays open while the test looks at the row.
        const auto enriching = FakeService::hold();
        world.service().on(POST, EnrichStore::enrichPath, Response::json(enrichment("e2")).held(enriching));
        QLEnrichRequest request;
        request.website = QStringLiteral("a.test");
        // A QCoro task starts as soon as it is called, so the row must be disabled right after
        // this line, before the wait shows that the request has reached the hold.
        QCoro::Task<> running = store.enrich(request);
        QVERIFY(!sections.offerRows().first()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return enriching->waiting() == 1; }, QLTest::waitMs));
        QVERIFY(!sections.offerRows().first()->isEnabled());
        enriching->release();
        // A task has one owner, so it is moved into await(). Once it has finished, the row must
        // take clicks again.
        QVERIFY(await(std::move(running)).ok());
        QVERIFY(sections.offerRows().first()->isEnabled());
    }
};

QL_TEST(TestLeadsScreens)
#include "tst_LeadsScreens.moc"
