// The one table of AI names, seen through every helper that reads it.

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "Quorlith/Wire/ServerText.h"
#include "tests/support/TestMain.h"

#include <QTest>

// Runs a set of ids through makerDisplayName, enginePickLabel, EngineChoice::productName and
// engineLogoKey, and compares each result with one table row. Qt Test calls names_data for the
// rows, then names once per row, so the fetched names and types must match the columns.
class TestEngineNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("pickLabel");  // enginePickLabel("key:<id>") without the key part
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("logo");       // "-" for none
        //                       id                  maker             pick label      product         logo
        QTest::newRow("provider anthropic") << "anthropic" << "Anthropic" << "Claude" << "Claude Code" << "claude";
        QTest::newRow("tool claude-code") << "claude-code" << "Anthropic" << "Claude Code" << "Claude Code" << "claude";
        QTest::newRow("catalog claude") << "claude" << "Claude" << "Claude" << "Claude Code" << "claude";
        QTest::newRow("provider openai") << "openai" << "OpenAI" << "ChatGPT" << "Codex" << "chatgpt";
        // The three names are just the capitalized id, yet a logo is still expected, so a logo
        // does not imply a special display name.
        QTest::newRow("catalog chatgpt") << "chatgpt" << "Chatgpt" << "Chatgpt" << "Chatgpt" << "chatgpt";
        QTest::newRow("tool codex-cli") << "codex-cli" << "OpenAI" << "Codex" << "Codex" << "chatgpt";
        QTest::newRow("provider xai") << "xai" << "xAI" << "Grok" << "Grok CLI" << "grok";
        QTest::newRow("sign-in supergrok") << "supergrok" << "Supergrok" << "Supergrok" << "Supergrok" << "grok";
        QTest::newRow("provider google") << "google" << "Google" << "Gemini" << "Gemini CLI" << "gemini";
        QTest::newRow("vertex preset") << "vertex-express" << "Vertex-Express" << "Vertex-Express" << "Vertex-Express" << "gemini";
        QTest::newRow("sign-in muse") << "muse" << "Meta" << "Meta" << "Meta" << "meta-ai";
        QTest::newRow("tool muse-code") << "muse-code" << "Meta" << "Muse Code" << "Muse" << "meta-ai";
        QTest::newRow("custom server") << "openai-compatible" << "Custom server" << "Custom server" << "Custom server" << "-";
        QTest::newRow("house") << "quorlith" << "Quorlith" << "Quorlith" << "Quorlith" << "qai";
        // An id with no entry falls back to its capitalized words and has no logo.
        QTest::newRow("unknown") << "acme ai" << "Acme Ai" << "Acme Ai" << "Acme Ai" << "-";
    }
    void names() {
        QFETCH(QString, id);
        QFETCH(QString, maker);
        QFETCH(QString, pickLabel);
        QFETCH(QString, product);
        QFETCH(QString, logo);
        QCOMPARE(makerDisplayName(id), maker);
        // A special name must survive a change of case: "OPENAI" still gives "OpenAI". Where the
        // maker is only the capitalized id, the expected value is built from the upper-case id
        // instead, since the fallback works on the text it is given.
        QCOMPARE(makerDisplayName(id.toUpper()), maker == capitalizeWords(id) ? capitalizeWords(id.toUpper()) : maker);
        QCOMPARE(enginePickLabel(QStringLiteral("sub:") + id), pickLabel);
        // Only provider is set, so the product name is checked with the other fields at their
        // defaults.
        EngineChoice engine;
        engine.provider = id;
        QCOMPARE(engine.productName(), product);
        // A missing logo key becomes "-", the table's mark for none.
        QCOMPARE(engineLogoKey(id).value_or(QStringLiteral("-")), logo);
    }
};

QL_TEST(TestEngineNames)
#include "tst_EngineNames.moc"
