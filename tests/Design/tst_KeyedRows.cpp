#include "Quorlith/Design/KeyedRows.h"
#include "Quorlith/Design/QLRow.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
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
};

QL_TEST(TestKeyedRows)
#include "tst_KeyedRows.moc"
