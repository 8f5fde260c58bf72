#include "Quorlith/Design/VirtualColumn.h"
#include "tests/support/Sorted.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct Item {
    QString id;
    QString text;
};

// A row with a line a person can type into; its placeholder is the record's text.
class FieldRow final : public QWidget {
public:
    explicit FieldRow(const Item& item) {
        setObjectName(item.id);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 6, 0, 6);
        field = new QLineEdit(this);
        field->setObjectName(item.id + QStringLiteral(".field"));
        column->addWidget(field);
        setText(item);
    }
    void setText(const Item& item) { field->setPlaceholderText(item.text); }
    QLineEdit* field = nullptr;
};

QList<Item> items(int count, const QString& text = QStringLiteral("row")) {
    QList<Item> list;
    for (int i = 0; i < count; ++i) list.append(Item{QStringLiteral("r%1").arg(i), QStringLiteral("%1 %2").arg(text).arg(i)});
    return list;
}

// What the accessibility bridge is told while this lives: each event's kind, object and the name its
// child said it had then (the bridge reads them as they come; a stand-in told gone is deleted next).
// Qt hands events on only while a bridge is active, so this listens in place of the desktop's.
class AccessEvents final {
public:
    AccessEvents() {
        current = this;
        QAccessible::installUpdateHandler(&AccessEvents::heard);
    }
    ~AccessEvents() {
        QAccessible::installUpdateHandler(nullptr);
        current = nullptr;
    }
    void clear() { events_.clear(); }
    [[nodiscard]] QStringList named(QAccessible::Event type) const {
        QStringList names;
        for (const Heard& event : events_)
            if (event.type == type) names << event.name;
        return names;
    }
    [[nodiscard]] qsizetype count(QAccessible::Event type, const QObject* object) const {
        return std::count_if(events_.cbegin(), events_.cend(),
                             [&](const Heard& event) { return event.type == type && event.object == object; });
    }

private:
    struct Heard {
        QAccessible::Event type;
        const QObject* object;
        QString name;
    };
    static void heard(QAccessibleEvent* event) {
        if (!current) return;
        QAccessibleInterface* child = event->accessibleInterface();
        current->events_.append({event->type(), event->object(), child && child->isValid() ? child->text(QAccessible::Name) : QString()});
    }
    static inline AccessEvents* current = nullptr;
    QList<Heard> events_;
};

// A column of rows in a scrolled page 400 high, between a field above it and one below.
struct Page {
    QScrollArea area;
    QWidget* content = new QWidget;
    QLineEdit* before = new QLineEdit(content);
    VirtualColumn* rows = new VirtualColumn(VirtualColumn::Look{.spacing = 4, .dividerInset = 20, .margin = 200}, content);
    QLineEdit* after = new QLineEdit(content);

    Page() {
        auto* column = new QVBoxLayout(content);
        column->addWidget(before);
        column->addWidget(rows);
        column->addWidget(after);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(360, 400);
        rows->setObjectName(QStringLiteral("rows"));
    }
    void set(const QList<Item>& list) {
        rows->setItems<FieldRow>(
            list, [](const Item& item) -> QString { return item.id; }, [](const Item& item) { return item.text; },
            [](const Item& item) { return new FieldRow(item); }, [](FieldRow* row, const Item& item) { row->setText(item); });
    }
    void show() {
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    void scrollTo(int value) {
        area.verticalScrollBar()->setValue(value);
        settle();
    }
};

// A row of a given height, as a record can make it taller or shorter.
struct SizedItem {
    QString id;
    int height = 50;
};

class SizedRow final : public QWidget {
public:
    explicit SizedRow(const SizedItem& item) {
        setObjectName(item.id);
        setFixedHeight(item.height);
    }
};

}  // namespace

