/*
 * Drives the bot row pages as real widgets against a fake HTTP service and checks what a person
 * sees and what goes over the wire. A typical test registers canned answers, loads the bot's
 * store, builds a page on that store, clicks its child widgets by object name, then compares the
 * sent change and the page's state after the answer. Answers must be registered before the click
 * or load that asks for them. Saves run asynchronously, so checks on their outcome wait, while
 * checks on the busy state run at once or hold the answer back.
 */
#include "Quorlith/Bots/BotDocVersionsList.h"
#include "Quorlith/Bots/rows/BotAskLevelPage.h"
#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotComputerPage.h"
#include "Quorlith/Bots/rows/BotHistoryPage.h"
#include "Quorlith/Bots/rows/BotLearnedPage.h"
#include "Quorlith/Bots/rows/BotLimitPage.h"
#include "Quorlith/Bots/rows/BotLimitValueText.h"
#include "Quorlith/Bots/rows/BotPurposePage.h"
#include "Quorlith/Bots/rows/BotRowPageFrame.h"
#include "Quorlith/Bots/rows/BotSchedulesPage.h"
#include "Quorlith/Bots/rows/BotToolsPage.h"
#include "Quorlith/Bots/rows/BotWorkPage.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSwitch.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/Views/UsageMeter.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QLabel>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

#include <algorithm>

