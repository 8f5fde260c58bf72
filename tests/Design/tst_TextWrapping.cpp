#include "Quorlith/Design/QLStyle.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QtMath>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct Kind {
    const char* name;
    QFont font;
};

QList<Kind> textKinds() {
    return {{"body", QLFont::body()},           {"callout", QLFont::callout()},   {"subheadline", QLFont::subheadline()},
            {"footnote", QLFont::footnote()},   {"caption", QLFont::caption()},   {"caption2", QLFont::caption2()},
            {"headline", QLFont::headline()},   {"title2", QLFont::title2()},     {"title3", QLFont::title3()},
            {"body bold", QLFont::body(QFont::DemiBold)}};
}

// Every word of a text, in order, as a person reads it.
QStringList wordsOf(const QString& text) { return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts); }

const QString rule = QStringLiteral("Never promise a delivery date before the warehouse confirms it.\nAsk before any refund above 200.");
const QString longWord = QStringLiteral("See https://harbor-and-pine.example/wholesale/price-list-for-cafes-2026-final-v3.pdf\n\nThen reply.");
const QString shortLines = QStringLiteral("One\nTwo\nThree");

}

class TestTextWrapping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every text kind, with line breaks and words longer than the width, at three widths: with no
    // limit every word is shown, in order, and the text is as high as its lines; a limit keeps the
    // first lines and says the rest is cut with an ellipsis.
    void noLineIsLost_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        const QList<std::pair<const char*, QString>> texts{{"rule", rule}, {"long word", longWord}, {"short lines", shortLines}};
        for (const Kind& kind : textKinds())
            for (const auto& [textName, text] : texts)
                for (const qreal width : {60.0, 180.0, 900.0})
                    QTest::addRow("%s, %s, %d", kind.name, textName, int(width)) << kind.font << text << width;
    }
    void noLineIsLost() {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(qreal, width);
        const QFontMetricsF metrics(font);

        QLText whole(text, font, QLText::Tone::primary, 0);
        const QStringList lines = whole.shownLines(width);
        QVERIFY(!whole.isTruncated(width));
        QCOMPARE(wordsOf(lines.join(QLatin1Char(' '))).join(QString()), wordsOf(text).join(QString()));
        // At least a line per line break, and none wider than the width.
        QVERIFY(lines.size() >= text.count(QLatin1Char('\n')) + 1 - text.count(QStringLiteral("\n\n")));
        for (const QString& line : lines) QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= width + 1, qPrintable(line));
        QCOMPARE(whole.heightForWidth(int(width)), int(std::ceil(metrics.lineSpacing() * lines.size())));

        // Limited to one line and to two: the first words stay, the cut ends in an ellipsis.
        for (const int limit : {1, 2}) {
            QLText limited(text, font, QLText::Tone::primary, limit);
            const QStringList kept = limited.shownLines(width);
            QVERIFY(kept.size() <= limit);
            QVERIFY(!kept.isEmpty());
            QVERIFY2(wordsOf(text).first().startsWith(wordsOf(kept.first()).value(0).remove(QChar(0x2026))), qPrintable(kept.first()));
            if (limited.isTruncated(width)) QVERIFY2(kept.last().endsWith(QChar(0x2026)), qPrintable(kept.last()));
            else QCOMPARE(wordsOf(kept.join(QLatin1Char(' '))).join(QString()), wordsOf(text).join(QString()));
            for (const QString& line : kept) QVERIFY(metrics.horizontalAdvance(line.trimmed()) <= width + 1);
        }
    }

    // A text given less height than its lines need (a layout that never asked its height for the
    // width) shows its first lines and ends the last one it has room for in an ellipsis; the whole
    // text is in the tooltip. A text that fits has no tooltip.
    void aTextInATooSmallBoxShowsItsStartAndSaysItIsCut() {
        QLText text(rule, QLFont::body(), QLText::Tone::primary, 0);
        const QFontMetricsF metrics(QLFont::body());
        text.show();
        text.resize(int(metrics.horizontalAdvance(rule.section(QLatin1Char('\n'), 0, 0))) + 4, int(std::ceil(metrics.lineSpacing())));
        const QStringList painted = text.paintedLines();
        QCOMPARE(painted.size(), 1);
        QVERIFY2(painted.first().startsWith(QStringLiteral("Never promise")), qPrintable(painted.first()));
        QVERIFY(painted.first().endsWith(QChar(0x2026)));
        QCOMPARE(text.toolTip(), rule);

        text.resize(text.width(), text.heightForWidth(text.width()));
        QCOMPARE(text.paintedLines(), text.shownLines(text.width()));
        QVERIFY(text.toolTip().isEmpty());

        QLText cut(rule, QLFont::body(), QLText::Tone::primary, 1);
        cut.show();
        cut.resize(120, cut.heightForWidth(120));
        QVERIFY(cut.isTruncated(120));
        QCOMPARE(cut.toolTip(), rule);
    }

    // A control the keyboard comes to shows the whole of its cut text, as hovering does; focus that a
    // click gives, or a control whose texts fit, shows nothing.
    void aCutTextShowsWholeWhenTheKeyboardComes() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* row = new QWidget;
        row->setFocusPolicy(Qt::StrongFocus);
        auto* line = new QVBoxLayout(row);
        auto* cut = new QLText(rule, QLFont::body(), QLText::Tone::primary, 1);
        line->addWidget(cut);
        auto* other = new QWidget;
        other->setFocusPolicy(Qt::StrongFocus);
        (new QVBoxLayout(other))->addWidget(new QLText(QStringLiteral("Fits"), QLFont::body(), QLText::Tone::primary, 1));
        column->addWidget(row);
        column->addWidget(other);
        window.resize(160, 120);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(cut->isCut());

        other->setFocus(Qt::TabFocusReason);
        QVERIFY(!QToolTip::isVisible());
        row->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), rule);
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!QToolTip::isVisible());
        row->setFocus(Qt::MouseFocusReason);
        QVERIFY(!QToolTip::isVisible());
    }

    // A menu held narrower than an item's words (the tray's panel with a long computer name) shows them
    // cut with an ellipsis inside the menu; words that fit stay whole.
    void aMenuTooNarrowCutsItsWordsWithAnEllipsis() {
        QLStyle style;
        class Menu final : public QMenu {
        public:
            using QMenu::initStyleOption;
        };
        Menu menu;
        menu.setStyle(&style);
        menu.setFixedWidth(220);
        QAction* longOne = menu.addAction(QStringLiteral("ubuntu-s-1vcpu-1gb-fra1-01.internal: Not connected"));
        QAction* shortOne = menu.addAction(QStringLiteral("Quit"));
        menu.ensurePolished();
        const auto shown = [&](QAction* action) {
            QStyleOptionMenuItem option;
            menu.initStyleOption(&option, action);
            option.rect = menu.actionGeometry(action);
            return std::pair(style.fittedMenuText(option, &menu), QFontMetrics(option.font));
        };
        const auto [cut, metrics] = shown(longOne);
        QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(cut));
        QVERIFY(cut.startsWith(QStringLiteral("ubuntu-s-")));
        QVERIFY(metrics.horizontalAdvance(cut) < menu.width());
        QCOMPARE(shown(shortOne).first, QStringLiteral("Quit"));
    }

    // In a column, a text with line breaks gets the height of all its lines at the column's width.
    void aColumnGivesATextAllItsLines() {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLText(QString(), QLFont::body(), QLText::Tone::primary, 0, &page);
        column->addWidget(text);
        column->addStretch();
        page.resize(240, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        text->setText(rule);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(text->paintedLines(), text->shownLines(text->width()));
        QVERIFY(text->shownLines(text->width()).size() >= 3);
        QVERIFY(text->toolTip().isEmpty());
    }

    // Contents margins are room around the words: the text asks for them and draws inside them.
    void contentsMarginsAreRoomAroundTheWords() {
        QLText text(QStringLiteral("Not saved. The service is away."), QLFont::footnote(), QLText::Tone::primary, 0);
        text.setColor(QColor(Qt::black));
        const QSize bare = text.sizeHint();
        const int bareHeight = text.heightForWidth(400);
        text.setContentsMargins(36, 8, 0, 8);
        QCOMPARE(text.sizeHint(), bare + QSize(36, 16));
        QCOMPARE(text.heightForWidth(400), bareHeight + 16);
        QCOMPARE(text.heightForWidth(136), QLText(text.text(), QLFont::footnote(), QLText::Tone::primary, 0).heightForWidth(100) + 16);
        text.resize(400, text.heightForWidth(400));
        QImage image(text.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        text.render(&image);
        int left = image.width(), top = image.height();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        QVERIFY2(left >= 36 && left < 40, qPrintable(QString::number(left)));
        QVERIFY2(top >= 8, qPrintable(QString::number(top)));
    }

    // A strike of its own tone: the letters in their colour, the line through them in the other, as
    // wide as the words (not the box).
    void aStrikeOfItsOwnTone() {
        QLText text(QStringLiteral("Call the bank"), QLFont::body(), QLText::Tone::primary, 1);
        QFont struck = QLFont::body();
        struck.setStrikeOut(true);
        text.setTextFont(struck);
        text.setColor(QColor(Qt::black));
        text.setStrikeTone(QLText::Tone::red);
        text.resize(400, text.heightForWidth(400));
        QImage image(text.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        text.render(&image);
        const QColor red = QLText::toneColor(QLText::Tone::red);
        const auto isRed = [&](QRgb pixel) { return std::abs(qRed(pixel) - red.red()) < 40 && std::abs(qGreen(pixel) - red.green()) < 40 && std::abs(qBlue(pixel) - red.blue()) < 40; };
        int redRow = -1, redFrom = -1, redTo = -1;
        for (int y = 0; y < image.height() && redRow < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isRed(image.pixel(x, y))) {
                    if (redRow < 0) redRow = y, redFrom = x;
                    redTo = x;
                }
        QVERIFY2(redRow >= 0, "no line through the words in their strike tone");
        const int words = qCeil(QFontMetricsF(struck).horizontalAdvance(text.text()));
        QVERIFY(redTo - redFrom >= words - 4 && redTo < words + 4);
        // The letters keep their own colour: something dark stands off the strike line.
        bool dark = false;
        for (int y = 0; y < image.height() && !dark; ++y)
            for (int x = 0; x < words && !dark; ++x)
                if (std::abs(y - redRow) > 2 && qGray(image.pixel(x, y)) < 80) dark = true;
        QVERIFY(dark);
    }
};

// Read-only text answers a right click with the application's own menu, never Qt's ("Copy Link
// Location"): Copy and Select All over a selection, Copy Link over a link; with nothing of its own to
// offer, the click goes on to what holds the text.
class TestTextMenus : public QObject {
    Q_OBJECT
    struct Holder final : QWidget {
        int menus = 0;
        void contextMenuEvent(QContextMenuEvent* event) override {
            ++menus;
            event->accept();
        }
    };
    static QStringList menuOf(QWidget* widget) {
        QStringList titles;
        if (auto* menu = widget->findChild<QMenu*>(QStringLiteral("textMenu"))) {
            for (QAction* action : menu->actions()) titles << action->text();
            menu->close();
        }
        return titles;
    }
    static void rightClick(QWidget* widget, QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }

private Q_SLOTS:
    void readOnlyTextHasTheApplicationsMenu() {
        QLStyle style;
        style.polish(qApp);
        Holder holder;
        auto* label = new QLabel(QStringLiteral("Paid the roaster"), &holder);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* browser = new QTextBrowser(&holder);
        browser->setHtml(QStringLiteral("<a href=\"https://harbor.example/invoice\">the invoice</a> and more words"));
        auto* layout = new QVBoxLayout(&holder);
        layout->addWidget(label);
        layout->addWidget(browser);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));

        rightClick(label, QPoint(4, 4));
        QCOMPARE(holder.menus, 1);
        QVERIFY(menuOf(label).isEmpty());
        label->setSelection(0, 4);
        rightClick(label, QPoint(4, 4));
        QCOMPARE(menuOf(label), (QStringList{QStringLiteral("Copy"), QStringLiteral("Select All")}));
        QCOMPARE(holder.menus, 1);

        const QPoint onLink = browser->cursorRect(QTextCursor(browser->document())).center() + QPoint(6, 0);
        QCOMPARE(browser->anchorAt(onLink), QStringLiteral("https://harbor.example/invoice"));
        rightClick(browser->viewport(), onLink);
        QCOMPARE(menuOf(browser->viewport()), (QStringList{QStringLiteral("Copy Link"), QStringLiteral("Select All")}));
        style.unpolish(qApp);
    }
};

QL_TEST(TestTextWrapping)
QL_TEST(TestTextMenus)
#include "tst_TextWrapping.moc"
