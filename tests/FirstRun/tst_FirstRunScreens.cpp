// The first-run screens over a store that talks to a local service: the header per screen and mode,
// Escape and Return, the name limit, the face's tap and swipe, the paste rule, file notes and drops,
// the work screen's failure table and its name save, and the welcome flow's stages; the face's glide
// and entrance, the stage rows' and counts' transitions, and the "Add a photo" choice.

#include "Quorlith/BotFace/BotView.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/FirstRun/BirthScreen.h"
#include "Quorlith/FirstRun/FirstRunPieces.h"
#include "Quorlith/FirstRun/FirstRunView.h"
#include "Quorlith/FirstRun/ShowScreen.h"
#include "Quorlith/FirstRun/WelcomeFlow.h"
#include "Quorlith/FirstRun/WorkScreen.h"
#include "Quorlith/Service/Session.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/FirstRun/FirstRunRig.h"
#include "tests/support/AppWorld.h"
#include "tests/support/KitTest.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A root over the rig's store, shown, with counters for its ways out.
struct Screens {
    // Members are destroyed in reverse order, so the view, which is built over the kit and the
    // rig's store, goes before both. Keep it the last member.
    FirstRunRig rig;
    std::unique_ptr<UiKit> kit = makeTestKit();
    // Goes up when the root reports that the person leaves, by Later or by Escape; tests compare
    // it to prove that a key did or did not leave.
    int left = 0;
    int saved = 0;
    int signIns = 0;
    // The view asks for this through a callback, so changing it shows only after refreshHeader.
    bool busy = false;
    std::unique_ptr<FirstRunView> view;

    // The store is started before the view exists, so the view is built over a store that is
    // already in its mode. The callbacks capture this, so the object must stay where it is while
    // the view lives.
    void open(FirstRunStore::Mode mode, bool withSignIn = true) {
        rig.store->start(mode, {});
        FirstRunViewNeeds needs{*kit, *rig.store};
        // Only the signed-in mode has a business to work on; signed out, the pointer is null.
        needs.business = mode == FirstRunStore::Mode::signedIn ? rig.business.get() : nullptr;
        needs.onLeave = [this] { ++left; };
        needs.onSaveBot = [this] { ++saved; };
        // Leaving the callback empty is how a test describes a root with no way to sign in, and
        // the header then has no such button.
        if (withSignIn) needs.onSignIn = [this] { ++signIns; };
        needs.signInBusy = [this] { return busy; };
        view = std::make_unique<FirstRunView>(std::move(needs));
        view->resize(900, 700);
        view->show();
        // Focus and key tests need the active window, so open waits for activation as well as for
        // exposure.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    // The cast gives null while another screen is up, so the call both fetches a screen and tells
    // whether the change to it has happened.
    template <class Screen>
    Screen* screen() const { return qobject_cast<Screen*>(view->screen()); }
    // Opens signed in and moves on to the show screen (in sentence mode when asked).
    ShowScreen* showScreen(bool sentence) {
        open(FirstRunStore::Mode::signedIn);
        // The mode is set before the screen changes, so the show screen is built in it and no mode
        // transition runs first.
        rig.store->setUseSentence(sentence);
        rig.store->setScreen(FirstRunStore::Screen::show);
        // On a timeout the result is null, and the caller's QVERIFY fails the test before the
        // pointer is used.
        if (!QTest::qWaitFor([this] { return screen<ShowScreen>() != nullptr; }, QLTest::waitMs)) return nullptr;
        return screen<ShowScreen>();
    }
    QWidget* named(const QString& id) const { return view->findChild<QWidget*>(id); }
    // A widget that does not exist counts as not shown. Visibility is measured up to the view, so
    // a hidden parent in between hides it too.
    bool shows(const QString& id) const {
        QWidget* widget = named(id);
        return widget && widget->isVisibleTo(view.get());
    }
};

// The desktop's reduce-motion setting for one test, off again after it.
struct ReducedMotion {
    UiKit& kit;
    // Declare it after the Screens whose kit it takes: it is then destroyed first, while the kit
    // still exists to take the override back.
    explicit ReducedMotion(UiKit& uiKit) : kit(uiKit) { kit.desktop().setReduceMotionOverride(true); }
    ~ReducedMotion() { kit.desktop().setReduceMotionOverride(std::nullopt); }
};

// A read that stays under way: the quick start is never answered while the test runs.
void holdTheRead(FirstRunRig& rig) {
    rig.server.on(QStringLiteral("POST"), QStringLiteral("/api/world/quick-start"), FakeService::Response::json("{}").held(FakeService::hold()));
}

// The signed-in first run reading "We bake bread" through the sentence, its read held by the service.
void startHeldReading(Screens& s) {
    // The held answer must be in place before startReading sends the request, so this comes first.
    holdTheRead(s.rig);
    s.open(FirstRunStore::Mode::signedIn);
    s.rig.store->setAbout(QStringLiteral("We bake bread"));
    s.rig.store->setUseSentence(true);
    s.rig.store->startReading();
}

// Builds a found row whose text is the count and the key: found("offers", 12) reads "12 offers"
// and is shown under the id "found.offers".
FirstRunRow found(const QString& key, qint64 count) {
    FirstRunRow row;
    row.value = FirstRunRow::Found{key, QString::number(count) + QStringLiteral(" ") + key, QStringLiteral("tag"), count, {}, {}, {}};
    return row;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    QFile file(dir.filePath(name));
    // An empty path marks a file that could not be made. Otherwise the file closes as the function
    // returns, so its bytes are on the disk before a test passes the path on.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(data);
    return file.fileName();
}

}

