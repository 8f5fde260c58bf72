/*
 * Derives the texts shown for engines, picks and models from short ids and from the service's own
 * wording. One table, reached through engineName(), answers for makers, labels, products and logo
 * keys; an empty cell counts as no answer and leaves the choice to the caller's fallback. The
 * EngineChoice members weigh the service's label and product against that table, while
 * enginePickLabel first takes the pick apart with splitOnce and then looks up the engine.
 * prettyModelName does not consult the table and works on the words of the id alone. The table and
 * the small constant sets are built on first use and never changed afterwards.
 */
#include "Quorlith/Wire/EngineTexts.h"

#include "Quorlith/Wire/EngineRecords.h"
#include "Quorlith/Wire/MachineRecords.h"
#include "Quorlith/Wire/ServerText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// Compared exactly in makerName, but against the lower-cased provider in logoKey.
const QString houseProvider = QStringLiteral("quorlith");

// Splits at the first separator that follows some text, dropping empty pieces: at most two pieces,
// the second holding all the rest (further separators included).
QStringList splitOnce(const QString& text, QChar separator) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != separator) continue;
        // A piece ends here only if text stands before the separator. For "::a:b:c" split at ":",
        // the two leading colons just move start to 2, then "a" is taken and the rest is "b:c".
        if (i > start) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
            break;
        }
        start = i + 1;
    }
    // Nothing is added when the text ends at the separator, so "key:" gives one piece and an empty
    // text gives none. Callers rely on the count to tell whether both parts are there.
    if (start < text.size()) pieces.append(text.mid(start));
    return pieces;
}

// Every code point of a non-empty text passes the test.
template <class Test>
bool allCodePoints(const QString& text, Test test) {
    // Without this an empty text would pass any test, as the loop would find nothing to refuse.
    if (text.isEmpty()) return false;
    // UCS-4 makes a surrogate pair one character for the test; its halves taken singly would be
    // neither letters nor numbers.
    for (const char32_t c : text.toUcs4())
        if (!test(c)) return false;
    return true;
}

// Wider than the digits 0 to 9, since every Unicode number category counts. The wrapper also gives
// allCodePoints one plain function to take, as QChar::isNumber is overloaded.
bool isNumberCharacter(char32_t c) { return QChar::isNumber(c); }

// The names of AI makers, providers, sign-in engines and command-line tools, by lower-case id: four
// vocabularies of the service ("claude" and "chatgpt" in the catalog, "anthropic" and "openai" as
// providers, "supergrok" to sign in, "claude-code" as a tool) meet here. Each row may give the maker's
// display name, the engine's label in a pick, the product's name and the key of its logo.
struct EngineName {
    // An empty text in any of these four means that the table has no such name for the id, not
    // that the name is blank.
    QString maker;    // makerDisplayName
    QString label;    // enginePickLabel and cliDisplayName
    QString product;  // EngineChoice::productName
    QString logo;     // engineLogoKey
};

