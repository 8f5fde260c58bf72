/*
 * Times two separate paths of the cards and prints the median and worst of each. The first takes a
 * made card from JSON through decoding, a data model with its date defaults and every check on its
 * components. The second builds a message widget with a label and a chart, lays it out and paints
 * it into a pixmap without showing a window. Both prepare their JSON before the clock starts, and
 * neither fails when a run is over its goal.
 */
#include "Quorlith/Cards/A2UIDataModel.h"
#include "Quorlith/Cards/GenUIView.h"
#include "Quorlith/Navigation/Router.h"
#include "Quorlith/Wire/A2UISurface.h"
#include "tests/Cards/CardFixtures.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

#include <algorithm>

using namespace CardFixtures;

namespace {

// A card at the component limit: a root column of 14 option lists (two options each, a length check)
// with a bound detail row under each, a date input and a button: 60 components, every one reached.
QJsonObject fullCard() {
    // The count has to come out at 60: each of the 14 rounds adds a picker, two options and a
    // detail row, which makes 56, and the date input, the button, its label and the root add four.
    // Adding or dropping a part here breaks the size comparison in the test below.
    QJsonArray parts;
    QStringList rootChildren;
    for (int i = 0; i < 14; ++i) {
        const QString list = QStringLiteral("list%1").arg(i);
        const QString detail = QStringLiteral("detail%1").arg(i);
        // Only the list and its detail row hang from the root. The options are reached through
        // their list, and the button's label through the button.
        rootChildren << list << detail;
        // The check is bound to the same path as the picker's value, so it judges what that list
        // has picked, with a limit of one.
        parts.append(part(list, QStringLiteral("ChoicePicker"),
                          {{QStringLiteral("children"), ids({list + QStringLiteral("a"), list + QStringLiteral("b")})},
                           {QStringLiteral("value"), bind(QStringLiteral("/picks/") + list)},
                           {QStringLiteral("checks"), QJsonArray{check(QStringLiteral("length"), {{QStringLiteral("value"), bind(QStringLiteral("/picks/") + list)},
                                                                                                  {QStringLiteral("max"), 1}})}}}));
        parts.append(part(list + QStringLiteral("a"), QStringLiteral("Option"), {{QStringLiteral("label"), QStringLiteral("First")}}));
        parts.append(part(list + QStringLiteral("b"), QStringLiteral("Option"), {{QStringLiteral("label"), QStringLiteral("Second")}}));
        parts.append(part(detail, QStringLiteral("DetailRow"),
                          {{QStringLiteral("label"), QStringLiteral("Row %1").arg(i)}, {QStringLiteral("value"), bind(QStringLiteral("/values/%1").arg(i))}}));
    }
    rootChildren << QStringLiteral("when") << QStringLiteral("go");
    parts.append(part(QStringLiteral("when"), QStringLiteral("DateTimeInput"), {{QStringLiteral("value"), bind(QStringLiteral("/when"))}}));
    parts.append(part(QStringLiteral("go"), QStringLiteral("Button"),
                      {{QStringLiteral("child"), QStringLiteral("go-label")}, {QStringLiteral("action"), action(QStringLiteral("confirm.yes"))}}));
    parts.append(part(QStringLiteral("go-label"), QStringLiteral("Text"), {{QStringLiteral("text"), QStringLiteral("Send")}}));
    // The root is made last, when the ids of its children are all known, and is then put in front
    // of the other parts.
    parts.prepend(part(QStringLiteral("root"), QStringLiteral("Column"), {{QStringLiteral("children"), ids(rootChildren)}}));
    return surface(parts);
}

// Sorts its own copy, so callers can still search their runs afterwards. The list must not be
// empty. For an even count it takes the upper of the two middle values: element 100 of 200 runs.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}

// Figures of the cards: decoding and checking a card at the component limit, and laying out a message
// holding a chart block.
class BenchCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodeAndCheckAFullCard() {
        const QJsonObject json = fullCard();
        // Ties the made card to the limit in the code: if maxComponents changes, this fails before
        // a figure is printed for a card that is no longer at the limit.
        QCOMPARE(CardFixtures::decoded(json).components.size(), A2UISurface::maxComponents);
        QList<double> runs;
        for (int run = 0; run < 200; ++run) {
            QElapsedTimer clock;
            clock.start();
            const A2UISurface card = CardFixtures::decoded(json);
            // The defaults need both the card, which says where dates are asked for, and the
            // current time, so they are filled after decoding and before the checks run.
            const A2UIDataModel model = A2UIDataModel(card.dataModel).fillingDateDefaults(card, QDateTime::currentDateTime());
            // Adding up the answers puts each check's result to use. How many pass is not judged.
            int passing = 0;
            for (const A2UIComponent& component : card.components)
                for (const A2UICheck& rule : component.checks()) passing += model.passes(rule) ? 1 : 0;
            QVERIFY(passing >= 0);
            runs << clock.nsecsElapsed() / 1e6;
        }
        qInfo("60-component card, decode + tree check + date defaults + every check: median %.3f ms, worst %.3f ms (goal 1 ms)",
              median(runs), *std::max_element(runs.begin(), runs.end()));
    }

    void layOutAMessageWithAChart() {
        Router router;
        const UiBlock chart = UiBlock::fromJson(parse(
            R"({"type":"chart","title":"Cups sold this week","kind":"line","mood":"win","source":"Till reports",
                "points":[{"label":"Mon","value":118},{"label":"Tue","value":131},{"label":"Wed","value":127},
                          {"label":"Thu","value":149},{"label":"Fri","value":172},{"label":"Sat","value":204}]})"));
        QList<double> runs;
        for (int run = 0; run < 30; ++run) {
            // The message lives for one round and owns its layout, label and chart view, so each
            // round builds them all again.
            QWidget message;
            auto* layout = new QVBoxLayout(&message);
            QElapsedTimer clock;
            clock.start();
            layout->addWidget(new QLabel(QStringLiteral("Here's your week: sales climbed every day."), &message));
            layout->addWidget(new GenUIView(chart, QStringLiteral("Juno"), [](const QString&) {}, router, [](const QUrl&) {}, &message));
            // heightForWidth() gives -1 when the layout's height does not depend on its width; the
            // size hint's height is used then. An answer of 300 would make the message 480 by 300.
            message.resize(480, message.heightForWidth(480) > 0 ? message.heightForWidth(480) : message.sizeHint().height());
            // The widget is never shown, so styling and layout are brought up to date by hand
            // before the paint.
            message.ensurePolished();
            layout->activate();
            const QPixmap frame = message.grab();  // one full paint, the chart included
            runs << clock.nsecsElapsed() / 1e6;
            QVERIFY(!frame.isNull());
        }
        qInfo("message with a chart block, build + layout + first paint at 480 px: median %.2f ms, worst %.2f ms (goal 16 ms)",
              median(runs), *std::max_element(runs.begin(), runs.end()));
    }
};

QL_TEST(BenchCards)
#include "bench_Cards.moc"
