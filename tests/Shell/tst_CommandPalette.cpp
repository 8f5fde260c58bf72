/*
 * Checks the command palette on two levels: the static functions that build and filter its entries
 * from an AppModel, and a shown palette driven by keys, pointer and model changes. Qt Test runs
 * init before each test function and data row, so each starts from a fresh model with the bots
 * Homer and Ada, Homer being the main one. The palette gets callbacks that append a word to one
 * shared list, and tests compare that list to learn what was asked for and in which order.
 * Highlight positions are indexes into the entries shown at that moment, not into the full list.
 */
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Navigation/MacPlace.h"
#include "Quorlith/Shell/CommandPalette.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/support/AppearanceSwitch.h"
#include "tests/support/FakeService.h"
#include "tests/support/FixedTokens.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestNet.h"
#include "tests/support/TestPreferences.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QTest>

namespace {

// The id ties a bot to setMainBotID, so passing the same id with another name to setAgents stands
// for a rename.
Agent bot(const QString& id, const QString& name) {
    Agent agent;
    agent.id = id;
    agent.name = name;
    agent.status = QStringLiteral("on");
    return agent;
}

// Keeps the order of the items, so a comparison with an expected list checks order as well as
// membership.
QStringList ids(const QList<CommandPalette::Item>& items) {
    QStringList found;
    for (const auto& item : items) found << item.id;
    return found;
}

// The positions double as highlight indexes in the unfiltered list: "mind" is 5 and "settings",
// the last, is 11.
const QStringList allIds{"new",         "search",   "chat",       "home",    "inbox", "mind", "leads",
                         "agents",      "automations", "computer", "connectors", "settings"};

}

class CommandPaletteTest : public QObject {
    Q_OBJECT
    TestPreferences preferences;
    // Declared before the model, which is built from the net, service and tokens: members are
    // destroyed in reverse order, so these outlive it.
    TestNet net;
    FakeService service;
    FixedTokens tokens;
    std::unique_ptr<AppModel> model;
    QStringList ran;  // what the palette asked of the main view, in order

    // The callbacks capture this and write to ran. A place is recorded by its raw value, so
    // choosing Leads adds "go:leads".
    PaletteActions recording() {
        PaletteActions actions;
        actions.go = [this](MacPlace place) { ran << QStringLiteral("go:") + MacPlaces::rawValue(place); };
        actions.newChat = [this] { ran << QStringLiteral("newChat"); };
        actions.searchChats = [this] { ran << QStringLiteral("searchChats"); };
        return actions;
    }
    // Keys go to the text field even when they move the highlight, because the field keeps the
    // keyboard focus while the list is used.
    static void key(CommandPalette& palette, Qt::Key key) { QTest::keyClick(palette.field(), key); }

private Q_SLOTS:
    void init() {
        model = std::make_unique<AppModel>(net.api(service.base(), &tokens), preferences.app());
        model->setAgents({bot("b1", "Homer"), bot("b2", "Ada")});
        model->setMainBotID(QStringLiteral("b1"));
        ran.clear();
    }
    void cleanup() { model.reset(); }

    void fullListInItsFixedOrder() {
        const QList<CommandPalette::Item> items = CommandPalette::allItems(*model);
        QCOMPARE(ids(items), allIds);
        QCOMPARE(items.at(0).title, QStringLiteral("New chat"));
        QCOMPARE(items.at(0).symbol, QStringLiteral("square.and.pencil"));
        // Shortcut texts differ by platform, so the expected hint is built with QKeySequence
        // instead of being written out.
        QCOMPARE(items.at(0).hint, QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
        QCOMPARE(items.at(1).title, QStringLiteral("Search chats"));
        QCOMPARE(items.at(1).hint, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F).toString(QKeySequence::NativeText));
        QCOMPARE(items.at(2).title, QStringLiteral("Chat with Homer"));
        QCOMPARE(items.at(2).hint, QKeySequence(Qt::CTRL | Qt::Key_1).toString(QKeySequence::NativeText));
        QCOMPARE(items.at(7).title, QStringLiteral("Bots"));
        QCOMPARE(items.at(7).symbol, QStringLiteral("ql.bot"));
        // The numbered shortcuts start at index 2 with Ctrl+1, so index 10 carries Ctrl+9.
        QCOMPARE(items.at(10).hint, QKeySequence(Qt::CTRL | Qt::Key_9).toString(QKeySequence::NativeText));
        QCOMPARE(items.at(11).title, QStringLiteral("Settings"));
        QVERIFY(items.at(11).hint.isEmpty());
    }

    // Covers both ways of having no usable main bot: no id at all, and an id that no agent has.
    // The expected name is read from the model, so this pins that title and model agree, not what
    // the name is.
    void chatEntryFallsBackToTheMainBotName() {
        model->setMainBotID(std::nullopt);
        QCOMPARE(CommandPalette::allItems(*model).at(2).title, QStringLiteral("Chat with ") + model->mainBotName());
        model->setMainBotID(QStringLiteral("gone"));
        QCOMPARE(CommandPalette::allItems(*model).at(2).title, QStringLiteral("Chat with ") + model->mainBotName());
    }