const QHash<QString, EngineName>& engineNames() {
    // Filled once, on the first call, and constant from then on, so the iterators taken in
    // engineName stay valid.
    static const QHash<QString, EngineName> table = [] {
        QHash<QString, EngineName> t;
        const auto row = [&t](const char* id, const char* maker, const char* label, const char* product, const char* logo) {
            // A second row with the same id would replace the first one whole, so an id's names
            // must all stand in one row. Ids must be lower case, because the lookups that fold
            // case search for the lower-cased form.
            t.insert(QString::fromLatin1(id), EngineName{QString::fromLatin1(maker), QString::fromLatin1(label),
                                                         QString::fromLatin1(product), QString::fromLatin1(logo)});
        };
        //   id                   maker            label          product        logo
        row("xai",               "xAI",           "Grok",        "Grok CLI",    "grok");
        row("grok",              "xAI",           "",            "Grok CLI",    "grok");
        row("grok-cli",          "xAI",           "Grok CLI",    "Grok CLI",    "grok");
        row("supergrok",         "",              "",            "",            "grok");
        row("xai-api",           "",              "",            "",            "grok");
        row("openai",            "OpenAI",        "ChatGPT",     "Codex",       "chatgpt");
        row("codex",             "OpenAI",        "",            "Codex",       "chatgpt");
        row("codex-cli",         "OpenAI",        "Codex",       "Codex",       "chatgpt");
        row("chatgpt",           "",              "",            "",            "chatgpt");
        row("openai-api",        "",              "",            "",            "chatgpt");
        row("anthropic",         "Anthropic",     "Claude",      "Claude Code", "claude");
        row("claude-code",       "Anthropic",     "Claude Code", "Claude Code", "claude");
        row("claude",            "",              "",            "Claude Code", "claude");
        row("anthropic-api",     "",              "",            "",            "claude");
        row("google",            "Google",        "Gemini",      "Gemini CLI",  "gemini");
        row("gemini",            "Google",        "",            "Gemini CLI",  "gemini");
        row("gemini-cli",        "Google",        "Gemini CLI",  "Gemini CLI",  "gemini");
        row("google-gemini",     "",              "",            "",            "gemini");
        row("vertex",            "",              "",            "",            "gemini");
        row("google-vertex",     "",              "",            "",            "gemini");
        row("vertex-express",    "",              "",            "",            "gemini");
        row("openrouter",        "OpenRouter",    "OpenRouter",  "",            "openrouter");
        row("meta",              "Meta",          "",            "",            "meta-ai");
        row("meta-llama",        "Meta",          "Meta",        "",            "meta-ai");
        row("llama",             "",              "",            "",            "meta-ai");
        row("muse",              "Meta",          "",            "",            "meta-ai");
        row("muse-code",         "Meta",          "Muse Code",   "Muse",        "meta-ai");
        row("meta-muse",         "",              "",            "",            "meta-ai");
        row("openai-compatible", "Custom server", "",            "",            "");
        row("mistral",           "",              "",            "",            "mistral");
        row("mistralai",         "",              "",            "",            "mistral");
        row("deepseek",          "",              "",            "",            "deepseek");
        row("qwen",              "",              "",            "",            "qwen");
        row("alibaba",           "",              "",            "",            "qwen");
        row("dashscope",         "",              "",            "",            "qwen");
        row("perplexity",        "",              "",            "",            "perplexity");
        row("sonar",             "",              "",            "",            "perplexity");
        row("cohere",            "",              "",            "",            "cohere");
        row("amazon",            "",              "",            "",            "aws");
        row("bedrock",           "",              "",            "",            "aws");
        row("amazon-bedrock",    "",              "",            "",            "aws");
        row("microsoft",         "",              "",            "",            "microsoft");
        row("azure",             "",              "",            "",            "microsoft");
        row("azure-openai",      "",              "",            "",            "microsoft");
        row("moonshot",          "",              "",            "",            "kimi");
        row("kimi",              "",              "",            "",            "kimi");
        row("ollama",            "",              "",            "",            "ollama");
        row("lmstudio",          "",              "",            "",            "lmstudio");
        row("lm-studio",         "",              "",            "",            "lmstudio");
        row("qai",               "",              "",            "",            "qai");
        row("quorlith",          "",              "",            "",            "qai");
        row("house",             "",              "",            "",            "qai");
        return t;
    }();
    return table;
}

// The row's text chosen by `field`, when the row exists and gives one.
std::optional<QString> engineName(const QString& id, QString EngineName::*field) {
    // The member pointer picks the column, which lets one lookup serve all four names. "mistral"
    // has a row, yet asking it for a maker gives nothing, while asking for a logo gives "mistral".
    const auto found = engineNames().constFind(id);
    if (found == engineNames().constEnd() || (found.value().*field).isEmpty()) return std::nullopt;
    return found.value().*field;
}

}

QString makerDisplayName(const QString& id) {
    // Only the lookup is lower-cased; the fallback capitalises the id as it was written. "codex"
    // gives "OpenAI", and "mistral", whose maker cell is empty, gives the result of
    // capitalizeWords.
    return engineName(id.toLower(), &EngineName::maker).value_or(capitalizeWords(id));
}

std::optional<QString> engineLogoKey(const QString& id) { return engineName(id.toLower(), &EngineName::logo); }

// Case is not folded here, unlike in the two functions above: "claude-code" is found,
// "Claude-Code" is not.
std::optional<QString> engineToolName(const QString& id) { return engineName(id, &EngineName::label); }

QString EngineChoice::makerName() const {
    if (provider == houseProvider) return QStringLiteral("qAI");
    const QString name = makerDisplayName(provider);
    // A name that differs from the capitalised id can only have come from the table, so it wins
    // over the label: "claude-code" gives "Anthropic". A table name that merely equals the
    // capitalised id is treated like a missing one and goes on to the label.
    if (name != capitalizeWords(provider)) return name;
    // A maker known only by its capitalised id takes the service's label instead, without its
    // parenthesised remarks ("Gemini CLI (signed in)" gives "Gemini CLI").
    static const QRegularExpression remarks(QStringLiteral("\\s*\\([^)]*\\)"));
    // remove() edits the text in place, so it works on a copy of label. The pattern also takes the
    // spaces before a parenthesis, which leaves no gap between the words around a remark.
    const QString cleaned = trimSpacesAndTabs(QString(label).remove(remarks));
    // A label made up only of remarks, or one holding a colon, is passed over for the capitalised
    // id.
    if (!cleaned.isEmpty() && !cleaned.contains(QLatin1Char(':'))) return cleaned;
    return name;
}

QString EngineChoice::productName() const {
    if (product) {
        const QString trimmed = trimSpacesAndTabs(*product);
        // The service's product counts only if it says more than the provider does. With provider
        // "openai", the product " OpenAI " is trimmed, matches the provider without regard to
        // case, and gives way to the table's "Codex"; with provider "codex", "OpenAI" is refused
        // because it is the maker's name.
        if (!trimmed.isEmpty() && trimmed.toLower() != provider.toLower() && trimmed != makerDisplayName(provider))
            return trimmed;
    }
    return engineName(provider.toLower(), &EngineName::product).value_or(makerDisplayName(provider));
}

