#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

// The message row's two ends of live work: the card its owner makes under a reply that started a job,
// and the worked line of a finished answer as the button that opens the answer's steps.
class TestLiveWorkRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesTheCardUnderAJobsReply() {
        RowWorld world;
        QStringList made;
        MessageRowContext context = world.context();
        context.makeLiveCard = [&made](const AskThreadMessage& reply, QWidget* parent) -> QWidget* {
            made.append(*reply.jobId);
            auto* card = new QWidget(parent);
            card->setObjectName(QStringLiteral("chat.livework"));
            return card;
        };
        const QJsonObject job{{"jobId", "job-7"}};
        MessageRow row(context, {chatMessage("b1", 1, "assistant", "working", "I'll have the shop computer do that.", job), true,
                                 std::nullopt},
                       {});
        QCOMPARE(made, QStringList{QStringLiteral("job-7")});
        QVERIFY(row.findChild<QWidget*>(QStringLiteral("chat.livework")));
        // A reply without a job has no card, and an owner without the maker shows none.
        MessageRow plain(context, {chatMessage("b2", 2, "assistant", "done", "Hello"), true, std::nullopt}, {});
        QVERIFY(!plain.findChild<QWidget*>(QStringLiteral("chat.livework")));
        MessageRow without(world.context(), {chatMessage("b3", 3, "assistant", "working", "Sent.", job), true, std::nullopt}, {});
        QVERIFY(!without.findChild<QWidget*>(QStringLiteral("chat.livework")));
        QCOMPARE(made.size(), 1);
    }

    void theWorkedLineOpensTheSteps() {
        RowWorld world;
        QList<std::pair<QString, QString>> opened;
        MessageRowContext context = world.context();
        context.openSteps = [&opened](const AskThreadMessage& reply, const QString& title) { opened.append({reply.id, title}); };
        const QJsonArray tools{QJsonObject{{"toolName", "m"}, {"displayName", "Mail"}, {"logoUrl", ""}, {"verb", ""}}};
        MessageRow row(context, {chatMessage("b1", 1, "assistant", "done", "Sent it.", {{"toolsUsed", tools}}), true, std::nullopt},
                       {});
        auto* worked = qobject_cast<QAbstractButton*>(row.findChild<QWidget*>(QStringLiteral("chat.worked")));
        QVERIFY(worked);
        QCOMPARE(worked->accessibleName(), QStringLiteral("Used Mail"));
        QVERIFY(worked->focusPolicy() & Qt::TabFocus);
        worked->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first, QStringLiteral("b1"));
        QCOMPARE(opened.first().second, QStringLiteral("Used Mail"));
        // Without an opener the line stays a plain line.
        MessageRow plain(world.context(), {chatMessage("b2", 2, "assistant", "done", "Sent.", {{"toolsUsed", tools}}), true, std::nullopt},
                         {});
        QVERIFY(!qobject_cast<QAbstractButton*>(plain.findChild<QWidget*>(QStringLiteral("chat.worked"))));
    }
};

QL_TEST(TestLiveWorkRows)
#include "tst_LiveWorkRows.moc"
