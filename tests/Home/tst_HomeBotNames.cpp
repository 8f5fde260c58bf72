#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Home/HomeParts.h"
#include "Quorlith/Home/HomeView.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Views/ApprovalCardView.h"
#include "Quorlith/Work/LiveCard.h"
#include "tests/Home/HomeFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

namespace {

// The main bot as the service names it (its default name) and a second bot; the names and faces the
// owner gave them come with the identity read.
QJsonObject state() {
    return {{"enabled", true},
            {"agents", QJsonArray{QJsonObject{{"id", "ops"}, {"name", "Zev"}, {"role", "ops"}, {"status", "on"}},
                                  QJsonObject{{"id", "writer"}, {"name", "Quill"}, {"role", "writer"}, {"status", "on"}}}}};
}

QByteArray identity() {
    const QJsonObject overrides{{"ops", QJsonObject{{"name", "Juno"}, {"color", "violet"}, {"shape", "droid"}, {"head", "droid"}}},
                                {"writer", QJsonObject{{"color", "#D45A9A"}, {"shape", "ghost"}, {"head", "ghost"}}}};
    return HomeJson::bytes(QJsonObject{{"stored", true}, {"overrides", overrides}});
}

}  // namespace

// Home's cards name and show each bot as the account's model has it, also when the names and faces the
// owner gave the bots are read after the cards were made (a sign-in, the first or a later one, paints
// Home before that read lands).
class TestHomeBotNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsTakeTheNamesAndFacesReadAfterThem() {
        AppWorld world;
        FakeService& service = world.service();
        service.on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({})));
        service.on("GET", "/api/world/businesses", FakeService::Response::json(HomeJson::businesses("b1")));
        const QJsonObject quick{{"business", "Harbor"}, {"read", "A roaster"}, {"startedAt", HomeJson::isoAgo(60)},
                                {"pages", QJsonArray{QJsonObject{{"id", "p1"}, {"title", "A first look"}, {"summary", "S"}}}},
                                {"tasks", QJsonArray{}}};
        service.on("GET", "/api/world/setup", FakeService::Response::json(HomeJson::bytes(QJsonObject{{"quickStart", quick}})));
        service.on("GET", "/api/world/state", FakeService::Response::json(HomeJson::bytes(state())));
        const auto identityRead = FakeService::hold();
        service.on("GET", "/api/world/agent-identity", FakeService::Response::json(identity()).held(identityRead));
        QJsonObject home{{"state", state()},
                         {"approvals", QJsonArray{HomeJson::approval("apr-1", "Save 3 things I learned", "2026-03-01T09:10:00Z", "pending", "ops"),
                                                  HomeJson::approval("apr-2", "Send the newsletter", "2026-03-01T09:11:00Z", "pending", "writer")}},
                         {"events", QJsonArray{}}};
        service.on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(home)));

        AccountSession* account = world.signIn();
        QVERIFY(account);
        WindowController window(world.context(), world.screenParts());
        AppModel& model = account->model();
        // The window's first read of the model: the bots land, their identity waits.
        QCoro::Task<> refreshing = model.refresh();
        QTRY_COMPARE(model.agents().size(), 2);

        ApprovalCardNeeds cards{window.kit(), model, window.router(), account->approvals(), account->clock(), [](QUrl) {}};
        AppContext& context = world.context();
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(HomeNeeds{window, window.kit(), model, window.router(), account->home(), account->api(), cards,
                                            context.yourName(), context.notices(), context.preferences(), account->markdown(), nullptr},
                                  host.get());
        view->resize(700, 900);
        host->show();
        const auto cardOf = [view](const char* id) -> LiveCard* {
            auto* card = view->findChild<ApprovalCardView*>(QStringLiteral("approval-card-") + QLatin1String(id));
            return card ? card->liveCard() : nullptr;
        };
        QTRY_VERIFY(cardOf("apr-1") && cardOf("apr-2"));
        QTRY_VERIFY(view->start()->findChild<BotView*>());
        QPointer<LiveCard> mainCard = cardOf("apr-1");
        QPointer<LiveCard> writer = cardOf("apr-2");
        QPointer<QLText> reportBy = view->start()->findChild<QLText*>(QStringLiteral("t4"));
        QVERIFY(reportBy);
        // Before the identity read the service's default name stands for the main bot.
        QCOMPARE(mainCard->look().botName, QStringLiteral("quorlith"));
        QCOMPARE(reportBy->text(), QStringLiteral("quorlith"));
        const BotLook writerBefore = writer->look().botLook;

        identityRead->release();
        QVERIFY(await(std::move(refreshing)).ok());
        QCOMPARE(model.mainDisplayName(), QStringLiteral("Juno"));
        const BotLook juno = model.lookForKey(QStringLiteral("ops"), QStringLiteral("ops"));
        const BotLook quill = model.lookForKey(QStringLiteral("writer"), QStringLiteral("writer"));
        QVERIFY(!(quill == writerBefore));

        // The same cards and rows, now with the names and faces the owner gave.
        QTRY_COMPARE(mainCard->look().botName, QStringLiteral("Juno"));
        QVERIFY(mainCard->look().botLook == juno);
        QVERIFY(mainCard->findChild<BotView*>()->input().look == juno);
        QCOMPARE(writer->look().botName, QStringLiteral("Quill"));
        QVERIFY(writer->look().botLook == quill);
        QVERIFY(mainCard && writer && cardOf("apr-1") == mainCard && cardOf("apr-2") == writer);
        QTRY_COMPARE(reportBy->text(), QStringLiteral("Juno"));
        QVERIFY(view->start()->findChild<BotView*>()->input().look == juno);
    }
};

QL_TEST(TestHomeBotNames)
#include "tst_HomeBotNames.moc"
