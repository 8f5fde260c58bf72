/*
 * Checks the pieces that pages are built from, in two test classes: one for wrapped text, rows,
 * dividers and dots, the other for forms, pickers, the calendar and section headers. Each case
 * builds its own widgets, drives them through their public calls and reads back geometry, palettes
 * or painted pixels. Where a case shows a widget first, it waits for the exposure or retries,
 * because layouts settle only as events are handled. The application's style is the state that two
 * cases replace, and each of them puts Fusion back through a scope guard, so the cases around them
 * do not inherit it.
 */
#include "Quorlith/Design/AdaptiveColors.h"
#include "Quorlith/Design/ClippedFullWidth.h"
#include "Quorlith/Design/QLForm.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/QLStyle.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/QLTextButton.h"
#include "Quorlith/Design/Typography.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QStyleOptionMenuItem>
#include <QTextCharFormat>
#include <QToolButton>
#include <QScopeGuard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Lets a QVariant hold the optional, which the test table needs to store the column and QFETCH
// needs to read it back.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A text's lines are kept per width between asks; every change of what they depend on lays them
    // out again.
    void textLinesFollowEveryChange() {
        // The width is a third of what the long text needs on one line, so wrapping it takes three
        // lines or more. If the text were 450 wide, each line would hold at most 150. Casting to
        // int can only narrow that further, so the height check rests on the same bound.
        const QString longer = QStringLiteral("Paid the roaster and the milk, and the cups are on their way to the shop");
        QLText text(QStringLiteral("Paid"), QLFont::body(), QLText::Tone::primary, 0);
        const qreal width = QFontMetricsF(QLFont::body()).horizontalAdvance(longer) / 3;
        const int oneLine = text.heightForWidth(int(width));
        QCOMPARE(text.shownLines(width).size(), 1);
        text.setText(longer);
        QVERIFY(text.shownLines(width).size() >= 3);
        QVERIFY(text.heightForWidth(int(width)) >= 3 * oneLine);
        text.setMaxLines(2);
        QCOMPARE(text.shownLines(width).size(), 2);
        QVERIFY(text.isTruncated(width));
        // Heights are whole pixels while line heights may be fractions, so two lines may differ by
        // one from twice a single line: with oneLine at 17, 33 to 35 pass.
        QVERIFY(qAbs(text.heightForWidth(int(width)) - 2 * oneLine) <= 1);
        // The size is read through QFontInfo because QFont::pixelSize() gives -1 for a font set in
        // points. The limit of two lines still holds here, so a height above two old lines can
        // come only from the larger font, not from more lines.
        QFont bigger = QLFont::body();
        bigger.setPixelSize(QFontInfo(QLFont::body()).pixelSize() * 2);
        text.setTextFont(bigger);
        QVERIFY(text.heightForWidth(int(width)) > 2 * oneLine);
        // Other widths between, then the first again: the same lines.
        const QStringList atWidth = text.shownLines(width);
        (void)text.shownLines(width * 2);
        (void)text.shownLines(width * 3);
        // Two other widths were asked for in between, so an answer kept for one of them would show
        // up here as different line breaks.
        QCOMPARE(text.shownLines(width), atWidth);
        // Back at the body font, the whole text must fit on one line at a third of its natural
        // width. That needs a scale of roughly 0.33, well above the 0.1 floor, so it shrinks
        // instead of being cut.
        text.setTextFont(QLFont::body());
        text.setMaxLines(1);
        text.setMinimumScaleFactor(0.1);
        QCOMPARE(text.shownLines(width).size(), 1);
        QVERIFY(!text.isTruncated(width));
    }
    void meta_data() {
        // An optional that holds an empty string must behave like one that holds nothing: in both
        // rows no meta text is made, so an empty line never takes up room under the title.
        QTest::addColumn<std::optional<QString>>("meta");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("present") << std::optional<QString>(QStringLiteral("Two days ago")) << true;
    }
    void meta() {
        QFETCH(std::optional<QString>, meta);
        QFETCH(bool, shown);
        // The 2 is the line limit, and it applies to the title and the meta text alike, as
        // longTitlesAreCut shows.
        QLRow row(QStringLiteral("Invoices"), meta, 2, QFont::Normal, nullptr, nullptr);
        QCOMPARE(row.metaText() != nullptr, shown);
        row.resize(320, row.sizeHint().height());
        row.show();
        // A short one-line row is 52 high at least; its title sits 12 below the top.
        QVERIFY(row.height() >= 52);
        QCOMPARE(row.titleText()->geometry().top(), 12);
    }

    void longTitlesAreCut() {
        const QString words = QStringLiteral("a very long title that keeps going on and on across many lines of a narrow row");
        QLRow row(words, words, 2, QFont::DemiBold, new QLDot(QColor(Qt::red), 24, false), nullptr);
        row.resize(200, 300);
        row.show();
        // The title has its real width only once the row's layout has run, and the line counts
        // below depend on that width.
        QTRY_VERIFY(row.titleText()->width() > 0);
        const qreal width = row.titleText()->width();
        QCOMPARE(row.titleText()->shownLines(width).size(), 2);
        QVERIFY(row.titleText()->isTruncated(width));
        // U+2026 is the single ellipsis character, not three full stops. It has to end the last
        // line that is shown, here the second.
        QVERIFY(row.titleText()->shownLines(width).last().endsWith(QChar(0x2026)));
        QCOMPARE(row.metaText()->shownLines(width).size(), 2);
        // The dot's column keeps its full 24 even though the title and the meta text both want far
        // more than the row's 200.
        QCOMPARE(row.leadingColumn()->width(), 24);
    }

    // Dividers stand only between rows, so n rows have n - 1 of them: three rows give two, one row
    // gives none. The inset passed to the constructor reaches the dividers.
    void groups() {
        QLRowGroup group(44);
        group.setItems(QList<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, [](const QString& id) {
            return new QLRow(id, std::nullopt, 1, QFont::Normal, nullptr, nullptr);
        });
        QCOMPARE(group.rows().size(), 3);
        QCOMPARE(group.dividers().size(), 2);
        QCOMPARE(group.dividers().first()->inset(), 44.0);
        // row, divider, row, divider, row
        QCOMPARE(group.layout()->itemAt(1)->widget(), group.dividers()[0]);
        // With rows at the even places and dividers at the odd ones, the third row is item 4.
        QCOMPARE(group.layout()->itemAt(4)->widget(), group.rows()[2]);
        // New rows replace the old ones together with their dividers. After the empty list the
        // layout must hold no item at all, neither a divider nor a spacer left from before.
        group.setRows({new QLRow(QStringLiteral("only"), std::nullopt, 1, QFont::Normal, nullptr, nullptr)});
        QCOMPARE(group.dividers().size(), 0);
        group.setRows({});
        QCOMPARE(group.layout()->count(), 0);
    }

    void dots() {
        QLDot filled(QColor(Qt::red), 24, false);
        QLDot ring(QColor(Qt::red), 24, true);
        QCOMPARE(filled.size(), QSize(24, 24));
        // The disc is 8 across and centred in its box: (24 - 8) / 2 = 8 for left and top. In the
        // box of 8 further down the same sum gives 0, so the disc fills it.
        QCOMPARE(filled.dotRect(), QRectF(8, 8, 8, 8));
        QCOMPARE(ring.dotRect(), filled.dotRect());
        QLDot tight(QColor(Qt::red), 8, false);
        QCOMPARE(tight.size(), QSize(8, 8));
        QCOMPARE(tight.dotRect(), QRectF(0, 0, 8, 8));
        // The ring's outer edge meets the filled disc's: both paint nothing outside the 8 x 8 square.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image, so any alpha found afterwards comes from the ring's own painting.
        ring.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Three points on the row through the centre: the middle is hollow, x = 8 is the first
        // column of the square and carries the stroke, and x = 6 lies outside it. A stroke centred
        // on the square's edge instead of kept inside could spill outwards.
        QCOMPARE(qAlpha(image.pixel(12, 12)), 0);
        QVERIFY(qAlpha(image.pixel(8, 12)) > 0);
        QCOMPARE(qAlpha(image.pixel(6, 12)), 0);
    }

    void clippedWidth() {
        QLabel label(QStringLiteral("a long piece of text that would ask for a wide window"));
        clippedFullWidth(&label);
        // With the Ignored policy a layout disregards the label's size hint, and with no minimum
        // width the long text cannot hold the window open.
        QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(label.minimumWidth(), 0);
    }
};

