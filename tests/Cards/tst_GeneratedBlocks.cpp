/*
 * Builds generated blocks and plan cards from JSON or plain strings, then checks their widgets,
 * colours, chart series and outgoing messages. The block tests turn JSON into a UiBlock, hand it
 * to a GenUIView with callbacks that record into a Taps, and look at the view's children or click
 * its buttons. The plan tests type into a PlanCard, run it and compare the text it sends. The
 * picture tests show cards and blocks in real windows, wait for them to settle and save what was
 * painted. Block tests in one class share a Router, so the tab set by one test is still set when
 * the next begins.
 */
#include "Quorlith/Cards/A2UIContext.h"
#include "Quorlith/Cards/A2UIView.h"
#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/Cards/PlanCard.h"
#include "Quorlith/Design/QLButton.h"
#include "Quorlith/Design/QLIconButton.h"
#include "Quorlith/Design/QLText.h"
#include "Quorlith/Design/Typography.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Platform/ExternalLink.h"
#include "tests/Cards/BlockFixtures.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/support/TestMain.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedBarSeries>
#include <QTest>

#include <cmath>
#include <cstdlib>

using namespace CardFixtures;

namespace {

UiBlock block(const char* json) { return UiBlock::fromJson(parse(json)); }

// Collects what a view's two callbacks receive, so a test can check both what was asked or opened
// and that nothing else was.
struct Taps {
    QStringList asked;
    QList<QUrl> opened;
};

// The chart block's chart as Qt Charts made it in the media module (its metaobject is Qt's, so the
// cast holds across the module's boundary).
QChart* chartOf(const GenUIView& view) {
    // The cast of a null pointer gives null, so a view with no chart yields null here instead of
    // crashing. Callers check the result before they read series or axes.
    auto* chartView = qobject_cast<QChartView*>(view.chartView());
    return chartView ? chartView->chart() : nullptr;
}

// Both callbacks hold the Taps by reference, so it must outlive the view. The tests declare it
// first, which makes it the last of the two to be destroyed. The name passed here is the one that
// button labels are expected to show.
std::unique_ptr<GenUIView> viewOf(const UiBlock& b, Router& router, Taps& taps) {
    return std::make_unique<GenUIView>(
        b, QStringLiteral("Juno"), [&taps](const QString& text) { taps.asked << text; }, router, [&taps](const QUrl& url) { taps.opened << url; });
}

// Five whole-number points, from 120 at index 0 to 172 at index 4. The curve test relies on those
// two ends, the axis test on the values being whole, and the picture test draws the block as it
// stands.
const char* chartJson = R"({"type":"chart","title":"Cups a day","kind":"line","unit":"cups","mood":"win",
    "points":[{"label":"Mon","value":120},{"label":"Tue","value":135},{"label":"Wed","value":128},
              {"label":"Thu","value":150},{"label":"Fri","value":172}],"source":"Till reports"})";

}

class TestGeneratedBlocks : public QObject {
    Q_OBJECT
    Router router;

private Q_SLOTS:
    // A bar block becomes one stacked series with two sets, the values above zero first and those
    // below second. Each set keeps a slot for each category: b's -2 sits at index 1 of the falling
    // set, and the rising set holds 0 there. Swapping the sets or dropping the zeros would shift
    // bars to other labels.
    void barsBelowZeroAreRed() {
        Taps taps;
        auto view = viewOf(block(R"({"type":"chart","title":"Margin","kind":"bar","mood":"win",
                                      "points":[{"label":"a","value":5},{"label":"b","value":-2}]})"),
                           router, taps);
        QChart* chart = chartOf(*view);
        QVERIFY(chart);
        auto* bars = qobject_cast<QStackedBarSeries*>(chart->series().value(0));
        QVERIFY(bars);
        QBarSet* rising = bars->barSets().at(0);
        QBarSet* falling = bars->barSets().at(1);
        QCOMPARE(rising->at(0), 5.0);
        QCOMPARE(falling->at(1), -2.0);
        QCOMPARE(rising->at(1), 0.0);
        QCOMPARE(view->chartView()->height(), 160);