    void filtering_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << "" << allIds;
        // Trimming leaves nothing of this query, and an empty query shows the whole list.
        QTest::newRow("spaces only") << "   \t " << allIds;
        QTest::newRow("trimmed, case ignored") << "  INBOX  " << QStringList{"inbox"};
        // The match may sit anywhere in a title: "New chat", "Search chats" and "Chat with Homer"
        // all contain it.
        QTest::newRow("chat") << "chat" << QStringList{"new", "search", "chat"};
        // "Chat with Homer" contains "home" too, so the bot's name brings in the chat entry beside
        // Home.
        QTest::newRow("main bot named Homer") << "home" << QStringList{"chat", "home"};
        QTest::newRow("hints are not searched") << "⌘" << QStringList{};
        QTest::newRow("ctrl is not searched") << "Ctrl" << QStringList{};
        QTest::newRow("symbols are not searched") << "gear" << QStringList{};
        // The entry with the id "agents" is titled "Bots", so a search that looked at ids would
        // wrongly find it.
        QTest::newRow("ids are not searched") << "agents" << QStringList{};
        // A line break is not trimmed like spaces and tabs are. It stays part of the query, and no
        // title contains it.
        QTest::newRow("line break is kept") << "home\n" << QStringList{};
    }
    void filtering() {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QCOMPARE(ids(CommandPalette::filtered(*model, query)), shown);
    }

    void arrowsMoveTheHighlightWithinTheList() {
        CommandPalette palette(*model, recording());
        palette.show();
        QCOMPARE(palette.picked(), 0);
        key(palette, Qt::Key_Up);
        QCOMPARE(palette.picked(), 0);
        // Twenty steps are more than the twelve entries, so the highlight has to stop at index 11
        // and not wrap round to the top.
        for (int i = 0; i < 20; ++i) key(palette, Qt::Key_Down);
        QCOMPARE(palette.picked(), 11);
        key(palette, Qt::Key_Up);
        QCOMPARE(palette.picked(), 10);
        // Typing puts the highlight back on the first visible entry.
        QTest::keyClicks(palette.field(), QStringLiteral("c"));
        QCOMPARE(palette.picked(), 0);
        // The first two titles with a "c" are "New chat" and "Search chats", so one step down
        // selects the search.
        key(palette, Qt::Key_Down);
        key(palette, Qt::Key_Return);
        QCOMPARE(ran, QStringList{"searchChats"});
        QVERIFY(palette.isVisible());  // the main view's action closes it, not the palette
    }

    void returnRunsTheHighlightedEntry_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("new chat") << "" << 0 << QStringList{"newChat"};
        QTest::newRow("a place") << "lead" << 0 << QStringList{"go:leads"};
        // "chat" leaves three entries, so two steps down reach index 2, "Chat with Homer".
        QTest::newRow("second match") << "chat" << 2 << QStringList{"go:chat"};
        // With no entries the Down keys must leave the highlight at 0, and Return must run
        // nothing.
        QTest::newRow("nothing matches") << "gear" << 3 << QStringList{};
    }
    void returnRunsTheHighlightedEntry() {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        // This local hides the member of the same name, which is why the final comparison reads
        // this->ran.
        QFETCH(QStringList, ran);
        CommandPalette palette(*model, recording());
        palette.show();
        QTest::keyClicks(palette.field(), typed);
        for (int i = 0; i < downs; ++i) key(palette, Qt::Key_Down);
        if (ran.isEmpty()) QCOMPARE(palette.picked(), 0);
        key(palette, Qt::Key_Return);
        QCOMPARE(this->ran, ran);
    }

    void escapeCloses() {
        CommandPalette palette(*model, recording());
        palette.show();
        // With text in the field, a single Escape still closes the palette; it is not used up by
        // clearing the query.
        QTest::keyClicks(palette.field(), QStringLiteral("mi"));
        key(palette, Qt::Key_Escape);
        QVERIFY(!palette.isVisible());
        QCOMPARE(palette.result(), int(QDialog::Rejected));
        QVERIFY(ran.isEmpty());
    }

    void pointerHighlightsAndClickRuns() {
        CommandPalette palette(*model, recording());
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QList<QAbstractButton*> rows = palette.findChildren<QAbstractButton*>();
        // The entries are the only buttons in the palette, so the count also guards the lookup
        // below against strays.
        QCOMPARE(rows.size(), 12);
        QAbstractButton* mind = nullptr;
        for (QAbstractButton* row : rows)
            if (row->accessibleName() == QLatin1String("Mind")) mind = row;
        QVERIFY(mind);
        // An enter event is made by hand, with the same point in row, palette and screen
        // coordinates, so the test does not depend on where the real pointer is. sendEvent
        // delivers it before returning, so the highlight can be read at once.
        QEnterEvent enter(QPointF(5, 5), mind->mapTo(&palette, QPointF(5, 5)), mind->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(mind, &enter);
        QCOMPARE(palette.picked(), 5);
        QTest::mouseClick(mind, Qt::LeftButton);
        QCOMPARE(ran, QStringList{"go:mind"});
    }

    // The entries follow the model while the palette is open; what the person typed, the keyboard and
    // the highlighted entry stay, and no entry is made again.
    void aModelChangeKeepsTheQueryTheKeyboardAndTheHighlight() {
        CommandPalette palette(*model, recording());
        palette.show();
        QVERIFY(QTest::qWaitForWindowActive(&palette));
        QTRY_VERIFY(palette.field()->hasFocus());
        // "ho" matches "Chat with Homer" and "Home", which gives a list of two whose first entry
        // depends on the bot's name.
        QTest::keyClicks(palette.field(), QStringLiteral("ho"));
        QCOMPARE(palette.rows()->keys(), (QStringList{"chat", "home"}));
        key(palette, Qt::Key_Down);
        QCOMPARE(palette.picked(), 1);
        // The row's address and the count of rows made are kept to tell an updated row from one
        // that was rebuilt with the same text.
        QWidget* home = palette.rows()->row(QStringLiteral("home"));
        const qsizetype made = palette.rows()->madeCount();

        // "Holmes" still contains "ho", so both entries stay and only the text of the chat row
        // changes.
        model->setAgents({bot("b1", "Holmes"), bot("b2", "Ada")});
        QCOMPARE(palette.rows()->row(QStringLiteral("chat"))->accessibleName(), QStringLiteral("Chat with Holmes"));
        QCOMPARE(palette.rows()->madeCount(), made);
        QCOMPARE(palette.rows()->row(QStringLiteral("home")), home);
        QVERIFY(palette.field()->hasFocus());
        QCOMPARE(palette.field()->text(), QStringLiteral("ho"));
        QCOMPARE(palette.picked(), 1);

        // The chat entry leaves the list: the highlight follows "Home" to its new place.
        model->setAgents({bot("b1", "Ada"), bot("b2", "Bo")});
        // "Chat with Ada" has no "ho" in it. Home moves from index 1 to 0, and Return must still
        // run Home and not whatever now sits at the old index.
        QCOMPARE(palette.rows()->keys(), QStringList{"home"});
        QCOMPARE(palette.picked(), 0);
        key(palette, Qt::Key_Return);
        QCOMPARE(ran, QStringList{"go:home"});

        // Narrowing and widening the query again keeps the entries that stay.
        QTest::keyClick(palette.field(), Qt::Key_Backspace);
        QTest::keyClick(palette.field(), Qt::Key_Backspace);
        // Two backspaces remove "ho", and the empty query brings back all twelve entries.
        QCOMPARE(palette.rows()->count(), 12);
        QCOMPARE(palette.rows()->row(QStringLiteral("home")), home);
    }

    void fieldHasFocusAndThePlaceholder() {
        CommandPalette palette(*model, recording());
        palette.show();
        QVERIFY(QTest::qWaitForWindowActive(&palette));
        QCOMPARE(palette.field()->placeholderText(), QStringLiteral("Go to, or type a command"));
        // Focus can arrive through the event loop after the window is active, so this polls
        // instead of checking once.
        QTRY_VERIFY(palette.field()->hasFocus());
        // A screen reader hears what the field is for, and each entry with its shortcut.
        QCOMPARE(QAccessible::queryAccessibleInterface(palette.field())->text(QAccessible::Name), QStringLiteral("Go to, or type a command"));
        const QList<QAbstractButton*> rows = palette.findChildren<QAbstractButton*>();
        QCOMPARE(QAccessible::queryAccessibleInterface(rows.first())->text(QAccessible::Name), QStringLiteral("New chat"));
        QCOMPARE(QAccessible::queryAccessibleInterface(rows.first())->text(QAccessible::Description),
                 QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
        QCOMPARE(palette.width(), 520);
    }

    // The search row's glass is in the secondary colour of the appearance in force, also after a switch.
    void searchGlassFollowsTheAppearance() {
        CommandPalette palette(*model, recording());
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        auto* glass = palette.findChild<QLGlyph*>(QStringLiteral("palette.glass"));
        QVERIFY(glass);
        // The lightness of the glass's strokes alone, drawn on nothing.
        const auto strokes = [glass] {
            QImage image(glass->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // DrawChildren alone leaves out the window background, which would otherwise fill the
            // transparent image and count as strokes.
            glass->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // Premultiplied colours are scaled by their alpha, so a half-transparent white pixel
            // would read as mid grey. The conversion undoes that before lightness is measured.
            image = image.convertToFormat(QImage::Format_ARGB32);
            // If nothing is drawn the result stays 255, so the first check below also proves that
            // there are strokes.
            int darkest = 255;
            // Pixels with an alpha of 100 or less are faint edges and are passed over.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 100) darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
            return darkest;
        };
        // 128 is the middle of the lightness range: strokes must be dark at the start, light after
        // the switch to true and dark again after the switch back.
        QVERIFY(strokes() < 128);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        switchDesktopTo(settings, true);
        QVERIFY(strokes() > 128);
        switchDesktopTo(settings, false);
        QVERIFY(strokes() < 128);
    }
};

QL_TEST(CommandPaletteTest)
#include "tst_CommandPalette.moc"
