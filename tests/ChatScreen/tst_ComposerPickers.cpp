// The composer's plus menu: its entries and second lines, the quick picks and efforts it stores, the
// permission rows and the shortcuts it reports.

#include "Quorlith/ChatScreen/ComposerPlusMenu.h"
#include "Quorlith/Design/QLStyle.h"
#include "Quorlith/Stores/Chat/ChatModes.h"
#include "tests/ChatScreen/LeavesFixture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds an engine with the first `picks` names of a fixed list of five, so `picks` must lie
// between 0 and 5: `names.at(i)` needs a valid index. "scout" and "Scout" differ only in case,
// which lets a case tell an exact comparison from a loose one.
EngineChoice engine(int picks) {
    EngineChoice e;
    e.id = QStringLiteral("cli:claude-code");
    e.provider = QStringLiteral("claude-code");
    e.label = QStringLiteral("Claude Code");
    QList<QuickPick> list;
    const QStringList names{QStringLiteral("scout"), QStringLiteral("deep op"), QStringLiteral("Scout"), QStringLiteral("four"),
                            QStringLiteral("five")};
    for (int i = 0; i < picks; ++i) {
        QuickPick pick;
        pick.pick = names.at(i);
        // The first pick has both a using line and a description, the second a description alone,
        // the later ones neither. That is what shows which of the two texts an option prefers.
        if (i == 0) pick.usingLine = QStringLiteral("Using Haiku");
        if (i <= 1) pick.description = QStringLiteral("Fast");
        list.append(pick);
    }
    e.quickPicks = list;
    return e;
}

// `std::nullopt` for the efforts means that the model offers none, and the default effort is left
// out unless a case names one.
EngineModel model(const QString& id, std::optional<QStringList> efforts, std::optional<QString> defaultEffort = std::nullopt) {
    EngineModel m;
    m.id = id;
    m.efforts = std::move(efforts);
    m.defaultEffort = std::move(defaultEffort);
    return m;
}

