/*
 * Drives the rename page of one bot against a fake service, from the typed text to the request
 * sent and the name the shared model shows. init fills the model with one bot and its look, open()
 * shows the page for an id, and the page's callback counts up closes. The tests follow a name
 * through the button's gate, the check on submitting, and the save with its success or failure.
 */
#include "Quorlith/Bots/BotRenamePage.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Stores/Bots/BotIdentityOps.h"
#include "Quorlith/Wire/Json.h"
#include "tests/Bots/BotsListWorld.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QShowEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

namespace {
const QString put = QStringLiteral("PUT");
const QString identity = QStringLiteral("/api/world/agent-identity");
}

class TestBotPageRename : public QObject {
    Q_OBJECT
    std::unique_ptr<BotsListWorld> bots;
    // The page is built on the api and model that bots holds, so it must be destroyed first, both
    // in cleanup and by this member order.
    std::unique_ptr<BotRenamePage> page;
    int closes = 0;

    void open(const QString& id) {
        page = std::make_unique<BotRenamePage>(bots->account->api(), bots->model(), id, [this] { ++closes; });
        page->show();
    }
    QLineEdit* field() { return page->findChild<QLineEdit*>(QStringLiteral("botname.field")); }
    QAbstractButton* saveButton() { return page->findChild<QAbstractButton*>(QStringLiteral("botname.save")); }
    // Gives an empty string while the label is hidden, so a match with words also proves that they
    // are on screen. The label must exist even when there is no problem, as it is used without a
    // null check.
    QString problem() {
        auto* text = page->findChild<QLText*>(QStringLiteral("botname.problem"));
        return text->isVisible() ? text->text() : QString();
    }

private Q_SLOTS:
    void init() {
        bots = std::make_unique<BotsListWorld>();
        QVERIFY(bots->account);
        bots->serveBots(R"([{"id":"b1","name":"Ledger","role":"ledger","status":"on"}])");
        bots->serveIdentities(R"({"ledger":{"color":"red","shape":"round","head":"tall"}})");
        // The refresh finishes later. List and looks are waited for separately, because a save
        // needs both: the key from the bot, color and shape from the overrides.
        bots->model().refresh();
        QTRY_COMPARE(bots->model().botName(QStringLiteral("b1")), QStringLiteral("Ledger"));
        QTRY_VERIFY(bots->model().overrides().contains(QStringLiteral("ledger")));
        closes = 0;
    }
    void cleanup() {
        page.reset();
        bots.reset();
    }

    void saveGate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("the current name") << "Ledger" << false;
        QTest::newRow("the current name with spaces") << "  Ledger\n" << false;
        QTest::newRow("only the case changed") << "ledger" << true;
        QTest::newRow("spaces only") << "   " << false;
        // The gate does not look at length: 25 letters are refused only on submitting, as
        // refusedNamesSendNothing shows.
        QTest::newRow("too long still enables") << QString(25, 'a') << true;
    }
    void saveGate() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        open(QStringLiteral("b1"));
        QCOMPARE(field()->text(), QStringLiteral("Ledger"));
        field()->setText(typed);
        QCOMPARE(saveButton()->isEnabled(), enabled);
    }

    // Each visit starts from the current name, focused; the window coming back from the desktop's
    // side keeps what was typed.
    void eachVisitStartsFromTheCurrentName() {
        open(QStringLiteral("b1"));
        QCOMPARE(field()->text(), QStringLiteral("Ledger"));
        field()->setText(QStringLiteral("Ledger Two"));
        // A spontaneous show event stands for the window system restoring the window, unlike the
        // show() further down. It is delivered through QObject because event() is protected in
        // QWidget.
        QShowEvent restored;
        QSpontaneKeyEvent::setSpontaneous(&restored);
        static_cast<QObject*>(page.get())->event(&restored);  // sendEvent would clear the flag
        QCOMPARE(field()->text(), QStringLiteral("Ledger Two"));
        page->hide();
        page->show();
        QCOMPARE(field()->text(), QStringLiteral("Ledger"));
    }

    void refusedNamesSendNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words");
        QTest::newRow("25 letters") << "b1" << QString(25, 'a') << BotIdentityOps::nameRule;
        // Save is disabled for a blank name, so Return is the way to reach the check.
        QTest::newRow("blank, by Return") << "b1" << "  " << BotIdentityOps::nameRule;
        QTest::newRow("a bot no longer listed") << "gone" << "Nova" << BotRenamePage::notListed;
    }
    void refusedNamesSendNothing() {
        QFETCH(QString, id);
        QFETCH(QString, typed);
        QFETCH(QString, words);
        open(id);
        field()->setText(typed);
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(problem(), words);
        QCOMPARE(bots->service().count(put, identity), 0);
    }

    void aSavedNameShowsAtOnceAndCloses() {
        bots->service().on(put, identity, FakeService::Response::json("{}"));
        open(QStringLiteral("b1"));
        field()->setText(QStringLiteral(" Ledger Two "));
        saveButton()->click();
        // No event loop turn lies between the click and the next two checks, so the model shows
        // the new name before the answer has been handled.
        QCOMPARE(saveButton()->text(), QStringLiteral("Saving"));
        QCOMPARE(bots->model().botName(QStringLiteral("b1")), QStringLiteral("Ledger Two"));
        QTRY_COMPARE(closes, 1);
        // The key is the bot's role, not its id, and the name is trimmed. The whole object is
        // compared, so an added field such as the served head would fail here.
        const auto body = Json::parse(bots->service().requests(put, identity).first().body).toObject();
        QCOMPARE(body, (QJsonObject{{"key", "ledger"}, {"name", "Ledger Two"}, {"color", "red"}, {"shape", "round"}}));
    }

    void aRefusedSaveBringsTheOldNameBack() {
        bots->service().on(put, identity, FakeService::Response::json(R"({"error":"Name taken."})", 409));
        open(QStringLiteral("b1"));
        field()->setText(QStringLiteral("Nova"));
        saveButton()->click();
        // On failure the model takes back the name it showed early, while the field keeps Nova for
        // another try and the page stays open.
        QTRY_VERIFY(page->phase().is(QLButtonPhase::Case::failure));
        QVERIFY(problem().startsWith(BotRenamePage::failedPrefix));
        QVERIFY(problem().size() > BotRenamePage::failedPrefix.size());
        QCOMPARE(bots->model().botName(QStringLiteral("b1")), QStringLiteral("Ledger"));
        QCOMPARE(saveButton()->text(), QStringLiteral("Save"));
        QCOMPARE(field()->text(), QStringLiteral("Nova"));
        QCOMPARE(closes, 0);
    }
};

QL_TEST(TestBotPageRename)
#include "tst_BotPageRename.moc"
