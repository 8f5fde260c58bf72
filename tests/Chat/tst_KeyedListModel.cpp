/*
 * Checks that a keyed list model reaches a new list through edits that a view can follow, without
 * a reset. ItemModel holds pairs of key and value written as short words, and Follower keeps a
 * second copy of the rows, changed only through the model's signals. The table tests set a first
 * list, attach Qt's model tester and a Follower, bring in the new rows and compare both copies.
 * The watchers are attached after the first list, so its insertions are not counted.
 */
#include "Quorlith/Stores/KeyedListModel.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// Equality takes in the value as well as the key: the same key with another value is a changed
// row, while another key is another row.
struct Item {
    QString key;
    QString value;
    friend bool operator==(const Item&, const Item&) = default;
};

// Items written as "a1 b1 c2": the letter is the key, the rest its value.
QList<Item> items(const QString& text) {
    QList<Item> made;
    // Skipping empty parts makes an empty text an empty list; without it there would be one item
    // with an empty key.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) made.append({word.left(1), word.mid(1)});
    return made;
}

class ItemModel final : public KeyedListModel<Item> {
public:
    using KeyedListModel::KeyedListModel;
    void set(const QList<Item>& next) {
        applyRows(rows_, next, [](const Item& item) { return item.key; });
    }
    // Rows before first are left alone and next replaces the rest. A first beyond the end just
    // appends, as the "past the end" row shows.
    void setFrom(qsizetype first, const QList<Item>& next) {
        applyRowsFrom(rows_, first, next, [](const Item& item) { return item.key; });
    }
    [[nodiscard]] QString text() const {
        QStringList words;
        for (const Item& item : rows_) words << item.key + item.value;
        return words.join(QLatin1Char(' '));
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size() || role != Qt::DisplayRole) return {};
        return QString(rows_.at(index.row()).key + rows_.at(index.row()).value);
    }

private:
    QList<Item> rows_;
};

// A copy of the rows kept only from what the model tells: if the edits it reports do not bring the copy
// to the model's rows, a view following them would show something else.
class Follower final : public QObject {
public:
    // Starts from the rows the model has now, so it must be attached before the edits it is to
    // follow. The model is held by reference and has to outlive it.
    explicit Follower(ItemModel& model) : model_(model) {
        for (int row = 0; row < model.rowCount(); ++row) rows << model.index(row).data().toString();
        connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
            rows.remove(first, last - first + 1);
            removed += last - first + 1;
        });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            // Read after the insertion, because the new texts can be had only from the model.
            // Going upwards puts each row at its final place.
            for (int row = first; row <= last; ++row) rows.insert(row, model_.index(row).data().toString());
            inserted += last - first + 1;
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this, [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
            QStringList taken = rows.mid(first, last - first + 1);
            rows.remove(first, last - first + 1);
            // Qt gives the target as a row in the list before the move, so on a move down it
            // shrinks by the rows taken out above it. Moving row 0 of "a b c" to 2 gives 2 - 1 =
            // 1, hence "b a c". On a move up it stands as it is.
            const int at = to > first ? to - int(taken.size()) : to;
            for (int i = 0; i < taken.size(); ++i) rows.insert(at + i, taken.at(i));
            ++moves;
        });
        connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top, const QModelIndex& bottom) {
            for (int row = top.row(); row <= bottom.row(); ++row) rows[row] = model_.index(row).data().toString();
            changed += bottom.row() - top.row() + 1;
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { ++resets; });
    }
    QStringList rows;
    int removed = 0, inserted = 0, moves = 0, changed = 0, resets = 0;

private:
    ItemModel& model_;
};

}