class TestVirtualColumn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row that goes while it has the keyboard moves the keyboard, and what follows the keyboard may
    // scroll the view at that moment: the column is not placed from its old rows with the new items.
    void aScrollWhileRowsGoPlacesNothingHalfway() {
        Page page;
        page.set(items(200));
        page.show();
        page.scrollTo(2000);
        Page::settle();
        QStringList made;
        for (qsizetype i = 0; i < 200; ++i)
            if (page.rows->row(QStringLiteral("r%1").arg(i))) made << QStringLiteral("r%1").arg(i);
        QVERIFY(!made.isEmpty());
        auto* held = static_cast<FieldRow*>(page.rows->row(made.last()));
        held->field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(held->field));
        // Whatever gets the keyboard next scrolls the view, as the Inbox's keyboard-following does.
        const auto follow = QObject::connect(qApp, &QApplication::focusChanged, &page.area,
                                             [&page](QWidget*, QWidget*) { page.area.verticalScrollBar()->setValue(0); });
        page.set(items(3));
        QObject::disconnect(follow);
        Page::settle();
        QCOMPARE(page.rows->count(), qsizetype(3));
        QVERIFY(page.rows->row(QStringLiteral("r0")));
    }

    // Of 2,000 rows only those near the view are widgets, wherever the view stands; the column is as
    // tall as all of them, and the rows it shows stand where the view is.
    void makesOnlyTheRowsNearTheView() {
        Page page;
        page.set(items(2000));
        page.show();
        QVERIFY(page.rows->madeCount() > 0);
        QVERIFY2(page.rows->madeCount() < 40, qPrintable(QString::number(page.rows->madeCount())));
        QVERIFY(page.rows->row(QStringLiteral("r0")));
        QVERIFY(!page.rows->row(QStringLiteral("r1999")));
        const int rowHeight = page.rows->row(QStringLiteral("r0"))->height();
        QVERIFY(page.rows->height() > 1900 * rowHeight);

        QPointer<QWidget> first = page.rows->row(QStringLiteral("r0"));
        page.scrollTo(page.area.verticalScrollBar()->maximum());
        QVERIFY(page.rows->row(QStringLiteral("r1999")));
        QVERIFY(page.rows->row(QStringLiteral("r1999"))->isVisible());
        QTRY_VERIFY(!first);
        QVERIFY2(page.rows->madeRows().size() < 40, qPrintable(QString::number(page.rows->madeRows().size())));
        // Rows stand one under the other, in their order.
        const QList<QWidget*> made = page.rows->madeRows();
        for (qsizetype i = 1; i < made.size(); ++i) QVERIFY(made.at(i)->y() > made.at(i - 1)->y());

        // Scrolled end to end the column made a few hundred rows at most, never all of them twice.
        const qsizetype before = page.rows->madeCount();
        for (int value = page.area.verticalScrollBar()->maximum(); value > 0; value -= 300) page.scrollTo(value);
        page.scrollTo(0);
        QVERIFY(page.rows->row(QStringLiteral("r0")));
        QVERIFY2(page.rows->madeCount() - before < 2000, qPrintable(QString::number(page.rows->madeCount() - before)));
    }

    // A refresh keeps the made rows of the keys that stay (updated in place) and takes away those whose
    // keys went; a repeated key is logged.
    void refreshKeepsMadeRows() {
        Page page;
        page.set(items(50));
        page.show();
        QPointer<QWidget> r1 = page.rows->row(QStringLiteral("r1"));
        QPointer<QWidget> r2 = page.rows->row(QStringLiteral("r2"));
        QVERIFY(r1 && r2);
        QList<Item> next = items(50, QStringLiteral("changed"));
        next.removeAt(2);
        next.move(1, 0);
        next.append(next.at(3));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the key \"r4\" came more than once")));
        page.set(next);
        QCOMPARE(page.rows->row(QStringLiteral("r1")), r1.data());
        QCOMPARE(static_cast<FieldRow*>(r1.data())->field->placeholderText(), QStringLiteral("changed 1"));
        QVERIFY(!page.rows->row(QStringLiteral("r2")));
        QTRY_VERIFY(!r2);
        QCOMPARE(page.rows->count(), 49);
        page.settle();
        QVERIFY(r1->y() < page.rows->row(QStringLiteral("r0"))->y());
    }

    // A row that holds the keyboard, typed words or an open menu stays made however far the view goes,
    // and is the same row with the same words when the view comes back.
    void rowsAPersonUsesAreKept() {
        Page page;
        page.set(items(2000));
        page.show();
        auto* typed = static_cast<FieldRow*>(page.rows->row(QStringLiteral("r1")));
        QTest::keyClicks(typed->field, "my words");
        typed->field->clearFocus();
        auto* focused = static_cast<FieldRow*>(page.rows->row(QStringLiteral("r2")));
        focused->field->setFocus();
        QWidget* withMenu = page.rows->row(QStringLiteral("r3"));
        auto* menu = new QMenu(withMenu);
        menu->addAction(QStringLiteral("Rename"));
        menu->popup(page.area.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(menu->isVisible());
        QPointer<QWidget> plain = page.rows->row(QStringLiteral("r4"));

        page.scrollTo(page.area.verticalScrollBar()->maximum());
        page.set(items(2000, QStringLiteral("again")));
        QTRY_VERIFY(!plain);
        QCOMPARE(page.rows->row(QStringLiteral("r1")), typed);
        QCOMPARE(typed->field->text(), QStringLiteral("my words"));
        QCOMPARE(page.rows->row(QStringLiteral("r2")), focused);
        QCOMPARE(QApplication::focusWidget(), focused->field);
        QCOMPARE(page.rows->row(QStringLiteral("r3")), withMenu);
        menu->close();
        delete menu;

        page.scrollTo(0);
        QCOMPARE(page.rows->row(QStringLiteral("r1")), typed);
        QVERIFY(typed->isVisible());
    }

    // Hidden keys take no room and the made rows among them are only hidden: they show again as they were.
    void hiddenKeysTakeNoRoomAndComeBackAsTheyWere() {
        Page page;
        page.set(items(20));
        page.show();
        auto* r1 = static_cast<FieldRow*>(page.rows->row(QStringLiteral("r1")));
        r1->field->setText(QStringLiteral("as it was"));
        const int tall = page.rows->height();
        page.rows->setHiddenKeys({QStringLiteral("r1"), QStringLiteral("r2")});
        page.settle();
        QVERIFY(!r1->isVisible());
        QVERIFY(page.rows->height() < tall);
        QCOMPARE(page.rows->shownKeys().size(), 18);
        QCOMPARE(page.rows->row(QStringLiteral("r3"))->y(), page.rows->row(QStringLiteral("r0"))->geometry().bottom() + 1 + 2 * 4 + 1);

        page.rows->setHiddenKeys({});
        page.settle();
        QCOMPARE(page.rows->row(QStringLiteral("r1")), r1);
        QVERIFY(r1->isVisible());
        QCOMPARE(r1->field->text(), QStringLiteral("as it was"));
        QCOMPARE(page.rows->height(), tall);
    }


    // Rows of keys a refresh brings come in through the screen's arrival once they stand in their
    // places, when they are made then; the first fill and rows made later as the view scrolls to them
    // just show. A made row whose key went leaves the list at once (no key, no Tab) but stays drawn
    // where it stood until its leave is done; a row a person is at goes at once.
    void rowsComeAndGoThroughTheScreensMotion() {
        Page page;
        QStringList arrived;
        QList<std::pair<QPointer<QWidget>, std::function<void()>>> leaving;
        page.rows->setArrival([&arrived](QWidget* row) {
            QVERIFY(row->isVisible());
            QVERIFY(!row->geometry().isEmpty());
            arrived << row->objectName();
        });
        page.rows->setLeave([&leaving](QWidget* row, std::function<void()> done) { leaving.append({row, std::move(done)}); });
        page.set(items(200));
        page.show();
        QVERIFY(arrived.isEmpty());

        QList<Item> next = items(200);
        next.removeAt(1);
        next.insert(1, Item{QStringLiteral("near"), QStringLiteral("row near")});
        next.append(Item{QStringLiteral("far"), QStringLiteral("row far")});
        QPointer<QWidget> r1 = page.rows->row(QStringLiteral("r1"));
        const QRect stood = r1->geometry();
        page.set(next);
        QCOMPARE(arrived, QStringList{QStringLiteral("near")});
        QCOMPARE(leaving.size(), 1);
        QCOMPARE(leaving.first().first, r1);
        QVERIFY(!page.rows->keys().contains(QStringLiteral("r1")) && !page.rows->row(QStringLiteral("r1")));
        QVERIFY(!page.rows->madeRows().contains(r1.data()));
        QVERIFY(r1->isVisible());
        QCOMPARE(r1->geometry(), stood);
        static_cast<FieldRow*>(page.rows->row(QStringLiteral("r0")))->field->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<FieldRow*>(page.rows->row(QStringLiteral("near")))->field);
        leaving.first().second();
        QTRY_VERIFY(!r1);

        // The row with the keyboard is not faded away under the person.
        QPointer<QWidget> near = page.rows->row(QStringLiteral("near"));
        next.removeAt(1);
        page.set(next);
        QCOMPARE(leaving.size(), 1);
        QVERIFY(!near->isVisible());
        QTRY_VERIFY(!near);

        page.scrollTo(page.area.verticalScrollBar()->maximum());
        QVERIFY(page.rows->row(QStringLiteral("far")));
        QCOMPARE(arrived, QStringList{QStringLiteral("near")});
    }

    // Rows that stay glide from where they showed to their new places when a refresh brings a row above
    // them, each on the screen's motion (held here until the test lets it go): only rows in view, not the
    // row a person is at nor those beyond the view (they take their places at once); the first fill, a
    // filter and a scroll move nothing; and where the view follows the rows above it nothing moves on
    // screen, so nothing glides.
    void rowsThatStayGlideFromWhereTheyShowed() {
        Page page;
        QHash<QString, std::function<void(qreal, bool)>> steps;
        page.rows->setGlide([&steps](QWidget* row, std::function<void(qreal, bool)> step) { steps.insert(row->objectName(), std::move(step)); });
        page.set(items(200));
        page.show();
        QVERIFY(steps.isEmpty());
        const int viewBottom = page.rows->mapFrom(page.area.viewport(), QPoint(0, page.area.viewport()->height())).y();
        QStringList expected;
        QStringList beyond;
        QHash<QString, int> stood;
        for (QWidget* row : page.rows->madeRows()) {
            stood.insert(row->objectName(), row->y());
            if (row->y() >= viewBottom)
                beyond << row->objectName();
            else if (row->objectName() != QLatin1String("r0") && row->objectName() != QLatin1String("r2"))
                expected << row->objectName();
        }
        QVERIFY(!beyond.isEmpty() && expected.size() > 3);
        auto* typing = static_cast<FieldRow*>(page.rows->row(QStringLiteral("r2")));
        typing->field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), typing->field);

        QList<Item> next = items(200);
        next.insert(1, Item{QStringLiteral("new"), QStringLiteral("row new")});
        page.set(next);
        QCOMPARE(sorted(steps.keys()), sorted(expected));
        QCOMPARE(sorted(page.rows->glidingKeys()), sorted(expected));
        const auto placeOf = [&page](const QString& key) { return page.rows->rowRect(page.rows->indexOf(key)).y(); };
        for (const QString& key : beyond + QStringList{QStringLiteral("r2")})
            if (QWidget* row = page.rows->row(key)) QCOMPARE(row->y(), placeOf(key));
        // A gliding row shows where it stood until its motion moves it, and stays where its motion has
        // it when the column is placed again.
        QWidget* r1 = page.rows->row(QStringLiteral("r1"));
        const int to = placeOf(QStringLiteral("r1"));
        QCOMPARE(r1->y(), stood.value(QStringLiteral("r1")));
        QVERIFY(to > r1->y());
        steps.value(QStringLiteral("r1"))(0.5, false);
        const int halfway = stood.value(QStringLiteral("r1")) + qRound((to - stood.value(QStringLiteral("r1"))) * 0.5);
        QCOMPARE(r1->y(), halfway);
        Page::settle();
        QCOMPARE(r1->y(), halfway);
        for (const auto& step : std::as_const(steps)) step(1.0, true);
        QVERIFY(page.rows->glidingKeys().isEmpty());
        QCOMPARE(r1->y(), to);

        steps.clear();
        typing->field->clearFocus();
        page.rows->setHiddenKeys({QStringLiteral("r1")});
        Page::settle();
        page.rows->setHiddenKeys({});
        page.scrollTo(120);
        QVERIFY(steps.isEmpty());

        page.scrollTo(3000);
        QWidget* read = nullptr;
        for (QWidget* row : page.rows->madeRows())
            if (row->mapTo(page.area.viewport(), QPoint(0, row->height())).y() > 0) {
                read = row;
                break;
            }
        QVERIFY(read);
        const int shown = read->mapTo(page.area.viewport(), QPoint(0, 0)).y();
        next.prepend(Item{QStringLiteral("top"), QStringLiteral("row top")});
        page.set(next);
        Page::settle();
        QVERIFY2(steps.isEmpty(), qPrintable(steps.keys().join(u' ')));
        QCOMPARE(read->mapTo(page.area.viewport(), QPoint(0, 0)).y(), shown);

        // In a short column the last row's glide carries the column's end, and what follows it, along.
        Page few;
        QHash<QString, std::function<void(qreal, bool)>> held;
        few.rows->setGlide([&held](QWidget* row, std::function<void(qreal, bool)> step) { held.insert(row->objectName(), std::move(step)); });
        few.set(items(3));
        few.show();
        QList<Item> more = items(3);
        more.prepend(Item{QStringLiteral("first"), QStringLiteral("row first")});
        few.set(more);
        QWidget* last = few.rows->row(QStringLiteral("r2"));
        QVERIFY(held.contains(QStringLiteral("r2")));
        QCOMPARE(few.rows->sizeHint().height(), last->y() + last->height());
        QVERIFY(few.rows->sizeHint().height() < few.rows->rowRect(3).bottom() + 1);
        for (const auto& step : std::as_const(held)) step(1.0, true);
        QCOMPARE(few.rows->sizeHint().height(), few.rows->rowRect(3).bottom() + 1);
    }

    // The last rows go, by a refresh and by a filter: they fade where they stood while the column's end
    // comes up to its rows' new end on the screen's motion (held here), so what follows it comes up with
    // it; a spring's overshoot never takes the end above its rows. Without a glide it comes up at once.
    void theEndComesUpAsTheLastRowsGo_data() {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<bool>("glides");
        QTest::newRow("refresh") << false << true;
        QTest::newRow("filter") << true << true;
        QTest::newRow("refresh, no glide") << false << false;
    }
    void theEndComesUpAsTheLastRowsGo() {
        QFETCH(bool, filter);
        QFETCH(bool, glides);
        Page page;
        QHash<QString, std::function<void(qreal, bool)>> held;
        QList<std::function<void()>> leaving;
        page.rows->setLeave([&leaving](QWidget*, std::function<void()> done) { leaving.append(std::move(done)); });
        page.rows->setFilterMotion(true);
        if (glides) page.rows->setGlide([&held](QWidget* row, std::function<void(qreal, bool)> step) { held.insert(row->objectName(), std::move(step)); });
        page.set(items(4));
        page.show();
        const int before = page.rows->height();
        const int after = page.rows->rowRect(1).bottom() + 1;
        QPointer<QWidget> r3 = page.rows->row(QStringLiteral("r3"));
        if (filter) page.rows->setHiddenKeys({QStringLiteral("r2"), QStringLiteral("r3")});
        else page.set(items(2));
        Page::settle();
        QCOMPARE(leaving.size(), 2);
        QVERIFY(r3 && r3->isVisible());
        if (!glides) {
            QCOMPARE(page.rows->height(), after);
            return;
        }
        QVERIFY(held.contains(QStringLiteral("rows")));
        QCOMPARE(page.rows->height(), before);
        const QRect stood = r3->geometry();
        held.value(QStringLiteral("rows"))(0.5, false);
        Page::settle();
        QCOMPARE(page.rows->height(), before + qRound((after - before) * 0.5));
        QCOMPARE(r3->geometry(), stood);
        held.value(QStringLiteral("rows"))(1.1, false);
        Page::settle();
        QCOMPARE(page.rows->height(), after);
        held.value(QStringLiteral("rows"))(1.0, true);
        for (const auto& done : std::as_const(leaving)) done();
        Page::settle();
        QCOMPARE(page.rows->height(), after);
    }

    // A screen reader reads a list of every shown row by name, made or not, and their count.
    // The row at the top of the view stays where the person reads it when rows above it grow (made
    // rows re-measured) or come (new records above): the view moves with them.
    void rowsAboveMoveTheViewWithThem() {
        for (const bool insert : {false, true}) {
            QScrollArea area;
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            auto* rows = new VirtualColumn(VirtualColumn::Look{.spacing = 4, .margin = 300}, content);
            column->addWidget(rows);
            area.setWidget(content);
            area.setWidgetResizable(true);
            area.resize(360, 400);
            QList<SizedItem> list;
            for (int i = 0; i < 200; ++i) list.append({QStringLiteral("s%1").arg(i), 50});
            const auto set = [rows](const QList<SizedItem>& items) {
                rows->setItems<SizedRow>(
                    items, [](const SizedItem& item) -> QString { return item.id; }, [](const SizedItem& item) { return item.id; },
                    [](const SizedItem& item) { return new SizedRow(item); },
                    [](SizedRow* row, const SizedItem& item) { row->setFixedHeight(item.height); });
            };
            set(list);
            area.show();
            QVERIFY(QTest::qWaitForWindowActive(&area));
            Page::settle();
            area.verticalScrollBar()->setValue(5000);
            Page::settle();
            // The row under the view's top edge, and where it stands in the view.
            QWidget* anchor = nullptr;
            for (QWidget* row : rows->madeRows())
                if (row->mapTo(area.viewport(), QPoint(0, row->height())).y() > 0) {
                    anchor = row;
                    break;
                }
            QVERIFY(anchor);
            const QString key = anchor->objectName();
            const int before = anchor->mapTo(area.viewport(), QPoint(0, 0)).y();
            const qsizetype at = rows->indexOf(key);
            QVERIFY(at > 20);
            if (insert) {
                for (int i = 0; i < 6; ++i) list.prepend({QStringLiteral("new%1").arg(i), 50});
            } else {
                for (qsizetype i = 0; i < at; ++i) list[i].height = 90;
            }
            set(list);
            Page::settle();
            QWidget* still = rows->row(key);
            QVERIFY(still);
            QCOMPARE(still->mapTo(area.viewport(), QPoint(0, 0)).y(), before);
        }
    }

    void screenReaderListsEveryRow() {
        Page page;
        page.set(items(2000));
        page.show();
        page.rows->setHiddenKeys({QStringLiteral("r5")});
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.rows);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 1999);
        QAccessibleInterface* far = list->child(1998);
        QVERIFY(far);
        QCOMPARE(far->text(QAccessible::Name), QStringLiteral("row 1999"));
        QCOMPARE(far->role(), QAccessible::ListItem);
        QVERIFY(far->state().offscreen);
        QCOMPARE(list->indexOfChild(far), 1998);
        QCOMPARE(far->parent()->object(), page.rows);
        QAccessibleInterface* near = list->child(0);
        QCOMPARE(near->object(), page.rows->row(QStringLiteral("r0")));
        QCOMPARE(list->indexOfChild(near), 0);
        QCOMPARE(list->child(5)->text(QAccessible::Name), QStringLiteral("row 6"));
    }

    // A screen reader's list never goes stale: rows that come, go or are hidden make the list say its
    // children changed, and every child it was given that leaves (a stand-in, a made row let go or
    // taken away) is told gone while it can still say whose child it was.
    void screenReaderIsToldOfEveryChange() {
        // Qt tells a bridge nothing unless one is active: the desktop's, under a display with the
        // accessibility bus (the DesignScreenReader entry runs this there; anywhere else it skips).
        if (qEnvironmentVariableIsEmpty("QL_REQUIRE_READER") && !QAccessible::isActive())
            QSKIP("no accessibility bridge here; the DesignScreenReader entry runs this with one");
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "the accessibility bridge did not start", QLTest::waitMs);
        Page page;
        page.set(items(300));
        // Exposed is enough (the display there has no window manager to make the window active).
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        Page::settle();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.rows);
        // Stand-ins given out before the bridge listens.
        QCOMPARE(list->child(250)->text(QAccessible::Name), QStringLiteral("row 250"));
        QCOMPARE(list->child(260)->text(QAccessible::Name), QStringLiteral("row 260"));

        AccessEvents heard;
        const auto gone = [&heard] { return heard.named(QAccessible::ObjectDestroyed); };
        const auto came = [&heard] { return heard.named(QAccessible::ObjectCreated); };
        const auto asSet = [](const QStringList& names) { return QSet<QString>(names.cbegin(), names.cend()); };
        // A record goes and one comes: its stand-in is told gone, the new one came; the rest kept
        // their order.
        QList<Item> next = items(300);
        next.removeAt(250);
        next.append(Item{QStringLiteral("new"), QStringLiteral("row new")});
        page.set(next);
        QCOMPARE(gone(), QStringList{QStringLiteral("row 250")});
        QCOMPARE(came(), QStringList{QStringLiteral("row new")});
        QCOMPARE(heard.count(QAccessible::ObjectReorder, page.rows), 0);

        // The same records again tell nothing; two that swap places make the list's children change.
        heard.clear();
        page.set(next);
        QCOMPARE(gone(), QStringList());
        QCOMPARE(came(), QStringList());
        next.swapItemsAt(0, 1);
        page.set(next);
        QCOMPARE(heard.count(QAccessible::ObjectReorder, page.rows), 1);
        QCOMPARE(gone(), QStringList());

        // A filter takes out a row given out as a stand-in and a made row: both told gone, and the
        // list lists two less; shown again, both come back.
        heard.clear();
        QVERIFY(page.rows->row(QStringLiteral("r2")));
        page.rows->setHiddenKeys({QStringLiteral("r260"), QStringLiteral("r2")});
        // (A row that moves up into the made stretch takes its stand-in's place, which goes too.)
        QVERIFY2(asSet(gone()).contains({QStringLiteral("row 260"), QStringLiteral("row 2")}), qPrintable(gone().join(u',')));
        QCOMPARE(list->childCount(), 298);
        heard.clear();
        page.rows->setHiddenKeys({});
        QVERIFY2(asSet(came()).contains({QStringLiteral("row 260"), QStringLiteral("row 2")}), qPrintable(came().join(u',')));
        QCOMPARE(list->childCount(), 300);

        // Scrolled far down: the first row is let go, told gone, and a stand-in named as it came.
        heard.clear();
        page.scrollTo(page.area.verticalScrollBar()->maximum());
        Page::settle();
        QVERIFY(!page.rows->row(QStringLiteral("r0")));
        QVERIFY2(gone().contains(QStringLiteral("row 0")), qPrintable(gone().join(u',')));
        QVERIFY(came().contains(QStringLiteral("row 0")));

        // A made row whose record goes is told gone too, at once when it fades out through the
        // screen's leave.
        std::function<void()> left;
        page.rows->setLeave([&left](QWidget*, std::function<void()> done) { left = std::move(done); });
        heard.clear();
        QVERIFY(page.rows->row(QStringLiteral("new")));
        next.removeLast();
        page.set(next);
        QVERIFY(left);
        QCOMPARE(gone(), QStringList{QStringLiteral("row new")});
        QCOMPARE(came(), QStringList());
        QCOMPARE(list->childCount(), 299);
        left();
    }

    // Tab goes through the made rows in order and on past the column; the rows after the keyboard's
    // are made as the view follows it.
    void tabWalksOnAsTheViewFollows() {
        Page page;
        page.set(items(200));
        page.show();
        page.before->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            page.settle();
            visited << QApplication::focusWidget()->objectName();
        }
        QStringList expected;
        for (int i = 0; i < 60; ++i) expected << QStringLiteral("r%1.field").arg(i);
        QCOMPARE(visited, expected);
    }
};

QL_TEST(TestVirtualColumn)
#include "tst_VirtualColumn.moc"