        // As painted: the rising bar in the mood's green, the falling one red, each with corners
        // rounded by 4 (the very corner is clear, 5 in from it is the bar's colour).
        view->resize(320, view->sizeHint().height());
        view->show();
        // The geometry is final only once the window is exposed and the chart has laid out its
        // plot area. Mapping values to pixels before that would sample the wrong places.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(chart->plotArea().width() > 100);
        auto* chartView = qobject_cast<QChartView*>(view->chartView());
        const QImage shown = chartView->grab().toImage();
        // Goes from a chart value to chart coordinates, then to the scene, then to a pixel of the
        // chart view. The series is passed along because its axes decide the scale.
        const auto at = [&](double x, double y) {
            const QPoint p = chartView->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(x, y), bars)));
            return QPointF(p);
        };
        // Allows a difference of 8 in each colour channel, so 200 matches 208 but not 209. The
        // sampled pixel must also be almost opaque, so a faint tint of the right colour does not
        // pass.
        const auto near = [](const QColor& a, const QColor& b) {
            return a.alpha() > 245 && std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
        };
        const auto pixel = [&](QPointF p) { return shown.pixelColor(int(std::floor(p.x())), int(std::floor(p.y()))); };
        // The block's mood is win, yet the bar at index 1 is expected in the loss colour: the sign
        // of the value decides, not the mood.
        const struct {
            int index;
            double value;
            QColor color;
        } painted[] = {{0, 5, GenUIView::moodColor(UiMood::win, GenUIView::Place::chart)},
                       {1, -2, GenUIView::moodColor(UiMood::loss, GenUIView::Place::chart)}};
        for (const auto& bar : painted) {
            // Category i is centred on x = i, and a bar is expected to fill 0.6 of its category,
            // so index 1 runs from 0.7 to 1.3. Screen y grows downwards, so the rising bar's
            // second point lies above its first and the rectangle has a negative height until
            // normalized.
            const QRectF rect = QRectF(at(bar.index - 0.3, 0), at(bar.index + 0.3, bar.value)).normalized();
            // Both sides must exceed 20 so that the points 5 in from opposite corners stay apart
            // and inside the bar.
            QVERIFY2(rect.width() > 20 && rect.height() > 20, qPrintable(QString::number(rect.width())));
            QVERIFY(near(pixel(rect.center()), bar.color));
            // The right and bottom edges of a QRectF lie one past the last pixel, so 1 is taken
            // off them. A bar from x = 40 to 80 paints columns 40 to 79.
            for (const QPointF& corner : {rect.topLeft(), rect.topRight() - QPointF(1, 0), rect.bottomLeft() - QPointF(0, 1),
                                          rect.bottomRight() - QPointF(1, 1)}) {
                // Points from the corner towards the centre: the top right corner gets (-5, 5),
                // the bottom left one (5, -5).
                const QPointF inwards(corner.x() < rect.center().x() ? 5 : -5, corner.y() < rect.center().y() ? 5 : -5);
                QVERIFY2(!near(pixel(corner + QPointF(0.5, 0.5)), bar.color), qPrintable(pixel(corner + QPointF(0.5, 0.5)).name(QColor::HexArgb)));
                QVERIFY(near(pixel(corner + QPointF(0.5, 0.5) + inwards), bar.color));
            }
        }
    }

    // The value axis writes its ticks with the decimals their step needs: whole cups read "150".
    void theValueAxisWritesNoNeedlessDecimals() {
        Taps taps;
        auto cups = viewOf(block(chartJson), router, taps);
        QChart* chart = chartOf(*cups);
        QVERIFY(chart);
        auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->labelFormat(), QStringLiteral("%.0f"));
        // These two values lie within 0.06 of each other, so whole-number labels would all read
        // alike. The check rules out zero decimals but leaves the exact count open.
        auto fine = viewOf(block(R"({"type":"chart","title":"Rate","kind":"line",
                                      "points":[{"label":"a","value":0.12},{"label":"b","value":0.18}]})"),
                           router, taps);
        auto* fineAxis = qobject_cast<QValueAxis*>(chartOf(*fine)->axes(Qt::Vertical).value(0));
        QVERIFY(fineAxis && fineAxis->labelFormat() != QStringLiteral("%.0f"));
    }

    // Both rows must end up as a line with an area. A missing kind and an unknown one such as
    // "pie" take the same path, while the mood decides only the colour.
    void aLineAndItsAreaFollowOneCurve_data() {
        QTest::addColumn<QString>("kind");  // "" for none
        QTest::addColumn<QString>("mood");
        QTest::addColumn<QColor>("color");
        QTest::newRow("no kind, no mood: green") << QString() << QString() << GenUIView::moodColor(std::nullopt, GenUIView::Place::chart);
        QTest::newRow("another word, flat: secondary") << "pie" << "flat" << GenUIView::moodColor(UiMood::flat, GenUIView::Place::chart);
    }
    void aLineAndItsAreaFollowOneCurve() {
        QFETCH(QString, kind);
        QFETCH(QString, mood);
        QFETCH(QColor, color);
        QJsonObject json = parse(chartJson);
        // The fixture brings its own mood and kind. They are taken out first, or the row without a
        // mood would silently be tested with win.
        json.remove(QStringLiteral("mood"));
        if (kind.isEmpty()) json.remove(QStringLiteral("kind")); else json.insert(QStringLiteral("kind"), kind);
        if (!mood.isEmpty()) json.insert(QStringLiteral("mood"), mood);
        Taps taps;
        auto view = viewOf(UiBlock::fromJson(json), router, taps);
        QChart* chart = chartOf(*view);
        QVERIFY(chart);
        // The order matters here: the area is expected first and the line second.
        const QList<QAbstractSeries*> series = chart->series();
        QCOMPARE(series.size(), 2);
        auto* area = qobject_cast<QAreaSeries*>(series.at(0));
        auto* line = qobject_cast<QLineSeries*>(series.at(1));
        QVERIFY(area && line);
        // Comparing whole point lists shows that the area's upper edge is the smoothed line itself
        // and not straight segments between the raw points.
        QCOMPARE(area->upperSeries()->points(), line->points());
        QVERIFY(line->points().size() > 5);  // smoothed between the five points
        // Smoothing may add points but must keep the ends. A point's x is its index, so the five
        // points run from x = 0 to x = 4.
        QCOMPARE(line->points().first(), QPointF(0, 120));
        QCOMPARE(line->points().last(), QPointF(4, 172));
        QCOMPARE(line->pen().color(), color);
        QCOMPARE(view->chartView()->accessibleName(), QStringLiteral("Cups a day"));
        // Gathers the words of the view's own QLText widgets. Axis labels are painted by Qt Charts
        // and are not among them.
        const QStringList texts = [&] {
            QStringList out;
            for (QLText* t : view->findChildren<QLText*>()) out << t->text();
            return out;
        }();
        QVERIFY(texts.contains(QStringLiteral("Till reports")));
        // The search is case-sensitive, so the title "Cups a day" does not count as a match for
        // the unit "cups".
        QVERIFY(!texts.join(QLatin1Char(' ')).contains(QLatin1String("cups")));  // the unit is never drawn
    }

    // The first two buttons stand in the row and the one left over goes into the menu behind the
    // more button. The three are then used in turn: one opens an approval in the inbox, one moves
    // to the agents tab and one opens a link.
    void actionButtons() {
        Taps taps;
        auto view = viewOf(block(BlockFixtures::supplierAction),
                           router, taps);
        QCOMPARE(view->buttons().size(), 2);
        QCOMPARE(view->buttons().at(0)->text(), QStringLiteral("Open approval"));
        QCOMPARE(view->buttons().at(1)->text(), QStringLiteral("Check"));  // first person
        QVERIFY(view->moreButton());
        QCOMPARE(view->moreButton()->accessibleName(), QStringLiteral("More"));
        QCOMPARE(view->moreButton()->size(), QSize(32, 32));  // its glass circle, in a 44-point frame
        QCOMPARE(view->moreButton()->parentWidget()->size(), QSize(44, 44));
        QCOMPARE(view->moreMenu()->actions().size(), 1);
        QCOMPARE(view->moreMenu()->actions().at(0)->text(), QStringLiteral("my notes"));

        QTest::mouseClick(view->buttons().at(0), Qt::LeftButton);
        QCOMPARE(router.tab(), Router::TabID::inbox);
        QCOMPARE(router.openApproval(), std::optional<QString>(QStringLiteral("ap-7")));
        // The router still stands on the inbox from the click before, so reading agents afterwards
        // proves that this click moved it.
        QTest::mouseClick(view->buttons().at(1), Qt::LeftButton);
        QCOMPARE(router.tab(), Router::TabID::agents);
        // Triggers the action directly, so no popup has to open and wait for input.
        view->moreMenu()->actions().at(0)->trigger();
        QCOMPARE(taps.opened, QList<QUrl>{QUrl(QStringLiteral("https://docs.example.com/notes"))});
        QVERIFY(taps.asked.isEmpty());
    }

    // The service's default bot name in a button's words is the workspace's main bot.
    void actionButtonsNameTheMainBot() {
        // "Ask Zev" and "Zev" both become "Juno": the leading verb goes and the default name is
        // replaced by the one given to the view. The third button checks that a label in the menu
        // gets the same treatment.
        Taps taps;
        auto view = viewOf(block(R"({"type":"action","title":"Next","buttons":[{"kind":"agent","label":"Ask Zev"},
            {"kind":"agent","label":"Zev"},{"kind":"agent","label":"Ask Zev"}]})"), router, taps);
        QCOMPARE(view->buttons().size(), 2);
        QCOMPARE(view->buttons().at(0)->text(), QStringLiteral("Juno"));
        QCOMPARE(view->buttons().at(1)->text(), QStringLiteral("Juno"));
        QCOMPARE(view->moreMenu()->actions().at(0)->text(), QStringLiteral("Juno"));
    }

    // Buttons of kind ask are left out altogether, so two of them give no buttons and no menu.
    // Kinds the test makes up, x and y, are still shown, and exactly two fit without a more
    // button.
    void actionButtonCounts_data() {
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("more");
        QTest::newRow("only ask") << R"([{"kind":"ask","label":"a"},{"kind":"ask","label":"b"}])" << 0 << false;
        QTest::newRow("two") << R"([{"kind":"x","label":"a"},{"kind":"y","label":"b"}])" << 2 << false;
        QTest::newRow("none") << "[]" << 0 << false;
    }
    void actionButtonCounts() {
        QFETCH(QString, buttons);
        QFETCH(int, shown);
        QFETCH(bool, more);
        Taps taps;
        // The bytes behind qPrintable live until the end of this full statement, which is long
        // enough because block() parses them before it returns.
        auto view = viewOf(block(qPrintable(QStringLiteral(R"({"type":"action","title":"T","buttons":%1})").arg(buttons))), router, taps);
        QCOMPARE(view->buttons().size(), shown);
        QCOMPARE(view->moreButton() != nullptr, more);
    }

    // A loss colours both the figure and its change. Attention leaves the figure in the plain
    // colour and tints only the change, with the colour used for state dots. A flat row value
    // looks the same as one with no mood.
    void moodsOfFiguresAndRows() {
        Taps taps;
        auto stats = viewOf(block(R"({"type":"stats","items":[{"label":"Loss","value":"-$40","change":"-4%","mood":"loss"},
                                                               {"label":"Watch","value":"12","change":"+1","mood":"attention"},
                                                               {"label":"Plain","value":"3"}]})"),
                            router, taps);
        const QList<QLText*> values = stats->findChildren<QLText*>(QStringLiteral("stat.value"));
        const QList<QLText*> changes = stats->findChildren<QLText*>(QStringLiteral("stat.change"));
        QCOMPARE(values.size(), 3);
        QCOMPARE(changes.size(), 2);  // a stat without change shows label and value only
        QCOMPARE(values.at(0)->color(), GenUIView::moodColor(UiMood::loss, GenUIView::Place::rowValue));
        QCOMPARE(changes.at(0)->color(), GenUIView::moodColor(UiMood::loss, GenUIView::Place::rowValue));
        QCOMPARE(values.at(1)->color(), GenUIView::moodColor(std::nullopt, GenUIView::Place::rowValue));
        QCOMPARE(values.at(0)->textFont(), QLFont::monospacedDigits(QLFont::title3(QFont::DemiBold)));
        QCOMPARE(changes.at(1)->color(), GenUIView::moodColor(UiMood::attention, GenUIView::Place::stateDot));

        auto list = viewOf(block(R"({"type":"list","items":[{"title":"A","value":"1","mood":"flat"},{"title":"B","subtitle":"b"}]})"), router, taps);
        // Row B has no value, so no label is made for it and one is found, not two.
        const QList<QLText*> rowValues = list->findChildren<QLText*>(QStringLiteral("row.value"));
        QCOMPARE(rowValues.size(), 1);
        QCOMPARE(rowValues.at(0)->color(), GenUIView::moodColor(std::nullopt, GenUIView::Place::rowValue));
        QCOMPARE(rowValues.at(0)->textFont(), QLFont::monospacedDigits(QLFont::body()));
        // One row with a mood word outside the four empties the whole list.
        auto bad = viewOf(block(R"({"type":"list","title":"Rows","items":[{"title":"A"},{"title":"B","mood":"great"}]})"), router, taps);
        QCOMPARE(bad->findChildren<QLText*>().size(), 1);  // the title alone
    }

    // A title alone does not save a block of unknown type: it has no child widgets and a size hint
    // of zero, so it takes no room in a layout.
    void unknownBlocksLeaveNoTrace() {
        Taps taps;
        auto view = viewOf(block(R"({"type":"poll","title":"?"})"), router, taps);
        QVERIFY(view->isEmpty());
        QCOMPARE(view->sizeHint(), QSize(0, 0));
        QVERIFY(view->findChildren<QWidget*>().isEmpty());
    }

    // A time that cannot be parsed blanks its own label but keeps the row, unlike an unknown mood
    // word, which empties a whole list. The readable time is checked only for having some text,
    // not for its exact wording.
    void anUnreadableMomentHasAnEmptyTime() {
        Taps taps;
        auto view = viewOf(block(R"({"type":"timeline","items":[{"at":"soon","title":"Roast"},{"at":"2026-03-01T10:00:00Z","title":"Ship"}]})"),
                           router, taps);
        const QList<QLText*> times = view->findChildren<QLText*>(QStringLiteral("moment.time"));
        QCOMPARE(times.size(), 2);
        QCOMPARE(times.at(0)->text(), QString());
        QVERIFY(!times.at(1)->text().isEmpty());
    }

    // A web link needs a host, but a mailto link has none and must still open, so a host check
    // applied to all schemes alike would break that row.
    void linksOpenOnlyOnTheWeb_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("mailto") << "mailto:ada@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("a custom handler") << "kov://auth/callback" << false;
        QTest::newRow("https without host") << "https:///x" << false;
    }
    void linksOpenOnlyOnTheWeb() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(isExternalLink(QUrl(link)), opens);
    }
};

