/*
 * Checks the button kit's measures, colours, opacities, click areas and press animations by
 * putting real widgets into a state and reading the values they report. Press tests hold the mouse
 * down with pressAt, wait with a QTRY macro until the animation has settled, compare, and then
 * mostly let go with releaseAt. Where motion or appearance matters, a DesignEnvironment is made
 * before the widget, so that the desktop's own settings do not decide the outcome. The send symbol
 * is checked by comparing drawn images.
 */
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/Glyphs.h"
#include "Quorlith/Design/PressScale.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLCapsuleButton.h"
#include "Quorlith/Design/QLShake.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/InkLightness.h"
#include "tests/support/TestMain.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

// Covers QLButton with its style and phases, and the shake. Kind, size and the full-width flag
// together make a style; the button adds its enabled state and destructive role to that.
class TestButtonStyle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test wants each value in exactly its column's type. So whole numbers are written 50.0 for
    // the qreal columns, and enums are cast to int here and back again in metrics().
    void metrics_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("capsule");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("pixels");
        using K = QLButtonKind;
        using S = QLButtonSize;
        QTest::newRow("primary regular") << int(K::primary) << int(S::regular) << 50.0 << 22.0 << int(QFont::DemiBold) << 13;
        // Compact makes the text of a secondary button smaller, from 13 to 11, but a primary one
        // keeps 13 and its weight; only its capsule and padding shrink.
        QTest::newRow("primary compact keeps body semibold") << int(K::primary) << int(S::compact) << 32.0 << 14.0 << int(QFont::DemiBold) << 13;
        QTest::newRow("secondary regular") << int(K::secondary) << int(S::regular) << 44.0 << 22.0 << int(QFont::Medium) << 13;
        QTest::newRow("secondary compact") << int(K::secondary) << int(S::compact) << 32.0 << 14.0 << int(QFont::Medium) << 11;
        QTest::newRow("destructive regular") << int(K::destructive) << int(S::regular) << 44.0 << 22.0 << int(QFont::Medium) << 13;
        // A tertiary button has no capsule, hence the zero height and padding. Its click area must
        // still reach 44.
        QTest::newRow("tertiary either size") << int(K::tertiary) << int(S::compact) << 0.0 << 0.0 << int(QFont::DemiBold) << 11;
    }
    void metrics() {
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(qreal, capsule);
        QFETCH(qreal, padding);
        QFETCH(int, weight);
        QFETCH(int, pixels);
        const QLButtonStyle style{QLButtonKind(kind), QLButtonSize(size), false};
        QCOMPARE(style.capsuleHeight(), capsule);
        QCOMPARE(style.horizontalPadding(), padding);
        QCOMPARE(style.font().weight(), QFont::Weight(weight));
        QCOMPARE(style.font().pixelSize(), pixels);
        QLButton button(QStringLiteral("Save"), style);
        // The click area is never under 44 high, whatever the capsule.
        QVERIFY(button.sizeHint().height() >= 44);
        // The greater of the two heights wins: a capsule of 32 gives 44, one of 50 gives 50.
        QCOMPARE(button.sizeHint().height(), int(qMax(44.0, capsule)));
    }

    // A button that sizes itself is at least 160 wide, even for a short word. The full-width flag
    // drops that minimum and lets the layout stretch the button instead, so its hint can be
    // narrower.
    void widthRules() {
        QLButton narrow(QStringLiteral("Go"), {QLButtonKind::primary, QLButtonSize::regular, false});
        QCOMPARE(narrow.sizeHint().width(), 160);
        QLButton full(QStringLiteral("Go"), {QLButtonKind::primary, QLButtonSize::regular, true});
        QVERIFY(full.sizeHint().width() < 160);
        QCOMPARE(full.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // A full-width button's capsule spans its whole width.
        full.resize(400, 50);
        QCOMPARE(full.capsuleRect().width(), 400.0);
        // A tertiary button ignores the full-width flag and stays Fixed, since it has no capsule
        // to stretch.
        QLButton tertiary(QStringLiteral("Go"), {QLButtonKind::tertiary, QLButtonSize::regular, true});
        QCOMPARE(tertiary.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }

    // The destructive role turns the words red on secondary and tertiary buttons. An enabled
    // primary button keeps its paper-coloured words, and the destructive kind is red without the
    // role.
    void colours() {
        DesignEnvironment environment;
        QLButton primary(QStringLiteral("Delete"), {QLButtonKind::primary, QLButtonSize::regular, false});
        primary.setDestructiveRole(true);
        QCOMPARE(primary.textColor(), Color::paper());
        // prominent() takes the enabled state as an argument, because a style does not know the
        // button it belongs to.
        QVERIFY(primary.buttonStyle().prominent(true));
        primary.setEnabled(false);
        // Disabled primary: outline, ink text, 0.4.
        QVERIFY(!primary.buttonStyle().prominent(primary.isEnabled()));
        QCOMPARE(primary.textColor(), Color::ink());
        QCOMPARE(primary.currentOpacity(), 0.4);

        QLButton secondary(QStringLiteral("Delete"), {QLButtonKind::secondary, QLButtonSize::regular, false});
        // Read before and after on the same button, to show that setting the role changes the
        // colour of one that already exists.
        QCOMPARE(secondary.textColor(), Color::ink());
        secondary.setDestructiveRole(true);
        QCOMPARE(secondary.textColor(), Color::red());
        QLButton tertiary(QStringLiteral("Delete"), {QLButtonKind::tertiary, QLButtonSize::regular, false});
        tertiary.setDestructiveRole(true);
        QCOMPARE(tertiary.textColor(), Color::red());
        QLButton destructive(QStringLiteral("Delete"), {QLButtonKind::destructive, QLButtonSize::regular, false});
        QCOMPARE(destructive.textColor(), Color::red());
        // No accessible name was set, so the title has to serve as one for screen readers.
        QCOMPARE(destructive.accessibleName(), QStringLiteral("Delete"));
    }

    // The two ways of reducing motion differ. The desktop setting removes the shrinking
    // altogether, while the launch argument keeps the 0.96 and only swaps the spring for an ease.
    void pressScale_data() {
        QTest::addColumn<bool>("systemReduce");
        QTest::addColumn<bool>("argument");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("spring");
        QTest::newRow("nothing reduced") << false << false << 0.96 << true;
        QTest::newRow("desktop setting: no shrink") << true << false << 1.0 << false;
        QTest::newRow("launch argument: shrinks on the short ease") << false << true << 0.96 << false;
    }
    void pressScale() {
        QFETCH(bool, systemReduce);
        QFETCH(bool, argument);
        QFETCH(qreal, scale);
        QFETCH(bool, spring);
        DesignEnvironment environment(systemReduce, argument ? QStringList{QStringLiteral("-QLReduceMotion")} : QStringList{});
        QLButton button(QStringLiteral("Save"), {QLButtonKind::primary, QLButtonSize::regular, false});
        button.resize(button.sizeHint());
        button.show();
        pressAt(&button);
        // The scale is on its way until the progress reaches 1, so it can be compared with an
        // exact value only after this wait.
        QTRY_COMPARE(button.press()->progress(), 1.0);
        QCOMPARE(button.press()->scale(), scale);
        // Dims to 0.9 in every case.
        QCOMPARE(button.currentOpacity(), 0.9);
        // Read while the button is still held, because letting go sends the progress back and
        // starts another movement.
        QCOMPARE(button.press()->lastAnimation().isSpring, spring);
        releaseAt(&button);
        QTRY_COMPARE(button.press()->progress(), 0.0);
        QCOMPARE(button.currentOpacity(), 1.0);
    }

    // Two failures are equal when their texts are, even if made separately. A failure without text
    // is still a failure, not idle, so the kind has to be compared as well as the text.
    void phases() {
        QCOMPARE(QLButtonPhase::failure(QStringLiteral("No.")), QLButtonPhase::failure(QStringLiteral("No.")));
        QVERIFY(!(QLButtonPhase::failure(QStringLiteral("No.")) == QLButtonPhase::failure(QStringLiteral("Nope."))));
        QVERIFY(!(QLButtonPhase::failure(QString()) == QLButtonPhase::idle()));
        QCOMPARE(QLButtonPhase::loading(), QLButtonPhase::loading());
    }

    // The offsets swing to alternate sides and get smaller, 8 and then 5, before ending at 0.
    void shake() {
        QCOMPARE(QLShake::offsetAt(0.07), -8.0);
        QCOMPARE(QLShake::offsetAt(0.15), 8.0);
        QCOMPARE(QLShake::offsetAt(0.23), -5.0);
        QCOMPARE(QLShake::offsetAt(0.31), 5.0);
        QCOMPARE(QLShake::offsetAt(0.40), 0.0);
        {
            // The inner block ends this environment before the one with reduced motion is made, so
            // the two never overlap.
            DesignEnvironment environment;
            QWidget target;
            QLShake shake(&target);
            shake.trigger();
            QVERIFY(shake.isRunning());
            QTRY_VERIFY(!shake.isRunning());
            // The shake must end at exactly 0, or the target would be left standing beside its
            // place.
            QCOMPARE(shake.offset(), 0.0);
        }
        DesignEnvironment reduced(true);
        QWidget target;
        QLShake shake(&target);
        shake.trigger();
        // Checked straight after trigger(), without waiting: with the desktop's reduced motion the
        // shake does not even start.
        QVERIFY(!shake.isRunning());
    }
};

// Here a press shows as a fade of the text or as a highlight around the row, not as a change of
// scale.
class TestTextAndRowPress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textButton() {
        DesignEnvironment environment;
        // The true marks the text as quiet, which gives it the secondary colour. The destructive
        // role outweighs that and turns it red.
        QLTextButton quiet(QStringLiteral("Show more"), {true, QLFont::footnote()});
        QCOMPARE(quiet.textColor(), Color::secondary());
        quiet.setDestructiveRole(true);
        QCOMPARE(quiet.textColor(), Color::red());
        QLTextButton normal(QStringLiteral("Try again"), {false, QLFont::subheadline(QFont::DemiBold)});
        QCOMPARE(normal.textColor(), Color::ink());
        QCOMPARE(normal.sizeHint().height(), 44);
        normal.resize(normal.sizeHint());
        normal.show();
        pressAt(&normal);
        // Pressed goes down to 0.5, disabled to 0.4. The press is animated and has to be waited
        // for; the disabled look applies at once.
        QTRY_COMPARE(normal.currentOpacity(), 0.5);
        releaseAt(&normal);
        QTRY_COMPARE(normal.currentOpacity(), 1.0);
        normal.setEnabled(false);
        QCOMPARE(normal.currentOpacity(), 0.4);
        // A click at the top of the 44-high frame, far above the text, still counts.
        normal.setEnabled(true);
        // Made only now, because the press and release above already amounted to a click that
        // would be counted too.
        QSignalSpy clicks(&normal, &QAbstractButton::clicked);
        QTest::mouseClick(&normal, Qt::LeftButton, Qt::NoModifier, QPoint(normal.width() / 2, 1));
        QCOMPARE(clicks.count(), 1);
    }

    void disabledTextButtonStaysDimWhenPressed() {
        QLTextButton button(QStringLiteral("Show more"), {true, QLFont::footnote()});
        button.setEnabled(false);
        button.show();
        // A disabled button gets no press at all, so no press look can start: the press is delivered
        // at once, and enabling the button afterwards shows it at rest.
        QSignalSpy pressed(&button, &QAbstractButton::pressed);
        pressAt(&button);
        QCOMPARE(pressed.count(), 0);
        QVERIFY(!button.isDown());
        QCOMPARE(button.currentOpacity(), 0.4);
        // The opacity is compared at once, without waiting: a fade left over from the ignored
        // press would show here as a value below 1.
        button.setEnabled(true);
        QCOMPARE(button.currentOpacity(), 1.0);
    }

    void rowHighlight() {
        DesignEnvironment environment;
        QWidget page;
        auto* layout = new QHBoxLayout(&page);
        // The margins of 30 leave room for the highlight, which reaches 12 beyond the row on both
        // sides.
        layout->setContentsMargins(30, 0, 30, 0);
        auto* content = new QWidget;
        content->setMinimumSize(200, 52);
        auto* row = new QLRowButton(content);
        // The layout makes the row a child of the page, which deletes it in the end; hence the
        // plain new above.
        layout->addWidget(row);
        page.resize(300, 80);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* highlight = row->highlight();
        // The highlight belongs to the page and not to the row, because a child widget is clipped
        // to its parent and could not reach past the row's edges.
        QCOMPARE(highlight->parentWidget(), &page);
        // For a row 240 wide this is 264, at the same height. It is compared after the window is
        // exposed, when the layout has placed the row.
        QCOMPARE(highlight->geometry(), row->geometry().adjusted(-12, 0, 12, 0));
        QSignalSpy clicks(row, &QAbstractButton::clicked);
        // The press lands 3 from the right edge and 3 from the top, away from the centre, to show
        // that the row reacts there too. The release uses the same point, so that it counts as a
        // click.
        pressAt(row, QPoint(row->width() - 3, 3));
        QTRY_COMPARE(highlight->property("level").toDouble(), QLRowPressStyle::pressedOpacity);
        releaseAt(row, QPoint(row->width() - 3, 3));
        QCOMPARE(clicks.count(), 1);
        QTRY_COMPARE(highlight->property("level").toDouble(), 0.0);
    }
};

