// Markdown answers: parsing a 20 KB answer whole, the cached parse of a streaming answer (only the tail
// after the last blank line is parsed again), and rendering it into the text document.

#include "Quorlith/Views/MarkdownText.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTest>

#include <algorithm>

namespace {

// About 20 KB of a typical answer: headings, prose with inline marks, lists, a table and code.
QString answer() {
    QString text;
    for (int part = 0; text.toUtf8().size() < 20 * 1024; ++part) {
        text += QStringLiteral("## Part %1\n\n").arg(part);
        text += QStringLiteral("Here is **what changed** this week, with *a few notes* and a [link](https://example.com/%1).\n"
                               "The second line of the paragraph keeps going for a while to look like prose.\n\n").arg(part);
        text += QStringLiteral("- first point about `code` here\n- second point\n1. step one\n2. step two\n\n");
        text += QStringLiteral("| Item | Cost | Note |\n|---|---:|---|\n| Tea | $3 | ok |\n| Beans | $7.40 | up 5% |\n\n");
        text += QStringLiteral("```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(part);
    }
    return text;
}

double medianMs(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

}

class BenchMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse() {
        const QString text = answer();
        QList<double> whole, streamed, rendered;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            const auto blocks = MarkdownText::parse(text);
            whole << t.nsecsElapsed() / 1e6;
            QVERIFY(!blocks.isEmpty());
        }
        // A streaming answer: the same head with a tail that grows by a few characters each time.
        MarkdownText::BlockCache cache;
        (void)cache.blocks(text);
        for (int i = 0; i < 50; ++i) {
            const QString grown = text + QStringLiteral("The tail grows ") + QString(i, u'x');
            QElapsedTimer t;
            t.start();
            (void)cache.blocks(grown);
            streamed << t.nsecsElapsed() / 1e6;
        }
        MarkdownMemo memo;
        for (int i = 0; i < 10; ++i) {
            QTextDocument document;
            QElapsedTimer t;
            t.start();
            MarkdownText::render(memo, document, text, {}, 600);
            rendered << t.nsecsElapsed() / 1e6;
        }
        qInfo("Markdown, %lld-byte answer: parse median %.2f ms; streaming re-parse of the tail median %.3f ms; "
              "render into the document median %.1f ms",
              static_cast<long long>(text.toUtf8().size()), medianMs(whole), medianMs(streamed), medianMs(rendered));
    }
};

QL_TEST(BenchMarkdown)
#include "bench_Markdown.moc"
