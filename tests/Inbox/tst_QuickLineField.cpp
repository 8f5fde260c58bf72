/*
 * Types into the Inbox's quick line with simulated keys and checks the field, the row around it,
 * the chips and the request that goes out. Each test builds its own InboxScreenWorld and
 * InboxView, opens the line with startAdding() and waits for focus before typing. Changes that
 * arrive through the event loop are polled with the QTRY macros, while states that must hold right
 * after a key are read with plain checks.
 */
#include "Quorlith/Inbox/InboxView.h"
#include "Quorlith/Stores/Inbox/InboxModel.h"
#include "Quorlith/Stores/Inbox/TaskStore.h"
#include "tests/Inbox/InboxScreenWorld.h"
#include "tests/support/TestMain.h"

#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>
#include <QTest>

// The quick line's field grows downward as its words wrap and Return sends the to-do (no line
// break); the chips under it fade in and out.
class TestQuickLineField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldGrowsAndReturnSends() {
        InboxScreenWorld w;
        w.serve({}, {});
        // The reply stands ready before Return is pressed further down; the body sent is later
        // read back from the same service.
        w.service().on("POST", TaskStore::listPath, FakeService::Response::json(bytes(taskJson("t9"))));
        InboxView view(w.needs());
        view.resize(520, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.startAdding();
        QPlainTextEdit* field = view.quickField();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->accessibleName(), QStringLiteral("New to-do"));
        // Height of the empty field, the baseline for the growth and for the return to one line
        // after sending.
        const int oneLine = field->height();
        auto* row = view.findChild<QWidget*>("inbox.quick.row");
        QVERIFY(row->height() >= 52);

        // Too long for one line in a view 520 wide and free of line breaks, so the field can grow
        // only by wrapping.
        QTest::keyClicks(field, QStringLiteral("Call the roaster about the late beans and ask whether the Huila lot can still ship "
                                               "before the market on Saturday morning"));
        QTRY_VERIFY(field->height() > oneLine);
        QTRY_VERIFY(row->height() >= field->height());
        QCOMPARE(field->toPlainText().count(QLatin1Char('\n')), 0);

        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(w.service().count("POST", TaskStore::listPath), 1);
        const QJsonObject sent = objectOf(w.service().requests("POST", TaskStore::listPath).first().body);
        QVERIFY(sent.value("title").toString().startsWith(QStringLiteral("Call the roaster")));
        QVERIFY(!sent.value("title").toString().contains(QLatin1Char('\n')));
        QTRY_COMPARE(field->toPlainText(), QString());
        QTRY_COMPARE(field->height(), oneLine);
        QVERIFY(field->hasFocus());
    }

    void chipsFadeInAndOut() {
        InboxScreenWorld w;
        w.serve({}, {});
        InboxView view(w.needs());
        view.resize(700, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.startAdding();
        QPlainTextEdit* field = view.quickField();
        QTRY_VERIFY(field->hasFocus());
        auto* chips = view.findChild<QWidget*>("inbox.quick.chips");
        QVERIFY(!chips->isVisibleTo(&view));

        QTest::keyClicks(field, QStringLiteral("Have Ledger call"));
        QVERIFY(chips->isVisibleTo(&view));
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(chips->graphicsEffect());
        QVERIFY(fade);
        // Read without waiting, while the fade still runs; the polling line after it lets the fade
        // finish.
        QVERIFY(fade->opacity() < 1.0);  // it comes in, not at once
        QTRY_COMPARE(fade->opacity(), 1.0);

        field->clear();
        QCOMPARE(w.account->inbox().newWords(), QString());
        QVERIFY(chips->isVisibleTo(&view));  // it goes out, not at once
        QTRY_VERIFY(!chips->isVisibleTo(&view));
        QCOMPARE(fade->opacity(), 0.0);

        // Words that name a bot again: the chips come back.
        QTest::keyClicks(field, QStringLiteral("@Ledger x"));
        // The effect fetched earlier is read again, so it has to outlive the hiding of the chips.
        QTRY_COMPARE(fade->opacity(), 1.0);
        QVERIFY(chips->isVisibleTo(&view));
    }
};

QL_TEST(TestQuickLineField)
#include "tst_QuickLineField.moc"
