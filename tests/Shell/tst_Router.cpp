/*
 * Checks two things the navigation rests on: the Router, which holds the current tab and the
 * things asked to be opened, and MacPlaces, which ties a place to its raw value, titles, symbol,
 * shortcut and tab. The Router tests count signals, since its setters must stay silent when a
 * value does not change. The MacPlaces tests are plain lookups, apart from the chat's title, which
 * also depends on the bots in an AppModel.
 */
#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QSignalSpy>
#include <QTest>

using Tab = Router::TabID;

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnOpsWithNothingToOpen() {
        Router router;
        QCOMPARE(router.tab(), Tab::ops);
        QCOMPARE(router.chatOpens(), 0);
        QVERIFY(!router.mindDot());
        QVERIFY(!router.openApproval() && !router.openAgent() && !router.askDraft());
    }

    void everySetterNotifiesOnlyOnAChange() {
        Router router;
        QSignalSpy changed(&router, &Router::changed);
        QSignalSpy tabs(&router, &Router::tabChanged);
        // These are the values a new Router already has, so none of the calls may emit.
        router.setTab(Tab::ops);
        router.setOpenApproval(std::nullopt);
        router.setOpenAgent(std::nullopt);
        router.setAskDraft(std::nullopt);
        router.setChatOpens(0);
        router.setMindDot(false);
        QCOMPARE(changed.count(), 0);

        router.setTab(Tab::inbox);
        router.setTab(Tab::inbox);
        QCOMPARE(tabs.count(), 1);
        router.setOpenApproval(QStringLiteral("a1"));
        router.setOpenApproval(QStringLiteral("a1"));
        router.setOpenApproval(std::nullopt);  // none over a text notifies
        router.setOpenAgent(QStringLiteral("b"));
        router.setAskDraft(QStringLiteral("hi"));
        router.setChatOpens(1);
        router.setChatOpens(1);
        router.setMindDot(true);
        // The seven are inbox, "a1", none again, "b", "hi", 1 and true. The three repeated calls
        // add nothing, and setTab counts here as well as in tabChanged.
        QCOMPARE(changed.count(), 7);
    }
};

class TestPlaces : public QObject {
    Q_OBJECT
    TestPreferences preferences;
private Q_SLOTS:
    // Qt Test runs rawValuesMatchExactly once for each row made here. The rows without a place
    // show that matching is case-sensitive, does not trim, and refuses "computer.mac", which is a
    // sidebar link and not a place.
    void rawValuesMatchExactly_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("place");  // -1: none
        QTest::newRow("inbox") << "inbox" << int(MacPlace::inbox);
        QTest::newRow("connectors") << "connectors" << int(MacPlace::connectors);
        QTest::newRow("capitalised") << "Inbox" << -1;
        QTest::newRow("computer.mac") << "computer.mac" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("padded") << " home" << -1;
    }
    void rawValuesMatchExactly() {
        QFETCH(QString, raw);
        QFETCH(int, place);
        const auto found = MacPlaces::fromRawValue(raw);
        QCOMPARE(found ? int(*found) : -1, place);
    }

    void tableOfPlaces() {
        // Order, raw values, titles, menu titles, symbols, shortcuts and tabs in one table.
        struct Row {
            const char* raw;
            const char* menu;
            const char* symbol;
            // None where the place has no shortcut, as for settings.
            std::optional<int> digit;
            // None for a place that no Router tab stands for, such as leads.
            std::optional<Tab> tab;
        };
        const Row rows[] = {
            {"chat", "Chat", "bubble.left.and.bubble.right", 1, Tab::ops},
            {"home", "Home", "house", 2, Tab::home},
            {"inbox", "Inbox", "tray", 3, Tab::inbox},
            {"mind", "Mind", "point.3.connected.trianglepath.dotted", 4, Tab::mind},
            {"leads", "Leads", "person.crop.rectangle.stack", 5, std::nullopt},
            {"agents", "Bots", "ql.bot", 6, Tab::agents},
            {"automations", "Automations", "clock.arrow.circlepath", 7, std::nullopt},
            {"computer", "Computer", "desktopcomputer", 8, std::nullopt},
            {"connectors", "Connectors", "square.grid.2x2", 9, std::nullopt},
            {"settings", "Settings", "gearshape", std::nullopt, std::nullopt},
        };
        // Checked first because the loop indexes all() and rows together up to 9; a failed
        // QCOMPARE returns before a short list could be read past its end.
        QCOMPARE(int(MacPlaces::all().size()), 10);
        for (int i = 0; i < 10; ++i) {
            const MacPlace place = MacPlaces::all()[i];
            QCOMPARE(MacPlaces::rawValue(place), QString::fromLatin1(rows[i].raw));
            QCOMPARE(MacPlaces::menuTitle(place), QString::fromLatin1(rows[i].menu));
            QCOMPARE(MacPlaces::symbol(place), QString::fromLatin1(rows[i].symbol));
            QCOMPARE(MacPlaces::shortcut(place), rows[i].digit);
            QCOMPARE(MacPlaces::tabFor(place), rows[i].tab);
            // Going back from tab to place must give the same place, so two places may not share a
            // tab.
            if (rows[i].tab) QCOMPARE(MacPlaces::placeFor(*rows[i].tab), place);
        }
        QCOMPARE(MacPlaces::keySequence(MacPlace::connectors), QKeySequence(QStringLiteral("Ctrl+9")));
        // Settings has no digit, so it yields an empty sequence, not a made-up key.
        QVERIFY(MacPlaces::keySequence(MacPlace::settings).isEmpty());
    }

    void chatTitleFollowsTheMainBot() {
        TestNet net;
        FixedTokens tokens;
        AppModel model(net.api(QUrl(QStringLiteral("http://127.0.0.1:1")), &tokens), preferences.app());
        QCOMPARE(MacPlaces::title(MacPlace::chat, model), QStringLiteral("quorlith"));
        QCOMPARE(MacPlaces::title(MacPlace::agents, model), QStringLiteral("Bots"));
        Agent bot;
        bot.id = QStringLiteral("b1");
        bot.name = QStringLiteral("Nova");
        bot.status = QStringLiteral("on");
        model.setAgents({bot});
        model.setMainBotID(QStringLiteral("b1"));
        QCOMPARE(MacPlaces::title(MacPlace::chat, model), QStringLiteral("Nova"));
        bot.name = QStringLiteral("Vega");
        // The model was given a copy of the bot, so the new name counts only once the list is set
        // again.
        model.setAgents({bot});
        QCOMPARE(MacPlaces::title(MacPlace::chat, model), QStringLiteral("Vega"));
        // Not among the loaded bots: the main bot's own name.
        model.setAgents({});
        QCOMPARE(MacPlaces::title(MacPlace::chat, model), QStringLiteral("quorlith"));
    }
};

QL_TEST(TestRouter)
QL_TEST(TestPlaces)
#include "tst_Router.moc"
