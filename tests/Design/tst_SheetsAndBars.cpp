#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLStyle.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QTest>

// The design system's thin scroll bars and the card every sheet paints for itself.
class TestSheetsAndBars : public QObject {
    Q_OBJECT

    static QStyleOptionSlider optionOf(const QScrollBar& bar) {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        option.upsideDown = false;
        option.subControls = QStyle::SC_All;
        return option;
    }

private Q_SLOTS:
    // No arrow buttons: the thumb runs the whole track, its length follows the visible share, a click
    // on the track pages, and the bar is thin.
    void barsAreThinWithoutArrows_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("thumbStart");
        QTest::newRow("top") << 0 << 0;
        QTest::newRow("bottom") << 300 << 300;  // 400 track, 100 thumb: it reaches the very end
    }
    void barsAreThinWithoutArrows() {
        QFETCH(int, value);
        QFETCH(int, thumbStart);
        QLStyle style;
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(&style);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.setValue(value);
        bar.resize(QLStyle::barExtent, 400);
        const QStyleOptionSlider option = optionOf(bar);
        QCOMPARE(style.pixelMetric(QStyle::PM_ScrollBarExtent), QLStyle::barExtent);
        QCOMPARE(bar.sizeHint().width(), QLStyle::barExtent);
        for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(style.subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
        const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        QCOMPARE(thumb.height(), 100);
        QCOMPARE(thumb.top(), thumbStart);
        QCOMPARE(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, thumb.center(), &bar), QStyle::SC_ScrollBarSlider);
        const QPoint below(5, thumb.bottom() + 20);
        if (below.y() < 400)
            QCOMPARE(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, below, &bar), QStyle::SC_ScrollBarAddPage);
    }

    // The thumb is painted over a clear track; a bar with nothing to scroll paints nothing.
    void thumbIsPaintedOnlyWhenThereIsSomethingToScroll() {
        DesignEnvironment environment;
        QLStyle style;
        QScrollBar bar(Qt::Vertical);
        bar.setStyle(&style);
        bar.resize(QLStyle::barExtent, 200);
        bar.setRange(0, 100);
        bar.setPageStep(100);
        QImage image = bar.grab().toImage();
        const QColor track = image.pixelColor(5, 190);
        QVERIFY(image.pixelColor(5, 40) != track);  // the thumb
        bar.setRange(0, 0);
        image = bar.grab().toImage();
        QCOMPARE(image.pixelColor(5, 40), image.pixelColor(5, 190));
    }

    // A standard icon is read when it is first used, and is then the desktop style's own: the same
    // pixels, sizes and emptiness, also for a copy made before it was read and for the right-to-left
    // twins the base style hands back through this style.
    void standardIconsAreTheDesktopStylesOwn_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("menu bar overflow") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("back arrow") << int(QStyle::SP_ArrowBack);
        QTest::newRow("dialog ok") << int(QStyle::SP_DialogOkButton);
    }
    void standardIconsAreTheDesktopStylesOwn() {
        QFETCH(int, which);
        const auto icon = QStyle::StandardPixmap(which);
        QLStyle style;
        const QIcon expected = style.baseStyle()->standardIcon(icon);
        const QIcon made = style.standardIcon(icon);
        const QIcon copy = made;  // shares the engine before it was ever read
        QCOMPARE(made.isNull(), expected.isNull());
        QCOMPARE(made.availableSizes(), expected.availableSizes());
        QCOMPARE(made.actualSize(QSize(16, 16)), expected.actualSize(QSize(16, 16)));
        QCOMPARE(copy.pixmap(16).toImage(), expected.pixmap(16).toImage());
        QCOMPARE(made.pixmap(24, QIcon::Disabled).toImage(), expected.pixmap(24, QIcon::Disabled).toImage());
        QImage drawn(16, 16, QImage::Format_ARGB32_Premultiplied);
        QImage reference = drawn;
        drawn.fill(Qt::transparent);
        reference.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            made.paint(&painter, drawn.rect());
        }
        {
            QPainter painter(&reference);
            expected.paint(&painter, reference.rect());
        }
        QCOMPARE(drawn, reference);
    }

    // A style that is gone leaves an icon that is empty, never one that reads a dead style.
    void aStandardIconOutlivesItsStyle() {
        QIcon icon;
        {
            QLStyle style;
            icon = style.standardIcon(QStyle::SP_MessageBoxWarning);
        }
        QVERIFY(icon.isNull());
        QVERIFY(icon.pixmap(16).isNull());
    }

    // A sheet paints its own card: a rim at its edge, above content added later, in both appearances,
    // that never takes a click.
    void sheetsPaintTheirOwnCard_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void sheetsPaintTheirOwnCard() {
        QFETCH(bool, dark);
        DesignEnvironment environment(false, {}, dark);
        QDialog sheet;
        QLSheetCard::dress(sheet);
        QLSheetCard::dress(sheet);  // twice is once
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QLabel(QStringLiteral("Covers the whole sheet"), &sheet);
        content->setAutoFillBackground(true);
        layout->addWidget(content);
        sheet.resize(240, 120);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.findChildren<QWidget*>(QStringLiteral("sheet.rim")).size(), 1);
        const QImage image = sheet.grab().toImage();
        const QColor inside = image.pixelColor(120, 60);
        const QColor edge = image.pixelColor(0, 60);
        QVERIFY2(edge != inside, "the rim is hidden under the content");
        QVERIFY(image.pixelColor(120, 0) != inside);
        QCOMPARE(sheet.childAt(0, 60), content);  // the rim lets clicks through
    }

    // A sheet presented over a window dims the window around it, casts a shadow below it, and takes
    // its shade with it when it closes.
    void aSheetOverTheWindowDimsIt() {
        DesignEnvironment environment(false, {}, false);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* behind = new QLabel(QStringLiteral("The window's own content"), &window);
        behind->setGeometry(0, 0, 600, 400);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor before = window.grab().toImage().pixelColor(20, 380);

        auto* sheet = new QDialog(&window);
        sheet->resize(300, 200);
        QLSheetCard::presentOver(*sheet, window);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTRY_VERIFY(window.findChild<QWidget*>(QStringLiteral("sheet.shade")));
        QWidget* shade = window.findChild<QWidget*>(QStringLiteral("sheet.shade"));
        QTRY_VERIFY(shade->isVisible());
        const QColor dimmed = window.grab().toImage().pixelColor(20, 380);
        QVERIFY2(dimmed.lightness() < before.lightness() - 20,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before.name(), dimmed.name())));

        sheet->done(QDialog::Rejected);
        QTRY_VERIFY(!window.findChild<QWidget*>(QStringLiteral("sheet.shade")));
        QCOMPARE(window.grab().toImage().pixelColor(20, 380), before);
    }
};

QL_TEST(TestSheetsAndBars)
#include "tst_SheetsAndBars.moc"
