#include "Quorlith/BotFace/BotLayerFace.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/BotFace/Layer.h"
#include "Quorlith/Mind/MindCell.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Service/ServerFeatures.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Service/TokenStore.h"
#include "Quorlith/Shell/MacSidebar.h"
#include "Quorlith/Shell/MenuKey.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Stores/Chat/ChatClock.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "Quorlith/Stores/Chat/ServerChats.h"
#include "Quorlith/Stores/DeskStatus.h"
#include "Quorlith/Views/MainBotBadge.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSignIn.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/InkLightness.h"
#include "tests/support/KitTest.h"
#include "tests/support/PaintCount.h"
#include "tests/support/ScriptedOwnerCheck.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QHoverEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

Agent bot(const QString& id, const QString& name, std::optional<QString> kind, const QString& status = QStringLiteral("on")) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.kind = std::move(kind);
    agent.status = status;
    return agent;
}

QByteArray chatList(int count) {
    QJsonArray chats;
    for (int i = 1; i <= count; ++i)
        chats.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)}, {"title", QStringLiteral("Chat %1").arg(i)}});
    return QJsonDocument(QJsonObject{{"chats", chats}}).toJson(QJsonDocument::Compact);
}

// Counts the paint events a widget receives.
// Notices with objects, as the chat screen would receive them.
struct NoticeLog {
    QList<std::pair<QString, QVariant>> seen;
    QMetaObject::Connection connection;
    explicit NoticeLog(Notices& notices) {
        connection = QObject::connect(&notices, &Notices::postedObject,
                                      [this](const QString& name, const QVariant& object) { seen.append({name, object}); });
    }
    ~NoticeLog() { QObject::disconnect(connection); }
};

}

class TestSidebar : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    std::unique_ptr<AppWorld> world;
    FakeService* service = nullptr;
    Session* session = nullptr;
    AppModel* model = nullptr;
    DeskStatus* desk = nullptr;
    ServerChats* chats = nullptr;
    AskStore* store = nullptr;
    std::unique_ptr<MacSidebar> sidebar;

    void make() {
        sidebar = std::make_unique<MacSidebar>(world->kit(), *session, *model, *desk, *store, *chats, world->context().notices());
        sidebar->resize(260, 900);
    }
    QString rowText(const QString& link) {
        QWidget* row = sidebar->rowWidget(link);
        if (!row) return QStringLiteral("<none>");
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>()) texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    static BotView* sidebarFace(const MacSidebar& shown, const QString& link) {
        QWidget* row = shown.rowWidget(link);
        return row ? row->findChild<BotView*>() : nullptr;
    }
    QStringList headers() {
        QStringList found;
        for (int i = 0; i < sidebar->list().count(); ++i) {
            QListWidgetItem* item = sidebar->list().item(i);
            if (item->flags() == Qt::NoItemFlags && item->data(Qt::UserRole + 1).toString().isEmpty()) {
                if (auto* label = sidebar->list().itemWidget(item)->findChild<QLabel*>()) found << label->text();
            }
        }
        return found;
    }
    QString selectedLink() {
        const auto items = sidebar->list().selectedItems();
        return items.isEmpty() ? QString() : items.first()->data(Qt::UserRole + 1).toString();
    }

