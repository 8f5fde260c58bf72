#include "Quorlith/Design/QLUnderlinedField.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QImage>

// The line along the bottom edge, in the appearance in force when it paints.
class TestUnderlinedField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineFollowsTheAppearance_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("bottom");
        QTest::newRow("light") << false << QColor(Qt::black);
        QTest::newRow("dark") << true << QColor(Qt::white);
    }
    void lineFollowsTheAppearance() {
        QFETCH(bool, dark);
        QFETCH(QColor, bottom);
        DesignEnvironment environment(false, {}, dark);
        QLUnderlinedField field(QLUnderlinedField::Line::ink);
        field.setFrame(false);
        field.setStyleSheet(QStringLiteral("background: transparent;"));
        field.resize(120, 30);
        QImage image(field.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        field.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(60, 29), bottom);
        QCOMPARE(image.pixelColor(60, 27).alpha(), 0);  // one pixel only

        QLUnderlinedField hairline(QLUnderlinedField::Line::hairline);
        hairline.setFrame(false);
        hairline.setStyleSheet(QStringLiteral("background: transparent;"));
        hairline.resize(120, 30);
        image.fill(Qt::transparent);
        hairline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor line = image.pixelColor(60, 29);
        QVERIFY(line.alpha() > 0 && line.alpha() < 60);  // a faint separator, not the ink line
    }
};

QL_TEST(TestUnderlinedField)
#include "tst_UnderlinedField.moc"
