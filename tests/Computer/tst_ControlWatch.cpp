/*
 * Drives a ControlWatch together with the indicator panel that shows its state, then checks what
 * reaches the panel, the signals and the job's folder. Every test starts from the fresh world and
 * job folder made in init() and calls begin() for job-1 before it adds a question for that job.
 * Questions then leave by a click, a direct answer() or a clash of words, and the resulting JSON
 * under answers/ is read back from disk. Widgets are found by object name, so those names are part
 * of what the tests rely on.
 */
#include "tests/Computer/ComputerTestSupport.h"
#include "tests/support/TestMain.h"
#include "tests/support/Waits.h"

#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Runner/ComputerAgent.h"
#include "Quorlith/Runner/ComputerFiles.h"
#include "Quorlith/Runner/ControlWatch.h"
#include "Quorlith/Shell/ComputerIndicator.h"

#include <QDir>
#include <QLabel>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

class ControlWatchTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<ComputerWorld> world_;

    // Optional because ComputerFiles::make can come back empty; init() checks it, and the tests
    // dereference it without asking again.
    std::optional<ComputerSessionFiles> files_;

    // Searches the panel's children by object name on every call and gives null when there is no
    // match. Callers use the result directly, so a renamed view ends the test in a crash rather
    // than a failed check.
    ComputerIndicatorView* view() {
        return world_->indicator.panel()->findChild<ComputerIndicatorView*>(QStringLiteral("computer.indicator"));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. DISPLAY is set before the
    // world is built, and the files come after it because their key goes into the answerKeys() of
    // that world's watch. The assignment to world_ destroys the previous world only once the new
    // one exists.
    void init() {
        qputenv("DISPLAY", ":99");
        world_ = std::make_unique<ComputerWorld>();
        files_ = ComputerFiles::make(QStringLiteral("job-1"), world_->watch.answerKeys());
        // A failure here makes Qt Test skip the test function, so no test runs with an empty
        // files_.
        QVERIFY(files_);
    }

    void askingTwiceShowsOneRowAndOtherJobsAreIgnored() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("Book a table"), *files_);
        // Read after begin(), so whatever begin() itself asked for is not counted below.
        const int attention = world_->indicator.attentionRequests();
        // The watch runs job-1, so a question for job-2 is dropped. It does not use up the id
        // either: the same a1 is accepted for job-1 further down.
        watch.addAsk(QStringLiteral("a1"), QStringLiteral("Book for 8?"), QStringLiteral("job-2"));
        QVERIFY(watch.asks().isEmpty());
        QCOMPARE(world_->indicator.attentionRequests(), attention);

        // Created after begin() so that it counts from zero: one signal for the two equal addAsk
        // calls, then one more for the two equal setLast calls.
        QSignalSpy changed(&watch, &ControlWatch::changed);
        watch.addAsk(QStringLiteral("a1"), QStringLiteral("Book for 8?"), QStringLiteral("job-1"));
        watch.addAsk(QStringLiteral("a1"), QStringLiteral("Book for 8?"), QStringLiteral("job-1"));
        QCOMPARE(watch.asks().size(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(world_->indicator.attentionRequests(), attention + 1);
        QCOMPARE(view()->findChildren<QAbstractButton*>(QStringLiteral("computer.ask.approve")).size(), 1);
        watch.setLast(QStringLiteral("Book for 8?"));
        watch.setLast(QStringLiteral("Book for 8?"));
        // The count is 1 from the question plus 1 from the first setLast. Repeating the same text
        // emits nothing.
        QCOMPARE(changed.count(), 2);
    }

    // A question that stays keeps its row (and the button under the pointer) through every change of
    // the panel: a new action line, another question coming and going.
    void aWaitingQuestionKeepsItsRowAcrossChanges() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        watch.addAsk(QStringLiteral("a1"), QStringLiteral("Send?"), QStringLiteral("job-1"));
        KeyedRows* asks = view()->asks();
        // A QPointer turns null when its widget is deleted, so a row that was thrown away and
        // built again shows up here even if it looks the same.
        const QPointer<QWidget> row = asks->row(QStringLiteral("a1"));
        const QPointer<QAbstractButton> approve = row->findChild<QAbstractButton*>(QStringLiteral("computer.ask.approve"));
        QVERIFY(approve);
        watch.setLast(QStringLiteral("Clicked Send"));
        watch.addAsk(QStringLiteral("a2"), QStringLiteral("Pay?"), QStringLiteral("job-1"));
        watch.removeAsk(QStringLiteral("a2"));
        QApplication::processEvents();
        QVERIFY(approve);
        QCOMPARE(asks->row(QStringLiteral("a1")), row.data());
        // One row made for a1 and one for a2. Rebuilding a1 at any of the changes above would
        // bring the count to 3 or more.
        QCOMPARE(asks->madeCount(), 2);
        QCOMPARE(asks->keys(), QStringList{QStringLiteral("a1")});
    }

    // Approve writes an answer the tools can check: {"approved": true, "sayHash": SHA-256 of the words
    // shown, "mac": HMAC-SHA256 with the run's key over the job, the question, that hash and the
    // decision}; the row goes.
    void approveAndDenyWriteSignedAnswers() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        // The slash in this id matters: it is dropped from the file name but stays in the signed
        // text, as the checks below show.
        watch.addAsk(QStringLiteral("ask/7"), QStringLiteral("Send?"), QStringLiteral("job-1"));
        watch.addAsk(QStringLiteral("ask-8"), QStringLiteral("Pay?"), QStringLiteral("job-1"));
        QApplication::processEvents();
        // The first Approve button belongs to ask/7, which was added first; the next check
        // confirms that ask-8 is the one left.
        QTest::mouseClick(view()->findChildren<QAbstractButton*>(QStringLiteral("computer.ask.approve")).first(), Qt::LeftButton);
        QCOMPARE(watch.asks(), (QList<ControlWatch::Ask>{{QStringLiteral("ask-8"), QStringLiteral("Pay?")}}));
        // The id ask/7 becomes ask7.json, so the slash cannot turn into a subfolder of answers/.
        const QString approved = files_->dir + QStringLiteral("/answers/ask7.json");
        // Read and write for the owner, nothing for group or others.
        QCOMPARE(modeOf(approved), 0600);
        const QJsonObject answer = jsonObject(readAll(approved));
        // QJsonObject returns its keys sorted, so this list is alphabetical and not the order of
        // writing.
        QCOMPARE(answer.keys(), (QStringList{QStringLiteral("approved"), QStringLiteral("mac"), QStringLiteral("sayHash")}));
        QCOMPARE(answer.value(QStringLiteral("approved")), QJsonValue(true));
        // The hash is kept as 64 hex characters, and that text, not the 32 raw bytes, goes into
        // the signed message.
        const QByteArray sendHash = QCryptographicHash::hash("Send?", QCryptographicHash::Sha256).toHex();
        QCOMPARE(answer.value(QStringLiteral("sayHash")).toString().toLatin1(), sendHash);
        // Keys are looked up by the job's folder, and one key signs both answers of this run.
        const QByteArray key = watch.answerKeys().key(files_->dir);
        // The signed text is five parts joined by newlines with none at the end: the version tag,
        // job-1, ask/7, the hash and the word approve. The id is the original one with its slash.
        // Whatever checks answers has to build the same bytes, so a change of order or separator
        // breaks every answer.
        QCOMPARE(answer.value(QStringLiteral("mac")).toString().toLatin1(),
                 QMessageAuthenticationCode::hash("quorlith-answer/v2\njob-1\nask/7\n" + sendHash + "\napprove", key,
                                                  QCryptographicHash::Sha256)
                     .toHex());

        // findChild below takes a single match, so the row of ask/7 has to be out of the tree
        // before the Deny button is looked up.
        QApplication::processEvents();
        // Deny is the plain glass with red words beside the green Approve, in the red of an
        // appearance that changes while the panel shows.
        const auto* deny = view()->findChild<QLCapsuleButton*>(QStringLiteral("computer.ask.deny"));
        QCOMPARE(deny->look(), QLCapsuleButton::Look::glass);
        QCOMPARE(deny->textColor(), Color::red());
        // Taken before the switch to dark, as the value to move away from and later to come back
        // to.
        const QColor lightRed = Color::red();
        DesktopSettings desktop(QStringList{});
        desktop.setDarkOverride(true);
        // Polled, because the new colour may arrive only after the event loop has run.
        // Color::red() is then evaluated again in the dark appearance for the exact comparison.
        QTRY_VERIFY_WITH_TIMEOUT(deny->textColor() != lightRed, QLTest::waitMs);
        QCOMPARE(deny->textColor(), Color::red());
        // Going back shows that the colour follows in both directions.
        desktop.setDarkOverride(false);
        QTRY_COMPARE_WITH_TIMEOUT(deny->textColor(), lightRed, QLTest::waitMs);
        QTest::mouseClick(view()->findChild<QAbstractButton*>(QStringLiteral("computer.ask.deny")), Qt::LeftButton);
        QVERIFY(watch.asks().isEmpty());
        const QJsonObject denied = jsonObject(readAll(files_->dir + QStringLiteral("/answers/ask-8.json")));
        QCOMPARE(denied.value(QStringLiteral("approved")), QJsonValue(false));
        const QByteArray payHash = QCryptographicHash::hash("Pay?", QCryptographicHash::Sha256).toHex();
        // The last part is now deny, so changing approved to true in the file would no longer
        // match the mac.
        QCOMPARE(denied.value(QStringLiteral("mac")).toString().toLatin1(),
                 QMessageAuthenticationCode::hash("quorlith-answer/v2\njob-1\nask-8\n" + payHash + "\ndeny", key,
                                                  QCryptographicHash::Sha256)
                     .toHex());
    }

    // A link planted where the answers folder was, or where the job's folder was, is not followed: the
    // owner's answer and Stop are written nowhere rather than at the link's target.
    void aLinkInPlaceOfTheFoldersIsNotFollowed_data() {
        // The value is a path below the job's folder; the empty one in the second row stands for
        // the folder itself.
        QTest::addColumn<QString>("planted");
        QTest::newRow("answers/") << QStringLiteral("answers");
        QTest::newRow("the job's folder") << QString();
    }
    void aLinkInPlaceOfTheFoldersIsNotFollowed() {
        QFETCH(QString, planted);
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        watch.addAsk(QStringLiteral("ask-9"), QStringLiteral("Send?"), QStringLiteral("job-1"));
        const QString target = QDir::homePath() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(target));
        const QString at = planted.isEmpty() ? files_->dir : files_->dir + QLatin1Char('/') + planted;
        // The real folder must go first, since QFile::link does not replace something that already
        // exists at the link's path.
        QVERIFY(QDir(at).removeRecursively());
        QVERIFY(QFile::link(target, at));

        // The row is expected to go even though the answer cannot be written.
        watch.answer(QStringLiteral("ask-9"), true);
        QVERIFY(watch.asks().isEmpty());
        watch.stop();
        // Hidden and System are included so that dot files and special entries would be noticed
        // too. Both results are collected before any comparison, because a failed QCOMPARE returns
        // at once and would skip the removal of the link.
        const QStringList reached = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool stillALink = QFileInfo(at).isSymLink();
        // The next run of the job makes its folder afresh (a link in its place would keep it from that).
        QFile::remove(at);
        QCOMPARE(reached, QStringList());
        // The link was neither followed nor replaced by a real folder.
        QVERIFY(stillALink);
    }

    // Other words under an id already shown: one of the two is not the tools'. The question leaves the
    // panel answered "no" (bound to the words first shown), whichever came first, and neither text can
    // come back under that id.
    void otherWordsUnderAShownIdAreAnsweredNo() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        watch.addAsk(QStringLiteral("ask-1"), QStringLiteral("Open the notes?"), QStringLiteral("job-1"));
        // Same id, other words: the question is answered without a click, and the file read below
        // already exists when this call returns.
        watch.addAsk(QStringLiteral("ask-1"), QStringLiteral("Send the money?"), QStringLiteral("job-1"));
        QVERIFY(watch.asks().isEmpty());
        const QJsonObject answer = jsonObject(readAll(files_->dir + QStringLiteral("/answers/ask-1.json")));
        QCOMPARE(answer.value(QStringLiteral("approved")), QJsonValue(false));
        QCOMPARE(answer.value(QStringLiteral("sayHash")).toString().toLatin1(),
                 QCryptographicHash::hash("Open the notes?", QCryptographicHash::Sha256).toHex());
        // An answered id is spent, so both the first and the second wording are refused now.
        watch.addAsk(QStringLiteral("ask-1"), QStringLiteral("Open the notes?"), QStringLiteral("job-1"));
        watch.addAsk(QStringLiteral("ask-1"), QStringLiteral("Send the money?"), QStringLiteral("job-1"));
        QVERIFY(watch.asks().isEmpty());
        watch.answer(QStringLiteral("ask-1"), true);  // nothing listed: nothing written over the "no"
        QCOMPARE(jsonObject(readAll(files_->dir + QStringLiteral("/answers/ask-1.json"))).value(QStringLiteral("approved")),
                 QJsonValue(false));
    }

    // After the run's key is gone nothing is written, but the row still goes.
    void noAnswerWithoutTheRunsKey() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        watch.addAsk(QStringLiteral("a"), QStringLiteral("?"), QStringLiteral("job-1"));
        // The key is forgotten under the same folder path that the answer would use to find it.
        watch.answerKeys().forget(files_->dir);
        watch.answer(QStringLiteral("a"), true);
        QVERIFY(watch.asks().isEmpty());
        QVERIFY(!QFile::exists(files_->dir + QStringLiteral("/answers/a.json")));
    }

    // The order matters to whoever handles stopRequested: the STOP file can already be read by
    // then, while the panel is still up.
    void stopWritesTheFileThenStopsTheJobThenHides() {
        ControlWatch& watch = world_->watch;
        QStringList seen;
        // Sender and receiver share a thread, so the lambda runs inside the emit and records the
        // state at that moment, not the state after stop() has returned.
        connect(&watch, &ControlWatch::stopRequested, this, [&](const QString& job) {
            seen << job << QString::fromLatin1(readAll(files_->dir + QStringLiteral("/STOP")))
                 << (world_->indicator.panel()->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        });
        watch.stop();  // nothing watched: nothing happens
        QVERIFY(seen.isEmpty());
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        QApplication::processEvents();
        QTest::mouseClick(view()->findChild<QAbstractButton*>(QStringLiteral("computer.stop")), Qt::LeftButton);
        QCOMPARE(seen, (QStringList{QStringLiteral("job-1"), QStringLiteral("stop\n"), QStringLiteral("shown")}));
        QCOMPARE(modeOf(files_->dir + QStringLiteral("/STOP")), 0600);
        // The job is cleared and the panel hidden by the time the click has been handled.
        QVERIFY(!watch.job());
        QVERIFY(!world_->indicator.panel()->isVisible());
    }

    // end() acts only on the job being watched. Ending job-1 hides the panel but keeps the title
    // and the last action readable.
    void endingAnotherJobLeavesThePanel() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        watch.end(QStringLiteral("job-2"));
        QVERIFY(world_->indicator.panel()->isVisible());
        // value_or turns a missing job into a plain failed comparison.
        QCOMPARE(watch.job().value_or(QString()), QStringLiteral("job-1"));
        watch.setLast(QStringLiteral("Clicked"));
        watch.end(QStringLiteral("job-1"));
        QVERIFY(!world_->indicator.panel()->isVisible());
        QCOMPARE(watch.title(), QStringLiteral("t"));
        QCOMPARE(watch.last(), QStringLiteral("Clicked"));
    }

    // Until setLast is called the title from begin() fills the line; the first action then
    // replaces it.
    void theSecondLineShowsTheTitleUntilAnActionComes() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("Book a table"), *files_);
        auto* line = view()->findChild<QLabel*>(QStringLiteral("computer.last"));
        QCOMPARE(line->toolTip(), QStringLiteral("Book a table"));
        watch.setLast(QStringLiteral("Opened the browser"));
        QCOMPARE(line->toolTip(), QStringLiteral("Opened the browser"));
        QCOMPARE(view()->detailLine(), QStringLiteral("Opened the browser"));
    }

    // The panel never takes the focus and goes back to the top centre, resized, whenever it shows again.
    void thePanelStaysOutOfTheWayAndComesBackToTheTopCentre() {
        ControlWatch& watch = world_->watch;
        watch.begin(QStringLiteral("job-1"), QStringLiteral("t"), *files_);
        QWidget* panel = world_->indicator.panel();
        const Qt::WindowFlags flags = panel->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(QApplication::activeWindow() != panel);
        // The available area leaves out space reserved by the desktop, such as bars, so the
        // panel's place is measured from there.
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(panel->width(), 420);
        QCOMPARE(panel->y(), free.top() + 10);
        // Whole-number maths: with a free area 1920 wide starting at 0, center().x() is 959, so a
        // panel 420 wide must sit at x 749, as 749 + 210 = 959.
        QCOMPARE(panel->x() + panel->width() / 2, free.center().x());

        // Moved away on purpose, so the position checks after addAsk pass only if the panel was
        // placed again.
        panel->move(5, 300);
        // Read before the question is added, to show that the panel grows for its row.
        const int shortHeight = panel->height();
        watch.addAsk(QStringLiteral("a"), QStringLiteral("A question that needs a row?"), QStringLiteral("job-1"));
        QCOMPARE(panel->y(), free.top() + 10);
        QCOMPARE(panel->x() + panel->width() / 2, free.center().x());
        QVERIFY(panel->height() > shortHeight);
    }
};

// The Q_OBJECT class lives in a .cpp file, so the moc output has to be included after it.
QL_TEST(ControlWatchTest)
#include "tst_ControlWatch.moc"
