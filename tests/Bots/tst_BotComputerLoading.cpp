/*
 * Walks the computer page from waiting to loaded against a fake service. The bot's store is loaded
 * first, then the machines request is held open so the waiting state can be examined for as long
 * as needed. A choice is clicked during that wait, and only afterwards is the list released and
 * the placeholder expected to go.
 */
#include "Quorlith/Bots/rows/BotChoiceRow.h"
#include "Quorlith/Bots/rows/BotComputerPage.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Stores/Bots/BotPageStore.h"
#include "Quorlith/Stores/Bots/BotPages.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"

#include <QAbstractButton>
#include <QImage>
#include <QTest>

// While the computers are on their way, "My computer" shows "None" (usable) and one redacted row:
// shapes where a computer's name and state would be, no words, nothing to click or tab to.
class TestBotComputerLoading : public QObject {
    Q_OBJECT
    TestNet net;
    FixedTokens tokens;

private Q_SLOTS:
    void redactedRowWhileTheComputersLoad() {
        FakeService service;
        BotPages pages(net.api(service.base(), &tokens));
        BotPageStore& store = pages.store(QStringLiteral("b1"));
        service.on("GET", "/api/world/bots/b1", FakeService::Response::json(R"({"id":"b1","computer":{"name":"Studio"}})"));
        QVERIFY(await(store.load()).ok());
        service.on("PATCH", "/api/world/bots/b1", FakeService::Response::json(R"({"page":{"id":"b1"}})"));
        // The stream must be in place before the page is built. It gives no answer until push and
        // finish below, so the page cannot load early.
        auto machines = service.stream("GET", "/api/world/machines", 200, "application/json");

        BotComputerPage page(store, net.api(service.base(), &tokens));
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* placeholder = page.findChild<QWidget*>("botcomputer.placeholder");
        QVERIFY(placeholder && placeholder->isVisible());
        QVERIFY(placeholder->height() >= 52);
        // No text and no buttons inside, and the row is no BotChoiceRow, so it cannot be taken for
        // a computer to pick.
        QVERIFY(placeholder->findChildren<QLText*>().isEmpty());
        QVERIFY(placeholder->findChildren<QAbstractButton*>().isEmpty());
        QCOMPARE(placeholder->focusPolicy(), Qt::NoFocus);
        QVERIFY(!qobject_cast<BotChoiceRow*>(placeholder));
        // Its shapes are drawn: the grab is not all one colour.
        const QImage drawn = placeholder->grab().toImage();
        bool marked = false;
        // The top right pixel stands for the background; the scan stops at the first pixel that
        // differs from it.
        for (int y = 0; y < drawn.height() && !marked; ++y)
            for (int x = 0; x < drawn.width() && !marked; ++x) marked = drawn.pixel(x, y) != drawn.pixel(drawn.width() - 1, 0);
        QVERIFY(marked);
        // "None" works meanwhile.
        page.findChild<BotChoiceRow*>("botcomputer.none")->findChild<QAbstractButton*>()->click();
        // The PATCH goes out while the machines answer is still held, so choosing "None" does not
        // wait for the list.
        QTRY_COMPARE(service.count("PATCH", "/api/world/bots/b1"), 1);

        QTRY_VERIFY(machines->opened());
        machines->push(R"({"machines":[{"name":"Studio","online":true}]})");
        machines->finish();
        QTRY_VERIFY(page.machines().has_value());
        // The placeholder is looked up again by name because the earlier pointer may dangle once
        // the row is gone.
        QTRY_VERIFY(!page.findChild<QWidget*>("botcomputer.placeholder"));
    }
};

QL_TEST(TestBotComputerLoading)
#include "tst_BotComputerLoading.moc"