// Looks only at the menu's own actions, not inside submenus; for a row of a submenu, pass that
// submenu. It returns null when no action has the name. The cases look an entry up again after
// `rebuild()` or `setModels()` instead of keeping the old pointer.
QAction* entry(const QMenu& menu, const QString& name) {
    for (QAction* action : menu.actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

}

// Lets an EngineModel travel through a QVariant, which `addColumn` and `QFETCH` need. The macro
// has to stand at global scope, outside the anonymous namespace, and before the first use.
Q_DECLARE_METATYPE(EngineModel)

class TestComposerPickers : public QObject {
    Q_OBJECT

    std::unique_ptr<LeavesWorld> world;

private Q_SLOTS:
    void init() {
        // The stored picks and efforts live in the preferences: every case starts without any.
        resetTestEnvironment();
        // Built after the reset, so the new world cannot pick up what the case before it stored.
        world = std::make_unique<LeavesWorld>();
    }
    // Qt Test runs this after each case and each data row. The menus are locals of the cases, so
    // they are gone before the modes they were given by reference.
    void cleanup() { world.reset(); }

    void entriesWithNothingChosen() {
        ComposerPlusMenu menu(*world->modes);
        QStringList titles;
        for (QAction* action : menu.actions())
            if (!action->isSeparator()) titles << action->objectName();
        // Names and order are both pinned; separators were skipped above, so moving one does not
        // matter here.
        QCOMPARE(titles, (QStringList{"Photos", "Files", "Model", "Computer", "Permissions", "How hard should I think?", "Effort",
                                      "Computer use", "Automation"}));
        // Without any models set, Model and Computer repeat their own name as the second line.
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Model")), QStringLiteral("Model"));
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Computer")), QStringLiteral("Computer"));
        QCOMPARE(ComposerPlusMenu::symbol(entry(menu, "Computer")), QStringLiteral("desktopcomputer"));
        // These two depend on the engine and on the model. With neither set they stay in the menu,
        // but disabled, so the list above keeps its length.
        for (const QString& name : {QStringLiteral("How hard should I think?"), QStringLiteral("Effort")}) {
            QVERIFY(!entry(menu, name)->isEnabled());
            QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, name)), QStringLiteral("Not offered"));
        }
        // No modes from the service: the built-in chip; the chat here is in recon.
        menu.setChatKey(QStringLiteral("bot:finance"));
        world->modes->setMode(PermissionMode::plan, QStringLiteral("bot:finance"));
        // Polled, as the change need not have arrived when `setMode` returns.
        QTRY_COMPARE(world->modes->currentMode(QStringLiteral("bot:finance")), PermissionMode::plan);
        // The rebuild comes after the mode is known, so the entry is checked against the new mode.
        // The `plan` mode is shown to the user as "recon mode".
        menu.rebuild();
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Permissions")), QStringLiteral("recon mode"));
        QCOMPARE(ComposerPlusMenu::symbol(entry(menu, "Permissions")), QStringLiteral("binoculars"));

        // Choosing a row sets the chat's mode.
        QMenu* rows = entry(menu, "Permissions")->menu();
        QStringList order;
        for (QAction* row : rows->actions()) order << row->objectName();
        // The order matters to the next step too: index 1 is "ask".
        QCOMPARE(order, (QStringList{"plan", "ask", "auto", "bypass"}));
        rows->actions().at(1)->trigger();
        QTRY_COMPARE(world->modes->currentMode(QStringLiteral("bot:finance")), PermissionMode::ask);
    }

    // The plus menu's permission rows are the composer's picker: a locked mode is shown locked, with why.
    void lockedModesInThePlusMenu() {
        // The answer must be in place before `load()` asks for it. The service calls the mode
        // "clearance", while the row it locks is named "ask". `plan` is missing from the list of
        // modes and still has to stay enabled.
        world->service->on(QStringLiteral("GET"), QStringLiteral("/api/world/modes"),
                           FakeService::Response::json(R"({"default":"plan","modes":[{"id":"clearance","allowed":false,"lockedWhy":"Your admin said no."}]})"));
        // The menu is built only once the modes are loaded, so its rows start from the service's
        // answer.
        await(world->modes->load());
        ComposerPlusMenu menu(*world->modes);
        menu.setChatKey(QStringLiteral("main:main"));
        menu.rebuild();
        const QMenu* rows = entry(menu, "Permissions")->menu();
        QAction* ask = entry(*rows, "ask");
        QVERIFY(ask && !ask->isEnabled());
        // In a menu text the part after a tab is drawn in the column at the right, where a
        // shortcut would stand. The reason is placed there, next to the mode's own title.
        QVERIFY(ask->text().endsWith(QStringLiteral("\tYour admin said no.")));
        // No mode was set for this chat, so the checked row comes from the service's default,
        // "plan".
        QVERIFY(entry(*rows, "plan")->isEnabled() && entry(*rows, "plan")->isChecked());
    }

    // However long a mode's sentence, the rows stay narrow enough for the window: a cut sentence is whole
    // in its row's tooltip.
    void permissionRowsFitTheWindow() {
        // Too long to fit in a row, so the case reaches the cutting, which the short sentence of
        // the case above does not.
        const QString longWhy = QStringLiteral("Your admin turned this off for every chat of the workspace until the security review of "
                                               "the new computer tools is finished, which takes about two weeks.");
        world->service->on(QStringLiteral("GET"), QStringLiteral("/api/world/modes"),
                           FakeService::Response::json(QJsonDocument(QJsonObject{
                               {"default", "plan"},
                               {"modes", QJsonArray{QJsonObject{{"id", "clearance"}, {"allowed", false}, {"lockedWhy", longWhy}}}}})
                                                           .toJson()));
        await(world->modes->load());
        ComposerPlusMenu menu(*world->modes);
        menu.setChatKey(QStringLiteral("main:main"));
        menu.rebuild();
        QMenu* rows = entry(menu, "Permissions")->menu();
        // Measured in the application's style, as the window shows it.
        QLStyle style;
        // `setStyle` does not take ownership: `style` stays a local of this function.
        rows->setStyle(&style);
        // The message gives the measured width and the row's text, so a failure shows which text
        // was too wide.
        QVERIFY2(rows->sizeHint().width() < 560, qPrintable(QString::number(rows->sizeHint().width()) + QLatin1Char(' ') + entry(*rows, "ask")->text()));
        QAction* ask = entry(*rows, "ask");
        // U+2026 is the single ellipsis character, not three dots; as the last character it shows
        // that the sentence was cut at its end.
        QVERIFY(ask->text().endsWith(QChar(0x2026)));
        QCOMPARE(ask->toolTip(), longWhy);
        // QMenu does not show its actions' tooltips by default, so without this property the whole
        // sentence would be set but never seen.
        QVERIFY(rows->toolTipsVisible());
        // `style` is declared after the menu and so is destroyed first; the rows have to let go of
        // it before that.
        rows->setStyle(nullptr);
    }

    // The second line is the selected computer, else the default one. The symbol follows the
    // platform of the machine found in the list.
    void theComputerEntry() {
        ComposerPlusMenu::Models models;
        WorldMachine studio;
        studio.name = QStringLiteral("Studio");
        studio.platform = QStringLiteral("darwin");
        models.machines = {studio};
        // Only the default is set, with no selection: the entry shows "Studio", and its "darwin"
        // platform gives the laptop.
        models.defaultMachine = QStringLiteral("Studio");
        ComposerPlusMenu menu(*world->modes);
        menu.setModels(models);
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Computer")), QStringLiteral("Studio"));
        QCOMPARE(ComposerPlusMenu::symbol(entry(menu, "Computer")), QStringLiteral("laptopcomputer"));
        // A chosen computer the list does not hold: its name, the plain symbol.
        models.selectedMachine = QStringLiteral("Gone");
        menu.setModels(models);
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Computer")), QStringLiteral("Gone"));
        QCOMPARE(ComposerPlusMenu::symbol(entry(menu, "Computer")), QStringLiteral("desktopcomputer"));

        QSignalSpy computers(&menu, &ComposerPlusMenu::computersRequested);
        QSignalSpy computerUse(&menu, &ComposerPlusMenu::computerUseRequested);
        // Two entries with similar names, each with its own signal; one count per spy shows that
        // neither sets off the other.
        entry(menu, "Computer")->trigger();
        entry(menu, "Computer use")->trigger();
        QCOMPARE(computers.size(), 1);
        QCOMPARE(computerUse.size(), 1);
    }

    // `shown` is always the start of the offered list, in order, and never longer than three: of
    // five offered, "four" and "five" are dropped.
    void quickPicks_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("five offered, three shown") << 5 << QStringList{"scout", "deep op", "Scout"};
        QTest::newRow("exactly three") << 3 << QStringList{"scout", "deep op", "Scout"};
        QTest::newRow("one") << 1 << QStringList{"scout"};
    }
    void quickPicks() {
        QFETCH(int, offered);
        QFETCH(QStringList, shown);
        ComposerPlusMenu menu(*world->modes);
        ComposerPlusMenu::Models models;
        models.engine = engine(offered);
        menu.setModels(models);
        QAction* think = entry(menu, "How hard should I think?");
        QVERIFY(think->isEnabled());
        // Nothing is stored for this engine yet, so the entry says that the choice is left open.
        QCOMPARE(ComposerPlusMenu::secondLine(think), QStringLiteral("Pick for me"));
        QStringList names, symbols, lines;
        for (QAction* option : think->menu()->actions()) {
            names << option->objectName();
            symbols << ComposerPlusMenu::symbol(option);
            lines << ComposerPlusMenu::secondLine(option);
        }
        QCOMPARE(names, shown);
        // "scout" and "deep op" have their own symbols; the comparison is exact.
        QCOMPARE(symbols, (QStringList{"hare", "brain", "scope"}.mid(0, shown.size())));
        // The using line first, else the description.
        QCOMPARE(lines.first(), QStringLiteral("Using Haiku"));
        // With one pick there is no second line to look at.
        if (shown.size() > 1) QCOMPARE(lines.at(1), QStringLiteral("Fast"));

        // With three rows the last is "Scout", so the stored pick must keep its case. Picks are
        // stored under the engine's id, not its label.
        think->menu()->actions().last()->trigger();
        QCOMPARE(world->modes->picks().value(QStringLiteral("cli:claude-code")), shown.last());
        menu.rebuild();
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "How hard should I think?")), shown.last());
        // The check mark must land on the last row; a comparison without case would also match
        // "scout" in the first.
        QVERIFY(entry(menu, "How hard should I think?")->menu()->actions().last()->isChecked());
    }

    void effortFallsBack_data() {
        QTest::addColumn<QString>("stored");  // empty: none stored
        QTest::addColumn<EngineModel>("info");
        QTest::addColumn<QString>("current");
        // The default is "low" here, so "high" can only come from the stored effort.
        QTest::newRow("stored wins") << "high" << model("m", QStringList{"low", "high"}, "low") << "high";
        // "medium" is second in the list, so this row would fail if the first effort were taken
        // before the default.
        QTest::newRow("then the default") << "" << model("m", QStringList{"low", "medium"}, "medium") << "medium";
        QTest::newRow("then the first") << "" << model("m", QStringList{"low", "medium"}) << "low";
        // With no efforts the answer is an empty string, not a made-up level.
        QTest::newRow("nothing offered") << "" << model("m", std::nullopt) << "";
    }
    void effortFallsBack() {
        QFETCH(QString, stored);
        QFETCH(EngineModel, info);
        QFETCH(QString, current);
        // The effort is stored under the id of the same model that is asked about below; an empty
        // `stored` skips this, so the fallbacks are reached.
        if (!stored.isEmpty()) world->modes->setEffort(stored, info.id);
        QCOMPARE(ComposerPlusMenu::currentEffort(*world->modes, info), current);
    }

    void effortIsKeptPerModel() {
        ComposerPlusMenu menu(*world->modes);
        ComposerPlusMenu::Models models;
        models.model = model("a", QStringList{"low", "high"}, "low");
        menu.setModels(models);
        QAction* effort = entry(menu, "Effort");
        QCOMPARE(ComposerPlusMenu::secondLine(effort), ChatModes::effortLabel("low"));
        // The last option is "high", which differs from the default "low", so the stored value can
        // be told from the fallback.
        effort->menu()->actions().last()->trigger();
        QCOMPARE(world->modes->efforts().value("a"), QStringLiteral("high"));

        // Model b has the same efforts and default as a. If the choice were kept for all models
        // together, "high" would show here.
        models.model = model("b", QStringList{"low", "high"}, "low");
        menu.setModels(models);
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Effort")), ChatModes::effortLabel("low"));
        // Going back to a shows that b neither replaced nor cleared what was stored for it.
        models.model = model("a", QStringList{"low", "high"}, "low");
        menu.setModels(models);
        QCOMPARE(ComposerPlusMenu::secondLine(entry(menu, "Effort")), ChatModes::effortLabel("high"));
    }

    void shortcuts() {
        ComposerPlusMenu menu(*world->modes);
        QSignalSpy automation(&menu, &ComposerPlusMenu::automationRequested);
        QSignalSpy photos(&menu, &ComposerPlusMenu::photosRequested);
        QSignalSpy files(&menu, &ComposerPlusMenu::filesRequested);
        QSignalSpy models(&menu, &ComposerPlusMenu::modelsRequested);
        entry(menu, "Automation")->trigger();
        entry(menu, "Photos")->trigger();
        entry(menu, "Files")->trigger();
        entry(menu, "Model")->trigger();
        QCOMPARE(automation.size(), 1);
        // The signal carries the starting text for the message as its first argument.
        const QString text = automation.first().first().toString();
        QCOMPARE(text, QStringLiteral("When this happens: \nDo this: "));
        // 19 characters for the first line with its trailing space, 1 for the line break and 9 for
        // the second line with its space. The count pins the trailing spaces, which are easy to
        // lose in an edit.
        QCOMPARE(text.size(), 29);
        QCOMPARE(photos.size() + files.size() + models.size(), 3);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it,
// as the next line does.
QL_TEST(TestComposerPickers)
#include "tst_ComposerPickers.moc"