// Covers the capsule buttons and the round send button. Their shapes do not fill their rectangles,
// so the tests click both inside and outside the shape.
class TestCapsules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opacityTable_data() {
        QTest::addColumn<bool>("ink");
        QTest::addColumn<qreal>("pressed");
        QTest::newRow("ink") << true << 0.82;
        QTest::newRow("outline") << false << 0.7;
    }
    void opacityTable() {
        QFETCH(bool, ink);
        QFETCH(qreal, pressed);
        DesignEnvironment environment;
        // Held through the base class, so the same checks run on both kinds of capsule.
        std::unique_ptr<QLCapsuleButton> button;
        if (ink) button = std::make_unique<QLInkCapsuleButton>(QStringLiteral("Open"));
        else button = std::make_unique<QLOutlineCapsuleButton>(QStringLiteral("Open"));
        button->resize(button->sizeHint());
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(button.get()));
        pressAt(button.get());
        QTRY_COMPARE(button->currentOpacity(), pressed);
        // No scaling: only the opacity moves, on the 0.15 s critically damped spring.
        QCOMPARE(button->press()->scale(), 1.0);
        QCOMPARE(button->press()->lastAnimation().response, 0.15);
        QCOMPARE(button->textColor(), ink ? Color::paper() : Color::ink());
        // The button is still held down at this point. Disabled wins over pressed: the opacity
        // goes to 0.35 for both kinds, and at once.
        button->setEnabled(false);
        QCOMPARE(button->currentOpacity(), 0.35);
    }

    void padding() {
        QLInkCapsuleButton capsule(QStringLiteral("Open"));
        QCOMPARE(capsule.padding(), QSizeF(14, 8));
        capsule.setControlSize(QLControlSize::large);
        QCOMPARE(capsule.padding(), QSizeF(20, 11));
        // Extra large does not continue the growth: it gives 14 by 8, the same as the default size
        // and less than large.
        capsule.setControlSize(QLControlSize::extraLarge);
        QCOMPARE(capsule.padding(), QSizeF(14, 8));
    }

    // The busy spinner stands before the words by default and after them when placed trailing, 8 from
    // them either way, the capsule as wide in both; a symbol given its own side widens the label by it.
    void capsuleSpinnerPlaceAndSymbolSide() {
        for (const auto place : {QLCapsuleButton::BusyPlace::leading, QLCapsuleButton::BusyPlace::trailing}) {
            QLInkCapsuleButton capsule(QStringLiteral("Keep my account"));
            // Measured before the button turns busy, as the base for the width check below.
            const int idle = capsule.sizeHint().width();
            capsule.setBusyPlace(place);
            capsule.setBusy(true);
            capsule.resize(capsule.sizeHint());
            (void)capsule.grab();
            // The grab() above renders the capsule without showing a window, so the spinner's
            // place is read after a paint.
            const QRect spinner = capsule.spinnerGeometry();
            QVERIFY(!spinner.isEmpty());
            const qreal words = QFontMetricsF(capsule.font()).horizontalAdvance(capsule.text());
            const qreal start = capsule.padding().width();
            if (place == QLCapsuleButton::BusyPlace::leading) {
                QCOMPARE(spinner.left(), int(start));
            } else {
                // The width of the words is rarely a whole number while the spinner's rectangle
                // has whole ones, so 1 is allowed for rounding. The next check keeps the spinner
                // out of the padding on the right.
                QVERIFY(spinner.left() >= int(start + words + 8) - 1);
                QVERIFY(spinner.right() < capsule.width() - int(capsule.padding().width()) + 1);
            }
            // The spinner is as high as a line of text, rounded up, but at most 16. A line height
            // of 14.3 gives 15, so the busy capsule is 15 + 8 = 23 wider than the idle one.
            const int side = std::min(16, int(std::ceil(QFontMetricsF(capsule.font()).height())));
            QCOMPARE(capsule.sizeHint().width(), idle + side + 8);
            capsule.setBusy(false);
            QVERIFY(capsule.spinnerGeometry().isEmpty());
        }
        // The braces matter: with round brackets, key(QString()) would declare a function instead
        // of a button.
        QLOutlineCapsuleButton key{QString()};
        key.setSymbol(SymbolName("return"));
        // Without a side of its own the symbol is as high as a line of text.
        QCOMPARE(key.symbolSide(), QFontMetricsF(key.font()).height());
        key.setSymbolSide(21);
        // With no words there is no gap to add either: the width is the symbol and the padding on
        // both sides. With a padding of 14 that makes 21 + 28 = 49.
        QCOMPARE(key.sizeHint().width(), 21 + 2 * int(key.padding().width()));
    }

    void capsuleCornersDoNotClick() {
        QLOutlineCapsuleButton capsule(QStringLiteral("Open the thing"));
        capsule.resize(capsule.sizeHint());
        capsule.show();
        QSignalSpy clicks(&capsule, &QAbstractButton::clicked);
        // The point (1, 1) is inside the widget's rectangle but outside the rounded end, so the
        // click must not count.
        QTest::mouseClick(&capsule, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(&capsule, Qt::LeftButton, Qt::NoModifier, capsule.rect().center());
        QCOMPARE(clicks.count(), 1);
    }

    // The glyph is 0.47 of the circle, as in 36 × 0.47 = 16.92. The widget is never smaller than
    // 44, so circles of 30 and 36 both get 44, while one of 50 sets its own size.
    void sendButton_data() {
        QTest::addColumn<qreal>("visual");
        QTest::addColumn<qreal>("glyph");
        QTest::addColumn<int>("side");
        QTest::newRow("36") << 36.0 << 16.92 << 44;
        QTest::newRow("30") << 30.0 << 14.1 << 44;
        QTest::newRow("50") << 50.0 << 23.5 << 50;
    }
    void sendButton() {
        QFETCH(qreal, visual);
        QFETCH(qreal, glyph);
        QFETCH(int, side);
        QLSendButton send("arrow.up", QStringLiteral("Send"), {visual});
        QVERIFY(qFuzzyCompare(send.sendStyle().glyphPointSize(), glyph));
        QCOMPARE(send.size(), QSize(side, side));
        QCOMPARE(send.accessibleName(), QStringLiteral("Send"));
        send.show();
        // The click area is the inscribed circle: the corner does not react, the edge middle does.
        QSignalSpy clicks(&send, &QAbstractButton::clicked);
        QTest::mouseClick(&send, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(clicks.count(), 0);
        // At a side of 44 the circle has its centre at 22 and a radius of 22. This point is 21
        // away from the centre and counts; the corner point is about 29.7 away and does not.
        QTest::mouseClick(&send, Qt::LeftButton, Qt::NoModifier, QPoint(1, side / 2));
        QCOMPARE(clicks.count(), 1);
        send.setEnabled(false);
        QCOMPARE(send.fillOpacity(), 0.4);
    }

    // The send circle draws its symbol bold: the bold drawing where the table has one for the name
    // ("waveform", whose own drawing is the regular one other places show), else the name's drawing.
    void sendSymbolIsBold_data() {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("differsFromListed");
        QTest::newRow("lighter drawing listed") << QStringLiteral("waveform") << true;
        QTest::newRow("already bold") << QStringLiteral("arrow.up") << false;
    }
    void sendSymbolIsBold() {
        QFETCH(QString, symbol);
        QFETCH(bool, differsFromListed);
        DesignEnvironment environment;
        // The result is used without a check, so the names in the data rows must be ones that
        // find() knows.
        const SymbolName name = *SymbolName::find(symbol);
        QLSendButton send(name, QStringLiteral("Send"), {36});
        const auto image = [&send] { return drawnOnClear(send); };
        // Has to be taken before the symbol is hidden: the lambda draws the button as it is at the
        // time of the call.
        const QImage drawn = image();
        send.setSymbolShown(false);
        // The bare circle with the symbol painted over it in the glyph's box, in one weight.
        const auto circleWith = [&](Glyphs::Weight weight) {
            // A fresh bare circle for each weight; painting the second symbol over the first would
            // mix the two drawings.
            QImage reference = image();
            QPainter painter(&reference);
            // The images are compared pixel by pixel, so the edges must be smoothed in the same
            // way as the button's.
            painter.setRenderHint(QPainter::Antialiasing);
            const qreal glyph = send.sendStyle().glyphPointSize();
            // Converted to QRectF first: the centre of a QRect is rounded down, to 21 for a side
            // of 44, and the symbol would be drawn 1 off from the true centre at 22.
            const QPointF centre = QRectF(send.rect()).center();
            Glyphs::paint(painter, QRectF(centre - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), name,
                          Color::paper(), weight);
            return reference;
        };
        QCOMPARE(drawn, circleWith(Glyphs::Weight::bold));
        // For "waveform" this shows that the two weights really look different, so the comparison
        // above means something. For "arrow.up" both weights must give the same image.
        QCOMPARE(drawn != circleWith(Glyphs::Weight::listed), differsFromListed);
    }

    void sendPressFollowsDesktopSetting() {
        DesignEnvironment environment(true);
        QLSendButton send("arrow.up", QStringLiteral("Send"), {36});
        send.show();
        pressAt(&send);
        // The progress still runs to 1 under reduced motion, but the circle keeps its size and the
        // press takes 180 ms.
        QTRY_COMPARE(send.press()->progress(), 1.0);
        QCOMPARE(send.press()->scale(), 1.0);
        QCOMPARE(send.press()->lastAnimation().durationMs, 180);
    }
};

QL_TEST(TestButtonStyle)
QL_TEST(TestTextAndRowPress)
QL_TEST(TestCapsules)
#include "tst_Buttons.moc"
