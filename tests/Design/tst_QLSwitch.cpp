#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLSwitch.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QVBoxLayout>

class TestQLSwitch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Mouse on the track or on the text, and Space with the keyboard focus, all flip it; disabled,
    // nothing does.
    void clicksSpaceAndDisabled() {
        DesignEnvironment environment(true);
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* toggle = new QLSwitch(QStringLiteral("Skills"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(toggle);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Skills"));
        QSignalSpy toggled(toggle, &QAbstractButton::toggled);

        QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, QPoint(4, toggle->height() / 2));  // the text
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier,
                          QPoint(toggle->width() - QLSwitch::trackWidth / 2, toggle->height() / 2));
        QVERIFY(!toggle->isChecked());

        // A click leaves the focus where it was; Tab brings it, and Space flips.
        before->setFocus();
        QVERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(toggle->hasFocus());
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggled.count(), 3);

        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggled.count(), 3);
    }

    // The knob slides on a spring when motion is allowed and jumps when it is reduced; a state set
    // before the switch is shown lands at once either way.
    void knobSlidesUnlessReduced_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced") << true;
    }
    void knobSlidesUnlessReduced() {
        QFETCH(bool, reduced);
        DesignEnvironment environment(reduced);
        QLSwitch toggle;
        toggle.setChecked(true);
        QCOMPARE(toggle.knobPosition(), 1.0);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));

        toggle.click();
        if (reduced) {
            QCOMPARE(toggle.knobPosition(), 0.0);
        } else {
            QVERIFY(toggle.knobPosition() > 0.5);  // still on its way
            QTRY_COMPARE(toggle.knobPosition(), 0.0);
        }
        QVERIFY(!toggle.isChecked());
    }

    // On, the track takes the tint (the ink of the appearance when none is given); off, the quiet fill.
    void trackFollowsTintAndAppearance_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void trackFollowsTintAndAppearance() {
        QFETCH(bool, dark);
        DesignEnvironment environment(true, {}, dark);
        QLSwitch toggle;
        QCOMPARE(toggle.trackColor(), Color::tertiary());
        toggle.setChecked(true);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QCOMPARE(toggle.trackColor().rgb(), (dark ? QColor(Qt::white) : QColor(Qt::black)).rgb());
        toggle.setTint(Color::positive());
        QCOMPARE(toggle.trackColor(), Color::positive());

        // What is painted: the track's middle left of the knob shows the tint.
        const QImage image = toggle.grab().toImage();
        const QPoint inTrack(toggle.width() - QLSwitch::trackWidth + 4, toggle.height() / 2);
        QCOMPARE(QColor(image.pixel(inTrack * image.devicePixelRatio())).rgb(), Color::positive().rgb());
    }
};

QL_TEST(TestQLSwitch)
#include "tst_QLSwitch.moc"
