#include "Quorlith/Stores/Chat/ChatTimelineModel.h"
#include "tests/Chat/ChatFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString threadPath = QStringLiteral("/api/world/ask/thread");

QList<QJsonObject> conversation(int count, int changedSeq = -1) {
    QList<QJsonObject> messages;
    for (int seq = 1; seq <= count; ++seq)
        messages.append(wireMessage(QStringLiteral("m%1").arg(seq), seq, seq % 2 ? "user" : "assistant", "done",
                                    seq == changedSeq ? QStringLiteral("Edited.") : QStringLiteral("Line %1.").arg(seq)));
    return messages;
}

// Every edit the model tells, by kind.
struct Told {
    explicit Told(QAbstractItemModel& model)
        : reset(&model, &QAbstractItemModel::modelReset), inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved), moved(&model, &QAbstractItemModel::rowsMoved),
          changed(&model, &QAbstractItemModel::dataChanged) {}
    void clear() {
        for (QSignalSpy* spy : {&reset, &inserted, &removed, &moved, &changed}) spy->clear();
    }
    [[nodiscard]] int total() const { return int(reset.size() + inserted.size() + removed.size() + moved.size() + changed.size()); }
    QSignalSpy reset, inserted, removed, moved, changed;
};

}

// The chat's rows as the service's answers change them: an answer that brings nothing new tells
// nothing, a changed message tells its one row, and a new message in a full window slides it (one row
// off the top, one on at the bottom) without a reset, so the rows that stay keep their widgets.
class ChatTimelineModelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatWorld> world;

    bool answer(const QList<QJsonObject>& messages) {
        world->service->on(QStringLiteral("GET"), threadPath,
                           FakeService::Response::json(threadAnswer(messages, messages.size())));
        return await(world->store->load()).ok();
    }

private Q_SLOTS:
    void init() {
        world = std::make_unique<ChatWorld>();
        world->snapshots.clear();
        world->snapshots.waitForWrites();
        world->service->on(QStringLiteral("GET"), QStringLiteral("/api/world/ask/chats"), FakeService::Response::json(R"({"chats":[]})"));
    }
    void cleanup() { world.reset(); }

    void answersTellOnlyWhatChanged() {
        ChatTimelineModel rows(*world->store);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(answer(conversation(45)));
        QCOMPARE(rows.shownEntries(), 40);
        QVERIFY(rows.hasEarlier());
        Told told(rows);
        const QPersistentModelIndex kept = rows.index(rows.rowOf(QStringLiteral("m30")));

        QVERIFY(answer(conversation(45)));
        QCOMPARE(told.total(), 0);

        QVERIFY(answer(conversation(45, 44)));
        QCOMPARE(told.total(), 1);
        QCOMPARE(told.changed.size(), 1);
        QCOMPARE(told.changed.first().at(0).toModelIndex().row(), rows.rowOf(QStringLiteral("m44")));
        QCOMPARE(told.changed.first().at(1).toModelIndex().row(), rows.rowOf(QStringLiteral("m44")));
        told.clear();

        // A new message: the oldest shown entry goes, the new one comes at the end.
        QVERIFY(answer(conversation(46, 44)));
        QCOMPARE(told.reset.size(), 0);
        QCOMPARE(told.moved.size(), 0);
        QCOMPARE(told.removed.size(), 1);
        QCOMPARE(told.inserted.size(), 1);
        QCOMPARE(told.inserted.first().at(1).toInt(), rows.rowOf(QStringLiteral("m46")));
        QCOMPARE(rows.rowOf(QStringLiteral("m46")), rows.rowCount() - 1);
        QCOMPARE(rows.rowOf(QStringLiteral("m6")), -1);
        QCOMPARE(rows.identityAt(1), QStringLiteral("m7"));
        QCOMPARE(rows.shownEntries(), 40);
        QVERIFY(kept.isValid());
        QCOMPARE(kept.row(), rows.rowOf(QStringLiteral("m30")));
        QCOMPARE(kept.data().toString(), QStringLiteral("Line 30."));
    }

    // Another conversation is a list of its own: filled anew, with one reset.
    void anotherChatFillsAnew() {
        QVERIFY(answer(conversation(3)));
        ChatTimelineModel rows(*world->store);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Told told(rows);
        world->store->switchChat(QStringLiteral("c2"));
        QCOMPARE(told.reset.size(), 1);
        QCOMPARE(rows.rowOf(QStringLiteral("m1")), -1);
    }
};

QL_TEST(ChatTimelineModelTest)
#include "tst_ChatTimelineModel.moc"
