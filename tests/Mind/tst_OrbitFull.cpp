// The full orbit view on screen with a signed-in account: the top buttons, search with Return, keys,
// the node card, the settings sheet driving the scene (skills, replay, list), the needs-a-look card,
// the fly-in to a focus, and the note reader seam. Also writes a picture of the view for a look.

#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitCanvasView.h"
#include "Quorlith/Graph/OrbitNodeCard.h"
#include "Quorlith/Graph/OrbitOutline.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Graph/OrbitReplayBar.h"
#include "Quorlith/Graph/OrbitSearchPanel.h"
#include "Quorlith/Mind/NeedsLookCard.h"
#include "Quorlith/Mind/OrbitFull.h"
#include "Quorlith/Mind/OrbitScene.h"
#include "Quorlith/Mind/OrbitSettingsSheet.h"
#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "tests/Graph/OrbitDemoGraph.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QSlider>
#include "Quorlith/Design/QLForm.h"
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace OrbitFixtures;

namespace {

// Notes about plans (one stale), a skill, a bot that uses the first note, and an app.
OrbitGraph demo() {
    OrbitGraph::Node pricing = node("memory:pricing", "Pricing plan");
    pricing.updatedAt = QStringLiteral("2026-12-01T10:00:00Z");
    pricing.stale = true;
    OrbitGraph::Node launch = node("memory:launch", "Launch plan");
    launch.createdAt = QStringLiteral("2026-11-01T10:00:00Z");
    OrbitGraph made = graph({pricing, launch, node("memory:hiring", "Hiring"), node("skill:plan", "Planning skill", QStringLiteral("skill")),
                             bot("ops", "Ops"), node("app:mail", "Mail", QStringLiteral("app"))},
                            {edge("memory:pricing", "memory:launch"), edge("memory:launch", "memory:hiring"),
                             edge("skill:plan", "memory:pricing"), edge("bot:ops", "memory:pricing", QStringLiteral("uses")),
                             edge("bot:ops", "app:mail", QStringLiteral("uses"))});
    made.total = 6;
    return made;
}

template <class T>
T* child(const QObject& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

void key(QWidget& widget, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&widget, k, modifiers); }

}

