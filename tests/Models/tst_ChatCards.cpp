/*
 * Clicks the buttons of three widgets that send the user off to connect or repair an AI, and
 * counts the callbacks they fire. Test functions, and data rows too, start from a new signed-in
 * AppWorld made in init(), which lends the two cards its kit and clock and is dropped in
 * cleanup(). Buttons are found by object name. On the two cards a click has to reach its callback
 * and then leave the row of buttons open, neither pressed nor resolved.
 */
#include "Quorlith/ChatScreen/ConnectAICard.h"
#include "Quorlith/ChatScreen/EngineUnavailableCard.h"
#include "Quorlith/Computers/AddYourAIPrompt.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Views/ApprovalActionsRow.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// The label is what a title falls back on when there is no product, so it has a fixed value here.
EngineChoice engine(std::optional<QString> product, std::optional<QString> machine) {
    EngineChoice choice;
    choice.id = QStringLiteral("e1");
    choice.provider = QStringLiteral("openai");
    choice.label = QStringLiteral("OpenAI");
    choice.product = std::move(product);
    choice.machine = std::move(machine);
    return choice;
}

// Gives null when no such button exists below the root.
QAbstractButton* button(QWidget* root, const QString& id) {
    return root->findChild<QAbstractButton*>(QStringLiteral("approval-") + id);
}

}  // namespace

class ChatCardsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        QVERIFY(world->signIn());
    }
    void cleanup() { world.reset(); }

    void titlesAndFirstButton_data() {
        QTest::addColumn<std::optional<QString>>("product");
        QTest::addColumn<std::optional<QString>>("machine");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        // With both values the title names the product and the computer, and the first button
        // opens that computer. With neither, the label "OpenAI" stands in, the "on ..." part goes,
        // and the button reads "Fix it".
        QTest::newRow("product on a computer") << std::optional<QString>("Codex") << std::optional<QString>("Studio")
                                               << "Codex cannot run on Studio right now" << "Open the computer";
        QTest::newRow("maker, no computer") << std::optional<QString>() << std::optional<QString>() << "OpenAI cannot run right now"
                                            << "Fix it";
    }
    void titlesAndFirstButton() {
        QFETCH(std::optional<QString>, product);
        QFETCH(std::optional<QString>, machine);
        QFETCH(QString, title);
        QFETCH(QString, first);
        const EngineChoice blocked = engine(product, machine);
        QCOMPARE(EngineUnavailableCard::title(blocked), title);
        // Declared before the card, whose callback holds a reference to it.
        int howTo = 0;
        EngineUnavailableCard card(world->kit(), world->account()->clock(), blocked, QString(), "Scout", BotLook{}, "ops",
                                   [&howTo] { ++howTo; }, {});
        QCOMPARE(card.objectName(), QString("chat.engineUnavailable"));
        QCOMPARE(card.card()->accessibleLabel(), "Scout, needs your answer, " + title);
        // Empty words leave the sentence with its leading space.
        QCOMPARE(card.findChild<QLText*>("chat.engineUnavailable.words")->text(), QString(" Your words stay in the box."));
        QAbstractButton* fix = button(&card, "engine-howto");
        QVERIFY(fix);
        QCOMPARE(fix->text(), first);
        fix->click();
        // Waits, since the callback need not have run by the time click() returns.
        QTRY_COMPARE(howTo, 1);
        // No choice settles the card: the row is back to its buttons.
        auto* row = card.findChild<ApprovalActionsRow*>();
        QTRY_VERIFY(!row->pressed().has_value());
        QVERIFY(!row->resolved().has_value());
        QVERIFY(button(&card, "engine-other")->isVisible() || !card.isVisible());
    }

    void connectCard() {
        int connects = 0;
        int dismissals = 0;
        ConnectAICard card(world->kit(), world->account()->clock(), "Scout", BotLook{}, "ops", [&connects] { ++connects; },
                           [&dismissals] { ++dismissals; });
        card.show();
        QCOMPARE(card.objectName(), QString("chat.connectAI"));
        QCOMPARE(card.card()->look().title, QString("Connect an AI to start chatting"));
        QAbstractButton* later = button(&card, "connect-ai-later");
        QVERIFY(later);
        QCOMPARE(later->text(), QString("Later"));
        later->click();
        QTRY_COMPARE(dismissals, 1);
        auto* row = card.findChild<ApprovalActionsRow*>();
        // The row must be free again before the second button is clicked.
        QTRY_VERIFY(!row->pressed().has_value());
        QVERIFY(!row->resolved().has_value());
        button(&card, "connect-ai")->click();
        QTRY_COMPARE(connects, 1);
        // Still 1: connecting does not dismiss as well.
        QCOMPARE(dismissals, 1);
    }

    void addPrompt() {
        int adds = 0;
        AddYourAIPrompt prompt([&adds] { ++adds; });
        QCOMPARE(prompt.accessibleName(), QString("Connect an AI"));
        prompt.findChild<QAbstractButton*>("models.addAI")->click();
        // Compared without waiting, so the prompt has to call back within the click itself.
        QCOMPARE(adds, 1);
    }

private:
    std::unique_ptr<AppWorld> world;
};

QL_TEST(ChatCardsTest)
#include "tst_ChatCards.moc"
