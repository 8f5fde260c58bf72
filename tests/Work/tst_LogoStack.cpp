#include "Quorlith/Work/LogoStack.h"
#include "tests/support/TestMain.h"

#include <QTest>

// The logo stack: repeats dropped in order, three logos at most with "+N" for the rest, and one label
// naming every distinct id.
class TestLogoStack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stacks_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("logos");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("repeat") << QStringList{"openai", "anthropic", "openai"} << 2 << QString()
                                << QStringLiteral("Uses OpenAI, Anthropic");
        QTest::newRow("three") << QStringList{"openai", "anthropic", "google"} << 3 << QString()
                               << QStringLiteral("Uses OpenAI, Anthropic, Google");
        QTest::newRow("five") << QStringList{"openai", "anthropic", "google", "mistral", "openai", "xai"} << 3
                              << QStringLiteral("+2") << QStringLiteral("Uses OpenAI, Anthropic, Google, Mistral, xAI");
        QTest::newRow("empty") << QStringList{} << 0 << QString() << QStringLiteral("Uses ");
    }
    void stacks() {
        QFETCH(QStringList, ids);
        QFETCH(int, logos);
        QFETCH(QString, count);
        QFETCH(QString, label);
        LogoStack stack(ids, 16);
        QCOMPARE(stack.shownLogos(), logos);
        QCOMPARE(stack.countText(), count);
        QCOMPARE(stack.accessibleName(), label);
        // Each logo after the first overlaps the one before by 30 % of its size; the count widens it.
        const qreal circle = 16 + 4;
        const int logosWidth = logos == 0 ? 0 : int(std::ceil(circle + (logos - 1) * (circle - 0.3 * 16)));
        if (count.isEmpty()) QCOMPARE(stack.sizeHint().width(), logosWidth);
        else QVERIFY(stack.sizeHint().width() > logosWidth);
        // An empty list takes no room; an id without a logo still paints (the fallback symbol on its circle).
        if (logos == 0) {
            QVERIFY(stack.sizeHint().isEmpty());
            return;
        }
        stack.resize(stack.sizeHint());
        QVERIFY(!stack.grab().isNull());
    }
};

QL_TEST(TestLogoStack)
#include "tst_LogoStack.moc"
