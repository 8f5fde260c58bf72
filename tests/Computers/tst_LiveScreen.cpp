// The live screen against a local service: which machine it watches, its pictures and their cache,
// taking control, the inputs' order, and the remote desktop's tickets, sessions and viewer.

#include "Quorlith/Computers/ComputerLiveView.h"
#include "Quorlith/Computers/DeskSessionView.h"
#include "Quorlith/Computers/LiveScreenGeometry.h"
#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/BotFace/UiKit.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/Haptics.h"
#include "Quorlith/Platform/Notices.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Computers/DeskSessions.h"
#include "Quorlith/Stores/Computers/DeskTicket.h"
#include "Quorlith/Stores/Computers/FrameCache.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QAccessible>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

using Response = FakeService::Response;
// One path with three uses: GET lists the machines, GET with ?machine= brings one row with its
// picture, and POST changes who drives.
const QString listPath = QStringLiteral("/api/world/computer/screen");
const QString inputPath = QStringLiteral("/api/world/computer/screen/input");

// A small JPEG of one colour, as standard base64.
QString jpegBase64(const QColor& colour, QSize size = {160, 90}) {
    // The default size is 16:9, the same shape as the picture in the geometry test.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save() needs a device that is already open for writing; the buffer puts what it
    // receives into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray rowJson(const QString& machine, bool live, const QString& at, const QString& control,
                   const std::optional<QString>& frame = std::nullopt) {
    // Without a picture the frame key is left out altogether and not written as null. The answers
    // about who drives can come in that form.
    QJsonObject row{{"machine", machine}, {"live", live}, {"at", at}, {"control", control}};
    if (frame) row.insert("frame", *frame);
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

// The rows carry one fixed time and "agent" as the driver. A test that needs the owner to drive
// has to say so in the machine's own row.
QByteArray listJson(const QList<std::pair<QString, bool>>& rows) {
    QJsonArray screens;
    for (const auto& [machine, live] : rows)
        screens.append(QJsonObject{{"machine", machine}, {"live", live}, {"at", "2026-01-01T10:00:00Z"}, {"control", "agent"}});
    return QJsonDocument(QJsonObject{{"screens", screens}}).toJson(QJsonDocument::Compact);
}

// A body that is not JSON gives an empty object, so a comparison fails plainly instead of
// crashing.
QJsonObject bodyOf(const FakeService::Request& request) { return QJsonDocument::fromJson(request.body).object(); }

// Searches all levels below the parent by object name and type, and gives null when nothing
// matches. Callers use the result at once, so renaming a widget in the view breaks them here.
template <class T = QWidget>
T* child(const QObject* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

}

class TestLiveScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    // Borrowed from world, which is rebuilt for each test.
    AccountSession* account = nullptr;

    FakeService& service() { return world->service(); }
    // Once shown, the view asks the service by itself, so tests script their routes before calling
    // this. The view uses the account's model and frame cache, and as a local of the test it is
    // gone before cleanup() takes the world down.
    std::unique_ptr<ComputerLiveView> makeView() {
        auto view = std::make_unique<ComputerLiveView>(account->api(), account->model(), account->frames(),
                                                       ComputerLiveView::MachinesPage{}, LiveScreenTiming{60, 60, 5000},
                                                       &world->kit());
        view->resize(800, 700);
        view->show();
        return view;
    }
    // A live machine "m" with a picture, handed to the owner when taken.
    void serveOneLiveMachine(const QString& control = QStringLiteral("owner")) {
        // The list names the machine and says it is live; who drives comes from the machine's row
        // in the next call, where control is passed on.
        service().on("GET", listPath, Response::json(listJson({{"m", true}})));
        service().on("GET", listPath + QStringLiteral("?machine=m"),
                     Response::json(rowJson("m", true, "2026-01-01T10:00:00Z", control, jpegBase64(Qt::red))));
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        QVERIFY(account);
    }
    // The borrowed pointer is cleared before the world it came from goes.
    void cleanup() {
        account = nullptr;
        world.reset();
    }

    void tapMapsThroughTheShownPicture_data() {
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QPointF>("click");
        // A 1600x900 picture in an 800x600 area shows 800x450 with 75-point bands above and below.
        QTest::newRow("band at zoom 1") << QPointF(400, 30) << 1.0 << false << QPointF();
        // Zoom works from the centre at (400, 300). The tap is 270 above it, which at zoom 2 is
        // 135 in the unzoomed picture, so y is 165. Less the 75-point band that leaves 90 of 450,
        // or 0.2.
        QTest::newRow("same tap at zoom 2") << QPointF(400, 30) << 2.0 << true << QPointF(0.5, 0.2);
        QTest::newRow("centre, zoom 1") << QPointF(400, 300) << 1.0 << true << QPointF(0.5, 0.5);
        // The centre is the fixed point of the zoom, so the click stays at one half whatever the
        // zoom.
        QTest::newRow("centre, zoom 3.5") << QPointF(400, 300) << 3.5 << true << QPointF(0.5, 0.5);
        QTest::newRow("top-left edge") << QPointF(0, 75) << 1.0 << true << QPointF(0, 0);
        // Edges belong to the picture: 75 + 450 = 525 still clicks, at exactly 1, while 526 in the
        // next row is in the band.
        QTest::newRow("bottom-right edge") << QPointF(800, 525) << 1.0 << true << QPointF(1, 1);
        QTest::newRow("one point below") << QPointF(400, 526) << 1.0 << false << QPointF();
    }
    void tapMapsThroughTheShownPicture() {
        QFETCH(QPointF, tap);
        QFETCH(double, zoom);
        QFETCH(bool, sent);
        QFETCH(QPointF, click);
        const auto got = LiveScreenGeometry::clickAt(tap, QSizeF(800, 600), QSizeF(1600, 900), zoom);
        QCOMPARE(got.has_value(), sent);
        // A tap in a band gives no value at all, so the click column means nothing in those rows.
        if (sent) {
            QCOMPARE(got->x(), click.x());
            QCOMPARE(got->y(), click.y());
        }
    }

    void zoomStaysBetweenOneAndFour() {
        auto view = makeView();
        // Five times the starting zoom is held at the upper limit of 4.
        view->pinch(5);
        QCOMPARE(view->zoom(), 4.0);
        view->pinchEnd();
        // Even from 4, a factor of 0.1 would give 0.4, which is held at the lower limit of 1.
        view->pinch(0.1);
        QCOMPARE(view->zoom(), 1.0);
        view->pinch(1.5);
        view->pinchEnd();
        // Toggling from a zoom above 1 goes back to 1, and toggling from 1 goes to 2.
        view->toggleZoom();
        QCOMPARE(view->zoom(), 1.0);
        view->toggleZoom();
        QCOMPARE(view->zoom(), 2.0);
        // From the keyboard: Return or Space does what a double click does, Ctrl+minus zooms out.
        QTest::keyClick(view->pictureArea(), Qt::Key_Return);
        QCOMPARE(view->zoom(), 1.0);
        QTest::keyClick(view->pictureArea(), Qt::Key_Space);
        QCOMPARE(view->zoom(), 2.0);
        QTest::keyClick(view->pictureArea(), Qt::Key_Minus, Qt::ControlModifier);
        // Only the direction is fixed here, not the size of the step.
        QVERIFY(view->zoom() < 2.0);
    }

    void framesAreStrictBase64AndCachedUnderDistinctNames() {
        // Two ids that differ in punctuation alone need separate files. If both signs were
        // replaced by the same character, one machine would show the other's picture.
        QVERIFY(FrameCache::fileName("office-pc") != FrameCache::fileName("office.pc"));
        // A slash kept from the machine id would turn the name into a path that leaves the cache
        // folder.
        QVERIFY(!FrameCache::fileName("../../x").contains('/'));
        const QString good = jpegBase64(Qt::blue);
        QVERIFY(FrameCache::decodeNow(good));
        // QByteArray::fromBase64 skips characters it does not know unless told otherwise, so this
        // strictness has to be asked for or checked separately.
        QVERIFY(!FrameCache::decodeNow(good.left(40) + "\n" + good.mid(40)));  // a line break
        QVERIFY(!FrameCache::decodeNow(good.chopped(1)));                       // not a multiple of four
        // Correct base64 is not enough; the bytes must also decode as an image.
        QVERIFY(!FrameCache::decodeNow(QString::fromLatin1(QByteArray("not a picture").toBase64())));

        FrameCache& cache = account->frames();
        cache.save(QByteArray::fromBase64(good.toLatin1()), "office-pc", "2026-01-01T10:00:00Z");
        // A load straight after the save must already find the picture, and it brings back the
        // time that was saved with it.
        const auto loaded = cache.load("office-pc").result();
        QVERIFY(loaded);
        QCOMPARE(loaded->at, QStringLiteral("2026-01-01T10:00:00Z"));
        QVERIFY(!cache.load("office.pc").result());
        // The mask keeps only the read bits for group and others, and an empty result means
        // neither is set.
        QCOMPARE(QFile(cache.filePath("office-pc")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // Another account must never see this one's screens.
        const QString path = cache.filePath("office-pc");
        QVERIFY(world->signOut());
        QVERIFY(!QFile::exists(path));
        // The pictures are files but their times are kept in the preferences, so signing out has
        // to clear both places.
        QVERIFY(world->context().preferences().keys(FrameCache::atKeyPrefix).isEmpty());
    }

    void watchesTheFirstLiveMachineAndPaintsItsPicture() {
        // The id holds query characters: it must arrive as one value.
        const QString id = QStringLiteral("a&b=c+d");
        // The first entry is not live, so the view has to pass over it and choose the second.
        service().on("GET", listPath, Response::json(listJson({{"asleep", false}, {id, true}})));
        auto frames = std::make_shared<std::atomic<int>>(0);
        // Escaped, the id is a%26b%3Dc%2Bd. Unescaped, "&" would end the value after "a" and "+"
        // could be read as a space, so the request would not match this route.
        service().on("GET", listPath + QStringLiteral("?machine=a%26b%3Dc%2Bd"), [frames, id](const FakeService::Request&) {
            // The handler holds its own share of the counter, since the service lives until
            // cleanup(), after this function's locals are gone.
            ++*frames;
            return Response::json(rowJson(id, true, "2026-01-01T10:00:00Z", "agent", jpegBase64(Qt::green)));
        });
        auto view = makeView();
        QTRY_VERIFY(!view->image().isNull());
        QCOMPARE(view->machine(), std::optional<QString>(id));
        QCOMPARE(view->statusText(), QStringLiteral("The bot is working"));
        QCOMPARE(view->title(), account->model().botName(account->model().mainBotID()) + " on " + id);
        QVERIFY(view->pictureArea()->overlay().working);
        // The picture takes the keys and says what its chips say.
        QCOMPARE(view->pictureArea()->focusPolicy(), Qt::StrongFocus);
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(view->pictureArea());
        QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Live screen"));
        QVERIFY2(picture->text(QAccessible::Description).startsWith(QStringLiteral("The bot is working, ")),
                 qPrintable(picture->text(QAccessible::Description)));
        QCOMPARE(child<QAbstractButton>(view.get(), "live.control")->text(), QStringLiteral("Take control"));
        // Polled again at the live pace; a row with the same `at` leaves the picture as it was.
        const QImage first = view->image();
        QTRY_VERIFY(*frames >= 3);
        // QImage gives new pixel data a new cache key, so equal keys show that the picture was not
        // decoded and set again, which a comparison of colours could not tell.
        QCOMPARE(view->image().cacheKey(), first.cacheKey());

        // Reopened: the cached picture paints at once, marked as old, before any new row.
        service().on("GET", listPath + QStringLiteral("?machine=a%26b%3Dc%2Bd"), Response::json("{}", 500));
        // The first view is gone and the row now answers 500, so the picture below can only come
        // from the frame cache.
        view.reset();
        auto again = makeView();
        QTRY_VERIFY(!again->image().isNull());
        QVERIFY(again->statusText().startsWith(QStringLiteral("Last seen ")));
    }

    void emptyStatesSayWhy_data() {
        QTest::addColumn<Response>("list");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty list") << Response::json(R"({"screens":[]})")
                                    << QStringLiteral("No machine is showing its screen right now.");
        QTest::newRow("503 with words") << Response::json(R"({"error":"The screen relay is restarting now."})", 503)
                                        << QStringLiteral("The screen relay is restarting now.");
        // Words sent with a 500 are not shown, unlike those sent with a 503; the view falls back
        // to its general sentence.
        QTest::newRow("other failure") << Response::json(R"({"error":"Something broke here."})", 500)
                                       << QStringLiteral("No machine is showing its screen right now.");
    }
    void emptyStatesSayWhy() {
        QFETCH(Response, list);
        QFETCH(QString, text);
        service().on("GET", listPath, list);
        auto view = makeView();
        // loaded() turns true after a failed list as well, so waiting on it works for every row.
        QTRY_VERIFY(view->loaded());
        QCOMPARE(child<QLText>(view.get(), "live.emptyText")->text(), text);
        QVERIFY(!view->machine());
    }

    void takingControlFlipsAtOnceAndRevertsOnFailure() {
        serveOneLiveMachine(QStringLiteral("agent"));
        auto view = makeView();
        // Both the row and its picture have to be in before the row's route starts to fail, as no
        // later poll will bring them.
        QTRY_VERIFY(view->current() && !view->image().isNull());
        auto* button = child<QAbstractButton>(view.get(), "live.control");
        // From here the rows fail, so the next poll neither clears the problem nor replaces the row.
        service().on("GET", listPath + QStringLiteral("?machine=m"), Response::json("{}", 500));

        // The refusal is held until the area has grown to take the input row in.
        const auto refusal = FakeService::hold();
        service().on("POST", listPath, Response::json(R"({"error":"The bot is in the middle of a step."})", 409).held(refusal));
        // Each change of who drives is felt: the flip at once, and the way back.
        const int felt = world->kit().haptics().mediumImpactCount();
        button->click();
        // Checked with no wait while the answer is still held, so the new text can only come from
        // the click itself.
        QCOMPARE(button->text(), QStringLiteral("Hand back to the bot"));
        QCOMPARE(world->kit().haptics().mediumImpactCount(), felt + 1);
        // The opening motion has to end first. The run examined further down is then plainly the
        // one that closes the area again.
        QTRY_VERIFY(!QLTransition::running(child<QWidget>(view.get(), "live.controls")));
        refusal->release();
        QTRY_COMPARE(button->text(), QStringLiteral("Take control"));
        // One impact for the flip and one for the way back make two in all.
        QCOMPARE(world->kit().haptics().mediumImpactCount(), felt + 2);
        // The way back runs on the control motion too: the area gives up the input row on the spring.
        {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(child<QWidget>(view.get(), "live.controls"));
            QVERIFY(run);
            QCOMPARE(run->transition, QLTransition::Transition::size);
            QVERIFY(!run->atOnce);
            QCOMPARE(run->animation.response, 0.5);
            // A damping fraction of 1 is critical damping: the area settles without swinging past
            // its size.
            QCOMPARE(run->animation.dampingFraction, 1.0);
            QVERIFY(!child<QWidget>(view.get(), "live.type")->isVisible());
        }
        // The sentence has two parts: the view's own opening and the words the service sent with
        // the refusal.
        QCOMPARE(view->problem(), std::optional<QString>("Could not take control. The bot is in the middle of a step."));

        // An answer that is not a row is a failure too.
        service().on("POST", listPath, Response::json("{}"));
        button->click();
        // The button reads "Take control" both before the click and after the failure, so its text
        // cannot show that the answer has come; busy() can.
        QTRY_VERIFY(!view->busy());
        QVERIFY(view->problem()->startsWith(QStringLiteral("Could not take control. ")));
        // Some reason has to follow the fixed opening, but its wording is left open.
        QVERIFY(view->problem()->size() > QStringLiteral("Could not take control. ").size());

        service().on("POST", listPath, Response::json(rowJson("m", true, "2026-01-01T10:00:01Z", "owner", jpegBase64(Qt::red))));
        button->click();
        QTRY_VERIFY(view->hasControl() && !view->busy());
        // The row kept from the answer carries no picture, and the problem is gone.
        QVERIFY(!view->current()->frame);
        QVERIFY(!view->problem());
        // Two objects are equal only with the same keys and values, so this also rules out extra
        // fields. It looks at the last request because the two failed attempts were posted to the
        // same path.
        QCOMPARE(bodyOf(service().requests("POST", listPath).last()), (QJsonObject{{"machine", "m"}, {"action", "take"}}));
        QVERIFY(child<QWidget>(view.get(), "live.type")->isVisible());
    }

    void overlaysMoveOnTheSpringWhenWhoDrivesChanges_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("spring") << false;
        QTest::newRow("reduced motion") << true;
    }
    void overlaysMoveOnTheSpringWhenWhoDrivesChanges() {
        QFETCH(bool, reduced);
        // Set before the view is built, so the arrival of its first overlays follows the chosen
        // motion too.
        world->kit().desktop().setReduceMotionOverride(reduced);
        const QLMotion::Animation motion = LivePictureArea::overlayMotion();
        QCOMPARE(motion.isSpring, !reduced);
        if (reduced) {
            // Reduced motion uses a short timed animation of 180 ms in place of the spring.
            QCOMPARE(motion.durationMs, 180);
        } else {
            QCOMPARE(motion.response, 0.5);
            QCOMPARE(motion.dampingFraction, 1.0);
        }

        serveOneLiveMachine(QStringLiteral("agent"));
        auto view = makeView();
        LivePictureArea* picture = view->pictureArea();
        // The bot drives: the working chip has come in with the main bot's face; no frame.
        QTRY_VERIFY(picture->workingChip()->isVisible());
        QVERIFY(picture->workingChip()->findChild<BotView*>());
        QCOMPARE(QLTransition::lastRun(picture->workingChip())->transition, QLTransition::Transition::arrival);
        QCOMPARE(QLTransition::opacity(picture->border()), 0.0);

        // Taken: the button flips at once, the frame fades in and the chip leaves, on the overlay motion.
        // The rows fail from here, so no poll hands the computer back to the bot meanwhile.
        service().on("GET", listPath + QStringLiteral("?machine=m"), Response::json("{}", 500));
        // The answer stays held through the checks below, so the motions they find were started by
        // the click and not by the answer.
        const auto answer = FakeService::hold();
        service().on("POST", listPath,
                     Response::json(rowJson("m", true, "2026-01-01T10:00:01Z", "owner", jpegBase64(Qt::red))).held(answer));
        child<QAbstractButton>(view.get(), "live.control")->click();
        QVERIFY(view->hasControl());
        // Nothing here returns to the event loop after the click, so both runs must have been
        // started within it.
        for (QWidget* overlay : {picture->border(), picture->workingChip()}) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(overlay);
            QVERIFY(run);
            // The two overlays go opposite ways: the frame fades in, while the chip leaves.
            QCOMPARE(run->transition, overlay == picture->border() ? QLTransition::Transition::opacity : QLTransition::Transition::leave);
            QCOMPARE(run->animation.isSpring, !reduced);
            QCOMPARE(run->animation.durationMs, motion.durationMs);
        }
        QCOMPARE(QLTransition::opacity(picture->border()), 1.0);
        // The control area grows to take the input row in, and the button turns, on the same motion.
        for (const char* name : {"live.controls", "live.control"}) {
            const std::optional<QLTransition::Run> run = QLTransition::lastRun(child<QWidget>(view.get(), name));
            QVERIFY2(run, name);
            QCOMPARE(run->transition, qstrcmp(name, "live.controls") == 0 ? QLTransition::Transition::size
                                                                                : QLTransition::Transition::swap);
            if (run->atOnce) continue;  // a button drawn through an effect of its own takes its look at once
            QCOMPARE(run->animation.isSpring, !reduced);
            QCOMPARE(run->animation.durationMs, motion.durationMs);
        }
        // The exception for the button does not hold for the area, which has to be animated.
        QVERIFY(!QLTransition::lastRun(child<QWidget>(view.get(), "live.controls"))->atOnce);
        // The chip stays visible until its leaving motion has run out, hence the wait.
        QTRY_VERIFY(!picture->workingChip()->isVisible());
        answer->release();
        QTRY_VERIFY(!view->busy());
        // The owner's row confirms the early flip, so control stays where the click put it.
        QVERIFY(view->hasControl());

        // A double click moves the drawn zoom; the zoom the view keeps is the new one at once.
        view->toggleZoom();
        QCOMPARE(view->zoom(), 2.0);
        // The drawn zoom starts below the target and catches up later. This has to be read before
        // the event loop runs, or the motion could already have moved on.
        QVERIFY(picture->zoom() < 2.0);
        QTRY_COMPARE(picture->zoom(), 2.0);
        world->kit().desktop().setReduceMotionOverride(false);
    }

    void inputsArriveInOrderOneAtATime() {
        serveOneLiveMachine();
        // inFlight counts the handlers running now and most keeps the highest value it reached.
        // Two overlapping inputs would leave most at 2.
        struct Held {
            std::atomic<int> inFlight{0}, most{0};
        };
        auto held = std::make_shared<Held>();
        // The test answers the inputs one by one: an input sent before the one in flight is answered
        // would arrive while that one is held.
        const auto answerOne = service().gate();
        service().on("POST", inputPath, [held, answerOne](const FakeService::Request&) {
            held->most = std::max(held->most.load(), ++held->inFlight);
            // A wait that ends without being opened answers 503, which the view takes as a missing
            // relay, so a stall fails the test instead of passing as a success.
            const bool answered = answerOne->wait();
            --held->inFlight;
            return Response::empty(answered ? 204 : 503);
        });
        auto view = makeView();
        QTRY_VERIFY(view->hasControl() && !view->image().isNull());
        auto* field = child<QLineEdit>(view.get(), "live.type");
        field->setText("hello");
        view->sendTyped();
        // The field is emptied on sending and does not wait for the answer, so the owner can go on
        // typing.
        QCOMPARE(field->text(), QString());
        // The keys are symbol circles named for assistive technology by their key.
        for (const auto& [key, symbol] : {std::pair{"Return", SymbolName("return")}, std::pair{"Backspace", SymbolName("delete.left")}}) {
            auto* button = child<QLCapsuleButton>(view.get(), QStringLiteral("live.key.") + QLatin1String(key));
            QVERIFY(button->text().isEmpty() && button->symbol() == symbol);
            QCOMPARE(button->look(), QLCapsuleButton::Look::glass);
            QCOMPARE(button->accessibleName(), QLatin1String(key));
        }
        child<QAbstractButton>(view.get(), "live.key.Return")->click();
        // The point is worked out from the area's real size, because the layout decides that size.
        // The centre of the shown picture should arrive as one half both ways.
        const QRectF shown = LiveScreenGeometry::shownRect(QSizeF(view->pictureArea()->size()), QSizeF(view->image().size()), 1);
        QTest::mouseClick(view->pictureArea(), Qt::LeftButton, {}, shown.center().toPoint());
        child<QAbstractButton>(view.get(), "live.key.Backspace")->click();

        // Four inputs were made in a row: the text, Return, the click and Backspace. On each turn
        // one more has arrived and exactly one is open, so the rest must be waiting in the view.
        for (int answered = 0; answered < 4; ++answered) {
            QTRY_COMPARE(service().count("POST", inputPath), answered + 1);
            QCOMPARE(held->inFlight.load(), 1);
            answerOne->open();
        }
        const auto sent = service().requests("POST", inputPath);
        QCOMPARE(bodyOf(sent[0]), (QJsonObject{{"machine", "m"}, {"kind", "type"}, {"text", "hello"}}));
        QCOMPARE(bodyOf(sent[1]), (QJsonObject{{"machine", "m"}, {"kind", "key"}, {"key", "Return"}}));
        QCOMPARE(bodyOf(sent[2]).value("kind").toString(), QStringLiteral("click"));
        // The mouse position is rounded to a whole pixel, so the value can be slightly off one
        // half. The tolerance takes that in.
        QVERIFY(qAbs(bodyOf(sent[2]).value("x").toDouble() - 0.5) < 0.01);
        QCOMPARE(bodyOf(sent[3]).value("key").toString(), QStringLiteral("Backspace"));
        QCOMPARE(held->most.load(), 1);
        // A delivered input marks input as live. The last answer may still be on its way here,
        // hence the wait.
        QTRY_COMPARE(view->inputLive(), std::optional<bool>(true));
    }

    void failedTextComesBackAheadOfWhatWasTypedSince() {
        serveOneLiveMachine();
        const auto refusing = FakeService::hold();
        service().on("POST", inputPath, Response::json(R"({"error":"The relay dropped it."})", 400).held(refusing));
        auto view = makeView();
        QTRY_VERIFY(view->hasControl() && !view->image().isNull());
        // With the rows failing from here, a poll cannot clear the problem before it is read.
        service().on("GET", listPath + QStringLiteral("?machine=m"), Response::json("{}", 500));
        auto* field = child<QLineEdit>(view.get(), "live.type");
        field->setText("first ");
        view->sendTyped();
        // The first text has to be in flight before more is typed; otherwise the test would not
        // show the two meeting.
        QTRY_COMPARE(refusing->waiting(), 1);
        field->setText("second");
        refusing->release();
        // "first " keeps its trailing space and goes in front of "second", so the words read in
        // the order they were typed.
        QTRY_COMPARE(field->text(), QStringLiteral("first second"));
        QTRY_COMPARE(view->problem(), std::optional<QString>("The relay dropped it."));
        // A 400 refuses this one input and says nothing about the relay, so inputLive() stays
        // undecided; a 503 would make it false.
        QCOMPARE(view->inputLive(), std::optional<bool>());
    }

    void aMissingRelayStopsInput() {
        serveOneLiveMachine();
        service().on("POST", inputPath, Response::json(R"({"error":"No relay."})", 503));
        auto view = makeView();
        QTRY_VERIFY(view->hasControl());
        view->sendKey("Return");
        // A 503 on an input is read as "no relay": the note appears and the input row goes away,
        // although the owner still has control.
        QTRY_COMPARE(view->inputLive(), std::optional<bool>(false));
        QVERIFY(child<QWidget>(view.get(), "live.relayNote")->isVisible());
        QVERIFY(!child<QWidget>(view.get(), "live.type")->isVisible());
        // Once the relay is known to be missing, later keys and taps are dropped in the view, so
        // the count stays at the one request that found out.
        view->sendKey("Backspace");
        view->tapPicture(QPointF(400, 300));
        QCOMPARE(service().count("POST", inputPath), 1);
        // The relay note already explains the state, so the 503 is not reported as a problem as
        // well.
        QVERIFY(!view->problem());
    }

    // Inputs queued behind a slow one are the owner's while the owner drives: handing back drops them,
    // and only what the owner sends after taking control again goes out.
    void handingBackDropsWhatWasNotSent() {
        serveOneLiveMachine();
        const auto answerFirst = service().gate();
        auto asked = std::make_shared<std::atomic<int>>(0);
        service().on("POST", inputPath, [answerFirst, asked](const FakeService::Request&) {
            // Only the first input waits. Any later one is answered at once, so a leftover key
            // that slipped out would be logged and found in the list at the end.
            if (++*asked == 1) answerFirst->wait();
            return Response::empty(204);
        });
        auto view = makeView();
        QTRY_VERIFY(view->hasControl() && !view->image().isNull());
        // Return goes to the service and is held there, while Backspace and Tab queue up behind
        // it.
        view->sendKey("Return");
        view->sendKey("Backspace");
        view->sendKey("Tab");
        QTRY_COMPARE(asked->load(), 1);

        // The polled picture says who drives, as the answers do.
        service().on("GET", listPath + QStringLiteral("?machine=m"),
                     Response::json(rowJson("m", true, "2026-01-01T10:00:01Z", "agent", jpegBase64(Qt::red))));
        service().on("POST", listPath, Response::json(rowJson("m", true, "2026-01-01T10:00:01Z", "agent")));
        view->toggleControl();
        // The hand-back completes while Return is still unanswered, so requests about who drives
        // do not wait in the input queue.
        QTRY_VERIFY(!view->hasControl() && !view->busy());
        // Opened only after control has gone. This is the moment the queue would move on to
        // Backspace if it had been kept.
        answerFirst->open();

        service().on("GET", listPath + QStringLiteral("?machine=m"),
                     Response::json(rowJson("m", true, "2026-01-01T10:00:02Z", "owner", jpegBase64(Qt::red))));
        service().on("POST", listPath, Response::json(rowJson("m", true, "2026-01-01T10:00:02Z", "owner")));
        view->toggleControl();
        QTRY_VERIFY(view->hasControl() && !view->busy());
        view->sendKey("Escape");
        // Inputs go out in order, so once Escape has arrived, a leftover Backspace or Tab would
        // already be listed ahead of it.
        QTRY_VERIFY(!service().requests("POST", inputPath).isEmpty() &&
                    bodyOf(service().requests("POST", inputPath).last()).value("key") == QStringLiteral("Escape"));
        QStringList keys;
        for (const auto& sent : service().requests("POST", inputPath)) keys << bodyOf(sent).value("key").toString();
        // Return had left before the hand-back and cannot be recalled; the two keys behind it are
        // gone.
        QCOMPARE(keys, (QStringList{"Return", "Escape"}));
    }

    void nothingIsSentWhileTheBotDrives() {
        serveOneLiveMachine(QStringLiteral("agent"));
        auto view = makeView();
        // The picture must be in first. Without one the tap might be ignored for want of a picture
        // and not because the bot drives.
        QTRY_VERIFY(view->current() && !view->image().isNull());
        view->tapPicture(QPointF(400, 300));
        view->sendKey("Return");
        QCOMPARE(service().count("POST", inputPath), 0);
    }
};

