/*
 * Builds the context settings sheet against a signed-in fake world and checks its title, its rows
 * and where each row leads. A test usually fills the account's model and feature map first, then
 * makes the view with a RouteRecorder as navigator, which notes the routes asked for instead of
 * needing the real pages. Rows are read back by object name, so the names under "contextSettings."
 * are a contract between the view and these tests. Some tests also change the model, the features
 * or the approval key while the sheet exists, and check that it follows without remaking what did
 * not change.
 */
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Settings/ContextSettingsView.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Approvals/ApprovalDevice.h"
#include "tests/support/RouteRecorder.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fills in just the id, the name and the status; every other field of the agent keeps its default.
Agent bot(const QString& id, const QString& name) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.status = QStringLiteral("on");
    return agent;
}

// The rows the sheet shows, by name, top to bottom.
QStringList rowsOf(const ContextSettingsView& view) {
    // Only buttons are gathered, so a named row that is a plain widget, such as
    // "contextSettings.faceId", does not appear in the result. The prefix is cut off:
    // "contextSettings.logs" becomes "logs". The order is that of the widget tree, and callers
    // compare the whole list, so an extra, absent or moved row fails.
    QStringList rows;
    for (auto* button : view.findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        if (name.startsWith(QStringLiteral("contextSettings.")) && name != QStringLiteral("contextSettings.done"))
            rows << name.mid(int(qstrlen("contextSettings.")));
    }
    return rows;
}

}  // namespace

