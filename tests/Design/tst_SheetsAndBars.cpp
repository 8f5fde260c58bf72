#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLConfirmSheet.h"
#include "Quorlith/Design/QLSheetCard.h"
#include "Quorlith/Design/QLStyle.h"
#include "Quorlith/Design/QLText.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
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

    // The one way a sheet is shown: window-modal over the window of the widget it is for, inside the
    // window's content and below its menu bar however tall it asks to be, and gone with its shade when it
    // closes; a sheet kept after it closes can be presented again and dims the window again.
    void presentingPlacesTheSheetBelowTheMenuBar() {
        DesignEnvironment environment(false, {}, false);
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("File"));
        auto* page = new QLabel(QStringLiteral("The page"));
        window.setCentralWidget(page);
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QPointer<QDialog> sheet = new QDialog(page);
        sheet->resize(400, 2000);
        QLSheetCard::present(*sheet, page);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(QLSheetCard::presented(*sheet));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        const QRect menuBar(window.menuBar()->mapToGlobal(QPoint(0, 0)), window.menuBar()->size());
        const QRect content(window.mapToGlobal(QPoint(0, 0)), window.size());
        QTRY_VERIFY(sheet->geometry().top() >= menuBar.bottom());
        QVERIFY2(content.contains(sheet->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(sheet->x()).arg(sheet->y()).arg(sheet->width()).arg(sheet->height())));
        QTRY_VERIFY(window.findChild<QWidget*>(QStringLiteral("sheet.shade")));
        sheet->reject();
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(!window.findChild<QWidget*>(QStringLiteral("sheet.shade")));

        QDialog kept(page);
        kept.resize(200, 100);
        for (int time = 0; time < 2; ++time) {
            QLSheetCard::present(kept, page, QLSheetCard::AfterClose::keep);
            QVERIFY(QTest::qWaitForWindowExposed(&kept));
            QTRY_VERIFY(window.findChild<QWidget*>(QStringLiteral("sheet.shade")));
            kept.reject();
            QTRY_VERIFY(!window.findChild<QWidget*>(QStringLiteral("sheet.shade")));
        }
    }

    // A sheet that would cover the widget its window keeps in view (the card a password prompt
    // confirms) stands above it, else below it, where the window has room; with room on neither side,
    // or once the widget is no longer kept, it stands centred as any sheet.
    void aSheetLeavesTheKeptWidgetInView_data() {
        QTest::addColumn<QRect>("card");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("card in the middle") << QRect(50, 250, 600, 100) << true << "above";
        QTest::newRow("card near the top") << QRect(50, 20, 600, 180) << true << "below";
        QTest::newRow("card as tall as the window") << QRect(50, 20, 600, 560) << true << "centred";
        QTest::newRow("no longer kept") << QRect(50, 250, 600, 100) << false << "centred";
    }
    void aSheetLeavesTheKeptWidgetInView() {
        QFETCH(QRect, card);
        QFETCH(bool, kept);
        QFETCH(QString, expected);
        DesignEnvironment environment(false, {}, false);
        QWidget window;
        window.resize(700, 600);
        auto* subject = new QWidget(&window);
        subject->setGeometry(card);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLSheetCard::keepInView(*subject);
        if (!kept) QLSheetCard::stopKeepingInView(*subject);

        QPointer<QDialog> sheet = new QDialog(&window);
        sheet->resize(300, 150);
        QLSheetCard::present(*sheet, &window);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const QRect shown = sheet->geometry();
        const QRect subjectOnScreen(subject->mapToGlobal(QPoint(0, 0)), subject->size());
        const QRect content(window.mapToGlobal(QPoint(0, 0)), window.size());
        QVERIFY(content.contains(shown));
        if (expected == QLatin1String("above")) QVERIFY(shown.bottom() < subjectOnScreen.top());
        else if (expected == QLatin1String("below")) QVERIFY(shown.top() > subjectOnScreen.bottom());
        else QVERIFY(std::abs(shown.center().x() - content.center().x()) <= 4);
        if (expected != QLatin1String("centred")) QVERIFY(!shown.intersects(subjectOnScreen));
        else QVERIFY(shown.intersects(subjectOnScreen));
        sheet->reject();
        QTRY_VERIFY(!sheet);
    }

    // A confirmation answers with the button pressed: Escape is its cancel answer, Return its default
    // one (or the answer that has the keyboard), and a field's Return is the default answer too.
    void aConfirmationAnswersFromTheKeyboard() {
        DesignEnvironment environment(false, {}, false);
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto ask = [&window](QLConfirmSheet*& made, QLButton*& keep, QLButton*& remove) {
            made = new QLConfirmSheet(QStringLiteral("Delete this?"), QStringLiteral("It cannot be undone."), &window);
            keep = made->addButton(QStringLiteral("Keep"), QLConfirmSheet::Role::cancel);
            remove = made->addButton(QStringLiteral("Delete"), QLConfirmSheet::Role::destructive);
            made->setDefaultButton(keep);
            QLSheetCard::present(*made, &window);
            return QTest::qWaitForWindowExposed(made);
        };
        QLConfirmSheet* sheet = nullptr;
        QLButton* keep = nullptr;
        QLButton* remove = nullptr;
        QVERIFY(ask(sheet, keep, remove));
        // The cancel answer stands first in the row, whatever order the answers were added in.
        QVERIFY(keep->x() < remove->x());
        QVERIFY(remove->destructiveRole());
        QSignalSpy escaped(sheet, &QLConfirmSheet::buttonClicked);
        QSignalSpy finished(sheet, &QDialog::finished);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(escaped.size(), 1);
        QCOMPARE(escaped.first().first().value<QAbstractButton*>(), static_cast<QAbstractButton*>(keep));
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));

        QVERIFY(ask(sheet, keep, remove));
        QSignalSpy returned(sheet, &QLConfirmSheet::buttonClicked);
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(returned.first().first().value<QAbstractButton*>(), static_cast<QAbstractButton*>(keep));

        QVERIFY(ask(sheet, keep, remove));
        QSignalSpy chosen(sheet, &QLConfirmSheet::buttonClicked);
        QSignalSpy accepted(sheet, &QDialog::accepted);
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Return);
        QCOMPARE(chosen.first().first().value<QAbstractButton*>(), static_cast<QAbstractButton*>(remove));
        QCOMPARE(accepted.size(), 1);

        auto* withField = new QLConfirmSheet(QStringLiteral("Rename"), QString(), &window);
        auto* field = new QLineEdit;
        withField->addContent(field);
        withField->addButton(QStringLiteral("Cancel"), QLConfirmSheet::Role::cancel);
        QLButton* save = withField->addButton(QStringLiteral("Save"), QLConfirmSheet::Role::confirm);
        withField->setDefaultButton(save);
        QVERIFY(!withField->messageText()->isVisibleTo(withField));
        QLSheetCard::present(*withField, &window);
        QVERIFY(QTest::qWaitForWindowExposed(withField));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QSignalSpy saved(save, &QAbstractButton::clicked);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(saved.size(), 1);
    }

    // A kit button made a window's default answer takes the Return no control of the window took.
    void aDefaultButtonTakesTheWindowsReturn() {
        QDialog sheet;
        auto* field = new QLineEdit(&sheet);
        auto* notes = new QPlainTextEdit(&sheet);
        auto* save = new QLButton(QStringLiteral("Save"), QLButtonStyle{QLButtonKind::primary, QLButtonSize::compact, false}, &sheet);
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(field);
        layout->addWidget(notes);
        layout->addWidget(save);
        save->setDefault(true);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QSignalSpy pressed(save, &QAbstractButton::clicked);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        QTest::keyClick(notes, Qt::Key_Return);  // a new line of the notes, not a save
        QCOMPARE(pressed.size(), 1);
        save->setEnabled(false);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
    }
};

QL_TEST(TestSheetsAndBars)
#include "tst_SheetsAndBars.moc"
