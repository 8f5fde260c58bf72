#include "Quorlith/Stores/Chat/MarkdownMemo.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// Prose enough to pass the length a split waits for.
QString prose() { return QStringLiteral("A line of plain words that fills the answer.\n").repeated(16); }

}

class TestMarkdownFences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fenceCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << "``" << 0;
        QTest::newRow("three") << "```" << 1;
        QTest::newRow("four are one fence") << "````" << 1;
        QTest::newRow("five are one fence") << "`````" << 1;
        QTest::newRow("six on one line are one fence line") << "``````" << 1;
        QTest::newRow("backticks inside a line are text") << "code with ``` inside" << 0;
        QTest::newRow("an indented fence") << "  \t```" << 1;
        QTest::newRow("an open and a closing fence") << "```js\nx\n```" << 2;
        QTest::newRow("four-backtick fences") << "````\nx\n````" << 2;
    }
    void fenceCount() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(MarkdownText::fenceCount(text), qsizetype(count));
    }

    void aStreamedFourBacktickBlockStaysOneBlock() {
        // Still streaming inside an open four-backtick block, past a blank line: no head is cut off
        // inside it, so the rest is not read as paragraphs.
        const QString open = prose() + QStringLiteral("\n````\n# not a heading\n\n- not a bullet\n\nmore code\n");
        QCOMPARE(MarkdownText::stableSplit(open), std::nullopt);
        MarkdownText::BlockCache cache;
        QCOMPARE(cache.blocks(open), MarkdownText::parse(open));

        // Once it closes, the text after it may be cut as usual.
        const QString closed = prose() + QStringLiteral("\n````\ncode\n````\n\nAfter the code.\n\nTail");
        const std::optional<qsizetype> split = MarkdownText::stableSplit(closed);
        QVERIFY(split);
        QVERIFY(closed.left(*split).endsWith(QStringLiteral("After the code.\n\n")));
        QCOMPARE(cache.blocks(closed), MarkdownText::parse(closed));

        // Three backticks inside a line of an open block close nothing.
        const QString inside = prose() + QStringLiteral("\n````\ncode with ``` inside\n\nmore\n````\n\ntail");
        QCOMPARE(cache.blocks(inside), MarkdownText::parse(inside));
        const QString stillOpen = prose() + QStringLiteral("\n````\ncode with ``` inside\n\nmore\n");
        QCOMPARE(MarkdownText::stableSplit(stillOpen), std::nullopt);
    }
};

QL_TEST(TestMarkdownFences)
#include "tst_MarkdownFences.moc"
