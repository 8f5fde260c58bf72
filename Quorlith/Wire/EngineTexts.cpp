#include "Quorlith/Wire/EngineTexts.h"

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

const QString houseProvider = QStringLiteral("quorlith");

// Splits at the first separator that follows some text, dropping empty pieces: at most two pieces,
// the second holding all the rest (further separators included).
QStringList splitOnce(const QString& text, QChar separator) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != separator) continue;
        if (i > start) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
            break;
        }
        start = i + 1;
    }
    if (start < text.size()) pieces.append(text.mid(start));
    return pieces;
}

// Every code point of a non-empty text passes the test.
template <class Test>
bool allCodePoints(const QString& text, Test test) {
    if (text.isEmpty()) return false;
    for (const char32_t c : text.toUcs4())
        if (!test(c)) return false;
    return true;
}

bool isNumberCharacter(char32_t c) { return QChar::isNumber(c); }

}

QString EngineChoice::makerName() const {
    if (provider == houseProvider) return QStringLiteral("qAI");
    const QString name = makerDisplayName(provider);
    if (name != capitalizeWords(provider)) return name;
    // A maker known only by its capitalised id takes the service's label instead, without its
    // parenthesised remarks ("Gemini CLI (signed in)" gives "Gemini CLI").
    static const QRegularExpression remarks(QStringLiteral("\\s*\\([^)]*\\)"));
    const QString cleaned = trimSpacesAndTabs(QString(label).remove(remarks));
    if (!cleaned.isEmpty() && !cleaned.contains(QLatin1Char(':'))) return cleaned;
    return name;
}

QString EngineChoice::productName() const {
    if (product) {
        const QString trimmed = trimSpacesAndTabs(*product);
        if (!trimmed.isEmpty() && trimmed.toLower() != provider.toLower() && trimmed != makerDisplayName(provider))
            return trimmed;
    }
    static const QHash<QString, QString> products = {
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code")},
        {QStringLiteral("anthropic"), QStringLiteral("Claude Code")},
        {QStringLiteral("claude"), QStringLiteral("Claude Code")},
        {QStringLiteral("codex-cli"), QStringLiteral("Codex")},
        {QStringLiteral("openai"), QStringLiteral("Codex")},
        {QStringLiteral("codex"), QStringLiteral("Codex")},
        {QStringLiteral("gemini-cli"), QStringLiteral("Gemini CLI")},
        {QStringLiteral("google"), QStringLiteral("Gemini CLI")},
        {QStringLiteral("gemini"), QStringLiteral("Gemini CLI")},
        {QStringLiteral("grok-cli"), QStringLiteral("Grok CLI")},
        {QStringLiteral("xai"), QStringLiteral("Grok CLI")},
        {QStringLiteral("grok"), QStringLiteral("Grok CLI")},
        {QStringLiteral("muse-code"), QStringLiteral("Muse")},
    };
    const auto found = products.constFind(provider.toLower());
    return found != products.constEnd() ? found.value() : makerDisplayName(provider);
}

std::optional<QString> EngineChoice::subscriptionLine() const {
    if (kind != QLatin1String("subscription") || !machine || machine->isEmpty()) return std::nullopt;
    return productName() + QStringLiteral(", on ") + *machine;
}

QString EngineChoice::logoKey() const {
    static const QSet<QString> houseIds = {QStringLiteral("qai"), QStringLiteral("house"), houseProvider};
    if (keySource == QStringLiteral("house") || label.contains(QStringLiteral("(house key)")) ||
        houseIds.contains(provider.toLower()))
        return QStringLiteral("qai");
    return provider;
}

QString WorldMachineEngine::statusWord() const {
    if (health) return *health;
    if (!signedIn) return QStringLiteral("missing");
    return *signedIn ? QStringLiteral("signed_in") : QStringLiteral("expired");
}

QString enginePickLabel(const QString& pick) {
    const QStringList sourceAndEngine = splitOnce(pick, QLatin1Char(':'));
    if (sourceAndEngine.size() != 2) return pick;
    const QStringList engineAndComputer = splitOnce(sourceAndEngine.at(1), QLatin1Char('@'));
    // Nothing but "@" after the source names no engine; the pick stays as written.
    if (engineAndComputer.isEmpty()) return pick;
    const QString& engine = engineAndComputer.at(0);

    static const QHash<QString, QString> names = {
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code")},
        {QStringLiteral("codex-cli"), QStringLiteral("Codex")},
        {QStringLiteral("gemini-cli"), QStringLiteral("Gemini CLI")},
        {QStringLiteral("grok-cli"), QStringLiteral("Grok CLI")},
        {QStringLiteral("muse-code"), QStringLiteral("Muse Code")},
        {QStringLiteral("xai"), QStringLiteral("Grok")},
        {QStringLiteral("openai"), QStringLiteral("ChatGPT")},
        {QStringLiteral("anthropic"), QStringLiteral("Claude")},
        {QStringLiteral("google"), QStringLiteral("Gemini")},
        {QStringLiteral("openrouter"), QStringLiteral("OpenRouter")},
        {QStringLiteral("meta-llama"), QStringLiteral("Meta")},
    };
    const QString name = names.value(engine, makerDisplayName(engine));
    if (sourceAndEngine.at(0) == QLatin1String("key"))
        return name + QStringLiteral(" (") + makerDisplayName(engine) + QStringLiteral(" key)");
    if (engineAndComputer.size() == 2) return name + QStringLiteral(" on ") + engineAndComputer.at(1);
    return name;
}

QString prettyModelName(const QString& modelId) {
    static const QSet<QString> shortWords = {QStringLiteral("gpt"), QStringLiteral("ai"), QStringLiteral("o")};
    const QStringList path = modelId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = path.isEmpty() ? modelId : path.constLast();

    QStringList written;
    for (const QString& word : last.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        // "3" then "5" reads as the version "3.5"; "3.1" then "2" as "3.1.2".
        if (!written.isEmpty() &&
            allCodePoints(written.constLast(), [](char32_t c) { return isNumberCharacter(c) || c == U'.'; }) &&
            allCodePoints(word, isNumberCharacter)) {
            written.last() += QLatin1Char('.') + word;
        } else if (graphemeCount(word) <= 3 && allCodePoints(word, [](char32_t c) { return QChar::isLetter(c); }) &&
                   shortWords.contains(word.toLower())) {
            written.append(word.toUpper());
        } else {
            const QString first = graphemePrefix(word, 1);
            written.append(first.toUpper() + word.mid(first.size()));
        }
    }
    return written.join(QLatin1Char(' '));
}
