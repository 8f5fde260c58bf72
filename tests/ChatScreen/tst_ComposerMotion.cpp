// The composer on screen: its sizes on its spring (the capsule's height as a row comes or goes, its
// rows keeping their own heights meanwhile; the places of stop and talk opening and closing so the
// controls beside them glide), the field's caret in the bot's colour and the notice's colour.

#include "Quorlith/BotFace/BotLook.h"
#include "Quorlith/ChatScreen/Composer.h"
#include "Quorlith/ChatScreen/ComposerField.h"
#include "Quorlith/ChatScreen/ComposerAttachments.h"
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/DesktopSettings.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "Quorlith/Shell/WindowController.h"
#include "Quorlith/Stores/AppModel.h"
#include "Quorlith/Stores/Chat/AskStore.h"
#include "Quorlith/Voice/Dictation.h"
#include "tests/support/AppWorld.h"
#include "tests/support/InkLightness.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

using QLTransition::Transition;

AskThreadMessage message(const QString& id, qint64 seq, const QString& role, const QString& state) {
    AskThreadMessage m;
    m.id = id;
    m.seq = seq;
    m.role = role;
    m.kind = role == QLatin1String("user") ? QStringLiteral("question") : QStringLiteral("answer");
    m.body = QStringLiteral("Words");
    m.state = state;
    m.at = m.updatedAt = QStringLiteral("2026-12-16T10:00:0%1Z").arg(seq);
    return m;
}

// Delivers what is posted (the layouts' requests and what they start) without letting a frame of
// any animation pass.
void deliverPosted() {
    for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents();
}

}

