// The connectors screen, its two sheets, the connected apps and sharing, over a signed-in account and
// the fake service: what loads, what each action sends and what the user then sees.

#include "Quorlith/Business/ConnectedAppsView.h"
#include "Quorlith/BotFace/BotLoading.h"
#include "Quorlith/Business/ConnectorChip.h"
#include "Quorlith/Business/ConnectorDetailSheet.h"
#include "Quorlith/Business/ConnectorKeySheet.h"
#include "Quorlith/Business/IntegrationsView.h"
#include "Quorlith/Business/NewShareSheet.h"
#include "Quorlith/Business/ShareApprovalSheet.h"
#include "Quorlith/Business/ShareRow.h"
#include "Quorlith/Business/ConnectorTile.h"
#include "Quorlith/Business/SharingView.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Business/ConnectedAppsStore.h"
#include "Quorlith/Stores/Business/ConnectorsStore.h"
#include "Quorlith/Stores/Business/SharesStore.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/TestMain.h"

#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
using Response = FakeService::Response;
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");
const QString list = ConnectorsStore::listPath;

// Builds a Gmail record as the service would send it. Without a workspaceState the key is left out
// altogether rather than sent empty, so the tests also cover records that lack it.
QByteArray gmail(const char* state, const char* workspaceState = nullptr) {
    QByteArray json = QByteArray("{\"id\":\"gmail\",\"name\":\"Gmail\",\"category\":\"chat_email\",\"kind\":\"oauth\",\"summary\":\"Mail\",\"state\":\"") + state +
                      "\",\"fields\":[]";
    if (workspaceState) json += QByteArray(",\"workspaceState\":\"") + workspaceState + "\"";
    return json + "}";
}

// A connector that takes keys, with one secret and one plain field. The key sheet tests rely on
// both names, secret and account, and on there being two, so that one can stay untouched.
const QByteArray stripe =
    R"({"id":"stripe","name":"Stripe","category":"payments","kind":"api_key","summary":"Pay","state":"x","fields":[)"
    R"({"key":"secret","label":"Secret key","secret":true},{"key":"account","label":"Account id","secret":false}]})";

ConnectorStatus record(const QByteArray& json) { return ConnectorStatus::fromJson(Json::parse(json)); }

QJsonObject body(const FakeService::Request& request) { return Json::parse(request.body).toObject(); }

// Answers the way a provider's sign-in page ends: a 302 whose Location is the app's callback
// address. That lets the fake browser run a whole sign-in against the fake service.
Response redirect(const QByteArray& location) {
    Response response = Response::empty(302);
    response.headers.append({"Location", location});
    return response;
}

// Gathers what the screen needs from a signed-in world, so signIn() has to come first. The result
// refers to the world's and the router's own objects, and both must therefore outlive any view
// built from it.
ConnectorsNeeds needs(AppWorld& world, Router& router, WebAuthSession* web = nullptr) {
    AccountSession* account = world.account();
    return ConnectorsNeeds{world.kit(), account->model(), router, account->features(), account->api(), web, std::nullopt, {}, {}};
}
}  // namespace