namespace {

const QString get = QStringLiteral("GET");
const QString patch = QStringLiteral("PATCH");
// Names the same bot id that store() asks for; if the two drift apart, loads and saves miss the
// answers registered under this path.
const QString pagePath = QStringLiteral("/api/world/bots/b1");

// Gives the "change" object of the latest PATCH to the bot's page, or an empty object when none
// has arrived, so a comparison fails plainly instead of calling last() on an empty list. A test
// with several saves has to look after each one, since earlier bodies are not returned.
QJsonObject sentChange(const FakeService& service) {
    const auto sent = service.requests(patch, pagePath);
    return sent.isEmpty() ? QJsonObject() : Json::parse(sent.last().body).toObject().value("change").toObject();
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so the service,
// the stores and the close count start afresh every time, while net and tokens live as long as the
// test object.
class TestBotRowPages : public QObject {
    Q_OBJECT
    TestNet net;
    // Handed to the API by address, so it has to outlive the stores and pages that make requests.
    FixedTokens tokens;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<BotPages> pages;
    // Counts the calls of the callback made by closer(). It lets a test tell a refused save, which
    // must leave the page open, from a successful one.
    int closes = 0;

    // Fetches the store by id on each call. The tests count on getting the same store back: one
    // call loads it, another hands it to the page, and a later one reads what the save left
    // behind.
    BotPageStore& store() { return pages->store(QStringLiteral("b1")); }
    // Stands in for leaving the page: it only counts, so the page is still alive for checks after
    // a save. It captures this, which outlives the pages made inside the tests.
    std::function<void()> closer() {
        return [this] { ++closes; };
    }
    // Loads the store with the given page.
    bool loadPage(const QByteArray& page) {
        // The answer is registered before the load starts. True needs both a successful load and a
        // page in the store, so a bad fixture fails in the caller's QVERIFY and not later in some
        // widget check.
        service->on(get, pagePath, FakeService::Response::json(page));
        return await(store().load()).ok() && store().page().has_value();
    }
    // Passes the barrier before it reads the count, because a request just started may not have
    // reached the service yet and a bare zero would prove nothing. The count covers the whole
    // test, so this suits only tests that have not saved before the call.
    bool nothingSent() { return requestBarrier(net.network, *service) && service->count(patch, pagePath) == 0; }

private Q_SLOTS:
    void init() {
        closes = 0;
        service = std::make_unique<FakeService>();
        // The stores are built on the address of the service made just above, so the service has
        // to come first.
        pages = std::make_unique<BotPages>(net.api(service->base(), &tokens));
    }
    void cleanup() {
        // Open requests are ended while the stores and the service still exist; then the stores
        // go, and last the service whose address they use.
        net.endOpenRequests();
        pages.reset();
        service.reset();
    }

    // The frame: absent parts take no room, and the column is at most 680 wide and centred.
    void frameLeavesNoGapsAndCentresItsColumn() {
        BotRowPageFrame bare(QStringLiteral("T"), std::nullopt, std::nullopt);
        auto* row = new QLabel(QStringLiteral("row"));
        row->setFixedHeight(30);
        bare.content()->addWidget(row);
        // Wider than the column's limit on purpose: with a canvas the full 1000 wide, a 680 column
        // leaves 320 to share, 160 on either side.
        bare.resize(1000, 400);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        // A missing help text is expected to have no widget at all, while the problem and the
        // footer exist but are hidden. That is why the next two checks can call isVisible() on
        // what they find.
        QVERIFY(!bare.findChild<QWidget*>("botrow.help"));
        QVERIFY(!bare.findChild<QWidget*>("botrow.problem")->isVisible());
        QVERIFY(!bare.findChild<QWidget*>("botrow.footer")->isVisible());
        QCOMPARE(row->mapTo(bare.column(), QPoint()).y(), 12);  // only the top inset above the rows
        QCOMPARE(bare.column()->width(), 680);
        const QWidget* canvas = bare.column()->parentWidget();
        const int left = bare.column()->x();
        // One pixel of slack allows for an odd remainder: a 985-wide canvas leaves 305, which
        // splits into 152 and 153.
        QVERIFY(qAbs(left - (canvas->width() - 680 - left)) <= 1);  // as much room on either side

        bare.setProblem(QStringLiteral("That did not save."));
        QVERIFY(bare.problemText()->isVisible());
        // Clearing the problem has to hide its text again, not leave an empty line that takes up
        // room.
        bare.setProblem(std::nullopt);
        QVERIFY(!bare.problemText()->isVisible());

        // Below the limit the column follows the window. The lower bound of 450 catches a column
        // that shrinks to its contents instead of filling the width.
        bare.resize(500, 400);
        QTRY_VERIFY(bare.column()->width() <= 500 && bare.column()->width() > 450);
    }

    // The words keep at least 8 plus the stack's 12 on each side from the 24-wide mark area; a one-line
    // row stands in the middle of its 52-point height, 12 above and below its words at the least.
    void choiceRowLayout() {
        // No second line and an empty callback: this is the shortest form of the row, measured at
        // exactly its minimum height.
        BotChoiceRow row(QStringLiteral("Title"), std::nullopt, {});
        row.resize(400, 52);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        auto* title = row.findChild<QLText*>("botchoice.title");
        QWidget* markArea = row.checkMark()->parentWidget();
        QCOMPARE(markArea->width(), 24);
        const QRect words(title->mapTo(&row, QPoint()), title->size());
        // QRect::right() is the last pixel inside the rectangle, so adding 1 gives the first pixel
        // past the words. The gap up to the mark area must then be at least 12 + 8 + 12 = 32.
        QVERIFY2(markArea->mapTo(&row, QPoint()).x() - (words.right() + 1) >= 12 + 8 + 12,
                 qPrintable(QString::number(markArea->mapTo(&row, QPoint()).x() - (words.right() + 1))));
        QCOMPARE(row.height(), 52);
        const int above = words.top();
        // The same one-pixel correction for bottom(): words 20 high starting at 16 end at pixel
        // 35, which leaves 52 - 36 = 16 below, equal to the 16 above.
        const int below = row.height() - (words.bottom() + 1);
        QVERIFY(above >= 12);
        QVERIFY2(qAbs(above - below) <= 1, qPrintable(QStringLiteral("%1 %2").arg(above).arg(below)));
    }

    // The check mark grows and fades in, shrinks and fades out; a save's spinner replaces it at once (a
    // busy picked row shows only the spinner); the row's text stays put as marks come and go.
    void choiceRowMarks() {
        BotChoiceRow row(QStringLiteral("Title"), QStringLiteral("A line"), {});
        row.resize(400, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        auto* title = row.findChild<QLText*>("botchoice.title");
        // Position and width are taken before any mark has been shown, and serve as the reference
        // for the last checks of this test.
        const QPoint before = title->mapTo(&row, QPoint());
        const int widthBefore = title->width();
        auto* check = qobject_cast<QLGlyph*>(row.checkMark());
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(check->graphicsEffect());
        QVERIFY(fade);
        // The glyph grows inside a box of fixed size. The widget's size is kept here so the test
        // can show that only the drawn glyph changes and the layout does not.
        const QSize box = check->size();

        row.setPicked(true);
        QVERIFY(check->isVisible());
        // The effect is enabled only while the mark is moving, so its enabled state tells
        // "animating" from "settled". No event loop has run since setPicked(), so the fade must
        // already have begun inside that call.
        QVERIFY(fade->isEnabled() && fade->opacity() < 1);  // on its way in
        QTRY_VERIFY(!fade->isEnabled() && check->glyphSize() == qreal(QLFont::body(QFont::DemiBold).pixelSize()));  // settled (a spring may overshoot first)
        QCOMPARE(check->size(), box);
        QVERIFY(!row.spinner()->isVisible());
        auto* button = row.findChild<QAbstractButton*>("botchoice.button");
        QVERIFY(QAccessible::queryAccessibleInterface(button)->state().selected);  // the picked option reads as selected

        // The accessible state follows the picked value, while the glyph stays visible until its
        // fade has ended.
        row.setPicked(false);
        QVERIFY(check->isVisible() && fade->isEnabled());  // on its way out
        QTRY_VERIFY(!check->isVisible());
        QVERIFY(!QAccessible::queryAccessibleInterface(button)->state().selected);

        // Picks the row again and lets the mark settle, so that setBusy() below meets a fully
        // shown check mark and has to hide it at once.
        row.setPicked(true);
        QTRY_VERIFY(!fade->isEnabled() && check->glyphSize() == qreal(QLFont::body(QFont::DemiBold).pixelSize()));
        row.setBusy(true);
        QCoreApplication::processEvents();  // the layout settles before the row is drawn
        QVERIFY(row.spinner()->isVisible());
        QVERIFY(!check->isVisible());
        QCOMPARE(title->mapTo(&row, QPoint()), before);
        QCOMPARE(title->width(), widthBefore);
        QVERIFY(row.height() >= 52);
    }

    // The limit of 200 counts characters as a reader sees them, not code units, and the same count
    // drives both the counter and the save button.
    void purposeCountsGraphemes() {
        // A page without a purpose is valid: the field starts empty and the counter at 0.
        QVERIFY(loadPage(R"({"id":"b1"})"));
        BotPurposePage page(store(), closer());
        page.show();
        QCOMPARE(page.field()->toPlainText(), QString());
        QCOMPARE(page.counter()->text(), QStringLiteral("0 of 200"));
        // Title 3 in the field, its text 10 from its top and its bottom edge; the counter in the
        // caption with digits of one width.
        QCOMPARE(page.field()->font(), QLFont::title3());
        QCOMPARE(page.field()->viewport()->geometry().top(), 10);
        // One line of text plus 10 above and 10 below.
        QCOMPARE(page.field()->height(), page.field()->fontMetrics().lineSpacing() + 20);
        QCOMPARE(page.counter()->textFont(), QLFont::monospacedDigits(QLFont::caption()));
        // A thumbs-up with a skin tone is two code points and one character.
        const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
        // 199 letters and one thumb make 200 characters, although the string holds 201 code points
        // and 203 UTF-16 units. Counting with size() would refuse this text.
        page.field()->setPlainText(QString(199, QLatin1Char('a')) + thumb);
        QCOMPARE(page.counter()->text(), QStringLiteral("200 of 200"));
        QVERIFY(page.saveButton()->isEnabled());
        page.field()->setPlainText(QString(200, QLatin1Char('a')) + thumb);
        QCOMPARE(page.counter()->text(), QStringLiteral("201 of 200"));
        QVERIFY(!page.saveButton()->isEnabled());
        // Calls save() directly, past the disabled button: the page itself must refuse a text of
        // 201 characters, since the button is not the only way in.
        page.save();
        QVERIFY(nothingSent());
    }

    // Refused first, accepted second. The refusal keeps the page open with the text as typed, and
    // pressing the same button again is enough to retry.
    void purposeSaves() {
        QVERIFY(loadPage(R"({"id":"b1","purpose":"Invoices"})"));
        // The answers are used up in order: the first PATCH gets the 409, the second the changed
        // page.
        service->onSequence(patch, pagePath,
                            {FakeService::Response::json(R"({"error":"Someone changed it just now."})", 409),
                             FakeService::Response::json(R"({"words":["Got it."],"page":{"id":"b1","purpose":"Bills"}})")});
        BotPurposePage page(store(), closer());
        page.show();
        QCOMPARE(page.field()->toPlainText(), QStringLiteral("Invoices"));
        // Spaces at both ends, a double space inside and a line break at the end. The sent purpose
        // is trimmed at the ends but keeps the inner double space, as the check on the sent change
        // shows.
        page.field()->setPlainText(QStringLiteral("  Pay  bills \n"));
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(page.failure()->isVisible());
        QCOMPARE(page.failure()->text(), QStringLiteral("Someone changed it just now."));
        QCOMPARE(page.field()->toPlainText(), QStringLiteral("  Pay  bills \n"));  // kept as typed
        QCOMPARE(closes, 0);
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "purpose"}, {"purpose", "Pay  bills"}}));

        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        QTRY_COMPARE(closes, 1);
        // The store takes the purpose from the service's answer, "Bills", and not the words that
        // were typed and sent.
        QCOMPARE(store().page()->purpose, std::optional<QString>(QStringLiteral("Bills")));
    }

    // Each row gives a start, a direction (1 up, -1 down) and the values expected from steps taken
    // one after another.
    void limitSteps_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<qint64>>("steps");
        // Steps are 5 below 50 and 10 from there upwards: 45 + 5 = 50, then 50 + 10 = 60.
        QTest::newRow("up across 50") << qint64(45) << 1 << QList<qint64>{50, 60};
        // Going down, 50 itself still takes the large step, so it lands on 40 and not 45; from 40
        // the step is 5. Up and down are therefore not mirror images around 50.
        QTest::newRow("down across 50") << qint64(50) << -1 << QList<qint64>{40, 35};
        QTest::newRow("up from no limit") << qint64(0) << 1 << QList<qint64>{5, 10};
        // 0 stands for no limit, yet a step down from it gives 1, the lowest value, and stays
        // there. Stepping down does not bring back "no limit".
        QTest::newRow("down from no limit") << qint64(0) << -1 << QList<qint64>{1, 1};
        // A stored value may lie above the range. The first step brings it to the top, 500, and
        // not to 790; the next is an ordinary step of 10.
        QTest::newRow("down from above the range") << qint64(800) << -1 << QList<qint64>{500, 490};
        // 495 + 10 would be 505, so the result is held at 500, and a further step changes nothing.
        QTest::newRow("up at the top") << qint64(495) << 1 << QList<qint64>{500, 500};
    }
    void limitSteps() {
        QFETCH(qint64, from);
        QFETCH(int, direction);
        QFETCH(QList<qint64>, steps);
        qint64 value = from;
        for (qint64 expected : steps) {
            // Feeds each result into the next step, so a row also checks that a value reached by
            // clamping steps on correctly.
            value = BotLimitPage::stepped(value, direction);
            QCOMPARE(value, expected);
        }
    }

    // A max of 0 means no limit. The share is cut to the range 0 to 1 for the bar, while the words
    // keep the real numbers.
    void limitTodayRow_data() {
        QTest::addColumn<qint64>("today");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("share");  // -1 for none
        QTest::addColumn<QString>("spoken");
        QTest::newRow("part used") << qint64(30) << qint64(100) << "30 of 100" << 0.3 << "Today: 30 of 100 actions";
        // With no limit there is nothing to divide by, so the row has no share and other words, "7
        // used".
        QTest::newRow("no limit") << qint64(7) << qint64(0) << "7 used" << -1.0 << "Today: 7 used, no limit";
        // 120 / 100 is 1.2, held at 1.0 for the bar; the text still says 120.
        QTest::newRow("over") << qint64(120) << qint64(100) << "120 of 100" << 1.0 << "Today: 120 of 100 actions";
        // -3 / 100 is held at 0.0, and the text shows the number as it was sent.
        QTest::newRow("negative") << qint64(-3) << qint64(100) << "-3 of 100" << 0.0 << "Today: -3 of 100 actions";
        QTest::newRow("grouped") << qint64(1200) << qint64(5000) << "1,200 of 5,000" << 0.24
                                 << "Today: 1,200 of 5,000 actions";
    }
    void limitTodayRow() {
        QFETCH(qint64, today);
        QFETCH(qint64, max);
        QFETCH(double, share);
        // The locale is passed in, so the grouping comma in "1,200" does not depend on the machine
        // that runs the test.
        const UsageRow row = BotLimitPage::todayRow(today, max, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(row.id, QStringLiteral("bot-limit"));
        QTEST(row.value, "value");
        QTEST(row.spoken, "spoken");
        // The data column cannot hold an empty optional, so a negative share stands for none. A
        // share that is missing where one is expected becomes -5 and fails the comparison.
        if (share < 0)
            QVERIFY(!row.share);
        else
            QCOMPARE(row.share.value_or(-5), share);
        // The meter adds its closing words exactly when the share has reached 1.0: for 120 of 100,
        // but not for 30 of 100 and not when there is no limit.
        QCOMPARE(UsageMeter::spokenText(row).endsWith(", limit reached"), share >= 1.0);
    }

    // Whole values carry no decimal part even when given as a double, others are rounded to one
    // decimal (2.34 gives 2.3), and the separators come from the locale.
    void usageNumbers() {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(formatUsageNumber(1234, english), QStringLiteral("1,234"));
        QCOMPARE(formatUsageNumber(2.0, english), QStringLiteral("2"));
        QCOMPARE(formatUsageNumber(2.34, english), QStringLiteral("2.3"));
        QCOMPARE(formatUsageNumber(2.5, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("2,5"));
    }

    // Saving is open only while the shown value differs from the stored one. The first save is
    // refused and must keep the new value; the second goes through and closes the page.
    void limitPageSavesOnlyAChangedValue() {
        QVERIFY(loadPage(R"({"id":"b1","dailyLimit":{"max":100,"today":30}})"));
        service->onSequence(patch, pagePath,
                            {FakeService::Response::json(R"({"error":"Not now."})", 409),
                             FakeService::Response::json(R"({"words":["Done."],"page":{"id":"b1","dailyLimit":{"max":110,"today":30}}})")});
        BotLimitPage page(store(), closer());
        page.show();
        auto* save = page.findChild<QAbstractButton*>("botlimit.save");
        auto* meter = page.findChild<UsageMeter*>("usage.bot-limit");
        QVERIFY(meter && meter->isVisible());
        QCOMPARE(meter->valueText()->text(), QStringLiteral("30 of 100"));
        auto* valueText = page.findChild<BotLimitValueText*>("botlimit.value");
        QCOMPARE(valueText->text(), QStringLiteral("Up to 100 actions a day"));
        QVERIFY(!valueText->rolling());  // the first value shows as it is
        QVERIFY(!save->isEnabled());
        page.findChild<QToolButton*>("botlimit.up")->click();
        QCOMPARE(page.value(), 110);
        QCOMPARE(valueText->text(), QStringLiteral("Up to 110 actions a day"));
        // The name given to assistive tools has to change together with the visible words, not
        // when the animation ends.
        QCOMPARE(valueText->accessibleName(), valueText->text());
        QVERIFY(valueText->rolling());  // the changed digit rolls in
        // The roll must be over before the number is measured below, so the check applies to the
        // settled text.
        QTRY_VERIFY(!valueText->rolling());
        // The number's cell holds the whole number, never cut short.
        QVERIFY(!valueText->findChild<QLText*>("botlimit.number")->isCut());
        QCOMPARE(valueText->findChild<QLText*>("botlimit.number")->textFont(), QLFont::monospacedDigits(QLFont::body()));
        QVERIFY(save->isEnabled());
        // 110 - 10 is 100 again. The button compares values and does not remember that something
        // was touched, so it goes off once more.
        page.findChild<QToolButton*>("botlimit.down")->click();
        QVERIFY(!save->isEnabled());  // back at the stored limit
        // Back to 110, to have a change to save.
        page.findChild<QToolButton*>("botlimit.up")->click();

        save->click();
        auto* problem = page.findChild<QLText*>("botrow.problem");
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("Not now."));
        // A refusal does not put the value back to the stored 100, so the same save can be tried
        // again without stepping.
        QCOMPARE(page.value(), 110);
        QVERIFY(save->isEnabled());
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "daily_limit"}, {"max", 110}}));
        save->click();
        QTRY_COMPARE(closes, 1);
    }

    // A stored 0 is a real setting. It must show as 0 and not be replaced by the default, and
    // because it equals the stored value there is nothing to save.
    void limitPageShowsNoLimitAsSent() {
        QVERIFY(loadPage(R"({"id":"b1","dailyLimit":{"max":0,"today":7}})"));
        BotLimitPage page(store(), closer());
        page.show();
        auto* save = page.findChild<QAbstractButton*>("botlimit.save");
        QCOMPARE(page.value(), 0);
        QVERIFY(!save->isEnabled());
        auto* meter = page.findChild<UsageMeter*>("usage.bot-limit");
        QCOMPARE(meter->valueText()->text(), QStringLiteral("7 used"));
        // No limit means no share, so the bar is hidden while the text beside it stays.
        QVERIFY(!meter->bar()->isVisible());
        page.findChild<QToolButton*>("botlimit.up")->click();
        QCOMPARE(page.value(), 5);
        QVERIFY(save->isEnabled());
    }

    // Two kinds of missing data: a limit without today's use, and a bot whose page was never
    // loaded.
    void limitPageWithoutALimit() {
        QVERIFY(loadPage(R"({"id":"b1","dailyLimit":{"max":100}})"));
        BotLimitPage page(store(), closer());
        page.show();
        QVERIFY(!page.findChild<UsageMeter*>()->isVisible());  // today is missing
        QCOMPARE(page.value(), 100);
        // Nothing has been loaded into this store, so there is no stored limit to match. The page
        // starts at its default value, and that value can be saved without stepping first.
        BotPageStore& other = pages->store(QStringLiteral("none"));
        BotLimitPage fresh(other, closer());
        fresh.show();
        QCOMPARE(fresh.value(), BotLimitPage::defaultLimit);
        QVERIFY(fresh.findChild<QAbstractButton*>("botlimit.save")->isEnabled());
    }

    // The fixture mixes good and odd entries: an id without a known logo, a missing date and a
    // date that cannot be read. All three still get a row.
    void toolsPage() {
        QVERIFY(loadPage(R"({"id":"b1","tools":[{"id":"gmail","name":"Mail","since":"2026-03-04T10:00:00Z"},
                                             {"id":"no-such-logo","name":"Odd"},{"id":"t3","name":"Third","since":"soon"}]})"));
        // Opens the answer without finishing it, so the page can be examined in the middle of a
        // save. It ends with push() and finish() below.
        auto held = service->stream(patch, pagePath, 200, "application/json");
        BotToolsPage page(store());
        // The page is never shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the child itself was hidden.
        QVERIFY(page.findChild<QWidget*>("bottool.none")->isHidden());
        QCOMPARE(page.findChildren<QLRowDivider*>().size(), 2);
        // Remove buttons are named by place and rows by tool id, so place 2 is the tool "t3".
        auto* third = page.findChild<QAbstractButton*>("bottool.remove.2");
        QVERIFY(third);
        QWidget* mail = page.findChild<QWidget*>("bottool.row.gmail");
        third->click();
        // The busy id is set within the click itself, before any request has gone out.
        QCOMPARE(page.busy(), std::optional<QString>(QStringLiteral("t3")));
        QTRY_VERIFY(page.findChild<QAbstractButton*>("bottool.remove.2")->text() == QStringLiteral("Removing"));
        // The rows stay through the save: the same row, the same button, only its words and state change.
        QCOMPARE(page.findChild<QAbstractButton*>("bottool.remove.2"), third);
        QCOMPARE(page.findChild<QWidget*>("bottool.row.gmail"), mail);
        // Three rows made in all means none was rebuilt for the busy state; a rebuild would raise
        // the count.
        QCOMPARE(page.rows()->madeCount(), 3);
        // One save at a time: while "t3" is being removed, the buttons of the other tools are off
        // as well.
        for (int offset = 0; offset < 3; ++offset)
            QVERIFY(!page.findChild<QAbstractButton*>("bottool.remove." + QString::number(offset))->isEnabled());
        // The body can be read only once the request has reached the service.
        QTRY_VERIFY(held->opened());
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "tool_remove"}, {"id", "t3"}}));
        // The answer carries a whole new page, and its empty list decides what is shown, not the
        // id that was removed.
        held->push(R"({"words":["Done."],"page":{"id":"b1","tools":[]}})");
        held->finish();
        QTRY_VERIFY(!page.findChild<QWidget*>("bottool.none")->isHidden());
        QVERIFY(!page.busy());
        QTRY_VERIFY(page.findChildren<QLRowDivider*>().isEmpty());
    }

    // The link under the page stands in line with the column's words, narrow or wide.
    void toolsPageLinkInLineWithTheColumn() {
        QVERIFY(loadPage(R"({"id":"b1","tools":[{"id":"t1","name":"One"}]})"));
        // An empty callback is enough here, as the link is measured and never pressed.
        BotToolsPage page(store(), [](QWidget*) {});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* link = page.findChild<QAbstractButton*>("bottool.toolBelt");
        auto* footer = page.findChild<QLText*>("botrow.footer");
        QVERIFY(link && footer && !footer->isHidden());
        // One width below the frame's 680 limit and one above it, so the link is checked both
        // beside a column that fills the page and beside a centred one.
        for (const int width : {480, 1100}) {
            page.resize(width, 700);
            // Waits for the new width and then lets the layout run; positions read earlier could
            // belong to the old size.
            QTRY_COMPARE(page.width(), width);
            QCoreApplication::processEvents();
            QCOMPARE(link->mapTo(&page, QPoint()).x(), footer->mapTo(&page, QPoint()).x());
        }
    }

    // After a refusal the tool must still be listed, with its button usable again and the
    // service's words shown. A single row also needs no divider.
    void toolsPageKeepsARefusedTool() {
        QVERIFY(loadPage(R"({"id":"b1","tools":[{"id":"t1","name":"One"}]})"));
        service->on(patch, pagePath, FakeService::Response::json(R"({"error":"Still in use."})", 409));
        BotToolsPage page(store());
        QVERIFY(page.findChildren<QLRowDivider*>().isEmpty());
        page.findChild<QAbstractButton*>("bottool.remove.0")->click();
        auto* problem = page.findChild<QLText*>("botrow.problem");
        QTRY_VERIFY(!problem->isHidden());
        QCOMPARE(problem->text(), QStringLiteral("Still in use."));
        QTRY_VERIFY(page.findChild<QAbstractButton*>("bottool.remove.0") &&
                    page.findChild<QAbstractButton*>("bottool.remove.0")->isEnabled());
    }

    // The switch does not run ahead of the service: it keeps its old state until an answer comes,
    // and a refusal leaves it there.
    void schedulesSwitches() {
        QVERIFY(loadPage(R"({"id":"b1","schedules":[
            {"id":"s1","words":"Mondays at 9","task":"Send the report"},
            {"id":"s2","words":"Every night","enabled":false,"task":"You are a helpful assistant."},
            {"id":"s3","words":"Fridays","enabled":true}]})"));
        // The status is settled as a refusal from the start, but the body is held back until the
        // state during the save has been checked.
        auto held = service->stream(patch, pagePath, 409, "application/json");
        Router router;
        Notices notices;
        TestPreferences preferences;
        AppModel model(net.api(service->base(), &tokens), preferences.app());
        // The router, notices and model are declared before the page, so they are destroyed after
        // it.
        BotSchedulesPage page(store(), BotChatHandOver{router, notices, model});
        Haptics haptics;
        page.setHaptics(&haptics);
        auto* first = page.findChild<QLSwitch*>("botschedule.toggle.0");
        auto* second = page.findChild<QLSwitch*>("botschedule.toggle.1");
        QVERIFY(first && second && page.findChild<QLSwitch*>("botschedule.toggle.2"));
        QVERIFY(first->isChecked());  // no "enabled" reads as on
        QCOMPARE(first->accessibleName(), QStringLiteral("On"));
        QVERIFY(!second->isChecked());
        QCOMPARE(second->accessibleName(), QStringLiteral("Paused"));
        // "s1" and "s2" carry a task and "s3" has none. The labels not hidden are counted, and the
        // one left is that of "s1".
        int tasks = 0;
        for (QLText* task : page.findChildren<QLText*>("botschedule.task")) tasks += !task->isHidden();
        QCOMPARE(tasks, 1);  // the prompt-like task is not shown

        // A person's own click counts as a toggle and plays one selection haptic. As "s1" reads as
        // on, the change asks for enabled false.
        first->click();
        QCOMPARE(page.toggles(), 1);
        QCOMPARE(haptics.selectionCount(), 1);
        QTRY_VERIFY(held->opened());
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "schedule_update"}, {"id", "s1"}, {"enabled", false}}));
        // Another schedule's switch goes off too, so a second change cannot start during the save.
        QTRY_VERIFY(!page.findChild<QLSwitch*>("botschedule.toggle.2")->isEnabled());
        QVERIFY(page.findChild<QLSwitch*>("botschedule.toggle.0")->isChecked());  // until the answer
        held->push(R"({"error":"Not now."})");
        held->finish();
        QTRY_VERIFY(!page.busy());
        QTRY_VERIFY(page.findChild<QLSwitch*>("botschedule.toggle.2")->isEnabled());
        QVERIFY(page.findChild<QLSwitch*>("botschedule.toggle.0")->isChecked());
        QCOMPARE(page.findChild<QLText*>("botrow.problem")->text(), QStringLiteral("Not now."));
        // The switch just used is the same one, back on: the keyboard that pressed it stays on it.
        QCOMPARE(page.findChild<QLSwitch*>("botschedule.toggle.0"), first);
    }

    // Changes that come from a menu send the same kind of request as the switch, but must not
    // count as toggles.
    void schedulesMenuChanges() {
        QVERIFY(loadPage(R"({"id":"b1","schedules":[{"id":"s1","words":"Mondays at 9"}]})"));
        service->on(patch, pagePath, FakeService::Response::json(R"({"words":["Paused."],"page":{"id":"b1","schedules":[]}})"));
        Router router;
        Notices notices;
        TestPreferences preferences;
        AppModel model(net.api(service->base(), &tokens), preferences.app());
        BotSchedulesPage page(store(), BotChatHandOver{router, notices, model});
        Haptics haptics;
        page.setHaptics(&haptics);
        page.flip(QStringLiteral("s1"));
        QTRY_COMPARE(service->count(patch, pagePath), 1);
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "schedule_update"}, {"id", "s1"}, {"enabled", false}}));
        QCOMPARE(page.toggles(), 0);
        QCOMPARE(haptics.selectionCount(), 0);  // a menu change plays nothing
        // The answer has no schedules, so the row goes away even though the request only asked for
        // a pause; the page from the service wins.
        QTRY_VERIFY(!page.findChild<QLSwitch*>("botschedule.toggle.0"));
        auto* help = page.findChild<QLText*>("botrow.help");
        QCOMPARE(help->text(), QStringLiteral("I work when asked. Tell me when to work on my own and I will set it up."));
        // The list is empty by now and "s9" was never in it. The page still sends the removal and
        // leaves it to the service to judge the id.
        page.remove(QStringLiteral("s9"));
        QTRY_COMPARE(service->count(patch, pagePath), 2);
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "schedule_remove"}, {"id", "s9"}}));
    }

    // For the main bot the notice carries no object, here an invalid QVariant; for another bot it
    // carries that bot's id.
    void handOverToTheChat_data() {
        QTest::addColumn<QString>("mainBot");
        QTest::addColumn<QVariant>("object");
        QTest::newRow("another bot") << "main" << QVariant(QStringLiteral("b1"));
        QTest::newRow("the main bot") << "b1" << QVariant();
    }
    void handOverToTheChat() {
        QFETCH(QString, mainBot);
        QFETCH(QVariant, object);
        QVERIFY(loadPage(R"({"id":"b1","schedules":[{"id":"s1","words":"Mondays at 9"}]})"));
        Router router;
        // Starts on another tab, so that the move to the chat's tab can be seen.
        router.setTab(Router::TabID::agents);
        Notices notices;
        TestPreferences preferences;
        AppModel model(net.api(service->base(), &tokens), preferences.app());
        model.setMainBotID(mainBot);
        // The spy has to be connected before the click, or a notice could go by unseen.
        QSignalSpy posted(&notices, &Notices::postedObject);
        {
            // The page lives only in this block, so whatever the click left for later has to work
            // without it.
            BotSchedulesPage page(store(), BotChatHandOver{router, notices, model});
            page.findChild<QAbstractButton*>("botschedule.addByTalking")->click();
        }  // the draft still comes after the page has gone
        QCOMPARE(router.tab(), Router::TabID::ops);
        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(posted.first().at(0).toString(), QStringLiteral("quorlith.openBot"));
        QCOMPARE(posted.first().at(1), object);
        // Fixes the order of the hand-over: the tab changes first, then the notice is posted, and
        // the draft comes after that. At this point the notice is out and the draft must still be
        // empty.
        QVERIFY(!router.askDraft());
        QTRY_COMPARE(router.askDraft(), std::optional<QString>(QStringLiteral("Every ")));
    }

    // The footer appears only when the count is above the number of rows shown: 5 against 4 gives
    // one, 4 against 4 does not. Without a count there is nothing to compare, so there is none.
    void learnedFooter_data() {
        QTest::addColumn<qint64>("count");  // -1 for none
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("footer");  // empty for none
        QTest::newRow("no count") << qint64(-1) << 4 << "";
        QTest::newRow("all shown") << qint64(4) << 4 << "";
        QTest::newRow("one more") << qint64(5) << 4 << "5 notes in all. The rest are in Mind.";
        QTest::newRow("none shown") << qint64(3) << 0 << "3 notes in all. The rest are in Mind.";
    }
    void learnedFooter() {
        QFETCH(qint64, count);
        QFETCH(int, shown);
        // Turns the table's -1 into an empty optional, which is what the function takes for an
        // unknown count.
        const auto footer = BotLearnedPage::footerFor(count < 0 ? std::nullopt : std::optional<qint64>(count), shown);
        QTEST(footer.value_or(QString()), "footer");
    }

    void learnedOpensAndForgets() {
        // The count of 9 is larger than the two notes sent, which brings up the footer. The second
        // note has no id, so it can be opened but only without one.
        QVERIFY(loadPage(R"({"id":"b1","learnedCount":9,"learned":[{"sentence":"Invoices go out on Fridays","noteId":"n1"},
                                                               {"sentence":"Ada likes short mails"}]})"));
        service->onSequence(patch, pagePath,
                            {FakeService::Response::json(R"({"error":"Not now."})", 409),
                             FakeService::Response::json(R"({"words":["Forgotten."],"page":{"id":"b1","learned":[{"sentence":"Ada likes short mails"}]}})")});
        QList<std::optional<QString>> opened;
        BotLearnedPage page(store(), [&opened](const std::optional<QString>& id) { opened.append(id); });
        QCOMPARE(page.findChildren<QLRowDivider*>().size(), 1);
        QCOMPARE(page.findChild<QLText*>("botrow.footer")->text(), QStringLiteral("9 notes in all. The rest are in Mind."));
        // A row's name ends in the note id followed directly by the sentence. Without an id the
        // sentence stands alone, as in the next line.
        page.findChild<QAbstractButton*>("botlearned.row.n1Invoices go out on Fridays")->click();
        page.findChild<QAbstractButton*>("botlearned.row.Ada likes short mails")->click();
        QCOMPARE(opened, (QList<std::optional<QString>>{QStringLiteral("n1"), std::nullopt}));

        // A QPointer becomes null when its widget is deleted, so a row that was rebuilt fails the
        // later comparison instead of leaving a dangling pointer.
        const QPointer<QAbstractButton> ada = page.findChild<QAbstractButton*>("botlearned.row.Ada likes short mails");
        page.forget(QStringLiteral("n1"));
        auto* problem = page.findChild<QLText*>("botrow.problem");
        QTRY_VERIFY(!problem->isHidden());
        QCOMPARE(problem->text(), QStringLiteral("Not now."));
        QVERIFY(page.findChild<QAbstractButton*>("botlearned.row.n1Invoices go out on Fridays"));
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "forget_note"}, {"noteId", "n1"}}));
        // The same call again, now accepted: the earlier problem text must clear and the forgotten
        // note's row must go.
        page.forget(QStringLiteral("n1"));
        QTRY_VERIFY(problem->isHidden());
        QTRY_VERIFY(!page.findChild<QAbstractButton*>("botlearned.row.n1Invoices go out on Fridays"));
        // The row that stays is the same row.
        QCOMPARE(page.findChild<QAbstractButton*>("botlearned.row.Ada likes short mails"), ada.data());
        // The second answer has no learnedCount, so the old 9 must not linger in a footer.
        QVERIFY(page.findChild<QLText*>("botrow.footer")->isHidden());
    }

    // This page takes its item by value and needs no loaded store. The draft is built from the
    // work's title, set in quotes.
    void workAsksAboutIt() {
        Router router;
        Notices notices;
        TestPreferences preferences;
        AppModel model(net.api(service->base(), &tokens), preferences.app());
        model.setMainBotID(QStringLiteral("b1"));
        QSignalSpy posted(&notices, &Notices::postedObject);
        BotPageView::Work work{QStringLiteral("w1"), QStringLiteral("March invoices"), QStringLiteral("done"), {}, {}};
        BotWorkPage page(work, QStringLiteral("b1"), BotChatHandOver{router, notices, model});
        // The title in the title-3 font, semibold.
        QCOMPARE(page.findChild<QLText*>("botwork.title")->textFont(), QLFont::title3(QFont::DemiBold));
        QSignalSpy tabs(&router, &Router::tabChanged);
        page.findChild<QAbstractButton*>("botwork.ask")->click();
        QCOMPARE(tabs.count(), 0);  // already on the chat
        QTRY_COMPARE(posted.count(), 1);
        QVERIFY(!posted.first().at(1).isValid());  // the main bot: no object
        QTRY_COMPARE(router.askDraft(), std::optional<QString>(QStringLiteral("About \"March invoices\": ")));
    }

    // A document without a "versions" key is a success with an empty list, not a failure.
    void historyWithoutVersions() {
        // The id "a b/?" must be percent-encoded as one path segment: a raw slash would split the
        // path and a raw question mark would start a query.
        const QString path = QStringLiteral("/api/world/docs/bots/a%20b%2F%3F");
        service->on(get, path, FakeService::Response::json(R"({"id":"x","name":"Ledger"})"));
        BotHistoryPage page(net.api(service->base(), &tokens), QStringLiteral("a b/?"));
        page.show();
        QTRY_VERIFY(page.versions().has_value());
        QVERIFY(page.versions()->isEmpty());
        QVERIFY(!page.failed());
        QVERIFY(page.findChild<QWidget*>("versions.empty")->isVisible());
        QCOMPARE(service->count(get, path), 1);
    }

    // A refused answer and a document that does not read strictly (a Boolean sent as text) both end in
    // the apology; "Try again" shows the spinner at once, then the versions in the service's order.
    void historyTriesAgain() {
        const QString path = QStringLiteral("/api/world/docs/bots/b1");
        // The second answer has status 200 but a text where a Boolean belongs, so the page has to
        // fail on the content and not just on the status.
        service->onSequence(get, path,
                            {FakeService::Response::json(R"({"error":"no"})", 500),
                             FakeService::Response::json(R"({"id":"b1","lead":"true","versions":[{"version":1}]})"),
                             FakeService::Response::json(R"({"id":"b1","versions":[{"version":3,"changedAt":"2026-01-01T10:00:00Z"},{"changedBy":"Ada"}]})")});
        BotHistoryPage page(net.api(service->base(), &tokens), QStringLiteral("b1"));
        page.show();
        QVERIFY(page.findChild<QWidget*>("bothistory.spinner")->isVisible());
        QTRY_VERIFY(page.failed());
        auto* retry = page.findChild<QAbstractButton*>("bothistory.retry");
        QVERIFY(retry->isVisible());
        retry->click();
        QVERIFY(page.findChild<QWidget*>("bothistory.spinner")->isVisible());  // at once
        QTRY_VERIFY(page.failed());
        QVERIFY(!page.versions());
        QVERIFY(retry->isVisible());
        retry->click();
        QTRY_VERIFY(page.versions().has_value());
        // Rows are named by place, so this is the second entry and not version 1, which the last
        // answer does not contain.
        QVERIFY(page.findChild<QWidget*>("versions.row.1")->isVisible());
        QStringList names;
        for (auto* text : page.findChildren<QLText*>())
            if (text->text().startsWith(QStringLiteral("Version "))) names << text->text();
        // The entry without a number reads as version 0 and keeps its place after version 3;
        // nothing is sorted or dropped.
        QCOMPARE(names, (QStringList{QStringLiteral("Version 3"), QStringLiteral("Version 0")}));
        QCOMPARE(service->count(get, path), 3);
    }

    // A load still on its way when the page goes off screen changes nothing; the next showing loads again.
    void historyDropsTheLoadOfAShowingThatEnded() {
        const QString path = QStringLiteral("/api/world/docs/bots/b1");
        // Keeps the first answer back until release(), so the page can be hidden while its load is
        // surely still under way.
        const auto first = FakeService::hold();
        service->onSequence(get, path,
                            {FakeService::Response::json(R"({"error":"no"})", 500).held(first),
                             FakeService::Response::json(R"({"id":"b1","versions":[{"version":1}]})")});
        BotHistoryPage page(net.api(service->base(), &tokens), QStringLiteral("b1"));
        page.show();
        // Waits until the request is being held at the service; hiding earlier might come before
        // anything was sent.
        QTRY_COMPARE(first->waiting(), 1);
        page.hide();
        first->release();
        // The refused answer lands while the page is off screen, and is dropped.
        QTRY_VERIFY(std::ranges::all_of(net.network.findChildren<QNetworkReply*>(), &QNetworkReply::isFinished));
        QCoreApplication::processEvents();
        // Going off screen must not send anything by itself; the second request belongs to the
        // next showing.
        QCOMPARE(service->count(get, path), 1);
        QVERIFY(!page.failed() && !page.versions());
        page.show();
        QVERIFY(page.findChild<QWidget*>("bothistory.spinner")->isVisible());
        QTRY_VERIFY(page.versions().has_value());
        QVERIFY(!page.failed());
    }

    // Each showing loads again into the same list: the rows of versions that stay are kept and take
    // their new dates, so the list's scroll and the keyboard stay where they were.
    void historyKeepsItsRowsAcrossShowings() {
        const QString path = QStringLiteral("/api/world/docs/bots/b1");
        service->onSequence(get, path,
                            {FakeService::Response::json(R"({"id":"b1","versions":[{"version":2},{"version":1}]})"),
                             FakeService::Response::json(
                                 R"({"id":"b1","versions":[{"version":3},{"version":2,"changedAt":"2026-01-01T10:00:00Z"},{"version":1}]})")});
        BotHistoryPage page(net.api(service->base(), &tokens), QStringLiteral("b1"));
        page.show();
        // There is no list until the first load has succeeded, so its presence marks the end of
        // that load.
        QTRY_VERIFY(page.versionsList());
        BotDocVersionsList* list = page.versionsList();
        // Rows are kept by their place in the list: the second place's row stays, with new words.
        QWidget* second = list->rows()->row(QStringLiteral("1"));
        QVERIFY(second && !second->findChild<QLText*>(QStringLiteral("versions.when")));
        page.hide();
        page.show();
        QTRY_COMPARE(list->rows()->count(), 3);
        QCOMPARE(page.versionsList(), list);
        QCOMPARE(list->rows()->row(QStringLiteral("1")), second);
        // Two rows from the first load plus one for the new third place. Rebuilding the list would
        // have made 2 + 3 = 5.
        QCOMPARE(list->rows()->madeCount(), 3);
        QCOMPARE(second->findChildren<QLText*>().first()->text(), QStringLiteral("Version 2"));
        QVERIFY(second->findChild<QLText*>(QStringLiteral("versions.when")));
        QCOMPARE(list->rows()->keys(), (QStringList{"0", "1", "2"}));
    }

    // Covers the page from the placeholder through a refused choice to an accepted one. The store
    // already names "Studio", so the row for no computer starts out unpicked.
    void computerPicks() {
        QVERIFY(loadPage(R"({"id":"b1","computer":{"name":"Studio"}})"));
        const QString machinesPath = QStringLiteral("/api/world/machines");
        // Held open, so that the placeholder can be seen before the machines arrive.
        auto machines = service->stream(get, machinesPath, 200, "application/json");
        service->onSequence(patch, pagePath,
                            {FakeService::Response::json(R"({"error":"Not now."})", 409),
                             FakeService::Response::json(R"({"words":["Done."],"page":{"id":"b1","computer":{"name":null}}})")});
        BotComputerPage page(store(), net.api(service->base(), &tokens));
        page.show();
        QVERIFY(page.findChild<QWidget*>("botcomputer.placeholder"));
        auto* none = page.findChild<BotChoiceRow*>("botcomputer.none");
        QVERIFY(!none->picked());
        QTRY_VERIFY(machines->opened());
        machines->push(R"({"machines":[{"name":"Studio","online":true},{"name":"Attic","online":false}]})");
        machines->finish();
        QTRY_VERIFY(page.machines().has_value());
        QVERIFY(!page.findChild<QWidget*>("botcomputer.placeholder"));
        const auto rows = page.findChildren<BotChoiceRow*>();
        QCOMPARE(rows.size(), 3);
        // The row for no computer comes first, then the machines in the order sent: 1 is "Studio",
        // 2 is "Attic".
        QVERIFY(rows[1]->picked() && !rows[2]->picked());
        QCOMPARE(rows[2]->lineText()->text(), QStringLiteral("Off"));

        rows[1]->button()->click();  // the current computer: nothing
        QVERIFY(nothingSent());
        // The rows stay the same widgets through a save and its answer, the keyboard on the one clicked.
        const QPointer<BotChoiceRow> noneRow = page.findChild<BotChoiceRow*>("botcomputer.none");
        const QPointer<BotChoiceRow> studio = rows[1];
        // Focus is set by hand before the click, to check after the refusal that disabling or
        // refreshing the rows did not take it away.
        noneRow->button()->setFocus();
        noneRow->button()->click();
        QVERIFY(noneRow && noneRow->busy());
        QTRY_COMPARE(service->count(patch, pagePath), 1);
        QVERIFY(Json::parse(service->requests(patch, pagePath).last().body).toObject()["change"].toObject()["name"].isNull());
        QTRY_VERIFY(!page.busy());
        QCOMPARE(page.findChild<QLText*>("botrow.problem")->text(), QStringLiteral("Not now."));
        QVERIFY(page.findChildren<BotChoiceRow*>()[1]->picked());  // the old choice stays
        QCOMPARE(page.findChild<BotChoiceRow*>("botcomputer.none"), noneRow.data());
        QCOMPARE(page.findChildren<BotChoiceRow*>()[1], studio.data());
        QVERIFY(noneRow->button()->hasFocus());
        // Makes the same choice without the mouse and gets the second answer. A null computer name
        // there means no computer, so the first row becomes the picked one.
        page.chooseNone();
        QTRY_VERIFY(page.findChild<BotChoiceRow*>("botcomputer.none") && page.findChild<BotChoiceRow*>("botcomputer.none")->picked());
        QTRY_VERIFY(page.findChild<QLText*>("botrow.problem")->isHidden());
    }

    // The store is not loaded and the machine list is refused. The page still settles, with one
    // usable row and no problem text, instead of waiting for ever.
    void computerFetchFails() {
        service->on(get, QStringLiteral("/api/world/machines"), FakeService::Response::json(R"({"error":"x"})", 500));
        BotComputerPage page(store(), net.api(service->base(), &tokens));
        page.show();
        QTRY_VERIFY(page.machines().has_value());
        QCOMPARE(page.findChildren<BotChoiceRow*>().size(), 1);
        QVERIFY(page.findChild<BotChoiceRow*>("botcomputer.none")->picked());  // no page: no computer
        QVERIFY(page.findChild<QLText*>("botrow.problem")->isHidden());
    }

    // The line sent by the service replaces the built-in one for the current level alone; the
    // other levels keep theirs.
    void askLevelShowsTheServiceLine() {
        QVERIFY(loadPage(R"({"id":"b1","askLevel":{"id":"money_and_deletes","line":"Only money for now."}})"));
        BotAskLevelPage page(store());
        auto* first = page.findChild<BotChoiceRow*>("botask.everything_out");
        auto* current = page.findChild<BotChoiceRow*>("botask.money_and_deletes");
        QVERIFY(first && current && page.findChild<BotChoiceRow*>("botask.nothing"));
        QVERIFY(current->picked() && !first->picked());
        QCOMPARE(current->lineText()->text(), QStringLiteral("Only money for now."));
        QCOMPARE(first->lineText()->text(), BotAskLevelPage::levels()[0].line);
        QCOMPARE(page.findChildren<QLRowDivider*>().size(), 2);

        current->button()->click();  // the current level: nothing at all
        QCOMPARE(page.picks(), 0);
        QVERIFY(nothingSent());
    }

    // An unknown level id picks no row at all. From there, one choice is held in flight while a
    // second row is clicked.
    void askLevelIgnoresClicksWhileSaving() {
        QVERIFY(loadPage(R"({"id":"b1","askLevel":{"id":"unknown"}})"));
        auto held = service->stream(patch, pagePath, 409, "application/json");
        BotAskLevelPage page(store());
        for (const auto& level : BotAskLevelPage::levels())
            QVERIFY(!page.findChild<BotChoiceRow*>("botask." + level.id)->picked());
        auto* nothing = page.findChild<BotChoiceRow*>("botask.nothing");
        nothing->button()->click();
        // Busy at once, before the request is seen by the service, which closes the gap in which a
        // second click could slip through.
        QVERIFY(nothing->busy());
        QTRY_VERIFY(held->opened());
        page.findChild<BotChoiceRow*>("botask.everything_out")->button()->click();
        // The second click is not counted as a pick, and the request count further down shows it
        // is not queued for later either.
        QCOMPARE(page.picks(), 1);
        held->push(R"({"error":"Not that one."})");
        held->finish();
        auto* problem = page.findChild<QLText*>("botrow.problem");
        QTRY_VERIFY(!problem->isHidden());
        QCOMPARE(problem->text(), QStringLiteral("Not that one."));
        // After the refusal the row is neither busy nor picked, so the page is back to no choice
        // and does not claim the level that was turned down.
        QVERIFY(!nothing->busy() && !nothing->picked());
        QCOMPARE(service->count(patch, pagePath), 1);
        QCOMPARE(sentChange(*service), (QJsonObject{{"kind", "ask_level"}, {"level", "nothing"}}));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code moc generates for it has to be included
// here, after the class is complete.
QL_TEST(TestBotRowPages)
#include "tst_BotRowPages.moc"