// The form itself and the controls placed in it. Cases that compare palettes use
// DesignEnvironment, and those that need the kit's own drawing install QLStyle.
class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnWidth_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("column");
        // The column stops growing at 680 and otherwise takes the whole window. With the paddings
        // off, the field's parent is 640 wide in the first case; as that makes the paddings 40
        // together, it is 460 in the second.
        QTest::newRow("wide window") << 1000 << 680;
        QTest::newRow("narrow window") << 500 << 500;
    }
    void columnWidth() {
        QFETCH(int, window);
        QFETCH(int, column);
        QLForm form;
        auto* field = new QLineEdit;
        form.addSection(QStringLiteral("your name"), {field}, QStringLiteral("Shown to your bots."));
        form.resize(window, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.column()->width(), column);
        const QRect placed = form.column()->geometry();
        // The gaps on both sides must match. QRect::right() is the last column inside the
        // rectangle, hence the - 1: a column of 680 at 160 in a viewport of 1000 ends at 839, and
        // 1000 - 839 - 1 = 160. One pixel is allowed for an odd remainder.
        QVERIFY(std::abs(placed.left() - (form.viewport()->width() - placed.right() - 1)) <= 1);
        // Content 640 between the paddings in the wide case.
        QCOMPARE(field->parentWidget()->width(), column - 2 * QLForm::sidePadding);
        // A QLineEdit has a frame by default, so adding it to the section must have turned that
        // off.
        QVERIFY(!field->hasFrame());
    }

    void sections() {
        DesignEnvironment environment;
        QLForm form;
        QWidget* bare = form.addSection(std::nullopt, {new QLabel(QStringLiteral("one"))});
        QWidget* full = form.addSection(QStringLiteral("lower case header"),
                                        {new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b")), new QLabel(QStringLiteral("c"))},
                                        QStringLiteral("A footer."));
        QCOMPARE(form.sections(), (QList<QWidget*>{bare, full}));
        // The header and footer are found by object name. A section given neither must not contain
        // them even as empty labels, which would still take up space.
        QVERIFY(!bare->findChild<QLabel*>(QStringLiteral("sectionHeader")));
        QVERIFY(!bare->findChild<QLText*>(QStringLiteral("sectionFooter")));
        QCOMPARE(bare->findChildren<QLRowDivider*>().size(), 0);
        auto* header = full->findChild<QLabel*>(QStringLiteral("sectionHeader"));
        QCOMPARE(header->text(), QStringLiteral("lower case header"));
        // The header keeps the case it was given, and its colour is the ink of the current
        // appearance.
        QCOMPARE(header->palette().color(QPalette::WindowText), Color::ink());
        // Three rows, two full-width dividers, none after the last row.
        const QList<QLRowDivider*> dividers = full->findChildren<QLRowDivider*>();
        QCOMPARE(dividers.size(), 2);
        for (QLRowDivider* divider : dividers) QCOMPARE(divider->inset(), 0.0);
        auto* layout = static_cast<QVBoxLayout*>(full->layout());
        QVERIFY(!qobject_cast<QLRowDivider*>(layout->itemAt(layout->count() - 3)->widget()));
        form.resize(700, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Row slots: at least 44 high plus 6 above and below.
        for (QWidget* slot : full->findChildren<QWidget*>(QStringLiteral("formRow"))) QVERIFY(slot->height() >= 56);
        // bottom() is the last row inside the section, so one more is taken off to get the free
        // space: a section from 0 to 99 followed by one at 100 + sectionSpacing.
        QCOMPARE(full->geometry().top() - bare->geometry().bottom() - 1, QLForm::sectionSpacing);
    }

    void picker() {
        QLPicker picker(QStringLiteral("Highest mode"), {{QStringLiteral("Look only"), QStringLiteral("recon")}, {QStringLiteral("Run commands"), QStringLiteral("command")}},
                        QStringLiteral("command"));
        // The selection is the value stored with a choice, not the words shown for it: "command"
        // selects "Run commands".
        QCOMPARE(picker.selection().toString(), QStringLiteral("command"));
        QCOMPARE(picker.control()->accessibleName(), QStringLiteral("Highest mode"));
        QCOMPARE(picker.titleLabel()->text(), QStringLiteral("Highest mode"));
        // The spy starts after construction, so the initial selection is not counted. Going from
        // index 1 to 0 is a real change and must be announced exactly once, with the choice's
        // value.
        QSignalSpy changes(&picker, &QLPicker::selectionChanged);
        picker.control()->setCurrentIndex(0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("recon"));
        picker.resize(400, 44);
        picker.show();
        QVERIFY(picker.control()->geometry().left() - picker.titleLabel()->geometry().right() >= 8);
    }

    // A picker's open list is as wide as its widest item, however narrow the closed control: every
    // item is drawn whole, whether the list fits on screen or scrolls.
    void pickerListShowsItsItemsWhole_data() {
        // Added to the three fixed choices, this gives lists of 3 and of 23 items.
        QTest::addColumn<int>("extra");
        QTest::newRow("few items") << 0;
        QTest::newRow("scrolling list") << 20;
    }
    void pickerListShowsItsItemsWhole() {
        QFETCH(int, extra);
        auto* style = new QLStyle;
        QApplication::setStyle(style);
        // The application owns the style and deletes it when Fusion takes its place. The guard is
        // declared before the picker, so the picker is destroyed first, and it also runs when a
        // failed check returns early.
        const auto restore = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
        QList<QLPicker::Choice> choices{{QStringLiteral("Not assigned"), QString()}, {QStringLiteral("Something we are working on"), QStringLiteral("project")},
                                        {QStringLiteral("Scout"), QStringLiteral("scout")}};
        for (int i = 0; i < extra; ++i) choices.append({QStringLiteral("Bot %1").arg(i), QString::number(i)});
        QLPicker picker(QStringLiteral("Bot"), choices, QString());
        picker.resize(300, 44);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QComboBox* control = picker.control();
        // The popup must take its width from the items, since the control's 90 would cut the
        // longest one.
        control->setFixedWidth(90);  // a closed control narrower than its items
        control->showPopup();
        QAbstractItemView* list = control->view();
        QTRY_VERIFY(list->isVisible());
        // Each item's words as the list draws them: a menu item's, cut where its row has no room.
        for (int row = 0; row < control->count(); ++row) {
            // visualRect() needs the index in the column the combo box displays, which is what
            // modelColumn() gives.
            const QModelIndex index = list->model()->index(row, control->modelColumn());
            QStyleOptionMenuItem item;
            item.initFrom(list);
            item.menuItemType = QStyleOptionMenuItem::Normal;
            item.text = control->itemText(row);
            item.font = list->font();
            // What shows of the row: it ends at the list's edge.
            item.rect = list->visualRect(index).intersected(list->viewport()->rect());
            if (item.rect.isEmpty()) continue;  // scrolled out of view
            // The style gives back the words as it would draw them in this rectangle, shortened if
            // they do not fit. Getting the item's full text back means that nothing was cut.
            QCOMPARE(style->fittedMenuText(item, nullptr), control->itemText(row));
        }
        control->hidePopup();
    }

    // A date field's calendar in the kit's look, in both appearances: no accent bar, no red weekends,
    // no week numbers, the chosen day under ink, the months turned with chevrons.
    void calendarInTheKitsLook() {
        // Declared first so that it outlives the calendar and the style guard, and so that its
        // settings can switch the appearance further down.
        DesignEnvironment environment;
        QApplication::setStyle(new QLStyle);
        const auto restore = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
        QCalendarWidget calendar;
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // QCalendarWidget has no accessor for its navigation bar or buttons, so they are found by
        // the object names Qt gives them.
        auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        QVERIFY(bar);
        // Runs once in each appearance on the same calendar, which therefore has to follow the
        // change without being rebuilt. The expected colours are asked for anew each time.
        const auto check = [&] {
            QCOMPARE(calendar.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
            // Qt draws weekend days in red by default. Wednesday stands for the ordinary days,
            // which must have the same colour.
            for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday, Qt::Wednesday})
                QCOMPARE(calendar.weekdayTextFormat(day).foreground().color(), Color::ink());
            QCOMPARE(bar->palette().color(bar->backgroundRole()), Color::paper());
            QCOMPARE(calendar.palette().color(QPalette::Highlight), Color::ink());
            QCOMPARE(calendar.headerTextFormat().foreground().color(), Color::secondary());
            // The month's name stands in ink on the paper bar.
            auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            QVERIFY(month);
            QCOMPARE(month->palette().color(QPalette::HighlightedText), Color::ink());
            auto* back = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
            QVERIFY(back);
            // One pixel in the ink colour is enough, and both loops stop at it. The alpha limit
            // leaves out the faint edge pixels, and rgb() ignores alpha, so only the colours are
            // compared.
            const QImage arrow = back->icon().pixmap(14).toImage();
            bool inked = false;
            for (int y = 0; y < arrow.height() && !inked; ++y)
                for (int x = 0; x < arrow.width() && !inked; ++x)
                    inked = arrow.pixelColor(x, y).alpha() > 128 && arrow.pixelColor(x, y).rgb() == Color::ink().rgb();
            QVERIFY(inked);
        };
        check();
        // A failed check inside the lambda leaves only the lambda, so the case has to stop itself
        // before it goes on to the dark appearance.
        if (QTest::currentTestFailed()) return;
        environment.settings.setDarkOverride(true);
        QCOMPARE(Color::ink(), QColor(Qt::white));
        check();
    }

    // A one-line text keeps its layout when its size does not change (a ticking count), and asks for a
    // new one when it does, or when it may wrap.
    void textAsksForLayoutOnlyWhenItsSizeChanges() {
        // Both texts start with the same words and differ in their line limit: 1 for the count, 0
        // (no limit) for the one that may wrap.
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* count = new QLText(QStringLiteral("Sending in 36 s"), QLFont::body(), QLText::Tone::primary, 1, &page);
        auto* wrapping = new QLText(QStringLiteral("Sending in 36 s"), QLFont::body(), QLText::Tone::primary, 0, &page);
        column->addWidget(count);
        column->addWidget(wrapping);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Showing the page can leave layout requests waiting. They are delivered now, before the
        // filter is installed, so they are not counted for the first change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        struct Requests : QObject {
            int seen = 0;
            // Returning false lets the event go on to the page, so its layout still runs while the
            // requests are counted.
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::LayoutRequest) ++seen;
                return false;
            }
        } requests;
        page.installEventFilter(&requests);
        // Delivers the waiting requests at once instead of waiting for the event loop. Each call
        // empties the queue, so its answer covers only the changes made since the call before.
        const auto laidOut = [&] {
            requests.seen = 0;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return requests.seen > 0;
        };
        // The same characters in another order: the same width in this font.
        const QSize before = count->sizeHint();
        count->setText(QStringLiteral("Sending in 63 s"));
        QCOMPARE(count->sizeHint(), before);
        QVERIFY(!laidOut());
        // Skipping the layout must not skip the rest: assistive tools still need the new count.
        QCOMPARE(count->accessibleName(), QStringLiteral("Sending in 63 s"));
        count->setText(QStringLiteral("Sending in a moment, once the service is ready"));
        QVERIFY(laidOut());
        count->setText(QString());
        QVERIFY(laidOut());
        // Only one digit changes, yet the text has to ask: how it breaks at a given width, and so
        // its height, may differ even when its size hint does not.
        wrapping->setText(QStringLiteral("Sending in 35 s"));
        QVERIFY(laidOut());
    }

    void sectionHeaders() {
        int clicks = 0;
        // What trails the title depends on two arguments: words with an action make a button,
        // words with an empty function make a plain note, and without words there is neither, even
        // when an action is given.
        QLSectionHeader withAction(QStringLiteral("Done"), QStringLiteral("Clear"), [&clicks] { ++clicks; });
        QVERIFY(withAction.trailingButton());
        QTest::mouseClick(withAction.trailingButton(), Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // Title and trailing words stand on one baseline: the lowest inked row of words without
        // descenders is the same for both, however different their sizes.
        const auto inkBottom = [](QWidget& header, QWidget* part) {
            header.resize(320, 40);
            QImage image(header.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            header.render(&image);
            // Stays -1 when nothing in the part's columns is darker than 200 on the grey scale
            // from 0 (black) to 255 (white). Rows are scanned downwards, so the last match is the
            // lowest.
            int bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = part->x(); x < part->x() + part->width(); ++x)
                    if (qGray(image.pixel(x, y)) < 200) bottom = y;
            return bottom;
        };
        // Without this check, two parts that painted nothing would both give -1 and pass as
        // standing on one baseline.
        QVERIFY(inkBottom(withAction, withAction.titleLabel()) > 0);
        QCOMPARE(inkBottom(withAction, withAction.trailingButton()), inkBottom(withAction, withAction.titleLabel()));
        // The button ends flush with the header: at a width of 320 its last column is 319.
        QVERIFY(withAction.trailingButton()->geometry().right() == withAction.width() - 1);
        QLSectionHeader note(QStringLiteral("Done"), QStringLiteral("3 items"), {});
        QVERIFY(note.trailingNote());
        QCOMPARE(inkBottom(note, note.trailingNote()), inkBottom(note, note.titleLabel()));
        QCOMPARE(note.trailingNote()->color(), Color::secondary());
        QLSectionHeader nothing(QStringLiteral("Done"), std::nullopt, [] {});
        QVERIFY(!nothing.trailingButton() && !nothing.trailingNote());
        nothing.show();
        QVERIFY(nothing.height() >= 28);
        // Screen readers move between sections by the heading role, so the title must not be
        // reported as ordinary static text.
        QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(nothing.titleLabel());
        QVERIFY(heading);
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("Done"));
    }
};

QL_TEST(TestRows)
QL_TEST(TestForms)
#include "tst_RowsAndForms.moc"