// The message has three parts joined by line breaks: the opening sentence, one line per question
// with its answer, and one numbered line per step.
class TestPlanCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An unanswered question keeps the space after it, as in "Q2 ". An empty part still keeps its
    // line break, so having no questions leaves a blank line before the steps, and having no steps
    // leaves the text ending in a line break.
    void runMessages_data() {
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("answers");  // per question, "" unanswered
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("message");
        QTest::newRow("the five lines") << QStringList{"Q1", "Q2"} << QStringList{"A1", ""} << QStringList{"S1", "S2"}
                                        << "Run this plan.\nQ1 A1\nQ2 \n1. S1\n2. S2";
        QTest::newRow("no questions") << QStringList() << QStringList() << QStringList{"S1"} << "Run this plan.\n\n1. S1";
        QTest::newRow("no steps") << QStringList{"Q1"} << QStringList{"A1"} << QStringList() << "Run this plan.\nQ1 A1\n";
    }
    void runMessages() {
        QFETCH(QStringList, questions);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, steps);
        QFETCH(QString, message);
        QStringList sent;
        PlanCard card(QStringLiteral("Launch"), questions, steps, [&sent](const QString& text) { sent << text; });
        // Answers are typed as key events into the field with the same index, so a row must not
        // list more answers than questions. Empty ones are skipped and their fields stay
        // untouched.
        for (qsizetype i = 0; i < answers.size(); ++i)
            if (!answers.at(i).isEmpty()) QTest::keyClicks(card.answerFields().at(i), answers.at(i));
        QTest::mouseClick(card.runButton(), Qt::LeftButton);
        // Comparing the whole list also proves that one click sends exactly one message.
        QCOMPARE(sent, QStringList{message});
    }

    void runsOnceWithEditedSteps() {
        QStringList sent;
        PlanCard card(QString(), {QStringLiteral("Budget?")}, {QStringLiteral("Draft"), QStringLiteral("Send")},
                      [&sent](const QString& text) { sent << text; });
        QCOMPARE(card.answerFields().at(0)->placeholderText(), QStringLiteral("Your answer"));
        QCOMPARE(card.stepFields().at(0)->placeholderText(), QStringLiteral("Step"));
        // The answer's words have 10 above and 10 below them; the step numbers' digits are of equal width.
        QLineEdit* answer = card.answerFields().at(0);
        // With a font height of 17, for example, the field asks for 37.
        QCOMPARE(answer->sizeHint().height(), QFontMetrics(answer->font()).height() + 20);
        const auto numbers = card.findChildren<QLText*>(QStringLiteral("plan.stepNumber"));
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(numbers.at(1)->text(), QStringLiteral("2."));
        QCOMPARE(numbers.at(1)->textFont(), QLFont::monospacedDigits(QLFont::body()));
        // Editing the field before the run shows that the message is built from the fields'
        // current text and not from the steps passed to the constructor.
        card.stepFields().at(1)->setPlainText(QStringLiteral("Send on Friday"));
        QTest::mouseClick(card.runButton(), Qt::LeftButton);
        QCOMPARE(sent, QStringList{QStringLiteral("Run this plan.\nBudget? \n1. Draft\n2. Send on Friday")});
        QCOMPARE(card.runButton()->text(), QStringLiteral("Running"));
        QVERIFY(!card.runButton()->isEnabled());
        QVERIFY(card.stepFields().at(0)->isEnabled());
        // The disabled button stops a click but not a direct call, so the card itself has to
        // refuse a second run. Both ways are tried, and the count must stay at one.
        card.run();
        QTest::mouseClick(card.runButton(), Qt::LeftButton);
        QCOMPARE(sent.size(), 1);
    }
};

