// The business page and its parts over a signed-in account and the fake service: which column shows,
// the two layouts, the filled meter, the found card, the review's save, the learn section's read and its
// link problems, the sources editor's add rule, and the field page's failure.

#include "Quorlith/Business/BusinessFieldPage.h"
#include "Quorlith/Business/BusinessFoundCard.h"
#include "Quorlith/Business/BusinessLearnSection.h"
#include "Quorlith/Business/BusinessPage.h"
#include "Quorlith/Business/BusinessReviewPage.h"
#include "Quorlith/Business/BusinessSourcesEditor.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Business/BusinessStore.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

namespace {
using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");
const QString PATCH = QStringLiteral("PATCH");

BusinessProfileView profile(const QByteArray& json) { return BusinessProfileView::fromJson(Json::parse(json)); }

// The order of the members matters, since each is initialised from those above it: signing in
// needs the world, and needs is built from the world, the account and the router. Moving needs up
// would hand it members not yet initialised.
struct Rig {
    AppWorld world;
    AccountSession* account = world.signIn();
    Router router;
    BusinessNeeds needs{world.kit(), account->model(), router, account->businessProfile()};
    BusinessStore& store() { return account->businessProfile(); }
    FakeService& service() { return world.service(); }
    // Sets the answer for the profile route first and then waits for one load through the store.
    // The result tells that the load ran to its end, not that the service agreed: the 404 case in
    // pageColumnAndLayout is expected to return true as well. The answer stays set until a test
    // replaces it.
    bool loaded(const QByteArray& answer, int status = 200) {
        service().on(GET, BusinessStore::profilePath, Response::json(answer, status));
        return await(store().load()).ok();
    }
};

// The tagline is pasted into the JSON as it is, so it must hold no quotes or backslashes. It fills
// both value and words, which keeps the editor's text and the row's text in step.
QByteArray taglineProfile(const char* tagline) {
    return QByteArray(R"({"fields":[{"key":"name","title":"Name","words":"Harbor"},{"key":"tagline","title":"Tagline","value":")") + tagline +
           R"(","words":")" + tagline + R"("}]})";
}

// The three proposals differ on purpose: p1 has title and words, p2 has no title, and p3 has no
// words. The tests of the card's words and of the review rely on these gaps.
const QByteArray threeProposals =
    R"({"fields":[{"key":"name","title":"Name","words":"Harbor"}],"proposals":[{"id":"p1","field":"phone","title":"Phone","words":"555"},)"
    R"({"id":"p2","field":"email","words":"a@b"},{"id":"p3","field":"tagline","title":"Tagline"}]})";
}  // namespace

