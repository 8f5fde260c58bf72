/*
 * Checks the texts shown for engines and models: maker and product names, the subscription line,
 * the logo key, the label of a pick, model names made from ids, and timestamps. Most tests are
 * tables of an input and its exact text, and they turn on which source wins and what is left when
 * a label, product or id is empty or odd. The engine helper builds records directly, so no JSON is
 * read here.
 */
#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/EngineTexts.h"
#include "tests/Wire/WireTest.h"
#include "tests/support/TestMain.h"

#include <QTest>

namespace {

// Sets just the id, provider and label; tests that need a kind, machine, product or key source add
// it to the returned copy.
EngineChoice engine(const QString& provider, const QString& label = {}) {
    EngineChoice e;
    e.id = QStringLiteral("e");
    e.provider = provider;
    e.label = label;
    return e;
}

}

class TestEngineTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makerName_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("house") << "quorlith" << "Anything" << "qAI";
        QTest::newRow("openai whatever the label") << "openai" << "Custom GPT" << "OpenAI";
        QTest::newRow("xai") << "xai" << "Grok" << "xAI";
        // For this provider the label wins over the id, once the remark in brackets is cut off.
        QTest::newRow("google takes the label") << "google" << "Gemini CLI (signed in on Studio)" << "Gemini CLI";
        // Each remark goes together with the blanks before it, which leaves a tab, Claude Pro and
        // two blanks; trimming the ends does the rest.
        QTest::newRow("remarks and the blanks before them")
            << "anthropic" << "\tClaude \t(Max) Pro (2)  " << "Claude Pro";
        QTest::newRow("empty label") << "mistral" << "" << "Mistral";
        // A label with a colon isn't used as a name, so the provider id is capitalised instead.
        QTest::newRow("label with a colon") << "mistral" << "key: mistral" << "Mistral";
        QTest::newRow("only remarks") << "meta" << "(house key)" << "Meta";
    }
    void makerName() {
        QFETCH(QString, provider);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(engine(provider, label).makerName(), expected);
    }

    void productName_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("product");  // "-" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("table") << "claude-code" << "-" << "Claude Code";
        QTest::newRow("own product") << "claude-code" << " Claude Code Max\t" << "Claude Code Max";
        // A product that only repeats the maker's name is ignored, and the table gives the name.
        QTest::newRow("the maker's name is no product") << "claude-code" << "Anthropic" << "Claude Code";
        QTest::newRow("the id in other letters is no product") << "codex-cli" << "CODEX-CLI" << "Codex";
        QTest::newRow("blank product") << "muse-code" << "  " << "Muse";
        QTest::newRow("table is by lower-cased id") << "Gemini" << "-" << "Gemini CLI";
        QTest::newRow("unknown maker") << "mistral" << "-" << "Mistral";
    }
    void productName() {
        QFETCH(QString, provider);
        QFETCH(QString, product);
        QFETCH(QString, expected);
        EngineChoice e = engine(provider);
        // The dash leaves product unset, which the row with a blank product, set but useless, must
        // not be confused with.
        if (product != "-") e.product = product;
        QCOMPARE(e.productName(), expected);
    }

    void subscriptionLineAndLogoKey() {
        EngineChoice sub = engine(QStringLiteral("codex-cli"));
        sub.kind = QStringLiteral("subscription");
        sub.machine = QStringLiteral("Studio");
        QCOMPARE(sub.subscriptionLine(), std::optional<QString>(QStringLiteral("Codex, on Studio")));
        // An empty machine counts like none, so there is no half-finished line ending in "on".
        sub.machine = QString();
        QVERIFY(!sub.subscriptionLine());
        EngineChoice key = engine(QStringLiteral("codex-cli"));
        key.machine = QStringLiteral("Studio");
        QVERIFY(!key.subscriptionLine());

        EngineChoice house = engine(QStringLiteral("openai"));
        house.keySource = QStringLiteral("house");
        // The house key source decides the logo, whatever the provider is.
        QCOMPARE(house.logoKey(), QStringLiteral("qai"));
        QCOMPARE(engine(QStringLiteral("HOUSE")).logoKey(), QStringLiteral("qai"));
        QCOMPARE(engine(QStringLiteral("quorlith")).logoKey(), QStringLiteral("qai"));
        // Here nothing but the remark in the label tells that the house key is used.
        QCOMPARE(engine(QStringLiteral("openrouter"), QStringLiteral("Router (house key)")).logoKey(), QStringLiteral("qai"));
        QCOMPARE(engine(QStringLiteral("openai")).logoKey(), QStringLiteral("openai"));
        // The id comes back in its own letters; it isn't lower-cased.
        QCOMPARE(engine(QStringLiteral("OpenAI")).logoKey(), QStringLiteral("OpenAI"));
    }

    void enginePickLabel_data() {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key") << "key:openai" << "ChatGPT (OpenAI key)";
        // A key isn't tied to a computer, so the part after the at sign is dropped.
        QTest::newRow("key with a computer") << "key:openai@Studio" << "ChatGPT (OpenAI key)";
        QTest::newRow("on a computer") << "sub:claude-code@Studio" << "Claude Code on Studio";
        QTest::newRow("unknown engine") << "cli:mistral" << "Mistral";
        QTest::newRow("table name differs from maker") << "key:muse-code" << "Muse Code (Meta key)";
        QTest::newRow("no colon") << "codex-cli" << "codex-cli";
        QTest::newRow("nothing after the colon") << "key:" << "key:";
        QTest::newRow("leading colons skipped") << "::cli:grok-cli" << "Grok CLI";
        // Only leading colons are skipped. The second colon here stays in the engine, which the
        // table doesn't know, so its words are capitalised.
        QTest::newRow("further colons stay in the engine") << "cli::grok-cli" << ":Grok-Cli";
        QTest::newRow("computer with an at sign") << "sub:codex-cli@Box@2" << "Codex on Box@2";
        // With no engine name left before the at sign, the pick comes back unchanged.
        QTest::newRow("only at signs") << "sub:@@" << "sub:@@";
        QTest::newRow("empty") << "" << "";
    }
    void enginePickLabel() {
        QFETCH(QString, pick);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name and hides the free function
        // inside the class.
        QCOMPARE(::enginePickLabel(pick), expected);
    }

    void prettyModelName_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("claude-3-5-sonnet") << "claude-3-5-sonnet" << "Claude 3.5 Sonnet";
        // Only neighbouring numbers are joined by a dot. 4o has a letter in it, so it stays a word
        // of its own.
        QTest::newRow("gpt-4o-mini") << "gpt-4o-mini" << "GPT 4o Mini";
        QTest::newRow("openai/o3") << "openai/o3" << "O3";
        QTest::newRow("openai/o-mini") << "openai/o-mini" << "O Mini";
        QTest::newRow("gemini-2.5-pro") << "gemini-2.5-pro" << "Gemini 2.5 Pro";
        QTest::newRow("llama-3-1-70b") << "llama-3-1-70b" << "Llama 3.1 70b";
        QTest::newRow("a-b-c") << "a-b-c" << "A B C";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("AI short word") << "meta/my-ai--model" << "My AI Model";
        QTest::newRow("version run") << "v-3-1-2" << "V 3.1.2";
        QTest::newRow("dotted then number") << "x-2.5-1" << "X 2.5.1";
        QTest::newRow("trailing slash") << "org/model-/" << "Model";
        // Nothing is left once the slashes are gone, so the id itself is returned.
        QTest::newRow("only slashes") << "//" << "//";
        QTest::newRow("Unicode digits join") << QStringLiteral("m-\u0663-\u0664") << QStringLiteral("M \u0663.\u0664");
    }
    void prettyModelName() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(::prettyModelName(id), expected);
    }

    void isoTimestampText() {
        const QDateTime halfPast(QDate(2026, 1, 2), QTime(0, 0, 0, 500), Qt::UTC);
        QCOMPARE(isoTimestamp(halfPast), QStringLiteral("2026-01-02T00:00:00.500Z"));
        // The same instant an hour ahead of UTC reads 01:00 on its own clock, so the text must be
        // converted back.
        QCOMPARE(IsoTimestamp(halfPast.toOffsetFromUtc(3600)).text(), QStringLiteral("2026-01-02T00:00:00.500Z"));
    }
};

QL_TEST(TestEngineTexts)
#include "tst_EngineTexts.moc"