// The remote desktop: the viewer's address, the session endpoint's rule, and the sheet's phases.
class TestDeskSessions : public QObject {
    Q_OBJECT
    std::unique_ptr<AppWorld> world;
    // Borrowed from world, as in the class above.
    AccountSession* account = nullptr;
    // Holds the viewer script and the file it writes, and is removed with them after each test.
    std::unique_ptr<QTemporaryDir> folder;
    QString viewer;

    FakeService& service() { return world->service(); }
    // Copies the account's links and replaces only the session endpoint, keeping its base and
    // tokens. With no argument the endpoint is /session on the local service.
    API deskAPI(QUrl endpoint = {}) {
        API::Links links = account->api().links();
        links.deskSession = endpoint.isEmpty() ? QUrl(service().base().toString() + "/session") : endpoint;
        return API(account->api().base(), account->api().tokens(), links);
    }
    // The token is made of characters that mean something in a URL, so a missing or doubled escape
    // on the way to the viewer changes it and is noticed.
    QByteArray ticket(const QString& page) {
        return QJsonDocument(QJsonObject{{"machine", "desk-1"}, {"token", "t+k/=&?"}, {"page", page}}).toJson();
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        account = world->signIn();
        QVERIFY(account);
        // A stand-in viewer: keeps what it is given on standard input, and runs until it ends.
        folder = std::make_unique<QTemporaryDir>();
        viewer = folder->filePath("viewer");
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each line read is added to a file named after the script with ".got" at the end. The
        // loop ends when standard input closes, so the process lives as long as its session holds
        // the pipe open.
        script.write("#!/bin/sh\nwhile IFS= read -r line; do echo \"$line\" >> \"$0.got\"; done\n");
        // Closing writes the buffered script out before anything tries to start it.
        script.close();
        // Without the execute permission the script could not be started as a program.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void cleanup() {
        account = nullptr;
        world.reset();
        folder.reset();
    }

