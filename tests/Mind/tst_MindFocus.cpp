// Mind's shared focus: a node asked by another screen, taken over once; the notes revision.

#include "Quorlith/Stores/AccountSession.h"
#include "Quorlith/Stores/Mind/MindFocus.h"
#include "tests/support/AppWorld.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

// Checks the hand-over of a graph node between screens: a slug is set, taken once and then gone,
// while a revision number counts the changes of the notes. Both belong to one session, so a
// business switch starts them afresh.
class TestMindFocus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slugIsTakenOnceAndRepeatsAreQuiet() {
        MindFocus focus;
        QSignalSpy slugs(&focus, &MindFocus::slugChanged);
        focus.setSlug(QStringLiteral("memory:pricing"));
        focus.setSlug(QStringLiteral("memory:pricing"));
        QCOMPARE(slugs.size(), 1);
        QCOMPARE(focus.take(), std::optional<QString>(QStringLiteral("memory:pricing")));
        QVERIFY(!focus.slug());
        QCOMPARE(focus.take(), std::optional<QString>());
        focus.setSlug(QString());  // an empty slug asks for nothing
        // The two signals are the first set and the take that cleared it; the repeated set, the
        // second take and the empty slug changed nothing.
        QCOMPARE(slugs.size(), 2);

        QSignalSpy revisions(&focus, &MindFocus::revisionChanged);
        focus.bump();
        focus.bump();
        QCOMPARE(focus.revision(), 2);
        QCOMPARE(revisions.size(), 2);
    }

    void eachBusinessHasItsOwn() {
        AppWorld world;
        AccountSession* account = world.signIn();
        QVERIFY(account);
        account->mindFocus().setSlug(QStringLiteral("bot:nova"));
        AccountSession* next = world.switchBusiness(QStringLiteral("biz-2"));
        QVERIFY(next && next != account);
        QVERIFY(!next->mindFocus().slug());
        QCOMPARE(next->mindFocus().revision(), 0);
    }
};

QL_TEST(TestMindFocus)
#include "tst_MindFocus.moc"
