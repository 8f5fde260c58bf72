#include "Quorlith/ChatScreen/ChatBotHeader.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Service/API.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/KitTest.h"
#include "tests/support/ListedBot.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

// The chat header to assistive technology and to the keyboard: one button named by the bot, with a
// named action for the chat settings, and a menu that holds that action.
class TestChatBotHeaderAccess : public QObject {
    Q_OBJECT
    std::unique_ptr<UiKit> kit = makeTestKit();
    TestPreferences preferences;
    FakeService service;
    QNetworkAccessManager network;
    FixedTokens tokens;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ChatBotHeader> header;
    QList<Route> presented;

private Q_SLOTS:
    void init() {
        API::Links links;
        links.network = &network;
        model = std::make_unique<AppModel>(API(service.base(), &tokens, links), preferences.app());
        model->setAgents({listedBot(QStringLiteral("b1"), QStringLiteral("Zed")), listedBot(QStringLiteral("b2"), QStringLiteral("Ada"))});
        model->setMainBotID(QStringLiteral("b1"));
        presented.clear();
        header = std::make_unique<ChatBotHeader>(*kit, *model, [this](const Route& route) { presented << route; });
        header->setAgentID(QStringLiteral("b2"));
        header->show();
        QVERIFY(QTest::qWaitForWindowExposed(header.get()));
    }
    void cleanup() {
        header.reset();
        model.reset();
    }

    // One element, the name: the shown bot's name and hint; its press opens the page and the named
    // action the settings of the bot shown (none for the main bot). The face is not read on its own.
    void oneElementWithTheSettingsAction() {
        QAccessibleInterface* around = QAccessible::queryAccessibleInterface(header.get());
        QVERIFY(around);
        QCOMPARE(around->childCount(), 1);
        QAccessibleInterface* element = around->child(0);
        QVERIFY(element);
        QCOMPARE(element->object(), header->nameButton());
        QCOMPARE(around->indexOfChild(element), 0);
        QCOMPARE(element->parent()->object(), header.get());
        QCOMPARE(element->role(), QAccessible::Button);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Ada"));
        QCOMPARE(element->text(QAccessible::Description), QStringLiteral("Opens my page"));
        QVERIFY(element->state().focusable);
        QAccessibleActionInterface* actions = element->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QStringLiteral("Settings for this bot")));
        // A screen reader moves the keyboard to it (as the end-to-end tools do before a key).
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QTRY_VERIFY(header->nameButton()->hasFocus());

        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(presented.size(), 1);
        QCOMPARE(presented.constLast().kind, Route::Kind::botPage);
        QCOMPARE(presented.constLast().id, QStringLiteral("b2"));
        actions->doAction(QStringLiteral("Settings for this bot"));
        QCOMPARE(presented.size(), 2);
        QCOMPARE(presented.constLast().kind, Route::Kind::botChatSettings);
        QCOMPARE(presented.constLast().id, QStringLiteral("b2"));

        model->setAgents({listedBot(QStringLiteral("b1"), QStringLiteral("Zed")), listedBot(QStringLiteral("b2"), QStringLiteral("Ida"))});
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Ida"));
        header->setAgentID(std::nullopt);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Zed"));
        actions->doAction(QStringLiteral("Settings for this bot"));
        QCOMPARE(presented.constLast().kind, Route::Kind::botChatSettings);
        QCOMPARE(presented.constLast().id, QString());
    }

    // On the name, Shift+F10 and the Menu key open one menu that holds "Settings for this bot", and
    // Return presses the name.
    void keyboardOpensTheMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }
    void keyboardOpensTheMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QAbstractButton* name = header->nameButton();
        name->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClick(name, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QPointer<QMenu> menu = header->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("Settings for this bot"));
        // A second press while it shows opens no second menu.
        QTest::keyClick(name, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(header->menu(), menu.data());
        QCOMPARE(header->findChildren<QMenu*>().size(), 1);
        menu->actions().constFirst()->trigger();
        QCOMPARE(presented.size(), 1);
        QCOMPARE(presented.constLast().kind, Route::Kind::botChatSettings);
        QCOMPARE(presented.constLast().id, QStringLiteral("b2"));
        menu->close();
        QTRY_VERIFY(!menu);

        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(presented.size(), 2);
        QCOMPARE(presented.constLast().kind, Route::Kind::botPage);
    }

    // Another name cross-fades into place; the face comes and goes out of 0.8 of its size as it
    // fades, keeping its place. Under Reduce Motion each only fades, on the 0.18 s curve.
    void theNameAndTheFaceMove_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("springs") << false;
        QTest::newRow("reduced") << true;
    }
    void theNameAndTheFaceMove() {
        QFETCH(bool, reduce);
        kit->desktop().setReduceMotionOverride(reduce);
        const auto onCurve = [reduce](const std::optional<QLTransition::Run>& run, QLTransition::Transition kind) {
            if (!run || run->atOnce || run->transition != kind) return false;
            if (reduce) return !run->animation.isSpring && run->animation.durationMs == 180 && !run->moves;
            return run->animation.isSpring && run->animation.response == 0.25 && run->animation.dampingFraction == 1.0;
        };
        model->setAgents({listedBot(QStringLiteral("b1"), QStringLiteral("Zed")), listedBot(QStringLiteral("b2"), QStringLiteral("Ida"))});
        QVERIFY(onCurve(QLTransition::lastRun(header->nameButton()), QLTransition::Transition::swap));
        QCOMPARE(header->nameButton()->accessibleName(), QStringLiteral("Ida"));

        const int nameTop = header->nameButton()->y();
        header->setShowFace(false);
        // (The face's slot carries its transition.)
        QWidget* slot = header->face()->parentWidget();
        const std::optional<QLTransition::Run> went = QLTransition::lastRun(slot);
        QVERIFY(onCurve(went, QLTransition::Transition::leave));
        QCOMPARE(went->moves, !reduce);
        QTRY_VERIFY(!header->face()->isVisible());
        QCOMPARE(header->nameButton()->y(), nameTop);
        header->setShowFace(true);
        QVERIFY(header->face()->isVisible());
        QVERIFY(onCurve(QLTransition::lastRun(slot), QLTransition::Transition::arrival));
        kit->desktop().setReduceMotionOverride(std::nullopt);
    }
};

QL_TEST(TestChatBotHeaderAccess)
#include "tst_ChatBotHeaderAccess.moc"
