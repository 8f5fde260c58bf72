/*
 * Drives the bot voice page as a shown window against a fake service, from a click through the
 * PATCH to the sample that follows. A test first loads the bot's page into the store, then
 * registers further answers and builds the voice page, which fetches the voice list itself. Rows
 * can be replaced when an answer comes in, so tests look them up again by object name and hold on
 * to a pointer where keeping the same row is the point. Counts of requests that must not be sent
 * are read after a request barrier, so that a late one would still show.
 */
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotVoicePage.h"
#include "Quorlith/Bots/rows/VoiceSampleAudio.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "Quorlith/VoiceCore/VoiceRing.h"
#include "Quorlith/Wire/Json.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/KitTest.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>

namespace {

const QString get = QStringLiteral("GET");
const QString patch = QStringLiteral("PATCH");
const QString pagePath = QStringLiteral("/api/world/bots/b1");
const QString voicesPath = QStringLiteral("/api/world/ask/voices");
const QString emberSample = QStringLiteral("/api/world/ask/voices/ember/sample");

// Any bytes decode to a sample of one loud step; plays until stopped or told it ended.
class FakeAudio final : public VoiceSampleAudio {
public:
    int plays = 0;
    int stops = 0;
    // Answers before returning, whatever the bytes, so the RIFF bodies in these tests need not be
    // real audio.
    void decode(QByteArray, std::function<void(std::optional<DecodedSample>)> done) override {
        DecodedSample sample;
        sample.envelope = {-5.f};
        done(std::move(sample));
    }
    // Drops the end callback, so a sample goes on until the player stops it, at a press or at its
    // limit.
    bool play(const DecodedSample&, std::function<void()>) override {
        ++plays;
        return true;
    }
    void stop() override { ++stops; }
    [[nodiscard]] qint64 playedMs() const override { return 0; }
};

// Takes the change out of a PATCH body; a missing one reads as an empty object, so it shows up as
// a failed comparison.
QJsonObject sentChange(const QByteArray& body) { return Json::parse(body).toObject().value("change").toObject(); }

}  // namespace

class TestBotVoicePage : public QObject {
    Q_OBJECT
    TestNet net;
    FixedTokens tokens;
    std::unique_ptr<FakeService> service;
    std::unique_ptr<BotPages> pages;
    // Borrowed from the page that owns it: set by shownPage() and valid while that page lives.
    FakeAudio* audio = nullptr;

    BotPageStore& store() { return pages->store(QStringLiteral("b1")); }
    // Runs before shownPage(), since the voice page is built on what the store already holds.
    // False means that the request failed or left no page in the store.
    bool loadPage(const QByteArray& page) {
        service->on(get, pagePath, FakeService::Response::json(page));
        return await(store().load()).ok() && store().page().has_value();
    }
    // Takes the raw pointer before ownership moves into the page. Returns null when the window
    // doesn't get exposed, so callers check the result first.
    std::unique_ptr<BotVoicePage> shownPage(UiKit* kit = nullptr) {
        auto fake = std::make_unique<FakeAudio>();
        audio = fake.get();
        auto page = std::make_unique<BotVoicePage>(store(), net.api(service->base(), &tokens), std::move(fake), kit,
                                                   QStringLiteral("Ada"), BotLook(), QStringLiteral("b1"));
        page->resize(700, 900);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) return nullptr;
        return page;
    }
    // A rebuild hides the rows it replaces until they go; a new row is not yet shown either, but was
    // never hidden on purpose.
    static bool replaced(const QWidget* widget) {
        // isHidden() reads the widget's own flag, so a hidden parent doesn't make a row count as
        // replaced.
        return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    }
    // Gives the first match that isn't being replaced, or null. During a rebuild old and new rows
    // of one name can exist together, and a plain findChild() could return the old one.
    template <class W = BotChoiceRow>
    static W* shown(QWidget& page, const QString& name) {
        for (W* widget : page.findChildren<W*>(name))
            if (!replaced(widget)) return widget;
        return nullptr;
    }
    static BotChoiceRow* row(QWidget& page, const QString& name) { return shown(page, name); }
    // Needs a row that was found. The event is delivered before the call returns, so its direct
    // effects can be checked at once.
    static void click(BotChoiceRow* row) { QTest::mouseClick(row->button(), Qt::LeftButton); }