std::optional<QString> EngineChoice::subscriptionLine() const {
    // The machine is tested before it is read, and an empty name counts as no computer; a name of
    // blanks alone would pass.
    if (kind != QLatin1String("subscription") || !machine || machine->isEmpty()) return std::nullopt;
    return productName() + QStringLiteral(", on ") + *machine;
}

QString EngineChoice::logoKey() const {
    static const QSet<QString> houseIds = {QStringLiteral("qai"), QStringLiteral("house"), houseProvider};
    // One sign of the house is enough: the key source, the remark in the label, or the provider id
    // in any case. An absent keySource simply compares unequal.
    if (keySource == QStringLiteral("house") || label.contains(QStringLiteral("(house key)")) ||
        houseIds.contains(provider.toLower()))
        return QStringLiteral("qai");
    // The id goes back as written, not passed through engineLogoKey: "claude-code" stays
    // "claude-code".
    return provider;
}

QString EngineChoice::cannotRunWords() const {
    // The service's reason stands as it came, even blank: it chose to say nothing more.
    if (reason) return *reason;
    // A product that is present is used as it came, without the checks productName makes;
    // makerName steps in only when there is none.
    return product.value_or(makerName()) + QStringLiteral(" cannot run right now.");
}

QString WorldMachineEngine::statusWord() const {
    // A reported health outranks the sign-in flag. Without one, an unknown flag gives "missing",
    // which must be ruled out before the flag is read below.
    if (health) return *health;
    if (!signedIn) return QStringLiteral("missing");
    return *signedIn ? QStringLiteral("signed_in") : QStringLiteral("expired");
}

QString enginePickLabel(const QString& pick) {
    const QStringList sourceAndEngine = splitOnce(pick, QLatin1Char(':'));
    // Both a source and an engine are needed: "claude-code" and "key:" each give one piece and
    // come back unchanged.
    if (sourceAndEngine.size() != 2) return pick;
    // Only the part after the source is split again, so a colon in the computer's name survives:
    // "cli:codex-cli@a:b" gives the engine "codex-cli" and the computer "a:b".
    const QStringList engineAndComputer = splitOnce(sourceAndEngine.at(1), QLatin1Char('@'));
    // Nothing but "@" after the source names no engine; the pick stays as written.
    if (engineAndComputer.isEmpty()) return pick;
    const QString& engine = engineAndComputer.at(0);

    // The tool's label comes first, then the maker's name: "claude-code" gives "Claude Code",
    // while "gemini", which has no label, gives "Google".
    const QString name = engineToolName(engine).value_or(makerDisplayName(engine));
    // Tested before the computer, so a key pick never names one: "key:openai@Studio" gives
    // "ChatGPT (OpenAI key)".
    if (sourceAndEngine.at(0) == QLatin1String("key"))
        return name + QStringLiteral(" (") + makerDisplayName(engine) + QStringLiteral(" key)");
    if (engineAndComputer.size() == 2) return name + QStringLiteral(" on ") + engineAndComputer.at(1);
    return name;
}

QString prettyModelName(const QString& modelId) {
    static const QSet<QString> shortWords = {QStringLiteral("gpt"), QStringLiteral("ai"), QStringLiteral("o")};
    // Only the last part of a path is named, so "anthropic/claude-3-5-sonnet" starts from
    // "claude-3-5-sonnet". An id that is empty or all slashes has no parts and is used whole.
    const QStringList path = modelId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = path.isEmpty() ? modelId : path.constLast();

    QStringList written;
    // Each word either extends the last written one or adds a new one. "claude-3-5-sonnet" writes
    // "Claude", then "3", then turns that into "3.5", and ends with "Sonnet". Skipping empty parts
    // means that no word is empty below.
    for (const QString& word : last.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        // "3" then "5" reads as the version "3.5"; "3.1" then "2" as "3.1.2".
        if (!written.isEmpty() &&
            allCodePoints(written.constLast(), [](char32_t c) { return isNumberCharacter(c) || c == U'.'; }) &&
            allCodePoints(word, isNumberCharacter)) {
            // The written word may already hold dots, but the new one must be all numbers. "4o"
            // therefore never joins a version, and "GPT" before "4" is not numeric, so "4" starts
            // its own word.
            written.last() += QLatin1Char('.') + word;
        } else if (graphemeCount(word) <= 3 && allCodePoints(word, [](char32_t c) { return QChar::isLetter(c); }) &&
                   shortWords.contains(word.toLower())) {
            written.append(word.toUpper());
        } else {
            // Only the first grapheme is raised, and the rest keeps its case: "o3" gives "O3" and
            // "4o" stays "4o". The rest is cut by the size before raising, since upper case can be
            // longer.
            const QString first = graphemePrefix(word, 1);
            written.append(first.toUpper() + word.mid(first.size()));
        }
    }
    return written.join(QLatin1Char(' '));
}
