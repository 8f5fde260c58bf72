#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "Quorlith/Design/Transitions.h"
#include "Quorlith/Platform/LowPower.h"
#include "tests/Design/DesignTest.h"
#include "tests/support/Sorted.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct Item {
    QString id;
    QString text;
};

QString keyOf(const Item& item) { return item.id; }

// A row a person types into: its text is theirs, the record only names it.
class EditRow final : public QLineEdit {
public:
    explicit EditRow(const Item& item) { setObjectName(item.id); }
};

// A row that counts how often a layout asks its size.
class MeasuredRow final : public QWidget {
public:
    explicit MeasuredRow(const QString& key) { setObjectName(key); }
    QSize sizeHint() const override {
        ++measured;
        return {120, 24};
    }
    mutable int measured = 0;
};

QList<Item> items(const QStringList& ids) {
    QList<Item> list;
    for (const QString& id : ids) list.append(Item{id, id.toUpper()});
    return list;
}

struct Page {
    QWidget window;
    QLineEdit* before = nullptr;
    KeyedRows* rows = nullptr;
    QLineEdit* after = nullptr;

    explicit Page(KeyedRows::Look look = {}) {
        auto* column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        rows = new KeyedRows(look, &window);
        after = new QLineEdit(&window);
        column->addWidget(before);
        column->addWidget(rows);
        column->addWidget(after);
    }
    void set(const QList<Item>& list) {
        rows->setItems<EditRow>(list, keyOf, [](const Item& item) { return new EditRow(item); },
                                [](EditRow* row, const Item& item) { row->setPlaceholderText(item.text); });
    }
    [[nodiscard]] QStringList order() const {
        QStringList names;
        for (int i = 0; i < rows->layout()->count(); ++i)
            if (QWidget* widget = rows->layout()->itemAt(i)->widget(); widget && !qobject_cast<QLRowDivider*>(widget))
                names.append(widget->objectName());
        return names;
    }
};

// The kinds of row a Tab walk meets: one that takes the keyboard itself, one without a focus of its own
// that holds two buttons, a button holding a button, and a holder handing its focus to its first button.
enum class RowKind { field, twoButtons, buttonInButton, proxied };

QWidget* makeRow(RowKind kind, const QString& key) {
    if (kind == RowKind::field) return new EditRow(Item{key, key});
    QWidget* row = kind == RowKind::buttonInButton ? new QPushButton(key) : new QWidget;
    row->setObjectName(key);
    auto* line = new QHBoxLayout(row);
    line->addWidget(new QLabel(key, row));
    if (kind == RowKind::buttonInButton) {
        auto* more = new QPushButton(QStringLiteral("More"), row);
        more->setObjectName(key + QStringLiteral(".more"));
        line->addWidget(more);
        return row;
    }
    for (const QString& name : {QStringLiteral(".1"), QStringLiteral(".2")}) {
        auto* button = new QPushButton(name, row);
        button->setObjectName(key + name);
        line->addWidget(button);
    }
    if (kind == RowKind::proxied) row->setFocusProxy(row->findChild<QWidget*>(key + QStringLiteral(".1")));
    return row;
}

// The controls Tab visits in a row of that kind.
QStringList stopsOf(RowKind kind, const QString& key) {
    switch (kind) {
    case RowKind::field: return {key};
    case RowKind::buttonInButton: return {key, key + QStringLiteral(".more")};
    case RowKind::twoButtons:
    case RowKind::proxied: break;
    }
    return {key + QStringLiteral(".1"), key + QStringLiteral(".2")};
}

// A column between a button before it and a button after it.
struct TabPage {
    QWidget window;
    QPushButton* before = nullptr;
    KeyedRows* rows = nullptr;
    QPushButton* after = nullptr;