// Tests that need an account build their own Rig, so no answers, stores or feedback counts carry
// over between them. The usual course is to set the service's answer, act on the widget, run the
// event loop until the effect shows, and then look at the widget and at the request body. The
// answer has to be set before the action that asks for it.
class TestBusinessScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageColumnAndLayout() {
        Rig rig;
        BusinessPage page(rig.needs);
        // Nothing has been loaded yet, so the column shows neither an error nor a profile.
        QCOMPARE(page.shows(), BusinessPage::Shows::placeholder);
        QVERIFY(rig.loaded(R"({"error":"Nope, not here."})", 404));
        QCOMPARE(page.shows(), BusinessPage::Shows::loadError);
        // There is one proposal, but the count of 0 in toCheck overrides it, so the empty profile
        // has nothing to check and the learn column shows.
        QVERIFY(rig.loaded(R"({"empty":true,"emptyWords":"","toCheck":{"count":0},"proposals":[{"id":"p","field":"a"}]})"));
        QCOMPARE(page.shows(), BusinessPage::Shows::learn);
        QCOMPARE(page.findChild<QLText*>(QStringLiteral("learn.intro"))->text(), QString());  // an empty intro stays empty
        // Still marked empty, but without toCheck the one proposal counts, which is enough to show
        // the profile with its found card.
        QVERIFY(rig.loaded(R"({"empty":true,"proposals":[{"id":"p","field":"a"}],"fields":[{"key":"hours","title":"Hours"}]})"));
        QCOMPARE(page.shows(), BusinessPage::Shows::profile);
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("business.found")));

        // 899 and 900 sit on either side of the width at which the page changes to two columns.
        page.resize(899, 700);
        page.show();
        QVERIFY(!page.wide());
        page.resize(900, 700);
        QVERIFY(waitUntil([&] { return page.wide(); }));
        QCOMPARE(page.paneWidget()->objectName(), QStringLiteral("business.pane.empty"));
        page.open(BusinessPane::field(QStringLiteral("hours")));
        QCOMPARE(page.paneWidget()->objectName(), QStringLiteral("business.fieldPage"));
        // The chosen row's bar stands 10 into the column's margin, 3 wide and as tall as the row; the
        // rows' texts do not move for it, and it follows the choice.
        const auto barOf = [&page](const QString& rowName) -> QWidget* {
            auto* row = page.findChild<QWidget*>(rowName);
            // Several bars can share this object name, so the right one is found by its place.
            // Both positions are in the coordinates of the bar's parent: a row whose left edge is
            // at 30 needs a bar at 20.
            for (QWidget* bar : page.findChildren<QWidget*>(QStringLiteral("business.row.bar")))
                if (bar->isVisibleTo(&page) && bar->geometry().topLeft() + QPoint(10, 0) == row->mapTo(bar->parentWidget(), QPoint(0, 0)) &&
                    bar->size() == QSize(3, row->height()))
                    return bar;
            return nullptr;
        };
        auto* hours = page.findChild<QWidget*>(QStringLiteral("business.field.hours"));
        auto* learn = page.findChild<QWidget*>(QStringLiteral("business.learn"));
        // The bar is placed once the layout has settled, so the test waits for it to match the row
        // instead of looking once.
        QVERIFY(waitUntil([&] { return barOf(QStringLiteral("business.field.hours")) != nullptr; }));
        QVERIFY(!barOf(QStringLiteral("business.learn")));
        QCOMPARE(hours->findChild<QLText*>(QStringLiteral("field.title"))->mapTo(&page, QPoint(0, 0)).x() - hours->mapTo(&page, QPoint(0, 0)).x(), 0);
        // Remembered before the choice moves to this row, to show below that being chosen does not
        // shift it sideways.
        const int learnLeft = learn->mapTo(&page, QPoint(0, 0)).x();
        page.open(BusinessPane::learn());
        QVERIFY(waitUntil([&] { return barOf(QStringLiteral("business.learn")) != nullptr; }));
        QVERIFY(!barOf(QStringLiteral("business.field.hours")));
        QCOMPARE(learn->mapTo(&page, QPoint(0, 0)).x(), learnLeft);
        // Goes back to the field that the next answer leaves out, so the reload takes away the
        // very field the pane is showing.
        page.open(BusinessPane::field(QStringLiteral("hours")));
        // A reload without that field leaves the pane's empty words.
        rig.service().on(GET, BusinessStore::profilePath, Response::json(R"({"fields":[{"key":"name","title":"Name"}]})"));
        page.reload();
        QVERIFY(waitUntil([&] { return page.paneWidget() && page.paneWidget()->objectName() == QLatin1String("business.pane.empty"); }, QLTest::waitMs));
    }

    // A read that changes what the profile found changes the found card in place: "Review" keeps the
    // keyboard, the card shows the new findings and the bot's new name.
    void foundCardChangesInPlace() {
        Rig rig;
        QVERIFY(rig.loaded(threeProposals));
        BusinessPage page(rig.needs);
        page.resize(700, 700);
        page.show();
        // A widget reports keyboard focus just while its window is active, so the focus checks
        // below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // The QPointer turns null if the button is destroyed. That is how the later check tells a
        // card changed in place from one that was built anew.
        QPointer<QAbstractButton> review = page.findChild<QAbstractButton*>(QStringLiteral("business.review"));
        QVERIFY(review);
        review->setFocus(Qt::TabFocusReason);
        QVERIFY(review->hasFocus());

        // The load goes through the store alone. The page is not told to reload, so the card has
        // to follow the store's change by itself.
        QVERIFY(rig.loaded(R"({"fields":[{"key":"name","title":"Name","words":"Harbor"}],"proposals":[{"id":"p1","field":"phone","title":"Phone again","words":"556"}]})"));
        QVERIFY(review);
        QVERIFY(review->hasFocus());
        auto* card = page.findChild<LiveCard*>(QStringLiteral("business.found"));
        QVERIFY(card);
        QCOMPARE(card->look().title, QStringLiteral("I found 1 things."));
        QStringList words;
        // Texts hidden within the card are skipped, so the absence of the old "Phone" is judged by
        // what a user would see.
        for (QLText* text : card->findChildren<QLText*>())
            if (text->isVisibleTo(card)) words << text->text();
        QVERIFY2(words.contains(QStringLiteral("Phone again")), qPrintable(words.join(QStringLiteral(" | "))));
        QVERIFY(!words.contains(QStringLiteral("Phone")));

        // One press of "Review" is felt once (a medium impact) and opens the review.
        Haptics& haptics = rig.world.kit().haptics();
        // Counts are taken before the press and compared by difference, so feedback given earlier
        // in the test does not matter.
        const int impacts = haptics.mediumImpactCount();
        review->click();
        QCOMPARE(haptics.mediumImpactCount(), impacts + 1);
        QVERIFY(waitUntil([&] { return page.findChild<BusinessReviewPage*>() != nullptr; }));
    }

    // The field page in the pane follows the store: after a save, leaving and coming back and a reload,
    // a second Save sends the saved value, not the one the page was made with; a value changed elsewhere
    // shows while nothing is typed, and what is typed stays. A reload with the same answer makes no row.
    void fieldPageFollowsTheStore() {
        Rig rig;
        QVERIFY(rig.loaded(taglineProfile("Old")));
        BusinessPage page(rig.needs);
        page.resize(1000, 700);
        page.show();
        QVERIFY(waitUntil([&] { return page.wide(); }));
        page.open(BusinessPane::field(QStringLiteral("tagline")));
        // The cast gives null if the pane holds some other page, and the QPointer also notices if
        // this one is destroyed later on.
        QPointer<BusinessFieldPage> fieldPage = qobject_cast<BusinessFieldPage*>(page.paneWidget());
        QVERIFY(fieldPage);
        auto* text = fieldPage->findChild<QPlainTextEdit*>(QStringLiteral("businessfield.text"));
        QCOMPARE(text->toPlainText(), QStringLiteral("Old"));

        text->setPlainText(QStringLiteral("New"));
        // From here the PATCH route answers with the saved value, while the GET route still gives
        // "Old" until it is replaced below.
        rig.service().on(PATCH, BusinessStore::profilePath, Response::json(taglineProfile("New")));
        fieldPage->save();
        QVERIFY(waitUntil([&] { return fieldPage->phase().is(QLButtonPhase::Case::success); }));
        // Hiding and showing stands for leaving the page and coming back.
        page.hide();
        page.show();
        rig.service().on(GET, BusinessStore::profilePath, Response::json(taglineProfile("New")));
        QVERIFY(await(rig.store().load()).ok());
        // The same page object must still stand in the pane. A rebuilt one would lose whatever had
        // been typed.
        QCOMPARE(page.paneWidget(), fieldPage.data());
        QCOMPARE(text->toPlainText(), QStringLiteral("New"));
        fieldPage->save();
        // The phase already stood at success after the first save, so success alone would not
        // prove that a second request went out. The wait therefore asks for two requests and for
        // the end of loading.
        QVERIFY(waitUntil([&] { return rig.service().count(PATCH, BusinessStore::profilePath) == 2 && !fieldPage->phase().is(QLButtonPhase::Case::loading); }));
        QCOMPARE(rig.service().requests(PATCH, BusinessStore::profilePath).last().body, QByteArray(R"({"field":"tagline","value":"New"})"));

        // Changed elsewhere: shown. Typed here: kept through the next change.
        QVERIFY(rig.loaded(taglineProfile("Newer")));
        QCOMPARE(text->toPlainText(), QStringLiteral("Newer"));
        // Text that differs from what the store gave counts as typed, so the next load must leave
        // it alone. "Newer" above was taken over because nothing had been typed since the save.
        text->setPlainText(QStringLiteral("Mine"));
        QVERIFY(rig.loaded(taglineProfile("Newest")));
        QCOMPARE(text->toPlainText(), QStringLiteral("Mine"));
        QCOMPARE(fieldPage->value(), QJsonValue(QStringLiteral("Mine")));

        // The same answer again: every section and row kept, none made.
        auto* sections = page.findChild<KeyedRows*>(QStringLiteral("business.sections"));
        QVERIFY(sections);
        QPointer<QWidget> row = page.findChild<QWidget*>(QStringLiteral("business.field.tagline"));
        QVERIFY(row);
        // Adds up how many widgets the list of sections and the rows inside each section have made
        // so far. The same sum after an identical answer must not grow, and the QPointer to the
        // row shows that it was not destroyed either.
        qsizetype made = sections->madeCount();
        for (KeyedRows* rows : page.findChildren<KeyedRows*>(QStringLiteral("business.section.rows"))) made += rows->madeCount();
        QVERIFY(rig.loaded(taglineProfile("Newest")));
        qsizetype madeAfter = sections->madeCount();
        for (KeyedRows* rows : page.findChildren<KeyedRows*>(QStringLiteral("business.section.rows"))) madeAfter += rows->madeCount();
        QCOMPARE(madeAfter, made);
        QVERIFY(row);
    }

    void filledMeter_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("share");  // -1: no bar
        QTest::addColumn<QString>("spoken");
        // A total of 0 means no limit: the words change to "3 used" and there is no share, so no
        // bar is drawn.
        QTest::newRow("no limit") << QByteArray(R"({"filled":{"filled":3,"total":0}})") << QStringLiteral("3 used") << -1.0
                                  << QStringLiteral("Filled: 3 used, no limit");
        // 7 of 5 would be a share of 1.4. The bar is capped at 1.0 while the words keep the real
        // numbers.
        QTest::newRow("over") << QByteArray(R"({"filled":{"filled":7,"total":5}})") << QStringLiteral("7 of 5") << 1.0
                              << QStringLiteral("Filled: 7 of 5");
    }
    void filledMeter() {
        QFETCH(QByteArray, json);
        QFETCH(QString, value);
        QFETCH(double, share);
        QFETCH(QString, spoken);
        const std::optional<UsageRow> row = BusinessPage::filledRow(BusinessProfileView::fromJson(Json::parse(json)).filled);
        QCOMPARE(row->value, value);
        // An absent share is mapped to -1, the table's mark for "no bar", which no real share can
        // equal.
        QCOMPARE(row->share.value_or(-1), share);
        QCOMPARE(row->spoken, spoken);
        // With the total missing the meter as a whole is absent, so there is no row to show.
        QVERIFY(!BusinessPage::filledRow(profile(R"({"filled":{"filled":3}})").filled));
    }

    // The field page's text field starts one line high and grows with its lines, up to ten.
    void fieldTextGrowsWithItsLines() {
        Rig rig;
        BusinessFieldPage page(rig.store(), rig.world.kit().haptics(), BusinessField{QStringLiteral("tagline"), QStringLiteral("Tagline")}, true);
        page.resize(600, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* text = page.findChild<QPlainTextEdit*>(QStringLiteral("businessfield.text"));
        const int line = text->fontMetrics().lineSpacing();
        // Heights are measured in line spacings with 20 pixels allowed for margins, so the test
        // holds for any font. With a spacing of 16, one line must stay under 52 and five lines
        // must reach 80.
        QVERIFY2(text->height() < line * 2 + 20, qPrintable(QString::number(text->height())));
        text->setPlainText(QStringLiteral("1\n2\n3\n4\n5"));
        QVERIFY(waitUntil([&] { return text->height() >= line * 5; }));
        // Twenty lines are twice the limit. With a spacing of 16 the field must reach 160 but stay
        // under 196, so the rest has to scroll.
        text->setPlainText(QStringList(20, QStringLiteral("x")).join(QLatin1Char('\n')));
        QVERIFY(waitUntil([&] { return text->height() >= line * 10; }));
        QVERIFY(text->height() < line * 11 + 20);
    }

    // Quiet or not, "Review" spans the card's width; only its look changes.
    void foundCardReviewSpansTheCard() {
        Rig rig;
        const BusinessProfileView found = profile(threeProposals);
        for (const bool quiet : {true, false}) {
            BusinessFoundCard card(rig.world.kit(), rig.account->model(), found, [] {}, quiet);
            card.resize(480, card.sizeHint().height());
            card.show();
            QVERIFY(QTest::qWaitForWindowExposed(&card));
            QAbstractButton* review = card.reviewButton();
            // Half the card's width, 240 of 480, leaves room for the margins yet is more than a
            // button sized to the word "Review" would take.
            QVERIFY2(review->width() > card.width() / 2, quiet ? "quiet" : "ink");
        }
    }

    void foundCardWords() {
        const BusinessProfileView counted = profile(threeProposals);
        QCOMPARE(BusinessFoundCard::title(counted), QStringLiteral("I found 3 things."));
        // The second proposal has no title, so its line falls back to the field's key.
        QCOMPARE(BusinessFoundCard::lines(counted).at(1).words, QStringLiteral("email"));
        const BusinessProfileView titled =
            profile(R"({"toCheck":{"count":3,"title":"Three to check","lines":[]},"proposals":[{"id":"p","field":"a","source":{"label":"Site"}}]})");
        QCOMPARE(BusinessFoundCard::title(titled), QStringLiteral("Three to check"));
        QVERIFY(BusinessFoundCard::lines(titled).isEmpty());
        // Without toCheck the line is put together from the proposal's title and the label of its
        // source.
        QCOMPARE(BusinessFoundCard::lines(profile(R"({"proposals":[{"id":"p","field":"a","title":"A","source":{"label":"Site"}}]})")).first().words,
                 QStringLiteral("A, Site"));
        QCOMPARE(BusinessFoundCard::logoOf(BusinessSource{std::nullopt, std::nullopt, QStringLiteral("Site"), std::nullopt}), QStringLiteral("website"));
    }

    // A found value's page: the field takes the keyboard, grows with its lines, and "Done" hands the words back.
    void foundValuePageGrowsAndHandsBack() {
        BusinessEditFindPage page(QStringLiteral("Phone"), QStringLiteral("555"));
        // The page lives on the stack. Were it deleted on closing, "Done" would destroy it, and
        // both the reading of its text below and the end of this scope would touch a dead object.
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* field = page.findChild<QPlainTextEdit*>(QStringLiteral("review.edit.text"));
        // The focus arrives through the event loop, so the check is repeated until it holds.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        const int oneLine = field->height();
        field->setPlainText(QStringLiteral("(207) 555-0142\nFront desk\nAfter six"));
        QTRY_VERIFY(field->height() > oneLine);
        // The spy has to be connected before the click, since a signal sent earlier is not
        // recorded.
        QSignalSpy accepted(&page, &QDialog::accepted);
        page.findChild<QAbstractButton*>(QStringLiteral("review.edit.done"))->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(page.text(), QStringLiteral("(207) 555-0142\nFront desk\nAfter six"));
    }

    void reviewSavesTheChosenWithTheirEdits() {
        Rig rig;
        QVERIFY(rig.loaded(threeProposals));
        Haptics& haptics = rig.world.kit().haptics();
        BusinessReviewPage review(rig.store(), haptics, &rig.world.kit().lowPower(), true);
        auto* save = review.findChild<QLCapsuleButton*>(QStringLiteral("review.save"));
        // Every proposal starts out chosen, so the button counts all three before anything is
        // touched.
        QCOMPARE(save->text(), QStringLiteral("Save 3"));
        review.resize(480, 600);
        review.show();
        QVERIFY(QTest::qWaitForWindowExposed(&review));
        // A change of appearance draws the ticks again in its colours.
        auto* tick = review.findChild<QLIconButton*>(QStringLiteral("review.check.2"));
        QVERIFY(tick);
        review.toggle(QStringLiteral("p3"));
        QCOMPARE(tick->systemName(), SymbolName("circle"));
        QCOMPARE(tick->accessibleName(), QStringLiteral("Not saved"));
        // The unticked symbol's colour is kept to compare with the dark one. The override is
        // lifted again afterwards so the rest of the test runs in the usual look.
        const QColor lightTick = tick->symbolColor();
        rig.world.kit().desktop().setDarkOverride(true);
        QTRY_VERIFY(tick->symbolColor() != lightTick);
        rig.world.kit().desktop().setDarkOverride(false);
        // Ticks p3 again, so all three are chosen once more when the feedback count is taken
        // below.
        review.toggle(QStringLiteral("p3"));
        QCOMPARE(tick->systemName(), SymbolName("checkmark.circle.fill"));
        const int ticks = haptics.selectionCount();
        review.setEdit(QStringLiteral("p1"), QStringLiteral("(207) 555-0142"));
        // An empty edit is still an edit: it goes out as "" in the request further down and is not
        // treated as "unchanged".
        review.setEdit(QStringLiteral("p2"), QString());
        // Unticking p3 and p1 leaves p2, hence "Save 1". Ticking p1 again afterwards makes two
        // chosen, and three toggles since the count was taken.
        review.toggle(QStringLiteral("p3"));
        review.toggle(QStringLiteral("p1"));
        QCOMPARE(save->text(), QStringLiteral("Save 1"));
        // The count rolls in the label, on the number roll's spring.
        const std::optional<QLTransition::Run> roll = QLTransition::lastRun(save);
        QVERIFY(roll && roll->transition == QLTransition::Transition::roll && roll->moves);
        QCOMPARE(roll->animation.response, QLMotion::response(QLMotion::Kind::listInsert));
        review.toggle(QStringLiteral("p1"));
        // Every tick and untick is felt.
        QCOMPARE(haptics.selectionCount(), ticks + 3);
        const int successes = haptics.successCount();
        // The service answers 200 but lists a problem. That counts as a failed save: the first
        // problem becomes the sentence on the button and no success feedback is given.
        rig.service().on(POST, BusinessStore::confirmPath, Response::json(R"({"fields":[{"key":"a","title":"A"}],"problems":["Check the phone."]})"));
        review.save();
        QVERIFY(waitUntil([&] { return review.phase().is(QLButtonPhase::Case::failure); }));
        QCOMPARE(review.phase().sentence(), QStringLiteral("Check the phone."));
        QCOMPARE(haptics.successCount(), successes);
        // QJsonObject keeps its keys sorted, so "edits" comes before "ids" and the body can be
        // compared byte for byte. The ids stand as p1, p2 although p1 was ticked last, and p3 is
        // missing because it was unticked.
        QCOMPARE(rig.service().requests(POST, BusinessStore::confirmPath).last().body,
                 QByteArray(R"({"edits":{"p1":"(207) 555-0142","p2":""},"ids":["p1","p2"]})"));
        // The store now holds no proposals: nothing to save.
        QCOMPARE(save->text(), QStringLiteral("Save 0"));
        QVERIFY(!save->isEnabled());
    }

    void learnSectionReadsAndTellsLinkProblems() {
        Rig rig;
        BusinessLearnSection section(rig.needs, QStringLiteral("Intro"), true, {});
        QVERIFY(!section.readButton()->isEnabled());
        // No read yet: no results block, so no empty gap under the buttons.
        QWidget* results = section.findChild<QWidget*>(QStringLiteral("learn.results"));
        QVERIFY(results && !results->isVisibleTo(&section));
        // Blanks alone are no source, so the button must stay off. They also remain in the field,
        // and the address typed next follows them.
        QTest::keyClicks(section.findChild<QLineEdit*>(QStringLiteral("learn.website")), QStringLiteral("   "));
        QVERIFY(!section.readButton()->isEnabled());
        QTest::keyClicks(section.findChild<QLineEdit*>(QStringLiteral("learn.website")), QStringLiteral("instagram.com/harbor"));
        QVERIFY(section.readButton()->isEnabled());
        // Holding the answer back keeps the read unfinished for as long as the test needs to look
        // at the "Reading" state. Without it the answer could arrive before the checks.
        const auto reading = FakeService::hold();
        rig.service().on(POST, BusinessStore::readPath,
                         Response::json(R"({"fields":[],"words":"Read it.","links":[{"url":"instagram.com/harbor","ok":false,"action":"add_screenshot"}]})")
                             .held(reading));
        section.learn();
        // One waiting request shows that the read has reached the service and is held there.
        QVERIFY(waitUntil([&] { return reading->waiting() == 1; }));
        QCOMPARE(section.readButton()->text(), QStringLiteral("Reading"));
        QVERIFY(!section.readButton()->isEnabled());
        reading->release();
        QVERIFY(waitUntil([&] { return section.findChild<QWidget*>(QStringLiteral("learn.linkProblem")) != nullptr; }));
        // The typed text was trimmed, and because it is a social link it was sent under "links"
        // with no website key at all.
        QCOMPARE(rig.service().requests(POST, BusinessStore::readPath).last().body, QByteArray(R"({"links":["instagram.com/harbor"]})"));
        QVERIFY(results->isVisibleTo(&section));

        // Nothing is sent here: the opening words are left as a draft in the router and the tab is
        // changed, so the user can finish the sentence.
        section.tellInChat();
        QCOMPARE(rig.router.askDraft(), std::optional<QString>(QStringLiteral("Here is what my business does: ")));
        QCOMPARE(rig.router.tab(), Router::TabID::ops);
    }

    void linkProblemWords_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("words");
        QTest::newRow("check the address") << QByteArray(R"({"url":"u","ok":false,"action":"check_address"})")
                                           << QStringLiteral("I could not reach that page. Check the address.");
        QTest::newRow("screenshot") << QByteArray(R"({"url":"u","ok":false,"action":"add_screenshot"})")
                                    << QStringLiteral("I could not read that page. Add a screenshot instead.");
        // The service's own words win over the sentence the action would give. The last row shows
        // that a missing action is treated like add_screenshot.
        QTest::newRow("own words") << QByteArray(R"({"url":"u","ok":false,"words":"Private page.","action":"add_screenshot"})")
                                   << QStringLiteral("Private page.");
        QTest::newRow("no action") << QByteArray(R"({"url":"u","ok":false})") << QStringLiteral("I could not read that page. Add a screenshot instead.");
    }
    void linkProblemWords() {
        QFETCH(QByteArray, json);
        QFETCH(QString, words);
        QCOMPARE(BusinessLearnSection::linkProblemWords(BusinessProfileView::LinkResult::fromJson(Json::parse(json))), words);
    }

    void sourcesEditorAddRule() {
        const auto files = [](int count, qint64 bytes) {
            QList<BusinessSources::File> made;
            for (int i = 0; i < count; ++i) made.append({QUuid::createUuid(), {}, {}, QByteArray(bytes, 'a'), false});
            return made;
        };
        // Four files are held already, so one more is refused for the number although its single
        // byte would fit.
        QCOMPARE(BusinessSourcesEditor::refusal(files(4, 1), 1), std::optional<QString>(QStringLiteral("Up to 4 files at a time.")));
        // 1,000,000 held and 2,000,000 new make exactly 3,000,000, which is still allowed. One
        // byte more, in the next check, is refused.
        QCOMPARE(BusinessSourcesEditor::refusal(files(1, 1'000'000), 2'000'000), std::nullopt);
        QCOMPARE(BusinessSourcesEditor::refusal(files(1, 1'000'000), 2'000'001),
                 std::optional<QString>(QStringLiteral("That is too large. Keep it under 3 MB in all.")));

        QTemporaryDir dir;
        // The file is closed, and so written out, when the QFile goes out of scope on return. The
        // editor can then read the whole content from the returned path.
        const auto write = [&dir](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        };
        BusinessSourcesEditor editor;
        // The name ends in .dat, which says nothing of a picture, so the type image/png expected
        // below has to be found from the content.
        const QString png = write(QStringLiteral("shop.dat"), QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(64, '\0'));
        // One path is good and one does not exist. The good file is still added, and the missing
        // one shows up in the note, not as a failure of the call.
        QVERIFY(await(editor.addFiles({write(QStringLiteral("menu.pdf"), "%PDF-1.4"), dir.filePath(QStringLiteral("gone.pdf"))})).ok());
        QCOMPARE(editor.note(), std::optional<QString>(QStringLiteral("I could not open gone.pdf.")));
        // One file is held, so three of the four photos fit and the last is refused with the note
        // about the number. Each photo gets a name made from its place in the list, so the one at
        // index 1 is photo-2.png.
        QVERIFY(await(editor.addPhotos({png, png, png, png})).ok());
        QCOMPARE(editor.sources().files.size(), 4);
        QCOMPARE(editor.sources().files.at(0).type, QStringLiteral("application/pdf"));
        QCOMPARE(editor.sources().files.at(1).name, QStringLiteral("photo-2.png"));
        QCOMPARE(editor.sources().files.at(1).type, QStringLiteral("image/png"));
        QCOMPARE(editor.note(), std::optional<QString>(QStringLiteral("Up to 4 files at a time.")));
        QVERIFY(!editor.addFilesButton()->isEnabled() && !editor.addPhotosButton()->isEnabled());
        // A file too large is refused before it is read.
        editor.remove(editor.sources().files.first().id);
        // The new file is exactly 3,000,000 bytes, but the three photos left hold 72 bytes each,
        // so the sum is 3,000,216 and passes the limit.
        QVERIFY(await(editor.addFiles({write(QStringLiteral("big.bin"), QByteArray(3'000'000, 'b'))})).ok());
        QCOMPARE(editor.note(), std::optional<QString>(QStringLiteral("That is too large. Keep it under 3 MB in all.")));
        QCOMPARE(editor.sources().files.size(), 3);
    }

    void fieldPageSavesAndSaysWhyNot() {
        Rig rig;
        BusinessField field;
        field.key = QStringLiteral("socials");
        field.title = QStringLiteral("Social pages");
        field.value = JSONValue(QJsonArray{"a.test"});
        Haptics& haptics = rig.world.kit().haptics();
        BusinessFieldPage page(rig.store(), haptics, field, true);
        QCOMPARE(page.value(), QJsonValue(QJsonArray{"a.test"}));
        // The answers are used up in order, one for each of the three saves below: refused,
        // accepted, refused.
        rig.service().onSequence(PATCH, BusinessStore::profilePath,
                                 {Response::json(R"({"error":"That page is not public."})", 422), Response::json("{}"),
                                  Response::json(R"({"error":"Try later."})", 422)});
        const int before = haptics.successCount();
        page.save();
        QVERIFY(waitUntil([&] { return page.phase().is(QLButtonPhase::Case::failure); }));
        // The service's own reason follows the fixed "Not saved." so the user learns both the
        // outcome and the cause.
        QCOMPARE(page.phase().sentence(), QStringLiteral("Not saved. That page is not public."));
        // The text field shows one line per link, yet the value goes back as a list, the shape it
        // was read in.
        QCOMPARE(rig.service().requests(PATCH, BusinessStore::profilePath).last().body, QByteArray(R"({"field":"socials","value":["a.test"]})"));
        QCOMPARE(haptics.successCount(), before);
        // A save that comes through gives the success feedback; the next save leaving success gives it
        // again (it follows whether the page stands at success), a failure after a failure none.
        page.save();
        QVERIFY(waitUntil([&] { return page.phase().is(QLButtonPhase::Case::success); }));
        QCOMPARE(haptics.successCount(), before + 1);
        page.save();
        QVERIFY(waitUntil([&] { return page.phase().is(QLButtonPhase::Case::failure); }));
        QCOMPARE(haptics.successCount(), before + 2);
    }

    // A service row's menu holds "Delete" with the trash symbol; it takes that row away.
    void aServiceRowDeletesFromItsMenu() {
        Rig rig;
        BusinessField field;
        field.key = QStringLiteral("services");
        field.title = QStringLiteral("Services");
        field.value = JSONValue(QJsonArray{QJsonObject{{"name", "Espresso"}, {"price", "3"}}, QJsonObject{{"name", "Latte"}}});
        BusinessFieldPage page(rig.store(), rig.world.kit().haptics(), field, true);
        page.resize(600, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.value().toArray().size(), 2);
        // A hairline under the last row too, not only between rows.
        QWidget* lastDivider = page.findChild<QWidget*>(QStringLiteral("businessfield.lastDivider"));
        QVERIFY(lastDivider && lastDivider->isVisible());
        const QList<QLSwitch*> shares = page.findChildren<QLSwitch*>();
        QVERIFY(!shares.isEmpty());
        // The signal is sent by hand in place of a right click. The switch belongs to the first
        // service, so its menu acts on "Espresso".
        Q_EMIT shares.first()->customContextMenuRequested(QPoint(2, 2));
        QMenu* menu = nullptr;
        // The menu is looked up anew on each try, because it may not exist yet when the signal
        // returns.
        QTRY_VERIFY((menu = page.findChild<QMenu*>()) && menu->isVisible());
        QAction* remove = menu->findChild<QAction*>(QStringLiteral("businessfield.service.delete"));
        QVERIFY(remove);
        QCOMPARE(remove->text(), QStringLiteral("Delete"));
        QVERIFY(!remove->icon().isNull());
        remove->trigger();
        // Triggering an action from code does not dismiss an open menu as a click would, so it is
        // closed here.
        menu->close();
        QCOMPARE(page.value().toArray().size(), 1);
        // "Latte" being left shows that the menu removed its own row and not simply the last one.
        QCOMPARE(page.value().toArray().first().toObject().value("name").toString(), QStringLiteral("Latte"));
        QVERIFY(lastDivider->isVisible());
    }
};

QL_TEST(TestBusinessScreens)
#include "tst_BusinessScreens.moc"
