// The outline: bots first, clusters by size titled after their hub, names in collation order,
// plumbing left out, and a picked row handing back the node's graph index.

#include "Quorlith/Graph/OrbitOutline.h"
#include "tests/Graph/OrbitFixtures.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace OrbitFixtures;
using Section = OrbitOutline::Section;
// QTest stores data columns as metatypes, and linkLines_data has a column of this type.
Q_DECLARE_METATYPE(std::optional<qint64>)


namespace {

// An empty community means the node belongs to no cluster. An empty degree means that no link
// count is known, which is kept apart from a count of 0.
OrbitGraph::Node member(const QString& slug, const QString& name, std::optional<qint64> community, std::optional<qint64> degree = std::nullopt) {
    OrbitGraph::Node made = node(slug, name);
    made.community = community;
    made.degree = degree;
    return made;
}

}

class TestOrbitOutline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sections hold graph indices, so the expected lists refer to places in the graph below. The
    // computer at index 5 shares community 2 but appears nowhere, and the bot at index 1 is absent
    // because sections cover the clusters alone.
    void sectionsBySizeWithHubTitles() {
        OrbitGraph::Node pipe = node("w", "Laptop", QStringLiteral("computer"));
        pipe.community = 2;
        const OrbitGraph g = graph({member("a", "zeta", 1, 3), bot("ops", "Ops"), member("b", "Alpha", 2, 5),
                                    member("c", "beta", 2, 5), member("d", "Loose", std::nullopt), pipe,
                                    member("e", "Gamma", 2), member("f", "Minus one", -1), member("g", "Eta", 1, 7)});
        // A fixed English locale keeps the order from depending on the machine's settings.
        QCollator collator{QLocale(QLocale::English)};
        const QList<Section> got = OrbitOutline::sections(g, collator);
        QCOMPARE(got, (QList<Section>{
                          {"Around Alpha", {2, 3, 6}},  // the tie at degree 5 goes to the earlier member
                          {"Around Eta", {8, 0}},
                          {"Around Loose", {4, 7}},     // no community and -1 together; no degree: first member
                      }));
    }

    void membersSortByCollationNotCodePoints() {
        const OrbitGraph g = graph({member("1", "Zebra", 1), member("2", "émile", 1), member("3", "apple", 1),
                                    member("4", "Émile", 1), member("5", "Banana", 1)});
        // By code point the order would be Banana, Zebra, apple, Émile, émile. Collation ignores
        // case at first and puts é beside e, which gives apple, Banana, émile, Émile, Zebra.
        const Section got = OrbitOutline::section(g, {0, 1, 2, 3, 4}, QCollator(QLocale(QLocale::English)));
        QCOMPARE(got.members, (QList<int>{2, 4, 1, 3, 0}));
    }

    // An unknown degree and a degree of 0 read the same, and 1 takes the singular.
    void linkLines_data() {
        QTest::addColumn<std::optional<qint64>>("degree");
        QTest::addColumn<QString>("line");
        QTest::newRow("absent") << std::optional<qint64>() << "No links yet";
        QTest::newRow("zero") << std::optional<qint64>(0) << "No links yet";
        QTest::newRow("one") << std::optional<qint64>(1) << "1 link";
        QTest::newRow("twelve") << std::optional<qint64>(12) << "12 links";
    }
    void linkLines() {
        QFETCH(std::optional<qint64>, degree);
        QFETCH(QString, line);
        QCOMPARE(OrbitOutline::linkLine(degree), line);
    }

    void listShowsBotsFirstAndPicksByGraphIndex() {
        const OrbitGraph g = graph({member("a", "Beta", 1), member("b", "Alpha", 1), node("w", "Laptop", QStringLiteral("app")), bot("ops", "Ops")});
        // Declared before the outline, so it outlives the callback that refers to it.
        QList<int> picked;
        OrbitOutline outline(g, [&picked](int index) { picked << index; });
        outline.resize(360, 480);
        outline.show();
        // The row rectangles used for the clicks are meaningful only after the list has been laid
        // out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&outline));
        // Headers are -1. The rows are the bots' header, Ops, the cluster's header, Alpha and
        // Beta; the app at index 2 has no row.
        QCOMPARE(outline.rowNodes(), (QList<int>{-1, 3, -1, 1, 0}));
        QListView* list = outline.list();
        const QRect header = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header.center());
        QVERIFY(picked.isEmpty());
        // Row 3 holds node 1, so the pick below shows that the callback receives the graph index
        // and not the row.
        const QRect alpha = list->visualRect(list->model()->index(3, 0));
        QVERIFY(alpha.height() >= 44);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, alpha.center());
        QCOMPARE(picked, QList<int>{1});
    }

    // The keyboard's path: Tab reaches the list, which says what it is and what each row holds; the
    // arrows move, Return on a header does nothing and on a node picks it, as a click does.
    void keyboardReachesReadsAndPicks() {
        const OrbitGraph g = graph({member("a", "Beta", 1, 1), member("b", "Alpha", 1, 2), bot("ops", "Ops")});
        QList<int> picked;
        QWidget window;
        // The line edit gives Tab a place to start from. The window owns both widgets through
        // their parent.
        auto* before = new QLineEdit(&window);
        auto* outline = new OrbitOutline(g, [&picked](int index) { picked << index; }, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(outline);
        window.resize(360, 520);
        window.show();
        // Keyboard focus needs an active window; being exposed, which is enough for the mouse
        // test, would not do.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QListView* list = outline->list();
        QVERIFY(list->hasFocus());
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name), QStringLiteral("Orbit as a list"));
        const QAbstractItemModel* model = list->model();
        QCOMPARE(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Bots"));
        QCOMPARE(model->index(3, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Alpha"));
        // The graph has no edges, so the text comes from the degree stored on the node.
        QCOMPARE(model->index(3, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("2 links"));
        // Row 2 is the cluster's header. Return there must leave picked empty, and Down then moves
        // to Alpha in row 3.
        list->setCurrentIndex(model->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(picked.isEmpty());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 3);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(picked, QList<int>{1});
    }

    void onlyPlumbingGivesAnEmptyList() {
        OrbitOutline outline(graph({node("w", "Laptop", QStringLiteral("app"))}), [](int) {});
        // A cluster whose nodes are all left out gets no header either, or a -1 would remain.
        QVERIFY(outline.rowNodes().isEmpty());
    }
};

QL_TEST(TestOrbitOutline)
#include "tst_OrbitOutline.moc"
