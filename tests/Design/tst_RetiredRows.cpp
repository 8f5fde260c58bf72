#include "Quorlith/Design/KeyedRows.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

// Rows a KeyedRows takes away: gone from the page at once, deleted later, and never after the page.
class TestRetiredRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void retiredRowGoesWithItsPage() {
        QPointer<QLabel> gone;
        {
            auto* page = new QWidget;
            auto* rows = new KeyedRows(page);
            rows->setItems(QStringList{"a", "b"}, [](const QString& key) { return key; }, [](const QString& key) { return new QLabel(key); });
            gone = qobject_cast<QLabel*>(rows->row("b"));
            QVERIFY(gone);
            rows->setItems(QStringList{"a"}, [](const QString& key) { return key; }, [](const QString& key) { return new QLabel(key); });
            QVERIFY(gone);
            QVERIFY(!page->isAncestorOf(gone));
            // The page closes before control returns to the event loop: the row goes with it, while what
            // its destructor reaches (the kit, the stores) still lives, not at some later turn of the loop.
            delete page;
        }
        QVERIFY(!gone);
    }

    void retiredRowGoesOnceControlReturns() {
        QWidget page;
        auto* rows = new KeyedRows(&page);
        rows->setItems(QStringList{"a", "b"}, [](const QString& key) { return key; }, [](const QString& key) { return new QLabel(key); });
        QPointer<QWidget> gone = rows->row("b");
        rows->setItems(QStringList{"a"}, [](const QString& key) { return key; }, [](const QString& key) { return new QLabel(key); });
        QVERIFY(gone);
        QTRY_VERIFY(!gone);
        QCOMPARE(rows->keys(), QStringList{"a"});
    }
};

QL_TEST(TestRetiredRows)
#include "tst_RetiredRows.moc"
