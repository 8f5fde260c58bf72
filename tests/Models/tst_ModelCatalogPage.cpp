// The catalog page and a maker's page, built offscreen over a catalog store that talks to the fake
// service.

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/Motion.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Models/AddYourAISheet.h"
#include "Quorlith/Models/MakerModelsPage.h"
#include "Quorlith/Models/ModelCatalogPage.h"
#include "Quorlith/Models/ModelPickRow.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Shell/ScreenRegistry.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Models/ModelCatalogStore.h"
#include "tests/Models/ModelsFixture.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

#include <cstdlib>

namespace {

const QString path = QStringLiteral("/api/world/models/catalog");

QJsonObject route(const char* id, const char* kind, const char* title, const QJsonObject& extra = {}) {
    QJsonObject json{{"id", id}, {"kind", kind}, {"title", title}};
    for (auto it = extra.begin(); it != extra.end(); ++it) json.insert(it.key(), it.value());
    return json;
}

QJsonObject model(const char* id, const char* name, const char* released) {
    return {{"id", id}, {"name", name}, {"releasedAt", released}};
}

QJsonObject catalogJson() {
    return {{"makers",
             QJsonArray{QJsonObject{{"id", "claude"}, {"name", "Claude"},
                                    {"routes", QJsonArray{route("sub", "subscription", "Claude Max", {{"status", "Signed out"}, {"ready", false}, {"order", 1}}),
                                                          route("key", "key", "Anthropic API key", {{"status", "Key ending 4f2a"}, {"order", 2}}),
                                                          route("qai", "qai", "qAI", {{"order", 3}})}},
                                    {"models", QJsonArray{model("opus", "Claude Opus 4.1", "2025-08-05T00:00:00Z"),
                                                          QJsonObject{{"id", "sonnet"}, {"name", "Claude Sonnet 4.5"}, {"isNew", true},
                                                                      {"note", "Balanced"}, {"releasedAt", "2025-09-29T00:00:00Z"}}}}},
                        QJsonObject{{"id", "chatgpt"}, {"name", "ChatGPT"}, {"routes", QJsonArray{route("ok", "key", "OpenAI API key")}},
                                    {"models", QJsonArray{model("gpt-5", "GPT-5", "2025-08-07T00:00:00Z"), model("o3", "o3", "2025-04-16T00:00:00Z")}}},
                        QJsonObject{{"id", "labs"}, {"name", "GPT Labs"},
                                    {"connect", QJsonArray{QJsonObject{{"kind", "key"}, {"title", "Add a key"}, {"reason", "From the labs site."}}}},
                                    {"models", QJsonArray{model("lab-1", "Lab One", "2025-01-01T00:00:00Z")}}}}},
            {"picks", QJsonObject{{"bots", QJsonObject{{"b1", QJsonObject{{"maker", "chatgpt"}, {"model", "gpt-5"}}}}}}}};
}

// The catalog as a later answer brings it: `change` edits its makers.
QByteArray changedCatalog(const std::function<void(QJsonArray&)>& change) {
    QJsonObject json = catalogJson();
    QJsonArray makers = json["makers"].toArray();
    change(makers);
    json["makers"] = makers;
    return bytes(json);
}

void editMaker(QJsonArray& makers, int index, const std::function<void(QJsonObject&)>& change) {
    QJsonObject maker = makers.at(index).toObject();
    change(maker);
    makers.replace(index, maker);
}

// The shown widget of that name (rows that were replaced wait hidden for their deletion).
template <class T = QWidget>
T* find(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>(name))
        if (widget->isVisibleTo(root) || !root->isVisible()) return widget;
    return nullptr;
}

QStringList shownIds(QWidget* root, const QString& prefix) {
    QStringList ids;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(prefix) && button->isVisibleTo(root))
            ids << button->objectName().mid(prefix.size());
    return ids;
}