// The edits a keyed list model tells when it is brought to a new list: each checked by Qt's own model
// tester, by a copy that follows only the edits told, and by their number.
class KeyedListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Removed, inserted and changed count rows, but moves counts signals, however many rows one
    // carries. In "two runs changed" a2, c2 and d2 make 3. In "window slid" the head "#1" stays,
    // a1 goes and e1 comes, so b, c and d must be kept without any move.
    void bringsTheRowsToTheNewList_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("moves");  // -1: any number
        QTest::newRow("same") << "a1 b1 c1" << "a1 b1 c1" << 0 << 0 << 0 << 0;
        QTest::newRow("first fill") << "" << "a1 b1" << 0 << 2 << 0 << 0;
        QTest::newRow("emptied") << "a1 b1" << "" << 2 << 0 << 0 << 0;
        QTest::newRow("one changed") << "a1 b1 c1" << "a1 b2 c1" << 0 << 0 << 1 << 0;
        QTest::newRow("two runs changed") << "a1 b1 c1 d1" << "a2 b1 c2 d2" << 0 << 0 << 3 << 0;
        QTest::newRow("appended") << "a1 b1" << "a1 b1 c1 d1" << 0 << 2 << 0 << 0;
        QTest::newRow("prepended") << "c1 d1" << "a1 b1 c1 d1" << 0 << 2 << 0 << 0;
        QTest::newRow("inserted between") << "a1 d1" << "a1 b1 c1 d1" << 0 << 2 << 0 << 0;
        QTest::newRow("removed between") << "a1 b1 c1 d1 e1" << "a1 c1 e1" << 2 << 0 << 0 << 0;
        QTest::newRow("window slid") << "#1 a1 b1 c1 d1" << "#1 b1 c1 d1 e1" << 1 << 1 << 0 << 0;
        QTest::newRow("window slid by three") << "#1 a1 b1 c1 d1 s1" << "#1 d1 e1 f1 g1 s1" << 3 << 3 << 0 << 0;
        QTest::newRow("swapped") << "a1 b1 c1" << "b1 a1 c1" << 0 << 0 << 0 << 1;
        QTest::newRow("last to first") << "a1 b1 c1 d1" << "d1 a1 b1 c1" << 0 << 0 << 0 << 1;
        QTest::newRow("reversed") << "a1 b1 c1 d1 e1" << "e1 d1 c1 b1 a1" << 0 << 0 << 0 << -1;
        QTest::newRow("moved and changed") << "a1 b1 c1" << "c2 a1 b1" << 0 << 0 << 1 << 1;
        QTest::newRow("everything at once") << "a1 b1 c1 d1 e1 f1" << "x1 e1 b2 y1 a1 f2" << 2 << 2 << 2 << -1;
        QTest::newRow("all new") << "a1 b1" << "c1 d1" << 2 << 2 << 0 << 0;
        // The later a2 is ignored, so a1 is not even told as changed; b1 is the one insertion.
        QTest::newRow("a repeated key keeps its first") << "a1" << "a1 b1 a2" << 0 << 1 << 0 << 0;
    }
    void bringsTheRowsToTheNewList() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(int, changed);
        QFETCH(int, moves);
        ItemModel model;
        model.set(items(from));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Follower follower(model);
        model.set(items(to));
        // The tester reports a broken signal order as a test failure while set runs; there is no
        // use in comparing rows after that.
        if (QTest::currentTestFailed()) return;
        QString expected = to;
        if (QTest::currentDataTag() == QLatin1String("a repeated key keeps its first")) expected = QStringLiteral("a1 b1");
        QCOMPARE(model.text(), expected);
        QCOMPARE(follower.rows.join(QLatin1Char(' ')), expected);
        QCOMPARE(follower.resets, 0);
        QCOMPARE(follower.removed, removed);
        QCOMPARE(follower.inserted, inserted);
        QCOMPARE(follower.changed, changed);
        if (moves >= 0) QCOMPARE(follower.moves, moves);
    }

    // Only the rows from a first one on brought to a new end: the rows before it are never told of.
    void bringsTheEndToANewEnd_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("end");
        QTest::newRow("grew") << "a1 b1 c1" << 3 << "d1 e1";
        QTest::newRow("the last changed") << "a1 b1 c1" << 2 << "c2";
        QTest::newRow("the end changed, moved and grew") << "a1 b1 c1 d1" << 1 << "d2 b1 x1";
        QTest::newRow("the end went") << "a1 b1 c1" << 1 << "";
        QTest::newRow("from the very first") << "a1 b1" << 0 << "b1 a2";
        QTest::newRow("past the end") << "a1" << 5 << "b1";
    }
    void bringsTheEndToANewEnd() {
        QFETCH(QString, from);
        QFETCH(int, first);
        QFETCH(QString, end);
        ItemModel model;
        model.set(items(from));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Follower follower(model);
        // Starts at the highest int, so a run that tells of no edit would pass the check at the
        // end.
        int lowest = std::numeric_limits<int>::max();
        const auto told = [&lowest](const QModelIndex&, int at) { lowest = std::min(lowest, at); };
        connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &model, [&](const QModelIndex& p, int at, int) { told(p, at); });
        connect(&model, &QAbstractItemModel::rowsInserted, &model, [&](const QModelIndex& p, int at, int) { told(p, at); });
        // A move touches both its source and its target, so the lower of the two counts.
        connect(&model, &QAbstractItemModel::rowsMoved, &model, [&](const QModelIndex& p, int at, int, const QModelIndex&, int to) {
            told(p, std::min(at, to));
        });
        connect(&model, &QAbstractItemModel::dataChanged, &model, [&](const QModelIndex& top, const QModelIndex&) { told({}, top.row()); });
        model.setFrom(first, items(end));
        if (QTest::currentTestFailed()) return;
        const QStringList kept = from.split(QLatin1Char(' ')).mid(0, first);
        const QString expected = (kept + end.split(QLatin1Char(' '), Qt::SkipEmptyParts)).join(QLatin1Char(' '));
        QCOMPARE(model.text(), expected);
        QCOMPARE(follower.rows.join(QLatin1Char(' ')), expected);
        // When first lies past the end, the row count is the limit: with one row and first 5,
        // min(5, 1) is 1, so the insertion at row 1 is allowed.
        QVERIFY2(lowest >= std::min<int>(first, int(kept.size())), qPrintable(QString::number(lowest)));
    }

    // A view's current row and its persistent indexes follow their record through every edit.
    void persistentIndexesFollowTheirRecords() {
        ItemModel model;
        model.set(items(QStringLiteral("#1 a1 b1 c1 d1")));
        // Row 0 is "#1", so row 3 is c1 and row 1 is a1. The new list drops a and puts c behind d
        // with a new value: the index to c must move along and read "c2", and the one to a must
        // turn invalid. Had c been removed and inserted again, its index would be lost.
        const QPersistentModelIndex c = model.index(3);
        const QPersistentModelIndex a = model.index(1);
        model.set(items(QStringLiteral("#1 b1 x1 d1 c2 e1")));
        QVERIFY(c.isValid());
        QCOMPARE(c.data().toString(), QStringLiteral("c2"));
        QVERIFY(!a.isValid());
    }
};

QL_TEST(KeyedListModelTest)
#include "tst_KeyedListModel.moc"