// Each test makes its own AppWorld, so nothing recorded in one carries over to the next. Qt Test
// runs a slot ending in _data first and then calls its partner once per row. A failed QVERIFY or
// QCOMPARE returns from the slot, which is why the account is verified before it is used.
class TestContextSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The title and the bot section of a chat, for the ids a chat may hand over.
    void chatTitleAndBot_data() {
        // Two bots are listed for each row, "ledger" and "atlas". The title and the section are
        // looked up separately: with id "gone" and main bot "atlas" the title is "Atlas", yet no
        // bot section is shown, so the sheet never offers the main bot's pages for an unknown
        // chat.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("main");  // the main bot's id; empty: none
        QTest::addColumn<QString>("title");  // empty: the model's fallback name
        QTest::addColumn<QString>("bot");  // empty: no bot section
        QTest::newRow("a listed bot") << "ledger" << "atlas" << "Ledger" << "ledger";
        QTest::newRow("an unknown id falls back to the main bot's name only") << "gone" << "atlas" << "Atlas" << "";
        QTest::newRow("an unknown id and an unlisted main bot") << "gone" << "nobody" << "" << "";
        // An empty id stands for the main bot itself, so unlike an unknown id it brings both the
        // title and the section.
        QTest::newRow("no id: the main bot") << "" << "atlas" << "Atlas" << "atlas";
        QTest::newRow("no id and no main bot") << "" << "" << "" << "";
    }
    void chatTitleAndBot() {
        QFETCH(QString, id);
        QFETCH(QString, main);
        QFETCH(QString, title);
        QFETCH(QString, bot);
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        AppModel& model = account->model();
        // The leading :: is needed because the fetched column named bot hides the helper function
        // here.
        model.setAgents({::bot(QStringLiteral("ledger"), QStringLiteral("Ledger")), ::bot(QStringLiteral("atlas"), QStringLiteral("Atlas"))});
        // The table's empty string has to become nullopt, since an empty id would still count as a
        // main bot that is set.
        model.setMainBotID(main.isEmpty() ? std::nullopt : std::optional<QString>(main));
        // The spirit and the tools are another test's: this service lacks them.
        account->features().record(ServerFeatures::Feature::spirit, false);
        // With both features recorded as off, the row lists compared below hold only the bot's
        // rows and "allSettings".
        account->features().record(ServerFeatures::Feature::tools, false);

        // The static lookups are checked before any widget exists, so a wrong rule shows up apart
        // from a wrong display of it.
        QCOMPARE(ContextSettingsView::chatTitle(model, id), title.isEmpty() ? model.mainBotName() : title);
        QCOMPARE(ContextSettingsView::chatBot(model, id), bot.isEmpty() ? std::nullopt : std::optional<QString>(bot));

        RouteRecorder navigator(world.context(), world.kit(), account);
        // Declared after the world and the navigator, so the view is destroyed before the things
        // it was built on.
        std::unique_ptr<ContextSettingsView> view(ContextSettingsView::chat(navigator, id));
        QCOMPARE(view->findChild<QLText*>("contextSettings.title")->text(), title.isEmpty() ? model.mainBotName() : title);
        const QStringList withBot{"bot", "logs", "approvals", "allSettings"};
        QCOMPARE(rowsOf(*view), bot.isEmpty() ? QStringList{"allSettings"} : withBot);
        // Without a bot section there are no bot rows to click.
        if (bot.isEmpty()) return;
        // The bot's rows open its pages, each pushed on the sheet's own stack.
        view->show();
        const QList<std::pair<const char*, Route>> opens{
            {"contextSettings.bot", Route::of(Route::Kind::botPage, bot)},
            {"contextSettings.logs", Route::of(Route::Kind::botDetail, bot, QStringLiteral("logs"))},
            {"contextSettings.approvals", Route::of(Route::Kind::botDetail, bot, QStringLiteral("approvals"))},
            {"contextSettings.allSettings", Route::to(MacPlace::settings)}};
        // Every click starts from an empty stack: the depth must be 1 after it, and the pop
        // restores 0 for the next row. Without the pop the second click would give a depth of 2.
        for (const auto& [row, route] : opens) {
            view->findChild<QAbstractButton*>(row)->click();
            QCOMPARE(view->stack()->depth(), 1);
            QCOMPARE(navigator.paged.last(), route);
            QVERIFY(view->stack()->pop());
        }
        // Pages reached from the sheet must come through the recorder's paged list alone, not by
        // opening or presenting a route elsewhere.
        QVERIFY(navigator.opened.isEmpty() && navigator.presented.isEmpty());
    }

    // The spirit and tools rows show only for features the service recorded as on, and follow the map.
    void spiritAndToolsFollowTheFeatures_data() {
        // Three states are needed because a missing entry and a recorded "off" are different in
        // the map, though both hide the row.
        QTest::addColumn<int>("spirit");  // -1: no entry, 0: recorded off, 1: recorded on
        QTest::addColumn<int>("tools");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no entries: hidden until found offered") << -1 << -1 << QStringList{"allSettings"};
        QTest::newRow("both off") << 0 << 0 << QStringList{"allSettings"};
        QTest::newRow("tools on, spirit unknown") << -1 << 1 << QStringList{"tools", "allSettings"};
        QTest::newRow("spirit alone") << 1 << 0 << QStringList{"spirit", "allSettings"};
        QTest::newRow("both") << 1 << 1 << QStringList{"spirit", "tools", "allSettings"};
    }
    void spiritAndToolsFollowTheFeatures() {
        QFETCH(int, spirit);
        QFETCH(int, tools);
        QFETCH(QStringList, rows);
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        // No agents and no main bot keep the bot section out, leaving "allSettings" and whatever
        // the features add.
        account->model().setAgents({});
        account->model().setMainBotID(std::nullopt);
        RouteRecorder navigator(world.context(), world.kit(), account);
        std::unique_ptr<ContextSettingsView> view(ContextSettingsView::chat(navigator, {}));
        // The starting point before anything is recorded, which proves that later rows come from
        // an update and not from construction.
        QCOMPARE(rowsOf(*view), (QStringList{"allSettings"}));
        // Recorded while the sheet is open: the rows follow.
        if (spirit >= 0) account->features().record(ServerFeatures::Feature::spirit, spirit == 1);
        // A value of -1 records nothing, so the map keeps no entry for the feature.
        if (tools >= 0) account->features().record(ServerFeatures::Feature::tools, tools == 1);
        // Retried while events are processed, so the rows may be rebuilt after record() has
        // returned.
        QTRY_COMPARE(rowsOf(*view), rows);
        view->show();
        if (rows.contains(QStringLiteral("spirit"))) {
            view->findChild<QAbstractButton*>("contextSettings.spirit")->click();
            QCOMPARE(navigator.paged.last(), Route::of(Route::Kind::mainSpirit));
            // Back to the list, so that the tools row below is clicked from the same place.
            QVERIFY(view->stack()->pop());
        }
        if (rows.contains(QStringLiteral("tools"))) {
            view->findChild<QAbstractButton*>("contextSettings.tools")->click();
            QCOMPARE(navigator.paged.last(), Route::of(Route::Kind::toolBelt));
        }
    }

    // The other screens' sheets: their titles, rows and gates.
    void otherScreens_data() {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("title");
        // The value "enrich-off" is a marker of this table: it records enrichment as false, while
        // an empty value records nothing at all.
        QTest::addColumn<QString>("offered");  // the feature the service was found to offer; empty: none
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("computer") << int(ContextSettingsView::Context::computer) << "Computer settings" << "tools"
                                  << QStringList{"tools", "integrations", "allSettings"};
        QTest::newRow("computer, tools not known") << int(ContextSettingsView::Context::computer) << "Computer settings" << ""
                                                   << QStringList{"integrations", "allSettings"};
        // The approval key's row is no button, so it is missing from this list and is checked
        // separately at the end of the test.
        QTest::newRow("approvals") << int(ContextSettingsView::Context::approvals) << "Approval settings" << ""
                                   << QStringList{"allSettings"};
        QTest::newRow("leads") << int(ContextSettingsView::Context::leads) << "Lead settings" << "enrich"
                               << QStringList{"enrich", "sources", "allSettings"};
        QTest::newRow("leads, enrichment not known") << int(ContextSettingsView::Context::leads) << "Lead settings" << ""
                                                     << QStringList{"sources", "allSettings"};
        QTest::newRow("leads without enrichment") << int(ContextSettingsView::Context::leads) << "Lead settings" << "enrich-off"
                                                  << QStringList{"sources", "allSettings"};
    }
    void otherScreens() {
        QFETCH(int, context);
        QFETCH(QString, title);
        QFETCH(QString, offered);
        QFETCH(QStringList, rows);
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        if (offered == QLatin1String("tools")) account->features().record(ServerFeatures::Feature::tools, true);
        if (offered == QLatin1String("enrich")) account->features().record(ServerFeatures::Feature::enrich, true);
        if (offered == QLatin1String("enrich-off")) account->features().record(ServerFeatures::Feature::enrich, false);
        RouteRecorder navigator(world.context(), world.kit(), account);
        std::unique_ptr<ContextSettingsView> view(
            ContextSettingsView::make(navigator, ContextSettingsView::Context(context), {}));
        QCOMPARE(view->findChild<QLText*>("contextSettings.title")->text(), title);
        QCOMPARE(rowsOf(*view), rows);
        const QString footer = QStringLiteral("Enrichment reads public sources and uses your own AI. It is free.");
        const QList<QLText*> texts = view->findChildren<QLText*>();
        // The footer is searched for by its words among all the texts of the view, and must be
        // there exactly when the enrich row is.
        const bool hasFooter = std::any_of(texts.cbegin(), texts.cend(), [&footer](const QLText* text) { return text->text() == footer; });
        QCOMPARE(hasFooter, rows.contains(QStringLiteral("enrich")));
        if (rows.contains(QStringLiteral("enrich"))) {
            view->show();
            view->findChild<QAbstractButton*>("contextSettings.enrich")->click();
            QCOMPARE(navigator.paged.last(), Route::of(Route::Kind::enrichCompany));
        }
        if (ContextSettingsView::Context(context) == ContextSettingsView::Context::computer) {
            // The computers' section comes first, made once however often the list is rebuilt.
            QWidget* computers = view->findChild<QWidget*>(QStringLiteral("route.computersList"));
            QVERIFY(computers);
            // Changing the main bot makes the list read its sources again; the computers' page
            // must then still have been asked for once and be the very same widget.
            account->model().setMainBotID(QStringLiteral("someone"));
            QCOMPARE(navigator.paged.count(Route::of(Route::Kind::computersList)), 1);
            QCOMPARE(view->findChild<QWidget*>(QStringLiteral("route.computersList")), computers);
        }
        // A change of what the list reads that changes none of its entries makes no widget.
        const qsizetype made = view->entries()->madeCount();
        // The pointer is kept besides the count, so the check also covers the identity of this
        // row.
        QWidget* allSettings = view->findChild<QWidget*>("contextSettings.allSettings");
        account->model().setMainBotID(QStringLiteral("another"));
        QCOMPARE(view->entries()->madeCount(), made);
        QCOMPARE(view->findChild<QWidget*>("contextSettings.allSettings"), allSettings);
        if (ContextSettingsView::Context(context) != ContextSettingsView::Context::approvals) return;
        // The approval key's state, read once, followed while the sheet is open, in the row it has.
        // On this computer risky requests ask for the owner's password.
        QWidget* keyRow = view->findChild<QWidget*>("contextSettings.faceId");
        QVERIFY(keyRow->findChildren<QLText*>().first()->text() == QStringLiteral("Your password"));
        const QList<QLText*> all = view->findChildren<QLText*>();
        // Matched by its words, as the sentence may stand in any text of the view.
        QVERIFY(std::any_of(all.cbegin(), all.cend(), [](const QLText* text) {
            return text->text() == QStringLiteral("Risky requests ask for your password on this computer before anything happens.");
        }));
        account->approvalDevice().setHasKey(false);
        // The label is looked up again on each retry, so the check holds even if the value's text
        // widget is replaced.
        QTRY_COMPARE(view->findChild<QLText*>("contextSettings.faceId.value")->text(), QStringLiteral("Not set up on this computer"));
        account->approvalDevice().setHasKey(true);
        QTRY_COMPARE(view->findChild<QLText*>("contextSettings.faceId.value")->text(), QStringLiteral("On for this computer"));
        // The same row has lived through both key changes, so it was updated in place.
        QCOMPARE(view->findChild<QWidget*>("contextSettings.faceId"), keyRow);
        // The accessible name joins the label and the current value, so it has to change along
        // with the visible text.
        QCOMPARE(keyRow->accessibleName(), QStringLiteral("Your password: On for this computer"));
    }

    // "Done" closes the sheet; the sheet carries the chat's title.
    void doneClosesTheSheet() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->model().setAgents({bot(QStringLiteral("ledger"), QStringLiteral("Ledger"))});
        RouteRecorder navigator(world.context(), world.kit(), account);
        // The pointer owns the dialog, which is still read after it closes, so closing must not
        // delete it.
        std::unique_ptr<QDialog> sheet(ContextSettingsView::chatSheet(navigator, QStringLiteral("ledger")));
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Ledger"));
        sheet->show();
        // The spy has to be connected before the click. Its count is compared without waiting, so
        // the button must finish the dialog within the click itself.
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        sheet->findChild<QAbstractButton*>("contextSettings.done")->click();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!sheet->isVisible());
    }
};

QL_TEST(TestContextSettings)
#include "tst_ContextSettings.moc"
