#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/VirtualColumn.h"
#include "Quorlith/Inbox/InboxTaskList.h"
#include "Quorlith/Inbox/InboxTaskPainter.h"
#include "Quorlith/Inbox/InboxTaskRow.h"
#include "Quorlith/Inbox/InboxView.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/Approvals/ApprovalFixture.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/Await.h"
#include "tests/support/Sorted.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The page's scroll area (the one that holds the lists).
QScrollArea* pageOf(InboxView& view) {
    for (auto* area : view.findChildren<QScrollArea*>())
        if (area->viewport()->isAncestorOf(view.todayTasks())) return area;
    return nullptr;
}

}  // namespace

class TestInboxMotion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The to-dos and cards that stay glide from where they showed to their new places: on the rows'
    // spring when rows come (the 0.18 s ease-in-out under reduced motion), on the same spring when a
    // row opens (at once under reduced motion), at once on low power; the first fill moves nothing.
    void rowsThatStayGlide_data() {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("lowPower");
        QTest::newRow("motion") << false << false;
        QTest::newRow("reduce motion") << true << false;
        QTest::newRow("low power") << false << true;
    }
    void rowsThatStayGlide() {
        QFETCH(bool, reduced);
        QFETCH(bool, lowPower);
        InboxScreenWorld w;
        w.window->kit().desktop().setReduceMotionOverride(reduced);
        w.window->kit().lowPower().setOverride(lowPower);
        w.serve({taskJson("t1"), taskJson("t2"), taskJson("t3")}, {approvalJson("p1"), approvalJson("p2")});
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        InboxTaskList* list = view.inboxTasks();
        QTRY_VERIFY(list->indexOf("t3").isValid() && view.inboxRows()->row("a:p2"));
        QWidget* glide = list->findChild<QWidget*>("inbox.motion.glide");
        QVERIFY(!QLTransition::lastRun(glide));
        QVERIFY(!QLTransition::lastRun(view.inboxRows()->row("a:p1")));
        // Whether a glide ran on the curve this case asks for: rows that came (`ids`) or a row opened.
        const auto onTheCurve = [&](const std::optional<QLTransition::Run>& run, bool ids) {
            if (!run || run->transition != QLTransition::Transition::glide) return false;
            if (lowPower || (reduced && !ids)) return run->atOnce;
            if (reduced) return !run->atOnce && !run->animation.isSpring && run->animation.durationMs == 180;
            return !run->atOnce && run->animation.isSpring && run->animation.response == 0.3 && run->animation.dampingFraction == 1.0;
        };

        w.serve({taskJson("t0"), taskJson("t1"), taskJson("t2"), taskJson("t3")},
                {approvalJson("p0", {{"createdAt", "2030-01-01T09:00:00Z"}}), approvalJson("p1"), approvalJson("p2")});
        await(w.account->inbox().load());
        QTRY_VERIFY(list->indexOf("t0").isValid() && view.inboxRows()->row("a:p0"));
        QVERIFY(onTheCurve(QLTransition::lastRun(glide), true));
        QVERIFY(onTheCurve(QLTransition::lastRun(view.inboxRows()->row("a:p1")), true));
        QVERIFY(onTheCurve(QLTransition::lastRun(view.inboxRows()->row("a:p2")), true));
        QCOMPARE(sorted(list->glided()), QStringList({"t1", "t2", "t3"}));
        QTRY_VERIFY(list->glidingIds().isEmpty() && view.inboxRows()->glidingKeys().isEmpty());

        // A row that opens moves the rows under it.
        w.account->inbox().toggleExpanded("t:t1");
        QTRY_VERIFY(list->openRow());
        QVERIFY(onTheCurve(QLTransition::lastRun(glide), false));
        QCOMPARE(sorted(list->glided()), QStringList({"t2", "t3"}));
        QTRY_VERIFY(list->glidingIds().isEmpty());

        // A search moves its rows as any change: the to-dos and cards it takes away fade out, those it
        // brings back fade in, and the to-dos that stay glide.
        const auto ran = [&](QWidget* widget, QLTransition::Transition transition) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(widget);
            return run && run->transition == transition && run->atOnce == lowPower;
        };
        view.setQuery("Task t3");
        QTRY_COMPARE(list->ids(), QStringList{"t3"});
        QVERIFY(onTheCurve(QLTransition::lastRun(glide), true));
        QCOMPARE(list->glided(), QStringList{"t3"});
        QVERIFY(ran(list->findChild<QWidget*>("inbox.motion.leave"), QLTransition::Transition::leave));
        QPointer<QWidget> card = view.inboxRows()->row("a:p1");
        QVERIFY(card && ran(card, QLTransition::Transition::leave));
        QTRY_VERIFY(list->glidingIds().isEmpty() && !card->isVisible());
        view.setQuery(QString());
        QTRY_COMPARE(list->ids().size(), 4);
        QVERIFY(onTheCurve(QLTransition::lastRun(glide), true));
        QCOMPARE(list->glided(), QStringList{"t3"});
        QVERIFY(ran(list->findChild<QWidget*>("inbox.motion.arrival"), QLTransition::Transition::arrival));
        QVERIFY(card && ran(card, QLTransition::Transition::arrival));
        QTRY_VERIFY(list->glidingIds().isEmpty());

        // A place that comes with its first to-do fades in on the rows' spring.
        w.serve({taskJson("t0"), taskJson("t1"), taskJson("t2"), taskJson("t3"), taskJson("a1", {{"assigneeId", "finance"}})},
                {approvalJson("p0", {{"createdAt", "2030-01-01T09:00:00Z"}}), approvalJson("p1"), approvalJson("p2")});
        await(w.account->inbox().load());
        QTRY_VERIFY(view.findChild<QWidget*>("inbox.list.Anytime"));
        // The places under it glide down.
        QVERIFY(onTheCurve(QLTransition::lastRun(view.findChild<QWidget*>("inbox.list.Done")), true));
        const std::optional<QLTransition::Run> place = QLTransition::lastRun(view.findChild<QWidget*>("inbox.list.Anytime"));
        QVERIFY(place && place->transition == QLTransition::Transition::arrival);
        if (lowPower)
            QVERIFY(place->atOnce);
        else if (reduced)
            QVERIFY(!place->atOnce && !place->animation.isSpring && place->animation.durationMs == 180);
        else
            QVERIFY(!place->atOnce && place->animation.isSpring && place->animation.response == 0.3);
    }

    // A section that comes (Today with its first to-do) opens and fades in on the rows' motion, and one
    // that empties closes and fades out, hidden only once its motion has ended; the sections below
    // stand under it all the while. On low power, at once.
    void sectionsComeAndGoOnTheRowsMotion_data() {
        QTest::addColumn<bool>("lowPower");
        QTest::newRow("motion") << false;
        QTest::newRow("low power") << true;
    }
    void sectionsComeAndGoOnTheRowsMotion() {
        QFETCH(bool, lowPower);
        InboxScreenWorld w;
        w.window->kit().lowPower().setOverride(lowPower);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        w.serve({taskJson("t1")}, {});
        InboxView view(w.needs());
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.inboxTasks()->indexOf("t1").isValid());
        // Sections move only once the first read has shown whole, the approvals' part too (on a busy
        // machine it can land after the to-dos'): until then they take their places at once.
        QTRY_VERIFY(w.account->inbox().inboxLoaded());
        QCoreApplication::processEvents();
        QWidget* section = view.findChild<QWidget*>("inbox.section.today");
        QWidget* slot = section->parentWidget();
        QVERIFY(!section->isVisibleTo(&view));
        const auto placesFollow = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QWidget* above = slot->isVisible() ? slot : view.inboxTasks()->parentWidget()->parentWidget();
            return view.placeRows()->y() == above->geometry().bottom() + 1 + 32;
        };
        QVERIFY(placesFollow());

        w.serve({taskJson("t1"), taskJson("d1", {{"due", today}})}, {});
        await(w.account->inbox().load());
        QTRY_VERIFY(view.todayTasks()->indexOf("d1").isValid());
        QVERIFY(section->isVisibleTo(&view));
        std::optional<QLTransition::Run> run = QLTransition::lastRun(slot);
        if (lowPower) {
            QVERIFY(!run);
        } else {
            QVERIFY(run && run->transition == QLTransition::Transition::arrival && !run->atOnce && run->animation.isSpring &&
                    run->animation.response == 0.3 && run->animation.dampingFraction == 1.0);
        }
        QVERIFY(placesFollow());
        QTRY_VERIFY(!QLTransition::running(slot) && slot->height() == section->height() + 32);
        QVERIFY(placesFollow());

        w.serve({taskJson("t1")}, {});
        await(w.account->inbox().load());
        QTRY_VERIFY(!view.todayTasks()->indexOf("d1").isValid());
        run = QLTransition::lastRun(slot);
        if (lowPower) {
            QVERIFY(!slot->isVisible());
        } else {
            QVERIFY(run && run->transition == QLTransition::Transition::leave && !run->atOnce);
            // Shown while it goes.
            QVERIFY(!QLTransition::running(slot) || slot->isVisible());
            QVERIFY(placesFollow());
        }
        QTRY_VERIFY(!slot->isVisible());
        QVERIFY(placesFollow());
    }

    // An opened row of the Inbox section is brought to the middle of the view on the scroll spring; on
    // low power the view goes there in one step.
    void openedRowIsScrolledToInOneStepOnLowPower() {
        InboxScreenWorld w;
        w.window->kit().lowPower().setOverride(true);
        QList<QJsonObject> tasks;
        for (int i = 0; i < 30; ++i) tasks.append(taskJson(QStringLiteral("i%1").arg(i)));
        w.serve(tasks, {});
        InboxView view(w.needs());
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.inboxTasks()->indexOf("i20").isValid());
        QScrollBar* bar = pageOf(view)->verticalScrollBar();
        QList<int> values;
        connect(bar, &QScrollBar::valueChanged, this, [&values](int value) { values.append(value); });
        w.account->inbox().toggleExpanded("t:i20");
        QTRY_VERIFY(!values.isEmpty());
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        QCOMPARE(values.size(), 1);
        QWidget* row = view.inboxTasks()->openRow();
        QVERIFY(row);
        const int centre = row->mapTo(pageOf(view)->viewport(), QPoint(0, row->height() / 2)).y();
        QVERIFY(std::abs(centre - pageOf(view)->viewport()->height() / 2) < row->height());
        disconnect(bar, nullptr, this, nullptr);
    }

    // The face of a to-do a bot works on moves while its row is in the page's view, on one tick of the
    // frame clock for the list; a to-do the bot only holds keeps a still face. The face stops when the
    // row leaves the view, when the list hides, on low power and when the bot stops working on it.
    void workingFacesMoveOnlyInView() {
        InboxScreenWorld w;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QList<QJsonObject> tasks;
        for (int i = 0; i < 40; ++i) tasks.append(taskJson(QStringLiteral("i%1").arg(i)));
        tasks.append(taskJson("w1", {{"state", "working"}, {"assigneeId", "finance"}}));
        tasks.append(taskJson("o1", {{"assigneeId", "finance"}, {"due", today}}));
        w.serve(tasks, {});
        InboxView view(w.needs());
        view.resize(800, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        InboxTaskList* list = view.todayTasks();
        QTRY_VERIFY(list->indexOf("w1").isValid() && list->indexOf("o1").isValid());
        QScrollArea* page = pageOf(view);
        QVERIFY(page);
        // Forty to-dos of the Inbox section stand above Today, once the page is laid out: its rows are out
        // of view.
        QTRY_VERIFY(list->mapTo(page->viewport(), QPoint(0, 0)).y() > page->viewport()->height());
        QVERIFY(list->movingFaces().isEmpty());
        QVERIFY(!list->facesTick());

        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QTRY_COMPARE(list->movingFaces(), QStringList{"w1"});
        QVERIFY(list->facesTick());
        const QRect face = InboxTaskPainter::faceRect(list->visualRect(list->indexOf("w1")));
        const QImage first = list->viewport()->grab(face).toImage();
        QTRY_VERIFY(list->viewport()->grab(face).toImage() != first);

        w.window->kit().lowPower().setOverride(true);
        QVERIFY(!list->facesTick() && list->movingFaces().isEmpty());
        w.window->kit().lowPower().setOverride(false);
        QVERIFY(list->facesTick());

        page->verticalScrollBar()->setValue(0);
        QVERIFY(!list->facesTick());
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QVERIFY(list->facesTick());
        view.hide();
        QVERIFY(!list->facesTick());
        view.show();
        QTRY_VERIFY(list->facesTick());

        tasks[40] = taskJson("w1", {{"assigneeId", "finance"}, {"due", today}});
        w.serve(tasks, {});
        await(w.account->inbox().load());
        QTRY_VERIFY(!list->facesTick());
        QVERIFY(list->movingFaces().isEmpty() && list->indexOf("w1").isValid());
    }
};

QL_TEST(TestInboxMotion)
#include "tst_InboxMotion.moc"