class TestOrbitFull : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    AccountSession* account = nullptr;
    OrbitCamera camera;

    std::unique_ptr<OrbitFull> open(std::optional<QString> focus = std::nullopt, OrbitGraph graph = demo()) {
        auto full = std::make_unique<OrbitFull>(*account, world->kit(), std::move(graph), camera, std::move(focus), QHash<QString, double>{});
        full->resize(900, 700);
        full->show();
        return full;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        QVERIFY(account);
        camera = OrbitCamera();
    }
    void cleanup() { world.reset(); }

    void searchReturnAndEscape() {
        const auto full = open();
        QSignalSpy closed(full.get(), &OrbitFull::closeRequested);
        QCOMPARE(full->scene()->inputs().graph->nodes.size(), 6);
        QVERIFY(full->scene()->inputs().interactive);

        child<QAbstractButton>(*full, "orbit.search")->click();
        auto* panel = child<OrbitSearchPanel>(*full, "orbit.searchPanel");
        QVERIFY(panel->isVisible());
        // It fades in as it rises, on the panels' spring.
        const std::optional<QLTransition::Run> fade = QLTransition::lastRun(panel);
        QVERIFY(fade && fade->transition == QLTransition::Transition::arrival && !fade->atOnce);
        QVERIFY(fade->animation.isSpring && fade->animation.response == 0.25 && fade->animation.dampingFraction == 1.0);
        QTest::keyClicks(panel->field(), QStringLiteral("PLAN"));
        QCOMPARE(panel->rows().size(), 3);  // both plans and the planning skill, by name
        QVERIFY(panel->rows().first()->isVisible());
        QVERIFY(panel->height() >= 4 * 44);  // three rows and the field, laid out at once
        QVERIFY(!panel->showsNothing());
        key(*panel->field(), Qt::Key_Return);
        // It sinks and fades on the same spring, the keyboard back on the view at once.
        const std::optional<QLTransition::Run> sink = QLTransition::lastRun(panel);
        QVERIFY(sink && sink->transition == QLTransition::Transition::leave && !sink->atOnce && sink->moves);
        QVERIFY(!panel->field()->hasFocus());
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(full->state().selected(), std::optional<int>(0));
        QCOMPARE(full->scene()->inputs().selected, std::optional<int>(0));
        QCOMPARE(full->scene()->inputs().request, (std::optional<OrbitRequest>(OrbitRequest::flyTo(0, 1))));
        auto* card = child<OrbitNodeCard>(*full, "orbit.card");
        QVERIFY(card->isVisible());
        QCOMPARE(card->name(), QStringLiteral("Pricing plan"));
        QVERIFY(card->line().startsWith(QStringLiteral("3 links. Changed ")));
        QCOMPARE(card->status(), std::optional<QString>("Not changed in 90 days."));
        QVERIFY(full->state().openNote == std::nullopt);  // the field's Return went no further

        key(*full, Qt::Key_Right);
        QCOMPARE(full->state().selected(), std::optional<int>(1));
        key(*full, Qt::Key_Escape);
        QVERIFY(!full->state().selected());
        QTRY_VERIFY(!card->isVisible());
        QCOMPARE(closed.size(), 0);
        key(*full, Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
        child<QAbstractButton>(*full, "orbit.close")->click();
        QCOMPARE(closed.size(), 2);
    }

    void onlySpacesFindNothing() {
        const auto full = open();
        key(*full, Qt::Key_F, Qt::ControlModifier);
        auto* panel = child<OrbitSearchPanel>(*full, "orbit.searchPanel");
        QVERIFY(panel->isVisible());
        QTest::keyClicks(panel->field(), QStringLiteral("   "));
        QVERIFY(panel->rows().isEmpty());
        QVERIFY(panel->showsNothing());
    }

    void notesOpenThroughTheReader() {
        const auto full = open();
        QStringList asked;
        QPointer<QWidget> host;
        OrbitFull::Related related;
        full->setNoteReaderMaker([&asked, &host, &related](const OrbitGraph::Node& node, OrbitFull::Related linked, QWidget* parent) -> QWidget* {
            asked << node.slug;
            host = parent;
            related = std::move(linked);
            return new QLText(node.name, QFont(), QLText::Tone::primary, 1, parent);
        });
        key(*full, Qt::Key_Right);
        auto* card = child<OrbitNodeCard>(*full, "orbit.card");
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(asked, QStringList{"memory:pricing"});
        // Linked: the neighbours that can be read, in the index's order (not the skill, not the bot).
        QVERIFY(related);
        QStringList linked;
        for (const OrbitGraph::Node& node : related(full->state().shown().nodes.at(0))) linked << node.slug;
        QCOMPARE(linked, QStringList{"memory:launch"});
        auto* sheet = child<QDialog>(*full, "orbit.noteSheet");
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(host.data(), sheet);  // the page is made inside its sheet
        sheet->reject();
        QVERIFY(!full->state().openNote);

        // Return on a bot opens it too; a click on its card does not.
        full->setNoteReaderMaker({});
        key(*full, Qt::Key_Left);  // from the first node back round to the last that is not an app: the bot
        QCOMPARE(full->state().selectedNode()->slug, QStringLiteral("bot:ops"));
        key(*full, Qt::Key_Return);
        QVERIFY(!full->state().openNote);  // no reader: nothing opens and nothing is left pending
    }

    // The rows of an open search are positions in the shown graph: switching Skills off or a reload
    // while it is open finds the hits again, so a row never picks another node.
    void openSearchFollowsTheShownGraph() {
        const auto full = open();
        child<QAbstractButton>(*full, "orbit.search")->click();
        auto* panel = child<OrbitSearchPanel>(*full, "orbit.searchPanel");
        QTest::keyClicks(panel->field(), QStringLiteral("plan"));
        QCOMPARE(panel->rows().size(), 3);
        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*child<OrbitSettingsSheet>(*full, "orbit.settingsSheet"), "orbit.skills")->click();
        QCOMPARE(panel->rows().size(), 2);  // the planning skill is gone
        OrbitGraph reloaded = demo();
        reloaded.nodes.move(0, 2);  // Launch plan first, Pricing plan after Hiring
        full->setGraph(reloaded);
        QCOMPARE(panel->rows().size(), 2);
        QCOMPARE(panel->rows().first()->accessibleName(), QStringLiteral("Launch plan"));
        qobject_cast<QAbstractButton*>(panel->rows().first())->click();
        QCOMPARE(child<OrbitNodeCard>(*full, "orbit.card")->name(), QStringLiteral("Launch plan"));
    }

    void settingsDriveTheScene() {
        const auto full = open();
        key(*full, Qt::Key_Right);
        child<QAbstractButton>(*full, "orbit.settings")->click();
        auto* sheet = child<OrbitSettingsSheet>(*full, "orbit.settingsSheet");
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(child<QLText>(*sheet, "orbit.counts")->text(), QStringLiteral("3 notes, 1 bot"));
        QCOMPARE(child<QLText>(*sheet, "orbit.counts")->textFont(), QLFont::monospacedDigits(QLFont::body()));
        QCOMPARE(child<QAbstractButton>(*sheet, "orbit.needslook")->text(), QStringLiteral("1 needs a look"));

        child<QAbstractButton>(*sheet, "orbit.skills")->click();
        QCOMPARE(full->scene()->inputs().graph->nodes.size(), 5);
        QVERIFY(!full->scene()->inputs().selected);
        child<QAbstractButton>(*sheet, "orbit.plumbing")->click();
        QVERIFY(full->scene()->inputs().showPlumbing);
        QVERIFY(sheet->isVisible());  // switches leave it open

        auto* repel = child<QSlider>(*sheet, "orbit.force.1");
        repel->setValue(250);
        QCOMPARE(full->scene()->inputs().forces.repel, 2.5f);
        auto* group = child<QLPicker>(*sheet, "orbit.group");
        group->control()->setCurrentIndex(2);
        QVERIFY(full->scene()->inputs().group == OrbitLayout::Group::bot);
        auto* whose = child<QLPicker>(*sheet, "orbit.whose");
        QCOMPARE(whose->control()->count(), 2);  // "Everyone" and the one bot
        whose->control()->setCurrentIndex(1);
        QCOMPARE(full->scene()->inputs().whose, std::optional<QString>("ops"));
        child<QAbstractButton>(*sheet, "orbit.resetForces")->click();
        QCOMPARE(full->scene()->inputs().forces, OrbitSim::Forces{});
        QCOMPARE(repel->value(), 100);
        sheet->grab().save(QDir(QDir::tempPath()).filePath(QStringLiteral("orbit-settings.png")));

        child<QAbstractButton>(*sheet, "orbit.replayAction")->click();
        QTRY_VERIFY(!child<OrbitSettingsSheet>(*full, "orbit.settingsSheet"));
        auto* bar = child<OrbitReplayBar>(*full, "orbit.replay");
        QCOMPARE(child<QWidget>(*bar, "orbit.replay.speed")->font(), QLFont::monospacedDigits(QLFont::subheadline()));
        QCOMPARE(child<QWidget>(*bar, "orbit.replay.play")->size(), QSize(36, 36));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(full->scene()->inputs().hidden, (QSet<int>{0, 1, 2}));
        QCOMPARE(full->scene()->inputs().request->ask, OrbitRequest::Ask::fit);
        child<QAbstractButton>(*bar, "orbit.replay.done")->click();
        QVERIFY(QLTransition::running(bar));
        QTRY_VERIFY(!child<OrbitReplayBar>(*full, "orbit.replay"));
        QVERIFY(full->scene()->inputs().hidden.isEmpty());

        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*full, "orbit.list")->click();
        auto* outlineSheet = child<QDialog>(*full, "orbit.outlineSheet");
        QVERIFY(outlineSheet && outlineSheet->isVisible());
        auto* outline = child<OrbitOutline>(*outlineSheet, "orbit.outline");
        QListView* list = outline->list();
        const int hiring = int(outline->rowNodes().indexOf(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(hiring, 0)).center());
        QCOMPARE(full->state().selected(), std::optional<int>(2));
        QVERIFY(!full->state().outline);
        QTRY_VERIFY(!child<QDialog>(*full, "orbit.outlineSheet"));
    }

    // The keyboard's way round the graph: the view holds the keys and says what it shows and which
    // node is picked; Tab reaches the top buttons; the list opens from the settings, Return in it picks
    // a node and gives the keys back to the view, where Return opens the note.
    void keyboardPicksFromTheListAndOpensTheNote() {
        const auto full = open();
        QVERIFY(QTest::qWaitForWindowActive(full.get()));
        QStringList asked;
        full->setNoteReaderMaker([&asked](const OrbitGraph::Node& node, OrbitFull::Related, QWidget* parent) -> QWidget* {
            asked << node.slug;
            return new QLText(node.name, QFont(), QLText::Tone::primary, 1, parent);
        });
        QTRY_VERIFY(full->hasFocus());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(full.get());
        QCOMPARE(view->text(QAccessible::Name), full->scene()->accessibleName());
        QVERIFY(view->text(QAccessible::Name).startsWith(QStringLiteral("Orbit.")));
        key(*full, Qt::Key_Right);
        QVERIFY(view->text(QAccessible::Description).startsWith(QStringLiteral("Pricing plan, ")));

        QSet<QString> reached;
        for (int i = 0; i < 4; ++i) {
            key(*QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QVERIFY2(reached.contains("orbit.close") && reached.contains("orbit.search") && reached.contains("orbit.settings"),
                 qPrintable(QStringList(reached.values()).join(',')));
        // Each top symbol in the title-3 size, over a halo of two shadows in the page colour (3 and 6 wide).
        for (const char* name : {"orbit.close", "orbit.search", "orbit.settings"}) {
            auto* button = child<QLIconButton>(*full, name);
            QCOMPARE(button->symbolPointSize(), QLIconButton::opticalScale(button->systemName()) * QLFont::title3().pixelSize());
            const auto* inner = qobject_cast<QGraphicsDropShadowEffect*>(button->graphicsEffect());
            const auto* outer = qobject_cast<QGraphicsDropShadowEffect*>(button->parentWidget()->graphicsEffect());
            QVERIFY(inner && outer);
            QCOMPARE(inner->blurRadius(), 3.0);
            QCOMPARE(outer->blurRadius(), 6.0);
            QCOMPARE(outer->color(), Color::paper());
        }
        // The halos follow a live switch of the appearance.
        const QColor lightPaper = Color::paper();
        world->kit().desktop().setDarkOverride(true);
        const auto* closeHalo = qobject_cast<QGraphicsDropShadowEffect*>(child<QLIconButton>(*full, "orbit.close")->graphicsEffect());
        QTRY_VERIFY_WITH_TIMEOUT(closeHalo->color() != lightPaper, QLTest::waitMs);
        QCOMPARE(closeHalo->color(), Color::paper());
        QCOMPARE(qobject_cast<QGraphicsDropShadowEffect*>(child<QLIconButton>(*full, "orbit.settings")->parentWidget()->graphicsEffect())->color(),
                 Color::paper());
        world->kit().desktop().setDarkOverride(std::nullopt);

        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*full, "orbit.list")->click();
        auto* outlineSheet = child<QDialog>(*full, "orbit.outlineSheet");
        QVERIFY(outlineSheet);
        QVERIFY(QTest::qWaitForWindowActive(outlineSheet));
        QListView* list = child<OrbitOutline>(*outlineSheet, "orbit.outline")->list();
        QTRY_COMPARE(QApplication::focusWidget(), list);
        const int hiring = int(child<OrbitOutline>(*outlineSheet, "orbit.outline")->rowNodes().indexOf(2));
        list->setCurrentIndex(list->model()->index(hiring - 1, 0));
        key(*list, Qt::Key_Down);
        key(*list, Qt::Key_Return);
        QCOMPARE(full->state().selected(), std::optional<int>(2));
        QTRY_VERIFY(!child<QDialog>(*full, "orbit.outlineSheet"));
        // The offscreen platform hands the window back no activation of its own, as a desktop would.
        full->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(full.get()));
        QTRY_VERIFY(full->hasFocus());
        key(*full, Qt::Key_Return);
        QCOMPARE(asked, QStringList{"memory:hiring"});

        // Closed with "Done" from a top button, the list gives the keys to the view all the same.
        child<QWidget>(*full, "orbit.settings")->setFocus();
        QVERIFY(!full->hasFocus());
        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*full, "orbit.list")->click();
        outlineSheet = child<QDialog>(*full, "orbit.outlineSheet");
        QVERIFY(QTest::qWaitForWindowActive(outlineSheet));
        child<QAbstractButton>(*outlineSheet, "sheet.done")->click();
        QTRY_VERIFY(!child<QDialog>(*full, "orbit.outlineSheet"));
        full->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(full.get()));
        QTRY_VERIFY(full->hasFocus());
    }

    void needsLookTakesTheBottomSlot() {
        const auto full = open();
        key(*full, Qt::Key_Right);
        child<QAbstractButton>(*full, "orbit.settings")->click();
        auto* sheet = child<OrbitSettingsSheet>(*full, "orbit.settingsSheet");
        child<QAbstractButton>(*sheet, "orbit.needslook")->click();
        auto* card = child<NeedsLookCard>(*full, "needslook.card");
        QVERIFY(card && card->isVisible());
        // It comes in on the panels' spring.
        QVERIFY(QLTransition::running(card));
        QTRY_VERIFY(!child<OrbitNodeCard>(*full, "orbit.card")->isVisible());
        // The card brings its first item into view and the view keeps looking.
        QCOMPARE(full->state().selected(), std::optional<int>(0));
        QVERIFY(full->state().looking);
        child<QAbstractButton>(*card, "needslook.next")->click();
        child<QAbstractButton>(*card, "needslook.close")->click();
        QVERIFY(!full->state().looking);
        // It goes on the panels' spring too, and only then is let go.
        QVERIFY(QLTransition::running(card));
        QTRY_VERIFY(!child<NeedsLookCard>(*full, "needslook.card"));
        QVERIFY(child<OrbitNodeCard>(*full, "orbit.card")->isVisible());
    }

    void cardSwipes() {
        const auto full = open();
        key(*full, Qt::Key_Right);
        key(*full, Qt::Key_Right);  // Launch plan: linked to Pricing plan, then Hiring
        auto* card = child<OrbitNodeCard>(*full, "orbit.card");
        const auto drag = [card](QPoint by) {
            const QPoint from = card->rect().center();
            QTest::mousePress(card, Qt::LeftButton, {}, from);
            QTest::mouseMove(card, from + by / 2);
            QTest::mouseMove(card, from + by);
            QTest::mouseRelease(card, Qt::LeftButton, {}, from + by);
        };
        drag(QPoint(-55, 0));
        QCOMPARE(full->state().selectedNode()->slug, QStringLiteral("memory:pricing"));
        drag(QPoint(55, 0));  // from Pricing plan: its last neighbour that is not an app, the bot
        QCOMPARE(full->state().selectedNode()->slug, QStringLiteral("bot:ops"));
        drag(QPoint(-55, 70));
        QVERIFY(!full->state().selected());
        QTRY_VERIFY(!card->isVisible());
    }

    void focusFliesInAfterAMoment() {
        const auto full = open(QStringLiteral("ops"));
        QVERIFY(!full->state().selected());
        QTRY_COMPARE(full->state().selected(), std::optional<int>(4));
        QCOMPARE(full->scene()->inputs().request->ask, OrbitRequest::Ask::fly);
        QCOMPARE(full->scene()->inputs().request->node, 4);
    }

    // The zoom keys are the window's: they work with the keyboard on the view or on one of its buttons,
    // not only once the graph itself was clicked.
    void zoomKeysWhereverTheKeyboardIs() {
        const auto full = open();
        QVERIFY(!full->scene()->canvas()->hasFocus());
        const double before = camera.zoom;
        key(*full, Qt::Key_Equal, Qt::ControlModifier);
        QVERIFY(camera.target);
        QVERIFY(std::fabs(camera.target->zoom - before * 1.6) < 1e-9);
        auto* search = child<QAbstractButton>(*full, "orbit.search");
        key(*search, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(camera.target && std::fabs(camera.target->zoom - before * 0.625) < 1e-9);
        camera.zoom = 3;
        key(*full, Qt::Key_0, Qt::ControlModifier);  // fits, animated
        QVERIFY(camera.target);
        QCOMPARE(camera.target->zoom, 1.0);
    }

    void reloadKeepsTheSelection() {
        const auto full = open();
        key(*full, Qt::Key_Right);
        key(*full, Qt::Key_Right);  // Launch plan
        OrbitGraph reloaded = demo();
        reloaded.nodes.move(1, 2);
        full->setGraph(reloaded);
        QCOMPARE(full->state().selected(), std::optional<int>(2));
        QCOMPARE(child<OrbitNodeCard>(*full, "orbit.card")->name(), QStringLiteral("Launch plan"));
        QCOMPARE(full->scene()->inputs().graph->nodes.at(2).slug, QStringLiteral("memory:launch"));
    }

    void picture() {
        // Two hundred nodes replaying, and then a node chosen by search.
        OrbitGraph big = *OrbitDemo::graph(200);
        for (int i = 0; i < big.nodes.size(); ++i)
            big.nodes[i].createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addDays(i).toString(Qt::ISODate);
        const auto full = open(std::nullopt, big);
        QTRY_VERIFY(!child<QWidget>(*full, "orbit.veil")->isVisible());  // the graph has faded in
        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*full, "orbit.replayAction")->click();
        auto* bar = child<OrbitReplayBar>(*full, "orbit.replay");
        auto* position = bar->findChild<QSlider*>();
        position->setValue(position->maximum() * 2 / 5);  // a moment two fifths in
        const qsizetype hidden = full->scene()->inputs().hidden.size();
        QVERIFY(hidden > 100 && hidden < 195);  // of 195 dated nodes, the later three fifths or so
        QTRY_COMPARE(bar->geometry().bottom() + 1, full->height() - 8);  // risen from the bottom edge
        const QDir temp(QDir::tempPath());
        QVERIFY(full->grab().save(temp.filePath(QStringLiteral("orbit-replay.png"))));

        child<QAbstractButton>(*bar, "orbit.replay.done")->click();
        child<QAbstractButton>(*full, "orbit.search")->click();
        auto* panel = child<OrbitSearchPanel>(*full, "orbit.searchPanel");
        QTest::keyClicks(panel->field(), QStringLiteral("note 1"));
        QTRY_COMPARE(panel->geometry().bottom() + 1, full->height() - 8);
        QVERIFY(full->grab().save(temp.filePath(QStringLiteral("orbit-full.png"))));
        qInfo("pictures: %s", qPrintable(temp.filePath(QStringLiteral("orbit-*.png"))));
    }
};

QL_TEST(TestOrbitFull)
#include "tst_OrbitFull.moc"