    void viewerAddressHoldsTheFiveItems() {
        DeskTicket t;
        t.token = QStringLiteral("a+b/c=&d?e");
        // The page brings a query of its own, with a path item among others. Exactly five items
        // are expected below, so the old query has to be replaced and not added to.
        t.page = QStringLiteral("https://desk.example.com/vnc.html?old=1&path=x");
        const auto url = t.pageURL(QUrl("https://desk.example.com/session"));
        QVERIFY(url);
        // The query is split while still escaped, so that the "&" inside the token does not cut
        // the path item in two; each item is decoded afterwards.
        const QUrlQuery query(url->query(QUrl::FullyEncoded));
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 5);
        const QStringList names{"path", "autoconnect", "resize", "scale", "view_only"};
        // After a single decoding the token reads as it was given, so it is escaped once as part
        // of the path item and not a second time inside it.
        const QStringList values{"websockify?token=a+b/c=&d?e", "true", "scale", "true", "false"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(items[i].first, names[i]);
            QCOMPARE(items[i].second, values[i]);
        }
        QCOMPARE(url->host(), QStringLiteral("desk.example.com"));

        // Never in clear text: plain http only on the loopback origin the ticket came from.
        t.page = QStringLiteral("http://desk.example.com/vnc.html");
        QVERIFY(!t.pageURL(QUrl("https://desk.example.com/session")));
        t.page = QStringLiteral("http://127.0.0.1:4000/viewer");
        QVERIFY(t.pageURL(QUrl("http://127.0.0.1:4000/session")));
        // The port is part of the origin: a page on 4000 does not match a ticket from 5000, though
        // both are on loopback.
        QVERIFY(!t.pageURL(QUrl("http://127.0.0.1:5000/session")));
        // These words parse as a relative path with no scheme or host, so no address can be made
        // from them.
        t.page = QStringLiteral("not a page");
        QVERIFY(!t.pageURL(QUrl("https://desk.example.com/session")));
    }

    void theTokenGoesOnlyToTheConfiguredSecureEndpoint_data() {
        QTest::addColumn<QUrl>("endpoint");
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QUrl("https://desk.example.com/session") << QUrl("https://api.example.com") << true;
        QTest::newRow("http remote") << QUrl("http://desk.example.com/session") << QUrl("https://api.example.com") << false;
        // Loopback over plain http passes only when the service is on loopback too, so this row
        // fails and the next one passes.
        QTest::newRow("loopback, service remote") << QUrl("http://127.0.0.1:9/session") << QUrl("https://api.example.com") << false;
        // The ports differ, 9 and 8, and this is still allowed. The rule for the viewer's page is
        // narrower and wants the same port.
        QTest::newRow("loopback, service loopback") << QUrl("http://127.0.0.1:9/session") << QUrl("http://127.0.0.1:8") << true;
        QTest::newRow("none") << QUrl() << QUrl("https://api.example.com") << false;
        // User info in the address rules the endpoint out even over https.
        QTest::newRow("user info") << QUrl("https://a:b@desk.example.com/session") << QUrl("https://api.example.com") << false;
    }
    void theTokenGoesOnlyToTheConfiguredSecureEndpoint() {
        QFETCH(QUrl, endpoint);
        QFETCH(QUrl, base);
        QFETCH(bool, allowed);
        QCOMPARE(API::acceptableDeskEndpoint(endpoint, base), allowed);
    }

    void opensAfterSettingUpAndKeepsTheSessionWhenClosed() {
        // A 503 whose words contain "setting up" in either case means "ask again". The first two
        // answers match, one at its start and one in the middle, and the third brings the ticket.
        service().onSequence("POST", "/session",
                             {Response::json(R"({"error":"Setting up your desktop."})", 503),
                              Response::json(R"({"error":"Still setting up the desk."})", 503),
                              Response::json(ticket(service().base().toString() + "/viewer?x=1"))});
        // Declared before the views that refer to it, so it is destroyed after them.
        DeskSessions sessions(viewer, account->business());
        // "Setting up" lasts only between two quick answers: what the view said is kept as it says it.
        QStringList said;
        auto view = std::make_unique<DeskSessionView>(deskAPI(), sessions, "ops", "Ops", 20);
        connect(view.get(), &DeskSessionView::changed, this, [&] {
            // The check on view covers signals sent while it is being destroyed: reset() empties
            // the pointer before it deletes the object.
            if (view && view->settingUp()) said << child<QLabel>(view.get(), "desk.openingText")->text();
        });
        QTRY_COMPARE(view->phase(), DeskSessionView::Phase::open);
        QVERIFY(!said.isEmpty());
        QVERIFY(said.first().startsWith(QStringLiteral("Setting up ")));
        // Two requests to wait out the setting up and one for the ticket.
        QCOMPARE(service().count("POST", "/session"), 3);
        const auto sent = service().requests("POST", "/session").last();
        QVERIFY(sent.header("authorization").startsWith(QStringLiteral("Bearer ")));
        QCOMPARE(view->title(), QStringLiteral("Computer"));
        // Sessions are looked up by bot and listed by the machine name from the ticket.
        QCOMPARE(sessions.machines("ops"), QStringList{"desk-1"});

        // The address reached the viewer on standard input, with the token.
        // The file exists from the moment the stand-in opens it: the line is there once it ends.
        auto readGot = [&] {
            QFile got(viewer + ".got");
            return got.open(QIODevice::ReadOnly) ? got.readAll() : QByteArray();
        };
        QTRY_VERIFY(readGot().endsWith('\n'));
        const QUrl address(QString::fromUtf8(readGot()).trimmed());
        QCOMPARE(QUrlQuery(address).queryItemValue("path", QUrl::FullyDecoded), QStringLiteral("websockify?token=t+k/=&?"));

        // Closed and opened again: the same session, no request.
        view.reset();
        auto again = std::make_unique<DeskSessionView>(deskAPI(), sessions, "ops", "Ops", 20);
        // Checked without a wait: the new view finds the session while it is being built.
        QCOMPARE(again->phase(), DeskSessionView::Phase::open);
        QCOMPARE(again->title(), QStringLiteral("Computer"));
        QCOMPARE(service().count("POST", "/session"), 3);

        // Reconnect ends the old session first; end removes it.
        service().on("POST", "/session", Response::json(ticket(service().base().toString() + "/viewer")));
        again->reconnect();
        QTRY_COMPARE(again->phase(), DeskSessionView::Phase::open);
        QCOMPARE(service().count("POST", "/session"), 4);
        // Still one entry and not two, so the new session took the old one's place.
        QCOMPARE(sessions.machines("ops").size(), 1);
        again->endSession();
        QVERIFY(sessions.machines("ops").isEmpty());
    }

    // Closed during "Opening…": the ticket request is cancelled and no viewer starts, even when the
    // ticket arrives after all.
    void closingTheSheetWhileOpeningOpensNothing() {
        const auto answerFirst = service().gate();
        auto asked = std::make_shared<std::atomic<int>>(0);
        // Built ahead and captured by value, so the handler calls nothing on the test object.
        const QByteArray answer = ticket(service().base().toString() + "/viewer");
        service().on("POST", "/session", [answerFirst, asked, answer](const FakeService::Request&) {
            // Only the first request waits; the second bot's request is answered at once.
            if (++*asked == 1) answerFirst->wait();
            return Response::json(answer);
        });
        DeskSessions sessions(viewer, account->business());
        // The QPointer turns null if the dialog is deleted elsewhere, which keeps the delete at
        // the end from running twice.
        QPointer<QDialog> sheet = DeskSessionView::sheet(deskAPI(), sessions, "ops", "Ops", 20, nullptr);
        sheet->show();
        // The request has to have reached the service before the sheet closes, or there would be
        // no late ticket to ignore.
        QTRY_COMPARE(asked->load(), 1);
        QCOMPARE(sheet->findChild<DeskSessionView*>()->phase(), DeskSessionView::Phase::opening);
        sheet->reject();
        answerFirst->open();

        // Another bot's sheet opens through the same store once the first answer was long sent.
        std::unique_ptr<QDialog> other(DeskSessionView::sheet(deskAPI(), sessions, "ada", "Ada", 20, nullptr));
        // The second sheet's full round trip gives the first ticket time to arrive, so the empty
        // list for "ops" below means more than "not yet".
        QTRY_COMPARE(sessions.machines("ada"), QStringList{"desk-1"});
        QVERIFY(sessions.machines("ops").isEmpty());
        // The closed sheet never left the opening phase, so the late ticket did not reach it.
        QCOMPARE(sheet->findChild<DeskSessionView*>()->phase(), DeskSessionView::Phase::opening);
        delete sheet.data();
    }

    void failuresSayWhat_data() {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("text");
        // The service's "No." is replaced: 403, 404 and 401 each have a fixed sentence.
        QTest::newRow("403") << Response::json(R"({"error":"No."})", 403) << "Only the owner of this workspace can open its computer.";
        QTest::newRow("404") << Response::json("{}", 404) << "This computer is not set up yet.";
        QTest::newRow("401") << Response::json("{}", 401) << "Sign in again to open this computer.";
        // Without "setting up" in its words a 503 is final, and those words are shown as they are.
        QTest::newRow("503 other words") << Response::json(R"({"error":"The desk service is down for now."})", 503)
                                         << "The desk service is down for now.";
        // The status is fine but the ticket cannot be used, so a missing token counts as an
        // unreadable answer.
        QTest::newRow("no token") << Response::json("{\"machine\":\"d\",\"page\":\"https:\\/\\/x.example\\/v\"}")
                                  << "The server sent something unreadable.";
        // The same goes for a plain http page away from loopback, for which pageURL() gives no
        // address.
        QTest::newRow("page not https") << Response::json("{\"machine\":\"d\",\"token\":\"t\",\"page\":\"http:\\/\\/x.example\\/v\"}")
                                        << "The server sent something unreadable.";
    }
    void failuresSayWhat() {
        QFETCH(Response, answer);
        QFETCH(QString, text);
        service().on("POST", "/session", answer);
        DeskSessions sessions(viewer, account->business());
        DeskSessionView view(deskAPI(), sessions, "ops", "Ops", 20);
        QTRY_COMPARE(view.phase(), DeskSessionView::Phase::failed);
        QCOMPARE(view.problem(), std::optional<QString>(text));
        QCOMPARE(child<QLabel>(&view, "desk.failedText")->text(), text);
        QVERIFY(sessions.machines("ops").isEmpty());
        // None of these answers is asked for again, so one request is all there is.
        QCOMPARE(service().count("POST", "/session"), 1);
    }

    void settingUpGivesUpAfterTwelveRequests() {
        // Capitals match as well, so this answer keeps the view asking until its limit.
        service().on("POST", "/session", Response::json(R"({"error":"SETTING UP the desk."})", 503));
        DeskSessions sessions(viewer, account->business());
        DeskSessionView view(deskAPI(), sessions, "ops", "Ops", 5);
        QTRY_COMPARE(view.phase(), DeskSessionView::Phase::failed);
        // The twelve include the first request, so there are eleven repeats.
        QCOMPARE(service().count("POST", "/session"), 12);
        // When the view gives up, the service's last words become the problem shown.
        QCOMPARE(view.problem(), std::optional<QString>("SETTING UP the desk."));
    }

    void nothingIsSentToAnInsecureEndpointAndAMissingViewerIsSaid() {
        DeskSessions sessions(viewer, account->business());
        // Plain http to a host that is not loopback is what acceptableDeskEndpoint() turns down,
        // and the view words it like an unreadable ticket.
        DeskSessionView refused(deskAPI(QUrl("http://desk.example.com/session")), sessions, "ops", "Ops", 5);
        QTRY_COMPARE(refused.phase(), DeskSessionView::Phase::failed);
        QCOMPARE(refused.problem(), std::optional<QString>("The server sent something unreadable."));

        service().on("POST", "/session", Response::json(ticket(service().base().toString() + "/viewer")));
        // The ticket is good here, so the failure comes from starting a program at a path where no
        // file exists.
        DeskSessions none(folder->filePath("missing"), account->business());
        DeskSessionView missing(deskAPI(), none, "ops", "Ops", 5);
        QTRY_COMPARE(missing.phase(), DeskSessionView::Phase::failed);
        QCOMPARE(missing.problem(), std::optional<QString>("The remote desktop viewer is not installed on this computer."));
    }

    // The real viewer program shows a page of the local server in the web engine (offscreen, software
    // drawing), having read its address from standard input.
    void theViewerLoadsThePageItIsGiven() {
#ifndef QL_REMOTE_VIEW_BINARY
        // The build defines the macro as the viewer's path; without it there is no program to
        // start.
        QSKIP("the viewer program is not built here");
#else
        service().on("GET", "/viewer", Response{200, "<html><body><h1>Desk</h1></body></html>", "text/html"});
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These settings let the web engine run with no display, no graphics hardware and no
        // sandbox, which a test machine or container may not offer. They have to be in place
        // before start(), as a running process keeps the environment it was given.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        process.setProcessEnvironment(environment);
        // The engine may write messages to standard error. Kept apart, they cannot mix with the
        // line read from standard output.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(QL_REMOTE_VIEW_BINARY), QStringList{});
        QVERIFY(process.waitForStarted(10000));
        // The newline completes the line that the viewer waits for. The query is escaped once, as
        // pageURL() does it.
        process.write(service().base().toEncoded() + "/viewer?path=websockify%3Ftoken%3Dabc\n");
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), QLTest::waitMs);
        // The viewer reports on standard output once the page is in, which gives the test
        // something to wait for.
        QCOMPARE(process.readLine().trimmed(), QByteArray("loaded"));
        QCOMPARE(service().count("GET", "/viewer"), 1);
        // The command line never held the address.
        QVERIFY(process.arguments().isEmpty());
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(20000));
#endif
    }

    void theAccountNoticeEndsEverySession() {
        service().on("POST", "/session", Response::json(ticket(service().base().toString() + "/viewer")));
        // The notices are passed in here only; the other tests build their sessions without them.
        DeskSessions sessions(viewer, account->business(), &world->context().notices());
        DeskSessionView view(deskAPI(), sessions, "ops", "Ops", 5);
        QTRY_COMPARE(view.phase(), DeskSessionView::Phase::open);
        world->context().notices().post(NoticeName::unauthorized);
        // Neither the view nor the test ends the session, so the notice alone must have emptied
        // the list.
        QTRY_VERIFY(sessions.machines("ops").isEmpty());
    }
};

QL_TEST(TestLiveScreen)
QL_TEST(TestDeskSessions)
#include "tst_LiveScreen.moc"