    TabPage() {
        auto* column = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Before"), &window);
        before->setObjectName(QStringLiteral("before"));
        rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, &window);
        after = new QPushButton(QStringLiteral("After"), &window);
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(before);
        column->addWidget(rows);
        column->addWidget(after);
    }
    void set(RowKind kind, const QStringList& keys) {
        rows->setItems(keys, [](const QString& key) -> QString { return key; }, [kind](const QString& key) { return makeRow(kind, key); });
    }
    // A column of buttons named by their keys.
    static void fill(KeyedRows* rows, const QStringList& keys) {
        rows->setItems(keys, [](const QString& key) -> QString { return key; }, [](const QString& key) {
            auto* button = new QPushButton(key);
            button->setObjectName(key);
            return button;
        });
    }
    // Where the keyboard goes from `from` on each press of Tab (or Shift+Tab), up to `presses` of them.
    static QStringList walk(QWidget* from, int presses, bool forward) {
        from->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < presses && QApplication::focusWidget(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"));
        }
        return visited;
    }
};

}  // namespace

class TestKeyedRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows live as long as their keys, whatever else the refresh brings.
    void keepsMovesMakesAndRetires_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<int>("made");
        QTest::newRow("same") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("appended") << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << 1;
        QTest::newRow("removed in the middle") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << 0;
        QTest::newRow("reversed") << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"} << 0;
        QTest::newRow("slid") << QStringList{"a", "b", "c"} << QStringList{"b", "c", "d"} << 1;
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{} << 0;
        QTest::newRow("repeated key") << QStringList{"a"} << QStringList{"a", "b", "a"} << 1;
    }
    void keepsMovesMakesAndRetires() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(int, made);
        Page page;
        page.set(items(first));
        QHash<QString, QPointer<QWidget>> before;
        for (const QString& key : first) before.insert(key, page.rows->row(key));
        const qsizetype madeBefore = page.rows->madeCount();

        // A key given twice is a caller's mistake: logged, and only its first item shows.
        if (QStringList(second).removeDuplicates() != 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the key \"a\" came more than once")));
        page.set(items(second));
        QCOMPARE(page.rows->madeCount() - madeBefore, qsizetype(made));
        QStringList unique;
        for (const QString& key : second)
            if (!unique.contains(key)) unique.append(key);
        QCOMPARE(page.rows->keys(), unique);
        QCOMPARE(page.order(), unique);
        for (const QString& key : first) {
            if (unique.contains(key)) {
                QCOMPARE(page.rows->row(key), before.value(key).data());
                QCOMPARE(static_cast<QLineEdit*>(page.rows->row(key))->placeholderText(), key.toUpper());
            } else {
                // Gone from the page at once...
                QVERIFY(before.value(key) && !page.window.isAncestorOf(before.value(key)));
            }
        }
        // ...and deleted once control returns.
        for (const QString& key : first)
            if (!unique.contains(key)) QTRY_VERIFY(!before.value(key));
    }

    // After any refresh Tab walks the rows in the order they show, entering the first from the control
    // before the column and leaving the last to the control after it, whatever a row holds.
    void tabWalksTheRowsInTheirOrder_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<int>("kind");
        struct Case {
            const char* name;
            QStringList first;
            QStringList second;
        };
        const Case cases[] = {
            {"first rows into an empty column", {}, {"a", "b"}},
            {"new first row before kept rows", {"b", "c"}, {"a", "b", "c"}},
            {"added in the middle while one goes", {"a", "b", "c", "d"}, {"a", "x", "b", "d"}},
            {"moved", {"a", "b", "c"}, {"c", "a", "b"}},
        };
        const std::pair<const char*, RowKind> kinds[] = {{"fields", RowKind::field},
                                                         {"two buttons", RowKind::twoButtons},
                                                         {"a button holding a button", RowKind::buttonInButton},
                                                         {"focus handed to a button", RowKind::proxied}};
        for (const Case& row : cases)
            for (const auto& [kindName, kind] : kinds)
                QTest::addRow("%s, %s", row.name, kindName) << row.first << row.second << int(kind);
    }
    void tabWalksTheRowsInTheirOrder() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(int, kind);
        const auto rowKind = RowKind(kind);
        TabPage page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        page.set(rowKind, first);
        page.set(rowKind, second);

        QStringList stops;
        for (const QString& key : second) stops += stopsOf(rowKind, key);
        const QStringList forward = stops + QStringList{QStringLiteral("after")};
        QCOMPARE(TabPage::walk(page.before, int(forward.size()), true), forward);
        QStringList backward(stops.crbegin(), stops.crend());
        backward << QStringLiteral("before");
        QCOMPARE(TabPage::walk(page.after, int(backward.size()), false), backward);
    }

    // A row going or moving is no cause to measure the others again: the rows that stay keep their
    // place in the layout with the sizes it holds for them.
    void keptRowsAreNotMeasuredAgain() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* rows = new KeyedRows(KeyedRows::Look{Qt::Vertical, 0, 36}, &window);
        column->addWidget(rows);
        QStringList keys;
        for (int i = 0; i < 400; ++i) keys << QString::number(i);
        const auto keyOf = [](const QString& key) -> QString { return key; };
        const auto make = [](const QString& key) { return new MeasuredRow(key); };
        rows->setItems(keys, keyOf, make);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto measured = [rows] {
            int sum = 0;
            for (QWidget* row : rows->rows()) sum += static_cast<MeasuredRow*>(row)->measured;
            return sum;
        };
        const int first = measured();
        QVERIFY(first >= keys.size());

        keys.removeAt(200);
        keys.move(10, 300);
        keys.removeAt(0);
        rows->setItems(keys, keyOf, make);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(measured() - first < 10, qPrintable(QStringLiteral("measured %1 times").arg(measured() - first)));
        QStringList order;
        for (int i = 0; i < rows->layout()->count(); ++i)
            if (QWidget* widget = rows->layout()->itemAt(i)->widget(); widget && !qobject_cast<QLRowDivider*>(widget))
                order << widget->objectName();
        QCOMPARE(order, keys);
        QCOMPARE(rows->dividers().size(), keys.size() - 1);
        QCOMPARE(rows->layout()->count(), 2 * keys.size() - 1);
    }

    // A control a kept row grows after it was placed takes its turn in the row at the next refresh, one
    // that changes nothing else too.
    void controlAKeptRowGrewJoinsTheTabOrder() {
        TabPage page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        page.set(RowKind::twoButtons, {"a", "b"});
        QWidget* a = page.rows->row("a");
        auto* grown = new QPushButton(QStringLiteral("3"), a);
        grown->setObjectName(QStringLiteral("a.3"));
        a->layout()->addWidget(grown);
        grown->show();
        page.set(RowKind::twoButtons, {"a", "b"});
        const QStringList forward{"a.1", "a.2", "a.3", "b.1", "b.2", "after"};
        QCOMPARE(TabPage::walk(page.before, int(forward.size()), true), forward);
    }

    // A column inside a row moves with its row, and its own rows still enter the chain where it stands.
    void columnInARowMovesWithIt() {
        TabPage page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        QHash<QString, KeyedRows*> inner;
        const auto make = [&inner](const QString& key) -> QWidget* {
            auto* row = new QWidget;
            row->setObjectName(key);
            auto* column = new QVBoxLayout(row);
            column->addWidget(new QLabel(key, row));
            auto* rows = new KeyedRows(row);
            column->addWidget(rows);
            inner.insert(key, rows);
            TabPage::fill(rows, {key + QStringLiteral(".1")});
            return row;
        };
        const auto keyOf = [](const QString& key) -> QString { return key; };
        page.rows->setItems(QStringList{"a", "b"}, keyOf, make);
        page.rows->setItems(QStringList{"x", "a", "b"}, keyOf, make);
        TabPage::fill(inner.value("a"), {"a.0", "a.1"});
        TabPage::fill(inner.value("b"), {"b.1", "b.2"});
        const QStringList forward{"x.1", "a.0", "a.1", "b.1", "b.2", "after"};
        QCOMPARE(TabPage::walk(page.before, int(forward.size()), true), forward);
    }

    // A widget coming onto a page from outside its window joins the chain at the window's end; chainAfter
    // puts it, its column and the rows that column makes later after the widget it follows on the page.
    void chainAfterPutsAWidgetInItsPlace() {
        TabPage page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        page.set(RowKind::field, {"a"});
        auto* moved = new QWidget;
        auto* column = new QVBoxLayout(moved);
        auto* inner = new KeyedRows(moved);
        column->addWidget(inner);
        TabPage::fill(inner, {"m.1", "m.2"});
        static_cast<QVBoxLayout*>(page.window.layout())->insertWidget(1, moved);
        chainAfter(page.before, moved);
        TabPage::fill(inner, {"m.0", "m.1", "m.2"});
        QTRY_VERIFY(moved->isVisible());
        const QStringList forward{"m.0", "m.1", "m.2", "a", "after"};
        QCOMPARE(TabPage::walk(page.before, int(forward.size()), true), forward);
    }

    // The keyboard and typed text stay in a kept row; a retired row hands the keyboard to its neighbour.
    void keyboardStaysOrMovesToTheNeighbour() {
        Page page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        page.set(items({"a", "b", "c"}));
        auto* b = static_cast<QLineEdit*>(page.rows->row("b"));
        b->setFocus();
        QTest::keyClicks(b, "typed");
        page.set(items({"c", "a", "b", "d"}));
        QCOMPARE(QApplication::focusWidget(), b);
        QCOMPARE(b->text(), QStringLiteral("typed"));

        page.set(items({"c", "a", "d"}));
        // "b" stood third; "d" takes its place.
        QCOMPARE(QApplication::focusWidget(), page.rows->row("d"));
        page.set({});
        QVERIFY(QApplication::focusWidget() == page.after || QApplication::focusWidget() == page.before);
    }

    // A row whose context menu is open when its record goes stays alive until the menu closes, so the
    // menu's action can still use it.
    void rowWithAnOpenMenuWaitsForIt() {
        Page page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        page.set(items({"a", "b"}));
        QPointer<QWidget> row = page.rows->row("a");
        auto* menu = new QMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        bool acted = false;
        QAction* action = menu->addAction(QStringLiteral("Rename"));
        connect(action, &QAction::triggered, row, [&acted, row] { acted = row != nullptr; });
        menu->popup(page.window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(menu->isVisible());

        page.set(items({"b"}));
        QVERIFY(row && !row->isVisible());
        QCOMPARE(page.order(), QStringList{"b"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(row);

        action->trigger();
        menu->close();
        QVERIFY(acted);
        QTRY_VERIFY(!row);
    }

    void dividersBetweenRowsOnly() {
        Page page(KeyedRows::Look{Qt::Vertical, 0, 36});
        page.set(items({"a", "b", "c"}));
        QCOMPARE(page.rows->dividers().size(), 2);
        page.set(items({"a"}));
        QCOMPARE(page.rows->dividers().size(), 0);
        page.set(items({"a", "b"}));
        QCOMPARE(page.rows->dividers().size(), 1);
        QCOMPARE(page.rows->layout()->count(), 3);
    }

    // A row its maker hides on purpose stays hidden when it joins the page.
    void madeHiddenStaysHidden() {
        Page page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        page.rows->setItems(items({"a", "b"}), keyOf, [](const Item& item) -> QWidget* {
            auto* row = new QPushButton(item.text);
            if (item.id == "b") row->hide();
            return row;
        });
        QVERIFY(page.rows->row("a")->isVisible());
        QVERIFY(!page.rows->row("b")->isVisible());
    }

    // Rows a later refresh brings come in through the screen's arrival, standing in their place on the
    // shown page; the first fill and the rows that stay do not move.
    void laterRowsArriveInTheirPlace() {
        Page page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QStringList arrived;
        page.rows->setArrival([&arrived](QWidget* row) {
            QVERIFY(row->isVisible());
            QLTransition::arrive(row, {0.85}, QLMotion::animation(QLMotion::Kind::rowArrival), nullptr);
            arrived << row->objectName();
        });
        page.rows->setItems(items({"a", "b"}), keyOf, [](const Item& item) -> QWidget* { return new EditRow(item); });
        QVERIFY(arrived.isEmpty());
        page.rows->setItems(items({"c", "a", "b", "d"}), keyOf, [](const Item& item) -> QWidget* { return new EditRow(item); });
        QCOMPARE(arrived, (QStringList{"c", "d"}));
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(page.rows->row("c"));
        QVERIFY(run && !run->atOnce && run->moves);
        QVERIFY(!QLTransition::lastRun(page.rows->row("a")));
        QTRY_VERIFY(!QLTransition::running(page.rows->row("d")));
        QVERIFY(!page.rows->row("d")->graphicsEffect());
    }

    // A row whose key went leaves the list at once but stays drawn in its place while its leave runs
    // (on the given curve, the short fade under reduced motion, at once on low power), then is deleted;
    // its key coming back meanwhile makes a new row that works.
    void goneRowsLeaveThroughTheScreensLeave_data() {
        addMotionSwitchRows("animated");
    }
    void goneRowsLeaveThroughTheScreensLeave() {
        QFETCH(bool, reduce);
        QFETCH(bool, lowPower);
        DesignEnvironment environment(reduce);
        LowPower power(false);
        power.setOverride(lowPower);
        Page page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        QStringList left;
        page.rows->setLeave([&left, &power](QWidget* row, std::function<void()> done) {
            left << row->objectName();
            QLTransition::leave(row, {0.96}, QLMotion::spring(0.24, 0.82), &power, std::move(done));
        });
        page.set(items({"a", "b", "c"}));
        QPointer<QWidget> b = page.rows->row("b");
        const QRect stood = b->geometry();
        page.set(items({"a", "c"}));

        QCOMPARE(left, QStringList{"b"});
        QCOMPARE(page.rows->keys(), (QStringList{"a", "c"}));
        QCOMPARE(page.order(), (QStringList{"a", "c"}));
        const std::optional<QLTransition::Run> run = QLTransition::lastRun(b);
        QVERIFY(run);
        QCOMPARE(run->transition, QLTransition::Transition::leave);
        QCOMPARE(run->atOnce, lowPower);
        QCOMPARE(run->moves, !reduce && !lowPower);
        if (reduce) {
            QVERIFY(!run->animation.isSpring);
            QCOMPARE(run->animation.durationMs, 180);
        } else if (!lowPower) {
            QVERIFY(run->animation.isSpring);
            QCOMPARE(run->animation.response, 0.24);
            QCOMPARE(run->animation.dampingFraction, 0.82);
        }
        // Still drawn where it stood, but Tab passes it by.
        QVERIFY(b && b->isVisible());
        QCOMPARE(b->geometry(), stood);
        page.rows->row("a")->setFocus();
        QTest::keyClick(page.rows->row("a"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page.rows->row("c"));

        page.set(items({"a", "b", "c"}));
        QWidget* back = page.rows->row("b");
        QVERIFY(back && back != b);
        QCOMPARE(page.order(), (QStringList{"a", "b", "c"}));
        QCOMPARE(QApplication::focusWidget(), page.rows->row("c"));
        QTest::keyClick(page.rows->row("c"), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), back);
        QTRY_VERIFY(!b);
        QCOMPARE(page.rows->row("b"), back);
        QVERIFY(back->isVisible());
    }

    // A row that holds the keyboard is not animated away under the person: it goes at once, and the
    // keyboard moves to the row now in its place.
    void rowWithTheKeyboardGoesAtOnceDespiteALeave() {
        Page page;
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        bool asked = false;
        page.rows->setLeave([&asked](QWidget*, const std::function<void()>& done) {
            asked = true;
            done();
        });
        page.set(items({"a", "b", "c"}));
        QPointer<QWidget> b = page.rows->row("b");
        b->setFocus();
        page.set(items({"a", "c"}));
        QVERIFY(!asked);
        QVERIFY(!b->isVisible());
        QCOMPARE(QApplication::focusWidget(), page.rows->row("c"));
        QTRY_VERIFY(!b);
    }

    // Rows that stay glide to their new places on the screen's motion, each hairline with the row above
    // it, and the column ends where its last row shows, so what follows goes along; a row that holds
    // the keyboard takes its place at once, the first fill moves nothing, and a column without the hook
    // takes its new layout at once.
    void rowsThatStayGlide() {
        Page page(KeyedRows::Look{.dividerInset = 0});
        // The rows as tall as they ask, the room left under the page.
        static_cast<QVBoxLayout*>(page.window.layout())->addStretch(1);
        page.window.resize(300, 400);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        QHash<QString, std::function<void(qreal, bool)>> steps;
        page.rows->setGlide([&steps](QWidget* row, std::function<void(qreal, bool)> step) { steps.insert(row->objectName(), std::move(step)); });
        page.set(items({"a", "b", "c", "d"}));
        QVERIFY(steps.isEmpty());
        QCoreApplication::processEvents();
        QHash<QString, int> stood;
        for (const QString key : {"a", "b", "c", "d"}) stood.insert(key, page.rows->row(key)->y());
        const int afterStood = page.after->y();
        page.rows->row("c")->setFocus();

        page.set(items({"b", "c", "d"}));
        QCoreApplication::processEvents();
        // "c" holds the keyboard: it stands in its new place at once.
        QCOMPARE(sorted(steps.keys()), (QStringList{"b", "d"}));
        QCOMPARE(page.rows->row("c")->y(), stood.value("b"));
        QCOMPARE(page.rows->row("b")->y(), stood.value("b"));
        QCOMPARE(page.rows->row("d")->y(), stood.value("d"));
        QCOMPARE(page.after->y(), afterStood);
        steps.value("b")(0.5, false);
        steps.value("d")(0.5, false);
        QCoreApplication::processEvents();
        const int step = stood.value("b") - stood.value("a");
        QCOMPARE(page.rows->row("b")->y(), stood.value("b") - qRound(step / 2.0));
        QCOMPARE(page.rows->row("d")->y(), stood.value("d") - qRound(step / 2.0));
        // The hairline under "b" goes with it.
        const QList<QLRowDivider*> dividers = page.rows->dividers();
        QVERIFY(std::any_of(dividers.cbegin(), dividers.cend(), [&](QLRowDivider* divider) {
            return divider->y() == page.rows->row("b")->geometry().bottom() + 1;
        }));
        QVERIFY(page.after->y() < afterStood && page.after->y() > afterStood - step);
        steps.value("b")(1, true);
        steps.value("d")(1, true);
        QCoreApplication::processEvents();
        QCOMPARE(page.rows->glidingRows(), QList<QWidget*>{});
        QCOMPARE(page.rows->row("b")->y(), stood.value("a"));
        QCOMPARE(page.rows->row("d")->y(), stood.value("c"));
        QCOMPARE(page.after->y(), afterStood - step);

        // Without the hook the rows take their places at once.
        Page plain(KeyedRows::Look{.dividerInset = 0});
        static_cast<QVBoxLayout*>(plain.window.layout())->addStretch(1);
        plain.window.resize(300, 400);
        plain.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
        plain.set(items({"a", "b", "c"}));
        QCoreApplication::processEvents();
        const int first = plain.rows->row("a")->y();
        plain.set(items({"b", "c"}));
        QCoreApplication::processEvents();
        QCOMPARE(plain.rows->row("b")->y(), first);
        QCOMPARE(plain.rows->layout()->sizeConstraint(), QLayout::SetDefaultConstraint);
    }
};

QL_TEST(TestKeyedRows)
#include "tst_KeyedRows.moc"
