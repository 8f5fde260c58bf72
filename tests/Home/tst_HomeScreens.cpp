#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Design/NavStack.h"
#include "Quorlith/Design/QLEntrance.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLSpinner.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Shimmer.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/AppContext.h"
#include "Quorlith/Views/MarkdownView.h"
#include "Quorlith/Home/HomePages.h"
#include "Quorlith/Home/HomeParts.h"
#include "Quorlith/Wire/LocaleText.h"
#include "Quorlith/Home/HomeView.h"
#include "tests/Home/HomeFixture.h"
#include "tests/support/AppWorld.h"
#include "tests/support/Await.h"
#include "tests/support/RequestBarrier.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// The texts shown under a widget, in order.
QStringList textsUnder(const QWidget* widget) {
    QStringList texts;
    for (const QLText* text : widget->findChildren<QLText*>())
        if (!text->text().isEmpty()) texts.append(text->text());
    return texts;
}

QJsonObject card(const char* id, const char* kind) {
    return {{"id", id}, {"title", QStringLiteral("Page %1").arg(QLatin1String(id))}, {"summary", ""}, {"kind", kind},
            {"by", "Zev"}, {"updatedAt", HomeJson::isoAgo(60)}, {"shared", false}};
}

struct ScreenWorld {
    AppWorld world;
    AccountSession* account = nullptr;
    std::unique_ptr<WindowController> window;

    ScreenWorld() {
        world.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({"Roasting the Huila lot"})));
        world.service().on("GET", "/api/world/businesses", FakeService::Response::json(HomeJson::businesses("b1")));
        world.service().on("GET", "/api/world/setup", FakeService::Response::json("{}"));
        account = world.signIn();
        window = std::make_unique<WindowController>(world.context(), world.screenParts());
    }
    FakeService& service() { return world.service(); }
    HomeNeeds needs() {
        ApprovalCardNeeds cards{window->kit(), account->model(), window->router(), account->approvals(), account->clock(), [](QUrl) {}};
        AppContext& context = world.context();
        return HomeNeeds{*window, window->kit(), account->model(), window->router(), account->home(), account->api(), cards,
                         context.yourName(), context.notices(), context.preferences(), account->markdown(), nullptr};
    }
};

}  // namespace