class TestComposerMotion : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWorld> world;
    std::unique_ptr<WindowController> window;
    AccountSession* account = nullptr;
    std::unique_ptr<ComposerAttachments> files;
    std::unique_ptr<QWidget> host;
    Composer* composer = nullptr;

    // The composer at the bottom of a shown window, as the chat screen holds it.
    void openComposer() {
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        composer = new Composer(world->kit(), account->model(), account->ask(), account->modes(), *files, account->models(),
                                account->modelCatalog(), *window, account->api(), {}, std::make_unique<Dictation>());
        column->addWidget(composer);
        host->resize(640, 400);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QTRY_VERIFY(!QLTransition::running(composer->capsule()));
    }

    [[nodiscard]] static bool onTheSpring(const std::optional<QLTransition::Run>& run, Transition transition, bool reduce,
                                          bool lowPower) {
        if (!run || run->transition != transition || run->atOnce != lowPower) return false;
        if (lowPower) return true;
        return reduce ? run->animation.durationMs == 180
                      : run->animation.isSpring && run->animation.response == 0.25 && run->animation.dampingFraction == 1.0;
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<AppWorld>();
        world->service().on("GET", "/api/world/ask/thread", FakeService::Response::json(R"({"stored":true,"messages":[],"cursor":0})"));
        account = world->signIn();
        QVERIFY(account);
        window = std::make_unique<WindowController>(world->context(), world->screenParts());
        files = std::make_unique<ComposerAttachments>();
    }
    void cleanup() {
        host.reset();
        files.reset();
        window.reset();
        world.reset();
    }

    void sizes_data() {
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("lowPower");
        QTest::newRow("springs") << false << false;
        QTest::newRow("reduced") << true << false;
        QTest::newRow("low power") << false << true;
    }

    // The editing banner comes: the capsule stays its old height for now while the banner and the
    // input row already stand at their own heights (the input row on the capsule's bottom edge), then
    // grows to hold both; settled, it sizes itself again. Saving power, it takes the height at once.
    void sizes() {
        QFETCH(bool, reduce);
        QFETCH(bool, lowPower);
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        settings.setReduceMotionOverride(reduce);
        world->kit().lowPower().setOverride(lowPower);
        openComposer();
        QWidget* capsule = composer->capsule();
        QWidget* banner = composer->editingBanner();
        QWidget* input = composer->inputRow();
        const int before = capsule->height();
        const int inputHeight = input->height();

        composer->setEditing(true);
        deliverPosted();
        QVERIFY(onTheSpring(QLTransition::lastRun(capsule), Transition::size, reduce, lowPower));
        if (!lowPower) {
            QCOMPARE(capsule->maximumHeight(), before);
            QCOMPARE(capsule->height(), before);
            QCOMPARE(banner->height(), banner->sizeHint().height());
            QCOMPARE(input->height(), inputHeight);
            QCOMPARE(input->mapTo(capsule, QPoint(0, input->height())).y(), capsule->height() - 2);
        }
        QTRY_VERIFY(!QLTransition::running(capsule));
        QCOMPARE(capsule->maximumHeight(), QWIDGETSIZE_MAX);
        QTRY_COMPARE(capsule->height(), before + banner->height() + 6);
        QCOMPARE(input->mapTo(capsule, QPoint(0, input->height())).y(), capsule->height() - 2);

        // It goes again: back to the height it had.
        composer->setEditing(false);
        deliverPosted();
        QVERIFY(onTheSpring(QLTransition::lastRun(capsule), Transition::size, reduce, lowPower));
        QTRY_VERIFY(!QLTransition::running(capsule));
        QTRY_COMPARE(capsule->height(), before);

        // A reply starts: stop's place opens from nothing as talk's closes, the model button starting
        // where it stood; stop grows in, talk fades out. Saving power, all at once.
        QWidget* model = composer->modelButton();
        QWidget* stopPlace = composer->stopPlace();
        QWidget* talkPlace = composer->talkPlace();
        const int modelAt = model->x();
        const int talkWidth = talkPlace->width();
        QVERIFY(talkWidth > 0);
        QCOMPARE(stopPlace->width(), 0);
        AskStore& store = account->ask();
        store.apply({message("q1", 1, "user", "done"), message("a1", 2, "assistant", "working")}, false);
        QVERIFY(composer->busy());
        QVERIFY(onTheSpring(QLTransition::lastRun(stopPlace), Transition::size, reduce, lowPower));
        QVERIFY(onTheSpring(QLTransition::lastRun(talkPlace), Transition::size, reduce, lowPower));
        QVERIFY(onTheSpring(QLTransition::lastRun(composer->stopButton()), Transition::arrival, reduce, lowPower));
        QVERIFY(onTheSpring(QLTransition::lastRun(composer->talkButton()), Transition::leave, reduce, lowPower));
        if (!lowPower) {
            deliverPosted();
            QCOMPARE(stopPlace->width(), 0);
            QCOMPARE(talkPlace->width(), talkWidth);
            QCOMPARE(model->x(), modelAt);
            QVERIFY(composer->talkButton()->isVisible());
        }
        QTRY_VERIFY(!QLTransition::running(stopPlace) && !QLTransition::running(talkPlace));
        QTRY_COMPARE(stopPlace->width(), 44);
        QTRY_COMPARE(talkPlace->width(), 0);
        QCOMPARE(model->x(), modelAt - 44 + talkWidth);
        QVERIFY(composer->stopButton()->isVisible());
        QTRY_VERIFY(!composer->talkButton()->isVisible());

        // The reply ends: stop goes the way it came as its place closes, and talk is back.
        store.apply({message("a1", 2, "assistant", "done")}, false);
        QVERIFY(!composer->busy());
        QVERIFY(onTheSpring(QLTransition::lastRun(composer->stopButton()), Transition::leave, reduce, lowPower));
        QVERIFY(onTheSpring(QLTransition::lastRun(stopPlace), Transition::size, reduce, lowPower));
        QTRY_VERIFY(!composer->stopButton()->isVisible());
        QTRY_COMPARE(stopPlace->width(), 0);
        QTRY_COMPARE(talkPlace->width(), talkWidth);
        QTRY_COMPARE(model->x(), modelAt);
    }

    // Lines typed one after another: the field grows a line at a time up to eight, every line in sight
    // without scrolling (then it scrolls, the newest line in sight), and the capsule takes the field
    // whole once it has settled.
    void typedLinesAllShow() {
        openComposer();
        ComposerField* field = composer->field();
        QWidget* capsule = composer->capsule();
        field->setFocus();
        QStringList typed{QStringLiteral("one")};
        QTest::keyClicks(field, typed.last());
        for (int line = 2; line <= 10; ++line) {
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            typed << QStringLiteral("line %1").arg(line);
            QTest::keyClicks(field, typed.last());
            const auto whole = [&] {
                return !QLTransition::running(capsule) && capsule->rect().contains(QRect(field->mapTo(capsule, QPoint(0, 0)), field->size()));
            };
            QTRY_VERIFY2(whole(), qPrintable(QStringLiteral("line %1 cut the field off").arg(line)));
            // Eight lines show whole; past them the field scrolls, with the newest line in sight.
            QCOMPARE(field->verticalScrollBar()->maximum(), std::max(0, line - 8));
            QCOMPARE(field->verticalScrollBar()->value(), field->verticalScrollBar()->maximum());
        }
        QCOMPARE(field->toPlainText(), typed.join(QLatin1Char('\n')));
    }

    // The unlock notice is in the secondary colour of the appearance shown, also after a switch to dark.
    void noticeInTheSecondaryColour() {
        DesktopSettings settings(QStringList{QStringLiteral("Quorlith")});
        openComposer();
        const QColor light = Color::secondary();
        QCOMPARE(composer->unlockNotice()->palette().color(QPalette::WindowText), light);
        settings.setDarkOverride(true);
        QTRY_VERIFY(Color::secondary() != light);
        QTRY_COMPARE(composer->unlockNotice()->palette().color(QPalette::WindowText), Color::secondary());
        settings.setDarkOverride(false);
    }

    // With nothing typed the send circle offers voice mode with the bold waveform (the bot page's
    // "How I sound" row keeps the regular drawing of the same name).
    void voiceModeSymbolIsBold() {
        openComposer();
        QLSendButton* send = composer->sendButton();
        QCOMPARE(send->symbol(), SymbolName("waveform"));
        const auto image = [send] { return drawnOnClear(*send); };
        const QImage drawn = image();
        send->setSymbolShown(false);
        const QImage circle = image();
        send->setSymbolShown(true);
        const auto circleWith = [&](Glyphs::Weight weight) {
            QImage reference = circle;
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            const qreal glyph = send->sendStyle().glyphPointSize();
            const QPointF centre = QRectF(send->rect()).center();
            Glyphs::paint(painter, QRectF(centre - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), "waveform",
                          Color::paper(), weight);
            return reference;
        };
        QCOMPARE(drawn, circleWith(Glyphs::Weight::bold));
        QVERIFY(drawn != circleWith(Glyphs::Weight::listed));
    }

    // The caret is drawn in the main bot's colour while the field has the focus, and goes with it.
    void caretInTheBotsColour() {
        openComposer();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        ComposerField* field = composer->field();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->caretShown());
        const QColor tint = colorFromHex(account->model().mainBotLook().hex);
        const QPoint caret = field->caretRect().center();
        QCOMPARE(field->viewport()->grab().toImage().pixelColor(caret).rgb(), tint.rgb());
        composer->plusButton()->setFocus();
        QVERIFY(!field->caretShown());
        QVERIFY(field->viewport()->grab().toImage().pixelColor(caret).rgb() != tint.rgb());
    }
};

QL_TEST(TestComposerMotion)
#include "tst_ComposerMotion.moc"