private Q_SLOTS:
    void init() {
        preferences.app().remove(QStringLiteral("quorlith.ask.chat.v1"));
        world = std::make_unique<AppWorld>();
        service = &world->service();
        service->on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        AccountSession* account = world->signIn();
        QVERIFY(account);
        session = &world->context().session();
        desk = &world->context().desk();
        model = &account->model();
        chats = &account->chats();
        store = &account->ask();
    }
    void cleanup() {
        sidebar.reset();
        world.reset();
    }

    void listedBots() {
        const QList<Agent> agents{bot("b1", "Made", QStringLiteral("user")),
                                  bot("b2", "Retired", QStringLiteral("user"), QStringLiteral("retired")),
                                  bot("hire-7", "Hired", std::nullopt),
                                  bot("b4", "Service bot", QStringLiteral("system")),
                                  bot("b5", "Capital R", QStringLiteral("user"), QStringLiteral("Retired")),
                                  bot("HIRE-8", "Upper", std::nullopt)};
        QStringList ids;
        for (const Agent& agent : MacSidebar::listedBots(agents)) ids << agent.id;
        QCOMPARE(ids, (QStringList{"b1", "hire-7", "b5"}));
    }

    // At most the first 20 conversations: with 25 chats on the service no "Earlier" row; with 3, the 3
    // and then "Earlier".
    void recentChatsAreTheFirstTwenty() {
        QList<MacSidebar::Chat> many;
        for (int i = 1; i <= 25; ++i) many.append({QStringLiteral("c%1").arg(i), QStringLiteral("Chat %1").arg(i)});
        many.append({QStringLiteral("main"), QStringLiteral("Earlier")});
        const QList<MacSidebar::Chat> shown = MacSidebar::recentChats(many);
        QCOMPARE(shown.size(), 20);
        QCOMPARE(shown.first().id, QStringLiteral("c1"));
        QCOMPARE(shown.last().id, QStringLiteral("c20"));
        const QList<MacSidebar::Chat> few = MacSidebar::recentChats(many.mid(22));
        QCOMPARE(few.size(), 4);
        QCOMPARE(few.last().id, QStringLiteral("main"));
        QCOMPARE(MacSidebar::recentChats(many.mid(6)).size(), 20);  // 19 chats and "Earlier": all of them
    }

    void sectionsAndRows() {
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(3)));
        model->setAgents({bot("b1", "Nova", QStringLiteral("user")), bot("b9", "Ops", QStringLiteral("system"))});
        make();
        // No service chats yet: the store still lists the main chat, so "Chats" shows with "Earlier".
        QVERIFY(await(chats->load()).ok());
        QCOMPARE(headers(), (QStringList{"Work", "Bots", "Chats", "Tools"}));
        QCOMPARE(rowText("place:chat"), QStringLiteral("quorlith"));
        QCOMPARE(rowText("bot:b1"), QStringLiteral("Nova"));
        QCOMPARE(rowText("bot:b9"), QStringLiteral("<none>"));
        QCOMPARE(rowText("make"), QStringLiteral("Make a bot"));
        QCOMPARE(rowText("chat:c2"), QStringLiteral("Chat 2"));
        QCOMPARE(rowText("chat:main"), QStringLiteral("Earlier"));
        QCOMPARE(rowText("place:inbox"), QStringLiteral("Inbox"));
        QCOMPARE(rowText("place:computer.mac"), QStringLiteral("This Mac|Not connected"));
        QCOMPARE(sidebar->rowWidget("bot:b1")->objectName(), QStringLiteral("sidebar.bot.b1"));
        QCOMPARE(sidebar->rowWidget("chat:c2")->objectName(), QStringLiteral("sidebar.serverchat.c2"));
        QCOMPARE(sidebar->rowWidget("place:computer.mac")->objectName(), QStringLiteral("sidebar.thismac"));
        // Mind's row wears Mind's own icon, a still cluster.
        const MindCell* mindIcon = sidebar->rowWidget("place:mind")->findChild<MindCell*>();
        QVERIFY(mindIcon && mindIcon->style() == MindCell::Style::cluster && !mindIcon->selected());
        QVERIFY(!sidebar->rowWidget("place:inbox")->findChild<QWidget*>(QStringLiteral("sidebar.badge")));
        model->setNeedsYouCount(4);
        QCOMPARE(rowText("place:inbox"), QStringLiteral("Inbox"));
        QVERIFY(sidebar->rowWidget("place:inbox")->findChild<QWidget*>(QStringLiteral("sidebar.badge")));
        QCOMPARE(selectedLink(), QStringLiteral("place:chat"));
    }

    // The main bot's row wears the crown just after its name; a name wider than the sidebar ends in an
    // ellipsis and shows whole in its tooltip, a short one has no tooltip.
    void mainRowCrownAndCutNames() {
        const QString longName = QStringLiteral("A bot with a name far longer than any sidebar is wide, and then some");
        model->setAgents({bot("b1", longName, QStringLiteral("user")), bot("b2", "Nova", QStringLiteral("user"))});
        make();
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
        QWidget* main = sidebar->rowWidget("place:chat");
        auto* crown = main->findChild<MainBotBadge*>();
        QVERIFY(crown);
        QCOMPARE(crown->baseSize(), 11.0);
        auto* name = main->findChild<QLabel*>(QStringLiteral("sidebar.chat.name"));
        QVERIFY(name);
        QVERIFY(crown->geometry().left() >= name->geometry().right());
        QVERIFY(crown->geometry().left() - name->geometry().right() <= 12);  // beside the name, not at the far edge
        QVERIFY(!sidebar->rowWidget("bot:b2")->findChild<MainBotBadge*>());

        auto* cut = sidebar->rowWidget("bot:b1")->findChild<QLabel*>(QStringLiteral("sidebar.bot.b1.name"));
        QVERIFY(cut);
        QCOMPARE(cut->text(), longName);
        QVERIFY(cut->width() < cut->fontMetrics().horizontalAdvance(longName));
        cut->repaint();
        QCOMPARE(cut->toolTip(), longName);
        auto* whole = sidebar->rowWidget("bot:b2")->findChild<QLabel*>(QStringLiteral("sidebar.bot.b2.name"));
        whole->repaint();
        QVERIFY(whole->toolTip().isEmpty());
    }

    // The secondary lines (section titles, This Mac's state, the email) take the secondary colour of
    // the appearance in force, also after a switch: light grey on the dark window, dark grey on the light.
    void secondaryLinesFollowTheAppearance() {
        make();
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
        auto* status = sidebar->findChild<QLabel*>(QStringLiteral("sidebar.thismac.status"));
        QVERIFY(status);
        // The lightness of the line's most covered pixel, drawn on a clear ground.
        const auto ink = [status] { return widgetInk(*status); };
        QVERIFY(ink() < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(ink() > 128);
        switchDesktopTo(settings, false);
        QVERIFY(ink() < 128);
    }

    void thisMacLine() {
        DeskStatus status(world->context().standardPreferences());
        QCOMPARE(status.statusLine(), QStringLiteral("Not connected"));
        status.setPhase(DeskStatus::Phase::working, QStringLiteral("Invoices"));
        QCOMPARE(status.statusLine(), QStringLiteral("Working: Invoices"));
        status.setPhase(DeskStatus::Phase::working);
        QCOMPARE(status.statusLine(), QStringLiteral("Working"));
        status.setPhase(DeskStatus::Phase::online);
        QCOMPARE(status.statusLine(), QStringLiteral("Ready for jobs"));
        status.setPhase(DeskStatus::Phase::paused);
        QCOMPARE(status.statusLine(), QStringLiteral("Paused"));
        status.setPhase(DeskStatus::Phase::connecting);
        QCOMPARE(status.statusLine(), QStringLiteral("Connecting"));
        status.setPhase(DeskStatus::Phase::revoked);
        status.setMachineName(QStringLiteral("Studio"));
        QCOMPARE(status.statusLine(), QStringLiteral("Offline"));
        status.setPhase(DeskStatus::Phase::notConnected);
        QCOMPARE(status.statusLine(), QStringLiteral("Offline"));

        make();
        desk->setPhase(DeskStatus::Phase::online);
        QCOMPARE(rowText("place:computer.mac"), QStringLiteral("This Mac|Ready for jobs"));
        QVERIFY(sidebar->rowWidget("place:computer.mac")->findChild<QWidget*>(QStringLiteral("sidebar.thismac.on")));
    }

    void linksMoveThePlaceAndPostLater() {
        model->setAgents({bot("a:b", "Colon", QStringLiteral("user"))});
        make();
        QSignalSpy asked(sidebar.get(), &MacSidebar::placeRequested);
        NoticeLog log(world->context().notices());

        sidebar->setPlace(MacPlace::home);
        sidebar->openLink(QStringLiteral("bot:a:b"));
        QCOMPARE(sidebar->place(), MacPlace::chat);
        QCOMPARE(selectedLink(), QStringLiteral("place:chat"));
        QVERIFY(log.seen.isEmpty());  // the chat screen is asked 0.15 s later
        QTRY_COMPARE(log.seen.size(), 1);
        QCOMPARE(log.seen.first().first, QStringLiteral("quorlith.openBot"));
        QCOMPARE(log.seen.first().second, QVariant(QStringLiteral("a:b")));

        sidebar->openLink(QStringLiteral("place:computer.mac"));
        QCOMPARE(sidebar->place(), MacPlace::computer);
        QCOMPARE(selectedLink(), QStringLiteral("place:computer"));

        for (const char* nothing : {"place:Home", "place:", "home", "make:x", "place:computer.Mac"})
            sidebar->openLink(QString::fromLatin1(nothing));
        sidebar->openLink(std::nullopt);
        QCOMPARE(sidebar->place(), MacPlace::computer);

        log.seen.clear();
        sidebar->openLink(QStringLiteral("make"));
        QTRY_COMPARE(log.seen.size(), 1);
        QCOMPARE(log.seen.first(), (std::pair<QString, QVariant>{QStringLiteral("quorlith.makeBot"), QVariant()}));
        QCOMPARE(asked.count(), 3);

        // With no place chosen nothing is selected.
        sidebar->setPlace(std::nullopt);
        QCOMPARE(selectedLink(), QString());
        QVERIFY(!sidebar->selection());
    }

    void pickingARowByClickFollowsItsLink() {
        model->setAgents({bot("b1", "Nova", QStringLiteral("user"))});
        make();
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
        QListWidgetItem* item = sidebar->itemForLink(QStringLiteral("bot:b1"));
        QVERIFY(item);
        NoticeLog log(world->context().notices());
        sidebar->list().setCurrentItem(item);
        QCOMPARE(sidebar->place(), MacPlace::chat);
        // The bot row does not stay lit: the selection shows the main bot's row, the chat place.
        QTRY_COMPARE(log.seen.size(), 1);
        QCOMPARE(selectedLink(), QStringLiteral("place:chat"));
        QTRY_COMPARE(log.seen.size(), 1);
        QCOMPARE(log.seen.first(), (std::pair<QString, QVariant>{QStringLiteral("quorlith.openBot"), QVariant(QStringLiteral("b1"))}));
        sidebar->list().setCurrentItem(sidebar->itemForLink(QStringLiteral("place:leads")));
        QCOMPARE(sidebar->place(), MacPlace::leads);
        QTest::mouseClick(&sidebar->settingsButton(), Qt::LeftButton);
        QCOMPARE(sidebar->place(), MacPlace::settings);
        QCOMPARE(selectedLink(), QString());
    }

    // Exactly one row is lit, the row of the window's place, whatever led there: a bot, a chat or the
    // make row light the main bot's row, This Mac the Computer row.
    void oneLitRowForThePlace() {
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(2)));
        model->setAgents({bot("b1", "Nova", QStringLiteral("user")), bot("b2", "Orbit", QStringLiteral("user"))});
        make();
        QVERIFY(await(chats->load()).ok());
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
        const auto link = [&](const char* text) { return [&, text] { sidebar->openLink(QString::fromLatin1(text)); }; };
        const auto pick = [&](const char* text) {
            return [&, text] { sidebar->list().setCurrentItem(sidebar->itemForLink(QString::fromLatin1(text))); };
        };
        const struct {
            const char* step;
            std::function<void()> act;
            const char* lit;
        } steps[] = {
            {"a place", link("place:home"), "place:home"},
            {"This Mac shows the computer place", link("place:computer.mac"), "place:computer"},
            {"a bot", link("bot:b1"), "place:chat"},
            {"a bot picked in the list", pick("bot:b2"), "place:chat"},
            {"another place", link("place:inbox"), "place:inbox"},
            {"a chat", link("chat:c2"), "place:chat"},
            {"a chat picked in the list", pick("chat:c1"), "place:chat"},
            {"the main chat's row", link("chat:main"), "place:chat"},
            {"This Mac picked in the list", pick("place:computer.mac"), "place:computer"},
            {"making a bot", link("make"), "place:chat"},
            {"the make row picked in the list", pick("make"), "place:chat"},
            {"settings, which has no row", [&] { sidebar->setPlace(MacPlace::settings); }, ""},
        };
        for (const auto& step : steps) {
            step.act();
            // A row picked in the list gives the selection back to the place's row on the next turn.
            QCoreApplication::processEvents();
            const QList<QListWidgetItem*> lit = sidebar->list().selectedItems();
            QVERIFY2(lit.size() == (*step.lit ? 1 : 0), step.step);
            QVERIFY2(selectedLink() == QLatin1String(step.lit), qPrintable(QString::fromLatin1(step.step) + ": " + selectedLink()));
            QCOMPARE(sidebar->selection().value_or(QString()), *step.lit ? QString::fromLatin1(step.lit) : QStringLiteral("place:settings"));
        }
    }

    void chatLinksSwitchTheStore() {
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(2)));
        make();
        QVERIFY(await(chats->load()).ok());
        NoticeLog log(world->context().notices());
        sidebar->openLink(QStringLiteral("chat:c2"));
        QCOMPARE(store->chatId(), std::optional<QString>(QStringLiteral("c2")));
        QTRY_COMPARE(log.seen.size(), 1);
        QCOMPARE(log.seen.first(), (std::pair<QString, QVariant>{QStringLiteral("quorlith.openBot"), QVariant()}));
        sidebar->openLink(QStringLiteral("chat:unknown"));
        QCOMPARE(store->chatId(), std::optional<QString>(QStringLiteral("c2")));
        sidebar->openLink(QStringLiteral("chat:main"));
        QCOMPARE(store->chatId(), std::nullopt);
        sidebar->openLink(QStringLiteral("server:c9"));
        QCOMPARE(store->chatId(), std::optional<QString>(QStringLiteral("c9")));
        QCOMPARE(sidebar->place(), MacPlace::chat);
        // Every chat link, found or not, asks the chat screen for the main conversation (no bot).
        QTRY_COMPARE(log.seen.size(), 4);
        for (const auto& notice : log.seen)
            QCOMPARE(notice, (std::pair<QString, QVariant>{QStringLiteral("quorlith.openBot"), QVariant()}));
    }

    void renameInPlace() {
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(2)));
        service->on("PATCH", "/api/world/ask/chats/c1", FakeService::Response::json("{}", 500));
        make();
        QVERIFY(await(chats->load()).ok());
        chats->setEditing(QStringLiteral("c1"));
        auto* field = sidebar->rowWidget("chat:c1")->findChild<QLineEdit*>(QStringLiteral("rename.field"));
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("Chat 1"));
        // The shared rename field: "Name" when emptied, its hint and its own "Cancel".
        QCOMPARE(field->placeholderText(), QStringLiteral("Name"));
        QVERIFY(sidebar->rowWidget("chat:c1")->findChild<QAbstractButton*>(QStringLiteral("rename.cancel")));
        field->setText(QStringLiteral("Renamed"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(service->count("PATCH", "/api/world/ask/chats/c1"), 1);
        // The save failed: the old name is back and the failure shows under the chats.
        QTRY_COMPARE(rowText("chat:c1"), QStringLiteral("Chat 1"));
        QTRY_VERIFY(sidebar->findChild<QWidget*>(QStringLiteral("sidebar.chats.message")));
        QVERIFY(chats->message().has_value());
        QCOMPARE(sidebar->findChild<QWidget*>(QStringLiteral("sidebar.chats.message"))->findChild<QLabel*>()->text(),
                 *chats->message());

        // Escape cancels without sending.
        chats->setEditing(QStringLiteral("c2"));
        field = sidebar->rowWidget("chat:c2")->findChild<QLineEdit*>(QStringLiteral("rename.field"));
        QVERIFY(field);
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!chats->editing());
        QCOMPARE(service->count("PATCH", "/api/world/ask/chats/c2"), 0);
        // So does its "Cancel", once however often it is pressed.
        chats->setEditing(QStringLiteral("c2"));
        auto* cancel = sidebar->rowWidget("chat:c2")->findChild<QAbstractButton*>(QStringLiteral("rename.cancel"));
        QVERIFY(cancel);
        cancel->click();
        cancel->click();
        QTRY_VERIFY(!sidebar->rowWidget("chat:c2")->findChild<QLineEdit*>(QStringLiteral("rename.field")));
        QVERIFY(!chats->editing());
        QCOMPARE(service->count("PATCH", "/api/world/ask/chats/c2"), 0);
    }

    // A change of one row (the Inbox's count) leaves the others alone: the rename being typed keeps
    // its field and its text, and the other rows keep their widgets.
    void oneRowChangingLeavesTheOthers() {
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(2)));
        make();
        QVERIFY(await(chats->load()).ok());
        chats->setEditing(QStringLiteral("c1"));
        auto* field = sidebar->rowWidget("chat:c1")->findChild<QLineEdit*>(QStringLiteral("rename.field"));
        QVERIFY(field);
        field->setText(QStringLiteral("Half typ"));
        QWidget* home = sidebar->rowWidget("place:home");
        QWidget* other = sidebar->rowWidget("chat:c2");
        model->setNeedsYouCount(3);
        QCOMPARE(sidebar->itemForLink("place:inbox")->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("3"));
        QCOMPARE(sidebar->rowWidget("chat:c1")->findChild<QLineEdit*>(QStringLiteral("rename.field")), field);
        QCOMPARE(field->text(), QStringLiteral("Half typ"));
        QCOMPARE(sidebar->rowWidget("place:home"), home);
        QCOMPARE(sidebar->rowWidget("chat:c2"), other);

        // The chat renamed elsewhere while the person types: the field, its words and the keyboard stay.
        sidebar->window()->show();
        QVERIFY(QTest::qWaitForWindowActive(sidebar->window()));
        field->setFocus();
        const QPointer<QLineEdit> typing = field;
        service->on("GET", "/api/world/ask/chats",
                    FakeService::Response::json(R"({"chats":[{"id":"c1","title":"Renamed elsewhere"},{"id":"c2","title":"Chat 2"}]})"));
        QVERIFY(await(chats->load()).ok());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(typing);
        QCOMPARE(sidebar->rowWidget("chat:c1")->findChild<QLineEdit*>(QStringLiteral("rename.field")), field);
        QCOMPARE(field->text(), QStringLiteral("Half typ"));
        QVERIFY(field->hasFocus());
    }

    // Rows that move or change keep their widgets: a chat that moves up while its name is typed (a
    // message came in) keeps the field, its words, caret and selection and the keyboard; a bot renamed
    // keeps its face, a count that changes keeps its row.
    void rowsThatMoveOrChangeKeepTheirWidgets() {
        model->setAgents({bot("b1", "Nova", QStringLiteral("user"))});
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(3)));
        make();
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowActive(sidebar.get()));
        QVERIFY(await(chats->load()).ok());
        chats->setEditing(QStringLiteral("c3"));
        auto* field = sidebar->rowWidget("chat:c3")->findChild<QLineEdit*>(QStringLiteral("rename.field"));
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());
        // The row on screen grew to hold its field.
        QVERIFY(sidebar->list().visualItemRect(sidebar->itemForLink("chat:c3")).height() >= field->sizeHint().height());
        field->clear();
        QTest::keyClicks(field, QStringLiteral("Half typed"));
        field->setSelection(5, 3);
        const QPointer<QLineEdit> typing = field;
        QWidget* const moved = sidebar->rowWidget("chat:c3");
        QWidget* const other = sidebar->rowWidget("chat:c1");
        BotView* const face = sidebarFace(*sidebar, QStringLiteral("bot:b1"));
        QWidget* const inbox = sidebar->rowWidget("place:inbox");
        QVERIFY(face && inbox);

        service->on("GET", "/api/world/ask/chats",
                    FakeService::Response::json(R"({"chats":[{"id":"c3","title":"Chat 3"},{"id":"c1","title":"Chat 1"},)"
                                                R"({"id":"c2","title":"Chat 2"}]})"));
        QVERIFY(await(chats->load()).ok());
        model->setAgents({bot("b1", "Nova Prime", QStringLiteral("user"))});
        model->setNeedsYouCount(4);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QListWidget& list = sidebar->list();
        QCOMPARE(list.row(sidebar->itemForLink("chat:c3")) + 1, list.row(sidebar->itemForLink("chat:c1")));
        QVERIFY(typing);
        QCOMPARE(sidebar->rowWidget("chat:c3"), moved);
        QCOMPARE(sidebar->rowWidget("chat:c3")->findChild<QLineEdit*>(QStringLiteral("rename.field")), field);
        QCOMPARE(field->text(), QStringLiteral("Half typed"));
        QCOMPARE(field->selectionStart(), 5);
        QCOMPARE(field->selectedText(), QStringLiteral("typ"));
        QVERIFY(field->hasFocus());
        QCOMPARE(sidebar->rowWidget("chat:c1"), other);
        QCOMPARE(sidebarFace(*sidebar, QStringLiteral("bot:b1")), face);
        QCOMPARE(rowText("bot:b1"), QStringLiteral("Nova Prime"));
        QCOMPARE(sidebar->rowWidget("place:inbox"), inbox);
        QCOMPARE(inbox->findChild<QWidget*>(QStringLiteral("sidebar.badge"))->accessibleName(), QStringLiteral("4"));
        QVERIFY(inbox->findChild<QWidget*>(QStringLiteral("sidebar.badge"))->isVisible());
    }

    // At its first showing the sidebar's loads wait for its first frame.
    void firstLoadsWaitForTheFirstFrame() {
        make();
        const int before = service->count("GET", "/api/world/ask/chats");
        // Told it shows, before any frame of it is drawn.
        QShowEvent shown;
        QCoreApplication::sendEvent(sidebar.get(), &shown);
        // A request sent after that and answered: a load the showing started would be in by now.
        await(model->refresh());
        QCOMPARE(service->count("GET", "/api/world/ask/chats"), before);
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
        QTRY_COMPARE(service->count("GET", "/api/world/ask/chats"), before + 1);
    }

    // The bots' faces move on their own frames; the rows beneath them are never painted again for
    // it, and each face paints the colour its row shows around it (selected or plain).
    void facesRepaintAloneOverTheirRows() {
        double now = mediaTime();
        auto kit = makeTestKit([&now] { return now; });
        model->setAgents({bot("b1", "Nova", QStringLiteral("user")), bot("b2", "Vega", QStringLiteral("user"))});
        MacSidebar shown(*kit, *session, *model, *desk, *store, *chats, world->context().notices());
        shown.resize(260, 700);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        const QList<BotView*> faces = shown.findChildren<BotView*>();
        QCOMPARE(faces.size(), 3);  // the main bot and two bots
        std::vector<std::unique_ptr<PaintCount>> facePaints;
        for (BotView* face : faces) {
            QVERIFY(face->layerFace());
            BotLayerView* view = face->layerFace()->view();
            QTRY_VERIFY_WITH_TIMEOUT(view->loopBake() != nullptr, QLTest::waitMs);
            facePaints.push_back(std::make_unique<PaintCount>(view));
        }
        QCoreApplication::processEvents();
        PaintCount rows(shown.list().viewport());
        // Five seconds of the clock's timer shots.
        for (const double end = now + 5; now < end;) {
            now += kit->frames().intervalMs() / 1000.0;
            kit->frames().tickNow();
            QCoreApplication::processEvents();
        }
        int painted = 0;
        for (const auto& count : facePaints) painted += count->paints;
        QVERIFY2(painted > 0, "no face moved");
        QCOMPARE(rows.paints, 0);

        const QImage picture = shown.grab().toImage();
        for (const QString& link : {QStringLiteral("place:chat"), QStringLiteral("bot:b1")}) {
            BotView* face = sidebarFace(shown, link);
            QVERIFY(face);
            const QPoint beside = face->mapTo(&shown, QPoint(-3, face->height() / 2));
            const QColor row = picture.pixelColor(beside * picture.devicePixelRatio());
            const QColor backdrop = shown.rowBackdrop(shown.itemForLink(link));
            QVERIFY2(std::abs(row.red() - backdrop.red()) <= 2 && std::abs(row.green() - backdrop.green()) <= 2 &&
                         std::abs(row.blue() - backdrop.blue()) <= 2,
                     qPrintable(link + QStringLiteral(": row %1, face %2").arg(row.name(), backdrop.name())));
        }
        QVERIFY(shown.itemForLink(QStringLiteral("place:chat"))->isSelected());
        QVERIFY(shown.rowBackdrop(shown.itemForLink(QStringLiteral("place:chat"))) !=
                shown.rowBackdrop(shown.itemForLink(QStringLiteral("bot:b1"))));

        // The row under the pointer, as the list's hover events report it, wears the hover tint
        // beneath its face until the pointer leaves the list.
        QListWidgetItem* const bot = shown.itemForLink(QStringLiteral("bot:b1"));
        QListWidgetItem* const other = shown.itemForLink(QStringLiteral("bot:b2"));
        const QColor still = shown.rowBackdrop(bot);
        QWidget* const viewport = shown.list().viewport();
        const QPointF over = shown.list().visualItemRect(bot).center();
        QHoverEvent enter(QEvent::HoverEnter, over, viewport->mapToGlobal(over), QPointF(-1, -1));
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(shown.rowBackdrop(bot) != still);
        QCOMPARE(shown.rowBackdrop(other), still);
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), over);
        QCoreApplication::sendEvent(viewport, &leave);
        QCOMPARE(shown.rowBackdrop(bot), still);
    }

    // The rows are widgets over the list: each says its title (and count) to a screen reader, the
    // arrows move over them without opening anything, and Return or Space opens the focused one.
    void keyboardMovesOverRowsAndOpensOne() {
        model->setAgents({bot("b1", "Nova", QStringLiteral("user"))});
        model->setNeedsYouCount(3);
        make();
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowActive(sidebar.get()));
        QListWidget& list = sidebar->list();
        QCOMPARE(QAccessible::queryAccessibleInterface(&list)->text(QAccessible::Name), QStringLiteral("Sidebar"));
        for (int i = 0; i < list.count(); ++i)
            QVERIFY2(!list.item(i)->data(Qt::AccessibleTextRole).toString().isEmpty(), qPrintable(QString::number(i)));
        QListWidgetItem* inbox = sidebar->itemForLink(QStringLiteral("place:inbox"));
        QCOMPARE(inbox->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Inbox"));
        QCOMPARE(inbox->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("3"));
        QCOMPARE(sidebar->itemForLink(QStringLiteral("bot:b1"))->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Nova"));

        NoticeLog log(world->context().notices());
        list.setFocus();
        list.setCurrentItem(inbox, QItemSelectionModel::NoUpdate);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentItem(), sidebar->itemForLink(QStringLiteral("place:mind")));
        QCOMPARE(sidebar->place(), MacPlace::chat);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(sidebar->place(), MacPlace::mind);
        QTRY_COMPARE(selectedLink(), QStringLiteral("place:mind"));

        // Down past the last place and the "Bots" header lands on the bot, which Space opens.
        while (list.currentItem() != sidebar->itemForLink(QStringLiteral("bot:b1")) && list.currentRow() < list.count() - 1)
            QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentItem(), sidebar->itemForLink(QStringLiteral("bot:b1")));
        QCOMPARE(sidebar->place(), MacPlace::mind);
        QVERIFY(log.seen.isEmpty());
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(sidebar->place(), MacPlace::chat);
        QTRY_COMPARE(log.seen.size(), 1);
        QCOMPARE(log.seen.first().second, QVariant(QStringLiteral("b1")));
    }

    // A chat row's menu opens from the keyboard on the focused row, with the Menu key's request and
    // with Shift+F10; the place rows have none.
    void chatMenuFromTheKeyboard() {
        service->on("GET", "/api/world/ask/chats", FakeService::Response::json(chatList(2)));
        make();
        QVERIFY(await(chats->load()).ok());
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowActive(sidebar.get()));
        MenuKey menuKey;
        qApp->installEventFilter(&menuKey);
        QListWidget& list = sidebar->list();
        list.setFocus();
        // The titles of the menu the request opened (it opens without waiting), which is closed again
        // unless `choose` names an item to take.
        const auto menuFor = [&](const QString& link, const std::function<void()>& ask, const QString& choose = QString()) {
            list.setCurrentItem(sidebar->itemForLink(link), QItemSelectionModel::NoUpdate);
            ask();
            QStringList seen;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QPointer<QMenu> open(menu);
                QAction* chosen = nullptr;
                for (QAction* action : menu->actions()) {
                    seen << action->text();
                    if (action->text() == choose) chosen = action;
                }
                if (chosen) {
                    menu->setActiveAction(chosen);
                    QTest::keyClick(menu, Qt::Key_Return);
                } else {
                    menu->close();
                }
                // Closed, the menu deletes itself.
                if (!QTest::qWaitFor([&open] { return open.isNull(); }, QLTest::waitMs)) seen << QStringLiteral("the menu stayed");
            }
            return seen;
        };
        const auto menuKeyRequest = [&] {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1), list.mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(&list, &request);
        };
        const auto shiftF10 = [&] { QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier); };
        QCOMPARE(menuFor(QStringLiteral("chat:c2"), menuKeyRequest), QStringList{QStringLiteral("Rename")});
        QCOMPARE(menuFor(QStringLiteral("chat:c1"), shiftF10), QStringList{QStringLiteral("Rename")});
        QCOMPARE(menuFor(QStringLiteral("place:inbox"), shiftF10), QStringList());
        // Its "Rename" acts from the open menu: the row turns into its name field.
        QCOMPARE(menuFor(QStringLiteral("chat:c2"), shiftF10, QStringLiteral("Rename")), QStringList{QStringLiteral("Rename")});
        QTRY_VERIFY(sidebar->rowWidget("chat:c2") && sidebar->rowWidget("chat:c2")->findChild<QLineEdit*>(QStringLiteral("rename.field")));
        qApp->removeEventFilter(&menuKey);
    }

    void settingsBlockShowsTheEmail() {
        make();
        auto* email = sidebar->findChild<QLabel*>(QStringLiteral("sidebar.email"));
        QVERIFY(!email->isHidden());
        QCOMPARE(email->toolTip(), QStringLiteral("ada@example.com"));
        // The address is cut as it is drawn, in the middle and at the width the sidebar has then: the
        // label keeps it whole and never widens the sidebar.
        QCOMPARE(email->text(), QStringLiteral("ada@example.com"));
        QCOMPARE(email->minimumSizeHint().width(), 0);
    }
};

QL_TEST(TestSidebar)
#include "tst_Sidebar.moc"