QString textOf(QWidget* root, const QString& name) {
    QLText* text = find<QLText>(root, name);
    return text && text->isVisible() ? text->text() : QString();
}

}

class TestModelCatalogPage : public QObject {
    Q_OBJECT

    struct World {
        ModelsFixture f;
        QList<CatalogPick> picked;
        int closed = 0;
        int dismissed = 0;
        bool closable = true;  // false: the opener has its own way back and only takes the dismissal
        Haptics haptics;
        std::unique_ptr<ModelCatalogPage> page;

        void open(ModelScope scope, bool inPopover = true) {
            ModelCatalogPage::Options options;
            options.scope = std::move(scope);
            options.models = f.models.get();
            options.onPicked = [this](CatalogPick pick) { picked.append(pick); };
            if (closable) options.close = [this] { ++closed; };
            else options.dismiss = [this] { ++dismissed; };
            options.inPopover = inPopover;
            options.haptics = &haptics;
            page = std::make_unique<ModelCatalogPage>(*f.catalog, std::move(options));
            page->resize(ModelCatalogPage::popoverWidth, 640);
            page->show();
        }
        bool loaded() { return waitUntil([this] { return f.catalog->catalog().has_value() && !f.catalog->loading(); }); }
    };

private Q_SLOTS:
    void listsAndSearch() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(w.f.catalog->setPick(CatalogPick::model("chatgpt", "gpt-5"), ModelScope::chat())).ok());
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        QCOMPARE(textOf(w.page.get(), "models.scope"), QStringLiteral("For this chat"));
        QCOMPARE(shownIds(w.page.get(), "models.maker."), (QStringList{"claude", "chatgpt", "labs"}));
        QCOMPARE(shownIds(w.page.get(), "models.recent."), QStringList{"gpt-5"});
        QVERIFY(find<ModelPickRow>(find(w.page.get(), "models.recent.gpt-5"), {})->checked());
        QVERIFY(!find<ModelPickRow>(find(w.page.get(), "models.auto"), {})->checked());

        // Name, maker name or id, any case, blanks around; rows of a maker that cannot run are muted.
        w.page->setQuery(QStringLiteral("  GPT "));
        QCOMPARE(shownIds(w.page.get(), "models.search."), (QStringList{"gpt-5", "o3", "lab-1"}));
        auto* lab = find<QAbstractButton>(w.page.get(), "models.search.lab-1");
        QVERIFY(!lab->isEnabled());
        QCOMPARE(find<ModelPickRow>(lab, {})->secondText()->text(), QStringLiteral("GPT Labs, not connected"));
        QCOMPARE(find<ModelPickRow>(lab, {})->titleText()->color(), QLText::toneColor(QLText::Tone::secondary));
        w.page->setQuery(QStringLiteral("zzz"));
        QCOMPARE(textOf(w.page.get(), "models.nomatch"), QStringLiteral("No model matches."));
        // Blanks only keep the lists.
        w.page->setQuery(QStringLiteral("   "));
        QVERIFY(find(w.page.get(), "models.auto"));
        // Only spaces and tabs are blanks: a no-break space is cut too, a line break is looked for.
        w.page->setQuery(QStringLiteral("\tgpt\u00A0"));
        QCOMPARE(shownIds(w.page.get(), "models.search."), (QStringList{"gpt-5", "o3", "lab-1"}));
        for (const QString& query : {QStringLiteral("\n"), QStringLiteral("gpt\n"), QStringLiteral(" \ngpt")}) {
            w.page->setQuery(query);
            QVERIFY2(!find(w.page.get(), "models.auto"), qPrintable(query));
            QCOMPARE(shownIds(w.page.get(), "models.search."), QStringList());
            QCOMPARE(textOf(w.page.get(), "models.nomatch"), QStringLiteral("No model matches."));
        }
    }

    // A screen reader's view of the page: the search field and every row say what they are, and the
    // page around the rows never takes the keyboard for itself.
    void namedForAScreenReader() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        auto* search = find<QWidget>(w.page.get(), "models.search");
        QCOMPARE(QAccessible::queryAccessibleInterface(search)->text(QAccessible::Name), QStringLiteral("Search models"));
        for (QAbstractScrollArea* area : w.page->findChildren<QAbstractScrollArea*>())
            QCOMPARE(area->focusPolicy(), Qt::NoFocus);
        QStringList unnamed;
        int rows = 0;
        int selected = 0;
        for (const QString& query : {QString(), QStringLiteral("gpt")}) {
            w.page->setQuery(query);
            for (QAbstractButton* button : w.page->findChildren<QAbstractButton*>()) {
                if (!button->objectName().startsWith(QStringLiteral("models.")) || !button->isVisibleTo(w.page.get())) continue;
                ++rows;
                if (QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty()) unnamed << button->objectName();
                // A picking row with its checkmark is heard as selected, and only such a row (the Auto row
                // or the pick's recent row in the lists); a maker row never is.
                auto* row = qobject_cast<QLRowButton*>(button);
                auto* content = row ? qobject_cast<ModelPickRow*>(row->content()) : nullptr;
                if (!content) continue;
                const bool heard = QAccessible::queryAccessibleInterface(button)->state().selected;
                const bool picking = !button->objectName().startsWith(QStringLiteral("models.maker."));
                QCOMPARE(heard, picking && content->checked());
                if (query.isEmpty()) selected += heard;
            }
        }
        QVERIFY(rows >= 6);
        QCOMPARE(selected, 1);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    }

    // The pages change in place: the row with the keyboard is the same widget after the store changes
    // under it (a second answer, a move saved) or a keystroke narrows the search, and it shows the
    // record as it is now; a row whose record went leaves.
    void keepsTheRowWithTheKeyboard_data() {
        QTest::addColumn<QString>("maker");    // the maker's page, or none: the catalog page
        QTest::addColumn<QString>("query");    // typed before
        QTest::addColumn<QString>("held");     // the row with the keyboard
        QTest::addColumn<QString>("gone");     // a row whose record goes, if any
        QTest::addColumn<QString>("change");   // "answer", "keystroke" or "move"
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("heldAfter");  // the kept row's name after the change
        QTest::addColumn<QString>("said");       // and what it says

        QTest::newRow("catalog, a second answer")
            << QString() << QString() << "models.maker.claude" << "models.maker.labs" << "answer" << changedCatalog([](QJsonArray& makers) {
                   makers.removeAt(2);
                   editMaker(makers, 0, [](QJsonObject& claude) { claude["name"] = "Claude AI"; });
               })
            << "models.maker.claude" << "Claude AI";
        QTest::newRow("catalog, a search keystroke")
            << QString() << "gpt" << "models.search.gpt-5" << "models.search.o3" << "keystroke" << QByteArray()
            << "models.search.gpt-5" << "GPT-5";
        QTest::newRow("maker, a second answer")
            << "claude" << QString() << "models.route.1" << "models.route.0" << "answer" << changedCatalog([](QJsonArray& makers) {
                   editMaker(makers, 0, [](QJsonObject& claude) {
                       claude["routes"] = QJsonArray{route("key", "key", "Anthropic API key", {{"status", "Key ending 9b1c"}, {"order", 1}}),
                                                     route("qai", "qai", "qAI", {{"order", 2}})};
                   });
               })
            << "models.route.0" << "1, Anthropic API key, Key ending 9b1c";
        QTest::newRow("maker, a route moved up and saved")
            << "claude" << QString() << "models.route.1" << QString() << "move" << changedCatalog([](QJsonArray& makers) {
                   editMaker(makers, 0, [](QJsonObject& claude) {
                       // The service's answer to the move, with the key now in use.
                       claude["routes"] = QJsonArray{route("key", "key", "Anthropic API key", {{"status", "In use"}, {"order", 1}}),
                                                     route("sub", "subscription", "Claude Max", {{"status", "Signed out"}, {"ready", false}, {"order", 2}}),
                                                     route("qai", "qai", "qAI", {{"order", 3}})};
                   });
               })
            << "models.route.0" << "1, Anthropic API key, In use";
    }
    void keepsTheRowWithTheKeyboard() {
        QFETCH(QString, maker);
        QFETCH(QString, query);
        QFETCH(QString, held);
        QFETCH(QString, gone);
        QFETCH(QString, change);
        QFETCH(QByteArray, answer);
        QFETCH(QString, heldAfter);
        QFETCH(QString, said);
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        w.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.page.get()));
        QWidget* page = w.page.get();
        if (!maker.isEmpty()) {
            w.page->openMaker(maker);
            page = w.page->makerPage();
            QTRY_VERIFY(page->isVisible());
        }
        auto* search = find<QLineEdit>(w.page.get(), "models.search");
        if (!query.isEmpty()) QTest::keyClicks(search, query);

        const QPointer<QWidget> row = find(page, held);
        const QPointer<QWidget> leaving = gone.isEmpty() ? nullptr : find(page, gone);
        QVERIFY(row && (gone.isEmpty() || leaving));
        row->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), row.data());

        if (change == QLatin1String("answer")) {
            w.f.service.on("GET", path, FakeService::Response::json(answer));
            QVERIFY(await(w.f.catalog->load()).ok());
        } else if (change == QLatin1String("keystroke")) {
            QTest::keyClicks(search, QStringLiteral("-"));
        } else {
            w.f.service.on("PUT", path, FakeService::Response::json(answer));
            QTest::keyClick(row, Qt::Key_Up, Qt::AltModifier);
            QTRY_COMPARE(w.f.service.count("PUT", path), 1);
        }
        // The row that went is deleted once control returns; the held one never is.
        if (!gone.isEmpty()) QTRY_VERIFY(!leaving);
        QVERIFY(row);
        QTRY_COMPARE(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), said);
        QVERIFY(row);
        QCOMPARE(QApplication::focusWidget(), row.data());
        QCOMPARE(row->objectName(), heldAfter);
    }

    void changedLinesSwapThroughTheKit() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        QLText* second = find<ModelPickRow>(find(w.page.get(), "models.maker.claude"), {})->secondText();
        QCOMPARE(second->text(), QStringLiteral("Claude Max"));
        QVERIFY(!QLTransition::lastRun(second));  // the first words are set at once

        // A maker's new line, and then a route's new state, replace the old through a content swap.
        w.f.service.on("GET", path, FakeService::Response::json(changedCatalog([](QJsonArray& makers) {
            editMaker(makers, 0, [](QJsonObject& maker) { maker["sub"] = "On two computers"; });
        })));
        QVERIFY(await(w.f.catalog->load()).ok());
        QCOMPARE(second->text(), QStringLiteral("On two computers"));
        QCOMPARE(QLTransition::lastRun(second)->transition, QLTransition::Transition::swap);

        w.page->openMaker(QStringLiteral("claude"));
        QTRY_VERIFY(w.page->makerPage()->isVisible());
        auto* status = find<QLText>(find(w.page->makerPage(), "models.route.0"), "status");
        QCOMPARE(status->text(), QStringLiteral("Signed out"));
        w.f.service.on("GET", path, FakeService::Response::json(changedCatalog([](QJsonArray& makers) {
            editMaker(makers, 0, [](QJsonObject& maker) {
                QJsonArray routes = maker["routes"].toArray();
                QJsonObject first = routes.at(0).toObject();
                first["status"] = "Signed in on Studio";
                first["ready"] = true;
                routes.replace(0, first);
                maker["routes"] = routes;
            });
        })));
        QVERIFY(await(w.f.catalog->load()).ok());
        QCOMPARE(status->text(), QStringLiteral("Signed in on Studio"));
        QCOMPARE(QLTransition::lastRun(status)->transition, QLTransition::Transition::swap);
        QCOMPARE(status->color(), QLText::toneColor(QLText::Tone::secondary));
    }

    void loadStates() {
        World w;
        const auto loading = FakeService::hold();
        w.f.service.on("GET", path, FakeService::Response::json(R"({"error":"Not there."})", 404).held(loading));
        w.open(ModelScope::account(), false);
        // Loading: four placeholders, and Auto still works.
        QTRY_COMPARE(loading->waiting(), 1);
        int placeholders = 0;
        for (QWidget* row : w.page->findChildren<QWidget*>("models.placeholder")) placeholders += row->isVisibleTo(w.page.get());
        QCOMPARE(placeholders, 4);
        // Each placeholder's icon is a circle in the fourth text level, light and dark.
        DesktopSettings desktop(QStringList{QStringLiteral("Quorlith")});
        for (const bool dark : {false, true}) {
            desktop.setDarkOverride(dark);
            QWidget* row = find(w.page.get(), "models.placeholder");
            const QPoint centre = row->mapTo(w.page.get(), QPoint(14, row->height() / 2));
            const QColor shown = w.page->grab().toImage().pixelColor(centre * w.page->devicePixelRatioF());
            const QColor wanted = Color::laidOver(Color::quaternary(dark), adaptiveBackground(dark));
            QVERIFY2(std::abs(shown.red() - wanted.red()) <= 2 && std::abs(shown.blue() - wanted.blue()) <= 2,
                     qPrintable(shown.name() + QStringLiteral(" for ") + wanted.name()));
        }
        desktop.setDarkOverride(false);
        QVERIFY(find(w.page.get(), "models.auto"));
        loading->release();
        QTRY_COMPARE(textOf(w.page.get(), "models.failed"), QStringLiteral("I could not load the models."));
        QVERIFY(find(w.page.get(), "models.tryAgain"));
        w.page->setQuery(QStringLiteral("gpt"));
        QCOMPARE(textOf(w.page.get(), "models.nomatch"), QStringLiteral("No model matches."));
        w.page->setQuery({});
        // A held catalog with a failed reload shows when it was last read.
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(w.f.catalog->load()).ok());
        QVERIFY(textOf(w.page.get(), "models.lastUpdated").isEmpty());
        w.f.service.on("GET", path, FakeService::Response::json("{}", 500));
        QVERIFY(await(w.f.catalog->load()).ok());
        QVERIFY(textOf(w.page.get(), "models.lastUpdated").startsWith(QStringLiteral("Last updated ")));
        QVERIFY(find(w.page.get(), "models.close"));
    }

    // Without a close action (a bot's page opens it on its own stack) there is no Close button, and a
    // kept pick dismisses the page the opener's way.
    void withoutACloseActionThePageDismissesItself() {
        World w;
        w.closable = false;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::bot("b1", "Nova"), false);
        QVERIFY(w.loaded());
        QVERIFY(!find(w.page.get(), "models.close"));
        w.f.service.on("PUT", path, FakeService::Response::json(bytes(catalogJson())));
        find<QAbstractButton>(w.page.get(), "models.auto")->click();
        QTRY_COMPARE(w.picked.size(), 1);
        QTRY_COMPARE(w.dismissed, 1);
        QCOMPARE(w.closed, 0);
        QVERIFY(w.page->isVisible());  // its window stays: only the opener's stack lets it go
    }

    void picks() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::bot("b1", "Nova"));
        QVERIFY(w.loaded());
        QCOMPARE(textOf(w.page.get(), "models.scope"), QStringLiteral("For Nova"));
        QVERIFY(find<ModelPickRow>(find(w.page.get(), "models.maker.chatgpt"), {})->checked());
        // To assistive technology the Auto row, not picked for this bot, is not selected; a maker row
        // carries no such state even with the pick's maker.
        QVERIFY(!QAccessible::queryAccessibleInterface(find<QAbstractButton>(w.page.get(), "models.auto"))->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(find<QAbstractButton>(w.page.get(), "models.maker.chatgpt"))->state().selected);
        // A refusal stays on the page in red.
        w.f.service.on("PUT", path, FakeService::Response::json(R"({"error":"That bot is locked by the owner."})", 403));
        find<QAbstractButton>(w.page.get(), "models.auto")->click();
        QTRY_COMPARE(textOf(w.page.get(), "models.problem"), QStringLiteral("That bot is locked by the owner."));
        QVERIFY(w.picked.isEmpty());
        QVERIFY(!w.page->done());
        // A kept pick tells the opener and closes the page a quarter of a second later.
        w.f.service.on("PUT", path, FakeService::Response::json(bytes(catalogJson())));
        find<QAbstractButton>(w.page.get(), "models.auto")->click();
        QVERIFY(textOf(w.page.get(), "models.problem").isEmpty());
        QTRY_COMPARE(w.picked.size(), 1);
        QCOMPARE(w.closed, 0);
        QTRY_COMPARE(w.closed, 1);
        QCOMPARE(w.f.lastBody("PUT", path), (QJsonObject{{"scope", "bot"}, {"id", "b1"}, {"pick", "auto"}}));
    }

    // A change of the current pick fades the checkmarks of the picking rows in and out with the tap
    // motion; a maker row's checkmark comes and goes at once.
    void checkmarksFadeOnPickingRows() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(w.f.catalog->setPick(CatalogPick::model("chatgpt", "gpt-5"), ModelScope::chat())).ok());
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        auto* autoRow = find<ModelPickRow>(find(w.page.get(), "models.auto"), {});
        auto* recent = find<ModelPickRow>(find(w.page.get(), "models.recent.gpt-5"), {});
        auto* maker = find<ModelPickRow>(find(w.page.get(), "models.maker.chatgpt"), {});
        QVERIFY(recent->checkmark()->isVisible() && maker->checkmark()->isVisible() && !autoRow->checkmark()->isVisible());
        const auto fading = [](ModelPickRow* row) {
            return row->checkmark()->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
        };

        QVERIFY(await(w.f.catalog->setPick(CatalogPick::automatic(), ModelScope::chat())).ok());
        QVERIFY(autoRow->checked() && !recent->checked() && !maker->checked());
        for (ModelPickRow* row : {autoRow, recent}) {
            QVariantAnimation* fade = fading(row);
            QVERIFY(fade && fade->state() == QAbstractAnimation::Running);
            QCOMPARE(fade->duration(), QLMotion::animation(QLMotion::Kind::tap).durationMs);
            QVERIFY(row->checkmark()->isVisible());
        }
        QVERIFY(!maker->checkmark()->isVisible());
        QVERIFY(!fading(maker));
        QTRY_VERIFY(!recent->checkmark()->isVisible());
        QTRY_COMPARE(qobject_cast<QGraphicsOpacityEffect*>(autoRow->checkmark()->graphicsEffect())->opacity(), 1.0);
    }

    void autoForTheChatSendsNothing() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.f.catalog->setChatPick(CatalogPick::model("claude", "opus"));
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        find<QAbstractButton>(w.page.get(), "models.auto")->click();
        // Each pick is felt as a selection.
        QCOMPARE(w.haptics.selectionCount(), 1);
        QTRY_COMPARE(w.closed, 1);
        QCOMPARE(w.picked, QList<CatalogPick>{CatalogPick::automatic()});
        QVERIFY(!w.f.catalog->chatPick());
        QCOMPARE(w.f.service.count("PUT", path), 0);
    }

    void makerPage() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        find<QAbstractButton>(w.page.get(), "models.maker.claude")->click();
        MakerModelsPage* maker = w.page->makerPage();
        QVERIFY(maker);
        QTRY_VERIFY(maker->isVisible());
        QCOMPARE(maker->title(), QStringLiteral("Claude"));
        QCOMPARE(maker->routeIds(), (QStringList{"sub", "key", "qai"}));
        QWidget* first = find(maker, "models.route.0");
        QCOMPARE(find<QLText>(first, "number")->text(), QStringLiteral("1"));
        QCOMPARE(find<QLText>(first, "number")->textFont(), QLFont::monospacedDigits(QLFont::subheadline()));
        QCOMPARE(find<QLText>(first, "status")->color(), Color::caution());
        QCOMPARE(find<QLText>(find(maker, "models.route.1"), "status")->color(), QLText::toneColor(QLText::Tone::secondary));
        QVERIFY(find(find(maker, "models.route.2"), "models.qaiMark"));
        QVERIFY(find(first, "handle"));

        // Dragging the second route above the first renumbers at once and saves the order; a refusal
        // brings the old order back with the words in red.
        const auto refusing = FakeService::hold();
        w.f.service.on("PUT", path, FakeService::Response::json(R"({"error":"That order did not take."})", 409).held(refusing));
        maker->moveRoutes({1}, 0);
        QTRY_COMPARE(refusing->waiting(), 1);
        QCOMPARE(maker->routeIds(), (QStringList{"key", "sub", "qai"}));
        QCOMPARE(find<QLText>(find(maker, "models.route.0"), "title")->text(), QStringLiteral("Anthropic API key"));
        refusing->release();
        QTRY_COMPARE(maker->problem(), std::optional<QString>(QStringLiteral("That order did not take.")));
        QCOMPARE(maker->routeIds(), (QStringList{"sub", "key", "qai"}));
        QCOMPARE(w.f.lastBody("PUT", path), (QJsonObject{{"maker", "claude"}, {"routes", QJsonArray{"key", "sub", "qai"}}}));
        QTRY_VERIFY(!w.f.catalog->loading());

        // A model pick for the chat: felt, nothing sent, the opener told, both pages closed.
        w.haptics.resetCounters();
        find<QAbstractButton>(maker, "models.model.sonnet")->click();
        QCOMPARE(w.haptics.selectionCount(), 1);
        QTRY_COMPARE(w.closed, 1);
        QCOMPARE(w.picked, QList<CatalogPick>{CatalogPick::model("claude", "sonnet")});
        QCOMPARE(w.f.catalog->chatPick(), CatalogPick::model("claude", "sonnet"));
        QVERIFY(!w.page->makerPage());
    }

    // A live switch of the appearance lays both pages on the new page colour, and back.
    void pagesFollowTheAppearance() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        find<QAbstractButton>(w.page.get(), "models.maker.claude")->click();
        MakerModelsPage* maker = w.page->makerPage();
        QVERIFY(maker);
        const auto papers = [&] { return QList<QColor>{w.page->palette().color(QPalette::Window), maker->palette().color(QPalette::Window)}; };
        QCOMPARE(papers(), (QList<QColor>{QColor(Qt::white), QColor(Qt::white)}));
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QTRY_COMPARE(papers(), (QList<QColor>{QColor(Qt::black), QColor(Qt::black)}));
        switchDesktopTo(settings, false);
        QTRY_COMPARE(papers(), (QList<QColor>{QColor(Qt::white), QColor(Qt::white)}));
    }

    void makerWithoutRoutes() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(w.f.catalog->load()).ok());
        int sheets = 0;
        QPointer<QDialog> sheet;
        MakerModelsPage::Options options;
        options.makerId = QStringLiteral("labs");
        options.scope = ModelScope::chat();
        options.connectSheet = [&sheets, &sheet](ModelStore*, std::function<void()> onChanged, QWidget*) -> QDialog* {
            ++sheets;
            onChanged();
            sheet = new QDialog;
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            return sheet;
        };
        MakerModelsPage page(*w.f.catalog, options);
        page.resize(360, 600);
        page.show();
        // The ways to connect come first; the models cannot be picked yet.
        QWidget* connectRow = find(&page, "models.connect.key");
        QWidget* firstNote = find(&page, "models.connectFirst");
        QVERIFY(connectRow && firstNote);
        QVERIFY(connectRow->mapTo(&page, QPoint()).y() < firstNote->mapTo(&page, QPoint()).y());
        QVERIFY(!find<QAbstractButton>(&page, "models.model.lab-1")->isEnabled());
        QVERIFY(page.routeIds().isEmpty());
        w.f.service.clearRequests();
        find<QAbstractButton>(&page, "models.connect.key")->click();
        QCOMPARE(sheets, 1);
        // The row's kind is held while its sheet is open, and a second row opens no second sheet.
        QCOMPARE(page.connecting(), std::optional<QString>(QStringLiteral("key")));
        find<QAbstractButton>(&page, "models.connect.key")->click();
        QCOMPARE(sheets, 1);
        sheet->close();
        QTRY_VERIFY(!sheet);
        QVERIFY(!page.connecting());
        // A change in the sheet reloads the catalog.
        QTRY_COMPARE(w.f.service.count("GET", path), 1);
        QTRY_VERIFY(!w.f.catalog->loading());
    }

    // A maker's page opened by route (as a bot's page opens it) connects through the add-your-AI sheet,
    // presented over the page's window.
    void makerRouteConnectsByAddYourAI() {
        AppWorld world;
        world.service().on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        registerScreens(world.screens());
        QVERIFY(world.signIn());
        WindowController window(world.context(), world.screenParts());
        QVERIFY(await(world.account()->modelCatalog().load()).ok());
        QWidget host;
        host.resize(400, 640);
        QWidget* page = window.page(Route::of(Route::Kind::makerModels, QStringLiteral("labs")), &host);
        QVERIFY(qobject_cast<MakerModelsPage*>(page));
        page->resize(400, 640);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QAbstractButton* connectRow = nullptr;
        QTRY_VERIFY((connectRow = find<QAbstractButton>(page, "models.connect.key")));
        connectRow->click();
        AddYourAISheet* sheet = nullptr;
        QTRY_VERIFY((sheet = host.findChild<AddYourAISheet*>()));
        QVERIFY(sheet->isVisible());
        sheet->close();
    }

    void screenshot() {
        World w;
        w.f.service.on("GET", path, FakeService::Response::json(bytes(catalogJson())));
        QVERIFY(await(w.f.catalog->setPick(CatalogPick::model("claude", "opus"), ModelScope::chat())).ok());
        w.open(ModelScope::chat());
        QVERIFY(w.loaded());
        const QString dir = qEnvironmentVariable("QL_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("QL_SCREENSHOT_DIR not set");
        // Pictured once the rows' sizes have reached the page: each nested column lays itself out on
        // an event of its own.
        const auto laidOut = [] {
            for (int round = 0; round < 10; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        laidOut();
        QVERIFY(w.page->grab().save(dir + QStringLiteral("/model-catalog.png")));
        find<QAbstractButton>(w.page.get(), "models.maker.claude")->click();
        QTRY_VERIFY(w.page->makerPage() && w.page->makerPage()->isVisible());
        laidOut();
        QVERIFY(w.page->grab().save(dir + QStringLiteral("/maker-models.png")));
        // The same pages after a live switch to the dark appearance.
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        laidOut();
        QVERIFY(w.page->grab().save(dir + QStringLiteral("/maker-models-dark.png")));
        find<QAbstractButton>(w.page.get(), "models.back")->click();
        laidOut();
        QVERIFY(w.page->grab().save(dir + QStringLiteral("/model-catalog-dark.png")));
    }
};

QL_TEST(TestModelCatalogPage)
#include "tst_ModelCatalogPage.moc"