private Q_SLOTS:
    void init() {
        service = std::make_unique<FakeService>();
        pages = std::make_unique<BotPages>(net.api(service->base(), &tokens));
        service->on(get, emberSample, FakeService::Response{200, "RIFF", "audio/wav"});
    }
    // The voice page is a local of each test and is gone by now, so the store it refers to can go,
    // and then the service.
    void cleanup() {
        net.endOpenRequests();
        pages.reset();
        service.reset();
    }

    // A bot without a voice: text only is picked, no speed or style, "Play sample" waits for the list and
    // then plays its default; a voice pick sends one change, ignores clicks while it saves, and then
    // plays two seconds of the new voice.
    void pickingAVoice() {
        QVERIFY(loadPage(R"({"id":"b1"})"));
        // Keeps the answer back until release(), which holds the page in its loading state for the
        // checks below.
        const auto listing = FakeService::hold();
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[
            {"id":"ash","name":"Ash","description":"Calm"},
            {"id":"ember","name":"Ember","character":"Bright"}],
            "defaultId":"ember","sample":{"line":"{name} here, {name} speaking."}})").held(listing));
        const std::unique_ptr<UiKit> kit = makeTestKit();
        auto page = shownPage(kit.get());
        QVERIFY(page);
        auto* play = page->findChild<QAbstractButton*>("botvoice.play");
        // With neither a voice of the bot's own nor a list with a default, there is nothing to
        // play yet.
        QVERIFY(!play->isEnabled());
        int placeholders = 0;
        for (auto* placeholder : page->findChildren<BotChoiceRow*>("botvoice.placeholder")) {
            if (replaced(placeholder)) continue;
            ++placeholders;
            // Shapes in place of the words, and no click or keyboard stop.
            QVERIFY(placeholder->redacted() && !placeholder->isEnabled());
            QCOMPARE(placeholder->lineText()->color().alpha(), 0);
        }
        QCOMPARE(placeholders, 4);
        QCOMPARE(page->findChild<QLText*>("botvoice.line")->text(), QStringLiteral("Hi, this is Ada. I will keep it short."));
        // With the held request at the service the button is still off: it waits for the answer,
        // not for the sending.
        QTRY_COMPARE(listing->waiting(), 1);
        QVERIFY(!play->isEnabled());
        listing->release();

        QTRY_VERIFY(row(*page, "botvoice.ember"));
        QVERIFY(play->isEnabled());
        QCOMPARE(page->findChild<QLText*>("botvoice.line")->text(), QStringLiteral("Ada here, Ada speaking."));
        QVERIFY(!shown(*page, "botvoice.placeholder"));
        QCOMPARE(row(*page, "botvoice.ash")->lineText()->text(), QStringLiteral("Calm"));  // no character: the description
        QVERIFY(row(*page, "botvoice.textOnly")->picked());
        QVERIFY(!page->findChild<QSlider*>("botvoice.speed")->isVisible());
        QVERIFY(!(row(*page, "botvoice.style.short") && row(*page, "botvoice.style.short")->isVisible()));
        // The bot has no voice, so this falls back to the list's defaultId.
        QCOMPARE(page->currentVoiceID(), std::optional<QString>(QStringLiteral("ember")));

        // The current choice sends nothing.
        click(row(*page, "botvoice.textOnly"));
        QCOMPARE(page->picks(), 0);
        QCOMPARE(kit->haptics().selectionCount(), 0);

        const auto saving = FakeService::hold();
        service->on(patch, pagePath,
                    FakeService::Response::json(R"({"words":["Done."],"page":{"id":"b1","voice":{"id":"ash","name":"Ash"}}})").held(saving));
        service->on(get, QStringLiteral("/api/world/ask/voices/ash/sample"), FakeService::Response{200, "RIFF", "audio/wav"});
        click(row(*page, "botvoice.ash"));
        QCOMPARE(page->busy(), std::optional<QString>(QStringLiteral("ash")));
        QVERIFY(row(*page, "botvoice.ash")->busy());
        // Waits until the PATCH is held at the service, so the next click surely falls within the
        // save.
        QTRY_COMPARE(saving->waiting(), 1);
        click(row(*page, "botvoice.ember"));  // ignored while the first saves
        QCOMPARE(page->picks(), 1);
        QCOMPARE(kit->haptics().selectionCount(), 1);  // felt at the accepted pick alone
        QCOMPARE(page->busy(), std::optional<QString>(QStringLiteral("ash")));
        saving->release();
        QTRY_VERIFY(!page->busy());
        QTRY_COMPARE(page->player().playing(), std::optional<QString>(QStringLiteral("ash")));
        const auto sent = service->requests(patch, pagePath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sentChange(sent.first().body), BotChange::voice(QStringLiteral("ash")).toJson());
        QVERIFY(row(*page, "botvoice.ash")->picked());
        QVERIFY(!row(*page, "botvoice.textOnly")->picked());
        QVERIFY(page->findChild<QSlider*>("botvoice.speed")->isVisible());
        QVERIFY(row(*page, "botvoice.style.short")->picked());  // no style yet reads as the short one
        // The fake doesn't end by itself, so the button offers Stop until the two seconds are
        // over.
        QCOMPARE(page->findChild<QAbstractButton*>("botvoice.play")->text(), QStringLiteral("Stop"));
    }

    // A pick's save updates the rows in place: the picked row keeps the keyboard and its mark, a
    // reload of the same list makes no row.
    void aPickKeepsTheRowAndTheKeyboard() {
        QVERIFY(loadPage(R"({"id":"b1","voice":{"id":"ember","name":"Ember"}})"));
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[{"id":"ember","name":"Ember"},{"id":"ash","name":"Ash"}]})"));
        service->on(patch, pagePath, FakeService::Response::json(R"({"words":["Done."],"page":{"id":"b1","voice":{"id":"ash","name":"Ash"}}})"));
        service->on(get, QStringLiteral("/api/world/ask/voices/ash/sample"), FakeService::Response{200, "RIFF", "audio/wav"});
        auto page = shownPage();
        QVERIFY(page);
        // Qt reports a focus widget for the active window alone, so the focus check below needs
        // the activation.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_VERIFY(row(*page, "botvoice.ash"));
        BotChoiceRow* ash = row(*page, "botvoice.ash");
        // Rows made so far. An equal count at the end rules out rows made and thrown away, which
        // comparing one pointer couldn't show.
        const qsizetype made = page->voiceRows()->madeCount();
        ash->button()->setFocus(Qt::TabFocusReason);
        click(ash);
        QTRY_VERIFY(!page->busy());
        QVERIFY(ash->picked());
        // The same pointer means that the row was updated, not replaced by one that looks alike.
        QCOMPARE(row(*page, "botvoice.ash"), ash);
        QCOMPARE(QApplication::focusWidget(), ash->button());
        page->load();
        QTRY_COMPARE(service->count(get, voicesPath), 2);
        // The count above rises when the request reaches the service; the barrier lets its answer
        // come back before the rows are compared.
        QVERIFY(requestBarrier(net.network, *service));
        QCOMPARE(row(*page, "botvoice.ash"), ash);
        QCOMPARE(page->voiceRows()->madeCount(), made);
    }

    // A refused save shows the store's words and plays nothing; text only never plays.
    void aFailedPickPlaysNothing() {
        QVERIFY(loadPage(R"({"id":"b1","voice":{"id":"ember","name":"Ember"}})"));
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[{"id":"ember","name":"Ember"},{"id":"ash","name":"Ash"}]})"));
        service->on(patch, pagePath, FakeService::Response::json(R"({"error":"No."})", 500));
        auto page = shownPage();
        QVERIFY(page);
        QTRY_VERIFY(row(*page, "botvoice.ash"));
        click(row(*page, "botvoice.ash"));
        QTRY_VERIFY(page->findChild<QLText*>("botrow.problem")->isVisible());
        QVERIFY(!page->findChild<QLText*>("botrow.problem")->text().isEmpty());  // the store's words
        // The refused pick isn't kept: the mark stays on the voice the bot had.
        QVERIFY(row(*page, "botvoice.ember")->picked());
        // This answer takes the place of the refusal registered for the same method and path. A
        // page without a voice means text only.
        service->on(patch, pagePath, FakeService::Response::json(R"({"words":["Done."],"page":{"id":"b1"}})"));
        click(row(*page, "botvoice.textOnly"));
        // Looks the row up on each poll, as a rebuild may leave none for a moment.
        QTRY_VERIFY(row(*page, "botvoice.textOnly") && row(*page, "botvoice.textOnly")->picked());
        QVERIFY(!page->findChild<QLText*>("botrow.problem")->isVisible());
        // Without this wait a sample request still on its way would escape the count of 0.
        QVERIFY(requestBarrier(net.network, *service));
        QCOMPARE(service->count(get, emberSample) + service->count(get, QStringLiteral("/api/world/ask/voices/ash/sample")), 0);
        QCOMPARE(audio->plays, 0);
    }

    // The speed goes out once per release, by mouse or keyboard, as twentieths (1.15, not 1.1500000000000001).
    void speedOnRelease() {
        QVERIFY(loadPage(R"({"id":"b1","voice":{"id":"ember","speed":1.0}})"));
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[{"id":"ember","name":"Ember"}]})"));
        service->on(patch, pagePath, FakeService::Response::json(R"({"words":["Done."],"page":{"id":"b1","voice":{"id":"ember"}}})"));
        auto page = shownPage();
        QVERIFY(page);
        auto* slider = page->findChild<QSlider*>("botvoice.speed");
        QVERIFY(slider->isVisible());
        QCOMPARE(page->speed(), 1.0);

        // A drag: three steps up while held, nothing sent until it is let go.
        slider->setSliderDown(true);
        // Positions are twentieths: 20 is 1.0, and 23 is 23 / 20 = 1.15.
        for (int steps = 21; steps <= 23; ++steps) slider->setSliderPosition(steps);
        QVERIFY(requestBarrier(net.network, *service));
        QCOMPARE(service->count(patch, pagePath), 0);
        slider->setSliderDown(false);
        QTest::mouseRelease(slider, Qt::LeftButton);
        QTRY_COMPARE(service->count(patch, pagePath), 1);
        QVERIFY(service->requests(patch, pagePath).last().body.contains(R"("speed":1.15)"));
        // Compares the number itself: the text check above would also match 1.1500000000000001,
        // which begins with 1.15.
        QCOMPARE(sentChange(service->requests(patch, pagePath).last().body),
                 QJsonObject({{"kind", "voice_speed"}, {"speed", 1.15}}));

        // The keyboard: one change per key let go; the slider keeps its focus across the answer.
        slider->setFocus();
        // One step left of 23 is 22, and 22 / 20 = 1.1.
        QTest::keyClick(slider, Qt::Key_Left);
        QTRY_COMPARE(service->count(patch, pagePath), 2);
        QVERIFY(service->requests(patch, pagePath).last().body.contains(R"("speed":1.1)"));
        QVERIFY(requestBarrier(net.network, *service));
        // The answer's voice has no speed, so a store without one shows that the answer has been
        // applied.
        QTRY_VERIFY(!store().page()->voice->speed);
        QCOMPARE(page->findChild<QSlider*>("botvoice.speed"), slider);
        QVERIFY(slider->hasFocus());
        // Taking in the answer must not send a change in turn.
        QCOMPARE(service->count(patch, pagePath), 2);
    }

    // Space on the page plays and stops the sample, and never clicks the focused row.
    void spaceTogglesTheSample() {
        QVERIFY(loadPage(R"({"id":"b1","voice":{"id":"ember","name":"Ember"}})"));
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[{"id":"ember","name":"Ember"}]})"));
        auto page = shownPage();
        QVERIFY(page);
        QTRY_VERIFY(row(*page, "botvoice.ember"));
        // Text only is not the current choice, so if Space clicked this button, it would count as
        // a pick and send a change.
        auto* focused = row(*page, "botvoice.textOnly")->button();
        page->activateWindow();
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_Space);
        QTRY_COMPARE(page->player().playing(), std::optional<QString>(QStringLiteral("ember")));
        QCOMPARE(audio->plays, 1);
        QCOMPARE(shown<QAbstractButton>(*page, "botvoice.play")->text(), QStringLiteral("Stop"));
        QTest::keyClick(focused, Qt::Key_Space);
        QVERIFY(!page->player().playing());
        QVERIFY(page->orb()->state() == VoiceState::idle);
        QVERIFY(requestBarrier(net.network, *service));
        QCOMPARE(service->count(patch, pagePath), 0);
        QCOMPARE(page->picks(), 0);
    }

    // Reduce Motion turned on while the page is open keeps the orb still through a sample; the button
    // still says the sample plays.
    void reduceMotionKeepsTheOrbStill() {
        QVERIFY(loadPage(R"({"id":"b1","voice":{"id":"ember","name":"Ember"}})"));
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[{"id":"ember","name":"Ember"}]})"));
        auto page = shownPage();
        QVERIFY(page);
        QTRY_VERIFY(row(*page, "botvoice.ember"));
        // Set after the page is shown, so a value read once at construction wouldn't pass.
        qApp->setProperty(DesktopSettings::launchReduceMotionProperty, true);
        // The application object is shared by the tests of this run. An invalid QVariant removes
        // the property, and the guard does so even when a failed check returns early.
        const auto restore = qScopeGuard([] { qApp->setProperty(DesktopSettings::launchReduceMotionProperty, QVariant()); });
        shown<QAbstractButton>(*page, "botvoice.play")->click();
        // Waits for playing first: an orb whose sample hasn't started may be idle as well, so the
        // last check would prove little without it.
        QTRY_COMPARE(page->player().playing(), std::optional<QString>(QStringLiteral("ember")));
        QCOMPARE(shown<QAbstractButton>(*page, "botvoice.play")->text(), QStringLiteral("Stop"));
        QVERIFY(page->orb()->state() == VoiceState::idle);
    }

    // An empty list reads as a failure: the words and "Try again", the bot's own voice kept in view.
    void anEmptyListOffersATry() {
        QVERIFY(loadPage(R"({"id":"b1","voice":{"id":"ember","name":"Ember"}})"));
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[]})"));
        auto page = shownPage();
        QVERIFY(page);
        // The label exists from the start and is shown or hidden, so one lookup serves both
        // checks.
        auto* failed = page->findChild<QLText*>("botvoice.failed");
        QTRY_VERIFY(failed->isVisibleTo(page.get()));
        QCOMPARE(failed->text(), BotVoicePage::couldNotLoad);
        // The empty list has no row for the voice in use, so the page keeps a separate one for it.
        QVERIFY(row(*page, "botvoice.own")->picked());
        QVERIFY(!shown(*page, "botvoice.placeholder"));
        // The bot's own voice can be played without a list, unlike in pickingAVoice(), where the
        // bot has none.
        QVERIFY(page->findChild<QAbstractButton*>("botvoice.play")->isEnabled());
        service->on(get, voicesPath, FakeService::Response::json(R"({"voices":[{"id":"ember","name":"Ember"}]})"));
        QTest::mouseClick(shown<QAbstractButton>(*page, "botvoice.retry"), Qt::LeftButton);
        QTRY_VERIFY(row(*page, "botvoice.ember"));
        QVERIFY(!failed->isVisibleTo(page.get()));
    }
};

QL_TEST(TestBotVoicePage)
#include "tst_BotVoicePage.moc"