// Renders each card and block into a PNG (in $QL_CARD_SHOTS, else a temporary folder) to look at.
class TestCardPictures : public QObject {
    Q_OBJECT
    Router router;
    // Set in initTestCase, which Qt Test runs before the other slots, so shoot() can count on it.
    QString folder;
    // Deletes its folder when the test object goes, so pictures outlast the run only when
    // QL_CARD_SHOTS names a folder.
    QTemporaryDir temporary;

    // Shows the widget at a width of 420, waits for it to settle, then grabs and saves it. It is
    // not a slot, so Qt Test does not run it as a test. A failed check here returns from this
    // method only, and the caller carries on with its next picture.
    void shoot(QWidget* widget, const QString& name) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, false);
        // Wrapped text gets taller as it gets narrower, so the height is asked for at this width
        // where the widget can tell.
        widget->resize(420, widget->hasHeightForWidth() ? widget->heightForWidth(420) : widget->sizeHint().height());
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        // The size hint can change once the widget is shown and laid out, so the height is taken
        // again before the grab.
        widget->resize(420, widget->sizeHint().height());
        // Any child with a graphics effect counts as still fading. A child that kept an effect for
        // good would make the wait below run out and fail.
        const auto fading = [widget] {
            const QList<QWidget*> all = widget->findChildren<QWidget*>();
            return std::any_of(all.begin(), all.end(), [](QWidget* w) { return w->graphicsEffect() != nullptr; });
        };
        QTRY_VERIFY(!fading());  // a card that just changed state is still fading in
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        // Something is drawn: more than one colour.
        QSet<QRgb> colours;
        // Looks at every third pixel both ways, about one in nine, which is enough to tell a drawn
        // card from a blank one.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        // At least three sampled colours are needed, so a background with a single other colour
        // would fail.
        QVERIFY2(colours.size() > 2, qPrintable(name));
        QVERIFY(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase() {
        // An unset variable and an empty one are treated alike, and both fall back to the
        // temporary folder.
        folder = qEnvironmentVariable("QL_CARD_SHOTS");
        if (folder.isEmpty()) folder = temporary.path();
        QDir().mkpath(folder);
    }

    // Pictures one card in three states: open, settled with a receipt, and failed after a press
    // that the handler refused.
    void cards() {
        const auto never = [](A2UIActionRequest) -> QCoro::Task<A2UIActionResult> { co_return A2UIActionResult::ok(); };
        QJsonObject json = meetingCard();
        // A far-off expiry keeps the card from lapsing, whatever day the test is run.
        json.insert(QStringLiteral("expiresAt"), QStringLiteral("2099-01-01T00:00:00Z"));
        A2UIView open(CardFixtures::decoded(json), QStringLiteral("m1"), never, QStringLiteral("Pick a day and a time."));
        shoot(&open, QStringLiteral("card-open"));
        QJsonObject done = meetingCard(QStringLiteral("submitted"));
        done.insert(QStringLiteral("receipt"), QStringLiteral("You set Tue, Dec 15 at 10:00 AM."));
        A2UIView settled(CardFixtures::decoded(done), QStringLiteral("m1"), never, std::nullopt);
        shoot(&settled, QStringLiteral("card-settled"));
        const auto refused = [](A2UIActionRequest) -> QCoro::Task<A2UIActionResult> {
            co_return A2UIActionResult::failed(QStringLiteral("That did not send. Check your connection and try again."));
        };
        A2UIView failed(CardFixtures::decoded(json), QStringLiteral("m1"), refused, std::nullopt);
        // The day is set on a local model and handed back through setData. This must come before
        // the press, which reads the card's data again and passes it on.
        A2UIDataModel model = failed.data();
        model.set(QJsonArray{QStringLiteral("tue")}, QStringLiteral("/day"));
        failed.context()->setData(model);
        failed.press(*failed.surface().component(QStringLiteral("book")), failed.data());
        // The refusal arrives through a coroutine, so the test polls for it. Shooting at once
        // could catch the card before its failure is shown.
        QTRY_VERIFY(failed.failure().has_value());
        shoot(&failed, QStringLiteral("card-failed"));
    }

    // The row names become file names: the row "bars" is saved as block-bars.png. They must
    // therefore stay unique and valid in a path, or one picture would overwrite another.
    void blocks_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("chart") << QString::fromUtf8(chartJson);
        QTest::newRow("bars") << R"({"type":"chart","title":"Margin by week","kind":"bar","points":[{"label":"W1","value":5},{"label":"W2","value":-2},{"label":"W3","value":3}]})";
        QTest::newRow("timeline") << R"({"type":"timeline","title":"This week","items":[{"at":"2026-12-14T09:00:00Z","title":"Roast","detail":"Huila lot","mood":"win"},{"at":"2026-12-16T15:00:00Z","title":"Ship","mood":"attention"}]})";
        QTest::newRow("action") << QString::fromUtf8(BlockFixtures::paymentAction);
        QTest::newRow("plan") << R"({"type":"plan","title":"Launch the winter blend","questions":["Which day?","Budget?"],"steps":["Draft the email","Send it to the list"]})";
        QTest::newRow("stats") << R"({"type":"stats","title":"If we switch","items":[{"label":"Per month","value":"$96","mood":"win"},{"label":"Per year","value":"$1,150","change":"-4%","mood":"win"}]})";
    }
    void blocks() {
        QFETCH(QString, json);
        Taps taps;
        auto view = viewOf(UiBlock::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()), router, taps);
        shoot(view.get(), QStringLiteral("block-") + QString::fromLatin1(QTest::currentDataTag()));
    }
};

// The test classes carry Q_OBJECT inside a .cpp file, so the generated .moc file is included at
// the end, after their definitions. Without it their meta-object code would be missing at link
// time.
QL_TEST(TestGeneratedBlocks)
QL_TEST(TestPlanCard)
QL_TEST(TestCardPictures)
#include "tst_GeneratedBlocks.moc"