// Each test that talks to the service builds its own AppWorld, so routes and request counts do not
// carry over. The usual order is to sign in, set the routes, build the view or store and wait for
// its load; a route set later answers only later requests.
class TestConnectorScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenModesAndSearch() {
        AppWorld world;
        world.signIn();
        world.service().on(GET, list, Response::json("{\"connectors\":[" + gmail("connected", "connected") + "]}"));
        Router router;
        bool left = false;
        ConnectorsNeeds n = needs(world, router);
        // The callback has to be set before the needs are moved into the view, since n is not to
        // be used after that.
        n.leave = [&] { left = true; };
        IntegrationsView view(std::move(n));
        view.resize(1000, 800);
        view.show();
        QVERIFY(waitUntil([&] { return view.store().loaded(); }));
        QCOMPARE(view.mode(), IntegrationsView::Mode::bestPicks);
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("connectors.picks")));
        QCOMPARE(view.lists().bestPicks.first().id, QStringLiteral("gmail"));  // connected first
        view.setQuery(QStringLiteral("nothing like it"));
        // A query alone decides the mode: the list is flat even when nothing matches, and that is
        // where the words for an empty result appear.
        QCOMPARE(view.mode(), IntegrationsView::Mode::flat);
        QTRY_VERIFY(view.findChild<QLText*>(QStringLiteral("connectors.empty")));
        QCOMPARE(view.findChild<QLText*>(QStringLiteral("connectors.empty"))->text(),
                 QStringLiteral("No tool called nothing like it. Ask your bot to add it as a custom connector."));
        // Clearing the query brings the best picks back, and with them the "See all" row looked up
        // next.
        view.setQuery(QString());
        // "See all": the whole row in the tertiary colour names the count and opens the groups.
        auto* seeAll = view.findChild<QAbstractButton*>(QStringLiteral("connectors.seeall"));
        // The expected number comes from the view's own lists, so the test holds when the catalog
        // grows.
        QCOMPARE(seeAll->accessibleName(), QStringLiteral("See all %1 tools").arg(view.lists().visible.size()));
        QCOMPARE(seeAll->findChild<QLText*>()->color(), Color::tertiary());
        QVERIFY(seeAll->minimumSizeHint().height() >= 44);
        seeAll->click();
        QCOMPARE(view.mode(), IntegrationsView::Mode::groups);
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("connectors.group.chat_email")));
        // A chip that changes the group is felt as a selection; the chosen one pressed again is not.
        world.kit().haptics().resetCounters();
        view.setCategory(QStringLiteral("storage"));
        view.setCategory(QStringLiteral("storage"));
        QCOMPARE(world.kit().haptics().selectionCount(), 1);
        auto* all = view.findChild<ConnectorChip*>(QStringLiteral("connectors.chip.all"));
        auto* storage = view.findChild<ConnectorChip*>(QStringLiteral("connectors.chip.storage"));
        QVERIFY(all && storage);
        QVERIFY(storage->selected() && !all->selected());
        QCOMPARE(all->count(), int(view.lists().visible.size()));
        QCOMPARE(storage->accessibleName(), QStringLiteral("Files, %1").arg(storage->count()));
        QCOMPARE(storage->height(), int(ConnectorChip::frameHeight));
        QCOMPARE(storage->capsuleRect().height(), ConnectorChip::capsuleHeight - 1);
        // The chips' row shows no scroll bar; a vertical wheel over it moves it sideways.
        auto* chipsArea = qobject_cast<QScrollArea*>(view.findChild<KeyedRows*>(QStringLiteral("connectors.chips"))->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(chipsArea);
        QCOMPARE(chipsArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The row must be wider than its viewport, or the wheel would have nothing to move and the
        // check below could not pass. The range is known only after layout, hence the polling.
        QTRY_VERIFY(chipsArea->horizontalScrollBar()->maximum() > 0);
        // One notch downwards: an angle delta of -120 with no pixel delta, as a plain mouse wheel
        // sends it. The horizontal bar has to answer although the event has no horizontal part.
        QWheelEvent down(QPointF(10, 10), chipsArea->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chipsArea->viewport(), &down);
        QVERIFY(chipsArea->horizontalScrollBar()->value() > 0);
        QCOMPARE(view.mode(), IntegrationsView::Mode::flat);
        // The service sent only Gmail, so this Dropbox tile comes from the catalog's placeholders.
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("connector.dropbox")));
        // Sharing shows unless the service is known to lack it, as a kit button.
        QVERIFY(view.sharingShown());
        auto* sharingButton = view.findChild<QLCapsuleButton*>(QStringLiteral("connectors.sharing"));
        QVERIFY(sharingButton && sharingButton->look() == QLCapsuleButton::Look::glass);
        // The answer changes as soon as the feature is recorded as missing; no reload of the
        // connectors is needed.
        world.account()->features().record(ServerFeatures::Feature::shares, false);
        QVERIFY(!view.sharingShown());

        // Asking the bot: the composer's text, the ops tab, and the place left.
        view.open(record(R"({"id":"x","name":"Xero","category":"accounting","kind":"oauth","summary":"","state":"needs_app_credentials","fields":[]})"));
        auto* sheet = qobject_cast<ConnectorDetailSheet*>(view.openSheet());
        QVERIFY(sheet && sheet->actionButton());
        QCOMPARE(sheet->actionButton()->objectName(), QStringLiteral("connector.ask"));
        // Taken before the click, so the comparison at the end shows that asking the bot does not
        // load the list again.
        const int loads = world.service().count(GET, list);
        sheet->actionButton()->click();
        QCOMPARE(router.askDraft(), std::optional<QString>(QStringLiteral("Connect Xero")));
        QCOMPARE(router.tab(), Router::TabID::ops);
        QVERIFY(left);
        QCOMPARE(world.service().count(GET, list), loads);
    }

    // A reload keeps every chip and tile whose record stays: the keyboard stays where it was, a typed
    // search stays, a kept tile shows its connector's new stage, and the same answer again makes nothing.
    void reloadKeepsTheKeyboardAndTheSearch() {
        AppWorld world;
        world.signIn();
        world.service().on(GET, list, Response::json("{\"connectors\":[" + gmail("not_connected") + "]}"));
        Router router;
        IntegrationsView view(needs(world, router));
        view.resize(1000, 800);
        view.show();
        // Focus checks mean something only in an active window; QApplication::focusWidget() is
        // null while the application has none.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(waitUntil([&] { return view.store().loaded(); }));

        auto* search = view.findChild<QLineEdit*>(QStringLiteral("connectors.search"));
        search->setFocus();
        // The letters mai occur in Gmail, so its tile stays in the flat list through all the
        // reloads that follow.
        QTest::keyClicks(search, QStringLiteral("mai"));
        QCOMPARE(view.mode(), IntegrationsView::Mode::flat);
        // A QPointer turns null when its object is deleted. The checks after each reload thus tell
        // a tile that was kept from one that was made anew under the same name.
        QPointer<ConnectorTile> tile = view.findChild<ConnectorTile*>(QStringLiteral("connector.gmail"));
        QVERIFY(tile && tile->isVisible());
        QPointer<QWidget> chip = view.findChild<QWidget*>(QStringLiteral("connectors.chip.all"));
        QVERIFY(chip);
        auto* grid = view.findChild<KeyedRows*>(QStringLiteral("connectors.list"));
        auto* chips = view.findChild<KeyedRows*>(QStringLiteral("connectors.chips"));
        QVERIFY(grid && chips);

        // A different answer (the connector now connected), with the keyboard in the search, on the tile
        // and on a chip in turn.
        world.service().on(GET, list, Response::json("{\"connectors\":[" + gmail("connected", "connected") + "]}"));
        QVERIFY(await(view.store().load()).ok());
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(search->text(), QStringLiteral("mai"));
        QVERIFY(tile);
        // Looking the tile up again and comparing pointers also rules out a second tile standing
        // beside the kept one as the first match.
        QCOMPARE(view.findChild<ConnectorTile*>(QStringLiteral("connector.gmail")), tile.data());
        QCOMPARE(tile->caption(), QStringLiteral("Connected"));

        tile->setFocus();
        world.service().on(GET, list, Response::json("{\"connectors\":[" + gmail("not_connected") + "]}"));
        QVERIFY(await(view.store().load()).ok());
        QVERIFY(tile);
        QCOMPARE(QApplication::focusWidget(), tile.data());
        QCOMPARE(search->text(), QStringLiteral("mai"));

        chip->setFocus();
        world.service().on(GET, list, Response::json("{\"connectors\":[" + gmail("connected", "connected") + "]}"));
        QVERIFY(await(view.store().load()).ok());
        QVERIFY(chip);
        QCOMPARE(QApplication::focusWidget(), chip.data());

        // The same answer once more: no chip or tile is made.
        const qsizetype tilesMade = grid->madeCount();
        const qsizetype chipsMade = chips->madeCount();
        QVERIFY(await(view.store().load()).ok());
        QCOMPARE(grid->madeCount(), tilesMade);
        QCOMPARE(chips->madeCount(), chipsMade);
        QCOMPARE(QApplication::focusWidget(), chip.data());
    }

    // A failed load still counts as loaded, which ends the waiting, and error() carries the
    // service's own sentence from the 503 body. The list then goes flat with three entries in
    // place of the best picks.
    void failedLoadOffersTheModelMakers() {
        AppWorld world;
        world.signIn();
        world.service().on(GET, list, Response::json(R"({"error":"Connectors are down for a moment."})", 503));
        Router router;
        IntegrationsView view(needs(world, router));
        view.show();
        QVERIFY(waitUntil([&] { return view.store().loaded(); }));
        QCOMPARE(view.store().error(), std::optional<QString>(QStringLiteral("Connectors are down for a moment.")));
        QCOMPARE(view.mode(), IntegrationsView::Mode::flat);
        QCOMPARE(view.lists().shown.size(), 3);
    }

    // Each row gives the address the browser ends on, what the reloaded list says about Gmail, and
    // the words the user should read. The callback's word alone is not enough: with connected=1
    // but a list that says not_connected, the sheet reports that the sign-in did not finish.
    void signInOutcomes_data() {
        QTest::addColumn<QByteArray>("callback");
        QTest::addColumn<bool>("reloadedConnected");
        QTest::addColumn<QString>("said");
        QTest::newRow("connected and the list agrees") << QByteArray("kov://connectors/callback?connected=1") << true << "Connected";
        QTest::newRow("connected but the list disagrees") << QByteArray("kov://connectors/callback?connected=1") << false
                                                         << "The sign-in did not finish.";
        // The reason is shown decoded, %20 turned into spaces. An empty one, as in the next row,
        // gives way to the general sentence.
        QTest::newRow("a reason") << QByteArray("kov://connectors/callback?why=The%20owner%20said%20no") << false << "The owner said no";
        QTest::newRow("an empty reason") << QByteArray("kov://connectors/callback?why=") << false << "The sign-in did not finish.";
        QTest::newRow("any host and path of the scheme") << QByteArray("kov://auth/done?connected=1") << true << "Connected";
        // Without the two slashes the address has no host, and its query must still be read.
        QTest::newRow("no host") << QByteArray("kov:done?why=Later") << false << "Later";
    }
    void signInOutcomes() {
        QFETCH(QByteArray, callback);
        QFETCH(bool, reloadedConnected);
        QFETCH(QString, said);
        AppWorld world;
        world.signIn();
        const QString ticketPath = ConnectorsStore::ticketPath(QStringLiteral("gmail"));
        // The ticket's address points back into the fake service, where /signin answers with the
        // redirect. So the path runs from ticket to page to callback to the reloaded list.
        world.service().on(POST, ticketPath, Response::json("{\"url\":\"" + world.service().base().toString().toUtf8() + "/signin\"}"));
        world.service().on(GET, QStringLiteral("/signin"), redirect(callback));
        // The list comes as a bare array here, while the screen tests wrap it in an object under
        // connectors. The store has to read both forms.
        world.service().on(GET, list, Response::json("[" + gmail(reloadedConnected ? "connected" : "not_connected") + "]"));
        FakeBrowser browser;
        ConnectorsStore store(world.account()->api());
        Haptics haptics;
        ConnectorDetailSheet::Actions actions;
        // The sheet keeps only a pointer, so haptics is declared before the sheet and is destroyed
        // after it. The same order holds for the store and the browser.
        actions.haptics = &haptics;
        ConnectorDetailSheet sheet(record(gmail("not_connected")), store, &browser, actions);
        QCOMPARE(sheet.actionButton()->objectName(), QStringLiteral("connector.connect"));
        sheet.connectNow();
        // Busy is set within the call itself, before any answer can arrive. Waiting for it to end
        // afterwards is only sound because of that.
        QVERIFY(sheet.busy());
        QVERIFY(waitUntil([&] { return !sheet.busy(); }, QLTest::waitMs));
        QCOMPARE(sheet.said(), std::optional<QString>(said));
        QCOMPARE(sheet.connectedCount(), said == QLatin1String("Connected") ? 1 : 0);
        // Only a sign-in that took is felt as a success.
        QCOMPARE(haptics.successCount(), sheet.connectedCount());
        // The ticket request names the connector in its path and sends no values in its body.
        QCOMPARE(body(world.service().requests(POST, ticketPath).first()), QJsonObject());
    }

    void cancelledOrRefusedSignIns() {
        AppWorld world;
        world.signIn();
        const QString ticketPath = ConnectorsStore::ticketPath(QStringLiteral("gmail"));
        world.service().on(POST, ticketPath, Response::json("{\"url\":\"" + world.service().base().toString().toUtf8() + "/signin\"}"));
        FakeBrowser browser;
        // The user closes the page without finishing. That is a choice and not an error, so the
        // sheet falls quiet without a word and does not reload the list.
        browser.behaviour = FakeBrowser::Behaviour::close;
        ConnectorsStore store(world.account()->api());
        {
            ConnectorDetailSheet sheet(record(gmail("not_connected")), store, &browser, {});
            sheet.connectNow();
            QVERIFY(waitUntil([&] { return !sheet.busy(); }));
            QVERIFY(!sheet.said());
            QCOMPARE(world.service().count(GET, list), 0);
        }
        // A ticket that is not a web page of the provider opens nothing.
        world.service().on(POST, ticketPath, Response::json("{\"url\":\"file:/" "//etc/passwd\"}"));
        // The cancelled sign-in above used the same browser, so its record is emptied before the
        // next check reads it.
        browser.opened.clear();
        ConnectorDetailSheet sheet(record(gmail("not_connected")), store, &browser, {});
        sheet.connectNow();
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));
        QVERIFY(browser.opened.isEmpty() && !sheet.said());
        // A key connector hands over to the key sheet without a request.
        int keys = 0;
        // From here no request at all is expected, whatever its path, so the log has to start
        // empty.
        world.service().clearRequests();
        // The first action is the hand-over to the key sheet and the second stays empty. For a
        // connector of kind api_key, connectNow() calls the first one instead of asking for a
        // ticket.
        ConnectorDetailSheet keySheet(record(stripe), store, &browser, {[&] { ++keys; }, {}, QStringLiteral("Juno")});
        QCOMPARE(keySheet.actionButton()->text(), QStringLiteral("Add the key"));
        // The ink capsule across the sheet, 44 high.
        keySheet.resize(440, 340);
        keySheet.show();
        // The capsule's size is read from the laid-out button, so the sheet must be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&keySheet));
        QCOMPARE(keySheet.actionButton()->capsuleRect().height(), 44.0);
        QCOMPARE(keySheet.actionButton()->capsuleRect().width(), qreal(keySheet.actionButton()->width()));
        keySheet.hide();
        keySheet.connectNow();
        QCOMPARE(keys, 1);
        QCOMPARE(world.service().requests().size(), 0);
        // Ids are one encoded path segment.
        QCOMPARE(ConnectorsStore::ticketPath(QStringLiteral("a/b ?#")), QStringLiteral("/api/world/connectors/a%2Fb%20%3F%23/oauth/ticket"));
    }

    void keySheetSendsTouchedFieldsOnly() {
        AppWorld world;
        world.signIn();
        const QString path = ConnectorsStore::connectorPath(QStringLiteral("stripe"));
        // Four saves get these answers in turn: a 502, a 500, a check the service refuses, and one
        // that passes. The steps below depend on this order, so a save added in between would
        // shift all that follow.
        world.service().onSequence(POST, path,
                                   {Response::json("{}", 502), Response::json(R"({"error":"x"})", 500),
                                    Response::json(R"({"id":"stripe","name":"Stripe","category":"payments","kind":"api_key","summary":"",)"
                                                   R"("state":"failed","fields":[],"lastError":"The key was refused."})"),
                                    Response::json(R"({"id":"stripe","name":"Stripe","category":"payments","kind":"api_key","summary":"",)"
                                                   R"("state":"connected","fields":[]})")});
        int saved = 0;
        ConnectorKeySheet sheet(world.account()->api(), record(stripe), [&] { ++saved; });
        // With no field touched there is nothing to send.
        QVERIFY(!sheet.canSave());
        sheet.setValue(QStringLiteral("account"), QStringLiteral("  typed  "));
        // Setting the same text again changes nothing: one value is sent, with its spaces as
        // typed.
        sheet.setValue(QStringLiteral("account"), QStringLiteral("  typed  "));
        sheet.save();
        QVERIFY(waitUntil([&] { return !sheet.saving(); }));
        // The untouched secret is missing from the values altogether. Sending it empty would not
        // say the same as leaving it out.
        QCOMPARE(body(world.service().requests(POST, path).last()), (QJsonObject{{"values", QJsonObject{{"account", "  typed  "}}}}));
        // A failed request keeps the values.
        QVERIFY(sheet.result() && !sheet.ok());
        QCOMPARE(sheet.values().value(QStringLiteral("account")), QStringLiteral("  typed  "));
        // The callback does not run for a failed request. It does for an answer that carries a
        // connector, even one in the state failed, which is why it stands at 1 after the refused
        // check below.
        QCOMPARE(saved, 0);
        // Pasted text loses the white space around it, line breaks included, whereas typed text
        // keeps its own. The account typed earlier goes along in the second request because the
        // failure kept it.
        sheet.paste(QStringLiteral("secret"), QStringLiteral("\n sk_test_1 \t\n"));
        sheet.save();
        // Waits for the request count as well as for the end of saving, so the body read next is
        // sure to belong to this save.
        QVERIFY(waitUntil([&] { return world.service().count(POST, path) == 2 && !sheet.saving(); }));
        QCOMPARE(body(world.service().requests(POST, path).last()).value("values").toObject(),
                 (QJsonObject{{"account", "  typed  "}, {"secret", "sk_test_1"}}));
        // A refused check: the service's words, the inputs empty, the sheet open.
        sheet.setValue(QStringLiteral("secret"), QStringLiteral("bad"));
        sheet.save();
        QVERIFY(waitUntil([&] { return world.service().count(POST, path) == 3 && !sheet.saving(); }));
        QCOMPARE(sheet.result(), std::optional<QString>(QStringLiteral("The key was refused.")));
        // After a refusal the values are gone, unlike after a failed request, so the next try has
        // to enter the secret again.
        QVERIFY(!sheet.ok() && sheet.values().isEmpty());
        QCOMPARE(saved, 1);
        sheet.setValue(QStringLiteral("secret"), QStringLiteral("good"));
        // The sheet has been hidden until now. It must be visible before this save, or its closing
        // by itself could not be told from never having been shown.
        sheet.show();
        sheet.save();
        QVERIFY(waitUntil([&] { return sheet.ok(); }));
        QCOMPARE(sheet.result(), std::optional<QString>(QStringLiteral("Connected. The live check passed.")));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isVisible(), QLTest::waitMs);
        QCOMPARE(saved, 2);
        // Only https links to get a key.
        const QByteArray bare = "{\"id\":\"a\",\"name\":\"A\",\"category\":\"\",\"kind\":\"k\",\"summary\":\"\",\"state\":\"\",\"fields\":[]";
        // A keyUrl that is no https link gives no link at all, even with a good docsUrl beside it.
        // The docsUrl counts only when keyUrl is absent, as in the next case.
        QCOMPARE(ConnectorKeySheet::keyLink(record(bare + ",\"keyUrl\":\"javascript:alert(1)\",\"docsUrl\":\"https:/" "/docs.test/a\"}")),
                 std::nullopt);
        QCOMPARE(ConnectorKeySheet::keyLink(record(bare + ",\"docsUrl\":\"https:/" "/docs.test/a\"}")),
                 std::optional<QUrl>(QUrl(QStringLiteral("https://docs.test/a"))));
    }

    // A connector that names no field shows an empty field section with its footer, and "Check and
    // save" stays disabled: no field is made up for it.
    void keySheetOfAConnectorWithoutFieldsAsksForNothing() {
        AppWorld world;
        world.signIn();
        ConnectorKeySheet sheet(world.account()->api(),
                                record(R"({"id":"mcp","name":"Any MCP server","category":"platform","kind":"mcp","summary":"",)"
                                       R"("state":"not_connected","fields":[]})"),
                                [] {});
        sheet.show();
        QVERIFY(sheet.findChildren<QLineEdit*>().isEmpty());
        auto* save = sheet.findChild<QAbstractButton*>(QStringLiteral("connector.keys.save"));
        QVERIFY(save);
        QVERIFY(!save->isEnabled());
        QVERIFY(!sheet.canSave());
        const QList<QLText*> texts = sheet.findChildren<QLText*>();
        // isVisibleTo the window asks whether the footer would show with its sheet, so a label
        // that exists but is hidden does not count.
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [](const QLText* text) {
            return text->isVisibleTo(text->window()) && text->text().startsWith(QStringLiteral("The key goes to the server once, sealed"));
        }));
    }

    // After a passed check the sheet stays busy through the second its green line shows, then closes.
    void aPassedCheckStaysBusyUntilTheSheetCloses() {
        AppWorld world;
        world.signIn();
        const QString path = ConnectorsStore::connectorPath(QStringLiteral("stripe"));
        world.service().on(POST, path, Response::json(R"({"id":"stripe","name":"Stripe","category":"payments","kind":"api_key","summary":"",)"
                                                      R"("state":"connected","fields":[]})"));
        ConnectorKeySheet sheet(world.account()->api(), record(stripe), [] {});
        sheet.show();
        sheet.setValue(QStringLiteral("secret"), QStringLiteral("good"));
        sheet.save();
        // Waits for ok() and not for the end of saving, because the two part here: the check has
        // passed while saving() is still true. That span is what this test looks at.
        QVERIFY(waitUntil([&] { return sheet.ok(); }));
        QVERIFY(sheet.saving());
        // The disabled button keeps a second save from starting while the sheet is about to close.
        QVERIFY(!sheet.findChild<QAbstractButton*>(QStringLiteral("connector.keys.save"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isVisible(), QLTest::waitMs);
        QVERIFY(!sheet.saving());
    }

    void connectedApps() {
        AppWorld world;
        world.signIn();
        const QString apps = ConnectedAppsStore::appsPath;
        // The apps are a fine empty list, but the mode has no id, and that makes the whole answer
        // unreadable. The store then holds no data instead of a partial result.
        world.service().on(GET, apps, Response::json(R"({"apps":[],"modes":[{"words":"no id"}]})"));
        ConnectedAppsStore store(world.account()->api());
        // ok() on the awaited task only says that it ran to its end. What went wrong with the
        // answer is found in problem(), here as well as after the failed change further down.
        QVERIFY(await(store.load()).ok());
        QVERIFY(!store.data());
        QCOMPARE(store.problem(), std::optional<QString>(QStringLiteral("The server sent something unreadable.")));
        // The address is asked for only once the list has been read, so a bad list costs no second
        // request.
        QCOMPARE(world.service().count(GET, ConnectedAppsStore::infoPath), 0);

        world.service().on(GET, apps, Response::json(R"({"apps":[{"id":"a/1","app":"Claude","canRevoke":true,"person":"Mara"}],"modes":[]})"));
        // The service offers a plain http address. It is not taken over: serverURL() equals what
        // trustedServiceLink() gives when there is no address at all.
        world.service().on(GET, ConnectedAppsStore::infoPath, Response::json(R"({"serverUrl":"http:/)" R"(/plain.test/api/mcp"})"));
        QVERIFY(await(store.load()).ok());
        QVERIFY(!store.problem());
        QCOMPARE(store.serverURL(), trustedServiceLink(std::nullopt));
        // Revoke is sent at once and the list reloads; a failed change keeps the list and says so.
        world.service().on(POST, ConnectedAppsStore::appPath(QStringLiteral("a/1")) + QStringLiteral("/revoke"), Response::json("{}"));
        // The list is swapped before the revoke is sent, because the store reloads on its own
        // after the answer and has to find the app gone by then.
        world.service().on(GET, apps, Response::json(R"({"apps":[]})"));
        // The task is kept in a variable so that the busy mark can be read between the start and
        // the answer. It is held per app id and cleared once the task is done.
        auto revoking = store.revoke(QStringLiteral("a/1"));
        QVERIFY(store.isBusy(QStringLiteral("a/1")));
        QVERIFY(await(std::move(revoking)).ok());
        QVERIFY(!store.isBusy(QStringLiteral("a/1")) && store.data()->shownApps().isEmpty());
        // The path is written out here, not built by appPath(), so this line also proves that the
        // slash in a/1 is encoded.
        QCOMPARE(world.service().count(POST, QStringLiteral("/api/world/connected-ai/apps/a%2F1/revoke")), 1);
        // A 500 without a body has no words of its own, so the store falls back to its general
        // sentence.
        world.service().on(QStringLiteral("PATCH"), ConnectedAppsStore::appPath(QStringLiteral("b")), Response::empty(500));
        QVERIFY(await(store.changeMode(QStringLiteral("b"), QStringLiteral("act"))).ok());
        QCOMPARE(store.problem(), std::optional<QString>(QStringLiteral("The server could not do that right now. Try again.")));
        QCOMPARE(body(world.service().requests(QStringLiteral("PATCH"), ConnectedAppsStore::appPath(QStringLiteral("b"))).first()),
                 (QJsonObject{{"mode", "act"}}));

        // The page: with no app, the explanation and the address to copy.
        ConnectedAppsView view(world.account()->api(), world.kit(), world.account()->model());
        view.show();
        QVERIFY(waitUntil([&] { return view.store().data().has_value(); }));
        QTRY_VERIFY(view.findChild<QWidget*>(QStringLiteral("connectedApps.explain")));
        // Every copy is felt as a success, and the address on the clipboard is whole however it shows.
        world.kit().haptics().resetCounters();
        view.copyAddress();
        QCOMPARE(QApplication::clipboard()->text(), trustedServiceLink(std::nullopt));
        QTRY_COMPARE(view.findChild<QAbstractButton*>(QStringLiteral("connectedApps.copy"))->text(), QStringLiteral("Copied"));
        // The second copy comes while the button already reads "Copied". It must be felt all the
        // same, which makes two successes.
        view.copyAddress();
        QCOMPARE(world.kit().haptics().successCount(), 2);
        QCOMPARE(QApplication::clipboard()->text(), trustedServiceLink(std::nullopt));
        auto* address = view.findChild<QLabel*>(QStringLiteral("connectedApps.address"));
        // At 60 pixels the label shortens its text with an ellipsis, the character 0x2026. The
        // shown text is therefore no source for copying; the tooltip still holds the whole
        // address.
        address->resize(60, address->height());
        QVERIFY(address->text().contains(QChar(0x2026)));
        QCOMPARE(address->toolTip(), trustedServiceLink(std::nullopt));
        // An app's row is kept across reloads and shows what changed; the same answer makes no row.
        const QString withApp = QStringLiteral(R"({"apps":[{"id":"a/1","app":"Claude","canRevoke":true,"canChangeMode":true,"mode":"%1"}],)"
                                               R"("modes":[{"id":"read"},{"id":"act"}]})");
        world.service().on(GET, apps, Response::json(withApp.arg(QStringLiteral("read")).toUtf8()));
        QVERIFY(await(view.store().load()).ok());
        QPointer<QWidget> appRow = view.findChild<QWidget*>(QStringLiteral("connectedApps.app.a/1"));
        // The explanation is hidden, not deleted, once there is an app, which is why it can still
        // be found and asked about its visibility.
        QVERIFY(appRow && !view.findChild<QWidget*>(QStringLiteral("connectedApps.explain"))->isVisibleTo(&view));
        auto* appRows = view.findChild<KeyedRows*>(QStringLiteral("connectedApps.apps"));
        const qsizetype made = appRows->madeCount();
        world.service().on(GET, apps, Response::json(withApp.arg(QStringLiteral("act")).toUtf8()));
        QVERIFY(await(view.store().load()).ok());
        // The first load brings the changed mode and the second the same answer again. Neither may
        // make a row, so a single count covers both.
        QVERIFY(await(view.store().load()).ok());
        QVERIFY(appRow);
        QCOMPARE(appRows->madeCount(), made);
        QCOMPARE(appRow->findChild<QToolButton*>(QStringLiteral("connectedApps.mode.a/1"))->text(), QStringLiteral("act mode"));

        // A time that cannot be read is left out of the line together with its separator, and only
        // the person remains.
        ConnectedAIApp app;
        app.person = QStringLiteral("Mara");
        app.lastUsedAt = QStringLiteral("not a time");
        QCOMPARE(ConnectedAppsView::detailsLine(app), QStringLiteral("Mara"));
    }

    // Until the first answer the loading face lies over the middle of the page, then goes.
    void connectedAppsLoadingLiesOverTheMiddle() {
        AppWorld world;
        world.signIn();
        // A gate for the answer: the request reaches the service and waits there until release()
        // is called, which gives the loading state as much time as the checks need.
        const auto reading = FakeService::hold();
        world.service().on(GET, ConnectedAppsStore::appsPath, Response::json(R"({"apps":[]})").held(reading));
        ConnectedAppsView view(world.account()->api(), world.kit(), world.account()->model());
        view.resize(600, 700);
        view.show();
        // One request waiting means the page has asked and has no answer yet, so the face must be
        // up at this point and not merely soon.
        QVERIFY(waitUntil([&] { return reading->waiting() == 1; }));
        auto* loading = view.findChild<BotLoading*>();
        QVERIFY(loading && loading->isVisible());
        // The centre of an even width or height falls between two pixels and is rounded, so up to
        // one pixel of difference is accepted each way.
        const QPoint middle = loading->geometry().center() - view.rect().center();
        QVERIFY2(std::abs(middle.x()) <= 1 && std::abs(middle.y()) <= 1, qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
        reading->release();
        // The face is only hidden when the answer comes. The plain pointer is read again here, so
        // this wait relies on the widget still existing.
        QVERIFY(waitUntil([&] { return !loading->isVisible(); }));
    }

    // One curve for the screen's changes: the 0.24/0.82 spring, or the 0.18 s ease-in-out under Reduce
    // Motion. A group change cross-fades the chips and the list, a tile entering the flat list grows
    // from 0.96 (fading only when reduced), and "See all" cross-fades the picks into the groups.
    void changesRunOnTheScreensCurve_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void changesRunOnTheScreensCurve() {
        QFETCH(bool, reduced);
        AppWorld world;
        world.signIn();
        // Set before the view is built, so that each change it makes runs under the chosen motion
        // setting.
        world.kit().desktop().setReduceMotionOverride(reduced);
        // With an empty answer the tiles all come from the catalog's placeholders, Dropbox among
        // them.
        world.service().on(GET, list, Response::json("[]"));
        Router router;
        IntegrationsView view(needs(world, router));
        view.resize(1000, 800);
        view.show();
        QVERIFY(waitUntil([&] { return view.store().loaded(); }));
        // Tells whether a recorded run used the screen's curve. A missing run, or one that took
        // effect at once, fails, so a change that skipped its animation cannot pass. Under reduced
        // motion the run must be no spring and last 180 ms, which is the 0.18 s.
        const auto onTheCurve = [reduced](const std::optional<QLTransition::Run>& run) {
            if (!run || run->atOnce) return false;
            if (reduced) return !run->animation.isSpring && run->animation.durationMs == 180;
            return run->animation.isSpring && run->animation.response == 0.24 && run->animation.dampingFraction == 0.82;
        };
        auto* main = view.findChild<QWidget*>(QStringLiteral("connectors.main"));
        auto* chips = view.findChild<QWidget*>(QStringLiteral("connectors.chips"));
        view.showAll();
        QCOMPARE(view.mode(), IntegrationsView::Mode::groups);
        QCOMPARE(QLTransition::lastRun(main)->transition, QLTransition::Transition::swap);
        QVERIFY(onTheCurve(QLTransition::lastRun(main)));
        view.setCategory(QStringLiteral("storage"));
        QCOMPARE(view.mode(), IntegrationsView::Mode::flat);
        QVERIFY(onTheCurve(QLTransition::lastRun(chips)));
        QVERIFY(onTheCurve(QLTransition::lastRun(main)));
        // Tiles changing inside the list's cross-fade take their places at once; a search changes the
        // list without one. A tile leaving the flat list shrinks to 0.96 as it fades and goes once it
        // has left; one entering grows from 0.96, both on the screen's curve.
        QTRY_VERIFY(!QLTransition::running(main));
        auto* flat = view.findChild<KeyedRows*>(QStringLiteral("connectors.list"));
        QPointer<QWidget> dropbox = flat->row(QStringLiteral("dropbox"));
        QVERIFY(dropbox);
        view.setQuery(QStringLiteral("no such connector"));
        QCOMPARE(view.mode(), IntegrationsView::Mode::flat);
        // The list counts as empty at once, although the leaving tile is still drawn. Its row is
        // given up before its widget goes, so isEmpty() does not mean that nothing is on screen.
        QVERIFY(flat->isEmpty());
        // Read right after the change, while the widget still exists; once it has faded it is
        // deleted and the QPointer turns null.
        const std::optional<QLTransition::Run> leave = QLTransition::lastRun(dropbox);
        QVERIFY(leave && leave->transition == QLTransition::Transition::leave);
        QVERIFY(onTheCurve(leave));
        // moves tells scaling from mere fading: true with normal motion, false when it is reduced.
        // The curve alone would not show whether the tile grows or shrinks.
        QCOMPARE(leave->moves, !reduced);
        QVERIFY(dropbox->isVisible());
        QTRY_VERIFY(!dropbox);
        view.setQuery(QString());
        // The old widget is gone, so the row found under this key is a new one, and its latest run
        // is its arrival.
        const std::optional<QLTransition::Run> arrival = QLTransition::lastRun(flat->row(QStringLiteral("dropbox")));
        QVERIFY(arrival && arrival->transition == QLTransition::Transition::arrival);
        QVERIFY(onTheCurve(arrival));
        QCOMPARE(arrival->moves, !reduced);
        world.kit().desktop().setReduceMotionOverride(false);
    }

    // A chip's count keeps every digit in a cell of one width: 11 and 88 take the same room.
    void chipDigitsTakeOneWidth() {
        ConnectorChip narrow;
        ConnectorChip wide;
        narrow.show(QStringLiteral("All"), SymbolName("square.grid.2x2"), 11, false);
        wide.show(QStringLiteral("All"), SymbolName("square.grid.2x2"), 88, false);
        // In a proportional font 11 is usually narrower than 88. Equal hints show that the width
        // comes from the number of digits and not from their shapes.
        QCOMPARE(narrow.sizeHint(), wide.sizeHint());
        wide.show(QStringLiteral("All"), SymbolName("square.grid.2x2"), 888, false);
        // A third digit adds exactly one cell, so a chip changes its width only when its count
        // gains or loses a digit.
        QCOMPARE(wide.sizeHint().width() - narrow.sizeHint().width(), int(ConnectorChip::digitCell()));
    }

    void sharing() {
        QCOMPARE(ShareRow::stateWord(QStringLiteral("revoked")), QStringLiteral("Stopped"));
        // A state without a word of its own is shown as sent, with each word capitalised: "on
        // hold" becomes "On Hold".
        QCOMPARE(ShareRow::stateWord(QStringLiteral("on hold")), QStringLiteral("On Hold"));
        QCOMPARE(ShareRow::accessWord(QStringLiteral("admin")), QStringLiteral("Can change"));
        // Each refusal breaks one condition and leaves the rest in order: no account, a name of
        // white space, an address without an @, and true as the first argument. The last line
        // shows how little is enough: an address of just "@" passes.
        QVERIFY(!NewShareSheet::canGoNext(false, QString(), QStringLiteral("x"), QStringLiteral("a@b")));
        QVERIFY(!NewShareSheet::canGoNext(false, QStringLiteral("g"), QStringLiteral(" \t "), QStringLiteral("a@b")));
        QVERIFY(!NewShareSheet::canGoNext(false, QStringLiteral("g"), QStringLiteral("x"), QStringLiteral("ab")));
        QVERIFY(!NewShareSheet::canGoNext(true, QStringLiteral("g"), QStringLiteral("x"), QStringLiteral("a@b")));
        QVERIFY(NewShareSheet::canGoNext(false, QStringLiteral("g"), QStringLiteral(" x "), QStringLiteral("@")));

        AppWorld world;
        world.signIn();
        const QByteArray share = R"({"id":"s/1","connector":"gmail","connectorName":"Gmail","sliceKind":"label","sliceName":" Invoices ",)"
                                 R"("granteeEmail":"a@b.test","access":"read","state":"pending","summary":"a@b.test sees Invoices","createdBy":"me"})";
        world.service().on(GET, SharesStore::sharesPath,
                           Response::json(R"({"stored":true,"mine":[)" + share + R"(],"withMe":[],"connected":[{"id":"gmail","name":"Gmail"}]})"));
        world.service().on(POST, SharesStore::sharesPath, Response::json(share));
        // Every action on this share is answered with a 404, so stopping and declining both fail
        // in this test. What counts is the request sent and how the view recovers.
        world.service().on(POST, SharesStore::sharePath(QStringLiteral("s/1")), Response::json(R"({"error":"That share is gone now."})", 404));
        SharingView view(world.account()->api());
        view.show();
        QVERIFY(waitUntil([&] { return view.store().view().has_value(); }));
        // A failed action shows its words until the reload after it succeeds.
        view.stopSharing(view.store().view()->mine.first());
        // Two list requests and no error left: the first load, then the reload that follows the
        // failed stop and clears its words. Checking the error alone could pass before the stop
        // was answered.
        QVERIFY(waitUntil([&] { return world.service().count(GET, SharesStore::sharesPath) >= 2 && !view.store().error(); }));
        QCOMPARE(body(world.service().requests(POST, QStringLiteral("/api/world/shares/s%2F1")).first()), (QJsonObject{{"action", "revoke"}}));

        // The form: the first account chosen, the part "label", the name sent as typed; the answer's share
        // opens its approval.
        view.addShare();
        auto* form = qobject_cast<NewShareSheet*>(view.openSheet());
        QVERIFY(form);
        form->setName(QStringLiteral(" Invoices "));
        form->setEmail(QStringLiteral("a@b.test"));
        form->setCanChange(true);
        form->save();
        // One sheet gives way to another: the form's answer carries a share, and the open sheet
        // becomes the approval for it.
        QTRY_VERIFY(qobject_cast<ShareApprovalSheet*>(view.openSheet()));
        // The spaces in the name go out untouched, and setCanChange(true) turns into the access
        // word write.
        QCOMPARE(body(world.service().requests(POST, SharesStore::sharesPath).first()),
                 (QJsonObject{{"connector", "gmail"}, {"sliceKind", "label"}, {"sliceName", " Invoices "}, {"granteeEmail", "a@b.test"}, {"access", "write"}}));
        // "Not now" declines the share; closing the sheet otherwise sends nothing.
        world.service().clearRequests();
        view.openSheet()->findChild<QAbstractButton*>(QStringLiteral("share.approve.later"))->click();
        QVERIFY(waitUntil([&] { return world.service().count(POST, SharesStore::sharePath(QStringLiteral("s/1"))) == 1; }));
        QCOMPARE(body(world.service().requests(POST, QStringLiteral("/api/world/shares/s%2F1")).first()), (QJsonObject{{"action", "decline"}}));
        // The share is still pending in the store, so tapping its row opens the approval again,
        // this time without the form before it.
        view.rowTapped(view.store().view()->mine.first());
        QVERIFY(qobject_cast<ShareApprovalSheet*>(view.openSheet()));
        // Closes the sheet as the Escape key would, by a way other than its two answers.
        view.openSheet()->reject();
        // A reload asked for after the close: anything the close had sent goes out before it.
        QVERIFY(await(view.store().load()).ok());
        QCOMPARE(world.service().count(POST, SharesStore::sharePath(QStringLiteral("s/1"))), 1);

        // A reload keeps the row of a share that stays, with the keyboard on it, and shows its new state.
        QPointer<QWidget> row = view.findChild<QWidget*>(QStringLiteral("share.s/1"));
        QVERIFY(row);
        // The sheet must be gone before the row can take the keyboard, since an open one would
        // hold the focus itself.
        QTRY_VERIFY(!view.openSheet());
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        row->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), row.data());
        QByteArray active = share;
        // The quotes belong to the search, so only the whole value "pending" is replaced. It works
        // on a copy, and the share used before stays as it was.
        active.replace("\"pending\"", "\"active\"");
        world.service().on(GET, SharesStore::sharesPath,
                           Response::json(R"({"stored":true,"mine":[)" + active + R"(],"withMe":[],"connected":[{"id":"gmail","name":"Gmail"}]})"));
        QVERIFY(await(view.store().load()).ok());
        QVERIFY(row);
        // The kept row still has the keyboard after its state changed, so the reload updated it in
        // place instead of building another.
        QCOMPARE(QApplication::focusWidget(), row.data());
        QCOMPARE(row->findChild<QLText*>(QStringLiteral("share.state"))->text(), QStringLiteral("On"));
    }
};

QL_TEST(TestConnectorScreens)
#include "tst_ConnectorScreens.moc"
