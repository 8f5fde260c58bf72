#include "Quorlith/ChatScreen/MessageRowRules.h"
#include "Quorlith/Stores/AppModel.h"
#include "tests/ChatScreen/RowFixture.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// The message row's two ends of live work: the card its owner makes under a reply that started a job,
// and the worked line of a finished answer as the button that opens the answer's steps.
class TestLiveWorkRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesTheCardUnderAJobsReply() {
        RowWorld world;
        QStringList made;
        QList<std::pair<QString, QString>> given;  // title, reply text
        MessageRowContext context = world.context();
        context.makeLiveCard = [&made, &given](const AskThreadMessage& reply, const QString& title, const QString& replyText,
                                               QWidget* kept, QWidget* parent) -> QWidget* {
            given.append({title, replyText});
            if (kept && kept->property("job").toString() == *reply.jobId) return kept;
            made.append(*reply.jobId);
            auto* card = new QWidget(parent);
            card->setObjectName(QStringLiteral("chat.livework"));
            card->setProperty("job", *reply.jobId);
            card->setFocusPolicy(Qt::StrongFocus);
            return card;
        };
        const QJsonObject job{{"jobId", "job-7"}};
        MessageRow row(context, {chatMessage("b1", 1, "assistant", "working", "I'll have the shop computer do that.", job), true,
                                 std::nullopt},
                       {});
        QCOMPARE(made, QStringList{QStringLiteral("job-7")});
        QWidget* card = row.findChild<QWidget*>(QStringLiteral("chat.livework"));
        QVERIFY(card);
        // It heads the reply, above the words, titled with who speaks and given the words shown.
        QCOMPARE(card->parentWidget()->layout()->itemAt(0)->widget(), card);
        QVERIFY(card->parentWidget()->layout()->indexOf(row.findChild<QWidget*>(QStringLiteral("chat.reply.answer"))) > 0);
        QCOMPARE(card->contentsMargins(), QMargins(14, 0, 16, 0));
        const AskThreadMessage said = chatMessage("b1", 1, "assistant", "working", "I'll have the shop computer do that.", job);
        QCOMPARE(given.last().first, MessageRowRules::speakerName(said, world.model->rowCast(said)));
        QCOMPARE(given.last().second, QStringLiteral("I'll have the shop computer do that."));
        // A reply with nothing to show yet gives the card no words.
        MessageRow silent(context, {chatMessage("b4", 4, "assistant", "working", "", {{"jobId", "job-9"}}), true, std::nullopt}, {});
        QCOMPARE(given.last().second, QString());
        made.removeLast();
        // A reply without a job has no card, and an owner without the maker shows none.
        MessageRow plain(context, {chatMessage("b2", 2, "assistant", "done", "Hello"), true, std::nullopt}, {});
        QVERIFY(!plain.findChild<QWidget*>(QStringLiteral("chat.livework")));
        MessageRow without(world.context(), {chatMessage("b3", 3, "assistant", "working", "Sent.", job), true, std::nullopt}, {});
        QVERIFY(!without.findChild<QWidget*>(QStringLiteral("chat.livework")));
        QCOMPARE(made.size(), 1);
    }

    void theCardOutlivesTheRowsRebuilds() {
        // The reply's words and state change while its job runs: the row is built again, and the card
        // (with a menu or the keyboard on it) stays; another job's reply gets that job's card.
        RowWorld world;
        int made = 0;
        MessageRowContext context = world.context();
        context.makeLiveCard = [&made](const AskThreadMessage& reply, const QString&, const QString&, QWidget* kept,
                                       QWidget* parent) -> QWidget* {
            if (kept && kept->property("job").toString() == *reply.jobId) return kept;
            ++made;
            auto* card = new QPushButton(QStringLiteral("Working"), parent);
            card->setObjectName(QStringLiteral("chat.livework"));
            card->setProperty("job", *reply.jobId);
            return card;
        };
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* row = new MessageRow(context, {chatMessage("b1", 1, "assistant", "working", "I'll tidy.", {{"jobId", "job-7"}}), true,
                                             std::nullopt},
                                   {});
        column->addWidget(row);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPointer<QWidget> card = row->findChild<QWidget*>(QStringLiteral("chat.livework"));
        QVERIFY(card);
        card->setFocus();
        QVERIFY(card->hasFocus());
        QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "working", "I'll tidy the menu files.", {{"jobId", "job-7"}}), true,
                                std::nullopt}));
        QVERIFY(card);
        QCOMPARE(row->findChild<QWidget*>(QStringLiteral("chat.livework")), card.data());
        QVERIFY(card->isVisible());
        QVERIFY(card->hasFocus());
        QCOMPARE(made, 1);
        // The reply now names another job: its card is made, the old one goes.
        QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "working", "Once more.", {{"jobId", "job-8"}}), true, std::nullopt}));
        QTRY_VERIFY(!card);
        QCOMPARE(made, 2);
        QCOMPARE(row->findChild<QWidget*>(QStringLiteral("chat.livework"))->property("job").toString(), QStringLiteral("job-8"));
        // And one with no job has no card.
        QVERIFY(row->setInputs({chatMessage("b1", 1, "assistant", "done", "Done."), true, std::nullopt}));
        QVERIFY(!row->findChild<QWidget*>(QStringLiteral("chat.livework")));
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
        // A reply that only worked a while, with no steps recorded and no tools, opens nothing.
        MessageRowContext live = world.context(true);
        live.openSteps = context.openSteps;
        world.store->live().ingest(chatMessage("b9", 9, "assistant", "working", ""));
        world.store->live().ingest(chatMessage("b9", 9, "assistant", "done", "Done."));
        world.clock.advance(10000);  // the words revealed
        MessageRow timed(live, {chatMessage("b9", 9, "assistant", "done", "Done."), true, std::nullopt}, {});
        QTRY_VERIFY(qobject_cast<QAbstractButton*>(timed.findChild<QWidget*>(QStringLiteral("chat.worked"))));
        qobject_cast<QAbstractButton*>(timed.findChild<QWidget*>(QStringLiteral("chat.worked")))->click();
        QCOMPARE(opened.size(), 1);
        // Without an opener the line stays a plain line.
        MessageRow plain(world.context(), {chatMessage("b2", 2, "assistant", "done", "Sent.", {{"toolsUsed", tools}}), true, std::nullopt},
                         {});
        QVERIFY(!qobject_cast<QAbstractButton*>(plain.findChild<QWidget*>(QStringLiteral("chat.worked"))));
    }
};

QL_TEST(TestLiveWorkRows)
#include "tst_LiveWorkRows.moc"