// A slot that needs the root makes its own Screens, so the store, the service and the counters
// start fresh. The clipboard is shared by the process, so a slot that pastes sets it first.
class TestFirstRunScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerPerScreenAndMode_data() {
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("withSignIn");
        // The number is the value of FirstRunStore::Screen: 0 is birth, 1 show and 2 work, the
        // order the list of root names below relies on.
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("back");
        QTest::newRow("signed in, birth: Later only") << false << true << 0 << false << false;
        QTest::newRow("signed out, birth: Sign in") << true << true << 0 << true << false;
        // Being signed out is not enough for the Sign in button; the root must also have been
        // given the action.
        QTest::newRow("signed out without a sign-in action") << true << false << 0 << false << false;
        QTest::newRow("signed out, show: Back, no Sign in") << true << true << 1 << false << true;
        QTest::newRow("signed in, work: Back") << false << true << 2 << false << true;
    }
    void headerPerScreenAndMode() {
        QFETCH(bool, signedOut);
        QFETCH(bool, withSignIn);
        QFETCH(int, screen);
        Screens s;
        s.open(signedOut ? FirstRunStore::Mode::signedOut : FirstRunStore::Mode::signedIn, withSignIn);
        s.rig.store->setScreen(FirstRunStore::Screen(screen));
        QTRY_VERIFY(s.view->screen());
        // QTEST compares with the row's value in the named column, which is why signIn and back
        // are not fetched above.
        QTEST(s.view->signInButton()->isVisibleTo(s.view.get()), "signIn");
        QTEST(s.view->backButton()->isVisibleTo(s.view.get()), "back");
        // Back is a plain chevron at the body size in a 44 x 44 click area.
        const auto* back = qobject_cast<const QLIconButton*>(s.view->backButton());
        QVERIFY(back);
        QCOMPARE(back->symbolPointSize(), qreal(QLFont::body().pixelSize()));
        QCOMPARE(back->size(), QSize(44, 44));
        // Later is expected in every row, whatever the mode and the screen.
        QVERIFY(s.view->laterButton()->isVisibleTo(s.view.get()));
        // The index is the screen's number, so the order here must follow the enum.
        static const char* const roots[] = {"firstrun.birth", "firstrun.show", "firstrun.work"};
        QCOMPARE(s.view->objectName(), QLatin1String(roots[screen]));
        s.busy = true;
        s.view->refreshHeader();
        // Checked in all rows, so the button has to be off while busy even where it is hidden.
        QVERIFY(!s.view->signInButton()->isEnabled());
    }

    void escapeIsLaterAndReturnPressesAnEnabledPrimary() {
        Screens s;
        s.open(FirstRunStore::Mode::signedOut);
        auto* birth = s.screen<BirthScreen>();
        QVERIFY(birth);
        // Three blanks are no name: the primary turns off, and Return, which presses only an
        // enabled primary, leaves the screen as it is.
        birth->nameField()->setText(QStringLiteral("   "));
        QVERIFY(!birth->primaryButton()->isEnabled());
        QTest::keyClick(birth->nameField(), Qt::Key_Return);
        QCOMPARE(s.rig.store->screen(), FirstRunStore::Screen::birth);
        birth->nameField()->setText(QStringLiteral("  Pip "));
        // The title uses the trimmed name at once, while the field still holds the blanks.
        QCOMPARE(birth->title()->text(), QStringLiteral("I am Pip."));
        QTest::keyClick(birth->nameField(), Qt::Key_Return);
        QCOMPARE(s.rig.store->screen(), FirstRunStore::Screen::show);
        // Confirming stores the trimmed name: "  Pip " becomes "Pip".
        QCOMPARE(s.rig.store->botName(), QStringLiteral("Pip"));
        // The store changes its screen at once but the view may follow later, so the widget is
        // waited for.
        QTRY_VERIFY(s.screen<ShowScreen>());
        // Go stays off with nothing to read: Return does nothing.
        QTest::keyClick(s.view.get(), Qt::Key_Return);
        QCOMPARE(s.rig.store->screen(), FirstRunStore::Screen::show);
        // Escape sent to the screen must reach the root, which stops the store and reports leaving
        // exactly once.
        QTest::keyClick(s.view->screen(), Qt::Key_Escape);
        QVERIFY(!s.rig.store->active());
        QCOMPARE(s.left, 1);
    }

    void theNameIsCutTo24Characters() {
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        QLineEdit* field = s.screen<BirthScreen>()->nameField();
        field->clear();
        field->setFocus();
        // Typed one at a time: 30 are sent, and the last six must be refused.
        QTest::keyClicks(field, QString(30, QLatin1Char('a')));
        QCOMPARE(field->text(), QString(24, QLatin1Char('a')));
        // Pasted: characters a reader sees, not code units.
        field->clear();
        QString hearts;
        // One of these is a single visible character made of two code points, or four UTF-16
        // units. The 24 that may stay are 96 units, and a limit of 24 units would keep only six.
        for (int i = 0; i < 30; ++i) hearts += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
        field->insert(hearts);
        QCOMPARE(graphemeCount(field->text()), 24);
        // The store must get the cut text, not the pasted one.
        QCOMPARE(s.rig.store->botName(), field->text());
    }

    void faceTapAndSwipe() {
        // The point is the movement from press to release. A few pixels are a tap (0), 40 to the
        // left is one shape forward (1), 40 to the right one back (-1), and a mostly vertical
        // movement is no gesture.
        QCOMPARE(BirthScreen::gesture(QPoint(3, 2)), std::optional<int>(0));
        QCOMPARE(BirthScreen::gesture(QPoint(-40, 5)), std::optional<int>(1));
        QCOMPARE(BirthScreen::gesture(QPoint(40, -5)), std::optional<int>(-1));
        QCOMPARE(BirthScreen::gesture(QPoint(20, -40)), std::optional<int>());

        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        // A fixed start makes the result of the swipe exact: the shape after "cat" is "circle".
        s.rig.store->setBotShape(QStringLiteral("cat"));
        BotView* face = s.view->face();
        // The middle is taken from the face's size, so the layout must have given it one.
        QTRY_VERIFY(face->isVisible() && face->width() > 0);
        const QPoint middle = face->rect().center();
        QTest::mousePress(face, Qt::LeftButton, {}, middle);
        // The release lies 40 pixels left of the press, which gesture reads as 1.
        QTest::mouseRelease(face, Qt::LeftButton, {}, middle - QPoint(40, 0));
        QCOMPARE(s.rig.store->botShape(), QStringLiteral("circle"));
        const QString shape = s.rig.store->botShape();
        const QString color = s.rig.store->botColor();
        // A press and release on the same spot is a tap, and a tap changes the shape and the
        // colour together.
        QTest::mouseClick(face, Qt::LeftButton, {}, middle);
        QVERIFY(s.rig.store->botShape() != shape);
        QVERIFY(s.rig.store->botColor() != color);
        // One for the swipe and one for the tap: a gesture gives a single selection feedback even
        // when it changes two things.
        QCOMPARE(s.kit->haptics().selectionCount(), 2);
        // A picked shape carries the selected mark (once the face's entrance has put down its fade).
        QTRY_VERIFY(!qobject_cast<QGraphicsOpacityEffect*>(face->graphicsEffect()));
        auto* circle = s.named(QStringLiteral("look.face.circle"));
        QVERIFY(circle);
        // The tap has moved the shape away from circle, so picking circle here is a real change
        // and starts a transition.
        qobject_cast<QAbstractButton*>(circle)->click();
        QCOMPARE(s.rig.store->botShape(), QStringLiteral("circle"));
        // The new face cross-fades in on the face's spring.
        const std::optional<QLTransition::Run> changed = QLTransition::lastRun(face);
        QVERIFY(changed);
        QCOMPARE(changed->transition, QLTransition::Transition::swap);
        QCOMPARE(changed->animation.durationMs, BirthScreen::faceMotion().durationMs);
    }

    // A change of mode cross-fades the link row and the sentence field on the mode's spring; a file that
    // is added comes into the list on the list's spring.
    void theShowScreenMovesOnItsCurves() {
        Screens s;
        ShowScreen* show = s.showScreen(false);
        QVERIFY(show);
        QTRY_VERIFY(show->modeArea()->isVisible());
        // Goes through the real button, so its connection to the store is tested along with the
        // transition.
        qobject_cast<QAbstractButton*>(s.named(QStringLiteral("firstrun.tell")))->click();
        QVERIFY(s.rig.store->useSentence());
        // lastRun tells which transition a widget was given last, so it is asked right after the
        // click and before anything else can start one.
        const std::optional<QLTransition::Run> mode = QLTransition::lastRun(show->modeArea());
        QVERIFY(mode);
        QCOMPARE(mode->transition, QLTransition::Transition::swap);
        QCOMPARE(mode->animation.durationMs, ShowScreen::modeMotion().durationMs);

        BusinessSources::File file;
        file.name = QStringLiteral("menu.pdf");
        file.type = QStringLiteral("application/pdf");
        file.data = "%PDF";
        s.rig.store->addFile(file);
        // The list keys its rows by the file's id, not its name, so two files with the same name
        // still have a row each.
        QWidget* row = show->addedRows()->row(QStringLiteral("file.") + file.id.toString());
        QVERIFY(row);
        const std::optional<QLTransition::Run> arrived = QLTransition::lastRun(row);
        QVERIFY(arrived);
        QCOMPARE(arrived->transition, QLTransition::Transition::arrival);
        QCOMPARE(arrived->animation.durationMs, ShowScreen::listMotion().durationMs);
        // Removed beside another, it leaves on the same motion instead of vanishing.
        BusinessSources::File other = file;
        // The copy carries the first file's id along. Without a new one both would have the same
        // row key.
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("card.pdf");
        s.rig.store->addFile(other);
        // The arrival has to end first, so that the run found after the removal can only be the
        // leaving.
        QTRY_VERIFY(!QLTransition::running(row));
        const QPointer<QWidget> leaving(row);
        s.rig.store->removeFile(file.id);
        // Right after the removal the row must still exist, because it is playing its exit; the
        // QPointer turns null once the row is deleted, which the last line waits for.
        QVERIFY(leaving);
        const std::optional<QLTransition::Run> left = QLTransition::lastRun(leaving);
        QVERIFY(left);
        QCOMPARE(left->transition, QLTransition::Transition::leave);
        QCOMPARE(left->animation.durationMs, ShowScreen::listMotion().durationMs);
        QTRY_VERIFY(!leaving);
    }

    void pasteTakesALinkOnlyOutsideTextFields() {
        Screens s;
        // Starting in sentence mode lets the test see whether a paste switches back to the link.
        ShowScreen* show = s.showScreen(true);
        QVERIFY(show);
        QGuiApplication::clipboard()->setText(QStringLiteral("hello there"));
        show->pasteLink();
        // Text that does not look like an address is ignored: neither the link nor the mode
        // changes.
        QCOMPARE(s.rig.store->link(), QString());
        QVERIFY(s.rig.store->useSentence());
        // Line breaks and blanks around the address are trimmed before it is tested and stored.
        QGuiApplication::clipboard()->setText(QStringLiteral("  \nsunny.com\n "));
        QWidget* tell = s.named(QStringLiteral("firstrun.tell"));
        // The key must come from a widget that is no text field; from a button, Ctrl+V reaches the
        // screen's own rule.
        tell->setFocus();
        QVERIFY2(QApplication::focusWidget() == tell, qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
        QTest::keyClick(tell, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(s.rig.store->link(), QStringLiteral("sunny.com"));
        // Taking a link also leaves the sentence mode, which brings up the link field used in the
        // next step.
        QVERIFY(!s.rig.store->useSentence());
        // In the link field Ctrl+V is the field's own paste.
        show->linkField()->clear();
        show->linkField()->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("not a link"));
        QTest::keyClick(show->linkField(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(show->linkField()->text(), QStringLiteral("not a link"));
        // The field writes to the store as it changes, so text that is no address gets there too.
        // It is then marked as needing a fix, and the hint appears.
        QCOMPARE(s.rig.store->link(), QStringLiteral("not a link"));
        QVERIFY(s.rig.store->linkNeedsFix());
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.hint")));
        // The button pastes whatever is there, untested.
        show->linkField()->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral(" words "));
        // The button trims but does not test the text, so " words " is stored as "words".
        show->pasteButtonPressed();
        QCOMPARE(s.rig.store->link(), QStringLiteral("words"));
    }

    void fileNotesLastEventWinsAndBigFilesAreNeverRead() {
        Screens s;
        ShowScreen* show = s.showScreen(false);
        QVERIFY(show);
        QTemporaryDir dir;
        const QString text = writeFile(dir, QStringLiteral("menu.txt"), "bread 3");
        // An ending that no known type has, used below as the file that gets refused.
        const QString odd = writeFile(dir, QStringLiteral("data.zzqq"), "x");
        const QString photo = writeFile(dir, QStringLiteral("shop.png"), "png");

        // The missing file comes first and the readable one last: the later success clears the
        // note, so none is left at the end.
        show->addPaths({dir.filePath(QStringLiteral("missing.pdf")), text});
        // Files are read in the background, so the list is waited for and not checked at once.
        QTRY_COMPARE(s.rig.store->files().size(), 1);
        QCOMPARE(s.rig.store->note(), std::nullopt);
        QCOMPARE(s.rig.store->files().first().type, QStringLiteral("text/plain"));

        // The same rule in the other order: the photo is taken, then the unknown type leaves its
        // note, which stays because nothing follows it.
        show->addPaths({photo, odd});
        QTRY_COMPARE(s.rig.store->note(), std::optional<QString>(QStringLiteral("I can read PDFs, text and photos.")));
        QCOMPARE(s.rig.store->files().size(), 2);
        QVERIFY(s.rig.store->files().last().isPhoto);

        // A 3 GB file is refused from its size alone: the note is there before anything could be read.
        QFile huge(dir.filePath(QStringLiteral("huge.pdf")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Resizing sets the length without the test writing three gigabytes itself.
        QVERIFY(huge.resize(qint64(3) * 1000 * 1000 * 1000));
        huge.close();
        show->addPaths({huge.fileName()});
        // Compared without waiting: the note must be there when addPaths returns, and the list
        // still has two files.
        QCOMPARE(s.rig.store->note(), std::optional<QString>(QStringLiteral("That file is too large. Try a photo of it.")));
        QCOMPARE(s.rig.store->files().size(), 2);
    }

    void dropsTakeFilesAndLinks() {
        Screens s;
        ShowScreen* show = s.showScreen(true);
        QVERIFY(show);
        QTemporaryDir dir;
        const QString text = writeFile(dir, QStringLiteral("card.txt"), "call us");
        QMimeData data;
        // One drop carries a local file and a web address; each goes its own way, the file to the
        // list and the address to the link.
        data.setUrls({QUrl::fromLocalFile(text), QUrl(QStringLiteral("https://sunny.com/about"))});
        QVERIFY(show->acceptDrop(data));
        // The link is set before acceptDrop returns and keeps its path; only the file's content is
        // waited for.
        QCOMPARE(s.rig.store->link(), QStringLiteral("https://sunny.com/about"));
        QVERIFY(!s.rig.store->useSentence());
        QTRY_COMPARE(s.rig.store->files().size(), 1);
        // Data with no addresses and no text is refused, and the return value tells the caller so.
        QVERIFY(!show->acceptDrop(QMimeData()));
    }

    void workScreenFailureTable_data() {
        // The kind travels as an int, so the enum needs no metatype declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QStringList>("alternatives");
        QTest::addColumn<QString>("primary");
        using K = FirstRunFailure::Kind;
        QTest::newRow("unreachable") << int(K::unreachable) << QStringLiteral("I could not open sunny.com.")
                                     << QStringList{"Add a photo", "Tell me instead"} << QStringLiteral("firstrun.retry");
        QTest::newRow("server") << int(K::server) << QStringLiteral("I could not finish that.") << QStringList{}
                                << QStringLiteral("firstrun.retry");
        QTest::newRow("blocked") << int(K::blocked) << QStringLiteral("I could not read that page.")
                                 << QStringList{"Tell me instead"} << QStringLiteral("firstrun.screenshot");
        // The one row with no primary button: trying again would not help, so only the
        // alternatives are offered. The empty name stands for that.
        QTest::newRow("needs an AI") << int(K::needsAI) << QStringLiteral("I need an AI to read photos and files.")
                                     << QStringList{"Use my own AI", "Tell me instead"} << QString();
        QTest::newRow("offline") << int(K::offline) << QStringLiteral("You are offline.") << QStringList{}
                                 << QStringLiteral("firstrun.retry");
        QTest::newRow("empty: the name and a sentence") << int(K::empty) << QString() << QStringList{} << QStringLiteral("firstrun.go");
    }
    void workScreenFailureTable() {
        QFETCH(int, kind);
        QFETCH(QString, headline);
        QFETCH(QStringList, alternatives);
        QFETCH(QString, primary);
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        // Only this kind carries the name of what could not be opened, so it has a maker of its
        // own; the other kinds come from of.
        const FirstRunFailure failure = FirstRunFailure::Kind(kind) == FirstRunFailure::Kind::unreachable
                                            ? FirstRunFailure::unreachable(QStringLiteral("sunny.com"))
                                            : FirstRunFailure::of(FirstRunFailure::Kind(kind));
        // The failure is set after the move to the work screen, which is where it is shown.
        s.rig.store->fail(failure);
        QTRY_VERIFY(s.screen<WorkScreen>());
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.failline")));
        if (!headline.isEmpty()) {
            auto* head = qobject_cast<QLText*>(s.named(QStringLiteral("firstrun.headline")));
            QVERIFY(head);
            QCOMPARE(head->text(), headline);
        } else {
            // A failure without a headline shows the sentence field instead.
            QVERIFY(s.shows(QStringLiteral("firstrun.sentence")));
        }
        auto* advice = qobject_cast<QLText*>(s.named(QStringLiteral("firstrun.failline")));
        QVERIFY(advice);
        QCOMPARE(advice->text(), failure.advice());
        // Collects the alternatives in the order of the widget tree, so their order is compared as
        // well. The prefix "firstrun.alt." has 13 characters, and what follows it is the label.
        QStringList shown;
        for (QWidget* widget : s.view->findChildren<QWidget*>())
            if (widget->objectName().startsWith(QLatin1String("firstrun.alt.")) && widget->isVisibleTo(s.view.get()))
                shown << widget->objectName().mid(13);
        QCOMPARE(shown, alternatives);
        QAbstractButton* button = s.view->primaryButton();
        // No button and an empty name are the same case here, which makes the row without a
        // primary comparable.
        QCOMPARE(button ? button->objectName() : QString(), primary);
        if (primary == QLatin1String("firstrun.go")) {
            // Go needs a sentence: it starts disabled and turns on once the about text is set. The
            // button is asked for anew on each try, since the screen may replace it.
            QVERIFY(!button->isEnabled());
            s.rig.store->setAbout(QStringLiteral("We bake bread."));
            QTRY_VERIFY(s.view->primaryButton() && s.view->primaryButton()->isEnabled());
        }
    }

    void aFailedNameSaveShowsItsLine_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("the service's words") << QByteArray(R"({"error":"That name is taken."})") << QStringLiteral("That name is taken.");
    }
    void aFailedNameSaveShowsItsLine() {
        QFETCH(QByteArray, body);
        Screens s;
        // The refusal is registered before the root opens, so it is in place whenever the save is
        // sent.
        s.rig.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/world/business"), FakeService::Response::json(body, 422));
        s.open(FirstRunStore::Mode::signedIn);
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        // An empty read leads to the state that asks for the name and a sentence, where the name
        // can be edited.
        s.rig.store->fail(FirstRunFailure::of(FirstRunFailure::Kind::empty));
        QTRY_VERIFY(s.screen<WorkScreen>());
        WorkScreen* work = s.screen<WorkScreen>();
        work->editName();
        auto* field = qobject_cast<QPlainTextEdit*>(s.named(QStringLiteral("firstrun.businessname")));
        QVERIFY(field);
        field->setPlainText(QString());
        // The blanks are typed on purpose: the request below must carry the trimmed name.
        QTest::keyClicks(field, QStringLiteral(" Sunny Bakery "));
        QTest::keyClick(field, Qt::Key_Return);
        // The problem appears only after the service has answered, so it is waited for.
        QTRY_VERIFY(work->nameProblem());
        QTEST(*work->nameProblem(), "line");
        // value(0) gives a default request when none was sent, so the checks on the body fail
        // cleanly instead of reading past the end of a list.
        const FakeService::Request sent = s.rig.server.requests(QStringLiteral("PATCH"), QStringLiteral("/api/world/business")).value(0);
        QVERIFY(sent.body.contains("\"field\":\"name\""));
        QVERIFY(sent.body.contains("\"value\":\"Sunny Bakery\""));
        // A refused name does not move the first run on; the person stays where it can be
        // corrected.
        QCOMPARE(s.rig.store->screen(), FirstRunStore::Screen::work);
    }

    // The work screen's fields are made once: the sentence field and the name keep their widget, the
    // cursor and the undo across keystrokes and across changes of the store they do not make.
    void theWorkScreensFieldsKeepWhatIsTyped() {
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        s.rig.store->fail(FirstRunFailure::of(FirstRunFailure::Kind::empty));
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.sentence")));
        auto* sentence = qobject_cast<QPlainTextEdit*>(s.named(QStringLiteral("firstrun.sentence")));
        QVERIFY(sentence);
        sentence->setFocus();
        // Keys typed before the field has the focus would not test what a person does, so the
        // focus is waited for.
        QTRY_VERIFY(sentence->hasFocus());
        // Each keystroke changes what the head reads ("Reading ..."); the field stays.
        QTest::keyClicks(sentence, QStringLiteral("We bake bread"));
        // The pointers are compared: a rebuilt field with the same name and text would fail here.
        QCOMPARE(s.named(QStringLiteral("firstrun.sentence")), sentence);
        QVERIFY(sentence->hasFocus());
        QCOMPARE(s.rig.store->about(), QStringLiteral("We bake bread"));
        // Five steps back from the end of "We bake bread" (13) lead to position 8. The five
        // characters of "good " then move the cursor to 13, in the middle of the text.
        for (int i = 0; i < 5; ++i) QTest::keyClick(sentence, Qt::Key_Left);
        QTest::keyClicks(sentence, QStringLiteral("good "));
        QCOMPARE(sentence->toPlainText(), QStringLiteral("We bake good bread"));
        QCOMPARE(sentence->textCursor().position(), 13);
        // A change the field did not make (the name, from elsewhere) leaves the cursor and the undo.
        s.rig.store->setBusinessName(QStringLiteral("Sunny Bakery"));
        QCOMPARE(s.named(QStringLiteral("firstrun.sentence")), sentence);
        QVERIFY(sentence->hasFocus());
        // Still 13: writing the text into the field again would have moved the cursor.
        QCOMPARE(sentence->textCursor().position(), 13);
        // Setting a QPlainTextEdit's whole text clears its undo history, so this shows that the
        // store's change did not do so.
        QVERIFY(sentence->document()->isUndoAvailable());
        QVERIFY(s.view->primaryButton() && s.view->primaryButton()->isEnabled());

        // The name, edited after a sentence-only read: every keystroke changes the store and the head.
        WorkScreen* work = s.screen<WorkScreen>();
        work->editName();
        auto* field = qobject_cast<QPlainTextEdit*>(s.named(QStringLiteral("firstrun.businessname")));
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());
        QTextCursor cursor = field->textCursor();
        // Position 5 is right after "Sunny". Typing "side" there must end at 9, which fails if a
        // keystroke's echo from the store puts the cursor elsewhere.
        cursor.setPosition(5);
        field->setTextCursor(cursor);
        QTest::keyClicks(field, QStringLiteral("side"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Sunnyside Bakery"));
        QCOMPARE(s.rig.store->businessName(), QStringLiteral("Sunnyside Bakery"));
        QCOMPARE(s.named(QStringLiteral("firstrun.businessname")), field);
        QCOMPARE(field->textCursor().position(), 9);
        QVERIFY(field->document()->isUndoAvailable());
        // A change from outside while the name is being edited: the sentence field takes the new
        // text, and the name field keeps its focus and cursor.
        s.rig.store->setAbout(QStringLiteral("We bake good bread daily"));
        QVERIFY(field->hasFocus());
        QCOMPARE(field->textCursor().position(), 9);
        QCOMPARE(sentence->toPlainText(), QStringLiteral("We bake good bread daily"));
    }

    // Only the commit ends the name edit: Escape in the field neither ends it nor leaves the first run;
    // the name grows to three lines at most; Return commits it.
    void onlyTheCommitEndsTheNameEdit() {
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        s.rig.store->fail(FirstRunFailure::of(FirstRunFailure::Kind::empty));
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.sentence")));
        // Set before the edit opens, so the field starts with this name and typing goes on at its
        // end.
        s.rig.store->setBusinessName(QStringLiteral("Sunny Bakery"));
        s.screen<WorkScreen>()->editName();
        auto* field = qobject_cast<QPlainTextEdit*>(s.named(QStringLiteral("firstrun.businessname")));
        QTRY_VERIFY(field && field->hasFocus());
        QTest::keyClicks(field, QStringLiteral(" and Sons"));
        // Each keystroke already reaches the store, so Escape must neither undo the text nor end
        // the edit.
        QCOMPARE(s.rig.store->businessName(), QStringLiteral("Sunny Bakery and Sons"));
        QTest::keyClick(field, Qt::Key_Escape);
        // Escape means Later elsewhere in the first run; inside this field it must not get that
        // far.
        QCOMPARE(s.left, 0);
        QCOMPARE(s.rig.store->screen(), FirstRunStore::Screen::work);
        QCOMPARE(s.rig.store->businessName(), QStringLiteral("Sunny Bakery and Sons"));
        QVERIFY(field->isVisibleTo(s.view.get()));

        // One line, then up to three as it wraps.
        const int oneLine = field->height();
        // 160 wide letters without a blank can only wrap inside the word, so the field has to
        // grow.
        field->setPlainText(QString(40, QLatin1Char('w')).repeated(4));
        QTRY_VERIFY(field->height() > oneLine);
        // Three lines are the first height plus two line spacings; two pixels are allowed on top.
        QVERIFY(field->height() <= oneLine + 2 * QFontMetrics(field->font()).lineSpacing() + 2);
        // The short name is put back, so the commit below saves the same name as before.
        field->setPlainText(QStringLiteral("Sunny Bakery and Sons"));

        QTest::keyClick(field, Qt::Key_Return);
        // Checked without waiting, so Return must close the field at once when the name has not
        // changed.
        QVERIFY(!field->isVisibleTo(s.view.get()));
        QCOMPARE(s.rig.store->businessName(), QStringLiteral("Sunny Bakery and Sons"));
        auto* head = s.screen<WorkScreen>()->findChild<QWidget*>(QStringLiteral("firstrun.headline"));
        QVERIFY(head && head->isVisibleTo(s.view.get()));
        // The accessible name is the full sentence, and the headline takes the focus, so the
        // keyboard is not left on a hidden field.
        QCOMPARE(head->accessibleName(), QStringLiteral("You are Sunny Bakery and Sons."));
        QVERIFY(head->hasFocus());
        // Escape outside the edit still leaves the first run.
        QTest::keyClick(head, Qt::Key_Escape);
        QCOMPARE(s.left, 1);
    }

    void announcementsFollowArrivals() {
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        QTRY_VERIFY(s.screen<WorkScreen>());
        FirstRunRow row;
        row.value = FirstRunRow::Found{QStringLiteral("offers"), QStringLiteral("3 offers"), QStringLiteral("tag"), 3, QStringLiteral("bread"), {}, {}};
        // A queued row is not shown at once. The rig's clock is moved by hand, so the test decides
        // when its turn comes.
        s.rig.store->enqueue({row});
        s.rig.clock.advance(1);
        // The announcement joins the row's text and its detail with a comma; the tag is not part
        // of it.
        QTRY_COMPARE(s.screen<WorkScreen>()->lastAnnouncement(), QStringLiteral("3 offers, bread"));
    }

    void welcomeFlowStages() {
        AppWorld world;
        // With the onboarded mark removed, the flow opens on the first run.
        world.context().standardPreferences().remove(FirstRunStore::onboardedKey);
        int signIns = 0;
        std::optional<QString> saving;
        std::function<void()> goBack;
        WelcomeFlowNeeds needs{world.kit(), world.context().firstRun(), world.context().session(), world.context().standardPreferences()};
        needs.signIn = [&signIns] { ++signIns; };
        // Takes the place of the sign-up page: it notes the name it was given, keeps the way back
        // for the test to call, and returns an empty widget owned by its parent.
        needs.makeSignUp = [&saving, &goBack](QWidget* parent, std::optional<QString> name, std::function<void()> back) -> QWidget* {
            saving = name;
            goBack = std::move(back);
            return new QWidget(parent);
        };
        WelcomeFlow flow(std::move(needs));
        flow.show();
        FirstRunStore& store = world.context().firstRun();
        QCOMPARE(flow.stage(), WelcomeFlow::Stage::firstRun);
        QVERIFY(store.active());
        QCOMPARE(store.mode(), FirstRunStore::Mode::signedOut);
        flow.firstRunView()->signInButton()->click();
        QCOMPARE(signIns, 1);
        // Leaving by Later leads to the sign-up with no bot to save, so the name passed on is
        // nullopt.
        flow.firstRunView()->later();
        QTRY_COMPARE(flow.stage(), WelcomeFlow::Stage::signUp);
        QCOMPARE(saving, std::nullopt);
        // The way back starts the store again, and on the show screen instead of the birth screen.
        goBack();
        QTRY_COMPARE(flow.stage(), WelcomeFlow::Stage::firstRun);
        QVERIFY(store.active());
        QCOMPARE(store.screen(), FirstRunStore::Screen::show);
        store.setBotName(QStringLiteral("Pip"));
        // Writes the pending setup to the preferences, so the choices outlast the change to the
        // sign-up page. The last line reads them back from there.
        store.keepForSignUp();
        flow.showSignUp(true);
        // With true, the sign-up is told the bot's name, in contrast to the earlier visit.
        QCOMPARE(saving, std::optional<QString>(QStringLiteral("Pip")));
        QCOMPARE(PendingSetup::load(world.context().preferences())->saidYes, true);
    }

    void theFaceGlidesAndChangesSizeBetweenScreens() {
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        BotView* face = s.view->face();
        // The glide starts from where the face is, so it must first have its full birth size.
        QTRY_COMPARE(face->width(), 160);
        s.rig.store->setBotName(QStringLiteral("Pip"));
        // Accepting the name moves the store on to the show screen, and that change starts the
        // glide.
        s.rig.store->confirmName();
        // Forward: from the big face's place and size to the show screen's 56, on the advance spring.
        QTRY_VERIFY(s.view->glide());
        QVariantAnimation* glide = s.view->glide();
        QCOMPARE(glide->startValue().toRectF().size(), QSizeF(160, 160));
        QCOMPARE(glide->endValue().toRectF().size(), QSizeF(56, 56));
        QCOMPARE(glide->duration(), FirstRunView::glideCurve(true).durationMs);
        // The size on screen is the drawn size times the scale. Just after the start it must still
        // be above the 56 it is heading for.
        QVERIFY(face->input().size * face->displayScale() > 56);
        // The screens fade on the same spring: the new one in, a picture of the old one out.
        const auto fadesOn = [&s](QWidget* screen, const QLMotion::Animation& curve) {
            // Checks both halves of a change of screen: the new screen must have been given an
            // arrival on the curve, and the picture of the old one a leave.
            const std::optional<QLTransition::Run> in = QLTransition::lastRun(screen);
            QVERIFY(in);
            QCOMPARE(in->transition, QLTransition::Transition::arrival);
            QCOMPARE(in->animation.durationMs, curve.durationMs);
            auto* ghost = s.view->findChild<QWidget*>(QStringLiteral("firstrun.leaving"));
            QVERIFY(ghost);
            // The picture lies over the new screen while it fades, so clicks have to pass through
            // it.
            QVERIFY(ghost->testAttribute(Qt::WA_TransparentForMouseEvents));
            QCOMPARE(QLTransition::lastRun(ghost)->transition, QLTransition::Transition::leave);
        };
        fadesOn(s.screen<ShowScreen>(), FirstRunView::glideCurve(true));
        // Landed: drawn at its own size over its anchor, nothing scaled.
        QTRY_VERIFY(!s.view->glide());
        QWidget* anchor = s.screen<ShowScreen>()->faceAnchor();
        // The anchor is a widget of the screen and the face one of the view, so the anchor's
        // corner is mapped into the view before the two are compared.
        QCOMPARE(face->geometry(), QRect(anchor->mapTo(s.view.get(), QPoint()), anchor->size()));
        QCOMPARE(face->input().size, 56.0);
        QCOMPARE(face->displayScale(), 1.0);
        // Back: it grows again on the back spring.
        s.view->goBack();
        QTRY_VERIFY(s.view->glide());
        // The way back is the same path with the ends exchanged, 56 to 160, on a duration of its
        // own.
        QCOMPARE(s.view->glide()->startValue().toRectF().size(), QSizeF(56, 56));
        QCOMPARE(s.view->glide()->endValue().toRectF().size(), QSizeF(160, 160));
        QCOMPARE(s.view->glide()->duration(), FirstRunView::glideCurve(false).durationMs);
        fadesOn(s.screen<BirthScreen>(), FirstRunView::glideCurve(false));
        QTRY_VERIFY(!s.view->glide());
        QTRY_COMPARE(face->input().size * face->displayScale(), 160.0);
        // The picture has to be removed after its fade, or it would stay over the screen.
        QTRY_VERIFY(!s.view->findChild<QWidget*>(QStringLiteral("firstrun.leaving")));
        // The read's move on to the work screen is no animated change: the screens swap at once.
        QVERIFY(!FirstRunView::screenFade(int(FirstRunStore::Screen::show), int(FirstRunStore::Screen::work)));
        // Going back from the work screen does fade, on the same curve as any other step back.
        QCOMPARE(FirstRunView::screenFade(int(FirstRunStore::Screen::work), int(FirstRunStore::Screen::show))->durationMs,
                 FirstRunView::glideCurve(false).durationMs);
    }

    // While a field of the show screen has the keyboard the face follows a gaze towards it (drawn every
    // frame); away from the fields, and on the next screen, it looks around on its own again.
    void theShowScreensFaceLooksTowardsTheFieldWhileTyping() {
        Screens s;
        ShowScreen* show = s.showScreen(false);
        QVERIFY(show);
        BotView* face = s.view->face();
        // The link field takes the focus by itself when the screen opens in link mode.
        QTRY_VERIFY(show->linkField()->hasFocus());
        // The gaze is optional, so it is tested for a value before it is compared.
        QTRY_VERIFY(face->input().follow && *face->input().follow == ShowScreen::typingGaze);
        s.named(QStringLiteral("firstrun.tell"))->setFocus();
        QTRY_VERIFY(!face->input().follow);
        show->linkField()->setFocus();
        QTRY_VERIFY(face->input().follow);
        // The field still has the focus when its screen goes, so the gaze must be cleared by the
        // change of screen and not only by a loss of focus.
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        QTRY_VERIFY(s.screen<WorkScreen>());
        QVERIFY(!face->input().follow);
    }

    void underReduceMotionTheFaceIsSimplyThere() {
        Screens s;
        // Set before the root opens, because the entrance would otherwise begin at once.
        ReducedMotion reduced(*s.kit);
        s.open(FirstRunStore::Mode::signedIn);
        // Read without waiting: the face must be at full size and opacity from the start, with no
        // entrance to sit through.
        QCOMPARE(s.view->faceLook()->entranceScale(), 1.0);
        QCOMPARE(s.view->faceLook()->opacity(), 1.0);
        s.rig.store->setBotName(QStringLiteral("Pip"));
        s.rig.store->confirmName();
        QTRY_VERIFY(s.screen<ShowScreen>());
        QWidget* anchor = s.screen<ShowScreen>()->faceAnchor();
        QTRY_COMPARE(s.view->face()->geometry(), QRect(anchor->mapTo(s.view.get(), QPoint()), anchor->size()));
        // The face was placed on its anchor directly; no glide was made, not even a short one.
        QVERIFY(!s.view->glide());
        QCOMPARE(s.view->face()->input().size, 56.0);
    }

    void theBirthEntranceGrowsAndFadesTheFaceIn() {
        Screens s;
        // The first entrance is not measured, since it is under way while open waits for the
        // window. Leaving and returning gives a start that can be observed.
        s.open(FirstRunStore::Mode::signedIn);
        s.rig.store->setScreen(FirstRunStore::Screen::show);
        QTRY_VERIFY(s.screen<ShowScreen>());
        // Coming back to the birth screen plays the entrance again from 60 % and 20 %.
        s.rig.store->setScreen(FirstRunStore::Screen::birth);
        FirstRunFaceLook* look = s.view->faceLook();
        // Compared before the event loop runs again, so these are the very first values, 60 % of
        // the size and 20 % opacity.
        QCOMPARE(look->entranceScale(), 0.6);
        QCOMPARE(look->opacity(), 0.2);
        // The opacity effect exists only for the fade; the last line checks that it is taken off
        // again.
        QVERIFY(s.view->face()->graphicsEffect());
        QTRY_COMPARE(look->opacity(), 1.0);
        QTRY_COMPARE(look->entranceScale(), 1.0);
        QVERIFY(!s.view->face()->graphicsEffect());
    }

    void theBirthTitleMorphsToTheName() {
        Screens s;
        s.open(FirstRunStore::Mode::signedIn);
        auto* birth = s.screen<BirthScreen>();
        // The title needs a size on screen before its change can be followed as a motion.
        QTRY_VERIFY(birth->title()->isVisible() && birth->title()->width() > 0);
        s.rig.store->setBotName(QStringLiteral("  Pip "));
        QCOMPARE(birth->title()->text(), QStringLiteral("I am Pip."));
        // motionProgress has a value only while a motion runs, so it serves both as proof of the
        // start and as the signal for the end.
        QVERIFY(FirstRunUi::motionProgress(birth->title()));
        QTRY_VERIFY(!FirstRunUi::motionProgress(birth->title()));
        // An unchanged title does not move.
        s.rig.store->setBotName(QStringLiteral("Pip"));
        // "  Pip " and "Pip" give the same title, so a new stored name alone must not start a
        // motion.
        QVERIFY(!FirstRunUi::motionProgress(birth->title()));
    }

    void stageRowsTickInPlace() {
        QWidget holder;
        // The holder owns the list, so the list is not deleted here.
        auto* list = new StageList(&holder);
        (new QVBoxLayout(&holder))->addWidget(list);
        holder.resize(400, 200);
        holder.show();
        // A stage has its number, the line shown while it is under way and the line for when it is
        // done; a missing third value means it is not done.
        const FirstRunStage reading{0, QStringLiteral("Reading sunny.com"), std::nullopt};
        const FirstRunStage finding{1, QStringLiteral("Finding your services"), std::nullopt};
        list->setStages({reading, finding});
        QWidget* first = list->findChild<QWidget*>(QStringLiteral("firstrun.stage.active.0"));
        QVERIFY(first);
        // Only the first unfinished stage is shown; the next one waits until it is done.
        QVERIFY(!list->findChild<QWidget*>(QStringLiteral("firstrun.stage.active.1")));
        QVERIFY(!FirstRunUi::motionProgress(first));  // the first rows come with the list
        QTRY_VERIFY(first->isVisible() && first->width() > 0);
        // Stage 0 done: the same row turns done with its line cross-fading; stage 1 arrives on its own.
        list->setStages({FirstRunStage{0, reading.active, QStringLiteral("Read sunny.com")}, finding});
        // The row keeps its widget and changes its name from active.0 to done.0, so the pointer
        // from before must be found under the new name.
        QCOMPARE(list->findChild<QWidget*>(QStringLiteral("firstrun.stage.done.0")), first);
        QCOMPARE(first->accessibleName(), QStringLiteral("Read sunny.com"));
        QWidget* second = list->findChild<QWidget*>(QStringLiteral("firstrun.stage.active.1"));
        QVERIFY(second);
        QVERIFY(FirstRunUi::motionProgress(second));
        QLText* line = first->findChild<QLText*>();
        QCOMPARE(line->text(), QStringLiteral("Read sunny.com"));
        // The motion belongs to the text line inside the first row, while the second row moves as
        // a whole.
        QVERIFY(FirstRunUi::motionProgress(line));
        QTRY_VERIFY(!FirstRunUi::motionProgress(second) && !FirstRunUi::motionProgress(line));
        // A new read starts the rows over.
        list->setStages({reading, finding});
        // A stage that is no longer done means another read, so the finished row must go and an
        // active one take its place.
        QTRY_VERIFY(list->findChild<QWidget*>(QStringLiteral("firstrun.stage.active.0")));
        QVERIFY(!list->findChild<QWidget*>(QStringLiteral("firstrun.stage.done.0")));
    }

    void countsRunUpOnceAndTheStagesStayWhileRowsArrive() {
        Screens s;
        startHeldReading(s);
        QTRY_VERIFY(s.screen<WorkScreen>() && s.screen<WorkScreen>()->stageList());
        WorkScreen* work = s.screen<WorkScreen>();
        // Kept to compare later: arriving rows must not rebuild the stage list.
        StageList* stages = work->stageList();
        s.rig.store->appendRow(found(QStringLiteral("offers"), 12));
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.found.offers")));
        auto* count = s.view->findChild<FirstRunCount*>(QStringLiteral("firstrun.count"));
        QVERIFY(count);
        // value is the number being run to, so it is 12 from the start; text holds the digits
        // shown and is compared after the run.
        QCOMPARE(count->value(), 12);
        QTRY_VERIFY(!count->running());
        QCOMPARE(count->text(), QStringLiteral("12"));
        // Another row: the first count stays at 12 instead of running up again, the stage list is the same.
        s.rig.store->appendRow(found(QStringLiteral("prices"), 3));
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.found.prices")));
        QCOMPARE(work->stageList(), stages);
        QVERIFY(stages->isVisibleTo(s.view.get()));
        QWidget* offers = s.named(QStringLiteral("firstrun.found.offers"));
        auto* kept = offers->findChild<FirstRunCount*>();
        // The row is looked up again, so this also holds if its widget had been replaced: the
        // count must neither restart nor move.
        QCOMPARE(kept->value(), 12);
        QVERIFY(!kept->running());
        QVERIFY(!FirstRunUi::motionProgress(offers));
        QWidget* prices = s.named(QStringLiteral("firstrun.found.prices"));
        // A run up to 3 may be over by the time the row is seen, so a finished count is accepted
        // as well as a running one.
        QVERIFY(prices->findChild<FirstRunCount*>()->running() || prices->findChild<FirstRunCount*>()->text() == QStringLiteral("3"));
        QTRY_VERIFY(!prices->findChild<FirstRunCount*>()->running());
    }

    // The brand's colour is read as the kit reads a hex text: with or without its "#", and the count's
    // digits keep one width as it runs up.
    void theLogoRowReadsItsColourAsAHexText() {
        Screens s;
        startHeldReading(s);
        QTRY_VERIFY(s.screen<WorkScreen>());
        FirstRunRow logo;
        // The logo has no count, so that value is nullopt, and the colour comes last, written
        // without "#".
        logo.value = FirstRunRow::Found{QStringLiteral("logo"), QStringLiteral("Logo and color"), QStringLiteral("photo"), std::nullopt,
                                        std::nullopt, std::nullopt, QStringLiteral("3A9A5B")};
        s.rig.store->appendRow(logo);
        s.rig.store->appendRow(found(QStringLiteral("offers"), 4));
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.found.logo")));
        QWidget* row = s.named(QStringLiteral("firstrun.found.logo"));
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        // The colour appears in a label's style sheet as lower-case text with "#", so 3A9A5B is
        // looked for as #3a9a5b.
        const bool green = std::any_of(labels.begin(), labels.end(),
                                       [](QLabel* label) { return label->styleSheet().contains(QStringLiteral("#3a9a5b")); });
        QVERIFY(green);
        QTRY_VERIFY(s.shows(QStringLiteral("firstrun.found.offers")));
        auto* count = s.named(QStringLiteral("firstrun.found.offers"))->findChild<FirstRunCount*>();
        QVERIFY(count);
        // Digits of equal width keep the text from shifting sideways while the number changes.
        QCOMPARE(count->font(), QLFont::monospacedDigits(QLFont::body()));
    }

    void aCountChangesAtOnceOffScreenAndRollsOnScreen() {
        FirstRunCount hidden(0);
        // On a hidden widget this only notes the number to run to; the value stays 0 until the
        // widget is shown.
        hidden.countWhenShown(7);
        QCOMPARE(hidden.value(), 0);
        // countTo has no one to animate for while hidden, so it jumps: no run, and the text is 9
        // at once. It does not cancel the pending 7.
        hidden.countTo(9);
        QVERIFY(!hidden.running());
        QCOMPARE(hidden.text(), QStringLiteral("9"));
        hidden.show();
        QVERIFY(hidden.running());  // the pending count starts when shown
        // The value is already the pending 7, while the digits still run there from 9.
        QCOMPARE(hidden.value(), 7);
        QTRY_VERIFY(!hidden.running());
        QVERIFY(hidden.sizeHint().width() > 0);
    }

    void addAPhotoOffersItsChoiceFromTheKeyboard() {
        Screens s;
        ShowScreen* show = s.showScreen(false);
        QVERIFY(show);
        auto* row = qobject_cast<QAbstractButton*>(s.named(QStringLiteral("firstrun.photo")));
        QVERIFY(row);
        QCOMPARE(row->accessibleName(), QStringLiteral("Add a photo"));
        row->setFocus();
        // The row is worked from the keyboard. The menu opens without blocking, so keyClick
        // returns and the test can go on to inspect it.
        QTest::keyClick(row, Qt::Key_Space);
        QTRY_VERIFY(show->photoMenu() && show->photoMenu()->isVisible());
        QMenu* menu = show->photoMenu();
        QCOMPARE(menu->accessibleName(), QStringLiteral("Add a photo"));
        // Separators are actions too, so they are left out before the texts are compared.
        QStringList choices;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) choices << action->text();
        QCOMPARE(choices, (QStringList{QStringLiteral("Choose a photo"), QStringLiteral("Cancel")}));
        // Cancel (or Escape) leaves without a picker.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!show->photoMenu());
        // Closing the menu must not have opened the picker that its first choice leads to.
        QVERIFY(!show->photoPicker());
        QCOMPARE(s.left, 0);  // Escape closed the menu, not the first run
        // Return takes the first choice: a picker of images in Pictures; a picked image is a photo.
        QTest::keyClick(row, Qt::Key_Space);
        QTRY_VERIFY(show->photoMenu() && show->photoMenu()->isVisible());
        // The folder may not exist where the test runs, and the picker can only start in one that
        // does.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        // Sent with nothing selected by the test, so the menu itself must have its first choice
        // ready for Return.
        QTest::keyClick(show->photoMenu(), Qt::Key_Return);
        QTRY_VERIFY(show->photoPicker() && show->photoPicker()->isVisible());
        QFileDialog* picker = show->photoPicker();
        QCOMPARE(QDir(picker->directory()).absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).absolutePath());
        QVERIFY(picker->nameFilters().join(QLatin1Char(' ')).contains(QStringLiteral("*.png")));
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("storefront.png"), QByteArray("image bytes"));
        // The picker's signal is raised directly, so the handling of the answer is tested without
        // working the dialog's own list.
        Q_EMIT picker->filesSelected({path});
        QTRY_COMPARE(s.rig.store->files().size(), 1);
        QCOMPARE(s.rig.store->files().first().name, QStringLiteral("storefront.png"));
        QVERIFY(s.rig.store->files().first().isPhoto);
        // Closes the picker, which is still open because only its signal was raised.
        picker->reject();
    }

    // "Add a file" opens its picker without waiting and takes the answer when it comes. A screen that
    // goes while its picker is open (a sign-in finishing in the browser moves the first run on) takes
    // the picker with it: no answer is ever returned into it.
    void addAFilePickerGoesWithItsScreen() {
        Screens s;
        ShowScreen* show = s.showScreen(false);
        QVERIFY(show);
        auto* row = qobject_cast<QAbstractButton*>(s.named(QStringLiteral("firstrun.file")));
        QVERIFY(row);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("menu.txt"), QByteArray("Espresso 3"));
        row->click();
        // Found by name right after the click, which shows that the click does not wait for an
        // answer.
        QPointer<QFileDialog> picker = show->findChild<QFileDialog*>(QStringLiteral("firstrun.file.picker"));
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->fileMode(), QFileDialog::ExistingFiles);
        picker->setDirectory(dir.path());
        picker->selectFile(path);
        // accept is protected in QFileDialog but public in QDialog, so the call goes through the
        // base class; being virtual, it still runs the file dialog's version.
        static_cast<QDialog*>(picker.data())->accept();  // as its "Open" button does
        QTRY_COMPARE(s.rig.store->files().size(), 1);
        QCOMPARE(s.rig.store->files().first().name, QStringLiteral("menu.txt"));
        QTRY_VERIFY(!picker);  // an answered picker deletes itself

        row->click();
        picker = show->findChild<QFileDialog*>(QStringLiteral("firstrun.file.picker"));
        QVERIFY(picker && picker->isVisible());
        // Follows the screen's life, so the test can wait until it has really been deleted.
        QPointer<ShowScreen> screen(show);
        s.rig.store->setScreen(FirstRunStore::Screen::work);
        QTRY_VERIFY(!screen);
        // Checked without waiting: the picker is a child of the screen, so it must be gone as soon
        // as the screen is.
        QVERIFY(!picker);
        // Still the one file from the first picker; the second one added nothing on its way out.
        QCOMPARE(s.rig.store->files().size(), 1);
    }
};

QL_TEST(TestFirstRunScreens)
#include "tst_FirstRunScreens.moc"