// Home's screens over a local server: the sections of the page, the page reader, the money detail, the
// working-now list and the library.
class TestHomeScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theHomePageShowsItsSections() {
        ScreenWorld w;
        QJsonArray events;
        for (int i = 0; i < 6; ++i) events.append(HomeJson::event(QStringLiteral("e%1").arg(i), "ops", "done", HomeJson::isoAgo(1)));
        events.append(HomeJson::event("bad", "ghost", "failed", HomeJson::isoAgo(1), "Could not sign in"));
        QJsonArray insights;
        const char* moods[] = {"win", "loss", "meh", "win", "win"};
        for (int i = 0; i < 5; ++i)
            insights.append(QJsonObject{{"id", QStringLiteral("in%1").arg(i)}, {"mood", moods[i]}, {"title", QStringLiteral("Insight %1").arg(i)}, {"why", "w"}});
        const QJsonObject brief{{"date", "x"},
                                {"stripe", QJsonObject{{"state", "read"}, {"label", "Shop sales"}, {"chargesCents", 482300}, {"mrrCents", 0}}},
                                {"insights", insights}};
        QJsonObject home = HomeJson::home({"One", "Two", "Three", "Four"}, events, brief);
        home.insert("results", 1);
        home.insert("events", events);
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(home)));
        // On the heap under a window of the test's own, as a screen is under the app's window.
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* screen = new HomeView(w.needs(), host.get());
        HomeView& view = *screen;
        view.resize(700, 900);
        host->show();
        QVERIFY(waitUntil([&] { return w.account->home().home().has_value() && w.account->home().loading() == 0; }));
        QVERIFY(waitUntil([&] { return view.findChild<QWidget*>("home.needsyou") != nullptr; }));

        auto* needs = view.findChild<QWidget*>("home.needsyou.section");
        QCOMPARE(needs->findChildren<ApprovalCardView*>().size(), 3);
        QCOMPARE(needs->findChild<QLSectionHeader*>()->trailingButton()->text(), QStringLiteral("See all 4"));
        auto* done = view.findChild<QWidget*>("home.done");
        QVERIFY(done->isVisible());
        QVERIFY(done->findChild<QLSectionHeader*>()->trailingButton());
        QCOMPARE(done->findChildren<QLRow*>().size(), 5);
        // Failures first: the unknown bot's failed row says why, with the red dot.
        const QLRow* first = done->findChildren<QLRow*>().first();
        QCOMPARE(first->metaText()->text(), QStringLiteral("Failed, click to see why"));
        QVERIFY(first->findChild<QLDot*>());
        QCOMPARE(view.findChild<QWidget*>("home.insights")->findChildren<QLDot*>().size(), 3);
        // The mood dot stands on its title's first baseline, not at the top of the line.
        auto* insight = view.findChild<QWidget*>("insight.in0");
        auto* dot = insight->findChild<QLDot*>("insight.dot");
        auto* insightTitle = insight->findChild<QLText*>("insight.title");
        const qreal baseline = insightTitle->mapTo(insight, QPoint(0, 0)).y() + firstBaseline(insightTitle->textFont());
        QVERIFY2(qAbs(dot->mapTo(insight, QPoint(0, dot->height())).y() - baseline) <= 1, "the dot is not on the title's baseline");
        QVERIFY(textsUnder(view.findChild<QWidget*>("home.strip")).contains(QStringLiteral("Collected")));
        QVERIFY(!textsUnder(view.findChild<QWidget*>("home.strip")).contains(QStringLiteral("MRR")));
        QVERIFY(textsUnder(view.findChild<QWidget*>("home.running")).contains(QStringLiteral("Roasting the Huila lot")));
        QVERIFY(textsUnder(&view).contains(QStringLiteral("4 things need you.")) ||
                view.findChild<QLTextButton*>("home.headline")->text() == QStringLiteral("4 things need you."));
        QVERIFY(view.findChild<QLText*>("home.greeting")->text().startsWith(QStringLiteral("Good ")));
        QTRY_COMPARE(view.businessButton()->accessibleName(), QStringLiteral("Business, Harbor"));

        // "Talk it through" switches to the chat with a draft, and sends nothing.
        view.toggleBrief();
        auto* talk = view.findChild<QAbstractButton*>("brief.talk");
        QVERIFY(talk);
        const auto posts = [&w] {
            int count = 0;
            for (const FakeService::Request& request : w.service().requests()) count += request.method == QLatin1String("POST");
            return count;
        };
        const int postsBefore = posts();
        talk->click();
        QCOMPARE(w.window->router().tab(), Router::TabID::ops);
        QCOMPARE(w.window->router().askDraft(), std::optional<QString>(QStringLiteral("Walk me through the daily report. What should we do next?")));
        QVERIFY(requestBarrier(w.world.context().network(), w.service()));
        QCOMPARE(posts(), postsBefore);

        // "Collected" pushes the money detail.
        view.push(HomePush{HomePush::Kind::money, HomeRules::MoneyKind::collected, {}, {}, {}});
        QVERIFY(view.stack()->top()->objectName() == QStringLiteral("home.money"));
    }

    // The top bar feels each new current business, the first one read included, and only a new one.
    void aNewCurrentBusinessIsFelt() {
        ScreenWorld w;
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({}))));
        auto host = std::make_unique<QWidget>();
        auto* view = new HomeView(w.needs(), host.get());
        host->show();
        QTRY_COMPARE(view->businessButton()->accessibleName(), QStringLiteral("Business, Harbor"));
        QVERIFY(waitUntil([&] { return w.account->home().loading() == 0; }));
        Haptics& haptics = w.window->kit().haptics();
        const int before = haptics.selectionCount();
        // The same business read again: nothing.
        QVERIFY(await(w.account->home().loadBusinesses()).ok());
        QCOMPARE(haptics.selectionCount(), before);
        w.service().on("GET", "/api/world/businesses", FakeService::Response::json(HomeJson::businesses("b2")));
        QVERIFY(await(w.account->home().loadBusinesses()).ok());
        QCOMPARE(view->businessButton()->accessibleName(), QStringLiteral("Business, Annex"));
        QCOMPARE(haptics.selectionCount(), before + 1);
    }

    // The settings link answers inside its circle only; the menu's checkmark takes the new ink when
    // the appearance changes.
    void theTopBarFollowsItsShapesAndTheAppearance() {
        ScreenWorld w;
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({}))));
        auto host = std::make_unique<QWidget>();
        auto* view = new HomeView(w.needs(), host.get());
        host->resize(700, 900);
        view->resize(700, 900);
        host->show();
        QTRY_COMPARE(view->businessButton()->accessibleName(), QStringLiteral("Business, Harbor"));
        // The name and its chevron, side by side 4 apart, the name whole on its line.
        auto* name = view->findChild<QLText*>(QStringLiteral("home.business.name"));
        auto* chevron = view->findChild<QWidget*>(QStringLiteral("home.business.chevron"));
        QVERIFY(name && chevron);
        QCOMPARE(name->text(), QStringLiteral("Harbor"));
        QTRY_COMPARE(chevron->x() - (name->geometry().right() + 1), 4);
        QVERIFY(!name->isCut());
        QCOMPARE(chevron->size(), QSize(QLFont::caption2().pixelSize(), QLFont::caption2().pixelSize()));
        QVERIFY(view->businessButton()->height() >= 44);
        // The button paints no text of its own over its label.
        QVERIFY(view->businessButton()->text().isEmpty());
        auto* settings = view->findChild<QAbstractButton*>(QStringLiteral("home.settings"));
        QVERIFY(settings);
        QCOMPARE(settings->size(), QSize(44, 44));
        int opened = 0;
        connect(settings, &QAbstractButton::clicked, this, [&opened] { ++opened; });
        QTest::mouseClick(settings, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(opened, 0);
        QTest::mouseClick(settings, Qt::LeftButton, {}, QPoint(22, 22));
        QCOMPARE(opened, 1);

        auto* menu = view->findChild<QMenu*>(QStringLiteral("home.business.menu"));
        QVERIFY(menu);
        // The current business's checkmark, drawn in the ink in force.
        const auto checkIs = [menu](const QColor& ink) {
            for (QAction* action : menu->actions())
                if (action->objectName() == QLatin1String("business.b1"))
                    return action->icon().pixmap(QSize(12, 12)).toImage().convertToFormat(QImage::Format_ARGB32) ==
                           Glyphs::pixmap("checkmark", 12, ink, 1).toImage().convertToFormat(QImage::Format_ARGB32);
            return false;
        };
        QVERIFY(checkIs(Qt::black));
        w.window->kit().desktop().setDarkOverride(true);
        QTRY_VERIFY(checkIs(Qt::white));
        w.window->kit().desktop().setDarkOverride(false);
        QTRY_VERIFY(checkIs(Qt::black));
    }

    // Each running row's face is keyed by its place in the list, and a row that moves up takes the
    // key of its new place.
    void theRunningFacesAreKeyedByTheirPlace() {
        ScreenWorld w;
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({}))));
        w.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({"Roast", "Pack", "Ship"})));
        auto host = std::make_unique<QWidget>();
        auto* view = new HomeView(w.needs(), host.get());
        host->show();
        const QString main = w.account->model().mainBotKey();
        const auto keys = [view] {
            QStringList found;
            for (const QString& id : view->runningRows()->keys())
                found.append(view->runningRows()->row(id)->findChild<BotView*>()->input().key);
            return found;
        };
        const QStringList three{main + ".run0", main + ".run1", main + ".run2"};
        QTRY_COMPARE(keys(), three);
        // The same jobs under their ids: the first one gone, the others move up.
        QByteArray later = HomeJson::ops({"Roast", "Pack", "Ship"});
        QJsonObject answer = QJsonDocument::fromJson(later).object();
        QJsonArray working = answer.value("working").toArray();
        working.removeFirst();
        answer.insert("working", working);
        w.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(QJsonDocument(answer).toJson()));
        await(w.account->home().refresh());
        QTRY_COMPARE(view->runningRows()->keys(), (QStringList{"job-1", "job-2"}));
        QCOMPARE(keys(), three.mid(0, 2));
    }

    // What moves on Home, and on which spring: a needs-you card joining the shown ones scales in from
    // 0.96, a new count rolls into the headline, the brief card comes down from the top edge and
    // goes back up; under reduced motion each takes the 0.18 s curve without moving.
    void homeMovesOnItsSprings() {
        ScreenWorld w;
        const QJsonObject brief{{"date", "x"}, {"headline", "A calm day."}};
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({"One", "Two"}, {}, brief))));
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(w.needs(), host.get());
        view->resize(700, 900);
        host->show();
        auto* cards = view->needsYouCards();
        QVERIFY(waitUntil([&] { return cards->count() == 2 && w.account->home().loading() == 0; }));
        auto* headline = view->findChild<QLTextButton*>("home.headline");
        QCOMPARE(headline->text(), QStringLiteral("2 things need you."));
        // After the first paint's entrances.
        QTRY_VERIFY(!view->firstPaint());
        const auto springOf = [](const QWidget* widget, QLTransition::Transition transition, double response) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(widget);
            return run && run->transition == transition && !run->atOnce && run->animation.isSpring &&
                   run->animation.response == response && run->animation.dampingFraction == 1.0;
        };

        QWidget* kept = cards->row(QStringLiteral("apr-0"));
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({"One", "Two", "Three"}, {}, brief))));
        view->refresh();
        QVERIFY(waitUntil([&] { return cards->count() == 3; }));
        QVERIFY(springOf(cards->row(QStringLiteral("apr-2")), QLTransition::Transition::arrival, 0.3));
        QVERIFY(QLTransition::lastRun(cards->row(QStringLiteral("apr-2")))->moves);
        QCOMPARE(cards->row(QStringLiteral("apr-0")), kept);  // the cards that stay are kept
        // The newest comes first: the cards that stay move down to their new places on the same spring.
        QVERIFY(springOf(kept, QLTransition::Transition::glide, 0.3));
        QCOMPARE(headline->text(), QStringLiteral("3 things need you."));
        QVERIFY(springOf(headline, QLTransition::Transition::roll, 0.5));
        QVERIFY(QLTransition::lastRun(headline)->moves);
        // A card leaving the shown ones goes the way it came, still drawn until it has left.
        struct OnHide final : QObject {
            std::optional<QLTransition::Run> run;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Hide) run = QLTransition::lastRun(static_cast<QWidget*>(watched));
                return false;
            }
        } hidden;
        QPointer<QWidget> leaving = cards->row(QStringLiteral("apr-2"));
        leaving->installEventFilter(&hidden);
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({"One", "Two"}, {}, brief))));
        view->refresh();
        QTRY_VERIFY(!leaving);
        QCOMPARE(cards->count(), 2);
        QVERIFY(!cards->row(QStringLiteral("apr-2")));
        QVERIFY(hidden.run && hidden.run->transition == QLTransition::Transition::leave && !hidden.run->atOnce && hidden.run->moves);
        QVERIFY(hidden.run->animation.isSpring && hidden.run->animation.response == 0.3);

        auto* holder = view->findChild<QWidget*>("home.briefHolder");
        auto* briefButton = view->findChild<QLTextButton*>("home.briefbutton");
        view->toggleBrief();
        QVERIFY(holder->isVisible() && view->findChild<QWidget*>("home.brief"));
        QVERIFY(springOf(holder, QLTransition::Transition::arrival, 0.3));
        // The brief button's chevron turns its quarter with the card.
        QVERIFY(briefButton->disclosureOpen());
        QTRY_COMPARE(briefButton->disclosureTurn(), 90.0);
        view->toggleBrief();
        QVERIFY(springOf(holder, QLTransition::Transition::leave, 0.3));
        QVERIFY(!briefButton->disclosureOpen());
        QTRY_VERIFY(holder->isHidden());

        w.window->kit().desktop().setReduceMotionOverride(true);
        view->toggleBrief();
        const std::optional<QLTransition::Run> reduced = QLTransition::lastRun(holder);
        w.window->kit().desktop().setReduceMotionOverride(false);
        QVERIFY(reduced && reduced->transition == QLTransition::Transition::arrival && !reduced->animation.isSpring &&
                reduced->animation.durationMs == 180 && !reduced->moves);
    }

    // A bot that joins after the first fill gets a cell that enters as the first ones did, at its
    // place in the strip; the cells already there stay as they are.
    void aBotThatJoinsLaterEnters() {
        AppWorld world;
        QWidget host;
        host.resize(600, 240);
        auto* team = new HomeTeam(world.kit(), &host, {}, &host);
        team->resize(600, 240);
        const auto member = [](const char* id) {
            HomeRules::TeamMember bot;
            bot.id = QString::fromLatin1(id);
            bot.name = bot.id;
            bot.key = QStringLiteral("finance");
            return bot;
        };
        team->setMembers({member("b1")});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QWidget* first = team->cell(QStringLiteral("b1"));
        QTRY_VERIFY(first->findChild<QLEntrance*>()->shown());
        team->setMembers({member("b1"), member("b2")});
        QCOMPARE(team->cell(QStringLiteral("b1")), first);
        auto* entrance = team->cell(QStringLiteral("b2"))->findChild<QLEntrance*>();
        QVERIFY(entrance);
        QVERIFY2(entrance->opacity() < 1, "the new cell showed at once, without its entrance");
        QTRY_VERIFY(entrance->shown());
    }

    // A bot's badge: a new count rolls its digits in on the pose's spring, a badge that goes shrinks away
    // before it is hidden, and one that comes grows in; under reduced motion the count changes on the
    // short curve without moving.
    void theTeamBadgeRollsComesAndGoes() {
        AppWorld world;
        QWidget host;
        host.resize(600, 240);
        auto* team = new HomeTeam(world.kit(), &host, {}, &host);
        team->resize(600, 240);
        const auto as = [](HomeRules::TeamMember::Pose pose, int count) {
            HomeRules::TeamMember member;
            member.id = QStringLiteral("b1");
            member.name = QStringLiteral("Ledger");
            member.key = QStringLiteral("finance");
            member.pose = pose;
            member.count = count;
            return QList<HomeRules::TeamMember>{member};
        };
        using Pose = HomeRules::TeamMember::Pose;
        using QLTransition::Transition;
        team->setMembers(as(Pose::waiting, 1));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QWidget* cell = team->cell(QStringLiteral("b1"));
        QTRY_VERIFY(!cell->graphicsEffect());  // its entrance is over
        QWidget* badge = cell->findChild<QWidget*>(QStringLiteral("team.badge"));
        QVERIFY(badge->isVisible());
        // Its top trailing corner stands past the face's (62, 6): 8 right and 4 up while it counts what waits.
        QCOMPARE(badge->geometry().topRight() + QPoint(1, 0), QPoint(70, 2));
        const auto onThePoseSpring = [badge](Transition transition) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(badge);
            return run && run->transition == transition && run->moves && run->animation.isSpring && run->animation.response == 0.24 &&
                   run->animation.dampingFraction == 0.82;
        };

        team->setMembers(as(Pose::waiting, 3));
        QVERIFY(onThePoseSpring(Transition::roll));
        QTRY_VERIFY(!QLTransition::running(badge));
        team->setMembers(as(Pose::resting, 0));
        QVERIFY(onThePoseSpring(Transition::leave));
        QVERIFY(badge->isVisible());  // still drawn while it leaves
        QTRY_VERIFY(badge->isHidden());
        team->setMembers(as(Pose::done, 2));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->geometry().topRight() + QPoint(1, 0), QPoint(72, 0));  // 10 right and 6 up for what is done
        QVERIFY(onThePoseSpring(Transition::arrival));
        QTRY_VERIFY(!QLTransition::running(badge));
        QVERIFY(!badge->graphicsEffect());

        world.kit().desktop().setReduceMotionOverride(true);
        team->setMembers(as(Pose::done, 4));
        const std::optional<QLTransition::Run> reduced = QLTransition::lastRun(badge);
        world.kit().desktop().setReduceMotionOverride(false);
        QVERIFY(reduced && reduced->transition == Transition::roll && !reduced->moves && reduced->animation.durationMs == 180);
    }

    // The setup card's running job: its purple dot breathes while it shows.
    void theRunningJobsDotBreathes() {
        ScreenWorld w;
        const QJsonObject job{{"id", "j1"}, {"title", "Price the new blend"}, {"gets", "A price list"}, {"agent", "Juno"},
                              {"state", "running"}, {"progress", 0.42}};
        const QJsonObject quick{{"business", "Harbor"}, {"read", "A roaster"}, {"startedAt", HomeJson::isoAgo(60)},
                                {"pages", QJsonArray{}}, {"tasks", QJsonArray{job}}};
        w.service().on("GET", "/api/world/setup", FakeService::Response::json(HomeJson::bytes(QJsonObject{{"quickStart", quick}})));
        w.service().on("GET", "/api/world/home", FakeService::Response::json(HomeJson::bytes(HomeJson::home({}))));
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(w.needs(), host.get());
        view->resize(700, 900);
        host->show();
        QWidget* dot = nullptr;
        QVERIFY(waitUntil([&] { return (dot = view->start()->findChild<QWidget*>("start.dot")) && dot->isVisible(); }));
        auto* pulse = dot->findChild<Shimmer*>();
        QVERIFY(pulse && pulse->running() && pulse->reduceMotion());
        QVERIFY(textsUnder(view->start()).contains(QStringLiteral("Juno is working")));
        QVERIFY(textsUnder(view->start()).contains(LocaleText::percent(0.42)));
    }

    // The setup card's percentage is written as the locale writes a percentage.
    void theSetupPercentFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en_US" << "42%";
        QTest::newRow("de") << "de_DE" << QStringLiteral("42\u00A0%");
        QTest::newRow("fr") << "fr_FR" << QStringLiteral("42\u00A0%");
        QTest::newRow("tr") << "tr_TR" << "%42";
    }
    void theSetupPercentFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(LocaleText::percent(0.42, QLocale(locale)), text);
        QCOMPARE(LocaleText::percent(1.0, QLocale(locale)).contains(QLatin1String("100")), true);
    }

    // A reload keeps the rows and tiles of the records that stay, updated in place: the keyboard stays
    // on the row or tile that had it, and the same answer again makes no widget.
    void aReloadKeepsTheKeyboardOnItsRowOrTile() {
        ScreenWorld w;
        // One bot, "Ledger", waiting on the owner while an approval is pending.
        const auto answer = [](const QString& summary, const QStringList& pending, bool failure) {
            QJsonArray events{HomeJson::event("e0", "finance", "done", HomeJson::isoAgo(60), summary),
                              HomeJson::event("e1", "finance", "done", HomeJson::isoAgo(120), "Sent the invoices")};
            if (failure) events.append(HomeJson::event("e2", "finance", "failed", HomeJson::isoAgo(30), "Could not sign in"));
            QJsonObject home = HomeJson::home(pending, events);
            home.insert("state", QJsonObject{{"enabled", true},
                                             {"agents", QJsonArray{QJsonObject{{"id", "finance"}, {"name", "Ledger"}, {"status", "on"}}}}});
            return FakeService::Response::json(HomeJson::bytes(home));
        };
        w.service().on("GET", "/api/world/home", answer("Booked the delivery", {"Pay the roaster"}, false));
        auto host = std::make_unique<QWidget>();
        host->resize(700, 900);
        auto* view = new HomeView(w.needs(), host.get());
        view->resize(700, 900);
        host->show();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        QVERIFY(waitUntil([&] { return w.account->home().home().has_value() && w.account->home().loading() == 0; }));
        const auto made = [view] {
            return view->doneRows()->madeCount() + view->runningRows()->madeCount() + view->needsYouCards()->madeCount() +
                   view->insightRows()->madeCount() + view->team()->cells()->madeCount() + view->start()->rows()->madeCount();
        };
        // F5 where the keyboard is, as a person presses it.
        const auto reload = [&w] {
            QSignalSpy ended(&w.account->home(), &HomeModel::loadEnded);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
            return ended.wait(QLTest::waitMs) && waitUntil([&w] { return w.account->home().loading() == 0; });
        };

        auto* row = view->findChild<QLRowButton*>("home.done.e0");
        QVERIFY(row);
        row->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), row);
        const qsizetype before = made();
        const int reads = w.service().count("GET", QStringLiteral("/api/world/home"));
        QVERIFY(reload());
        QCOMPARE(w.service().count("GET", QStringLiteral("/api/world/home")), reads + 1);
        QCOMPARE(made(), before);
        QCOMPARE(QApplication::focusWidget(), row);

        // A changed summary is written into its row; a new failure gets a row of its own (failures first).
        w.service().on("GET", "/api/world/home", answer("Booked two deliveries", {"Pay the roaster"}, true));
        QVERIFY(reload());
        QCOMPARE(QApplication::focusWidget(), row);
        QCOMPARE(static_cast<QLRow*>(row->content())->titleText()->text(), QStringLiteral("Booked two deliveries"));
        QCOMPARE(view->doneRows()->keys().first(), QStringLiteral("e2"));
        QCOMPARE(made(), before + 1);

        // The bot's tile keeps the keyboard while its pose changes (waiting, then done).
        QWidget* tile = view->team()->cell(QStringLiteral("finance"));
        QVERIFY(tile);
        QVERIFY(tile->accessibleName().startsWith(QStringLiteral("Ledger, ")));
        const QString waiting = tile->accessibleName();
        tile->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), tile);
        w.service().on("GET", "/api/world/home", answer("Booked two deliveries", {}, true));
        QTRY_VERIFY(!view->firstPaint());  // past the first paint's entrances
        QVERIFY(reload());
        QCOMPARE(QApplication::focusWidget(), tile);
        QCOMPARE(view->team()->cell(QStringLiteral("finance")), tile);
        QVERIFY(tile->accessibleName() != waiting);
        // The new pose word cross-faded in on the pose's spring.
        const std::optional<QLTransition::Run> pose = QLTransition::lastRun(tile->findChild<QLText*>(QStringLiteral("team.pose")));
        QVERIFY(pose && pose->transition == QLTransition::Transition::swap && !pose->atOnce);
        QVERIFY(pose->animation.isSpring && pose->animation.response == 0.24 && pose->animation.dampingFraction == 0.82);
        QVERIFY(!view->findChild<QWidget*>("home.needsyou.section")->isVisible());
        // The card that went is deleted once control returns, while the kit it draws with still lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void thePageReader() {
        ScreenWorld w;
        const QString path = HomePageView::path(QStringLiteral("reports/weekly"));
        QCOMPARE(path, QStringLiteral("/api/world/pages/reports%2Fweekly"));
        w.service().on("GET", path, FakeService::Response::json(R"({"page":{"body":"Weekly numbers"}})"));
        HomePageView page(w.account->api(), w.account->markdown(), QStringLiteral("reports/weekly"), QStringLiteral("Weekly"));
        QSignalSpy loaded(&page, &HomePageView::loaded);
        page.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(page.textView()->text(), QStringLiteral("Weekly numbers"));
        QCOMPARE(w.service().count("GET", path), 1);
        // A later failure leaves the page read on screen.
        w.service().on("GET", path, FakeService::Response::json(R"({"message":"Gone for now"})", 500));
        page.load();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(page.error());
        QVERIFY(page.textView()->isVisible());
        QVERIFY(!page.errorText()->isVisible());

        w.service().on("GET", HomePageView::path("list"), FakeService::Response::json("[1,2]"));
        HomePageView list(w.account->api(), w.account->markdown(), QStringLiteral("list"), QStringLiteral("List"));
        QSignalSpy listLoaded(&list, &HomePageView::loaded);
        list.show();
        QVERIFY(listLoaded.wait(QLTest::waitMs));
        QCOMPARE(list.errorText()->text(), QStringLiteral("Could not read this page."));
    }

    void theMoneyDetail() {
        ScreenWorld w;
        w.service().on("GET", "/api/world/receivables", FakeService::Response::json(R"({"invoices":{"state":"read","rows":{"owedCents":386000,"overdueCents":124000,"draftCents":0,"paid30Cents":1249950,"lines":[{"id":"i1","client":"Ember Cafe","amountCents":124000,"dueDate":"June 3","overdue":true,"draft":false},{"id":"i2","number":"INV-2","amountCents":98000,"overdue":false,"draft":false}]}},"recurring":{"state":"read","cents":129900}})"));
        const StripeMoneyLine stripe = StripeMoneyLine::fromJson(QJsonObject{{"state", "read"}, {"label", "Shop sales"}, {"chargesCents", 123456.9}});
        MoneyDetailView money(w.account->api(), HomeRules::MoneyKind::collected, stripe);
        QSignalSpy loaded(&money, &MoneyDetailView::loaded);
        money.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(money.content()->findChild<QWidget*>("money.invoices")->isVisibleTo(&money));
        const QStringList texts = textsUnder(money.content());
        QVERIFY(texts.contains(QStringLiteral("Overdue since June 3")));
        QVERIFY(texts.contains(QStringLiteral("INV-2")));
        QVERIFY(!money.content()->findChild<QWidget*>("money.subscriptions")->isVisibleTo(&money));
        QVERIFY(!money.content()->findChild<QWidget*>("money.failed")->isVisibleTo(&money));
        // The overdue amount in orange, the other in the primary tone (which follows the appearance).
        QCOMPARE(money.content()->findChild<QWidget*>("money.invoice.i1")->findChild<QLText*>("invoice.amount")->color(), QColor(0xFF, 0x95, 0x00));
        QCOMPARE(money.content()->findChild<QWidget*>("money.invoice.i2")->findChild<QLText*>("invoice.amount")->color(),
                 QLText::toneColor(QLText::Tone::primary));
        // In the dark the overdue amount takes the dark appearance's orange, without a read.
        w.window->kit().desktop().setDarkOverride(true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(money.content()->findChild<QWidget*>("money.invoice.i1")->findChild<QLText*>("invoice.amount")->color(), QColor(0xFF, 0x9F, 0x0A));
        w.window->kit().desktop().setDarkOverride(false);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(money.content()->findChild<QWidget*>("money.invoice.i1")->findChild<QLText*>("invoice.amount")->color(), QColor(0xFF, 0x95, 0x00));
        // A failing refresh keeps the sections and adds the failure line.
        w.service().on("GET", "/api/world/receivables", FakeService::Response::json(R"({"invoices":{"rows":{}}})"));
        money.load();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(money.failed());
        QVERIFY(money.content()->findChild<QWidget*>("money.invoices")->isVisibleTo(&money));
        QVERIFY(money.content()->findChild<QWidget*>("money.failed")->isVisibleTo(&money));
    }

    void theWorkingNowList() {
        ScreenWorld w;
        const auto reading = FakeService::hold();
        w.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json("{}", 500).held(reading));
        WorkingNowView working(w.account->api());
        QSignalSpy loaded(&working, &WorkingNowView::loaded);
        working.show();
        QTRY_COMPARE(reading->waiting(), 1);
        QVERIFY(working.spinner()->isVisible());
        // Laid over the middle of the list, not a row of it.
        QVERIFY(!working.content()->isAncestorOf(working.spinner()));
        QVERIFY(qAbs(working.spinner()->geometry().center().y() - working.rect().center().y()) <= 1);
        QVERIFY(!working.content()->findChild<QWidget*>("running.section"));
        reading->release();
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(!working.spinner()->isVisible());
        QVERIFY(textsUnder(working.content()).contains(WorkingNowView::failureText));
        w.service().on("GET", "/api/world/ops-tasks", FakeService::Response::json(HomeJson::ops({})));
        working.load();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(textsUnder(working.content()).contains(RunningNowSection::emptyText));
    }

    void theLibrary() {
        ScreenWorld w;
        w.service().on("GET", "/api/world/pages", FakeService::Response::json(HomeJson::bytes(QJsonObject{{"pages", QJsonArray{card("1", "report"), card("2", "plan")}}})));
        QString opened;
        LibraryView library(w.account->api(), w.world.context().preferences(), [&opened](const QLPageCard& page) { opened = page.id; });
        QSignalSpy loaded(&library, &LibraryView::loaded);
        library.show();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(library.rows()->findChildren<QLRowButton*>().size(), 2);
        QCOMPARE(LibraryView::byline(library.pages().first()).section(QLatin1Char(','), 0, 0), QStringLiteral("Zev"));
        int reads = w.service().count("GET", "/api/world/pages");
        library.setKind(QStringLiteral("dashboard"));
        QCOMPARE(library.kindMenu()->currentText(), QStringLiteral("Dashboards"));
        QVERIFY(library.rows()->findChild<QWidget*>("library.empty")->isVisibleTo(&library));
        QVERIFY(textsUnder(library.rows()).contains(QStringLiteral("Nothing here yet")));
        library.setKind(QStringLiteral("plan"));
        QCOMPARE(library.rows()->findChildren<QLRowButton*>().size(), 1);
        QWidget* plan = library.rows()->findChildren<QLRowButton*>().first();
        // The same answer again makes no row; the row of a page that stays is the one there was.
        const qsizetype made = library.list()->madeCount();
        library.load();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QCOMPARE(library.list()->madeCount(), made);
        QCOMPARE(library.rows()->findChildren<QLRowButton*>().value(0), plan);
        ++reads;
        library.rows()->findChildren<QLRowButton*>().first()->click();
        QCOMPARE(opened, QStringLiteral("2"));
        QCOMPARE(w.service().count("GET", "/api/world/pages"), reads);
        // One card without "shared": the whole answer fails, the error shows, the cards read before stay.
        QJsonObject broken = card("3", "report");
        broken.remove("shared");
        w.service().on("GET", "/api/world/pages", FakeService::Response::json(HomeJson::bytes(QJsonObject{{"pages", QJsonArray{broken}}})));
        library.setKind(QStringLiteral("all"));
        library.load();
        QVERIFY(loaded.wait(QLTest::waitMs));
        QVERIFY(library.error());
        QCOMPARE(library.rows()->findChildren<QLRowButton*>().size(), 2);
        QVERIFY(library.rows()->findChild<QWidget*>("library.error")->isVisibleTo(&library));
        QVERIFY(!library.rows()->findChild<QWidget*>("library.empty")->isVisibleTo(&library));
    }
};

QL_TEST(TestHomeScreens)
#include "tst_HomeScreens.moc"
