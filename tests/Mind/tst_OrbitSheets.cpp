// The full graph's list and note sheets: each has its title and its way out on one line at the top,
// and that way out closes the sheet as Escape does, the graph letting go of what it had opened.

#include "Quorlith/Design/QLText.h"
#include "Quorlith/Graph/OrbitCamera.h"
#include "Quorlith/Graph/OrbitOutline.h"
#include "Quorlith/Mind/OrbitFull.h"
#include "Quorlith/Notes/OrbitNoteSheet.h"
#include "Quorlith/Stores/AccountSession.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QTest>

using namespace OrbitFixtures;

namespace {

template <class T>
T* child(const QObject& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

// The vertical middle of a widget in its window: controls on one line share it.
int middle(const QWidget& widget) { return widget.mapTo(widget.window(), widget.rect().center()).y(); }

}  // namespace

class TestOrbitSheets : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    AccountSession* account = nullptr;
    OrbitCamera camera;

    std::unique_ptr<OrbitFull> open() {
        OrbitGraph made = graph({node("memory:pricing", "Pricing plan"), node("memory:launch", "Launch plan"), bot("ops", "Ops")},
                                {edge("memory:pricing", "memory:launch"), edge("bot:ops", "memory:pricing", QStringLiteral("uses"))});
        made.total = 3;
        auto full = std::make_unique<OrbitFull>(*account, world->kit(), std::move(made), camera, std::nullopt, QHash<QString, double>{});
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

    void theListSheetHasItsTitleAndDone() {
        const auto full = open();
        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*full, "orbit.list")->click();
        auto* sheet = child<QDialog>(*full, "orbit.outlineSheet");
        QVERIFY(sheet && sheet->isVisible());
        auto* title = child<QLText>(*sheet, "sheet.title");
        auto* done = child<QAbstractButton>(*sheet, "sheet.done");
        QVERIFY(title && done && title->isVisible() && done->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Orbit as a list"));
        QCOMPARE(done->text(), QStringLiteral("Done"));
        // Title and Done on one line, above the list.
        QVERIFY(qAbs(middle(*title) - middle(*done)) <= 2);
        auto* outline = child<OrbitOutline>(*sheet, "orbit.outline");
        QVERIFY(outline && outline->mapTo(sheet, QPoint()).y() >= done->mapTo(sheet, QPoint(0, done->height())).y());

        QPointer<QDialog> shown(sheet);
        done->click();
        QVERIFY(!full->state().outline);
        QTRY_VERIFY(!shown || !shown->isVisible());
        QVERIFY(!full->state().selected());  // closing picks nothing
        // It opens again afterwards.
        child<QAbstractButton>(*full, "orbit.settings")->click();
        child<QAbstractButton>(*full, "orbit.list")->click();
        QTRY_VERIFY(child<QDialog>(*full, "orbit.outlineSheet") && child<QDialog>(*full, "orbit.outlineSheet")->isVisible());
    }

    void theNoteSheetHasDoneBesideEdit() {
        world->service().on("GET", "/api/world/brain/pricing", FakeService::Response::json(R"({"body":"Three tiers."})"));
        const auto full = open();
        AccountSession* session = account;
        full->setNoteReaderMaker([session](const OrbitGraph::Node& node, OrbitFull::Related related, QWidget* parent) -> QWidget* {
            return new OrbitNoteSheet(*session, node, std::move(related), parent);
        });
        QTest::keyClick(full.get(), Qt::Key_Right);
        QTest::keyClick(full.get(), Qt::Key_Return);
        auto* sheet = child<QDialog>(*full, "orbit.noteSheet");
        QVERIFY(sheet && sheet->isVisible());
        auto* content = child<OrbitNoteSheet>(*sheet, "orbit.noteSheetContent");
        QVERIFY(content);
        OrbitNoteReader* reader = content->root();
        auto* done = child<QAbstractButton>(*reader, "note.done");
        auto* edit = child<QAbstractButton>(*reader, "note.edit");
        QTRY_VERIFY(done && done->isVisible());
        QCOMPARE(done->text(), QStringLiteral("Done"));
        // One bar: Edit and Done on the line above the note's title, and no second bar from the sheet.
        QTRY_VERIFY2(qAbs(middle(*done) - middle(*edit)) <= 2, qPrintable(QStringLiteral("%1 %2").arg(middle(*done)).arg(middle(*edit))));
        QVERIFY(middle(*done) < middle(*child<QLText>(*reader, "note.title")));
        QVERIFY(!child<QWidget>(*sheet, "sheet.bar"));

        QPointer<QDialog> shown(sheet);
        done->click();
        QVERIFY(!full->state().openNote);
        QTRY_VERIFY(!shown || !shown->isVisible());
    }

    // A reader outside a sheet (a page of a window) has nothing to close.
    void aReaderOutsideASheetShowsNoDone() {
        world->service().on("GET", "/api/world/brain/pricing", FakeService::Response::json(R"({"body":"Three tiers."})"));
        OrbitNoteSheet page(*account, node("memory:pricing", "Pricing plan"), {});
        page.resize(460, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(child<QAbstractButton>(*page.root(), "note.edit")->isVisible());
        QVERIFY(!child<QAbstractButton>(*page.root(), "note.done")->isVisible());
    }
};

QL_TEST(TestOrbitSheets)
#include "tst_OrbitSheets.moc"
