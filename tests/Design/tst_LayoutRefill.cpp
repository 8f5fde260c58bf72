#include "Quorlith/Design/LayoutRefill.h"
#include "tests/support/TestMain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// A list that a page empties and fills again, often from a click on one of its own rows.
class TestLayoutRefill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oldRowsLeaveAtOnceAndGoLater() {
        QWidget page;
        auto* rows = new QVBoxLayout(&page);
        auto* pressed = new QPushButton(QStringLiteral("Pick"), &page);
        rows->addWidget(pressed);
        auto* nested = new QHBoxLayout;
        auto* inNested = new QLabel(QStringLiteral("Inside"), &page);
        nested->addWidget(inNested);
        rows->addLayout(nested);
        rows->addStretch(1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        const QPointer<QPushButton> button = pressed;
        const QPointer<QLabel> label = inNested;
        bool refilled = false;
        // The row whose click rebuilds the list must live through its own click.
        connect(pressed, &QPushButton::clicked, &page, [&] {
            clearForRefill(rows);
            rows->addWidget(new QLabel(QStringLiteral("Fresh"), &page));
            refilled = true;
        });
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(refilled);

        // Gone from the page at once, nested rows too: nothing finds them beside the fresh row.
        QVERIFY(button && label);
        QCOMPARE(rows->count(), 1);
        QVERIFY(!button->isVisible() && !label->isVisible());
        QVERIFY(!page.isAncestorOf(button) && !page.isAncestorOf(label));
        const QList<QLabel*> labels = page.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("Fresh"));
        // And deleted once control returns.
        QTRY_VERIFY(!button && !label);
    }
};

QL_TEST(TestLayoutRefill)
#include "tst_LayoutRefill.moc"
